// The source images of artwork pieces: read from PNG files, or painted for the built-in overlays.
#include "base/bits.h"
#include "base/log.h"
#include "base/text.h"
#include "files/file.h"
#include "video/artwork/piece.h"
#include "video/artwork/pixels.h"
#include "video/png.h"

#include <cmath>
#include <cstdio>

namespace artwork {
namespace {

constexpr u32 OPAQUE = 0xFF000000;

/// Built-in overlays are painted this much finer than the screen.
constexpr int OVERSAMPLING = 2;

int oversampled(double length) { return int(std::lround(length * OVERSAMPLING)); }

/// The largest image that a piece may have: as many pixels as size_fits takes, and no side longer than a bitmap's.
constexpr PngLimit IMAGE_LIMIT = {Bitmap::MAX_SIZE, Bitmap::MAX_SIZE, u64(MAX_PIXELS)};

/// Why the artwork does not take an image that the reader has read, which is logged as it is found; empty for one
/// that it takes. The reader itself refuses the colour types and depths that no image may have.
std::string why_unsupported(const PngInfo& png) {
    if (png.bit_depth > 8) {
        logerror("Unsupported bit depth %d (8 bit max)\n", png.bit_depth);
        return strprintf("has %d bits a sample, where artwork takes at most 8", png.bit_depth);
    }
    if (png.interlace_method != 0) {
        logerror("Interlace unsupported\n");
        return "is interlaced, which artwork does not take";
    }
    if (png.color_type == PNG_GREY_ALPHA) {
        logerror("Unsupported color type %d\n", png.color_type);
        return "is grey with alpha, which artwork does not take";
    }
    return "";
}

/// Why an image is left out whose file the reader refused (other than for its size or for what it holds).
constexpr const char* UNREADABLE = "cannot be read as a PNG image: it is damaged, cut short or of another kind";

u32 source_pixel(const PngInfo& png, const u8* samples) {
    const auto color_at = [](const u8* triple) { return make_rgb(triple[0], triple[1], triple[2]); };
    switch (png.color_type) {
    case PNG_PALETTE: {
        const std::size_t index = samples[0];
        const u32 opacity = index < png.transparency.size() ? png.transparency[index] : 255;
        return opacity << 24 | color_at(&png.palette[3 * index]);
    }
    // A grey of fewer than eight bits is stretched to the whole range: read as it stands, the white of a one-bit image
    // (its sample 1) would come out all but black.
    case PNG_GREY: return OPAQUE | samples[0] * 255 / low_mask(png.bit_depth) * 0x010101;
    case PNG_RGB: return OPAQUE | color_at(samples);
    default: return u32{samples[3]} << 24 | color_at(samples);
    }
}

ImageFile read_image(FileHandle& file, const PngLimit& limit) {
    PngInfo png;
    if (!png_read_file(file, png, limit)) {
        if (png.longest_kept != 0) return {.longest_kept = png.longest_kept};
        if (limit.admits(png.width, png.height)) return {.refused_why = UNREADABLE};
        return {.refused_size = ScreenSize{int(png.width), int(png.height)}};
    }
    if (std::string why = why_unsupported(png); !why.empty()) return {.refused_why = std::move(why)};
    png_expand_buffer_8bit(png);
    // A palette image whose pixels name colours that its palette lacks is not read: those colours are nowhere.
    if (png.color_type == PNG_PALETTE && std::ranges::max(png.image) >= png.palette_count())
        return {.refused_why = "is a palette image whose pixels name colours that its palette lacks"};

    ImageFile loaded{.image = Bitmap(int(png.width), int(png.height), 32)};
    Bitmap& image = loaded.image;
    const u8* samples = png.image.data();
    for (int y = 0; y < image.height(); ++y) {
        for (u32& pixel : std::span(image.row<u32>(y), png.width)) {
            pixel = source_pixel(png, samples);
            samples += png.bytes_per_pixel;
        }
    }
    return loaded;
}

/// The image of a file as read for `limit`. The pieces of an artwork often share an image, and a file is read whole as
/// it is opened, before its header is weighed, so that a description naming one file of a gigabyte in each of its
/// pieces would be read for minutes. The documented loader opens the file again for every piece; here one load of the
/// artwork reads each file once for all the pieces that name it, keeping its image only while later pieces do
/// (`uses_left`), and each piece takes a copy of the pixels or shares the refusal. The budget only shrinks, so an image
/// refused for want of room stays refused; the one limit that can grow is an opacity image's, the size of its piece's
/// image, and only when one that was refused for a smaller image fits a later piece's is its file read again.
ImageFile read_shared(std::string_view system, const std::string& name, const PngLimit& limit, ImageBudget& budget) {
    const auto admitted = [&](ScreenSize size) { return limit.admits(u32(size.width), u32(size.height)); };
    const auto entry = budget.files.try_emplace(name).first;
    ImageFile& file = entry->second;
    if (!file.read || (file.refused_size && admitted(*file.refused_size))) {
        const FilePtr handle = kalp_fopen(system, name, FT_ARTWORK, FileMode::READ, PNG_LONGEST_FILE);
        const int uses_left = file.uses_left;
        file = handle ? read_image(*handle, limit) : ImageFile();
        file.read = true;
        file.uses_left = uses_left;
    }
    const ScreenSize size = {file.image.width(), file.image.height()};
    const bool last = --file.uses_left <= 0;
    ImageFile loaded;
    if (!file.image.empty() && !admitted(size)) {
        loaded.refused_size = size;
    } else {
        loaded.image = last ? std::move(file.image) : file.image;
        loaded.refused_size = file.refused_size;
        loaded.longest_kept = file.longest_kept;
        loaded.refused_why = file.refused_why;
    }
    if (last) budget.files.erase(entry);
    return loaded;
}

/// Empty when it cannot be loaded. An image beyond the limit of any one image, of which the user is told once, and
/// one beyond `limit` alone, which only the budget keeps out, come back with their size. An image of a kind that
/// artwork does not take, and one that cannot be read or converted, are meant to be told of only in the log; the user
/// is told of them too, once, with why, as the piece would otherwise go without its image unseen. Where the reader
/// refused the file, the log tells more: which chunk failed its CRC, say.
ImageFile load_image(std::string_view system, const std::string& name, const PngLimit& limit, ImageBudget& budget) {
    ImageFile loaded = read_shared(system, name, limit, budget);
    if (loaded.image.empty()) logerror("Can't load PNG file: %s\n", name.c_str());
    const auto size = loaded.refused_size;
    if (size && !IMAGE_LIMIT.admits(size->width, size->height) && budget.told_names.insert(name).second) {
        std::fprintf(stderr,
                     "warning: artwork image %s/%s is %d x %d pixels, larger than an image may be (%llu pixels, %u a "
                     "side); it is left out\n",
                     printable(system).c_str(), printable(name).c_str(), size->width, size->height,
                     static_cast<unsigned long long>(IMAGE_LIMIT.pixels), IMAGE_LIMIT.width);
    }
    if (loaded.longest_kept != 0 && budget.told_names.insert(name).second)
        std::fprintf(stderr,
                     "warning: artwork image %s/%s holds more than the %llu bytes of image data, palette and "
                     "transparency that an image of its size may take; it is left out\n",
                     printable(system).c_str(), printable(name).c_str(),
                     static_cast<unsigned long long>(loaded.longest_kept));
    if (!loaded.refused_why.empty() && budget.told_names.insert(name).second)
        std::fprintf(stderr, "warning: artwork image %s/%s %s; it is left out\n", printable(system).c_str(),
                     printable(name).c_str(), loaded.refused_why.c_str());
    return loaded;
}

/// The midpoint method.
void draw_disk(Bitmap& image, int radius, u32 color) {
    const int center_x = image.width() / 2, center_y = image.height() / 2;
    const auto fill_rows = [&](int half_width, int half_height) {
        for (const int row : {center_y - half_height, center_y + half_height - 1}) {
            fillbitmap(image, color, Rect::sized(center_x - half_width, row, 2 * half_width, 1));
        }
    };
    for (int x = 0, y = radius, error = 1 - radius; x < y;) {
        ++x;
        if (error >= 0) error -= 2 * --y;
        error += 2 * x + 1;
        fill_rows(x, y);
        fill_rows(y, x);
    }
}

bool paint_plain(ArtworkPiece& piece, double width, double height, u32 color) {
    if (!size_fits(width * OVERSAMPLING, height * OVERSAMPLING)) {
        logerror("Artwork piece '%s' has invalid position data!\n", piece.tag.c_str());
        return false;
    }
    piece.source_image = Bitmap(oversampled(width), oversampled(height), 32);
    fillbitmap(piece.source_image, color);
    return true;
}

bool paint_rectangle(ArtworkPiece& piece, const BuiltinOverlay& overlay, ScreenSize screen) {
    piece.left = overlay.left;
    piece.top = overlay.top;
    piece.right = overlay.right;
    piece.bottom = overlay.bottom;
    normalize_position(piece, screen);
    const double width = (double{piece.right} - piece.left) * screen.width;
    const double height = (double{piece.bottom} - piece.top) * screen.height;
    return paint_plain(piece, width, height, overlay.color);
}

bool paint_disk(ArtworkPiece& piece, const BuiltinOverlay& overlay, ScreenSize screen) {
    double x = overlay.x, y = overlay.y, radius = overlay.radius;
    if (std::max({std::abs(x), std::abs(y), std::abs(radius)}) > LARGEST_FRACTION) {
        x /= screen.width;
        y /= screen.height;
        radius /= screen.width;
    }
    const double vertical_radius = radius * screen.width / screen.height;
    piece.left = float(x - radius);
    piece.right = float(x + radius);
    piece.top = float(y - vertical_radius);
    piece.bottom = float(y + vertical_radius);

    const double side = (double{piece.right} - piece.left) * screen.width;
    if (!paint_plain(piece, side, side, WHITE)) return false;
    draw_disk(piece.source_image, oversampled(radius * screen.width), overlay.color);
    return true;
}

} // namespace

void load_images(ArtworkPiece& piece, std::string_view system, ImageBudget& budget) {
    const PngLimit limit = {IMAGE_LIMIT.width, IMAGE_LIMIT.height, u64(std::clamp(budget.pixels, 0.0, MAX_PIXELS))};
    ImageFile loaded = load_image(system, piece.file_name, limit, budget);
    if (loaded.refused_size && IMAGE_LIMIT.admits(loaded.refused_size->width, loaded.refused_size->height))
        ++budget.pieces_left_out;
    Bitmap& image = piece.source_image = std::move(loaded.image);
    budget.pixels -= double(image.width()) * image.height();
    if (image.empty() || piece.alpha_file_name.empty()) return;

    // An opacity image of another size is not used, so one larger than the image is not read.
    const PngLimit alpha_limit = {u32(image.width()), u32(image.height()), IMAGE_LIMIT.pixels};
    const ImageFile alpha_file = load_image(system, piece.alpha_file_name, alpha_limit, budget);
    const Bitmap& alpha = alpha_file.image;
    if (alpha.empty() && !alpha_file.refused_size) return;
    if (alpha.bounds() != image.bounds()) {
        logerror("Alpha PNG must match original's dimensions: %s\n", piece.alpha_file_name.c_str());
        return;
    }
    for (int y = 0; y < image.height(); ++y) {
        u32* pixels = image.row<u32>(y);
        const u32* opacities = alpha.row<u32>(y);
        for (int x = 0; x < image.width(); ++x) pixels[x] = brightness_of(opacities[x]) << 24 | (pixels[x] & RGB_MASK);
    }
}

bool paint_overlay(ArtworkPiece& piece, const BuiltinOverlay& overlay, ScreenSize screen) {
    piece.brightest_wins = overlay.brightest_wins;
    return overlay.shape == OverlayShape::DISK ? paint_disk(piece, overlay, screen)
                                               : paint_rectangle(piece, overlay, screen);
}

} // namespace artwork
