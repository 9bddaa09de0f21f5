// The PC with the colour adapter, its processor rewriting the screen while the speaker sounds.
#include "whole_program.h"

#include "support/guests.h"

namespace {

std::vector<std::string> prepare_busy_pc() {
    write_file("bios/pc/pcxt.rom", read_guest("pc_busy"));
    write_file("bios/pc/wdbios.rom", std::vector<u8>(8_KiB, 0xFF));
    write_file("bios/pc/cga.chr", std::vector<u8>(4_KiB, 0x81));
    return {"pc"};
}

} // namespace

std::vector<Benchmark> benchmarks() { return {whole_program("pc/pc", 2'500'000, prepare_busy_pc)}; }
