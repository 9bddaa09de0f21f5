// The Studio II and the VIP, their processor busy in a loop, the display fetching every line and the beeper on.
#include "whole_program.h"

#include "support/scratch.h"
#include "support/studio2_programs.h"
#include "support/tandy_firmware.h"

// Builds two runs for whole_program, which calls each lambda inside its scratch folder before
// starting the system, so the ROM image and the cartridge are in place and ./picture.bin resolves
// there.
std::vector<Benchmark> benchmarks() {
    using namespace studio2_programs;
    // Presses come after the warm-up in whole_program's parameters, so both calls have to spell
    // out its default of 30 frames.
    const KeyPress beeping = {1, KEYCODE_5, 200};
    return {whole_program("studio2/studio2", 200'000,
                          [] {
                              install_rom_image("studio2", studio2_rom());
                              write_file("picture.bin", cartridge());
                              return std::vector<std::string>{"studio2", "-cart", "./picture.bin"};
                          },
                          30, {beeping}),
            whole_program("studio2/vip", 195'000,
                          [] {
                              // These zeros fill the first 0x8000 bytes, so the monitor begins at
                              // offset 0x8000 of the image.
                              std::vector<u8> memory(0x8000);
                              const std::vector<u8> monitor = firmware(0x8000);
                              memory.insert(memory.end(), monitor.begin(), monitor.end());
                              install_rom_image("vip", memory);
                              write_file("picture.bin", cartridge());
                              return std::vector<std::string>{"vip", "-cart", "./picture.bin"};
                          },
                          30, {beeping})};
}
