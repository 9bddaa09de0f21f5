// The Atari 2600 (NTSC), which needs no firmware: its program is the cartridge's.
#include "chips/sound/tia_sound.h"
#include "media/cartslot.h"
#include "systems/a2600/a2600.h"
#include "systems/families.h"

namespace a2600 {
namespace {

/// 76 cycles a line, 262 lines, 60 frames.
constexpr int CPU_CLOCK = CYCLES_PER_LINE * SCREEN_HEIGHT * 60;

// A mixing level above 100 is on the scale of 255, so the console's TIA plays at a quarter of full scale.
constexpr TiaInterface tia_sound = {.clock = 31'400, .mixing_level = 255, .gain = 16};

void construct_a2600(MachineDescription& machine) {
    machine_add_cpu(machine, {.tag = "main",
                              .cpu_type = CPU_M6502,
                              .clock_hz = CPU_CLOCK,
                              .read_map = a2600_readmem,
                              .write_map = a2600_writemem});
    machine.frame_rate = 60;
    machine.machine_init = machine_init_a2600;
    machine.set_screen(SCREEN_WIDTH, SCREEN_HEIGHT, {0, SCREEN_WIDTH - 1, 36, SCREEN_HEIGHT - 1});
    machine.palette_size = 128;
    machine.palette_init = palette_init_tia_ntsc;
    machine.video_start = video_start_tia;
    machine.video_update = video_update_tia;
    machine_add_sound(machine, nullptr, tia_sound);
}

void a2600_device_config(DeviceConfigBlock& config) {
    config.add(cartslot_specify(
        {.extensions = "bin", .flags = DEVICE_MUST_BE_LOADED, .max_size = 4_KiB, .load = device_load_a2600_cart}));
}

constexpr RomModule roms[] = {rom_region(REGION_CPU1, 64_KiB)};

const SystemDriver driver_a2600 = {
    .source_file = "systems/a2600",
    .name = "a2600",
    .description = "Atari 2600 (NTSC)",
    .year = "1977",
    .maker = "Atari",
    .machine_constructor = construct_a2600,
    .input_port_list = input_ports,
    .rom_list = roms,
    .device_config_constructor = a2600_device_config,
};

constexpr const SystemDriver* records[] = {&driver_a2600};

} // namespace
} // namespace a2600

extern constinit const Family a2600_family = {.runnable = a2600::records};
