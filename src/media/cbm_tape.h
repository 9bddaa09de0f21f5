// The Commodore datassette: it plays a WAV recording, or a program file turned into the Commodore tape format on
// the fly (pulses, sync countdowns, and header and data blocks each written twice), into the machine's cassette read
// line; it reports the cassette sense and follows the motor and the play, record and stop keys. Recording is only
// heard, never stored.
#pragma once

#include "media/image.h"

#include <string>
#include <string_view>
#include <vector>

struct CbmTapeConfig {
    void (*read)(bool level) = nullptr; ///< each change of the read line
    void (*sound)(u8 level) = nullptr;  ///< what the tape sound plays, while it is on
    bool c16_timing = false;            ///< the C16's longer pulses
};

/// Once a run, at the machine's start; a tape that is in already stays, stopped.
void cbm_tape_open(const CbmTapeConfig& config);
/// The cassette device: "wav" and "prg" images.
DeviceDescriptor cbm_tape_specify();

/// The read line while playing, else low.
bool cbm_tape_read();
/// The write line, heard while recording with the tape sound on.
void cbm_tape_write(bool level);
/// The cassette sense: false while a tape is in and play or record is down.
bool cbm_tape_switch();
/// The motor runs while the line is low.
void cbm_tape_motor(bool level);
/// Once a frame: whether the deck is there, and whether its sound is heard.
void cbm_tape_config(bool on, bool sound);
/// Once a frame: the keys as they are held.
void cbm_tape_buttons(bool play, bool record, bool stop);
std::string cbm_tape_status();

/// The tape of a program file of at least 2 bytes under a name of 16 characters, as the durations of its pulses'
/// halves, in seconds: each pulse holds the line low and then high for one of them.
std::vector<float> cbm_tape_pulses(std::span<const u8> program, std::string_view name, bool c16_timing = false);
