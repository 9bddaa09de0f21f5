// The Adam as a ColecoVision: the console's busy cartridge under its firmware, 32 sprites rewritten each frame and a
// voice, through the memory map controller's blocks.
#include "whole_program.h"

#include "base/spans.h"
#include "support/guests.h"
#include "support/scratch.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("adam/adam", 418'000, [] {
        write_file("bios/adam/wp.rom", std::vector<u8>(32_KiB, 0x76));
        write_file("bios/adam/os7.rom", read_guest("coleco_bios"));
        write_file("bios/adam/eos.rom", std::vector<u8>(8_KiB, 0x76));
        write_file("busy.col", slice(read_guest("coleco_busy"), 0, 32_KiB));
        return std::vector<std::string>{"adam", "-cart", "./busy.col"};
    })};
}
