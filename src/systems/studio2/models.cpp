// The RCA Studio II console, with its two ten-key keypads, and the COSMAC VIP computer, with its hexadecimal keypad
// and a monitor that it sees at address 0 until the program switches it away.
#include "chips/sound/beep.h"
#include "input/port_definitions.h"
#include "media/cartslot.h"
#include "systems/families.h"
#include "systems/studio2/machine.h"

namespace studio2 {
namespace {

// clang-format off
constexpr PortDefinitionEntry studio2_ports[] = {
    port_start(ACTIVE_HIGH),
    port_key(0x0001, "Player 1/Left 0", KEYCODE_0),
    port_key(0x0002, "Player 1/Left 1", KEYCODE_1),
    port_key(0x0004, "Player 1/Left 2", KEYCODE_2),
    port_key(0x0008, "Player 1/Left 3", KEYCODE_3),
    port_key(0x0010, "Player 1/Left 4", KEYCODE_4),
    port_key(0x0020, "Player 1/Left 5", KEYCODE_5),
    port_key(0x0040, "Player 1/Left 6", KEYCODE_6),
    port_key(0x0080, "Player 1/Left 7", KEYCODE_7),
    port_key(0x0100, "Player 1/Left 8", KEYCODE_8),
    port_key(0x0200, "Player 1/Left 9", KEYCODE_9),

    port_start(ACTIVE_HIGH),
    port_key(0x0001, "Player 2/Right 0", KEYCODE_0_PAD),
    port_key(0x0002, "Player 2/Right 1", KEYCODE_1_PAD),
    port_key(0x0004, "Player 2/Right 2", KEYCODE_2_PAD),
    port_key(0x0008, "Player 2/Right 3", KEYCODE_3_PAD),
    port_key(0x0010, "Player 2/Right 4", KEYCODE_4_PAD),
    port_key(0x0020, "Player 2/Right 5", KEYCODE_5_PAD),
    port_key(0x0040, "Player 2/Right 6", KEYCODE_6_PAD),
    port_key(0x0080, "Player 2/Right 7", KEYCODE_7_PAD),
    port_key(0x0100, "Player 2/Right 8", KEYCODE_8_PAD),
    port_key(0x0200, "Player 2/Right 9", KEYCODE_9_PAD),
};

// Bit n stands for hexadecimal digit n, so A is 1 << 10 = 0x0400 and all sixteen keys fill one
// 16-bit port. The second port has no keys, but it keeps the list at two ports, as in
// studio2_ports.
constexpr PortDefinitionEntry vip_ports[] = {
    port_start(ACTIVE_HIGH),
    port_key(0x0001, "0    MW", KEYCODE_0),
    port_key(0x0002, "1", KEYCODE_1),
    port_key(0x0004, "2", KEYCODE_2),
    port_key(0x0008, "3", KEYCODE_3),
    port_key(0x0010, "4", KEYCODE_4),
    port_key(0x0020, "5", KEYCODE_5),
    port_key(0x0040, "6", KEYCODE_6),
    port_key(0x0080, "7", KEYCODE_7),
    port_key(0x0100, "8", KEYCODE_8),
    port_key(0x0200, "9", KEYCODE_9),
    port_key(0x0400, "A    MR", KEYCODE_A),
    port_key(0x0800, "B    TR", KEYCODE_B),
    port_key(0x1000, "C", KEYCODE_C),
    port_key(0x2000, "D", KEYCODE_D),
    port_key(0x4000, "E", KEYCODE_E),
    port_key(0x8000, "F    TW", KEYCODE_F),

    port_start(ACTIVE_HIGH),
};
// clang-format on

constexpr BeepInterface beeper = {.mixing_levels = {100}};

// construct_vip starts from this function too, so a change here also reaches the VIP unless that
// function overwrites the same field.
void construct_studio2(MachineDescription& machine) {
    // The tag must stay "main", since construct_vip finds the slot by it. The VIP replaces both
    // maps and the reset parameter but keeps this clock.
    const CpuSlot cpu = {
        .tag = "main",
        .cpu_type = CPU_CDP1802,
        .clock_hz = 222'500,
        .read_map = studio2_readmem,
        .write_map = studio2_writemem,
        .reset_param = &studio2_config,
    };
    machine_add_cpu(machine, cpu);
    // A frame lasts about 16,667 microseconds, 2,500 of them blanking; at 222,500 Hz that is about
    // 3,708 clocks a frame.
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_studio2;
    machine.set_screen(256, 128);
    machine.palette_size = 2;
    machine.palette_init = palette_init_studio2;
    machine.video_start = video_start_studio2;
    machine.video_update = video_update_studio2;
    machine_add_sound(machine, nullptr, beeper);
}

void construct_vip(MachineDescription& machine) {
    // This has to come first: the lookup below needs the CPU that it adds, and a later call would
    // put the Studio II's init back.
    construct_studio2(machine);
    // The reference matters: changes to a copy would be lost, and the VIP would run with the
    // Studio II's maps.
    CpuSlot& cpu = machine_find_cpu(machine, "main");
    cpu.read_map = vip_readmem;
    cpu.write_map = vip_writemem;
    cpu.reset_param = &vip_config;
    machine.machine_init = machine_init_vip;
}

void device_config_studio2(DeviceConfigBlock& config) {
    // 0x0400 + 0xFC00 = 0x10000, so the largest cartridge ends exactly with the 64 KiB region.
    config.add(cartslot_dump<STUDIO2_CARTRIDGE>({.extensions = "bin"}));
}

// The window is 0x7C00 bytes long, so its last byte is 0x7FFF, just below monitor.rom.
void device_config_vip(DeviceConfigBlock& config) { config.add(cartslot_dump<VIP_CARTRIDGE>({.extensions = "bin"})); }

/// The VIP's monitor reads its own copy of this byte.
void init_vip() { memory_region(REGION_CPU1)[0x8022] = 0x3E; }

// The ROM fills 0x0000 to 0x07FF, while the cartridge window starts at 0x0400: loading a cartridge
// replaces the ROM's upper 1 KiB.
constexpr RomModule studio2_roms[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("studio2.rom", 0x0000, 0x800, crc(0xA494B339)),
};

// The files lie back to back, at 0x8000 to 0x81FF and 0x8200 to 0x83FF. init_vip changes byte 0x22
// of the monitor in place, so it must run after the load, which would otherwise overwrite the
// change.
constexpr RomModule vip_roms[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("monitor.rom", 0x8000, 0x200, crc(0x5BE0A51F)),
    rom_file("chip8.rom", 0x8200, 0x200, crc(0x3E0F50F0)),
};

const SystemDriver driver_studio2 = {
    .source_file = "systems/studio2",
    .name = "studio2",
    .description = "Studio II",
    .year = "1976",
    .maker = "RCA",
    .machine_constructor = construct_studio2,
    .input_port_list = studio2_ports,
    .rom_list = studio2_roms,
    .device_config_constructor = device_config_studio2,
    .flags = GAME_NOT_WORKING,
};

// Fields not named here keep the Studio II's values, among them the maker and the not-working
// flag. driver_studio2 must stay defined above, since this copies from it.
const SystemDriver driver_vip = driver_studio2.with({
    .name = "vip",
    .description = "COSMAC VIP",
    .year = "1977",
    .machine_constructor = construct_vip,
    .input_port_list = vip_ports,
    .init = init_vip,
    .rom_list = vip_roms,
    .device_config_constructor = device_config_vip,
});

constexpr const SystemDriver* records[] = {&driver_studio2, &driver_vip};

} // namespace
} // namespace studio2

// A const object at namespace scope has internal linkage by default, so extern is needed for other
// files to link to it. constinit guarantees that it is set before any start-up code runs.
extern constinit const Family studio2_family = {.runnable = studio2::records};
