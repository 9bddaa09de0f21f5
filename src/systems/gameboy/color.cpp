// The Game Boy Color's registers, its DMA and its picture.
#include "systems/gameboy/color.h"

#include "base/log.h"
#include "core/bus.h"
#include "core/cpu.h"
#include "core/machine.h"
#include "core/memory.h"
#include "systems/gameboy/cartridge.h"
#include "systems/gameboy/line_renderer.h"

namespace gameboy {
namespace {

// Where the palettes lie in the colour table. A monochrome cartridge uses three, in the place of the background's.
constexpr int BACKGROUND_PALETTES = 0, SPRITE_PALETTES = 32;
// The two sets of sprite shades take entries 4 to 11, right after the background's four.
constexpr int MONOCHROME_SPRITE_PALETTES = 4;
constexpr int PALETTE_COUNT = 8; ///< of each kind

// The address has six bits, and a carry out of them lands in 0x40 and is dropped: 0xBF is followed
// by 0x80.
constexpr u8 PALETTE_AUTO_INCREMENT = 0x80, PALETTE_ADDRESS_CARRY = 0x40;
constexpr u8 KEY1_SWITCH = 0x01, KEY1_FAST = 0x80;
// The block count is held less one: 0 stands for a single block of 16 bytes, 0x7F for 128 of them.
constexpr u8 HDMA_EACH_LINE = 0x80, HDMA_BLOCKS_LEFT = 0x7F, HDMA_DONE = 0xFF;
constexpr int HDMA_BLOCK_SIZE = 16;

/// Registers of unknown purpose, which the program cannot change.
constexpr Setting undocumented_registers[] = {
    {0xFF6C, 0xFE}, {0xFF72, 0x00}, {0xFF73, 0x00}, {0xFF74, 0x8F}, {0xFF75, 0x00}, {0xFF76, 0x00}, {0xFF77, 0x00},
};

// Assigned anew as a whole at reset, which clears both RAMs and marks the colours as changed, so
// that the first line makes the quads ready.
struct Color {
    std::array<std::array<u8, 4_KiB>, 8> work_ram{};
    std::array<std::array<u8, 8_KiB>, 2> video_ram{}; ///< the second has attributes where the first has the maps
    bool monochrome_cartridge = false;
    bool hdma_enabled = false;
    u8 bcpd_latch = 0, ocpd_latch = 0; ///< the low byte of a colour, until its high byte comes
    std::array<PenQuads, PALETTE_COUNT> background_quads;
    bool colors_changed = true; ///< since the background's quads were made ready for their palettes
    std::array<PenQuads, PALETTE_COUNT> sprite_quads;
} color;

// ---- Palettes.

void load_greys(int first_entry, u8 palette) {
    // A colour cartridge sets its entries through BCPD and OCPD, and these greys would overwrite
    // them.
    if (!color.monochrome_cartridge) return;
    // 0xE4 unpacks to the shades 0, 1, 2, 3 and stores WHITE, 0x5294, 0x294A and BLACK from
    // `first_entry` on.
    for (const u16 shade : unpack_shades(palette)) Machine->pen_colortable[first_entry++] = GREYS[shade];
    color.colors_changed = true;
}

void write_palette(int first_entry, u8& address, u8& latch, u8 data) {
    // The byte at an even address waits in the latch until the odd one completes the colour. At
    // address 0x8B, bits 1 to 5 give entry 5, which is colour 1 of palette 1, and the address
    // moves on to 0x8C.
    if (bit(address, 0)) {
        Machine->pen_colortable[first_entry + bits(address, 1, 5)] = make_word(data, latch) % COLOR_COUNT;
        color.colors_changed = true;
    } else {
        latch = data;
    }
    // `address` is the register itself in `gb_ram`, so the program reads back the advanced value.
    if (address & PALETTE_AUTO_INCREMENT) address = (address + 1) & ~PALETTE_ADDRESS_CARRY;
}

// ---- DMA.

void gbc_hdma(int count) {
    u16 source = make_word(gb_ram[HDMA1], gb_ram[HDMA2] & 0xF0);
    u16 destination = VIDEO_RAM | make_word(gb_ram[HDMA3] & 0x1F, gb_ram[HDMA4] & 0xF0);
    while (count-- > 0) cpu_writemem16(destination++, cpu_readmem16(source++));

    // The advanced addresses go back to the registers, where the next block of a line-by-line
    // transfer picks them up.
    gb_ram[HDMA1] = high_byte(source);
    gb_ram[HDMA2] = source & 0xF0;
    gb_ram[HDMA3] = high_byte(destination) & 0x1F;
    gb_ram[HDMA4] = destination & 0xF0;
}

/// Returns what HDMA5 reads afterwards.
u8 control_hdma(u8 command) {
    const bool was_running = std::exchange(color.hdma_enabled, command & HDMA_EACH_LINE);
    if (color.hdma_enabled) {
        // The command may come during a line whose end of drawing was not armed; without this call
        // the first block would wait for a later line.
        watch_horizontal_blank();
        return command & HDMA_BLOCKS_LEFT;
    }
    // A command without HDMA_EACH_LINE that comes while a transfer runs only stops it, and copies
    // nothing.
    if (was_running) return gb_ram[HDMA5] & ~HDMA_BLOCKS_LEFT;
    gbc_hdma((command + 1) * HDMA_BLOCK_SIZE);
    return HDMA_DONE;
}

// ---- The picture.

struct ColorScreen {
    static constexpr int left = 0, top = 0;

    static const u8* video_ram(u8 attributes) { return color.video_ram[attributes & SECOND_BANK ? 1 : 0].data(); }
    static u8 map_attributes(Offset entry) { return color.video_ram[1][entry]; }
    static bool row_has_attributes(Offset map_row) {
        const u8* const row = &color.video_ram[1][map_row];
        // Only whether some bit is set matters, so the 32 entries are merged eight at a time.
        u64 any = 0;
        for (int entry = 0; entry < MAP_WIDTH; entry += sizeof any) any |= load_le<u64>(row + entry);
        return any != 0;
    }

    static Pens pens_at(int first_entry) {
        const Pen* pens = &Machine->pen_colortable[first_entry];
        return {u16(pens[0]), u16(pens[1]), u16(pens[2]), u16(pens[3])};
    }
    /// Made ready for their palettes again only when a colour has changed.
    static std::array<PenQuads, PALETTE_COUNT>& ready_background_quads() {
        // `for_pens` drops the quads only of palettes whose pens differ, so a change to one
        // palette leaves the others' quads made.
        if (std::exchange(color.colors_changed, false)) {
            for (int palette = 0; palette < PALETTE_COUNT; ++palette)
                color.background_quads[palette].for_pens(pens_at(BACKGROUND_PALETTES + 4 * palette));
        }
        color.background_quads[0].count_line(); // the palette of tiles without attributes
        return color.background_quads;
    }

    PenQuads& background_quads(int, u8 attributes) const { return background[attributes & COLOR_PALETTE]; }
    bool plain_quads_made() const { return background[0].all_made(); }
    static PenQuads& sprite_quads(const Sprite& sprite) {
        // The pens are compared for each sprite drawn, so `colors_changed` plays no part here. The
        // second set of monochrome shades begins at entry 4 + 4 = 8, and colour palette 3 at 32 +
        // 12 = 44.
        const int palette = color.monochrome_cartridge ? sprite.shade_set() : sprite.attributes & COLOR_PALETTE;
        const int first_entry = color.monochrome_cartridge ? MONOCHROME_SPRITE_PALETTES : SPRITE_PALETTES;
        return color.sprite_quads[palette].for_pens(pens_at(first_entry + 4 * palette));
    }

    // The palettes do not change within a line.
    std::array<PenQuads, PALETTE_COUNT>& background = ready_background_quads();
};

} // namespace

void palette_init_gbc(std::span<u16> color_table, std::span<const u8>) {
    set_all_colors();
    std::ranges::fill(color_table.first(SPRITE_PALETTES), WHITE);
    std::ranges::fill(color_table.subspan(SPRITE_PALETTES), BLACK);
}

void reset_color() {
    color = {.monochrome_cartridge = !cartridge_header().uses_color()};
    cpu_setbank(WORK_RAM_BANK, color.work_ram[0]);
    cpu_setbank(VIDEO_RAM_BANK, color.video_ram[0]);
    // `reset_lcd` replaces the layout, so it has to run before these bits are set.
    lcd.layout |= LCDC_HIGH_BACKGROUND_MAP | LCDC_HIGH_WINDOW_MAP; // until the program writes LCDC
    for (const auto [address, value] : undocumented_registers) gb_ram[address] = value;
}

void gbc_video_w(Offset offset, u8 data) {
    const u16 address = LCDC + offset;
    // Tested ahead of the switch, so that the values set at reset stay in `gb_ram`.
    if (std::ranges::count(undocumented_registers, address, &Setting::address))
        return logerror("Write to undoco'ed register: %X = %X\n", address, data);

    switch (address) {
    case BGP: load_greys(BACKGROUND_PALETTES, data); break;
    case OBP0: load_greys(MONOCHROME_SPRITE_PALETTES, data); break;
    case OBP1: load_greys(MONOCHROME_SPRITE_PALETTES + 4, data); break;
    case KEY1:
        // Only the flag changes: the processor keeps its speed.
        if (data & KEY1_SWITCH) data = ~gb_ram[KEY1] & KEY1_FAST;
        break;
    case VBK:
        // Only the low bit chooses the bank and the others read as ones: 0x02 selects bank 0 and
        // reads back as 0xFE.
        cpu_setbank(VIDEO_RAM_BANK, color.video_ram[data & 1]);
        data |= 0xFE;
        break;
    case HDMA2:
    case HDMA4: data &= 0xF0; break;
    case HDMA3: data &= 0x1F; break;
    case HDMA5: data = control_hdma(data); break;
    case BCPD: write_palette(BACKGROUND_PALETTES, gb_ram[BCPS], color.bcpd_latch, data); break;
    case OCPD: write_palette(SPRITE_PALETTES, gb_ram[OCPS], color.ocpd_latch, data); break;
    case SVBK: cpu_setbank(WORK_RAM_BANK, color.work_ram[data & 7]); break;
    // `gb_video_w` does its own storing, and for LY and STAT not of the plain value, so the store
    // below must be passed over.
    default: return gb_video_w(offset, data);
    }
    gb_ram[address] = data;
}

void gbc_refresh_scanline() { LineRenderer<ColorScreen>().draw(); }

bool gbc_hdma_running() { return color.hdma_enabled; }

void gbc_horizontal_blank() {
    if (!color.hdma_enabled || gb_ram[LY] >= LCD_HEIGHT) return;
    const CpuScope scope(0);
    gbc_hdma(HDMA_BLOCK_SIZE);
    // Tested before the count is lowered: at 1, another block is still to come and HDMA5 becomes
    // 0; at 0, this was the last and HDMA5 reads 0xFF.
    color.hdma_enabled = gb_ram[HDMA5] & HDMA_BLOCKS_LEFT;
    gb_ram[HDMA5] = color.hdma_enabled ? gb_ram[HDMA5] - 1 : HDMA_DONE;
}

} // namespace gameboy
