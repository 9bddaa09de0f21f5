// The KC 85/3 and KC 85/4: a Z80 at 1.75 MHz whose memory a Z80 PIO and, on the 85/4, two latches switch in 16 and
// 8 KB windows, a Z80 CTC, a speaker, a tape, a keyboard that sends its keys as pulses, and a picture of 320 x 256 with
// a colour byte for every 8 dots; and the 85/4 with the D004 disk interface, a second Z80 of its own.
#include "chips/sound/speaker.h"
#include "chips/sound/wave.h"
#include "core/regions.h"
#include "media/cassette.h"
#include "media/snapquick.h"
#include "systems/families.h"
#include "systems/kc85/kc85.h"

namespace kc85 {
namespace {

// At 50 frames a second this gives 1,750,000 / 50 = 35,000 cycles a frame, the FRAME_CYCLES that
// video.cpp replays. Changing the clock or the frame rate alone would put the beam out of step
// with the CPU.
constexpr int CLOCK = 1'750'000;

// The bank numbers must match the window_3 enum in machine.cpp, which counts from 1: READ_E000 is
// 5, so 0xE000 reads through bank 5.
constexpr ReadRange8 reads_kc85_3[] = {
    {0x0000, 0x3FFF, HANDLER_BANK1}, {0x4000, 0x7FFF, HANDLER_BANK2}, {0x8000, 0xBFFF, HANDLER_BANK3},
    {0xC000, 0xDFFF, HANDLER_BANK4}, {0xE000, 0xFFFF, HANDLER_BANK5},
};

// Writes have banks of their own, so that RAM can be write-protected and still be read. From
// 0xC000 up only ROM is ever shown, so writes there are dropped.
constexpr WriteRange8 writes_kc85_3[] = {
    {0x0000, 0x3FFF, HANDLER_BANK6},
    {0x4000, 0x7FFF, HANDLER_BANK7},
    {0x8000, 0xBFFF, HANDLER_BANK8},
    {0xC000, 0xFFFF, HANDLER_NOP},
};

// Numbered after window_4. The 0x8000 window splits at 0xA800 because, with the video RAM on, the
// first 0x2800 bytes follow the chosen screen and plane, while the rest is taken from screen 0's
// dot plane. The extra bank moves 0xC000 from bank 4 to 5.
constexpr ReadRange8 reads_kc85_4[] = {
    {0x0000, 0x3FFF, HANDLER_BANK1}, {0x4000, 0x7FFF, HANDLER_BANK2}, {0x8000, 0xA7FF, HANDLER_BANK3},
    {0xA800, 0xBFFF, HANDLER_BANK4}, {0xC000, 0xDFFF, HANDLER_BANK5}, {0xE000, 0xFFFF, HANDLER_BANK6},
};

constexpr WriteRange8 writes_kc85_4[] = {
    {0x0000, 0x3FFF, HANDLER_BANK7},  {0x4000, 0x7FFF, HANDLER_BANK8}, {0x8000, 0xA7FF, HANDLER_BANK9},
    {0xA800, 0xBFFF, HANDLER_BANK10}, {0xC000, 0xFFFF, HANDLER_NOP},
};

// One handler takes the whole 16-bit port range and decodes the low byte itself, so 0x0088 and
// 0x1288 both reach PIO port A.
constexpr ReadRange8 ports_r_kc85_3[] = {{0x0000, 0xFFFF, kc85_3_port_r}};
constexpr WriteRange8 ports_w_kc85_3[] = {{0x0000, 0xFFFF, kc85_3_port_w}};
constexpr ReadRange8 ports_r_kc85_4[] = {{0x0000, 0xFFFF, kc85_4_port_r}};
constexpr WriteRange8 ports_w_kc85_4[] = {{0x0000, 0xFFFF, kc85_4_port_w}};
constexpr ReadRange8 ports_r_kc85_4d[] = {{0x0000, 0xFFFF, kc85_4d_port_r}};
constexpr WriteRange8 ports_w_kc85_4d[] = {{0x0000, 0xFFFF, kc85_4d_port_w}};

constexpr SpeakerInterface speaker = {.mixing_levels = {50}};
constexpr WaveInterface tape_sound = {.mixing_levels = {25}};

void construct_kc85_3(MachineDescription& machine) {
    // This must stay the first CPU added: machine.cpp raises interrupts and sets the start address
    // on CPU 0, and video.cpp takes its cycle count from it.
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_Z80,
                                 .clock_hz = CLOCK,
                                 .flags = CPU_16BIT_PORT,
                                 .read_map = reads_kc85_3,
                                 .write_map = writes_kc85_3,
                                 .port_read_map = ports_r_kc85_3,
                                 .port_write_map = ports_w_kc85_3,
                                 .reset_param = &daisy_chain,
                             });
    machine.frame_rate = 50;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_kc85_3;
    machine.set_screen(SCREEN_WIDTH, SCREEN_HEIGHT);
    // Pens 0-15 are foregrounds and 16-23 backgrounds; the beam draws with these numbers directly.
    machine.palette_size = PALETTE_SIZE;
    machine.color_table_len = PALETTE_SIZE;
    machine.palette_init = palette_init_kc85;
    machine.video_start = video_start_kc85_3;
    machine.video_update = video_update_kc85_3;
    machine_add_sound(machine, nullptr, speaker);
    machine_add_sound(machine, nullptr, tape_sound);
}

// The 85/3's construction has to come first, since it would overwrite the maps and callbacks set
// here. Clock, daisy chain, screen, palette and sound stay as it left them.
void construct_kc85_4(MachineDescription& machine) {
    construct_kc85_3(machine);
    CpuSlot& cpu = machine_find_cpu(machine, "main");
    cpu.read_map = reads_kc85_4;
    cpu.write_map = writes_kc85_4;
    cpu.port_read_map = ports_r_kc85_4;
    cpu.port_write_map = ports_w_kc85_4;
    machine.machine_init = machine_init_kc85_4;
    machine.video_start = video_start_kc85_4;
    machine.video_update = video_update_kc85_4;
}

// Only the ports and the init change for the main CPU; its memory maps remain the 85/4's. The
// second CPU is added after it, which keeps the main one at index 0.
void construct_kc85_4d(MachineDescription& machine) {
    construct_kc85_4(machine);
    CpuSlot& cpu = machine_find_cpu(machine, "main");
    cpu.port_read_map = ports_r_kc85_4d;
    cpu.port_write_map = ports_w_kc85_4d;
    construct_cpu_kc_disc(machine);
    machine.slices_per_frame = 2;
    machine.machine_init = machine_init_kc85_4d;
}

void device_config_kc85(DeviceConfigBlock& config) {
    config.add(cassette_device_specify());
    // A kcc file's header counts the bytes to load in a 16-bit word that counts the header too: no byte after the
    // 65,535th is ever loaded, so that a longer file is read only that far.
    config.add(snapquick_specify(DEVICE_QUICKLOAD, "kcc", quickload_load_kc)).reach = 0xFFFF;
}

// The ROMs lie above the first 64 KB, at the offsets that BASIC_ROM and CAOS_ROM name in
// machine.cpp; the last ends at 0x12000 + 0x2000 = 0x14000, the region's size.
constexpr RomModule roms_kc85_3[] = {
    rom_region(REGION_CPU1, 0x14000),
    rom_file("basic_c0.854", 0x10000, 0x2000, crc(0xDFE34B08)),
    rom_file("caos__e0.853", 0x12000, 0x2000, crc(0x52BC2199)),
};

// CAOS C fills only 4 KB, so CAOS E must follow directly at 0x13000: the 8 KB window at 0xC000
// reads on into it.
constexpr RomModule roms_kc85_4[] = {
    rom_region(REGION_CPU1, 0x15000),
    rom_file("basic_c0.854", 0x10000, 0x2000, crc(0xDFE34B08)),
    rom_file("caos__c0.854", 0x12000, 0x1000, crc(0x57D9AB02)),
    rom_file("caos__e0.854", 0x13000, 0x2000, crc(0xD64CD50B)),
};

// This list replaces the 85/4's rather than adding to it, so the main ROMs are named again.
constexpr RomModule roms_kc85_4d[] = {
    rom_region(REGION_CPU1, 0x15000),
    rom_file("basic_c0.854", 0x10000, 0x2000, crc(0xDFE34B08)),
    rom_file("caos__c0.854", 0x12000, 0x1000, crc(0x57D9AB02)),
    rom_file("caos__e0.854", 0x13000, 0x2000, crc(0xD64CD50B)),
    rom_region(REGION_CPU2, 0x10000), // the disk interface's RAM
};

const SystemDriver driver_kc85_3 = {
    .source_file = "systems/kc",
    .name = "kc85_3",
    .description = "KC 85/3",
    .year = "1987",
    .maker = "VEB Mikroelektronik",
    .machine_constructor = construct_kc85_3,
    .input_port_list = controls,
    .rom_list = roms_kc85_3,
    .device_config_constructor = device_config_kc85,
    .flags = GAME_COMPUTER | GAME_NOT_WORKING,
};

const SystemDriver driver_kc85_4 = driver_kc85_3.with({
    .parent = &driver_kc85_3,
    .name = "kc85_4",
    .description = "KC 85/4",
    .year = "1989",
    .machine_constructor = construct_kc85_4,
    .rom_list = roms_kc85_4,
});

const SystemDriver driver_kc85_4d = driver_kc85_4.with({
    .name = "kc85_4d",
    .description = "KC 85/4 + Disk Interface Module (D004)",
    .machine_constructor = construct_kc85_4d,
    .rom_list = roms_kc85_4d,
});

constexpr const SystemDriver* records[] = {&driver_kc85_3, &driver_kc85_4, &driver_kc85_4d};

} // namespace
} // namespace kc85

// A const object has internal linkage by default; extern lets other files link to this one.
extern constinit const Family kc85_family = {.runnable = kc85::records};
