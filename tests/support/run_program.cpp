// Runs the real program inside a test, on the headless host.
#include "support/run_program.h"

#include "core/cpu.h"
#include "core/timer.h"
#include "frontend/config.h"
#include "frontend/keyboard.h"
#include "frontend/quit.h"
#include "frontend/startup.h"
#include "host/input.h"
#include "input/typing.h"

#include <unistd.h>

namespace {

/// Collects what is written to a standard stream while it lives.
class Capture {
public:
    Capture(std::FILE* stream, std::string& text) : stream(stream), text(text) {
        std::fflush(stream);
        dup2(fileno(file.get()), fileno(stream));
    }

    ~Capture() {
        std::fflush(stream);
        dup2(original, fileno(stream));
        close(original);
        std::rewind(file.get());
        for (int character; (character = std::fgetc(file.get())) != EOF;) text += static_cast<char>(character);
    }

private:
    std::FILE* stream;
    std::string& text;
    frontend::OutputFile file{std::tmpfile()};
    int original = dup(fileno(stream));
};

/// Plays the user's part.
struct Player {
    const RunScript& script;
    RunResult& result;
    int notice_frames = 0;
    bool finished = false;

    void end_of_frame() {
        if (finished) return;
        // Emulated time stands still during the notices.
        if (result.frames == 0 && timer_get_time() == 0)
            answer_notice(++notice_frames);
        else
            play(++result.frames);
    }

    void answer_notice(int frame) {
        if (script.on_notice) return script.on_notice(frame);
        // Longer than the blank frames after the last notice, so that no key is down when the machine starts.
        constexpr int PATIENCE = 8;
        if (frame % PATIENCE > 1) return;
        headless_key(KEYCODE_O, frame % PATIENCE == 0);
        headless_key(KEYCODE_K, frame % PATIENCE == 0);
    }

    void play(int frame) {
        hold_keys(frame);
        for (const TypedText& typed : script.typing) {
            if (std::max(typed.frame, 1) == frame) inputx_post_utf8(typed.text);
        }
        if (script.on_frame) script.on_frame(frame);
        if (frame == script.frames) frontend::request_quit();
        if (frontend::quit_reason != frontend::QuitReason::NONE) finish();
    }

    void hold_keys(int frame) const {
        const auto start = [](const KeyPress& press) { return std::max(press.frame, 1); };
        for (const KeyPress& press : script.presses) {
            if (frame == start(press) + press.frames) headless_key(press.key, false);
        }
        // A change of the display's size releases all keys, so each is looked at in every frame.
        for (const KeyPress& press : script.presses) {
            const bool held = frame >= start(press) && frame < start(press) + press.frames;
            if (held && !osd_is_key_pressed(frontend::host_key_code(press.key))) headless_key(press.key);
        }
    }

    void finish() {
        if (finished || result.frames == 0) return;
        finished = true;
        result.picture = headless_picture();
        for (const auto [cpu, address, length] : script.peeks) {
            std::vector<u8>& bytes = result.memory.emplace_back();
            if (cpu < 0 || cpu >= get_cpu_count()) continue; // no bytes: the caller tells of it
            for (u32 offset = 0; offset < length; ++offset) bytes.push_back(cpunum_read_byte(cpu, address + offset));
        }
    }
};

} // namespace

RunResult run_program(const RunScript& script) {
    std::vector<std::string> arguments = script.arguments;
    std::vector<const SystemDriver*> systems = script.systems;
    if (script.system) {
        arguments.insert(arguments.begin(), script.system->name);
        systems.insert(systems.begin(), script.system);
    }

    RunResult result;
    Player player{script, result};
    headless_reset(script.host);
    headless.on_poll = [&] { player.end_of_frame(); };
    headless.on_close = [&] { player.finish(); };
    {
        std::optional<Capture> output, errors;
        if (script.capture_output) {
            output.emplace(stdout, result.output);
            errors.emplace(stderr, result.errors);
        }
        result.exit_code = frontend::hoxel_main(arguments, systems.empty() ? drivers : DriverList(systems));
    }
    headless.on_poll = headless.on_close = nullptr;

    if (!player.finished) result.picture = headless_picture();
    result.sound = std::move(headless.sound);
    return result;
}
