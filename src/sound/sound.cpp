// Starts, drives and stops the chips of the machine's sound slots, and keeps the time within the sound frame.
#include "sound/sound.h"

#include "core/machine.h"
#include "core/timer.h"
#include "sound/latches.h"
#include "sound/mixer.h"
#include "sound/streams.h"

#include <algorithm>
#include <span>

namespace {

struct SoundSystem {
    Timer frame_timer;
    double frames_per_second = 0;
    CustomSoundInterface custom;
} sound;

const SoundChipInterface& family(int type) { return sndintf[type >= 0 && type < SOUND_COUNT ? type : SOUND_NONE]; }

/// The slots before the first empty one.
std::span<const SoundSlot> slots_in_use() {
    const auto& slots = Machine->description->sounds;
    return {std::begin(slots), std::ranges::find(slots, SOUND_NONE, &SoundSlot::sound_type)};
}

void call_each(std::span<const SoundSlot> slots, void (*SoundChipInterface::*operation)()) {
    for (const SoundSlot& slot : slots)
        if (const auto routine = family(slot.sound_type).*operation) routine();
}

void stop(std::span<const SoundSlot> started) {
    call_each(started, &SoundChipInterface::stop);
    streams_sh_stop();
    mixer_sh_stop();
}

} // namespace

bool custom_sh_start(const SoundSlot& slot) {
    sound.custom = sound_record<CustomSoundInterface>(slot);
    return !sound.custom.start || sound.custom.start(slot);
}

void custom_sh_stop() {
    if (sound.custom.stop) sound.custom.stop();
}

void custom_sh_update() {
    if (sound.custom.update) sound.custom.update();
}

// A failing chip leaves those before it started, and the run then ends without a stop; here they are stopped, with the
// streams and the mixer, so that the host's audio is closed again and each chip's table is free for the next run.
bool sound_start(const SoundOutput& output) {
    sound = {.frame_timer = timer_alloc(), .frames_per_second = Machine->description->frame_rate};
    soundlatch_start();
    mixer_sh_start(output);
    streams_sh_start();

    const auto slots = slots_in_use();
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const auto start = family(slots[i].sound_type).start;
        if (!start || !start(slots[i])) {
            stop(slots.first(i));
            return false;
        }
    }
    return true;
}

void sound_update() {
    call_each(slots_in_use(), &SoundChipInterface::update);
    streams_sh_update();
    mixer_sh_update();
    timer_adjust(sound.frame_timer, TIME_NEVER);
}

void sound_reset() { call_each(slots_in_use(), &SoundChipInterface::reset); }

void sound_stop() { stop(slots_in_use()); }

const char* soundtype_name(int type) { return family(type).name; }

const char* sound_name(const SoundSlot& slot) { return soundtype_name(slot.sound_type); }

int sound_num(const SoundSlot& slot) {
    const auto chip_count = family(slot.sound_type).chip_count;
    return chip_count ? chip_count(slot) : 0;
}

int sound_clock(const SoundSlot& slot) {
    const auto clock = family(slot.sound_type).clock;
    return clock ? clock(slot) : 0;
}

int sound_scalebufferpos(int value) {
    const double share = timer_timeelapsed(sound.frame_timer) * sound.frames_per_second;
    return static_cast<int>(value * std::clamp(share, 0.0, 1.0));
}
