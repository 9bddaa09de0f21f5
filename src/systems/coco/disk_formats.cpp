// The disk images that are plain sectors, and differ in how they tell their geometry.
#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "base/text.h"
#include "media/formats/basicdsk.h"
#include "systems/coco/formats.h"

namespace coco {
namespace {

using enum FloppyError;
using Geometry = std::optional<BasicDiskGeometry>;

constexpr BasicDiskGeometry STANDARD_DISK = {
    .heads = 1, .tracks = 35, .sectors = 18, .first_sector_id = 1, .sector_length = 256};

BasicDiskGeometry standard_disk(int heads, int tracks, u64 offset) {
    BasicDiskGeometry disk = STANDARD_DISK;
    disk.heads = heads;
    disk.tracks = tracks;
    disk.offset = offset;
    return disk;
}

FloppyError create_disk(FloppyImage& floppy, std::span<const u8> header, const BasicDiskGeometry& disk) {
    const FloppyError error = floppy_image_write(floppy, header, 0);
    return failed(error) ? error : basicdsk_construct(floppy, disk);
}

// ---- JVC: the bytes beyond a multiple of 256 are a header, which goes only as far as the disk is unusual.

enum JvcField { SECTORS, HEADS, SIZE_CODE, FIRST_SECTOR_ID, HAS_ATTRIBUTES };
constexpr std::array<u8, 5> JVC_DEFAULTS = {18, 1, 1, 1, 0};
/// The sides and the sector lengths, 128 to 1024 bytes, that the format's disks have: the drives' two sides, and the
/// lengths that the controller's ID fields give.
constexpr int MOST_JVC_HEADS = 2, LARGEST_JVC_SIZE_CODE = 3;

/// The format's test takes any number of sides, and size codes up to 8, sectors of 32 KiB; as a file's tracks are
/// raised to 35 however short it is, three bytes of header could declare a disk of 58 GB, towards which a guest's write
/// on a far track would fill the host's disk with filler. A header that gives more sides or longer sectors than the
/// format has is refused instead, with its reason.
Geometry jvc_geometry(FloppyImage& floppy) {
    const u64 size = floppy_image_size(floppy), header_length = size % 256;
    auto header = JVC_DEFAULTS;
    floppy_image_read(floppy, slice(header, 0, header_length), 0);
    if (size >> 32 || !header[SECTORS] || !header[HEADS] || header[HAS_ATTRIBUTES]) return std::nullopt;
    if (header[HEADS] > MOST_JVC_HEADS || header[SIZE_CODE] > LARGEST_JVC_SIZE_CODE) {
        floppy.refusal = strprintf("its JVC header gives %d sides and sector size code %d, where a disk has one or two "
                                   "sides of sectors of 128 to 1024 bytes (codes 0 to 3)",
                                   header[HEADS], header[SIZE_CODE]);
        return std::nullopt;
    }

    const u32 sector_length = 128u << header[SIZE_CODE];
    const u64 data_length = size - header_length;
    if (data_length % sector_length) return std::nullopt;
    const int tracks = int(data_length / sector_length / header[SECTORS] / header[HEADS]);
    return BasicDiskGeometry{.heads = header[HEADS],
                             .tracks = std::max(tracks, STANDARD_DISK.tracks),
                             .sectors = header[SECTORS],
                             .first_sector_id = header[FIRST_SECTOR_ID],
                             .sector_length = sector_length,
                             .offset = header_length};
}

FloppyError jvc_create(FloppyImage& floppy, const ResolvedOptions& options) {
    const auto option = [&](char letter) { return option_resolution_lookup_int(options, letter); };
    const u32 sector_length = option('L');
    std::vector<u8> header = {u8(option('S')), u8(option('H')), u8(std::countr_zero(sector_length / 128)),
                              u8(option('F'))};
    while (!header.empty() && header.back() == JVC_DEFAULTS[header.size() - 1]) header.pop_back();
    return create_disk(floppy, header,
                       {.heads = option('H'),
                        .tracks = option('T'),
                        .sectors = option('S'),
                        .first_sector_id = option('F'),
                        .sector_length = sector_length,
                        .offset = header.size()});
}

// ---- OS-9: the file system's own first sector describes the disk.

/// The tracks and the sectors a track of the format's disks: a byte's worth of each, as the identification sector
/// also gives a track's sectors in a byte.
constexpr int MOST_OS9_TRACKS = 255, MOST_OS9_SECTORS = 255;

/// The format's test takes the 24-bit count of sectors and the 16-bit sectors a track as they come, and the file need
/// not hold them all: 32 bytes could declare a disk of gigabytes, towards which a guest's write would extend the file.
/// A sector that gives more tracks or longer tracks than the format has is refused instead, with its reason.
Geometry os9_geometry(FloppyImage& floppy) {
    const std::vector<u8> sector = floppy_image_bytes(floppy, 0, 32);
    ByteReader reader(sector);
    const int total = int(reader.be32() >> 8);
    const int heads = (reader.seek(16).byte() & 1) + 1;
    const int sectors = reader.be16();
    if (!reader.ok() || sectors == 0 || total % (sectors * heads)) return std::nullopt;
    const int tracks = total / sectors / heads;
    if (tracks > MOST_OS9_TRACKS || sectors > MOST_OS9_SECTORS) {
        floppy.refusal = strprintf("its OS-9 identification sector gives %d tracks of %d sectors, where a disk has at "
                                   "most %d of %d",
                                   tracks, sectors, MOST_OS9_TRACKS, MOST_OS9_SECTORS);
        return std::nullopt;
    }

    BasicDiskGeometry disk = standard_disk(heads, tracks, 0);
    disk.sectors = sectors;
    return disk;
}

FloppyError os9_create(FloppyImage&, const ResolvedOptions&) { return UNSUPPORTED; }

// ---- VDK: a header that begins with "dk".

constexpr u8 VDK_VERSION = 0x10;
constexpr u16 VDK_HEADER_LENGTH = 12;

Geometry vdk_geometry(const FloppyImage& floppy) {
    const std::vector<u8> header = floppy_image_bytes(floppy, 0, VDK_HEADER_LENGTH);
    ByteReader reader(header);
    if (!reader.match("dk")) return std::nullopt;
    const u16 header_length = reader.le16();
    const u8 version_needed = reader.seek(5).byte();
    const u8 tracks = reader.seek(8).byte();
    const u8 heads = reader.byte();
    const u8 compression = reader.seek(11).byte() & 0x07;

    const BasicDiskGeometry disk = standard_disk(heads, tracks, header_length);
    const bool fits = disk.size() > 0 && disk.size() + header_length == floppy_image_size(floppy);
    return reader.ok() && version_needed == VDK_VERSION && !compression && fits ? Geometry(disk) : std::nullopt;
}

FloppyError vdk_create(FloppyImage& floppy, const ResolvedOptions& options) {
    const int heads = option_resolution_lookup_int(options, 'H'), tracks = option_resolution_lookup_int(options, 'T');
    ByteWriter header;
    header.text("dk").le16(VDK_HEADER_LENGTH).byte(VDK_VERSION).byte(VDK_VERSION).fill(2);
    header.byte(u8(tracks)).byte(u8(heads)).pad_to(VDK_HEADER_LENGTH);
    return create_disk(floppy, header.data, standard_disk(heads, tracks, VDK_HEADER_LENGTH));
}

// ---- The list.

template <auto geometry_of> int image_vote(FloppyImage& floppy, const FloppyFormat&) {
    return geometry_of(floppy) ? 100 : 0;
}

template <auto geometry_of, auto create>
FloppyError image_open(FloppyImage& floppy, const FloppyFormat&, const ResolvedOptions* options) {
    if (options) return create(floppy, *options);
    const Geometry disk = geometry_of(floppy);
    return disk ? basicdsk_construct(floppy, *disk) : INVALID_IMAGE;
}

} // namespace

// clang-format off
constexpr FloppyFormat floppyoptions_coco[4] = {
    {"coco_jvc", "dsk", "CoCo JVC disk image", image_vote<jvc_geometry>, image_open<jvc_geometry, jvc_create>,
     "H[1]-2T[35]-255S1-[18]-255L128/[256]/512/1024F0-[1]"},
    {"coco_os9", "os9", "CoCo OS-9 disk image", image_vote<os9_geometry>, image_open<os9_geometry, os9_create>,
     "H[1]-2T[35]-255S[18]"},
    {"coco_vdk", "vdk", "CoCo VDK disk image", image_vote<vdk_geometry>, image_open<vdk_geometry, vdk_create>,
     "H[1]-2T[35]-255S[18]L[256]F[1]"},
    {"coco_dmk", "dsk dmk", "CoCo DMK disk image", dmk_image_vote, dmk_image_open,
     "H[1]-2T[35]-255S1-[18]L128/[256]/512/1024/2048/4096/8192I0-[6]-17F0-[1]"},
};
// clang-format on

} // namespace coco
