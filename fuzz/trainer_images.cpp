// What the trainer boards load straight into memory: KIM-1 tapes and MEK6800D2 images, each a variant that keeps its
// machine.
#include "fuzz.h"

#include "base/byte_writer.h"
#include "kept_run.h"
#include "support/tandy_firmware.h"

namespace {

// The variant's number picks a row of machine, option and path; the input is written to that path
// in a scratch folder, and the machine then starts with it for one frame.
struct Format {
    const char* system;
    const char* option;
    const char* file;
};

constexpr Format formats[] = {
    {"kim1", "-cassette", "./a.kim"},
    {"mekd2", "-cart", "./a.d2"},
};

// These stand in the order of `formats`, because the variant's number indexes that table.
[[maybe_unused]] const bool named = fuzz::name_variants({"kim1", "mekd2"});

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    // Here 0x0200 is stored as 00 02, 3 counts the bytes at the end, and those are a 6502 jump to
    // 0x0200 itself.
    return {ByteWriter().text("KIM1").le16(0x0200).le16(3).byte(0).bytes(std::vector<u8>{0x4C, 0x00, 0x02}).data,
            ByteWriter().text("KIM1").le16(0xFFFF).le16(2).byte(0).bytes(std::vector<u8>{1, 2}).data,
            ByteWriter().text("MEK6800D2").le16(0x0010).le16(2).byte(0).bytes(std::vector<u8>{0x20, 0xFE}).data};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    const Format& format = formats[fuzz::variant];
    write_file(format.file, input);
    install_rom_image(format.system, {});
    kept_run({.arguments = {format.system, format.option, format.file}, .frames = 1});
}
