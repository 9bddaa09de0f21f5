// The TRS-80's screen: 16 lines of 64 characters, or of 32 twice as wide.
#include "base/bits.h"
#include "core/interrupts.h"
#include "input/ports.h"
#include "systems/trs80/machine.h"
#include "video/generic.h"
#include "video/gfx.h"
#include "video/tilemap.h"

#include <utility>

namespace trs80 {
namespace {

constexpr int CHARACTERS = 256, TEXT_CHARACTERS = 128, GLYPH_LINES = 8;

template <u32 stretch>
constexpr GfxDecodeLayout character_layout = {
    .width = stretch* CELL_WIDTH,
    .height = CELL_HEIGHT,
    .element_count = CHARACTERS,
    .planes = 1,
    .x_offsets = tabulate<u32, MAX_GFX_SIZE>([](int x) { return x / stretch; }),
    .y_offsets = gfx_steps(8),
    .element_increment = 8 * CELL_HEIGHT,
};

constexpr GfxDecodeEntry narrow_and_wide[] = {
    {REGION_GFX1, 0, &character_layout<1>, 0, 1},
    {REGION_GFX1, 0, &character_layout<2>, 0, 1},
};

struct {
    std::array<Tilemap*, 2> tilemaps{}; // by graphics set
    std::array<u8, COLUMNS * ROWS> characters{};
} screen;

/// What each run of 32 codes shows when the video RAM has seven bits: capitals only, and one set of blocks.
constexpr u8 SEVEN_BIT_RUNS[] = {0x40, 0x20, 0x40, 0x40, 0x80, 0xA0, 0x80, 0xA0};
constexpr auto SEVEN_BIT_CHARACTERS =
    tabulate<u8, CHARACTERS>([](int code) { return SEVEN_BIT_RUNS[code / 32] + code % 32; });

/// A line of the two by three blocks that the low six bits of a code light.
u8 block_line(int code, int line) {
    const int left_bit = line / 4 * 2;
    return (bit(code, left_bit) ? 0xE0 : 0) | (bit(code, left_bit + 1) ? 0x1C : 0);
}

template <int gfx_set> Tilemap* create_tilemap() {
    return tilemap_create([](Offset cell) { set_tile_info(gfx_set, screen.characters[cell], 0); }, tilemap_scan_rows,
                          TILEMAP_OPAQUE, (gfx_set + 1) * CELL_WIDTH, CELL_HEIGHT, COLUMNS, ROWS);
}

} // namespace

constinit const std::span<const GfxDecodeEntry> gfx_sets = narrow_and_wide;

void init_trs80() {
    init_board();
    // In place: the blocks overwrite the ROM only once it has been read.
    const std::span<u8> region = memory_region(REGION_GFX1);
    for (int code = 0; code < CHARACTERS; ++code) {
        for (int line = 0; line < CELL_HEIGHT; ++line) {
            u8& dots = region[code * CELL_HEIGHT + line];
            if (code >= TEXT_CHARACTERS)
                dots = block_line(code, line);
            else
                dots = line < GLYPH_LINES ? u8(region[CHARACTER_ROM_OFFSET + code * GLYPH_LINES + line] << 3) : 0;
        }
    }
}

bool video_start_trs80() {
    screen = {.tilemaps = {create_tilemap<0>(), create_tilemap<1>()}};
    return true;
}

void video_update_trs80(Bitmap& bitmap, const Rect& clip) {
    const u16 switches = readinputport(SWITCH_PORT);
    if (switches & NMI_KEY) cpu_set_nmi_line(0, PULSE_LINE);

    // The machine is documented to translate a cell only when it redraws it: when a different byte is written there, or
    // when the whole picture is drawn anew for a change of width or of colour. Turning the "Video RAM" setting would
    // then change only the cells whose bytes change afterwards. Here every cell is translated afresh each frame, so
    // that the screen shows all of the video RAM through the setting as it stands: the other way, which cells showed
    // which setting would hang on when each was last drawn, which neither the machine's state nor a saved state holds.
    for (Offset cell = 0; cell < screen.characters.size(); ++cell) {
        const u8 code = switches & SEVEN_BIT_VIDEO_RAM ? SEVEN_BIT_CHARACTERS[videoram[cell]] : videoram[cell];
        if (std::exchange(screen.characters[cell], code) == code) continue;
        for (Tilemap* tilemap : screen.tilemaps) tilemap_mark_tile_dirty(tilemap, cell);
    }
    tilemap_draw(bitmap, clip, screen.tilemaps[wide_characters_selected()]);
}

} // namespace trs80
