// One picture of a system's artwork, from its description to its pixels at the size of the display.
#pragma once

#include "video/artwork.h"
#include "video/bitmap.h"

#include <map>
#include <optional>
#include <set>
#include <string>

namespace artwork {

enum class Layer { NONE, BACKDROP, OVERLAY, BEZEL, MARQUEE, PANEL, SIDE, FLYER };

/// The layers from the bezel up are all treated alike. These are also the bit numbers of the artwork option.
enum LayerGroup { BACKDROPS, OVERLAYS, BEZELS, GROUP_COUNT };

/// The most pixels in one bitmap, and in the images of all pieces together.
constexpr double MAX_PIXELS = 4096 * 4096;
constexpr double MAX_TOTAL_PIXELS = 4 * MAX_PIXELS;

/// Whether a bitmap of this size is one that artwork may ask for. Its bitmaps are meant to be as large as an image's
/// header or a description's numbers say, and to fail only for want of memory; but a few bytes may claim gigabytes.
/// So a larger image is refused from its header, before any of it is inflated, with a warning that names it, and its
/// piece goes without it as with any image that cannot be read; a piece of a description that would be larger, or
/// would need a larger display, is left out before any image is read.
constexpr bool size_fits(double width, double height) {
    const auto fits = [](double length) { return length >= 0 && length <= Bitmap::MAX_SIZE; };
    return fits(width) && fits(height) && width * height <= MAX_PIXELS;
}

/// The columns of a row that are worth visiting, in a few spans from left to right. The list is documented as words
/// that each pack a span's first column above its last, ending at the first word of 0; a run one pixel wide at column 0
/// packs to 0 too, and would be taken for the list's end and go undrawn. Here the list keeps its count.
class SpanList {
public:
    struct Span {
        int first, last;
    };

    /// Widens a span that the new one overlaps, or the nearest one when the list is full.
    void add(int first, int last);

    bool empty() const { return count == 0; }
    const Span* begin() const { return spans.data(); }
    const Span* end() const { return spans.data() + count; }

private:
    std::array<Span, 4> spans{};
    std::size_t count = 0;
};

struct ArtworkPiece {
    std::string tag;
    Layer layer = Layer::NONE;
    int priority = 0;
    bool visible = true;
    bool brightest_wins = false;
    float alpha = 1, brightness = 1;
    float left = 0, top = 0, right = 0, bottom = 0; ///< the screen runs from 0 to 1
    std::string file_name, alpha_file_name;
    Bitmap source_image; ///< empty when it could not be loaded

    Rect place;  ///< the display pixels of the prepared image
    Rect bounds; ///< those of them that are drawn
    Bitmap prepared_image, tint_image;
    std::vector<SpanList> row_spans; ///< where the prepared image is not wholly transparent
    bool over_game = false;

    LayerGroup group() const {
        if (layer == Layer::BACKDROP) return BACKDROPS;
        return layer == Layer::OVERLAY ? OVERLAYS : BEZELS;
    }
};

/// Numbers beyond this in a position make all of it a position in pixels.
constexpr float LARGEST_FRACTION = 4;

/// Turns a position in pixels into one in fractions of the screen.
void normalize_position(ArtworkPiece& piece, ScreenSize screen);

/// A system's artwork as its description gives it.
struct LoadedArtwork {
    std::vector<ArtworkPiece> pieces;
    const SystemDriver* owner = nullptr; ///< in whose folder the images are; null without a description
    std::string source; ///< for messages: "nes/nes.art", or "of nes" without a description, in printable characters
};

/// The pieces that the options allow, from back to front, without their images. Nothing when the description is
/// faulty, which is told on the standard error.
std::optional<LoadedArtwork> load_pieces(const SystemDriver& driver, ScreenSize screen,
                                         std::span<const BuiltinOverlay> overlays, const ArtworkCallbacks& callbacks);

/// Reads the images of the pieces, held to a total.
void load_all_images(LoadedArtwork& artwork);

/// An image file as read for the pieces that name it.
struct ImageFile {
    Bitmap image;                           ///< empty when it could not be loaded
    std::optional<ScreenSize> refused_size; ///< of one beyond the limit that it was read for, which was not read
    u64 longest_kept = 0;    ///< of one whose file holds more image data than its image may take, the most that it may
    std::string refused_why; ///< of one that artwork does not take or cannot read (interlaced, say), why, to be told
    bool read = false;
    int uses_left = 0; ///< by pieces still to be loaded; the file is forgotten after the last
};

/// What the images of one artwork may still take, and what has been told of those that they cannot.
struct ImageBudget {
    double pixels = MAX_TOTAL_PIXELS;
    int pieces_left_out = 0; ///< for want of room in the budget, to be told once at the end
    /// Of the images told of as too large on their own, as holding too much, or as of a kind that artwork refuses or
    /// cannot read.
    std::set<std::string> told_names;
    /// The images and opacity images that more pieces still name, by file name, each read once for all of them.
    std::map<std::string, ImageFile> files;
};

/// Reads the source image from the artwork of the named system, if there is room for it in the budget. An image
/// larger than one may be is refused from its header, and told of on the standard error once, with its size; so is one
/// of a kind that artwork does not take, or that cannot be read or converted, with why.
void load_images(ArtworkPiece& piece, std::string_view system, ImageBudget& budget);

inline void load_images(ArtworkPiece& piece, std::string_view system) {
    ImageBudget budget;
    load_images(piece, system, budget);
}

/// Gives a piece the position and the source image of a built-in overlay.
bool paint_overlay(ArtworkPiece& piece, const BuiltinOverlay& overlay, ScreenSize screen);

/// Scales the source image to `place`, and sets `bounds`.
void prepare_piece(ArtworkPiece& piece);

} // namespace artwork
