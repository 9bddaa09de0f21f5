// For the targets that run a machine on each input: one run of the program that lasts from input to input, as a
// user who changes cartridges keeps the machine on. Starting the program costs far more than a few frames.
#pragma once

#include "brief_run.h"
#include "core/hooks.h"
#include "core/regions.h"
#include "core/scheduler.h"
#include "core/timer.h"
#include "fiber.h"
#include "frontend/quit.h"
#include "media/image.h"
#include "media/ram.h"
#include "media/startup.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

namespace fuzz {

/// What an input of a kept run needs besides its script.
struct KeptInput {
    /// Reads again what only the start of the program reads, which a kept machine has done for an input before:
    /// called once the input's images are in, before the machine starts again.
    std::function<void()> reload;
    /// Called as the machine's time begins, once it has started again.
    std::function<void()> at_start;
    /// When not 0, the input ends after this much of the machine's time, if its frames have not ended it before: a
    /// fast machine's first steps on a file take far less than a frame.
    double seconds = 0;
};

/// A run on a stack of its own, which takes turns with the caller on the caller's thread: only one of them is ever
/// busy. On a thread of its own, each turn cost a wake of the other thread by the kernel, which then had to be given a
/// processor again, some tens of microseconds of each input under load.
class KeptRun {
public:
    /// Plays the images that `script` names for its frames, with its presses and its `on_frame`. A run of the same
    /// command line, or of one that only names other image files, is kept; any other starts anew. Each input, the
    /// first too, takes its files afresh from the current directory through the image slots, and is then played from
    /// the machine's own start, which reads what the machine keeps between runs (battery and flash files) from the
    /// current directory as well. False if an image was refused, and the machine did not run.
    bool play(const RunScript& script, const KeptInput& extra) {
        if (alive && !rename_images(script)) stop();
        refused = false;
        job = &script;
        job_extra = &extra;
        job_frame = 0;
        if (!alive) {
            current = script;
            alive = true;
            starting = true;
            for (void (*prepare)() : before_each_start) prepare();
            fiber.start(machine);
        }
        fiber.enter();
        job = nullptr;
        job_extra = nullptr;
        return alive && !refused;
    }

    /// Never destroyed: at exit the machine's stack is left as it is, waiting for its turn, as the statics that the run
    /// uses may be gone before this one would be.
    static KeptRun& instance() {
        static KeptRun& kept = *std::make_unique<KeptRun>().release();
        return kept;
    }

private:
    /// The run as brief_run would make it, which never ends by itself.
    void run() {
        RunScript script = brief_script(current);
        script.frames = 0;
        script.capture_output = false; // a capture that lasts would swallow the fuzzer's own reports
        script.on_frame = [this](int) { end_of_frame(); };
        run_program(script);
    }

    /// What the machine's stack runs: the run, and then the caller again for good.
    static void machine() {
        KeptRun& kept = instance();
        kept.fiber.begun();
        kept.run();
        kept.alive = false;
        kept.fiber.end();
    }

    void end_of_frame() {
        if (run_hooks.before_reset != before_reset) {
            chained_before_reset = run_hooks.before_reset;
            run_hooks.before_reset = before_reset;
        }
        if (quitting) return frontend::request_quit();
        if (between_inputs) return;
        // The program's first frame only starts it: the first input is played as every other is.
        if (starting) return end_input();
        ++job_frame;
        hold_keys(job_frame);
        if (job->on_frame) job->on_frame(job_frame);
        if (job_frame >= job->frames) end_input();
    }

    /// The machine stops with the input's images in, as it does at the end of a run, and saves what it keeps into
    /// the input's folder; the next input begins with the start of the machine that follows.
    void end_input() {
        if (between_inputs) return;
        hold_keys(0);
        between_inputs = true;
        machine_reset();
    }

    /// Between the machine's stop and its start again: the input's images go with it, so that what it allocates it
    /// also frees (libFuzzer then has no cause to search the heap for leaks after every input), and those of the next
    /// are put in.
    static void before_reset() {
        KeptRun& kept = instance();
        if (kept.between_inputs) {
            kept.between_inputs = false;
            kept.unmount();
            // The RAM as switching on leaves it before the images go in, as at the program's start: a file that
            // fills only part of it (a short battery file) must not find what the input before left there.
            machine_hard_reset();
            // A run keeps a region that an image replaced for what still points into it, but this one lasts for
            // ever: the machine that pointed into the regions of the inputs before starts again from the next one's.
            free_retired_regions();
            bool mounted = std::exchange(kept.starting, false) && kept.mount();
            while (!mounted) {
                kept.fiber.leave();
                if (kept.quitting) return frontend::request_quit();
                mounted = kept.mount();
                kept.refused = !mounted;
            }
            const KeptInput& extra = *kept.job_extra;
            if (extra.reload) extra.reload();
            if (extra.at_start) timer_set(0, 0, [](int) { instance().job_extra->at_start(); });
            if (extra.seconds > 0) timer_set(extra.seconds, 0, [](int) { instance().end_input(); });
        }
        kept.chained_before_reset();
    }

    /// The job's keys that are down in the frame after `frame`, as run_program holds them; none for 0.
    void hold_keys(int frame) const {
        for (const KeyPress& press : job->presses) {
            const int start = std::max(press.frame, 1);
            headless_key(press.key, frame >= start && frame < start + press.frames);
        }
    }

    /// True if `script` is the kept run's command line, or one in which only the files after the options differ:
    /// those then take the place of the files that the kept slots were given. A name can choose the loader, by its
    /// extension, and so stays a part of what is searched.
    bool rename_images(const RunScript& script) {
        const std::vector<std::string>&was = current.arguments, &now = script.arguments;
        if (script.system != current.system || now.size() != was.size()) return false;
        std::vector<std::pair<std::string, std::string>> renamed;
        for (std::size_t i = 0; i < now.size(); ++i) {
            if (now[i] == was[i]) continue;
            const bool file =
                i > 0 && was[i - 1].starts_with('-') && !was[i].starts_with('-') && !now[i].starts_with('-');
            if (!file) return false;
            renamed.emplace_back(was[i], now[i]);
        }
        for (auto& [slot, name] : slots) {
            const auto change = std::ranges::find(renamed, name, &std::pair<std::string, std::string>::first);
            if (change != renamed.end()) name = change->second;
        }
        current.arguments = now;
        return true;
    }

    /// Takes out every image that the run started with, the first time after noting their slots and names: those of
    /// snapshots too, which have left their slots by now.
    void unmount() {
        if (slots.empty()) slots = devices_initial_images();
        for (const auto& [slot, name] : slots) image_unload(*slot);
    }

    /// Every image that the run started with, read again under its own name. False if one is refused, and then the
    /// machine does not run.
    bool mount() {
        for (const auto& [slot, name] : slots) {
            if (!image_load(*slot, name)) {
                unmount();
                return false;
            }
        }
        return true;
    }

    void stop() {
        if (!alive) return;
        quitting = true;
        fiber.enter();
        quitting = false;
        slots.clear();
    }

    Fiber fiber;
    bool alive = false, quitting = false;
    RunScript current;
    const RunScript* job = nullptr;
    const KeptInput* job_extra = nullptr;
    int job_frame = 0;
    bool starting = false, between_inputs = false, refused = false;
    void (*chained_before_reset)() = [] {};
    std::vector<std::pair<ImageSlot*, std::string>> slots;
};

} // namespace fuzz

/// As brief_run, on the machine kept from the input before when the command line is the same.
inline void kept_run(const RunScript& script, const fuzz::KeptInput& extra = {}) {
    fuzz::KeptRun::instance().play(script, extra);
}
