// The HP 48S/SX and the HP 48G/GX.
#include "core/regions.h"
#include "systems/families.h"
#include "systems/hp48/hp48.h"

namespace hp48 {
namespace {

// Sets up what both models share; construct_hp48g runs it first and then changes only the clock.
void construct_hp48s(MachineDescription& machine) {
    const CpuSlot saturn = {
        .tag = "main",
        .cpu_type = CPU_SATURN,
        .clock_hz = 4'000'000,
        .read_map = hp48_readmem,
        .write_map = hp48_writemem,
        .reset_param = &hp48_config,
    };
    machine_add_cpu(machine, saturn);
    machine.frame_rate = 64;
    machine.vblank_duration_us = 2'500;
    machine.machine_init = machine_init_hp48;
    // The LCD's last pixel falls at x = 40 + 2 * 131 - 1 = 301, y = 98 + 8 * 16 - 1 = 225;
    // video_update_hp48 draws nothing on a bitmap too small to hold it.
    machine.set_screen(339, 775);
    machine.palette_size = 4;
    machine.color_table_len = 64;
    machine.palette_init = palette_init_hp48;
    machine.video_update = video_update_hp48;
}

void construct_hp48g(MachineDescription& machine) {
    construct_hp48s(machine);
    // The lookup goes by tag, so it must match the one given in construct_hp48s.
    machine_find_cpu(machine, "main").clock_hz = 8'000'000;
}

/// The ROM's nibbles, then the RAM's and the cards'.
constexpr RomModule hp48s_roms[] = {
    rom_region(REGION_CPU1, 0x1C0000),
    rom_file("sxrom-e", 0, 0x40000, crc(0xD4F1390B)),
};

// Card 2 takes all that lies past 0x180000, here 0x400000 nibbles against the S's 0x40000. The
// 0x80000 bytes of ROM unpack to 0x100000 nibbles, ending just where the RAM begins.
constexpr RomModule hp48g_roms[] = {
    rom_region(REGION_CPU1, 0x580000),
    rom_file("gxrom-r", 0, 0x80000, crc(0x00EE1A62)),
};

const SystemDriver driver_hp48s = {
    .source_file = "systems/hp48",
    .name = "hp48s",
    .description = "HP48S/SX",
    .year = "1989",
    .maker = "Hewlett Packard",
    .machine_constructor = construct_hp48s,
    .input_port_list = hp48_keys,
    .init = init_hp48s,
    .rom_list = hp48s_roms,
    .flags = GAME_COMPUTER,
};

// The init and the ROM list change together, as init_hp48g fixes the dump's length and nibble
// order.
const SystemDriver driver_hp48g = driver_hp48s.with({
    .name = "hp48g",
    .description = "HP48G/GX",
    .year = "1993",
    .machine_constructor = construct_hp48g,
    .init = init_hp48g,
    .rom_list = hp48g_roms,
});

constexpr const SystemDriver* records[] = {&driver_hp48s, &driver_hp48g};

} // namespace
} // namespace hp48

// A const at namespace scope is local to its file unless declared extern.
extern constinit const Family hp48_family = {.runnable = hp48::records};
