// The Apple II family: the ][ and ][+, the //e in its three versions and the //c in its three. All have 128 KB of
// RAM, the language card, a Disk II card with two drives in slot 6 and a sound card in slot 4; they differ in their
// processor, their ROMs and the video switches that they have.
#include "base/text.h"
#include "chips/disk/disk2.h"
#include "chips/sound/ay8910.h"
#include "chips/sound/dac.h"
#include "cpu/m6502/m6502.h"
#include "media/floppy_device.h"
#include "systems/apple2/apple2.h"
#include "systems/families.h"
#include "video/gfx.h"

namespace apple2 {
namespace {

// ---- Hardware.

constexpr int CPU_CLOCK = 1'021'800;
constexpr int PARTIAL_UPDATES = 24; // a frame is drawn in parts, so that a mode changed in the middle shows

constexpr DacInterface speaker = {.mixing_levels = {100}};
constexpr Ay8910Interface sound_card = {.clock = 1'022'727, .chips = {{.mixing_level = 100}, {.mixing_level = 100}}};

// The character ROMs: 8 bytes a character, a byte a line. The ][ and ][+ have 256 characters whose dots run from bit 6
// down to bit 0; the //e and //c 1,024 (the normal and the alternate ROM) whose dots run from bit 0 up to bit 6. Bit 7
// is not shown. The screen is drawn straight from the ROM; the decoded sets are what the graphics viewer shows: the
// 40-column characters with each dot twice, and the 80-column ones.
template <int width, bool first_dot_in_bit_6> constexpr GfxOffsets character_dots() {
    GfxOffsets dots{};
    for (int x = 0; x < width; ++x) {
        const int dot = x * 7 / width;
        dots[x] = u32(first_dot_in_bit_6 ? 1 + dot : 7 - dot); // offsets count from bit 7
    }
    return dots;
}

template <int width, bool first_dot_in_bit_6>
constexpr GfxDecodeLayout character_layout = {
    .width = width,
    .height = 8,
    .element_count = first_dot_in_bit_6 ? 256 : 1024,
    .planes = 1,
    .x_offsets = character_dots<width, first_dot_in_bit_6>(),
    .y_offsets = gfx_steps(8),
    .element_increment = 8 * 8,
};

constexpr GfxDecodeEntry apple2_characters[] = {
    {REGION_GFX1, 0, &character_layout<14, true>, 0, 2},
    {REGION_GFX1, 0, &character_layout<7, true>, 0, 2},
};
constexpr GfxDecodeEntry apple2e_characters[] = {
    {REGION_GFX1, 0, &character_layout<14, false>, 0, 2},
    {REGION_GFX1, 0, &character_layout<7, false>, 0, 2},
};

void construct_apple2_base(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_M6502,
                                 .clock_hz = CPU_CLOCK,
                                 .read_map = apple2_readmem,
                                 .write_map = apple2_writemem,
                                 .vblank_routine = apple2_interrupt,
                                 .vblanks_per_frame = PARTIAL_UPDATES,
                             });
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_apple2;
    machine.machine_stop = machine_stop_apple2;
    machine.video_flags = VIDEO_PIXEL_ASPECT_RATIO_1_2;
    machine.set_screen(560, 192);
    machine.gfx_decode_list = apple2_characters;
    machine.palette_size = 16;
    machine.color_table_len = 4;
    machine.palette_init = apple2_palette_init;
    machine.video_start = video_start_apple2;
    machine.video_update = video_update_apple2;
    machine_add_sound(machine, "speaker", speaker);
    machine_add_sound(machine, "sound card", sound_card);
}

void construct_apple2(MachineDescription& machine) { construct_apple2_base(machine); }

void construct_apple2p(MachineDescription& machine) {
    construct_apple2_base(machine);
    machine.video_start = video_start_apple2p;
}

void construct_apple2e(MachineDescription& machine) {
    construct_apple2_base(machine);
    machine.video_start = video_start_apple2e;
    machine.gfx_decode_list = apple2e_characters;
}

void construct_apple2ee(MachineDescription& machine) {
    construct_apple2e(machine);
    machine_find_cpu(machine, "main").cpu_type = CPU_M65C02;
}

// ---- Devices.

std::string apple2_floppy_name(const ImageSlot& image) {
    if (image_devtype(image) != DEVICE_FLOPPY) return "";
    return strprintf("Slot 6 Disk #%d", image_index_in_devtype(image) + 1);
}

void apple2_device_config(DeviceConfigBlock& config) {
    config.add(disk2_floppy_specify());
    config.custom_name = apple2_floppy_name;
    config.queue_chars = inputx_queue_chars_AY3600;
    config.accept_char = inputx_accept_char_AY3600;
    config.add_ram(128_KiB);
}

// ---- Firmware. No checksums are known for these files; any contents are taken.

constexpr RomModule apple2_roms[] = {
    rom_region(REGION_GFX1, 0x800),
    rom_file("a2.chr", 0x0000, 0x800, {}),
    rom_region(REGION_CPU1, 0x4700),
    rom_file("progaid1.rom", 0x1000, 0x800, {}, ROM_OPTIONAL),
    rom_file("a2.e0", 0x2000, 0x800, {}),
    rom_file("a2.e8", 0x2800, 0x800, {}),
    rom_file("a2.f0", 0x3000, 0x800, {}),
    rom_file("a2.f8", 0x3800, 0x800, {}),
    rom_file("disk2_33.rom", 0x4500, 0x100, {}),
};

constexpr RomModule apple2p_roms[] = {
    rom_region(REGION_GFX1, 0x800),        rom_file("a2.chr", 0x0000, 0x800, {}),
    rom_region(REGION_CPU1, 0x4700),       rom_file("a2p.d0", 0x1000, 0x800, {}),
    rom_file("a2p.d8", 0x1800, 0x800, {}), rom_file("a2p.e0", 0x2000, 0x800, {}),
    rom_file("a2p.e8", 0x2800, 0x800, {}), rom_file("a2p.f0", 0x3000, 0x800, {}),
    rom_file("a2p.f8", 0x3800, 0x800, {}), rom_file("disk2_33.rom", 0x4500, 0x100, {}),
};

constexpr RomModule apple2e_roms[] = {
    rom_region(REGION_GFX1, 0x2000),
    rom_file("a2e.chr", 0x0000, 0x1000, {}),
    rom_file("a2ealt.chr", 0x1000, 0x1000, {}),
    rom_region(REGION_CPU1, 0x4700),
    rom_file("a2e.cd", 0x0000, 0x2000, {}),
    rom_file("a2e.ef", 0x2000, 0x2000, {}),
    rom_file("disk2_33.rom", 0x4500, 0x100, {}),
};

constexpr auto enhanced_characters =
    std::array{rom_region(REGION_GFX1, 0x2000), rom_file("a2e.chr", 0x0000, 0x1000, {}),
               rom_file("a2eealt.chr", 0x1000, 0x1000, {})};

constexpr auto apple2ee_roms =
    join(enhanced_characters,
         std::array{rom_region(REGION_CPU1, 0x4700), rom_file("a2ee.cd", 0x0000, 0x2000, {}),
                    rom_file("a2ee.ef", 0x2000, 0x2000, {}), rom_file("disk2_33.rom", 0x4500, 0x100, {})});
constexpr auto apple2ep_roms =
    join(enhanced_characters, std::array{rom_region(REGION_CPU1, 0x4700), rom_file("a2ept.cf", 0x0000, 0x4000, {}),
                                         rom_file("disk2_33.rom", 0x4500, 0x100, {})});
// The //c has its slots' firmware inside its own ROM.
constexpr auto apple2c_roms =
    join(enhanced_characters, std::array{rom_region(REGION_CPU1, 0x4000), rom_file("a2c.128", 0x0000, 0x4000, {})});
constexpr auto apple2c0_roms =
    join(enhanced_characters, std::array{rom_region(REGION_CPU1, 0x8700), rom_file("a2c.256", 0x0000, 0x8000, {})});
constexpr auto apple2cp_roms =
    join(enhanced_characters, std::array{rom_region(REGION_CPU1, 0x8700), rom_file("a2cplus.mon", 0x0000, 0x8000, {})});

// ---- Records.

const SystemDriver driver_apple2 = {
    .source_file = "systems/apple2",
    .name = "apple2",
    .description = "Apple ][",
    .year = "1977",
    .maker = "Apple Computer",
    .machine_constructor = construct_apple2,
    .input_port_list = apple2_ports,
    .init = init_apple2,
    .rom_list = apple2_roms,
    .device_config_constructor = apple2_device_config,
    .flags = GAME_COMPUTER | GAME_IMPERFECT_COLORS,
};

const SystemDriver driver_apple2p = driver_apple2.with({
    .parent = &driver_apple2,
    .name = "apple2p",
    .description = "Apple ][+",
    .year = "1979",
    .machine_constructor = construct_apple2p,
    .rom_list = apple2p_roms,
});

const SystemDriver driver_apple2e = driver_apple2.with({
    .name = "apple2e",
    .description = "Apple //e",
    .year = "1983",
    .machine_constructor = construct_apple2e,
    .rom_list = apple2e_roms,
    .compatible_parent = &driver_apple2,
    .flags = GAME_COMPUTER,
});

const SystemDriver driver_apple2ee = driver_apple2e.with({
    .parent = &driver_apple2e,
    .name = "apple2ee",
    .description = "Apple //e (enhanced)",
    .year = "1985",
    .machine_constructor = construct_apple2ee,
    .rom_list = apple2ee_roms,
    .compatible_parent = &driver_0,
});

const SystemDriver driver_apple2ep = driver_apple2ee.with({
    .name = "apple2ep",
    .description = "Apple //e (Platinum)",
    .year = "1987",
    .rom_list = apple2ep_roms,
});

const SystemDriver driver_apple2c = driver_apple2e.with({
    .name = "apple2c",
    .description = "Apple //c",
    .year = "1984",
    .machine_constructor = construct_apple2ee,
    .rom_list = apple2c_roms,
});

const SystemDriver driver_apple2c0 = driver_apple2c.with({
    .parent = &driver_apple2c,
    .name = "apple2c0",
    .description = "Apple //c (UniDisk 3.5)",
    .year = "1985",
    .rom_list = apple2c0_roms,
    .compatible_parent = &driver_0,
    .flags = GAME_COMPUTER | GAME_NOT_WORKING,
});

const SystemDriver driver_apple2cp = driver_apple2c0.with({
    .name = "apple2cp",
    .description = "Apple //c Plus",
    .year = "1988",
    .rom_list = apple2cp_roms,
});

constexpr const SystemDriver* records[] = {&driver_apple2,   &driver_apple2p, &driver_apple2e,  &driver_apple2ee,
                                           &driver_apple2ep, &driver_apple2c, &driver_apple2c0, &driver_apple2cp};

} // namespace
} // namespace apple2

extern constinit const Family apple2_family = {.runnable = apple2::records};
