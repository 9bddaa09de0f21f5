// The Apple II with the processor busy sounding the speaker while the high-resolution screen is drawn.
#include "whole_program.h"

#include "support/apple2_firmware.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("apple2/apple2p", 478'000,
                          [] {
                              install_apple2_firmware("apple2p");
                              return std::vector<std::string>{"apple2p"};
                          },
                          30, {{5, KEYCODE_H}, {15, KEYCODE_S}})};
}
