// The PC-8801 drawing all three planes through the ALU under a full text screen, while its disk unit waits on the
// link.
#include "whole_program.h"

#include "support/guests.h"

namespace {

void write_firmware() {
    write_file("bios/pc88srl/n88.rom", read_guest("pc8801_busy"));
    write_file("bios/pc88srl/n80.rom", std::vector<u8>(0x8000));
    for (const char* name : {"n88_0.rom", "n88_1.rom", "n88_2.rom", "n88_3.rom"})
        write_file(std::string("bios/pc88srl/") + name, std::vector<u8>(0x2000));
    write_file("bios/pc88srl/disk.rom", read_guest("pc8801_disk"));
    std::vector<u8> kanji(0x20000);
    for (std::size_t i = 0x1000; i < 0x1800; ++i) kanji[i] = u8(i * 7);
    write_file("bios/pc88srl/kanji1.rom", kanji);
    write_file("bios/pc88srl/kanji2.rom", kanji);
}

} // namespace

std::vector<Benchmark> benchmarks() {
    return {whole_program("pc8801/pc88srl", 1'446'000,
                          [] {
                              write_firmware();
                              return std::vector<std::string>{"pc88srl"};
                          }),
            whole_program("pc8801/pc88srh", 1'827'000, [] {
                write_firmware();
                return std::vector<std::string>{"pc88srh"};
            })};
}
