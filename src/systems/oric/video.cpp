// The Oric's screen. There are no video registers: each byte of a line is either a cell of six dots or an attribute
// that changes the ink, the paper, the character style or the mode from there to the end of the line.
#include "core/machine.h"
#include "core/regions.h"
#include "core/timer.h"
#include "systems/oric/oric.h"
#include "video/palette.h"
#include "video/screen.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace oric {
namespace {

constexpr int CELLS = 40, CELL_WIDTH = 6, HIRES_LINES = 200;
constexpr Offset TEXT_SCREEN = 0xBB80, HIRES_SCREEN = 0xA000, BOTTOM_ROWS = 0xBF68;
constexpr Offset TEXT_CHARACTERS = 0xB400, HIRES_CHARACTERS = 0x9800, ALTERNATE_CHARACTERS = 0x400;
constexpr int FLASH_CALLS = 30; ///< of the 50 Hz timer, between changes of the flash phase

/// The dots of a pattern's bits 5-2 and 1-0, leftmost first, as masks of 16-bit pixels.
constexpr auto LEFT_DOTS = [] {
    std::array<u64, 16> masks{};
    for (int bits = 0; bits < 16; ++bits)
        for (int dot = 0; dot < 4; ++dot)
            if (bits >> (3 - dot) & 1) masks[bits] |= u64{0xFFFF} << (16 * dot);
    return masks;
}();
constexpr auto RIGHT_DOTS = [] {
    std::array<u32, 4> masks{};
    for (int bits = 0; bits < 4; ++bits)
        for (int dot = 0; dot < 2; ++dot)
            if (bits >> (1 - dot) & 1) masks[bits] |= u32{0xFFFF} << (16 * dot);
    return masks;
}();

enum TextAttribute : u8 { ALTERNATE_SET = 0x01, DOUBLE_HEIGHT = 0x02, FLASH = 0x04 };
enum Mode : u8 { HIRES = 0x04 };

struct Video {
    u8 ink = 7, paper = 0, text = 0, mode = 0;
    Offset screen = TEXT_SCREEN, characters = TEXT_CHARACTERS, character_set = TEXT_CHARACTERS;
    u8 flash_phase = 0;
    int flash_count = 0;
    u8 foreground = 7, background = 0;
};

Video video;

/// The memory that a frame may read, from the high-resolution character set to the end of the text screen.
constexpr Offset SHOWN_MEMORY = HIRES_CHARACTERS, SHOWN_MEMORY_END = 0xC000;

/// What the last frame was drawn from. A frame drawn from the same memory, starting in the same mode and flash phase
/// on a screen not blackened since, would be the last one again.
struct Shown {
    std::vector<u8> memory;
    u8 mode = 0, flash_phase = 0;
    Offset screen = 0, characters = 0;
    u32 blackenings = 0;
};

Shown shown;

/// Remembers what this frame is drawn from, or says that it shows what the last one did.
bool is_shown_already(std::span<const u8> memory) {
    const std::span<const u8> read = memory.subspan(SHOWN_MEMORY, SHOWN_MEMORY_END - SHOWN_MEMORY);
    const bool same = shown.mode == video.mode && shown.flash_phase == video.flash_phase &&
                      shown.screen == video.screen && shown.characters == video.characters &&
                      shown.blackenings == screen_blackenings() && std::ranges::equal(shown.memory, read);
    if (!same)
        shown = {.memory = {read.begin(), read.end()},
                 .mode = video.mode,
                 .flash_phase = video.flash_phase,
                 .screen = video.screen,
                 .characters = video.characters,
                 .blackenings = screen_blackenings()};
    return same;
}

void recompute_colours(Video& state) {
    state.background = state.paper;
    state.foreground = (state.text & FLASH) && state.flash_phase ? state.paper : state.ink;
}

void recompute_character_set(Video& state) {
    state.character_set = state.characters + (state.text & ALTERNATE_SET ? ALTERNATE_CHARACTERS : 0);
}

/// A byte with bits 5 and 6 clear: bits 3-4 say what it sets, bits 0-2 to what.
void apply_attribute(Video& state, u8 byte) {
    const u8 value = byte & 7;
    switch (byte >> 3 & 3) {
    case 0:
        state.ink = value;
        recompute_colours(state);
        break;
    case 1:
        state.text = value;
        recompute_character_set(state);
        recompute_colours(state);
        break;
    case 2:
        state.paper = value;
        recompute_colours(state);
        break;
    default:
        state.mode = value;
        state.screen = value & HIRES ? HIRES_SCREEN : TEXT_SCREEN;
        state.characters = value & HIRES ? HIRES_CHARACTERS : TEXT_CHARACTERS;
        recompute_character_set(state);
        break;
    }
}

void flash_tick(int) {
    if (++video.flash_count < FLASH_CALLS) return;
    video.flash_count = 0;
    video.flash_phase ^= 8;
    recompute_colours(video);
}

} // namespace

void palette_init_oric(std::span<u16> color_table, std::span<const u8>) {
    for (int colour = 0; colour < PALETTE_SIZE; ++colour) {
        const auto part = [&](int bit) -> u8 { return colour & bit ? 0xFF : 0x00; };
        palette_set_color(colour, part(1), part(2), part(4));
        if (std::size_t(colour) < color_table.size()) color_table[colour] = u16(colour);
    }
}

bool video_start_oric() {
    board.tape_logging = false; // once a run, before the first machine init
    video = {};
    shown = {};
    timer_pulse(0.02, 0, flash_tick);
    apply_attribute(video, 0x18);
    return true;
}

void video_update_oric(Bitmap& bitmap, const Rect&) {
    const std::span<const u8> memory = memory_region(REGION_CPU1);
    if (memory.size() < 64_KiB) return;
    if (is_shown_already(memory)) return screen_unchanged();
    std::array<u64, PALETTE_SIZE> pens{}; // each four times over, for four dots at once
    for (int colour = 0; colour < PALETTE_SIZE; ++colour) pens[colour] = Machine->pens[colour] * 0x0001'0001'0001'0001;
    // A copy that the compiler can keep in registers while it writes the dots.
    Video state = video;
    bool hires = state.mode & HIRES;
    Offset base = state.screen;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        if (y == HIRES_LINES) {
            base = BOTTOM_ROWS;
            hires = false;
        }
        // Each line starts in white ink on black paper, with the standard set, single height and no flash.
        state.ink = 7;
        state.paper = 0;
        state.text = 0;
        recompute_character_set(state);
        recompute_colours(state);
        const auto line_start = [&] {
            const int row = y >= HIRES_LINES ? (y - HIRES_LINES) / 8 : hires ? y : y / 8;
            return base + Offset(CELLS * row);
        };
        Offset cells = line_start();
        u16* dot = bitmap.row(y);
        for (int x = 0; x < CELLS; ++x, dot += CELL_WIDTH) {
            const u8 byte = memory[(cells + Offset(x)) & 0xFFFF];
            u8 pattern = 0;
            if (!(byte & 0x60)) {
                apply_attribute(state, byte & 0x3F);
                if (y < HIRES_LINES) {
                    hires = state.mode & HIRES;
                    base = state.screen;
                    cells = line_start();
                }
            } else if (hires) {
                pattern = byte & 0x3F;
            } else {
                const int line = state.text & DOUBLE_HEIGHT ? (y & 7) / 2 + 4 * ((y / 8) & 1) : y & 7;
                pattern = memory[(state.character_set + Offset((byte & 0x7F) * 8 + line)) & 0xFFFF] & 0x3F;
            }
            const u8 inverse = byte & 0x80 ? 7 : 0;
            const u64 foreground = pens[state.foreground ^ inverse], background = pens[state.background ^ inverse];
            const u64 left = background ^ ((foreground ^ background) & LEFT_DOTS[pattern >> 2]);
            const u32 right = u32(background ^ ((foreground ^ background) & RIGHT_DOTS[pattern & 3]));
            std::memcpy(dot, &left, sizeof(left));
            std::memcpy(dot + 4, &right, sizeof(right));
        }
    }
    video = state; // the mode that ends the frame starts the next
}

} // namespace oric
