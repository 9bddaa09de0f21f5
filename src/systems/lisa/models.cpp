// The Lisa 2, the Lisa 2/10 and the Macintosh XL: a 68000 behind the Lisa's memory unit with 2 MB of RAM, the
// keyboard and clock processor behind VIA 0, and a 6504 that runs the floppy drive through an IWM.
#include "chips/sound/speaker.h"
#include "core/memory.h"
#include "core/regions.h"
#include "cpu/m6502/m6502.h"
#include "cpu/m68000/m68000.h"
#include "systems/families.h"
#include "systems/lisa/lisa.h"

namespace lisa {
namespace {

// Describes three related machines and registers them as one family. Each driver record names a
// constructor for the hardware, an init for the feature bits and a ROM list; the later models
// start from the earlier one's description and change what differs. The init replaces lisa_state
// as a whole, and machine_init_lisa then points its spans into the memory regions before it resets
// the parts. The constructor and the feature bits are chosen separately, so a record has to pair
// those that belong together.
constexpr int CPU_CLOCK = 5'093'760, FDC_CLOCK = 2'000'000;
// The boot ROM takes the first 0x4000 bytes and the RAM the 0x200000 after it, 0x204000 in all.
// These are offsets in the region, not addresses of the 68000, which lisa_r and lisa_w translate.
constexpr u32 REGION_SIZE = BOOT_ROM_SIZE + RAM_SIZE;

constexpr SpeakerInterface speaker = {.mixing_levels = {100}};

// Only the views are set here, so the features chosen by the init stay. The spans come first
// because the bus handlers index them without a check. The shared RAM is not cleared:
// nvram_handler_lisa has already filled it.
void machine_init_lisa() {
    const std::span<u8> main = memory_region(REGION_CPU1);
    lisa_state.boot_rom = main.first(BOOT_ROM_SIZE);
    lisa_state.ram = main.subspan(BOOT_ROM_SIZE, RAM_SIZE);
    const std::span<u8> fdc = memory_region(REGION_CPU2);
    lisa_state.shared_ram = fdc.first(SHARED_RAM_SIZE);
    lisa_state.fdc_rom = fdc.subspan(FDC_ROM_START, FDC_ROM_SIZE);
    lisa_state.video_state_rom = memory_region(REGION_GFX1);
    cpu_set_m68k_reset(0, nullptr);
    lisa_mmu_reset();
    lisa_cops_reset();
    lisa_fdc_reset();
}

void machine_stop_lisa() { lisa_fdc_stop(); }

void construct_lisa(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_M68000,
                                 .clock_hz = CPU_CLOCK,
                                 .read_map = lisa_read_map,
                                 .write_map = lisa_write_map,
                                 .vblank_routine = lisa_interrupt,
                                 .vblanks_per_frame = 1,
                             });
    // With 13 address bits the 6502's reset vector at 0xFFFC is read at 0x1FFC, inside the ROM at
    // 0x1000 to 0x1FFF.
    machine_add_cpu(machine, {
                                 .tag = "fdc",
                                 .cpu_type = CPU_M6502,
                                 .clock_hz = FDC_CLOCK,
                                 .read_map = lisa_fdc_read_map,
                                 .write_map = lisa_fdc_write_map,
                                 .address_bits = 13,
                             });
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    machine.slices_per_frame = 1;
    machine.machine_init = machine_init_lisa;
    machine.machine_stop = machine_stop_lisa;
    machine.nvram_handler = nvram_handler_lisa;
    // The visible size must match the one video_update_lisa draws: 720 * 364 / 8 = 32,760 bytes,
    // just under one 32,768-byte step of the video latch.
    machine.set_screen(880, 380, Rect::sized(0, 0, 720, 364));
    machine.palette_size = 2;
    machine.color_table_len = 2;
    machine.palette_init = palette_init_lisa;
    machine.video_start = video_start_lisa;
    machine.video_update = video_update_lisa;
    machine_add_sound(machine, nullptr, speaker);
}

// The base description has to come first, since the slot is looked up by its "fdc" tag. The new
// maps move the I/O block from 0x0400 to 0x0800.
void construct_lisa210(MachineDescription& machine) {
    construct_lisa(machine);
    CpuSlot& fdc = machine_find_cpu(machine, "fdc");
    fdc.read_map = lisa210_fdc_read_map;
    fdc.write_map = lisa210_fdc_write_map;
}

void construct_macxl(MachineDescription& machine) {
    construct_lisa210(machine);
    machine.set_screen(768, 447, Rect::sized(0, 0, 608, 431));
}

// The assignment also empties the spans and clears the interrupt flags, so it has to run before
// machine_init_lisa.
void set_features(u8 features) {
    lisa_state = {.features = features};
    lisa_mmu_init();
    lisa_cops_init();
    lisa_fdc_init();
}

// Exactly one wiring bit may be set, because wiring() compares the masked value: both together
// give 0x06, which matches neither board.
void init_lisa2() { set_features(LISA2_WIRING); }
void init_lisa210() { set_features(FAST_VIAS | LISA210_WIRING); }
// MACXL_SCREEN goes with the 608 x 431 screen of construct_macxl; one without the other would draw
// the wrong size.
void init_mac_xl() { set_features(FAST_VIAS | LISA210_WIRING | MACXL_SCREEN); }

void lisa_device_config(DeviceConfigBlock& config) { config.add(lisa_floppy_device()); }

// No checksums are known for these files; any contents are taken.
constexpr RomModule lisa2_roms[] = {
    rom_region(REGION_CPU1, REGION_SIZE),
    rom_file("booth.hi", 0x0000, 0x2000, {}, ROM_16_BYTE),
    rom_file("booth.lo", 0x0001, 0x2000, {}, ROM_16_BYTE),
    rom_region(REGION_CPU2, 0x2000),
    rom_file("ioa8.rom", FDC_ROM_START, FDC_ROM_SIZE, {}),
    rom_region(REGION_GFX1, 0x100),
    rom_file("vidstate.rom", 0x0000, 0x100, {}),
    rom_region(REGION_USER1, 0x40000),
};

// The last region holds a parity bit for each RAM byte: 0x40000 * 8 = 0x200000. Its size must stay
// a power of two, as update_parity masks with the size less one.
constexpr RomModule lisa210_roms[] = {
    rom_region(REGION_CPU1, REGION_SIZE),
    rom_file("booth.hi", 0x0000, 0x2000, {}, ROM_16_BYTE),
    rom_file("booth.lo", 0x0001, 0x2000, {}, ROM_16_BYTE),
    rom_region(REGION_CPU2, 0x2000),
    rom_file("io88.rom", FDC_ROM_START, FDC_ROM_SIZE, {}),
    rom_region(REGION_GFX1, 0x100),
    rom_file("vidstate.rom", 0x0000, 0x100, {}),
    rom_region(REGION_USER1, 0x40000),
};

constexpr RomModule macxl_roms[] = {
    rom_region(REGION_CPU1, REGION_SIZE),
    rom_file("boot3a.hi", 0x0000, 0x2000, {}, ROM_16_BYTE),
    rom_file("boot3a.lo", 0x0001, 0x2000, {}, ROM_16_BYTE),
    rom_region(REGION_CPU2, 0x2000),
    rom_file("io88.rom", FDC_ROM_START, FDC_ROM_SIZE, {}),
    rom_region(REGION_GFX1, 0x100),
    rom_file("vidstate.rom", 0x0000, 0x100, NO_DUMP),
    rom_region(REGION_USER1, 0x40000),
};

const SystemDriver driver_lisa2 = {
    .source_file = "systems/lisa",
    .name = "lisa2",
    .description = "Lisa2",
    .year = "1984",
    .maker = "Apple Computer",
    .machine_constructor = construct_lisa,
    .input_port_list = lisa_ports,
    .init = init_lisa2,
    .rom_list = lisa2_roms,
    .device_config_constructor = lisa_device_config,
    .flags = GAME_COMPUTER | GAME_NOT_WORKING,
};

// Fields not named here, such as the ports and the flags, keep the values of driver_lisa2, which
// must therefore be defined above.
const SystemDriver driver_lisa210 = driver_lisa2.with({
    .parent = &driver_lisa2,
    .name = "lisa210",
    .description = "Lisa2/10",
    .machine_constructor = construct_lisa210,
    .init = init_lisa210,
    .rom_list = lisa210_roms,
});

// The parent is still driver_lisa2, taken over through driver_lisa210, while the new flags replace
// the old and so drop GAME_NOT_WORKING.
const SystemDriver driver_macxl = driver_lisa210.with({
    .name = "macxl",
    .description = "Macintosh XL",
    .year = "1985",
    .machine_constructor = construct_macxl,
    .init = init_mac_xl,
    .rom_list = macxl_roms,
    .flags = GAME_COMPUTER,
});

constexpr const SystemDriver* records[] = {&driver_lisa2, &driver_lisa210, &driver_macxl};

} // namespace
} // namespace lisa

// A const at namespace scope is local to its file by default; extern makes it visible to others.
extern constinit const Family lisa_family = {.runnable = lisa::records};
