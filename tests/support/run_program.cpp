// Runs the real program inside a test, on the headless host.
#include "support/run_program.h"

#include "base/text.h"
#include "core/cpu.h"
#include "core/timer.h"
#include "frontend/config.h"
#include "frontend/keyboard.h"
#include "frontend/quit.h"
#include "frontend/startup.h"
#include "host/input.h"
#include "input/typing.h"
#include "support/png_file.h"
#include "support/wav_file.h"

#include <fstream>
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
        if (script.keep_picture) result.picture = headless_picture();
        for (const auto [cpu, address, length] : script.peeks) {
            std::vector<u8>& bytes = result.memory.emplace_back();
            if (cpu < 0 || cpu >= get_cpu_count()) continue; // no bytes: the caller tells of it
            for (u32 offset = 0; offset < length; ++offset) bytes.push_back(cpunum_read_byte(cpu, address + offset));
        }
    }
};

/// A name for the next run of this process that two builds give alike: the program's command line and a count.
std::string run_name() {
    static int runs = 0;
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string name, argument;
    for (bool first = true; std::getline(file, argument, '\0'); first = false) {
        if (first) argument = argument.substr(argument.rfind('/') + 1);
        name += (first ? "" : "_") + argument;
    }
    for (char& character : name) {
        if (!std::isalnum(static_cast<unsigned char>(character)) && character != '.' && character != '-')
            character = '_';
    }
    constexpr size_t LONGEST = 160;
    if (name.size() > LONGEST)
        name = strprintf("%s~%016zx", name.substr(0, LONGEST).c_str(), std::hash<std::string>()(name));
    return strprintf("%s-%d", name.c_str(), runs++);
}

void write_bytes(const std::string& path, std::span<const u8> bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
}

/// With HOXEL_RECORD_RUNS naming a folder, each run leaves its last picture and all its sound there, so that two
/// builds can be compared byte for byte (scripts/compare-pictures).
void record(const RunResult& result) {
    const char* folder = std::getenv("HOXEL_RECORD_RUNS");
    if (!folder || !*folder) return;
    const std::string path = std::string(folder) + "/" + run_name();

    PngFile png{.width = u32(std::max(result.picture.width, 1)), .height = u32(std::max(result.picture.height, 1))};
    png.color_type = 2; // RGB
    png.rows.assign(size_t(png.height) * (1 + png.width * 3), 0);
    for (int y = 0; y < result.picture.height; ++y) {
        u8* row = &png.rows[y * (1 + png.width * 3) + 1];
        for (int x = 0; x < result.picture.width; ++x) {
            const u32 pixel = result.picture.at(x, y);
            row[x * 3] = u8(pixel >> 16), row[x * 3 + 1] = u8(pixel >> 8), row[x * 3 + 2] = u8(pixel);
        }
    }
    write_bytes(path + ".png", png.bytes());
    const SoundRecording& sound = result.sound;
    write_bytes(path + ".wav", wav_file(sound.samples, sound.rate, 16, sound.channels));
}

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
    headless.on_close = [&] {
        player.finish();
        if (script.on_close) script.on_close();
    };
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
    record(result);
    return result;
}
