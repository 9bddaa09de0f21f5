// The CBM-II family: the 610 and 620 with 80 columns of 8 by 16 cells, the 710 and 720 with 9 by 16 cells on a taller
// screen, their national models, and the P500 with the VIC-II.
#include "chips/sound/sid6581.h"
#include "chips/video/vic2.h"
#include "core/machine_description.h"
#include "cpu/m6502/m6509.h"
#include "media/cartslot.h"
#include "media/formats/cbm_files.h"
#include "systems/cbmb/cbmb.h"
#include "systems/families.h"

namespace cbmb {
namespace {

// ---- Hardware.

constexpr Sid6581Interface sid = {.chips = {{.mixing_level = 50}}, .clock = 1'000'000};

// Base for all the 80-column models: the 50 Hz and 700 constructors call it and then change what
// differs, so a change here reaches them too.
void construct_cbm600(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_M6509,
                                 .clock_hz = 7'833'600,
                                 .read_map = cbm600_readmem,
                                 .write_map = cbm600_writemem,
                             });
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    // The same routine resets both kinds of board and tells them apart by the flag that the
    // driver's init sets. A record must therefore pair this constructor with an init that passes
    // false for the P500.
    machine.machine_init = machine_init_cbmb;
    mdrv_cbmb_screen(machine, Screen::CBM600);
    machine_add_sound(machine, nullptr, sid);
}

void construct_cbm600pal(MachineDescription& machine) {
    construct_cbm600(machine);
    // Set after the base constructor, which would otherwise put 60 back.
    machine.frame_rate = 50;
}

void construct_cbm700(MachineDescription& machine) {
    // Brings in the processor, the sound and the 50 Hz frame rate, so the 700 models run at 50
    // frames too.
    construct_cbm600pal(machine);
    // The second call replaces what the first one chose for a 600: the size becomes 720 by 350
    // instead of 640 by 200, and the character layout and video start become those for cells 9
    // pixels wide.
    mdrv_cbmb_screen(machine, Screen::CBM700);
}

// Built from nothing rather than from the 600, since the processor's clock, the maps and the video
// all differ.
void construct_cbm500(MachineDescription& machine) {
    // The VIC-II's raster routine hangs on the processor's periodic call, as it has to run many
    // times within a frame.
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_M6509,
                                 .clock_hz = 1'022'500,
                                 .read_map = cbm500_readmem,
                                 .write_map = cbm500_writemem,
                                 .periodic_routine = vic2_raster_irq,
                                 .periodic_rate = 15625,
                             });
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_cbmb;
    // Describes only the video; the chip gets its memory callbacks from machine_init_cbmb, which
    // sets them up when cbm500_driver_init has marked the board as a P500.
    mdrv_vic2(machine);
    machine_add_sound(machine, "custom", sid);
}

// ---- Devices.

/// BASIC keeps the end of a program at bank 15 0x46.
constexpr Offset END_POINTER = 0xF0046;

/// A program stays within its bank: one that runs past its end, which the machine's loader would copy on into the
/// next bank, is refused.
bool quickload_into_bank(ImageSlot& image, std::span<const u8> file, Offset bank) {
    // Decoded here only to check where the program would end; cbm_quickload is given the file
    // again and does the loading.
    const std::optional<CbmProgram> program = cbm_program(image, file);
    if (!program) return false;
    // The sum is the address just past the last byte, so 0x10000 itself is allowed: 0x1000 bytes
    // at 0xF000 end at 0xFFFF and load, and one byte more is refused.
    if (program->address + program->data.size() > 0x10000)
        return image_refuse(image, "The program runs past the end of its bank");
    // The end pointer is an address in the whole megabyte and stays in bank 15 whichever bank
    // takes the program.
    return cbm_quickload(image, file, cbmb_memory(),
                         {.base = bank, .end_pointers = {END_POINTER}, .end_pointer_count = 1});
}

// Bank 1, because the 600's write map has no RAM in bank 0.
bool quickload_load_cbmb(ImageSlot& image, std::span<const u8> file) {
    return quickload_into_bank(image, file, 0x10000);
}
// The P500 has RAM in bank 0, and its programs go there.
bool quickload_load_cbm500(ImageSlot& image, std::span<const u8> file) { return quickload_into_bank(image, file, 0); }

DeviceDescriptor cartridges() {
    // What the slots hold reaches the processor's memory through copy_rom_table, which
    // machine_init_cbmb runs, so a cartridge put in while the machine runs appears at the next
    // reset.
    return cartslot_specify({.count = 2,
                             .extensions = "crt 10 20 40 60",
                             .max_size = CBM_ROM_LONGEST_FILE,
                             .init = device_init_cbm_rom,
                             .load = device_load_cbm_rom,
                             .unload = device_unload_cbm_rom});
}

// Differs from the P500's only in the quickload routine, which has to match the RAM banks of the
// write map.
void cbmb_device_config(DeviceConfigBlock& config) {
    config.add(cartridges());
    config.add(cbm_quickload_specify(quickload_load_cbmb));
}

void cbm500_device_config(DeviceConfigBlock& config) {
    config.add(cartridges());
    config.add(cbm_quickload_specify(quickload_load_cbm500));
}

// ---- Firmware.

struct Rom {
    const char* name;
    u32 checksum;
};

// Each BASIC is a pair of 8 KB halves, the low one for 0x8000 in bank 15 and the high one for
// 0xA000.
constexpr Rom BASIC_128_LOW = {"901243.04a", 0xB0DCB56D}, BASIC_128_HIGH = {"901242.04a", 0xDE04EA4F},
              BASIC_256_LOW = {"901241.03", 0x5C1F3347}, BASIC_256_HIGH = {"901240.03", 0x72AA44E1},
              KERNAL = {"901244.04a", 0x09A5667E};

// The character file fills only the first 0x1000 of its 0x2000 region. cbmb_expand_characters
// makes the rest at driver init, and it returns without doing anything if the region is smaller.
constexpr auto business_roms(Rom basic_low, Rom basic_high, Rom kernal, Rom characters) {
    return std::array{
        rom_region(REGION_CPU1, 0x100000),
        rom_file(basic_low.name, 0xF8000, 0x2000, crc(basic_low.checksum)),
        rom_file(basic_high.name, 0xFA000, 0x2000, crc(basic_high.checksum)),
        rom_file(kernal.name, 0xFE000, 0x2000, crc(kernal.checksum)),
        rom_region(REGION_GFX1, 0x2000),
        rom_file(characters.name, 0x0000, 0x1000, crc(characters.checksum)),
    };
}

// The region runs 0x1000 past the megabyte to hold the characters, out of the processor's reach.
// common_driver_init takes them only if the region is larger than 0x100FFF, so 0x101000 is the
// least that works.
constexpr RomModule cbm500_roms[] = {
    rom_region(REGION_CPU1, 0x101000),
    rom_file("901236.02", 0xF8000, 0x2000, crc(0xC62AB16F)),
    rom_file("901235.02", 0xFA000, 0x2000, crc(0x20B7DF33)),
    rom_file("901234.02", 0xFE000, 0x2000, crc(0xF46BBD2B)),
    rom_file("901225.01", 0x100000, 0x1000, crc(0xEC4272EE)),
};

constexpr Rom CHARACTERS_600 = {"901237.01", 0x1ACF5098}, CHARACTERS_700 = {"901232.01", 0x3A350BC3};

constexpr auto cbm610_roms = business_roms(BASIC_128_LOW, BASIC_128_HIGH, KERNAL, CHARACTERS_600);
constexpr auto cbm620_roms = business_roms(BASIC_256_LOW, BASIC_256_HIGH, KERNAL, CHARACTERS_600);
constexpr auto cbm710_roms = business_roms(BASIC_128_LOW, BASIC_128_HIGH, KERNAL, CHARACTERS_700);
constexpr auto cbm720_roms = business_roms(BASIC_256_LOW, BASIC_256_HIGH, KERNAL, CHARACTERS_700);
// Keeps the 256 models' BASIC and changes the KERNAL and the characters.
constexpr auto cbm720se_roms =
    business_roms(BASIC_256_LOW, BASIC_256_HIGH, {"901244.03", 0x87BC142B}, {"901233.03", 0x09518B19});

/// One ROM for BASIC, and characters that hold their reverse already.
constexpr RomModule cbm620hu_roms[] = {
    rom_region(REGION_CPU1, 0x100000),
    rom_file("610u60.bin", 0xF8000, 0x4000, crc(0x8EED0D7E)),
    rom_file("kernhun.bin", 0xFE000, 0x2000, crc(0x0EA8CA4D)),
    rom_region(REGION_GFX1, 0x2000),
    rom_file("charhun.bin", 0x0000, 0x2000, crc(0x1FB5E596)),
};

// ---- Records.

const SystemDriver driver_cbm500 = {
    .source_file = "systems/cbmb",
    .name = "cbm500",
    .description = "Commodore B128-40/Pet-II/P500 60Hz",
    .year = "1983",
    .maker = "Commodore Business Machines Co.",
    .machine_constructor = construct_cbm500,
    .input_port_list = cbm500_ports,
    .init = cbm500_driver_init,
    .rom_list = cbm500_roms,
    .device_config_constructor = cbm500_device_config,
    .flags = GAME_COMPUTER | GAME_NOT_WORKING,
};

// Fields not named here, such as the year, the maker and the flags, come from the record it is
// built on, which must stand earlier in the file.
const SystemDriver driver_cbm610 = driver_cbm500.with({
    .name = "cbm610",
    .description = "Commodore B128-80LP/610 60Hz",
    .machine_constructor = construct_cbm600,
    .input_port_list = cbm610_ports,
    .init = cbm600_driver_init,
    .rom_list = cbm610_roms,
    .device_config_constructor = cbmb_device_config,
});

// The records built on this one name no parent of their own, so they keep the 610 as theirs.
const SystemDriver driver_cbm620 = driver_cbm610.with({
    .parent = &driver_cbm610,
    .name = "cbm620",
    .description = "Commodore B256-80LP/620 50Hz",
    .machine_constructor = construct_cbm600pal,
    .input_port_list = cbm620_ports,
    .init = cbm600pal_driver_init,
    .rom_list = cbm620_roms,
});

// This init matters: the one it replaces would run cbmb_expand_characters, which writes over
// 0x0800 to 0x1FFF of the characters and would spoil a ROM that already fills both sets.
const SystemDriver driver_cbm620hu = driver_cbm620.with({
    .name = "cbm620hu",
    .description = "Commodore B256-80LP/620 Hungarian 50Hz",
    .init = cbm600hu_driver_init,
    .rom_list = cbm620hu_roms,
});

// Constructor, ports and init change together: the taller screen, model bit 7 and the 6845's 2 MHz
// clock belong to the same machine.
const SystemDriver driver_cbm710 = driver_cbm620.with({
    .name = "cbm710",
    .description = "Commodore B128-80HP/710",
    .machine_constructor = construct_cbm700,
    .input_port_list = cbm700_ports,
    .init = cbm700_driver_init,
    .rom_list = cbm710_roms,
});

// Shares the 710's ports, so the firmware reads the same model bits on both.
const SystemDriver driver_cbm720 = driver_cbm710.with({
    .name = "cbm720",
    .description = "Commodore B256-80HP/720",
    .rom_list = cbm720_roms,
});

const SystemDriver driver_cbm720se = driver_cbm710.with({
    .name = "cbm720se",
    .description = "Commodore B256-80HP/720 Swedish/Finnish",
    .rom_list = cbm720se_roms,
});

// A record left out of this list does not reach the family.
constexpr const SystemDriver* records[] = {&driver_cbm500, &driver_cbm610, &driver_cbm620,  &driver_cbm620hu,
                                           &driver_cbm710, &driver_cbm720, &driver_cbm720se};

} // namespace
} // namespace cbmb

// Needs extern because a const at namespace scope is otherwise private to its source file.
extern constinit const Family cbmb_family = {.runnable = cbmb::records};
