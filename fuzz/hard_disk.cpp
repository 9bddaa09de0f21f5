// Compressed hard disks: read, written, and used as the parent of a difference file.
#include "fuzz.h"

#include "base/byte_writer.h"
#include "files/hard_disk.h"
#include "support/disk_image.h"
#include "support/scratch.h"

namespace {

// Opens the input as a compressed disk twice, first as the parent of a newly created child, then
// on its own. Whatever opens goes through the same reads, writes and metadata change, the child
// before its parent. An input that is refused both times ends there.
constexpr u32 HUNKS_TRIED = 8;
constexpr std::size_t LOW_BYTE_OF_FLAGS = 19;

void exercise(ChdFile& chd) {
    std::vector<u8> buffer(64_KiB);
    for (u32 hunk = 0; hunk < HUNKS_TRIED; ++hunk) {
        chd_read(chd, hunk, 1, buffer);
        // Halving makes the writes trail the reads: hunks 0 to 7 are read, 0, 0, 1, 1 up to 3, 3
        // written. Results are ignored, so after a failed read the buffer is written as it stands.
        chd_write(chd, hunk / 2, 1, buffer);
    }
    if (const HardDiskPtr disk = hard_disk_open(&chd)) {
        hard_disk_read(*disk, 0, HUNKS_TRIED, buffer);
        hard_disk_write(*disk, 1, 1, buffer);
    }
    chd_set_metadata(chd, CHD_TAG_GEOMETRY, 0, std::span(buffer).first(40));
}

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    const ScratchFolder scratch;
    write_disk_image("seed", ByteWriter().text("a").pad_to(1024).text("a").pad_to(1536).data, 512);
    const std::vector<u8> finished = read_file("seed");
    std::vector<u8> writeable = finished;
    writeable[LOW_BYTE_OF_FLAGS] |= CHD_WRITEABLE;

    ByteWriter old;
    old.text("KComprHD").be32(80).be32(2).be32(0).be32(1).be32(2).be32(1).be32(1).be32(1).be32(2).pad_to(76).be32(16);
    // The entry packs a length of 32 above bit 44 and the offset 96 below it: 80 bytes of header,
    // 8 of entry and 8 of end mark put the data at 96.
    old.be64(u64{32} << 44 | 96).text("EndOfLis").fill(32);
    return {finished, writeable, old.data};
}

void fuzz_one(std::span<const u8> input) {
    static const ScratchFolder scratch;
    const std::string path = scratch.path() + "/input", child_path = scratch.path() + "/child";
    use_plain_disk_names();
    write_file(path, input);
    if (const ChdPtr parent = chd_open(path, false)) {
        if (chd_create(child_path, 0, 0, ChdCompression::ZLIB_PLUS, parent.get()) == ChdError::NONE) {
            if (const ChdPtr child = chd_open(child_path, true, parent.get())) exercise(*child);
        }
        exercise(*parent);
    }
    if (const ChdPtr chd = chd_open(path, true)) exercise(*chd);
}
