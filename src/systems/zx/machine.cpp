// The ZX80 and ZX81 family's machine. The CPU makes the picture: the program jumps into the display file with
// address bit 15 set, the hook here draws that text line's pixel row and hands the CPU NOPs up to the byte that ends
// the line; a timed interrupt then counts the rows, and the NMI generator keeps time between lines.
#include "base/log.h"
#include "chips/sound/dac.h"
#include "chips/video/pattern.h"
#include "core/cpu.h"
#include "core/frame_timing.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/regions.h"
#include "core/scheduler.h"
#include "core/timer.h"
#include "cpu/z80/z80.h"
#include "input/ports.h"
#include "systems/zx/zx.h"
#include "ui/draw.h"
#include "video/generic.h"

#include <algorithm>
#include <array>

namespace zx {

ZxState zx_state;

namespace {

constexpr int CONTROL_PORT = 0, FIRST_ROW_PORT = 1, LEFT_KEY_PORT = 9, CURSOR_KEYS_PORT = 10;
constexpr u8 RAM_MODULE = 0x80, RESET_KEY = 0x01, KEY_BITS = 0x1F;
constexpr int COLUMNS = 32, NMI_PERIOD = 207;

struct State {
    int ula_frame_vsync = 0;    ///< 3: the display ran this frame; 2: a vertical sync started
    int ula_scancode_count = 0; ///< the pixel row within the text line
    int ula_scanline_count = 0;
    bool ula_irq_active = false;
    Timer ula_nmi{};
    Timer ula_irq{};
    int old_x = 0, old_y = 0, old_c = 0;
    bool font_in_gfx2 = false; ///< the clones' separate character ROM
};

State state;

int screen_height() { return Machine->description->screen_height; }
int screen_width() { return Machine->description->screen_width; }

/// Where the font rows are: in the ROM, or in the clones' separate character ROM, which is read at the same index.
std::span<const u8> font() {
    return state.font_in_gfx2 ? memory_region(REGION_GFX2) : std::span<const u8>(memory_region(REGION_CPU1));
}

/// A font row, at an index kept within the font's size.
u8 font_byte(std::span<const u8> font, unsigned index) { return font.empty() ? 0 : font[index % font.size()]; }

void fill_line(int y, int from, int to, Pen pen) {
    const Rect& visible = Machine->visible_area;
    if (y < visible.min_y || y > visible.max_y) return;
    from = std::max(from, visible.min_x);
    to = std::min(to, visible.max_x);
    if (from > to) return;
    const Pen colour = Pen(Machine->pens[pen]);
    with_pixel_type(tmpbitmap, [&]<typename Pixel>(Pixel) {
        Pixel* row = tmpbitmap.row<Pixel>(y);
        std::fill(row + from, row + to + 1, Pixel(colour));
    });
}

/// One pixel row of a text line: eight dots a column, the highest bit first, clipped to the visible area.
void draw_row(int y, std::span<const u8> patterns) {
    const Rect& visible = Machine->visible_area;
    if (y < visible.min_y || y > visible.max_y) return;
    const Pen paper = Pen(Machine->pens[0]), ink = Pen(Machine->pens[1]);
    const int first = std::max(0, visible.min_x), last = std::min(int(patterns.size()) * 8 - 1, visible.max_x);
    with_pixel_type(tmpbitmap, [&]<typename Pixel>(Pixel) {
        Pixel* row = tmpbitmap.row<Pixel>(y);
        const auto dot = [&](int x) { return Pixel(patterns[std::size_t(x >> 3)] >> (7 - (x & 7)) & 1 ? ink : paper); };
        int x = first;
        // Whole columns eight dots at a time; only a clipped column dot by dot.
        for (; x <= last && x % 8 != 0; ++x) row[x] = dot(x);
        for (; x + 7 <= last; x += 8) draw_dots(row + x, patterns[std::size_t(x >> 3)], Pixel(ink), Pixel(paper));
        for (; x <= last; ++x) row[x] = dot(x);
    });
}

/// Draws the pixel row of the text line at `address` (bit 15 set) and sets the CPU to run its NOPs.
void zx_ula_r(Offset address) {
    state.ula_frame_vsync = 3;
    const unsigned i = cpunum_get_reg(0, Z80_I) & 0xFF, r = cpunum_get_reg(0, Z80_R) & 0xFF;
    const int y = state.ula_scanline_count;
    logerror("ULA %3d[%d] VID, R:$%02X, $%04x:", y, state.ula_scancode_count, r, address & 0x7FFF);

    timer_adjust(state.ula_irq, time_in_cycles((64 - (r & 0x3F)) * 4, 0));
    state.ula_irq_active = true;
    activecpu_abort_timeslice(); // the slice ends where the interrupt is due

    const std::span<u8> memory = memory_region(REGION_CPU1);
    Offset source = address & 0xFFFF;
    bool ended = false;
    std::array<u8, COLUMNS> patterns{};
    const std::span<const u8> characters = font();
    constexpr Offset TOP = 0xFFFF; // beyond it the program counter wraps to the ROM, out of the display file
    for (int column = 0; column < COLUMNS; ++column) {
        if (source > TOP) ended = true;
        const u8 code = memory[source & 0x7FFF];
        u8 pattern = 0;
        if (!ended && code & 0x40) {
            memory[source] = code; // the CPU runs the byte that ends the line
            ended = true;
        } else if (!ended) {
            pattern = font_byte(characters, i << 8 | (code & 0x3F) << 3 | unsigned(state.ula_scancode_count));
            if (code & 0x80) pattern = u8(~pattern);
            memory[source] = 0x00;
            ++source;
            logerror(" %02x", code);
        }
        patterns[std::size_t(column)] = pattern;
    }
    draw_row(y, patterns);
    // Only 32 columns are looked at, so a line that fills them keeps its HALT in the 33rd byte, which the loop never
    // reaches. Left as it was, the upper half there holds no code, and the CPU would run on through it into the ROM:
    // the byte is handed over as the ending byte is.
    if (!ended && source <= TOP) memory[source] = memory[source & 0x7FFF];
    const Offset start = address & 0xFFFF, last = std::min(source, TOP);
    logerror(" %02x\n", memory[last]);
    memory_set_opcode_window(start, memory.subspan(start, last - start + 1));
}

void nmi_callback(int) {
    fill_line(state.ula_scanline_count, 0, screen_width() - 1, 1);
    logerror("ULA %3d[%d] NMI, R:$%02X, $%04x\n", state.ula_scanline_count, state.ula_scancode_count,
             cpunum_get_reg(0, Z80_R) & 0xFF, cpunum_get_reg(0, Z80_PC));
    cpu_set_nmi_line(0, PULSE_LINE);
    state.ula_scanline_count = (state.ula_scanline_count + 1) % screen_height();
}

void irq_callback(int) {
    logerror("ULA %3d[%d] IRQ, R:$%02X, $%04x\n", state.ula_scanline_count, state.ula_scancode_count,
             cpunum_get_reg(0, Z80_R) & 0xFF, cpunum_get_reg(0, Z80_PC));
    state.ula_irq_active = false;
    state.ula_scancode_count = (state.ula_scancode_count + 1) & 7;
    // Held rather than pulsed: a line end that comes while the CPU's interrupts are disabled is taken as soon as they
    // are enabled again instead of being lost, and the acknowledge drops it.
    cpu_set_irq_line(0, 0, HOLD_LINE);
    state.ula_scanline_count = (state.ula_scanline_count + 1) % screen_height();
}

/// While a memory image waits, no opcode window holds the NMI's address, so that reaching it comes here.
std::optional<Offset> rom_without_nmi_entry(Offset address) {
    constexpr Offset NMI_ENTRY = 0x0066;
    const std::span<u8> memory = memory_region(REGION_CPU1);
    if (address == NMI_ENTRY) {
        const Offset resume = zx_tape_trap();
        memory_set_opcode_window(resume, memory.subspan(resume, 0x4000 - resume));
    } else if (address < NMI_ENTRY)
        memory_set_opcode_window(0, memory.first(NMI_ENTRY));
    else
        memory_set_opcode_window(NMI_ENTRY + 1, memory.subspan(NMI_ENTRY + 1, 0x4000 - NMI_ENTRY - 1));
    return std::nullopt;
}

template <bool tape_trap> std::optional<Offset> zx_opbase(Offset address) {
    if (address & 0x8000) {
        zx_ula_r(address);
        return std::nullopt;
    }
    if (tape_trap && address < 0x4000 && zx_tape_waiting()) return rom_without_nmi_entry(address);
    return address;
}

/// A reset chooses the font and leaves the beam, the rows, the timers and the tape player as they were: a tape that
/// plays goes on playing.
void reset_state(bool font_in_gfx2) { state.font_in_gfx2 = font_in_gfx2; }

/// Reads 0, as HANDLER_NOP does, but as a routine of its own: a range merged with the NOP range above 0x8000 would let
/// the program run on into the display file without the hook seeing it.
u8 missing_ram_r(Offset) { return 0; }

void install_ram_module() {
    const bool present = readinputport(CONTROL_PORT) & RAM_MODULE;
    if (present)
        install_mem_read_handler(0, 0x4400, 0x7FFF, HANDLER_RAM);
    else
        install_mem_read_handler(0, 0x4400, 0x7FFF, missing_ram_r);
    install_mem_write_handler(0, 0x4400, 0x7FFF, present ? HANDLER_RAM : HANDLER_NOP);
}

} // namespace

void zx_ula_bkgnd(int colour) {
    if (state.ula_frame_vsync != 0 || colour == state.old_c) return;
    const int y = cpu_getscanline(), x = cpu_gethorzbeampos();
    logerror("zx_ula_bkgnd: %3d,%3d - %3d,%3d\n", state.old_x, state.old_y, x, y);
    const int height = screen_height(), width = screen_width();
    for (int line = state.old_y, lines = 0; line != y && lines < height; line = (line + 1) % height, ++lines) {
        fill_line(line, state.old_x, width - 1, state.old_c);
        state.old_x = 0;
    }
    fill_line(y, state.old_x, x, state.old_c);
    state.old_x = (x + 1) % width;
    state.old_y = y;
    state.old_c = colour;
    DAC_data_w(0, colour ? 255 : 0);
}

void zx_io_w(Offset port, u8) {
    logerror("IOW %3d $%04X", state.ula_scanline_count, port);
    if (!(port & 2)) {
        logerror(" ULA NMIs off\n");
        timer_adjust(state.ula_nmi, TIME_NEVER);
    } else if (port & 1) {
        logerror(" ULA IRQs on\n");
        zx_ula_bkgnd(1);
        if (state.ula_frame_vsync == 2) {
            cpu_spinuntil_time(cpu_getscanlinetime(screen_height() - 1));
            state.ula_scanline_count = screen_height() - 1;
        }
    } else {
        logerror(" ULA NMIs on\n");
        const double period = time_in_cycles(NMI_PERIOD, 0);
        timer_adjust(state.ula_nmi, period, 0, period);
        activecpu_abort_timeslice();
        timer_adjust(state.ula_irq, TIME_NEVER);
        state.ula_irq_active = false;
    }
}

u8 zx_io_r(Offset port) {
    if (port & 1) {
        logerror("IOR %3d $%04X data $%02X\n", state.ula_scanline_count, port, 0xFF);
        return 0xFF;
    }
    const u8 left = u8(readinputport(LEFT_KEY_PORT)), cursor = u8(readinputport(CURSOR_KEYS_PORT));
    state.ula_scancode_count = 0;

    const auto row = [](int n) { return u8(readinputport(FIRST_ROW_PORT + n)); };
    u8 data = 0xFF;
    if (!(port & 0x0100)) {
        data = row(0);
        if ((left & KEY_BITS) != KEY_BITS || (cursor & KEY_BITS) != KEY_BITS)
            data &= u8(~0x01); // the cursor keys shift
    }
    if (!(port & 0x0200)) data &= row(1);
    if (!(port & 0x0400)) data &= row(2);
    if (!(port & 0x0800)) data &= row(3) & left;
    if (!(port & 0x1000)) data &= row(4) & cursor;
    if (!(port & 0x2000)) data &= row(5);
    if (!(port & 0x4000)) data &= row(6);
    if (!(port & 0x8000)) data &= row(7);
    if (Machine->description->frame_rate > 55) data &= u8(~0x40);

    if (state.ula_irq_active) {
        logerror("IOR %3d $%04X data $%02X (ULA IRQs off)\n", state.ula_scanline_count, port, data);
        zx_ula_bkgnd(0);
        timer_adjust(state.ula_irq, TIME_NEVER);
        state.ula_irq_active = false;
    } else {
        data &= u8(~zx_tape_status());
        logerror("IOR %3d $%04X data $%02X (tape)\n", state.ula_scanline_count, port, data);
    }
    if (state.ula_frame_vsync == 3) {
        state.ula_frame_vsync = 2;
        logerror("vsync starts in scanline %3d\n", state.ula_scanline_count);
    }
    return data;
}

void machine_init_zx80() {
    reset_state(false);
    install_ram_module();
    memory_set_opbase_handler(0, zx_opbase<true>);
}

void machine_init_zx81() { machine_init_zx80(); }

void machine_init_pc8300() {
    reset_state(true);
    memory_set_opbase_handler(0, zx_opbase<true>);
}

void machine_init_pow3000() {
    reset_state(true);
    memory_set_opbase_handler(0, zx_opbase<false>);
}

/// Once a run, before the first reset.
bool video_start_zx() {
    state = {.ula_nmi = timer_alloc(nmi_callback), .ula_irq = timer_alloc(irq_callback)};
    zx_tape_reset();
    return video_start_generic_bitmapped();
}

void video_update_zx(Bitmap& bitmap, const Rect& clip) {
    if (readinputport(CONTROL_PORT) & RESET_KEY) cpunum_set_reset_line(0, PULSE_LINE);
    if (state.ula_frame_vsync > 0) --state.ula_frame_vsync;
    video_update_generic_shown(bitmap, clip);
    ZxState& shared = zx_state;
    if (shared.zx_frame_time > 0) {
        ui_text(bitmap, shared.zx_frame_message.data(), 2, Machine->visible_area.height() - 9);
        --shared.zx_frame_time;
    }
}

} // namespace zx
