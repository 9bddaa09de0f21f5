// The Exidy Sorcerer: a Z80 at 2 MHz with 32 KiB of RAM, the monitor and an optional BASIC in ROM, a 64 x 30
// character screen of 128 characters in ROM and 128 in RAM, a keyboard of sixteen rows, an HD6402 that takes the
// tape's bits, a parallel port for a printer or a speaker, and a WD179x.
#include "base/log.h"
#include "chips/disk/wd179x.h"
#include "chips/io/hd6402.h"
#include "chips/sound/speaker.h"
#include "core/cpu.h"
#include "core/regions.h"
#include "core/timer.h"
#include "cpu/z80/z80.h"
#include "files/file.h"
#include "input/port_definitions.h"
#include "input/ports.h"
#include "media/basicdsk_device.h"
#include "media/centronics.h"
#include "media/floppy_drive.h"
#include "media/printer.h"
#include "systems/families.h"
#include "video/bitmap.h"
#include "video/palette.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace exidy {
namespace {

constexpr int CLOCK = 2'000'000;
constexpr Offset SCREEN = 0xF080, CHARACTERS = 0xF800;
constexpr int COLUMNS = 64, ROWS = 30;
constexpr u8 PRINTER_SELECTED = 0x02; ///< of input port 0

struct State {
    u8 keyboard_row = 0, fe = 0;
    int uart_status = 0;
    SerialLinkEnd connection; ///< the tape's and the serial port's side of the UART's link
    int tape_calls = 0;
    bool tape_phase = false;
    Timer uart_clock, tape_clock;
};

State state;

void exidy_uart_state(int mask, int status) {
    state.uart_status = (state.uart_status & ~mask) | (status & mask);
    logerror("hd6402 state: %04x %04x\n", mask, status);
}

void uart_clock(int) {
    if (!(state.fe & 0x80)) return;
    hd6402_transmit_clock();
    hd6402_receive_clock();
}

/// Every eighth tick the tapes' levels are sampled onto the UART's receive line. The machine has no cassette device,
/// so each level is taken as 0, which reads as a 1.
void tape_clock(int) {
    if (++state.tape_calls % 4) return;
    state.tape_phase = !state.tape_phase;
    if (!state.tape_phase) return;
    constexpr int level = 0;
    const int bits = (level < 256 ? 1 : 0) | (level < 256 ? 2 : 0);
    logerror("cassette bit: %0d\n", bits >> 1 & 1);
    state.connection.state = bits & 1 ? state.connection.state | SERIAL_TX : state.connection.state & ~SERIAL_TX;
    serial_connection_out(state.connection);
    hd6402_receive_clock();
}

// ---- Ports.

u8 exidy_fc_r(Offset offset) {
    hd6402_set_input(HD6402_DRR, HD6402_DRR);
    const u8 data = hd6402_data_r(0);
    logerror("exidy fc r: %04x %02x\n", offset, data);
    return data;
}

void exidy_fc_w(Offset offset, u8 data) {
    logerror("exidy fc w: %04x %02x\n", offset, data);
    hd6402_set_input(HD6402_TBRL, HD6402_TBRL);
    hd6402_data_w(0, data);
}

u8 exidy_fd_r(Offset offset) {
    constexpr std::array<int, 5> flags = {0x8000, 0x4000, 0x2000, 0x1000, 0x0800};
    u8 data = 0;
    for (std::size_t bit = 0; bit < flags.size(); ++bit)
        if (state.uart_status & flags[bit]) data |= u8(1 << bit);
    logerror("exidy fd r: %04x %02x\n", offset, data);
    return data;
}

void exidy_fd_w(Offset offset, u8 data) {
    logerror("exidy fd w: %04x %02x\n", offset, data);
    constexpr std::array<int, 5> pins = {HD6402_NB1, HD6402_NB2, HD6402_SBS, HD6402_EPE, HD6402_PI};
    for (std::size_t bit = 0; bit < pins.size(); ++bit) hd6402_set_input(pins[bit], data >> bit & 1 ? pins[bit] : 0);
}

/// Bit 5 is the vertical blank, bits 0-4 the chosen keyboard row.
u8 exidy_fe_r(Offset) {
    u8 data = u8(readinputport(state.keyboard_row + 1) & 0x1F);
    if (readinputport(0) & 0x01) data |= 0x20;
    return data;
}

/// The keyboard row, the tape motors, the UART's route and speed.
void exidy_fe_w(Offset, u8 data) {
    const u8 changed = data ^ state.fe;
    state.keyboard_row = data & 0x0F;
    if (changed & 0x30) {
        const bool on = data & 0x30, was_on = state.fe & 0x30;
        if (!on) {
            timer_enable(state.tape_clock, false);
        } else if (!was_on) {
            state.tape_calls = 0;
            state.tape_phase = false;
            timer_adjust(state.tape_clock, 1.0 / 4800, 0, 1.0 / 4800);
        }
    }
    if (!(data & 0x80)) hd6402_connect(state.connection);
    if (changed & 0x40) {
        const double hz = data & 0x40 ? 1200 : 300;
        timer_adjust(state.uart_clock, 1 / hz, 0, 1 / hz);
    }
    state.fe = data;
}

u8 exidy_ff_r(Offset offset) {
    const u8 data = printer_status(printer_slot()) ? 0 : 0x80;
    logerror("exidy ff r: %04x %02x\n", offset, data);
    return data;
}

/// The speaker, or the printer's data with the strobe in bit 7.
void exidy_ff_w(Offset offset, u8 data) {
    logerror("exidy ff w: %04x %02x\n", offset, data);
    if (!(readinputport(0) & PRINTER_SELECTED)) {
        speaker_level_w(0, data ? 255 : 0);
        return;
    }
    centronics_write_handshake(0, CENTRONICS_NO_RESET | CENTRONICS_SELECT, CENTRONICS_NO_RESET | CENTRONICS_SELECT);
    centronics_write_handshake(0, data & 0x80 ? CENTRONICS_STROBE : 0, CENTRONICS_STROBE);
    centronics_write_data(0, data & 0x7F);
}

/// A reset starts the board's state afresh, the last value of port 0xFE with it, so that the write of 0 there finds
/// nothing changed, as at power-on. The board as first described keeps that value over a reset, and the write would
/// then start the UART's clock again at 300 Hz when bit 6 had been set; here the clock waits for bit 6 to change, as
/// after power-on. Only the UART sees the difference, and no tape or line reaches it.
void machine_init_exidy() {
    hd6402_init();
    hd6402_set_callback(exidy_uart_state);
    hd6402_reset();
    centronics_config(0, {.type = CENTRONICS_PRINTER});
    centronics_write_handshake(0, CENTRONICS_NO_RESET | CENTRONICS_SELECT, CENTRONICS_NO_RESET | CENTRONICS_SELECT);
    state = {};
    state.uart_clock = timer_alloc(uart_clock);
    state.tape_clock = timer_alloc(tape_clock);
    serial_connection_init(state.connection);
    serial_connection_set_in_callback(state.connection, [](int, u32 lines) { state.connection.input = lines; });
    exidy_fe_w(0, 0);
    timer_set(0, 0, [](int) { cpunum_set_reg(0, Z80_PC, 0xE000); }); // the monitor, once the reset is done
    wd179x_init(WD_TYPE_179X);
    floppy_drive_set_geometry(floppy_slot(0), FLOPPY_DRIVE_DS_80);
}

// ---- Maps.

constexpr ReadRange8 reads[] = {
    {0x0000, 0x7FFF, HANDLER_RAM}, {0xBC00, 0xBCFF, HANDLER_ROM}, {0xBE00, 0xBE03, wd179x_r},
    {0xC000, 0xEFFF, HANDLER_ROM}, {0xF000, 0xF7FF, HANDLER_RAM}, {0xF800, 0xFBFF, HANDLER_ROM},
    {0xFC00, 0xFFFF, HANDLER_RAM},
};

constexpr WriteRange8 writes[] = {
    {0x0000, 0x7FFF, HANDLER_RAM}, {0xBE00, 0xBE03, wd179x_w},    {0xC000, 0xEFFF, HANDLER_ROM},
    {0xF000, 0xF7FF, HANDLER_RAM}, {0xF800, 0xFBFF, HANDLER_ROM}, {0xFC00, 0xFFFF, HANDLER_RAM},
};

constexpr ReadRange8 port_reads[] = {
    {0xFC, 0xFC, exidy_fc_r},
    {0xFD, 0xFD, exidy_fd_r},
    {0xFE, 0xFE, exidy_fe_r},
    {0xFF, 0xFF, exidy_ff_r},
};

constexpr WriteRange8 port_writes[] = {
    {0xFC, 0xFC, exidy_fc_w},
    {0xFD, 0xFD, exidy_fd_w},
    {0xFE, 0xFE, exidy_fe_w},
    {0xFF, 0xFF, exidy_ff_w},
};

// ---- The screen: each code's eight lines from 0xF800, so that codes 128-255 come from the RAM at 0xFC00.

struct Screen {
    std::array<std::array<u16, 8>, 256> pens{}; ///< the eight dots of each pattern byte
};

Screen screen;

void palette_init_exidy(std::span<u16> color_table, std::span<const u8>) {
    palette_set_color(0, 0, 0, 0);
    palette_set_color(1, 0xFF, 0xFF, 0xFF);
    for (std::size_t i = 0; i < 2 && i < color_table.size(); ++i) color_table[i] = u16(i);
}

bool video_start_exidy() {
    for (std::size_t byte = 0; byte < 256; ++byte)
        for (std::size_t dot = 0; dot < 8; ++dot) screen.pens[byte][dot] = u16(Machine->pens[byte >> (7 - dot) & 1]);
    return true;
}

void video_update_exidy(Bitmap& bitmap, const Rect& clip) {
    const std::span<const u8> memory = memory_region(REGION_CPU1);
    const Rect area = clip & Rect::sized(0, 0, COLUMNS * 8, ROWS * 8);
    if (area.empty()) return;
    std::array<u16, COLUMNS * 8> line{};
    for (int y = area.min_y; y <= area.max_y; ++y) {
        const u8* codes = &memory[SCREEN + std::size_t(y / 8) * COLUMNS];
        const u8* patterns = &memory[CHARACTERS + std::size_t(y % 8)];
        for (std::size_t column = 0; column < COLUMNS; ++column)
            std::memcpy(&line[column * 8], screen.pens[patterns[8 * std::size_t(codes[column])]].data(), 16);
        std::copy(&line[std::size_t(area.min_x)], &line[std::size_t(area.max_x)] + 1, bitmap.row(y) + area.min_x);
    }
}

constexpr SpeakerInterface speaker = {.mixing_levels = {50}};

void construct_exidy(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .cpu_type = CPU_Z80,
                                 .clock_hz = CLOCK,
                                 .read_map = reads,
                                 .write_map = writes,
                                 .port_read_map = port_reads,
                                 .port_write_map = port_writes,
                             });
    machine.frame_rate = 50;
    machine.vblank_duration_us = 200;
    machine.machine_init = machine_init_exidy;
    machine.set_screen(COLUMNS * 8, ROWS * 8);
    machine.palette_size = 2;
    machine.color_table_len = 2;
    machine.palette_init = palette_init_exidy;
    machine.video_start = video_start_exidy;
    machine.video_update = video_update_exidy;
    machine_add_sound(machine, nullptr, speaker);
}

/// 80 tracks of two sides of 9 sectors of 512 bytes; a new disk starts empty, and a file of any other size is
/// turned down, where the machine would take it with this layout and find its sectors past the end missing.
bool device_load_exidy_floppy(ImageSlot& drive, FileHandle& file) {
    const RawDiskGeometry geometry = {
        .tracks = 80, .heads = 2, .sectors = 9, .sector_length = 512, .first_sector_id = 1};
    if (!image_has_been_created(drive) && kalp_fsize(file) != geometry.size())
        return image_refuse(drive, "a disk has %u bytes", unsigned(geometry.size()));
    if (!device_load_basicdsk_floppy(drive, file)) return false;
    basicdsk_set_geometry(drive, geometry);
    return true;
}

void exidy_device_config(DeviceConfigBlock& config) {
    config.add(printer_specify());
    config.add(basicdsk_floppy_specify(4, "dsk", device_load_exidy_floppy, IMAGE_RW_OR_READ_OR_CREATE));
}

// ---- The keyboard: sixteen rows of five keys, 0 when held, bit 4 first. The host's ';' key is the ';', so ':' moves
// to the key right of 0 and '-' to the next one, where the Sorcerer has them.

// clang-format off
constexpr PortDefinitionEntry input_ports_exidy[] = {
    port_start(),
    port_bit(0x01, IPT_VBLANK),
    config_switch(0x02, 0x02, "Hardware connected to printer/parallel port"),
    config_setting(0x00, "Speaker"),
    config_setting(0x02, "Printer"),

    port_start(ACTIVE_LOW),
    port_key(0x10, "Shift", {KEYCODE_LSHIFT, KEYCODE_RSHIFT}, TYPED_SHIFT_1),
    port_key(0x08, "Shift Lock", KEYCODE_CAPSLOCK),
    port_key(0x04, "Control", {KEYCODE_LCONTROL, KEYCODE_RCONTROL}),
    port_key(0x02, "Graphic", KEYCODE_F1),
    port_key(0x01, "Stop", KEYCODE_ESC),

    port_start(ACTIVE_LOW),
    port_key(0x10, "(Sel)", KEYCODE_F2),
    port_key(0x08, "Skip", KEYCODE_F3),
    port_key(0x04, "Space", KEYCODE_SPACE, ' '),
    port_key(0x02, "Repeat", KEYCODE_F4),
    port_key(0x01, "Clear", KEYCODE_BACKSPACE),

    port_start(ACTIVE_LOW),
    port_key(0x10, "1", KEYCODE_1, '1'),
    port_key(0x08, "Q", KEYCODE_Q, 'q', 'Q'),
    port_key(0x04, "A", KEYCODE_A, 'a', 'A'),
    port_key(0x02, "Z", KEYCODE_Z, 'z', 'Z'),
    port_key(0x01, "X", KEYCODE_X, 'x', 'X'),

    port_start(ACTIVE_LOW),
    port_key(0x10, "2", KEYCODE_2, '2'),
    port_key(0x08, "W", KEYCODE_W, 'w', 'W'),
    port_key(0x04, "S", KEYCODE_S, 's', 'S'),
    port_key(0x02, "D", KEYCODE_D, 'd', 'D'),
    port_key(0x01, "C", KEYCODE_C, 'c', 'C'),

    port_start(ACTIVE_LOW),
    port_key(0x10, "3", KEYCODE_3, '3'),
    port_key(0x08, "4", KEYCODE_4, '4'),
    port_key(0x04, "E", KEYCODE_E, 'e', 'E'),
    port_key(0x02, "R", KEYCODE_R, 'r', 'R'),
    port_key(0x01, "F", KEYCODE_F, 'f', 'F'),

    port_start(ACTIVE_LOW),
    port_key(0x10, "5", KEYCODE_5, '5'),
    port_key(0x08, "T", KEYCODE_T, 't', 'T'),
    port_key(0x04, "G", KEYCODE_G, 'g', 'G'),
    port_key(0x02, "V", KEYCODE_V, 'v', 'V'),
    port_key(0x01, "B", KEYCODE_B, 'b', 'B'),

    port_start(ACTIVE_LOW),
    port_key(0x10, "6", KEYCODE_6, '6'),
    port_key(0x08, "Y", KEYCODE_Y, 'y', 'Y'),
    port_key(0x04, "H", KEYCODE_H, 'h', 'H'),
    port_key(0x02, "N", KEYCODE_N, 'n', 'N'),
    port_key(0x01, "M", KEYCODE_M, 'm', 'M'),

    port_start(ACTIVE_LOW),
    port_key(0x10, "7", KEYCODE_7, '7'),
    port_key(0x08, "U", KEYCODE_U, 'u', 'U'),
    port_key(0x04, "J", KEYCODE_J, 'j', 'J'),
    port_key(0x02, "I", KEYCODE_I, 'i', 'I'),
    port_key(0x01, "K", KEYCODE_K, 'k', 'K'),

    port_start(ACTIVE_LOW),
    port_key(0x10, "8", KEYCODE_8, '8'),
    port_key(0x08, "9", KEYCODE_9, '9'),
    port_key(0x04, "O", KEYCODE_O, 'o', 'O'),
    port_key(0x02, "L", KEYCODE_L, 'l', 'L'),
    port_key(0x01, ",", KEYCODE_COMMA, ','),

    port_start(ACTIVE_LOW),
    port_key(0x10, "0", KEYCODE_0, '0'),
    port_key(0x08, "P", KEYCODE_P, 'p', 'P'),
    port_key(0x04, ";", KEYCODE_COLON, ';'),
    port_key(0x02, ".", KEYCODE_STOP, '.'),
    port_key(0x01, "/", KEYCODE_SLASH, '/'),

    port_start(ACTIVE_LOW),
    port_key(0x10, ":", KEYCODE_MINUS, ':'),
    port_key(0x08, "[", KEYCODE_OPENBRACE, '['),
    port_key(0x04, "]", KEYCODE_CLOSEBRACE, ']'),
    port_key(0x02, "@", KEYCODE_QUOTE, '@'),
    port_key(0x01, "\\", KEYCODE_BACKSLASH, '\\'),

    port_start(ACTIVE_LOW),
    port_key(0x10, "-", KEYCODE_EQUALS, '-'),
    port_key(0x08, "^", KEYCODE_F7, '^'),
    port_key(0x04, "LINE FEED", KEYCODE_F8),
    port_key(0x02, "RETURN", KEYCODE_ENTER, '\n'),
    port_key(0x01, "_", KEYCODE_F9, '_'),

    port_start(ACTIVE_LOW),
    port_unused(0x10),
    port_key(0x08, "- (PAD)", KEYCODE_MINUS_PAD),
    port_key(0x04, "/ (PAD)", KEYCODE_F10),
    port_key(0x02, "* (PAD)", KEYCODE_ASTERISK),
    port_key(0x01, "+ (PAD)", KEYCODE_PLUS_PAD),

    port_start(ACTIVE_LOW),
    port_key(0x10, "7 (PAD)", KEYCODE_7_PAD),
    port_key(0x08, "8 (PAD)", KEYCODE_8_PAD),
    port_key(0x04, "4 (PAD)", KEYCODE_4_PAD),
    port_key(0x02, "1 (PAD)", KEYCODE_1_PAD),
    port_key(0x01, "0 (PAD)", KEYCODE_0_PAD),

    port_start(ACTIVE_LOW),
    port_key(0x10, "9 (PAD)", KEYCODE_9_PAD),
    port_key(0x08, "6 (PAD)", KEYCODE_6_PAD),
    port_key(0x04, "5 (PAD)", KEYCODE_5_PAD),
    port_key(0x02, "2 (PAD)", KEYCODE_2_PAD),
    port_key(0x01, ". (PAD)", KEYCODE_DEL_PAD),

    port_start(ACTIVE_LOW),
    port_key(0x10, "3 (PAD)", KEYCODE_3_PAD),
    port_key(0x08, "? (PAD)", KEYCODE_9_PAD),
    port_unused(0x07),
};
// clang-format on

constexpr RomModule rom_exidy[] = {
    rom_region(REGION_CPU1, 0x10020),
    rom_file("diskboot.dat", 0xBC00, 0x0100, bad_dump(0xD82A40D6), ROM_OPTIONAL),
    rom_file("exchr-1.dat", 0xF800, 0x0400, crc(0x4A7E1CDD)),
    rom_file("exprom.dat", 0x10000, 0x0020, crc(0xFAE922CB)),
    rom_file("exmo1-1.dat", 0xE000, 0x0800, crc(0xAC924F67)),
    rom_file("exmo1-2.dat", 0xE800, 0x0800, crc(0xEAD1D0F6)),
    rom_file("exsb1-1.dat", 0xC000, 0x0800, crc(0x1DD20D80), ROM_OPTIONAL),
    rom_file("exsb1-2.dat", 0xC800, 0x0800, crc(0x1068A3F8), ROM_OPTIONAL),
    rom_file("exsb1-3.dat", 0xD000, 0x0800, crc(0xE6332518), ROM_OPTIONAL),
    rom_file("exsb1-4.dat", 0xD800, 0x0800, crc(0xA370CB19), ROM_OPTIONAL),
};

const SystemDriver driver_exidy = {
    .source_file = "systems/exidy",
    .name = "exidy",
    .description = "Sorcerer",
    .year = "1979",
    .maker = "Exidy Inc",
    .machine_constructor = construct_exidy,
    .input_port_list = input_ports_exidy,
    .rom_list = rom_exidy,
    .device_config_constructor = exidy_device_config,
    .flags = GAME_COMPUTER | GAME_NOT_WORKING | GAME_NO_SOUND,
};

constexpr const SystemDriver* records[] = {&driver_exidy};

} // namespace
} // namespace exidy

extern constinit const Family exidy_family = {.runnable = exidy::records};
