// The Sharp PC-1251 (and the Tandy PC-3), PC-1350, PC-1401 (and PC-1402) and PC-1403 (and PC-1403H).
#include "core/regions.h"
#include "systems/families.h"
#include "systems/pocketc/pocketc.h"

namespace pocketc {
namespace {

// COLORS has to cover the six entries that palette_init_pocketc sets. The colour table takes two
// entries for each code, so 8 codes make 16.
constexpr int COLORS = 6, COLOR_CODES = 8;

// The base of the other three constructors: each calls this one first and then replaces what
// differs. A change to the frame rate, the palette or the battery-memory handler here therefore
// reaches all four families.
void construct_pc1401(MachineDescription& machine) {
    const CpuSlot sc61860 = {
        .tag = "main",
        .cpu_type = CPU_SC61860,
        .clock_hz = 192'000,
        .read_map = pc1401_readmem,
        .write_map = pc1401_writemem,
        .reset_param = &pc1401_config,
    };
    machine_add_cpu(machine, sc61860);
    machine.frame_rate = 20;
    machine.vblank_duration_us = 2'500;
    machine.machine_init = machine_init_pc1401;
    // One handler serves the four families because it picks its RAM block by pocket.family, which
    // the driver's init has to have set first.
    machine.nvram_handler = nvram_handler_pocketc;
    machine.set_screen(594, 273);
    machine.palette_size = COLORS;
    machine.color_table_len = COLOR_CODES * 2;
    machine.palette_init = palette_init_pocketc;
    machine.video_update = video_update_pc1401;
}

void construct_pc1251(MachineDescription& machine) {
    construct_pc1401(machine);
    // A reference, so that the assignments below change the slot inside the machine and not a
    // copy. The tag has to match the one given in construct_pc1401.
    CpuSlot& cpu = machine_find_cpu(machine, "main");
    cpu.read_map = pc1251_readmem;
    cpu.write_map = pc1251_writemem;
    cpu.reset_param = &pc1251_config;
    machine.machine_init = machine_init_pc1251;
    machine.set_screen(608, 300);
    machine.video_update = video_update_pc1251;
}

void construct_pc1350(MachineDescription& machine) {
    construct_pc1401(machine);
    CpuSlot& cpu = machine_find_cpu(machine, "main");
    cpu.read_map = pc1350_readmem;
    cpu.write_map = pc1350_writemem;
    cpu.reset_param = &pc1350_config;
    machine.machine_init = machine_init_pc1350;
    machine.set_screen(640, 252);
    machine.video_update = video_update_pc1350;
}

void construct_pc1403(MachineDescription& machine) {
    construct_pc1401(machine);
    CpuSlot& cpu = machine_find_cpu(machine, "main");
    cpu.clock_hz = 256'000;
    cpu.read_map = pc1403_readmem;
    cpu.write_map = pc1403_writemem;
    cpu.reset_param = &pc1403_config;
    machine.machine_init = machine_init_pc1403;
    // This sets the display's origin in pocket, so it has to run after the driver's init, which
    // assigns the whole of pocket and would put the origin back to 152, 67.
    machine.video_start = video_start_pc1403;
    machine.set_screen(848, 320);
    machine.video_update = video_update_pc1403;
}

// The family has to agree with the constructor in the same driver record. It indexes KEPT_RAM, so
// PC1251 keeps 0x4800 bytes from 0x8000; another value would save and restore the wrong range.
void init_pc1401() { pocketc_driver_init(PC1401); }
void init_pc1251() { pocketc_driver_init(PC1251); }
void init_pc1350() { pocketc_driver_init(PC1350); }
void init_pc1403() { pocketc_driver_init(PC1403); }

// The region spans the whole 64 KiB address space because the battery-kept RAM lies in it too:
// here 0x2000 to 0x47FF, in the gap between the two files.
constexpr RomModule pc1401_roms[] = {
    rom_region(REGION_CPU1, 0x10000),
    rom_file("sc61860.a08", 0x0000, 0x2000, crc(0x44BEE438)),
    rom_file("sc613256.d30", 0x8000, 0x8000, crc(0x69B9D587)),
};

// The kept RAM ends at 0xC7FF, beyond the last ROM byte at 0x7FFF. A region cut down to the ROMs
// would make kept_ram return an empty span.
constexpr RomModule pc1251_roms[] = {
    rom_region(REGION_CPU1, 0x10000),
    rom_file("cpu1251.rom", 0x0000, 0x2000, crc(0xF7287ACA)),
    rom_file("bas1251.rom", 0x4000, 0x4000, crc(0x93ECB629)),
};

constexpr RomModule pc1350_roms[] = {
    rom_region(REGION_CPU1, 0x10000),
    rom_file("cpu.rom", 0x0000, 0x2000, crc(0x79A924BC)),
    rom_file("basic.rom", 0x8000, 0x8000, crc(0x158B28E2)),
};

/// The extension ROM's four pages, which the bank-switching chip shows at 0x4000.
constexpr RomModule pc1403_roms[] = {
    rom_region(REGION_CPU1, 0x10000),
    rom_file("introm.bin", 0x0000, 0x2000, crc(0x588C500B)),
    rom_region(REGION_USER1, 0x10000),
    rom_file("extrom08.bin", 0x0000, 0x4000, crc(0x1FA65140)),
    rom_file("extrom09.bin", 0x4000, 0x4000, crc(0x4A7DA6AB)),
    rom_file("extrom0a.bin", 0x8000, 0x4000, crc(0x9925174F)),
    rom_file("extrom0b.bin", 0xC000, 0x4000, crc(0xFA5DF9EC)),
};

// The other records derive from this one, directly or through another, and take over its flags and
// source file. A record has to stand below the one it derives from, since objects in a file are
// initialised in order.
const SystemDriver driver_pc1251 = {
    .source_file = "systems/pocketc",
    .name = "pc1251",
    .description = "Pocket Computer 1251",
    .year = "1982",
    .maker = "Sharp",
    .machine_constructor = construct_pc1251,
    .input_port_list = pc1251_keys,
    .init = init_pc1251,
    .rom_list = pc1251_roms,
    .flags = GAME_COMPUTER | GAME_NOT_WORKING,
};

const SystemDriver driver_trs80pc3 = driver_pc1251.with({
    .parent = &driver_pc1251,
    .name = "trs80pc3",
    .description = "TRS80 PC-3",
    .year = "198?",
    .maker = "Tandy",
});

const SystemDriver driver_pc1350 = driver_pc1251.with({
    .name = "pc1350",
    .description = "Pocket Computer 1350",
    .year = "1984",
    .machine_constructor = construct_pc1350,
    .input_port_list = pc1350_keys,
    .init = init_pc1350,
    .rom_list = pc1350_roms,
});

const SystemDriver driver_pc1401 = driver_pc1251.with({
    .name = "pc1401",
    .description = "Pocket Computer 1401",
    .year = "1983",
    .machine_constructor = construct_pc1401,
    .input_port_list = pc1401_keys,
    .init = init_pc1401,
    .rom_list = pc1401_roms,
});

const SystemDriver driver_pc1402 = driver_pc1401.with({
    .parent = &driver_pc1401,
    .name = "pc1402",
    .description = "Pocket Computer 1402",
    .year = "1984",
});

const SystemDriver driver_pc1403 = driver_pc1251.with({
    .name = "pc1403",
    .description = "Pocket Computer 1403",
    .year = "198?",
    .machine_constructor = construct_pc1403,
    .input_port_list = pc1403_keys,
    .init = init_pc1403,
    .rom_list = pc1403_roms,
});

// The name is more than a label: video_start_pc1403 compares it with "pc1403h" to move the display
// 3 pixels right and 2 down.
const SystemDriver driver_pc1403h = driver_pc1403.with({
    .parent = &driver_pc1403,
    .name = "pc1403h",
    .description = "Pocket Computer 1403H",
});

constexpr const SystemDriver* records[] = {
    &driver_pc1251, &driver_trs80pc3, &driver_pc1350, &driver_pc1401, &driver_pc1402, &driver_pc1403, &driver_pc1403h,
};

} // namespace
} // namespace pocketc

// The record holds only the list of driver addresses, which is constant, so constinit can demand
// that it be ready before any dynamic initialisation.
extern constinit const Family pocketc_family = {.runnable = pocketc::records};
