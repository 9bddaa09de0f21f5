// The disk drives on the serial bus, at the level of its bytes: the computer lowers the command line, sends a
// command frame through POKEY, raises the line, and reads the answer a byte at a time; a sector to write follows as a
// data frame. The images are ATR (16-byte header), DSK (80-byte header) and plain sector dumps, known by their size.
// A written sector goes to the file at once.
#include "base/byte_reader.h"
#include "base/log.h"
#include "base/spans.h"
#include "base/text.h"
#include "chips/sound/pokey.h"
#include "files/file.h"
#include "media/image.h"
#include "systems/atari/atari.h"

#include <algorithm>
#include <optional>

namespace atari {
namespace {

constexpr int DRIVES = 4;
constexpr u32 MAX_IMAGE = 1'474'640;
constexpr u32 BOOT_SECTOR = 128, BOOT_SECTORS = 3;
constexpr u32 ATR_HEADER = 16, DSK_HEADER = 80;
constexpr u8 FIRST_DRIVE_ID = 0x31;
constexpr u32 BLANK_DISK = 720 * 256;

// Delays in POKEY clocks
constexpr int COMMAND_DELAY = 400, WRITE_DELAY = 3200, FIRST_BYTES_DELAY = 8000, THIRD_BYTE_DELAY = 160,
              BYTE_DELAY = 80;

enum Format { RAW, ATR, DSK };
enum Density { SD, MD, DD };

struct Drive {
    std::span<u8> data; ///< the whole image file, empty without one
    Format format = RAW;
    bool writable = false;
    Density density = SD;
    u32 header = 0;
    u32 tracks = 0, sides = 1, sectors_per_track = 0, bytes_per_sector = 128, boot_sector_size = BOOT_SECTOR;
    u32 total_sectors = 0;
};

struct Geometry {
    u32 file_size, tracks, sides, sectors_per_track, bytes_per_sector;
    Density density;
};

/// The sizes by which a plain dump's geometry is known.
constexpr Geometry xfd_geometries[] = {
    {80'640, 35, 1, 18, 128, SD},  {116'480, 35, 1, 26, 128, MD}, {160'896, 35, 1, 18, 256, DD},
    {92'160, 40, 1, 18, 128, SD},  {133'120, 40, 1, 26, 128, MD}, {183'936, 40, 1, 18, 256, DD},
    {184'320, 40, 2, 18, 128, SD}, {266'240, 40, 2, 26, 128, MD}, {368'256, 40, 2, 18, 256, DD},
    {177'408, 77, 1, 18, 128, SD}, {256'256, 77, 1, 26, 128, MD}, {354'432, 77, 1, 18, 256, DD},
    {354'816, 77, 2, 18, 128, SD}, {512'512, 77, 2, 26, 128, MD}, {709'248, 77, 2, 18, 256, DD},
    {368'640, 80, 2, 18, 128, SD}, {532'480, 80, 2, 26, 128, MD}, {736'896, 80, 2, 18, 256, DD},
};

/// The bytes of one direction of the bus, with the running checksum.
struct Frame {
    std::array<u8, 512> bytes{};
    u32 count = 0;
    u8 checksum = 0;
};

struct Bus {
    std::array<Drive, DRIVES> drives;
    u32 expected = 0; ///< bytes still to come of the frame being received
    Frame received;   ///< the command frame, and a data frame after it
    Frame answer;
    u32 answer_position = 0;
} bus;

/// An 8-bit sum whose carry comes round into the low bit.
u8 add_to_sum(u8 sum, u8 byte) {
    const u32 total = u32(sum) + byte;
    return u8(total + (total >> 8));
}

char density_letter(const Drive& drive) { return drive.bytes_per_sector == 128 ? 'S' : 'D'; }

/// The place of a sector in the image, and how much of it a transfer moves; none outside the image's data.
struct Extent {
    u32 offset, length;
};
std::optional<Extent> sector_extent(const Drive& drive, u32 sector) {
    if (sector == 0 || sector > drive.total_sectors) return std::nullopt;
    const u32 offset = sector <= BOOT_SECTORS ? drive.header + (sector - 1) * drive.boot_sector_size
                                              : drive.header + BOOT_SECTORS * drive.boot_sector_size +
                                                    (sector - BOOT_SECTORS - 1) * drive.bytes_per_sector;
    const u32 length = sector <= BOOT_SECTORS ? BOOT_SECTOR : drive.bytes_per_sector;
    if (u64{offset} + length > drive.data.size()) return std::nullopt;
    return Extent{offset, length};
}

// ---- The answer.

void begin_answer(int delay) {
    bus.answer = {};
    bus.answer_position = 0;
    pokey1_serin_ready(delay);
}

void answer(u8 byte, bool summed = false) {
    Frame& frame = bus.answer;
    if (frame.count >= frame.bytes.size()) return;
    frame.bytes[frame.count++] = byte;
    if (summed) frame.checksum = add_to_sum(frame.checksum, byte);
}

void answer_data(std::span<const u8> bytes) {
    answer('A');
    answer('C');
    for (const u8 byte : bytes) answer(byte, true);
    answer(bus.answer.checksum);
}

// ---- Commands.

Drive* drive_of_frame() {
    const u8 id = bus.received.bytes[0];
    return id >= FIRST_DRIVE_ID && id < FIRST_DRIVE_ID + DRIVES ? &bus.drives[id - FIRST_DRIVE_ID] : nullptr;
}

u32 sector_of_frame() { return bus.received.bytes[2] | u32(bus.received.bytes[3]) << 8; }

void read_sector(Drive& drive, int number, u32 sector) {
    const auto extent = sector_extent(drive, sector);
    if (!extent) {
        atari_frame_message("DRIVE #%d READ SECTOR #%3d - ERR", number, int(sector));
        answer('E');
        return;
    }
    if (sector <= BOOT_SECTORS)
        atari_frame_message("DRIVE #%d READ SECTOR #%3d - SD", number, int(sector));
    else
        atari_frame_message("DRIVE #%d READ SECTOR #%3d - %cD", number, int(sector), density_letter(drive));
    answer_data(drive.data.subspan(extent->offset, extent->length));
}

/// A data frame of the sector's size follows the command.
void expect_sector(const Drive& drive, int number, u32 sector, const char* verb) {
    if (sector <= BOOT_SECTORS)
        atari_frame_message("DRIVE #%d %s SECTOR #%3d - SD", number, verb, int(sector));
    else
        atari_frame_message("DRIVE #%d %s SECTOR #%3d - %cD", number, verb, int(sector), density_letter(drive));
    answer('A');
    bus.expected = (sector <= BOOT_SECTORS ? drive.boot_sector_size : drive.bytes_per_sector) + 1;
}

/// The data frame has come: the sector goes into the image and its file. A drive that kept the sector in memory only
/// would answer 'C' for a write that the file never sees, and lose it as the run ends; a file that cannot take it is
/// told as a failed write, and the guest still hears 'C', as the sector is in the disk it reads.
void a800_serial_write() {
    begin_answer(WRITE_DELAY);
    if (bus.received.checksum != 0) {
        answer('E');
        return;
    }
    answer('A');
    Drive* drive = drive_of_frame();
    const u32 sector = sector_of_frame();
    const auto extent = drive ? sector_extent(*drive, sector) : std::nullopt;
    if (!drive || !drive->writable || !extent) {
        answer('E');
        return;
    }
    const int number = int(drive - bus.drives.data()) + 1;
    const std::span<const u8> data = std::span(bus.received.bytes).subspan(5, extent->length);
    copy_bytes(drive->data.subspan(extent->offset), data);
    ImageSlot& slot = floppy_slot(number - 1);
    if (FileHandle* file = image_fp(slot); !file || !kalp_fwrite_at(*file, extent->offset, data))
        image_write_failed(slot);
    if (sector <= BOOT_SECTORS)
        atari_frame_message("DRIVE #%d WROTE SECTOR #%3d - SD", number, int(sector));
    else
        atari_frame_message("DRIVE #%d WROTE SECTOR #%3d - %cD", number, int(sector), density_letter(*drive));
    answer('C');
}

bool any_image() {
    return std::ranges::any_of(bus.drives, [](const Drive& drive) { return !drive.data.empty(); });
}

// ---- Images.

void set_raw_geometry(Drive& drive, const Geometry& geometry) {
    drive.density = geometry.density;
    drive.tracks = geometry.tracks;
    drive.sides = geometry.sides;
    drive.sectors_per_track = geometry.sectors_per_track;
    drive.bytes_per_sector = geometry.bytes_per_sector;
    drive.boot_sector_size = BOOT_SECTOR;
    drive.total_sectors = geometry.tracks * geometry.sides * geometry.sectors_per_track;
}

/// Sets the drive's geometry, or says why the image is refused: one whose sectors cannot all be found (a dump of
/// no known size, a DSK shorter than its header says or whose header gives it no sectors) is not mounted as a disk
/// that answers every read with an error. The drives are documented to take a DSK's sector size as its header gives
/// it; one of neither 128 nor 256 bytes is refused here, as no drive of the bus has such sectors and a sector larger
/// than the bus's frames of 512 bytes would not fit into them.
const char* refusal(Drive& drive, std::span<const u8> file, const std::string& extension) {
    if (file.empty()) return "the disk image is empty";
    if (file.size() > MAX_IMAGE) return "the disk image is larger than any disk";
    ByteReader reader(file);
    if (extension == "atr" && reader.le16() == 0x0296) {
        if (file.size() < ATR_HEADER) return "the header is cut short";
        drive.format = ATR;
        drive.header = ATR_HEADER;
        drive.boot_sector_size = BOOT_SECTOR;
        const u32 units = u32(file.size() - ATR_HEADER) / 128;
        drive.sectors_per_track = 18;
        drive.sides = 1;
        if (file[4] == 0x80 || units % 18 == 0 || units % 26 == 0) {
            drive.total_sectors = units;
            drive.bytes_per_sector = 128;
            drive.density = SD;
        } else {
            drive.total_sectors = units < 3 ? units : (units - 3) / 2 + 3;
            drive.bytes_per_sector = 256;
            drive.density = DD;
        }
        drive.tracks = (drive.total_sectors + 17) / 18;
        if (drive.tracks % 2 == 0 && drive.tracks > 80) {
            drive.sides = 2;
            drive.tracks /= 2;
        }
        return nullptr;
    }
    if (extension == "dsk") {
        drive.format = DSK;
        drive.header = DSK_HEADER;
        const u8 tracks = reader.seek(1).byte();
        const u8 sectors = reader.seek(4).byte();
        const u8 sides = reader.byte();
        const u16 size = reader.seek(7).be16();
        if (!reader.ok() || file.size() < DSK_HEADER) return "the header is cut short";
        if (size != 128 && size != 256) return "its sectors are neither 128 nor 256 bytes";
        drive.tracks = tracks;
        drive.sectors_per_track = sectors;
        drive.sides = sides ? 2 : 1;
        drive.bytes_per_sector = drive.boot_sector_size = size;
        drive.total_sectors = drive.tracks * drive.sides * drive.sectors_per_track;
        if (drive.total_sectors == 0) return "the header gives the disk no sectors";
        if (file.size() < DSK_HEADER + u64{drive.total_sectors} * size)
            return "the disk is shorter than its header says";
        return nullptr;
    }
    drive.format = RAW;
    drive.header = 0;
    const auto known = std::ranges::find(xfd_geometries, file.size(), &Geometry::file_size);
    if (known == std::end(xfd_geometries)) return "its size is that of no disk this drive knows";
    set_raw_geometry(drive, *known);
    return nullptr;
}

bool mount(ImageSlot& image, std::span<const u8> file) {
    const int index = image_index_in_device(image);
    if (index < 0 || index >= DRIVES) return image_refuse(image, "there is no such drive");
    Drive drive;
    if (const char* fault = refusal(drive, file, to_lower(image_filetype(image))))
        return image_refuse(image, "%s", fault);
    drive.writable = image_is_writable(image);
    drive.data = image_malloc(image, file.size());
    copy_bytes(drive.data, file);
    bus.drives[index] = drive;
    constexpr const char* densities[] = {"SD", "MD", "DD"};
    logerror("atari opened floppy '%s', %d sectors (%d %s%s) %d bytes/sector\n", image_filename(image).c_str(),
             int(drive.total_sectors), int(drive.tracks), drive.sides == 1 ? "SS" : "DS", densities[drive.density],
             int(drive.bytes_per_sector));
    return true;
}

bool device_load_a800_floppy(ImageSlot& image, std::span<const u8> file) { return mount(image, file); }

/// A new image is a blank disk of 1,440 single-density sectors, 40 tracks on each of two sides. A DSK file begins
/// with a header that says so, without which no drive could read it.
bool device_create_a800_floppy(ImageSlot& image, FileHandle& file, int, ResolvedOptions*) {
    std::vector<u8> blank(BLANK_DISK);
    if (to_lower(image_filetype(image)) == "dsk") {
        std::vector<u8> header(DSK_HEADER);
        header[1] = 40;  // tracks
        header[4] = 18;  // sectors a track
        header[5] = 1;   // two sides
        header[8] = 128; // bytes a sector, big-endian in 7 and 8
        blank.insert(blank.begin(), header.begin(), header.end());
    }
    if (kalp_fwrite(file, blank) != blank.size()) return image_refuse(image, "the new disk could not be written");
    return mount(image, blank);
}

void device_unload_a800_floppy(ImageSlot& image) {
    const int index = image_index_in_device(image);
    if (index >= 0 && index < DRIVES) bus.drives[index] = {};
}

} // namespace

DeviceDescriptor atari_floppy_specify() {
    return {.type = DEVICE_FLOPPY,
            .count = DRIVES,
            .extensions = "atr dsk xfd",
            .open_mode = IMAGE_RW_OR_READ_OR_CREATE,
            .max_size = MAX_IMAGE,
            .load = device_load_a800_floppy,
            .create = device_create_a800_floppy,
            .unload = device_unload_a800_floppy};
}

void a800_serial_begin() {
    bus.expected = 5;
    bus.received.count = 0;
    bus.received.checksum = 0;
}

/// The drives hear the bus while any of them holds a disk, whichever it is, where listening only while the first
/// drive holds one would leave a disk put into a later drive alone unreadable, every command to it unanswered.
void atari_serout_w(Offset, u8 data) {
    if (bus.expected == 0 || !any_image()) return;
    Frame& frame = bus.received;
    if (frame.count < frame.bytes.size()) frame.bytes[frame.count++] = data;
    if (--bus.expected > 0) {
        frame.checksum = add_to_sum(frame.checksum, data);
        return;
    }
    frame.checksum ^= data;
    if (atari_state.board.command_line) a800_serial_write();
}

void a800_serial_command() {
    if (bus.received.count == 0) return;
    begin_answer(COMMAND_DELAY);
    if (bus.received.checksum != 0) {
        atari_frame_message("serial cmd chksum error");
        answer('E');
        return;
    }
    Drive* drive = drive_of_frame();
    if (!drive) {
        const int number = bus.received.bytes[0] - 0x30;
        logerror("atari unsupported drive #%d\n", number);
        atari_frame_message("DRIVE #%d not supported", number);
        return;
    }
    const int number = int(drive - bus.drives.data()) + 1;
    const u8 command = bus.received.bytes[1];
    const u32 sector = sector_of_frame();
    switch (command) {
    case 'S': {
        atari_frame_message("DRIVE #%d STATUS", number);
        const u8 density = drive->sectors_per_track == 26 ? 0x80 : drive->bytes_per_sector == 128 ? 0x00 : 0x20;
        const u8 status[4] = {u8(density | (drive->writable ? 0x04 : 0x00)), u8(drive->data.empty() ? 0x7F : 0xFF),
                              0xE0, 0x00};
        answer_data(status);
        break;
    }
    case 'R': read_sector(*drive, number, sector); break;
    case 'W': expect_sector(*drive, number, sector, "WRITE"); break;
    case 'P': expect_sector(*drive, number, sector, "PUT"); break;
    case '!':
        atari_frame_message("DRIVE #%d FORMAT SD", number);
        answer_data(std::array<u8, 128>{});
        break;
    case '"':
        atari_frame_message("DRIVE #%d FORMAT DD", number);
        answer_data(std::array<u8, 256>{});
        break;
    default:
        atari_frame_message("DRIVE #%d UNKNOWN CMD '%c'", number, command);
        answer('N');
        break;
    }
}

u8 atari_serin_r(Offset) {
    if (bus.answer_position >= bus.answer.count) return 0;
    const u32 position = bus.answer_position++;
    const u8 byte = bus.answer.bytes[position];
    if (bus.answer_position < bus.answer.count)
        pokey1_serin_ready(position <= 1 ? FIRST_BYTES_DELAY : position == 2 ? THIRD_BYTE_DELAY : BYTE_DELAY);
    else
        bus.answer = {}, bus.answer_position = 0;
    return byte;
}

} // namespace atari
