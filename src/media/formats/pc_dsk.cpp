// PC floppy disks: plain sector dumps, known by their size.
#include "media/formats/pc_dsk.h"

#include "base/byte_reader.h"
#include "media/formats/basicdsk.h"

namespace {

// Takes a headerless dump of 512-byte sectors, works out its heads, tracks and sectors per track,
// and leaves building the disk to basicdsk_construct. Identifying a file and constructing it
// without options go through the same guess_geometry, so the two agree on which files are taken
// and with what shape.
constexpr BasicDiskGeometry pc_geometry(int heads, int tracks, int sectors) {
    return {.heads = heads, .tracks = tracks, .sectors = sectors, .first_sector_id = 1, .sector_length = 512};
}

// No two entries have the same total, so their order does not matter yet. One head, 80 tracks and
// 9 sectors would come to 368640 bytes, as the 360K entry does, and whichever stood first would
// win.
constexpr BasicDiskGeometry STANDARD_DISKS[] = {
    pc_geometry(1, 40, 8),  // 160K
    pc_geometry(2, 40, 8),  // 320K
    pc_geometry(1, 40, 9),  // 180K
    pc_geometry(2, 40, 9),  // 360K
    pc_geometry(2, 40, 10), // 400K
    pc_geometry(2, 80, 9),  // 720K
    pc_geometry(2, 80, 15), // 1.2M
    pc_geometry(2, 80, 18), // 1.44M
    pc_geometry(2, 80, 36), // 2.88M
};

std::optional<BasicDiskGeometry> guess_geometry(const FloppyImage& floppy) {
    const u64 size = floppy_image_size(floppy);
    for (const BasicDiskGeometry& disk : STANDARD_DISKS)
        if (disk.size() == size) return disk;

    // Any other size has to agree with the boot sector.
    const std::vector<u8> boot_sector = floppy_image_bytes(floppy, 0, 512);
    ByteReader reader(boot_sector);
    const int tracks = reader.seek(12).byte();
    const int sectors = reader.seek(24).byte();
    const int heads = reader.seek(26).byte();
    const BasicDiskGeometry disk = pc_geometry(heads, tracks, sectors);
    if (reader.ok() && disk.size() == size) return disk;
    return std::nullopt;
}

int identify(FloppyImage& floppy, const FloppyFormat&) { return guess_geometry(floppy) ? 100 : 0; }

FloppyError construct(FloppyImage& floppy, const FloppyFormat&, const ResolvedOptions* options) {
    // Given options decide the geometry alone, without a look at the floppy's size. The letters
    // looked up here have to match those in option_spec.
    if (options) {
        const auto option = [&](char letter) { return option_resolution_lookup_int(*options, letter); };
        return basicdsk_construct(floppy, pc_geometry(option('H'), option('T'), option('S')));
    }
    const auto disk = guess_geometry(floppy);
    return disk ? basicdsk_construct(floppy, *disk) : FloppyError::INVALID_IMAGE;
}

} // namespace

constexpr FloppyFormat floppyoptions_pc[1] = {{
    .name = "pc_dsk",
    .extensions = "dsk ima img",
    .description = "PC floppy disk image",
    .identify = identify,
    .construct = construct,
    .option_spec = "H[1]-2T40/[80]S[9]-10",
}};
