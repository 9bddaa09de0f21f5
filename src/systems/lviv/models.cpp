// The PK-01 Lviv: an 8080 at 2.5 MHz with 64 KiB of RAM, of which the top 16 KiB is a 256 x 256 screen of four
// colours, a 16 KiB ROM, two 8255s, a speaker and a tape interface, in its three ROM versions.
#include "chips/sound/speaker.h"
#include "chips/sound/wave.h"
#include "input/port_definitions.h"
#include "media/cassette.h"
#include "media/snapquick.h"
#include "systems/families.h"
#include "systems/lviv/lviv.h"

namespace lviv {
namespace {

// Describes the machine as constant tables and three driver records, which `lviv_family` offers at
// the end. Each driver leads to `construct_lviv` for the processor, screen and sound, and to
// `device_config_lviv` for the RAM, tape and snapshots; they differ in their ROM list and names.
// The code that runs is in the machine, video and tape code, reached through the function pointers
// stored here. The order of the port list is part of the contract, because the machine code reads
// ports by number: 0 to 7 and 8 to 11 are the key groups, 12 the reset key and 13 the joystick.
constexpr int CLOCK = 2'500'000;

// Four windows of 16 KiB, whose contents are chosen while the machine runs. At reset all four read
// the ROM; later bit 1 of the first 8255's port C moves banks 1 and 2. With that bit clear, bank 2
// starts at RAM 0xC000, so a read of 0x4123 gives RAM 0xC123, a byte of the screen.
constexpr ReadRange8 reads[] = {
    {0x0000, 0x3FFF, HANDLER_BANK1},
    {0x4000, 0x7FFF, HANDLER_BANK2},
    {0x8000, 0xBFFF, HANDLER_BANK3},
    {0xC000, 0xFFFF, HANDLER_BANK4},
};

// The bank handlers here are replaced at reset, when all four windows refuse writes, and the first
// three are restored by the first port write. Bank 4 stays read-only, so a program reaches the top
// 16 KiB of RAM only through bank 2.
constexpr WriteRange8 writes[] = {
    {0x0000, 0x3FFF, HANDLER_BANK1},
    {0x4000, 0x7FFF, HANDLER_BANK2},
    {0x8000, 0xBFFF, HANDLER_BANK3},
    {0xC000, 0xFFFF, HANDLER_BANK4},
};

// One function takes all 256 ports, since only bits 4-5 (the chip) and bits 0-1 (its register)
// count. Port 0xC1 gives chip 0, register 1; port 0xD2 gives chip 1, register 2. Chip numbers 2
// and 3 read as 0, as does every port during start-up.
constexpr ReadRange8 port_reads[] = {{0x00, 0xFF, lviv_io_r}};
// The range must also cover ports that select no chip, because a write to any port ends the
// start-up paging. That first byte is lost, so a program has to write once before it sets up the
// 8255s.
constexpr WriteRange8 port_writes[] = {{0x00, 0xFF, lviv_io_w}};

// Driven by bit 0 of the first 8255's port C, but only while bit 7 of the last byte written to
// port B is set. The tape output follows the same bit regardless.
constexpr SpeakerInterface speaker = {.mixing_levels = {50}};
constexpr WaveInterface tape_sound = {.mixing_levels = {50}};

// Only fills in the description; the functions stored in it run later.
void construct_lviv(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_8080,
                                 .clock_hz = CLOCK,
                                 .read_map = reads,
                                 .write_map = writes,
                                 .port_read_map = port_reads,
                                 .port_write_map = port_writes,
                             });
    machine.frame_rate = 50;
    machine.vblank_duration_us = 0;
    // This also hands the screen memory to the video code, which draws nothing until it has it.
    machine.machine_init = machine_init_lviv;
    machine.set_screen(SCREEN_SIZE, SCREEN_SIZE);
    // Pens are looked up by red x 4 + green x 2 + blue, 0 to 7, so all eight must exist although
    // only four show at once.
    machine.palette_size = PALETTE_SIZE;
    machine.color_table_len = PALETTE_SIZE;
    machine.palette_init = palette_init_lviv;
    // Builds the first table of pens. A palette write rebuilds it only when the four colours
    // change, so it cannot be relied on for the first one.
    machine.video_start = video_start_lviv;
    machine.video_update = video_update_lviv;
    machine_add_sound(machine, nullptr, speaker);
    machine_add_sound(machine, nullptr, tape_sound);
}

// A wav file holds the sound itself, an lvt file only bytes that are turned into tones. The
// program hears either as bit 4 of port C, set while the level is above 0.038.
constexpr const CassetteFormat* lviv_lvt_format[] = {&wavfile_format, &lviv_lvt_image_format};

void device_config_lviv(DeviceConfigBlock& config) {
    // The paging, the screen at 0xC000 and the snapshot loader, which fills 48 KiB and then 16
    // KiB, all count on this full size.
    config.add_ram(64_KiB);
    // No 8255 output starts or stops the tape, so it is set to play from the outset.
    config.add(cassette_device_specify({.formats = lviv_lvt_format, .default_state = CASSETTE_PLAY}));
    // The loader accepts exactly `SNAPSHOT_SIZE` bytes, so it still has to refuse shorter files
    // itself. The reference is kept to set the limit on the entry just added.
    DeviceDescriptor& snapshots = config.add(snapquick_specify(DEVICE_SNAPSHOT, "sav", snapshot_load_lviv));
    // A longer file is turned down before any of it is read, with the mount's reason, so that a file of any length is
    // not read whole only to be refused; as first described the loader took it and logged "Not a Lviv snapshot" or
    // "Incomplete snapshot file", which here only a shorter one gets.
    snapshots.max_size = SNAPSHOT_SIZE;
}

// ---- The keyboard: twelve groups of keys, 0 when held; the first eight are chosen by the second 8255's port A,
// the last four, on their upper bits, by its port C.

// clang-format off
constexpr PortDefinitionEntry controls[] = {
    port_start(ACTIVE_LOW),
    port_key(0x01, "6  &", KEYCODE_6, '6', '&'),
    port_key(0x02, "7  '", KEYCODE_7, '7', '\''),
    port_key(0x04, "8  (", KEYCODE_8, '8', '('),
    port_key(0x08, "Ready", KEYCODE_END),
    port_key(0x10, "Tab", KEYCODE_TAB, '\t'),
    port_key(0x20, "-  =", KEYCODE_MINUS, '-', '='),
    port_key(0x40, "0", KEYCODE_0, '0'),
    port_key(0x80, "9  )", KEYCODE_9, '9', ')'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "G", KEYCODE_G, 'g', 'G'),
    port_key(0x02, "[", KEYCODE_OPENBRACE, '['),
    port_key(0x04, "]", KEYCODE_CLOSEBRACE, ']'),
    port_key(0x08, "Enter", KEYCODE_ENTER, '\n'),
    port_key(0x10, "Run", KEYCODE_PGUP),
    port_key(0x20, "*  :", KEYCODE_QUOTE, '*', ':'),
    port_key(0x40, "H", KEYCODE_H, 'h', 'H'),
    port_key(0x80, "Z", KEYCODE_Z, 'z', 'Z'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "R", KEYCODE_R, 'r', 'R'),
    port_key(0x02, "O", KEYCODE_O, 'o', 'O'),
    port_key(0x04, "L", KEYCODE_L, 'l', 'L'),
    port_key(0x08, "Del", KEYCODE_BACKSPACE, 8),
    port_key(0x10, ".  >", KEYCODE_STOP, '.', '>'),
    port_key(0x20, "\\", KEYCODE_BACKSLASH, '\\'),
    port_key(0x40, "V", KEYCODE_V, 'v', 'V'),
    port_key(0x80, "D", KEYCODE_D, 'd', 'D'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "Space", KEYCODE_SPACE, ' '),
    port_key(0x02, "B", KEYCODE_B, 'b', 'B'),
    port_key(0x04, "@", KEYCODE_TILDE, '@'),
    port_key(0x08, "Alt", KEYCODE_LALT),
    port_key(0x10, "_", KEYCODE_EQUALS, '_'),
    port_key(0x20, "Latin", KEYCODE_LCONTROL),
    port_key(0x40, "/  ?", KEYCODE_SLASH, '/', '?'),
    port_key(0x80, ",  <", KEYCODE_COMMA, ',', '<'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "Cls", KEYCODE_DEL),
    port_key(0x02, "(G)", KEYCODE_F7),
    port_key(0x04, "(B)", KEYCODE_F8),
    port_key(0x08, "5  %", KEYCODE_5, '5', '%'),
    port_key(0x10, "4  $", KEYCODE_4, '4', '$'),
    port_key(0x20, "3  #", KEYCODE_3, '3', '#'),
    port_key(0x40, "2  \"", KEYCODE_2, '2', '"'),
    port_key(0x80, "1  !", KEYCODE_1, '1', '!'),

    port_start(ACTIVE_LOW),
    port_unused(0x03),
    port_key(0x04, "J", KEYCODE_J, 'j', 'J'),
    port_key(0x08, "N", KEYCODE_N, 'n', 'N'),
    port_key(0x10, "E", KEYCODE_E, 'e', 'E'),
    port_key(0x20, "K", KEYCODE_K, 'k', 'K'),
    port_key(0x40, "U", KEYCODE_U, 'u', 'U'),
    port_key(0x80, "C", KEYCODE_C, 'c', 'C'),

    port_start(ACTIVE_LOW),
    port_key(0x01, ";  +", KEYCODE_COLON, ';', '+'),
    port_key(0x02, "Russian", KEYCODE_RCONTROL),
    port_key(0x04, "Key", KEYCODE_INSERT),
    port_key(0x08, "P", KEYCODE_P, 'p', 'P'),
    port_key(0x10, "A", KEYCODE_A, 'a', 'A'),
    port_key(0x20, "W", KEYCODE_W, 'w', 'W'),
    port_key(0x40, "Y", KEYCODE_Y, 'y', 'Y'),
    port_key(0x80, "F", KEYCODE_F, 'f', 'F'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "Shift", {KEYCODE_LSHIFT, KEYCODE_RSHIFT}, TYPED_SHIFT_1),
    port_key(0x02, "Q", KEYCODE_Q, 'q', 'Q'),
    port_key(0x04, "^", KEYCODE_BACKSLASH2, '^'),
    port_key(0x08, "X", KEYCODE_X, 'x', 'X'),
    port_key(0x10, "T", KEYCODE_T, 't', 'T'),
    port_key(0x20, "I", KEYCODE_I, 'i', 'I'),
    port_key(0x40, "M", KEYCODE_M, 'm', 'M'),
    port_key(0x80, "S", KEYCODE_S, 's', 'S'),

    port_start(ACTIVE_LOW),
    port_unused(0x0F),
    port_key(0x10, "PrnLck", KEYCODE_PAUSE),
    port_key(0x20, "ScrLck", KEYCODE_PGDN),
    port_key(0x40, "Sound", KEYCODE_F9),
    port_key(0x80, "(R)", KEYCODE_F6),

    port_start(ACTIVE_LOW),
    port_unused(0x0F),
    port_key(0x10, "ScrPrn", KEYCODE_PRTSCR),
    port_key(0x20, "F0", KEYCODE_F10),
    port_key(0x40, "F1", KEYCODE_F1),
    port_key(0x80, "F2", KEYCODE_F2),

    port_start(ACTIVE_LOW),
    port_unused(0x0F),
    port_key(0x10, "Home", KEYCODE_HOME),
    port_key(0x20, "F5", KEYCODE_F5),
    port_key(0x40, "F4", KEYCODE_F4),
    port_key(0x80, "F3", KEYCODE_F3),

    port_start(ACTIVE_LOW),
    port_unused(0x0F),
    port_key(0x10, "Right", KEYCODE_RIGHT),
    port_key(0x20, "Up", KEYCODE_UP),
    port_key(0x40, "Left", KEYCODE_LEFT),
    port_key(0x80, "Down", KEYCODE_DOWN),

    port_start(), // 1 when held
    port_key(0x01, "Reset", KEYCODE_F11),
    port_unused(0xFE),

    port_start(),
    port_bit(0x01, P1_JOYSTICK_UP, "Joystick Up"),
    port_bit(0x02, P1_JOYSTICK_DOWN, "Joystick Down"),
    port_bit(0x04, P1_JOYSTICK_RIGHT, "Joystick Right"),
    port_bit(0x08, P1_JOYSTICK_LEFT, "Joystick Left"),
    port_bit(0x10, P1_BUTTON1, "Joystick Fire"),
    port_unused(0xE0),
};
// clang-format on

constexpr RomModule roms_lviv[] = {
    rom_region(REGION_CPU1, 0x14000),
    rom_file("lviv.bin", 0x10000, 0x4000, crc(0x44A347D9)),
};

// The region is 64 KiB plus the 16 KiB ROM at 0x10000, where the machine code looks for it
// whichever version runs. Moving the ROM means changing `ROM_AT` there too.
constexpr RomModule roms_lviva[] = {
    rom_region(REGION_CPU1, 0x14000),
    rom_file("lviva.bin", 0x10000, 0x4000, crc(0x551622F5)),
};

constexpr RomModule roms_lvivp[] = {
    rom_region(REGION_CPU1, 0x14000),
    rom_file("lvive.bin", 0x10000, 0x4000, crc(0xF171C282)),
};

const SystemDriver driver_lviv = {
    .source_file = "systems/lviv",
    .name = "lviv",
    .description = "PK-01 Lviv",
    .year = "1989",
    .maker = "",
    .machine_constructor = construct_lviv,
    .input_port_list = controls,
    .rom_list = roms_lviv,
    .device_config_constructor = device_config_lviv,
    .flags = GAME_COMPUTER,
};

// Fields not given here, such as the constructor, the ports and the devices, come from
// `driver_lviv`, so a change there reaches this version too.
const SystemDriver driver_lviva = driver_lviv.with({
    .parent = &driver_lviv,
    .name = "lviva",
    .description = "PK-01 Lviv (alternate)",
    .rom_list = roms_lviva,
});

// Built from `driver_lviva` but with no parent of its own given, so its parent is `driver_lviv`,
// not `driver_lviva`.
const SystemDriver driver_lvivp = driver_lviva.with({
    .name = "lvivp",
    .description = "PK-01 Lviv (prototype)",
    .year = "1986",
    .rom_list = roms_lvivp,
});

// A new version has to be listed here as well as defined, or the family does not offer it.
constexpr const SystemDriver* records[] = {&driver_lviv, &driver_lviva, &driver_lvivp};

} // namespace
} // namespace lviv

// A const at namespace scope is private to its source file unless marked `extern`, which lets
// other code link to this one.
extern constinit const Family lviv_family = {.runnable = lviv::records};
