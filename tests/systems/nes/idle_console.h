// A console whose program only waits and reports its interrupts, so that a test can work the bus in its place.
#pragma once

#include "base/bits.h"
#include "core/cpu.h"
#include "core/frame_timing.h"
#include "core/memory.h"
#include "core/timer.h"
#include "support/nes_cartridge.h"
#include "support/run_program.h"
#include "support/scratch.h"

#include <gmock/gmock.h>

constexpr u16 NMI_COUNT = 0x0010;
constexpr u16 IRQ_REPORT = 0x4080;

/// 8 KB that begin with their own number, and run the same program wherever they are at 0xE000.
inline std::vector<u8> idle_bank(u8 number) {
    constexpr u8 ending[] = {
        0x58,                               // FFEF reset: cli
        0x4C, 0xF0, 0xFF,                   // FFF0        jmp *
        0xE6, 0x10,                         // FFF3 nmi:   inc NMI_COUNT
        0x40,                               //             rti
        0x8D, 0x80, 0x40,                   // FFF6 irq:   sta IRQ_REPORT
        0x40,                               //             rti
        0xF3, 0xFF, 0xEF, 0xFF, 0xF6, 0xFF, // vectors
    };
    std::vector<u8> bank(8_KiB - sizeof ending, number);
    bank.insert(bank.end(), std::begin(ending), std::end(ending));
    return bank;
}

/// A trainer is filled with 0x77, and each 1 KB of patterns with its own number.
inline std::vector<u8> idle_cartridge(const NesBoard& board) {
    std::vector<u8> image(NES_HEADER_SIZE + (board.flags & 4 ? 512 : 0), 0x77);
    write_nes_header(image, board);
    for (int number = 0; number < board.prg_chunks * 2; ++number) {
        const std::vector<u8> bank = idle_bank(number);
        image.insert(image.end(), bank.begin(), bank.end());
    }
    for (int page = 0; page < board.chr_chunks * 8; ++page) image.insert(image.end(), 1_KiB, page);
    return image;
}

struct Write {
    u16 address;
    u8 data;
};

inline u8 peek(u16 address) { return cpunum_read_byte(0, address); }
inline void poke(u16 address, u8 data) { cpunum_write_byte(0, address, data); }
inline void poke(const std::vector<Write>& writes) {
    for (const Write& write : writes) poke(write.address, write.data);
}

inline void seek_video(u16 address) { poke({{0x2006, high_byte(address)}, {0x2006, low_byte(address)}}); }

inline void poke_video(u16 address, const std::vector<u8>& bytes) {
    seek_video(address);
    for (const u8 byte : bytes) poke(0x2007, byte);
}

inline u8 peek_video(u16 address) {
    seek_video(address);
    peek(0x2007); // reads are one byte late
    return peek(0x2007);
}

/// The lines on which the program has taken an interrupt since `watch_irqs`.
inline std::vector<int> irq_lines;

inline void watch_irqs() {
    irq_lines.clear();
    install_mem_write_handler(0, IRQ_REPORT, IRQ_REPORT, [](Offset, u8) { irq_lines.push_back(cpu_getscanline()); });
}

/// Makes the writes halfway through line 10 of the coming frame, and watches from there on.
inline void poke_in_line_10(const std::vector<Write>& writes) {
    static std::vector<Write> pending;
    pending = writes;
    timer_set(cpu_getscanlinetime(10) + cpu_getscanlineperiod() / 2, 0, [](int) {
        watch_irqs();
        poke(pending);
    });
}

/// Runs a cartridge in the current folder, with one action at the end of each frame. Then the run ends.
inline RunResult play(const NesBoard& board, const std::vector<std::function<void()>>& actions, RunScript script = {}) {
    write_file("game.nes", idle_cartridge(board));
    if (script.arguments.empty()) script.arguments = {"nes"};
    script.arguments.insert(script.arguments.end(), {"-cart", "./game.nes", "-noautoframeskip"});
    script.frames = actions.size();
    script.on_frame = [&](int frame) {
        if (actions.at(frame - 1)) actions[frame - 1]();
    };
    RunResult run = run_program(script);
    EXPECT_EQ(run.frames, script.frames);
    return run;
}
