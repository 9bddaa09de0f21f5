// The Microtan 65: a 6502 with 1 KB of RAM and expansions, a screen of text and block graphics, a keyboard that
// interrupts with an ASCII code, two 6522s, a 6551, two AY-3-8910s and a tape interface.
#include "chips/sound/ay8910.h"
#include "chips/sound/dac.h"
#include "chips/sound/wave.h"
#include "core/regions.h"
#include "media/cassette.h"
#include "media/snapquick.h"
#include "systems/families.h"
#include "systems/microtan/microtan.h"
#include "video/generic.h"

namespace microtan {
namespace {

// At 60 frames a second this gives 12,500 cycles a frame. The 8 cycles before the non-maskable
// interrupt that 0xBFF1 starts last about 10.7 microseconds.
constexpr int CLOCK = 750'000;

// clang-format off
constexpr ReadRange8 read_map[] = {
    {0x0000, 0x01FF, HANDLER_RAM},
    {0x0200, 0x03FF, HANDLER_RAM},
    {0xBC00, 0xBC00, HANDLER_NOP},
    {0xBC01, 0xBC01, AY8910_read_port_0_r},
    {0xBC02, 0xBC02, HANDLER_NOP},
    {0xBC03, 0xBC03, AY8910_read_port_1_r},
    {0xBFC0, 0xBFCF, microtan_via_0_r},
    {0xBFD0, 0xBFD3, microtan_sio_r},
    {0xBFE0, 0xBFEF, microtan_via_1_r},
    {0xBFF0, 0xBFFF, microtan_bffx_r},
    {0xC000, 0xE7FF, HANDLER_ROM},
    {0xF000, 0xFFFF, HANDLER_ROM},
};

// Addresses 0x0400 to 0xBBFF are left out of both maps because init_microtan installs them by the
// memory setting. Screen writes go through a handler, which notes the cell's pattern flag, while
// reads come straight from RAM. The handler for 0xBFF0 looks at two address bits, so its four
// registers repeat up to 0xBFFF: 0xBFF7 acts as 0xBFF3.
constexpr WriteRange8 write_map[] = {
    {0x0000, 0x01FF, HANDLER_RAM},
    {0x0200, 0x03FF, microtan_videoram_w, &videoram},
    {0xBC00, 0xBC00, AY8910_control_port_0_w},
    {0xBC01, 0xBC01, AY8910_write_port_0_w},
    {0xBC02, 0xBC02, AY8910_control_port_1_w},
    {0xBC03, 0xBC03, AY8910_write_port_1_w},
    {0xBC04, 0xBC04, microtan_sound_w},
    {0xBFC0, 0xBFCF, microtan_via_0_w},
    {0xBFD0, 0xBFD3, microtan_sio_w},
    {0xBFE0, 0xBFEF, microtan_via_1_w},
    {0xBFF0, 0xBFFF, microtan_bffx_w},
    {0xC000, 0xE7FF, HANDLER_ROM},
    {0xF000, 0xFFFF, HANDLER_ROM},
};
// clang-format on

constexpr WaveInterface tape_sound = {.mixing_levels = {25}};
constexpr DacInterface dac = {.mixing_levels = {100}};
// The two entries are chips 0 and 1, the numbers that the port handlers and the snapshot loader
// use. Their clock is set apart from CLOCK, so changing the processor's speed leaves their pitch
// alone.
constexpr Ay8910Interface psg = {.clock = 1'000'000, .chips = {{.mixing_level = 50}, {.mixing_level = 50}}};

void construct_microtan(MachineDescription& machine) {
    // This must stay the first processor added, since the board's interrupts, memory handlers and
    // snapshot registers all address number 0.
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_M6502,
                                 .clock_hz = CLOCK,
                                 .read_map = read_map,
                                 .write_map = write_map,
                                 .vblank_routine = microtan_interrupt,
                             });
    // The keyboard scan runs from the vertical blank, so this rate also sets how fast a held key
    // repeats.
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_microtan;
    machine.set_screen(256, 256);
    machine.gfx_decode_list = graphics;
    machine.palette_size = 2;
    machine.color_table_len = 2;
    machine.palette_init = palette_init_microtan;
    machine.video_start = video_start_microtan;
    machine.video_update = video_update_microtan;
    machine_add_sound(machine, nullptr, tape_sound);
    machine_add_sound(machine, nullptr, dac);
    machine_add_sound(machine, nullptr, psg);
}

constexpr double LOAD_DELAY = 0.5;

void microtan_device_config(DeviceConfigBlock& config) {
    config.add(cassette_device_specify());
    // The limit is 65,693 bytes. The header's 16-bit field holds the memory size less one, so
    // memory is at most 65,536 bytes; the other 157 are 4 of header, 32 for the 6522s, 16 for the
    // registers at 0xBFF0, 2 single bytes, 32 for the AY-3-8910s, 64 of cell flags and 7 of
    // processor registers.
    config.add(snapquick_specify(DEVICE_SNAPSHOT, "m65", snapshot_load_microtan, LOAD_DELAY)).max_size =
        LONGEST_SNAPSHOT;
    // A hex file's length sets no limit of its own: its records, which may repeat, are text read as long as it lasts.
    config.add(snapquick_specify(DEVICE_QUICKLOAD, "hex", quickload_load_microtan_hexfile, LOAD_DELAY));
}

// The first region spans the whole address space, so each load offset in it is also the
// processor's address. tanbug.rom ends at 0xFFFF and so supplies the 6502's vectors, without which
// the machine could not start.
constexpr RomModule roms[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("tanex_j2.rom", 0xC000, 0x1000, crc(0x3E09D384)),
    rom_file("tanex_h2.rom", 0xD000, 0x1000, crc(0x75105113)),
    rom_file("tanex_d3.rom", 0xE000, 0x0800, crc(0xEE6E8412)),
    rom_file("tanex_e2.rom", 0xE800, 0x0800, crc(0xBD87FD34)),
    rom_file("tanex_g2.rom", 0xF000, 0x0800, crc(0x9FD233EE)),
    rom_file("tanbug_2.rom", 0xF800, 0x0400, crc(0x7E215313)),
    rom_file("tanbug.rom", 0xFC00, 0x0400, crc(0xC8221D9E)),
    rom_region(REGION_GFX1, 0x0800),
    rom_file("charset.rom", 0x0000, 0x0800, crc(0x3B3C5360)),
    rom_region(REGION_GFX2, 0x1000), // the block patterns, made at the start
};

// init_microtan reads the memory setting through port 0 of controls, so the two belong together.
const SystemDriver driver_microtan = {
    .source_file = "systems/microtan",
    .name = "microtan",
    .description = "Microtan 65",
    .year = "1979",
    .maker = "Tangerine",
    .machine_constructor = construct_microtan,
    .input_port_list = controls,
    .init = init_microtan,
    .rom_list = roms,
    .device_config_constructor = microtan_device_config,
    .flags = GAME_COMPUTER,
};

constexpr const SystemDriver* records[] = {&driver_microtan};

} // namespace
} // namespace microtan

// A const at namespace scope is private to its file unless declared extern. constinit makes the
// build fail if the value would need code run at start-up; the address of a driver is a constant,
// so it does not.
extern constinit const Family microtan_family = {.runnable = microtan::records};
