// The VIC-20 family: the NTSC VIC-20 and the Japanese VIC-1001, the PAL VC-20 and its Swedish kit, the VIC-20 with
// an IEEE-488 interface, and two models with a drive that runs its own processor.
#include "chips/disk/cbm_drive.h"
#include "chips/disk/vc1541.h"
#include "chips/sound/dac.h"
#include "core/machine_description.h"
#include "cpu/m6502/m6502.h"
#include "media/cartslot.h"
#include "media/cbm_tape.h"
#include "media/formats/cbm_files.h"
#include "systems/families.h"
#include "systems/vic20/vic20.h"

namespace vic20 {
namespace {

// ---- Hardware.

constexpr int NTSC_CLOCK = 1'022'727, PAL_CLOCK = 1'108'404;

// The channel that the cassette's sound callback writes to.
constexpr DacInterface tape_sound = {.mixing_levels = {25}};

// The base of the family: the other constructors run this one first and then change what differs.
// The frame routine samples the keyboard, RESTORE and the tape keys, so a key press is seen within
// one frame.
void construct_vic20(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_M6502,
                                 .clock_hz = NTSC_CLOCK,
                                 .read_map = vic20_readmem,
                                 .write_map = vic20_writemem,
                                 .vblank_routine = vc20_frame_interrupt,
                                 .periodic_routine = vic656x_raster_interrupt,
                                 .periodic_rate = 15625,
                             });
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    // Reads the RAM and drive settings, sets the write banks to match and resets the VIAs.
    machine.machine_init = machine_init_vc20;
    mdrv_vic6560(machine, false);
    mdrv_vic6560_sound(machine);
    machine_add_sound(machine, "dac", tape_sound);
}

// The base must run first, or its NTSC values would overwrite these. Clock and frame rate change
// together: 1,108,404 / 50 is about 22,168 cycles a frame, against 1,022,727 / 60, about 17,045,
// for NTSC.
void construct_vc20(MachineDescription& machine) {
    construct_vic20(machine);
    // Found by its tag, which has to match the one given in construct_vic20.
    machine_find_cpu(machine, "main").clock_hz = PAL_CLOCK;
    machine.frame_rate = 50;
    mdrv_vic6560(machine, true);
    mdrv_vic6561_sound(machine);
}

// Changes nothing but the memory maps, which put the interface's two VIAs at 0x9800 and 0x9810.
// Their callbacks are set up in vic20ieee_driver_init, so the two belong together.
void construct_vic20i(MachineDescription& machine) {
    construct_vic20(machine);
    CpuSlot& cpu = machine_find_cpu(machine, "main");
    cpu.read_map = ieee_readmem;
    cpu.write_map = ieee_writemem;
}

// With a drive that runs its own processor.
constexpr auto construct_vic20v = construct_with_drive<construct_vic20, construct_cpu_vc1540, 3000>;
// The drive's processor has to come second, after "main": the driver's init configures it as
// processor 1, and its firmware loads into REGION_CPU2.
constexpr auto construct_vc20v = construct_with_drive<construct_vc20, construct_cpu_vc1541, 3000>;

// ---- Devices.

bool quickload_load_cbm_vc20(ImageSlot& image, std::span<const u8> file) {
    // The program goes straight into the 64 KB of the computer's region, not through the write
    // map. The pointers at 45, 47 and 49 are two bytes apart, room for one 16-bit address each.
    return cbm_quickload(image, file, vc20_memory(), {.end_pointers = {45, 47, 49}});
}

// The machine's quickload places a program at once, at the start, where the firmware then clears memory and sets
// BASIC up over it; here a program comes two seconds on, once the firmware has done so.
constexpr double QUICKLOAD_DELAY = 2;

void vc20_device_config(DeviceConfigBlock& config) {
    // The init of the first slot clears the board and fills memory as at power on, and the load
    // then copies the cartridge over it. The driver's init asks for the same fill again, but
    // board.prepared turns that into nothing, so the cartridge survives. The size limit follows
    // the extension: "a0" leaves 0x10000 - 0xA000 = 0x6000 bytes, "20" leaves 0xE000.
    config.add(cartslot_specify({.count = 2,
                                 .extensions = "a0 20 40 60 rom bin",
                                 .max_size_for = vc20_longest_cartridge,
                                 .init = device_init_vc20_rom,
                                 .load = device_load_vc20_rom}));
    config.add(cbm_drive_floppy_specify());
    config.add(cbm_quickload_specify(quickload_load_cbm_vc20, QUICKLOAD_DELAY));
    config.add(cbm_tape_specify());
}

/// The drive's one floppy takes the place of the simulated drives'.
void vc20v_device_config(DeviceConfigBlock& config) {
    // The slots are the same as on the other models, and needed even with no cartridge in them, as
    // their init is what resets the board for a run.
    config.add(cartslot_specify({.count = 2,
                                 .extensions = "a0 20 40 60 rom bin",
                                 .max_size_for = vc20_longest_cartridge,
                                 .init = device_init_vc20_rom,
                                 .load = device_load_vc20_rom}));
    config.add(cbm_quickload_specify(quickload_load_cbm_vc20, QUICKLOAD_DELAY));
    config.add(cbm_tape_specify());
    config.add(vc1541_floppy_specify());
}

// ---- Firmware.

constexpr RomModule vic20_roms[] = {
    rom_region(REGION_CPU1, 0x10000),
    rom_file("901460.03", 0x8000, 0x1000, crc(0x83E032A6)),
    rom_file("901486.01", 0xC000, 0x2000, crc(0xDB4C43C1)),
    rom_file("901486.06", 0xE000, 0x2000, crc(0xE5E7C174)),
};

// The 64 KB region is the computer's whole address space, so the gaps between the files serve as
// RAM, colour RAM and cartridge space. Characters lie at 0x8000, BASIC at 0xC000 and the KERNAL at
// 0xE000; the Japanese model has its own characters and KERNAL, and shares BASIC with the rest of
// the family.
constexpr RomModule vic1001_roms[] = {
    rom_region(REGION_CPU1, 0x10000),
    rom_file("901460.02", 0x8000, 0x1000, crc(0xFCFD8A4B)),
    rom_file("901486.01", 0xC000, 0x2000, crc(0xDB4C43C1)),
    rom_file("901486.02", 0xE000, 0x2000, crc(0x336900D7)),
};

// Its own characters and KERNAL, with the common BASIC.
constexpr RomModule vic20swe_roms[] = {
    rom_region(REGION_CPU1, 0x10000),
    rom_file("nec22101.207", 0x8000, 0x1000, crc(0xD808551D)),
    rom_file("901486.01", 0xC000, 0x2000, crc(0xDB4C43C1)),
    rom_file("nec22081.206", 0xE000, 0x2000, crc(0xB2A60662)),
};

// Differs from the NTSC set in the KERNAL alone.
constexpr RomModule vc20_roms[] = {
    rom_region(REGION_CPU1, 0x10000),
    rom_file("901460.03", 0x8000, 0x1000, crc(0x83E032A6)),
    rom_file("901486.01", 0xC000, 0x2000, crc(0xDB4C43C1)),
    rom_file("901486.07", 0xE000, 0x2000, crc(0x4BE07CB4)),
};

// The NTSC set and the interface's 2 KB at 0xB000. The SYS45065 in the model's description is
// 0xB009, nine bytes into this ROM. The power-on fill stops at 0xB000 to leave it intact.
constexpr RomModule vic20i_roms[] = {
    rom_region(REGION_CPU1, 0x10000),
    rom_file("901460.03", 0x8000, 0x1000, crc(0x83E032A6)),
    rom_file("901486.01", 0xC000, 0x2000, crc(0xDB4C43C1)),
    rom_file("901486.06", 0xE000, 0x2000, crc(0xE5E7C174)),
    rom_file("325329.04", 0xB000, 0x0800, crc(0xD37B6335)),
};

// The second region is the drive's address space, with 16 KB of firmware at its top.
constexpr RomModule vic20v_roms[] = {
    rom_region(REGION_CPU1, 0x10000),
    rom_file("901460.03", 0x8000, 0x1000, crc(0x83E032A6)),
    rom_file("901486.01", 0xC000, 0x2000, crc(0xDB4C43C1)),
    rom_file("901486.06", 0xE000, 0x2000, crc(0xE5E7C174)),
    rom_region(REGION_CPU2, 0x10000),
    rom_file("325302.01", 0xC000, 0x2000, crc(0x29AE9752)),
    rom_file("325303.01", 0xE000, 0x2000, crc(0x10B39158)),
};

// The PAL computer's set; the drive shares the lower half of its firmware with the VC1540 and
// differs in the upper.
constexpr RomModule vc20v_roms[] = {
    rom_region(REGION_CPU1, 0x10000),
    rom_file("901460.03", 0x8000, 0x1000, crc(0x83E032A6)),
    rom_file("901486.01", 0xC000, 0x2000, crc(0xDB4C43C1)),
    rom_file("901486.07", 0xE000, 0x2000, crc(0x4BE07CB4)),
    rom_region(REGION_CPU2, 0x10000),
    rom_file("325302.01", 0xC000, 0x2000, crc(0x29AE9752)),
    rom_file("901229.05", 0xE000, 0x2000, crc(0x361C9F37)),
};

// ---- Records.

const SystemDriver driver_vic20 = {
    .source_file = "systems/vc20",
    .name = "vic20",
    .description = "VIC20 (NTSC)",
    .year = "1981",
    .maker = "Commodore Business Machines Co.",
    .machine_constructor = construct_vic20,
    .input_port_list = ntsc_ports,
    .init = vic20_driver_init,
    .rom_list = vic20_roms,
    .device_config_constructor = vc20_device_config,
    .flags = GAME_COMPUTER | GAME_IMPERFECT_SOUND,
};

// Copies driver_vic20 and replaces the named fields. The source has to be defined above its
// copies, as objects in one file are initialised from top to bottom.
const SystemDriver driver_vic1001 = driver_vic20.with({
    .parent = &driver_vic20,
    .name = "vic1001",
    .description = "VIC1001 (NTSC)",
    .input_port_list = japanese_ports,
    .rom_list = vic1001_roms,
});

// The constructor and the init both change: one sets the PAL clock and frame rate, the other tells
// the VIC's emulation to run as PAL.
const SystemDriver driver_vc20 = driver_vic20.with({
    .parent = &driver_vic20,
    .name = "vc20",
    .description = "VIC20/VC20(German) PAL",
    .machine_constructor = construct_vc20,
    .input_port_list = pal_ports,
    .init = vc20_driver_init,
    .rom_list = vc20_roms,
});

// Built on the PAL record, from which it takes its parent, constructor and init.
const SystemDriver driver_vic20swe = driver_vc20.with({
    .name = "vic20swe",
    .description = "VIC20 PAL, Swedish Expansion Kit",
    .input_port_list = swedish_ports,
    .rom_list = vic20swe_roms,
});

// Constructor, ports, init and ROMs depend on one another here: the init sets board.ieee, by which
// the machine's init keeps 0xA000 to 0xBFFF as ROM and puts drive 8 on the IEEE bus.
const SystemDriver driver_vic20i = driver_vic20.with({
    .parent = &driver_vic20,
    .name = "vic20i",
    .description = "VIC20 (NTSC), IEEE488 Interface (SYS45065)",
    .machine_constructor = construct_vic20i,
    .input_port_list = ieee_ports,
    .init = vic20ieee_driver_init,
    .rom_list = vic20i_roms,
});

// The drive runs its own processor and firmware, but nothing joins it to the computer's serial port, so its floppy
// is out of the computer's reach: these two are marked not working.
const SystemDriver driver_vic20v = driver_vic20.with({
    .parent = &driver_vic20,
    .name = "vic20v",
    .description = "VIC20 (NTSC), VC1540",
    .machine_constructor = construct_vic20v,
    .init = vic20v_driver_init,
    .rom_list = vic20v_roms,
    .device_config_constructor = vc20v_device_config,
    .flags = driver_vic20.flags | GAME_NOT_WORKING,
});

// With the NTSC input ports, as the machine was listed.
const SystemDriver driver_vc20v = driver_vc20.with({
    .name = "vc20v",
    .description = "VC20 (PAL), VC1541",
    .machine_constructor = construct_vc20v,
    .input_port_list = ntsc_ports,
    .init = vc20v_driver_init,
    .rom_list = vc20v_roms,
    .device_config_constructor = vc20v_device_config,
    .flags = driver_vic20.flags | GAME_NOT_WORKING,
});

constexpr const SystemDriver* runnable[] = {&driver_vic20, &driver_vic1001, &driver_vc20, &driver_vic20swe,
                                            &driver_vic20i};
// The models flagged GAME_NOT_WORKING; a change to that flag belongs together with a move between
// these two lists.
constexpr const SystemDriver* identification_only[] = {&driver_vic20v, &driver_vc20v};

} // namespace
} // namespace vic20

// A const object at namespace scope is local to its file unless declared extern. The lists hold
// just the drivers' addresses, so this can be a constant even though it does not wait for the
// records to be filled in.
extern constinit const Family vic20_family = {.runnable = vic20::runnable,
                                              .identification_only = vic20::identification_only};
