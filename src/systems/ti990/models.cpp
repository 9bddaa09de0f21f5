// The TI 990/10 minicomputer with its 911 terminal, disks and tapes, and the TI 990/4 with its 733 ASR and floppies.
#include "base/bits.h"
#include "chips/sound/beep.h"
#include "core/machine.h"
#include "cpu/tms9900/tms9900.h"
#include "systems/families.h"
#include "systems/ti990/ti990.h"
#include "video/bitmap.h"

namespace ti990 {
namespace {

// ---- The 990/10.

void ti990_10_rset_callback() {
    // RSET reaches the processor board and the terminal, but the disk and tape controllers get no
    // call here; machine_init_ti990_10 is what sets the tape registers to idle.
    ti990_cpuboard_reset();
    vdt911_reset();
}

void ti990_10_lrex_callback() { ti990_hold_load(); }

// The 990/10 processor reports its external instructions and its error interrupt through these
// callbacks, where the 990/4 sees RSET, CKON, CKOF and LREX as CRU writes. The CPU configuration
// keeps a pointer to this table, so it needs static storage.
constexpr Ti990_10ResetParam ti990_10_reset_param = {
    .rset_callback = ti990_10_rset_callback,
    .lrex_callback = ti990_10_lrex_callback,
    .ckon_ckof_callback = ti990_ckon_ckof_callback,
    .error_interrupt_callback = ti990_set_int2,
};

void machine_init_ti990_10() {
    ti990_hold_load();
    // The interrupt state is cleared before the controllers start, because ti990_tpc_init drives
    // its line through the callback at once. Its registers begin idle with no interrupt enabled,
    // so that first level is inactive. Loaded tapes and their positions are kept.
    ti990_reset_int();
    ti990_tpc_init(ti990_set_int9);
    ti990_hdc_init(ti990_set_int13);
}

// Runs 120 times a second, twice per frame, so the keyboard is polled at the line clock's rate and
// not at the display's.
void ti990_10_line_interrupt() {
    vdt911_keyboard(0);
    ti990_line_interrupt();
}

bool video_start_ti990_10() {
    return vdt911_init_term(0, {.screen_size = 1, .model = 0, .interrupt_callback = ti990_set_int10});
}

/// The 24 lines fill rows 0-239; the rows below stay as they started.
void video_update_ti990_10(Bitmap& bitmap, const Rect&) { vdt911_refresh(bitmap, 0, 0, 0); }

// clang-format off
constexpr ReadRange16 ti990_10_reads[] = {
    {0x000000, 0x0FFFFF, HANDLER_RAM},
    {0x100000, 0x1FF7FF, HANDLER_NOP},
    {0x1FF800, 0x1FF81F, ti990_hdc_r},
    {0x1FF820, 0x1FF87F, HANDLER_NOP},
    {0x1FF880, 0x1FF89F, ti990_tpc_r},
    {0x1FF8A0, 0x1FFBFF, HANDLER_NOP},
    {0x1FFC00, 0x1FFFFF, HANDLER_ROM},
};

// Ranges are in bytes while handlers get word offsets, so tape register 7 is at 0x1FF88E. Clearing
// its idle bit there runs the whole tape command inside the write. The tape range spans sixteen
// words, but ti990_tpc_w ignores offsets from 8 up.
constexpr WriteRange16 ti990_10_writes[] = {
    {0x000000, 0x0FFFFF, HANDLER_RAM},
    {0x100000, 0x1FF7FF, HANDLER_NOP},
    {0x1FF800, 0x1FF81F, ti990_hdc_w},
    {0x1FF820, 0x1FF87F, HANDLER_NOP},
    {0x1FF880, 0x1FF89F, ti990_tpc_w},
    {0x1FF8A0, 0x1FFBFF, HANDLER_NOP},
    {0x1FFC00, 0x1FFFFF, HANDLER_ROM},
};

// A CRU read returns a group of eight bits, and each group takes two addresses. A read address
// times 8 gives the matching write address: 0x020 * 8 = 0x0100 for the terminal, 0x3F4 * 8 =
// 0x1FA0 for the mapper. Both maps must move together.
constexpr ReadRange16 ti990_10_cru_reads[] = {
    {0x020, 0x023, vdt911_0_cru_r},
    {0x3F4, 0x3F7, ti990_10_mapper_cru_r},
    {0x3F8, 0x3FB, ti990_10_eir_cru_r},
    {0x3FC, 0x3FF, ti990_panel_read},
};

// CRU writes carry one bit each, and a bit takes two addresses, so 0x0100-0x011F is sixteen bits.
constexpr WriteRange16 ti990_10_cru_writes[] = {
    {0x0100, 0x011F, vdt911_0_cru_w},
    {0x1FA0, 0x1FBF, ti990_10_mapper_cru_w},
    {0x1FC0, 0x1FDF, ti990_10_eir_cru_w},
    {0x1FE0, 0x1FFF, ti990_panel_write},
};
// clang-format on

constexpr BeepInterface bell = {.mixing_levels = {50}};

void construct_ti990_10(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_TI990_10,
                                 .clock_hz = 4'000'000,
                                 .read_map = ti990_10_reads,
                                 .write_map = ti990_10_writes,
                                 .port_read_map = ti990_10_cru_reads,
                                 .port_write_map = ti990_10_cru_writes,
                                 .periodic_routine = ti990_10_line_interrupt,
                                 .periodic_rate = 120,
                                 .reset_param = &ti990_10_reset_param,
                             });
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_ti990_10;
    machine.set_screen(560, 280);
    machine.gfx_decode_list = vdt911_gfxdecodeinfo;
    machine.palette_size = 3;
    machine.color_table_len = 8;
    machine.palette_init = palette_init_vdt911;
    machine.video_start = video_start_ti990_10;
    machine.video_update = video_update_ti990_10;
    machine_add_sound(machine, nullptr, bell);
}

void init_ti990_10() { vdt911_init(); }

void device_config_ti990_10(DeviceConfigBlock& config) {
    config.add(ti990_hd_specify());
    config.add(ti990_tape_specify());
}

// The region spans the whole 2 MB address space, so load offsets equal processor addresses. Each
// pair of ROMs is interleaved, the even address holding the high byte: .45 and .46 fill
// 0x1FFC00-0x1FFDFF, .47 and .48 the 512 bytes after. The font region names no ROM file.
constexpr RomModule ti990_10_roms[] = {
    rom_region(REGION_CPU1, 0x200000, ROMREGION_16BIT | ROMREGION_BIG_ENDIAN),
    rom_file("975383.45", 0x1FFC00, 0x100, crc(0x391943C7), ROM_16_BYTE),
    rom_file("975383.46", 0x1FFC01, 0x100, crc(0xF40F7C18), ROM_16_BYTE),
    rom_file("975383.47", 0x1FFE00, 0x100, crc(0x1BA571D8), ROM_16_BYTE),
    rom_file("975383.48", 0x1FFE01, 0x100, crc(0x8852B09E), ROM_16_BYTE),
    rom_region(REGION_GFX1, VDT911_FONT_BYTES),
};

const SystemDriver driver_ti990_10 = {
    .source_file = "systems/ti990_10",
    .name = "ti990_10",
    .description = "TI Model 990/10 Minicomputer System",
    .year = "1975",
    .maker = "Texas Instruments",
    .machine_constructor = construct_ti990_10,
    .input_port_list = vdt911_keyboard_ports,
    .init = init_ti990_10,
    .rom_list = ti990_10_roms,
    .device_config_constructor = device_config_ti990_10,
    .flags = GAME_COMPUTER,
};

// ---- The 990/4.

/// RSET stops the line clock, and leaves the terminal and the floppy controller as they are.
void ti990_4_rset_w(Offset, u16, u16) { ti990_cpuboard_reset(); }

/// CKON at 0xA000, CKOF at 0xC000.
void ti990_4_ckon_ckof_w(Offset offset, u16, u16) { ti990_ckon_ckof_callback(!bit(offset, 12)); }

void ti990_4_lrex_w(Offset, u16, u16) { ti990_hold_load(); }

void machine_init_ti990_4() {
    // On a TMS9900 the reset vector is at address 0, which is RAM here, while the LOAD vector at
    // 0xFFFC lies in the ROM.
    ti990_hold_load();
    ti990_reset_int();
    asr733_reset(0);
    // Comes after ti990_reset_int because it drives interrupt 7 at once, inactive since the status
    // is 0 and interrupts are inhibited. It ends any transfer under way but keeps each drive's
    // cylinder and sector length.
    fd800_machine_init(ti990_set_int7);
}

void ti990_4_line_interrupt() {
    asr733_keyboard(0);
    ti990_line_interrupt();
}

bool video_start_ti990_4() { return asr733_init_term(0, ti990_set_int6); }

void video_update_ti990_4(Bitmap& bitmap, const Rect&) { asr733_refresh(bitmap, 0, 0, 0); }

// clang-format off
constexpr ReadRange16 ti990_4_reads[] = {
    {0x0000, 0x7FFF, HANDLER_RAM},
    {0x8000, 0xF7FF, HANDLER_NOP},
    {0xF800, 0xFBFF, HANDLER_RAM},
    {0xFC00, 0xFFFF, HANDLER_ROM},
};

constexpr WriteRange16 ti990_4_writes[] = {
    {0x0000, 0x7FFF, HANDLER_RAM},
    {0x8000, 0xF7FF, HANDLER_NOP},
    {0xF800, 0xFBFF, HANDLER_RAM},
    {0xFC00, 0xFFFF, HANDLER_ROM},
};

// The floppy controller's eight addresses are four groups: the low and high bytes of the received
// word, then those of the status.
constexpr ReadRange16 ti990_4_cru_reads[] = {
    {0x000, 0x003, asr733_0_cru_r},
    {0x010, 0x017, fd800_cru_r},
    {0x3FC, 0x3FF, ti990_panel_read},
};

// The floppy controller's 64 addresses are its 32 bits: the write at 0x009E, bit 15, moves a data
// word, and the one at 0x00BE, bit 31, executes the command. Addresses from 0x6000 up are the
// processor's external instructions. CKOF at 0xC000 has word offset (0xC000 - 0xA000) / 2 =
// 0x1000, so bit 12 is set and the clock goes off; CKON's offset 0 turns it on.
constexpr WriteRange16 ti990_4_cru_writes[] = {
    {0x0000, 0x001F, asr733_0_cru_w},
    {0x0080, 0x00BF, fd800_cru_w},
    {0x1FE0, 0x1FFF, ti990_panel_write},
    {0x6000, 0x7FFF, ti990_4_rset_w},
    {0xA000, 0xDFFF, ti990_4_ckon_ckof_w},
    {0xE000, 0xFFFF, ti990_4_lrex_w},
};
// clang-format on

void construct_ti990_4(MachineDescription& machine) {
    // No reset parameter is given, since the external instructions are decoded in the CRU write
    // map.
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_TMS9900,
                                 .clock_hz = 3'000'000,
                                 .read_map = ti990_4_reads,
                                 .write_map = ti990_4_writes,
                                 .port_read_map = ti990_4_cru_reads,
                                 .port_write_map = ti990_4_cru_writes,
                                 .periodic_routine = ti990_4_line_interrupt,
                                 .periodic_rate = 120,
                             });
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_ti990_4;
    machine.set_screen(640, 480);
    machine.gfx_decode_list = asr733_gfxdecodeinfo;
    machine.palette_size = 2;
    machine.color_table_len = 2;
    machine.palette_init = palette_init_asr733;
    machine.video_start = video_start_ti990_4;
    machine.video_update = video_update_ti990_4;
}

void init_ti990_4() { asr733_init(); }

void device_config_ti990_4(DeviceConfigBlock& config) { config.add(fd800_specify()); }

// One 1 KB file holds whole words, so it loads without interleaving and ends at 0xFFFF, the top of
// the address space.
constexpr RomModule ti990_4_roms[] = {
    rom_region(REGION_CPU1, 0x10000, ROMREGION_16BIT | ROMREGION_BIG_ENDIAN),
    rom_file("ti9904.rom", 0xFC00, 0x400, crc(0x691E7D19)),
    rom_region(REGION_GFX1, ASR733_FONT_BYTES),
};

const SystemDriver driver_ti990_4 = {
    .source_file = "systems/ti990_4",
    .name = "ti990_4",
    .description = "TI Model 990/4 Microcomputer System",
    .year = "1976",
    .maker = "Texas Instruments",
    .machine_constructor = construct_ti990_4,
    .input_port_list = asr733_keyboard_ports,
    .init = init_ti990_4,
    .rom_list = ti990_4_roms,
    .device_config_constructor = device_config_ti990_4,
    .flags = GAME_COMPUTER,
};

constexpr const SystemDriver* records[] = {&driver_ti990_10, &driver_ti990_4};

} // namespace
} // namespace ti990

// A const object at namespace scope has internal linkage by default, so extern is needed for other
// sources to link to it. With constinit it is ready before any dynamic initialisation runs.
extern constinit const Family ti990_family = {.runnable = ti990::records};
