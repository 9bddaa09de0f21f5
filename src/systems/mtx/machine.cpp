// The MTX 512's memory: the OS ROM, a second ROM chosen by page, 16 pages of 32 KB of RAM seen top-down at
// 0x4000-0xBFFF, and 16 KB of RAM common to every page.
#include "core/memory.h"
#include "core/regions.h"
#include "media/ram.h"
#include "systems/mtx/mtx.h"

namespace mtx {

MtxState mtx_state;

namespace {

constexpr std::size_t OS_ROM = 0x10000, BASIC_ROM = 0x12000, ASSEMBLER_ROM = 0x14000;
constexpr int FIRST_PAGED_READ = 3, FIRST_PAGED_WRITE = 11, COMMON_READ = 7, COMMON_WRITE = 15;

std::size_t rom_of_page(u8 page) {
    switch (page) {
    case 0: return BASIC_ROM;
    case 1: return ASSEMBLER_ROM;
    default: return OS_ROM;
    }
}

} // namespace

void mtx_set_banks() {
    const std::span<u8> rom = memory_region(REGION_CPU1);
    cpu_setbank(1, rom, OS_ROM);
    cpu_setbank(2, rom, rom_of_page(mtx_state.rompage));
    const std::size_t base = std::size_t(mtx_state.rampage) * PAGE_SIZE;
    for (int window = 0; window < 4; ++window) {
        const std::size_t offset = base + std::size_t(3 - window) * 0x2000;
        cpu_setbank(FIRST_PAGED_READ + window, dorv_ram, offset);
        cpu_setbank(FIRST_PAGED_WRITE + window, dorv_ram, offset);
    }
    for (int half = 0; half < 2; ++half) {
        cpu_setbank(COMMON_READ + half, mtx_state.common_ram, std::size_t(half) * 0x2000);
        cpu_setbank(COMMON_WRITE + half, mtx_state.common_ram, std::size_t(half) * 0x2000);
    }
}

/// Bit 7 is kept, bits 4-6 choose the ROM at 0x2000 and bits 0-3 the RAM page.
void mtx_bankswitch_w(Offset, u8 data) {
    mtx_state.relcpmh = data >> 7;
    mtx_state.rompage = data >> 4 & 7;
    mtx_state.rampage = data & 0x0F;
    mtx_set_banks();
}

/// A reset clears the port that pages, so the trap's view of memory and the processor's agree; the common RAM and
/// the tape's buffers start empty.
void mtx_machine_start() {
    mtx_state = {};
    mtx_patch_rom();
    mtx_set_banks();
}

} // namespace mtx
