// The Amstrad CPC464, CPC664 and CPC6128, the two Plus models and the KC Compact.
#include "chips/sound/ay8910.h"
#include "chips/sound/wave.h"
#include "core/machine_description.h"
#include "media/cartslot.h"
#include "media/cassette.h"
#include "media/formats/dsk.h"
#include "media/printer.h"
#include "media/snapquick.h"
#include "systems/cpc/cpc.h"
#include "systems/families.h"

namespace cpc {
namespace {

// ---- Hardware.

constexpr Ay8910Interface sound_generator = {
    .clock = 1'000'000,
    .chips = {{.mixing_level = 25, .port_a_read = amstrad_psg_porta_r}},
};
constexpr WaveInterface tape_sound = {.mixing_levels = {50}};

/// Eight banks of 8 KB to read and eight to write, so that a ROM can lie over RAM that is still written.
constexpr ReadRange8 read_map[] = {
    {0x0000, 0x1FFF, HANDLER_BANK1}, {0x2000, 0x3FFF, HANDLER_BANK2}, {0x4000, 0x5FFF, HANDLER_BANK3},
    {0x6000, 0x7FFF, HANDLER_BANK4}, {0x8000, 0x9FFF, HANDLER_BANK5}, {0xA000, 0xBFFF, HANDLER_BANK6},
    {0xC000, 0xDFFF, HANDLER_BANK7}, {0xE000, 0xFFFF, HANDLER_BANK8},
};
// Bank n + 8 is the write side of read bank n: 0xC000 is read through bank 7 and written through
// bank 15. multiface_rethink_memory relies on this when it puts its ROM in bank 1 and a discard
// page in bank 9.
constexpr WriteRange8 write_map[] = {
    {0x0000, 0x1FFF, HANDLER_BANK9},  {0x2000, 0x3FFF, HANDLER_BANK10}, {0x4000, 0x5FFF, HANDLER_BANK11},
    {0x6000, 0x7FFF, HANDLER_BANK12}, {0x8000, 0x9FFF, HANDLER_BANK13}, {0xA000, 0xBFFF, HANDLER_BANK14},
    {0xC000, 0xDFFF, HANDLER_BANK15}, {0xE000, 0xFFFF, HANDLER_BANK16},
};
// One handler takes the whole port space, because the devices decode single address lines and not
// ranges. Most of those lines are in the upper byte, hence CPU_16BIT_PORT: 0x7F00 has 01 in bits
// 15 and 14, which selects the gate array.
constexpr ReadRange8 port_read_map[] = {{0x0000, 0xFFFF, amstrad_port_r}};
constexpr WriteRange8 port_write_map[] = {{0x0000, 0xFFFF, amstrad_port_w}};

// The other two constructors call this first and then overwrite single fields, so a change here
// reaches their models too unless they set that field again.
void construct_amstrad(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_Z80,
                                 .clock_hz = CPU_CLOCK,
                                 .flags = CPU_16BIT_PORT,
                                 .read_map = read_map,
                                 .write_map = write_map,
                                 .port_read_map = port_read_map,
                                 .port_write_map = port_write_map,
                             });
    machine.frame_rate = 50;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_amstrad;
    machine.machine_stop = amstrad_machine_stop;
    machine.video_eof = amstrad_video_eof;

    machine.video_flags = VIDEO_PIXEL_ASPECT_RATIO_1_2;
    // video_start_amstrad makes its bitmap as large as this screen, 1024 by 312, though only the
    // 800 by 280 at the top left are drawn.
    machine.set_screen(1024, 312, Rect::sized(0, 0, 800, 280));
    machine.palette_size = 32;
    machine.color_table_len = 32;
    machine.palette_init = palette_init_amstrad_cpc;
    machine.video_start = video_start_amstrad;
    machine.video_update = video_update_amstrad;

    machine_add_sound(machine, nullptr, sound_generator);
    machine_add_sound(machine, nullptr, tape_sound);
}

void construct_kccomp(MachineDescription& machine) {
    construct_amstrad(machine);
    machine.machine_init = machine_init_kccomp;
    machine.set_screen(800, 280);
    // The colours come from the PROM that kccomp_roms loads, not from a fixed table; a byte beyond
    // the region's end counts as 0, which is black.
    machine.palette_init = palette_init_kccomp;
}

void construct_cpcplus(MachineDescription& machine) {
    construct_amstrad(machine);
    machine.frame_rate = 50.08F;
    machine.set_screen(800, 280);
    // palette_init_amstrad_plus writes 16 * 16 * 16 = 4096 colours, so the palette may not be
    // smaller. Colour 0xF80 becomes red 255, green 136 and blue 0.
    machine.palette_size = 4096;
    machine.color_table_len = 4096;
    machine.palette_init = palette_init_amstrad_plus;
}

// ---- Devices.

void amstrad_device_config(DeviceConfigBlock& config) {
    config.add_ram(128_KiB);
    config.add(dsk_floppy_specify(2));
    config.add(cassette_device_specify());
    config.add(printer_specify());
}

/// The Plus models start only with a cartridge in their slot.
void cpcplus_device_config(DeviceConfigBlock& config) {
    amstrad_device_config(config);
    // The cartridge's file is taken without a look at it, so that no length is its format's own.
    DeviceDescriptor& cartridge =
        config.add(cartslot_specify({.extensions = "cpr", .load = device_load_amstrad_plus_cartridge}));
    cartridge.flags |= DEVICE_MUST_BE_LOADED;
    // A header of 0x100 bytes and 128 KB of RAM make 131,328 bytes at the longest.
    config.add(snapquick_specify(DEVICE_SNAPSHOT, "sna", snapshot_load_amstrad)).reach = CPC_LONGEST_SNAPSHOT;
}

// ---- Firmware.

constexpr RomModule cpc464_roms[] = {
    rom_region(REGION_CPU1, 0x1C000),
    rom_file("cpc464.rom", LOWER_ROM, 0x8000, crc(0x40852F25)),
    rom_file("cpcados.rom", DISC_ROM, ROM_SIZE, crc(0x1FE22ECD)),
};

constexpr RomModule cpc664_roms[] = {
    rom_region(REGION_CPU1, 0x1C000),
    rom_file("cpc664.rom", LOWER_ROM, 0x8000, crc(0x9AB5A036)),
    rom_file("cpcados.rom", DISC_ROM, ROM_SIZE, crc(0x1FE22ECD)),
};

// This region is 0x4000 longer than the CPC664's. multiface_hardware_enabled compares its size
// with the end of the Multiface's ROM, so a region cut below that end switches the Multiface off.
// The ROM file itself may be absent.
constexpr RomModule cpc6128_roms[] = {
    rom_region(REGION_CPU1, 0x20000),
    rom_file("cpc6128.rom", LOWER_ROM, 0x8000, crc(0x9E827FE1)),
    rom_file("cpcados.rom", DISC_ROM, ROM_SIZE, crc(0x1FE22ECD)),
    rom_file("multface.rom", MULTIFACE_ROM, MULTIFACE_SIZE, crc(0xF36086DE), ROM_OPTIONAL),
};

// No disc ROM is loaded here, and the processor's region is 0x4000 shorter than the CPC464's.
constexpr RomModule kccomp_roms[] = {
    rom_region(REGION_CPU1, 0x18000),
    rom_file("kccos.rom", LOWER_ROM, ROM_SIZE, crc(0x7F9AB3F7)),
    rom_file("kccbas.rom", DEFAULT_UPPER_ROM, ROM_SIZE, crc(0xCA6AF63D)),
    rom_region(REGION_PROMS, 0x18800),
    rom_file("farben.rom", KC_PALETTE_PROM, 0x800, crc(0xA50FA3CF)),
};

// ---- Records.

constexpr const char* AMSTRAD = "Amstrad plc";

// The base of all the other records: each is a copy, direct or through another, with the named
// fields replaced. It must be defined before them, since they are initialised from it in order.
const SystemDriver driver_cpc464 = {
    .source_file = "systems/amstrad",
    .name = "cpc464",
    .description = "Amstrad/Schneider CPC464",
    .year = "1984",
    .maker = AMSTRAD,
    .machine_constructor = construct_amstrad,
    .input_port_list = cpc_input_ports,
    .rom_list = cpc464_roms,
    .device_config_constructor = amstrad_device_config,
    .flags = GAME_COMPUTER,
};

const SystemDriver driver_cpc664 = driver_cpc464.with({
    .parent = &driver_cpc464,
    .name = "cpc664",
    .description = "Amstrad/Schneider CPC664",
    .year = "1985",
    .rom_list = cpc664_roms,
});

// Copied from the CPC664, so the parent is still the CPC464 and the year 1985.
const SystemDriver driver_cpc6128 = driver_cpc664.with({
    .name = "cpc6128",
    .description = "Amstrad/Schneider CPC6128",
    .rom_list = cpc6128_roms,
});

// The ROM list is emptied on purpose, or the copy would ask for the CPC464's files; no parent is
// inherited either.
const SystemDriver driver_cpc464p = driver_cpc464.with({
    .name = "cpc464p",
    .description = "Amstrad 464plus",
    .year = "1990",
    .machine_constructor = construct_cpcplus,
    .rom_list = std::span<const RomModule>{},
    .device_config_constructor = cpcplus_device_config,
});

const SystemDriver driver_cpc6128p = driver_cpc464p.with({
    .name = "cpc6128p",
    .description = "Amstrad 6128plus",
});

const SystemDriver driver_kccomp = driver_cpc464.with({
    .parent = &driver_cpc464,
    .name = "kccomp",
    .description = "KC Compact",
    .year = "1989",
    .maker = "VEB Mikroelektronik",
    .machine_constructor = construct_kccomp,
    .input_port_list = kccomp_input_ports,
    .rom_list = kccomp_roms,
});

constexpr const SystemDriver* records[] = {&driver_cpc464,  &driver_cpc664,   &driver_cpc6128,
                                           &driver_cpc464p, &driver_cpc6128p, &driver_kccomp};

} // namespace
} // namespace cpc

// Without extern, a const at namespace scope would be local to its source file. Only addresses are
// stored, so constinit holds whenever the records are initialised.
extern constinit const Family cpc_family = {.runnable = cpc::records};
