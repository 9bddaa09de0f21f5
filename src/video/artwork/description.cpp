// Artwork description files: "tag:" lines that begin a piece, each followed by "key = value" lines.
#include "base/bits.h"
#include "base/log.h"
#include "base/text.h"
#include "core/driver.h"
#include "core/machine.h"
#include "files/file.h"
#include "host/options.h"
#include "video/artwork/piece.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace artwork {
namespace {

constexpr std::size_t MAX_LINE_LENGTH = 998;

/// The pieces are meant to be sorted in a table of this many, with those beyond it open. Here the description's
/// pieces beyond it, after the built-in ones, are left out as they are read, with a word, so that a description of
/// millions of pieces does not take gigabytes; and it counts before the options drop any layer.
constexpr std::size_t MAX_PIECES = 1024;

/// At this factor the faintest value is already at its limit. A factor is meant to be taken as it stands; here it is
/// held to 0 to this, which shows the same, as a channel times a factor below 0 can only come to 0 and one times more
/// than this is already at 255, and keeps the scaling of the images within its fixed-point range.
constexpr float MAX_FACTOR = 255;

bool parse_layer(const std::string& value, Layer& layer) {
    constexpr std::string_view NAMES[] = {"backdrop", "overlay", "bezel", "marquee", "panel", "side", "flyer"};
    const auto* name = std::ranges::find(NAMES, value);
    if (name == std::end(NAMES)) return false;
    layer = Layer(int(Layer::BACKDROP) + (name - NAMES));
    return true;
}

template <typename Field> bool parse_integer(const std::string& value, Field& field) {
    char* end = nullptr;
    const long number = std::strtol(value.c_str(), &end, 10);
    if (end == value.c_str()) return false;
    field = Field(std::clamp<long>(number, INT_MIN, INT_MAX));
    return true;
}

/// The finite numbers, separated by commas, at the start of a value. An infinity or a NaN, which would be read as a
/// number, leaves the line invalid: no size or blend can be made of one.
template <std::size_t count> std::optional<std::array<float, count>> parse_numbers(const std::string& value) {
    std::array<float, count> numbers{};
    const char* next = value.c_str();
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0 && *next++ != ',') return std::nullopt;
        char* end = nullptr;
        numbers[i] = std::strtof(next, &end);
        if (end == next || !std::isfinite(numbers[i])) return std::nullopt;
        next = end;
    }
    return numbers;
}

bool parse_factor(const std::string& value, float& factor) {
    const auto numbers = parse_numbers<1>(value);
    if (numbers) factor = std::clamp(numbers->front(), 0.0f, MAX_FACTOR);
    return numbers.has_value();
}

bool parse_position(const std::string& value, ArtworkPiece& piece) {
    const auto numbers = parse_numbers<4>(value);
    if (numbers) std::tie(piece.left, piece.top, piece.right, piece.bottom) = std::tuple_cat(*numbers);
    return numbers.has_value();
}

bool set_property(ArtworkPiece& piece, const std::string& key, const std::string& value) {
    if (key == "layer") return parse_layer(value, piece.layer);
    if (key == "priority") return parse_integer(value, piece.priority);
    if (key == "visible") return parse_integer(value, piece.visible);
    if (key == "alpha") return parse_factor(value, piece.alpha);
    if (key == "brightness") return parse_factor(value, piece.brightness);
    if (key == "position") return parse_position(value, piece);
    if (key != "file" && key != "alphafile") return false;
    (key == "file" ? piece.file_name : piece.alpha_file_name) = value;
    return true;
}

/// Returns the number of pieces left out beyond MAX_PIECES.
std::size_t parse_description(FileHandle& file, std::vector<ArtworkPiece>& pieces) {
    const std::size_t builtin_count = pieces.size();
    std::size_t left_out = 0;
    for (std::string whole_line; kalp_fgets(file, whole_line, MAX_LINE_LENGTH);) {
        const std::string_view line = trim(std::string_view(whole_line).substr(0, whole_line.find("//")));
        if (line.empty()) continue;
        if (line.ends_with(':')) {
            if (pieces.size() < MAX_PIECES)
                pieces.push_back({.tag = std::string(trim(line.substr(0, line.size() - 1)))});
            else
                ++left_out;
            continue;
        }
        if (left_out > 0) continue; // of a piece left out
        // A line of a key and a value before any piece is logged whole: its key is split from it only when there
        // is a piece to give it to.
        std::string key{line};
        if (const auto equals = line.find('='); equals != line.npos && pieces.size() > builtin_count) {
            key = to_lower(trim(line.substr(0, equals)));
            if (set_property(pieces.back(), key, to_lower(trim(line.substr(equals + 1))))) continue;
        }
        logerror("Invalid line in .ART file:\n%s\n", key.c_str());
    }
    return left_out;
}

/// What is wrong with a piece, or null.
const char* fault_of(const ArtworkPiece& piece) {
    if (piece.file_name.empty() && piece.source_image.empty()) return "no file";
    if (piece.layer == Layer::NONE) return "no layer";
    if (piece.left == 0 && piece.right == 0) return "no position";
    if (piece.right <= piece.left || piece.bottom <= piece.top) return "invalid position data";
    return nullptr;
}

/// A faulty piece fails the start, as it is meant to; it is told on the standard error too, where the start would only
/// be said to fail, for the user to mend or to switch off.
bool validate(std::span<const ArtworkPiece> pieces, const std::string& source) {
    const auto faulty = std::find_if(pieces.rbegin(), pieces.rend(), fault_of);
    if (faulty == pieces.rend()) return true;
    logerror("Artwork piece '%s' has %s!\n", faulty->tag.c_str(), fault_of(*faulty));
    std::fprintf(stderr, "error: artwork %s: the piece '%s' has %s (-noartwork runs without artwork)\n", source.c_str(),
                 printable(faulty->tag).c_str(), fault_of(*faulty));
    return false;
}

/// Reads the description, unless it is far longer than any that describes pictures; that is refused unread. Fails
/// when it describes a faulty piece.
bool read_description(FileHandle& file, const std::string& source, std::vector<ArtworkPiece>& pieces) {
    if (!kalp_fwithin(file, ARTWORK_LONGEST_DESCRIPTION, "artwork file " + source)) return true;
    if (const std::size_t left_out = parse_description(file, pieces); left_out > 0) {
        std::fprintf(stderr,
                     "warning: artwork %s describes %zu pieces more than the %zu that artwork may have; they are left "
                     "out\n",
                     source.c_str(), left_out, MAX_PIECES);
    }
    return validate(pieces, source);
}

} // namespace

void load_all_images(LoadedArtwork& artwork) {
    if (!artwork.owner) return;
    ImageBudget budget;
    for (const ArtworkPiece& piece : artwork.pieces) {
        budget.pixels -= double(piece.source_image.width()) * piece.source_image.height();
        if (piece.file_name.empty()) continue;
        ++budget.files[piece.file_name].uses_left;
        if (!piece.alpha_file_name.empty()) ++budget.files[piece.alpha_file_name].uses_left;
    }
    for (ArtworkPiece& piece : artwork.pieces) {
        if (!piece.file_name.empty()) load_images(piece, artwork.owner->name, budget);
    }
    if (budget.pieces_left_out > 0) {
        std::fprintf(stderr,
                     "warning: artwork %s leaves out %d of its images, which would pass the %.0f pixels that all may "
                     "have together\n",
                     artwork.source.c_str(), budget.pieces_left_out, MAX_TOTAL_PIXELS);
    }
}

void normalize_position(ArtworkPiece& piece, ScreenSize screen) {
    const float largest =
        std::max({std::abs(piece.left), std::abs(piece.right), std::abs(piece.top), std::abs(piece.bottom)});
    if (largest <= LARGEST_FRACTION) return;
    piece.left /= float(screen.width);
    piece.right /= float(screen.width);
    piece.top /= float(screen.height);
    piece.bottom /= float(screen.height);
}

std::optional<LoadedArtwork> load_pieces(const SystemDriver& driver, ScreenSize screen,
                                         std::span<const BuiltinOverlay> overlays, const ArtworkCallbacks& callbacks) {
    LoadedArtwork artwork{.source = std::string("of ") + driver.name};
    std::vector<ArtworkPiece>& pieces = artwork.pieces;
    if (options.use_artwork == 0) return artwork;

    for (const BuiltinOverlay& overlay : overlays) {
        pieces.push_back({.tag = "overlay", .layer = Layer::OVERLAY, .priority = int(pieces.size())});
        if (!paint_overlay(pieces.back(), overlay, screen)) return std::nullopt;
    }
    const SystemDriver* owner = &driver;
    std::string name;
    if (const FilePtr file = callbacks.load(owner, name)) {
        artwork.owner = owner;
        artwork.source = printable(std::string(owner->name) + '/' + name);
        if (!read_description(*file, artwork.source, pieces)) return std::nullopt;
    }

    std::erase_if(pieces, [](const ArtworkPiece& piece) { return !bit(options.use_artwork, piece.group()); });
    std::ranges::stable_sort(pieces, {},
                             [](const ArtworkPiece& piece) { return std::pair(piece.layer, piece.priority); });
    for (ArtworkPiece& piece : pieces) normalize_position(piece, screen);
    return artwork;
}

} // namespace artwork

FilePtr artwork_load_artwork_file(const SystemDriver*& driver, std::string& name) {
    for (; driver; driver = driver->parent) {
        if (*driver->name == '\0') continue;
        name = std::string(driver->name) + ".art";
        if (FilePtr file = kalp_fopen(driver->name, name, FT_ARTWORK, FileMode::READ, ARTWORK_LONGEST_DESCRIPTION))
            return file;
    }
    return nullptr;
}
