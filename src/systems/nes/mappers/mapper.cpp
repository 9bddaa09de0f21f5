// Finds a cartridge's mapper and passes the CPU's accesses to it; and the switching that all mappers share.
#include "systems/nes/mappers/mapper.h"

#include "core/interrupts.h"
#include "core/memory.h"

#include <utility>

namespace nes {
namespace {

constexpr const MapperList* mmc_list[] = {
    &asic_boards, &discrete_boards, &disk_system_boards, &konami_boards,  &mmc1_boards,  &mmc2_boards,
    &mmc3_boards, &mmc5_boards,     &multicart_boards,   &sunsoft_boards, &taito_boards,
};

struct {
    MmcEntry mapper;
    bool warned_of_writes = false;
} state;

MmcEntry find_mapper(int number) {
    for (const MapperList* list : mmc_list)
        for (const MmcEntry& entry : *list)
            if (entry.number == number) return entry;
    std::printf("Mapper %d is not yet supported, defaulting to no mapper.\n", number);
    return {};
}

void map_prg_windows(PrgWindow first, int count, int bank) {
    for (int i = 0; i < count; ++i) map_prg_offset(PrgWindow(first + i), (bank * count + i) * 8_KiB);
}

/// Work RAM that is plain RAM behind its own bank is written through that bank, so that the page cache can hold its
/// pages; a board that takes those writes itself, RAM that is switched off and RAM that the bank does not show all
/// have their writes go through `nes_mid_mapper_w`.
void route_work_ram_writes() {
    const bool plain_ram =
        !state.mapper.write_mid && nes_state.board.mid_ram_enable && cpu_bankbase(PRG_6000).data() == work_ram().data();
    if (plain_ram)
        memory_set_bankhandler_w(PRG_6000, 0, bank_handler(PRG_6000));
    else
        memory_set_bankhandler_w(PRG_6000, 0, nes_mid_mapper_w);
}

} // namespace

void map_prg_offset(PrgWindow window, u32 offset) {
    static std::array<u8, 8_KiB> empty_slot{};
    if (nes_state.cart.prg.empty())
        cpu_setbank(window, empty_slot);
    else
        cpu_setbank(window, nes_state.cart.prg, offset % nes_state.cart.prg.size());
}

void map_prg_8k(PrgWindow window, int bank) { map_prg_windows(window, 1, bank & last_prg_8k()); }
void map_prg_16k(PrgWindow first_window, int bank) { map_prg_windows(first_window, 2, bank & last_prg_16k()); }
void map_prg_32k(int bank) { map_prg_windows(PRG_8000, 4, bank & std::max(nes_state.cart.prg_chunks / 2 - 1, 0)); }

void map_prg_16k_twice(int bank) {
    map_prg_16k(PRG_8000, bank);
    map_prg_16k(PRG_C000, bank);
}

void mirror_horizontally(bool horizontal) {
    ppu2c03b_set_mirroring(0, horizontal ? Mirroring::horizontal : Mirroring::vertical);
}

void mirror_single(bool high) { ppu2c03b_set_mirroring(0, high ? Mirroring::single_high : Mirroring::single_low); }

void mirror_vertical_first(u8 data) { bit(data, 1) ? mirror_single(bit(data, 0)) : mirror_horizontally(bit(data, 0)); }
void mirror_horizontal_first(u8 data) { mirror_vertical_first(bit(data, 1) ? data : data ^ 1); }
void mirror_single_first(u8 data) { mirror_vertical_first(data ^ 2); }

void raise_irq() { cpu_set_irq_line(0, 0, HOLD_LINE); }

void set_nibble(u16& value, int nibble, u8 data) {
    value = (value & ~(0x0F << 4 * nibble)) | (data & 0x0F) << 4 * nibble;
}

void write_chr_half(int page, bool high, u8 data) {
    nes_state.board.chr[page] = with_half(nes_state.board.chr[page], high, data) & last_chr_1k();
    map_chr_1k(page, nes_state.board.chr[page]);
}

void cycle_counter_irq(Scanline) {
    if (!nes_state.irq.enable) return;
    if (nes_state.irq.count <= CYCLES_PER_LINE) raise_irq();
    nes_state.irq.count -= CYCLES_PER_LINE;
}

void start_first_32k() { map_prg_32k(0); }
void start_last_twice() { map_prg_16k_twice(last_prg_16k()); }

void start_first_and_last() {
    map_prg_16k(PRG_8000, 0);
    map_prg_16k(PRG_C000, last_prg_16k());
}

void start_last_two() {
    map_prg_16k(PRG_8000, last_prg_16k() - 1);
    map_prg_16k(PRG_C000, last_prg_16k());
}

void start_with_counter_cleared() {
    nes_state.irq = {};
    start_first_and_last();
}

void mapper_select(int number) {
    state = {.mapper = find_mapper(number)};
    nes_state.irq = {};
    nes_state.board = {};
}

void mapper_reset() {
    ppu2c03b_set_scanline_callback(0, state.mapper.scanline);
    ppu2c03b_set_latch_callback(0, state.mapper.ppu_latch);
    state.warned_of_writes = false;
    nes_state.board.mid_ram_enable = true;
    cpu_setbank(PRG_6000, work_ram());
    state.mapper.reset();
    route_work_ram_writes();
}

void enable_work_ram(bool enabled) {
    nes_state.board.mid_ram_enable = enabled;
    route_work_ram_writes();
}

u8 nes_low_mapper_r(Offset offset) {
    if (state.mapper.read_low) return state.mapper.read_low(offset);
    logerror("low mapper area read, addr: %04x\n", offset + 0x4100);
    return 0;
}

void nes_low_mapper_w(Offset offset, u8 data) {
    if (state.mapper.write_low) return state.mapper.write_low(offset, data);
    logerror("Unimplemented LOW mapper write, offset: %04x, data: %02x\n", offset, data);
}

/// The documented mapper code logs a line for every write that reaches the work RAM here as well; only those that reach
/// no RAM are logged, as a line for each store of a game's variables would bury the log.
void nes_mid_mapper_w(Offset offset, u8 data) {
    if (state.mapper.write_mid) return state.mapper.write_mid(offset, data);
    if (nes_state.board.mid_ram_enable) return void(work_ram()[offset] = data);
    logerror("Unimplemented MID mapper write, offset: %04x, data: %02x\n", offset, data);
}

void nes_mapper_w(Offset offset, u8 data) {
    if (state.mapper.write) return state.mapper.write(offset, data);
    logerror("Unimplemented mapper write, offset: %04x, data: %02x\n", offset, data);
    if (!std::exchange(state.warned_of_writes, true))
        std::printf("This game is writing to the mapper area but no mapper is set. "
                    "You may get better results by switching to a valid mapper.\n");
    if (offset == 0x7FDE) map_prg_16k(PRG_C000, data);
}

} // namespace nes
