// Tom's registers: the beam position, the video interrupt, the interrupt latch of the main processor and the colour
// modes; and the frame, which the object processor builds line by line.
#include "base/log.h"
#include "core/cpu.h"
#include "core/frame_timing.h"
#include "core/interrupts.h"
#include "core/state.h"
#include "core/timer.h"
#include "systems/jaguar/jaguar.h"
#include "video/drawgfx.h"
#include "video/palette.h"

#include <vector>

namespace jaguar {
namespace {

// Keeps Tom's registers as 16-bit halves and acts on writes to some of them: the video mode
// rebuilds the pen table, the video interrupt line rearms a timer, and INT1 acknowledges and
// enables interrupts. The 32-bit handlers split an access into halves. Interrupt sources, here and
// in the object processor, go through tom_raise, which latches a bit and recomputes the main
// processor's line. For a frame, video_update_cojag has the object processor fill a line buffer
// and turns its pixels into pens. video_start_cojag must run first, since it resets this state and
// allocates the timer.
constexpr int REGISTERS = 114;
enum TomRegister : int { // byte offsets
    HC = 0x04,
    VC = 0x06,
    OLP_LOW = 0x20,
    OLP_HIGH = 0x22,
    VMODE = 0x28,
    VDB = 0x42,
    VI = 0x4E,
    BG = 0x58,
    INT1 = 0xE0,
    INT2 = 0xE2,
};
constexpr u16 VIDEO_ENABLE = 0x0001;
enum ColorMode : u16 { CRY = 0x000, RGB16 = 0x006, MIXED = 0x100 };

// The intensity-colour cells: red, green and blue at full intensity, row (high nibble) by column.
// clang-format off
constexpr u8 red_cells[16][16] = {
    {0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00},
    {0x22,0x22,0x22,0x22,0x22,0x22,0x22,0x22,0x22,0x22,0x22,0x22,0x22,0x22,0x13,0x00},
    {0x44,0x44,0x44,0x44,0x44,0x44,0x44,0x44,0x44,0x44,0x44,0x44,0x40,0x2b,0x15,0x00},
    {0x66,0x66,0x66,0x66,0x66,0x66,0x66,0x66,0x66,0x66,0x66,0x5f,0x47,0x2f,0x17,0x00},
    {0x87,0x87,0x87,0x87,0x87,0x87,0x87,0x87,0x87,0x87,0x82,0x68,0x4e,0x34,0x1a,0x00},
    {0xa9,0xa9,0xa9,0xa9,0xa9,0xa9,0xa9,0xa9,0xa9,0xaa,0x8d,0x71,0x55,0x38,0x1c,0x00},
    {0xcb,0xcb,0xcb,0xcb,0xcb,0xcb,0xcb,0xcb,0xcb,0xb7,0x99,0x7a,0x5b,0x3d,0x1e,0x00},
    {0xed,0xed,0xed,0xed,0xed,0xed,0xed,0xed,0xe6,0xc5,0xa4,0x83,0x62,0x41,0x20,0x00},
    {0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xf7,0xd6,0xb5,0x94,0x73,0x52,0x31,0x11},
    {0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xeb,0xcc,0xad,0x8f,0x70,0x51,0x33},
    {0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xe3,0xc6,0xaa,0x8d,0x71,0x55},
    {0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xf9,0xdf,0xc5,0xab,0x91,0x77},
    {0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xf8,0xe0,0xc8,0xb1,0x99},
    {0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xfc,0xe6,0xd0,0xbb},
    {0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xf0,0xdd},
    {0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xff},
};

/// Rows 8 to 15 repeat rows 7 to 0.
constexpr u8 green_cells[8][16] = {
    {0x00,0x11,0x22,0x33,0x44,0x55,0x66,0x77,0x88,0x99,0xaa,0xbb,0xcc,0xdd,0xee,0xff},
    {0x00,0x13,0x26,0x39,0x4d,0x60,0x73,0x86,0x9a,0xad,0xb6,0xd3,0xe7,0xfa,0xff,0xff},
    {0x00,0x15,0x2b,0x40,0x56,0x6b,0x81,0x96,0xac,0xc1,0xd7,0xec,0xff,0xff,0xff,0xff},
    {0x00,0x17,0x2f,0x47,0x60,0x77,0x8e,0xa6,0xbe,0xd6,0xee,0xff,0xff,0xff,0xff,0xff},
    {0x00,0x1a,0x34,0x4e,0x68,0x82,0x9c,0xb6,0xd0,0xea,0xff,0xff,0xff,0xff,0xff,0xff},
    {0x00,0x1c,0x38,0x55,0x71,0x8d,0xaa,0xc6,0xe2,0xff,0xff,0xff,0xff,0xff,0xff,0xff},
    {0x00,0x1e,0x3d,0x5b,0x7a,0x99,0xb7,0xd6,0xf4,0xff,0xff,0xff,0xff,0xff,0xff,0xff},
    {0x00,0x20,0x41,0x62,0x83,0xa4,0xc5,0xe6,0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xff},
};
// clang-format on

/// Blue is red with the rows the other way up.
struct Cell {
    u8 red, green, blue;
};
// The high nibble picks the row and the low one the column. For 0x8F, red is row 8, 0x11; green is
// stored row 7, 0xFF; blue is red's row 7, 0x00.
constexpr Cell cell(int index) {
    const int row = index >> 4, column = index & 15;
    return {red_cells[row][column], green_cells[row < 8 ? row : 15 - row][column], red_cells[15 - row][column]};
}

struct Tom {
    std::array<u16, REGISTERS> registers{};
    // Holds the pending interrupts whether or not they are enabled; the enable bits are in the
    // stored INT1.
    u8 cpu_irq_state = 0;
    Timer video_interrupt;
    // One pen for each 16-bit pixel value, so a lookup needs no bounds check.
    std::vector<u32> pen_table = std::vector<u32>(65536);
} tom;

u16& reg(int byte_offset) { return tom.registers[byte_offset / 2]; }

void jaguar_update_cpu_irq() {
    // The line follows the level of the latch: it stays asserted while an enabled bit is pending.
    // A masked source stays latched and asserts the line once INT1 enables it.
    cpu_set_irq_line(MAIN_CPU, MAIN_LINE, tom.cpu_irq_state & reg(INT1) & 0x1F ? ASSERT_LINE : CLEAR_LINE);
}

void arm_video_interrupt() {
    const int line = (int(reg(VI)) - int(reg(VDB))) / 2;
    // A line above the picture disarms the timer.
    if (line < 0) return timer_adjust(tom.video_interrupt, TIME_NEVER, 0);
    timer_adjust(tom.video_interrupt, cpu_getscanlinetime(line), line);
}

void jaguar_vi_callback(int line) {
    tom_raise(0x01);
    // Sets the timer for the same line again, so the interrupt repeats until VI is rewritten.
    timer_adjust(tom.video_interrupt, cpu_getscanlinetime(line), line);
}

// The top bits are repeated at the bottom so that the range is filled: 31 becomes 248 | 7 = 255,
// and 0 stays 0.
u8 expand5(unsigned x) { return u8(x << 3 | x >> 2); }
u8 expand6(unsigned g) { return u8(g << 2 | g >> 4); }

/// The intensity-colour value's colour, in which only black stays 0.
Cell cry_color(u32 value) {
    // The high byte picks the colour and the low byte scales it. For 0x8880 the cell is 247, 255,
    // 230, and at intensity 128 it becomes 123, 127, 115.
    const Cell full = cell(value >> 8);
    const u32 intensity = value & 0xFF;
    return {u8(full.red * intensity >> 8), u8(full.green * intensity >> 8), u8(full.blue * intensity >> 8)};
}

void jaguar_set_palette(u16 vmode) {
    std::vector<u32>& pens = tom.pen_table;
    // Pen 0 is kept for black, and give_pen sends every black value to it. That saves enough pens
    // to fit the palette: in the CRY mode intensities 0 and 1 both round to black in all 256
    // colours, which leaves at most 65024 values needing pens of their own.
    u32 next = 1;
    const auto give_pen = [&next](u32 value, Cell color) {
        if (!color.red && !color.green && !color.blue) {
            tom.pen_table[value] = 0;
            return;
        }
        tom.pen_table[value] = next;
        palette_set_color(next++, color.red, color.green, color.blue);
    };
    switch (vmode & 0x106) {
    case CRY:
        palette_set_color(0, 0, 0, 0);
        for (u32 value = 0; value < 65536; ++value) give_pen(value, cry_color(value));
        break;
    case RGB16: {
        constexpr u8 low_greens[] = {0, 8, 16, 20};
        // There are two pens fewer than values, so the darkest greens share: values 1 and 2 both
        // show green 8, 3 and 4 both show 16, and 5 has 20 to itself. From 6 upwards a value takes
        // the pen two below it, so 6 gets pen 4.
        constexpr u8 low_pens[] = {0, 1, 1, 2, 2, 3};
        for (u32 pen = 0; pen < 4; ++pen) palette_set_color(pen, 0, low_greens[pen], 0);
        for (u32 value = 0; value < 6; ++value) pens[value] = low_pens[value];
        for (u32 value = 6; value < 65536; ++value) {
            pens[value] = value - 2;
            // Red is in the top 5 bits, blue in the next 5 and green in the low 6.
            palette_set_color(value - 2, expand5(value >> 11), expand6(value & 0x3F), expand5(value >> 6 & 0x1F));
        }
        break;
    }
    case MIXED:
        palette_set_color(0, 0, 0, 0);
        for (u32 value = 0; value < 65536; ++value) {
            // Bit 0 of the pixel chooses its format: clear for intensity-colour, set for RGB,
            // whose green then has only the 5 bits above it.
            if (value % 2 == 0)
                give_pen(value, cry_color(value));
            else
                give_pen(value, {expand5(value >> 11), expand5(value >> 1 & 0x1F), expand5(value >> 6 & 0x1F)});
        }
        break;
    default: logerror("Can't handle mode %X\n", vmode & 0xFFFF);
    }
}

[[gnu::always_inline]] inline u16 jaguar_tom_regs_r(Offset offset) {
    const int byte_offset = 2 * int(offset);
    // The offset counts 16-bit registers, and one past the array reads as 0 without a log line.
    if (offset >= REGISTERS) return 0;
    switch (byte_offset) {
    case HC: return u16(cpu_gethorzbeampos() % (SCREEN_WIDTH / 2));
    case VC: return u16(cpu_getscanline() * 2 + reg(VDB));
    // A read gives the pending interrupts, not the enable bits last written.
    case INT1: return tom.cpu_irq_state;
    case INT2: return reg(INT2);
    }
    logerror("%08X:TOM read register @ F00%03X\n", activecpu_get_previouspc(), byte_offset);
    return tom.registers[offset];
}

void jaguar_tom_regs_w(Offset offset, u16 data, u16 mem_mask) {
    const int byte_offset = 2 * int(offset);
    // These two are left out of the log; their writes still take effect below.
    if (byte_offset != VI && byte_offset != INT2)
        logerror("%08X:TOM write register @ F00%03X = %04X\n", activecpu_get_previouspc(), byte_offset, data);
    if (offset >= REGISTERS) return;
    combine_data(tom.registers[offset], data, mem_mask);
    switch (byte_offset) {
    case VMODE: jaguar_set_palette(tom.registers[offset]); break;
    case VI: arm_video_interrupt(); break;
    case INT1:
        // The high byte acknowledges and the low bits enable: writing 0x0101 clears a pending
        // video interrupt and leaves that source enabled. The line is recomputed because either
        // half can change it.
        tom.cpu_irq_state &= ~(tom.registers[offset] >> 8);
        jaguar_update_cpu_irq();
        break;
    }
}

} // namespace

/// Only the halves that the access covers are read, so that the log names just the registers a program read.
u32 jaguar_tom_regs32_r(Offset offset, u32 mem_mask) {
    // The main processor reads a register at a time, as it polls VC.
    if (mem_mask == 0xFFFF0000) return jaguar_tom_regs_r(2 * offset + 1);
    // Set bits in the mask mark what the access leaves alone, so a half is read when at least one
    // of its bits is clear. The offset counts 32-bit words: word 1 holds HC in its upper half and
    // VC in its lower.
    const u32 upper = (mem_mask >> 16) != 0xFFFF ? jaguar_tom_regs_r(2 * offset) : 0;
    return upper << 16 | ((mem_mask & 0xFFFF) != 0xFFFF ? jaguar_tom_regs_r(2 * offset + 1) : 0);
}

void jaguar_tom_regs32_w(Offset offset, u32 data, u32 mem_mask) {
    if ((mem_mask & 0xFFFF0000) == 0) jaguar_tom_regs_w(2 * offset, u16(data >> 16), u16(mem_mask >> 16));
    if ((mem_mask & 0x0000FFFF) == 0) jaguar_tom_regs_w(2 * offset + 1, u16(data), u16(mem_mask));
}

// Gives the stored value without logging. For VC and INT1 that is what was last written, not the
// live position or the pending interrupts.
u16 tom_register(int byte_offset) { return reg(byte_offset); }

void tom_raise(u8 bits) {
    tom.cpu_irq_state |= bits;
    jaguar_update_cpu_irq();
}

void jaguar_gpu_cpu_int() { tom_raise(0x02); }
void jaguar_dsp_cpu_int() { tom_raise(0x10); }

// The narrowing loses nothing, as the highest pen handed out is 65533.
u16 tom_pen(u16 pixel) { return u16(tom.pen_table[pixel]); }

void palette_init_jaguar(std::span<u16>, std::span<const u8>) { palette_set_color(0, 0, 0, 0); }

bool video_start_cojag() {
    if (!jaguar_init_blend_tables()) return false;
    // The reset has to come before the allocation, or it would discard the timer's handle.
    tom = {};
    tom.video_interrupt = timer_alloc(jaguar_vi_callback);
    StateSection("cojag")
        .add("pen_table", tom.pen_table)
        .add("blitter_regs", blitter_registers())
        .add("gpu_regs", tom.registers)
        .add("cpu_irq_state", tom.cpu_irq_state);
    // The interrupt line is derived from the latch and INT1, so it is worked out again once both
    // are restored.
    state_save_register_func_postload(jaguar_update_cpu_irq);
    return true;
}

void video_update_cojag(Bitmap& bitmap, const Rect& clip) {
    // With video off the frame is filled with pen 0, and the object list is not walked, so no
    // object advances and no stop object interrupts.
    if (!(reg(VMODE) & VIDEO_ENABLE)) return fillbitmap(bitmap, 0, clip);
    std::array<u16, LINE_BUFFER> line;
    // Only the first LINE_SHOWN entries are refilled with the background for each line, so the
    // copy never goes past them.
    const int width = std::min(bitmap.width(), LINE_SHOWN);
    with_pixel_type(bitmap, [&]<typename Pixel>(Pixel) {
        for (int y = clip.min_y; y <= clip.max_y; ++y) {
            // The walk changes the object list in guest memory, so it runs once for each line, in
            // rising order.
            jaguar_process_object_list(y, line);
            Pixel* row = bitmap.row<Pixel>(y);
            const u32* pens = tom.pen_table.data();
#pragma GCC unroll 8
            for (int x = 0; x < width; ++x) row[x] = Pixel(pens[line[x]]);
        }
    });
}

} // namespace jaguar
