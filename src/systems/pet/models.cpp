// The PET family: the 2001 with BASIC 1, the 30xx and 40xx with 40 columns, the 80xx with 80 columns and the 8096's
// expansion memory, and the SuperPET with its 6809.
#include "chips/disk/cbm_drive.h"
#include "core/machine_description.h"
#include "cpu/m6502/m6502.h"
#include "media/cartslot.h"
#include "media/formats/cbm_files.h"
#include "systems/families.h"
#include "systems/pet/pet.h"

namespace pet {
namespace {

// ---- Hardware.

void construct_pet(MachineDescription& machine) {
    // The tag is what the later constructors look this processor up by, and being added first
    // makes it processor 0, MAIN_CPU in machine.cpp.
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_M6502,
                                 .clock_hz = 7'833'600,
                                 .read_map = pet_readmem,
                                 .write_map = pet_writemem,
                                 .vblank_routine = pet_frame_interrupt,
                             });
    // The frame rate also sets how often pet_frame_interrupt samples the keyboard: 60 times a
    // second here, 50 on the models that override it.
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_pet;
    mdrv_pet_screen(machine, Screen::PLAIN_40);
}

void construct_pet40(MachineDescription& machine) {
    // The constructors build on each other: the clock, the frame routine and the reset function
    // stay, and the maps and the screen are replaced.
    construct_pet(machine);
    CpuSlot& cpu = machine_find_cpu(machine, "main");
    cpu.read_map = pet40_readmem;
    cpu.write_map = pet40_writemem;
    mdrv_pet_screen(machine, Screen::CRTC_40);
}

void construct_pet40pal(MachineDescription& machine) {
    construct_pet40(machine);
    // Has to follow the call above, which sets 60 on the way through construct_pet.
    machine.frame_rate = 50;
}

void construct_pet80(MachineDescription& machine) {
    construct_pet(machine);
    CpuSlot& cpu = machine_find_cpu(machine, "main");
    // These maps lead through banks, so this constructor belongs with cbm80_driver_init, whose
    // flag has the banks set up at reset.
    cpu.read_map = pet80_readmem;
    cpu.write_map = pet80_writemem;
    mdrv_pet_screen(machine, Screen::CRTC_80);
}

void construct_pet80pal(MachineDescription& machine) {
    construct_pet80(machine);
    machine.frame_rate = 50;
}

/// The 6809 is the second processor; one of the two is held at any time.
void construct_superpet(MachineDescription& machine) {
    // Starts from the 80xx for its processor and timing, then puts in maps that have neither the
    // 80xx's banks nor its register.
    construct_pet80(machine);
    CpuSlot& cpu = machine_find_cpu(machine, "main");
    cpu.read_map = superpet_readmem;
    cpu.write_map = superpet_writemem;
    // Added after the 6502, which makes it processor 1, the index that machine.cpp uses for its
    // interrupt, its halt line and its own banks.
    machine_add_cpu(machine, {
                                 .tag = "m6809",
                                 .cpu_type = CPU_M6809,
                                 .clock_hz = 1'000'000,
                                 .read_map = superpet_m6809_readmem,
                                 .write_map = superpet_m6809_writemem,
                                 .vblank_routine = pet_frame_interrupt,
                             });
    // construct_pet80 leaves 60 behind, so the rate is set again.
    machine.frame_rate = 50;
    mdrv_pet_screen(machine, Screen::SUPERPET);
}

// ---- Devices.

bool quickload_load_cbm_pet(ImageSlot& image, std::span<const u8> file) {
    // The program may land in the processor's own 64 KB and not in the expansion behind it. Each
    // ROM list here gives REGION_CPU1 at least that size, which first() needs. The pointers are
    // two-byte zero page entries, hence the steps of two.
    return cbm_quickload(image, file, pet_memory().first(0x10000), {.end_pointers = {42, 44, 46}});
}

/// BASIC 1 keeps its pointers elsewhere.
bool quickload_load_cbm_pet1(ImageSlot& image, std::span<const u8> file) {
    // The same load with 0x7C, 0x7E and 0x80 in place of 0x2A, 0x2C and 0x2E; with the wrong set,
    // BASIC would not know where the program ends.
    return cbm_quickload(image, file, pet_memory().first(0x10000), {.end_pointers = {124, 126, 128}});
}

DeviceDescriptor cartridges(const char* extensions) {
    // What the two slots load reaches the processor's memory in copy_rom_table, which runs at each
    // machine reset.
    return cartslot_specify({.count = 2,
                             .extensions = extensions,
                             .max_size = CBM_ROM_LONGEST_FILE,
                             .init = device_init_cbm_rom,
                             .load = device_load_cbm_rom,
                             .unload = device_unload_cbm_rom});
}

void pet1_device_config(DeviceConfigBlock& config) {
    // BASIC 1 and 2 have no ROM below 0xC000, and their models take both extensions.
    config.add(cartridges("crt a0 b0"));
    config.add(cbm_drive_floppy_specify());
    config.add(cbm_quickload_specify(quickload_load_cbm_pet1));
}

void pet_device_config(DeviceConfigBlock& config) {
    config.add(cartridges("crt a0 b0"));
    config.add(cbm_drive_floppy_specify());
    config.add(cbm_quickload_specify(quickload_load_cbm_pet));
}

void pet4_device_config(DeviceConfigBlock& config) {
    // The BASIC 4 ROMs begin at 0xB000, and the b0 extension is missing from this list.
    config.add(cartridges("crt a0"));
    config.add(cbm_drive_floppy_specify());
    config.add(cbm_quickload_specify(quickload_load_cbm_pet));
}

// ---- Firmware.

struct Rom {
    // The name of the file in the ROM set; the checksum beside it is the file's CRC-32.
    const char* name;
    u32 checksum;
};

/// The 40xx and 80xx differ only in their editor ROM, at 0xE000, and their characters.
constexpr auto basic4_roms(u32 region_size, Rom editor, u32 characters_size, Rom characters) {
    // The region size decides whether there is expansion memory: 0x20000 leaves 64 KB behind the
    // ROMs for banking_w to map, 0x10000 leaves none. The editor ROM ends at 0xE7FF, which keeps
    // 0xE800 to 0xEFFF free for the I/O page.
    return std::array{
        rom_region(REGION_CPU1, region_size),
        rom_file("901465.23", 0xB000, 0x1000, crc(0xAE3DEAC0)),
        rom_file("901465.20", 0xC000, 0x1000, crc(0x0FC17B9C)),
        rom_file("901465.21", 0xD000, 0x1000, crc(0x36D91855)),
        rom_file(editor.name, 0xE000, 0x0800, crc(editor.checksum)),
        rom_file("901465.22", 0xF000, 0x1000, crc(0xCC5298A1)),
        rom_region(REGION_GFX1, characters_size),
        rom_file(characters.name, 0x0000, 0x0800, crc(characters.checksum)),
    };
}

constexpr auto basic2_roms(Rom editor, Rom characters) {
    // Nothing is loaded from 0x9000 to 0xBFFF, unlike BASIC 4, which starts at 0xB000. The lists
    // made from this differ in the editor and the characters, the two parts that go with the
    // keyboard.
    return std::array{
        rom_region(REGION_CPU1, 0x10000),
        rom_file("901465.01", 0xC000, 0x1000, crc(0x63A7FE4A)),
        rom_file("901465.02", 0xD000, 0x1000, crc(0xAE4CB035)),
        rom_file(editor.name, 0xE000, 0x0800, crc(editor.checksum)),
        rom_file("901465.03", 0xF000, 0x1000, crc(0xF02238E2)),
        rom_region(REGION_GFX1, 0x1000),
        rom_file(characters.name, 0x0000, 0x0800, crc(characters.checksum)),
    };
}

/// The 6502's ROMs as the 80xx's, the 6809's own, and four sets of characters.
constexpr auto superpet_roms(Rom editor, Rom characters) {
    // REGION_CPU2 is twice the 6809's address space: the ROMs lie in the first 64 KB, and
    // superpet_memory takes the second as bank RAM. REGION_CPU1 has no room behind it, as this
    // model does without the 80xx's expansion. The character ROM is 4 KB, double that of the other
    // models.
    return std::array{
        rom_region(REGION_CPU1, 0x10000),
        rom_file("901465.23", 0xB000, 0x1000, crc(0xAE3DEAC0)),
        rom_file("901465.20", 0xC000, 0x1000, crc(0x0FC17B9C)),
        rom_file("901465.21", 0xD000, 0x1000, crc(0x36D91855)),
        rom_file(editor.name, 0xE000, 0x0800, crc(editor.checksum)),
        rom_file("901465.22", 0xF000, 0x1000, crc(0xCC5298A1)),
        rom_region(REGION_CPU2, 0x20000),
        rom_file("901898.01", 0xA000, 0x1000, crc(0x728A998B)),
        rom_file("901898.02", 0xB000, 0x1000, crc(0x6BEB7C62)),
        rom_file("901898.03", 0xC000, 0x1000, crc(0x5DB4983D)),
        rom_file("901898.04", 0xD000, 0x1000, crc(0xF55FC559)),
        rom_file("901897.01", 0xE000, 0x0800, crc(0xB2CEE903)),
        rom_file("901898.05", 0xF000, 0x1000, crc(0xF42DF0CB)),
        rom_region(REGION_GFX1, 0x4000),
        rom_file(characters.name, 0x0000, 0x1000, crc(characters.checksum)),
    };
}

// The characters follow the keyboard: the models with the graphics layout use the first, the
// business models the second, apart from those with national sets.
constexpr Rom GRAPHICS_CHARACTERS = {"901447.08", 0x54F32F45}, BUSINESS_CHARACTERS = {"901447.10", 0xD8408674};

// Written out in full because the pieces are 2 KB each and fit neither helper; the gap at 0xE800
// is the I/O page.
constexpr RomModule pet_roms[] = {
    rom_region(REGION_CPU1, 0x10000),
    rom_file("901447.09", 0xC000, 0x0800, crc(0x03CF16D0)),
    rom_file("901447.02", 0xC800, 0x0800, crc(0x69FD8A8F)),
    rom_file("901447.03", 0xD000, 0x0800, crc(0xD349F2D4)),
    rom_file("901447.04", 0xD800, 0x0800, crc(0x850544EB)),
    rom_file("901447.05", 0xE000, 0x0800, crc(0x9E1C5CEA)),
    rom_file("901447.06", 0xF000, 0x0800, crc(0x661A814A)),
    rom_file("901447.07", 0xF800, 0x0800, crc(0xC4F47AD1)),
    rom_region(REGION_GFX1, 0x1000),
    rom_file("901447.08", 0x0000, 0x0800, crc(0x54F32F45)),
};

constexpr auto cbm30_roms = basic2_roms({"901447.24", 0xE459AB32}, GRAPHICS_CHARACTERS);
constexpr auto cbm30b_roms = basic2_roms({"901474.01", 0x05DB957E}, BUSINESS_CHARACTERS);
// A BASIC 4 set on a machine without a CRTC, so it needs an editor ROM of its own and no expansion
// memory.
constexpr auto cbm40b_roms = basic4_roms(0x10000, {"901474.02", 0x75FF4AF7}, 0x1000, BUSINESS_CHARACTERS);
constexpr auto cbm40_roms = basic4_roms(0x10000, {"901499.01", 0x5F85BDF8}, 0x1000, GRAPHICS_CHARACTERS);
constexpr auto cbm40pal_roms = basic4_roms(0x10000, {"901498.01", 0x3370E359}, 0x1000, GRAPHICS_CHARACTERS);
// The 80xx sets need the region of 0x20000: the highest block that banking_w maps starts at
// 0x1C000 and ends at 0x1FFFF.
constexpr auto cbm80_roms = basic4_roms(0x20000, {"901474.03", 0x5674DD5E}, 0x2000, BUSINESS_CHARACTERS);
constexpr auto cbm80pal_roms = basic4_roms(0x20000, {"901474.04", 0xABB000E7}, 0x2000, BUSINESS_CHARACTERS);
constexpr auto cbm80ger_roms = basic4_roms(0x20000, {"german.bin", 0x1C1E597D}, 0x2000, {"chargen.de", 0x3BB8CB87});
constexpr auto cbm80swe_roms = basic4_roms(0x20000, {"editswe.bin", 0x75901DD7}, 0x2000, {"901447.14", 0x48C77D29});
// Shares its editor ROM with the 50 Hz 80xx; only the characters are its own.
constexpr auto superpet_rom_list = superpet_roms({"901474.04", 0xABB000E7}, {"901640.01", 0xEE8229C4});
// Takes the editor of the Swedish 80xx, with a character ROM of the SuperPET's size.
constexpr auto mmf9000_roms = superpet_roms({"editswe.bin", 0x75901DD7}, {"charswe.bin", 0xDA1CD630});

// ---- Records.

const SystemDriver driver_pet = {
    .source_file = "systems/pet",
    .name = "pet",
    .description = "PET2001/CBM20xx Series (Basic 1)",
    .year = "1977",
    .maker = "Commodore Business Machines Co.",
    .machine_constructor = construct_pet,
    .input_port_list = graphics_ports,
    .init = pet_basic1_driver_init,
    .rom_list = pet_roms,
    .device_config_constructor = pet1_device_config,
    .flags = GAME_COMPUTER | GAME_NO_SOUND,
};

// with() starts from the record it is called on and changes the fields named, so what is left out
// is inherited. A record has to stand below the one it builds on. The parent set here passes down
// to each record derived from this one.
const SystemDriver driver_cbm30 = driver_pet.with({
    .name = "cbm30",
    .description = "Commodore 30xx (Basic 2)",
    .year = "1979",
    .init = pet_driver_init,
    .rom_list = cbm30_roms,
    .device_config_constructor = pet_device_config,
    .compatible_parent = &driver_pet,
});

// Keyboard and ROMs change together, since the editor ROM has to suit the key matrix; the hardware
// stays that of cbm30.
const SystemDriver driver_cbm30b = driver_cbm30.with({
    .name = "cbm30b",
    .description = "Commodore 30xx (Basic 2) (business keyboard)",
    .input_port_list = business_ports,
    .rom_list = cbm30b_roms,
});

// The constructor and the init function are a pair: the maps of construct_pet40 lead to the CRTC
// that pet40_driver_init sets up.
const SystemDriver driver_cbm40 = driver_cbm30.with({
    .name = "cbm40",
    .description = "Commodore 40xx FAT (CRTC) 60Hz",
    .year = "1982",
    .machine_constructor = construct_pet40,
    .init = pet40_driver_init,
    .rom_list = cbm40_roms,
    .device_config_constructor = pet4_device_config,
});

// The editor ROM changes along with the frame rate, while the init function stays the same.
const SystemDriver driver_cbm40pal = driver_cbm40.with({
    .name = "cbm40pal",
    .description = "Commodore 40xx FAT (CRTC) 50Hz",
    .machine_constructor = construct_pet40pal,
    .rom_list = cbm40pal_roms,
});

// With the CRTC models' ROMs, and no CRTC.
const SystemDriver driver_cbm40b = driver_cbm30.with({
    .name = "cbm40b",
    .description = "Commodore 40xx THIN (business keyboard)",
    .input_port_list = business_ports,
    .rom_list = cbm40b_roms,
    .device_config_constructor = pet4_device_config,
});

// Built on the thin 40xx for its device list, as both run BASIC 4; the hardware, the keyboard and
// the ROMs are all replaced.
const SystemDriver driver_cbm80 = driver_cbm40b.with({
    .name = "cbm80",
    .description = "Commodore 80xx 60Hz",
    .year = "1981",
    .machine_constructor = construct_pet80,
    .input_port_list = cbm80_ports,
    .init = cbm80_driver_init,
    .rom_list = cbm80_roms,
});

// The national versions and the SuperPET derive from this record and so start from 50 Hz.
const SystemDriver driver_cbm80pal = driver_cbm80.with({
    .name = "cbm80pal",
    .description = "Commodore 80xx 50Hz",
    .machine_constructor = construct_pet80pal,
    .rom_list = cbm80pal_roms,
});

// Only the firmware differs, in the editor and the characters.
const SystemDriver driver_cbm80ger = driver_cbm80pal.with({
    .name = "cbm80ger",
    .description = "Commodore 80xx German (50Hz)",
    .rom_list = cbm80ger_roms,
});

const SystemDriver driver_cbm80swe = driver_cbm80pal.with({
    .name = "cbm80swe",
    .description = "Commodore 80xx Swedish (50Hz)",
    .rom_list = cbm80swe_roms,
});

// Replaces the constructor, the ports, the init function and the ROMs together, as
// superpet_driver_init needs the second processor and its region. The flags build on driver_pet's,
// which keeps GAME_NO_SOUND.
const SystemDriver driver_superpet = driver_cbm80pal.with({
    .name = "superpet",
    .description = "Commodore SP9000/MMF9000 (50Hz)",
    .machine_constructor = construct_superpet,
    .input_port_list = superpet_ports,
    .init = superpet_driver_init,
    .rom_list = superpet_rom_list,
    .flags = driver_pet.flags | GAME_NOT_WORKING,
});

// The flags given here replace the inherited ones whole and are not added to them.
const SystemDriver driver_mmf9000 = driver_superpet.with({
    .name = "mmf9000",
    .description = "MMF9000 (50Hz) Swedish",
    .year = "198?",
    .rom_list = mmf9000_roms,
    .flags = GAME_COMPUTER,
});

// A new record must be entered in one of these two lists, or the family does not offer it.
constexpr const SystemDriver* runnable[] = {&driver_pet,      &driver_cbm30,    &driver_cbm30b,  &driver_cbm40,
                                            &driver_cbm40pal, &driver_cbm40b,   &driver_cbm80,   &driver_cbm80pal,
                                            &driver_cbm80ger, &driver_cbm80swe, &driver_superpet};
// Kept apart from the list above, so that the family can hand this record over for identification
// and not for running.
constexpr const SystemDriver* identification_only[] = {&driver_mmf9000};

} // namespace
} // namespace pet

// The extern is needed although this is the definition: a const object at namespace scope would
// otherwise be visible in this file alone. With constinit the two lists are in place before any
// dynamic initialisation runs.
extern constinit const Family pet_family = {.runnable = pet::runnable, .identification_only = pet::identification_only};
