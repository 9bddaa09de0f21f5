// The Enterprise 128: a Z80 whose 64 KB are four windows onto 256 pages of ROM and RAM chosen through Dave, which
// also makes the sound and the interrupts and scans the keyboard; Nick draws the screen from the first 64 KB of RAM;
// a WD1770 reads the floppies.
#include "core/regions.h"
#include "media/device.h"
#include "media/formats/dsk.h"
#include "systems/enterprise/enterprise.h"
#include "systems/families.h"

namespace enterprise {

// Describes the Enterprise as tables and two driver records that a family table publishes. A
// record leads to a constructor, which hangs the memory and port maps on the Z80 and hooks in
// Nick's drawing and Dave's sound, and to a ROM list and a device configuration. No state is kept
// here; the maps only route accesses to handlers and banks.
void machine_init_enterprise();
u8 enterprise_fdc_status_r(Offset);
void enterprise_drive_select_w(Offset, u8 data);
void enterprise_fdc_w(Offset offset, u8 data);
u8 enterprise_fdc_r(Offset offset);

namespace {

constexpr ReadRange8 readmem_enterprise[] = {
    {0x0000, 0x3FFF, HANDLER_BANK1},
    {0x4000, 0x7FFF, HANDLER_BANK2},
    {0x8000, 0xBFFF, HANDLER_BANK3},
    {0xC000, 0xFFFF, HANDLER_BANK4},
};

// Writes have banks of their own, 5 to 8, so a window can be read from one place while its writes
// go to another. Window n reads through bank n and writes through bank n + 4.
constexpr WriteRange8 writemem_enterprise[] = {
    {0x0000, 0x3FFF, HANDLER_BANK5},
    {0x4000, 0x7FFF, HANDLER_BANK6},
    {0x8000, 0xBFFF, HANDLER_BANK7},
    {0xC000, 0xFFFF, HANDLER_BANK8},
};

constexpr ReadRange8 readport_enterprise[] = {
    {0x10, 0x17, enterprise_fdc_r},
    {0x18, 0x18, enterprise_fdc_status_r},
    {0x1C, 0x1C, enterprise_fdc_status_r},
    {0xA0, 0xBF, Dave_reg_r},
};

// Nick's sixteen ports appear only here, as its registers cannot be read back.
constexpr WriteRange8 writeport_enterprise[] = {
    {0x10, 0x17, enterprise_fdc_w},
    {0x18, 0x18, enterprise_drive_select_w},
    {0x1C, 0x1C, enterprise_drive_select_w},
    {0x80, 0x8F, Nick_reg_w},
    {0xA0, 0xBF, Dave_reg_w},
};

// The clip rectangle is ignored because drawing also moves Nick along its line parameter list:
// each call must start at the top row and run once per frame.
void video_update_enterprise(Bitmap& bitmap, const Rect&) { Nick_DoScreen(bitmap); }

constexpr CustomSoundInterface dave_sound = {.start = Dave_sh_start};

void construct_ep128(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_Z80,
                                 .clock_hz = 4'000'000,
                                 .read_map = readmem_enterprise,
                                 .write_map = writemem_enterprise,
                                 .port_read_map = readport_enterprise,
                                 .port_write_map = writeport_enterprise,
                             });
    // At 4 MHz a frame of 1/50 s lasts 80000 Z80 cycles, and the 2500 microsecond blank takes
    // 10000 of them.
    machine.frame_rate = 50;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_enterprise;
    machine.video_flags = VIDEO_PIXEL_ASPECT_RATIO_1_2;
    // Nick clips its rows at 800 dots without asking the bitmap's width, so the screen must not be
    // made narrower.
    machine.set_screen(800, 280);
    // The border and the 256-colour mode use a whole byte as a pen number, so all 256 entries are
    // needed.
    machine.palette_size = 256;
    machine.color_table_len = 256;
    machine.palette_init = palette_init_nick;
    machine.video_start = Nick_vh_start;
    machine.video_update = video_update_enterprise;
    machine_add_sound(machine, "custom", dave_sound);
}

void enterprise_device_config(DeviceConfigBlock& config) {
    // 160 KB, or ten 16 KB pages.
    config.add_ram(0x28000);
    config.add(dsk_floppy_specify(4));
}

// The images lie above the Z80's own 64 KB and fill the region exactly: 0x10000 + 0x8000 + 0x4000
// + 0x8000 = 0x24000.
constexpr RomModule ep128_roms[] = {
    rom_region(REGION_CPU1, 0x24000),
    rom_file("exos.rom", 0x10000, 0x8000, crc(0xD421795F)),
    rom_file("exbas.rom", 0x18000, 0x4000, crc(0x683CF455)),
    rom_file("exdos.rom", 0x1C000, 0x8000, crc(0xD1D7E157)),
};

constexpr RomModule ep128a_roms[] = {
    rom_region(REGION_CPU1, 0x24000),
    rom_file("exos21.rom", 0x10000, 0x8000, crc(0x982A3B44)),
    rom_file("exbas.rom", 0x18000, 0x4000, crc(0x683CF455)),
    rom_file("exdos.rom", 0x1C000, 0x8000, crc(0xD1D7E157)),
};

const SystemDriver driver_ep128 = {
    .source_file = "systems/enterp",
    .name = "ep128",
    .description = "Enterprise 128",
    .year = "1984",
    .maker = "Intelligent Software",
    .machine_constructor = construct_ep128,
    .input_port_list = controls,
    .rom_list = ep128_roms,
    .device_config_constructor = enterprise_device_config,
    .flags = GAME_COMPUTER | GAME_IMPERFECT_SOUND,
};

const SystemDriver driver_ep128a = driver_ep128.with({
    .parent = &driver_ep128,
    .name = "ep128a",
    .description = "Enterprise 128 (EXOS 2.1)",
    .rom_list = ep128a_roms,
});

constexpr const SystemDriver* records[] = {&driver_ep128, &driver_ep128a};

} // namespace
} // namespace enterprise

// A const object is local to its file unless declared extern, and constinit has it ready before
// any dynamic initialiser runs.
extern constinit const Family enterprise_family = {.runnable = enterprise::records};
