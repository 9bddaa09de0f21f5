// The video of the EURO PC and of the PC20/PC200 family: one 6845 and 64 KB at 0xB0000, which behave as the colour
// adapter, as the monochrome one or as nothing, with character sets of their own.
#include "core/machine.h"
#include "core/regions.h"
#include "input/ports.h"
#include "systems/pc/machine.h"
#include "systems/pc/video.h"
#include "video/generic.h"
#include "video/gfx.h"

namespace pc {
namespace {

// Switches one 6845 and one 64 KB block of memory between the colour adapter's code, the
// monochrome adapter's code and neither. `aga.mode` is the switch: the cursor, the choice of
// renderer, the timer and the pc_aga_ port handlers look at it and pass the call on or answer as
// an empty bus. Set-up takes two steps, pc_aga_init for the memory and patterns and
// video_start_pc_aga for the chip, which ends in colour mode. The pc200_ handlers add registers
// through which a program changes the mode itself.
constexpr u32 VIDEO_RAM_SIZE = 0x10000, CGA_WINDOW = 0x8000, PATTERNS = 0x8000;
// Lengths of the two parts of the colour table. Colour: 256 text codes of 2 pens, 16 of 2 and 96
// of 4, so 512 + 32 + 384 = 928. Monochrome: 256 of 2 and one more of 2, so 514.
constexpr u32 CGA_CODES = 928, MDA_CODES = 514;
// Positions in the decode lists below: entries 0 to 5 are the colour adapter's, 6 to 9 the
// monochrome text sets and 10 its graphics. Both lists must keep this order.
enum GfxSets { MDA_TEXT_SETS = 6, MDA_GRAPHICS_SET = 10 };

// The mode in force and the registers that the pc200_ handlers emulate. register_3de is the last
// byte written there, kept to tell whether the mode bits change.
struct Aga {
    AgaMode mode = AGA_OFF;
    u8 mode_latch = 0;
    u8 status = 0;
    u8 register_3de = 0;
};
Aga aga;

// Null until video_start_pc_aga has created the chip; pc_aga_set_mode checks for that before it
// touches the clock.
Crtc6845Chip* aga_crtc = nullptr;

// ---- Characters: 16 bytes a character, bit 7 leftmost.

template <bool repeat_8_rows>
constexpr GfxDecodeLayout cga_charlayout = {
    .width = 8,
    .height = 16,
    .element_count = 256,
    .planes = 1,
    .x_offsets = gfx_steps(1),
    .y_offsets = tabulate<u32, MAX_GFX_SIZE>([](int row) { return u32((repeat_8_rows ? row % 8 : row % 16) * 8); }),
    .element_increment = 16 * 8,
};

/// The ninth column repeats the eighth; rows 16 to 31 repeat the first sixteen.
constexpr GfxDecodeLayout aga_mda_charlayout = {
    .width = 9,
    .height = 32,
    .element_count = 256,
    .planes = 1,
    .x_offsets = {0, 1, 2, 3, 4, 5, 6, 7, 7},
    .y_offsets = tabulate<u32, MAX_GFX_SIZE>([](int row) { return u32(row % 16 * 8); }),
    .element_increment = 16 * 8,
};

constexpr GfxDecodeLayout one_bit = gfx_byte_characters(1, 256);

// One font for each adapter, so its entry is repeated four times. The repeats keep the later sets
// at the same positions as in the list with four real banks. The colour font fills 256 * 16 =
// 0x1000 bytes, and the monochrome one follows.
constexpr GfxDecodeEntry europc_gfxdecodeinfo[] = {
    {REGION_GFX1, 0x0000, &cga_charlayout<false>, 0, 256},
    {REGION_GFX1, 0x0000, &cga_charlayout<false>, 0, 256},
    {REGION_GFX1, 0x0000, &cga_charlayout<false>, 0, 256},
    {REGION_GFX1, 0x0000, &cga_charlayout<false>, 0, 256},
    {REGION_GFX1, PATTERNS, &one_bit, 512, 16},
    {REGION_GFX1, PATTERNS, &two_bit_pixels, 544, 96},
    {REGION_GFX1, 0x1000, &aga_mda_charlayout, CGA_CODES, 256},
    {REGION_GFX1, 0x1000, &aga_mda_charlayout, CGA_CODES, 256},
    {REGION_GFX1, 0x1000, &aga_mda_charlayout, CGA_CODES, 256},
    {REGION_GFX1, 0x1000, &aga_mda_charlayout, CGA_CODES, 256},
    {REGION_GFX1, PATTERNS, &one_bit, CGA_CODES + 512, 1},
};

/// Four banks of 8 KB, each the monochrome font and then the colour one; input port 20 picks the bank.
constexpr GfxDecodeEntry aga_gfxdecodeinfo[] = {
    {REGION_GFX1, 0x1000, &cga_charlayout<true>, 0, 256},
    {REGION_GFX1, 0x3000, &cga_charlayout<true>, 0, 256},
    {REGION_GFX1, 0x5000, &cga_charlayout<true>, 0, 256},
    {REGION_GFX1, 0x7000, &cga_charlayout<true>, 0, 256},
    {REGION_GFX1, PATTERNS, &one_bit, 512, 16},
    {REGION_GFX1, PATTERNS, &two_bit_pixels, 544, 96},
    {REGION_GFX1, 0x0000, &aga_mda_charlayout, CGA_CODES, 256},
    {REGION_GFX1, 0x2000, &aga_mda_charlayout, CGA_CODES, 256},
    {REGION_GFX1, 0x4000, &aga_mda_charlayout, CGA_CODES, 256},
    {REGION_GFX1, 0x6000, &aga_mda_charlayout, CGA_CODES, 256},
    {REGION_GFX1, PATTERNS, &one_bit, CGA_CODES + 512, 1},
};

// The table must hold at least 928 + 514 = 1442 entries, as construct_aga asks for, or the two
// slices would run past its end. The split at 928 matches the colour base of the monochrome sets
// in the decode lists.
void palette_init_pc_aga(std::span<u16> colortable, std::span<const u8>) {
    palette_set_colors(0, cga_palette);
    fill_cga_colortable(colortable.first(CGA_CODES));
    fill_mda_colortable(colortable.subspan(CGA_CODES, MDA_CODES));
}

void pc_aga_cursor(const Crtc6845Cursor& cursor) {
    if (aga.mode == AGA_CGA) pc_cga_cursor(cursor);
    if (aga.mode == AGA_MDA) pc_mda_cursor(cursor);
}

// With the adapter off there is no renderer, and null says so to the caller.
PcVideoRenderer pc_aga_choosevideomode(int& width, int& height, Crtc6845Chip* crtc) {
    switch (aga.mode) {
    case AGA_CGA: return pc_cga_choosevideomode(width, height, crtc);
    case AGA_MDA: return pc_mda_choosevideomode(width, height, crtc);
    default: return nullptr;
    }
}

// This clock lasts only until video_start_pc_aga selects the colour mode, which sets 10 MHz.
constexpr Crtc6845Config pc_aga_crtc_config = {.clock_hz = 14'318'180, .cursor_callback = pc_aga_cursor};

/// The whole 64 KB is marked, so that both behaviours redraw what changed.
bool video_start_pc_aga() {
    aga = {};
    aga_crtc = pc_video_start(&pc_aga_crtc_config, pc_aga_choosevideomode, VIDEO_RAM_SIZE);
    if (!aga_crtc) return false;
    pc_cga_attach(aga_crtc);
    // Both adapters are attached to the same chip at start-up, so a later change of mode needs no
    // new set-up.
    pc_mda_attach(aga_crtc, MDA_TEXT_SETS, 3, MDA_GRAPHICS_SET);
    // Must follow the assignment of aga_crtc, or the chip's clock would not be set. It also moves
    // the mode on from AGA_OFF, where the reset above left it.
    pc_aga_set_mode(AGA_CGA);
    return true;
}

void construct_aga(MachineDescription& machine, std::span<const GfxDecodeEntry> decode, int width) {
    machine.gfx_decode_list = decode;
    machine.palette_init = palette_init_pc_aga;
    machine.video_start = video_start_pc_aga;
    machine.video_flags = 0;
    machine.set_screen(width, 350);
    machine.palette_size = 32;
    machine.color_table_len = CGA_CODES + MDA_CODES;
    machine.video_update = video_update_pc_video;
}

/// The offset in the adapter's memory that the CPU reaches at 0xB0000 + `offset`, or none.
std::optional<Offset> aga_place(Offset offset, AgaMode mode) {
    // The monochrome adapter sees the block from 0xB0000 unshifted. In the other modes the lower
    // 32 KB have no place and the rest moves down: CPU address 0xB8010 is offset 0x8010 and
    // becomes 0x10.
    if (mode == AGA_MDA) return offset;
    if (offset < CGA_WINDOW) return std::nullopt;
    return offset - CGA_WINDOW;
}

} // namespace

void construct_pcvideo_europc(MachineDescription& machine) { construct_aga(machine, europc_gfxdecodeinfo, 720); }
void construct_pcvideo_pc200(MachineDescription& machine) { construct_aga(machine, aga_gfxdecodeinfo, 640); }

void pc_aga_init() {
    write_pattern_table(PATTERNS);
    // A view of the CPU's own memory, not a copy. In colour mode a byte written at 0xB8000 is
    // stored at the start of this view, so accesses must go through the handlers to find it again.
    videoram = memory_region(REGION_CPU1).subspan(0xB0000, VIDEO_RAM_SIZE);
    videoram_size = VIDEO_RAM_SIZE;
}

// Changes the mode without clearing memory or registers. Turning the adapter off leaves the clock
// as it was.
void pc_aga_set_mode(AgaMode mode) {
    aga.mode = mode;
    if (mode != AGA_OFF && aga_crtc) crtc6845_set_clock(aga_crtc, 10'000'000);
}

AgaMode pc_aga_mode() { return aga.mode; }

void pc_aga_timer() {
    if (aga.mode == AGA_CGA) pc_cga_timer();
    if (aga.mode == AGA_MDA) pc_mda_timer();
}

// Outside monochrome mode these ports read 0xFF and ignore writes; the colour pair below does the
// same outside colour mode.
u8 pc_aga_mda_r(Offset offset) { return aga.mode == AGA_MDA ? pc_MDA_r(offset) : 0xFF; }
void pc_aga_mda_w(Offset offset, u8 data) {
    if (aga.mode == AGA_MDA) pc_MDA_w(offset, data);
}
u8 pc_aga_cga_r(Offset offset) { return aga.mode == AGA_CGA ? pc_CGA_r(offset) : 0xFF; }
void pc_aga_cga_w(Offset offset, u8 data) {
    if (aga.mode == AGA_CGA) pc_CGA_w(offset, data);
}

// The off test has to come first, because aga_place would treat AGA_OFF like colour mode.
u8 pc_aga_videoram_r(Offset offset) {
    if (aga.mode == AGA_OFF) return 0;
    const std::optional<Offset> place = aga_place(offset, aga.mode);
    return place ? videoram[*place] : 0;
}

void pc_aga_videoram_w(Offset offset, u8 data) {
    if (aga.mode == AGA_OFF) return;
    if (const std::optional<Offset> place = aga_place(offset, aga.mode)) pc_video_videoram_w(*place, data);
}

// Has no test for AGA_OFF, so with the adapter off memory is reached as in colour mode, from
// 0xB8000 up.
u8 pc200_videoram_r(Offset offset) {
    const std::optional<Offset> place = aga_place(offset, aga.mode);
    return place ? videoram[*place] : 0;
}

void pc200_videoram_w(Offset offset, u8 data) {
    if (const std::optional<Offset> place = aga_place(offset, aga.mode)) pc_video_videoram_w(*place, data);
}

// Offsets count from 0x3D0. Writes to 4 and 8 leave a mark in the status and still go on to the
// colour adapter; 14 is handled here alone.
void pc200_cga_w(Offset offset, u8 data) {
    switch (offset) {
    case 4: aga.status |= 0x20; break;
    case 8:
        aga.mode_latch = data;
        aga.status |= 0x80;
        break;
    case 14:
        aga.status = data & 0x80 ? 0x5F : 0x1F;
        // Compared with the previous byte before that is replaced, so rewriting the same low three
        // bits does not set the mode again. Bit 2 wins over bit 1: 0x02 selects monochrome, 0x06
        // off and 0x00 colour.
        if ((data & 7) != (aga.register_3de & 7))
            pc_aga_set_mode(data & 0x04 ? AGA_OFF : data & 0x02 ? AGA_MDA : AGA_CGA);
        aga.register_3de = data;
        return;
    default: break;
    }
    pc_CGA_w(offset, data);
}

u8 pc200_cga_r(Offset offset) {
    switch (offset) {
    case 8: return aga.mode_latch;
    // Reading clears bits 5 to 7. After a write to 14 with bit 7 clear and one to 8, the status is
    // 0x1F | 0x80 = 0x9F; the first read returns that and the next 0x1F.
    case 13: return std::exchange(aga.status, u8(aga.status & 0x1F));
    case 14: return u8(readinputport(SWITCHES_PORT) & 0x38);
    default: return pc_CGA_r(offset);
    }
}

} // namespace pc
