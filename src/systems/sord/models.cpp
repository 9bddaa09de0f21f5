// The Sord M5: a Z80 with a TMS9929A, an SN76489 and a Z80 CTC that gathers the interrupts, a keyboard of 16 rows,
// a tape interface, a printer port, and a slot whose cartridge (BASIC or a game) fills 0x2000-0x6FFF.
#include "base/log.h"
#include "chips/io/z80ctc.h"
#include "chips/sound/sn76496.h"
#include "chips/video/tms9928a.h"
#include "core/interrupts.h"
#include "core/regions.h"
#include "input/port_definitions.h"
#include "input/ports.h"
#include "media/cartslot.h"
#include "media/cassette.h"
#include "media/centronics.h"
#include "media/printer.h"
#include "systems/families.h"
#include "systems/sord/sord.h"

#include <algorithm>

namespace sord {
namespace {

constexpr int CLOCK = 3'800'000;
constexpr Offset CARTRIDGE_START = 0x2000;
constexpr u32 CARTRIDGE_SIZE = 0x5000;

// ---- Interrupts: the CTC's channels, of which the video chip's frame triggers the fourth.

void sord_ctc_interrupt(int state) { cpu_set_irq_line_and_vector(0, 0, ASSERT_LINE, z80_daisy_vector(0, state)); }

constexpr Z80CtcInterface ctc = {.baseclock = CLOCK, .intr = sord_ctc_interrupt};

constexpr Z80DaisyChainEntry daisy_entries[] = {z80ctc_daisy_entry(0)};
constexpr Z80DaisyChain daisy_chain = daisy_entries;

void sord_video_interrupt(bool state) {
    if (!state) return;
    z80ctc_0_trg3_w(0, 1);
    z80ctc_0_trg3_w(0, 0);
}

constexpr TMS9928AInterface video = {
    .model = TMS9929A, .vram_size = 16_KiB, .interrupt_callback = sord_video_interrupt};

/// The frame reaches the processor only through the CTC: with the daisy chain in place, a bare pulse on the
/// interrupt line would be taken for a report from the chain's first device and upset its state.
void sord_vblank() { TMS9928A_interrupt(); }

// ---- Ports.

u8 sord_ctc_r(Offset offset) {
    const u8 data = z80ctc_0_r(offset & 3);
    logerror("sord ctc r: %04x %02x\n", offset, data);
    return data;
}

void sord_ctc_w(Offset offset, u8 data) {
    logerror("sord ctc w: %04x %02x\n", offset, data);
    z80ctc_0_w(offset & 3, data);
}

u8 sord_video_r(Offset offset) { return offset & 1 ? TMS9928A_register_r(0) : TMS9928A_vram_r(0); }

void sord_video_w(Offset offset, u8 data) {
    if (offset & 1)
        TMS9928A_register_w(0, data);
    else
        TMS9928A_vram_w(0, data);
}

u8 sord_keyboard_r(Offset offset) { return u8(readinputport(int(offset))); }

void sord_printer_w(Offset, u8 data) { centronics_write_data(0, data); }

enum SystemBit : u8 {
    TAPE_IN = 0x01,        ///< read
    PRINTER_ONLINE = 0x02, ///< read
    TAPE_OUT = 0x01,       ///< written; also the printer's strobe
    MOTOR_ON = 0x02,       ///< written
};

u8 sord_sys_r(Offset) {
    u8 data = 0;
    if (cassette_input(cassette_slot()) >= 0) data |= TAPE_IN;
    if (centronics_read_handshake(0) & CENTRONICS_ONLINE) data |= PRINTER_ONLINE;
    logerror("sys read: %02x\n", data);
    return data;
}

void sord_sys_w(Offset, u8 data) {
    cassette_set_motor(cassette_slot(), data & MOTOR_ON);
    cassette_output(cassette_slot(), data & TAPE_OUT ? -1.0 : 1.0);
    centronics_write_handshake(0, CENTRONICS_NO_RESET | CENTRONICS_SELECT, CENTRONICS_NO_RESET | CENTRONICS_SELECT);
    centronics_write_handshake(0, data & TAPE_OUT ? CENTRONICS_STROBE : 0, CENTRONICS_STROBE);
    logerror("sys write: %02x\n", data);
}

// ---- Maps.

constexpr ReadRange8 reads[] = {
    {0x0000, 0x1FFF, HANDLER_ROM},
    {0x2000, 0x6FFF, HANDLER_ROM}, // the cartridge
    {0x7000, 0xFFFF, HANDLER_RAM},
};

constexpr WriteRange8 writes[] = {
    {0x0000, 0x6FFF, HANDLER_ROM},
    {0x7000, 0xFFFF, HANDLER_RAM},
};

constexpr ReadRange8 port_reads[] = {
    {0x00, 0x0F, sord_ctc_r},
    {0x10, 0x1F, sord_video_r},
    {0x30, 0x3F, sord_keyboard_r},
    {0x50, 0x50, sord_sys_r},
};

constexpr WriteRange8 port_writes[] = {
    {0x00, 0x0F, sord_ctc_w},     {0x10, 0x1F, sord_video_w}, {0x20, 0x2F, SN76496_0_w},
    {0x40, 0x40, sord_printer_w}, {0x50, 0x50, sord_sys_w},
};

} // namespace

void sord_machine_init() {
    z80ctc_init(ctc);
    TMS9928A_reset();
    z80ctc_reset(0);
    centronics_config(0, {.type = CENTRONICS_SELECTABLE});
    centronics_write_handshake(0, CENTRONICS_NO_RESET | CENTRONICS_SELECT, CENTRONICS_NO_RESET | CENTRONICS_SELECT);
}

namespace {

constexpr Sn76496Interface sound = {.chips = {{.clock = 3'579'545, .mixing_level = 100}}};

} // namespace

void sord_construct_m5(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_Z80,
                                 .clock_hz = CLOCK,
                                 .read_map = reads,
                                 .write_map = writes,
                                 .port_read_map = port_reads,
                                 .port_write_map = port_writes,
                                 .vblank_routine = sord_vblank,
                                 .reset_param = &daisy_chain,
                             });
    machine.frame_rate = 50;
    machine.vblank_duration_us = 2500;
    machine.machine_init = sord_machine_init;
    mdrv_tms9928a(machine, video);
    machine_add_sound(machine, "psg", sound);
}

namespace {

// ---- Devices.

/// Up to 0x5000 bytes, from the start of the slot's space; a longer image is cut. The machine's own loader took any
/// image and left what a shorter one did not cover as it was; here an empty image is refused, as the slot must hold
/// a cartridge for the machine to start and an empty file is none, and the space is cleared first, so that nothing of
/// an image loaded before stays behind a shorter one.
bool sord_cart_load(ImageSlot& image, std::span<const u8> file) {
    if (file.empty()) return image_refuse(image, "the cartridge is empty");
    const std::span<u8> bank = memory_region(REGION_CPU1).subspan(CARTRIDGE_START, CARTRIDGE_SIZE);
    std::ranges::fill(bank, 0);
    std::ranges::copy(file.first(std::min<std::size_t>(file.size(), bank.size())), bank.begin());
    return true;
}

constexpr const CassetteFormat* sordm5_cassette_formats[] = {&wavfile_format, &sordm5_cas_format};

} // namespace

/// The machine's own list names a RAM option of 64 KB, its only size; the RAM here is the processor's own at
/// 0x7000-0xFFFF, which a chosen size could not change, so no option is offered.
void sord_device_config(DeviceConfigBlock& config) {
    config.add(printer_specify());
    config.add(cassette_device_specify({.formats = sordm5_cassette_formats}));
    // The cartridge's window, which a longer file fills, and no more: it is read only that far.
    config.add(cartslot_specify(
        {.extensions = "rom", .flags = DEVICE_MUST_BE_LOADED, .reach = CARTRIDGE_SIZE, .load = sord_cart_load}));
}

namespace {

// ---- The keyboard: a port for each row, active high.

constexpr PortDefinitionEntry controls[] = {
    port_start(),
    port_key(0x01, "CTRL", KEYCODE_LCONTROL),
    port_key(0x02, "FUNC", KEYCODE_LALT),
    port_key(0x04, "LSHIFT", KEYCODE_LSHIFT, TYPED_SHIFT_1),
    port_key(0x08, "RSHIFT", KEYCODE_RSHIFT),
    port_key(0x40, "SPACE", KEYCODE_SPACE, ' '),
    port_key(0x80, "ENTER", KEYCODE_ENTER, '\n'),

    port_start(),
    port_key(0x01, "1", KEYCODE_1, '1', '!'),
    port_key(0x02, "2", KEYCODE_2, '2', '"'),
    port_key(0x04, "3", KEYCODE_3, '3', '#'),
    port_key(0x08, "4", KEYCODE_4, '4', '$'),
    port_key(0x10, "5", KEYCODE_5, '5', '%'),
    port_key(0x20, "6", KEYCODE_6, '6', '&'),
    port_key(0x40, "7", KEYCODE_7, '7', '\''),
    port_key(0x80, "8", KEYCODE_8, '8', '('),

    port_start(),
    port_key(0x01, "Q", KEYCODE_Q, 'q', 'Q'),
    port_key(0x02, "W", KEYCODE_W, 'w', 'W'),
    port_key(0x04, "E", KEYCODE_E, 'e', 'E'),
    port_key(0x08, "R", KEYCODE_R, 'r', 'R'),
    port_key(0x10, "T", KEYCODE_T, 't', 'T'),
    port_key(0x20, "Y", KEYCODE_Y, 'y', 'Y'),
    port_key(0x40, "U", KEYCODE_U, 'u', 'U'),
    port_key(0x80, "I", KEYCODE_I, 'i', 'I'),

    port_start(),
    port_key(0x01, "A", KEYCODE_A, 'a', 'A'),
    port_key(0x02, "S", KEYCODE_S, 's', 'S'),
    port_key(0x04, "D", KEYCODE_D, 'd', 'D'),
    port_key(0x08, "F", KEYCODE_F, 'f', 'F'),
    port_key(0x10, "G", KEYCODE_G, 'g', 'G'),
    port_key(0x20, "H", KEYCODE_H, 'h', 'H'),
    port_key(0x40, "J", KEYCODE_J, 'j', 'J'),
    port_key(0x80, "K", KEYCODE_K, 'k', 'K'),

    port_start(),
    port_key(0x01, "Z", KEYCODE_Z, 'z', 'Z'),
    port_key(0x02, "X", KEYCODE_X, 'x', 'X'),
    port_key(0x04, "C", KEYCODE_C, 'c', 'C'),
    port_key(0x08, "V", KEYCODE_V, 'v', 'V'),
    port_key(0x10, "B", KEYCODE_B, 'b', 'B'),
    port_key(0x20, "N", KEYCODE_N, 'n', 'N'),
    port_key(0x40, "M", KEYCODE_M, 'm', 'M'),
    port_key(0x80, ",", KEYCODE_COMMA, ',', '<'),

    port_start(),
    port_key(0x01, "9", KEYCODE_9, '9', ')'),
    port_key(0x02, "0", KEYCODE_0, '0'),
    port_key(0x04, "-", KEYCODE_MINUS, '-', '='),
    port_key(0x08, "^", KEYCODE_EQUALS, '^', '~'),
    port_key(0x10, ".", KEYCODE_STOP, '.', '>'),
    port_key(0x20, "/", KEYCODE_SLASH, '/', '?'),
    port_key(0x40, "_", KEYCODE_BACKSLASH2, '_'),
    port_key(0x80, "\\", KEYCODE_BACKSLASH, '\\', '|'),

    port_start(),
    port_key(0x01, "O", KEYCODE_O, 'o', 'O'),
    port_key(0x02, "P", KEYCODE_P, 'p', 'P'),
    port_key(0x04, "@", KEYCODE_OPENBRACE, '@', '`'),
    port_key(0x08, "[", KEYCODE_CLOSEBRACE, '[', '{'),
    port_key(0x10, "L", KEYCODE_L, 'l', 'L'),
    port_key(0x20, ";", KEYCODE_COLON, ';', '+'),
    port_key(0x40, ":", KEYCODE_QUOTE, ':', '*'),
    port_key(0x80, "]", KEYCODE_TILDE, ']', '}'),

    port_start(),
    port_bit(0x01, P1_JOYSTICK_RIGHT, "JOY 1 RIGHT"),
    port_bit(0x02, P1_JOYSTICK_UP, "JOY 1 UP"),
    port_bit(0x04, P1_JOYSTICK_LEFT, "JOY 1 LEFT"),
    port_bit(0x08, P1_JOYSTICK_DOWN, "JOY 1 DOWN"),
    port_bit(0x10, P1_JOYSTICK_RIGHT, "JOY 2 RIGHT").player(2),
    port_bit(0x20, P1_JOYSTICK_UP, "JOY 2 UP").player(2),
    port_bit(0x40, P1_JOYSTICK_LEFT, "JOY 2 LEFT").player(2),
    port_bit(0x80, P1_JOYSTICK_DOWN, "JOY 2 DOWN").player(2),

    port_start(), // rows 8 and 9 have no keys
    port_start(),

    port_start(), // row 10: eight more right shifts
    port_key(0x01, "RSHIFT", CODE_DEFAULT),
    port_key(0x02, "RSHIFT", CODE_DEFAULT),
    port_key(0x04, "RSHIFT", CODE_DEFAULT),
    port_key(0x08, "RSHIFT", CODE_DEFAULT),
    port_key(0x10, "RSHIFT", CODE_DEFAULT),
    port_key(0x20, "RSHIFT", CODE_DEFAULT),
    port_key(0x40, "RSHIFT", CODE_DEFAULT),
    port_key(0x80, "RSHIFT", CODE_DEFAULT),

    port_start(), // rows 11 to 15 have no keys
    port_start(),
    port_start(),
    port_start(),
    port_start(),
};

constexpr RomModule roms[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("sordint.rom", 0x0000, 0x2000, crc(0x78848D39)),
};

const SystemDriver driver_sordm5 = {
    .source_file = "systems/sord",
    .name = "sordm5",
    .description = "Sord M5",
    .year = "1983",
    .maker = "Sord",
    .machine_constructor = sord_construct_m5,
    .input_port_list = controls,
    .rom_list = roms,
    .device_config_constructor = sord_device_config,
    .flags = GAME_COMPUTER,
};

constexpr RomModule roms_fd5[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("sordint.rom", 0x0000, 0x2000, crc(0x78848D39)),
    rom_region(REGION_CPU2, 64_KiB),
    rom_file("sordfd5.rom", 0x0000, 0x4000, NO_DUMP),
};

const SystemDriver driver_srdm5fd5 = driver_sordm5.with({
    .name = "srdm5fd5",
    .description = "Sord M5 + PI5 + FD5",
    .machine_constructor = sord_construct_fd5,
    .rom_list = roms_fd5,
    .device_config_constructor = sord_device_config_fd5,
    .flags = driver_sordm5.flags | GAME_NOT_WORKING,
});

constexpr const SystemDriver* records[] = {&driver_sordm5, &driver_srdm5fd5};

} // namespace
} // namespace sord

extern constinit const Family sord_family = {.runnable = sord::records};
