// The Microbee's screen: a 6545 that places the picture and the cursor and whose update and light-pen logic scans
// the keyboard, 2 KiB of video RAM, 2 KiB of colour RAM, 128 characters in ROM and 128 programmable ones.
#include "base/log.h"
#include "core/frame_timing.h"
#include "core/machine.h"
#include "core/regions.h"
#include "input/ports.h"
#include "systems/mbee/mbee.h"
#include "video/palette.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace mbee {
namespace {

constexpr std::size_t CHARACTERS = 0xF000, PROGRAMMABLE = 0x800, RAM_SIZE = 0x800, COLOUR_RAM = 0x800;
constexpr int CELL_WIDTH = 8, GLYPH_HEIGHT = 16;

constexpr GfxDecodeLayout mbee_charlayout = {
    .width = CELL_WIDTH,
    .height = GLYPH_HEIGHT,
    .element_count = 256,
    .planes = 1,
    .x_offsets = gfx_steps(1),
    .y_offsets = gfx_steps(8),
    .element_increment = 8 * GLYPH_HEIGHT,
};

constexpr GfxDecodeEntry decode_list[] = {{REGION_CPU1, CHARACTERS, &mbee_charlayout, 0, 256}};

enum Register {
    HORIZONTAL_TOTAL,
    HORIZONTAL_DISPLAYED,
    HORIZONTAL_SYNC,
    SYNC_WIDTHS,
    VERTICAL_TOTAL,
    VERTICAL_ADJUST,
    VERTICAL_DISPLAYED,
    VERTICAL_SYNC,
    MODE,
    SCAN_LINES,
    CURSOR_START,
    CURSOR_END,
    START_HIGH,
    START_LOW,
    CURSOR_HIGH,
    CURSOR_LOW,
    LIGHT_PEN_HIGH,
    LIGHT_PEN_LOW,
    UPDATE_HIGH,
    UPDATE_LOW,
    STROBE = 31,
};

struct Crtc {
    std::array<u8, 20> r{};
    u8 index = 0;
    bool light_pen = false, update_strobe = false;
    int x_offset = -24, y_offset = 0;
    u8 pcg_color_latch = 0, color_bank = 0, video_bank = 0;
    u32 frames = 0;
};

Crtc crtc;

std::span<u8> video_ram() { return memory_region(REGION_GFX1).first(RAM_SIZE); }
std::span<u8> colour_ram() { return memory_region(REGION_GFX1).subspan(COLOUR_RAM, RAM_SIZE); }
std::span<u8> character_generator() { return memory_region(REGION_CPU1).subspan(CHARACTERS, 0x1000); }

void recompute_offsets() {
    const auto& r = crtc.r;
    crtc.x_offset = r[HORIZONTAL_SYNC] ? r[HORIZONTAL_TOTAL] - r[HORIZONTAL_SYNC] - 23 : -24;
    crtc.y_offset =
        std::clamp((r[VERTICAL_TOTAL] - r[VERTICAL_SYNC]) * (r[SCAN_LINES] + 1) + r[VERTICAL_ADJUST], 0, 128);
    logerror("6545 offset x:%d  y:%d\n", crtc.x_offset, crtc.y_offset);
}

/// The key at a refresh address: port from bits 7-9, bit from bits 4-6. The host's cursor keys also hold Ctrl and
/// their letter.
bool key_pressed(unsigned address) {
    const int port = int(address >> 7 & 7), bit = int(address >> 4 & 7);
    if (readinputport(port) >> bit & 1) return true;
    const int host = readinputport(HOST_KEYS_PORT);
    if (!(host & 0x1F)) return false;
    constexpr std::array<std::pair<int, int>, 5> letters = {{{0, 5}, {3, 0}, {2, 3}, {0, 4}, {2, 6}}}; // E X S D V
    for (int key = 0; key < 5; ++key) {
        if (!(host >> key & 1)) continue;
        if ((port == 7 && bit == 1) || (port == letters[key].first && bit == letters[key].second)) return true;
    }
    return false;
}

bool key_matrix_test(unsigned address) {
    address &= 0x3FF;
    if (!key_pressed(address)) return false;
    crtc.r[LIGHT_PEN_LOW] = u8(address);
    crtc.r[LIGHT_PEN_HIGH] = u8(address >> 8 & 3);
    crtc.light_pen = true;
    logerror("mbee keyboard_matrix_r $%03X (port:%d bit:%d) = %d\n", address, address >> 7 & 7, address >> 4 & 7, 1);
    return true;
}

void update_strobe() {
    const unsigned address = unsigned(crtc.r[UPDATE_HIGH]) << 8 | crtc.r[UPDATE_LOW];
    logerror("6545 transp_latch $%04X\n", address);
    const bool pressed = key_matrix_test(address);
    crtc.update_strobe = true;
    if (pressed) logerror("6545 update_strobe_cb $%04X = $%02X\n", address, 1);
}

/// For each row of dots, 0xFFFF under each lit dot, the leftmost first, as the pixels lie in memory.
const auto DOT_MASKS = [] {
    std::array<std::array<u64, 2>, 256> masks{};
    for (std::size_t dots = 0; dots < 256; ++dots) {
        std::array<u16, CELL_WIDTH> dot_masks{};
        for (std::size_t dot = 0; dot < CELL_WIDTH; ++dot) dot_masks[dot] = dots >> (7 - dot) & 1 ? 0xFFFF : 0;
        std::memcpy(masks[dots].data(), dot_masks.data(), sizeof dot_masks);
    }
    return masks;
}();

/// The ink and paper of each colour code, and each glyph row's eight pens for a code.
struct Pens {
    std::array<u16, 32> pen{};
};

Pens pens;

} // namespace

const std::span<const GfxDecodeEntry> mbee_gfxdecodeinfo = decode_list;

/// Pens 0-7 in the three primaries at 240, then three sets with 8/224, 16/208 and 24/224.
void palette_init_mbee(std::span<u16> color_table, std::span<const u8>) {
    constexpr std::array<std::pair<u8, u8>, 4> levels = {{{0, 240}, {8, 224}, {16, 208}, {24, 224}}};
    for (int pen = 0; pen < 32; ++pen) {
        const u8 off = levels[std::size_t(pen / 8)].first, on = levels[std::size_t(pen / 8)].second;
        const auto part = [&](int bit) { return pen & bit ? on : off; };
        palette_set_color(pen, part(1), part(2), part(4));
    }
    for (std::size_t code = 0; code < 256 && 2 * code + 1 < color_table.size(); ++code) {
        color_table[2 * code] = u16(code / 32);
        color_table[2 * code + 1] = u16(code % 32);
    }
}

bool video_start_mbee() {
    crtc.frames = 0;
    for (std::size_t pen = 0; pen < pens.pen.size(); ++pen) pens.pen[pen] = u16(Machine->pens[pen]);
    return true;
}

// ---- Memory.

void mbee_videoram_w(Offset offset, u8 data) {
    offset &= RAM_SIZE - 1;
    if (video_ram()[offset] == data) return;
    logerror("mbee videoram [$%04X] <- $%02X\n", offset, data);
    video_ram()[offset] = data;
}

/// With video bank bit 0 the character generator shows here instead.
u8 mbee_videoram_r(Offset offset) {
    offset &= RAM_SIZE - 1;
    if (crtc.video_bank & 1) {
        logerror("mbee pcgram [$%04X] -> $%02X\n", offset, character_generator()[offset]);
        return character_generator()[offset];
    }
    logerror("mbee videoram [$%04X] -> $%02X\n", offset, video_ram()[offset]);
    return video_ram()[offset];
}

/// Latch bit 6 chooses the colour RAM, unless the video bank shows the characters; otherwise the programmable
/// characters, which the screen takes from memory as it draws.
void mbee_pcg_color_w(Offset offset, u8 data) {
    offset &= RAM_SIZE - 1;
    if (!(crtc.video_bank & 1) && crtc.pcg_color_latch & 0x40) {
        if (colour_ram()[offset] == data) return;
        logerror("colorram [$%04X] <- $%02X\n", offset, data);
        colour_ram()[offset] = data;
        return;
    }
    u8& glyph = character_generator()[PROGRAMMABLE + offset];
    if (glyph == data) return;
    logerror("mbee pcgram  [$%04X] <- $%02X\n", offset, data);
    glyph = data;
}

u8 mbee_pcg_color_r(Offset offset) {
    offset &= RAM_SIZE - 1;
    return crtc.pcg_color_latch & 0x40 ? colour_ram()[offset] : character_generator()[PROGRAMMABLE + offset];
}

// ---- Latches.

u8 mbee_pcg_color_latch_r(Offset) {
    logerror("mbee pcg_color_latch_r $%02X\n", crtc.pcg_color_latch);
    return crtc.pcg_color_latch;
}
void mbee_pcg_color_latch_w(Offset, u8 data) {
    logerror("mbee pcg_color_latch_w $%02X\n", data);
    crtc.pcg_color_latch = data;
}
u8 mbee_color_bank_r(Offset) {
    logerror("6545 color_bank_r $%02X\n", crtc.color_bank);
    return crtc.color_bank;
}
void mbee_color_bank_w(Offset, u8 data) {
    logerror("6545 color_bank_w $%02X\n", data);
    crtc.color_bank = data;
}
u8 mbee_video_bank_r(Offset) {
    logerror("6545 video_bank_r $%02X\n", crtc.video_bank);
    return crtc.video_bank;
}
void mbee_video_bank_w(Offset, u8 data) {
    logerror("6545 video_bank_w $%02X\n", data);
    crtc.video_bank = data;
}

// ---- The 6545.

void m6545_index_w(Offset, u8 data) { crtc.index = data & 0x1F; }

u8 m6545_status_r(Offset) {
    const int line = cpu_getscanline();
    u8 data = 0;
    if (line < Machine->visible_area.min_y || line > Machine->visible_area.max_y) data |= 0x20;
    if (crtc.light_pen) data |= 0x40;
    if (crtc.update_strobe) data |= 0x80;
    logerror("6545 status_r $%02X\n", data);
    return data;
}

void m6545_data_w(Offset, u8 data) {
    auto& r = crtc.r;
    const auto change = [](Register which, u8 value, const char* log, bool offsets) {
        if (crtc.r[which] == value) return;
        crtc.r[which] = value;
        logerror(log, value);
        if (offsets) recompute_offsets();
    };
    switch (crtc.index) {
    case HORIZONTAL_TOTAL: change(HORIZONTAL_TOTAL, data, "6545 horizontal total        %d\n", true); break;
    case HORIZONTAL_DISPLAYED: change(HORIZONTAL_DISPLAYED, data, "6545 horizontal displayed    %d\n", false); break;
    case HORIZONTAL_SYNC: change(HORIZONTAL_SYNC, data, "6545 horizontal sync pos     %d\n", true); break;
    case SYNC_WIDTHS:
        r[SYNC_WIDTHS] = data;
        logerror("6545 horizontal length       %d\n", data);
        break;
    case VERTICAL_TOTAL: change(VERTICAL_TOTAL, data, "6545 vertical total          %d\n", true); break;
    case VERTICAL_ADJUST: change(VERTICAL_ADJUST, data, "6545 vertical adjust         %d\n", true); break;
    case VERTICAL_DISPLAYED: change(VERTICAL_DISPLAYED, data, "6545 vertical displayed      %d\n", false); break;
    case VERTICAL_SYNC: change(VERTICAL_SYNC, data, "6545 vertical sync pos       %d\n", true); break;
    case MODE:
        r[MODE] = data;
        logerror("6545 mode_w $%02X\n", data);
        logerror("     interlace          %d\n", data & 3);
        logerror("     addr mode          %d\n", data >> 2 & 1);
        logerror("     refresh RAM        %s\n", data & 0x08 ? "transparent" : "shared");
        logerror("     disp enb, skew     %d\n", data >> 4 & 3);
        logerror("     pin 34             %s\n", data & 0x40 ? "update strobe" : "RA4");
        logerror("     update read mode   %s\n", data & 0x80 ? "interleaved" : "during h/v-blank");
        break;
    case SCAN_LINES: change(SCAN_LINES, data & 0x0F, "6545 scanlines               %d\n", true); break;
    case CURSOR_START:
        if (r[CURSOR_START] != data) logerror("6545 cursor top              %d/$%02X\n", data & 0x1F, data);
        r[CURSOR_START] = data;
        break;
    case CURSOR_END:
        if (r[CURSOR_END] != data) logerror("6545 cursor bottom           %d/$%02X\n", data & 0x1F, data);
        r[CURSOR_END] = data;
        break;
    case START_HIGH: change(START_HIGH, data & 0x3F, "6545 screen address hi       $%02X\n", false); break;
    case START_LOW: change(START_LOW, data, "6545 screen address lo       $%02X\n", false); break;
    case CURSOR_HIGH: change(CURSOR_HIGH, data & 0x3F, "6545 cursor address hi       $%02X\n", false); break;
    case CURSOR_LOW: change(CURSOR_LOW, data, "6545 cursor address lo       $%02X\n", false); break;
    case LIGHT_PEN_HIGH:
    case LIGHT_PEN_LOW: break;
    case UPDATE_HIGH: change(UPDATE_HIGH, data & 0x3F, "6545 transp_hi_w $%02X\n", false); break;
    case UPDATE_LOW: change(UPDATE_LOW, data, "6545 transp_lo_w $%02X\n", false); break;
    case STROBE: update_strobe(); break;
    default: logerror("6545 write unmapped port $%X <- $%02X\n", crtc.index, data); break;
    }
}

u8 m6545_data_r(Offset) {
    auto& r = crtc.r;
    switch (crtc.index) {
    case CURSOR_HIGH:
    case CURSOR_LOW: return r[crtc.index];
    case LIGHT_PEN_HIGH:
    case LIGHT_PEN_LOW: {
        logerror(crtc.index == LIGHT_PEN_HIGH ? "6545 lpen_hi_r $%02X (lpen:%d upd:%d)\n"
                                              : "6545 lpen_lo_r $%02X (lpen:%d upd:%d)\n",
                 r[crtc.index], crtc.light_pen, crtc.update_strobe);
        crtc.light_pen = crtc.update_strobe = false;
        return r[crtc.index];
    }
    case UPDATE_HIGH:
    case UPDATE_LOW:
        logerror(crtc.index == UPDATE_HIGH ? "6545 transp_hi_r $%02X\n" : "6545 transp_lo_r $%02X\n", r[crtc.index]);
        return r[crtc.index];
    case STROBE: update_strobe(); return 0;
    default: logerror("6545 read unmapped port $%X\n", crtc.index); return 0;
    }
}

// ---- The frame.

/// The keyboard is scanned first, ports 0 to 6; then the cells, each drawn straight from the character generator, and
/// the cursor in the cell's ink.
void video_update_mbee(Bitmap& bitmap, const Rect& clip) {
    for (unsigned address = 0; address < 0x380; address += 0x10) key_matrix_test(address);
    ++crtc.frames;

    const auto& r = crtc.r;
    const Rect area = clip & Machine->visible_area;
    if (area.empty()) return;
    const int columns = r[HORIZONTAL_DISPLAYED], rows = r[VERTICAL_DISPLAYED], height = r[SCAN_LINES] + 1;
    const std::span<const u8> glyphs = character_generator();
    const std::span<const u8> codes = video_ram(), colours = colour_ram();
    const unsigned cursor = unsigned(r[CURSOR_HIGH]) << 8 | r[CURSOR_LOW];
    if (columns == 0 || rows == 0) return;
    const int cursor_mode = r[CURSOR_START] >> 5 & 3;
    const bool cursor_on = cursor_mode == 3 || ((cursor_mode == 0 || cursor_mode == 2) && !(crtc.frames & 0x10));
    // Each cell's paper and the ink's difference from it, four dots at a time, and where its glyph's lines are.
    struct Shown {
        u64 paper, change;
        const u8* glyph;
    };
    constexpr u64 FOUR = 0x0001'0001'0001'0001ull;
    const auto draw = [](u16* out, const Shown& cell, u8 dots) {
        const std::array<u64, 2>& lit = DOT_MASKS[dots];
        const std::array<u64, 2> four = {cell.paper ^ (cell.change & lit[0]), cell.paper ^ (cell.change & lit[1])};
        std::memcpy(out, four.data(), sizeof four);
    };
    const int first = crtc.x_offset * CELL_WIDTH, last = (columns + crtc.x_offset) * CELL_WIDTH - 1;
    const bool whole_rows = first >= area.min_x && last <= area.max_x;
    // Cells past the 2 KiB of video RAM take their codes and colours from its start again. As first described their
    // codes came from the colour RAM that follows it, and their colours from past the end of both, where no memory
    // is: a window of up to 65,025 cells would read far beyond the 4 KiB that the two hold.
    std::array<Shown, 256> shown{};
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const std::size_t at = std::size_t(row * columns + column) & (RAM_SIZE - 1);
            const u8 colour = colours[at];
            const u16 paper = pens.pen[colour / 32], ink = pens.pen[colour % 32];
            shown[std::size_t(column)] = {paper * FOUR, u64(paper ^ ink) * FOUR,
                                          &glyphs[std::size_t(codes[at]) * GLYPH_HEIGHT]};
        }
        for (int line = 0; line < GLYPH_HEIGHT; ++line) {
            const int y = row * height + crtc.y_offset + line;
            if (y < area.min_y || y > area.max_y) continue;
            u16* pixels = bitmap.row(y);
            if (whole_rows) {
                u16* out = pixels + first;
                for (int column = 0; column < columns; ++column, out += CELL_WIDTH)
                    draw(out, shown[std::size_t(column)], shown[std::size_t(column)].glyph[line]);
                continue;
            }
            std::array<u16, CELL_WIDTH> dots{};
            for (int column = 0; column < columns; ++column) {
                draw(dots.data(), shown[std::size_t(column)], shown[std::size_t(column)].glyph[line]);
                for (int dot = 0; dot < CELL_WIDTH; ++dot) {
                    const int x = (column + crtc.x_offset) * CELL_WIDTH + dot;
                    if (x >= area.min_x && x <= area.max_x) pixels[x] = dots[std::size_t(dot)];
                }
            }
        }
    }
    // The cursor is at the cell of its address, whose colour byte wraps as the cell's does; it fills its lines, no
    // further than the cell's, in the cell's ink. The pen would be the one numbered by the whole colour byte, which
    // names no pen from 32 on; the ink is that pen for every byte below 32.
    if (!cursor_on || columns == 0 || int(cursor) >= columns * rows) return;
    const u8 colour = colours[cursor & (RAM_SIZE - 1)];
    const u16 ink = pens.pen[colour % 32];
    const int left = (int(cursor) % columns + crtc.x_offset) * CELL_WIDTH;
    const int top = int(cursor) / columns * height + crtc.y_offset;
    const int bottom = std::min({r[CURSOR_END] & 0x1F, int(r[SCAN_LINES]), GLYPH_HEIGHT - 1});
    for (int line = r[CURSOR_START] & 0x1F; line <= bottom; ++line)
        for (int dot = 0; dot < CELL_WIDTH; ++dot)
            if (area.contains(left + dot, top + line)) bitmap.row(top + line)[left + dot] = ink;
}

} // namespace mbee
