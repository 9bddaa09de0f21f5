// The Microbee 32 IC, 32 PC, 32 PC85 and 56: a Z80 at 3.375 MHz with BASIC and an application in ROM, a 6545 with
// colour and programmable characters, a keyboard scanned through the 6545's light pen, a PIO for the tape, the
// speaker and the frame pulse, and a WD179x.
#include "chips/disk/wd179x.h"
#include "chips/sound/speaker.h"
#include "chips/sound/wave.h"
#include "files/file.h"
#include "input/port_definitions.h"
#include "media/basicdsk_device.h"
#include "media/cartslot.h"
#include "media/cassette.h"
#include "systems/families.h"
#include "systems/mbee/mbee.h"

namespace mbee {
namespace {

// At 50 frames a second this gives the processor 67,500 cycles a frame, of which the 2,500
// microseconds of vertical blank take about 8,437.
constexpr int CLOCK = 3'375'000;

// Both ends of a range are included. The two windows at the top go through handlers because what
// they show depends on latches: video bank bit 0 swaps the video RAM for the character generator,
// and bit 6 of the latch at port 0x08 swaps the programmable characters for the colour RAM.
constexpr ReadRange8 readmem_32k[] = {
    {0x0000, 0x7FFF, HANDLER_RAM},     {0x8000, 0xDFFF, HANDLER_ROM},      {0xE000, 0xEFFF, HANDLER_ROM},
    {0xF000, 0xF7FF, mbee_videoram_r}, {0xF800, 0xFFFF, mbee_pcg_color_r},
};

// Writes to 0xF000-0xF7FF reach the video RAM even while the video bank makes reads there show the
// character generator.
constexpr WriteRange8 writemem_32k[] = {
    {0x0000, 0x7FFF, HANDLER_RAM},     {0x8000, 0xDFFF, HANDLER_ROM},      {0xE000, 0xEFFF, HANDLER_ROM},
    {0xF000, 0xF7FF, mbee_videoram_w}, {0xF800, 0xFFFF, mbee_pcg_color_w},
};

// RAM runs on to 0xDFFF, over the space where the 32K models have BASIC and their application, and
// leaves 4 KiB of ROM at 0xE000. The two screen windows stay where they were, so the same video
// handlers serve both maps.
constexpr ReadRange8 readmem_56k[] = {
    {0x0000, 0xDFFF, HANDLER_RAM},
    {0xE000, 0xEFFF, HANDLER_ROM},
    {0xF000, 0xF7FF, mbee_videoram_r},
    {0xF800, 0xFFFF, mbee_pcg_color_r},
};

constexpr WriteRange8 writemem_56k[] = {
    {0x0000, 0xDFFF, HANDLER_RAM},
    {0xE000, 0xEFFF, HANDLER_ROM},
    {0xF000, 0xF7FF, mbee_videoram_w},
    {0xF800, 0xFFFF, mbee_pcg_color_w},
};

// The PIO handler gets all four of its ports but changes only offset 2, port B's data, where it
// puts in the tape's level. Port 0x48 is not a register of the WD179x: it reads the interrupt and
// data request bits that fdc_event gathers.
constexpr ReadRange8 port_reads[] = {
    {0x00, 0x03, mbee_pio_r},        {0x08, 0x08, mbee_pcg_color_latch_r}, {0x0A, 0x0A, mbee_color_bank_r},
    {0x0B, 0x0B, mbee_video_bank_r}, {0x0C, 0x0C, m6545_status_r},         {0x0D, 0x0D, m6545_data_r},
    {0x44, 0x44, wd179x_status_r},   {0x45, 0x45, wd179x_track_r},         {0x46, 0x46, wd179x_sector_r},
    {0x47, 0x47, wd179x_data_r},     {0x48, 0x48, mbee_fdc_status_r},
};

// Port 0x0C chooses the 6545 register that port 0x0D then writes, so the index has to come first.
// To test the A key a program puts 0x010 in registers 18 and 19 and writes register 31; if the key
// is down, bit 6 of the status is set until register 16 or 17 is read.
constexpr WriteRange8 port_writes[] = {
    {0x00, 0x03, mbee_pio_w},        {0x08, 0x08, mbee_pcg_color_latch_w}, {0x0A, 0x0A, mbee_color_bank_w},
    {0x0B, 0x0B, mbee_video_bank_w}, {0x0C, 0x0C, m6545_index_w},          {0x0D, 0x0D, m6545_data_w},
    {0x44, 0x44, wd179x_command_w},  {0x45, 0x45, wd179x_track_w},         {0x46, 0x46, wd179x_sector_w},
    {0x47, 0x47, wd179x_data_w},     {0x48, 0x48, mbee_fdc_motor_w},
};

// Driven by port B bit 6 through mbee_pio_w; its level and the tape's add up to 100.
constexpr SpeakerInterface speaker = {.mixing_levels = {75}};
constexpr WaveInterface tape_sound = {.mixing_levels = {25}};

// Describes the 32K machine in full. construct_mbee56 starts from it as well, so a change here
// reaches all four models.
void construct_mbee(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_Z80,
                                 .clock_hz = CLOCK,
                                 .read_map = readmem_32k,
                                 .write_map = writemem_32k,
                                 .port_read_map = port_reads,
                                 .port_write_map = port_writes,
                                 .vblank_routine = mbee_interrupt,
                             });
    // The vblank routine runs once a frame, so this is also the rate of the pulse on port B bit 7
    // and of the look at the host's reset key.
    machine.frame_rate = 50;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_mbee;
    // 560 dots are 70 cells of 8, and the 304 visible lines are 19 rows of 16. The 6545 status
    // sets bit 5 on lines outside the visible area, so changing its height also changes when
    // programs see the blanking.
    machine.set_screen(560, 310);
    machine.initial_visible_area = Rect::sized(0, 0, 560, 304);
    machine.gfx_decode_list = mbee_gfxdecodeinfo;
    machine.palette_size = 32;
    // Two entries, paper and then ink, for each of the 256 colour bytes. Byte 0x47 (71) gives
    // paper 71 / 32 = 2 and ink 71 % 32 = 7, so ink can be any of the 32 pens and paper only the
    // first eight.
    machine.color_table_len = 512;
    machine.palette_init = palette_init_mbee;
    // Copies the machine's 32 pens into the table that drawing uses, so they have to be set by
    // then.
    machine.video_start = video_start_mbee;
    // Besides drawing, this scans the keyboard into the light-pen registers, before it checks
    // whether there is anything to draw.
    machine.video_update = video_update_mbee;
    machine_add_sound(machine, nullptr, speaker);
    machine_add_sound(machine, nullptr, tape_sound);
}

void construct_mbee56(MachineDescription& machine) {
    construct_mbee(machine);
    // Taken by reference so that the new maps land in the machine itself; the name must match the
    // tag given in construct_mbee. The ports, the clock and the vblank routine stay as they were.
    CpuSlot& cpu = machine_find_cpu(machine, "main");
    cpu.read_map = readmem_56k;
    cpu.write_map = writemem_56k;
}

/// The usual Microbee disks: 10 sectors of 512 bytes from 1, on 40 tracks of one side or two, or 80 of two. The machine
/// sets no geometry and would take any file, and create one; here the size tells the geometry, so a file of another
/// size is refused and a new disk cannot be made, as it would have none.
bool device_load_mbee_floppy(ImageSlot& drive, FileHandle& file) {
    const u64 size = kalp_fsize(file);
    constexpr std::pair<u8, u8> layouts[] = {{40, 1}, {40, 2}, {80, 2}};
    // The three sizes differ, so at most one layout fits: 40 x 2 x 10 x 512 is 409,600. A disk of
    // 80 tracks on one side has that size too and is taken as 40 tracks of two.
    for (const auto& [tracks, heads] : layouts) {
        const RawDiskGeometry geometry = {
            .tracks = tracks, .heads = heads, .sectors = 10, .sector_length = 512, .first_sector_id = 1};
        if (size != geometry.size()) continue;
        // The geometry is set only once the image has been accepted; a failed load leaves without
        // setting one.
        if (!device_load_basicdsk_floppy(drive, file)) return false;
        basicdsk_set_geometry(drive, geometry);
        return true;
    }
    // Reached when no layout fits, an empty file included. The sizes in the message are written
    // out by hand and have to follow the table above.
    return image_refuse(drive, "a disk has 204,800, 409,600 or 819,200 bytes");
}

void device_config_mbee(DeviceConfigBlock& config) {
    config.add(cassette_device_specify());
    // From 0x8000 to the end of the memory.
    config.add(cartslot_specify({.extensions = "rom", .max_size = 32_KiB, .load = device_load_mbee_cart}));
    // Four drives, as many as the two drive bits of port 0x48 can select.
    config.add(basicdsk_floppy_specify(4, "dsk", device_load_mbee_floppy, IMAGE_RW_OR_READ));
}

// ---- The keyboard: eight rows of eight keys, scanned through the 6545; the host's cursor keys hold Ctrl and a letter.

// clang-format off
constexpr PortDefinitionEntry controls[] = {
    port_start(),
    port_key(0x01, "@ ", KEYCODE_OPENBRACE, '@'),
    port_key(0x02, "A ", KEYCODE_A, 'a', 'A'),
    port_key(0x04, "B ", KEYCODE_B, 'b', 'B'),
    port_key(0x08, "C ", KEYCODE_C, 'c', 'C'),
    port_key(0x10, "D ", KEYCODE_D, 'd', 'D'),
    port_key(0x20, "E ", KEYCODE_E, 'e', 'E'),
    port_key(0x40, "F ", KEYCODE_F, 'f', 'F'),
    port_key(0x80, "G ", KEYCODE_G, 'g', 'G'),

    port_start(),
    port_key(0x01, "H ", KEYCODE_H, 'h', 'H'),
    port_key(0x02, "I ", KEYCODE_I, 'i', 'I'),
    port_key(0x04, "J ", KEYCODE_J, 'j', 'J'),
    port_key(0x08, "K ", KEYCODE_K, 'k', 'K'),
    port_key(0x10, "L ", KEYCODE_L, 'l', 'L'),
    port_key(0x20, "M ", KEYCODE_M, 'm', 'M'),
    port_key(0x40, "N ", KEYCODE_N, 'n', 'N'),
    port_key(0x80, "O ", KEYCODE_O, 'o', 'O'),

    port_start(),
    port_key(0x01, "P ", KEYCODE_P, 'p', 'P'),
    port_key(0x02, "Q ", KEYCODE_Q, 'q', 'Q'),
    port_key(0x04, "R ", KEYCODE_R, 'r', 'R'),
    port_key(0x08, "S ", KEYCODE_S, 's', 'S'),
    port_key(0x10, "T ", KEYCODE_T, 't', 'T'),
    port_key(0x20, "U ", KEYCODE_U, 'u', 'U'),
    port_key(0x40, "V ", KEYCODE_V, 'v', 'V'),
    port_key(0x80, "W ", KEYCODE_W, 'w', 'W'),

    port_start(),
    port_key(0x01, "X ", KEYCODE_X, 'x', 'X'),
    port_key(0x02, "Y ", KEYCODE_Y, 'y', 'Y'),
    port_key(0x04, "Z ", KEYCODE_Z, 'z', 'Z'),
    port_key(0x08, "[ ", KEYCODE_CLOSEBRACE, '['),
    port_key(0x10, "\\ ", KEYCODE_BACKSLASH, '\\'),
    port_key(0x20, "] ", KEYCODE_QUOTE, ']'),
    port_key(0x40, "^ ", KEYCODE_TILDE, '^'),
    port_key(0x80, "Delete", KEYCODE_DEL),

    port_start(),
    port_key(0x01, "0 ", KEYCODE_0, '0'),
    port_key(0x02, "1 !", KEYCODE_1, '1', '!'),
    port_key(0x04, "2 \"", KEYCODE_2, '2', '"'),
    port_key(0x08, "3 #", KEYCODE_3, '3', '#'),
    port_key(0x10, "4 $", KEYCODE_4, '4', '$'),
    port_key(0x20, "5 %", KEYCODE_5, '5', '%'),
    port_key(0x40, "6 &", KEYCODE_6, '6', '&'),
    port_key(0x80, "7 '", KEYCODE_7, '7', '\''),

    port_start(),
    port_key(0x01, "8 (", KEYCODE_8, '8', '('),
    port_key(0x02, "9 )", KEYCODE_9, '9', ')'),
    port_key(0x04, "; +", KEYCODE_COLON, ';', '+'),
    port_key(0x08, ": *", KEYCODE_EQUALS, ':', '*'),
    port_key(0x10, ", <", KEYCODE_COMMA, ',', '<'),
    port_key(0x20, "- =", KEYCODE_MINUS, '-', '='),
    port_key(0x40, ". >", KEYCODE_STOP, '.', '>'),
    port_key(0x80, "/ ?", KEYCODE_SLASH, '/', '?'),

    port_start(),
    port_key(0x01, "Escape", KEYCODE_ESC),
    port_key(0x02, "Backspace", KEYCODE_BACKSPACE, 8),
    port_key(0x04, "Tab", KEYCODE_TAB, '\t'),
    port_key(0x08, "Linefeed", KEYCODE_HOME),
    port_key(0x10, "Enter", KEYCODE_ENTER, '\n'),
    port_unused(0x20),
    port_key(0x40, "Break", KEYCODE_END),
    port_key(0x80, "Space", KEYCODE_SPACE, ' '),

    port_start(),
    port_unused(0x01),
    port_key(0x02, "Ctrl", KEYCODE_LCONTROL),
    port_unused(0x7C),
    port_key(0x80, "L-Shift", KEYCODE_LSHIFT, TYPED_SHIFT_1),
    port_key(0x80, "R-Shift", KEYCODE_RSHIFT),

    port_start(),
    port_key(0x01, "(Up)", KEYCODE_UP),
    port_key(0x02, "(Down)", KEYCODE_DOWN),
    port_key(0x04, "(Left)", KEYCODE_LEFT),
    port_key(0x08, "(Right)", KEYCODE_RIGHT),
    port_key(0x10, "(Insert)", KEYCODE_INSERT),
    port_key(0x20, "Reset", KEYCODE_F3),
    port_unused(0xC0),
};
// clang-format on

constexpr RomModule roms_mbee[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("bas522a.rom", 0x8000, 0x2000, crc(0x7896A696)),
    rom_file("bas522b.rom", 0xA000, 0x2000, crc(0xB21D9679)),
    rom_file("edasm.rom", 0xC000, 0x2000, crc(0x1AF1B3A9)),
    rom_file("charrom.bin", 0xF000, 0x1000, crc(0x1F9FCEE4)),
    rom_region(REGION_GFX1, 0x1000), // the video and colour RAM
};

// The 8 KiB file at 0xE000 and the character ROM overlap from 0xF000 on. The screen draws its
// glyphs from there, so the character ROM must be the one that remains, and it stands later in the
// list.
constexpr RomModule roms_mbeepc[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("bas522a.rom", 0x8000, 0x2000, crc(0x7896A696)),
    rom_file("bas522b.rom", 0xA000, 0x2000, crc(0xB21D9679)),
    rom_file("telc321.rom", 0xE000, 0x2000, crc(0x15B9D2DF)),
    rom_file("charrom.bin", 0xF000, 0x1000, crc(0x1F9FCEE4)),
    rom_region(REGION_GFX1, 0x1000),
};

// The application sits at 0xC000-0xDFFF, clear of the character ROM.
constexpr RomModule roms_mbeepc85[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("bas522a.rom", 0x8000, 0x2000, crc(0x7896A696)),
    rom_file("bas522b.rom", 0xA000, 0x2000, crc(0xB21D9679)),
    rom_file("wbee12.rom", 0xC000, 0x2000, crc(0x0FC21CB5)),
    rom_file("charrom.bin", 0xF000, 0x1000, crc(0x1F9FCEE4)),
    rom_region(REGION_GFX1, 0x1000),
};

// Nothing is loaded below 0xE000, which this model maps as RAM. The character ROM's 4 KiB are 256
// glyphs of 16 bytes; the upper 128 are the programmable ones, so the file also gives their first
// contents.
constexpr RomModule roms_mbee56[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("56kb.rom", 0xE000, 0x1000, crc(0x28211224)),
    rom_file("charrom.bin", 0xF000, 0x1000, crc(0x1F9FCEE4)),
    rom_region(REGION_GFX1, 0x1000),
};

const SystemDriver driver_mbee = {
    .source_file = "systems/mbee",
    .name = "mbee",
    .description = "Microbee 32 IC",
    .year = "1982",
    .maker = "Applied Technology",
    .machine_constructor = construct_mbee,
    .input_port_list = controls,
    .rom_list = roms_mbee,
    .device_config_constructor = device_config_mbee,
    .flags = GAME_COMPUTER,
};

// Starts from the entry above and replaces the fields named here. The copies are made in the order
// of definition, so each entry must stay below the one it starts from.
const SystemDriver driver_mbeepc = driver_mbee.with({
    .parent = &driver_mbee,
    .name = "mbeepc",
    .description = "Microbee 32 PC",
    .rom_list = roms_mbeepc,
});

const SystemDriver driver_mbeepc85 = driver_mbeepc.with({
    .name = "mbeepc85",
    .description = "Microbee 32 PC85",
    .year = "1985?",
    .rom_list = roms_mbeepc85,
});

// The maps and the ROM list change together: the 56K map has ROM only at 0xE000-0xEFFF, where this
// list puts its file.
const SystemDriver driver_mbee56 = driver_mbeepc.with({
    .name = "mbee56",
    .description = "Microbee 56",
    .year = "1983",
    .machine_constructor = construct_mbee56,
    .rom_list = roms_mbee56,
});

constexpr const SystemDriver* records[] = {&driver_mbee, &driver_mbeepc, &driver_mbeepc85, &driver_mbee56};

} // namespace
} // namespace mbee

// Without extern a const object would be private to this source file. constinit demands a value
// known at compile time, which the table meets because it holds only the drivers' addresses.
extern constinit const Family mbee_family = {.runnable = mbee::records};
