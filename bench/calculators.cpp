// The graphing calculators, woken by ON, scanning their keypad without pause and showing a held key on the LCD, and
// the Avigo.
#include "whole_program.h"

#include "base/text.h"
#include "support/guests.h"

namespace {

Benchmark calculator(const std::string& system, double budget, const char* rom_file, u32 rom_size) {
    const auto prepare = [=] {
        std::vector<u8> rom = read_guest("ti85_firmware");
        rom.resize(rom_size);
        write_file(strprintf("bios/%s/%s", system.c_str(), rom_file), rom);
        return std::vector<std::string>{system};
    };
    return whole_program("calculators/" + system, budget, prepare, 30, {{5, KEYCODE_Q, 2}, {10, KEYCODE_DOWN, 200}});
}

} // namespace

/// The Avigo's program waits for the pen, reading the interrupt flags without pause.
Benchmark pda() {
    return whole_program("calculators/avigo", 944'000, [] {
        std::vector<u8> rom = read_guest("avigo_firmware");
        rom.resize(0x150000, 0xFF);
        write_file("bios/avigo/avigo.rom", rom);
        return std::vector<std::string>{"avigo"};
    });
}

std::vector<Benchmark> benchmarks() {
    return {calculator("ti81", 353'000, "ti81.bin", 0x8000), calculator("ti85", 821'000, "ti85v30a.bin", 0x20000),
            calculator("ti86", 821'000, "ti86v12.bin", 0x40000), pda()};
}
