// The NC100's and NC200's board: four 16 KB quarters over ROM, RAM and the memory card, the keyboard scanned by an
// interrupt that each read of its last row starts again, the interrupt status and mask, two tones, the 8251 and its
// baud-rate clock, the printer, the clocks, the NC200's floppy controller and backlight, and the battery file.
#include "systems/nc/nc.h"

#include "base/log.h"
#include "chips/disk/nec765.h"
#include "chips/io/mc146818.h"
#include "chips/io/msm8251.h"
#include "chips/io/tc8521.h"
#include "chips/sound/beep.h"
#include "core/autosave.h"
#include "core/cpu.h"
#include "core/interrupts.h"
#include "core/machine.h"
#include "core/memory.h"
#include "core/regions.h"
#include "core/timer.h"
#include "files/file.h"
#include "input/ports.h"
#include "media/centronics.h"
#include "media/floppy_drive.h"
#include "media/ram.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

namespace nc {

NcState nc_state;

namespace {

constexpr u32 PAGE = 0x4000;
constexpr std::size_t ROM_START = 0x10000;
constexpr int SWITCHES_PORT = 10;
constexpr u8 ON_BUTTON = 0x01, CARD_WRITE_ENABLE = 0x02;
constexpr u8 UART_OFF = 0x08;
constexpr u8 UART_FLAG_TX_READY = 0x02;

// Status bits.
constexpr u8 NC100_RX_READY = 0x01, NC100_TX_READY = 0x02, NC100_PRINTER = 0x04, KEYBOARD = 0x08;
constexpr u8 NC200_PRINTER = 0x01, NC200_UART = 0x04, NC200_POWER = 0x10, NC200_FLOPPY = 0x20;

constexpr std::array<int, 8> BAUD_RATES = {150, 300, 600, 1200, 2400, 4800, 9600, 19200};

struct Board {
    std::array<u8, 4> bank_registers{};
    u8 rom_mask = 15, ram_mask = 3;
    u8 irq_mask = 0, irq_status = 0, irq_latch = 0, irq_latch_mask = 0;
    std::array<u16, 2> tone_periods{0xFFFF, 0xFFFF};
    u8 uart_control = 0xFF;
    u8 previous_switches = 0;
    u8 poweroff_control = 1;
    u8 uart_flags = 0; ///< the NC200's
    bool previous_alarm = false;
    bool battery_refused = false; ///< the battery file could not be written, which is told once
    Timer keyboard_timer, baud_timer;
};

Board board;

bool card_writable() { return readinputport(SWITCHES_PORT) & CARD_WRITE_ENABLE; }

void nc_update_interrupts() {
    board.irq_status = u8((board.irq_status & ~board.irq_latch_mask) | board.irq_latch);
    if (const u8 pending = board.irq_status & board.irq_mask & 0x3F) {
        logerror("int set %02x\n", pending);
        cpu_set_irq_line(0, 0, ASSERT_LINE);
    } else {
        cpu_set_irq_line(0, 0, CLEAR_LINE);
    }
}

void set_status(u8 bit, bool on) {
    board.irq_status = on ? board.irq_status | bit : board.irq_status & ~bit;
    nc_update_interrupts();
}

void set_latched(u8 bit, bool on) {
    board.irq_latch = on ? board.irq_latch | bit : board.irq_latch & ~bit;
    nc_update_interrupts();
}

// ---- Memory.

/// Bits 7-6 of a register choose ROM (00 and 11), RAM (01) or the card (10), bits 5-0 the page.
void nc_refresh_memory_bank_config(int quarter) {
    const u8 value = board.bank_registers[std::size_t(quarter)];
    const int read_bank = quarter + 1, write_bank = quarter + 5;
    const u32 page = value & 0x3F;
    memory_set_bankhandler_r(read_bank, 0, bank_handler(read_bank));
    memory_set_bankhandler_w(write_bank, 0, bank_handler(write_bank));
    switch (value >> 6) {
    case 1:
        cpu_setbank(read_bank, dorv_ram, (page & board.ram_mask) * PAGE);
        cpu_setbank(write_bank, dorv_ram, (page & board.ram_mask) * PAGE);
        break;
    case 2:
        // A page that the card's length does not reach reads as nothing and keeps no writes.
        if (nc_state.card_present) {
            const std::size_t offset = (page & nc_state.card_ram_mask) * PAGE;
            cpu_setbank(read_bank, nc_state.card_ram, offset);
            cpu_setbank(write_bank, nc_state.card_ram, offset);
            if (!card_writable()) memory_set_bankhandler_w(write_bank, 0, HANDLER_NOP);
        } else {
            cpu_setbank(read_bank, {});
            cpu_setbank(write_bank, {});
            memory_set_bankhandler_r(read_bank, 0, HANDLER_NOP);
            memory_set_bankhandler_w(write_bank, 0, HANDLER_NOP);
        }
        break;
    default:
        cpu_setbank(read_bank, memory_region(REGION_CPU1), ROM_START + (page & board.rom_mask) * PAGE);
        cpu_setbank(write_bank, {});
        memory_set_bankhandler_w(write_bank, 0, HANDLER_NOP);
        break;
    }
}

// ---- The keyboard's interrupt, 10 ms after start and after each read of the last row.

void nc_keyboard_timer_callback(int) {
    set_status(KEYBOARD, true);
    timer_enable(board.keyboard_timer, false);
}

void restart_keyboard_timer() { timer_adjust(board.keyboard_timer, 0.01); }

/// Every 20 ms: the on button's press and the card's write switch.
void nc_switch_poll(int) {
    const u8 switches = u8(readinputport(SWITCHES_PORT));
    if (switches & ~board.previous_switches & ON_BUTTON) {
        if (nc_state.type == NC100)
            cpu_set_nmi_line(0, PULSE_LINE);
        else
            set_status(NC200_POWER, true);
    }
    if ((switches ^ board.previous_switches) & CARD_WRITE_ENABLE) nc_refresh_memory_config();
    board.previous_switches = switches;
}

// ---- The tones: a period of 1.6276 us steps, each half a wave.

void nc_sound_update(int channel) {
    const u16 period = board.tone_periods[std::size_t(channel)];
    // Bit 15 silences a channel; so does a period of 0, which gives no wave.
    if (period & 0x8000 || !(period & 0x7FFF)) {
        beep_set_state(channel, false);
        return;
    }
    const float frequency = 1'000'000.0f / (float(period & 0x7FFF) * 2.0f * 1.6276f);
    beep_set_frequency(channel, int(frequency));
    beep_set_state(channel, true);
}

// ---- The 8251 and the printer.

void nc_printer_handshake_in(int, u8 lines, u8 mask) {
    if (mask & CENTRONICS_ACKNOWLEDGE && lines & CENTRONICS_ACKNOWLEDGE)
        set_status(nc_state.type == NC100 ? NC100_PRINTER : NC200_PRINTER, true);
}

void baud_clock(int) {
    msm8251_transmit_clock();
    msm8251_receive_clock();
}

/// The NC100's latched bits follow the 8251's ready lines, and drop as they drop, since an acknowledge cannot clear
/// them; while bit 3 is set they stay off.
void nc100_uart_line(u8 bit, bool state, const char* what) {
    const bool on = state && !(board.uart_control & UART_OFF);
    if (on) logerror("%s", what);
    set_latched(bit, on);
}

void nc200_refresh_uart_interrupt() { set_latched(NC200_UART, !(board.uart_control & UART_OFF) && board.uart_flags); }

void nc200_tx_ready(bool state) {
    board.uart_flags = state ? board.uart_flags | UART_FLAG_TX_READY : board.uart_flags & ~UART_FLAG_TX_READY;
    nc200_refresh_uart_interrupt();
}

void nc_alarm(bool state) {
    if (state && !board.previous_alarm) cpu_set_nmi_line(0, PULSE_LINE);
    board.previous_alarm = state;
}

void nc200_fdc_interrupt(bool state) { set_status(NC200_FLOPPY, state); }

// ---- Start and stop.

/// The RAM shows a change; the clock goes into the file with it as it stands then.
void watch_battery(void (*store)(int)) {
    board.battery_refused = false;
    autosave_watch({.contents = [](int) -> std::span<const u8> { return dorv_ram; }, .save = store});
}

void nc_common_init_machine() {
    nc_state.display_memory_start = 0;
    board.bank_registers = {};
    board.previous_switches = u8(readinputport(SWITCHES_PORT));
    board.irq_mask = board.irq_status = board.irq_latch = board.irq_latch_mask = 0;
    board.tone_periods = {0xFFFF, 0xFFFF};
    board.poweroff_control = 1;
    board.previous_alarm = false;
    nc_refresh_memory_config();
    nc_update_interrupts();
    board.keyboard_timer = timer_alloc(nc_keyboard_timer_callback);
    restart_keyboard_timer();
    timer_pulse(0.02, 0, nc_switch_poll);
    board.baud_timer = timer_alloc(baud_clock);
    board.uart_control = 0xFF;
    for (const int channel : {0, 1}) nc_sound_update(channel);
}

void start_printer() {
    centronics_config(0, {.type = CENTRONICS_PRINTER, .handshake_out = nc_printer_handshake_in});
    centronics_write_handshake(0, CENTRONICS_NO_RESET | CENTRONICS_SELECT, CENTRONICS_NO_RESET | CENTRONICS_SELECT);
}

std::string battery_file() { return std::string(Machine->driver->name) + ".nv"; }

/// The clock's state, the RAM's length in 4 bytes and the RAM. A file that is short fills what it holds.
void restore_ram(FileHandle& file) {
    std::array<u8, 4> length{};
    if (kalp_fread(file, length) != length.size()) return;
    const u32 stored = u32(length[0] | length[1] << 8 | length[2] << 16 | length[3] << 24);
    kalp_fread(file, dorv_ram.first(std::min<std::size_t>(stored, dorv_ram.size())));
}

/// A battery file that cannot be written could be passed over without a word, as a missing one is at the start; but
/// the RAM's files and the clock would then be gone at the next run with nothing said, so the failure is told once.
void store(void (*save_clock)(FileHandle& file)) {
    FileHandle contents = {.kind = FILE_BUFFER};
    save_clock(contents);
    const u32 size = u32(dorv_ram.size());
    const std::array<u8, 4> length = {u8(size), u8(size >> 8), u8(size >> 16), u8(size >> 24)};
    kalp_fwrite(contents, length);
    kalp_fwrite(contents, dorv_ram);
    if (!kalp_fsave(Machine->driver->name, battery_file(), FT_MEMCARD, contents.data) &&
        !std::exchange(board.battery_refused, true))
        std::fprintf(stderr, "warning: the battery file %s could not be written\n", battery_file().c_str());
}

} // namespace

void nc_refresh_memory_config() {
    for (int quarter = 0; quarter < 4; ++quarter) nc_refresh_memory_bank_config(quarter);
}

void nc_set_card_present_state(bool present) { nc_state.card_present = present; }

// ---- Ports of both.

u8 nc_memory_management_r(Offset quarter) { return board.bank_registers[quarter & 3]; }

void nc_memory_management_w(Offset quarter, u8 data) {
    board.bank_registers[quarter & 3] = data;
    nc_refresh_memory_config();
}

void nc100_display_memory_start_w(Offset, u8 data) { nc_state.display_memory_start = u32(data & 0xF0) << 8; }
void nc200_display_memory_start_w(Offset, u8 data) { nc_state.display_memory_start = u32(data & 0xE0) << 8; }

u8 nc_irq_status_r(Offset) { return u8(~((board.irq_status & ~board.irq_latch_mask) | board.irq_latch)); }

/// A 0 bit acknowledges its source.
void nc_irq_status_w(Offset, u8 data) {
    if (nc_state.type == NC200 && !(data & KEYBOARD)) {
        restart_keyboard_timer();
        nc_update_interrupts();
    }
    board.irq_status &= data;
    nc_update_interrupts();
}

/// Both models take the NC200's routine, log line and all.
void nc_irq_mask_w(Offset, u8 data) {
    logerror("irq mask nc200 w: %02x\n", data & 0xF0);
    board.irq_mask = data;
    nc_update_interrupts();
}

u8 nc_key_data_in_r(Offset row) {
    if (row == 9) {
        board.irq_status &= ~KEYBOARD;
        restart_keyboard_timer();
        nc_update_interrupts();
    }
    return u8(readinputport(int(row)));
}

void nc_sound_w(Offset offset, u8 data) {
    const int channel = int(offset >> 1 & 1);
    u16& period = board.tone_periods[std::size_t(channel)];
    period = offset & 1 ? u16((period & 0x00FF) | data << 8) : u16((period & 0xFF00) | data);
    nc_sound_update(channel);
}

void nc_printer_data_w(Offset, u8 data) { centronics_write_data(0, data); }

/// Bit 6 strobes the printer, bit 3 holds the 8251 in reset, bits 2-0 choose its baud rate.
void nc_uart_control_w(Offset, u8 data) {
    centronics_write_handshake(0, CENTRONICS_NO_RESET | CENTRONICS_SELECT, CENTRONICS_NO_RESET | CENTRONICS_SELECT);
    centronics_write_handshake(0, data & 0x40 ? CENTRONICS_STROBE : 0, CENTRONICS_STROBE);
    if (board.uart_control & UART_OFF && !(data & UART_OFF)) msm8251_reset();
    const double period = 1.0 / BAUD_RATES[data & 7];
    timer_adjust(board.baud_timer, period, 0, period);
    board.uart_control = data;
}

void nc100_poweroff_control_w(Offset, u8 data) { board.poweroff_control = data; }

u8 nc100_card_battery_status_r(Offset) {
    u8 status = nc_state.card_present ? 0x7F : 0xFF;
    if (card_writable()) status &= ~0x40;
    status = u8((status | 0x20) & ~0x0C);
    centronics_write_handshake(0, CENTRONICS_NO_RESET | CENTRONICS_SELECT, CENTRONICS_NO_RESET | CENTRONICS_SELECT);
    const u8 lines = centronics_read_handshake(0);
    if (lines & CENTRONICS_ONLINE) status &= ~0x02;
    return u8((status & ~0x01) | (lines & CENTRONICS_ACKNOWLEDGE ? 0x01 : 0));
}

// ---- The NC200's own.

void nc200_uart_control_w(Offset offset, u8 data) {
    nc_uart_control_w(offset, data);
    if (data & UART_OFF) {
        board.uart_flags = 0;
        nc200_refresh_uart_interrupt();
    }
    logerror("bit 5: PC: %04x %02x\n", activecpu_get_pc(), data & 0x20);
}

void nc200_memory_card_wait_state_w(Offset, u8 data) {
    logerror("nc200 memory card wait state: PC: %04x %02x\n", activecpu_get_pc(), data);
    floppy_drive_set_motor_state(floppy_slot(0), true);
    floppy_drive_set_ready_state(floppy_slot(0), true, true);
    nec765_set_tc_state(data & 1);
}

void nc200_poweroff_control_w(Offset, u8 data) {
    logerror("nc200 power off: PC: %04x %02x\n", activecpu_get_pc(), data);
    nc200_video_set_backlight(!(data & 0x04));
}

u8 nc200_printer_status_r(Offset) { return centronics_read_handshake(0) & CENTRONICS_ONLINE ? 0xFE : 0xFF; }

u8 nc200_card_status_r(Offset) {
    const u8 status = nc_state.card_present ? 0x5A : 0xDA;
    return card_writable() ? status & ~0x40 : status;
}

// ---- Machine init and stop. The card's page mask is not set back to 63 here, as the board's start would set it:
// the card device sets it as a card goes in and back to 63 as its slot starts empty, so that a card given before the
// machine starts, which goes in before this runs, keeps the mask of its length and shows its pages mirrored, as one
// loaded during a run does.

void machine_init_nc100() {
    nc_state.type = NC100;
    board.rom_mask = 15;
    board.ram_mask = 3;
    nc_common_init_machine();
    tc8521_init({.alarm_output = nc_alarm});
    msm8251_init({.tx_ready = [](bool state) { nc100_uart_line(NC100_TX_READY, state, "tx ready\n"); },
                  .rx_ready = [](bool state) { nc100_uart_line(NC100_RX_READY, state, "rx ready\n"); }});
    start_printer();
    if (const FilePtr file = kalp_fopen(Machine->driver->name, battery_file(), FT_MEMCARD)) {
        tc8521_load_stream(file.get());
        restore_ram(*file);
    }
    watch_battery([](int) { machine_stop_nc100(); });
    board.irq_latch_mask = NC100_RX_READY | NC100_TX_READY;
}

void machine_stop_nc100() {
    store([](FileHandle& file) { tc8521_save_stream(&file); });
}

void machine_init_nc200() {
    nc_state.type = NC200;
    board.rom_mask = 31;
    board.ram_mask = 7;
    nc_common_init_machine();
    nec765_init({.interrupt = nc200_fdc_interrupt});
    floppy_drive_set_geometry(floppy_slot(0), FLOPPY_DRIVE_DS_80);
    mc146818_init(MC146818_STANDARD);
    board.uart_flags = 0;
    msm8251_init({.tx_ready = nc200_tx_ready});
    start_printer();
    if (const FilePtr file = kalp_fopen(Machine->driver->name, battery_file(), FT_MEMCARD)) {
        mc146818_load_stream(*file);
        restore_ram(*file);
    }
    watch_battery([](int) { machine_stop_nc200(); });
    board.irq_latch_mask = NC200_UART;
    nc200_video_set_backlight(false);
}

void machine_stop_nc200() { store(mc146818_save_stream); }

} // namespace nc
