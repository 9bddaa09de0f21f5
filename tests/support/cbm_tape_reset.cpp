/*
 * Samples the deck's Play sense twice from a per-frame callback, around a reset made in the middle
 * of the run.
 */
#include "support/cbm_tape_reset.h"

#include "core/scheduler.h"
#include "media/cbm_tape.h"
#include "support/run_program.h"
#include "support/scratch.h"

PlayKeySensed play_key_over_a_reset(std::vector<std::string> arguments) {
    write_file("game.prg", std::vector<u8>(300, 0x11));
    arguments.insert(arguments.end(), {"-cassette", "./game.prg"});
    PlayKeySensed sensed;
    // The cassette sense reads false while Play is down.
    const auto step = [&](int frame) {
        if (frame == 12) {
            sensed.before = !cbm_tape_switch();
            machine_reset();
        } else if (frame == 20) {
            sensed.after = !cbm_tape_switch();
        }
    };
    // 21 frames leave room for the second sample, which is taken at frame 20.
    run_program({.arguments = arguments, .frames = 21, .presses = {{2, KEYCODE_F5}}, .on_frame = step});
    return sensed;
}
