// The SAM Coupé: a Z80 at 6 MHz with 256 or 512 KB of RAM and two 16 KB ROMs paged into four sections, a screen of
// four modes through a colour look-up table, a line interrupt, an SAA1099, a beeper and a floppy controller with two
// drives of raw-sector disks.
#include "chips/sound/saa1099.h"
#include "chips/sound/speaker.h"
#include "core/regions.h"
#include "media/basicdsk_device.h"
#include "media/device.h"
#include "systems/coupe/coupe.h"
#include "systems/families.h"
#include "video/generic.h"

namespace coupe {
namespace {

// The machine is described by constant tables and two functions that the driver record points to.
// construct_coupe fills in the processor, the screen and the sound, and coupe_device_config offers
// the RAM sizes and the two drives. The address tables name only banks, so what a section shows
// can change as the machine runs. Other code reaches the record through coupe_family.
constexpr int CLOCK = 6'000'000;

constexpr ReadRange8 reads[] = {
    {0x0000, 0x3FFF, HANDLER_BANK1},
    {0x4000, 0x7FFF, HANDLER_BANK2},
    {0x8000, 0xBFFF, HANDLER_BANK3},
    {0xC000, 0xFFFF, HANDLER_BANK4},
};

// Each section must keep the bank number that it has in the read table: 0x4000 is bank 2 in both.
constexpr WriteRange8 writes[] = {
    {0x0000, 0x3FFF, HANDLER_BANK1},
    {0x4000, 0x7FFF, HANDLER_BANK2},
    {0x8000, 0xBFFF, HANDLER_BANK3},
    {0xC000, 0xFFFF, HANDLER_BANK4},
};

// One handler takes all 65536 ports, since the Z80 puts a register on the upper half of the port
// address and CPU_16BIT_PORT asks for all sixteen bits.
constexpr ReadRange8 port_reads[] = {{0x0000, 0xFFFF, coupe_port_r}};
constexpr WriteRange8 port_writes[] = {{0x0000, 0xFFFF, coupe_port_w}};

constexpr SpeakerInterface speaker = {.mixing_levels = {50}};
constexpr Saa1099Interface saa1099 = {.chips = {{.left_level = 50, .right_level = 50}}};

void construct_coupe(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_Z80,
                                 .clock_hz = CLOCK,
                                 .flags = CPU_16BIT_PORT,
                                 .read_map = reads,
                                 .write_map = writes,
                                 .port_read_map = port_reads,
                                 .port_write_map = port_writes,
                                 .vblank_routine = coupe_line_interrupt,
                                 .vblanks_per_frame = LINES_PER_FRAME,
                             });
    // A frame is 6,000,000 / 50 = 120,000 cycles, split among LINES_PER_FRAME calls of
    // coupe_line_interrupt.
    machine.frame_rate = 50;
    machine.vblank_duration_us = 0;
    machine.machine_init = machine_init_coupe;
    machine.set_screen(SCREEN_WIDTH, SCREEN_LINES);
    machine.palette_size = PALETTE_SIZE;
    // palette_init_coupe fills this table one to one; the sixteen CLUT entries are applied later,
    // as each line is drawn.
    machine.color_table_len = PALETTE_SIZE;
    machine.palette_init = palette_init_coupe;
    machine.video_start = video_start_coupe;
    machine.video_update = video_update_generic_shown;
    machine_add_sound(machine, "speaker", speaker);
    machine_add_sound(machine, "saa", saa1099);
}

void coupe_device_config(DeviceConfigBlock& config) {
    config.add_ram({256_KiB, 512_KiB}, 256_KiB);
    config.add(basicdsk_floppy_specify(2, "dsk", device_load_coupe_floppy));
}

constexpr RomModule roms[] = {
    rom_region(REGION_CPU1, 0x8000),
    rom_file("sam_rom0.rom", 0x0000, 0x4000, crc(0x9954CF1A)),
    rom_file("sam_rom1.rom", 0x4000, 0x4000, crc(0xF031AED4)),
};

const SystemDriver driver_coupe = {
    .source_file = "systems/coupe",
    .name = "coupe",
    .description = "Sam Coupe",
    .year = "1989",
    .maker = "Miles Gordon Technology plc",
    .machine_constructor = construct_coupe,
    .input_port_list = controls,
    .rom_list = roms,
    .device_config_constructor = coupe_device_config,
    .flags = GAME_COMPUTER,
};

constexpr const SystemDriver* records[] = {&driver_coupe};

} // namespace
} // namespace coupe

// A const object is local to its file unless it is declared extern; constinit has it ready before
// any start-up code runs.
extern constinit const Family coupe_family = {.runnable = coupe::records};
