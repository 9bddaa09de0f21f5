// The drive ROM of our own that answers on the serial bus (guest drive_serial_dos), and a run in which a computer's
// firmware lists its directory and loads its program: what the computer and the drive each end up holding.
#pragma once

#include "core/cpu.h"
#include "support/guests.h"
#include "support/run_program.h"

#include <gmock/gmock.h>

namespace serial_dos {

using Bytes = std::vector<u8>;

/// The ROM for 0xC000-0xFFFF of the drive; empty without ca65.
inline Bytes rom() { return read_guest("drive_serial_dos"); }

/// Its program for any name but "$": 300 bytes for 0xC000, byte n being n * 7 + 3.
inline Bytes program() {
    Bytes bytes;
    for (int n = 0; n < 300; ++n) bytes.push_back(u8(n * 7 + 3));
    return bytes;
}

// In the drive's RAM.
constexpr Offset NAME = 0x0200, NAME_SIZE = 0x0210, SENT = 0x0211, HEARD = 0x0212, COMMANDS = 0x0300;

/// The text of screen memory: screen codes 1-26 are the letters.
inline std::string screen_text(std::span<const u8> codes) {
    std::string text;
    for (const u8 code : codes) text += code >= 1 && code <= 26 ? char('A' + code - 1) : code < 0x40 ? char(code) : '~';
    return text;
}

/// LOAD"$",8 and LIST from `start`, then LOAD"HELLO",8,1 to 0xC000; the screen read once the listing is on it.
inline void list_and_load(RunScript script, int computer, int drive, int start) {
    script.frames = start + 650;
    script.typing.push_back({start, "LOAD\"$\",8\n"});
    script.typing.push_back({start + 250, "LIST\n"});
    script.typing.push_back({start + 350, "LOAD\"HELLO\",8,1\n"});
    Bytes screen;
    script.on_frame = [&](int frame) {
        if (frame != start + 330) return;
        for (Offset i = 0; i < 1000; ++i) screen.push_back(cpunum_read_byte(computer, 0x0400 + i));
    };
    script.peeks = {{computer, 0xC000, 300}, {computer, 0xAE, 2}, {drive, NAME, 0x20}, {drive, COMMANDS, 0x20}};
    const RunResult run = run_program(script);
    ASSERT_EQ(run.memory.size(), 4U);

    // The listing came from the drive, through the firmware's LOAD, and BASIC's LIST shows it.
    const std::string text = screen_text(screen);
    EXPECT_THAT(text, testing::HasSubstr("0 \"OUR OWN DRIVE   \" 08 2A"));
    EXPECT_THAT(text, testing::HasSubstr("2    \"PATTERN\"          PRG")); // LIST puts a blank after the number
    EXPECT_THAT(text, testing::HasSubstr("662 BLOCKS FREE."));

    // The program landed whole where it says, and the firmware's end pointer is past its last byte.
    EXPECT_EQ(run.memory[0], program());
    EXPECT_THAT(run.memory[1], testing::ElementsAre(0x2C, 0xC1));

    // The drive heard the name, sent both files, and took each load's commands under ATN: LISTEN 8 and OPEN for the
    // name, UNLISTEN, TALK 8 and SECOND, UNTALK, then LISTEN 8, CLOSE and UNLISTEN.
    const Bytes& state = run.memory[2];
    EXPECT_EQ(std::string(state.begin(), state.begin() + state[NAME_SIZE - NAME]), "HELLO");
    EXPECT_EQ(state[SENT - NAME], 2);
    const Bytes load = {0x28, 0xF0, 0x3F, 0x48, 0x60, 0x5F, 0x28, 0xE0, 0x3F};
    Bytes both = load;
    both.insert(both.end(), load.begin(), load.end());
    EXPECT_EQ(state[HEARD - NAME], both.size());
    EXPECT_EQ(Bytes(run.memory[3].begin(), run.memory[3].begin() + long(both.size())), both);
}

} // namespace serial_dos
