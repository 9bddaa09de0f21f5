// Runs the real program on the headless host, as fast as it goes, from a script on the command line.
#include "base/byte_writer.h"
#include "files/wav_writer.h"
#include "input/keywords.h"
#include "support/run_program.h"

#include <zlib.h>

#include <charconv>
#include <ctime>
#include <fstream>
#include <utility>

namespace {

constexpr const char* USAGE = R"(usage: drive [OPTION...] -- HOXEL-ARGUMENTS
  --frames N                  end in order after N emulated frames; notice screens are confirmed for you
  --press FRAME:KEY[:FRAMES]  hold a host key, named as its KEYCODE_ without the prefix (repeatable)
  --type FRAME:TEXT           type text through the emulated keyboard; \n is Return
  --png FILE   --wav FILE     the last frame as the host shows it; all the sound
  --peek CPU:ADDRESS:LENGTH   at the end, print guest memory in hexadecimal (ADDRESS is hexadecimal)
  --depth BITS                the host screen's depth: 16, 24 or 32 (the default)
  --any-record                also run the records that only identification lists
)";

struct Request {
    RunScript script{.frames = 0};
    std::string png_path, wav_path;
    // When set, main prints this line in place of the usage text, which is kept for requests that
    // cannot be parsed.
    std::string fault; ///< a request that is well formed but cannot be met
};

// The whole text has to be the number: "12x" fails, although `number` has been set to 12 by then.
// The minus sign is refused separately because from_chars accepts it for signed types.
template <typename Number> bool parse_number(std::string_view text, Number& number, int base = 10) {
    // from_chars takes no "0x" prefix, even in base 16, so it is dropped first: "0x1F" is read as
    // "1F" and gives 31.
    if (base == 16 && to_lower(text).starts_with("0x")) text.remove_prefix(2);
    const auto [end, error] = std::from_chars(text.begin(), text.end(), number, base);
    return error == std::errc{} && end == text.end() && !text.starts_with('-');
}

// The case of the name doesn't matter: "f5" finds KEYCODE_F5. An unknown name leaves `key` as it
// was.
bool parse_key(std::string_view name, ControlCode& key) {
    const auto keywords = input_keywords();
    const auto found = std::ranges::find(keywords, "KEYCODE_" + to_upper(name), &InputKeywordEntry::name);
    if (found != keywords.end()) key = found->value;
    return found != keywords.end();
}

// Without a third field the press keeps the default length of KeyPress: "2:F5" sets the frame and
// the key, and "2:F5:10" holds the key for 10 frames as well.
bool parse_press(std::string_view text, KeyPress& press) {
    const auto fields = split(text, ':');
    return (fields.size() == 2 || (fields.size() == 3 && parse_number(fields[2], press.frames))) &&
           parse_number(fields[0], press.frame) && parse_key(fields[1], press.key);
}

bool parse_typing(std::string_view text, TypedText& typed) {
    // Only the first colon separates, so the text may hold colons of its own.
    const std::size_t colon = text.find(':');
    if (colon == text.npos) return false;
    typed.text = text.substr(colon + 1);
    // Each backslash and n, two characters on the command line, become one newline. The search
    // goes on from that newline, which cannot match again.
    for (std::size_t at = 0; (at = typed.text.find("\\n", at)) != text.npos;) typed.text.replace(at, 2, 1, '\n');
    return parse_number(text.substr(0, colon), typed.frame);
}

/// A CPU is its number in the machine, 0 for the first.
bool parse_peek(std::string_view text, Peek& peek, std::string& fault) {
    const auto fields = split(text, ':');
    if (fields.size() != 3 || !parse_number(fields[1], peek.address, 16) || !parse_number(fields[2], peek.length))
        return false;
    // A CPU that is no number still counts as parsed, so that the user gets this explanation and
    // not the usage text.
    if (!parse_number(fields[0], peek.cpu))
        fault = "drive: --peek " + std::string(text) + ": no CPU is called " + std::string(fields[0]) +
                "; a CPU is its number in the machine, 0 for the first";
    return true;
}

// The list options append an entry before parsing into it. A failed parse leaves that entry
// behind, which does no harm because the caller then drops the whole request.
bool parse_option(std::string_view name, std::string_view value, Request& request) {
    RunScript& script = request.script;
    if (name == "--frames") return parse_number(value, script.frames);
    if (name == "--press") return parse_press(value, script.presses.emplace_back());
    if (name == "--type") return parse_typing(value, script.typing.emplace_back());
    if (name == "--peek") return parse_peek(value, script.peeks.emplace_back(), request.fault);
    if (name == "--depth") return parse_number(value, script.host.screen_depth);
    if (name != "--png" && name != "--wav") return false;
    (name == "--png" ? request.png_path : request.wav_path) = value;
    return true;
}

// Only "--" leads to a request. Whatever follows it is handed over unread, so the emulator's
// options cannot be mistaken for these.
std::optional<Request> parse_command_line(std::span<char*> arguments) {
    Request request;
    for (auto next = arguments.begin(); next != arguments.end();) {
        const std::string_view name = *next++;
        if (name == "--") {
            request.script.arguments.assign(next, arguments.end());
            return request;
        }
        if (name == "--any-record") {
            auto& systems = request.script.systems;
            systems.assign(drivers.begin(), drivers.end());
            systems.insert(systems.end(), test_drivers.begin(), test_drivers.end());
        } else if (next == arguments.end() || !parse_option(name, *next++, request)) {
            // An unknown option, a missing value and a malformed one all end here, and so does
            // running out of arguments before "--".
            break;
        }
    }
    return std::nullopt;
}

// The length counts the contents alone, while the CRC covers the type and the contents.
void add_png_chunk(ByteWriter& file, std::string_view type, std::span<const u8> contents) {
    const uLong crc = crc32(0, as_bytes(type).data(), type.size());
    file.be32(contents.size()).text(type).bytes(contents);
    // Given a null pointer, crc32 returns its starting value and forgets the CRC so far. An empty
    // chunk such as IEND may pass one, so it keeps the CRC of its type.
    file.be32(contents.empty() ? crc : crc32(crc, contents.data(), contents.size()));
}

/// Not by the emulator's own writer, which works on the bitmaps of a running machine.
bool write_png(const std::string& path, const Picture& picture) {
    ByteWriter rows;
    for (int y = 0; y < picture.height; ++y) {
        rows.byte(0); // no filter
        // Three bytes a pixel, red first: 0x123456 is written as 12, then 34 56. With the filter
        // byte, a row of 320 pixels takes 961 bytes.
        for (int x = 0; x < picture.width; ++x) rows.byte(picture.at(x, y) >> 16).be16(picture.at(x, y));
    }
    uLongf packed_size = compressBound(rows.data.size());
    std::vector<u8> packed(packed_size);
    // compress lowers `packed_size` from the bound to the length it used, and IDAT takes just that
    // much. A picture without rows is refused.
    if (rows.data.empty() || compress(packed.data(), &packed_size, rows.data.data(), rows.data.size()) != Z_OK)
        return false;

    constexpr u8 BITS = 8, TRUE_COLOR = 2;
    ByteWriter file;
    file.text("\x89PNG\r\n\x1A\n");
    // IHDR is 13 bytes long; the last three are the compression, filter and interlace methods.
    add_png_chunk(file, "IHDR",
                  ByteWriter{}.be32(picture.width).be32(picture.height).byte(BITS).byte(TRUE_COLOR).fill(3).data);
    add_png_chunk(file, "IDAT", std::span(packed).first(packed_size));
    add_png_chunk(file, "IEND", {});
    // The flush comes before the stream is tested, so a write that fails only when the buffer is
    // emptied is noticed too.
    return static_cast<bool>(std::ofstream(path, std::ios::binary) << as_text(file.data) << std::flush);
}

bool write_wav(const std::string& path, const SoundRecording& sound) {
    constexpr int RATE_OF_NOTHING = 22050;
    // A recording without a rate still gets a file, as the header needs some rate.
    auto wav = wav_open(path, sound.rate ? sound.rate : RATE_OF_NOTHING, sound.channels);
    if (!wav) return false;
    wav_add_data_16(*wav, sound.samples);
    return wav_close(std::move(*wav));
}

void print_memory(std::span<const u8> bytes) {
    // The separator is empty before the first byte and a space from then on, so the line has no
    // space at its end.
    for (const char* separator = ""; const u8 byte : bytes) std::printf("%s%02X", std::exchange(separator, " "), byte);
    std::putchar('\n');
}

} // namespace

int main(int argc, char** argv) {
    const auto request = parse_command_line(std::span(argv, argc).subspan(1));
    if (!request) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    if (!request->fault.empty()) {
        std::fprintf(stderr, "%s\n", request->fault.c_str());
        return 2;
    }

    // std::clock counts processor time, so the speed printed at the end is frames for each second
    // of CPU use, with the starting and ending of the run included.
    const std::clock_t start = std::clock();
    const RunResult run = run_program(request->script);
    const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;

    // A picture or sound that cannot be written is only reported; the exit code remains that of
    // the run.
    if (!request->png_path.empty() && !write_png(request->png_path, run.picture))
        std::fprintf(stderr, "drive: no picture written to %s\n", request->png_path.c_str());
    if (!request->wav_path.empty() && !write_wav(request->wav_path, run.sound))
        std::fprintf(stderr, "drive: no sound written to %s\n", request->wav_path.c_str());
    // Results are matched to the requests by index. A result of another length than was asked for
    // is taken to mean that the machine has no such CPU.
    for (std::size_t index = 0; index < run.memory.size(); ++index) {
        const Peek& peek = request->script.peeks[index];
        if (run.memory[index].size() == peek.length)
            print_memory(run.memory[index]);
        else
            std::fprintf(stderr, "drive: --peek: the machine has no CPU %d\n", peek.cpu);
    }
    // A run too short for the clock to measure gives 0 seconds, and its speed is printed as 0 to
    // avoid the division.
    std::printf("frames=%d cpu_seconds=%.3f fps=%.1f\n", run.frames, seconds, seconds > 0 ? run.frames / seconds : 0);
    return run.exit_code;
}
