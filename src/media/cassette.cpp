// The tape deck. The tape is only moved on when someone asks about it, by the time that has passed since.
#include "media/cassette.h"

#include "core/machine.h"
#include "core/timer.h"
#include "files/file.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

constexpr double FULL_SCALE = std::numeric_limits<s32>::max();
constexpr u64 MAX_FILE_SIZE = 1024_MiB;

struct Deck {
    std::optional<CassetteImage> tape;
    const CassetteFormat* format = nullptr;
    FileHandle* file = nullptr; ///< the file that a change gave the tape, which it is written to in place of the slot's
    bool read_only = false;     ///< set by a change, for the tape in that file
    CassetteState state = CASSETTE_STOPPED;
    double position = 0; // at the last update
    double last_update = 0;
    s32 level = 0;

    CassetteState mode() const { return state & CASSETTE_MODE_MASK; }
    bool moving() const { return tape && mode() != CASSETTE_STOPPED && !(state & CASSETTE_MOTOR_DISABLED); }
};

Deck& deck_of(ImageSlot& image) { return image_state<Deck>(image); }

const CassetteConfig& config_of(const ImageSlot& image) {
    return std::any_cast<const CassetteConfig&>(image_device(image)->settings);
}

/// The deck, brought up to date.
Deck& update(ImageSlot& image) {
    Deck& deck = deck_of(image);
    // One CPU's time may lie before another's within a slice. The deck would move the tape back by the difference; it
    // stays where it is, as a tape that ran backwards would play or record over what it has just passed.
    const double now = std::max(timer_get_time(), deck.last_update);
    if (deck.moving()) {
        const double elapsed = now - deck.last_update;
        if (deck.mode() == CASSETTE_RECORD) cassette_put_sample(*deck.tape, 0, deck.position, elapsed, deck.level);
        deck.position += elapsed;
        if (deck.mode() == CASSETTE_PLAY) deck.level = cassette_get_sample(*deck.tape, 0, deck.position);
    }
    deck.last_update = now;
    return deck;
}

bool save_tape(ImageSlot& image, Deck& deck) {
    if (!deck.format->save) return false;
    deck.tape->modified = false;
    return kalp_fwrite_at(deck.file ? *deck.file : *image_fp(image), 0, deck.format->save(*deck.tape));
}

/// The deck would leave a new tape's file empty until a recording on it is saved at unload; here the file is written at
/// once, as a WAV file of no samples, so that a file that cannot be written is told of as the tape goes in and the file
/// is a tape that can be mounted again, recorded on or not.
bool create_tape(ImageSlot& image, Deck& deck) {
    deck.format = &wavfile_format;
    deck.tape.emplace(config_of(image).create_options);
    if (save_tape(image, deck)) return true;
    deck.tape.reset();
    return image_refuse(image, "the file could not be written");
}

/// Whether a format of the list is tried on a file of the extension: an empty one suits every format, as in the choice
/// of one.
bool takes_extension(const CassetteFormat& format, std::string_view extension) {
    return extension.empty() || findextension(format.extensions, extension);
}

/// The longest file that a format of the extension could make a tape of, 0 where none takes it. A recording is read
/// whole, as its samples all go on the tape, and is held only to what any file may be; a format that makes its tape
/// from the bytes would find only at their end that a longer one makes too long a tape. `recording` says whether the
/// file may be a WAV file; one that is not is held to the formats that make their tapes from bytes.
u64 longest_tape(CassetteFormatList formats, std::string_view extension, bool recording) {
    u64 longest = 0;
    for (const CassetteFormat* format : formats)
        if (takes_extension(*format, extension) && (recording || format != &wavfile_format))
            longest = std::max(longest, format->longest_file ? format->longest_file : MAX_FILE_SIZE);
    return std::min(longest, MAX_FILE_SIZE);
}

/// What the mount holds the file to before any of it is read, where its start is not yet known: the longest of a
/// recording too. A name that no format takes is given the general limit, as the deck refuses it by its name without
/// reading it; an archive's member is read through once all the same, as every member is as it is mounted.
u64 longest_tape_file(const DeviceDescriptor& device, std::string_view extension) {
    const u64 longest = longest_tape(std::any_cast<const CassetteConfig&>(device.settings).formats, extension, true);
    return longest ? longest : MAX_FILE_SIZE;
}

/// Whether the file could be a WAV file, from its start: every other begins otherwise. One that begins as a RIFF file
/// is read as one, so that a WAV file that cannot be played is told why.
bool may_be_recording(FileHandle& file) {
    std::array<u8, 4> start{};
    return kalp_fread_at(file, 0, start) && std::ranges::equal(start, std::string_view("RIFF"));
}

/// The deck would offer a writable tape first only to the formats that can save it, and if none took it make the slot
/// read-only and offer the tape to all of them. Here it is offered to all in their order at once, and the slot made
/// read-only when the one that took it cannot save: that comes to the same for every list, as each begins with the WAV
/// format, the only one that saves.
///
/// The file is read whole only where a format could make a tape of it: a name that none takes is refused by the name,
/// and one that is no recording by its length where it is longer than any of the other formats could take, each before
/// the deck reads any of it (an archive's member was read through once as it was mounted, and none of it kept), where
/// every file would be read whole and each format that takes its name tried on it.
bool open_tape(ImageSlot& image, Deck& deck, FileHandle& file) {
    const CassetteFormatList formats = config_of(image).formats;
    const std::string extension = image_filetype(image);
    const auto refuse_kind = [&] {
        return image_refuse(image, "not a tape in a format that this system reads (%s)",
                            image_device(image)->extensions.c_str());
    };
    if (std::ranges::none_of(formats,
                             [&](const CassetteFormat* format) { return takes_extension(*format, extension); }))
        return refuse_kind();
    const u64 size = kalp_fsize(file);
    const u64 longest = longest_tape(formats, extension, may_be_recording(file));
    if (longest == 0) return refuse_kind();
    const auto refuse_length = [&](u64 limit) {
        return image_refuse(image, "the file is too large (%llu bytes, where this device takes at most %llu)",
                            static_cast<unsigned long long>(size), static_cast<unsigned long long>(limit));
    };
    if (size > longest) return refuse_length(longest);

    // An archive's member is inflated into the file's own memory, and read there, where a copy would hold it twice.
    std::vector<u8> copy;
    const std::span<const u8> contents = file.kind == FILE_ZIPPED
                                             ? kalp_fheld(file, longest)
                                             : std::span<const u8>(copy = kalp_fread_all(file, longest));
    if (contents.size() != size) {
        const std::string why = kalp_fread_failure(file);
        return image_refuse(image, "%s", why.empty() ? "the file could not be read" : why.c_str());
    }
    // A file that begins as a RIFF file but is longer than the formats of bytes take is offered to the WAV format
    // alone: the others would make a tape of all of it only to find that it is too long.
    const u64 longest_bytes = longest_tape(formats, extension, false);
    const std::array<const CassetteFormat*, 1> recording_only = {&wavfile_format};
    deck.format = cassette_identify(contents, extension, size > longest_bytes ? recording_only : formats);
    if (!deck.format) {
        // A file that is a WAV file, but one of a kind that the tapes do not read, is told why.
        if (const std::string why = wav_refusal(contents); !why.empty())
            return image_refuse(image, "the WAV file cannot be played: %s", why.c_str());
        if (size > longest_bytes && longest_bytes != 0) return refuse_length(longest_bytes);
        return refuse_kind();
    }
    deck.tape = cassette_open(contents, *deck.format);
    if (!deck.tape) return image_refuse(image, "the tape is damaged or too long");
    if (!deck.format->save) image_make_readonly(image);
    return true;
}

bool load(ImageSlot& image, FileHandle& file) {
    Deck& deck = update(image);
    if (!(image_has_been_created(image) ? create_tape(image, deck) : open_tape(image, deck, file))) return false;
    deck.state = (deck.state & ~CASSETTE_MODE_MASK) | (config_of(image).default_state & CASSETTE_MODE_MASK);
    deck.position = 0;
    return true;
}

void unload(ImageSlot& image) {
    Deck& deck = update(image);
    const bool writable = deck.file ? !deck.read_only : image_is_writable(image);
    if (deck.tape->modified && !(writable && save_tape(image, deck))) image_write_failed(image);
    deck.tape.reset();
    deck.file = nullptr;
    deck.read_only = false;
    deck.state &= ~CASSETTE_MODE_MASK;
    deck.position = 0;
    // The deck would go on giving the last level that the tape gave; without a tape it reads silence.
    deck.level = 0;
}

void draw_counter(ImageSlot& image, Bitmap& bitmap) {
    constexpr int FIRST_REEL_SYMBOL = 2, RECORD_SYMBOL = 14, PLAY_SYMBOL = 16; // in the user interface's font
    const Deck& deck = deck_of(image);
    if (!deck.moving() || !device_ui_hooks.draw_text) return;

    const int position = static_cast<int>(cassette_get_position(image));
    const int length = static_cast<int>(cassette_get_length(image));
    const int reel = FIRST_REEL_SYMBOL + 2 * (position / 4 % 4);
    const std::string text = strprintf("%c%c %c %02d:%02d (%04d) [%02d:%02d (%04d)]", reel, reel + 1,
                                       deck.mode() == CASSETTE_PLAY ? PLAY_SYMBOL : RECORD_SYMBOL, position / 60,
                                       position % 60, position, length / 60, length % 60, length);
    const int x = 1 + image_index_in_device(image) * 16 * Machine->ui_font_width;
    device_ui_hooks.draw_text(bitmap, text, x, Machine->ui_area_height - 9);
}

} // namespace

DeviceDescriptor cassette_device_specify(const CassetteConfig& config) {
    DeviceDescriptor device = {
        .type = DEVICE_CASSETTE,
        .count = config.count,
        .open_mode = IMAGE_RW_OR_READ_OR_CREATE,
        .max_size_for = longest_tape_file,
        .init = [](ImageSlot& image) { deck_of(image).state = config_of(image).default_state; },
        .load_file = load,
        .unload = unload,
        .input = [](ImageSlot& image) { return update(image).level >> 16; },
        .output = [](ImageSlot& image, int value) { cassette_output(image, value / 32767.0); },
        .display = draw_counter,
        .settings = config,
    };
    for (const CassetteFormat* format : config.formats) specify_extension(device.extensions, format->extensions);
    return device;
}

CassetteState cassette_get_state(ImageSlot& deck) { return deck_of(deck).state; }

void cassette_change_state(ImageSlot& deck, CassetteState state, CassetteState mask) {
    const CassetteState old_state = cassette_get_state(deck);
    const CassetteState new_state = (old_state & ~mask) | (state & mask);
    if (new_state != old_state) update(deck).state = new_state;
}

void cassette_set_state(ImageSlot& deck, CassetteState state) { cassette_change_state(deck, state, ~CassetteState{0}); }

double cassette_input(ImageSlot& deck) { return std::max(update(deck).level / FULL_SCALE, -1.0); }

void cassette_output(ImageSlot& deck, double level) {
    if (deck_of(deck).mode() != CASSETTE_RECORD) return;
    update(deck).level = static_cast<s32>(std::clamp(level, -1.0, 1.0) * FULL_SCALE);
}

CassetteImage* cassette_get_image(ImageSlot& deck) {
    std::optional<CassetteImage>& tape = deck_of(deck).tape;
    return tape ? &*tape : nullptr;
}

double cassette_get_position(ImageSlot& deck) {
    const Deck& state = deck_of(deck);
    return state.position + (state.moving() ? std::max(timer_get_time() - state.last_update, 0.0) : 0);
}

double cassette_get_length(ImageSlot& deck) {
    const CassetteImage* tape = cassette_get_image(deck);
    return tape ? static_cast<double>(tape->info().sample_count) / tape->info().sample_frequency : 0;
}

void cassette_seek(ImageSlot& deck, double time, SeekFrom origin) {
    Deck& state = update(deck);
    if (origin == SeekFrom::CURRENT) time += state.position;
    if (origin == SeekFrom::END) time += cassette_get_length(deck);
    state.position = std::max(time, 0.0);
}

bool cassette_change(ImageSlot& deck, FileHandle& file, const CassetteFormat& format, bool read_only) {
    Deck& state = update(deck);
    if (!state.tape) return false;
    state.file = &file;
    state.format = &format;
    state.read_only = read_only;
    if (!read_only) state.tape->modified = true;
    return true;
}
