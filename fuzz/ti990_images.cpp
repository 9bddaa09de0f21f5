// What the 990s mount: raw hard disks behind their geometry header, tapes of records and marks, and floppies.
#include "fuzz.h"

#include "base/byte_writer.h"
#include "kept_run.h"
#include "support/tandy_firmware.h"

namespace {

// Each row ties a machine to the option that mounts a file and the path given for it. The variant
// picks the row, and the input is written unchanged under that path before the machine runs one
// frame.
struct Format {
    const char* system;
    const char* option;
    const char* file;
};

constexpr Format formats[] = {
    {"ti990_10", "-hard", "./a.hd"},
    {"ti990_10", "-cass", "./a.tap"},
    {"ti990_4", "-flop", "./a.dsk"},
};

[[maybe_unused]] const bool named = fuzz::name_variants_after(formats);

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    // Four big-endian words make a 16-byte header, and 1 * 1 * 2 * 4 gives the 8 data bytes behind
    // it.
    return {ByteWriter().be32(1).be32(1).be32(2).be32(4).bytes(std::vector<u8>(8, 0xE5)).data,
            ByteWriter().le32(3).text("abc").le32(3).le32(0).le32(1).byte(7).le32(1).data,
            ByteWriter().text("KComprHD").bytes(std::vector<u8>(16)).data};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    const Format& format = formats[fuzz::variant];
    write_file(format.file, input);
    install_rom_image(format.system, {});
    kept_run({.arguments = {format.system, format.option, format.file}, .frames = 1});
}
