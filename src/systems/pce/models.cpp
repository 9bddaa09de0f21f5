// The PC Engine: a HuC6280, a video display controller and colour encoder, and a HuCard with its backup RAM.
#include "input/port_definitions.h"
#include "media/cartslot.h"
#include "systems/families.h"
#include "systems/pce/machine.h"
#include "systems/pce/video.h"

namespace pce {
namespace {

constexpr PortDefinitionEntry input_ports[] = {
    port_start(0x00FF),
    port_bit(0x01, P1_BUTTON2),
    port_bit(0x02, P1_BUTTON1),
    port_bit(0x04, P1_BUTTON4),
    port_bit(0x08, P1_BUTTON3),
    port_bit(0x10, P1_JOYSTICK_UP),
    port_bit(0x20, P1_JOYSTICK_RIGHT),
    port_bit(0x40, P1_JOYSTICK_DOWN),
    port_bit(0x80, P1_JOYSTICK_LEFT),
};

void construct_pce(MachineDescription& machine) {
    const CpuSlot cpu = {
        .tag = "main",
        .cpu_type = CPU_H6280,
        .clock_hz = 7'195'090,
        .read_map = pce_readmem,
        .write_map = pce_writemem,
        .port_read_map = pce_readport,
        .port_write_map = pce_writeport,
        .vblank_routine = pce_interrupt,
        .vblanks_per_frame = LINES_PER_FRAME,
    };
    machine_add_cpu(machine, cpu);
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    machine.nvram_handler = nvram_handler_pce;
    // Direct colour, so that each line keeps the colours that it was drawn in: a program may change them between lines.
    machine.video_flags = VIDEO_RGB_DIRECT;
    machine.set_screen(LINE_BITMAP_WIDTH, LINE_BITMAP_HEIGHT);
    machine.palette_size = COLOR_COUNT;
    machine.video_start = video_start_pce;
    machine.video_update = video_update_pce;
}

void device_config_pce(DeviceConfigBlock& config) {
    config.add(cartslot_specify({.extensions = "pce",
                                 .flags = DEVICE_MUST_BE_LOADED,
                                 .reach = PCE_LONGEST_CARD,
                                 .load = device_load_pce_cart}));
}

const SystemDriver driver_pce = {
    .source_file = "systems/pce",
    .name = "pce",
    .description = "PC Engine/TurboGrafx 16",
    .year = "1987",
    .maker = "Nippon Electronic Company",
    .machine_constructor = construct_pce,
    .input_port_list = input_ports,
    .init = init_pce,
    .device_config_constructor = device_config_pce,
    .flags = GAME_NOT_WORKING | GAME_NO_SOUND,
};

constexpr const SystemDriver* records[] = {&driver_pce};

} // namespace
} // namespace pce

extern constinit const Family pce_family = {.runnable = pce::records};
