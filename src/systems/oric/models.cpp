// The Oric family: the Oric 1 and the Atmos, a 6502 with one 6522, an AY-3-8912 and a screen of serial attributes,
// with the Microdisc or the Jasmin disc interface; the Pravetz 8D, whose two DOS interfaces use the Disk II; and the
// Telestrat, with a second 6522, a 6551 and eight banks at 0xC000.
#include "base/tables.h"
#include "chips/disk/disk2.h"
#include "chips/sound/ay8910.h"
#include "chips/sound/wave.h"
#include "core/regions.h"
#include "media/basicdsk_device.h"
#include "media/cassette.h"
#include "media/printer.h"
#include "systems/families.h"
#include "systems/oric/oric.h"

namespace oric {
namespace {

// ---- Memory. Page 3 belongs to the VIA and the disc interfaces; the upper 16 KB shows what the machine chooses.

constexpr ReadRange8 read_map[] = {
    {0x0000, 0x02FF, HANDLER_RAM},   {0x0300, 0x03FF, oric_page3_r},  {0x0400, 0xBFFF, HANDLER_RAM},
    {0xC000, 0xDFFF, HANDLER_BANK1}, {0xE000, 0xF7FF, HANDLER_BANK2}, {0xF800, 0xFFFF, HANDLER_BANK3},
};

constexpr WriteRange8 write_map[] = {
    {0x0000, 0x02FF, HANDLER_RAM},   {0x0300, 0x03FF, oric_page3_w},  {0x0400, 0xBFFF, HANDLER_RAM},
    {0xC000, 0xDFFF, HANDLER_BANK5}, {0xE000, 0xF7FF, HANDLER_BANK6}, {0xF800, 0xFFFF, HANDLER_BANK7},
};

constexpr ReadRange8 telestrat_read_map[] = {
    {0x0000, 0x02FF, HANDLER_RAM},
    {0x0300, 0x03FF, telestrat_IO_r},
    {0x0400, 0xBFFF, HANDLER_RAM},
    {0xC000, 0xFFFF, HANDLER_BANK1},
};

constexpr WriteRange8 telestrat_write_map[] = {
    {0x0000, 0x02FF, HANDLER_RAM},
    {0x0300, 0x03FF, telestrat_IO_w},
    {0x0400, 0xBFFF, HANDLER_RAM},
    {0xC000, 0xFFFF, HANDLER_BANK2},
};

// ---- Hardware.

constexpr Ay8910Interface psg = {.clock = 1'000'000,
                                 .chips = {{.mixing_level = 25, .port_a_write = oric_psg_porta_write}}};
constexpr WaveInterface tape_sound = {.mixing_levels = {50}};

void construct_oric(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_M6502,
                                 .clock_hz = 1'000'000,
                                 .read_map = read_map,
                                 .write_map = write_map,
                             });
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_oric;
    machine.machine_stop = machine_stop_oric;
    machine.set_screen(SCREEN_WIDTH, SCREEN_HEIGHT);
    machine.palette_size = PALETTE_SIZE;
    machine.color_table_len = PALETTE_SIZE;
    machine.palette_init = palette_init_oric;
    machine.video_start = video_start_oric;
    machine.video_update = video_update_oric;
    machine_add_sound(machine, nullptr, psg);
    machine_add_sound(machine, nullptr, tape_sound);
}

void construct_telestrat(MachineDescription& machine) {
    construct_oric(machine);
    CpuSlot& cpu = machine_find_cpu(machine, "main");
    cpu.read_map = telestrat_read_map;
    cpu.write_map = telestrat_write_map;
    machine.machine_init = machine_init_telestrat;
    machine.machine_stop = machine_stop_telestrat;
}

void oric_device_config(DeviceConfigBlock& config) {
    config.add(cassette_device_specify({.formats = oric_cassette_formats}));
    config.add(printer_specify());
    config.add(basicdsk_floppy_specify(4, "dsk", device_load_oric_floppy, IMAGE_RW_OR_READ_OR_CREATE));
}

/// The Pravetz's drives are the Disk II's: both of the card's two, one more than the single drive that the machine
/// was given, so that a disk can be copied to another; a DOS that uses only the first sees no difference.
void pravetz_device_config(DeviceConfigBlock& config) {
    config.add(cassette_device_specify({.formats = oric_cassette_formats}));
    config.add(printer_specify());
    config.add(disk2_floppy_specify());
}

// ---- Firmware.

/// A region of `size` with the BASIC, then the disc interfaces' own ROMs, which only a machine given the interface
/// needs.
constexpr auto basic_and_interfaces(u32 size, RomModule basic, const auto& interfaces) {
    return join(std::array{rom_region(REGION_CPU1, size), basic}, interfaces);
}

constexpr std::array oric_interfaces{
    rom_file("microdis.rom", 0x14000, 0x2000, crc(0xA9664A9C), ROM_OPTIONAL),
    rom_file("jasmin.rom", 0x16000, 0x800, crc(0x37220E89), ROM_OPTIONAL),
};
constexpr auto oric_roms(RomModule basic) { return basic_and_interfaces(0x16800, basic, oric_interfaces); }

constexpr auto roms_oric1 = oric_roms(rom_file("basic10.rom", 0x10000, 0x4000, crc(0xF18710B4)));
constexpr auto roms_orica = oric_roms(rom_file("basic11b.rom", 0x10000, 0x4000, crc(0xC3A92BEF)));

constexpr RomModule roms_telstrat[] = {
    rom_region(REGION_CPU1, 0x20000),
    rom_file("telmatic.rom", 0x10000, 0x2000, crc(0x94358DC6)),
    rom_file("teleass.rom", 0x14000, 0x4000, crc(0x68B0FDE6)),
    rom_file("hyperbas.rom", 0x18000, 0x4000, crc(0x1D96AB50)),
    rom_file("telmon24.rom", 0x1C000, 0x4000, crc(0xAA727C5D)),
};

/// The two DOS interfaces' boot ROMs.
constexpr std::array pravetz_interfaces{
    rom_file("8ddoslo.rom", 0x14000, 0x100, crc(0x0C82F636), ROM_OPTIONAL),
    rom_file("8ddoshi.rom", 0x14100, 0x200, crc(0x66309641), ROM_OPTIONAL),
};
constexpr auto pravetz_roms(RomModule basic) { return basic_and_interfaces(0x14300, basic, pravetz_interfaces); }

constexpr auto roms_prav8d = pravetz_roms(rom_file("pravetzt.rom", 0x10000, 0x4000, crc(0x58079502)));
constexpr auto roms_prav8dd = pravetz_roms(rom_file("8d.rom", 0x10000, 0x4000, crc(0xB48973EF)));
constexpr auto roms_prav8dda = pravetz_roms(rom_file("pravetzd.rom", 0x10000, 0x4000, crc(0xF8D23821)));

const SystemDriver driver_oric1 = {
    .source_file = "systems/oric",
    .name = "oric1",
    .description = "Oric 1",
    .year = "1983",
    .maker = "Tangerine",
    .machine_constructor = construct_oric,
    .input_port_list = oric1_controls,
    .rom_list = roms_oric1,
    .device_config_constructor = oric_device_config,
    .flags = GAME_COMPUTER,
};

const SystemDriver driver_orica = driver_oric1.with({
    .parent = &driver_oric1,
    .name = "orica",
    .description = "Oric Atmos",
    .year = "1984",
    .input_port_list = orica_controls,
    .rom_list = roms_orica,
});

const SystemDriver driver_prav8d = driver_oric1.with({
    .parent = &driver_oric1,
    .name = "prav8d",
    .description = "Pravetz 8D",
    .year = "1985",
    .maker = "Pravetz",
    .input_port_list = prav8d_controls,
    .rom_list = roms_prav8d,
    .device_config_constructor = pravetz_device_config,
});

const SystemDriver driver_prav8dd = driver_prav8d.with({
    .name = "prav8dd",
    .description = "Pravetz 8D (Disk ROM)",
    .year = "1989",
    .rom_list = roms_prav8dd,
    .flags = driver_prav8d.flags | GAME_REPLACED_FIRMWARE,
});

const SystemDriver driver_prav8dda = driver_prav8dd.with({
    .name = "prav8dda",
    .description = "Pravetz 8D (Disk ROM, RadoSoft)",
    .year = "1992",
    .rom_list = roms_prav8dda,
});

const SystemDriver driver_telstrat = driver_orica.with({
    .name = "telstrat",
    .description = "Oric Telestrat",
    .year = "1986",
    .machine_constructor = construct_telestrat,
    .input_port_list = telstrat_controls,
    .rom_list = roms_telstrat,
    .flags = driver_orica.flags | GAME_NOT_WORKING,
});

constexpr const SystemDriver* records[] = {&driver_oric1,   &driver_orica,    &driver_prav8d,
                                           &driver_prav8dd, &driver_prav8dda, &driver_telstrat};

} // namespace
} // namespace oric

extern constinit const Family oric_family = {.runnable = oric::records};
