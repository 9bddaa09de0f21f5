// The Laser 110, 210 and 310 and their badged twins: a Z80 with an MC6847, a one-bit speaker driven from two latch
// bits, a tape port, a 16 KB RAM module and a disk-operating ROM chosen by switches, a disk interface for two
// drives, two joysticks and "vz" snapshots. They differ in where their RAM lies, in their clock and in the Laser
// 110's grey picture. Beside them the Laser 350, 500 and 700, banked machines with the same disk interface.
#include "chips/sound/speaker.h"
#include "chips/sound/wave.h"
#include "chips/video/m6847.h"
#include "input/port_definitions.h"
#include "media/cartslot.h"
#include "media/cassette.h"
#include "media/snapquick.h"
#include "systems/families.h"
#include "systems/vtech1/vtech1.h"

namespace vtech1 {
namespace {

// Describes two families of home computers as constant tables and small constructors, and hands
// them to the rest of the program through one exported record at the end. Each driver record ties
// together a constructor, a table of input ports, a list of ROM files and a device configuration.
// The constructors fill in the machine description they are given; a variant first runs its base
// model's constructor and then overwrites what differs, so that order must be kept. Driver records
// are derived in the same way, each copied from another with some fields replaced, so a change to
// a base record reaches its variants as well.
constexpr int LASER110_CLOCK = 3'579'500, LASER310_CLOCK = 3'546'800;

// Reads at 0x6800-0x6FFF reach the keyboard, while writes to the same addresses reach the latch in
// the table below. The video RAM starts at 0x7000 and the 2 KB of main RAM at 0x7800. The gap from
// 0x8000 to 0xBFFF is 0x4000 bytes, just the size of the 16 KB RAM module, which the model's
// machine_init deals with.
constexpr ReadRange8 readmem_laser110[] = {
    {0x0000, 0x67FF, HANDLER_ROM}, {0x6800, 0x6FFF, vtech1_keyboard_r}, {0x7000, 0x77FF, HANDLER_RAM},
    {0x7800, 0x7FFF, HANDLER_RAM}, {0xC000, 0xFFFF, HANDLER_NOP},
};
// Has the same boundaries as the read map, and the two must be changed together. Only the handler
// at 0x6800 differs: a write there goes to the latch and never to the keyboard.
constexpr WriteRange8 writemem_laser110[] = {
    {0x0000, 0x67FF, HANDLER_ROM}, {0x6800, 0x6FFF, vtech1_latch_w}, {0x7000, 0x77FF, HANDLER_RAM},
    {0x7800, 0x7FFF, HANDLER_RAM}, {0xC000, 0xFFFF, HANDLER_NOP},
};
// RAM runs on to 0x8FFF here, 0x1800 bytes or 6 KB from 0x7800. The gap for the module therefore
// moves up to 0x9000-0xCFFF, again 0x4000 bytes, and the NOP range starts above it at 0xD000.
constexpr ReadRange8 readmem_laser210[] = {
    {0x0000, 0x67FF, HANDLER_ROM}, {0x6800, 0x6FFF, vtech1_keyboard_r}, {0x7000, 0x77FF, HANDLER_RAM},
    {0x7800, 0x8FFF, HANDLER_RAM}, {0xD000, 0xFFFF, HANDLER_NOP},
};
// If the RAM's end at 0x8FFF is moved, it has to move in the read map too, or bytes could be
// written that cannot be read back.
constexpr WriteRange8 writemem_laser210[] = {
    {0x0000, 0x67FF, HANDLER_ROM}, {0x6800, 0x6FFF, vtech1_latch_w}, {0x7000, 0x77FF, HANDLER_RAM},
    {0x7800, 0x8FFF, HANDLER_RAM}, {0xD000, 0xFFFF, HANDLER_NOP},
};
// The largest built-in RAM of the three, 0x7800-0xB7FF, which is 0x4000 bytes or 16 KB. The gap is
// 0xB800-0xF7FF, so the NOP range shrinks to the top 2 KB.
constexpr ReadRange8 readmem_laser310[] = {
    {0x0000, 0x67FF, HANDLER_ROM}, {0x6800, 0x6FFF, vtech1_keyboard_r}, {0x7000, 0x77FF, HANDLER_RAM},
    {0x7800, 0xB7FF, HANDLER_RAM}, {0xF800, 0xFFFF, HANDLER_NOP},
};
// Up to 0x77FF this is the same as in the other two models; only the end of RAM and the start of
// the NOP range tell the three maps apart.
constexpr WriteRange8 writemem_laser310[] = {
    {0x0000, 0x67FF, HANDLER_ROM}, {0x6800, 0x6FFF, vtech1_latch_w}, {0x7000, 0x77FF, HANDLER_RAM},
    {0x7800, 0xB7FF, HANDLER_RAM}, {0xF800, 0xFFFF, HANDLER_NOP},
};

// These are Z80 I/O ports, a space apart from the memory maps above. All three models use this
// table, since the 210 and 310 constructors replace only the memory maps.
constexpr ReadRange8 readport_vtech1[] = {{0x10, 0x1F, vtech1_fdc_r}, {0x20, 0x2F, vtech1_joystick_r}};
// The joystick ports have no entry here because they can only be read; the disk interface takes
// both directions on the same sixteen ports.
constexpr WriteRange8 writeport_vtech1[] = {{0x10, 0x1F, vtech1_fdc_w}};

// Used by both families: construct_laser350 adds this same speaker, so a new level here is heard
// on every machine in the list.
constexpr SpeakerInterface speaker = {.mixing_levels = {75}};
// The tape is mixed at a third of the speaker's level, 25 against 75, so that a loading tape can
// be heard without drowning the speaker.
constexpr WaveInterface tape_sound = {.mixing_levels = {25}};

// Serves as the base for the 210 and 310 as well. Whatever is set here holds for them unless their
// own constructors overwrite it, as they do with the memory maps, machine_init and palette_init.
void construct_laser110(MachineDescription& machine) {
    // The tag "main" is what the 210 and 310 constructors look the processor up by, so renaming it
    // here means renaming it there.
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_Z80,
                                 .clock_hz = LASER110_CLOCK,
                                 .read_map = readmem_laser110,
                                 .write_map = writemem_laser110,
                                 .port_read_map = readport_vtech1,
                                 .port_write_map = writeport_vtech1,
                                 .vblank_routine = vtech1_interrupt,
                                 .vblanks_per_frame = 1,
                             });
    // With one vblank a frame, vtech1_interrupt is called 50 times a second. At 3,579,500 Hz that
    // leaves 3,579,500 / 50 = 71,590 clock cycles between calls; on the 310 it is 3,546,800 / 50 =
    // 70,936.
    machine.frame_rate = 50;
    machine.vblank_duration_us = 0;
    // One slice is enough because there is a single processor, with no other to be kept in step
    // with it.
    machine.slices_per_frame = 1;
    machine.machine_init = machine_init_laser110;
    mdrv_m6847(machine, video_start_vtech1);
    // Assigned after mdrv_m6847, which is handed the whole description, so that this palette is
    // the one that stands. The colour models put palette_init_vtech1 in its place.
    machine.palette_init = palette_init_laser110;
    machine_add_sound(machine, nullptr, speaker);
    machine_add_sound(machine, nullptr, tape_sound);
}

// Leaves the processor type, the clock, the I/O ports, the timing and the sound as the 110 has
// them; the changes are more RAM, another place for the module and a colour palette.
void construct_laser210(MachineDescription& machine) {
    // Has to come first: it adds the processor that the next line looks up, and it would overwrite
    // the fields set below if it ran after them.
    construct_laser110(machine);
    // Held by reference, since the maps must change in the machine's own slot; a copy would be
    // altered and then thrown away.
    CpuSlot& cpu = machine_find_cpu(machine, "main");
    cpu.read_map = readmem_laser210;
    cpu.write_map = writemem_laser210;
    machine.machine_init = machine_init_laser210;
    machine.palette_init = palette_init_vtech1;
}

// Starts from the 110 and not from the 210, so the colour palette has to be set here again.
void construct_laser310(MachineDescription& machine) {
    construct_laser110(machine);
    CpuSlot& cpu = machine_find_cpu(machine, "main");
    cpu.cpu_type = CPU_Z80;
    // The only model of the first family with a clock of its own; the frame rate stays at 50, so
    // each frame is 654 cycles shorter than on the 110.
    cpu.clock_hz = LASER310_CLOCK;
    cpu.read_map = readmem_laser310;
    cpu.write_map = writemem_laser310;
    machine.machine_init = machine_init_laser310;
    machine.palette_init = palette_init_vtech1;
}

// The array can be constexpr although the "cas" format is defined in another source file, because
// only the address is needed, and the address of a static object is a constant.
constexpr const CassetteFormat* vtech1_cassette_formats[] = {&wavfile_format, &vtech1_cas_format};

void vtech1_device_config(DeviceConfigBlock& config) {
    config.add(cassette_device_specify({.formats = vtech1_cassette_formats, .default_state = CASSETTE_PLAY}));
    // The result of add is kept as a reference so that the limit below is set on the configured
    // device itself. The limit comes to 24 + 65,536 = 65,560 bytes, header included.
    DeviceDescriptor& snapshots = config.add(snapquick_specify(DEVICE_SNAPSHOT, "vz", snapshot_load_vtech1, 0.5));
    // Data from 0 to the end of memory at most. A longer file, which the loader would refuse as running past the end
    // of memory, is turned down before any of it is read, so that it is not read whole only to be refused; the
    // loader's "VTECH snapshot_init" line is then not logged.
    snapshots.max_size = SNAPSHOT_HEADER + 64_KiB;
    // A disk image is opened for writing if possible, else for reading, or created, so a program
    // can save to it. The later family opens its images for reading only.
    config.add({
        .type = DEVICE_FLOPPY,
        .count = 2,
        .extensions = "dsk",
        .open_mode = IMAGE_RW_OR_READ_OR_CREATE,
        .load_file = device_load_vtech1_floppy,
    });
}

// ---- The keyboard: eight rows of six keys, in bits 5 to 0, 0 when held. A key is named by its legend; the machine's
// own names add each key's BASIC keyword and functions, which are known here for R and SPACE alone.

// clang-format off
constexpr PortDefinitionEntry input_ports_vtech1[] = {
    port_start(ACTIVE_HIGH),
    dip_switch(0x80, 0x80, "16K RAM module"),
    dip_setting(0x00, "No"),
    dip_setting(0x80, "Yes"),
    dip_switch(0x40, 0x40, "DOS extension"),
    dip_setting(0x00, "No"),
    dip_setting(0x40, "Yes"),
    port_key(0x20, "Reset", KEYCODE_F3).with(IPF_RESETCPU),
    port_unused(0x1F),

    port_start(ACTIVE_LOW),
    port_unused(0xC0),
    port_key(0x20, "R       RETURN  LEFT$", KEYCODE_R, 'r', 'R'),
    port_key(0x10, "Q", KEYCODE_Q, 'q', 'Q'),
    port_key(0x08, "E", KEYCODE_E, 'e', 'E'),
    port_key(0x04, "n/a", CODE_NONE),
    port_key(0x02, "W", KEYCODE_W, 'w', 'W'),
    port_key(0x01, "T", KEYCODE_T, 't', 'T'),

    port_start(ACTIVE_LOW),
    port_unused(0xC0),
    port_key(0x20, "F", KEYCODE_F, 'f', 'F'),
    port_key(0x10, "A", KEYCODE_A, 'a', 'A'),
    port_key(0x08, "D", KEYCODE_D, 'd', 'D'),
    port_key(0x04, "CTRL", {KEYCODE_LCONTROL, KEYCODE_RCONTROL}),
    port_key(0x02, "S", KEYCODE_S, 's', 'S'),
    port_key(0x01, "G", KEYCODE_G, 'g', 'G'),

    port_start(ACTIVE_LOW),
    port_unused(0xC0),
    port_key(0x20, "V", KEYCODE_V, 'v', 'V'),
    port_key(0x10, "Z", KEYCODE_Z, 'z', 'Z'),
    port_key(0x08, "C", KEYCODE_C, 'c', 'C'),
    port_key(0x04, "SHIFT", {KEYCODE_LSHIFT, KEYCODE_RSHIFT}, TYPED_SHIFT_1),
    port_key(0x02, "X", KEYCODE_X, 'x', 'X'),
    port_key(0x01, "B", KEYCODE_B, 'b', 'B'),

    port_start(ACTIVE_LOW),
    port_unused(0xC0),
    port_key(0x20, "4", KEYCODE_4, '4', '$'),
    port_key(0x10, "1", KEYCODE_1, '1', '!'),
    port_key(0x08, "3", KEYCODE_3, '3', '#'),
    port_key(0x04, "n/a", CODE_NONE),
    port_key(0x02, "2", KEYCODE_2, '2', '"'),
    port_key(0x01, "5", KEYCODE_5, '5', '%'),

    port_start(ACTIVE_LOW),
    port_unused(0xC0),
    port_key(0x20, "M", KEYCODE_M, 'm', 'M'),
    port_key(0x10, "SPACE   [Down]", KEYCODE_SPACE, ' '),
    port_key(0x08, ",", KEYCODE_COMMA, ',', '<'),
    port_key(0x04, "n/a", CODE_NONE),
    port_key(0x02, ".", KEYCODE_STOP, '.', '>'),
    port_key(0x01, "N", KEYCODE_N, 'n', 'N'),

    port_start(ACTIVE_LOW),
    port_unused(0xC0),
    port_key(0x20, "7", KEYCODE_7, '7', '\''),
    port_key(0x10, "0", KEYCODE_0, '0', '@'),
    port_key(0x08, "8", KEYCODE_8, '8', '('),
    port_key(0x04, "-", KEYCODE_MINUS, '-', '='),
    port_key(0x02, "9", KEYCODE_9, '9', ')'),
    port_key(0x01, "6", KEYCODE_6, '6', '&'),

    port_start(ACTIVE_LOW),
    port_unused(0xC0),
    port_key(0x20, "U", KEYCODE_U, 'u', 'U'),
    port_key(0x10, "P", KEYCODE_P, 'p', 'P'),
    port_key(0x08, "I", KEYCODE_I, 'i', 'I'),
    port_key(0x04, "RETURN", KEYCODE_ENTER, '\n'),
    port_key(0x02, "O", KEYCODE_O, 'o', 'O'),
    port_key(0x01, "Y", KEYCODE_Y, 'y', 'Y'),

    port_start(ACTIVE_LOW),
    port_unused(0xC0),
    port_key(0x20, "J", KEYCODE_J, 'j', 'J'),
    port_key(0x10, ";", KEYCODE_QUOTE, ';', '+'),
    port_key(0x08, "K", KEYCODE_K, 'k', 'K'),
    port_key(0x04, ":", KEYCODE_COLON, ':', '*'),
    port_key(0x02, "L", KEYCODE_L, 'l', 'L'),
    port_key(0x01, "H", KEYCODE_H, 'h', 'H'),

    port_start(ACTIVE_LOW),
    port_key(0x80, "(Inverse)", KEYCODE_LALT),
    port_key(0x40, "(Rubout)", KEYCODE_DEL),
    port_key(0x20, "(Cursor left)", KEYCODE_LEFT),
    port_key(0x10, "(Cursor down)", KEYCODE_DOWN),
    port_key(0x08, "(Cursor right)", KEYCODE_RIGHT),
    port_key(0x04, "(Backspace)", KEYCODE_BACKSPACE, 8),
    port_key(0x02, "(Cursor up)", KEYCODE_UP),
    port_key(0x01, "(Insert)", KEYCODE_INSERT),

    port_start(ACTIVE_LOW),
    port_bit(0x01, P1_JOYSTICK_UP),
    port_bit(0x02, P1_JOYSTICK_DOWN),
    port_bit(0x04, P1_JOYSTICK_LEFT),
    port_bit(0x08, P1_JOYSTICK_RIGHT),
    port_bit(0x10, P1_BUTTON1),
    port_unused(0xE0),

    port_start(ACTIVE_LOW),
    port_unused(0xEF),
    port_bit(0x10, P1_BUTTON2),

    port_start(ACTIVE_LOW),
    port_bit(0x01, P1_JOYSTICK_UP).player(2),
    port_bit(0x02, P1_JOYSTICK_DOWN).player(2),
    port_bit(0x04, P1_JOYSTICK_LEFT).player(2),
    port_bit(0x08, P1_JOYSTICK_RIGHT).player(2),
    port_bit(0x10, P1_BUTTON1).player(2),
    port_unused(0xE0),

    port_start(ACTIVE_LOW),
    port_unused(0xEF),
    port_bit(0x10, P1_BUTTON2).player(2),
};
// clang-format on

// ---- The Laser 350, 500 and 700.

constexpr int LASER2_CLOCK = 3'694'700;

// The whole address space is four windows of 16 KB, and the map alone does not say what is in any
// of them. That depends on the banks in force, which a program selects through ports 0x40-0x43.
constexpr ReadRange8 readmem_laser350[] = {
    {0x0000, 0x3FFF, HANDLER_BANK1},
    {0x4000, 0x7FFF, HANDLER_BANK2},
    {0x8000, 0xBFFF, HANDLER_BANK3},
    {0xC000, 0xFFFF, HANDLER_BANK4},
};
// Reads and writes name the same bank for each window, so this table does not tell ROM from RAM.
constexpr WriteRange8 writemem_laser350[] = {
    {0x0000, 0x3FFF, HANDLER_BANK1},
    {0x4000, 0x7FFF, HANDLER_BANK2},
    {0x8000, 0xBFFF, HANDLER_BANK3},
    {0xC000, 0xFFFF, HANDLER_BANK4},
};
// The disk interface is all that can be read through I/O ports; unlike the first family, there is
// no joystick range.
constexpr ReadRange8 readport_laser350[] = {{0x10, 0x1F, laser_fdc_r}};
// Ports 0x40-0x43 share one handler, which has to tell them apart by the offset. The two video
// mode ports and the bank ports are write-only, so a program cannot read its settings back from
// them.
constexpr WriteRange8 writeport_laser350[] = {
    {0x10, 0x1F, laser_fdc_w},
    {0x40, 0x43, laser_bank_select_w},
    {0x44, 0x44, laser_bg_mode_w},
    {0x45, 0x45, laser_two_color_w},
};

// Twice the level of the first family's tape, beside the same speaker.
constexpr WaveInterface laser_tape_sound = {.mixing_levels = {50}};

// Serves as the base for the 500 and 700, which replace nothing but machine_init. The clock, maps,
// ports, screen and sound set here are therefore those of all three.
void construct_laser350(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_Z80,
                                 .clock_hz = LASER2_CLOCK,
                                 .read_map = readmem_laser350,
                                 .write_map = writemem_laser350,
                                 .port_read_map = readport_laser350,
                                 .port_write_map = writeport_laser350,
                                 .vblank_routine = laser_interrupt,
                                 .vblanks_per_frame = 1,
                             });
    // One interrupt a frame again, so laser_interrupt is called every 3,694,700 / 50 = 73,894
    // clock cycles.
    machine.frame_rate = 50;
    machine.vblank_duration_us = 0;
    machine.slices_per_frame = 1;
    machine.machine_init = machine_init_laser350;
    machine.video_flags = 0;
    machine.set_screen(704, 224);
    machine.palette_size = 16;
    machine.color_table_len = 528;
    machine.palette_init = palette_init_laser;
    machine.gfx_decode_list = laser_graphics_sets;
    // Both the start and the update routine are named here because this family draws its own
    // picture; the first family leaves that setup to mdrv_m6847.
    machine.video_start = video_start_laser;
    machine.video_update = video_update_laser;
    machine_add_sound(machine, nullptr, speaker);
    machine_add_sound(machine, nullptr, laser_tape_sound);
}

// The maps need no change, as every address goes through a bank; what sets this model apart is
// left to its machine_init.
void construct_laser500(MachineDescription& machine) {
    construct_laser350(machine);
    machine.machine_init = machine_init_laser500;
}

// Goes back to the 350 and not through the 500, whose only addition would be overwritten here
// anyway.
void construct_laser700(MachineDescription& machine) {
    construct_laser350(machine);
    machine.machine_init = machine_init_laser700;
}

// Both families use the "cas" extension, but the wave made from the bytes differs: 18 samples a
// bit at 10,800 Hz here against 6 at 3,600 Hz. Each family must therefore list its own format.
constexpr const CassetteFormat* vtech2_cassette_formats[] = {&wavfile_format, &vtech2_cas_format};

// Takes the place of vtech1_device_config for the 350, 500 and 700. It adds a cartridge slot and
// has no snapshots.
void laser_device_config(DeviceConfigBlock& config) {
    config.add(cassette_device_specify({.formats = vtech2_cassette_formats, .default_state = CASSETTE_PLAY}));
    // At most 0x10000 bytes of the file are read, the full 64 KB window. The flags have the
    // cartridge loaded early and the machine reset when one is put in.
    config.add(cartslot_specify({
        .extensions = "rom",
        .flags = DEVICE_LOAD_EARLY | DEVICE_RESET_ON_LOAD,
        .reach = LASER_CARTRIDGE_SIZE,
        .load = device_load_laser_cart,
        .unload = device_unload_laser_cart,
    }));
    // With IMAGE_READ the image file is never opened for writing, so what a program saves does not
    // reach it.
    config.add({
        .type = DEVICE_FLOPPY,
        .count = 2,
        .extensions = "dsk",
        .open_mode = IMAGE_READ,
        .load_file = device_load_laser_floppy,
    });
}

// Bits 6 to 0, 0 when held.
// clang-format off
constexpr PortDefinitionEntry laser_rows_0_to_7[] = {
    port_start(ACTIVE_LOW),
    port_unused(0x80),
    port_key(0x40, "SHIFT", KEYCODE_LSHIFT, TYPED_SHIFT_1),
    port_key(0x20, "Z", KEYCODE_Z, 'z', 'Z'),
    port_key(0x10, "X", KEYCODE_X, 'x', 'X'),
    port_key(0x08, "C", KEYCODE_C, 'c', 'C'),
    port_key(0x04, "V", KEYCODE_V, 'v', 'V'),
    port_key(0x02, "B", KEYCODE_B, 'b', 'B'),
    port_key(0x01, "N", KEYCODE_N, 'n', 'N'),

    port_start(ACTIVE_LOW),
    port_unused(0x80),
    port_key(0x40, "CTRL", KEYCODE_LCONTROL),
    port_key(0x20, "A", KEYCODE_A, 'a', 'A'),
    port_key(0x10, "S", KEYCODE_S, 's', 'S'),
    port_key(0x08, "D", KEYCODE_D, 'd', 'D'),
    port_key(0x04, "F", KEYCODE_F, 'f', 'F'),
    port_key(0x02, "G", KEYCODE_G, 'g', 'G'),
    port_key(0x01, "H", KEYCODE_H, 'h', 'H'),

    port_start(ACTIVE_LOW),
    port_unused(0x80),
    port_key(0x40, "TAB", KEYCODE_TAB, '\t'),
    port_key(0x20, "Q", KEYCODE_Q, 'q', 'Q'),
    port_key(0x10, "W", KEYCODE_W, 'w', 'W'),
    port_key(0x08, "E", KEYCODE_E, 'e', 'E'),
    port_key(0x04, "R", KEYCODE_R, 'r', 'R'),
    port_key(0x02, "T", KEYCODE_T, 't', 'T'),
    port_key(0x01, "Y", KEYCODE_Y, 'y', 'Y'),

    port_start(ACTIVE_LOW),
    port_unused(0x80),
    port_key(0x40, "ESC", KEYCODE_ESC, 27),
    port_key(0x20, "1 !", KEYCODE_1, '1', '!'),
    port_key(0x10, "2 @", KEYCODE_2, '2', '@'),
    port_key(0x08, "3 #", KEYCODE_3, '3', '#'),
    port_key(0x04, "4 $", KEYCODE_4, '4', '$'),
    port_key(0x02, "5 %", KEYCODE_5, '5', '%'),
    port_key(0x01, "6 ^", KEYCODE_6, '6', '^'),

    port_start(ACTIVE_LOW),
    port_unused(0x80),
    port_key(0x40, "BS", KEYCODE_BACKSPACE, 8),
    port_key(0x20, "= +", KEYCODE_EQUALS, '=', '+'),
    port_key(0x10, "- _", KEYCODE_MINUS, '-', '_'),
    port_key(0x08, "0 )", KEYCODE_0, '0', ')'),
    port_key(0x04, "9 (", KEYCODE_9, '9', '('),
    port_key(0x02, "8 *", KEYCODE_8, '8', '*'),
    port_key(0x01, "7 &", KEYCODE_7, '7', '&'),

    port_start(ACTIVE_LOW),
    port_unused(0x80),
    port_key(0x40, "GRAPH", KEYCODE_LALT),
    port_unused(0x30),
    port_key(0x08, "P", KEYCODE_P, 'p', 'P'),
    port_key(0x04, "O", KEYCODE_O, 'o', 'O'),
    port_key(0x02, "I", KEYCODE_I, 'i', 'I'),
    port_key(0x01, "U", KEYCODE_U, 'u', 'U'),

    port_start(ACTIVE_LOW),
    port_unused(0x80),
    port_key(0x40, "RETURN", KEYCODE_ENTER, '\n'),
    port_unused(0x20),
    port_key(0x10, "' \"", KEYCODE_QUOTE, '\'', '"'),
    port_key(0x08, "; :", KEYCODE_COLON, ';', ':'),
    port_key(0x04, "L", KEYCODE_L, 'l', 'L'),
    port_key(0x02, "K", KEYCODE_K, 'k', 'K'),
    port_key(0x01, "J", KEYCODE_J, 'j', 'J'),

    port_start(ACTIVE_LOW),
    port_unused(0xC0),
    port_key(0x20, "` ~", KEYCODE_TILDE, '`', '~'),
    port_key(0x10, "SPACE", KEYCODE_SPACE, ' '),
    port_key(0x08, "/ ?", KEYCODE_SLASH, '/', '?'),
    port_key(0x04, ". >", KEYCODE_STOP, '.', '>'),
    port_key(0x02, ", <", KEYCODE_COMMA, ',', '<'),
    port_key(0x01, "M", KEYCODE_M, 'm', 'M'),
};

// Four ports that follow the eight common rows, so they become ports 8 to 11 of the 500 and 700.
// Several keys run downwards through the bits: F1 is 0x20 and F4 is 0x04, then F10 is 0x40 and F5
// is 0x02.
constexpr PortDefinitionEntry laser_extended_rows[] = {
    port_start(ACTIVE_LOW),
    port_unused(0xC3),
    port_key(0x20, "F1", KEYCODE_F1),
    port_key(0x10, "F2", KEYCODE_F2),
    port_key(0x08, "F3", KEYCODE_F3),
    port_key(0x04, "F4", KEYCODE_F4),

    port_start(ACTIVE_LOW),
    port_unused(0x80),
    port_key(0x40, "F10", KEYCODE_F10),
    port_key(0x20, "F9", KEYCODE_F9),
    port_key(0x10, "F8", KEYCODE_F8),
    port_key(0x08, "F7", KEYCODE_F7),
    port_key(0x04, "F6", KEYCODE_F6),
    port_key(0x02, "F5", KEYCODE_F5),
    port_unused(0x01),

    port_start(ACTIVE_LOW),
    port_unused(0x80),
    port_key(0x40, "CAPS", KEYCODE_CAPSLOCK),
    port_key(0x20, "DLINE", KEYCODE_PGUP),
    port_key(0x10, "HOME", KEYCODE_HOME),
    port_key(0x08, "UP", KEYCODE_UP),
    port_key(0x04, "LEFT", KEYCODE_LEFT),
    port_key(0x02, "RIGHT", KEYCODE_RIGHT),
    port_key(0x01, "DOWN", KEYCODE_DOWN),

    port_start(ACTIVE_LOW),
    port_unused(0xC0),
    port_key(0x20, "\\ |", KEYCODE_BACKSLASH, '\\', '|'),
    port_key(0x10, "] }", KEYCODE_CLOSEBRACE, ']', '}'),
    port_key(0x08, "[ {", KEYCODE_OPENBRACE, '[', '{'),
    port_key(0x04, "\xE6", KEYCODE_ASTERISK),
    port_key(0x02, "DEL", KEYCODE_DEL),
    port_key(0x01, "INS", KEYCODE_INSERT),
};

/// No TAB, ESC, BS or GRAPH, no extended rows, and three tape keys that nothing reads.
constexpr PortDefinitionEntry laser350_only[] = {
    port_start(ACTIVE_LOW), port_unused(0xFF),
    port_start(ACTIVE_LOW), port_unused(0xFF),
    port_start(ACTIVE_LOW), port_unused(0xFF),
    port_start(ACTIVE_LOW), port_unused(0xFF),

    port_start(ACTIVE_LOW),
    port_key(0x80, "Tape start", KEYCODE_SLASH_PAD),
    port_key(0x40, "Tape stop", KEYCODE_ASTERISK),
    port_key(0x20, "Tape rewind", KEYCODE_MINUS_PAD),
    port_unused(0x1F),
};
// clang-format on

constexpr auto laser350_tab = replace_in_port(laser_rows_0_to_7, 2, port_unused(0x40));
// Each step works on the table the step before produced, not on laser_rows_0_to_7; starting from
// the original again would bring TAB back. The number is the port's place in the table, counted
// from 0, so 3 is the row with ESC.
constexpr auto laser350_esc = replace_in_port(laser350_tab, 3, port_unused(0x40));
// Port 4 holds BS at 0x40. Its other six keys stay as they are.
constexpr auto laser350_bs = replace_in_port(laser350_esc, 4, port_unused(0x40));
// Port 5 holds GRAPH at 0x40. This last table lacks all four keys and is the one to join.
constexpr auto laser350_rows = replace_in_port(laser350_bs, 5, port_unused(0x40));
// Makes 8 + 5 = 13 ports. The four empty ports stand where the 500 has its extended rows, so ports
// 8 to 11 exist on every model and read as no key held here; the tape keys come after them as port
// 12.
constexpr auto input_ports_laser350 = join(laser350_rows, laser350_only);
// Makes 8 + 4 = 12 ports, numbered 0 to 11. There is no switch port at the front as in the first
// family, so port 0 is already a row of keys.
constexpr auto input_ports_laser500 = join(laser_rows_0_to_7, laser_extended_rows);

// Used by all three models, as the 500 and 700 records do not replace it. The processor region of
// 0x40000 bytes has room for sixteen 16 KB banks, and the 32 KB ROM file fills the first two. The
// last region is only set aside: no file is loaded into it.
constexpr RomModule rom_laser350[] = {
    rom_region(REGION_CPU1, 0x40000), rom_file("laserv3.rom", 0x0000, 0x8000, crc(0x9BED01F7)),
    rom_region(REGION_GFX1, 0x800),   rom_file("laser.fnt", 0x0000, 0x0800, crc(0xED6BFB2A)),
    rom_region(REGION_GFX2, 0x100),
};

// ---- Firmware.

constexpr RomModule rom_laser110[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("vtechv12.lo", 0x0000, 0x2000, crc(0x99412D43)),
    rom_file("vtechv12.hi", 0x2000, 0x2000, crc(0xE4C24E8B)),
};

// The two 8 KB halves lie end to end and fill 0x0000-0x3FFF. The memory map treats addresses up to
// 0x67FF as ROM, but this list loads nothing above 0x3FFF.
constexpr RomModule rom_laser210[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("vtechv20.lo", 0x0000, 0x2000, crc(0xCC854FE9)),
    rom_file("vtechv20.hi", 0x2000, 0x2000, crc(0x7060F91A)),
};

// Covers the same 16 KB as the pairs above, but from a single file.
constexpr RomModule rom_laser310[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("vtechv20.rom", 0x0000, 0x4000, crc(0x613DE12C)),
};

// The root of the first family: every record down to the VZ300 is derived from it, directly or
// through another. They all keep its input ports, device configuration, year and maker, since none
// of them replaces those.
const SystemDriver driver_laser110 = {
    .source_file = "systems/vtech1",
    .name = "laser110",
    .description = "Laser 110",
    .year = "1983",
    .maker = "Video Technology",
    .machine_constructor = construct_laser110,
    .input_port_list = input_ports_vtech1,
    .rom_list = rom_laser110,
    .device_config_constructor = vtech1_device_config,
    .flags = GAME_COMPUTER,
};

// Names no parent, so it stands as a machine in its own right, and the records derived from it
// point back to it.
const SystemDriver driver_laser210 = driver_laser110.with({
    .name = "laser210",
    .description = "Laser 210",
    .machine_constructor = construct_laser210,
    .rom_list = rom_laser210,
});

// Has the 210's hardware, colour palette included, but the 110's ROM files. Those two choices are
// independent, so both must be checked when a record is copied from this one.
const SystemDriver driver_laser200 = driver_laser210.with({
    .parent = &driver_laser210,
    .name = "laser200",
    .description = "Laser 200",
    .rom_list = rom_laser110,
});

// Copied from the Laser 200 and then given the 210's ROM files again. The parent is not repeated:
// it is still the 210, carried over from the Laser 200 record.
const SystemDriver driver_vz200 = driver_laser200.with({
    .name = "vz200",
    .description = "VZ200",
    .rom_list = rom_laser210,
});

// Differs from the VZ200 in name and description only, so it runs the 210's ROM files.
const SystemDriver driver_fellow = driver_vz200.with({
    .name = "fellow",
    .description = "Salora Fellow",
});

// Copied from the Laser 200 and not from the VZ200, which is why it runs the 110's ROM files.
const SystemDriver driver_tx8000 = driver_laser200.with({
    .name = "tx8000",
    .description = "Texet TX8000",
});

// Derived from the 110 and not from the 210, so that no parent is carried over.
const SystemDriver driver_laser310 = driver_laser110.with({
    .name = "laser310",
    .description = "Laser 310",
    .machine_constructor = construct_laser310,
    .rom_list = rom_laser310,
});

// The same machine and ROM file as the 310 under another name, and so marked as its variant.
const SystemDriver driver_vz300 = driver_laser310.with({
    .parent = &driver_laser310,
    .name = "vz300",
    .description = "VZ300",
});

/// The Laser 350/500/700 are a family of their own, and the listings name them so; they live in this folder because
/// they share its disk interface and its tape formats.
const SystemDriver driver_laser350 = {
    .source_file = "systems/vtech2",
    .name = "laser350",
    .description = "Laser 350",
    .year = "1984?",
    .maker = "Video Technology",
    .machine_constructor = construct_laser350,
    .input_port_list = input_ports_laser350,
    .init = init_laser,
    .rom_list = rom_laser350,
    .device_config_constructor = laser_device_config,
    .flags = GAME_COMPUTER,
};

// Keeps the 350's init, ROM list and devices, and replaces the input table because this model has
// the keys that the 350 lacks.
const SystemDriver driver_laser500 = driver_laser350.with({
    .parent = &driver_laser350,
    .name = "laser500",
    .description = "Laser 500",
    .machine_constructor = construct_laser500,
    .input_port_list = input_ports_laser500,
});

// Taken from the 500 for its input table. The parent it carries over is the 350, not the 500.
const SystemDriver driver_laser700 = driver_laser500.with({
    .name = "laser700",
    .description = "Laser 700",
    .machine_constructor = construct_laser700,
});

// A driver can be reached from outside only through this list, as the records above are private to
// this source file; a new one has to be added here too. The order is not that of the definitions,
// nor does a parent have to come before its variants.
constexpr const SystemDriver* records[] = {&driver_laser110, &driver_laser200, &driver_laser210, &driver_laser310,
                                           &driver_vz200,    &driver_vz300,    &driver_fellow,   &driver_tx8000,
                                           &driver_laser350, &driver_laser500, &driver_laser700};

} // namespace
} // namespace vtech1

// The word extern is needed because a const object at namespace scope is otherwise private to its
// source file. With constinit the record is ready before any code runs, so start-up code elsewhere
// can use it whatever the order of initialisation.
extern constinit const Family vtech1_family = {.runnable = vtech1::records};
