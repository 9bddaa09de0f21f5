// The C16 family: the C16/116/232/264 and its Hungarian model, the Plus 4, the C364 prototype with its speech ROM,
// and the models with a drive that runs its own processor.
#include "chips/disk/cbm_drive.h"
#include "chips/disk/vc1541.h"
#include "chips/sound/dac.h"
#include "chips/sound/sid6581.h"
#include "core/machine_description.h"
#include "cpu/m6502/m6502.h"
#include "media/cartslot.h"
#include "media/cbm_tape.h"
#include "media/formats/cbm_files.h"
#include "systems/c16/c16.h"
#include "systems/families.h"

namespace c16 {
namespace {

// ---- Hardware.

constexpr DacInterface tape_sound = {.mixing_levels = {25}};

// The SID card counts at the TED's timer clock.
constexpr Sid6581Interface sid_pal = {.chips = {{.mixing_level = 50, .type = MOS8580}}, .clock = 886'723};
// construct_plus4 puts this in place of sid_pal, and the C364 gets it through that constructor.
constexpr Sid6581Interface sid_ntsc = {.chips = {{.mixing_level = 50, .type = MOS8580}}, .clock = 894'886};

// The other constructors all start from this one and then change slots that they look up by tag,
// so the tags "main" and "sid" have to stay as they are spelled here. At 1'400'000 cycles a second
// and 50 frames, the processor gets 28'000 cycles a frame.
void construct_c16(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_M7501,
                                 .clock_hz = 1'400'000,
                                 .read_map = c16_readmem,
                                 .write_map = c16_writemem,
                                 .vblank_routine = c16_frame_interrupt,
                                 .periodic_routine = ted7360_raster_interrupt,
                                 .periodic_rate = 15625,
                             });
    machine.frame_rate = 50;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_c16;
    mdrv_ted7360(machine);
    // This adds the slot tagged "ted7360" that mdrv_ted7360_ntsc_sound looks up later, so it has
    // to run before that call.
    mdrv_ted7360_sound(machine);
    machine_add_sound(machine, "sid", sid_pal);
    // The cassette's sound callback writes to DAC number 0, which is this slot's one channel.
    machine_add_sound(machine, "dac", tape_sound);
}

// construct_c16 has to run first, because the lookups below need the slots it adds. What isn't
// reassigned stays the C16's: the interrupt routines, the periodic rate, the vertical blank's
// length and the reset routine.
void construct_plus4(MachineDescription& machine) {
    construct_c16(machine);
    CpuSlot& cpu = machine_find_cpu(machine, "main");
    cpu.clock_hz = 1'200'000;
    cpu.read_map = plus4_readmem;
    cpu.write_map = plus4_writemem;
    machine.frame_rate = 60;
    mdrv_ted7360_ntsc_sound(machine);
    // The slot keeps a pointer to the interface, so sid_ntsc must outlive the machine, as a
    // constant at namespace scope does.
    machine_find_sound(machine, "sid").interface = &sid_ntsc;
}

// The C364's maps are the Plus 4's with one range more, 0xFD20 to 0xFD2F for the speech chip;
// clock, frame rate and sound stay those of construct_plus4.
void construct_c364(MachineDescription& machine) {
    construct_plus4(machine);
    CpuSlot& cpu = machine_find_cpu(machine, "main");
    cpu.read_map = c364_readmem;
    cpu.write_map = c364_writemem;
}

// With a drive that runs its own processor, taking turns with it as often as its port or the serial bus needs.
constexpr auto construct_c16c = construct_with_drive<construct_c16, construct_cpu_c1551, 100>;
constexpr auto construct_c16v = construct_with_drive<construct_c16, construct_cpu_vc1541, 5000>;
constexpr auto construct_plus4c = construct_with_drive<construct_plus4, construct_cpu_c1551, 1000>;
constexpr auto construct_plus4v = construct_with_drive<construct_plus4, construct_cpu_vc1541, 5000>;

// ---- Devices.

bool quickload_load_cbm_c16(ImageSlot& image, std::span<const u8> file) {
    // The region goes on past the 64 KB of RAM with the ROM slots from 0x10000 up, so the span is
    // cut there to keep a loaded file out of them. The end pointers are decimal addresses, 0x2D,
    // 0x2F and 0x31, two bytes apart.
    return cbm_quickload(image, file, c16_memory().first(0x10000), {.end_pointers = {45, 47, 49}});
}

// The cartridge, quickload and tape entries are repeated in drive_device_config, so a change to
// one of them here belongs there as well.
void c16_device_config(DeviceConfigBlock& config) {
    config.add(cartslot_specify({.count = 2,
                                 .extensions = "bin rom",
                                 .max_size = LONGEST_CARTRIDGE_FILE,
                                 .load = device_load_c16_rom,
                                 .unload = device_unload_c16_rom}));
    config.add(cbm_drive_floppy_specify());
    config.add(cbm_quickload_specify(quickload_load_cbm_c16));
    config.add(cbm_tape_specify());
}

/// The drive's one floppy takes the place of the simulated drives'.
void drive_device_config(DeviceConfigBlock& config) {
    config.add(cartslot_specify({.count = 2,
                                 .extensions = "bin rom",
                                 .max_size = LONGEST_CARTRIDGE_FILE,
                                 .load = device_load_c16_rom,
                                 .unload = device_unload_c16_rom}));
    config.add(cbm_quickload_specify(quickload_load_cbm_c16));
    config.add(cbm_tape_specify());
    // All four models with a drive processor use this entry, the C1551's as well as the VC1541's.
    config.add(vc1541_floppy_specify());
}

// ---- Firmware.

constexpr u32 REGION_SIZE = 0x40000;

struct Rom {
    const char* name;
    u32 checksum;
};

constexpr Rom BASIC = {"318006.01", 0x74EAAE87}, FUNCTION_LOW = {"317053.01", 0x4FD1D8CB},
              FUNCTION_HIGH = {"317054.01", 0x109DE2FC};

// The region's first 64 KB is RAM and the ROM slots follow, 0x8000 bytes each. BASIC and the
// KERNAL fill the two halves of slot 0, which every reset selects. The processor's reset vector at
// 0xFFFC is then read from 0x17FFC, inside the KERNAL's file, so a KERNAL has to load at 0x14000.
constexpr auto c16_roms(Rom kernal) {
    return std::array{rom_region(REGION_CPU1, REGION_SIZE), rom_file(BASIC.name, 0x10000, 0x4000, crc(BASIC.checksum)),
                      rom_file(kernal.name, 0x14000, 0x4000, crc(kernal.checksum))};
}

// The function ROMs fill slot 1. A write to 0xFDD5, for example, has offset 5, which gives low
// slot 1 and high slot 1, and so shows 0x18000 at 0x8000 and 0x1C000 at 0xC000.
constexpr auto plus4_roms(Rom kernal) {
    return std::array{rom_region(REGION_CPU1, REGION_SIZE), rom_file(BASIC.name, 0x10000, 0x4000, crc(BASIC.checksum)),
                      rom_file(kernal.name, 0x14000, 0x4000, crc(kernal.checksum)),
                      rom_file(FUNCTION_LOW.name, 0x18000, 0x4000, crc(FUNCTION_LOW.checksum)),
                      rom_file(FUNCTION_HIGH.name, 0x1C000, 0x4000, crc(FUNCTION_HIGH.checksum))};
}

constexpr Rom C16_KERNAL = {"318004.05", 0x71C07BD4}, PLUS4_KERNAL = {"318005.05", 0x70295038};

constexpr auto c16_rom_list = c16_roms(C16_KERNAL);
constexpr auto c16hun_roms = c16_roms({"hungary.bin", 0x775F60C5});
constexpr auto plus4_rom_list = plus4_roms(PLUS4_KERNAL);
// The speech ROM has no region entry of its own and so joins REGION_CPU1, the one opened before
// it. Its offset is the low half of slot 3: 0x10000 + 3 * 0x8000 = 0x28000.
constexpr auto c364_roms = join(plus4_roms({"kern364p.bin", 0x84FD4F7A}),
                                std::array{rom_file("spk3cc4.bin", 0x28000, 0x4000, crc(0x5227C2EE))});

// The drives' own firmware.
constexpr auto c1551_roms =
    std::array{rom_region(REGION_CPU2, 0x10000), rom_file("318008.01", 0xC000, 0x4000, crc(0x6D16D024))};
// Two files of 8 KB cover 0xC000 to 0xFFFF, the range that the C1551's single file of 16 KB fills.
constexpr auto vc1541_roms =
    std::array{rom_region(REGION_CPU2, 0x10000), rom_file("325302.01", 0xC000, 0x2000, crc(0x29AE9752)),
               rom_file("901229.05", 0xE000, 0x2000, crc(0x361C9F37))};

// The order of the join matters: each file goes to the region entry before it, so the drive's list
// must open REGION_CPU2 ahead of its firmware.
constexpr auto c16c_roms = join(c16_rom_list, c1551_roms);
constexpr auto c16v_roms = join(c16_rom_list, vc1541_roms);
constexpr auto plus4c_roms = join(plus4_rom_list, c1551_roms);
constexpr auto plus4v_roms = join(plus4_rom_list, vc1541_roms);

// ---- Records.

const SystemDriver driver_c16 = {
    .source_file = "systems/c16",
    .name = "c16",
    .description = "Commodore 16/116/232/264 (PAL)",
    .year = "1984",
    .maker = "Commodore Business Machines Co.",
    .machine_constructor = construct_c16,
    .input_port_list = c16_ports,
    .init = c16_driver_init,
    .rom_list = c16_rom_list,
    .device_config_constructor = c16_device_config,
    .flags = GAME_COMPUTER,
};

// Fields not named in with() keep driver_c16's values, here the constructor, ports, init, devices
// and flags.
const SystemDriver driver_c16hun = driver_c16.with({
    .parent = &driver_c16,
    .name = "c16hun",
    .description = "Commodore 16 Novotrade (PAL, Hungarian Character Set)",
    .rom_list = c16hun_roms,
});

// The C1551 runs its own processor behind device 8's port.
const SystemDriver driver_c16c = driver_c16.with({
    .parent = &driver_c16,
    .name = "c16c",
    .description = "Commodore 16/116/232/264 (PAL), 1551",
    .machine_constructor = construct_c16c,
    .input_port_list = c16c_ports,
    .rom_list = c16c_roms,
    .device_config_constructor = drive_device_config,
    .flags = GAME_COMPUTER | GAME_NOT_WORKING,
});

// The init and reset routines are shared and read the NTSC and PLUS4_LAYOUT bits from the machine
// port, so the port list has to agree with the constructor: the constructor alone changes neither
// the TED's timing nor the RAM size.
const SystemDriver driver_plus4 = driver_c16.with({
    .parent = &driver_c16,
    .name = "plus4",
    .description = "Commodore +4 (NTSC)",
    .machine_constructor = construct_plus4,
    .input_port_list = plus4_ports,
    .rom_list = plus4_rom_list,
});

// The parent comes along from driver_plus4, so it is driver_c16 and not driver_plus4. driver_c16c
// must be defined above, since its flags are read here.
const SystemDriver driver_plus4c = driver_plus4.with({
    .name = "plus4c",
    .description = "Commodore +4 (NTSC), 1551",
    .machine_constructor = construct_plus4c,
    .input_port_list = plus4c_ports,
    .rom_list = plus4c_roms,
    .device_config_constructor = drive_device_config,
    .flags = driver_c16c.flags,
});

const SystemDriver driver_c364 = driver_plus4.with({
    .name = "c364",
    .description = "Commodore 364 (Prototype)",
    .machine_constructor = construct_c364,
    .rom_list = c364_roms,
    .flags = GAME_COMPUTER | GAME_IMPERFECT_SOUND,
});

// The VC1541 runs its own processor, but nothing joins it to the serial port, so its floppy is out of the
// computer's reach.
const SystemDriver driver_c16v = driver_c16c.with({
    .name = "c16v",
    .description = "Commodore 16/116/232/264 (PAL), VC1541",
    .machine_constructor = construct_c16v,
    .input_port_list = c16v_ports,
    .rom_list = c16v_roms,
});

// The device list and the GAME_NOT_WORKING flag come from driver_plus4c.
const SystemDriver driver_plus4v = driver_plus4c.with({
    .name = "plus4v",
    .description = "Commodore +4 (NTSC), VC1541",
    .machine_constructor = construct_plus4v,
    .input_port_list = plus4v_ports,
    .rom_list = plus4v_roms,
});

// The records are local to this file and are reached from outside through the family's two lists,
// so a new model has to be entered in one of them.
constexpr const SystemDriver* runnable[] = {&driver_c16,   &driver_c16hun, &driver_c16c,
                                            &driver_plus4, &driver_plus4c, &driver_c364};
constexpr const SystemDriver* identification_only[] = {&driver_c16v, &driver_plus4v};

} // namespace
} // namespace c16

// A const at namespace scope is local to its file unless declared extern. constinit makes the
// build fail if the lists can't be set up at compile time; that covers the pointers, not the
// records they point to, which are plain const.
extern constinit const Family c16_family = {.runnable = c16::runnable, .identification_only = c16::identification_only};
