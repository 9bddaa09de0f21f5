// The TRS-80 Model I with both BASICs, the System-80, the LNW-80 and the Model III.
#include "chips/sound/speaker.h"
#include "systems/families.h"
#include "systems/trs80/machine.h"
#include "video/paletteram.h"

namespace trs80 {
namespace {

// ---- Hardware.

constexpr SpeakerInterface speaker = {.mixing_levels = {100}};

// The maps are a template argument, so each model gets its own plain function to put in its
// record's machine_constructor, which has no place for a parameter. The models differ here in
// nothing but their maps: clock, timer, screen and sound are common, and a change to any of them
// reaches all the models.
template <const Maps& maps> void construct_trs80(MachineDescription& machine) {
    const CpuSlot z80 = {
        .tag = "main",
        .cpu_type = CPU_Z80,
        .clock_hz = 1'796'000,
        .read_map = maps.memory_reads,
        .write_map = maps.memory_writes,
        .port_read_map = maps.port_reads,
        .port_write_map = maps.port_writes,
        .periodic_routine = trs80_timer_interrupt,
        .periodic_rate = 40,
    };
    // No routine runs once a frame (twice on the Model III): the machine has nothing to do there, the 40 Hz timer
    // being its only interrupt of its own, and an empty one would change nothing.
    machine_add_cpu(machine, z80);
    // Frames and the timer run independently: at 1,796,000 Hz a frame lasts about 29,933 cycles
    // and a timer period 44,900, so some frames see no timer interrupt.
    machine.frame_rate = 60;
    machine.machine_init = machine_init_trs80;
    // Closing the virtual tape here pads and writes its last unfinished byte and commits the file;
    // a recording still open when the machine stops depends on it.
    machine.machine_stop = machine_stop_trs80;

    // 384 by 192 pixels for both widths: 64 cells of 6 pixels, or 32 of 12.
    machine.set_screen(COLUMNS * CELL_WIDTH, ROWS * CELL_HEIGHT);
    // The order of the two sets matters: video_update_trs80 picks the tilemap by
    // wide_characters_selected(), so narrow must be set 0 and wide set 1.
    machine.gfx_decode_list = gfx_sets;
    machine.palette_size = 2;
    machine.color_table_len = 2;
    machine.palette_init = palette_init_black_and_white;
    machine.video_start = video_start_trs80;
    machine.video_update = video_update_trs80;

    machine_add_sound(machine, nullptr, speaker);
}

void sysconfig_level1(DeviceConfigBlock& config) {
    config.add(trs80_quickload_device());
    config.add(trs80_cassette_device());
}

void sysconfig_with_disks(DeviceConfigBlock& config) {
    sysconfig_level1(config);
    config.add(trs80_floppy_device());
}

// ---- Firmware.

constexpr RomModule program_region = rom_region(REGION_CPU1, 64_KiB);
// 256 characters of 12 lines, a byte each, are 3072 bytes: exactly what init_trs80 fills.
constexpr RomModule character_region = rom_region(REGION_GFX1, 3_KiB);
// Lies in the region's last 1 KiB because init_trs80 expands it in place. The 128 text characters
// end at 0x5FF, below the ROM, and the blocks reach 0x800 only at code 170, when all the text has
// been read.
constexpr RomModule character_rom = rom_file("trs80m1.chr", CHARACTER_ROM_OFFSET, 1_KiB, crc(0x0033F2B9));
constexpr RomModule level2_third_rom = rom_file("trs80.zl2", 0x2000, 4_KiB, crc(0x306E5D66));

// clang-format off
constexpr RomModule level1_roms[] = {
    program_region,
    rom_file("level1.rom", 0x0000, 4_KiB, crc(0x70D06DFF)),
    character_region, character_rom,
};

constexpr RomModule level2_roms[] = {
    program_region,
    rom_file("trs80.z33", 0x0000, 4_KiB, crc(0x83DBBBE2)),
    rom_file("trs80.z34", 0x1000, 4_KiB, crc(0x05818718)),
    level2_third_rom,
    character_region, character_rom,
};

constexpr RomModule level2a_roms[] = {
    program_region,
    rom_file("trs80alt.z33", 0x0000, 4_KiB, crc(0xBE46FAF5)),
    rom_file("trs80alt.z34", 0x1000, 4_KiB, crc(0x6C791C2D)),
    rom_file("trs80alt.zl2", 0x2000, 4_KiB, crc(0x55B3AD13)),
    character_region, character_rom,
};

constexpr RomModule sys80_roms[] = {
    program_region,
    rom_file("sys80rom.1", 0x0000, 4_KiB, crc(0x8F5214DE)),
    rom_file("sys80rom.2", 0x1000, 4_KiB, crc(0x46E88FBF)),
    level2_third_rom,
    character_region, character_rom,
};

// Six 2 KiB chips fill the same 0x0000-0x2FFF as the three 4 KiB ones of the other Level II sets.
// The 2 KiB character ROM ends at 0xFFF, hence the larger region; init_trs80 reads just its first
// 1 KiB.
constexpr RomModule lnw80_roms[] = {
    program_region,
    rom_file("lnw_a.bin",  0x0000, 2_KiB, crc(0xE09F7E91)),
    rom_file("lnw_a1.bin", 0x0800, 2_KiB, crc(0xAC297D99)),
    rom_file("lnw_b.bin",  0x1000, 2_KiB, crc(0xC4303568)),
    rom_file("lnw_b1.bin", 0x1800, 2_KiB, crc(0x3A5EA239)),
    rom_file("lnw_c.bin",  0x2000, 2_KiB, crc(0x2BA025D7)),
    rom_file("lnw_c1.bin", 0x2800, 2_KiB, crc(0xED547445)),
    rom_region(REGION_GFX1, 4_KiB),
    rom_file("lnw_chr.bin", CHARACTER_ROM_OFFSET, 2_KiB, crc(0xC89B27DF)),
};

// 14 KiB ends at 0x37FF, right below the keyboard in the Model III map.
constexpr RomModule model3_roms[] = {
    program_region,
    rom_file("trs80m3.rom", 0x0000, 14_KiB, NO_DUMP),
    character_region, character_rom,
};
// clang-format on

// ---- Records.

constexpr const char* TANDY = "Tandy Radio Shack";

const SystemDriver driver_trs80 = {
    .source_file = "systems/trs80",
    .name = "trs80",
    .description = "TRS-80 Model I (Level I Basic)",
    .year = "1977",
    .maker = TANDY,
    .machine_constructor = construct_trs80<level1_maps>,
    .input_port_list = trs80_ports,
    .init = init_trs80,
    .rom_list = level1_roms,
    .device_config_constructor = sysconfig_level1,
    .flags = GAME_COMPUTER,
};

/// Level II BASIC, and the room for disks.
const SystemDriver driver_trs80l2 = driver_trs80.with({
    .parent = &driver_trs80,
    .name = "trs80l2",
    .description = "TRS-80 Model I (Radio Shack Level II Basic)",
    .year = "1978",
    .machine_constructor = construct_trs80<model1_maps>,
    .rom_list = level2_roms,
    .device_config_constructor = sysconfig_with_disks,
});

const SystemDriver driver_trs80l2a = driver_trs80l2.with({
    .name = "trs80l2a",
    .description = "TRS-80 Model I (R/S L2 Basic)",
    .rom_list = level2a_roms,
});

const SystemDriver driver_sys80 = driver_trs80l2.with({
    .name = "sys80",
    .description = "System-80",
    .year = "1980",
    .maker = "EACA Computers Ltd.",
    .rom_list = sys80_roms,
});

// The flags given here replace the inherited ones, so GAME_COMPUTER has to be repeated.
const SystemDriver driver_lnw80 = driver_trs80l2.with({
    .name = "lnw80",
    .description = "LNW-80",
    .year = "1981",
    .maker = "LNW Research",
    .rom_list = lnw80_roms,
    .flags = GAME_COMPUTER | GAME_NOT_WORKING,
});

// Built on the Level II record, so it keeps the disk devices, which the Model III maps reach
// through ports 0xE4 and 0xF0-0xF3.
const SystemDriver driver_trs80m3 = driver_trs80l2.with({
    .name = "trs80m3",
    .description = "TRS-80 Model III",
    .year = "19??",
    .machine_constructor = construct_trs80<model3_maps>,
    .rom_list = model3_roms,
    .flags = GAME_COMPUTER | GAME_NOT_WORKING,
});

// The records are local to this namespace, so a new model can be found through the family only
// once it is listed here.
constexpr const SystemDriver* records[] = {&driver_trs80, &driver_trs80l2, &driver_trs80l2a,
                                           &driver_sys80, &driver_lnw80,   &driver_trs80m3};

} // namespace
} // namespace trs80

extern constinit const Family trs80_family = {.runnable = trs80::records};
