// The display with artwork: its size, the way of each frame through it, and the user interface on top.
#include "video/artwork.h"

#include "base/bits.h"
#include "base/log.h"
#include "base/text.h"
#include "core/machine.h"
#include "host/options.h"
#include "video/artwork/composition.h"
#include "video/palette.h"
#include "video/screen.h"

#include <cmath>
#include <cstdio>
#include <utility>

using namespace artwork;

namespace {

constexpr RgbComponents RGB_555 = {0x7C00, 0x03E0, 0x001F};
constexpr RgbComponents RGB_888 = {0xFF0000, 0x00FF00, 0x0000FF};

/// What the user interface's bitmap holds, in as many bits as it has, where nothing is drawn.
constexpr Pen UI_TRANSPARENT_PEN = 0xFFFFFFFE;

/// After the user interface has moved, the artwork under it is repainted for this many frames.
constexpr int UI_REFRESH_FRAMES = 3;

struct UserInterface {
    Bitmap bitmap;
    std::vector<SpanList> row_spans;
    Rect drawn, previously_drawn;
    Rect refresh_area;
    int refresh_countdown = 0;
};

struct ArtworkDisplay {
    bool host_open = false;
    bool enabled = false;
    Composition composition;
    UserInterface ui;
    std::vector<u32> vector_list; // in the display's coordinates

    bool is_composing() const { return !composition.picture.empty(); }
};

ArtworkDisplay display;
std::vector<BuiltinOverlay> pending_overlays;

/// The part of the plane that the display shows, in units of the screen.
struct Extent {
    double left = 0, top = 0, right = 1, bottom = 1;

    double width() const { return right - left; }
    double height() const { return bottom - top; }
};

Extent extent_of(std::span<const ArtworkPiece> pieces) {
    Extent extent;
    if (options.artwork_crop) return extent;
    for (const ArtworkPiece& piece : pieces) {
        extent.left = std::min<double>(extent.left, piece.left);
        extent.top = std::min<double>(extent.top, piece.top);
        extent.right = std::max<double>(extent.right, piece.right);
        extent.bottom = std::max<double>(extent.bottom, piece.bottom);
    }
    return extent;
}

double nearest(double value) { return std::trunc(value + 0.5); }

/// A vector screen has no size of its own: it shrinks to leave room for the artwork. `screen` becomes the size of the
/// vector bitmap.
void shrink_vector_screen(DisplayParams& params, ScreenSize& screen, const Extent& extent) {
    const s64 aspect_width = std::max(params.aspect_width, 1), aspect_height = std::max(params.aspect_height, 1);
    s64 width = params.width, height = params.height;
    if (width > screen.width) {
        width = screen.width;
        height = width * aspect_height / aspect_width;
    }
    if (height > screen.height) {
        height = screen.height;
        width = height * aspect_width / aspect_height;
    }
    params.width = int(width);
    params.height = int(height);
    screen.width = int(params.width / extent.width());
    screen.height = int(params.height / extent.height());
}

/// Makes `params` those of the whole display, and returns the size of the screen on it.
std::optional<ScreenSize> size_display(DisplayParams& params, const Extent& extent, int resolution) {
    ScreenSize screen{params.width * resolution, params.height * resolution};
    const double width = nearest(screen.width * extent.width()), height = nearest(screen.height * extent.height());
    if (!size_fits(width, height)) return std::nullopt;

    params.width = int(width);
    params.height = int(height);
    params.aspect_width = int(params.aspect_width * 100 * extent.width());
    params.aspect_height = int(params.aspect_height * 100 * extent.height());
    if (params.video_flags & VIDEO_TYPE_VECTOR) shrink_vector_screen(params, screen, extent);
    params.video_flags |= VIDEO_RGB_DIRECT | VIDEO_NEEDS_6BITS_PER_GUN;
    params.depth = 32;
    if (screen.width == 0 || screen.height == 0 || !size_fits(params.width, params.height)) return std::nullopt;
    return screen;
}

bool place_piece(ArtworkPiece& piece, const Extent& extent, const Rect& screen) {
    const double left = nearest((piece.left - extent.left) * screen.width());
    const double right = nearest((piece.right - extent.left) * screen.width());
    const double top = nearest((piece.top - extent.top) * screen.height());
    const double bottom = nearest((piece.bottom - extent.top) * screen.height());
    if (!size_fits(right - left, bottom - top) || std::max(std::abs(left), std::abs(top)) > Bitmap::MAX_SIZE)
        return false;
    piece.place = {int(left), int(right) - 1, int(top), int(bottom) - 1};
    return true;
}

int resolution_for(const DisplayParams& params) {
    return params.video_flags & VIDEO_TYPE_VECTOR ? 1 : std::clamp(options.artwork_resolution, 1, 2);
}

/// What no bitmap can hold: the display, one of the pieces, or all of them together.
enum class LayoutFault { NONE, DISPLAY, PIECE, TOTAL };

/// Makes `params` those of the display for the pieces, and `screen` the screen's place on it, and places the pieces.
LayoutFault lay_out(std::span<ArtworkPiece> pieces, DisplayParams& params, Rect& screen) {
    const Extent extent = extent_of(pieces);
    const auto size = size_display(params, extent, resolution_for(params));
    if (!size) return LayoutFault::DISPLAY;
    screen = Rect::sized(int(nearest(-extent.left * size->width)), int(nearest(-extent.top * size->height)),
                         size->width, size->height);
    double pixels = 0;
    for (ArtworkPiece& piece : pieces) {
        if (!place_piece(piece, extent, screen)) return LayoutFault::PIECE;
        pixels += double(piece.place.width()) * piece.place.height();
    }
    return pixels > MAX_TOTAL_PIXELS ? LayoutFault::TOTAL : LayoutFault::NONE;
}

std::string pieces_told(std::size_t count) { return strprintf("%zu piece%s", count, count == 1 ? "" : "s"); }

LayoutFault trial_layout(std::span<ArtworkPiece> pieces, DisplayParams params) {
    Rect screen;
    return lay_out(pieces, params, screen);
}

/// A description may place a piece anywhere, and give any number of them. Where no display could be made for them,
/// the display is meant to fail for want of memory, and the video with it; here what no bitmap can hold is left out
/// before any image is read, with a word, and the game runs with the rest: each piece that needs a display larger than
/// one may be, then the pieces that would take all together past the pixels that they may cover, and all the artwork
/// when its pieces need such a display only together.
void leave_out_what_no_display_holds(LoadedArtwork& artwork, const DisplayParams& params) {
    std::vector<ArtworkPiece>& pieces = artwork.pieces;
    const char* source = artwork.source.c_str();
    std::string first_tag;
    const std::size_t beyond = std::erase_if(pieces, [&](ArtworkPiece& piece) {
        if (trial_layout(std::span(&piece, 1), params) == LayoutFault::NONE) return false;
        if (first_tag.empty()) first_tag = printable(piece.tag);
        return true;
    });
    if (beyond > 0) {
        const std::string pieces_placed = beyond == 1
                                              ? "the piece '" + first_tag + "'"
                                              : strprintf("%zu pieces, the first '%s',", beyond, first_tag.c_str());
        std::fprintf(stderr,
                     "warning: artwork %s places %s where no display can hold %s (%.0f pixels, %d a side); %s left "
                     "out\n",
                     source, pieces_placed.c_str(), beyond == 1 ? "it" : "them", MAX_PIXELS, Bitmap::MAX_SIZE,
                     beyond == 1 ? "it is" : "they are");
    }

    // A piece covers as many pixels wherever the others lie, so each is weighed against what the ones before it left.
    if (trial_layout(pieces, params) == LayoutFault::TOTAL) {
        double pixels = 0;
        const std::size_t over = std::erase_if(pieces, [&](const ArtworkPiece& piece) {
            const double covered = double(piece.place.width()) * piece.place.height();
            if (pixels + covered > MAX_TOTAL_PIXELS) return true;
            pixels += covered;
            return false;
        });
        std::fprintf(stderr,
                     "warning: artwork %s leaves out %s, which would take its pieces past the %.0f pixels that all may "
                     "cover together\n",
                     source, pieces_told(over).c_str(), MAX_TOTAL_PIXELS);
    }
    if (trial_layout(pieces, params) != LayoutFault::NONE) {
        std::fprintf(stderr,
                     "warning: artwork %s places its pieces where no display can hold them all (%.0f pixels, %d a "
                     "side); the game runs without it\n",
                     source, MAX_PIXELS, Bitmap::MAX_SIZE);
        pieces.clear();
    }
}

/// A display or a piece that no bitmap can hold is refused with a line in the log, where it would be meant to fail
/// only for want of memory; the display then fails as it would for that. What is left of the description's pieces
/// has been weighed before, so that this holds only for what the system's overlays ask for.
bool lay_out(Composition& composition, DisplayParams& params) {
    composition.resolution = resolution_for(params);
    if (const LayoutFault fault = lay_out(composition.pieces, params, composition.screen); fault != LayoutFault::NONE) {
        constexpr const char* FAULTS[] = {"", "Artwork display is too large\n", "An artwork piece is too large\n",
                                          "Artwork pieces are too large\n"};
        logerror(FAULTS[int(fault)]);
        return false;
    }
    if (params.video_flags & VIDEO_TYPE_VECTOR) {
        options.vector_width = composition.screen.width();
        options.vector_height = composition.screen.height();
    }
    for (ArtworkPiece& piece : composition.pieces) {
        prepare_piece(piece);
        const Rect& bounds = piece.bounds;
        const Rect& screen = composition.screen;
        piece.over_game = bounds.max_x > screen.min_x && bounds.min_x < screen.max_x && bounds.max_y > screen.min_y &&
                          bounds.min_y < screen.max_y;
    }
    return true;
}

void create_bitmaps(int width, int height, int screen_depth) {
    Composition& composition = display.composition;
    for (Bitmap* bitmap : {&composition.backdrop, &composition.overlay, &composition.overlay_tint, &composition.bezel,
                           &composition.picture}) {
        *bitmap = Bitmap(width, height, 32);
    }
    composition.mark_dirty(composition.picture.bounds());

    composition.color_lookup.resize(0x10000);
    for (u32 pixel = 0; screen_depth == 15 && pixel < 0x8000; ++pixel) {
        composition.color_lookup[pixel] =
            make_rgb(expand_channel<5>(pixel >> 10), expand_channel<5>(pixel >> 5), expand_channel<5>(pixel));
    }

    display.ui.bitmap = Bitmap(width, height, screen_depth);
    display.ui.row_spans.resize(height);
    fillbitmap(display.ui.bitmap, UI_TRANSPARENT_PEN);
}

void take_palette_changes(const DisplayUpdate& update) {
    std::vector<u32>& lookup = display.composition.color_lookup;
    const std::size_t count = std::min(update.palette.size(), lookup.size());
    for (std::size_t base = 0; base < count; base += 32) {
        for (u32 dirty = std::exchange(update.palette_dirty[base / 32], 0); dirty != 0; dirty &= dirty - 1) {
            const std::size_t pen = base + std::countr_zero(dirty);
            if (pen < count) lookup[pen] = update.palette[pen];
        }
    }
}

/// Has the artwork repainted wherever the user interface has just been or has just arrived.
void follow_ui() {
    UserInterface& ui = display.ui;
    if (ui.drawn != ui.previously_drawn) {
        ui.refresh_area = ui.previously_drawn | ui.drawn;
        ui.previously_drawn = ui.drawn;
        ui.refresh_countdown = UI_REFRESH_FRAMES;
    }
    if (ui.refresh_countdown > 0) {
        display.composition.mark_dirty(ui.refresh_area);
        --ui.refresh_countdown;
    }
}

/// Moves what the user interface has drawn onto the picture.
template <typename Pixel> void merge_ui(Pixel) {
    UserInterface& ui = display.ui;
    for (int y = ui.drawn.min_y; y <= ui.drawn.max_y; ++y) {
        Pixel* source = ui.bitmap.row<Pixel>(y);
        u32* line = display.composition.picture.row<u32>(y);
        for (const auto [first, last] : std::exchange(ui.row_spans[y], {})) {
            for (int x = first; x <= last; ++x) {
                const Pixel pixel = std::exchange(source[x], Pixel(UI_TRANSPARENT_PEN));
                if (pixel == Pixel(UI_TRANSPARENT_PEN)) continue;
                line[x] = sizeof pixel == 4 ? pixel : display.composition.color_lookup[pixel];
            }
        }
    }
}

void translate_vector_list(DisplayUpdate& update) {
    const Rect& screen = display.composition.screen;
    const Rect shown = screen & display.composition.picture.bounds();
    display.vector_list.clear();
    for (const u32 entry : update.vector_list) {
        const int x = screen.min_x + int(entry & 0xFFFF), y = screen.min_y + int(entry >> 16);
        if (shown.contains(x, y)) display.vector_list.push_back(u32(y) << 16 | u32(x));
    }
    update.vector_list = display.vector_list;
}

/// Returns true when the artwork itself has changed.
bool compose_frame(DisplayUpdate& update) {
    Composition& composition = display.composition;
    follow_ui();
    bool changed = false;
    if (display.enabled) {
        changed = refresh_layers(composition);
    } else {
        fillbitmap(composition.picture, 0);
        composition.mark_dirty(composition.picture.bounds());
    }
    render_screen(composition, update, display.enabled);
    with_pixel_type(display.ui.bitmap, [](auto pixel) { merge_ui(pixel); });

    if (changed || display.ui.refresh_countdown > 0 || !display.ui.drawn.empty()) {
        update.changed_flags &= ~(DISPLAY_VECTOR_PIXELS_CHANGED | DISPLAY_NOTHING_DRAWN);
        update.vector_list = {};
    }
    translate_vector_list(update);
    return changed;
}

} // namespace

void artwork_set_overlay(std::span<const BuiltinOverlay> overlays) {
    pending_overlays.assign(overlays.begin(), overlays.end());
}

bool artwork_create_display(DisplayParams& params, RgbComponents& rgb_components, const ArtworkCallbacks& callbacks) {
    display = {};
    const auto overlays = std::exchange(pending_overlays, {});
    auto artwork = load_pieces(*Machine->driver, {params.width, params.height}, overlays, callbacks);
    if (!artwork) return false;
    leave_out_what_no_display_holds(*artwork, params);
    load_all_images(*artwork);
    if (artwork->pieces.empty() && !(callbacks.activate && callbacks.activate(params))) {
        display.host_open = osd_create_display(params, rgb_components);
        return display.host_open;
    }

    const int screen_depth = params.depth;
    Composition composition{.pieces = std::move(artwork->pieces)};
    // A host's 32-bit display is always 8-8-8.
    RgbComponents host_components{};
    if (!lay_out(composition, params) || !osd_create_display(params, host_components)) return false;
    display.host_open = true;
    display.composition = std::move(composition);
    create_bitmaps(params.width, params.height, screen_depth);
    if (screen_depth != 16) rgb_components = screen_depth == 15 ? RGB_555 : RGB_888;
    return true;
}

void artwork_close_display() {
    if (display.host_open) osd_close_display();
    display = {};
}

void artwork_update_video_and_audio(DisplayUpdate& update) {
    if (!display.is_composing()) return osd_update_video_and_audio(update);

    Composition& composition = display.composition;
    if (update.changed_flags & DISPLAY_PALETTE_CHANGED) take_palette_changes(update);
    // The artwork is meant to be repainted only where a piece or the user interface changed. When the visible area
    // shrinks, what the game showed beyond its new edge would then stay on the display for good; so the artwork
    // under the screen is repainted whenever the visible area changes.
    if (update.changed_flags & DISPLAY_VISIBLE_AREA_CHANGED) composition.mark_dirty(composition.screen);
    const bool drawn = update.changed_flags & DISPLAY_BITMAP_CHANGED;
    const bool changed = drawn && compose_frame(update);

    const Rect whole = composition.picture.bounds();
    const bool send_whole = changed || display.ui.refresh_countdown > 0;
    update.update_area = send_whole ? whole : (composition.screen & whole) | display.ui.drawn;
    update.visible_area = whole;
    update.screen = &composition.picture;
    osd_update_video_and_audio(update);
    if (drawn) display.ui.drawn = {};
}

void artwork_override_screenshot_params(const Bitmap*& bitmap, Rect& area, RgbComponents& rgb_components) {
    const bool is_screen = bitmap == Machine->screen_bitmap || bitmap == &display.ui.bitmap;
    if (!is_screen || !display.is_composing()) return;
    // A display made only because the device layer asked for one keeps the game's own picture in its screenshots. A
    // request for the user interface's bitmap, which is meant to be saved as it stands, gets that picture too: what
    // that bitmap holds between frames is the pen that marks it as empty.
    if (display.composition.pieces.empty()) {
        bitmap = Machine->screen_bitmap;
        return;
    }
    bitmap = &display.composition.picture;
    area = bitmap->bounds();
    rgb_components = RGB_888;
}

Bitmap& artwork_get_ui_bitmap() { return display.is_composing() ? display.ui.bitmap : screen_own_bitmap(); }

void artwork_mark_ui_dirty(int min_x, int min_y, int max_x, int max_y) {
    UserInterface& ui = display.ui;
    const Rect area = Rect{min_x, max_x, min_y, max_y} & ui.bitmap.bounds();
    if (area.empty()) return;
    ui.drawn = ui.drawn | area;
    for (int y = area.min_y; y <= area.max_y; ++y) ui.row_spans[y].add(area.min_x, area.max_x);
}

ScreenSize artwork_get_screensize() {
    const Composition& composition = display.composition;
    if (composition.pieces.empty()) return {Machine->description->screen_width, Machine->description->screen_height};
    return {composition.picture.width(), composition.picture.height()};
}

void artwork_enable(bool enable) { display.enabled = enable; }

void artwork_show(std::string_view tag, bool show) {
    for (ArtworkPiece& piece : display.composition.pieces) {
        if (piece.tag != tag || piece.visible == show) continue;
        piece.visible = show;
        Rect& dirty = display.composition.dirty[piece.group()];
        dirty = dirty | piece.bounds;
    }
}
