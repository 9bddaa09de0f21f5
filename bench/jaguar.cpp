// The Jaguar with its main processor and DSP never waiting, the object processor drawing every line and the blitter.
#include "whole_program.h"

#include "support/guests.h"

namespace {

Benchmark busy() {
    return whole_program("jaguar/jaguar", 13'978'000, [] {
        std::vector<u8> boot_rom = read_guest("jaguar_scene");
        boot_rom.resize(0x20000);
        write_file("bios/jaguar/jagboot.rom", boot_rom);
        write_file("game.jag", std::vector<u8>(4));
        return std::vector<std::string>{"jaguar", "-cart", "./game.jag"};
    });
}

} // namespace

std::vector<Benchmark> benchmarks() { return {busy()}; }
