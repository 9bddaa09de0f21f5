// The PDP-1: the processor, its core memory, the console, the typewriter and the screen.
#include "input/port_definitions.h"
#include "systems/families.h"
#include "systems/pdp1/machine.h"
#include "ui/typewriter_font.h"
#include "video/gfx.h"

namespace pdp1 {
namespace {

// ---- The console, the typewriter keyboard and the light pen. Every key is active high.

constexpr PortDefinitionEntry spacewar_controls[] = {
    port_start(),
    port_bit(0x0001, P1_JOYSTICK_LEFT, "Spin Left Player 1", {KEYCODE_A, JOYCODE_1_LEFT}),
    port_bit(0x0002, P1_JOYSTICK_RIGHT, "Spin Right Player 1", {KEYCODE_S, JOYCODE_1_RIGHT}),
    port_bit(0x0004, P1_BUTTON1, "Thrust Player 1", {KEYCODE_D, JOYCODE_1_BUTTON1}),
    port_bit(0x0008, P1_BUTTON2, "Fire Player 1", {KEYCODE_F, JOYCODE_1_BUTTON2}),
    port_bit(0x0010, P1_JOYSTICK_LEFT, "Spin Left Player 2", {KEYCODE_LEFT, JOYCODE_2_LEFT}).player(2),
    port_bit(0x0020, P1_JOYSTICK_RIGHT, "Spin Right Player 2", KEYCODE_RIGHT).player(2),
    port_bit(0x0040, P1_BUTTON1, "Thrust Player 2", KEYCODE_UP).player(2),
    port_bit(0x0080, P1_BUTTON2, "Fire Player 2", KEYCODE_DOWN).player(2),
    port_bit(0x0100, P1_BUTTON3, "Hyperspace Player 1", {KEYCODE_Z, JOYCODE_1_BUTTON3}),
    port_bit(0x0200, P1_BUTTON3, "Hyperspace Player 2", {KEYCODE_SLASH, JOYCODE_2_BUTTON3}).player(2),
};

// This is port 1, and a key's bit number is its `ConsoleKey` value in machine.cpp: "deposit" is
// 0x0080, bit 7, and DEPOSIT is 7, so the two lists must keep one order. Bit 0 is the gate.
// `pdp1_interrupt` acts on the other keys only while it is held, and reads the typewriter keyboard
// only while it is not, which lets U, I, O and P serve both. Letting go of it clears the
// remembered state, so a key still down when it is pressed again counts as a new press.
constexpr PortDefinitionEntry console_switches[] = {
    port_start(),
    port_key(0x0001, "control panel key", KEYCODE_LCONTROL),
    port_key(0x0002, "extend", KEYCODE_TILDE),
    port_key(0x0004, "start (sequence break disabled)", KEYCODE_U),
    port_key(0x0008, "start (sequence break enabled)", KEYCODE_I),
    port_key(0x0010, "stop", KEYCODE_O),
    port_key(0x0020, "continue", KEYCODE_P),
    port_key(0x0040, "examine", KEYCODE_OPENBRACE),
    port_key(0x0080, "deposit", KEYCODE_CLOSEBRACE),
    port_key(0x0100, "read in", KEYCODE_ENTER),
    port_key(0x0200, "reader", CODE_NONE),
    port_key(0x0400, "tape feed", CODE_NONE),
    port_key(0x0800, "single step", KEYCODE_STOP),
    port_key(0x1000, "single inst", KEYCODE_SLASH),
};

// `mask` is the switch's bit in the port and `value` the setting it starts with: 0 is off, and
// `mask` itself is on, as for switch 5. The entry holds no settings of its own, so its "Off" and
// "On" lines must follow it directly.
constexpr PortDefinitionEntry sense_switch(u16 mask, const char* name, ControlCode key, u16 value = 0) {
    // The toggle flag makes a press flip the switch and leave it there, where a plain key would
    // count only while held.
    return dip_switch(mask, value, name).keys(key).with(IPF_TOGGLE);
}

// Port 2 goes whole into the processor's PDP1_SS register once a frame, with no shifting, so the
// masks are that register's layout: switch 1 is 0x20 and switch 6 is 0x01. It is read whether or
// not the control panel key is held.
constexpr PortDefinitionEntry sense_switches[] = {
    port_start(),
    sense_switch(0x20, "Sense Switch 1", KEYCODE_1_PAD),
    dip_setting(0x00, "Off"),
    dip_setting(0x20, "On"),
    sense_switch(0x10, "Sense Switch 2", KEYCODE_2_PAD),
    dip_setting(0x00, "Off"),
    dip_setting(0x10, "On"),
    sense_switch(0x08, "Sense Switch 3", KEYCODE_3_PAD),
    dip_setting(0x00, "Off"),
    dip_setting(0x08, "On"),
    sense_switch(0x04, "Sense Switch 4", KEYCODE_4_PAD),
    dip_setting(0x00, "Off"),
    dip_setting(0x04, "On"),
    sense_switch(0x02, "Sense Switch 5", KEYCODE_5_PAD, 0x02),
    dip_setting(0x00, "Off"),
    dip_setting(0x02, "On"),
    sense_switch(0x01, "Sense Switch 6", KEYCODE_6_PAD),
    dip_setting(0x00, "Off"),
    dip_setting(0x01, "On"),
};

// These are ports 3, 4 and 5: the test address, then the upper 2 and the lower 16 bits of the
// 18-bit test word. `read_console` joins the last two as high << 16 | low, so switch 1 lands on
// bit 17 and switch 3 on bit 15. A key flips its bit when newly pressed and does nothing on
// release: with 0x0005 in the address, pressing switch 16 (0x0004) leaves 0x0001. Many of the keys
// also type on the typewriter, and the control panel key decides which use applies.
constexpr PortDefinitionEntry test_switches[] = {
    port_start(),
    port_key(0x8000, "Extension Test Address Switch 3", KEYCODE_1),
    port_key(0x4000, "Extension Test Address Switch 4", KEYCODE_2),
    port_key(0x2000, "Extension Test Address Switch 5", KEYCODE_3),
    port_key(0x1000, "Extension Test Address Switch 6", KEYCODE_4),
    port_key(0x0800, "Test Address Switch 7", KEYCODE_5),
    port_key(0x0400, "Test Address Switch 8", KEYCODE_6),
    port_key(0x0200, "Test Address Switch 9", KEYCODE_7),
    port_key(0x0100, "Test Address Switch 10", KEYCODE_8),
    port_key(0x0080, "Test Address Switch 11", KEYCODE_9),
    port_key(0x0040, "Test Address Switch 12", KEYCODE_0),
    port_key(0x0020, "Test Address Switch 13", KEYCODE_MINUS),
    port_key(0x0010, "Test Address Switch 14", KEYCODE_EQUALS),
    port_key(0x0008, "Test Address Switch 15", KEYCODE_Q),
    port_key(0x0004, "Test Address Switch 16", KEYCODE_W),
    port_key(0x0002, "Test Address Switch 17", KEYCODE_E),
    port_key(0x0001, "Test Address Switch 18", KEYCODE_R),

    port_start(),
    port_key(0x0002, "Test Word Switch 1", KEYCODE_A),
    port_key(0x0001, "Test Word Switch 2", KEYCODE_S),

    port_start(),
    port_key(0x8000, "Test Word Switch 3", KEYCODE_D),
    port_key(0x4000, "Test Word Switch 4", KEYCODE_F),
    port_key(0x2000, "Test Word Switch 5", KEYCODE_G),
    port_key(0x1000, "Test Word Switch 6", KEYCODE_H),
    port_key(0x0800, "Test Word Switch 7", KEYCODE_J),
    port_key(0x0400, "Test Word Switch 8", KEYCODE_K),
    port_key(0x0200, "Test Word Switch 9", KEYCODE_L),
    port_key(0x0100, "Test Word Switch 10", KEYCODE_COLON),
    port_key(0x0080, "Test Word Switch 11", KEYCODE_QUOTE),
    port_key(0x0040, "Test Word Switch 12", KEYCODE_BACKSLASH),
    port_key(0x0020, "Test Word Switch 13", KEYCODE_Z),
    port_key(0x0010, "Test Word Switch 14", KEYCODE_X),
    port_key(0x0008, "Test Word Switch 15", KEYCODE_C),
    port_key(0x0004, "Test Word Switch 16", KEYCODE_V),
    port_key(0x0002, "Test Word Switch 17", KEYCODE_B),
    port_key(0x0001, "Test Word Switch 18", KEYCODE_N),
};

// The typewriter's code of a key is 16 x (its port - 6) + its bit.
constexpr PortDefinitionEntry typewriter_keys[] = {
    port_start(),
    port_key(0x0001, "(Space)", KEYCODE_SPACE, ' '),
    port_key(0x0002, "1 \"", KEYCODE_1, '1', '"'),
    port_key(0x0004, "2 '", KEYCODE_2, '2', '\''),
    port_key(0x0008, "3 ~", KEYCODE_3, '3', '~'),
    port_key(0x0010, "4 (implies)", KEYCODE_4, '4'),
    port_key(0x0020, "5 (or)", KEYCODE_5, '5'),
    port_key(0x0040, "6 (and)", KEYCODE_6, '6'),
    port_key(0x0080, "7 <", KEYCODE_7, '7', '<'),
    port_key(0x0100, "8 >", KEYCODE_8, '8', '>'),
    port_key(0x0200, "9 (up arrow)", KEYCODE_9, '9'),

    port_start(),
    port_key(0x0001, "0 (right arrow)", KEYCODE_0, '0'),
    port_key(0x0002, "/ ?", KEYCODE_SLASH, '/', '?'),
    port_key(0x0004, "S", KEYCODE_S, 's', 'S'),
    port_key(0x0008, "T", KEYCODE_T, 't', 'T'),
    port_key(0x0010, "U", KEYCODE_U, 'u', 'U'),
    port_key(0x0020, "V", KEYCODE_V, 'v', 'V'),
    port_key(0x0040, "W", KEYCODE_W, 'w', 'W'),
    port_key(0x0080, "X", KEYCODE_X, 'x', 'X'),
    port_key(0x0100, "Y", KEYCODE_Y, 'y', 'Y'),
    port_key(0x0200, "Z", KEYCODE_Z, 'z', 'Z'),
    port_key(0x0800, ", =", KEYCODE_COMMA, ',', '='),
    port_key(0x4000, "Tab", KEYCODE_TAB, '\t'),

    port_start(),
    port_key(0x0001, "(non-spacing middle dot) _", KEYCODE_QUOTE, 0, '_'),
    port_key(0x0002, "J", KEYCODE_J, 'j', 'J'),
    port_key(0x0004, "K", KEYCODE_K, 'k', 'K'),
    port_key(0x0008, "L", KEYCODE_L, 'l', 'L'),
    port_key(0x0010, "M", KEYCODE_M, 'm', 'M'),
    port_key(0x0020, "N", KEYCODE_N, 'n', 'N'),
    port_key(0x0040, "O", KEYCODE_O, 'o', 'O'),
    port_key(0x0080, "P", KEYCODE_P, 'p', 'P'),
    port_key(0x0100, "Q", KEYCODE_Q, 'q', 'Q'),
    port_key(0x0200, "R", KEYCODE_R, 'r', 'R'),
    port_key(0x1000, "- +", KEYCODE_COLON, '-', '+'),
    port_key(0x2000, ") ]", KEYCODE_EQUALS, ')', ']'),
    port_key(0x4000, "(non-spacing overstrike) |", KEYCODE_OPENBRACE, 0, '|'),
    port_key(0x8000, "( [", KEYCODE_MINUS, '(', '['),

    port_start(),
    port_key(0x0002, "A", KEYCODE_A, 'a', 'A'),
    port_key(0x0004, "B", KEYCODE_B, 'b', 'B'),
    port_key(0x0008, "C", KEYCODE_C, 'c', 'C'),
    port_key(0x0010, "D", KEYCODE_D, 'd', 'D'),
    port_key(0x0020, "E", KEYCODE_E, 'e', 'E'),
    port_key(0x0040, "F", KEYCODE_F, 'f', 'F'),
    port_key(0x0080, "G", KEYCODE_G, 'g', 'G'),
    port_key(0x0100, "H", KEYCODE_H, 'h', 'H'),
    port_key(0x0200, "I", KEYCODE_I, 'i', 'I'),
    port_key(0x0400, "Lower Case", KEYCODE_LSHIFT),
    port_key(0x0800, ". (multiply)", KEYCODE_STOP, '.'),
    port_key(0x1000, "Upper case", KEYCODE_RSHIFT),
    port_key(0x1000, "Upper case", KEYCODE_CAPSLOCK),
    port_key(0x2000, "Backspace", KEYCODE_BACKSPACE, '\b'),
    port_key(0x8000, "Return", KEYCODE_ENTER, '\n'),
};

// A yes-or-no option that starts at 0, its "No" setting. The two settings must follow it in the
// table.
constexpr PortDefinitionEntry off_on(u16 mask, const char* name) { return config_switch(mask, 0, name); }

// These are ports 10 to 13. `machine_init_pdp1` reads the memory size and the three options after
// it once, so a change to them waits for the next machine start, while `pdp1_lightpen` reads the
// pen option every frame. The size takes two bits but has three settings, and a 3 would be cut to
// 2. The trackball ports use all 8 bits because the pen's motion is a wrapped signed difference:
// from 250 to 4 is a move of +10, not -246.
constexpr PortDefinitionEntry options_and_light_pen[] = {
    port_start(),
    config_switch(0x0003, 0x0002, "RAM size"),
    config_setting(0x0000, "4kw"),
    config_setting(0x0001, "32kw"),
    config_setting(0x0002, "64kw"),
    off_on(0x0004, "Hardware multiply"),
    config_setting(0x0000, "No"),
    config_setting(0x0004, "Yes"),
    off_on(0x0008, "Hardware divide"),
    config_setting(0x0000, "No"),
    config_setting(0x0008, "Yes"),
    off_on(0x0010, "Type 20 sequence break system"),
    config_setting(0x0000, "No"),
    config_setting(0x0010, "Yes"),
    off_on(0x0020, "Type 32 light pen").keys(KEYCODE_ENTER_PAD).with(IPF_TOGGLE),
    config_setting(0x0000, "No"),
    config_setting(0x0020, "Yes"),

    port_start(),
    port_bit(0x0001, P1_BUTTON1, "light pen down"),
    port_key(0x0002, "select smaller light pen tip", KEYCODE_MINUS_PAD),
    port_key(0x0004, "select larger light pen tip", KEYCODE_PLUS_PAD),

    port_start(),
    port_analog(0xFF, 0, P1_TRACKBALL_X, {.sensitivity = 100, .key_delta = 10}),
    port_start(),
    port_analog(0xFF, 0, P1_TRACKBALL_Y, {.sensitivity = 100, .key_delta = 10}),
};

// A port's number is the count of `port_start` entries before it, so this order has to match
// `Port` in machine.cpp: 0 the controllers, 1 the console, 2 the sense switches, 3-5 the test
// switches, 6-9 the typewriter, 10-13 the options and the pen. A port put in anywhere but at the
// end renumbers those after it.
constexpr auto inputs =
    join(spacewar_controls, console_switches, sense_switches, test_switches, typewriter_keys, options_and_light_pen);

// ---- Hardware.

constexpr GfxDecodeEntry font[] = {{REGION_GFX1, 0, &typewriter_font_layout, 0, 3}};

// The memory is plain RAM, whose reads, writes and fetches are what the machine's own routines for its words would
// give, without a call for each of them.
constexpr ReadRange32 reads[] = {{0x00000, 0x3FFFF, HANDLER_RAM}};
// The range counts bytes, four to a word: word 0xFFFF lies at 0x3FFFC-0x3FFFF. It has to agree
// with the read map and with the 0x40000 bytes of REGION_CPU1, which the console's examine and
// deposit keys reach directly at byte 4n.
constexpr WriteRange32 writes[] = {{0x00000, 0x3FFFF, HANDLER_RAM}};

void construct_pdp1(MachineDescription& machine) {
    // Only the address of `pdp1_reset_param` is taken here. `machine_init_pdp1` fills in its
    // in-out routines and options later, so the object must outlive this call and keep its place.
    // `pdp1_interrupt` is the one reader of the switches and keys outside the game controllers'
    // instruction, and it runs once a frame.
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_PDP1,
                                 .clock_hz = 1'000'000,
                                 .read_map = reads,
                                 .write_map = writes,
                                 .vblank_routine = pdp1_interrupt,
                                 .reset_param = &pdp1_reset_param,
                             });
    // This is also the rate at which keys are sampled: presses are found by comparing one frame
    // with the last, about 16.7 ms apart.
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    // The pair belongs together: the first allocates the four device timers and the second drops
    // their handles.
    machine.machine_init = machine_init_pdp1;
    machine.machine_stop = machine_stop_pdp1;

    // The display's points and the light pen use coordinates 0-1023, more than either side of this
    // screen, so they cannot serve as bitmap positions as they are.
    machine.set_screen(896, 672);
    machine.gfx_decode_list = font;
    machine.palette_size = 74;
    // The font asks for three colour codes starting at 0, which leaves two of these six entries
    // for each.
    machine.color_table_len = 6;
    machine.palette_init = palette_init_pdp1;
    machine.video_start = video_start_pdp1;
    machine.video_eof = video_eof_pdp1;
    machine.video_update = video_update_pdp1;
}

// ---- Memory and record. The core memory is 65,536 words, each in four bytes.

constexpr RomModule pdp1_roms[] = {
    rom_region(REGION_CPU1, 0x40000),
    rom_region(REGION_GFX1, TYPEWRITER_FONT_BYTES),
};

// The ROM list only reserves memory and names no file, so the machine needs no image to start. A
// program comes in by paper tape through the read-in key, or word by word with deposit. The font
// is made by `init_pdp1`, and `device_config_pdp1` adds the two tape units and the typewriter's
// paper.
const SystemDriver driver_pdp1 = {
    .source_file = "systems/pdp1",
    .name = "pdp1",
    .description = "PDP-1",
    .year = "1961",
    .maker = "Digital Equipment Corporation",
    .machine_constructor = construct_pdp1,
    .input_port_list = inputs,
    .init = init_pdp1,
    .rom_list = pdp1_roms,
    .device_config_constructor = device_config_pdp1,
    .flags = GAME_COMPUTER,
};

constexpr const SystemDriver* records[] = {&driver_pdp1};

} // namespace
} // namespace pdp1

// A const object at namespace scope is local to its file unless declared `extern`, which lets
// other files refer to this one. `constinit` makes the build fail if the value would need code at
// start-up, so it is ready before any dynamic initialiser runs.
extern constinit const Family pdp1_family = {.runnable = pdp1::records};
