// The datassette's tape deck and its synthesis of the Commodore tape format.
#include "media/cbm_tape.h"

#include "base/log.h"
#include "base/text.h"
#include "core/timer.h"
#include "files/file.h"
#include "media/cassette_image.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <optional>
#include <vector>

namespace {

enum TapeKind { NO_TAPE, WAV_TAPE, PRG_TAPE };
enum State { NONE, RESET, STOPPED, PLAYING, RECORDING };

struct Pulses {
    double short_half, medium_half, long_half;
};
constexpr Pulses C64_PULSES = {0.000176, 0.000256, 0.000336};
constexpr Pulses C16_PULSES = {0.000246, 0.000483, 0.000965};

constexpr int LEADER_PULSES = 12000, GAP_PULSES = 3081, REPEAT_PULSES = 80, NAME_LENGTH = 16;

/// The longest program: its load address and a whole 64 KB address space. Each byte becomes some 170 bytes of tape,
/// so a longer file, which no machine could load, is refused by its length before any of it is read.
constexpr std::size_t LONGEST_PROGRAM = 2 + 0x10000;
/// A recording is held to what any file may be.
constexpr std::size_t LONGEST_RECORDING = 1024_MiB;

/// The whole tape of a program, as the pulses it is made of, each given by its half duration.
struct Synthesis {
    std::vector<float> halves;
    std::vector<u32> byte_ends; ///< the half that follows each byte
};

/// The counts the tape's length is made of: the bytes of a countdown, the halves of a byte (a mark and ten bits of two
/// halves each), and the long halves that end each block.
constexpr int COUNTDOWN_BYTES = 9, HALVES_PER_BYTE = 20, MARKS = 4;

Synthesis synthesise(std::span<const u8> file, const std::string& name, const Pulses& pulses) {
    // The tape's length is known before it is made, so it is written in place: a program of 64 KB is 2.6 million
    // halves, and growing the list by one at a time was most of the cost of loading one.
    const std::size_t header_bytes = 1 + 4 + name.size() + 171 + 1, data_bytes = file.size() - 2 + 1;
    const std::size_t bytes = 2 * (COUNTDOWN_BYTES + header_bytes) + 2 * (COUNTDOWN_BYTES + data_bytes);
    Synthesis tape;
    tape.byte_ends.reserve(bytes);
    tape.halves.resize(bytes * HALVES_PER_BYTE + LEADER_PULSES + GAP_PULSES + 3 * REPEAT_PULSES + MARKS);
    float* const start = tape.halves.data();
    float* out = start;
    const float short_half = float(pulses.short_half), medium_half = float(pulses.medium_half),
                long_half = float(pulses.long_half);
    const auto pulse = [&](float half, int count = 1) { out = std::fill_n(out, count, half); };
    // Every byte's halves are made once, and each byte of the tape is a copy of its own.
    std::vector<std::array<float, HALVES_PER_BYTE>> patterns(256);
    for (int value = 0; value < 256; ++value) {
        float* half = patterns[value].data();
        const auto bit = [&](bool one) {
            *half++ = one ? medium_half : short_half;
            *half++ = one ? short_half : medium_half;
        };
        *half++ = long_half;
        *half++ = medium_half;
        for (int i = 0; i < 8; ++i) bit(value >> i & 1);
        bit(std::popcount(unsigned(value)) % 2 == 0); // odd parity over the nine bits
    }
    u8 checksum = 0;
    const auto byte = [&](u8 value) {
        out = std::copy_n(patterns[value].data(), HALVES_PER_BYTE, out);
        checksum ^= value;
        tape.byte_ends.push_back(u32(out - start));
    };
    const u16 load = file[0] | file[1] << 8;
    const u16 end = static_cast<u16>(load + file.size() - 2);
    const auto header = [&] {
        checksum = 0;
        byte(1);
        for (const u8 b : {u8(load), u8(load >> 8), u8(end), u8(end >> 8)}) byte(b);
        for (const char c : name) byte(c);
        for (int i = 0; i < 171; ++i) byte(' ');
        byte(checksum);
    };
    const auto data = [&] {
        checksum = 0;
        for (const u8 b : file.subspan(2)) byte(b);
        byte(checksum);
    };
    const auto countdown = [&](u8 first) {
        for (u8 b = first; b > (first & 0x80); --b) byte(b);
    };
    pulse(short_half, LEADER_PULSES);
    countdown(0x89);
    header();
    pulse(long_half);
    pulse(short_half, REPEAT_PULSES);
    countdown(0x09);
    header();
    pulse(long_half);
    pulse(short_half, GAP_PULSES);
    countdown(0x89);
    data();
    pulse(long_half);
    pulse(short_half, REPEAT_PULSES);
    countdown(0x09);
    data();
    pulse(long_half);
    pulse(short_half, REPEAT_PULSES);
    return tape;
}

struct Tape {
    CbmTapeConfig config;
    Pulses pulses = C64_PULSES;
    TapeKind kind = NO_TAPE;
    State state = NONE;
    bool on = false, sound = false, play = false, record = false, motor = false;
    bool level = false;
    Timer timer;
    std::string name;
    // A WAV tape.
    std::optional<CassetteImage> recording;
    s64 position = 0;
    // A program: each pulse, its line low and then high for the same time.
    Synthesis program;
    std::size_t half = 0;
    bool second_half = false;
    std::size_t bytes_sent = 0;
};

Tape tape;

void hear(u8 level) {
    if (tape.sound && tape.config.sound) tape.config.sound(level);
}

void set_level(bool level) {
    tape.level = level;
    if (tape.config.read) tape.config.read(level);
}

void step();

void reset_deck() {
    tape.state = RESET;
    tape.play = tape.record = false;
    hear(0);
}

void next_sample() {
    const CassetteInfo info = tape.recording->info();
    if (tape.position >= info.sample_count) {
        tape.position = 0;
        tape.play = false;
        step();
        return;
    }
    const bool level = tape.recording->sample(0, tape.position++) > 0;
    hear(level ? 255 : 0);
    set_level(level);
}

void next_half() {
    const auto& halves = tape.program.halves;
    if (tape.half >= halves.size()) { // the end: the tape stops itself
        tape.half = 0;
        tape.bytes_sent = 0;
        tape.play = false;
        step();
        return;
    }
    timer_adjust(tape.timer, halves[tape.half], 0);
    // The line falls at the start of a pulse and rises at its middle.
    const bool falling = !tape.second_half;
    if (tape.second_half) ++tape.half;
    tape.second_half = !tape.second_half;
    const auto& ends = tape.program.byte_ends;
    while (tape.bytes_sent < ends.size() && tape.half >= ends[tape.bytes_sent]) ++tape.bytes_sent;
    hear(falling ? 255 : 0);
    set_level(!falling);
    step();
}

void tick(int) {
    if (tape.kind == WAV_TAPE)
        next_sample();
    else if (tape.kind == PRG_TAPE)
        next_half();
}

void start_playing() {
    tape.state = PLAYING;
    if (tape.kind == WAV_TAPE)
        timer_adjust(tape.timer, 1.0 / tape.recording->info().sample_frequency, 0,
                     1.0 / tape.recording->info().sample_frequency);
    else
        timer_adjust(tape.timer, TIME_NOW, 0);
}

void stop_timer() { timer_adjust(tape.timer, TIME_NEVER, 0); }

void step() {
    switch (tape.state) {
    case RESET:
        if (tape.on) tape.state = STOPPED;
        break;
    case STOPPED:
        if (!tape.on) {
            reset_deck();
        } else if (tape.motor) {
            if (tape.play)
                start_playing();
            else if (tape.record)
                tape.state = RECORDING;
        }
        break;
    case PLAYING:
        if (!tape.on) {
            stop_timer();
            reset_deck();
        } else if (!tape.motor || !tape.play) {
            stop_timer();
            tape.state = STOPPED;
            hear(0);
        }
        break;
    case RECORDING:
        if (!tape.on) {
            reset_deck();
        } else if (!tape.motor || !tape.record) {
            tape.state = STOPPED;
            hear(0);
        }
        break;
    default: break;
    }
}

void unload(ImageSlot&) {
    stop_timer();
    tape.kind = NO_TAPE;
    tape.recording.reset();
    tape.program = {};
    tape.state = NONE;
    tape.on = false;
}

bool load(ImageSlot& image, std::span<const u8> file) {
    const std::string file_name = image_filename(image);
    // A tape that cannot be read is refused with the reason, rather than only logged and taken as loaded with the deck
    // left empty: a user who mounted a tape learns at once that none is in.
    const auto refuse = [&](const char* why) {
        logerror("tape %s could not be loaded\n", file_name.c_str());
        return image_refuse(image, "%s", why);
    };
    // A newly inserted tape waits for play or record to be pressed again, as one put into the deck must: the keys
    // held for the tape before would start it by themselves. The motor is the machine's line, and stays as it is.
    tape.play = tape.record = false;
    tape.level = false;
    if (image_has_extension(image, "wav")) {
        // The recording is read by the cassettes' own WAV reader, rather than by a second one for the deck: it takes
        // a format chunk of exactly 16 bytes whose byte rate agrees with its rate, width and channels, where the deck
        // could skip what follows the first 16 bytes and leave the byte rate unread. Such a file is refused.
        std::optional<CassetteImage> recording = cassette_open(file, wavfile_format);
        if (const std::string why = wav_refusal(file); !why.empty())
            return refuse(strprintf("The recording is not a WAV file that can be played: %s", why.c_str()).c_str());
        if (!recording) return refuse("The recording is not a WAV file that can be played");
        const CassetteInfo info = recording->info();
        if (info.channels != 1) return refuse("The recording must have one channel");
        if (info.bits_per_sample != 8 && info.bits_per_sample != 16)
            return refuse("The recording must have 8 or 16 bits to a sample");
        if (info.sample_frequency <= 0) return refuse("The recording has no sample rate");
        unload(image);
        tape.recording = std::move(recording);
        tape.position = 0;
        tape.kind = WAV_TAPE;
    } else {
        if (file.size() < 2) return refuse("The program is too short to hold its load address");
        if (file.size() > LONGEST_PROGRAM)
            return refuse(strprintf("The program is %zu bytes long, longer than any (%zu): a load address and 64 KB",
                                    file.size(), LONGEST_PROGRAM)
                              .c_str());
        unload(image);
        // The deck is meant to take the file's name as it was given, folders and all; here the name is the file's
        // name without its folders, in capitals, padded with spaces, as a tape carries no path.
        std::string name = image_basename(image);
        std::ranges::transform(name, name.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        name.resize(NAME_LENGTH, ' ');
        tape.program = synthesise(file, name, tape.pulses);
        tape.half = 0;
        tape.second_half = false;
        tape.bytes_sent = 0;
        tape.kind = PRG_TAPE;
    }
    logerror("tape %s loaded\n", file_name.c_str());
    tape.name = file_name;
    tape.on = true;
    tape.state = STOPPED;
    return true;
}

/// The name alone decides whether the deck takes a file, and one of another name is refused before the deck reads any
/// of it (an archive's member was read through once as it was mounted, and none of it kept), where the deck would be
/// handed every file whole. A program is read up to the longest, and a recording, whose samples are all read, up to
/// what any file may be: the mount refuses a longer one of either by its length. A recording that does not begin as a
/// RIFF file is handed only its start, which the WAV reader refuses as it would the whole file.
bool load_file(ImageSlot& image, FileHandle& file) {
    if (!image_has_extension(image, "wav prg"))
        return image_refuse(image, "A tape must be a \"wav\" recording or a \"prg\" program");
    const bool program = image_has_extension(image, "prg");
    if (!program)
        if (const std::vector<u8> start = kalp_fread_all(file, 4); !std::ranges::equal(start, std::string_view("RIFF")))
            return load(image, start);
    const std::vector<u8> contents = kalp_fread_all(file, program ? LONGEST_PROGRAM : LONGEST_RECORDING);
    if (contents.size() != kalp_fsize(file)) return image_refuse(image, "the file could not be read");
    return load(image, contents);
}

} // namespace

void cbm_tape_open(const CbmTapeConfig& config) {
    tape.config = config;
    tape.pulses = config.c16_timing ? C16_PULSES : C64_PULSES;
    tape.timer = timer_alloc(tick, TimerLife::run);
    tape.play = tape.record = tape.motor = false;
    tape.level = false;
    if (tape.kind != NO_TAPE) tape.state = STOPPED;
}

// The machines' device records name only "wav", though the deck's loader takes a "prg" program too: here the list
// names both, so that a program can be given to the deck at all.
DeviceDescriptor cbm_tape_specify() {
    return {.type = DEVICE_CASSETTE,
            .extensions = "wav prg",
            .max_size_for = [](const DeviceDescriptor&, std::string_view extension) -> u64 {
                if (equal_ignoring_case(extension, "prg")) return LONGEST_PROGRAM;
                return equal_ignoring_case(extension, "wav") ? LONGEST_RECORDING : 0;
            },
            .load_file = load_file,
            .unload = unload};
}

bool cbm_tape_read() { return tape.state == PLAYING && tape.level; }

// The line is heard at full scale whichever kind of tape is in, as it is over a program: handing the DAC the level
// itself, 0 or 1, over a WAV tape would leave recording all but silent, though the tape sound is on.
void cbm_tape_write(bool level) {
    if (tape.state == RECORDING) hear(level ? 255 : 0);
}

bool cbm_tape_switch() { return !(tape.state >= STOPPED && (tape.play || tape.record)); }

void cbm_tape_motor(bool level) {
    tape.motor = !level;
    step();
}

void cbm_tape_config(bool on, bool sound) {
    tape.on = on && tape.kind != NO_TAPE && tape.state != NONE;
    tape.sound = tape.on && sound;
    step();
}

void cbm_tape_buttons(bool play, bool record, bool stop) {
    if (stop) {
        tape.play = tape.record = false;
    } else if (play && !tape.record) {
        tape.play = tape.on;
    } else if (record && !tape.play) {
        tape.record = tape.on;
    }
    step();
}

std::vector<float> cbm_tape_pulses(std::span<const u8> program, std::string_view name, bool c16_timing) {
    if (program.size() < 2) return {};
    return synthesise(program, std::string(name), c16_timing ? C16_PULSES : C64_PULSES).halves;
}

std::string cbm_tape_status() {
    if (tape.state == RECORDING) return "Tape saving";
    if (tape.state != PLAYING) return "";
    if (tape.kind == WAV_TAPE) {
        const CassetteInfo info = tape.recording->info();
        return strprintf("Tape (%s) loading %d/%dsec", tape.name.c_str(), int(tape.position / info.sample_frequency),
                         int(info.sample_count / info.sample_frequency));
    }
    return strprintf("Tape (%s) loading %d", tape.name.c_str(), int(tape.program.byte_ends.size() - tape.bytes_sent));
}
