// The worked example runs a cartridge, and comes back from a saved state.
#include "core/machine.h"
#include "core/scheduler.h"
#include "support/run_program.h"
#include "support/scratch.h"
#include "support/sound_measure.h"
#include "systems/families.h"

#include <gtest/gtest.h>

#include <map>

extern const Family trainer_family;

namespace {

constexpr u8 monitor[] = {0xC3, 0x00, 0x80}; // jp $8000

/// Sounds a tone, and takes the next backdrop colour in each frame in which the button is down.
constexpr u8 cartridge[] = {
    0x3E, 0x8E, 0xD3, 0x30, // ld a,$8E : out ($30),a     tone period 254
    0x3E, 0x0F, 0xD3, 0x30, // ld a,$0F : out ($30),a
    0x3E, 0x90, 0xD3, 0x30, // ld a,$90 : out ($30),a     at full volume
    0xDB, 0x11,             // wait: in a,($11)
    0x87,                   // add a,a
    0x30, 0xFB,             // jr nc,wait
    0xDB, 0x20,             // in a,($20)
    0xE6, 0x04,             // and 4
    0x20, 0xF5,             // jr nz,wait
    0x04,                   // inc b
    0x78, 0xD3, 0x11,       // ld a,b : out ($11),a
    0x3E, 0x87, 0xD3, 0x11, // ld a,$87 : out ($11),a     into register 7
    0x18, 0xEB,             // jr wait
};

TEST(Trainer, PlaysAndGoesTheSameWayAgainFromASavedState) {
    const ScratchFolder folder;
    write_file("bios/trainer/monitor.rom", monitor);
    write_file("game.bin", cartridge);

    std::map<int, u32> backdrop;
    const RunResult run = run_program({
        .arguments = {"-cart", "./game.bin", "-noautoframeskip"},
        .system = trainer_family.runnable[0],
        .frames = 40,
        .presses = {{5, KEYCODE_LCONTROL, 100}},
        .on_frame =
            [&](int frame) {
                backdrop[frame] = headless_picture().at(4, 4);
                if (frame == 10) cpu_loadsave_schedule(LOADSAVE_SAVE, 'a');
                if (frame == 23) cpu_loadsave_schedule(LOADSAVE_LOAD, 'a');
            },
    });
    EXPECT_EQ(backdrop[2], backdrop[5]);
    EXPECT_NE(backdrop[12], backdrop[13]);
    for (int later = 1; later < 13; ++later) EXPECT_EQ(backdrop[23 + later], backdrop[10 + later]) << later;
    EXPECT_NEAR(Track::from_interleaved(run.sound.samples, run.sound.rate).part(0.1).pitch(), 3'579'545 / (32 * 254.0),
                4);
}

TEST(Trainer, TheEuropeanModelRunsFromItsParentsFirmwareAtFiftyFrames) {
    const ScratchFolder folder;
    write_file("bios/trainer/monitor.rom", monitor);
    write_file("game.bin", cartridge);

    const SystemDriver& clone = *trainer_family.runnable[1];
    EXPECT_EQ(clone.parent, trainer_family.runnable[0]);
    std::map<int, u32> backdrop;
    float frame_rate = 0;
    const RunResult run = run_program({
        .arguments = {"-cart", "./game.bin", "-noautoframeskip"},
        .system = &clone,
        .frames = 20,
        .presses = {{5, KEYCODE_LCONTROL, 100}},
        .on_frame =
            [&](int frame) {
                backdrop[frame] = headless_picture().at(4, 4);
                frame_rate = Machine->description->frame_rate;
            },
    });
    EXPECT_EQ(run.frames, 20);
    EXPECT_NE(backdrop[12], backdrop[13]);
    EXPECT_EQ(frame_rate, 50);
}

} // namespace
