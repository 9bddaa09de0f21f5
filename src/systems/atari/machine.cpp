// The board of the Atari 400, 800, 800XL and 5200: the memory maps, the cartridge window, the 800XL's memory control
// on port B, the PIA with the joysticks and the serial bus's command line, the reset, and the scans of the keyboard
// and of the 5200's keypads into POKEY.
#include "core/machine.h"
#include "base/log.h"
#include "chips/io/pia6821.h"
#include "chips/sound/pokey.h"
#include "core/driver.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/regions.h"
#include "input/codes.h"
#include "input/ports.h"
#include "systems/atari/atari.h"
#include "ui/user_interface.h"

namespace atari {

AtariState atari_state;

namespace {

enum Bank { WINDOW_A000 = 1, SELF_TEST = 2, XL_C000 = 3, XL_D800 = 4, WINDOW_8000 = 5 };

// The 800XL's port B
constexpr u8 OS_ROM = 0x01, BASIC_OFF = 0x02, SELF_TEST_OFF = 0x80;
constexpr u32 XL_SELF_TEST = XL_OS + 0x1000, XL_OS_TOP = XL_OS + 0x1800;

constexpr Offset SKCTL = 0x0F;
constexpr u8 CURSOR_AS_JOYSTICK = 0x80;
constexpr u8 NO_KEY = 0x09;

Board& board() { return atari_state.board; }
std::span<u8> region() { return memory_region(REGION_CPU1); }

void show_rom(int bank, u32 offset) {
    cpu_setbank(bank, region(), offset);
    memory_set_bankhandler_r(bank, 0, bank_handler(bank));
    memory_set_bankhandler_w(bank, 0, HANDLER_ROM);
}

void show_ram(int bank, u32 offset) {
    cpu_setbank(bank, region(), offset);
    memory_set_bankhandler_r(bank, 0, bank_handler(bank));
    memory_set_bankhandler_w(bank, 0, bank_handler(bank));
}

/// The 400 has nothing behind its cartridge windows: reads give 0 and writes vanish.
void show_nothing(int bank, u32 offset) {
    cpu_setbank(bank, region(), offset);
    memory_set_bankhandler_r(bank, 0, HANDLER_NOP);
    memory_set_bankhandler_w(bank, 0, HANDLER_NOP);
}

void show_memory_below(int bank, u32 address) {
    if (board().model > MODEL_400)
        show_ram(bank, address);
    else
        show_nothing(bank, address);
}

// ---- The 800XL's memory control.

void apply_port_b(u8 old_value, u8 value, bool every_bit) {
    const u8 changed = every_bit ? 0xFF : old_value ^ value;
    if (changed == 0) return;
    const char* name = Machine->driver->name;
    logerror("%s MMU old:%02x new:%02x\n", name, old_value, value);
    if (changed & OS_ROM) {
        if (value & OS_ROM) {
            logerror("%s MMU BIOS ROM\n", name);
            show_rom(XL_C000, XL_OS);
            show_rom(XL_D800, XL_OS_TOP);
        } else {
            logerror("%s MMU BIOS RAM\n", name);
            show_ram(XL_C000, 0xC000);
            show_ram(XL_D800, 0xD800);
        }
    }
    // A cartridge in the left slot keeps the window whatever BASIC's bit says, where the machine is documented to give
    // it to BASIC or RAM by the bit alone: a cartridge that is in takes the place of the built-in BASIC.
    if (changed & BASIC_OFF && !board().left_cart) {
        if (value & BASIC_OFF) {
            logerror("%s MMU BASIC RAM\n", name);
            show_ram(WINDOW_A000, 0xA000);
        } else {
            logerror("%s MMU BASIC ROM\n", name);
            show_rom(WINDOW_A000, LEFT_CART);
        }
    }
    if (changed & SELF_TEST_OFF) {
        if (value & SELF_TEST_OFF) {
            logerror("%s MMU SELFTEST RAM\n", name);
            show_ram(SELF_TEST, 0x5000);
        } else {
            logerror("%s MMU SELFTEST ROM\n", name);
            show_rom(SELF_TEST, XL_SELF_TEST);
        }
    }
}

/// The pins of port B; the bits that are inputs are pulled high on the 800XL. The banking is documented to follow the
/// port's output register as written; here it follows the pins, as the memory control is wired to them, so that a bit
/// made an input reads and banks as 1.
void xl_port_b_w(Offset, u8) {
    const u8 value = pia_get_port_b(0);
    apply_port_b(board().port_b, value, false);
    board().port_b = value;
}

/// The serial bus's command line is the PIA's CB2: PBCTL's bit 3 sets it while bits 4 and 5 make it an output.
void command_line_w(Offset, u8 level) {
    const bool high = level != 0;
    if (high == board().command_line) return;
    board().command_line = high;
    if (high)
        a800_serial_command();
    else
        a800_serial_begin();
}

/// The board's PIA is documented as eight plain registers: PORTA and PORTB read the ports whatever bit 2 of PACTL and
/// PBCTL says, PACTL and PBCTL read back as written, and the command line moves at every change of PBCTL's bit 3. The
/// board carries a 6821, and it answers here as that chip does: with bit 2 clear, PORTA and PORTB give the direction
/// registers, which the operating system sets up through them; bits 6 and 7 of PACTL and PBCTL are the chip's flags
/// of its control lines, which nothing here raises, and not what was written there; and CB2 is the command line only
/// while PBCTL's bit 5 makes it an output, as it does in both values that the operating system writes.
void configure_pia(Model model) {
    pia_config(0, PIA_ALTERNATE_ORDERING,
               {.in_a_func = input_port_1_r,
                .in_b_func = model == MODEL_800XL ? pia_constant(0xFF) : PiaInput(input_port_2_r),
                .out_b_func = model == MODEL_800XL ? xl_port_b_w : nullptr,
                .out_cb2_func = command_line_w});
}

void atari_common_reset(Model model, bool cartridge, bool pia) {
    board().model = model;
    gtia_reset();
    pokey1_w(SKCTL, 0);
    if (pia) {
        // The machine's reset is documented to write 0 to the control and direction registers alone, keeping the port
        // output registers; here the whole PIA is reset, as the chip's reset line does, and the outputs too start at
        // 0: with the direction registers at 0 they drive nothing until the program writes them again.
        configure_pia(model);
        // The reset clears the control registers: a command line that was high goes low.
        command_line_w(0, 0);
    }
    antic_reset();
    if (cartridge) atari_select_cart_window(board().left_cart ? 1 : 0);
}

// ---- The keyboard.

/// For each key, what POKEY gets alone, with shift, with control, and with both. NO_KEY sends nothing.
// clang-format off
constexpr std::array<std::array<u8, 4>, 64> atari_keycode_table = {{
    {0x09, 0x09, 0x09, 0x09}, {0x1C, 0x5C, 0x9C, 0xDC}, {0x1F, 0x5F, 0x9F, 0xDF}, {0x1E, 0x5E, 0x9E, 0xDE},
    {0x1A, 0x5A, 0x9A, 0xDA}, {0x18, 0x58, 0x98, 0xD8}, {0x1D, 0x5D, 0x9D, 0xDD}, {0x1B, 0x47, 0x9B, 0xDB},
    {0x33, 0x5B, 0xB3, 0xE3}, {0x35, 0x07, 0xB5, 0xE5}, {0x30, 0x70, 0xB0, 0xE0}, {0x32, 0x72, 0xB2, 0xE2},
    {0x0E, 0x4E, 0x8E, 0xCE}, {0x0F, 0x06, 0x8F, 0x86}, {0x34, 0x74, 0xB4, 0xF4}, {0x2C, 0x6C, 0xAC, 0xEC},
    {0x2F, 0x6F, 0xAF, 0xEF}, {0x2E, 0x6E, 0xAE, 0xEE}, {0x2A, 0x6A, 0xAA, 0xEA}, {0x28, 0x68, 0xA8, 0xE8},
    {0x2D, 0x6D, 0xAD, 0xED}, {0x2B, 0x6B, 0xAB, 0xEB}, {0x0B, 0x4B, 0x8B, 0x8B}, {0x0D, 0x4D, 0x8D, 0x8D},
    {0x08, 0x48, 0x88, 0x88}, {0x0A, 0x4A, 0x8A, 0x8A}, {0x60, 0xA0, 0xA0, 0xE0}, {0x62, 0xA2, 0xA2, 0xE2},
    {0x0C, 0x4C, 0x8C, 0xCC}, {0x3F, 0x7F, 0xBF, 0xFF}, {0x3E, 0x7E, 0xBE, 0xFE}, {0x3A, 0x7A, 0xBA, 0xFA},
    {0x38, 0x78, 0xB8, 0xF8}, {0x3D, 0x7D, 0xBD, 0xFD}, {0x39, 0x79, 0xB9, 0xF9}, {0x01, 0x41, 0x81, 0xC1},
    {0x05, 0x45, 0x85, 0xC5}, {0x00, 0x40, 0x80, 0xC0}, {0x02, 0x42, 0x82, 0xC2}, {0x73, 0xF3, 0x5E, 0xDE},
    {0x73, 0xF3, 0x87, 0xC7}, {0x46, 0x4F, 0xC6, 0xCF}, {0x17, 0x57, 0x97, 0xD7}, {0x16, 0x56, 0x96, 0x96},
    {0x12, 0x52, 0x92, 0x92}, {0x10, 0x50, 0x90, 0x90}, {0x15, 0x55, 0x95, 0x95}, {0x23, 0x63, 0xA3, 0xA3},
    {0x25, 0x65, 0xA5, 0xA5}, {0x20, 0x36, 0xA0, 0xB6}, {0x22, 0x37, 0xA2, 0xB7}, {0x26, 0x66, 0xA6, 0xE6},
    {0x46, 0x4F, 0xC6, 0xCF}, {0x27, 0x67, 0xA7, 0xE7}, {0x21, 0x61, 0xA1, 0xE1}, {0x3C, 0x7C, 0xBC, 0xFC},
    {0x76, 0x76, 0xF6, 0xF6}, {0x77, 0x77, 0x77, 0x77}, {0x34, 0x34, 0x34, 0x34}, {0x03, 0x43, 0x83, 0xC3},
    {0x86, 0x86, 0x86, 0x86}, {0x87, 0x87, 0x87, 0x87}, {0x8E, 0x8E, 0x8E, 0x8E}, {0x8F, 0x8F, 0x8F, 0x8F},
}};
// clang-format on

constexpr int FIRST_CURSOR_KEY = 60;
constexpr u8 BREAK_CODE = 0x03;

bool key_down(int key) { return readinputport(KEYS + key / 16) >> (key % 16) & 1; }

// clang-format off
constexpr ReadRange8 readmem_a400_rows[] = {
    {0x0000, 0x3FFF, HANDLER_RAM},
    {0x8000, 0x9FFF, bank_handler(WINDOW_8000)},
    {0xA000, 0xBFFF, bank_handler(WINDOW_A000)},
    {0xC000, 0xCFFF, HANDLER_ROM},
    {0xD000, 0xD0FF, MRA_GTIA},
    {0xD100, 0xD1FF, HANDLER_NOP},
    {0xD200, 0xD2FF, pokey1_r},
    {0xD300, 0xD3FF, pia_0_r},
    {0xD400, 0xD4FF, MRA_ANTIC},
    {0xD500, 0xD7FF, HANDLER_NOP},
    {0xD800, 0xFFFF, HANDLER_ROM},
};
constexpr WriteRange8 writemem_a400_rows[] = {
    {0x0000, 0x3FFF, HANDLER_RAM},
    {0x8000, 0x9FFF, bank_handler(WINDOW_8000)},
    {0xA000, 0xBFFF, bank_handler(WINDOW_A000)},
    {0xC000, 0xCFFF, HANDLER_ROM},
    {0xD000, 0xD0FF, MWA_GTIA},
    {0xD100, 0xD1FF, HANDLER_NOP},
    {0xD200, 0xD2FF, pokey1_w},
    {0xD300, 0xD3FF, pia_0_w},
    {0xD400, 0xD4FF, MWA_ANTIC},
    {0xD500, 0xD7FF, HANDLER_NOP},
    {0xD800, 0xFFFF, HANDLER_ROM},
};

constexpr ReadRange8 readmem_a800_rows[] = {
    {0x0000, 0x7FFF, HANDLER_RAM},
    {0x8000, 0x9FFF, bank_handler(WINDOW_8000)},
    {0xA000, 0xBFFF, bank_handler(WINDOW_A000)},
    {0xC000, 0xCFFF, HANDLER_ROM},
    {0xD000, 0xD0FF, MRA_GTIA},
    {0xD100, 0xD1FF, HANDLER_NOP},
    {0xD200, 0xD2FF, pokey1_r},
    {0xD300, 0xD3FF, pia_0_r},
    {0xD400, 0xD4FF, MRA_ANTIC},
    {0xD500, 0xD7FF, HANDLER_NOP},
    {0xD800, 0xFFFF, HANDLER_ROM},
};
constexpr WriteRange8 writemem_a800_rows[] = {
    {0x0000, 0x7FFF, HANDLER_RAM},
    {0x8000, 0x9FFF, bank_handler(WINDOW_8000)},
    {0xA000, 0xBFFF, bank_handler(WINDOW_A000)},
    {0xC000, 0xCFFF, HANDLER_ROM},
    {0xD000, 0xD0FF, MWA_GTIA},
    {0xD100, 0xD1FF, HANDLER_NOP},
    {0xD200, 0xD2FF, pokey1_w},
    {0xD300, 0xD3FF, pia_0_w},
    {0xD400, 0xD4FF, MWA_ANTIC},
    {0xD500, 0xD7FF, HANDLER_NOP},
    {0xD800, 0xFFFF, HANDLER_ROM},
};

constexpr ReadRange8 readmem_a800xl_rows[] = {
    {0x0000, 0x4FFF, HANDLER_RAM},
    {0x5000, 0x57FF, bank_handler(SELF_TEST)},
    {0x5800, 0x7FFF, HANDLER_RAM},
    {0x8000, 0x9FFF, bank_handler(WINDOW_8000)},
    {0xA000, 0xBFFF, bank_handler(WINDOW_A000)},
    {0xC000, 0xCFFF, bank_handler(XL_C000)},
    {0xD000, 0xD0FF, MRA_GTIA},
    {0xD100, 0xD1FF, HANDLER_NOP},
    {0xD200, 0xD2FF, pokey1_r},
    {0xD300, 0xD3FF, pia_0_r},
    {0xD400, 0xD4FF, MRA_ANTIC},
    {0xD500, 0xD7FF, HANDLER_NOP},
    {0xD800, 0xFFFF, bank_handler(XL_D800)},
};
constexpr WriteRange8 writemem_a800xl_rows[] = {
    {0x0000, 0x4FFF, HANDLER_RAM},
    {0x5000, 0x57FF, bank_handler(SELF_TEST)},
    {0x5800, 0x7FFF, HANDLER_RAM},
    {0x8000, 0x9FFF, bank_handler(WINDOW_8000)},
    {0xA000, 0xBFFF, bank_handler(WINDOW_A000)},
    {0xC000, 0xCFFF, bank_handler(XL_C000)},
    {0xD000, 0xD0FF, MWA_GTIA},
    {0xD100, 0xD1FF, HANDLER_NOP},
    {0xD200, 0xD2FF, pokey1_w},
    {0xD300, 0xD3FF, pia_0_w},
    {0xD400, 0xD4FF, MWA_ANTIC},
    {0xD500, 0xD7FF, HANDLER_NOP},
    {0xD800, 0xFFFF, bank_handler(XL_D800)},
};

constexpr ReadRange8 readmem_5200_rows[] = {
    {0x0000, 0x3FFF, HANDLER_RAM},
    {0x4000, 0xBFFF, HANDLER_ROM},
    {0xC000, 0xC0FF, MRA_GTIA},
    {0xD400, 0xD5FF, MRA_ANTIC},
    {0xE800, 0xE8FF, pokey1_r},
    {0xF800, 0xFFFF, HANDLER_ROM},
};
constexpr WriteRange8 writemem_5200_rows[] = {
    {0x0000, 0x3FFF, HANDLER_RAM},
    {0x4000, 0xBFFF, HANDLER_ROM},
    {0xC000, 0xC0FF, MWA_GTIA},
    {0xD400, 0xD5FF, MWA_ANTIC},
    {0xE800, 0xE8FF, pokey1_w},
    {0xF800, 0xFFFF, HANDLER_ROM},
};
// clang-format on

} // namespace

constinit const ReadMap readmem_a400 = readmem_a400_rows, readmem_a800 = readmem_a800_rows,
                        readmem_a800xl = readmem_a800xl_rows, readmem_5200 = readmem_5200_rows;
constinit const WriteMap writemem_a400 = writemem_a400_rows, writemem_a800 = writemem_a800_rows,
                         writemem_a800xl = writemem_a800xl_rows, writemem_5200 = writemem_5200_rows;

/// A 16 KB cartridge fills both windows, 0x8000 to 0xBFFF; the 800's right slot shows at 0x8000.
void atari_select_cart_window(int choice) {
    const Board& b = board();
    const bool whole_16k = choice == 1 && b.left_16k;
    if (choice == 1)
        show_rom(WINDOW_A000, whole_16k ? RIGHT_CART : LEFT_CART);
    else if (choice == 2)
        show_rom(WINDOW_A000, RIGHT_CART);
    else if (b.model == MODEL_800XL)
        b.port_b& BASIC_OFF ? show_ram(WINDOW_A000, 0xA000) : show_rom(WINDOW_A000, LEFT_CART);
    else
        show_memory_below(WINDOW_A000, 0xA000);

    if (whole_16k)
        show_rom(WINDOW_8000, LEFT_CART);
    else if (b.right_slot)
        show_rom(WINDOW_8000, RIGHT_CART);
    else
        show_memory_below(WINDOW_8000, 0x8000);
}

void machine_init_a400() { atari_common_reset(MODEL_400, true, true); }
void machine_init_a800() { atari_common_reset(MODEL_800, true, true); }

/// The 800XL starts with port B high: the operating system in, BASIC and the self-test out, and a cartridge in its
/// slot shows. The machine's reset is documented to leave the four banks as they were until the program writes port
/// B; with the PIA reset, the pins are all inputs and read high, and the banks are set to what they then select.
void machine_init_a800xl() {
    atari_common_reset(MODEL_800XL, false, true);
    board().port_b = 0xFF;
    apply_port_b(0xFF, 0xFF, true);
    atari_select_cart_window(board().left_cart ? 1 : 0);
}

void machine_init_a5200() { atari_common_reset(MODEL_5200, false, false); }

void atari_interrupt_cb(u8) { cpu_set_irq_line(0, 0, HOLD_LINE); }

void a800_handle_keyboard() {
    if (setup_active() || onscrd_active()) return;
    Scanner& scanner = atari_state.scanner;
    const u8 cursor_mode = readinputport(CONSOLE_PORT) & CURSOR_AS_JOYSTICK;
    if (cursor_mode != scanner.last_cursor_mode) {
        // Said only when it changes, not when the machine starts.
        if (scanner.last_cursor_mode != 0xAA)
            atari_frame_message(cursor_mode ? "Cursor Keys JOYSTICK" : "Cursor Keys KEYBOARD");
        scanner.last_cursor_mode = cursor_mode;
    }
    const int modifiers = (code_pressed(KEYCODE_LSHIFT) || code_pressed(KEYCODE_RSHIFT) ? 1 : 0) +
                          (code_pressed(KEYCODE_LCONTROL) || code_pressed(KEYCODE_RCONTROL) ? 2 : 0);
    const int keys = cursor_mode ? FIRST_CURSOR_KEY : 64;
    for (int key = 0; key < keys; ++key) {
        const u8 code = atari_keycode_table[key][modifiers];
        if (code == NO_KEY || !key_down(key)) continue;
        if (code == scanner.last_key) return;
        scanner.last_key = code;
        if ((code & 0x3F) == BREAK_CODE)
            pokey1_break_w(code & 0x40);
        else
            pokey1_kbcode_w(code, true);
        return;
    }
    pokey1_kbcode_w(NO_KEY, false);
    scanner.last_key = NO_KEY;
}

void a5200_handle_keypads() {
    Scanner& scanner = atari_state.scanner;
    const u32 keys = readinputport(KEYS);
    for (u8 key = 0; key < 16; ++key) {
        if (!(keys >> key & 1)) continue;
        if (key == scanner.last_keypad_key) return;
        scanner.last_keypad_key = key;
        if (key == 0)
            pokey1_break_w(false);
        else
            pokey1_kbcode_w(u8(2 * key | 0x21), true);
        return;
    }
    pokey1_kbcode_w(0xFF, false);
    scanner.last_keypad_key = 0xFF;
}

} // namespace atari
