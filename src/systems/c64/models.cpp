// The C64 family: the NTSC and PAL C64, the Max (Ultimax), the CBM 4064, the Swedish model, the games system and
// the portable SX64 with its relatives.
#include "chips/disk/cbm_drive.h"
#include "chips/disk/vc1541.h"
#include "chips/sound/dac.h"
#include "chips/sound/sid6581.h"
#include "chips/video/vic2.h"
#include "media/cartslot.h"
#include "media/cbm_tape.h"
#include "media/formats/cbm_files.h"
#include "systems/c64/machine.h"
#include "systems/families.h"
#include "video/palette.h"

namespace c64 {
namespace {

// ---- Hardware.

constexpr DacInterface tape_sound = {.mixing_levels = {25}};

// In hertz. Each clock goes both to a model's main processor and to its SID interface below, so a
// change here moves the two together.
constexpr int NTSC_CLOCK = 1'022'500, PAL_CLOCK = 985'000, ULTIMAX_CLOCK = 1'000'000;

// The three interfaces differ in clock alone. They sit at namespace scope because the constructors
// for PAL and Ultimax store the address of one in the machine description, so it has to outlive
// the call.
constexpr Sid6581Interface sid_ntsc = {
    .chips = {{.mixing_level = 50}}, .clock = NTSC_CLOCK, .potentiometer = c64_paddle_read};
constexpr Sid6581Interface sid_pal = {
    .chips = {{.mixing_level = 50}}, .clock = PAL_CLOCK, .potentiometer = c64_paddle_read};
constexpr Sid6581Interface sid_ultimax = {
    .chips = {{.mixing_level = 50}}, .clock = ULTIMAX_CLOCK, .potentiometer = c64_paddle_read};

// The base that every other constructor here starts from, directly or through construct_c64pal.
// The later ones find its parts by the tags "main", "custom" and "dac", so renaming a tag here
// means renaming it in those lookups too.
void construct_c64(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_M6510,
                                 .clock_hz = NTSC_CLOCK,
                                 .read_map = c64_readmem,
                                 .write_map = c64_writemem,
                                 .vblank_routine = c64_frame_interrupt,
                                 .periodic_routine = vic2_raster_irq,
                                 .periodic_rate = 15625,
                             });
    // construct_c64pal replaces this rate but leaves the vblank duration and the periodic rate as
    // set here.
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_c64;
    mdrv_vic2(machine);
    machine_add_sound(machine, "custom", sid_ntsc);
    machine_add_sound(machine, "dac", tape_sound);
}

// Frame rate, video and the tape's DAC stay as construct_c64 left them; the clock, both memory
// maps, the init routine and the SID's interface are replaced.
void construct_ultimax(MachineDescription& machine) {
    construct_c64(machine);
    // A reference, so that the assignments below change the slot inside the machine and not a
    // copy.
    CpuSlot& cpu = machine_find_cpu(machine, "main");
    cpu.clock_hz = ULTIMAX_CLOCK;
    cpu.read_map = ultimax_readmem;
    cpu.write_map = ultimax_writemem;
    machine.machine_init = machine_init_ultimax;
    machine_find_sound(machine, "custom").interface = &sid_ultimax;
}

/// A green screen: each colour keeps only its green.
void palette_init_pet64(std::span<u16>, std::span<const u8>) {
    // The source entries hold green in bits 8 to 15: 0x123456 gives 0x34, set as (0, 0x34, 0). A
    // colour without green comes out black. Both parameters go unused, since the table is read
    // directly.
    for (int i = 0; i < 16; ++i) palette_set_color(i, 0, (vic2_palette[i] >> 8) & 0xFF, 0);
}

void construct_pet64(MachineDescription& machine) {
    construct_c64(machine);
    machine.palette_init = palette_init_pet64;
}

// The clock has to change in two places, the processor and the SID, or the pitch would no longer
// fit the program's timing.
void construct_c64pal(MachineDescription& machine) {
    construct_c64(machine);
    machine_find_cpu(machine, "main").clock_hz = PAL_CLOCK;
    machine.frame_rate = 50;
    machine.machine_init = machine_init_c64pal;
    machine_find_sound(machine, "custom").interface = &sid_pal;
}

void construct_c64gs(MachineDescription& machine) {
    construct_c64pal(machine);
    // Has to follow construct_c64pal, which sets an init routine of its own.
    machine.machine_init = machine_init_c64gs;
    // The DAC carries the tape's sound, and c64gs_device_config offers no tape. It can be removed
    // only after the base constructor has added it.
    machine_remove_sound(machine, "dac");
}

/// The portables: the drive's processor beside the C64's, the two taking turns often enough for the serial bus's
/// handshakes.
void construct_sx64(MachineDescription& machine) {
    construct_c64pal(machine);
    // Comes after the base constructor, which adds the main processor first; the drive's is then
    // the second, in line with SX64_DRIVE_CPU being 1.
    construct_cpu_vc1541(machine);
    machine.machine_init = machine_init_sx64;
    machine_remove_sound(machine, "dac");
    // At 50 frames a second this makes 150,000 slices a second, or between six and seven main
    // clocks in each.
    machine.slices_per_frame = 3000;
}

// ---- Devices.

bool quickload_load_cbm_c64(ImageSlot& image, std::span<const u8> file) {
    // Only the first 64K of the region is handed over. The ROM images start at 0x10000, so a
    // program cannot be loaded over them. The region must be at least this long, which the
    // Ultimax's meets exactly.
    return cbm_quickload(image, file, memory_region(REGION_CPU1).first(0x10000), {.end_pointers = {45, 47, 49}});
}

// Two slots, handled alike on all the models; only the accepted extensions and the flags vary.
DeviceDescriptor cartridges(const char* extensions, u32 flags = 0) {
    return cartslot_specify({.count = 2,
                             .extensions = extensions,
                             .flags = flags,
                             .max_size = CBM_ROM_LONGEST_FILE,
                             .init = device_init_cbm_rom,
                             .load = device_load_cbm_rom,
                             .unload = device_unload_cbm_rom});
}

// The machine's quickload places a program at once, at the start, where the firmware then clears memory and sets
// BASIC up over it; here a program comes two seconds on, once the firmware has done so.
constexpr double QUICKLOAD_DELAY = 2;

void c64_device_config(DeviceConfigBlock& config) {
    config.add(cartridges("crt 80"));
    config.add(cbm_drive_floppy_specify());
    config.add(cbm_quickload_specify(quickload_load_cbm_c64, QUICKLOAD_DELAY));
    config.add(cbm_tape_specify());
}

/// The portables have no tape, and their one floppy is the built-in drive's.
void sx64_device_config(DeviceConfigBlock& config) {
    config.add(cartridges("crt 80"));
    config.add(cbm_quickload_specify(quickload_load_cbm_c64, QUICKLOAD_DELAY));
    config.add(vc1541_floppy_specify());
}

// A cartridge is compulsory here because max_roms names no firmware file: without one there would
// be no program to start.
void ultimax_device_config(DeviceConfigBlock& config) {
    config.add(cartridges("crt e0 f0", DEVICE_MUST_BE_LOADED));
    config.add(cbm_quickload_specify(quickload_load_cbm_c64, QUICKLOAD_DELAY));
    config.add(cbm_tape_specify());
}

void c64gs_device_config(DeviceConfigBlock& config) { config.add(cartridges("crt 80")); }

// ---- Firmware.

constexpr u32 REGION_SIZE = 0x19400;

// Only what varies between models: a file's place and length come from its position in the call to
// roms.
struct Rom {
    const char* name;
    u32 checksum;
};

constexpr Rom BASIC = {"901226.01", 0xF833D117}, CHARGEN = {"901225.01", 0xEC4272EE};

// The files lie end to end: 0x10000 to 0x11FFF, 0x12000 to 0x13FFF and 0x14000 to 0x14FFF. The
// region runs on to 0x19400, and no file fills that last part.
constexpr auto roms(Rom basic, Rom kernal, Rom chargen) {
    return std::array{rom_region(REGION_CPU1, REGION_SIZE), rom_file(basic.name, 0x10000, 0x2000, crc(basic.checksum)),
                      rom_file(kernal.name, 0x12000, 0x2000, crc(kernal.checksum)),
                      rom_file(chargen.name, 0x14000, 0x1000, crc(chargen.checksum))};
}

constexpr auto c64_roms = roms(BASIC, {"901227.03", 0xDBE3E7C7}, CHARGEN);
constexpr auto cbm4064_roms = roms(BASIC, {"901246.01", 0x789C8CC5}, CHARGEN);
constexpr auto vic64s_roms = roms(BASIC, {"kernel.swe", 0xF10C2C25}, {"charswe.bin", 0xBEE9B3FD});
// Written out because one 0x4000 file covers the space of both BASIC and kernal, 0x10000 to
// 0x13FFF. The character set keeps its usual place.
constexpr auto c64gs_roms =
    std::array{rom_region(REGION_CPU1, REGION_SIZE), rom_file("390852.01", 0x10000, 0x4000, crc(0xB0A9C2DA)),
               rom_file(CHARGEN.name, 0x14000, 0x1000, crc(CHARGEN.checksum))};
// The portables' drive, in its processor's region.
constexpr RomModule DRIVE_REGION = rom_region(REGION_CPU2, 0x10000),
                    DRIVE_LOW = rom_file("325302.01", 0xC000, 0x2000, crc(0x29AE9752)),
                    DRIVE_HIGH = rom_file("901229.05", 0xE000, 0x2000, crc(0x361C9F37));

// Appends the drive's region and its two files. A list of four from roms becomes seven, with the
// new entries at 4, 5 and 6.
template <std::size_t N> constexpr auto with_drive(const std::array<RomModule, N>& computer) {
    std::array<RomModule, N + 3> all{};
    std::ranges::copy(computer, all.begin());
    // The region goes ahead of its files, as in the computer's own list. The two files fill 0xC000
    // to 0xFFFF, the top of that region.
    all[N] = DRIVE_REGION, all[N + 1] = DRIVE_LOW, all[N + 2] = DRIVE_HIGH;
    return all;
}

constexpr auto sx64_roms = with_drive(roms(BASIC, {"251104.04", 0x2C5965D4}, CHARGEN));
constexpr auto vip64_roms = with_drive(roms(BASIC, {"kernelsx.swe", 0x7858D3D7}, {"charswe.bin", 0xBEE9B3FD}));
constexpr auto dx64_roms = with_drive(std::array{rom_region(REGION_CPU1, REGION_SIZE),
                                                 rom_file(BASIC.name, 0x10000, 0x2000, crc(BASIC.checksum)),
                                                 rom_file("dx64kern.bin", 0x12000, 0x2000, crc(0x58065128))});
// A region with no files. It must not be made shorter, as the quickload takes its first 0x10000
// bytes.
constexpr RomModule max_roms[] = {rom_region(REGION_CPU1, 0x10000)};

// ---- Records.

const SystemDriver driver_c64 = {
    .source_file = "systems/c64",
    .name = "c64",
    .description = "Commodore 64 (NTSC)",
    .year = "1982",
    .maker = "Commodore Business Machines Co.",
    .machine_constructor = construct_c64,
    .input_port_list = c64_ports,
    .init = c64_driver_init,
    .rom_list = c64_roms,
    .device_config_constructor = c64_device_config,
    .flags = GAME_COMPUTER,
};

// Fields not named here, such as the year and the maker, come from driver_c64. A record has to
// stand below the one it is built from, since objects in a file are initialised in order of
// definition.
const SystemDriver driver_max = driver_c64.with({
    .name = "max",
    .description = "Commodore Max (Ultimax/VC10)",
    .machine_constructor = construct_ultimax,
    .input_port_list = ultimax_ports,
    .init = ultimax_driver_init,
    .rom_list = max_roms,
    .device_config_constructor = ultimax_device_config,
});

const SystemDriver driver_cbm4064 = driver_c64.with({
    .parent = &driver_c64,
    .name = "cbm4064",
    .description = "CBM4064/PET64/Educator64 (NTSC)",
    .machine_constructor = construct_pet64,
    .rom_list = cbm4064_roms,
});

const SystemDriver driver_c64pal = driver_c64.with({
    .parent = &driver_c64,
    .name = "c64pal",
    .description = "Commodore 64/VC64/VIC64 (PAL)",
    .machine_constructor = construct_c64pal,
});

const SystemDriver driver_vic64s = driver_c64pal.with({
    .name = "vic64s",
    .description = "Commodore 64 Swedish (PAL)",
    .input_port_list = swedish_ports,
    .rom_list = vic64s_roms,
});

// The flags are written out as 0 because driver_c64pal carries GAME_COMPUTER.
const SystemDriver driver_c64gs = driver_c64pal.with({
    .name = "c64gs",
    .description = "C64GS (PAL)",
    .year = "1987",
    .machine_constructor = construct_c64gs,
    .input_port_list = c64gs_ports,
    .init = c64gs_driver_init,
    .rom_list = c64gs_roms,
    .device_config_constructor = c64gs_device_config,
    .flags = 0,
});

// The portables have a drive with its own processor built in.
const SystemDriver driver_sx64 = driver_c64pal.with({
    .name = "sx64",
    .description = "SX64 (PAL)",
    .year = "1983",
    .machine_constructor = construct_sx64,
    .input_port_list = sx64_ports,
    .init = sx64_driver_init,
    .rom_list = sx64_roms,
    .device_config_constructor = sx64_device_config,
    .flags = GAME_COMPUTER | GAME_NOT_WORKING,
});

// The constructor, the init routine, the devices and GAME_NOT_WORKING come from driver_sx64.
const SystemDriver driver_vip64 = driver_sx64.with({
    .name = "vip64",
    .description = "VIP64 (SX64 PAL), Swedish Expansion Kit",
    .input_port_list = vip64_ports,
    .rom_list = vip64_roms,
});

const SystemDriver driver_dx64 = driver_sx64.with({
    .name = "dx64",
    .description = "DX64 (Prototype, PAL)",
    .year = "198?",
    .rom_list = dx64_roms,
});

// The records are private to this file, so a new one is reached from outside only once it is added
// to one of these two lists.
constexpr const SystemDriver* runnable[] = {&driver_max,    &driver_c64,    &driver_cbm4064,
                                            &driver_c64pal, &driver_vic64s, &driver_c64gs};
// The three built on driver_sx64, which share its GAME_NOT_WORKING flag.
constexpr const SystemDriver* identification_only[] = {&driver_sx64, &driver_vip64, &driver_dx64};

} // namespace
} // namespace c64

// A const object is local to its file by default, hence the extern. It holds only addresses of the
// lists, so constinit can have it ready before any start-up code runs.
extern constinit const Family c64_family = {.runnable = c64::runnable, .identification_only = c64::identification_only};
