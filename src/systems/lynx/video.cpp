// The Lynx's screen: the 4-bit frame buffer in RAM, turned line by line into pens, upright or on its side.
#include "base/bits.h"
#include "host/display.h"
#include "input/ports.h"
#include "systems/lynx/lynx.h"
#include "video/generic.h"
#include "video/palette.h"
#include "video/screen.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace lynx {
namespace {

constexpr u8 DISPLAY_CONTROL = 0x92, DISPLAY_ADDRESS_LOW = 0x94, DISPLAY_ADDRESS_HIGH = 0x95;
constexpr u8 FLIP = 0x02;
/// A flipped screen is read from this far on: 8159 bytes back, to the last byte of the last line and one more.
constexpr u16 FLIPPED_START = 0xE021;
constexpr int CRC_FILE = 3;

/// Where pixel `k` of line `line` lands, by the rotation and the flip.
struct Placement {
    int x0, dx_per_pixel, dx_per_line;
    int y0, dy_per_pixel, dy_per_line;

    bool operator==(const Placement&) const = default;
};

struct Display {
    int database_rotation = 0;
    int next_line = 0; ///< the first line not drawn yet in this frame
    int visible_width = -1, visible_height = -1;
    /// The bytes that each line of the bitmap was last drawn from, where they did not wrap around the memory. A line
    /// whose bytes are as kept, drawn in the same places and with the same pens for the colour numbers it holds, is
    /// left as it is on the bitmap, which nothing else draws on.
    std::array<u8, SCREEN_LINES * LINE_BYTES> drawn_bytes{};
    std::array<bool, SCREEN_LINES> kept{};
    /// The colour numbers in each kept line's bytes, a bit each: 0 until they are needed.
    std::array<u16, SCREEN_LINES> colours_held{};
    /// The pens of the colour numbers that the kept lines hold.
    std::array<u16, 16> drawn_pens{};
    Placement drawn_at{};
} display;

std::span<u8, LINE_BYTES> drawn_bytes(int line) {
    return std::span(display.drawn_bytes).subspan(line * LINE_BYTES).first<LINE_BYTES>();
}

u16 colours_held(int line) {
    u16& held = display.colours_held[line];
    if (held == 0)
        for (const u8 both : drawn_bytes(line)) held |= u16(1 << (both >> 4) | 1 << (both & 15));
    return held;
}

/// Forgets the kept lines when the places of the pixels are not those that they were drawn in, and those that hold a
/// colour number whose pen is not the one they were drawn in: a program that changes a pen or two, to make them
/// flash or flow, leaves the lines without them as they are.
void keep_lines_for(const Placement& at) {
    if (at != display.drawn_at) {
        display.drawn_at = at;
        display.drawn_pens = lynx_palette;
        display.kept = {};
        return;
    }
    if (lynx_palette == display.drawn_pens) return;
    u16 changed = 0;
    for (int n = 0; n < 16; ++n)
        if (lynx_palette[n] != display.drawn_pens[n]) changed |= u16(1 << n);
    display.drawn_pens = lynx_palette;
    for (int line = 0; line < SCREEN_LINES; ++line)
        if (display.kept[line] && (colours_held(line) & changed)) display.kept[line] = false;
}

/// Whether a line's bytes are the same as those kept for it: a word at a time, which takes a few vector steps and no
/// call, for each line of each frame.
bool same_line(const u8* bytes, const u8* kept) {
    u64 differ = 0;
    for (int k = 0; k < LINE_BYTES; k += sizeof differ) differ |= load_le<u64>(bytes + k) ^ load_le<u64>(kept + k);
    return differ == 0;
}

/// Whether the line at `address` would be drawn as it was, and if not, keeps its bytes for the next time.
bool is_as_drawn(const std::span<const u8> memory, u16 address, int line) {
    bool& kept = display.kept[line];
    if (address + LINE_BYTES > std::ssize(memory)) return kept = false;
    const u8* bytes = memory.data() + address;
    if (kept && same_line(bytes, drawn_bytes(line).data())) return true;
    std::memcpy(drawn_bytes(line).data(), bytes, LINE_BYTES);
    display.colours_held[line] = 0;
    kept = true;
    return false;
}

/// Whether every line from `first` up to `end`, the first of them at `address`, would be drawn as it was: the lines
/// follow each other in the memory as they do in the kept bytes, and are compared at once.
bool are_as_drawn(const std::span<const u8> memory, u16 address, int first, int end) {
    const int bytes = (end - first) * LINE_BYTES;
    if (address + bytes > std::ssize(memory)) return false;
    if (!std::all_of(display.kept.begin() + first, display.kept.begin() + end, [](bool kept) { return kept; }))
        return false;
    return std::ranges::equal(memory.subspan(address, bytes),
                              std::span(display.drawn_bytes).subspan(first * LINE_BYTES, bytes));
}

constexpr Placement placement(int rotation, bool flip) {
    const bool turned = rotation == 1 || rotation == 2;
    if (!turned) return flip ? Placement{159, -1, 0, 101, 0, -1} : Placement{0, 1, 0, 0, 0, 1};
    if ((rotation == 1) == flip) return {0, 0, 1, 159, -1, 0}; // x = line, y = 159 - k
    return {101, 0, -1, 0, 1, 0};                              // x = 101 - line, y = k
}

/// Every place is on the 160 by 160 bitmap, whatever the rotation. `pairs` holds the two pixels of each byte.
template <typename Pixel>
void draw_line(const std::span<const u8> memory, u16 address, int line, const Placement& at,
               const std::array<std::array<Pixel, 2>, 256>& pairs) {
    const std::ptrdiff_t row = tmpbitmap.row_pixels();
    const std::ptrdiff_t step = at.dx_per_pixel + at.dy_per_pixel * row;
    Pixel* pixel = tmpbitmap.origin<Pixel>() + (at.x0 + at.dx_per_line * line) + (at.y0 + at.dy_per_line * line) * row;
    if (step == 1 && address + LINE_BYTES <= std::ssize(memory)) { // upright, unflipped and not wrapping
        static_assert(sizeof(pairs[0]) == 2 * sizeof(Pixel));
        for (int k = 0; k < LINE_BYTES; ++k, pixel += 2)
            std::memcpy(pixel, pairs[memory[address + k]].data(), sizeof(pairs[0]));
        return;
    }
    for (int k = 0; k < LINE_BYTES; ++k, pixel += 2 * step) {
        const std::array<Pixel, 2>& both = pairs[memory[u16(address + k)]];
        pixel[0] = both[0];
        pixel[step] = both[1];
    }
}

} // namespace

int lynx_rotate = 0;
std::array<u16, 16> lynx_palette{};

void palette_init_lynx(std::span<u16>, std::span<const u8>) {
    for (u32 color = 0; color < 4096; ++color)
        palette_set_color(color, (color & 15) * 17, (color >> 4 & 15) * 17, (color >> 8 & 15) * 17);
}

bool video_start_lynx() {
    const int rotation = display.database_rotation;
    display = {.database_rotation = rotation};
    return video_start_generic_bitmapped();
}

void lynx_draw_lines(int line) {
    if (osd_skip_this_frame()) line = -1;
    const int target = line == -1 ? SCREEN_LINES : std::min(line, SCREEN_LINES);
    if (target != display.next_line) {
        const bool flip = mikey_register(DISPLAY_CONTROL) & FLIP;
        u16 address = mikey_register(DISPLAY_ADDRESS_LOW) | mikey_register(DISPLAY_ADDRESS_HIGH) << 8;
        address += LINE_BYTES * display.next_line + (flip ? FLIPPED_START : 0);
        const Placement at = placement(lynx_rotate, flip);
        const std::span<const u8> memory = lynx_memory().first(RAM_SIZE);
        keep_lines_for(at);
        if (display.next_line < target && !are_as_drawn(memory, address, display.next_line, target)) {
            with_pixel_type(tmpbitmap, [&]<typename Pixel>(Pixel) {
                std::array<std::array<Pixel, 2>, 256> pairs;
                bool paired = false;
                for (int drawn = display.next_line; drawn < target; ++drawn, address += LINE_BYTES) {
                    if (is_as_drawn(memory, address, drawn)) continue;
                    if (!std::exchange(paired, true))
                        for (int both = 0; both < 256; ++both)
                            pairs[both] = {Pixel(lynx_palette[both >> 4]), Pixel(lynx_palette[both & 15])};
                    draw_line(memory, address, drawn, at, pairs);
                }
            });
        }
        display.next_line = target;
    }
    if (line != -1) return;

    // The end of a frame settles the visible size even when palette writes have already drawn every line, so that a
    // change of rotation is never missed.
    display.next_line = 0;
    const bool turned = lynx_rotate == 1 || lynx_rotate == 2;
    const int width = turned ? SCREEN_LINES : SCREEN_WIDTH, height = turned ? SCREEN_WIDTH : SCREEN_LINES;
    if (width == display.visible_width && height == display.visible_height) return;
    display.visible_width = width;
    display.visible_height = height;
    set_visible_area(0, width - 1, 0, height - 1);
}

void lynx_forget_database_rotation(ImageSlot&) { display.database_rotation = 0; }

void lynx_set_database_rotation(ImageSlot& image) {
    const std::string& text = image_extrainfo(image);
    display.database_rotation = text == "ROTATE90DEGREE" ? 1 : text == "ROTATE270DEGREE" ? 2 : 0;
}

void lynx_frame_int() {
    lynx_rotate = display.database_rotation;
    const int chosen = readinputport(PORT_CONFIGURATION) & 3;
    if (chosen != CRC_FILE) lynx_rotate = chosen;
}

} // namespace lynx
