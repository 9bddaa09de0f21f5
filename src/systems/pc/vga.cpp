// The EGA and the VGA: four planes of video RAM behind the sequencer and the graphics controller, the attribute
// controller, the CRTC registers and the DAC; and the display that draws every frame from them.
#include "core/memory.h"
#include "core/timer.h"
#include "input/ports.h"
#include "systems/pc/machine.h"
#include "systems/pc/video.h"
#include "video/drawgfx.h"
#include "video/palette.h"
#include "video/screen.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

namespace pc {
namespace {

// Models the card's registers and 256K of memory and draws frames from them. The port handlers
// store into vga; a write to the sequencer or graphics data port also calls update_memory_map,
// which picks how the CPU's accesses reach the planes. vga_choosevideomode reads the registers
// afresh, loads the pens and returns one of three renderers, all of which read the same
// interleaved planes. vga_init has to come first, as it allocates the memory; pc_vga_init then
// installs the handlers. A reset clears vga but leaves board alone.
constexpr u32 PLANE_SIZE = 0x10000, VIDEO_RAM_SIZE = 4 * PLANE_SIZE;
constexpr int WINDOW_A0000 = 1, WINDOW_B0000 = 2, WINDOW_B8000 = 3;

enum Crtc {
    HORIZONTAL_END = 1,
    OVERFLOW = 7,
    PRESET_ROW = 8,
    MAXIMUM_SCAN = 9,
    CURSOR_START,
    CURSOR_END,
    START_HIGH,
    START_LOW,
    CURSOR_HIGH,
    CURSOR_LOW,
    VERTICAL_END = 18,
    OFFSET = 19,
    MODE_CONTROL = 23,
    CRTC_REGISTERS = 25
};
enum Sequencer { CLOCKING = 1, MAP_MASK, CHARACTER_MAP, MEMORY_MODE, SEQUENCER_REGISTERS };
enum Graphics {
    SET_RESET,
    ENABLE_SET_RESET,
    COLOUR_COMPARE,
    DATA_ROTATE,
    READ_MAP,
    GRAPHICS_MODE,
    MISCELLANEOUS,
    COLOUR_DONT_CARE,
    BIT_MASK,
    GRAPHICS_REGISTERS
};
enum Attribute { ATTRIBUTE_MODE = 16, OVERSCAN, PLANE_ENABLE, PANNING, COLOUR_SELECT, ATTRIBUTE_REGISTERS };

struct VgaState {
    std::array<Pen, 16> pens{};
    u8 miscellaneous = 0, feature = 0;
    u8 sequencer_index = 0;
    std::array<u8, SEQUENCER_REGISTERS> sequencer{};
    u8 crtc_index = 0;
    std::array<u8, CRTC_REGISTERS> crtc{};
    u8 graphics_index = 0;
    std::array<u8, GRAPHICS_REGISTERS> graphics{};
    std::array<u8, 4> latches{};
    u8 attribute_index = 0;
    std::array<u8, ATTRIBUTE_REGISTERS> attribute{};
    // The attribute port takes index and data in turn; this tells which comes next, and a read of
    // input status 1 sets it back to the index.
    bool attribute_data_next = false;
    u8 dac_read = 0, dac_write = 0, dac_mask = 0;
    bool dac_reading = false;
    int dac_component = 0;
    std::array<std::array<u8, 3>, 256> dac{};
    bool dac_changed = false;
    int cursor_counter = 0;
    bool cursor_phase = false;
    double status_time = 0;
    bool retrace = false;
    u8 register_3c3 = 0;
};

/// The 256-colour picture as it was last drawn: a line whose pixels and pens are the same is still in the bitmap.
struct ShownLines {
    const Bitmap* bitmap = nullptr; ///< or null, once something else drew there
    u32 blackenings = 0, clearings = 0;
    int width = 0, height = 0;
    std::array<Pen, 256> pens{};
    std::vector<u8> pixels; ///< `width` for each line
};

/// What outlives a reset: the memory, the switches, the memory map that was last applied and the picture.
struct VgaBoard {
    std::vector<u8> ram;
    u8 (*switches)(Offset) = nullptr;
    // No register byte equals -1, so the first update is applied whatever the registers hold.
    int applied_graphics_6 = -1, applied_memory_mode = -1;
    bool ega = false;
    ShownLines shown;
};

VgaState vga;
VgaBoard board;

constexpr auto ROTATED = [] {
    std::array<std::array<u8, 256>, 8> table{};
    for (int count = 0; count < 8; ++count)
        for (int value = 0; value < 256; ++value)
            table[count][value] = u8((value >> count | value << (8 - count)) & 0xFF);
    return table;
}();

// The four planes' bytes for one address lie side by side: plane 2 at address 5 is byte 22.
// Addresses wrap at 64K, and the renderers rely on that when a row runs past the end.
u8& plane(int number, u32 address) { return board.ram[4 * (address & (PLANE_SIZE - 1)) + number]; }

// ---- The three ways in for the CPU.

u8 odd_even_r(Offset a) { return plane(a & 1, a >> 1); }
// Even bytes go to plane 0 and odd ones to plane 1, both at half the address, which is where
// vga_text looks for characters and attributes.
void odd_even_w(Offset a, u8 data) { plane(a & 1, a >> 1) = data; }
u8 chain4_r(Offset a) { return plane(a & 3, a & ~3u); }
// The low two bits pick the plane and are cleared in the address: byte 5 is plane 1 at address 4.
// One address in four is thus used, and vga_gfx_256 steps in fours to match.
void chain4_w(Offset a, u8 data) { plane(a & 3, a & ~3u) = data; }

u8 planar_r(Offset a) {
    // A read fills all four latches whichever read mode is set; planar_w merges with them later,
    // so a program reads an address before it writes part of a byte there.
    for (int p = 0; p < 4; ++p) vga.latches[p] = plane(p, a);
    if (!(vga.graphics[GRAPHICS_MODE] & 0x08)) return vga.latches[vga.graphics[READ_MAP] & 3];
    const int compare = vga.graphics[COLOUR_COMPARE] & 0x0F & ~vga.graphics[COLOUR_DONT_CARE];
    u8 result = 0;
    for (int k = 0; k < 8; ++k) {
        int colour = 0;
        for (int p = 0; p < 4; ++p) colour |= (vga.latches[p] >> (7 - k) & 1) << p;
        if (colour == compare) result |= u8(0x80 >> k);
    }
    return result;
}

/// The rotation turns the processor's byte before it meets the set/reset, the logic and the bit mask, in write modes
/// 0 and 3. Turning the byte that the mask has already merged with the latch instead would move the latch's bits that
/// the mask keeps: with a mask of 0xF0 and a rotation of 1, a pixel that the mask leaves alone would take its
/// neighbour's colour, and the rightmost four would change though the mask keeps them.
void planar_w(Offset a, u8 data) {
    const auto& g = vga.graphics;
    const int mode = g[GRAPHICS_MODE] & 3, logic = g[DATA_ROTATE] >> 3 & 3;
    const u8 rotated = ROTATED[g[DATA_ROTATE] & 7][data];
    for (int p = 0; p < 4; ++p) {
        if (!(vga.sequencer[MAP_MASK] & 1 << p)) continue;
        const u8 latch = vga.latches[p];
        const u8 set_reset = g[SET_RESET] & 1 << p ? 0xFF : 0x00;
        // Mode 1 ignores the CPU's data and stores the latches, so one read and one write copy
        // eight pixels in four planes.
        if (mode == 1) {
            plane(p, a) = latch;
            continue;
        }
        // Mode 0 takes the rotated byte, or all ones or zeros where set/reset is enabled for the
        // plane; mode 2 spreads data bit p over plane p, so 0x05 fills planes 0 and 2; mode 3 uses
        // set/reset in all planes.
        const u8 value = mode == 0   ? (g[ENABLE_SET_RESET] & 1 << p ? set_reset : rotated)
                         : mode == 2 ? u8(data & 1 << p ? 0xFF : 0x00)
                                     : set_reset;
        const u8 mask = mode == 3 ? u8(rotated & g[BIT_MASK]) : g[BIT_MASK];
        const u8 combined = logic == 0   ? value
                            : logic == 1 ? value & latch
                            : logic == 2 ? value | latch
                                         : value ^ latch;
        // Bits outside the mask come from the latch, not from memory: combined 0xFF, latch 0x3C
        // and mask 0xF0 store 0xFC.
        plane(p, a) = u8((combined & mask) | (latch & ~mask));
    }
}

void update_memory_map() {
    const u8 graphics_6 = vga.graphics[MISCELLANEOUS], memory_mode = vga.sequencer[MEMORY_MODE];
    // This runs after each write to the sequencer or graphics data port, though just two of the
    // registers matter to the map.
    if (graphics_6 == board.applied_graphics_6 && memory_mode == board.applied_memory_mode) return;
    board.applied_graphics_6 = graphics_6;
    board.applied_memory_mode = memory_mode;

    Reader<u8> reader = odd_even_r;
    Writer<u8> writer = odd_even_w;
    if (memory_mode & 0x08) {
        reader = chain4_r, writer = chain4_w;
    } else if (memory_mode & 0x04) {
        reader = planar_r, writer = planar_w;
    }
    const int window = graphics_6 >> 2 & 3;
    if (window == 0) {
        // The bare interleaved bytes, for programs that do their own planes.
        for (const auto& [bank, start] :
             {std::pair{WINDOW_A0000, 0u}, {WINDOW_B0000, 0x10000u}, {WINDOW_B8000, 0x18000u}}) {
            // The starts are the windows' distances from 0xA0000, so the three banks show the
            // first 128K of the interleaved bytes as one run, and the functions chosen above are
            // not used.
            cpu_setbank(bank, board.ram, start);
            memory_set_bankhandler_r(bank, 0, bank_handler(bank));
            memory_set_bankhandler_w(bank, 0, bank_handler(bank));
        }
        return;
    }
    for (const int bank : {WINDOW_A0000, WINDOW_B0000, WINDOW_B8000}) {
        // The bank numbers equal the values of the register's window field, so they can't be
        // renumbered; the windows not chosen get the NOP handlers.
        const bool chosen = bank == window;
        memory_set_bankhandler_r(bank, 0, chosen ? reader : Reader<u8>(HANDLER_NOP));
        memory_set_bankhandler_w(bank, 0, chosen ? writer : Writer<u8>(HANDLER_NOP));
    }
}

// ---- Ports.

u8 input_status_1() {
    vga.attribute_data_next = false;
    const double now = timer_get_time();
    u8 value = 0;
    // timer_retrace starts a retrace 60 times a second. Polls outside one move status_time, so the
    // retrace ends at the first poll more than 0.3 ms after the last of those. A poll that comes
    // over 15 ms after the one before starts a retrace itself, seen by the next poll.
    if (vga.retrace) {
        value = 0x09;
        if (now - vga.status_time > 0.0003) vga.retrace = false;
    } else {
        if (now - vga.status_time > 0.015) vga.retrace = true;
        vga.status_time = now;
    }
    const u8 overscan = vga.attribute[OVERSCAN];
    const auto bit = [&](int n) { return overscan >> n & 1; };
    // Plane-enable bits 4 and 5 choose which two overscan bits appear as status bits 4 and 5: 0
    // and 2, 4 and 5, 1 and 3, or 6 and 7.
    switch (vga.attribute[PLANE_ENABLE] & 0x30) {
    case 0x00: value |= u8(bit(0) << 4 | bit(2) << 5); break;
    case 0x10: value |= u8(overscan & 0x30); break;
    case 0x20: value |= u8(bit(1) << 4 | bit(3) << 5); break;
    default: value |= u8(overscan >> 2 & 0x30); break;
    }
    return value;
}

u8 crtc_block_r(Offset offset) {
    switch (offset) {
    case 4: return vga.crtc_index;
    case 5: return vga.crtc_index < CRTC_REGISTERS ? vga.crtc[vga.crtc_index] : 0xFF;
    case 10: return input_status_1();
    case 15: return 0x80;
    default: return 0xFF;
    }
}

void crtc_block_w(Offset offset, u8 data) {
    if (offset == 4) vga.crtc_index = data;
    if (offset == 5 && vga.crtc_index < CRTC_REGISTERS) vga.crtc[vga.crtc_index] = data;
    if (offset == 10) vga.feature = data;
}

bool crtc_at_3d0() { return vga.miscellaneous & 0x01; }

u8 input_status_0() {
    static constexpr u8 SENSED[4] = {8, 4, 2, 1};
    // Two bits of the miscellaneous register pick one of four switches, highest first, and it
    // shows on bit 4: with 0x08 written, switch mask 2 is tested.
    return board.switches(0) & SENSED[vga.miscellaneous >> 2 & 3] ? 0x10 : 0x00;
}

void timer_retrace(int) { vga.retrace = true; }

// ---- The display.

/// V: the vertical display end.
int displayed_lines() {
    const auto& c = vga.crtc;
    // Ten bits, the upper two from OVERFLOW bits 1 and 6: VERTICAL_END 0x8F with OVERFLOW 0x1F is
    // 0x18F, so 400 lines.
    return (c[VERTICAL_END] | (c[OVERFLOW] >> 1 & 1) << 8 | (c[OVERFLOW] >> 6 & 1) << 9) + 1;
}

// The doubling bit or a row height above one halves the lines, once even if both are set: 400
// lines with MAXIMUM_SCAN 0x41 give 200.
int graphics_lines() { return vga.crtc[MAXIMUM_SCAN] & 0x9F ? displayed_lines() / 2 : displayed_lines(); }

u32 start_address() { return u32(vga.crtc[START_HIGH]) << 8 | vga.crtc[START_LOW]; }

void vga_text(Bitmap& bitmap, Crtc6845Chip*) {
    const auto& c = vga.crtc;
    const int width = vga.sequencer[CLOCKING] & 1 ? 8 : 9, height = (c[MAXIMUM_SCAN] & 0x1F) + 1;
    const int limit = std::min(c[MAXIMUM_SCAN] & 0x80 ? displayed_lines() / 2 : displayed_lines(), bitmap.height());
    const bool cursor_enabled = (c[CURSOR_START] & 0x60) != 0x20;
    // Counts drawn frames and not time, so an enabled cursor turns on or off every 16 calls.
    if (cursor_enabled && ++vga.cursor_counter > 15) {
        vga.cursor_counter = 0;
        vga.cursor_phase = !vga.cursor_phase;
    }
    const u32 cursor = u32(c[CURSOR_HIGH]) << 8 | c[CURSOR_LOW], font = (vga.sequencer[CHARACTER_MAP] & 3) * 0x800u;
    const bool line_graphics = vga.attribute[ATTRIBUTE_MODE] & 0x04;
    std::vector<u8> line(std::size_t(c[HORIZONTAL_END] + 1) * width);
    u32 row = start_address();
    for (int y = -(c[PRESET_ROW] & 0x0F); y < limit; y += height, row += 2u * c[OFFSET]) {
        for (int r = std::max(0, -y); r < height && y + r < limit; ++r) {
            for (int column = 0; column <= c[HORIZONTAL_END]; ++column) {
                const u32 q = row + column;
                const u8 character = plane(0, q), attribute = plane(1, q);
                const u8 dots = plane(2, font + character * 32u + r);
                const u8 foreground = attribute & 0x0F, background = attribute >> 4;
                const bool cursor_line = cursor_enabled && vga.cursor_phase && q == cursor &&
                                         r >= (c[CURSOR_START] & 0x1F) && r <= c[CURSOR_END];
                u8* cell = &line[std::size_t(column) * width];
                for (int n = 0; n < 8; ++n) cell[n] = cursor_line || dots & 0x80 >> n ? foreground : background;
                if (width == 9) {
                    // The ninth dot is background, except that characters 0xC0 to 0xDF may repeat
                    // the eighth so that horizontal lines join.
                    const bool joins = character >= 0xC0 && character <= 0xDF && line_graphics && dots & 1;
                    cell[8] = cursor_line || joins ? foreground : background;
                }
            }
            draw_scanline8(bitmap, 0, y + r, line, vga.pens);
        }
    }
}

void vga_gfx_16(Bitmap& bitmap, Crtc6845Chip*) {
    const auto& c = vga.crtc;
    const int height = (c[MAXIMUM_SCAN] & 0x1F) + 1, limit = std::min(graphics_lines(), bitmap.height());
    const int groups = c[HORIZONTAL_END] + 1;
    std::vector<u8> line(std::size_t(groups) * 8);
    u32 address = start_address();
    // A row of pixels is decoded once and drawn height times. OFFSET 40 moves 80 addresses on, 640
    // pixels at eight an address; the mask wraps within the 64K planes.
    for (int y = 0; y < limit; y += height, address = (address + 2u * c[OFFSET]) & 0xFFFF) {
        for (int g = 0; g < groups; ++g) {
            const u32 at = address + g;
            const u8 planes[4] = {plane(0, at), plane(1, at), plane(2, at), plane(3, at)};
            // The leftmost pixel is bit 7 of the four bytes, and plane k gives bit k of its
            // colour.
            for (int n = 0; n < 8; ++n) {
                int colour = 0;
                for (int k = 0; k < 4; ++k) colour |= (planes[k] >> (7 - n) & 1) << k;
                line[std::size_t(g) * 8 + n] = u8(colour);
            }
        }
        for (int repeat = 0; repeat < height && y + repeat < limit; ++repeat)
            draw_scanline8(bitmap, 0, y + repeat, line, vga.pens);
    }
}

void vga_gfx_256(Bitmap& bitmap, Crtc6845Chip*) {
    const auto& c = vga.crtc;
    const int limit = std::min(graphics_lines(), bitmap.height()), groups = (c[HORIZONTAL_END] + 1) >> 1;
    const std::size_t width = std::size_t(groups) * 8;
    const std::span<const Pen> pens = Machine->pens.first(256);
    // Programs mostly change a few lines of a frame, and drawing a line costs far more than gathering it.
    ShownLines& shown = board.shown;
    const ShownLines now = {.bitmap = &bitmap,
                            .blackenings = screen_blackenings(),
                            .clearings = pc_video_clearings(),
                            .width = int(width),
                            .height = limit};
    // The user interface draws over the bitmap, and a few frames after it last did, everything is drawn again.
    const bool fresh = ui_dirty != 0 || shown.bitmap != now.bitmap || shown.blackenings != now.blackenings ||
                       shown.clearings != now.clearings || shown.width != now.width || shown.height != now.height ||
                       !std::ranges::equal(pens, shown.pens);
    if (fresh) {
        shown = now;
        std::ranges::copy(pens, shown.pens.begin());
        shown.pixels.resize(width * std::max(limit, 0));
    }
    std::vector<u8> line(width);
    u32 address = start_address();
    for (int y = 0; y < limit; ++y, address = (address + 8u * c[OFFSET]) & 0xFFFF) {
        // The four pixels at an address are its bytes of the four planes, which lie side by side; a line that does
        // not wrap at the end of the planes is read in one walk.
        if (address + 8u * groups <= PLANE_SIZE) {
            // Going on four addresses is 16 bytes of RAM, of which the first four are the pixels,
            // as chain4_w lays them out.
            const u8* quads = &plane(0, address);
#pragma GCC unroll 8
            for (std::size_t quad = 0; quad < width / 4; ++quad) std::memcpy(&line[4 * quad], quads + 16 * quad, 4);
        } else {
            for (int quad = 0; quad < 2 * groups; ++quad)
                std::memcpy(&line[std::size_t(quad) * 4], &plane(0, address + 4u * quad), 4);
        }
        u8* drawn = &shown.pixels[width * y];
        // An unchanged line is left in the bitmap, which holds as long as whatever else draws
        // there clears shown.bitmap or shows up in the comparison above.
        if (!fresh && std::memcmp(drawn, line.data(), width) == 0) continue;
        std::memcpy(drawn, line.data(), width);
        draw_scanline8(bitmap, 0, y, line, pens);
    }
}

/// The EGA's attribute registers name one of its 64 colours in their low six bits.
void load_attribute_pens() {
    const auto& a = vga.attribute;
    for (int i = 0; i < 16; ++i) {
        // The VGA widens this to eight bits by COLOUR_SELECT. With mode bit 7 set it gives the
        // upper four: 2 and 0x35 make 0x25. Otherwise it gives the upper two: 4 and 0x35 make
        // 0x75.
        int colour = a[i] & 0x3F;
        if (!board.ega)
            colour = a[ATTRIBUTE_MODE] & 0x80 ? (a[COLOUR_SELECT] & 0x0F) * 16 + (a[i] & 0x0F)
                                              : (a[COLOUR_SELECT] & 0x0C) * 16 + (a[i] & 0x3F);
        vga.pens[i] = palette_get_pen(u32(colour));
    }
}

PcVideoRenderer vga_choosevideomode(int& width, int& height, Crtc6845Chip*) {
    const auto& c = vga.crtc;
    if (!(c[MODE_CONTROL] & 0x80)) return nullptr;
    // Programs load the DAC byte by byte, so the palette is set here once for all their writes.
    // The exchange clears the flag; while the CRTC is off, the return above leaves it pending.
    if (!board.ega && std::exchange(vga.dac_changed, false)) {
        // Six bits a component.
        for (int n = 0; n < 256; ++n) {
            const auto& entry = vga.dac[n];
            palette_set_color(u32(n), u8((entry[0] & 0x3F) * 4), u8((entry[1] & 0x3F) * 4), u8((entry[2] & 0x3F) * 4));
        }
    }
    load_attribute_pens();
    if (!(vga.graphics[MISCELLANEOUS] & 0x01)) {
        height = c[MAXIMUM_SCAN] & 0x80 ? displayed_lines() / 2 : displayed_lines();
        width = (c[HORIZONTAL_END] + 1) * (vga.sequencer[CLOCKING] & 1 ? 8 : 9);
        // Text overwrites the bitmap, so the lines kept for vga_gfx_256 no longer describe it; the
        // 16-colour path does the same.
        board.shown.bitmap = nullptr;
        return vga_text;
    }
    height = graphics_lines();
    if (!board.ega && vga.graphics[GRAPHICS_MODE] & 0x40) {
        width = ((c[HORIZONTAL_END] + 1) >> 1) * 8;
        return vga_gfx_256;
    }
    width = (c[HORIZONTAL_END] + 1) * 8;
    board.shown.bitmap = nullptr;
    return vga_gfx_16;
}

void vga_palette_init(std::span<u16> colortable, std::span<const u8>) {
    for (u32 n = 0; n < 256; ++n) palette_set_color(n, 0, 0, 0);
    for (int attribute = 0; attribute < 128; ++attribute) {
        colortable[2 * attribute] = u16(attribute >> 4);
        colortable[2 * attribute + 1] = u16(attribute & 15);
    }
}

/// Each of red, green and blue gives 168, intensity adds 84, and colour 6 is brown; bits 3 and 5 do nothing.
constexpr Rgb ega_colour(int i) {
    const int bright = i & 0x10 ? 84 : 0;
    const auto component = [&](int bit) { return i & bit ? 168 + bright : bright; };
    int green = component(2);
    // Only the dark colour 6 changes: 0x06 gives 168, 84, 0 and 0x16 gives 252, 252, 84.
    if ((i & 7) == 6 && !(i & 0x10)) green = 84;
    return make_rgb(u8(component(4)), u8(green), u8(component(1)));
}

void ega_palette_init(std::span<u16> colortable, std::span<const u8> prom) {
    vga_palette_init(colortable, prom);
    for (int i = 0; i < 64; ++i) palette_set_color(u32(i), ega_colour(i));
}

bool video_start_vga() {
    board.shown = {};
    timer_pulse(time_in_hz(60), 0, timer_retrace);
    pc_video_start(nullptr, vga_choosevideomode, 0);
    return true;
}

} // namespace

void vga_init(u8 (*switches)(Offset), bool ega) {
    board = {.ram = std::vector<u8>(VIDEO_RAM_SIZE), .switches = switches, .ega = ega};
    vga_reset();
}

void vga_reset() {
    vga = {};
    // Window field 3: after a reset the CPU reaches planes 0 and 1 by even and odd bytes at
    // 0xB8000.
    vga.graphics[MISCELLANEOUS] = 0x0C;
    update_memory_map();
}

// The two blocks hold the same registers, and bit 0 of the miscellaneous register decides which
// one answers; the other reads 0xFF and drops writes.
u8 vga_port_03b0_r(Offset offset) { return crtc_at_3d0() ? 0xFF : crtc_block_r(offset); }
void vga_port_03b0_w(Offset offset, u8 data) {
    if (!crtc_at_3d0()) crtc_block_w(offset, data);
}
u8 vga_port_03d0_r(Offset offset) { return crtc_at_3d0() ? crtc_block_r(offset) : 0xFF; }
void vga_port_03d0_w(Offset offset, u8 data) {
    if (crtc_at_3d0()) crtc_block_w(offset, data);
}

void vga_port_03c0_w(Offset offset, u8 data) {
    switch (offset) {
    case 0:
        if (vga.attribute_data_next) {
            const int index = vga.attribute_index & 0x1F;
            if (index < ATTRIBUTE_REGISTERS) vga.attribute[index] = data;
        } else {
            vga.attribute_index = data;
        }
        vga.attribute_data_next = !vga.attribute_data_next;
        break;
    case 2: vga.miscellaneous = data; break;
    case 3: vga.register_3c3 = data; break;
    case 4: vga.sequencer_index = data; break;
    case 5:
        if (vga.sequencer_index < SEQUENCER_REGISTERS) vga.sequencer[vga.sequencer_index] = data;
        update_memory_map();
        // Writing sequencer register 0 restarts the time that input_status_1 measures from.
        if (vga.sequencer_index == 0) vga.status_time = timer_get_time();
        break;
    case 6: vga.dac_mask = data; break;
    case 7: vga.dac_read = data, vga.dac_component = 0, vga.dac_reading = true; break;
    case 8: vga.dac_write = data, vga.dac_component = 0, vga.dac_reading = false; break;
    case 9:
        // Data written after a read index was set is dropped. Otherwise three writes fill red,
        // green and blue, then the entry moves on, and 255 is followed by 0.
        if (vga.dac_reading) break;
        vga.dac[vga.dac_write][vga.dac_component] = data;
        vga.dac_changed = true;
        if (++vga.dac_component == 3) vga.dac_component = 0, ++vga.dac_write;
        break;
    case 14: vga.graphics_index = data; break;
    case 15:
        if (vga.graphics_index < GRAPHICS_REGISTERS) vga.graphics[vga.graphics_index] = data;
        update_memory_map();
        break;
    default: break;
    }
}

u8 vga_port_03c0_r(Offset offset) {
    switch (offset) {
    case 1: {
        if (!vga.attribute_data_next) return vga.attribute_index;
        const int index = vga.attribute_index & 0x1F;
        return index < ATTRIBUTE_REGISTERS ? vga.attribute[index] : 0xFF;
    }
    case 2: return input_status_0();
    case 3: return vga.register_3c3;
    case 4: return vga.sequencer_index;
    case 5: return vga.sequencer_index < SEQUENCER_REGISTERS ? vga.sequencer[vga.sequencer_index] : 0xFF;
    case 6: return vga.dac_mask;
    case 7: return vga.dac_reading ? 0 : 3;
    case 8: return vga.dac_write;
    case 9: {
        // Reads count through the entry as the writes do, with an entry number of their own but
        // the same component counter, which setting either index clears.
        if (!vga.dac_reading) return 0xFF;
        const u8 data = vga.dac[vga.dac_read][vga.dac_component];
        if (++vga.dac_component == 3) vga.dac_component = 0, ++vga.dac_read;
        return data;
    }
    case 10: return vga.feature;
    case 12: return vga.miscellaneous;
    case 14: return vga.graphics_index;
    case 15: return vga.graphics_index < GRAPHICS_REGISTERS ? vga.graphics[vga.graphics_index] : 0xFF;
    default: return 0xFF;
    }
}

u8 paradise_ega_03c0_r(Offset offset) {
    u8 data = vga_port_03c0_r(offset);
    if (offset != 2) return data;
    const u8 switches = board.switches(0);
    // The feature bits choose which pair of switches shows on bits 5 and 6: with 2, switches 0xC0
    // give 0x60, and with 1, 0x30 gives the same.
    if ((vga.feature & 3) == 2) data = u8((data & ~0x60) | (switches >> 1 & 0x60));
    if ((vga.feature & 3) == 1) data = u8((data & ~0x60) | (switches & 0x30) << 1);
    return data;
}

void construct_pcvideo_vga(MachineDescription& machine) {
    machine.palette_init = vga_palette_init;
    machine.video_start = video_start_vga;
    machine.video_flags = 0;
    machine.set_screen(720, 480);
    machine.palette_size = 256;
    machine.color_table_len = 512;
    machine.video_update = video_update_pc_video;
}

void construct_pcvideo_pc1640(MachineDescription& machine) {
    construct_pcvideo_vga(machine);
    // These replace what the VGA's construction set, so they follow it; 64 colours are what the
    // six bits of an attribute register can name.
    machine.palette_init = ega_palette_init;
    machine.set_screen(720, 350);
    machine.palette_size = 64;
}

void pc_vga_init() {
    // The windows go through banks, so update_memory_map can swap the functions behind them
    // without touching these installs.
    for (const auto& [bank, start, end] : {std::tuple{WINDOW_A0000, 0xA0000u, 0xAFFFFu},
                                           {WINDOW_B0000, 0xB0000u, 0xB7FFFu},
                                           {WINDOW_B8000, 0xB8000u, 0xBFFFFu}}) {
        install_mem_read_handler(0, start, end, bank_handler(bank));
        install_mem_write_handler(0, start, end, bank_handler(bank));
    }
    install_mem_read_handler(0, 0xC0000, 0xC7FFF, HANDLER_ROM);
    install_port_read_handler(0, 0x3B0, 0x3BF, vga_port_03b0_r);
    install_port_write_handler(0, 0x3B0, 0x3BF, vga_port_03b0_w);
    install_port_read_handler(0, 0x3C0, 0x3CF, vga_port_03c0_r);
    install_port_write_handler(0, 0x3C0, 0x3CF, vga_port_03c0_w);
    install_port_read_handler(0, 0x3D0, 0x3DF, vga_port_03d0_r);
    install_port_write_handler(0, 0x3D0, 0x3DF, vga_port_03d0_w);
    // The banks come up on the video RAM only once the map is applied again.
    board.applied_graphics_6 = board.applied_memory_mode = -1;
    update_memory_map();
}

} // namespace pc
