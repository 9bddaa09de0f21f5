// The TI-99/4A, the 99/4P, the 99/8 and the Geneve with their processors never idle. The 4A's console ROM reads a key
// and rewrites a video register for ever, with a tone playing and the video interrupt taken every frame; so does the
// 99/4P's, after programming a page of the HSGPL card's flash; the 99/8's does the same without the interrupt, and the
// Geneve's boot ROM draws through both modes' ports, plays a tone and counts in a loop.
//
// The 99/4P's picture stands still while its loop runs, so the host's copy of its 544 x 456 screen, some 0.87 million
// instructions a frame, is not made: the V9938 tells the screen when it drew the frame it drew before.
#include "whole_program.h"

#include "base/spans.h"
#include "support/guests.h"
#include "support/scratch.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("ti99/ti99_4a", 466'400,
                          [] {
                              std::vector<u8> rom(8_KiB), groms(24_KiB);
                              copy_bytes(rom, read_guest("ti99_firmware"));
                              write_file("bios/ti99_4a/994arom.bin", rom);
                              write_file("bios/ti99_4a/994agrom.bin", groms);
                              write_file("busyd.bin", read_guest("ti99_cartridge"));
                              return std::vector<std::string>{"ti99_4a", "-cart", "./busyd.bin"};
                          }),
            whole_program("ti99/ti99_4p", 689'000,
                          [] {
                              // The card's ROM holds the console ROM at 0x4000, in its even and odd bytes.
                              std::vector<u8> rom(64_KiB), even, odd;
                              copy_bytes(slice(rom, 0x4000), read_guest("ti99_hsgpl"));
                              for (std::size_t k = 0; k < rom.size(); ++k) (k % 2 ? odd : even).push_back(rom[k]);
                              write_file("bios/ti99_4p/sgcpu_hb.bin", even);
                              write_file("bios/ti99_4p/sgcpu_lb.bin", odd);
                              write_file("bios/ti99_4p/evpcdsr.bin", std::vector<u8>(64_KiB));
                              write_file("bios/ti99_4p/spchrom.bin", std::vector<u8>(32_KiB));
                              return std::vector<std::string>{"ti99_4p"};
                          }),
            whole_program("ti99/ti99_8", 607'000,
                          [] {
                              std::vector<u8> rom(32_KiB), groms(24_KiB);
                              copy_bytes(rom, read_guest("ti99_ti99_8"));
                              write_file("bios/ti99_8/998rom.bin", rom);
                              write_file("bios/ti99_8/998grom.bin", groms);
                              // What the ROM calls in the cartridge: RT.
                              write_file("busyc.bin", std::vector<u8>{0, 0, 0, 0, 0x04, 0x5B});
                              return std::vector<std::string>{"ti99_8", "-cart", "./busyc.bin"};
                          }),
            whole_program("ti99/geneve", 780'000, [] {
                std::vector<u8> rom(16_KiB);
                copy_bytes(rom, read_guest("ti99_geneve"));
                write_file("bios/geneve/genbt100.bin", rom);
                return std::vector<std::string>{"geneve"};
            })};
}
