// The pads, light guns and paddle, and the choice of what is plugged in.
#include "systems/nes/nes.h"

namespace nes {
namespace {

// Input ports are assembled from small constexpr blocks, each opening a port with port_start() and
// then listing its bits, analog range or settings. The blocks for gun and further pad are written
// once and stamped with a player number by ports_for_player when they are joined. A port's place
// follows from the join order alone, so inserting or moving a block shifts the ports after it.
// Both pads here use the P1 codes, and .player(2) turns the second set into player 2's.
constexpr PortDefinitionEntry first_pads[] = {
    port_start(),
    port_bit(0x01, P1_BUTTON1, "P1 A", {KEYCODE_LALT, JOYCODE_1_BUTTON1}),
    port_bit(0x02, P1_BUTTON2, "P1 B", {KEYCODE_LCONTROL, JOYCODE_1_BUTTON2}),
    port_bit(0x04, P1_SELECT),
    port_bit(0x08, P1_START),
    port_bit(0x10, P1_JOYSTICK_UP, "P1 Up", {KEYCODE_UP, JOYCODE_1_UP}),
    port_bit(0x20, P1_JOYSTICK_DOWN, "P1 Down", {KEYCODE_DOWN, JOYCODE_1_DOWN}),
    port_bit(0x40, P1_JOYSTICK_LEFT, "P1 Left", {KEYCODE_LEFT, JOYCODE_1_LEFT}),
    port_bit(0x80, P1_JOYSTICK_RIGHT, "P1 Right", {KEYCODE_RIGHT, JOYCODE_1_RIGHT}),

    port_start(),
    port_bit(0x01, P1_BUTTON1, "P2 A", {KEYCODE_0_PAD, JOYCODE_2_BUTTON1}).player(2),
    port_bit(0x02, P1_BUTTON2, "P2 B", {KEYCODE_DEL_PAD, JOYCODE_2_BUTTON2}).player(2),
    port_bit(0x04, P1_SELECT).player(2),
    port_bit(0x08, P1_START).player(2),
    port_bit(0x10, P1_JOYSTICK_UP, "P2 Up", {KEYCODE_8_PAD, JOYCODE_2_UP}).player(2),
    port_bit(0x20, P1_JOYSTICK_DOWN, "P2 Down", {KEYCODE_2_PAD, JOYCODE_2_DOWN}).player(2),
    port_bit(0x40, P1_JOYSTICK_LEFT, "P2 Left", {KEYCODE_4_PAD, JOYCODE_2_LEFT}).player(2),
    port_bit(0x80, P1_JOYSTICK_RIGHT, "P2 Right", {KEYCODE_6_PAD, JOYCODE_2_RIGHT}).player(2),
};

// Both selections share one byte: player 1's device sits in the low four bits and player 2's in
// the high four, with the same constants shifted left by four. A new device constant must
// therefore fit in four bits. The paddle is offered only for player 2.
constexpr PortDefinitionEntry controllers[] = {
    port_start(),
    config_switch(0x0F, JOYPAD, "P1 Controller"),
    config_setting(JOYPAD, "Joypad"),
    config_setting(ZAPPER, "Zapper"),
    config_setting(MULTI_ADAPTER, "P1/P3 multi-adapter"),
    config_switch(0xF0, JOYPAD << 4, "P2 Controller"),
    config_setting(JOYPAD << 4, "Joypad"),
    config_setting(ZAPPER << 4, "Zapper"),
    config_setting(MULTI_ADAPTER << 4, "P2/P4 multi-adapter"),
    config_setting(PADDLE << 4, "Arkanoid paddle"),
};

// Each axis has a port of its own, X before Y, and rests at 0x80, the middle of its range.
constexpr PortDefinitionEntry gun[] = {
    port_start(),
    port_analog(0xFF, 0x80, P1_LIGHTGUN_X, {.sensitivity = 70, .key_delta = 30}),
    port_start(),
    port_analog(0xFF, 0x80, P1_LIGHTGUN_Y, {.sensitivity = 50, .key_delta = 30}),
};

// The picture processor heeds neither of these.
constexpr PortDefinitionEntry display[] = {
    port_start(),
    config_switch(0x01, 0x00, "Draw Top/Bottom 8 Lines"),
    config_setting(0x01, "No"),
    config_setting(0x00, "Yes"),
    config_switch(0x02, 0x00, "Enforce 8 Sprites/line"),
    config_setting(0x02, "No"),
    config_setting(0x00, "Yes"),
};

// The bits match those of first_pads, A in bit 0 up to Right in bit 7.
constexpr PortDefinitionEntry further_pad[] = {
    port_start(),
    port_bit(0x01, P1_BUTTON1),
    port_bit(0x02, P1_BUTTON2),
    port_bit(0x04, P1_SELECT),
    port_bit(0x08, P1_START),
    port_bit(0x10, P1_JOYSTICK_UP),
    port_bit(0x20, P1_JOYSTICK_DOWN),
    port_bit(0x40, P1_JOYSTICK_LEFT),
    port_bit(0x80, P1_JOYSTICK_RIGHT),
};

// The paddle travels from 0x62 to 0xF2, 144 steps, and not over the whole byte; its rest position
// 0x7F must stay within those limits.
constexpr PortDefinitionEntry paddle[] = {
    port_start(),
    port_analog(0xFF, 0x7F, P1_PADDLE, {.minimum = 0x62, .maximum = 0xF2, .sensitivity = 25, .key_delta = 3}),
};

constexpr PortDefinitionEntry disk_drive[] = {
    port_start(),
    port_bit(0x01, P1_BUTTON3, "Change Disk Side"),
};

// This order gives eleven ports: two pads, the controller choice, two axes for each gun, the
// display switches, pads 3 and 4, and the paddle.
constexpr auto console = join(first_pads, controllers, gun, ports_for_player(2, gun), display,
                              ports_for_player(3, further_pad), ports_for_player(4, further_pad), paddle);
// The drive's key is appended last, so the eleven ports before it keep their places on both
// machines.
constexpr auto console_with_drive = join(console, disk_drive);

} // namespace

// The spans only refer to the joined arrays, which must keep static storage.
constinit const std::span<const PortDefinitionEntry> nes_ports = console, famicom_ports = console_with_drive;

} // namespace nes
