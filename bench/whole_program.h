// The cost of a frame of the whole program, with picture and sound on and no frame skipped.
#pragma once

#include "benchmark.h"

#include "base/text.h"
#include "core/machine.h"
#include "support/run_program.h"
#include "support/scratch.h"

#include <sys/resource.h>

/// `prepare` writes what files the run needs into the working directory, and returns the command line, the system's
/// name first, unless `system` is a record that no command line can name. Counting begins after `warm_up` frames.
/// `presses` are held as in the run's script.
inline Benchmark whole_program(std::string name, double budget, std::function<std::vector<std::string>()> prepare,
                               int warm_up = 30, std::vector<KeyPress> presses = {},
                               const SystemDriver* system = nullptr) {
    const auto run = [=]() -> u64 {
        constexpr int FRAMES = 120;
        const ScratchFolder folder;
        std::vector<std::string> arguments = prepare();
        arguments.insert(arguments.end(), {"-noautoframeskip", "-nothrottle"});

        const int last_frame = warm_up + FRAMES;
        const auto count = [&](int frame) {
            if (frame == warm_up) start_counting();
            if (frame == last_frame) stop_counting();
        };
        if (run_program(
                {.arguments = arguments, .system = system, .frames = last_frame, .presses = presses, .on_frame = count})
                .frames != last_frame)
            return 0;

        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const double emulated_seconds = FRAMES / Machine->description->frame_rate;
        remark(strprintf("%.0f x real time, peak memory %.1f MiB", emulated_seconds / counted_seconds(),
                         usage.ru_maxrss / 1024.0));
        return FRAMES;
    };
    return {std::move(name), "frame", budget, run, true};
}
