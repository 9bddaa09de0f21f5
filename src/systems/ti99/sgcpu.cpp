// The 99/4P's bus: its ROM, the scratch pad and the mapped RAM in banks without wait states, the console's chips at
// their places, two pages of its own ROM or the HSGPL card in the cartridge space, and the box's 16-bit cards: the
// card's own, which pages the cartridge space and its DSR, and the mapper of sixteen 4 KiB page registers.
#include "systems/ti99/sgcpu.h"

#include "base/bits.h"
#include "chips/io/tms9901.h"
#include "core/memory.h"
#include "core/regions.h"
#include "cpu/tms9900/tms9900.h"
#include "systems/ti99/console.h"
#include "systems/ti99/hsgpl.h"
#include "systems/ti99/peb.h"
#include "systems/ti99/ti99.h"

#include <array>

namespace ti99 {
namespace {

/// Where the parts of the card's ROM lie in it.
constexpr u32 CONSOLE_ROM = 0x4000, CARTRIDGE_PAGE0 = 0x6000, OWN_DSR = 0xC000, CARTRIDGE_PAGE1 = 0xE000;
constexpr u32 PAGE = 4_KiB;
constexpr int CHIP_WAIT = 4;
constexpr u32 OWN_CARD = 0x0F00, MAPPER = 0x1E00;

/// The mapper's registers that page memory, and the banks that show them.
constexpr std::array<int, 8> MAPPED_REGISTERS = {2, 3, 10, 11, 12, 13, 14, 15};
constexpr int bank_of(int reg) { return reg < 10 ? reg + 1 : reg - 5; }

struct Sgcpu {
    bool rom6_enable = false;
    u32 rom6_page = CARTRIDGE_PAGE0;
    std::array<u32, 16> page{}; ///< word indexes into the mapper's memory
    bool mapping = false;
};

Sgcpu sgcpu;

std::span<u8> cpu_region() { return memory_region(REGION_CPU1); }
std::span<u8> mapped_ram() { return cpu_region().subspan(SGCPU_XRAM, XRAM_SIZE); }

void map_page(int reg) {
    const u32 offset = sgcpu.mapping ? 2 * sgcpu.page[std::size_t(reg)] : u32(reg) * PAGE;
    cpu_setbank(bank_of(reg), mapped_ram().subspan(offset % XRAM_SIZE, PAGE));
}

// ---- The mapper: the high byte of a register chooses one of 256 pages.

u16 mapper_r(Offset i, u16) { return u16(sgcpu.page[i & 15] >> 3); }

void mapper_w(Offset i, u16 data, u16) {
    const int reg = int(i & 15);
    sgcpu.page[std::size_t(reg)] = u32(data & 0xFF00) << 3;
    if (sgcpu.mapping && std::ranges::find(MAPPED_REGISTERS, reg) != MAPPED_REGISTERS.end()) map_page(reg);
}

void mapper_cru_w(int bit, bool value) {
    if (bit != 1 || value == sgcpu.mapping) return;
    sgcpu.mapping = value;
    for (const int reg : MAPPED_REGISTERS) map_page(reg);
}

// ---- The card's own: its DSR, the cartridge space's ROM pages and the interrupt level sense.

void own_cru_w(int bit, bool value) {
    switch (bit) {
    case 1: sgcpu.rom6_enable = value; break;
    case 2: peb_set_senila(value); break;
    case 3: peb_set_senilb(value); break;
    default: break;
    }
}

u16 rom_word(u32 start, Offset i) { return load_le<u16>(&cpu_region()[start + 2 * (i & 0xFFF)]); }

u16 own_dsr_r(Offset i, u16) { return rom_word(OWN_DSR, i); }

u16 cartridge_r(Offset i, u16 mem_mask) {
    if (sgcpu.rom6_enable) return rom_word(sgcpu.rom6_page, i);
    wait_states(CHIP_WAIT);
    return ti99_state.hsgpl_crdena ? ti99_hsgpl_rom6_r(i, mem_mask) : 0;
}

void cartridge_w(Offset i, u16 data, u16 mem_mask) {
    if (sgcpu.rom6_enable) {
        sgcpu.rom6_page = i & 1 ? CARTRIDGE_PAGE1 : CARTRIDGE_PAGE0;
        return;
    }
    wait_states(CHIP_WAIT);
    if (ti99_state.hsgpl_crdena) ti99_hsgpl_rom6_w(i, data, mem_mask);
}

// ---- The GROM port is the HSGPL card's alone.

u16 grom_r(Offset i, u16 mem_mask) {
    wait_states(CHIP_WAIT);
    return ti99_hsgpl_gpl_r(i, mem_mask);
}

void grom_w(Offset i, u16 data, u16 mem_mask) {
    wait_states(CHIP_WAIT);
    ti99_hsgpl_gpl_w(i, data, mem_mask);
}

// ---- The maps.

// clang-format off
constexpr ReadRange16 read_map[] = {
    {0x0000, 0x1FFF, HANDLER_BANK1},
    {0x2000, 0x2FFF, HANDLER_BANK3},
    {0x3000, 0x3FFF, HANDLER_BANK4},
    {0x4000, 0x5FFF, peb_4p_r},
    {0x6000, 0x7FFF, cartridge_r},
    {0x8000, 0x83FF, HANDLER_BANK2},
    {0x8400, 0x87FF, null_r},
    {0x8800, 0x8BFF, v38_r},
    {0x8C00, 0x97FF, null_r},
    {0x9800, 0x98FF, grom_r},
    {0x9900, 0x9BFF, HANDLER_BANK11},
    {0x9C00, 0x9FFF, null_r},
    {0xA000, 0xAFFF, HANDLER_BANK5},
    {0xB000, 0xBFFF, HANDLER_BANK6},
    {0xC000, 0xCFFF, HANDLER_BANK7},
    {0xD000, 0xDFFF, HANDLER_BANK8},
    {0xE000, 0xEFFF, HANDLER_BANK9},
    {0xF000, 0xFFFF, HANDLER_BANK10},
};

constexpr WriteRange16 write_map[] = {
    {0x0000, 0x1FFF, HANDLER_BANK1},
    {0x2000, 0x2FFF, HANDLER_BANK3},
    {0x3000, 0x3FFF, HANDLER_BANK4},
    {0x4000, 0x5FFF, peb_4p_w},
    {0x6000, 0x7FFF, cartridge_w},
    {0x8000, 0x83FF, HANDLER_BANK2},
    {0x8400, 0x87FF, sound_w},
    {0x8800, 0x8BFF, null_w},
    {0x8C00, 0x8FFF, v38_w},
    {0x9000, 0x98FF, null_w},
    {0x9900, 0x9BFF, HANDLER_BANK11},
    {0x9C00, 0x9FFF, grom_w},
    {0xA000, 0xAFFF, HANDLER_BANK5},
    {0xB000, 0xBFFF, HANDLER_BANK6},
    {0xC000, 0xCFFF, HANDLER_BANK7},
    {0xD000, 0xDFFF, HANDLER_BANK8},
    {0xE000, 0xEFFF, HANDLER_BANK9},
    {0xF000, 0xFFFF, HANDLER_BANK10},
};

/// The TMS9901 answers up to bit 0x1FF, the box from bit 0x200 (R12 0x400), reading and writing alike. The card's
/// record gives the TMS9901 the inputs up to bit 0x3FF and the box those from bit 0x400; the box's first cards, at
/// R12 0x400-0x7FF, could then be written but never read, so the box reads from where it is written.
constexpr ReadRange16 cru_read_map[] = {
    {0x000, 0x07F, tms9901_0_CRU_read16},
    {0x080, 0x3FF, peb_4p_cru_r},
};

constexpr WriteRange16 cru_write_map[] = {
    {0x0000, 0x03FF, tms9901_0_CRU_write16},
    {0x0400, 0x1FFF, peb_4p_cru_w},
};
// clang-format on

} // namespace

void add_sgcpu_cpu(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_TMS9900,
                                 .clock_hz = 3'000'000,
                                 .read_map = read_map,
                                 .write_map = write_map,
                                 .port_read_map = cru_read_map,
                                 .port_write_map = cru_write_map,
                                 .vblank_routine = ti99_4ev_hblank_interrupt,
                                 .vblanks_per_frame = 263,
                             });
}

void init_ti99_4p() { ti99_state = {.model = TI99_4P, .has_evpc = true}; }

void sgcpu_set_banks() {
    sgcpu = {};
    for (u32 reg = 0; reg < 16; ++reg) sgcpu.page[reg] = reg * 0x800;
    cpu_setbank(1, cpu_region().subspan(CONSOLE_ROM, 8_KiB));
    cpu_setbank(2, cpu_region().subspan(SGCPU_SCRATCH_PAD, 1_KiB));
    cpu_setbank(11, cpu_region().subspan(SGCPU_RAM_9900, 0x300));
    for (const int reg : MAPPED_REGISTERS) map_page(reg);
}

void sgcpu_install() {
    peb_set_16bit_mode();
    peb_set_16bit_card_handlers(OWN_CARD, {.cru_write = own_cru_w, .memory_read = own_dsr_r});
    peb_set_senila(false);
    peb_set_senilb(false);
    peb_set_16bit_card_handlers(MAPPER, {.cru_write = mapper_cru_w, .memory_read = mapper_r, .memory_write = mapper_w});
}

} // namespace ti99
