// The Atari consoles and computers with busy programs: the 2600 rewriting the TIA's picture registers all through every
// line, the 7800 with eight objects on every line, the 800 with a screen of text, players and an interrupt each row.
#include "whole_program.h"

#include "base/spans.h"
#include "support/guests.h"

std::vector<Benchmark> benchmarks() {
    return {
        whole_program("atari/a2600", 1'288'000,
                      [] {
                          return std::vector<std::string>{"a2600", "-cart", guest_path("a2600_busy")};
                      }),
        whole_program("atari/a7800", 1'151'000,
                      [] {
                          const std::vector<u8> bios = read_guest("a7800_bios");
                          write_file("bios/a7800/7800.rom", slice(bios, bios.size() - 4_KiB));
                          return std::vector<std::string>{"a7800", "-cart", guest_path("a7800_busy")};
                      }),
        whole_program("atari/a800", 1'063'000,
                      [] {
                          const std::vector<u8> rom = read_guest("atari_busy");
                          std::vector<u8> os(8_KiB - rom.size());
                          os.insert(os.end(), rom.begin(), rom.end());
                          write_file("bios/a800/floatpnt.rom", std::vector<u8>(2_KiB));
                          write_file("bios/a800/atari800.rom", os);
                          return std::vector<std::string>{"a800"};
                      }),
    };
}
