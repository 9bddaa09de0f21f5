// The Mega Drive, sold in America as the Genesis.
#include "chips/sound/fm/ym2612.h"
#include "chips/sound/sn76496.h"
#include "media/cartslot.h"
#include "systems/families.h"
#include "systems/genesis/cartridge.h"
#include "systems/genesis/machine.h"
#include "systems/genesis/vdp.h"

namespace genesis {
namespace {

constexpr int MAIN_CLOCK = 7'670'442;

constexpr MixerLevel FM_LEVEL = mixer_level(255, MIXER_PAN_CENTER, MIXER_GAIN_8X);
constexpr Ym2612Interface fm_chip = {.clock = MAIN_CLOCK, .chips = {{.left_level = FM_LEVEL, .right_level = FM_LEVEL}}};
constexpr Sn76496Interface tone_generator = {.chips = {{.clock = 5'162'798, .mixing_level = 254, .gain = 1}}};

void construct_genesis(MachineDescription& machine) {
    const CpuSlot m68000 = {
        .tag = "main",
        .cpu_type = CPU_M68000,
        .clock_hz = MAIN_CLOCK,
        .read_map = main_read_map,
        .write_map = main_write_map,
        .vblank_routine = genesis_interrupt,
    };
    const CpuSlot z80 = {
        .tag = "sound",
        .cpu_type = CPU_Z80,
        .clock_hz = 3'579'540,
        .flags = CPU_AUDIO_CPU,
        .read_map = sound_read_map,
        .write_map = sound_write_map,
        .port_write_map = sound_port_write_map,
        .vblank_routine = genesis_s_interrupt,
    };
    machine_add_cpu(machine, m68000);
    machine_add_cpu(machine, z80);
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    machine.slices_per_frame = 10;
    machine.machine_init = machine_init_genesis;

    machine.set_screen(SCREEN_WIDTH, SCREEN_HEIGHT);
    machine.palette_size = COLOR_COUNT;
    machine.color_table_len = 32;
    machine.palette_init = palette_init_genesis;
    machine.video_start = video_start_genesis;
    machine.video_update = video_update_genesis;

    machine_add_sound(machine, nullptr, fm_chip);
    machine_add_sound(machine, nullptr, tone_generator);
}

// A cartridge file's length sets it no limit but the general one. The loader reads no more than a copier's header and
// the 4 MB that the 68000 reaches, but a longer cartridge, one that paged the rest in through a register of its own,
// still starts with those, and the software database knows it by the checksum of the whole file. So the whole file is
// read, and a cartridge in an archive is inflated whole, once, for that checksum and the load alike, where any other
// member is inflated only as far as its loader reads.
void sysconfig_genesis(DeviceConfigBlock& config) {
    config.add(cartslot_specify({
        .extensions = "smd bin md",
        .flags = DEVICE_MUST_BE_LOADED,
        .load = device_load_genesis_cart,
        .partialcrc = genesis_partialcrc,
    }));
}

constexpr RomModule roms[] = {rom_region(REGION_CPU1, MAIN_REGION_SIZE)};

const SystemDriver driver_genesis = {
    .source_file = "systems/genesis",
    .name = "genesis",
    .description = "Megadrive / Genesis",
    .year = "1988",
    .maker = "Sega",
    .machine_constructor = construct_genesis,
    .input_port_list = input_ports,
    .init = init_genesis,
    .rom_list = roms,
    .device_config_constructor = sysconfig_genesis,
};

constexpr const SystemDriver* records[] = {&driver_genesis};

} // namespace
} // namespace genesis

extern constinit const Family genesis_family = {.runnable = genesis::records};
