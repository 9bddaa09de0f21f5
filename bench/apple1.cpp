// The Apple I with its monitor of our own filling and scrolling the terminal, then waiting for keys. The monitor waits
// reading the PIA's control register without pause, some 2,100 times a frame, and the terminal's tiles are drawn
// again as it scrolls.
#include "whole_program.h"

#include "support/guests.h"
#include "support/tandy_firmware.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("apple1/apple1", 424'000,
                          [] {
                              std::vector<u8> memory(64_KiB), font(0x400);
                              const std::vector<u8> monitor = read_guest("apple1_monitor");
                              std::ranges::copy(monitor, memory.begin() + 0xFF00);
                              for (std::size_t i = 0; i < font.size(); ++i) font[i] = u8(i / 8);
                              install_rom_image("apple1", memory, font);
                              return std::vector<std::string>{"apple1"};
                          },
                          30, {{40, KEYCODE_F1, 1}, {80, KEYCODE_F1, 1}, {120, KEYCODE_F1, 1}})};
}
