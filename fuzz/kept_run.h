// For the targets that run a machine on each input: one run of the program that lasts from input to input, as a
// user who changes cartridges keeps the machine on. Starting the program costs far more than a few frames.
#pragma once

#include "brief_run.h"
#include "core/scheduler.h"
#include "frontend/quit.h"
#include "media/image.h"
#include "media/startup.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace fuzz {

/// A run on its own thread, which takes turns with the caller: only one of them is ever busy.
class KeptRun {
public:
    /// Plays the images that `script` names for its frames, with its presses and its `on_frame`. A run of the same
    /// command line, or of one that only names other image files, is kept, and takes the files afresh from the current
    /// directory through its image slots, then resets; any other starts anew.
    void play(const RunScript& script) {
        if (alive && !rename_images(script)) stop();
        job = &script;
        job_frame = 0;
        if (alive) {
            hand_over(Turn::MACHINE);
        } else {
            current = script;
            alive = true;
            machine_turn = true;
            thread = std::thread([this] { run(); });
            wait_for_turn();
        }
        if (!alive && thread.joinable()) thread.join();
        job = nullptr;
    }

    /// Never destroyed: at exit the machine's thread is left waiting for its turn, as the statics that the run uses
    /// may be gone before this one would be.
    static KeptRun& instance() {
        static KeptRun& kept = *std::make_unique<KeptRun>().release();
        return kept;
    }

private:
    enum class Turn { CALLER, MACHINE };

    /// The run as brief_run would make it, which never ends by itself.
    void run() {
        RunScript script = brief_script(current);
        script.frames = 0;
        script.capture_output = false; // a capture that lasts would swallow the fuzzer's own reports
        script.on_frame = [this](int) { end_of_frame(); };
        run_program(script);
        const std::lock_guard lock(mutex);
        alive = false;
        machine_turn = false;
        turned.notify_all();
    }

    void end_of_frame() {
        if (quitting) return frontend::request_quit();
        ++job_frame;
        hold_keys(job_frame);
        if (job->on_frame) job->on_frame(job_frame);
        if (job_frame < job->frames) return;
        hold_keys(0);
        // An input's images go with it, so that what it allocates it also frees: libFuzzer then has no cause to
        // search the heap for leaks after every input.
        unmount();
        do {
            hand_over(Turn::CALLER);
            if (quitting) return frontend::request_quit();
        } while (!mount());
        machine_reset();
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

    /// Gives the turn away and waits until it comes back, or the run is over.
    void hand_over(Turn to) {
        std::unique_lock lock(mutex);
        machine_turn = to == Turn::MACHINE;
        turned.notify_all();
        turned.wait(lock, [&] { return machine_turn == (to == Turn::CALLER) || !alive; });
    }

    void wait_for_turn() {
        std::unique_lock lock(mutex);
        turned.wait(lock, [&] { return !machine_turn || !alive; });
    }

    void stop() {
        if (!alive) return;
        quitting = true;
        hand_over(Turn::MACHINE);
        if (thread.joinable()) thread.join();
        quitting = false;
        slots.clear();
    }

    std::mutex mutex;
    std::condition_variable turned;
    bool machine_turn = false, alive = false, quitting = false;
    std::thread thread;
    RunScript current;
    const RunScript* job = nullptr;
    int job_frame = 0;
    std::vector<std::pair<ImageSlot*, std::string>> slots;
};

} // namespace fuzz

/// As brief_run, on the machine kept from the input before when the command line is the same.
inline void kept_run(const RunScript& script) { fuzz::KeptRun::instance().play(script); }
