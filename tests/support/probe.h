// Works a running machine from outside, through its first CPU's bus, while that CPU idles.
//
//     probe({"example", "-cart", "./idle.bin"}, {
//         [] { poke(0x4000, {0xFF, 0x81}); },
//         [] { EXPECT_EQ(pixel(0, 0), 0xFFFFFF); },
//     });
#pragma once

#include "core/bus.h"
#include "core/cpu.h"
#include "support/run_program.h"

#include <gtest/gtest.h>

/// Each step sees a whole frame drawn since the one before. `system` is a record that `arguments` cannot name.
inline RunResult probe(std::vector<std::string> arguments, const std::vector<std::function<void()>>& steps,
                       int frames_per_step = 2, const SystemDriver* system = nullptr) {
    arguments.insert(arguments.end(), {"-noautoframeskip", "-nothrottle"});
    const int frames = frames_per_step * static_cast<int>(steps.size());
    const auto take_step = [&](int frame) {
        const CpuScope scope(0);
        if (frame % frames_per_step == 0) steps[frame / frames_per_step - 1]();
    };
    RunResult result = run_program({.arguments = arguments, .system = system, .frames = frames, .on_frame = take_step});
    EXPECT_EQ(result.frames, frames);
    return result;
}

// For the steps.

inline int peek(Offset address) { return cpunum_read_byte(0, address); }
inline void poke(Offset address, u8 value) { cpunum_write_byte(0, address, value); }
inline void poke(Offset address, const std::vector<u8>& values) {
    for (const u8 value : values) poke(address++, value);
}
inline void poke(Offset address, std::initializer_list<u8> values) { poke(address, std::vector<u8>(values)); }

inline int port_in(Offset port) { return cpu_readport16(port); }
inline void port_out(Offset port, const std::vector<u8>& values) {
    for (const u8 value : values) cpu_writeport16(port, value);
}

/// As the host shows it.
inline u32 pixel(int x, int y) { return headless_picture().at(x, y); }
