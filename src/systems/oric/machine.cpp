// The Oric's board: the 6522 that connects everything, the AY-3-8912 that it drives as a bus master and whose I/O
// port selects the keyboard's columns, the tape bit, the printer port, the interrupts and the upper 16 KB.
#include "core/machine.h"
#include "chips/disk/disk2.h"
#include "chips/disk/wd179x.h"
#include "chips/io/via6522.h"
#include "chips/sound/ay8910.h"
#include "core/cpu.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/memory_map.h"
#include "core/regions.h"
#include "core/timer.h"
#include "cpu/m6502/m6502.h"
#include "files/file.h"
#include "input/ports.h"
#include "media/cassette.h"
#include "media/centronics.h"
#include "media/image.h"
#include "systems/oric/oric.h"

#include <array>
#include <cstdio>

namespace oric {

OricBoard board;

namespace {

constexpr double TAPE_SAMPLES_HZ = 4800;
/// The tape level above which the input reads 1.
constexpr double TAPE_HIGH = 0.0038;
constexpr Offset BASIC_ROM = 0x10000;
constexpr int UPPER_READ_BANK = 1, UPPER_WRITE_BANK = 5;

/// What the bus action of CA2 (bit 0) and CB2 (bit 1) does with port A.
enum PsgControl : u8 { PSG_INACTIVE, PSG_READ, PSG_WRITE, PSG_ADDRESS };

enum PortB : u8 {
    KEYBOARD_ROW = 0x07,
    KEY_SENSE = 0x08,
    PRINTER_STROBE = 0x10,
    TAPE_MOTOR = 0x40,
    TAPE_OUT = 0x80,
};

void refresh_interrupts();

void psg_bus_action() {
    if (board.psg_control == PSG_WRITE) AY8910_write_port_0_w(0, board.port_a);
    if (board.psg_control == PSG_ADDRESS) AY8910_control_port_0_w(0, board.port_a);
}

u8 via_in_a(Offset) {
    switch (board.psg_control) {
    case PSG_INACTIVE: return board.port_a;
    case PSG_READ: return AY8910_read_port_0_r(0);
    default: return 0xFF;
    }
}

void via_out_a(Offset, u8 data) {
    board.port_a = data;
    psg_bus_action();
    if (board.psg_control == PSG_INACTIVE) centronics_write_data(0, data);
}

/// Bit 3 says whether a key of the selected row is held in a column whose AY port bit is low.
u8 via_in_b(Offset) {
    const u8 keys = u8(readinputport(board.keyboard_row + 1));
    const u8 sense = keys & ~board.column_mask ? KEY_SENSE : 0;
    return sense | board.keyboard_row;
}

void via_out_b(Offset, u8 data) {
    board.keyboard_row = data & KEYBOARD_ROW;
    if ((data & TAPE_MOTOR) && !(board.previous_port_b & TAPE_MOTOR)) board.tape_logging = true;
    cassette_change_state(cassette_slot(), data & TAPE_MOTOR ? 0 : CASSETTE_MOTOR_DISABLED, CASSETTE_MOTOR_DISABLED);
    cassette_output(cassette_slot(), data & TAPE_OUT ? -1.0 : 1.0);
    centronics_write_handshake(0, CENTRONICS_NO_RESET | CENTRONICS_SELECT, CENTRONICS_NO_RESET | CENTRONICS_SELECT);
    centronics_write_handshake(0, data & PRINTER_STROBE ? CENTRONICS_STROBE : 0, CENTRONICS_STROBE);
    psg_bus_action();
    board.previous_port_b = data;
}

void set_psg_control(int bit_number, u8 level) {
    board.psg_control = u8((board.psg_control & ~(1 << bit_number)) | (level ? 1 << bit_number : 0));
    psg_bus_action();
}

void via_out_ca2(Offset, u8 level) { set_psg_control(0, level); }
void via_out_cb2(Offset, u8 level) { set_psg_control(1, level); }

void via_irq(bool state) {
    if (state && board.tape_logging && !(board.interrupts & VIA_INTERRUPT)) logerror("oric via1 interrupt\r\n");
    set_interrupt_source(VIA_INTERRUPT, state);
}

constexpr Via6522Interface via = {
    .in_a_func = via_in_a,
    .in_b_func = via_in_b,
    .out_a_func = via_out_a,
    .out_b_func = via_out_b,
    .out_ca2_func = via_out_ca2,
    .out_cb2_func = via_out_cb2,
    .irq_func = via_irq,
};

/// The printer tells of each byte it has taken by raising its acknowledge line, which reaches CA1 inverted.
void printer_handshake(int, u8 lines, u8 mask) { via_set_input_ca1(0, !(mask & lines & CENTRONICS_ACKNOWLEDGE)); }

void sample_tape(int) {
    const u16 settings = readinputport(SETTINGS_PORT);
    if (settings & VSYNC_CABLE) return via_set_input_cb1(0, settings & VERTICAL_BLANK);
    via_set_input_cb1(0, cassette_input(cassette_slot()) > TAPE_HIGH);
}

/// The processor's interrupt line is held for as long as any source asks. The board is documented to hold it only until
/// the processor takes the interrupt, so that a source that still asks when the handler returns would not be taken
/// again until some source changes. The 6522s' and the disc interface's lines stay low until their flags are cleared,
/// and the 6502 takes an interrupt for as long as its line is low: here the line follows them.
void refresh_interrupts() {
    if (!board.telestrat && !(readinputport(SETTINGS_PORT) & DISC_INTERFACE)) board.interrupts &= ~DISC_INTERRUPT;
    cpu_set_irq_line(0, M6502_IRQ_LINE, board.interrupts & 0x0F ? ASSERT_LINE : CLEAR_LINE);
}

bool in(Offset offset, Offset first, Offset last) { return offset >= first && offset <= last; }

} // namespace

void set_interrupt_source(u8 source, bool state) {
    const u8 sources = u8(state ? board.interrupts | source : board.interrupts & ~source);
    if (sources == board.interrupts) return;
    board.interrupts = sources;
    refresh_interrupts();
}

void map_upper(const UpperView& reads, const UpperView& writes) {
    for (int part = 0; part < UPPER_PARTS; ++part) {
        const int read_bank = UPPER_READ_BANK + part, write_bank = UPPER_WRITE_BANK + part;
        board.upper[part] = reads[part];
        if (reads[part].empty()) {
            memory_set_bankhandler_r(read_bank, 0, HANDLER_NOP);
        } else {
            memory_set_bankhandler_r(read_bank, 0, bank_handler(read_bank));
            cpu_setbank(read_bank, reads[part]);
        }
        if (writes[part].empty()) {
            memory_set_bankhandler_w(write_bank, 0, HANDLER_NOP);
        } else {
            memory_set_bankhandler_w(write_bank, 0, bank_handler(write_bank));
            cpu_setbank(write_bank, writes[part]);
        }
    }
}

UpperView basic_rom() {
    const std::span<u8> region = memory_region(REGION_CPU1);
    return {region.subspan(BASIC_ROM), region.subspan(BASIC_ROM + 0x2000), region.subspan(BASIC_ROM + 0x3800)};
}

UpperView overlay_ram() {
    const std::span<u8> ram = board.overlay;
    return {ram, ram.subspan(0x2000), ram.subspan(0x3800)};
}

u8 oric_IO_r(Offset offset) {
    if (board.tape_logging && (offset & 15) != 13) logerror("via 0 r: %04x %04x\n", offset, activecpu_get_pc());
    return via_0_r(offset & 15);
}

void oric_IO_w(Offset offset, u8 data) {
    if (board.tape_logging) logerror("via 0 w: %04x %02x %04x\n", offset, data, activecpu_get_pc());
    via_0_w(offset & 15, data);
}

/// The VIA answers wherever the disc interface does not, every 16 bytes.
u8 oric_page3_r(Offset offset) {
    switch (board.disc_interface) {
    case MICRODISC:
        if (in(offset, 0x10, 0x1F)) return microdisc_r(offset & 15);
        break;
    case JASMIN:
        if (in(offset, 0xF0, 0xFF)) return jasmin_r(offset & 15);
        break;
    case LOW_8D_DOS:
    case HIGH_8D_DOS:
        if (in(offset, 0x10, 0x1F)) return apple2_c0xx_slot6_r(offset & 15);
        if (offset >= 0x20)
            return board.disc_interface == LOW_8D_DOS ? low_dos_rom_r(0x0300 + offset)
                                                      : high_dos_rom_r(0x0300 + offset);
        break;
    default: break;
    }
    return oric_IO_r(offset);
}

void oric_page3_w(Offset offset, u8 data) {
    switch (board.disc_interface) {
    case MICRODISC:
        if (in(offset, 0x10, 0x1F)) return microdisc_w(offset & 15, data);
        break;
    case JASMIN:
        if (in(offset, 0xF0, 0xFF)) return jasmin_w(offset & 15, data);
        break;
    case LOW_8D_DOS:
    case HIGH_8D_DOS:
        if (in(offset, 0x10, 0x1F)) return apple2_c0xx_slot6_w(offset & 15, data);
        // The rest of the page holds the DOS ROM, and on the high DOS the switches at 0x0380-0x0383. The machine maps
        // no write there, and its memory system logs each one as unmapped and stores the byte in the RAM under the
        // page, which the processor never reads back, as the page is always read through the handler above. The page
        // is one handler here, for every interface, so such a write is dropped, without that line and that byte.
        if (board.disc_interface == HIGH_8D_DOS && in(offset, 0x80, 0x83)) return high_dos_switch_w(0x0300 + offset);
        if (offset >= 0x20) return;
        break;
    default: break;
    }
    oric_IO_w(offset, data);
}

void oric_psg_porta_write(Offset, u8 data) { board.column_mask = data; }

/// A reset returns the 6522's ports and its CA2 and CB2 to inputs and the AY's port with them, so what they drove (the
/// keyboard's row and columns, the AY's bus lines, the printer's data) starts again here, where the board would keep
/// the last of it. The tape's logging, once begun, goes on for the run.
void oric_common_init() {
    board = {.tape_logging = board.tape_logging};
    timer_pulse(1.0 / TAPE_SAMPLES_HZ, 0, sample_tape);
    via_reset();
    via_config(0, via);
    via_set_clock(0, 1'000'000);
    centronics_config(0, {.type = CENTRONICS_SELECTABLE, .handshake_out = printer_handshake});
    centronics_write_handshake(0, CENTRONICS_NO_RESET | CENTRONICS_SELECT, CENTRONICS_NO_RESET | CENTRONICS_SELECT);
    via_set_input_ca1(0, true);
}

void machine_init_oric() {
    oric_common_init();
    install_disc_interface(readinputport(SETTINGS_PORT) & DISC_INTERFACE);
    wd179x_init(WD_TYPE_179X, disc_event);
    apple2_slot6_init();
    disk2_reset_drives();
}

/// The processor's view of memory goes to a file at each stop. The I/O page is taken from the RAM beneath it, since
/// reading the chips would change them. The file is kept with the system's saved memory, in a folder of each system's
/// own, rather than among the memory cards, whose one folder every system shares, so that one model's file does not
/// overwrite another's; and a file that cannot be written is told of rather than passed over.
void machine_stop_oric() {
    disk2_flush();
    const std::span<const u8> region = memory_region(REGION_CPU1);
    if (region.size() < 64_KiB) return;
    std::vector<u8> dump(region.begin(), region.begin() + 0xC000);
    dump.resize(64_KiB);
    constexpr std::array<Offset, UPPER_PARTS + 1> starts = {0xC000, 0xE000, 0xF800, 0x10000};
    for (int part = 0; part < UPPER_PARTS; ++part) {
        const std::span<const u8> shown = board.upper[part];
        const std::size_t length = std::min<std::size_t>(starts[part + 1] - starts[part], shown.size());
        std::copy_n(shown.begin(), length, dump.begin() + starts[part]);
    }
    if (!kalp_fsave(Machine->driver->name, "oricram.bin", FT_NVRAM, dump))
        std::fputs("warning: the memory's file oricram.bin could not be written\n", stderr);
    board.upper = {};
}

} // namespace oric
