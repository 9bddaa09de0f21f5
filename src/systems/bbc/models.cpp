// The BBC Micro: a 2 MHz 6502 with 16 or 32 KB, sixteen pages of paged ROM, a 6845 and the video ULA, two 6522s,
// an SN76489, a uPD7002 for the joysticks and an 8271 or a WD1770 for the discs; the B+ with 64 KB, shadow screen and
// private RAM, and 128 KB with sideways RAM; and the Model B with a 6502 second processor across the Tube.
#include "base/tables.h"
#include "chips/sound/sn76496.h"
#include "core/regions.h"
#include "media/basicdsk_device.h"
#include "media/cartslot.h"
#include "systems/bbc/bbc.h"
#include "systems/families.h"

namespace bbc {
namespace {

// Describes six machines as data: which handler answers each CPU address, what hardware there is,
// which ROM images load where and which devices can be attached. Small range tables are joined
// into one map per machine, the more specific ones first, because an earlier range takes
// precedence over a later one that overlaps it. The other constructors build on the Model A's,
// directly or through the B+'s, and the driver records derive from one another in the same way.
// ROM offsets, region sizes and screen size have to agree with the memory, Tube and video code.
constexpr int CPU_CLOCK = 2'000'000;

// ---- Memory. Bank 1 is the Model A's RAM again, 2 and 6 the OS, 3 the paged ROM, 4 the B+'s last 4 KB of it;
// 5 and 7 the parasite's boot ROM, or the RAM under it.

// clang-format off
/// The I/O page, with the disc controller, the user VIA, the converter and the Tube left to each model.
constexpr ReadRange8 io_reads[] = {
    {0xFC00, 0xFDFF, nop_ff_r},
    {0xFE00, 0xFE07, bbc_6845_r},
    {0xFE08, 0xFE2F, nop_00_r},
    {0xFE30, 0xFE3F, nop_fe_r},
    {0xFE40, 0xFE5F, system_via_r},
    {0xFE60, 0xFE9F, nop_00_r},
    {0xFEA0, 0xFEBF, nop_fe_r},
    {0xFEC0, 0xFEDF, nop_00_r},
    {0xFEE0, 0xFEFF, nop_fe_r},
    {0xFF00, 0xFFFF, HANDLER_BANK6},
    {0xC000, 0xFBFF, HANDLER_BANK2},
};

// The closing 0xC000-0xFFFF range overlaps every entry above it and has to stay last. Nothing else
// here covers 0xFE30-0xFE3F, so each model's own table must supply its page-select handler ahead
// of this one, or those writes would be taken as writes to ROM.
constexpr WriteRange8 io_writes[] = {
    {0xFC00, 0xFDFF, HANDLER_NOP},
    {0xFE00, 0xFE07, bbc_6845_w},
    {0xFE08, 0xFE1F, HANDLER_NOP},
    {0xFE20, 0xFE2F, video_ula_w},
    {0xFE40, 0xFE5F, system_via_w},
    {0xFE60, 0xFEFF, HANDLER_NOP},
    {0xC000, 0xFFFF, HANDLER_ROM},
};

constexpr ReadRange8 model_a_reads[] = {
    {0x0000, 0x3FFF, HANDLER_RAM},
    {0x4000, 0x7FFF, HANDLER_BANK1},
    {0x8000, 0xBFFF, HANDLER_BANK3},
};

// RAM writes go through functions rather than HANDLER_RAM. The video code redraws for a memory
// change only when video_ram_written is told of one inside the range on show, which a bare RAM
// handler would not do.
constexpr WriteRange8 model_a_writes[] = {
    {0xFE30, 0xFE3F, page_selecta_w},
    {0x0000, 0x3FFF, memory_w},
    {0x4000, 0x7FFF, memory_a_mirror_w},
    {0x8000, 0xBFFF, HANDLER_ROM},
};

/// The user VIA and the converter, which all but the Model A have.
constexpr ReadRange8 b_io_reads[] = {
    {0xFE60, 0xFE7F, user_via_r},
    {0xFEC0, 0xFEDF, bbc_upd7002_r},
};

constexpr WriteRange8 b_io_writes[] = {
    {0xFE60, 0xFE7F, user_via_w},
    {0xFEC0, 0xFEDF, bbc_upd7002_w},
};

constexpr ReadRange8 model_b_reads[] = {
    {0x0000, 0x7FFF, HANDLER_RAM},
    {0x8000, 0xBFFF, HANDLER_BANK3},
};

constexpr WriteRange8 model_b_writes[] = {
    {0xFE30, 0xFE3F, page_selectb_w},
    {0x0000, 0x7FFF, memory_w},
    {0x8000, 0xBFFF, HANDLER_ROM},
};

// Both controllers occupy 0xFE80-0xFE9F, so a map takes one pair or the other, and it must come
// before the I/O tables, whose dummy entries span the same addresses.
constexpr ReadRange8 i8271_reads[] = {{0xFE80, 0xFE9F, bbc_i8271_read}};
constexpr WriteRange8 i8271_writes[] = {{0xFE80, 0xFE9F, bbc_i8271_write}};
constexpr ReadRange8 wd1770_reads[] = {{0xFE80, 0xFE9F, bbc_wd1770_read}};
constexpr WriteRange8 wd1770_writes[] = {{0xFE80, 0xFE9F, bbc_wd1770_write}};

// The 32 addresses hold eight registers four times over, since tube_host_r and tube_host_w keep
// only the low three bits: 0xFEE1 and 0xFEE9 are both R1DATA.
constexpr ReadRange8 tube_reads[] = {{0xFEE0, 0xFEFF, tube_host_r}};
constexpr WriteRange8 tube_writes[] = {{0xFEE0, 0xFEFF, tube_host_w}};

// The 20 KB from 0x3000 needs a handler because either main or shadow RAM may answer there. Paged
// ROM is split 12 KB and 4 KB so that banks 3 and 4 can point to different memory.
constexpr ReadRange8 bplus_reads[] = {
    {0x0000, 0x2FFF, HANDLER_RAM},
    {0x3000, 0x7FFF, memorybp1_r},
    {0x8000, 0xAFFF, HANDLER_BANK3},
    {0xB000, 0xBFFF, HANDLER_BANK4},
};

constexpr WriteRange8 bplus_writes[] = {
    {0xFE30, 0xFE3F, page_selectbp_w},
    {0x0000, 0x2FFF, memory_w},
    {0x3000, 0x7FFF, memorybp1_w},
    {0x8000, 0xAFFF, memorybp3_w},
    {0xB000, 0xBFFF, HANDLER_NOP},
};

// Differs from bplus_writes only in the last two ranges: the whole 16 KB paged area goes to
// handlers here, where the 64 KB machine drops writes from 0xB000 up.
constexpr WriteRange8 bplus128_writes[] = {
    {0xFE30, 0xFE3F, page_selectbp_w},
    {0x0000, 0x2FFF, memory_w},
    {0x3000, 0x7FFF, memorybp1_w},
    {0x8000, 0xAFFF, memorybp3_128_w},
    {0xB000, 0xBFFF, memorybp4_128_w},
};

/// The second processor: 64 KB of RAM, the Tube at 0xFEF8 and the boot ROM over the top 4 KB until it is left.
constexpr ReadRange8 parasite_reads[] = {
    {0x0000, 0xEFFF, HANDLER_RAM},
    {0xF000, 0xFEF7, HANDLER_BANK5},
    {0xFEF8, 0xFEFF, tube_parasite_r},
    {0xFF00, 0xFFFF, HANDLER_BANK7},
};

// Writes reach RAM even where reads still show the boot ROM, so bytes stored at 0xF000 and above
// become visible once the first Tube read switches banks 5 and 7. The Tube entry must stay first,
// as the second range covers it.
constexpr WriteRange8 parasite_writes[] = {
    {0xFEF8, 0xFEFF, tube_parasite_w},
    {0x0000, 0xFFFF, HANDLER_RAM},
};
// clang-format on

constexpr auto model_a_read_map = join(model_a_reads, io_reads);
constexpr auto model_a_write_map = join(model_a_writes, io_writes);
// A read of 0xFE84 matches the disc table first; with io_reads ahead it would fall in
// 0xFE60-0xFE9F and give the dummy value. The user VIA and the converter depend on the order in
// the same way.
constexpr auto model_b_read_map = join(i8271_reads, b_io_reads, model_b_reads, io_reads);
constexpr auto model_b_write_map = join(i8271_writes, b_io_writes, model_b_writes, io_writes);
constexpr auto model_b1770_read_map = join(wd1770_reads, b_io_reads, model_b_reads, io_reads);
constexpr auto model_b1770_write_map = join(wd1770_writes, b_io_writes, model_b_writes, io_writes);
constexpr auto bplus_read_map = join(wd1770_reads, b_io_reads, bplus_reads, io_reads);
constexpr auto bplus_write_map = join(wd1770_writes, b_io_writes, bplus_writes, io_writes);
constexpr auto bplus128_write_map = join(wd1770_writes, b_io_writes, bplus128_writes, io_writes);
// The Tube goes in front because io_reads and io_writes both have dummy entries over
// 0xFEE0-0xFEFF.
constexpr auto host_read_map = join(tube_reads, wd1770_reads, b_io_reads, model_b_reads, io_reads);
constexpr auto host_write_map = join(tube_writes, wd1770_writes, b_io_writes, model_b_writes, io_writes);

// ---- Hardware.

constexpr Sn76496Interface sound = {.chips = {{.clock = 4'000'000, .mixing_level = 100}}};

void construct_bbca(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_M6502,
                                 .clock_hz = CPU_CLOCK,
                                 .read_map = model_a_read_map,
                                 .write_map = model_a_write_map,
                                 .vblank_routine = bbc_vertical_sync,
                                 .vblanks_per_frame = 1,
                                 .periodic_routine = bbcb_keyscan,
                                 .periodic_rate = 1000,
                             });
    machine.frame_rate = 50;
    machine.vblank_duration_us = 128;
    machine.machine_init = machine_init_bbca;
    // Must match WIDTH and HEIGHT in video.cpp: video_update_bbc draws nothing on a bitmap
    // narrower than 800, and rows beyond 300 are never drawn.
    machine.set_screen(800, 300);
    // Pens 8-15 repeat the eight colours of 0-7, and the colour table maps each entry to itself.
    machine.palette_size = 16;
    machine.color_table_len = 16;
    machine.palette_init = palette_init_bbc;
    // Screen addresses are masked to 16 KB here, so a teletext screen at 0x7C00 is fetched from
    // 0x3C00; the other models' video starts mask to 32 KB.
    machine.video_start = video_start_bbca;
    machine.video_update = video_update_bbc;
    machine_add_sound(machine, nullptr, sound);
}

// Looks the CPU up by tag, so construct_bbca must already have added "main". Clock, interrupt
// routines and the rest of the slot are kept.
void set_maps(MachineDescription& machine, ReadMap reads, WriteMap writes) {
    CpuSlot& cpu = machine_find_cpu(machine, "main");
    cpu.read_map = reads;
    cpu.write_map = writes;
}

void construct_bbcb(MachineDescription& machine) {
    construct_bbca(machine);
    set_maps(machine, model_b_read_map, model_b_write_map);
    machine.machine_init = machine_init_bbcb;
    machine.video_start = video_start_bbcb;
}

void construct_bbcb1770(MachineDescription& machine) {
    construct_bbca(machine);
    set_maps(machine, model_b1770_read_map, model_b1770_write_map);
    machine.machine_init = machine_init_bbcb1770;
    machine.video_start = video_start_bbcb;
}

void construct_bbcbp(MachineDescription& machine) {
    construct_bbca(machine);
    set_maps(machine, bplus_read_map, bplus_write_map);
    machine.machine_init = machine_init_bbcbp;
    machine.video_start = video_start_bbcbp;
}

// Reads, machine init and video start stay those of the 64 KB B+; only the write map changes.
void construct_bbcbp128(MachineDescription& machine) {
    construct_bbcbp(machine);
    set_maps(machine, bplus_read_map, bplus128_write_map);
}

void construct_bbcb6502(MachineDescription& machine) {
    construct_bbca(machine);
    set_maps(machine, host_read_map, host_write_map);
    machine.machine_init = machine_init_bbcb6502;
    machine.video_start = video_start_bbcb;
    // Must be added after "main": tube.cpp raises the parasite's interrupts on CPU number 1 and
    // finds its memory in REGION_CPU2.
    machine_add_cpu(machine, {
                                 .tag = "secondary",
                                 .cpu_type = CPU_M6502,
                                 .clock_hz = CPU_CLOCK,
                                 .read_map = parasite_reads,
                                 .write_map = parasite_writes,
                             });
}

// ---- Devices: four paged-ROM slots and two disc drives.

DeviceDescriptor floppy_drives() {
    return basicdsk_floppy_specify(2, "ssd bbc img", device_load_bbc_floppy, IMAGE_RW_OR_READ_OR_CREATE);
}

void bbcb_device_config(DeviceConfigBlock& config) {
    config.add(
        cartslot_specify({.count = 4, .extensions = "rom", .max_size = PAGE_SIZE, .load = device_load_bbcb_cart}));
    config.add(floppy_drives());
}

// Offers no paged-ROM slots, only the two drives.
void bbcb6502_device_config(DeviceConfigBlock& config) { config.add(floppy_drives()); }

// ---- Firmware.

constexpr RomModule bbca_roms[] = {
    rom_region(REGION_CPU1, 0x4000),
    rom_region(REGION_USER1, 0x14000),
    rom_file("os12.rom", 0x10000, 0x4000, crc(0x3C14FC70)),
    rom_file("basic2.rom", 0x0C000, 0x4000, crc(0x79434781)),
};

/// The double-density disc filing system, which three of the models carry.
constexpr RomModule ddfs223 = rom_file("ddfs223.rom", 0x38000, 0x4000, crc(0x7891F9B7));

/// A Model B's firmware: the OS, the given disc filing system and BASIC.
constexpr auto model_b_roms(RomModule dfs) {
    // Each file loads into the region declared before it, so the order matters. REGION_USER1 holds
    // sixteen 16 KB pages and then the OS: 0x38000 / 0x4000 is page 14 for the disc filing system,
    // 0x3C000 is page 15 for BASIC, and 0x40000 is the first byte past the pages.
    return std::array{
        rom_region(REGION_CPU1, 0x8000),
        rom_region(REGION_USER1, 0x44000),
        rom_file("os12.rom", 0x40000, 0x4000, crc(0x3C14FC70)),
        dfs,
        rom_file("basic2.rom", 0x3C000, 0x4000, crc(0x79434781)),
    };
}

constexpr auto bbcb_roms = model_b_roms(rom_file("dfs144.rom", 0x38000, 0x4000, crc(0x9FB8D13F)));

constexpr auto bbcb1770_roms = model_b_roms(ddfs223);

// The CPU region is 64 KB because the video code fetches the shadow screen at 0x8000 above the
// normal address, so a byte shown from 0x7FFF comes from 0xFFFF.
constexpr RomModule bbcbp_roms[] = {
    rom_region(REGION_CPU1, 0x10000),
    rom_region(REGION_USER1, 0x44000),
    ddfs223,
    // BASIC in page 15, then the OS.
    rom_file("bpos2.rom", 0x3C000, 0x8000, crc(0x9F356396)),
};

// The parasite's region is 64 KB of RAM followed by the 4 KB boot ROM at 0x10000, the offset that
// BOOT_ROM names in tube.cpp.
constexpr auto bbcb6502_roms = join(bbcb1770_roms, std::array{
                                                       rom_region(REGION_CPU2, 0x11000),
                                                       rom_file("6502tube.rom", 0x10000, 0x1000, crc(0x98B5FE42)),
                                                   });

// ---- The records.

const SystemDriver driver_bbca = {
    .source_file = "systems/bbc",
    .name = "bbca",
    .description = "BBC Micro Model A",
    .year = "1981",
    .maker = "Acorn",
    .machine_constructor = construct_bbca,
    .input_port_list = bbc_ports,
    .rom_list = bbca_roms,
    .flags = GAME_COMPUTER,
};

// Fields not named here, such as the year, maker, input ports and flags, come from the Model A's
// record.
const SystemDriver driver_bbcb = driver_bbca.with({
    .parent = &driver_bbca,
    .name = "bbcb",
    .description = "BBC Micro Model B",
    .machine_constructor = construct_bbcb,
    .rom_list = bbcb_roms,
    .device_config_constructor = bbcb_device_config,
});

const SystemDriver driver_bbcb1770 = driver_bbcb.with({
    .name = "bbcb1770",
    .description = "BBC Micro Model B with WD1770 disc controller",
    .machine_constructor = construct_bbcb1770,
    .rom_list = bbcb1770_roms,
});

const SystemDriver driver_bbcbp = driver_bbcb.with({
    .name = "bbcbp",
    .description = "BBC Micro Model B+ 64K",
    .year = "1985",
    .machine_constructor = construct_bbcbp,
    .rom_list = bbcbp_roms,
});

// Shares the 64 KB B+'s ROM list, and with it the region sizes.
const SystemDriver driver_bbcbp128 = driver_bbcbp.with({
    .name = "bbcbp128",
    .description = "BBC Micro Model B+ 128k",
    .machine_constructor = construct_bbcbp128,
});

const SystemDriver driver_bbcb6502 = driver_bbcb.with({
    .name = "bbcb6502",
    .description = "BBC Micro Model B with a 6502 Second Processor",
    .year = "198?",
    .machine_constructor = construct_bbcb6502,
    .rom_list = bbcb6502_roms,
    .device_config_constructor = bbcb6502_device_config,
});

constexpr const SystemDriver* records[] = {&driver_bbca, &driver_bbcb, &driver_bbcb1770, &driver_bbcbp,
                                           &driver_bbcbp128};
// Listed apart from the five runnable machines. Its Tube answers reads of the registers it does
// not model with 0xFF.
constexpr const SystemDriver* identification_only[] = {&driver_bbcb6502};

} // namespace
} // namespace bbc

// Only the addresses of the records are needed here, so constant initialisation holds whether or
// not the records themselves are built at start-up. The extern gives this const object external
// linkage.
extern constinit const Family bbc_family = {.runnable = bbc::records, .identification_only = bbc::identification_only};
