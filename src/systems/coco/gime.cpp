// The GIME's memory management unit, control registers, interrupts and timer.
#include "systems/coco/gime.h"

#include "base/bits.h"
#include "base/spans.h"
#include "base/tables.h"
#include "chips/io/pia6821.h"
#include "chips/video/m6847.h"
#include "core/timer.h"
#include "media/ram.h"
#include "systems/coco/machine.h"

#include <utility>

namespace coco {
namespace {

// A register write is stored first and then acted on, as the bank mapping, the video switch and
// the timer read the stored values. The mapped banks are copies of a translation, so a change to
// its inputs shows only after a remap. Interrupt sources report levels; a rising one is latched
// for the IRQ, the FIRQ or both, and stays latched until the CPU reads that register.
enum Register { INIT0, INIT1, IRQ_ENABLE, FIRQ_ENABLE, TIMER_HIGH, TIMER_LOW };

enum Init0 : u8 {
    ROM_MODE = 0x03,
    CONSTANT_PAGE = 0x08,
    FIRQ_OUTPUT = 0x10,
    IRQ_OUTPUT = 0x20,
    MMU_ENABLE = 0x40,
    COMPATIBLE_VIDEO = 0x80,
};

enum Init1 : u8 { TASK = 0x01, FAST_TIMER = 0x20 };

constexpr u32 BLOCK_SIZE = 8_KiB;
constexpr int FIRST_UNMAPPED_BLOCK = 0x38, FIRST_ROM_BLOCK = 0x3C;
constexpr int CONSTANT_BANK = 8;

/// The pages of the ROM image that the four ROM blocks show, by ROM mode. Pages 4 to 7 are the cartridge's.
constexpr int ROM_PAGES[4][4] = {{0, 1, 6, 7}, {0, 1, 6, 7}, {0, 1, 2, 3}, {4, 5, 6, 7}};

constexpr double FAST_TICK = time_in_hz(4 * CPU_CLOCK), SCANLINE_TICK = 57.0 / CPU_CLOCK;
constexpr int END_OF_FIELD_SYNC = 259;

struct {
    std::array<u8, 8> registers{};
    // Two tasks of eight entries each, both starting as blocks 0x38 to 0x3F, the same ones that
    // show while the MMU is off.
    std::array<u16, 16> blocks = tabulate<u16, 16>([](int i) { return FIRST_UNMAPPED_BLOCK + i % 8; });
    bool all_ram = false;

    u8 source_levels = 0, irq_pending = 0, firq_pending = 0;

    bool fast = false;
    int count = 0;
    // The tick up to which the count has already been reduced.
    std::optional<s64> counted_until; // in fast ticks, while those count
    Timer countdown, pulse_end;
} gime;

bool enabled(Init0 feature) { return gime.registers[INIT0] & feature; }
int task() { return gime.registers[INIT1] & TASK; }

void remap(int first = 0, int last = CONSTANT_BANK) {
    for (int bank = first; bank <= last; ++bank) {
        const PhysicalMemory memory = coco3_mmu_translate(bank, 0);
        map_bank(bank + 1, memory.bytes, memory.is_ram);
    }
}

// Reading clears the latch, and it does so before the recalculation, which would otherwise still
// find the sources pending.
u8 acknowledge(u8& pending, void (*recalculate)()) {
    const u8 sources = std::exchange(pending, 0);
    if (sources) recalculate();
    return sources;
}

// ---- The timer.

int full_count() {
    // The 12-bit value 0x0FF gives a count of 257, while 0 stops the timer.
    const int reload = make_word(gime.registers[TIMER_HIGH] & 0x0F, gime.registers[TIMER_LOW]);
    return reload ? reload + 2 : 0;
}

// Ticks beyond zero are dropped, not taken from the next count. The pulse has to end before the
// next expiry, as only a rising level interrupts.
void count_down(s64 ticks) {
    gime.count = int(std::max<s64>(gime.count - ticks, 0));
    if (gime.count > 0) return;
    coco3_raise_interrupt(GIME_TIMER, true);
    timer_adjust(gime.pulse_end, gime.fast ? FAST_TICK : SCANLINE_TICK);
    coco3_vh_blink();
    gime.count = full_count();
}

/// Takes off the fast ticks that have passed, and waits for the rest.
void restart_timer(bool reload) {
    const double now = timer_get_time();
    const s64 tick = s64(now / FAST_TICK);
    // With 50 left at tick 100, a call at tick 130 leaves 20 and aims for tick 150.5.
    if (gime.counted_until && tick > *gime.counted_until) count_down(tick - *gime.counted_until);
    if (reload) gime.count = full_count();

    const bool running = gime.fast && gime.count > 0;
    gime.counted_until = running ? std::optional(tick) : std::nullopt;
    // Aiming for the middle of the last tick keeps rounding from losing it.
    timer_adjust(gime.countdown, running ? (double(tick + gime.count) + 0.5) * FAST_TICK - now : TIME_NEVER);
}

} // namespace

void coco3_gime_reset() {
    gime = {.countdown = timer_alloc([](int) { restart_timer(false); }),
            .pulse_end = timer_alloc([](int) { coco3_raise_interrupt(GIME_TIMER, false); })};
    remap();
}

u8 coco3_gime_r(Offset offset) {
    switch (offset) {
    case IRQ_ENABLE: return acknowledge(gime.irq_pending, coco_recalc_irq);
    case FIRQ_ENABLE: return acknowledge(gime.firq_pending, coco_recalc_firq);
    case TIMER_HIGH:
    case TIMER_LOW: return 0x7E;
    default: return gime.registers[offset];
    }
}

void coco3_gime_w(Offset offset, u8 data) {
    gime.registers[offset] = data;
    switch (offset) {
    case INIT0:
        coco3_vh_sethires(!enabled(COMPATIBLE_VIDEO));
        remap();
        break;
    case INIT1:
        remap();
        // A task switch alone leaves the count undisturbed. On leaving the fast rate, the fast
        // ticks so far are still taken off, and scanlines count the rest.
        if (const bool fast = data & FAST_TIMER; std::exchange(gime.fast, fast) != fast) restart_timer(false);
        break;
    // Only the high byte reloads the count; a new low byte waits for the next reload.
    case TIMER_HIGH: restart_timer(true); break;
    default: break;
    }
}

u8 coco3_mmu_r(Offset offset) { return low_byte(gime.blocks[offset]); }

void coco3_mmu_w(Offset offset, u8 data) {
    gime.blocks[offset] = data | coco3_block_extension();
    const int bank = offset % 8;
    // The other task's entries are only stored. Bank 8 goes along with bank 7, whose block it can
    // show.
    if (int(offset / 8) == task()) remap(bank, bank == 7 ? CONSTANT_BANK : bank);
}

void coco3_sam_set_maptype(bool all_ram) {
    gime.all_ram = all_ram;
    remap(4);
}

PhysicalMemory coco3_mmu_translate(int bank, Offset offset) {
    const bool top_page = bank == CONSTANT_BANK;
    if (top_page) {
        // The remainder keeps the page at the end of the first 512 KB when there is more RAM.
        if (enabled(CONSTANT_PAGE)) return {slice(dorv_ram, (dorv_ram_size - 512) % 512_KiB + offset), true};
        bank = 7;
        offset += 0x1E00;
    }

    const u32 block = enabled(MMU_ENABLE) ? gime.blocks[8 * task() + bank] : FIRST_UNMAPPED_BLOCK + bank;
    // The extension bits are ignored here, so block 0x13D counts as ROM block 1 just as 0x3D does.
    const int rom_block = int(block & 0x3F) - FIRST_ROM_BLOCK;
    if (rom_block < 0 || gime.all_ram || top_page)
        return {slice(dorv_ram, (block * BLOCK_SIZE + offset) % dorv_ram_size), true};
    return {slice(rom_image(), ROM_PAGES[gime.registers[INIT0] & ROM_MODE][rom_block] * BLOCK_SIZE + offset), false};
}

void coco3_raise_interrupt(GimeInterrupt source, bool level) {
    const bool rising = level && !(gime.source_levels & source);
    // The level is recorded even for a disabled source, so enabling it while it is high latches
    // nothing until it falls and rises again.
    set_bits(gime.source_levels, source, level);
    if (!rising) return;

    if (enabled(IRQ_OUTPUT) && (gime.registers[IRQ_ENABLE] & source)) {
        gime.irq_pending |= source;
        coco_recalc_irq();
    }
    if (enabled(FIRQ_OUTPUT) && (gime.registers[FIRQ_ENABLE] & source)) {
        gime.firq_pending |= source;
        coco_recalc_firq();
    }
}

// Switching the output off hides pending sources without clearing them.
bool gime_irq() { return enabled(IRQ_OUTPUT) && gime.irq_pending; }
bool gime_firq() { return enabled(FIRQ_OUTPUT) && gime.firq_pending; }

void coco3_m6847_hs_w(Offset, u8 level) {
    // At the slow rate each rise of horizontal sync is one tick, so no timer is set for it.
    if (level && !gime.fast && gime.count > 0) count_down(1);
    pia_0_ca1_w(0, !level);
    coco3_raise_interrupt(GIME_HORIZONTAL_BORDER, level);
}

void coco3_vh_interrupt() {
    const DisplayLines display = coco3_calculate_rows();
    const int scanline = internal_m6847_getadjustedscanline();
    if (scanline == 0)
        coco3_raise_interrupt(GIME_VERTICAL_BORDER, false);
    else if (scanline >= display.first + display.count)
        coco3_raise_interrupt(GIME_VERTICAL_BORDER, true);
    internal_m6847_vh_interrupt(scanline, 0, END_OF_FIELD_SYNC);
}

} // namespace coco
