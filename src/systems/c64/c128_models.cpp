// The C128 family: the NTSC C128, its German, French, Italian, Swedish and Norwegian PAL models, and the C128D.
#include "chips/disk/cbm_drive.h"
#include "chips/disk/vc1541.h"
#include "chips/sound/dac.h"
#include "chips/sound/sid6581.h"
#include "chips/video/vic2.h"
#include "core/regions.h"
#include "media/cartslot.h"
#include "media/formats/cbm_files.h"
#include "systems/c64/c128.h"
#include "systems/c64/machine.h"
#include "systems/families.h"

namespace c128 {
namespace {

// ---- Hardware.

constexpr DacInterface tape_sound = {.mixing_levels = {25}};

// The two processors and the SID each take their own copy of these values, so a change of speed
// has to reach all three. With the frame rates set below, a frame lasts about 17,041 cycles on
// NTSC (1,022,500 / 60) and 19,700 on PAL (985,000 / 50).
constexpr int NTSC_CLOCK = 1'022'500, PAL_CLOCK = 985'000;

constexpr Sid6581Interface sid_ntsc = {
    .chips = {{.mixing_level = 50}}, .clock = NTSC_CLOCK, .potentiometer = c128_paddle_read};
// Differs from the NTSC interface in its clock alone. It has to be an object with static lifetime,
// because construct_c128pal hands the machine its address.
constexpr Sid6581Interface sid_pal = {
    .chips = {{.mixing_level = 50}}, .clock = PAL_CLOCK, .potentiometer = c128_paddle_read};

// The order of the two processors matters: the Z80 comes first to be number 0 (Z80_CPU) and the
// 8502 second to be number 1 (M8502_CPU). The C128D's drive processor then follows as number 2.
// The tags matter as well, since construct_c128pal looks the parts up by them.
void construct_c128(MachineDescription& machine) {
    // Sixteen port address bits let the Z80 reach chips through I/O at full addresses, such as the
    // MMU's registers at 0xD500; with eight, only the low byte would tell ports apart.
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_Z80,
                                 .clock_hz = NTSC_CLOCK,
                                 .read_map = z80_readmem,
                                 .write_map = z80_writemem,
                                 .port_read_map = z80_readport,
                                 .port_write_map = z80_writeport,
                                 .port_address_bits = 16,
                                 .vblank_routine = c128_frame_interrupt,
                                 .periodic_routine = vic2_raster_irq,
                                 .periodic_rate = 15625,
                             });
    // Has no port maps, as this processor family reaches its chips through memory. The vblank and
    // raster routines are the same ones the Z80's entry names, so a change to either hook has to
    // be made in both entries.
    machine_add_cpu(machine, {
                                 .tag = "m8502",
                                 .cpu_type = CPU_M8502,
                                 .clock_hz = NTSC_CLOCK,
                                 .read_map = m8502_readmem,
                                 .write_map = m8502_writemem,
                                 .vblank_routine = c128_frame_interrupt,
                                 .periodic_routine = vic2_raster_irq,
                                 .periodic_rate = 15625,
                             });
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_c128;
    // Sets the screen size, the palette and the video hooks, so a value given to any of those
    // above this call would be overwritten.
    mdrv_c128_video(machine);
    machine_add_sound(machine, "custom", sid_ntsc);
    machine_add_sound(machine, "dac", tape_sound);
}

// Builds the whole NTSC machine first and then overrides what depends on the clock or the frame
// rate. Whatever is not named here, such as the vblank duration and the periodic rate, stays as
// construct_c128 set it.
void construct_c128pal(MachineDescription& machine) {
    construct_c128(machine);
    machine_find_cpu(machine, "main").clock_hz = PAL_CLOCK;
    machine_find_cpu(machine, "m8502").clock_hz = PAL_CLOCK;
    machine.frame_rate = 50;
    machine_find_sound(machine, "custom").interface = &sid_pal;
}

/// The C128D: the built-in drive's processor beside the computer's two.
constexpr auto construct_c128d = construct_with_drive<construct_c128, construct_cpu_c1571, 3000>;

// ---- Devices.

bool quickload_load_cbm_c64(ImageSlot& image, std::span<const u8> file) {
    // Only the first 64 KB of the region is handed over, so a program can't be loaded into the
    // second half of the fitted 128 KB or over the ROMs from 0x100000 up. The end pointers lie two
    // bytes apart, room for one 16-bit address each.
    return cbm_quickload(image, file, memory_region(REGION_CPU1).first(0x10000), {.end_pointers = {45, 47, 49}});
}

void c128_device_config(DeviceConfigBlock& config) {
    config.add(cartslot_specify({.count = 2,
                                 .extensions = "crt 80",
                                 .max_size = CBM_ROM_LONGEST_FILE,
                                 .init = device_init_cbm_rom,
                                 .load = device_load_cbm_rom,
                                 .unload = device_unload_cbm_rom}));
    config.add(cbm_drive_floppy_specify());
    config.add(cbm_quickload_specify(quickload_load_cbm_c64));
}

/// Its one floppy is the built-in drive's.
void c128d_device_config(DeviceConfigBlock& config) {
    // This configuration replaces c128_device_config and adds nothing to it, so the models that
    // use it have no cartridge slots.
    config.add(cbm_quickload_specify(quickload_load_cbm_c64));
    config.add(vc1541_floppy_specify());
}

// ---- Firmware.

constexpr RomModule C128_BASIC_LOW = rom_file("318018.04", BASIC, 0x4000, crc(0x9F9C355B)),
                    C128_BASIC_HIGH = rom_file("318019.04", BASIC + 0x4000, 0x4000, crc(0x6E2C91A7)),
                    C64_ROMS = rom_file("251913.01", C64_BASIC, 0x4000, crc(0x0010EC31)),
                    C128_KERNAL = rom_file("318020.05", EDITOR, 0x4000, crc(0xBA456B8E)),
                    CHARACTERS = rom_file("390059.01", C64_CHARGEN, 0x2000, crc(0x6AAAAFE6)),
                    BASIC_32K = rom_file("318022.02", BASIC, 0x8000, crc(0xAF1AE1E8)),
                    NATIONAL_CHARACTERS = rom_file("325167.01", C64_CHARGEN, 0x2000, crc(0xBAD36B88));

// No region of patterns for the VDC's bitmap mode: it draws each byte's eight dots straight from its RAM.
constexpr RomModule REGION = rom_region(REGION_CPU1, REGION_SIZE);
// No file is loaded here: the 8502's ROMs lie in the first processor's region too. It stands after
// the files in each list because a file goes into the region last opened before it.
constexpr RomModule M8502_REGION = rom_region(REGION_CPU2, 0x10000);

// Some files span several of the header's offsets. C64_ROMS fills 0x108000 to 0x10BFFF, so it also
// supplies C64_KERNAL at 0x10A000; C128_KERNAL fills 0x10C000 to 0x10FFFF, which takes in EDITOR,
// Z80_BIOS and KERNAL.
constexpr RomModule c128_roms[] = {REGION,      C128_BASIC_LOW, C128_BASIC_HIGH, C64_ROMS,
                                   C128_KERNAL, CHARACTERS,     M8502_REGION};
// The 32 KB file at C64_BASIC runs to 0x10FFFF and so does the work of both C64_ROMS and
// C128_KERNAL.
constexpr RomModule c128ger_roms[] = {REGION, BASIC_32K, rom_file("318077.01", C64_BASIC, 0x8000, crc(0xEB6E2C8F)),
                                      rom_file("315079.01", C64_CHARGEN, 0x2000, crc(0xFE5A2DB1)), M8502_REGION};
constexpr RomModule c128fra_roms[] = {REGION,
                                      C128_BASIC_LOW,
                                      C128_BASIC_HIGH,
                                      C64_ROMS,
                                      rom_file("french.bin", EDITOR, 0x4000, crc(0x2DF282B8)),
                                      NATIONAL_CHARACTERS,
                                      M8502_REGION};
constexpr RomModule c128ita_roms[] = {REGION,
                                      C128_BASIC_LOW,
                                      C128_BASIC_HIGH,
                                      C64_ROMS,
                                      rom_file("italian.bin", EDITOR, 0x4000, crc(0x74D6B084)),
                                      NATIONAL_CHARACTERS,
                                      M8502_REGION};
constexpr RomModule c128swe_roms[] = {REGION, BASIC_32K, rom_file("318034.01", C64_BASIC, 0x8000, crc(0xCB4E1719)),
                                      rom_file("325181.01", C64_CHARGEN, 0x2000, crc(0x7A70D9B8)), M8502_REGION};
// The first three files have the names, places and checksums of the shared constants, but are
// written out so that each can be marked as a bad dump.
constexpr RomModule c128nor_roms[] = {REGION,
                                      rom_file("318018.04", BASIC, 0x4000, bad_dump(0x9F9C355B)),
                                      rom_file("318019.04", BASIC + 0x4000, 0x4000, bad_dump(0x6E2C91A7)),
                                      rom_file("251913.01", C64_BASIC, 0x4000, bad_dump(0x0010EC31)),
                                      rom_file("nor.bin", EDITOR, 0x4000, bad_dump(0xA5406848)),
                                      rom_file("char.nor", C64_CHARGEN, 0x2000, bad_dump(0xBA95C625)),
                                      M8502_REGION};
// The last file belongs to the third processor's region, opened just before it. It fills 0x8000 to
// 0xFFFF, which includes the 6502's reset vector at 0xFFFC.
constexpr RomModule c128d_roms[] = {REGION,
                                    BASIC_32K,
                                    rom_file("318023.02", C64_BASIC, 0x8000, crc(0xEEDC120A)),
                                    CHARACTERS,
                                    M8502_REGION,
                                    rom_region(REGION_CPU3, 0x10000),
                                    rom_file("310654.03", 0x8000, 0x8000, crc(0x3889B8B8))};
constexpr RomModule c128dita_roms[] = {
    REGION,      BASIC_32K, C64_ROMS, rom_file("318079.01", EDITOR, 0x4000, crc(0x66673E8B)), NATIONAL_CHARACTERS,
    M8502_REGION};

// ---- Records.

const SystemDriver driver_c128 = {
    .source_file = "systems/c128",
    .name = "c128",
    .description = "Commodore 128 NTSC",
    .year = "1985",
    .maker = "Commodore Business Machines Co.",
    .machine_constructor = construct_c128,
    .input_port_list = c64::c128_ports,
    .init = c128_driver_init,
    .rom_list = c128_roms,
    .device_config_constructor = c128_device_config,
    .flags = GAME_COMPUTER,
};

// Takes every field not named here from driver_c128, and is itself the base of the other PAL
// models, directly or through the Italian one.
const SystemDriver driver_c128ger = driver_c128.with({
    .parent = &driver_c128,
    .name = "c128ger",
    .description = "Commodore 128 German (PAL)",
    .machine_constructor = construct_c128pal,
    .input_port_list = c64::c128ger_ports,
    .init = c128pal_driver_init,
    .rom_list = c128ger_roms,
});

// The parent comes along with the German record's fields, so it is still driver_c128 and not the
// German model.
const SystemDriver driver_c128fra = driver_c128ger.with({
    .name = "c128fra",
    .description = "Commodore 128 French (PAL)",
    .input_port_list = c64::c128fra_ports,
    .rom_list = c128fra_roms,
});

const SystemDriver driver_c128ita = driver_c128ger.with({
    .name = "c128ita",
    .description = "Commodore 128 Italian (PAL)",
    .input_port_list = c64::c128ita_ports,
    .rom_list = c128ita_roms,
});

const SystemDriver driver_c128swe = driver_c128ger.with({
    .name = "c128swe",
    .description = "Commodore 128 Swedish (PAL)",
    .input_port_list = c64::c128swe_ports,
    .rom_list = c128swe_roms,
});

// Keeps the Italian model's input ports. The flags replace the inherited value whole, so
// GAME_COMPUTER has to be repeated.
const SystemDriver driver_c128nor = driver_c128ita.with({
    .name = "c128nor",
    .description = "Commodore 128 Norwegian (PAL)",
    .rom_list = c128nor_roms,
    .flags = GAME_COMPUTER | GAME_NOT_WORKING,
});

// The built-in drive is joined to the serial bus by a driver init of its own.
const SystemDriver driver_c128d = driver_c128.with({
    .parent = &driver_c128,
    .name = "c128d",
    .description = "Commodore 128D NTSC",
    .machine_constructor = construct_c128d,
    .init = c128d_driver_init,
    .rom_list = c128d_roms,
    .device_config_constructor = c128d_device_config,
    .flags = GAME_COMPUTER | GAME_NOT_WORKING,
});

// The Italian C128D is built without the drive's processor and has no ROM for it: its drive takes a disk, which
// nothing reads, and its serial bus holds the drives that answer whole commands.
const SystemDriver driver_c128dita = driver_c128ita.with({
    .name = "c128dita",
    .description = "Commodore 128D Italian (PAL)",
    .rom_list = c128dita_roms,
    .device_config_constructor = c128d_device_config,
    .flags = GAME_COMPUTER | GAME_NOT_WORKING,
});

// A model's list agrees with its flags: these five lack GAME_NOT_WORKING, and the three below
// carry it.
constexpr const SystemDriver* runnable[] = {&driver_c128, &driver_c128ger, &driver_c128fra, &driver_c128ita,
                                            &driver_c128swe};
constexpr const SystemDriver* identification_only[] = {&driver_c128nor, &driver_c128d, &driver_c128dita};

} // namespace
} // namespace c128

// A const object at namespace scope is private to its file unless declared extern. With constinit
// the record is ready before any run-time initialisation, as it needs only the drivers' addresses.
extern constinit const Family c128_family = {.runnable = c128::runnable,
                                             .identification_only = c128::identification_only};
