// The Tatung Einstein TC-01: a Z80 with 64 KB of RAM under an 8 KB boot ROM, a TMS9129, an AY-3-8910 that also scans
// the keyboard, a Z80 CTC and PIO, an 8251, a WD1770 for its floppies and a printer port; and the same with the
// 80-column device.
#include "chips/sound/ay8910.h"
#include "chips/video/tms9928a.h"
#include "core/regions.h"
#include "media/device.h"
#include "media/formats/dsk.h"
#include "media/printer.h"
#include "systems/einstein/einstein.h"
#include "systems/families.h"

namespace einstein {
namespace {

// Describes two machines through constant tables and constructor functions, which the driver
// records tie together and einstein_family lists at the end. A driver's constructor fills a
// MachineDescription, whose maps and callbacks then lead to the namespace's port, keyboard and
// machine init functions. The second machine is the first one's description with a few fields
// replaced.
constexpr int CLOCK = 4'000'000;

// Reads and writes have separate banks, so that a read below 0x2000 can come from the boot ROM
// through bank 1 while a write to the same address lands in RAM through bank 3. The machine init
// sets all four; after that update_rom moves only bank 1.
constexpr ReadRange8 reads[] = {
    {0x0000, 0x1FFF, HANDLER_BANK1},
    {0x2000, 0xFFFF, HANDLER_BANK2},
};

constexpr WriteRange8 writes[] = {
    {0x0000, 0x1FFF, HANDLER_BANK3},
    {0x2000, 0xFFFF, HANDLER_BANK4},
};

// One handler takes the whole port space and decodes the low byte alone, so 0x0020 and 0xFF20 are
// the same port.
constexpr ReadRange8 port_reads[] = {{0x0000, 0xFFFF, einstein_port_r}};
constexpr WriteRange8 port_writes[] = {{0x0000, 0xFFFF, einstein_port_w}};
constexpr ReadRange8 port_reads_80[] = {{0x0000, 0xFFFF, einstein2_port_r}};
constexpr WriteRange8 port_writes_80[] = {{0x0000, 0xFFFF, einstein2_port_w}};

constexpr TMS9928AInterface video = {.model = TMS9929A, .vram_size = 16_KiB};

// A 0 bit written to port A selects a key row, and port B returns the selected rows ANDed
// together: 0xFE reads row 0 alone, 0x00 reads all eight at once.
constexpr Ay8910Interface psg = {
    .clock = 2'000'000,
    .chips = {{.mixing_level = 25, .port_b_read = einstein_keyboard_data_r, .port_a_write = einstein_keyboard_line_w}},
};

/// The video chip's interrupt reaches nothing, but its status still marks each frame for a program that polls it.
void einstein_vblank() { TMS9928A_interrupt(); }

void construct_einstein(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_Z80,
                                 .clock_hz = CLOCK,
                                 .flags = CPU_16BIT_PORT,
                                 .read_map = reads,
                                 .write_map = writes,
                                 .port_read_map = port_reads,
                                 .port_write_map = port_writes,
                                 .vblank_routine = einstein_vblank,
                                 .reset_param = &daisy_chain,
                             });
    machine.frame_rate = 50;
    machine.vblank_duration_us = 2500;
    machine.machine_init = einstein_machine_init;
    mdrv_tms9928a(machine, video);
    machine_add_sound(machine, "psg", psg);
}

void construct_einstei2(MachineDescription& machine) {
    // This must come first: it adds the "main" CPU that is looked up next, and it would overwrite
    // the machine init set below.
    construct_einstein(machine);
    CpuSlot& cpu = machine_find_cpu(machine, "main");
    cpu.port_read_map = port_reads_80;
    cpu.port_write_map = port_writes_80;
    machine.machine_init = einstein_80col_machine_init;
    machine.set_screen(640, 400);
    machine.video_update = einstein_80col_video_update;
}

void einstein_device_config(DeviceConfigBlock& config) {
    // The banks from 0x2000 up reach to the end of these 64 KB, and the four drives match the four
    // select bits of drive_select_w.
    config.add_ram(64_KiB);
    config.add(printer_specify());
    config.add(dsk_floppy_specify(4));
}

// The ROM sits above the Z80's 64 KB, at the offset update_rom gives bank 1; 0x10000 + 0x2000
// makes the region's size.
constexpr RomModule roms[] = {
    rom_region(REGION_CPU1, 0x12000),
    rom_file("einstein.rom", 0x10000, 0x2000, crc(0xEC134953)),
};

constexpr RomModule roms_80[] = {
    rom_region(REGION_CPU1, 0x12800),
    rom_file("einstein.rom", 0x10000, 0x2000, crc(0xEC134953)),
    rom_file("charrom.rom", 0x12000, 0x0800, NO_DUMP),
};

const SystemDriver driver_einstein = {
    .source_file = "systems/einstein",
    .name = "einstein",
    .description = "Tatung Einstein TC-01",
    .year = "1984",
    .maker = "Tatung",
    .machine_constructor = construct_einstein,
    .input_port_list = controls,
    .rom_list = roms,
    .device_config_constructor = einstein_device_config,
    .flags = GAME_COMPUTER,
};

// Fields not named here, such as the inputs and the devices, stay those of driver_einstein.
const SystemDriver driver_einstei2 = driver_einstein.with({
    .name = "einstei2",
    .description = "Tatung Einstein TC-01 + 80 column device",
    .machine_constructor = construct_einstei2,
    .rom_list = roms_80,
});

constexpr const SystemDriver* records[] = {&driver_einstein};
constexpr const SystemDriver* test_records[] = {&driver_einstei2};

} // namespace
} // namespace einstein

extern constinit const Family einstein_family = {.runnable = einstein::records,
                                                 .identification_only = einstein::test_records};
