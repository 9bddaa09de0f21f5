// The Interton VC 4000: an S2650 with 2 KB of cartridge in view, two keypads with their analog sticks, and one
// video chip that also holds the tone.
#include "cpu/s2650/s2650.h"
#include "input/port_definitions.h"
#include "input/ports.h"
#include "media/cartslot.h"
#include "systems/families.h"
#include "systems/vc4000/machine.h"
#include "video/generic.h"

namespace vc4000 {
namespace {

// clang-format off
constexpr PortDefinitionEntry input_ports[] = {
    port_start(ACTIVE_HIGH),
    port_key(0x80, "Game Select", KEYCODE_F1),
    port_key(0x40, "Start", KEYCODE_F2),

    port_start(ACTIVE_HIGH),
    port_key(0x80, "Player 1/Left 1", KEYCODE_1),
    port_key(0x40, "Player 1/Left 4", KEYCODE_4),
    port_key(0x20, "Player 1/Left 7", KEYCODE_7),
    port_key(0x10, "Player 1/Left Enter", KEYCODE_ENTER),
    port_start(ACTIVE_HIGH),
    port_key(0x80, "Player 1/Left 2/Button", {KEYCODE_2, KEYCODE_LCONTROL}),
    port_key(0x40, "Player 1/Left 5", KEYCODE_5),
    port_key(0x20, "Player 1/Left 8", KEYCODE_8),
    port_key(0x10, "Player 1/Left 0", KEYCODE_0),
    port_start(ACTIVE_HIGH),
    port_key(0x80, "Player 1/Left 3", KEYCODE_3),
    port_key(0x40, "Player 1/Left 6", KEYCODE_6),
    port_key(0x20, "Player 1/Left 9", KEYCODE_9),
    port_key(0x10, "Player 1/Left Clear", KEYCODE_BACKSPACE),

    port_start(ACTIVE_HIGH),
    port_key(0x80, "Player 2/Right 1", KEYCODE_1_PAD),
    port_key(0x40, "Player 2/Right 4", KEYCODE_4_PAD),
    port_key(0x20, "Player 2/Right 7", KEYCODE_7_PAD),
    port_key(0x10, "Player 2/Right ENTER", KEYCODE_ENTER_PAD),
    port_start(ACTIVE_HIGH),
    port_key(0x80, "Player 2/Right 2/Button", KEYCODE_2_PAD),
    port_key(0x40, "Player 2/Right 5", KEYCODE_5_PAD),
    port_key(0x20, "Player 2/Right 8", KEYCODE_8_PAD),
    port_key(0x10, "Player 2/Right 0", KEYCODE_0_PAD),
    port_start(ACTIVE_HIGH),
    port_key(0x80, "Player 2/Right 3", KEYCODE_3_PAD),
    port_key(0x40, "Player 2/Right 6", KEYCODE_6_PAD),
    port_key(0x20, "Player 2/Right 9", KEYCODE_9_PAD),
    port_key(0x10, "Player 2/Right Clear", KEYCODE_DEL_PAD),

    port_start(ACTIVE_HIGH),
    port_bit(0x01, P1_JOYSTICK_LEFT, "Player 1/left"),
    port_bit(0x02, P1_JOYSTICK_RIGHT, "Player 1/right"),
    port_bit(0x04, P1_JOYSTICK_DOWN, "Player 1/down"),
    port_bit(0x08, P1_JOYSTICK_UP, "Player 1/up"),
    port_bit(0x10, P1_JOYSTICK_LEFT, "Player 2/left").player(2),
    port_bit(0x20, P1_JOYSTICK_RIGHT, "Player 2/right").player(2),
    port_bit(0x40, P1_JOYSTICK_DOWN, "Player 2/down").player(2),
    port_bit(0x80, P1_JOYSTICK_UP, "Player 2/up").player(2),
};
// clang-format on

/// The keypads' columns, from 0x1E88, in the order of the ports that hold them.
constexpr int key_ports[7] = {1, 2, 3, 0, 4, 5, 6};

// The map hands over the offset from 0x1E88, so it runs 0 to 6 and fits the seven entries of
// `key_ports`; nothing here checks it. A read of 0x1E8B gives offset 3, hence port 0 with Game
// Select and Start.
u8 vc4000_key_r(Offset offset) { return u8(readinputport(key_ports[offset])); }

// The chip's range starts on a page boundary, so the offset is the register number: 0x1FCA arrives
// as 0xCA. `video_start_vc4000` later lays banks and narrower handlers over this page, so a change
// to its layout has to be made there too.
constexpr ReadRange8 read_map[] = {
    {0x0000, 0x07FF, HANDLER_ROM},
    {0x1E88, 0x1E8E, vc4000_key_r},
    {0x1F00, 0x1FFF, vc4000_video_r},
};

// The tone has no range of its own: a write to 0x1FC7 reaches `vc4000_video_w` as register 0xC7,
// which passes the byte on to `vc4000_soundport_w`.
constexpr WriteRange8 write_map[] = {
    {0x0000, 0x07FF, HANDLER_ROM},
    {0x1F00, 0x1FFF, vc4000_video_w},
};

constexpr ReadRange8 port_read_map[] = {
    {S2650_SENSE_PORT, S2650_SENSE_PORT, vc4000_vsync_r},
};

constexpr CustomSoundInterface vc4000_sound_interface = {.start = vc4000_custom_start};

void construct_vc4000(MachineDescription& machine) {
    // The periodic rate is the line rate: 15,600 / 50 frames gives the 312 lines at which
    // `vc4000_video_line` wraps, so rate, frame rate and `LINES` must change together. Each line
    // leaves the processor about 64 clocks.
    const CpuSlot cpu = {
        .tag = "main",
        .cpu_type = CPU_S2650,
        .clock_hz = 1'000'000,
        .read_map = read_map,
        .write_map = write_map,
        .port_read_map = port_read_map,
        .address_bits = 15,
        .periodic_routine = vc4000_video_line,
        .periodic_rate = 15'600,
    };
    machine_add_cpu(machine, cpu);
    machine.frame_rate = 50;
    machine.vblank_duration_us = 2500;
    // These match `WIDTH` and `HEIGHT` in video.cpp, to which the line routine clips what it draws
    // into the bitmap.
    machine.set_screen(224, 256);
    // No colour table: the objects are drawn straight into the bitmap in their pens, not through decoded elements
    // whose two entries a table would have to be rewritten for before each one.
    machine.palette_size = 16;
    // Pens 0-7 serve the background, bars and score, pens 8-15 the objects.
    machine.palette_init = palette_init_vc4000;
    machine.video_start = video_start_vc4000;
    machine.video_update = video_update_generic_shown;
    machine_add_sound(machine, nullptr, vc4000_sound_interface);
}

void device_config_vc4000(DeviceConfigBlock& config) {
    config.add(cartslot_dump<CartridgeLayout{REGION_CPU1, 0, 1, 32_KiB}>(
        {.extensions = "bin", .flags = DEVICE_MUST_BE_LOADED}));
}

// The region names no file: the program comes from the cartridge, which is why the device must be
// loaded.
constexpr RomModule roms[] = {
    rom_region(REGION_CPU1, 32_KiB),
};

const SystemDriver driver_vc4000 = {
    .source_file = "systems/vc4000",
    .name = "vc4000",
    .description = "VC4000",
    .year = "1978",
    .maker = "Interton",
    .machine_constructor = construct_vc4000,
    .input_port_list = input_ports,
    .rom_list = roms,
    .device_config_constructor = device_config_vc4000,
    .flags = GAME_IMPERFECT_SOUND | GAME_NOT_WORKING,
};

constexpr const SystemDriver* records[] = {&driver_vc4000};

} // namespace
} // namespace vc4000

// A const object at namespace scope has internal linkage unless declared `extern`; `constinit`
// makes the compiler reject any initialiser that would have to run at startup.
extern constinit const Family vc4000_family = {.runnable = vc4000::records};
