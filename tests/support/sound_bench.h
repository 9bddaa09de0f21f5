// A bench machine whose sound is captured, for trying sound chips.
#pragma once

#include "sound/sound.h"
#include "support/bench_machine.h"
#include "support/sound_measure.h"

/// The sound has started and been reset when the constructor returns, and its frames end sixty times a second.
class SoundBench : public BenchMachine {
public:
    /// `construct` adds the sound slots. A sample rate of 0 is sound switched off.
    SoundBench(int sample_rate, const Setup& construct);

    /// With the chips of one record, which must outlive the bench. `patch` may add regions, CPUs or `in_stereo`.
    template <typename Record, SoundType = Record::sound_type>
    SoundBench(int sample_rate, const Record& record, const Setup& patch = {})
        : SoundBench(sample_rate, [&](MachineDescription& machine) {
              machine_add_sound(machine, "chip", record);
              if (patch) patch(machine);
          }) {}

    ~SoundBench();

    /// Runs for a while and returns the frames that ended meanwhile: the left side, if there are two.
    Track listen(double seconds);
    /// The right side of what `listen` last returned.
    Track right_side() const;

    /// Calls `action` `count` times with its number, once every `period`, and returns the sound.
    Track listen_to(int count, double period, const std::function<void(int)>& action);

    bool started = false;
};

inline void in_stereo(MachineDescription& machine) { machine.sound_flags |= SOUND_SUPPORTS_STEREO; }
