// The HSGPL card's file, which keeps its four flash chips between runs: read as a TI-99/4A with the card in starts,
// and written back only if the flash changed. A first byte 1 lays the rest over the start of a whole file,
// so that short inputs reach the version and protection bytes of a file of the right size.
#include "fuzz.h"

#include "core/scheduler.h"
#include "input/port_list.h"
#include "input/ports.h"
#include "kept_run.h"
#include "lasting_file.h"
#include "support/firmware.h"
#include "support/scratch.h"

#include <algorithm>
#include <array>
#include <filesystem>

namespace {

constexpr std::size_t CARD_FILE = 1 + 4 * (2 + 0x80000);

/// Writes the card's file for `input`; the rest of a whole file reads as zeros.
void write_card_file(const std::string& path, std::span<const u8> input) {
    const bool laid_over = !input.empty() && input[0] == 1;
    if (!input.empty()) input = input.subspan(1);
    if (laid_over) input = input.first(std::min(input.size(), CARD_FILE));
    write_file(path, input);
    if (laid_over) std::filesystem::resize_file(path, CARD_FILE);
}

/// The console's ROM: every vector starts the processor at 0x0100 with its registers at 0x8300, and from there it
/// turns the card's ROM on and runs it. The card's first chip is then the program as well as the file's contents, and
/// the input reaches the card's ports, pages and flash commands, where the console's own start would never come to it.
std::vector<u8> console_rom(std::size_t length) {
    std::vector<u8> rom(length);
    for (std::size_t at = 0; at < length; at += 2) rom[at] = 0x10; // jmp $+2, that is none
    for (std::size_t vector = 0; vector < 0x80; vector += 4)
        std::ranges::copy(std::array<u8, 4>{0x83, 0x00, 0x01, 0x00}, &rom[vector]);
    // li r12, 0x1b00; sbo 0; b @0x4000
    constexpr u8 START[] = {0x02, 0x0C, 0x1B, 0x00, 0x1D, 0x00, 0x04, 0x60, 0x40, 0x00};
    std::ranges::copy(START, &rom[0x100]);
    return rom;
}

/// The console's stand-in firmware, each file a link to its one copy.
void install_lasting_firmware() {
    static const std::vector<std::pair<std::string, std::vector<u8>>> files = [] {
        std::vector<std::pair<std::string, std::vector<u8>>> made;
        const SystemDriver& system = **std::ranges::find(drivers, std::string_view("ti99_4a"), &SystemDriver::name);
        u8 fill = 0xE0;
        for (const RomFile& file : rom_files(system.rom_list))
            made.emplace_back(strprintf("bios/%s/%s", system.name, file.name),
                              std::string_view(file.name) == "994arom.bin" ? console_rom(file.length)
                                                                           : std::vector<u8>(file.length, fill++));
        return made;
    }();
    for (const auto& [path, bytes] : files) fuzz::link_lasting_file(path, bytes);
}

/// By its switch, which the machine reads as it starts.
void put_card_in() {
    for (InputPort& entry : input_ports())
        if (port_kind(entry.type) == DIPSWITCH_NAME && std::string_view(entry.name) == "SNUG HSGPL card")
            entry.default_value = 0x0200;
}

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    // A program for the card's ROM, after the version bytes and the flags: the card takes over the GROM port and the
    // cartridge space, which may be written, and its GROM RAM; an address goes to the GROM port, a byte is read
    // from it, and one is written to the cartridge space and read back.
    const std::vector<u8> program = {
        1,    0,    0,    0,    0x1D, 0x09, 0x1D, 0x0A, 0x1D, 0x01, 0x02, 0x00, 0x12,
        0x34, 0xD8, 0x00, 0x9C, 0x02, 0xD8, 0x00, 0x9C, 0x02, 0xD0, 0x60, 0x98, 0x00,
        0xD8, 0x00, 0x60, 0x00, 0xD0, 0xA0, 0x60, 0x00, 0x10, 0xFF}; // sbo 9; sbo 10; sbo 1; li r0; movb r0 twice;
                                                                     // movb...; jmp $
    return {{1, 0, 0x07}, {1, 0, 0, 0xFF, 0x81}, {0, 0, 1}, program};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    install_lasting_firmware();
    write_card_file(".hoxel/memcard/ti99_4a_hsgpl.mem", input);
    // The card is put in before the machine starts, which then reads the input's file and runs the card's ROM.
    kept_run({.arguments = {"ti99_4a"}, .frames = 1}, {.reload = put_card_in, .seconds = 0.002});
}
