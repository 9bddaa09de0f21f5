// The Jaguar's two controllers: a joypad, three buttons, pause, option and a twelve-key pad each, read as a matrix
// of eight rows, each seen on both halves of a long. The bits that no control drives read 1.
#include "input/ports.h"
#include "systems/jaguar/jaguar.h"

namespace jaguar {
namespace {

// Builds the constant table of sixteen input ports from which jaguar_joystick_r assembles its
// long. Ports 0 to 7 are the upper halves of the eight rows and ports 8 to 15 the lower halves of
// the same rows, so row n is read as ports n and n + 8. The first player has rows 0 to 3, on bits
// 8 to 11 of the upper half; the second has rows 4 to 7, on bits 12 to 15 and with the rows in
// reverse order.
constexpr PortDefinitionEntry key(u16 mask, const char* name, HostCodes codes = {}) {
    // The second player's twelve keypad keys leave the codes empty, so no host key is assigned to
    // them here.
    return port_key(mask, name, codes);
}

// The order of the ports is their numbering, so a port added or moved shifts the rows after it. In
// each port the masks and port_unused together cover all 16 bits, such as 0x0F00 for four keys and
// 0xF0FF for the rest. A pressed key reads 0, which lets rows be joined with AND: the first
// player's 7 clears 0x0400 in port 1.
constexpr PortDefinitionEntry ports[] = {
    // The upper half.
    port_start(ACTIVE_LOW),
    port_bit(0x0800, P1_JOYSTICK_RIGHT, "Right", {KEYCODE_RIGHT, JOYCODE_1_RIGHT}),
    port_bit(0x0400, P1_JOYSTICK_LEFT, "Left", {KEYCODE_LEFT, JOYCODE_1_LEFT}),
    port_bit(0x0200, P1_JOYSTICK_DOWN, "Down", {KEYCODE_DOWN, JOYCODE_1_DOWN}),
    port_bit(0x0100, P1_JOYSTICK_UP, "Up", {KEYCODE_UP, JOYCODE_1_UP}),
    port_unused(0xF0FF),
    port_start(ACTIVE_LOW),
    key(0x0800, "*", KEYCODE_K),
    key(0x0400, "7", KEYCODE_7),
    key(0x0200, "4", KEYCODE_4),
    key(0x0100, "1", KEYCODE_1),
    port_unused(0xF0FF),
    port_start(ACTIVE_LOW),
    key(0x0800, "2", KEYCODE_2),
    key(0x0400, "5", KEYCODE_5),
    key(0x0200, "8", KEYCODE_8),
    key(0x0100, "0", KEYCODE_0),
    port_unused(0xF0FF),
    port_start(ACTIVE_LOW),
    key(0x0800, "3", KEYCODE_3),
    key(0x0400, "6", KEYCODE_6),
    key(0x0200, "9", KEYCODE_9),
    key(0x0100, "#", KEYCODE_L),
    port_unused(0xF0FF),
    port_start(ACTIVE_LOW),
    key(0x8000, "3").player(2),
    key(0x4000, "6").player(2),
    key(0x2000, "9").player(2),
    key(0x1000, "#").player(2),
    port_unused(0x0FFF),
    port_start(ACTIVE_LOW),
    key(0x8000, "2").player(2),
    key(0x4000, "5").player(2),
    key(0x2000, "8").player(2),
    key(0x1000, "0").player(2),
    port_unused(0x0FFF),
    port_start(ACTIVE_LOW),
    key(0x8000, "*").player(2),
    key(0x4000, "7").player(2),
    key(0x2000, "4").player(2),
    key(0x1000, "1").player(2),
    port_unused(0x0FFF),
    port_start(ACTIVE_LOW),
    port_bit(0x8000, P1_JOYSTICK_RIGHT, "Right", {KEYCODE_6_PAD, JOYCODE_2_RIGHT}).player(2),
    port_bit(0x4000, P1_JOYSTICK_LEFT, "Left", {KEYCODE_4_PAD, JOYCODE_2_LEFT}).player(2),
    port_bit(0x2000, P1_JOYSTICK_DOWN, "Down", {KEYCODE_2_PAD, JOYCODE_2_DOWN}).player(2),
    port_bit(0x1000, P1_JOYSTICK_UP, "Up", {KEYCODE_8_PAD, JOYCODE_2_UP}).player(2),

    port_unused(0x0FFF),

    // The lower half.
    port_start(ACTIVE_LOW),
    port_bit(0x0001, P1_BUTTON5, "Pause", {KEYCODE_P, JOYCODE_1_BUTTON5}),
    port_bit(0x0002, P1_BUTTON1, "A", {KEYCODE_A, JOYCODE_1_BUTTON1}),
    port_unused(0xFFFC),
    port_start(ACTIVE_LOW),
    port_bit(0x0002, P1_BUTTON2, "B", {KEYCODE_S, JOYCODE_1_BUTTON2}),
    port_unused(0xFFFD),
    port_start(ACTIVE_LOW),
    port_bit(0x0002, P1_BUTTON3, "C", {KEYCODE_X, JOYCODE_1_BUTTON3}),
    port_unused(0xFFFD),
    port_start(ACTIVE_LOW),
    port_bit(0x0002, P1_BUTTON4, "Option", {KEYCODE_O, JOYCODE_1_BUTTON4}),
    port_unused(0xFFFD),
    port_start(ACTIVE_LOW),
    port_bit(0x0002, P1_BUTTON4, "Option", {KEYCODE_PLUS_PAD, JOYCODE_2_BUTTON4}).player(2),
    port_unused(0xFFFD),
    port_start(ACTIVE_LOW),
    port_bit(0x0002, P1_BUTTON3, "C", {KEYCODE_MINUS_PAD, JOYCODE_2_BUTTON3}).player(2),
    port_unused(0xFFFD),
    port_start(ACTIVE_LOW),
    port_bit(0x0002, P1_BUTTON2, "B", {KEYCODE_ASTERISK, JOYCODE_2_BUTTON2}).player(2),
    port_unused(0xFFFD),
    port_start(ACTIVE_LOW),
    port_bit(0x0001, P1_BUTTON5, "Pause", {KEYCODE_ENTER_PAD, JOYCODE_2_BUTTON5}).player(2),
    port_bit(0x0002, P1_BUTTON1, "A", {KEYCODE_SLASH_PAD, JOYCODE_2_BUTTON1}).player(2),
    port_unused(0xFFFC),
};

} // namespace

// Set at compile time, so it is ready before any other file's initialization runs.
constinit const std::span<const PortDefinitionEntry> input_ports = ports;

} // namespace jaguar
