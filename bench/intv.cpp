// The Intellivision building each frame: a full background, eight objects with their collisions, and a voice.
#include "whole_program.h"

#include "support/intv_programs.h"

std::vector<Benchmark> benchmarks() {
    using namespace intv_programs;
    return {whole_program("intv/intv", 522'000, [] {
        write_file("bios/intv/exec.bin", executive());
        write_file("bios/intv/grom.bin", graphics_rom());
        write_file("busy.int", cartridge({{0x50, busy_scene()}}));
        return std::vector<std::string>{"intv", "-cart", "./busy.int"};
    })};
}
