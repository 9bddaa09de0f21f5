// The MSX's ports: the PPI with the slots and the keyboard, the PSG with the game ports, the printer and the clock.
#include "systems/msx/machine.h"

#include "base/bits.h"
#include "chips/io/ppi8255.h"
#include "chips/io/tc8521.h"
#include "chips/sound/ay8910.h"
#include "chips/sound/dac.h"
#include "chips/sound/fm/ym2413.h"
#include "chips/video/tms9928a.h"
#include "chips/video/v9938.h"
#include "core/interrupts.h"
#include "cpu/z80/z80.h"
#include "input/ports.h"
#include "input/typing.h"
#include "media/cassette.h"
#include "systems/msx/slots.h"
#include "video/screen.h"

#include <utility>

namespace msx {
namespace {

enum PpiPortC : u8 { KEY_ROW = 0x0F, MOTOR_OFF = 0x10, TAPE_OUT = 0x20, CAPS_OFF = 0x40, KEY_CLICK = 0x80 };
enum PsgPortB : u8 { SECOND_GAME_PORT = 0x40, KANA_OFF = 0x80 };

constexpr int KEY_ROWS = 11;
constexpr int TAPE_THRESHOLD = 256;
constexpr u8 PRINTER_STROBE = 0x02, PRINTER_BUSY = 0x02;

struct State {
    u8 ppi_port_c = 0xFF;
    u8 psg_port_b = 0;
    u8 printer_data = 0, printer_strobe = 0;
    u8 clock_register = 0;
    bool opll_enabled = false;
    bool vdp_interrupt = false;
    Z80CycleTables cycle_tables{}; ///< held at each opcode fetch
} state;

int setting(Setting mask) { return readinputport(SETTINGS_PORT) & mask; }

// ---- The PPI.

u8 msx_ppi_port_b_r(Offset) {
    const int row = ppi8255_0_r(2) & KEY_ROW;
    return row < KEY_ROWS ? low_byte(readinputport(KEYBOARD_PORTS + row / 2) >> row % 2 * 8) : 0xFF;
}

void msx_ppi_port_c_w(Offset, u8 data) {
    const u8 changed = data ^ std::exchange(state.ppi_port_c, data);
    if (changed & CAPS_OFF) set_led_status(CAPS_LED, !(data & CAPS_OFF));
    if (changed & KEY_CLICK) DAC_signed_data_w(0, data & KEY_CLICK ? 127 : 0);
    if (changed & MOTOR_OFF) cassette_set_motor(cassette_slot(), !(data & MOTOR_OFF));
    if (changed & TAPE_OUT) cassette_output(cassette_slot(), data & TAPE_OUT ? -1.0 : 1.0);
}

constexpr Ppi8255Interface msx_ppi8255_interface = {
    .portBread = msx_ppi_port_b_r,
    .portAwrite = [](Offset, u8) { msx_select_slots(); },
    .portCwrite = msx_ppi_port_c_w,
};

// ---- The printer port: status and strobe at offset 0, data at 1. A SIMPL plugged into it plays the data as samples.

u8 msx_printer_r(Offset offset) {
    const bool ready = offset == 0 && !setting(SIMPL) && device_status(printer_slot());
    return ready ? 0xFF & ~PRINTER_BUSY : 0xFF;
}

void msx_printer_w(Offset offset, u8 data) {
    if (setting(SIMPL)) {
        if (offset == 1) DAC_signed_data_w(0, data);
    } else if (offset == 1) {
        state.printer_data = data;
    } else if (std::exchange(state.printer_strobe, data) & ~data & PRINTER_STROBE) {
        device_output(printer_slot(), state.printer_data);
    }
}

// ---- The MSX 2's clock.

void msx_rtc_latch_w(Offset, u8 data) { state.clock_register = data & 0x0F; }
u8 msx_rtc_reg_r(Offset) { return tc8521_r(state.clock_register); }
void msx_rtc_reg_w(Offset, u8 data) { tc8521_w(state.clock_register, data); }

// ---- Port maps.

constexpr ReadRange8 common_read_ports[] = {
    {0x90, 0x91, msx_printer_r},
    {0xA0, 0xA7, AY8910_read_port_0_r},
    {0xA8, 0xAB, ppi8255_0_r},
};

constexpr WriteRange8 common_write_ports[] = {
    {0x7C, 0x7D, msx_fmpac_w},
    {0x90, 0x91, msx_printer_w},
    {0xA0, 0xA7, bound<AY8910Write, 0>},
    {0xA8, 0xAB, ppi8255_0_w},
};

constexpr ReadRange8 msx1_own_read_ports[] = {
    {0x98, 0x98, TMS9928A_vram_r},
    {0x99, 0x99, TMS9928A_register_r},
};

constexpr WriteRange8 msx1_own_write_ports[] = {
    {0x98, 0x98, TMS9928A_vram_w},
    {0x99, 0x99, TMS9928A_register_w},
};

constexpr ReadRange8 msx2_own_read_ports[] = {
    {0x98, 0x98, v9938_vram_r},
    {0x99, 0x99, v9938_status_r},
    {0xB5, 0xB5, msx_rtc_reg_r},
    {0xFC, 0xFF, msx_mapper_r},
};

// clang-format off
constexpr WriteRange8 msx2_own_write_ports[] = {
    {0x98, 0x98, v9938_vram_w},
    {0x99, 0x99, v9938_command_w},
    {0x9A, 0x9A, v9938_palette_w},
    {0x9B, 0x9B, v9938_register_w},
    {0xB4, 0xB4, msx_rtc_latch_w},
    {0xB5, 0xB5, msx_rtc_reg_w},
    {0xFC, 0xFF, msx_mapper_w},
};
// clang-format on

constexpr auto msx1_read_ports = join(common_read_ports, msx1_own_read_ports);
constexpr auto msx1_write_ports = join(common_write_ports, msx1_own_write_ports);
constexpr auto msx2_read_ports = join(common_read_ports, msx2_own_read_ports);
constexpr auto msx2_write_ports = join(common_write_ports, msx2_own_write_ports);

void msx_ch_reset() {
    ppi8255_init(msx_ppi8255_interface);
    msx_slots_reset();
    inputx_set_pace({.key_delay = 0.08}); // the BIOS scans the keyboard in every third frame
}

} // namespace

constinit const std::span<const ReadRange8> msx_readport = msx1_read_ports, msx2_readport = msx2_read_ports;
constinit const std::span<const WriteRange8> msx_writeport = msx1_write_ports, msx2_writeport = msx2_write_ports;

u8 msx_psg_port_a_r(Offset) {
    const bool second = bool(state.psg_port_b & SECOND_GAME_PORT) != bool(setting(SWAP_GAME_PORTS));
    const bool tape = device_input(cassette_slot()) >= TAPE_THRESHOLD;
    return tape << 7 | (readinputport(GAME_PORTS + second) & 0x7F);
}

u8 msx_psg_port_b_r(Offset) { return state.psg_port_b; }

/// Bits 4 and 5 would step the phases of a mouse in each game port; as the port reads a joystick in either setting
/// of the game port, the mouse's positions and phases are not kept.
void msx_psg_port_b_w(Offset, u8 data) {
    const u8 changed = data ^ std::exchange(state.psg_port_b, data);
    if (changed & KANA_OFF) set_led_status(KANA_LED, !(data & KANA_OFF));
}

void msx_fmpac_w(Offset offset, u8 data) {
    if (state.opll_enabled) YM2413Write(0, offset, data);
}

void msx_fmpac_enable(bool enabled) { state.opll_enabled = enabled; }

void msx_vdp_interrupt(bool asserted) {
    // The V9938 reports its output on every line; a low one need not end the CPU's slice each time.
    if (std::exchange(state.vdp_interrupt, asserted) || asserted)
        cpu_set_irq_line(0, 0, asserted ? HOLD_LINE : CLEAR_LINE);
}

void msx_interrupt() {
    TMS9928A_set_spriteslimit(setting(LIMIT_SPRITES));
    TMS9928A_interrupt();
}

void msx2_interrupt() {
    v9938_set_sprite_limit(setting(LIMIT_SPRITES));
    v9938_set_resolution(setting(RESOLUTION));
    v9938_interrupt();
}

void init_msx() {
    state = {};
    msx_disk_init();
    z80_add_fetch_wait_states(state.cycle_tables);
}

void init_msx2() {
    init_msx();
    tc8521_init();
}

void machine_init_msx() {
    TMS9928A_reset();
    msx_ch_reset();
}

void machine_init_msx2() {
    v9938_reset();
    msx_ch_reset();
}

void machine_stop_msx() { msx_slots_stop(); }

void nvram_handler_msx2(FileHandle* file, bool saving) { saving ? tc8521_save_stream(file) : tc8521_load_stream(file); }

} // namespace msx
