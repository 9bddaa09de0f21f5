// The input ports of the PC and XT models: the status bits, the switch blocks, the keyboard in the order of its scan
// codes, the serial mouse, the game port and the settings of the colour adapter.
#include "input/pc_keyboard.h"
#include "systems/pc/machine.h"

namespace pc {
namespace {

// ---- Status.

constexpr PortDefinitionEntry cga_status[] = {
    port_start(ACTIVE_LOW),
    port_bit(0x08, IPT_VBLANK).resting(ACTIVE_HIGH),
    port_unused(0xF7),
};

// The same shape as the colour adapter's port, but with the blanking at bit 7 instead of bit 3.
// The two masks, 0x80 and 0x7F, cover the byte without overlapping.
constexpr PortDefinitionEntry mda_status[] = {
    port_start(ACTIVE_LOW),
    port_bit(0x80, IPT_VBLANK).resting(ACTIVE_HIGH),
    port_unused(0x7F),
};

/// The VGA's four switches, which its status register senses one at a time.
constexpr PortDefinitionEntry vga_switches[] = {
    port_start(),
    dip_switch(0x08, 0x08, "VGA 1"),
    dip_setting(0x08, "Off"),
    dip_setting(0x00, "On"),
    dip_switch(0x04, 0x04, "VGA 2"),
    dip_setting(0x04, "Off"),
    dip_setting(0x00, "On"),
    dip_switch(0x02, 0x02, "VGA 3"),
    dip_setting(0x02, "Off"),
    dip_setting(0x00, "On"),
    dip_switch(0x01, 0x00, "VGA 4"),
    dip_setting(0x01, "Off"),
    dip_setting(0x00, "On"),
};

// ---- Switch block 1, and the fitted ports.

template <u16 adapter, const char* floppy_name>
constexpr PortDefinitionEntry switch_block[] = {
    port_start(),
    dip_switch(0xC0, 0x40, "Number of floppy drives"),
    dip_setting(0x00, "1"),
    dip_setting(0x40, "2"),
    dip_setting(0x80, "3"),
    dip_setting(0xC0, "4"),
    dip_switch(0x30, adapter, "Graphics adapter"),
    dip_setting(0x00, "EGA/VGA"),
    dip_setting(0x10, "Color 40x25"),
    dip_setting(0x20, "Color 80x25"),
    dip_setting(0x30, "Monochrome"),
    dip_switch(0x0C, 0x0C, "RAM banks"),
    dip_setting(0x00, "1 - 16  64 256K"),
    dip_setting(0x04, "2 - 32 128 512K"),
    dip_setting(0x08, "3 - 48 192 576K"),
    dip_setting(0x0C, "4 - 64 256 640K"),
    dip_switch(0x02, 0x00, "80387 installed"),
    dip_setting(0x00, "No"),
    dip_setting(0x02, "Yes"),
    dip_switch(0x01, 0x01, floppy_name),
    dip_setting(0x00, "No"),
    dip_setting(0x01, "Yes"),
};

// A string literal cannot be a template argument, so the texts that switch_block takes are named
// arrays.
constexpr char FLOPPY_INSTALLED[] = "Floppy installed", ANY_FLOPPY[] = "Any floppy drive installed";

/// A switch for something fitted: "No", or "Yes" with its bit set.
constexpr std::array<PortDefinitionEntry, 3> yes_no(u16 mask, u16 value, const char* name) {
    // The value is the default and has to be 0 or the whole mask, or it would match neither
    // setting: 0x40 with mask 0x40 starts as "Yes", 0x00 as "No". No port is opened here, so the
    // entries belong to the port that was opened last.
    return {dip_switch(mask, value, name), dip_setting(0x00, "No"), dip_setting(mask, "Yes")};
}

/// Bits that read 1 and that no setting changes.
constexpr std::array<PortDefinitionEntry, 1> wired_high(u16 mask) { return {port_unused(mask).resting(mask)}; }

// Opens a port and nothing more, for lists that are joined from pieces without a start of their
// own. Despite its name it also opens the port of fitted parts and the one of the mouse and disks.
constexpr PortDefinitionEntry port_1_start[] = {port_start()};

// Bits 6, 5 and 4, kept apart from COM1 because the Amstrads take these three switches but have
// bit 7 fixed.
constexpr auto com2_to_com4 =
    join(yes_no(0x40, 0x40, "COM2: enable"), yes_no(0x20, 0x00, "COM3: enable"), yes_no(0x10, 0x00, "COM4: enable"));
// Bits 1 and 0, likewise shared with the Amstrads' list.
constexpr auto lpt3_and_game_port = join(yes_no(0x02, 0x00, "LPT3: enable"), yes_no(0x01, 0x00, "Game port enable"));

// The eight switches take one bit each, from 0x80 down to 0x01. By default COM1, COM2 and LPT1 are
// on, which reads 0xC8.
constexpr auto fitted_ports =
    join(port_1_start, yes_no(0x80, 0x80, "COM1: enable"), com2_to_com4, yes_no(0x08, 0x08, "LPT1: enable"),
         yes_no(0x04, 0x00, "LPT2: enable"), lpt3_and_game_port);

/// The serial mouse's port, off when `mouse_port` is 0, and the hard disk controllers.
template <u16 mouse_port>
constexpr auto mouse_and_disks = join(port_1_start,
                                      std::array{
                                          dip_switch(0xF0, mouse_port, "Serial mouse"),
                                          dip_setting(0x80, "COM1"),
                                          dip_setting(0x40, "COM2"),
                                          dip_setting(0x20, "COM3"),
                                          dip_setting(0x10, "COM4"),
                                          dip_setting(0x00, "none"),
                                      },
                                      yes_no(0x08, 0x08, "HDC1 (C800:0 port 320-323)"),
                                      yes_no(0x04, 0x04, "HDC2 (CA00:0 port 324-327)"));

/// With the turbo switch, or with full speed for good.
template <bool turbo_switch> constexpr auto extras() {
    // The two lists differ in length and so in type. With if constexpr the branch not taken is
    // dropped, and the auto return type sees one of them.
    if constexpr (turbo_switch) {
        const PortDefinitionEntry turbo[] = {
            dip_switch(TURBO_ON, TURBO_ON, "Turbo Switch"),
            dip_setting(0x00, "Off (4.77 MHz)"),
            dip_setting(TURBO_ON, "On (12 MHz)"),
        };
        // The mouse and disk switches use bits 0xFC of the port. The template argument 0x80 makes
        // COM1 the default for the mouse.
        return join(mouse_and_disks<0x80>, wired_high(0x01), turbo);
    } else {
        // The same bit as the switch above, but wired, so code that reads the port finds the turbo
        // on and the user is offered no choice.
        return join(mouse_and_disks<0x80>, wired_high(0x01), wired_high(TURBO_ON));
    }
}

// ---- The keyboard: key c is bit c % 16 of port 4 + c / 16.

constexpr PcKey print_screen[] = {{0x70, "Print Screen", CODE_NONE}};
// Print Screen is added with code 0x70 and no host key of its own. By the rule above it is bit 0
// of port 4 + 7 = 11.
constexpr auto mf2_keyboard = join(pc_keys_keypad_alone, mf2_keys, print_screen);

/// The EURO PC's: Ctrl and Alt on both sides, the keys of 0x29 and 0x2B the other way round, F11, F12 and the
/// keypad's Enter, and no 102nd key.
constexpr auto europc_keyboard = [] {
    // One entry less for the 102nd key and three more for the keys added at the end. The size must
    // agree with what the loop and the lines after it store: one entry too many would write past
    // the array, which does not compile in a constant expression.
    std::array<PcKey, std::size(pc_keys) - 1 + 3> keys{};
    std::size_t next = 0;
    for (PcKey key : pc_keys) {
        // Skipping does not advance next, so no gap is left in the table.
        if (key.code == 0x56) continue;
        // The entry is replaced whole, so that either Ctrl key of the host gives the one scan
        // code. Alt is done in the same way.
        if (key.code == 0x1D) key = {0x1D, "Ctrl", {KEYCODE_LCONTROL, KEYCODE_RCONTROL}};
        if (key.code == 0x38) key = {0x38, "Alt", {KEYCODE_LALT, KEYCODE_RALT}};
        // For these two codes the host key changes while the name and the scan code stay as in the
        // common table.
        if (key.code == 0x29) key.codes = KEYCODE_BACKSLASH;
        if (key.code == 0x2B) key.codes = KEYCODE_TILDE;
        if (key.code == 0x37) key.name = "PrtScr";
        keys[next++] = key;
    }
    // These codes are added after the common keys. A key's port and bit come from its code: 0x60
    // is bit 0 of port 10.
    keys[next++] = {0x57, "F11", KEYCODE_F11};
    keys[next++] = {0x58, "F12", KEYCODE_F12};
    keys[next++] = {0x60, "KP Enter", KEYCODE_ENTER_PAD};
    return keys;
}();

// The key tables are template arguments, so they have to be compile-time constants. This is also
// why the changed tables are built by lambdas that run during compilation.
constexpr auto pc_keyboard_ports = scan_code_ports<pc_keys>();
constexpr auto mf2_keyboard_ports = scan_code_ports<mf2_keyboard>();
constexpr auto europc_keyboard_ports = scan_code_ports<europc_keyboard>();

// ---- Mouse and game port.

constexpr PortDefinitionEntry mouse_and_game_port[] = {
    port_start(),
    port_bit(0x02, P1_BUTTON1, "Mouse Button Left"),
    port_bit(0x01, P1_BUTTON2, "Mouse Button Right"),
    port_start(),
    port_analog(0xFFF, 0, P1_TRACKBALL_X, {.maximum = 0xFFF}),
    port_start(),
    port_analog(0xFFF, 0, P1_TRACKBALL_Y, {.maximum = 0xFFF}),

    port_start(),
    port_unused(0x0F).resting(0x0F),
    port_bit(0x10, P1_BUTTON1, "Joystick 1 Button 1"),
    port_bit(0x20, P1_BUTTON2, "Joystick 1 Button 2"),
    port_bit(0x40, P1_BUTTON1, "Joystick 2 Button 1").player(2),
    port_bit(0x80, P1_BUTTON2, "Joystick 2 Button 2").player(2),
    port_start(),
    port_analog(0xFF, 0x80, P1_AD_STICK_X, {.minimum = 1, .maximum = 0xFF}).with(IPF_CENTER | IPF_REVERSE),
    port_start(),
    port_analog(0xFF, 0x80, P1_AD_STICK_Y, {.minimum = 1, .maximum = 0xFF}).with(IPF_CENTER | IPF_REVERSE),
    port_start(),
    port_analog(0xFF, 0x80, P1_AD_STICK_X, {.minimum = 1, .maximum = 0xFF}).with(IPF_CENTER | IPF_REVERSE).player(2),
    port_start(),
    port_analog(0xFF, 0x80, P1_AD_STICK_Y, {.minimum = 1, .maximum = 0xFF}).with(IPF_CENTER | IPF_REVERSE).player(2),
};

// ---- The colour adapter's settings.

constexpr PortDefinitionEntry cga_settings[] = {
    port_start(),
    config_switch(0x03, 0x00, "CGA character set"),
    config_setting(0x00, "Normal"),
    config_setting(0x01, "Alternative"),
    config_switch(0x1C, 0x00, "CGA monitor type"),
    config_setting(0x00, "Colour RGB"),
    config_setting(0x04, "Mono RGB"),
    config_setting(0x08, "Colour composite"),
    config_setting(0x0C, "Television"),
    config_setting(0x10, "LCD"),
    config_switch(0xE0, 0x00, "CGA chipset"),
    config_setting(0x00, "IBM"),
    config_setting(0x20, "Amstrad PC1512"),
    config_setting(0x40, "Amstrad PPC512"),
    config_setting(0x60, "ATI"),
    config_setting(0x80, "Paradise"),
};

// Values for the "Graphics adapter" switch, mask 0x30 of switch block 1. A value passed as the
// template's adapter becomes the default and must be one of the settings listed there.
constexpr u16 EGA_VGA = 0x00, COLOUR_80 = 0x20, MONOCHROME = 0x30;

// The order of the parts is the numbering of the ports: status 0, switch block 1, fitted ports 2,
// extras 3, and the keyboard from 4 on. Leaving out or adding a port before the keyboard would
// shift its keys away from the ports where their scan codes are looked for. Later models follow
// the same order, with an empty port where they have nothing to offer.
constexpr auto cga_pc = join(cga_status, switch_block<COLOUR_80, FLOPPY_INSTALLED>, fitted_ports, extras<false>(),
                             pc_keyboard_ports, mouse_and_game_port, cga_settings);
constexpr auto mda_pc = join(mda_status, switch_block<MONOCHROME, ANY_FLOPPY>, fitted_ports, extras<false>(),
                             pc_keyboard_ports, mouse_and_game_port);
// Differs from cga_pc in the turbo switch alone.
constexpr auto xt = join(cga_status, switch_block<COLOUR_80, FLOPPY_INSTALLED>, fitted_ports, extras<true>(),
                         pc_keyboard_ports, mouse_and_game_port, cga_settings);
// The XT's list with the MF2 keyboard, and without the colour adapter's settings.
constexpr auto bondwell = join(cga_status, switch_block<COLOUR_80, FLOPPY_INSTALLED>, fitted_ports, extras<true>(),
                               mf2_keyboard_ports, mouse_and_game_port);

// Port 0 is the colour adapter's status, while the switch block starts at "EGA/VGA", value 0x00.
constexpr auto at = join(cga_status, switch_block<EGA_VGA, FLOPPY_INSTALLED>, fitted_ports, extras<false>(),
                         mf2_keyboard_ports, mouse_and_game_port);

// Here the VGA's switches take port 0, where the lists above have a status port. Their defaults
// read 0x08 + 0x04 + 0x02 = 0x0E.
constexpr auto xt_vga = join(vga_switches, switch_block<EGA_VGA, FLOPPY_INSTALLED>, fitted_ports, extras<true>(),
                             mf2_keyboard_ports, mouse_and_game_port);
// As xt_vga, but at full speed with no turbo switch.
constexpr auto at_vga = join(vga_switches, switch_block<EGA_VGA, FLOPPY_INSTALLED>, fitted_ports, extras<false>(),
                             mf2_keyboard_ports, mouse_and_game_port);

// ---- The Amstrads.

template <const char* first_language>
constexpr PortDefinitionEntry languages[] = {
    dip_switch(0x07, 0x07, "Name/Language"),
    dip_setting(0x00, first_language),
    dip_setting(0x01, "Italian/Italiano"),
    dip_setting(0x02, "V.g. v\u00e4nta"),
    dip_setting(0x03, "Vent et cjeblik"),
    dip_setting(0x04, "Spanish/Espa\u00f1ol"),
    dip_setting(0x05, "French/Francais"),
    dip_setting(0x06, "German/Deutsch"),
    dip_setting(0x07, "English"),
};
// The text for setting 0x00 is all that differs between the two language lists.
constexpr char PC200_FIRST[] = "English/less checks", PC1512_FIRST[] = "English/512k only/less checks";

// Continues the port that holds the language switch in bits 0 to 2, so it must not begin with a
// port_start. With the defaults of both lists the port reads 0x07 + 0x80 = 0x87.
constexpr PortDefinitionEntry pc200_switch_rest[] = {
    dip_switch(0x08, 0x00, "37a 0x40"),
    dip_setting(0x00, "0x00"),
    dip_setting(0x08, "0x08"),
    dip_switch(0x10, 0x00, "37a 0x80"),
    dip_setting(0x00, "0x00"),
    dip_setting(0x10, "0x10"),
    dip_switch(0x30, 0x00, "Integrated Graphics Adapter"),
    dip_setting(0x00, "CGA 1"),
    dip_setting(0x10, "CGA 2"),
    dip_setting(0x20, "external"),
    dip_setting(0x30, "MDA"),
    dip_switch(0xC0, 0x80, "Startup Mode"),
    dip_setting(0x00, "external Color 80 Columns"),
    dip_setting(0x40, "Color 40 Columns"),
    dip_setting(0x80, "Color 80 Columns"),
    dip_setting(0xC0, "Mono"),
};

/// Bit 7 (COM1) and bit 2 (LPT2) read 1.
constexpr auto amstrad_fitted_ports = join(port_1_start, wired_high(0x80), com2_to_com4,
                                           yes_no(0x08, 0x08, "LPT1: enable"), wired_high(0x04), lpt3_and_game_port);

/// Without the serial mouse, and full speed for good.
constexpr auto amstrad_extras = join(mouse_and_disks<0x00>, wired_high(0x03));

// The fields lie where cga_settings has them. The chipset is not offered: its bits 0xE0 rest at
// 0x40, the value that stands for "Amstrad PPC512" in that list. Keep the positions the same in
// both when changing either.
constexpr PortDefinitionEntry pc200_settings[] = {
    port_start(),
    config_switch(0x03, 0x03, "IDA character set"),
    config_setting(0x00, "Greek"),
    config_setting(0x01, "Norwegian (Codepage 860)"),
    config_setting(0x02, "Portugese (Codepage 865)"),
    config_setting(0x03, "Default (Codepage 437)"),
    config_switch(0x1C, 0x00, "CGA monitor type"),
    config_setting(0x00, "Colour RGB"),
    config_setting(0x04, "Mono RGB"),
    config_setting(0x0C, "Television"),
    port_unused(0xE0).resting(0x40),
};

// Laid out as the PC200's settings, but with the chipset bits resting at 0x20, which is "Amstrad
// PC1512" in cga_settings. The monitor is limited to the first two kinds.
constexpr PortDefinitionEntry pc1512_settings[] = {
    port_start(),
    config_switch(0x03, 0x03, "CGA character set"),
    config_setting(0x00, "Greek"),
    config_setting(0x01, "Danish 2"),
    config_setting(0x02, "Danish 1"),
    config_setting(0x03, "Default"),
    config_switch(0x1C, 0x00, "CGA monitor type"),
    config_setting(0x00, "Colour RGB"),
    config_setting(0x04, "Mono RGB"),
    port_unused(0xE0).resting(0x20),
};

/// The Amstrad's keys of their own: the joystick and the mouse buttons come as key codes.
constexpr auto amstrad_keyboard = [] {
    // The 10 is the number of entries in extra below and has to change with it. Too small a number
    // does not compile, while too large a one leaves empty entries at the end.
    std::array<PcKey, std::size(pc_keys) + 10> keys{};
    std::size_t next = 0;
    for (PcKey key : pc_keys) {
        // A new label only: the scan code and the host key stay as they are.
        if (key.code == 0x1D) key.name = "Ctrl";
        keys[next++] = key;
    }
    // The first two have no host key assigned. The joystick and mouse entries use host codes of
    // those devices, so moving the stick presses a key: the highest code, 0x7E, is bit 14 of port
    // 11.
    const PcKey extra[] = {
        {0x70, "-->", CODE_NONE},
        {0x74, "?Enter", CODE_NONE},
        {0x77, "Amstrad Joystick Button 2", JOYCODE_1_BUTTON2},
        {0x78, "Amstrad Joystick Button 1", JOYCODE_1_BUTTON1},
        {0x79, "Amstrad Joystick Right", JOYCODE_1_RIGHT},
        {0x7A, "Amstrad Joystick Left", JOYCODE_1_LEFT},
        {0x7B, "Amstrad Joystick Down", JOYCODE_1_DOWN},
        {0x7C, "Amstrad Joystick Up", JOYCODE_1_UP},
        {0x7D, "Amstrad Mouse Button right", MOUSECODE_1_BUTTON2},
        {0x7E, "Amstrad Mouse Button left", MOUSECODE_1_BUTTON1},
    };
    for (const PcKey& key : extra) keys[next++] = key;
    return keys;
}();

constexpr auto amstrad_keyboard_ports = scan_code_ports<amstrad_keyboard>();

/// The PC1512's mouse: 8-bit counters, X the other way; no buttons or game port here.
constexpr PortDefinitionEntry pc1512_mouse[] = {
    port_start(),
    port_start(),
    port_analog(0xFF, 0, P1_TRACKBALL_X).with(IPF_REVERSE),
    port_start(),
    port_analog(0xFF, 0, P1_TRACKBALL_Y),
    port_start(),
    port_start(),
    port_start(),
    port_start(),
    port_start(),
};

// Takes port 0, and an "Off" switch reads 1. The low four have the masks of vga_switches but other
// defaults: 1 and 4 are off, 2 and 3 on. With the upper four all off, the port starts as 0xF9.
constexpr PortDefinitionEntry pc1640_switches[] = {
    port_start(),
    dip_switch(0x08, 0x08, "VGA 1"),
    dip_setting(0x08, "Off"),
    dip_setting(0x00, "On"),
    dip_switch(0x04, 0x00, "VGA 2"),
    dip_setting(0x04, "Off"),
    dip_setting(0x00, "On"),
    dip_switch(0x02, 0x00, "VGA 3"),
    dip_setting(0x02, "Off"),
    dip_setting(0x00, "On"),
    dip_switch(0x01, 0x01, "VGA 4"),
    dip_setting(0x01, "Off"),
    dip_setting(0x00, "On"),
    dip_switch(0x10, 0x10, "Paradise EGA 5"),
    dip_setting(0x10, "Off"),
    dip_setting(0x00, "On"),
    dip_switch(0x20, 0x20, "Paradise EGA 6"),
    dip_setting(0x20, "Off"),
    dip_setting(0x00, "On"),
    dip_switch(0x40, 0x40, "Paradise EGA 7"),
    dip_setting(0x40, "Off"),
    dip_setting(0x00, "On"),
    dip_switch(0x80, 0x80, "Paradise EGA 8"),
    dip_setting(0x80, "Off"),
    dip_setting(0x00, "On"),
};

// Carries on the port of the language switch and needs all 16 bits of it. The two switches of the
// same name are different fields, 0x0E00 and 0xE000. With the language at 0x07 the defaults read
// 0x0607.
constexpr PortDefinitionEntry pc1640_block[] = {
    dip_switch(0x0040, 0x0000, "37a 0x40"),
    dip_setting(0x0000, "0x00"),
    dip_setting(0x0040, "0x40"),
    dip_switch(0x0080, 0x0000, "37a 0x80"),
    dip_setting(0x0000, "0x00"),
    dip_setting(0x0080, "0x80"),
    dip_switch(0x0E00, 0x0600, "37a after 427a read"),
    dip_setting(0x0000, "?0standard"),
    dip_setting(0x0200, "?scandinavian"),
    dip_setting(0x0600, "?spain"),
    dip_setting(0x0A00, "?greeck"),
    dip_setting(0x0E00, "?standard"),
    dip_switch(0xE000, 0x0000, "37a after 427a read"),
    dip_setting(0x0000, "?Integrated Graphic Adapter IGA (EGA)"),
    dip_setting(0x2000, "?External EGA/VGA"),
    dip_setting(0x6000, "CGA 40 Columns"),
    dip_setting(0xA000, "CGA 80 Columns"),
    dip_setting(0xE000, "MDA/Hercules/Multiple Graphic Adapters"),
};

// The values 1 to 7 mean the same as in the languages template, but there is no setting for 0x00
// here.
constexpr PortDefinitionEntry pc1640_languages[] = {
    dip_switch(0x07, 0x07, "Name/Language"),   dip_setting(0x01, "Italian/Italiano"),
    dip_setting(0x02, "V.g. v\u00e4nta"),      dip_setting(0x03, "Vent et cjeblik"),
    dip_setting(0x04, "Spanish/Espa\u00f1ol"), dip_setting(0x05, "French/Francais"),
    dip_setting(0x06, "German/Deutsch"),       dip_setting(0x07, "English"),
};

// For the PC1512's port 1, where it is joined to the language switch: the default there is 0x20 +
// 0x07 = 0x27.
constexpr auto bit_5_set = wired_high(0x20);

// ---- The Tandy 1000 and PCjr.

constexpr auto tandy_keyboard = [] {
    // Each entry takes the place of the common key with the same scan code, so the number of keys
    // does not change. The host's cursor keys move to 0x29, 0x2B, 0x4A and 0x4E, and codes such as
    // 0x48 are left to the keypad.
    constexpr PcKey changed[] = {
        {0x29, "Cursor Up", KEYCODE_UP},         {0x2B, "Cursor Left", KEYCODE_LEFT}, {0x37, "Print", KEYCODE_PRTSCR},
        {0x46, "Hold", KEYCODE_SCRLOCK},         {0x47, "KP 7 /", KEYCODE_7_PAD},     {0x48, "KP 8 ~", KEYCODE_8_PAD},
        {0x4A, "Cursor Down", KEYCODE_DOWN},     {0x4B, "KP 4 |", KEYCODE_4_PAD},     {0x4D, "KP 6", KEYCODE_6_PAD},
        {0x4E, "Cursor Right", KEYCODE_RIGHT},   {0x50, "KP 2 `", KEYCODE_2_PAD},     {0x52, "KP 0", KEYCODE_0_PAD},
        {0x53, "KP - (Del)", KEYCODE_MINUS_PAD},
    };
    // Codes that come on top of the common table. F11 and F12 are 0x59 and 0x5A here, not 0x57 and
    // 0x58 as on the EURO PC, since 0x57 is the keypad's Enter.
    constexpr PcKey added[] = {
        {0x54, "Break", KEYCODE_PAUSE}, {0x55, "+ Insert", KEYCODE_INSERT}, {0x57, "Enter", KEYCODE_ENTER_PAD},
        {0x58, "Home", KEYCODE_HOME},   {0x59, "F11", KEYCODE_F11},         {0x5A, "F12", KEYCODE_F12},
    };
    // Replacements need no room of their own, so the size grows by the added keys alone.
    std::array<PcKey, std::size(pc_keys) + std::size(added)> keys{};
    std::size_t next = 0;
    for (PcKey key : pc_keys) {
        // The key is a copy, and a replacement has the same code as the key it replaces, so going
        // on through the list after a match does no harm.
        for (const PcKey& other : changed)
            if (other.code == key.code) key = other;
        // The code of the 102nd key is kept but becomes the keypad's point.
        if (key.code == 0x56) key = {0x56, ".", KEYCODE_DEL_PAD};
        keys[next++] = key;
    }
    for (const PcKey& key : added) keys[next++] = key;
    return keys;
}();

constexpr auto tandy_keyboard_ports = scan_code_ports<tandy_keyboard>();

// Fills two ports: an unused one in the place of switch block 1, and the fitted ports with four
// switches. Both are needed to keep the extras at port 3 and the keyboard at 4.
constexpr auto tandy_switches = join(std::array{port_start(ACTIVE_LOW), port_unused(0xFF)}, port_1_start,
                                     yes_no(0x80, 0x80, "COM1: enable"), yes_no(0x40, 0x40, "COM2: enable"),
                                     yes_no(0x08, 0x08, "LPT1: enable"), yes_no(0x01, 0x00, "Game port enable"));

/// The EURO PC has no switch block 1.
constexpr auto europc =
    join(cga_status, port_1_start, fitted_ports, extras<false>(), europc_keyboard_ports, mouse_and_game_port);

// Port 1 is opened once and then built from the two switch lists that follow. The keyboard is the
// MF2 one, and the serial mouse starts as "none".
constexpr auto pc200 = join(cga_status, port_1_start, languages<PC200_FIRST>, pc200_switch_rest, amstrad_fitted_ports,
                            amstrad_extras, mf2_keyboard_ports, mouse_and_game_port, pc200_settings);
// The mouse list has as many ports as the common mouse and game port list, most of them empty, so
// the settings after it land on the same port number as on the other models.
constexpr auto pc1512 = join(cga_status, port_1_start, languages<PC1512_FIRST>, bit_5_set, amstrad_fitted_ports,
                             amstrad_extras, amstrad_keyboard_ports, pc1512_mouse, pc1512_settings);
// The switches stand at port 0 instead of a status port, and no settings follow the mouse.
constexpr auto pc1640 = join(pc1640_switches, port_1_start, pc1640_languages, pc1640_block, amstrad_fitted_ports,
                             amstrad_extras, amstrad_keyboard_ports, pc1512_mouse);

// There is no fitted_ports here, because tandy_switches already brings port 2.
constexpr auto tandy = join(cga_status, tandy_switches, extras<false>(), tandy_keyboard_ports, mouse_and_game_port);

} // namespace

// With constinit the build fails if one of these would need code at start-up, so they are ready
// before any dynamic initialiser runs. They stand outside the unnamed namespace, while the lists
// behind them stay private to it.
constinit const InputPorts tandy_ports = tandy;
constinit const InputPorts pc200_ports = pc200, pc1512_ports = pc1512, pc1640_ports = pc1640;
constinit const InputPorts europc_ports = europc;
constinit const InputPorts at_ports = at, at_vga_ports = at_vga, xt_vga_ports = xt_vga;
constinit const InputPorts cga_pc_ports = cga_pc, mda_pc_ports = mda_pc, xt_ports = xt, bondwell_ports = bondwell;

} // namespace pc
