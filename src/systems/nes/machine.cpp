// The console: its memory map, and how a cartridge or the disk system completes it.
#include "base/spans.h"
#include "chips/sound/nes_apu.h"
#include "core/memory.h"
#include "systems/nes/mappers/mapper.h"

#include <utility>

namespace nes {

NesState nes_state;

namespace {

constexpr int NTSC_CLOCK = 1'789'772, PAL_CLOCK = 1'773'447;
constexpr Offset RAM_SIZE = 0x800;

struct {
    int scanlines_per_frame = 0;
    std::span<u8> main_ram;
    u8 apu_status = 0xFF;
} console;

u8 nes_mirrorram_r(Offset offset) { return console.main_ram[offset % RAM_SIZE]; }
void nes_mirrorram_w(Offset offset, u8 data) { console.main_ram[offset % RAM_SIZE] = data; }

/// Every bit alternates, so a program that waits for either state of a channel goes on.
u8 nes_apu_status_r(Offset) { return console.apu_status ^= 0xFF; }

/// The page is read as the processor reads it: the RAM's mirrors, the work RAM and the banks of the program ROM that
/// are in place, as a game that copies its sprites from there expects. (The image of the main region at that offset
/// holds none of these: only the first 2 KiB of it is RAM, and the cartridge's memory lies in regions of its own.)
void nes_sprite_dma_w(Offset, u8 page) {
    const Offset address = page << 8;
    ppu2c03b_spriteram_dma(0, memory_get_read_ptr(0, address < 0x2000 ? address % RAM_SIZE : address));
}

// clang-format off
constexpr ReadRange8 readmem_nes[] = {
    {0x0000, 0x07FF, HANDLER_RAM},
    {0x0800, 0x1FFF, nes_mirrorram_r},
    {0x2000, 0x3FFF, ppu2c03b_0_r},
    {0x4015, 0x4015, nes_apu_status_r},
    {0x4016, 0x4016, nes_IN0_r},
    {0x4017, 0x4017, nes_IN1_r},
    {0x4100, 0x5FFF, nes_low_mapper_r},
};

constexpr WriteRange8 writemem_nes[] = {
    {0x0000, 0x07FF, HANDLER_RAM},
    {0x0800, 0x1FFF, nes_mirrorram_w},
    {0x2000, 0x3FFF, ppu2c03b_0_w},
    {0x4000, 0x4015, NESPSG_0_w},
    {0x4016, 0x4016, nes_IN0_w},
    {0x4017, 0x4017, HANDLER_NOP},
    {0x4100, 0x5FFF, nes_low_mapper_w},
};

constexpr ReadRange8 cartridge_reads[] = {
    {0x4030, 0x403F, HANDLER_UNMAPPED},
    {0x6000, 0x7FFF, bank_handler(PRG_6000)},
    {0x8000, 0x9FFF, bank_handler(PRG_8000)},
    {0xA000, 0xBFFF, bank_handler(PRG_A000)},
    {0xC000, 0xDFFF, bank_handler(PRG_C000)},
    {0xE000, 0xFFFF, bank_handler(PRG_E000)},
};

constexpr WriteRange8 cartridge_writes[] = {
    {0x4020, 0x402F, HANDLER_UNMAPPED},
    {0x6000, 0x7FFF, bank_handler(PRG_6000)}, // sent on to nes_mid_mapper_w unless it is plain RAM
    {0x8000, 0xFFFF, nes_mapper_w},
};

constexpr ReadRange8 disk_system_reads[] = {
    {0x4030, 0x403F, fds_r},
    {0x6000, 0xDFFF, HANDLER_RAM},
    {0xE000, 0xFFFF, HANDLER_ROM},
};

constexpr WriteRange8 disk_system_writes[] = {
    {0x4020, 0x402F, fds_w},
    {0x6000, 0xDFFF, HANDLER_RAM},
    {0xE000, 0xFFFF, HANDLER_ROM},
};
// clang-format on

void install(std::span<const ReadRange8> reads, std::span<const WriteRange8> writes) {
    for (const auto& row : reads) install_mem_read_handler(0, row.start, row.end, row.handler);
    for (const auto& row : writes) install_mem_write_handler(0, row.start, row.end, row.handler);
}

void plug_in_new_cart() {
    nes_state.cart = std::exchange(nes_state.new_cart, std::nullopt).value_or(NesCartState{});
    console.main_ram = memory_region(REGION_CPU1).first(RAM_SIZE);
    if (nes_state.cart.mapper == DISK_SYSTEM_MAPPER)
        install(disk_system_reads, disk_system_writes);
    else
        install(cartridge_reads, cartridge_writes);
    mapper_select(nes_state.cart.mapper);
}

void init_nes_common(int scanlines_per_frame) {
    console = {.scanlines_per_frame = scanlines_per_frame};
    controllers_init();
    plug_in_new_cart();
}

/// Many games write to their pattern ROM. With this in place, the picture processor does not log that.
u8 nes_ppu_vidaccess(Offset, u8 data) { return data; }

void machine_init_nes() {
    nes_state.battery_saved = false; // the work RAM may change from now on
    if (nes_state.new_cart) {
        plug_in_new_cart();
        video_start_nes();
    }
    ppu2c03b_reset(0, 1);
    ppu2c03b_set_vidaccess_callback(0, nes_ppu_vidaccess);
    ppu2c03b_set_scanlines_per_frame(0, console.scanlines_per_frame);
    if (!nes_state.cart.four_screen_vram) mirror_horizontally(!nes_state.cart.vertical_mirroring);
    mapper_reset();
    controllers_reset();
}

template <int clock>
const NesInterface apu = {.clock = clock, .chips = {{.mixing_level = 100, .sprite_dma = nes_sprite_dma_w}}};

} // namespace

void init_nes() { init_nes_common(NTSC_LINES); }
void init_nespal() { init_nes_common(PAL_LINES); }

void construct_nes(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_N2A03,
                                 .clock_hz = NTSC_CLOCK,
                                 .read_map = readmem_nes,
                                 .write_map = writemem_nes,
                             });
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2622;
    machine.machine_init = machine_init_nes;
    machine.machine_stop = save_battery_ram;

    machine.set_screen(PICTURE_WIDTH, PICTURE_HEIGHT);
    machine.palette_size = 512;
    machine.color_table_len = 32;
    machine.palette_init = palette_init_nes;
    machine.video_start = video_start_nes;
    machine.video_stop = ppu2c03b_stop;
    machine.video_update = video_update_nes;
    machine.video_eof = fds_poll_side_key;

    machine_add_sound(machine, "nessound", apu<NTSC_CLOCK>);
}

void construct_nespal(MachineDescription& machine) {
    construct_nes(machine);
    machine_find_cpu(machine, "main").clock_hz = PAL_CLOCK;
    machine.frame_rate = 50;
    machine_find_sound(machine, "nessound").interface = &apu<PAL_CLOCK>;
}

} // namespace nes
