// The Jaguar: its record, its three processors, firmware, sound and cartridge slot.
#include "chips/sound/dac.h"
#include "core/nvram.h"
#include "core/regions.h"
#include "cpu/jaguar/jaguar.h"
#include "media/cartslot.h"
#include "systems/families.h"
#include "systems/jaguar/jaguar.h"

namespace jaguar {
namespace {

// Describes the console as data: construct_jaguar fills in three processors, the frame timing, the
// video hooks and two DACs, and the driver record ties that constructor to the input ports, the
// boot ROM and the cartridge slot. The family at the end exposes the record. The GPU and the DSP
// run at the same clock, and each is given a callback for interrupting the main processor. Those
// callbacks set bits in Tom's interrupt latch, so neither one drives the main processor's line
// directly.
constexpr JaguarConfig gpu_config = {.host_interrupt = jaguar_gpu_cpu_int};
constexpr JaguarConfig dsp_config = {.host_interrupt = jaguar_dsp_cpu_int};

// One converter is panned hard left and the other hard right, which is why construct_jaguar also
// sets the stereo flag.
constexpr DacInterface dacs = {.mixing_levels = {mixer_level(100, MIXER_PAN_LEFT), mixer_level(100, MIXER_PAN_RIGHT)}};

void construct_jaguar(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_M68EC020,
                                 .clock_hz = MAIN_CLOCK,
                                 .read_map = main_readmem,
                                 .write_map = main_writemem,
                             });
    machine_add_cpu(machine, {
                                 .tag = "gpu",
                                 .cpu_type = CPU_JAGUAR_GPU,
                                 .clock_hz = RISC_CLOCK,
                                 .read_map = gpu_readmem,
                                 .write_map = gpu_writemem,
                                 .reset_param = &gpu_config,
                             });
    machine_add_cpu(machine, {
                                 .tag = "dsp",
                                 .cpu_type = CPU_JAGUAR_DSP,
                                 .clock_hz = RISC_CLOCK,
                                 .flags = CPU_AUDIO_CPU,
                                 .read_map = dsp_readmem,
                                 .write_map = dsp_writemem,
                                 .reset_param = &dsp_config,
                             });
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_jaguar;
    machine.nvram_handler = nvram_handler_generic_1fill;

    machine.set_screen(SCREEN_WIDTH, SCREEN_HEIGHT);
    // Pens run from 0 to 0xFFFD. The 16-bit RGB mode needs the most of them: jaguar_set_palette
    // gives pixel value 65535 pen 65533, the last one here, by letting the six lowest values share
    // four pens.
    machine.palette_size = 0xFFFE;
    machine.palette_init = palette_init_jaguar;
    machine.video_start = video_start_cojag;
    machine.video_update = video_update_cojag;

    machine.sound_flags = SOUND_SUPPORTS_STEREO;
    machine_add_sound(machine, nullptr, dacs);
}

void device_config_jaguar(DeviceConfigBlock& config) {
    config.add(cartslot_specify({
        .extensions = "jag abs bin rom",
        .flags = DEVICE_MUST_BE_LOADED,
        .max_size = CART_SIZE,
        .load = device_load_jaguar_cart,
    }));
}

// The region ends exactly where the boot ROM does, 0xE00000 + 0x20000 = 0xE20000, which leaves 14
// MiB below the ROM in the same region.
constexpr RomModule jaguar_roms[] = {
    rom_region(REGION_CPU1, 0xE20000),
    rom_file("jagboot.rom", 0xE00000, 0x20000, crc(0xFB731AAA)),
};

const SystemDriver driver_jaguar = {
    .source_file = "systems/jaguar",
    .name = "jaguar",
    .description = "Atari Jaguar",
    .year = "1993",
    .maker = "Atari",
    .machine_constructor = construct_jaguar,
    .input_port_list = input_ports,
    .init = init_jaguar,
    .rom_list = jaguar_roms,
    .device_config_constructor = device_config_jaguar,
};

constexpr const SystemDriver* records[] = {&driver_jaguar};

} // namespace
} // namespace jaguar

extern constinit const Family jaguar_family = {.runnable = jaguar::records};
