// The Microtan 65's board: the keyboard latch and its interrupt, the two 6522s, the 6551, the registers at 0xBFF0 and
// the memory that the expansion setting adds.
#include "chips/io/acia6551.h"
#include "chips/io/via6522.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/regions.h"
#include "core/scheduler.h"
#include "core/timer.h"
#include "input/ports.h"
#include "media/cassette.h"
#include "systems/microtan/microtan.h"

#include <array>

namespace microtan {
namespace {

/// How often the tape's level is looked at.
constexpr double TAPE_SAMPLE_HZ = 19'200;
constexpr double TAPE_THRESHOLD = 0.07;

enum Source { VIA_0, VIA_1, KEYBOARD };

struct Board {
    u8 keyboard_latch = 0;
    std::array<bool, 3> interrupts{}; ///< by Source
};

Board board;

void update_interrupt() {
    const bool any = board.interrupts[VIA_0] || board.interrupts[VIA_1] || board.interrupts[KEYBOARD];
    cpu_set_irq_line(0, 0, any ? ASSERT_LINE : CLEAR_LINE);
}

template <Source source> void set_interrupt(bool state) {
    board.interrupts[source] = state;
    update_interrupt();
}

u8 via_0_in_a(Offset) { return u8(readinputport(JOYSTICK_PORT)); }
u8 all_ones(Offset) { return 0xFF; }

void via_0_out_b(Offset, u8 data) { cassette_output(cassette_slot(), data & 0x80 ? 1.0 : -1.0); }

void sample_tape(int) {
    const double level = cassette_input(cassette_slot());
    if (level <= -TAPE_THRESHOLD)
        via_set_input_cb2(0, false);
    else if (level > TAPE_THRESHOLD)
        via_set_input_cb2(0, true);
}

void nmi_pulse(int) { cpu_set_nmi_line(0, PULSE_LINE); }

void configure_via(int which) {
    via_set_input_ca1(which, true);
    via_set_input_ca2(which, true);
    via_set_input_cb1(which, true);
    via_set_input_cb2(which, true);
}

} // namespace

void microtan_raise_key(u8 code) {
    board.keyboard_latch = code | 0x80;
    set_interrupt<KEYBOARD>(true);
}

u8 microtan_via_0_r(Offset offset) { return via_0_r(offset); }
void microtan_via_0_w(Offset offset, u8 data) { via_0_w(offset, data); }
u8 microtan_via_1_r(Offset offset) { return via_1_r(offset); }
void microtan_via_1_w(Offset offset, u8 data) { via_1_w(offset, data); }
u8 microtan_sio_r(Offset offset) { return acia_6551_r(offset); }
void microtan_sio_w(Offset offset, u8 data) { acia_6551_w(offset, data); }
void microtan_sound_w(Offset, u8) {}

/// A read of 0xBFF0 turns the block patterns on for the cells written after it; 0xBFF3 is the keyboard latch.
u8 microtan_bffx_r(Offset offset) {
    switch (offset & 3) {
    case 0: microtan_set_chunky_graphics(true); return 0xFF;
    case 3: return board.keyboard_latch;
    default: return 0xFF;
    }
}

/// 0xBFF0 takes the key, 0xBFF1 gives a non-maskable interrupt 8 cycles later, 0xBFF3 turns the block patterns off.
void microtan_bffx_w(Offset offset, u8) {
    switch (offset & 3) {
    case 0:
        board.keyboard_latch &= 0x7F;
        set_interrupt<KEYBOARD>(false);
        break;
    case 1: timer_set(time_in_cycles(8, 0), 0, nmi_pulse); break;
    case 3: microtan_set_chunky_graphics(false); break;
    default: break;
    }
}

/// The memory between the first kilobyte and the I/O space, by the expansion chosen; none reads 0.
void init_microtan() {
    board = {};
    microtan_keyboard_forget();
    microtan_make_chunky_patterns();
    const auto map = [](Offset start, Offset end, bool ram) {
        install_mem_read_handler(0, start, end, ram ? HANDLER_RAM : HANDLER_NOP);
        install_mem_write_handler(0, start, end, ram ? HANDLER_RAM : HANDLER_NOP);
    };
    switch (readinputport(MEMORY_SIZE_PORT) & 3) {
    case 0: map(0x0400, 0xBBFF, false); break;
    case 1:
        map(0x0400, 0x1FFF, true);
        map(0x2000, 0xBBFF, false);
        break;
    default: map(0x0400, 0xBBFF, true); break;
    }
}

void machine_init_microtan() {
    board.interrupts[VIA_0] = board.interrupts[VIA_1] = false;
    microtan_keyboard_reset();
    via_config(
        0,
        {.in_a_func = via_0_in_a, .in_b_func = all_ones, .out_b_func = via_0_out_b, .irq_func = set_interrupt<VIA_0>});
    via_config(1, {.in_a_func = all_ones, .in_b_func = all_ones, .irq_func = set_interrupt<VIA_1>});
    via_reset();
    configure_via(0);
    configure_via(1);
    acia_6551_init();
    timer_pulse(time_in_hz(TAPE_SAMPLE_HZ), 0, sample_tape);
}

} // namespace microtan
