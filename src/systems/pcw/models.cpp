// The Amstrad PCW8256, PCW8512, PCW9256, PCW9512 and PCW10: a Z80 at 4 MHz over 256 or 512 KB of RAM, a boot program,
// a floppy controller for two drives, a beeper and a 720 x 256 screen. Known by their ROMs only.
#include "chips/sound/beep.h"
#include "input/port_definitions.h"
#include "media/formats/dsk.h"
#include "systems/families.h"
#include "systems/pcw/pcw.h"

namespace pcw {
namespace {

// These tables and functions describe five models of one computer to the emulator core. A driver
// record names a constructor, an init function, the input ports and the ROM list; the constructor
// fills in a machine description, whose maps send Z80 memory accesses to banks and port accesses
// to the handlers declared in pcw.h. Two constructors cover the five models, the second running
// the first and then changing only the port maps. Records are built by copying an earlier one and
// overriding a few fields, so a change to the first record reaches the others unless they override
// it.
constexpr int CLOCK = 4'000'000;

// Reads split each 16 KB quarter in two: 0x3FF0 bytes in an odd bank and the last 16 bytes in the
// even bank after it. For quarter q these are banks 2q + 1 and 2q + 2, so the top 16 bytes can be
// pointed somewhere other than the memory below them.
constexpr ReadRange8 readmem_pcw[] = {
    {0x0000, 0x3FEF, HANDLER_BANK1}, {0x3FF0, 0x3FFF, HANDLER_BANK2}, {0x4000, 0x7FEF, HANDLER_BANK3},
    {0x7FF0, 0x7FFF, HANDLER_BANK4}, {0x8000, 0xBFEF, HANDLER_BANK5}, {0xBFF0, 0xBFFF, HANDLER_BANK6},
    {0xC000, 0xFFEF, HANDLER_BANK7}, {0xFFF0, 0xFFFF, HANDLER_BANK8},
};

// Writes use one bank for a whole quarter, q + 9, apart from the read banks, so a quarter can read
// one block and write another. For example, address 0x7FF5 is read through bank 4 but written
// through bank 10, at offset 0x3FF5.
constexpr WriteRange8 writemem_pcw[] = {
    {0x0000, 0x3FFF, HANDLER_BANK9},
    {0x4000, 0x7FFF, HANDLER_BANK10},
    {0x8000, 0xBFFF, HANDLER_BANK11},
    {0xC000, 0xFFFF, HANDLER_BANK12},
};

// The bank selects at 0xF0-0xF3 and the screen registers at 0xF5-0xF7 appear only in the write
// map, so the program cannot read them back here.
constexpr ReadRange8 readport_pcw[] = {
    {0x00, 0x7F, pcw_fdc_r},           {0x80, 0xEF, pcw_expansion_r},    {0xF4, 0xF4, pcw_interrupt_counter_r},
    {0xF8, 0xF8, pcw_system_status_r}, {0xFC, 0xFC, pcw_printer_data_r}, {0xFD, 0xFD, pcw_printer_status_r},
};

// Two ports do unrelated jobs by direction: 0xF4 reads the interrupt counter but writes the forced
// bank selection, and 0xF8 reads status but writes control commands. The four bank ports share a
// handler, which tells them apart by its port argument.
constexpr WriteRange8 writeport_pcw[] = {
    {0x00, 0x7F, pcw_fdc_w},
    {0x80, 0xEF, pcw_expansion_w},
    {0xF0, 0xF3, pcw_bank_select_w},
    {0xF4, 0xF4, pcw_bank_force_selection_w},
    {0xF5, 0xF5, pcw_roller_ram_addr_w},
    {0xF6, 0xF6, pcw_roller_ram_offset_w},
    {0xF7, 0xF7, pcw_vdu_video_control_register_w},
    {0xF8, 0xF8, pcw_system_control_w},
    {0xFC, 0xFC, pcw_printer_data_w},
    {0xFD, 0xFD, pcw_printer_command_w},
};

// This is a full copy of the other read map but for 0xFC and 0xFD, which go to one parallel port
// handler. Since neither table is derived from the other, a change to a common port has to be made
// in both.
constexpr ReadRange8 readport_pcw9512[] = {
    {0x00, 0x7F, pcw_fdc_r},           {0x80, 0xEF, pcw_expansion_r},    {0xF4, 0xF4, pcw_interrupt_counter_r},
    {0xF8, 0xF8, pcw_system_status_r}, {0xFC, 0xFD, pcw9512_parallel_r},
};

// The same holds for writes: only 0xFC-0xFD differ from writeport_pcw, and the other entries must
// be kept in step by hand.
constexpr WriteRange8 writeport_pcw9512[] = {
    {0x00, 0x7F, pcw_fdc_w},
    {0x80, 0xEF, pcw_expansion_w},
    {0xF0, 0xF3, pcw_bank_select_w},
    {0xF4, 0xF4, pcw_bank_force_selection_w},
    {0xF5, 0xF5, pcw_roller_ram_addr_w},
    {0xF6, 0xF6, pcw_roller_ram_offset_w},
    {0xF7, 0xF7, pcw_vdu_video_control_register_w},
    {0xF8, 0xF8, pcw_system_control_w},
    {0xFC, 0xFD, pcw9512_parallel_w},
};

constexpr BeepInterface beeper = {.mixing_levels = {100}};

// The 8256, 8512 and 9256 use this constructor directly, the 9512 and 10 through
// construct_pcw9512. Memory size is not set here but by each record's init function.
void construct_pcw(MachineDescription& machine) {
    // The tag is a key as well as a label: construct_pcw9512 finds this processor by the name
    // "main", so the two must change together.
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_Z80,
                                 .clock_hz = CLOCK,
                                 .read_map = readmem_pcw,
                                 .write_map = writemem_pcw,
                                 .port_read_map = readport_pcw,
                                 .port_write_map = writeport_pcw,
                             });
    // At 50 frames a second and 4 MHz, a frame lasts 20,000 microseconds, or 80,000 processor
    // cycles.
    machine.frame_rate = 50;
    // The blank takes an eighth of the frame, which is 10,000 processor cycles.
    machine.vblank_duration_us = 2500;
    // Dots are half as wide as they are tall, so the 736 x 272 bitmap has the shape of 736 x 544
    // square dots.
    machine.video_flags = VIDEO_PIXEL_ASPECT_RATIO_1_2;
    // This is 720 + 2 x 8 by 256 + 2 x 8. video_update_pcw draws at fixed positions with a border
    // of 8, so a smaller bitmap would be overrun.
    machine.set_screen(736, 272);
    // Colour 0 is black and 1 is white. Inverse video needs no further colours, as
    // video_update_pcw swaps the two pens.
    machine.palette_size = 2;
    machine.color_table_len = 2;
    machine.palette_init = palette_init_pcw;
    machine.video_start = video_start_pcw;
    machine.video_update = video_update_pcw;
    machine_add_sound(machine, "beeper", beeper);
}

void construct_pcw9512(MachineDescription& machine) {
    // This has to come first, because the processor looked up next does not exist until
    // construct_pcw has added it.
    construct_pcw(machine);
    // The reference matters: the assignments below must change the machine's own slot, not a copy
    // of it.
    CpuSlot& cpu = machine_find_cpu(machine, "main");
    cpu.port_read_map = readport_pcw9512;
    cpu.port_write_map = writeport_pcw9512;
}

// The argument is the number of drives. All five records take this function from driver_pcw8256.
void pcw_device_config(DeviceConfigBlock& config) { config.add(dsk_floppy_specify(2)); }

// A record's init function takes no arguments, so the memory size is a template argument and each
// size becomes a function of its own.
template <u32 kilobytes> void init_pcw() {
    pcw_init_memory(kilobytes);
    pcw_init_machine();
}

// Each model has its own name for the function, though models of equal size share one instance, so
// a record's memory can be changed without touching the others.
constexpr auto init_pcw8256 = init_pcw<256>, init_pcw9256 = init_pcw<256>;
constexpr auto init_pcw8512 = init_pcw<512>, init_pcw9512 = init_pcw<512>, init_pcw10 = init_pcw<512>;

// clang-format off
constexpr PortDefinitionEntry controls[] = {
    port_start(),
    port_key(0x01, "F4", KEYCODE_F4),
    port_key(0x02, "K0", KEYCODE_0_PAD),
    port_key(0x04, "F2", KEYCODE_F2),
    port_key(0x08, "PASTE", KEYCODE_PGUP),
    port_key(0x10, "K9", KEYCODE_9_PAD),
    port_key(0x20, "K6", KEYCODE_6_PAD),
    port_key(0x40, "K3", KEYCODE_3_PAD),
    port_key(0x80, "K2", KEYCODE_2_PAD),

    port_start(),
    port_key(0x01, "EXIT", KEYCODE_ESC),
    port_key(0x02, "PTR", KEYCODE_PGUP),
    port_key(0x04, "CUT", KEYCODE_INSERT),
    port_key(0x08, "COPY", KEYCODE_HOME),
    port_key(0x10, "K8", KEYCODE_8_PAD),
    port_key(0x20, "K4", KEYCODE_4_PAD),
    port_key(0x40, "K5", KEYCODE_5_PAD),
    port_key(0x80, "K1", KEYCODE_1_PAD),

    port_start(),
    port_key(0x01, "DEL>", KEYCODE_DEL),
    port_key(0x02, "]", KEYCODE_CLOSEBRACE, ']'),
    port_key(0x04, "RETURN", KEYCODE_ENTER, '\n'),
    port_key(0x08, "#", KEYCODE_TILDE, '#'),
    port_key(0x10, "K7", KEYCODE_7_PAD),
    port_key(0x20, "SHIFT", {KEYCODE_LSHIFT, KEYCODE_RSHIFT}, TYPED_SHIFT_1),
    port_unused(0x40),
    port_key(0x80, "+", KEYCODE_PLUS_PAD),

    port_start(),
    port_key(0x01, "=", KEYCODE_EQUALS, '='),
    port_key(0x02, "-", KEYCODE_MINUS, '-'),
    port_key(0x04, "[", KEYCODE_OPENBRACE, '['),
    port_key(0x08, "P", KEYCODE_P, 'p', 'P'),
    port_key(0x10, "\u00A7", KEYCODE_QUOTE), // the section sign, named as Unicode has it, not as its Latin-1 byte 0xA7
    port_key(0x20, ";", KEYCODE_COLON, ';'),
    port_key(0x40, "/", KEYCODE_SLASH, '/'),
    port_key(0x80, ".", KEYCODE_STOP, '.'),

    port_start(),
    port_key(0x01, "0", KEYCODE_0, '0'),
    port_key(0x02, "9", KEYCODE_9, '9'),
    port_key(0x04, "O", KEYCODE_O, 'o', 'O'),
    port_key(0x08, "I", KEYCODE_I, 'i', 'I'),
    port_key(0x10, "L", KEYCODE_L, 'l', 'L'),
    port_key(0x20, "K", KEYCODE_K, 'k', 'K'),
    port_key(0x40, "M", KEYCODE_M, 'm', 'M'),
    port_key(0x80, ",", KEYCODE_COMMA, ','),

    port_start(),
    port_key(0x01, "8", KEYCODE_8, '8'),
    port_key(0x02, "7", KEYCODE_7, '7'),
    port_key(0x04, "U", KEYCODE_U, 'u', 'U'),
    port_key(0x08, "Y", KEYCODE_Y, 'y', 'Y'),
    port_key(0x10, "H", KEYCODE_H, 'h', 'H'),
    port_key(0x20, "J", KEYCODE_J, 'j', 'J'),
    port_key(0x40, "N", KEYCODE_N, 'n', 'N'),
    port_key(0x80, " ", KEYCODE_SPACE, ' '),

    port_start(),
    port_key(0x01, "6", KEYCODE_6, '6'),
    port_key(0x02, "5", KEYCODE_5, '5'),
    port_key(0x04, "R", KEYCODE_R, 'r', 'R'),
    port_key(0x08, "T", KEYCODE_T, 't', 'T'),
    port_key(0x10, "G", KEYCODE_G, 'g', 'G'),
    port_key(0x20, "F", KEYCODE_F, 'f', 'F'),
    port_key(0x40, "B", KEYCODE_B, 'b', 'B'),
    port_key(0x80, "V", KEYCODE_V, 'v', 'V'),

    port_start(),
    port_key(0x01, "4", KEYCODE_4, '4'),
    port_key(0x02, "3", KEYCODE_3, '3'),
    port_key(0x04, "E", KEYCODE_E, 'e', 'E'),
    port_key(0x08, "W", KEYCODE_W, 'w', 'W'),
    port_key(0x10, "S", KEYCODE_S, 's', 'S'),
    port_key(0x20, "D", KEYCODE_D, 'd', 'D'),
    port_key(0x40, "C", KEYCODE_C, 'c', 'C'),
    port_key(0x80, "X", KEYCODE_X, 'x', 'X'),

    port_start(),
    port_key(0x01, "1", KEYCODE_1, '1'),
    port_key(0x02, "2", KEYCODE_2, '2'),
    port_key(0x04, "STOP", CODE_NONE),
    port_key(0x08, "Q", KEYCODE_Q, 'q', 'Q'),
    port_key(0x10, "TAB", KEYCODE_TAB, '\t'),
    port_key(0x20, "A", KEYCODE_A, 'a', 'A'),
    port_key(0x40, "LOCK", CODE_NONE),
    port_key(0x80, "Z", KEYCODE_Z, 'z', 'Z'),

    port_start(),
    port_unused(0x7F),
    port_key(0x80, "DEL<", KEYCODE_BACKSPACE, 8),

    port_start(),
    port_key(0x01, "F6", KEYCODE_6_PAD),
    port_unused(0x06),
    port_key(0x08, "-", KEYCODE_MINUS_PAD),
    port_key(0x10, "F8", KEYCODE_8_PAD),
    port_key(0x20, "ENTER", KEYCODE_ENTER_PAD),
    port_key(0x40, "K.", KEYCODE_DEL_PAD),
    port_key(0x80, "ALT", {KEYCODE_LALT, KEYCODE_RALT}),

    port_start(), // row 11
    port_unused(0xFF),
    port_start(), // row 12
    port_unused(0xFF),

    port_start(),
    port_unused(0xBF),
    port_key(0x40, "SHIFT LOCK", KEYCODE_CAPSLOCK),

    port_start(), // row 14
    port_unused(0xFF),
    port_start(), // row 15
    port_unused(0xFF),

    port_start(),
    port_bit(0x40, IPT_VBLANK),
    dip_switch(0x10, 0x10, "50/60Hz Frame Rate Option").keys(CODE_NONE).with(IPF_TOGGLE),
    dip_setting(0x00, "60hz"),
    dip_setting(0x10, "50Hz"),
    dip_switch(0x20, 0x20, "Spectravideo Joystick Enabled").keys(CODE_NONE).with(IPF_TOGGLE),
    dip_setting(0x00, "No"),
    dip_setting(0x20, "Yes"),

    port_start(),
    port_bit(0x01, P1_JOYSTICK_DOWN, "JOYSTICK DOWN", {CODE_NONE, JOYCODE_1_DOWN}),
    port_bit(0x02, P1_BUTTON1, "JOYSTICK FIRE", {CODE_NONE, JOYCODE_1_BUTTON1}),
    port_bit(0x04, P1_JOYSTICK_LEFT, "JOYSTICK LEFT", {CODE_NONE, JOYCODE_1_LEFT}),
    port_bit(0x08, P1_JOYSTICK_UP, "JOYSTICK UP", {CODE_NONE, JOYCODE_1_UP}),
    port_bit(0x10, P1_JOYSTICK_RIGHT, "JOYSTICK RIGHT", {CODE_NONE, JOYCODE_1_RIGHT}),
    port_unused(0x60).resting(0x60),
    port_unused(0x80),
};
// clang-format on

constexpr RomModule roms[] = {
    rom_region(REGION_CPU1, 0x14000),
    rom_file("pcwboot.bin", 0x10000, 0x260, bad_dump(0x679B0287)),
};

// The other four records descend from this one and keep its ports, ROM list, device configuration
// and flags. With one ROM list for all, the boot ROM identifies the family but not the model.
const SystemDriver driver_pcw8256 = {
    .source_file = "systems/pcw",
    .name = "pcw8256",
    .description = "PCW8256",
    .year = "1985",
    .maker = "Amstrad plc",
    .machine_constructor = construct_pcw,
    .input_port_list = controls,
    .init = init_pcw8256,
    .rom_list = roms,
    .device_config_constructor = pcw_device_config,
    .flags = GAME_COMPUTER | GAME_NOT_WORKING,
};

// Fields not listed, such as the year and the constructor, keep the 8256's values. This definition
// must stay below the record it copies, since objects in a file are initialised in order.
const SystemDriver driver_pcw8512 = driver_pcw8256.with({
    .parent = &driver_pcw8256,
    .name = "pcw8512",
    .description = "PCW8512",
    .init = init_pcw8512,
});

// Copied from the 8256 and not from the 9512, so it keeps the plain printer ports and 256 KB.
const SystemDriver driver_pcw9256 = driver_pcw8256.with({
    .parent = &driver_pcw8256,
    .name = "pcw9256",
    .description = "PCW9256",
    .year = "1987",
    .init = init_pcw9256,
});

// Copied from the 8512, and with no parent listed it keeps that record's parent, the 8256, not the
// 8512 itself.
const SystemDriver driver_pcw9512 = driver_pcw8512.with({
    .name = "pcw9512",
    .description = "PCW9512 (+)",
    .year = "1987",
    .machine_constructor = construct_pcw9512,
    .init = init_pcw9512,
});

// It takes the 9512's constructor, and with it the parallel port maps; its parent is still the
// 8256.
const SystemDriver driver_pcw10 = driver_pcw9512.with({
    .name = "pcw10",
    .description = "PCW10",
    .year = "1993",
    .init = init_pcw10,
});

// The array holds only addresses, which are constants even if the records themselves are filled in
// at start-up.
constexpr const SystemDriver* records[] = {&driver_pcw8256, &driver_pcw8512, &driver_pcw9256, &driver_pcw9512,
                                           &driver_pcw10};

} // namespace
} // namespace pcw

// A const object at namespace scope is private to its file by default; extern makes this one
// visible to others, and constinit has it ready before any start-up code runs.
extern constinit const Family pcw_family = {.identification_only = pcw::records};
