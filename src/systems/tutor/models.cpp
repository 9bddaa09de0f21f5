// The Tomy Tutor: a TMS9995 with a TMS9929A, an SN76496, a cartridge that can take the place of the second ROM, a
// cassette port that interrupts at every sample while it is listened to, and a parallel printer port.
#include "base/log.h"
#include "chips/sound/sn76496.h"
#include "chips/sound/wave.h"
#include "chips/video/tms9928a.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/regions.h"
#include "core/timer.h"
#include "cpu/tms9900/tms9900.h"
#include "input/port_definitions.h"
#include "input/ports.h"
#include "media/cartslot.h"
#include "media/cassette.h"
#include "media/printer.h"
#include "systems/families.h"

#include <algorithm>

namespace tutor {
namespace {

constexpr int CPU_CLOCK = 10'700'000, PSG_CLOCK = 3'579'545;
constexpr double SAMPLING_RATE = 44'100;

// Where the second ROM and the cartridge lie in the region. The cartridge's first 16 KiB can stand in for the ROM.
constexpr u32 ROM2_START = 0x8000, CARTRIDGE_START = 0xE000, CARTRIDGE_SIZE = 0x6000, REGION_SIZE = 0x14000;

// Offsets of the bank switch, printer and cassette windows.
constexpr Offset SELECT_ROM = 0x08, SELECT_CARTRIDGE = 0x0C, QUIET_BANK_READ = 0x10;
constexpr Offset PRINTER_DATA = 0x10, PRINTER_STATUS = 0x20, PRINTER_STROBE = 0x40;

// The CRU groups of the keyboard rows and of the cassette input.
constexpr Offset KEY_ROWS = 0xEC0, TAPE_IN = 0xED0;

struct Tutor {
    bool cartridge_selected = false;
    bool tape_interrupts = false;
    Timer sampling = {};
    u8 printer_latch = 0;
    bool printer_strobe = false;
} tutor;

void unknown_port(int line) { logerror("unknown port in %s %d\n", "systems/tutor", line); }

/// The deck's level as a 16-bit sample.
int tape_level() { return int(cassette_input(cassette_slot()) * 32767); }

// ---- The bank of 0x8000-0xBFFF.

void select_second_rom(std::size_t offset, bool cartridge) {
    tutor.cartridge_selected = cartridge;
    cpu_setbank(1, memory_region(REGION_CPU1), offset);
}

/// The byte written is not looked at: the address alone chooses.
void tutor_mapper_w(Offset offset, u8) {
    switch (offset) {
    case 0x00: break;
    case SELECT_ROM: select_second_rom(ROM2_START, false); break;
    case SELECT_CARTRIDGE: select_second_rom(CARTRIDGE_START, true); break;
    default:
        if (!(offset & 1)) unknown_port(__LINE__);
    }
}

u8 tutor_mapper_r(Offset offset) {
    if (offset != QUIET_BANK_READ) unknown_port(__LINE__);
    return 0;
}

// ---- The cassette: the level written is the address's bit 5.

void sample_tape(int) { cpu_set_irq_line(0, TMS9995_INT1, line_state(tape_level() > 0)); }

void tutor_cassette_w(Offset offset, u8) {
    if (offset & 0x1E) unknown_port(__LINE__);
    if (offset & 0x1F) return;
    const bool level = bit(offset, 5);
    switch (offset >> 6 & 3) {
    case 0: cassette_output(cassette_slot(), level ? 32767 / 32768.0 : -32767 / 32768.0); break;
    case 1:
        if (tutor.tape_interrupts == !level) break;
        tutor.tape_interrupts = !level;
        if (tutor.tape_interrupts) {
            timer_adjust(tutor.sampling, 0, 0, 1 / SAMPLING_RATE);
        } else {
            timer_adjust(tutor.sampling, TIME_NEVER);
            cpu_set_irq_line(0, TMS9995_INT1, CLEAR_LINE);
        }
        break;
    case 2: logerror("ignoring write of %d to cassette port 2\n", int(level)); break;
    default: logerror("ignoring write of %d to cassette port 3\n", int(level)); break;
    }
}

u8 tutor_cassette_r(Offset) { return tape_level() > 0; }

u8 tutor_keyboard_r(Offset row) { return u8(readinputport(int(row))); }

// ---- The printer: a byte is printed at the rise of the strobe.

ImageSlot& printer_port() { return image_from_devtype_and_index(DEVICE_PARALLEL, 0); }

u8 tutor_printer_r(Offset offset) {
    if (offset & 1) return 0;
    if (offset == PRINTER_STATUS) return printer_status(printer_port()) ? 0xFF : 0;
    unknown_port(__LINE__);
    return 0;
}

void tutor_printer_w(Offset offset, u8 data) {
    if (offset & 1) return;
    if (offset == PRINTER_DATA) {
        tutor.printer_latch = data;
    } else if (offset == PRINTER_STROBE) {
        const bool strobe = data != 0;
        if (strobe && !tutor.printer_strobe && printer_status(printer_port()))
            printer_output(printer_port(), tutor.printer_latch);
        tutor.printer_strobe = strobe;
    } else {
        unknown_port(__LINE__);
    }
}

// ---- The maps.

// clang-format off
constexpr ReadRange8 read_map[] = {
    {0x0000, 0x7FFF, HANDLER_ROM},
    {0x8000, 0xBFFF, HANDLER_BANK1},
    {0xC000, 0xDFFF, HANDLER_NOP},
    {0xE000, 0xE000, TMS9928A_vram_r},
    {0xE002, 0xE002, TMS9928A_register_r},
    {0xE100, 0xE1FF, tutor_mapper_r},
    {0xE800, 0xE8FF, tutor_printer_r},
    {0xF000, 0xFFFF, HANDLER_NOP},
};

constexpr WriteRange8 write_map[] = {
    {0x0000, 0xBFFF, HANDLER_ROM},
    {0xC000, 0xDFFF, HANDLER_NOP},
    {0xE000, 0xE000, TMS9928A_vram_w},
    {0xE002, 0xE002, TMS9928A_register_w},
    {0xE100, 0xE1FF, tutor_mapper_w},
    {0xE200, 0xE200, SN76496_0_w},
    {0xE800, 0xE8FF, tutor_printer_w},
    {0xEE00, 0xEEFF, tutor_cassette_w},
    {0xF000, 0xFFFF, HANDLER_NOP},
};
// clang-format on

constexpr ReadRange8 cru_read_map[] = {
    {KEY_ROWS, KEY_ROWS + 7, tutor_keyboard_r},
    {TAPE_IN, TAPE_IN, tutor_cassette_r},
};

// ---- The keyboard: eight rows of the matrix, a pressed key reads 1. The two joysticks share rows 4 and 5.

// clang-format off
constexpr PortDefinitionEntry keyboard[] = {
    port_start(),
    port_key(0x01, "1 !", KEYCODE_1, '1', '!'),
    port_key(0x02, "2 \"", KEYCODE_2, '2', '"'),
    port_key(0x04, "Q", KEYCODE_Q, 'q', 'Q'),
    port_key(0x08, "W", KEYCODE_W, 'w', 'W'),
    port_key(0x10, "A", KEYCODE_A, 'a', 'A'),
    port_key(0x20, "S", KEYCODE_S, 's', 'S'),
    port_key(0x40, "Z", KEYCODE_Z, 'z', 'Z'),
    port_key(0x80, "X", KEYCODE_X, 'x', 'X'),

    port_start(),
    port_key(0x01, "3 #", KEYCODE_3, '3', '#'),
    port_key(0x02, "4 $", KEYCODE_4, '4', '$'),
    port_key(0x04, "E", KEYCODE_E, 'e', 'E'),
    port_key(0x08, "R", KEYCODE_R, 'r', 'R'),
    port_key(0x10, "D", KEYCODE_D, 'd', 'D'),
    port_key(0x20, "F", KEYCODE_F, 'f', 'F'),
    port_key(0x40, "C", KEYCODE_C, 'c', 'C'),
    port_key(0x80, "V", KEYCODE_V, 'v', 'V'),

    port_start(),
    port_key(0x01, "5 %", KEYCODE_5, '5', '%'),
    port_key(0x02, "6 &", KEYCODE_6, '6', '&'),
    port_key(0x04, "T", KEYCODE_T, 't', 'T'),
    port_key(0x08, "Y", KEYCODE_Y, 'y', 'Y'),
    port_key(0x10, "G", KEYCODE_G, 'g', 'G'),
    port_key(0x20, "H", KEYCODE_H, 'h', 'H'),
    port_key(0x40, "B", KEYCODE_B, 'b', 'B'),
    port_key(0x80, "N", KEYCODE_N, 'n', 'N'),

    port_start(),
    port_key(0x01, "7 \\", KEYCODE_7, '7', '\\'),
    port_key(0x02, "8 (", KEYCODE_8, '8', '('),
    port_key(0x04, "9 )", KEYCODE_9, '9', ')'),
    port_key(0x08, "U", KEYCODE_U, 'u', 'U'),
    port_key(0x10, "I", KEYCODE_I, 'i', 'I'),
    port_key(0x20, "J", KEYCODE_J, 'j', 'J'),
    port_key(0x40, "K", KEYCODE_K, 'k', 'K'),
    port_key(0x80, "M", KEYCODE_M, 'm', 'M'),

    port_start(),
    port_key(0x01, "0 =", KEYCODE_0, '0', '='),
    port_key(0x02, "- |", KEYCODE_MINUS, '-', '|'),
    port_key(0x04, "O", KEYCODE_O, 'o', 'O'),
    port_key(0x08, "P", KEYCODE_P, 'p', 'P'),
    port_key(0x10, "L", KEYCODE_L, 'l', 'L'),
    port_key(0x20, "; +", KEYCODE_COLON, ';', '+'),
    port_key(0x40, ", <", KEYCODE_COMMA, ',', '<'),
    port_key(0x80, ". >", KEYCODE_STOP, '.', '>'),
    port_bit(0x04, P1_BUTTON1),
    port_bit(0x08, P1_BUTTON2),
    port_bit(0x10, P1_JOYSTICK_DOWN),
    port_bit(0x20, P1_JOYSTICK_LEFT),
    port_bit(0x40, P1_JOYSTICK_UP),
    port_bit(0x80, P1_JOYSTICK_RIGHT),

    port_start(),
    port_unused(0x03),
    port_key(0x04, "\\ ^", KEYCODE_BACKSLASH, '\\', '^'),
    port_key(0x08, "_ @", KEYCODE_OPENBRACE, '@', '_'),
    port_key(0x10, ": *", KEYCODE_QUOTE, ':', '*'),
    port_key(0x20, "[ {", KEYCODE_CLOSEBRACE, '[', '{'),
    port_key(0x40, "/ ?", KEYCODE_SLASH, '/', '?'),
    port_key(0x80, "] }", KEYCODE_BACKSLASH2, ']', '}'),
    port_bit(0x04, P1_BUTTON1).player(2),
    port_bit(0x08, P1_BUTTON2).player(2),
    port_bit(0x10, P1_JOYSTICK_DOWN).player(2),
    port_bit(0x20, P1_JOYSTICK_LEFT).player(2),
    port_bit(0x40, P1_JOYSTICK_UP).player(2),
    port_bit(0x80, P1_JOYSTICK_RIGHT).player(2),

    port_start(),
    port_unused(0x21),
    port_key(0x02, "LOCK", KEYCODE_CAPSLOCK),
    port_key(0x04, "SHIFT", {KEYCODE_LSHIFT, KEYCODE_RSHIFT}, TYPED_SHIFT_1),
    port_key(0x08, "MON", KEYCODE_ESC),
    port_key(0x10, "RT", KEYCODE_ENTER, '\r'),
    port_key(0x40, "MOD", KEYCODE_LCONTROL),
    port_key(0x80, "(space)", KEYCODE_SPACE, ' '),

    port_start(),
    port_key(0x01, "(left)", KEYCODE_LEFT),
    port_key(0x02, "(up)", KEYCODE_UP),
    port_key(0x04, "(down)", KEYCODE_DOWN),
    port_key(0x08, "(right)", KEYCODE_RIGHT),
    port_unused(0xF0),
};
// clang-format on

// ---- The machine.

constexpr Tms9995ResetParam cpu_parameter = {.auto_wait_state = true};
constexpr TMS9928AInterface video = {.model = TMS9929A, .vram_size = 16_KiB};
constexpr Sn76496Interface sound = {.chips = {{.clock = PSG_CLOCK, .mixing_level = 75}}};
constexpr WaveInterface tape_sound = {.mixing_levels = {20}};

/// The bank keeps its choice over a reset; the video chip's interrupt is not wired, and programs poll its status.
void machine_init_tutor() {
    tutor = {.sampling = timer_alloc(sample_tape)};
    TMS9928A_reset();
}

void construct_tutor(MachineDescription& machine) {
    const CpuSlot cpu = {
        .tag = "main",
        .cpu_type = CPU_TMS9995,
        .clock_hz = CPU_CLOCK,
        .read_map = read_map,
        .write_map = write_map,
        .port_read_map = cru_read_map,
        .vblank_routine = [] { TMS9928A_interrupt(); },
        .reset_param = &cpu_parameter,
    };
    machine_add_cpu(machine, cpu);
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_tutor;
    mdrv_tms9928a(machine, video);
    machine_add_sound(machine, nullptr, sound);
    machine_add_sound(machine, nullptr, tape_sound);
}

/// The cartridge fills its window of the region and the rest is zeros. An empty file or one larger than the window
/// is refused, where the machine would have taken what fitted of it.
bool tutor_cart_load(ImageSlot& image, std::span<const u8> file) {
    return cartslot_load_generic(image, file, {REGION_CPU1, CARTRIDGE_START, 1, CARTRIDGE_SIZE});
}

void tutor_cart_unload(ImageSlot&) {
    std::ranges::fill(memory_region(REGION_CPU1).subspan(CARTRIDGE_START, CARTRIDGE_SIZE), 0);
}

void device_config_tutor(DeviceConfigBlock& config) {
    // The record gives the slot and the port no extensions; these let an image named alone on the command line find
    // its device, as every other system's do, and any file is taken with the device named.
    config.add(cartslot_specify(
        {.extensions = "bin rom", .max_size = CARTRIDGE_SIZE, .load = tutor_cart_load, .unload = tutor_cart_unload}));
    config.add(cassette_device_specify());
    // The printer hangs on the parallel port, which writes the file.
    config.add(DeviceDescriptor{.type = DEVICE_PARALLEL, .extensions = "prn", .open_mode = IMAGE_WRITE});
}

constexpr RomModule roms[] = {
    rom_region(REGION_CPU1, REGION_SIZE),
    rom_file("tutor1.bin", 0x0000, 0x8000, crc(0x702C38BA)),
    rom_file("tutor2.bin", ROM2_START, 0x4000, crc(0x05F228F5)),
};

const SystemDriver driver_tutor = {
    .source_file = "systems/tutor",
    .name = "tutor",
    .description = "Tomy Tutor",
    .year = "1983?",
    .maker = "Tomy",
    .machine_constructor = construct_tutor,
    .input_port_list = keyboard,
    .rom_list = roms,
    .device_config_constructor = device_config_tutor,
    .flags = GAME_COMPUTER,
};

constexpr const SystemDriver* records[] = {&driver_tutor};

} // namespace
} // namespace tutor

extern constinit const Family tutor_family = {.runnable = tutor::records};
