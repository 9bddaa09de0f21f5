// The Color Computers 1, 2 and 3, the Dragons and the CP400.
#include "chips/sound/dac.h"
#include "chips/sound/wave.h"
#include "chips/video/m6847.h"
#include "media/cassette.h"
#include "media/floppy_device.h"
#include "media/printer.h"
#include "media/snapquick.h"
#include "systems/coco/cartridge.h"
#include "systems/coco/formats.h"
#include "systems/coco/gime.h"
#include "systems/coco/inputs.h"
#include "systems/coco/io.h"
#include "systems/coco/machine.h"
#include "systems/coco/mc10.h"
#include "systems/coco/video.h"
#include "systems/families.h"

namespace coco {
namespace {

// ---- Hardware.

constexpr int CYCLES_PER_LINE = 57;
constexpr DacInterface dac = {.mixing_levels = {100}};

// The base of each constructor here: the others run it first, directly or through another one, and
// then overwrite single fields. Their changes must follow that call, or they would be undone by
// it. The tag "main" is the key by which they find the processor again.
void construct_coco(MachineDescription& machine) {
    const CpuSlot cpu = {
        .tag = "main",
        .cpu_type = CPU_M6809,
        .clock_hz = CPU_CLOCK,
        .read_map = coco_readmem,
        .write_map = coco_writemem,
        .vblank_routine = m6847_vh_interrupt,
        .vblanks_per_frame = M6847_INTERRUPTS_PER_FRAME,
    };
    machine_add_cpu(machine, cpu);
    // CPU_CLOCK / CYCLES_PER_LINE is the rate of scan lines, 894,886 / 57 or about 15,700 a
    // second, and the interrupts per frame divide it into frames. The conversion to float keeps
    // the fraction that an integer division would drop.
    machine.frame_rate = float{CPU_CLOCK} / (CYCLES_PER_LINE * M6847_INTERRUPTS_PER_FRAME);
    machine.machine_init = machine_init_coco;
    machine.machine_stop = machine_stop_coco;
    mdrv_m6847(machine, video_start_dragon);
    machine_add_sound(machine, nullptr, dac);
    machine_add_sound(machine, nullptr, default_wave_interface);
}

void construct_coco2(MachineDescription& machine) {
    construct_coco(machine);
    machine.machine_init = machine_init_coco2;
}

void construct_coco2b(MachineDescription& machine) {
    construct_coco2(machine);
    // Replaces the routine that construct_coco handed to mdrv_m6847. The new one picks another
    // type of MC6847 and another character callback.
    machine.video_start = video_start_coco2b;
}

void construct_dragon32(MachineDescription& machine) {
    construct_coco(machine);
    machine.machine_init = machine_init_dragon32;
}

void construct_dragon64(MachineDescription& machine) {
    construct_coco(machine);
    // A reference into the machine's own slot, so that the assignments below change the machine
    // and not a copy. Clock, interrupt routine and tag stay as construct_coco set them.
    CpuSlot& cpu = machine_find_cpu(machine, "main");
    cpu.read_map = dragon64_readmem;
    cpu.write_map = dragon64_writemem;
    machine.machine_init = machine_init_dragon64;
}

void construct_coco3(MachineDescription& machine) {
    construct_coco(machine);
    CpuSlot& cpu = machine_find_cpu(machine, "main");
    cpu.read_map = coco3_readmem;
    cpu.write_map = coco3_writemem;
    // Only the routine changes. It is still called M6847_INTERRUPTS_PER_FRAME times a frame, which
    // is also the height given to set_screen below, so both must stay in step.
    cpu.vblank_routine = coco3_vh_interrupt;
    machine.machine_init = machine_init_coco3;

    machine.video_flags = VIDEO_PIXEL_ASPECT_RATIO_1_2;
    machine.set_screen(COCO3_SCREEN_WIDTH, M6847_INTERRUPTS_PER_FRAME, {0, COCO3_SCREEN_WIDTH - 1, 11, 250});
    machine.palette_size = COCO3_PALETTE_SIZE;
    // The palette has a size but no initializer, so none is left over from the MC6847's set-up.
    machine.palette_init = nullptr;
    machine.video_start = video_start_coco3;
    machine.video_update = video_update_coco3;
}

void construct_coco3h(MachineDescription& machine) {
    construct_coco3(machine);
    // The maps, the clock and the GIME's interrupt routine carry over from the Color Computer 3.
    machine_find_cpu(machine, "main").cpu_type = CPU_HD6309;
}

// ---- Devices.

std::string device_name(const ImageSlot& image) {
    switch (image_devtype(image)) {
    case DEVICE_FLOPPY: return strprintf("Floppy #%d", image_index_in_devtype(image));
    case DEVICE_HARDDISK: return "Virtual Hard Disk";
    default: return "";
    }
}

void sysconfig_generic_coco(DeviceConfigBlock& config) {
    config.custom_name = device_name;
    config.add(bitbanger_specify({.decode = coco_bitbanger_filter,
                                  .pulse_threshold = 0.1,
                                  .pulse_tolerance = 0.2,
                                  .minimum_pulses = 2,
                                  .maximum_pulses = 10}));
    // The tape starts with PLAY pressed but the motor disabled, so it stands still until the motor
    // is enabled.
    config.add(
        cassette_device_specify({.formats = coco_cassette_formats,
                                 .default_state = CASSETTE_PLAY | CASSETTE_MOTOR_DISABLED | CASSETTE_SPEAKER_MUTED}));
    config.add(floppy_device_specify(4, floppyoptions_coco));
}

/// The largest size of RAM is the default.
template <u32... ram_sizes> void sysconfig_coco12(DeviceConfigBlock& config) {
    sysconfig_generic_coco(config);
    config.add(coco_cartridge_device());
    // Four bytes of header, 64 KiB of data and the longest trailer, 457 bytes, make a limit of
    // 65,997 bytes.
    config.add(snapquick_specify(DEVICE_SNAPSHOT, "pak", snapshot_load_coco_pak)).max_size = COCO_LONGEST_PAK;
    // The default matters to snapshots, as coco_pak_load refuses less than 64 KiB. Sizes of 4, 16,
    // 32 and 64 KiB start with 64 and can load one, while a machine offered 32 KiB alone cannot.
    config.add_ram({ram_sizes...}, std::max({ram_sizes...}));
}

void sysconfig_coco3(DeviceConfigBlock& config) {
    sysconfig_generic_coco(config);
    config.add(coco3_cartridge_device());
    config.add(snapquick_specify(DEVICE_SNAPSHOT, "pak", snapshot_load_coco3_pak)).max_size = COCO_LONGEST_PAK;
    config.add(coco_vhd_device());
    // Here the default is given by hand and is not the largest size. The snapshot loader takes
    // 0x70000 modulo the size as its place in RAM, so 128 KiB gives 0x10000 and 512 KiB gives
    // 0x70000. A new size must leave room for 0xFF00 bytes from there.
    config.add_ram({128_KiB, 512_KiB, 2_MiB, 8_MiB}, 512_KiB);
}

// ---- Firmware.

constexpr RomModule disk11(u32 offset) { return rom_file("disk11.rom", offset, 8_KiB, crc(0x0B9C5415), ROM_OPTIONAL); }
constexpr RomModule extbas11 = rom_file("extbas11.rom", 0x0000, 8_KiB, crc(0xA82A6254));
// Offset 0x4000 is COCO_CARTRIDGE_ROM, so this ROM takes the place of a cartridge.
constexpr RomModule ddos10 = rom_file("ddos10.rom", 0x4000, 8_KiB, crc(0xB44536F6), ROM_OPTIONAL);

// clang-format off
constexpr RomModule coco_roms[] = {
    rom_region(REGION_CPU1, 32_KiB),
    rom_file("bas10.rom", 0x2000, 8_KiB, crc(0x00B50AAA)),
};

// In the 32 KiB regions an offset is the address less 0x8000: Extended BASIC at 0x0000 shows at
// 0x8000, BASIC at 0x2000 shows at 0xA000 and the disk ROM at 0x4000 shows at 0xC000.
constexpr RomModule cocoe_roms[] = {
    rom_region(REGION_CPU1, 32_KiB),
    rom_file("bas11.rom", 0x2000, 8_KiB, crc(0x6270955A)),
    rom_file("extbas10.rom", 0x0000, 8_KiB, crc(0x6111A086)),
    rom_file("disk10.rom", 0x4000, 8_KiB, crc(0xB4F9968E), ROM_OPTIONAL),
};

constexpr RomModule coco2_roms[] = {
    rom_region(REGION_CPU1, 32_KiB),
    rom_file("bas12.rom", 0x2000, 8_KiB, crc(0x54368805)),
    extbas11,
    disk11(0x4000),
};

constexpr RomModule coco2b_roms[] = {
    rom_region(REGION_CPU1, 32_KiB),
    rom_file("bas13.rom", 0x2000, 8_KiB, crc(0xD8F4D15E)),
    extbas11,
    disk11(0x4000),
};

// The cartridge's ROM starts at COCO3_CARTRIDGE_ROM, 0xC000, behind the 32 KiB of system ROM. The
// 8 KiB disk ROM is loaded twice to fill that area of 16 KiB.
constexpr RomModule coco3_roms[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("coco3.rom", 0x0000, 32_KiB, crc(0xB4C88D6C)),
    disk11(0xC000),
    disk11(0xE000),
};

constexpr RomModule coco3p_roms[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("coco3p.rom", 0x0000, 32_KiB, crc(0xFF050D80)),
    disk11(0xC000),
    disk11(0xE000),
};

constexpr RomModule dragon32_roms[] = {
    rom_region(REGION_CPU1, 32_KiB),
    rom_file("d32.rom", 0x0000, 16_KiB, crc(0xE3879310)),
    ddos10,
};

// The second system ROM lies behind the cartridge's area, at 0x8000, so that the cartridge keeps
// the offset 0x4000 it has on the other 32 KiB layouts. dragon64_select_rom chooses between the
// two.
constexpr RomModule dragon64_roms[] = {
    rom_region(REGION_CPU1, 48_KiB),
    rom_file("d64_1.rom", 0x0000, 16_KiB, crc(0x60A4634C)),
    rom_file("d64_2.rom", 0x8000, 16_KiB, crc(0x17893A42)),
    ddos10,
};

// Neither file is optional, so this disk ROM is required, unlike those of the other models.
constexpr RomModule cp400_roms[] = {
    rom_region(REGION_CPU1, 32_KiB),
    rom_file("cp400bas.rom", 0x0000, 16_KiB, crc(0x878396A5)),
    rom_file("cp400dsk.rom", 0x4000, 8_KiB, crc(0xE9AD60A0)),
};
// clang-format on

// ---- Records.

constexpr const char *TANDY = "Tandy Radio Shack", *DRAGON_DATA = "Dragon Data Ltd";

const SystemDriver driver_coco = {
    .source_file = "systems/dragon",
    .name = "coco",
    .description = "Color Computer",
    .year = "1980",
    .maker = TANDY,
    .machine_constructor = construct_coco,
    .input_port_list = coco_ports,
    .init = init_coco,
    .rom_list = coco_roms,
    .device_config_constructor = sysconfig_coco12<4_KiB, 16_KiB, 32_KiB, 64_KiB>,
    .flags = GAME_COMPUTER,
};

// The records below descend from this one and not from driver_coco, and so inherit its parent
// without naming it. Each copies an earlier object as it is initialized, so a record must stay
// below the one it is made from.
const SystemDriver driver_cocoe = driver_coco.with({
    .parent = &driver_coco,
    .name = "cocoe",
    .description = "Color Computer (Extended BASIC 1.0)",
    .year = "1981",
    .rom_list = cocoe_roms,
});

const SystemDriver driver_coco2 = driver_cocoe.with({
    .name = "coco2",
    .description = "Color Computer 2",
    .year = "1983",
    .machine_constructor = construct_coco2,
    .rom_list = coco2_roms,
    .device_config_constructor = sysconfig_coco12<16_KiB, 64_KiB>,
});

const SystemDriver driver_coco2b = driver_coco2.with({
    .name = "coco2b",
    .description = "Color Computer 2B",
    .year = "1985?",
    .machine_constructor = construct_coco2b,
    .rom_list = coco2b_roms,
});

// Keeps init_coco and the parent from driver_cocoe, but takes its own inputs, devices and sizes of
// RAM.
const SystemDriver driver_coco3 = driver_cocoe.with({
    .name = "coco3",
    .description = "Color Computer 3 (NTSC)",
    .year = "1986",
    .machine_constructor = construct_coco3,
    .input_port_list = coco3_ports,
    .rom_list = coco3_roms,
    .device_config_constructor = sysconfig_coco3,
});

const SystemDriver driver_coco3p = driver_coco3.with({
    .name = "coco3p",
    .description = "Color Computer 3 (PAL)",
    .rom_list = coco3p_roms,
});

// A field that is given replaces the inherited one, so the flags are combined with those of
// driver_coco3 to keep GAME_COMPUTER.
const SystemDriver driver_coco3h = driver_coco3.with({
    .name = "coco3h",
    .description = "Color Computer 3 (NTSC; HD6309)",
    .year = "19??",
    .machine_constructor = construct_coco3h,
    .flags = driver_coco3.flags | GAME_REPLACED_FIRMWARE,
});

const SystemDriver driver_dragon32 = driver_cocoe.with({
    .name = "dragon32",
    .description = "Dragon 32",
    .year = "1982",
    .maker = DRAGON_DATA,
    .machine_constructor = construct_dragon32,
    .input_port_list = dragon_ports,
    .rom_list = dragon32_roms,
    .device_config_constructor = sysconfig_coco12<32_KiB>,
});

// Made from the Dragon 32 for its maker and its inputs. 64 KiB is the one size of RAM, so
// snapshots are not refused for want of memory.
const SystemDriver driver_dragon64 = driver_dragon32.with({
    .name = "dragon64",
    .description = "Dragon 64",
    .year = "1983",
    .machine_constructor = construct_dragon64,
    .rom_list = dragon64_roms,
    .device_config_constructor = sysconfig_coco12<64_KiB>,
});

// Names no constructor or devices, so it runs as construct_coco builds it, with 4 to 64 KiB of
// RAM.
const SystemDriver driver_cp400 = driver_cocoe.with({
    .name = "cp400",
    .description = "CP400",
    .year = "1984",
    .maker = "Prologica",
    .rom_list = cp400_roms,
});

/// The MC-10 has a folder of its own.
constexpr const SystemDriver* records[] = {&driver_coco,     &driver_cocoe,  &driver_coco2,  &driver_coco2b,
                                           &driver_coco3,    &driver_coco3p, &driver_coco3h, &driver_dragon32,
                                           &driver_dragon64, &driver_cp400,  &driver_mc10};

} // namespace
} // namespace coco

// The table holds addresses alone, so it is ready before the records are initialized, including
// the MC-10's in its own source.
extern constinit const Family coco_family = {.runnable = coco::records};
