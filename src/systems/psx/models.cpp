// The PlayStation: one MIPS processor with its geometry coprocessor, 2 MB of RAM and a GPU with 1 MB of VRAM. Sound,
// controllers, memory cards and the CD-ROM drive are not emulated, so software comes as a PS-X EXE on the quickload
// device. The records differ only in their firmware.
#include "systems/families.h"

#include "media/snapquick.h"
#include "systems/psx/gpu.h"
#include "systems/psx/machine.h"

#include <array>

namespace psx {
namespace {

// Fills in the machine that driver_psx names. Two set-up routines are kept apart: init_psx, in the
// record, runs once a run and sets the banks and the devices, while psx_machine_init, set here,
// runs at every reset and assumes that work done.
void construct_psx(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .cpu_type = CPU_MIPS,
                                 .clock_hz = CPU_CLOCK,
                                 .read_map = psx_read_map,
                                 .write_map = psx_write_map,
                                 .vblank_routine = psx_vblank,
                                 .vblanks_per_frame = 1,
                             });
    // At 60 frames a second and a clock of 33,868,800 Hz, a frame is 564,480 processor cycles.
    // psx_vblank is called once in each.
    machine.frame_rate = 60;
    machine.vblank_duration_us = 0;
    machine.machine_init = psx_machine_init;
    machine.set_screen(640, 480);
    // 65,536 is 2 to the 16th, one entry for each value that a 16-bit pixel can have, so a pixel
    // needs no masking before it is looked up.
    machine.palette_size = 65536;
    machine.palette_init = palette_init_psx;
    // 1024 by 512 pixels of 16 bits are 1,048,576 bytes, the whole megabyte of VRAM. The screen of
    // 640 by 480 is smaller than that.
    machine.video_start = video_start_psx_type2_1024x512;
    machine.video_update = video_update_psx;
    machine.sound_flags = SOUND_SUPPORTS_STEREO;
}

void psx_device_config(DeviceConfigBlock& config) {
    // The limit comes to 2,099,200 bytes: 2,048 of header and 2,097,152 of RAM.
    config.add(snapquick_specify(DEVICE_QUICKLOAD, "exe", psxexe_load)).max_size = LONGEST_EXE;
}

/// Main RAM and the scratchpad start empty; the firmware's words are little-endian.
constexpr std::array<RomModule, 4> bios(const char* name, u32 crc_value, std::string_view sha1) {
    // The sizes must agree with the memory map: 0x400 bytes fill the scratchpad's range at
    // 0x1F800000, and 0x80000 bytes fill the firmware's at 0xBFC00000. init_psx points the banks
    // at these regions by number. The file comes after REGION_USER2 because it belongs to the
    // region declared before it, and it fills that region from offset 0.
    return {
        rom_region(REGION_CPU1, RAM_SIZE),
        rom_region(REGION_USER1, 0x400),
        rom_region(REGION_USER2, 0x80000, ROMREGION_32BIT),
        rom_file(name, 0, 0x80000, {.has_crc = true, .crc = crc_value, .sha1 = sha1}),
    };
}

// The lists are named constants with static storage, so they last as long as the records that take
// them. Only the file's name and checksums change from one to the next.
constexpr auto roms_psx = bios("scph1000.bin", 0x3B601FC8, "343883a7b555646da8cee54aadd2795b6e7dd070");
constexpr auto roms_psxj22 = bios("scph5000.bin", 0x24FC7E17, "ffa7f9a7fb19d773a0c3985a541c8e5623d2c30d");
constexpr auto roms_psxa22 = bios("scph1001.bin", 0x37157331, "10155d8d6e6e832d6ea66db9bc098321fb5e8ebf");
constexpr auto roms_psxe22 = bios("dtlh3002.bin", 0x1E26792F, "b6a11579caef3875504fcf3831b8e3922746df2c");
constexpr auto roms_psxj30 = bios("scph5500.bin", 0xFF3EEB8C, "b05def971d8ec59f346f2d9ac21fb742e3eb6917");
constexpr auto roms_psxa30 = bios("scph7003.bin", 0x8D8CB7E4, "0555c6fae8906f3f09baf5988f00e55f88e9f30b");
constexpr auto roms_psxe30 = bios("scph5502.bin", 0x4D9E7C86, "f8de9325fc36fcfa4b29124d291c9251094f2e54");
constexpr auto roms_psxj40 = bios("scph7000.bin", 0xEC541CD0, "77b10118d21ac7ffa9b35f9c4fd814da240eb3e9");
constexpr auto roms_psxa41 = bios("scph7001.bin", 0x502224B6, "14df4f6c1e367ce097c11deae21566b4fe5647a9");
constexpr auto roms_psxe41 = bios("scph7502.bin", 0x318178BF, "8d5de56a79954f29e9006929ba3fed9b6a418c1d");

// The root of the records. Each of the others is made from an earlier one with with(), so a change
// here reaches them all unless one on the way replaces the field. A record must stand below the
// one it is made from, since objects in one source file are initialised in the order of their
// definitions.
const SystemDriver driver_psx = {
    .source_file = "systems/psx",
    .name = "psx",
    .description = "Sony PSX (scph1000)",
    .year = "1994",
    .maker = "Sony",
    .machine_constructor = construct_psx,
    .input_port_list = input_ports,
    .init = init_psx,
    .rom_list = roms_psx,
    .device_config_constructor = psx_device_config,
    .flags = GAME_NOT_WORKING | GAME_NO_SOUND,
};

// The one place where the parent is set. The records below come from this one, directly or through
// another, and so have driver_psx as their parent too.
const SystemDriver driver_psxj22 = driver_psx.with({
    .parent = &driver_psx,
    .name = "psxj22",
    .description = "Sony PSX (scph5000 J v2.2 12/04/95)",
    .year = "1995",
    .rom_list = roms_psxj22,
});

// Takes its year, 1995, from driver_psxj22. The base of each record is chosen so that little has
// to be said again.
const SystemDriver driver_psxa22 = driver_psxj22.with({
    .name = "psxa22",
    .description = "Sony PSX (scph1001/dtlh3000 A v2.2 12/04/95)",
    .rom_list = roms_psxa22,
});

const SystemDriver driver_psxe22 = driver_psxj22.with({
    .name = "psxe22",
    .description = "Sony PSX (scph1002/dtlh3002 E v2.2 12/04/95)",
    .rom_list = roms_psxe22,
});

const SystemDriver driver_psxj30 = driver_psxj22.with({
    .name = "psxj30",
    .description = "Sony PSX (scph5500 J v3.0 09/09/96)",
    .year = "1996",
    .rom_list = roms_psxj30,
});

const SystemDriver driver_psxa30 = driver_psxj30.with({
    .name = "psxa30",
    .description = "Sony PSX (scph7003 A v3.0 11/18/96)",
    .rom_list = roms_psxa30,
});

// Made from a 1996 record, so it has to give its own year. The three records after it are based on
// it and take 1997 from here.
const SystemDriver driver_psxe30 = driver_psxj30.with({
    .name = "psxe30",
    .description = "Sony PSX (scph5502 E v3.0 01/06/97)",
    .year = "1997",
    .rom_list = roms_psxe30,
});

const SystemDriver driver_psxj40 = driver_psxe30.with({
    .name = "psxj40",
    .description = "Sony PSX (scph7000 J v4.0 08/18/97)",
    .rom_list = roms_psxj40,
});

const SystemDriver driver_psxa41 = driver_psxe30.with({
    .name = "psxa41",
    .description = "Sony PSX (scph7001 A v4.1 12/16/97)",
    .rom_list = roms_psxa41,
});

const SystemDriver driver_psxe41 = driver_psxe30.with({
    .name = "psxe41",
    .description = "Sony PSX (scph7502 E v4.1 12/16/97)",
    .rom_list = roms_psxe41,
});

// A new record must be added here as well, or the family will not offer it. The array holds
// addresses, which are constant even where the records themselves are not.
constexpr const SystemDriver* records[] = {&driver_psx,    &driver_psxj22, &driver_psxa22, &driver_psxe22,
                                           &driver_psxj30, &driver_psxa30, &driver_psxe30, &driver_psxj40,
                                           &driver_psxa41, &driver_psxe41};

} // namespace
} // namespace psx

// A const object at namespace scope is private to its source file unless it is declared extern.
// constinit makes the compiler refuse an initialiser that would have to run at start-up, so the
// family can be read at any time.
extern constinit const Family psx_family = {.runnable = psx::records};
