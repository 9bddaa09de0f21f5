// The PlayStation with its processor never waiting: a program counts in RAM and sends the GPU an ordering table of
// shaded, flat and textured primitives at every vertical blank, over colour bars.
//
// Nearly all of its 14.6 million instructions a frame are the processor's, which runs 564,480 instructions a frame
// at one a cycle, at some 25 each; the GPU's drawing, the display and the host's copy take about 0.5 million.
#include "whole_program.h"

#include "base/bits.h"
#include "support/guests.h"

namespace {

/// The program's text behind the header of a PS-X EXE, at 0x80010000.
std::vector<u8> exe(const std::vector<u8>& text) {
    std::vector<u8> file(2048);
    std::ranges::copy(std::string_view("PS-X EXE"), file.begin());
    store_le<u32>(&file[16], 0x80010000);
    store_le<u32>(&file[24], 0x80010000);
    store_le<u32>(&file[28], static_cast<u32>(text.size()));
    store_le<u32>(&file[48], 0x801FFF00);
    store_le<u32>(&file[52], 0x100);
    file.insert(file.end(), text.begin(), text.end());
    return file;
}

Benchmark busy() {
    return whole_program("psx/psx", 15'000'000, [] {
        write_file("bios/psx/scph1000.bin", read_guest("psx_firmware"));
        write_file("program.exe", exe(read_guest("psx_exe")));
        return std::vector<std::string>{"psx", "-quickload", "./program.exe"};
    });
}

} // namespace

std::vector<Benchmark> benchmarks() { return {busy()}; }
