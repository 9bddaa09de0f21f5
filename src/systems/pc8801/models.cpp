// The PC-8801 mkII SR, with the 15 kHz and the 24 kHz monitor: the machines, their firmware, keyboard and settings.
#include "chips/sound/beep.h"
#include "chips/sound/fm/ym2203.h"
#include "core/rom_list.h"
#include "input/port_definitions.h"
#include "systems/families.h"
#include "systems/pc8801/pc8801.h"

namespace pc8801 {
namespace {

// One handler serves both general-purpose ports of the sound chip: the offset is ignored, and a
// read of port A or port B gives 0xFF, all eight bits high, as when nothing pulls the input lines
// low.
u8 ssg_port_r(Offset) { return 0xFF; }

// The chip calls this with the level of its interrupt line, and the level goes on unchanged. Both
// values matter: passing on only true would leave the main computer without word that the line was
// released.
void sound_interrupt(bool active) { pc88sr_sound_interupt(active); }

// One chip entry makes one YM2203, with its FM part and its SSG part both at level 50. The clock
// is in Hz, and the chip derives its pitches and its timer periods from it, so a change here
// shifts the music's tuning and also the rate of the timer interrupts that arrive through
// sound_interrupt.
constexpr Ym2203Interface fm = {
    .clock = 3'993'600,
    .chips = {{.fm_level = 50,
               .ssg = {.mixing_level = 50, .port_a_read = ssg_port_r, .port_b_read = ssg_port_r},
               .irq = sound_interrupt}},
};

// The beeper is a sound device of its own beside the FM chip. Its single level of 10 is far below
// the 50 given to each part of that chip, so raising it changes the balance between the two.
constexpr BeepInterface beeper = {.mixing_levels = {10}};

// Builds the complete 15 kHz machine and is also the base of the 24 kHz one: construct_pc88srh
// runs it and then replaces some values. Whatever is added or changed here therefore reaches both
// models, unless that function sets the same field again.
void construct_pc88srl(MachineDescription& machine) {
    // The main processor goes in before the disk unit's, the same order as in the ROM list, where
    // the main firmware fills REGION_CPU1 and disk.rom goes to REGION_CPU2.
    pc8801_add_main_cpu(machine);
    pc8801_add_disk_unit(machine);
    // The frame rate and the slices per frame belong together: 60 frames of 500 slices make 30,000
    // slices a second, about 33 microseconds each.
    machine.frame_rate = 60;
    // This is a time, not a share of the frame, and the 24 kHz model keeps it. It takes 15% of a
    // 16,667 microsecond frame at 60 Hz, but 12.5% of a 20,000 microsecond one at 50 Hz.
    machine.vblank_duration_us = 2500;
    // Each side of the link gives up its slice at every touch of it, so a tenth of the 5000 slices a frame (6000 at
    // 50 frames) that the two processors would need otherwise is enough for them to answer each other.
    machine.slices_per_frame = 500;
    machine.machine_init = machine_init_pc88srl;
    // Pixels are twice as tall as wide, so the 640 by 200 picture has the shape of 640 by 400
    // square ones. That is the 8:5 set below, and the flag, the aspect and the screen size have to
    // agree.
    machine.video_flags = VIDEO_PIXEL_ASPECT_RATIO_1_2;
    machine.aspect_width = 8;
    machine.aspect_height = 5;
    machine.set_screen(640, 200);
    machine.palette_size = 18;
    machine.color_table_len = 32;
    machine.gfx_decode_list = pc8801_graphics_sets;
    // The palette and video hooks from here on stay the same for the 24 kHz model, so this one set
    // of functions has to cope with 200 and with 400 lines.
    machine.palette_init = palette_init_pc8801;
    machine.video_start = video_start_pc8801;
    machine.video_update = video_update_pc8801;
    // Both sound interfaces are constants with static storage, so they outlive this call and the
    // machine description built by it.
    machine_add_sound(machine, "fm", fm);
    machine_add_sound(machine, "beep", beeper);
}

// Describes the 24 kHz machine as a set of differences. Processors, vertical blank time, 8:5
// aspect, palette, video hooks and sound devices all come from the 15 kHz constructor.
void construct_pc88srh(MachineDescription& machine) {
    // This has to run first: it assigns every field set below, so a later call would put back the
    // 200-line values.
    construct_pc88srl(machine);
    machine.frame_rate = 50;
    // Raised in step with the lower frame rate: 50 times 600 is again 30,000 slices a second. With
    // the inherited 500 there would be 25,000, and each processor would wait longer for its turn.
    machine.slices_per_frame = 600;
    // Replaces the 15 kHz start-up routine; the larger screen size alone would not select the 24
    // kHz one.
    machine.machine_init = machine_init_pc88srh;
    // At 400 lines the pixels are square, as 640 to 400 is already 8:5, so the tall-pixel flag
    // must go. The assignment clears the whole field, so a flag added to the base constructor
    // would be lost here too.
    machine.video_flags = 0;
    machine.set_screen(640, 400);
}

// ---- The keyboard: twelve rows at ports 0x00-0x0B, a held key reads 0; then the settings.

// clang-format off
constexpr PortDefinitionEntry input_ports_pc8801[] = {
    port_start(ACTIVE_LOW),
    port_key(0x01, "pad 0", KEYCODE_0_PAD, '0'),
    port_key(0x02, "pad 1", KEYCODE_1_PAD, '1'),
    port_key(0x04, "pad 2", KEYCODE_2_PAD, '2'),
    port_key(0x08, "pad 3", KEYCODE_3_PAD, '3'),
    port_key(0x10, "pad 4", KEYCODE_4_PAD, '4'),
    port_key(0x20, "pad 5", KEYCODE_5_PAD, '5'),
    port_key(0x40, "pad 6", KEYCODE_6_PAD, '6'),
    port_key(0x80, "pad 7", KEYCODE_7_PAD, '7'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "pad 8", KEYCODE_8_PAD, '8'),
    port_key(0x02, "pad 9", KEYCODE_9_PAD, '9'),
    port_key(0x04, "pad *", KEYCODE_ASTERISK),
    port_key(0x08, "pad +", KEYCODE_PLUS_PAD),
    port_key(0x10, "pad =", KEYCODE_NUMLOCK),
    port_key(0x20, "pad ,", KEYCODE_DEL_PAD),
    port_key(0x40, "pad .", KEYCODE_END),
    port_key(0x80, "pad return", KEYCODE_ENTER_PAD),

    port_start(ACTIVE_LOW),
    port_key(0x01, "@ ~", KEYCODE_OPENBRACE, '@', '~'),
    port_key(0x02, "a A", KEYCODE_A, 'a', 'A'),
    port_key(0x04, "b B", KEYCODE_B, 'b', 'B'),
    port_key(0x08, "c C", KEYCODE_C, 'c', 'C'),
    port_key(0x10, "d D", KEYCODE_D, 'd', 'D'),
    port_key(0x20, "e E", KEYCODE_E, 'e', 'E'),
    port_key(0x40, "f F", KEYCODE_F, 'f', 'F'),
    port_key(0x80, "g G", KEYCODE_G, 'g', 'G'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "h H", KEYCODE_H, 'h', 'H'),
    port_key(0x02, "i I", KEYCODE_I, 'i', 'I'),
    port_key(0x04, "j J", KEYCODE_J, 'j', 'J'),
    port_key(0x08, "k K", KEYCODE_K, 'k', 'K'),
    port_key(0x10, "l L", KEYCODE_L, 'l', 'L'),
    port_key(0x20, "m M", KEYCODE_M, 'm', 'M'),
    port_key(0x40, "n N", KEYCODE_N, 'n', 'N'),
    port_key(0x80, "o O", KEYCODE_O, 'o', 'O'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "p P", KEYCODE_P, 'p', 'P'),
    port_key(0x02, "q Q", KEYCODE_Q, 'q', 'Q'),
    port_key(0x04, "r R", KEYCODE_R, 'r', 'R'),
    port_key(0x08, "s S", KEYCODE_S, 's', 'S'),
    port_key(0x10, "t T", KEYCODE_T, 't', 'T'),
    port_key(0x20, "u U", KEYCODE_U, 'u', 'U'),
    port_key(0x40, "v V", KEYCODE_V, 'v', 'V'),
    port_key(0x80, "w W", KEYCODE_W, 'w', 'W'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "x X", KEYCODE_X, 'x', 'X'),
    port_key(0x02, "y Y", KEYCODE_Y, 'y', 'Y'),
    port_key(0x04, "z Z", KEYCODE_Z, 'z', 'Z'),
    port_key(0x08, "[ {", KEYCODE_CLOSEBRACE, '[', '{'),
    port_key(0x10, "\\ |", KEYCODE_BACKSLASH2, '\\', '|'),
    port_key(0x20, "] }", KEYCODE_BACKSLASH, ']', '}'),
    port_key(0x40, "^  ", KEYCODE_EQUALS, '^'),
    port_key(0x80, "- =", KEYCODE_MINUS, '-', '='),

    port_start(ACTIVE_LOW),
    port_key(0x01, "0  ", KEYCODE_0, '0'),
    port_key(0x02, "1 !", KEYCODE_1, '1', '!'),
    port_key(0x04, "2 \"", KEYCODE_2, '2', '"'),
    port_key(0x08, "3 #", KEYCODE_3, '3', '#'),
    port_key(0x10, "4 $", KEYCODE_4, '4', '$'),
    port_key(0x20, "5 %", KEYCODE_5, '5', '%'),
    port_key(0x40, "6 &", KEYCODE_6, '6', '&'),
    port_key(0x80, "7 '", KEYCODE_7, '7', '\''),

    port_start(ACTIVE_LOW),
    port_key(0x01, "8 (", KEYCODE_8, '8', '('),
    port_key(0x02, "9 )", KEYCODE_9, '9', ')'),
    port_key(0x04, ": *", KEYCODE_QUOTE, ':', '*'),
    port_key(0x08, "; +", KEYCODE_COLON, ';', '+'),
    port_key(0x10, ", <", KEYCODE_COMMA, ',', '<'),
    port_key(0x20, ". >", KEYCODE_STOP, '.', '>'),
    port_key(0x40, "/ ?", KEYCODE_SLASH, '/', '?'),
    port_key(0x80, "  _", KEYCODE_TILDE, 0, '_'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "HOME/CLR", KEYCODE_HOME),
    port_key(0x02, "UP", KEYCODE_UP),
    port_key(0x04, "RIGHT", KEYCODE_RIGHT),
    port_key(0x08, "INS/DEL", {KEYCODE_BACKSPACE, KEYCODE_DEL}),
    port_key(0x10, "GRPH", KEYCODE_LALT),
    port_key(0x20, "KANA", KEYCODE_RALT),
    port_key(0x40, "SHIFT", {KEYCODE_LSHIFT, KEYCODE_RSHIFT}, TYPED_SHIFT_1),
    port_key(0x80, "CTRL", {KEYCODE_LCONTROL, KEYCODE_RCONTROL}),

    port_start(ACTIVE_LOW),
    port_key(0x01, "STOP", KEYCODE_PAUSE),
    port_key(0x02, "F1", KEYCODE_F1),
    port_key(0x04, "F2", KEYCODE_F2),
    port_key(0x08, "F3", KEYCODE_F3),
    port_key(0x10, "F4", KEYCODE_F4),
    port_key(0x20, "F5", KEYCODE_F5),
    port_key(0x40, "SPACE", KEYCODE_SPACE, ' '),
    port_key(0x80, "ESC", KEYCODE_ESC),

    port_start(ACTIVE_LOW),
    port_key(0x01, "TAB", KEYCODE_TAB, '\t'),
    port_key(0x02, "DOWN", KEYCODE_DOWN),
    port_key(0x04, "LEFT", KEYCODE_LEFT),
    port_key(0x08, "HELP", KEYCODE_F8),
    port_key(0x10, "COPY", KEYCODE_F7),
    port_key(0x20, "-", KEYCODE_MINUS_PAD),
    port_key(0x40, "/", KEYCODE_SLASH_PAD),
    port_key(0x80, "CAPS", KEYCODE_CAPSLOCK),

    port_start(ACTIVE_LOW),
    port_key(0x01, "ROLL UP", KEYCODE_PGUP),
    port_key(0x02, "ROLL DOWN", KEYCODE_PGDN),

    port_start(ACTIVE_LOW), // rows 12 to 15 hold no keys
    port_start(ACTIVE_LOW),
    port_start(ACTIVE_LOW),
    port_start(ACTIVE_LOW),

    port_start(),
    config_switch(0x03, 0x01, "Basic mode"),
    config_setting(0x02, "N-BASIC"),
    config_setting(0x03, "N88-BASIC (V1)"),
    config_setting(0x01, "N88-BASIC (V2)"),
    config_switch(0x04, 0x04, "Speed mode"),
    config_setting(0x00, "slow"),
    config_setting(0x04, "high"),
    config_switch(0xF0, 0x80, "Serial speed"),
    config_setting(0x10, "75bps"),
    config_setting(0x20, "150bps"),
    config_setting(0x30, "300bps"),
    config_setting(0x40, "600bps"),
    config_setting(0x50, "1200bps"),
    config_setting(0x60, "2400bps"),
    config_setting(0x70, "4800bps"),
    config_setting(0x80, "9600bps"),
    config_setting(0x90, "19200bps"),

    port_start(),
    config_switch(0x01, 0x01, "Terminal mode"),
    config_setting(0x01, "Off"),
    config_setting(0x00, "On"),
    config_switch(0x02, 0x00, "Text width"),
    config_setting(0x02, "40 chars/line"),
    config_setting(0x00, "80 chars/line"),
    config_switch(0x04, 0x00, "Text height"),
    config_setting(0x04, "20 lines/screen"),
    config_setting(0x00, "25 lines/screen"),
    config_switch(0x08, 0x08, "Enable S parameter"),
    config_setting(0x08, "Off"),
    config_setting(0x00, "On"),
    config_switch(0x10, 0x10, "Enable DEL code"),
    config_setting(0x10, "Off"),
    config_setting(0x00, "On"),
    config_switch(0x20, 0x20, "Memory wait"),
    config_setting(0x20, "Off"),
    config_setting(0x00, "On"),
    config_switch(0x40, 0x40, "Disable CMD SING"),
    config_setting(0x40, "Off"),
    config_setting(0x00, "On"),

    port_start(),
    config_switch(0x01, 0x01, "Parity generate"),
    config_setting(0x01, "Off"),
    config_setting(0x00, "On"),
    config_switch(0x02, 0x00, "Parity type"),
    config_setting(0x00, "Even"),
    config_setting(0x02, "Odd"),
    config_switch(0x04, 0x00, "Serial character length"),
    config_setting(0x04, "7 bits/char"),
    config_setting(0x00, "8 bits/char"),
    config_switch(0x08, 0x08, "Stop bit length"),
    config_setting(0x08, "1"),
    config_setting(0x00, "2"),
    config_switch(0x10, 0x10, "Enable X parameter"),
    config_setting(0x10, "Off"),
    config_setting(0x00, "On"),
    config_switch(0x20, 0x00, "Duplex mode"),
    config_setting(0x20, "half duplex"),
    config_setting(0x00, "full duplex"),
    config_switch(0x40, 0x40, "Boot from internal FD"),
    config_setting(0x40, "Off"),
    config_setting(0x00, "On"),
    config_switch(0x80, 0x80, "Disable internal FD"),
    config_setting(0x80, "Off"),
    config_setting(0x00, "On"),

    port_start(),
    config_switch(0x1F, 0x00, "Extension memory"),
    config_setting(0x00, "none"),
    config_setting(0x01, "32KB (PC-8012-02 x 1)"),
    config_setting(0x02, "64KB (PC-8012-02 x 2)"),
    config_setting(0x03, "128KB (PC-8012-02 x 4)"),
    config_setting(0x04, "128KB (PC-8801-02N x 1)"),
    config_setting(0x05, "256KB (PC-8801-02N x 2)"),
    config_setting(0x06, "512KB (PC-8801-02N x 4)"),
    config_setting(0x07, "1M (PIO-8234H-1M x 1)"),
    config_setting(0x08, "2M (PIO-8234H-2M x 1)"),
    config_setting(0x09, "4M (PIO-8234H-2M x 2)"),
    config_setting(0x0A, "8M (PIO-8234H-2M x 4)"),
    config_setting(0x0B, "1.1M (PIO-8234H-1M x 1 + PC-8801-02N x 1)"),
    config_setting(0x0C, "2.1M (PIO-8234H-2M x 1 + PC-8801-02N x 1)"),
    config_setting(0x0D, "4.1M (PIO-8234H-2M x 2 + PC-8801-02N x 1)"),
};
// clang-format on

constexpr RomModule roms[] = {
    rom_region(REGION_CPU1, 0x18000),
    rom_file("n80.rom", 0x00000, 0x8000, crc(0x27E1857D)),
    rom_file("n88.rom", 0x08000, 0x8000, crc(0xA0FC0473)),
    rom_file("n88_0.rom", 0x10000, 0x2000, crc(0x710A63EC)),
    rom_file("n88_1.rom", 0x12000, 0x2000, crc(0xC0BD2AA6)),
    rom_file("n88_2.rom", 0x14000, 0x2000, crc(0xAF2B6EFA)),
    rom_file("n88_3.rom", 0x16000, 0x2000, crc(0x7713C519)),
    rom_region(REGION_CPU2, 0x10000),
    rom_file("disk.rom", 0x00000, 0x0800, crc(0x2158D307)),
    rom_region(REGION_GFX1, 0x40000),
    rom_file("kanji1.rom", 0x00000, 0x20000, crc(0x6178BD43)),
    rom_file("kanji2.rom", 0x20000, 0x20000, crc(0x154803CC)),
};

// Ties the constructor to the keyboard, firmware and disk settings above. In the port list
// position counts: twelve key rows and four empty ones put the settings at ports 16 to 19. The
// first of these defaults to 0x01 + 0x04 + 0x80 = 0x85, meaning V2, high speed and 9600bps. The
// main firmware fills its region exactly: two files of 0x8000 and four of 0x2000 make 0x18000.
const SystemDriver driver_pc88srl = {
    .source_file = "systems/pc8801",
    .name = "pc88srl",
    .description = "PC-8801 MKIISR (Lores display, VSYNC 15KHz)",
    .year = "1985",
    .maker = "Nippon Electronic Company",
    .machine_constructor = construct_pc88srl,
    .input_port_list = input_ports_pc8801,
    .rom_list = roms,
    .device_config_constructor = pc8801_device_config,
    .flags = GAME_COMPUTER,
};

// Starts from the 15 kHz record and replaces only the fields named here, so ports, ROM list,
// device configuration, year and flags are shared, and a change to them there affects both models.
// The record it derives from must stay above it, since objects in one file are initialised in
// order of definition.
const SystemDriver driver_pc88srh = driver_pc88srl.with({
    .parent = &driver_pc88srl,
    .name = "pc88srh",
    .description = "PC-8801 MKIISR (Hires display, VSYNC 24KHz)",
    .machine_constructor = construct_pc88srh,
});

// A machine is reached through this list, so a new driver record needs an entry here as well. Only
// addresses are stored, which are constant even though the records themselves are not declared
// constexpr.
constexpr const SystemDriver* records[] = {&driver_pc88srl, &driver_pc88srh};

} // namespace
} // namespace pc8801

// A const object at namespace scope is otherwise private to its file; extern lets other files link
// to this one. constinit makes the compiler reject an initialiser that would have to run at
// start-up, so the family can be read during the initialisation of other files' objects.
extern constinit const Family pc8801_family = {.runnable = pc8801::records};
