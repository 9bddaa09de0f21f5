// The PC and XT boards: the memory and port maps, the chip set's wiring, the system ports of the 8255, the keyboard
// interface, and the routine that runs four times a frame.
#include "systems/pc/machine.h"

#include "chips/disk/pc_fdc.h"
#include "chips/io/at_keyboard.h"
#include "chips/io/dma8237.h"
#include "chips/io/pic8259.h"
#include "chips/io/pit8253.h"
#include "chips/io/ppi8255.h"
#include "chips/sound/fm/ym3812.h"
#include "chips/sound/saa1099.h"
#include "core/cpu.h"
#include "core/memory.h"
#include "core/scheduler.h"
#include "core/timer.h"
#include "input/ports.h"
#include "media/pc_lpt.h"
#include "media/ram.h"
#include "systems/pc/video.h"
#include "ui/user_interface.h"

namespace pc {
namespace {

constexpr double TIMER_CLOCK = 1'192'500;
constexpr int RAM_BANK = 10;
constexpr double SLOW_CLOCK_SCALE = 0.3975; // 4.77 MHz of 12
constexpr double KEYBOARD_RESET_DELAY = 0.005;

enum PortB : u8 { SPEAKER_BITS = 0x03, HIGH_SWITCHES = 0x08, KEYBOARD_CLOCK = 0x40, SHOW_SWITCHES = 0x80 };
constexpr u8 PORT_C_ALWAYS_SET = 0x30;

/// The board's own latches. They are set once a run: a reset leaves them as they were.
struct Board {
    u8 keyboard_data = 0;
    bool keyboard_clock = false;
    bool high_switches = false;
    bool show_switches = false;
    int last_turbo = -1;
};
Board board;

// The AT's record differs from this one only in its chip-type word, which changes nothing that the 8253 does, so
// our 8253 has no such word and the AT shares this record.
constexpr Pit8253Config pc_timer = {{
    {.clockin = TIMER_CLOCK, .output_callback = pic8259_0_issue_irq},
    {.clockin = TIMER_CLOCK},
    {.clockin = TIMER_CLOCK, .frequency_callback = pc_sh_speaker_change_clock},
}};

// ---- System ports.

u8 pc_ppi_porta_r(Offset) { return board.show_switches ? readinputport(SWITCHES_PORT) & 0xFF : board.keyboard_data; }

/// Only while port B is an input: as an output, which the firmware makes it, it reads back its latch from the 8255.
u8 pc_ppi_portb_r(Offset) { return 0xFF; }

u8 pc_ppi_portc_r(Offset) {
    const u16 switches = readinputport(SWITCHES_PORT);
    return ((board.high_switches ? switches >> 4 : switches) & 0x0F) | PORT_C_ALWAYS_SET;
}

void pc_ppi_portb_w(Offset, u8 data) {
    board.high_switches = data & HIGH_SWITCHES;
    board.show_switches = data & SHOW_SWITCHES;
    pc_sh_speaker(data & SPEAKER_BITS);
    pc_keyb_set_clock(data & KEYBOARD_CLOCK);
    if (data & SHOW_SWITCHES) pc_keyb_clear();
}

constexpr Ppi8255Interface pc_ppi8255_interface = {
    .portAread = pc_ppi_porta_r,
    .portBread = pc_ppi_portb_r,
    .portCread = pc_ppi_portc_r,
    .portBwrite = pc_ppi_portb_w,
};

u8 no_card_r(Offset) { return 0xFF; }

// ---- Maps.

constexpr ReadRange8 readmem[] = {
    {0x00000, 0x9FFFF, bank_handler(RAM_BANK)},
    {0xA0000, 0xC7FFF, HANDLER_NOP},
    {0xC8000, 0xCFFFF, HANDLER_ROM},
    {0xD0000, 0xEFFFF, HANDLER_NOP},
    {0xF0000, 0xFFFFF, HANDLER_ROM},
};

constexpr WriteRange8 writemem[] = {
    {0x00000, 0x9FFFF, bank_handler(RAM_BANK)},
    {0xA0000, 0xC7FFF, HANDLER_NOP},
    {0xC8000, 0xCFFFF, HANDLER_ROM},
    {0xD0000, 0xEFFFF, HANDLER_NOP},
    {0xF0000, 0xFFFFF, HANDLER_ROM},
};

constexpr ReadRange8 readport[] = {
    {0x000, 0x00F, dma8237_0_r},        {0x020, 0x021, pic8259_0_r},        {0x040, 0x043, pit8253_0_r},
    {0x060, 0x063, ppi8255_0_r},        {0x080, 0x087, pc_page_r},          {0x200, 0x207, pc_JOY_r},
    {0x240, 0x257, pc_rtc_r},           {0x278, 0x27B, pc_parallelport2_r}, {0x2E8, 0x2EF, pc_COM4_r},
    {0x2F8, 0x2FF, pc_COM2_r},          {0x320, 0x323, pc_HDC1_r},          {0x324, 0x327, pc_HDC2_r},
    {0x340, 0x357, no_card_r},          {0x378, 0x37B, pc_parallelport1_r}, {0x388, 0x388, YM3812_status_port_0_r},
    {0x3BC, 0x3BE, pc_parallelport0_r}, {0x3E8, 0x3EF, pc_COM3_r},          {0x3F0, 0x3F7, pc_fdc_r},
    {0x3F8, 0x3FF, pc_COM1_r},
};

constexpr WriteRange8 writeport[] = {
    {0x000, 0x00F, dma8237_0_w},
    {0x020, 0x021, pic8259_0_w},
    {0x040, 0x043, pit8253_0_w},
    {0x060, 0x063, ppi8255_0_w},
    {0x080, 0x087, pc_page_w},
    {0x200, 0x207, pc_JOY_w},
    {0x220, 0x220, saa1099_write_port_0_w},
    {0x221, 0x221, saa1099_control_port_0_w},
    {0x222, 0x222, saa1099_write_port_1_w},
    {0x223, 0x223, saa1099_control_port_1_w},
    {0x240, 0x257, pc_rtc_w},
    {0x278, 0x27B, pc_parallelport2_w},
    {0x2E8, 0x2EF, pc_COM4_w},
    {0x2F8, 0x2FF, pc_COM2_w},
    {0x320, 0x323, pc_HDC1_w},
    {0x324, 0x327, pc_HDC2_w},
    {0x378, 0x37B, pc_parallelport1_w},
    {0x388, 0x388, YM3812_control_port_0_w},
    {0x389, 0x389, YM3812_write_port_0_w},
    {0x3BC, 0x3BE, pc_parallelport0_w},
    {0x3E8, 0x3EF, pc_COM3_w},
    {0x3F0, 0x3F7, pc_fdc_w},
    {0x3F8, 0x3FF, pc_COM1_w},
};

// ---- The keyboard.

void keyboard_reset_done(int) {
    at_keyboard_reset();
    pc_keyboard();
}

void pc_generic_frame_interrupt(bool turbo, void (*video_timer)()) {
    if (turbo) {
        const int switch_on = readinputport(EXTRAS_PORT) & TURBO_ON;
        if (switch_on != board.last_turbo) {
            cpunum_set_clockscale(0, switch_on ? 1.0 : SLOW_CLOCK_SCALE);
            board.last_turbo = switch_on;
        }
    }
    if (video_timer) video_timer();
    if (!onscrd_active() && !setup_active()) pc_keyboard();
}

} // namespace

constinit const std::span<const ReadRange8> pc_readmem = readmem, pc_readport = readport;
constinit const std::span<const WriteRange8> pc_writemem = writemem, pc_writeport = writeport;

u8 pc_keyb_read() { return board.keyboard_data; }
void pc_keyb_clear() { board.keyboard_data = 0; }

void pc_keyb_set_clock(bool high) {
    // A second rising edge within the delay starts a second timer, as the keyboard answers each.
    if (!board.keyboard_clock && high) timer_set(KEYBOARD_RESET_DELAY, 0, keyboard_reset_done);
    board.keyboard_clock = high;
}

void pc_keyboard() {
    at_keyboard_polling();
    if (pic8259_0_irq_pending(1) || !board.keyboard_clock) return;
    const std::optional<u8> byte = at_keyboard_read();
    if (!byte) return;
    board.keyboard_data = *byte;
    pic8259_0_issue_irq(1);
}

void pc_cga_frame_interrupt() { pc_generic_frame_interrupt(true, pc_cga_timer); }
void pc_mda_frame_interrupt() { pc_generic_frame_interrupt(true, pc_mda_timer); }
void tandy1000_frame_interrupt() { pc_generic_frame_interrupt(true, pc_t1t_timer); }
void pc_vga_frame_interrupt() { pc_generic_frame_interrupt(true, nullptr); }
void pc_aga_frame_interrupt() { pc_generic_frame_interrupt(false, pc_aga_timer); }

/// The machine's driver init sets these chips up once a run, and its reset only resets the first 8237. Here they are
/// set up at every reset: the processor's interrupt callback, which the 8259's set-up gives it, goes with each reset,
/// and the chips come up together with their wiring. So a reset also starts the 8253's counters, the UARTs, the mouse
/// and the keyboard's queue afresh, all of which the firmware sets up again as it starts (its keyboard reset empties
/// the queue as well).
void init_pc_common(int flags) {
    if (!dorv_ram.empty()) {
        cpu_setbank(RAM_BANK, dorv_ram);
        if (get_active_cpu() >= 0) activecpu_set_op_base(activecpu_get_pc());
    }
    pic8259_init();
    pit8253_config(0, pc_timer);
    pc_fdc_setup();
    pc_side_ports_setup();
    at_keyboard_init(flags & AT_KEYBOARD ? AT_KEYBOARD_TYPE_AT : AT_KEYBOARD_TYPE_PC);
    at_keyboard_set_scan_code_set(1);
    at_keyboard_set_input_port_base(KEY_PORTS);
    if (flags & AT_DMA) {
        for (Dma8237& controller : dma8237) dma8237_config(controller, 24);
    } else {
        dma8237_config(dma8237[0], 20);
    }
    dma8237_reset(dma8237[0]);
}

// The chips are set up at every reset (see init_pc_common), so the board's part of the driver init runs there; the
// board's latches are set once, here.
void pc_board_start() {
    board = {};
    pc_side_ports_start();
}

void init_pccga() {
    pc_board_start();
    pc_cga_init();
    pc_rtc_init();
}

void init_bondwell() {
    pc_board_start();
    pc_cga_init();
}

void init_pcmda() {
    pc_board_start();
    pc_mda_init();
}

void machine_init_pc_cga() {
    init_pc_common(0);
    ppi8255_init(pc_ppi8255_interface);
}

void machine_init_pc_mda() { machine_init_pc_cga(); }

void init_pc_vga() {
    pc_board_start();
    vga_init(input_port_0_r);
    pc_vga_init();
}

void machine_init_pc_vga() {
    vga_reset();
    machine_init_pc_cga();
}

} // namespace pc
