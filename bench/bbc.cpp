// The BBC Micro Model B with our OS drawing mode 2, mode 4 and teletext, playing a tone and reading and writing a
// sector through the 8271. X is held throughout, for which the OS gives the video ULA its control register again at
// each sync, so that every frame is drawn.
//
// The Model B takes some 1.29 million instructions a frame. The 6502's 40,000 cycles a frame at
// 2 MHz cost some 0.4 million; drawing the picture costs 0.4 million in the bitmap modes and 1.5 in teletext, whose
// 10,000 cells of 18 pixels a frame each take a character clock of decoding; sound and the chips 0.07.
#include "whole_program.h"

#include "support/guests.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("bbc/bbcb", 1'317'000,
                          [] {
                              const std::vector<u8> os = read_guest("bbc_os");
                              write_file("bios/bbcb/os12.rom", os);
                              for (const char* rom : {"dfs144.rom", "basic2.rom"})
                                  write_file(std::string("bios/bbcb/") + rom, std::vector<u8>{});
                              write_file("disc.ssd", std::vector<u8>(80 * 10 * 256, 0xE5));
                              return std::vector<std::string>{"bbcb", "-flop", "./disc.ssd"};
                          },
                          20, {{.frame = 1, .key = KEYCODE_X, .frames = 1000}})};
}
