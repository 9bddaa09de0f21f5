// The tape deck: it moves a cassette image in emulated time.
#pragma once

#include "media/cassette_image.h"
#include "media/image.h"

/// A mode, and the two switches that the machine works.
using CassetteState = u32;

constexpr CassetteState CASSETTE_STOPPED = 0;
constexpr CassetteState CASSETTE_PLAY = 1;
constexpr CassetteState CASSETTE_RECORD = 2;
constexpr CassetteState CASSETTE_MODE_MASK = 3;
constexpr CassetteState CASSETTE_MOTOR_DISABLED = 4;
constexpr CassetteState CASSETTE_SPEAKER_MUTED = 8;

struct CassetteConfig {
    int count = 1;
    CassetteFormatList formats = cassette_default_formats;
    CassetteOptions create_options{}; ///< of a new tape
    CassetteState default_state = CASSETTE_PLAY;
};

/// The deck also answers device_input and device_output, with levels from -32768 to 32767.
DeviceDescriptor cassette_device_specify(const CassetteConfig& config = {});

CassetteState cassette_get_state(ImageSlot& deck);
/// Changes the bits of `mask`.
void cassette_change_state(ImageSlot& deck, CassetteState state, CassetteState mask);
void cassette_set_state(ImageSlot& deck, CassetteState state);

inline void cassette_set_motor(ImageSlot& deck, bool on) {
    cassette_change_state(deck, on ? 0 : CASSETTE_MOTOR_DISABLED, CASSETTE_MOTOR_DISABLED);
}

/// The level under the head, from -1 to 1.
double cassette_input(ImageSlot& deck);
/// Sets the level that is recorded from now on; ignored unless the deck is recording.
void cassette_output(ImageSlot& deck, double level);

/// Null without a tape.
CassetteImage* cassette_get_image(ImageSlot& deck);

/// Gives the tape in the deck another file and format, in which it is written as it is unloaded, and makes it
/// read-only there or not; one that is not is marked changed, so that the new file receives it. The file stays the
/// caller's and must outlast the tape. False without a tape.
bool cassette_change(ImageSlot& deck, FileHandle& file, const CassetteFormat& format, bool read_only);

// In seconds. A deck without a tape has length 0.
double cassette_get_position(ImageSlot& deck);
double cassette_get_length(ImageSlot& deck);
void cassette_seek(ImageSlot& deck, double time, SeekFrom origin);
