// The TI-81, the TI-85 in its ROM versions, and the TI-86.
#include "chips/sound/speaker.h"
#include "media/snapquick.h"
#include "systems/families.h"
#include "systems/ti85/link.h"
#include "systems/ti85/machine.h"

namespace ti85 {
namespace {

// Describes each calculator as a driver record that ties together a constructor, a keypad, a ROM
// list and, from the TI-85 on, a device setup. The constructors build on each other: the TI-85's
// calls the TI-81's and replaces what differs, and the TI-86's does the same with the TI-85's, so
// a change in an earlier one reaches the later ones. The driver records are derived in the same
// way through with(). The family exposes the records array at the end, so a new driver must be
// added there too.
constexpr int SHADED_COLORS = 32 * 7;

void construct_ti81(MachineDescription& machine) {
    const CpuSlot z80 = {
        .tag = "main",
        .cpu_type = CPU_Z80,
        .clock_hz = 2'000'000,
        .read_map = ti81_readmem,
        .write_map = ti81_writemem,
        .port_read_map = ti81_readport,
        .port_write_map = ti81_writeport,
    };
    // The later constructors look this slot up by its tag, "main", to change its clock and maps,
    // so the tag must stay the same in all three.
    machine_add_cpu(machine, z80);
    // The timer runs at 200 Hz, so there are four timer calls to a frame.
    machine.frame_rate = 50;
    machine.machine_init = machine_init_ti81;
    machine.nvram_handler = nvram_handler_ti81;
    machine.set_screen(96, 64);
    // 32 contrast levels of 7 shades make 224 pens. The LCD code picks pen contrast * 7 + shade,
    // so the last is 31 * 7 + 6 = 223.
    machine.palette_size = SHADED_COLORS;
    machine.color_table_len = SHADED_COLORS;
    machine.palette_init = palette_init_ti85;
    machine.video_update = video_update_ti85;
}

constexpr SpeakerInterface speaker = {.mixing_levels = {50}};

void construct_ti85(MachineDescription& machine) {
    construct_ti81(machine);
    CpuSlot& z80 = machine_find_cpu(machine, "main");
    z80.clock_hz = 6'000'000;
    z80.read_map = ti85_readmem;
    z80.write_map = ti85_writemem;
    z80.port_read_map = ti85_readport;
    z80.port_write_map = ti85_writeport;
    machine.machine_init = machine_init_ti85;
    machine.machine_stop = machine_stop_ti85;
    machine.set_screen(128, 64);
    // Port 7 writes set the speaker's level on the TI-85 and TI-86; the TI-81 maps another handler
    // there and gets no speaker.
    machine_add_sound(machine, nullptr, speaker);
}

void construct_ti86(MachineDescription& machine) {
    construct_ti85(machine);
    CpuSlot& z80 = machine_find_cpu(machine, "main");
    z80.read_map = ti86_readmem;
    z80.write_map = ti86_writemem;
    z80.port_read_map = ti86_readport;
    z80.port_write_map = ti86_writeport;
    machine.machine_init = machine_init_ti86;
    // This model's RAM is a separate 128 KiB buffer and not part of the CPU region, so the
    // inherited handler would load and save the wrong memory.
    machine.nvram_handler = nvram_handler_ti86;
}

void device_config_ti85(DeviceConfigBlock& config) {
    add_link_device(config, "85p 85s 85i 85n 85c 85l 85k 85m 85v 85d 85e 85r 85g 85b");
    config.add(snapquick_specify(DEVICE_SNAPSHOT, "sav", snapshot_load_ti8x)).max_size = TI85_SNAPSHOT_SIZE;
}

void device_config_ti86(DeviceConfigBlock& config) {
    add_link_device(config, "86p 86s 86i 86n 86c 86l 86k 86m 86v 86d 86e 86r 86g");
    config.add(snapquick_specify(DEVICE_SNAPSHOT, "sav", snapshot_load_ti8x)).max_size = TI86_SNAPSHOT_SIZE;
}

/// The address space, then the ROM.
template <u32 size> constexpr auto roms(const char* name, RomHash hash) {
    // The first 0x10000 bytes stand for the Z80's address space and the ROM follows them, which is
    // where the paging code looks for it. A size of 0x20000 gives a region of 0x30000 bytes and 8
    // pages of 16 KiB.
    return std::array{rom_region(REGION_CPU1, 0x10000 + size), rom_file(name, 0x10000, size, hash)};
}

constexpr auto ti81_roms = roms<0x8000>("ti81.bin", crc(0x94AC58E2));
constexpr auto ti85_roms = roms<0x20000>("ti85v30a.bin", crc(0xDE4C0B1A));
constexpr auto ti85v40_roms = roms<0x20000>("ti85v40.bin", crc(0xA1723A17));
constexpr auto ti85v50_roms = roms<0x20000>("ti85v50.bin", crc(0x781FA403));
constexpr auto ti85v60_roms = roms<0x20000>("ti85v60.bin", crc(0xB694A117));
constexpr auto ti85v80_roms = roms<0x20000>("ti85v80.bin", crc(0x7F296338));
constexpr auto ti85v90_roms = roms<0x20000>("ti85v90.bin", crc(0x6A0A94D0));
constexpr auto ti85v100_roms = roms<0x20000>("ti85v100.bin", crc(0x053325B0));
// 0x40000 bytes are 16 pages, just what the four page bits of a TI-86 ROM code can reach.
constexpr auto ti86_roms = roms<0x40000>("ti86v12.bin", crc(0xBDF16105));
constexpr auto ti86v13_roms = roms<0x40000>("ti86v13.bin", crc(0x073EF70F));
constexpr auto ti86v14_roms = roms<0x40000>("ti86v14.bin", crc(0xFE6E2986));
// bad_dump() in place of crc() marks the checksum as that of a dump known to be faulty.
constexpr auto ti86v15_roms = roms<0x40000>("ti86v15.bin", bad_dump(0xE6E10546));
constexpr auto ti86v16_roms = roms<0x40000>("ti86v16.bin", crc(0x37E02ACC));
constexpr auto ti86grom_roms = roms<0x40000>("ti86grom.bin", crc(0xD2C67280));

// The LCD code gives 12 bytes a row to driver names that begin with "ti81" and 16 to the rest, so
// the name must agree with the screen width of 96 or 128 pixels.
const SystemDriver driver_ti81 = {
    .source_file = "systems/ti85",
    .name = "ti81",
    .description = "TI-81 Ver. 1.8",
    .year = "1990",
    .maker = "Texas Instruments",
    .machine_constructor = construct_ti81,
    .input_port_list = ti81_keypad,
    .rom_list = ti81_roms,
    .flags = GAME_COMPUTER,
};

const SystemDriver driver_ti85 = driver_ti81.with({
    .name = "ti85",
    .description = "TI-85 ver. 3.0a",
    .year = "1992",
    .machine_constructor = construct_ti85,
    .input_port_list = ti85_keypad,
    .rom_list = ti85_roms,
    .device_config_constructor = device_config_ti85,
});

const SystemDriver driver_ti85v40 = driver_ti85.with(
    {.parent = &driver_ti85, .name = "ti85v40", .description = "TI-85 ver. 4.0", .rom_list = ti85v40_roms});
const SystemDriver driver_ti85v50 = driver_ti85.with(
    {.parent = &driver_ti85, .name = "ti85v50", .description = "TI-85 ver. 5.0", .rom_list = ti85v50_roms});
const SystemDriver driver_ti85v60 = driver_ti85.with(
    {.parent = &driver_ti85, .name = "ti85v60", .description = "TI-85 ver. 6.0", .rom_list = ti85v60_roms});
const SystemDriver driver_ti85v80 = driver_ti85.with(
    {.parent = &driver_ti85, .name = "ti85v80", .description = "TI-85 ver. 8.0", .rom_list = ti85v80_roms});
const SystemDriver driver_ti85v90 = driver_ti85.with(
    {.parent = &driver_ti85, .name = "ti85v90", .description = "TI-85 ver. 9.0", .rom_list = ti85v90_roms});
const SystemDriver driver_ti85v100 = driver_ti85.with(
    {.parent = &driver_ti85, .name = "ti85v100", .description = "TI-85 ver. 10.0", .rom_list = ti85v100_roms});

// The keypad is not named here and so comes from the TI-85's record, as do the maker and the
// flags.
const SystemDriver driver_ti86 = driver_ti85.with({
    .name = "ti86",
    .description = "TI-86 ver. 1.2",
    .year = "1997",
    .machine_constructor = construct_ti86,
    .rom_list = ti86_roms,
    .device_config_constructor = device_config_ti86,
});

const SystemDriver driver_ti86v13 = driver_ti86.with(
    {.parent = &driver_ti86, .name = "ti86v13", .description = "TI-86 ver. 1.3", .rom_list = ti86v13_roms});
const SystemDriver driver_ti86v14 = driver_ti86.with(
    {.parent = &driver_ti86, .name = "ti86v14", .description = "TI-86 ver. 1.4", .rom_list = ti86v14_roms});
const SystemDriver driver_ti86v15 = driver_ti86.with(
    {.parent = &driver_ti86, .name = "ti86v15", .description = "TI-86 ver. 1.5", .rom_list = ti86v15_roms});
const SystemDriver driver_ti86v16 = driver_ti86.with(
    {.parent = &driver_ti86, .name = "ti86v16", .description = "TI-86 ver. 1.6", .rom_list = ti86v16_roms});
const SystemDriver driver_ti86grom = driver_ti86.with({
    .parent = &driver_ti86,
    .name = "ti86grom",
    .description = "TI-86 (homebrew ROM)",
    .rom_list = ti86grom_roms,
});

constexpr const SystemDriver* records[] = {
    &driver_ti81,    &driver_ti85,    &driver_ti85v40,  &driver_ti85v50,  &driver_ti85v60,
    &driver_ti85v80, &driver_ti85v90, &driver_ti85v100, &driver_ti86,     &driver_ti86v13,
    &driver_ti86v14, &driver_ti86v15, &driver_ti86v16,  &driver_ti86grom,
};

} // namespace
} // namespace ti85

// A const at namespace scope has internal linkage by default; extern lets other translation units
// refer to this one, and constinit has it ready before any dynamic initialisation.
extern constinit const Family ti85_family = {.runnable = ti85::records};
