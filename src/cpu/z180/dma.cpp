// The Z180's two DMA channels. They work on physical addresses, between instructions.
#include "base/bits.h"
#include "core/bus.h"
#include "cpu/z180/on_chip.h"

namespace z180 {
namespace {

constexpr int CYCLES_PER_BYTE = 6;

constexpr u8 DCNTL_DREQ0_PER_BYTE = 0x01; ///< as channel 0 sees it
constexpr u8 DCNTL_DOWNWARDS = 0x01;      ///< as channel 1 sees it
constexpr u8 DCNTL_TO_MEMORY = 0x02;

/// What channel 0 does at either of its ends.
enum class EndMode { INCREMENT, DECREMENT, FIXED, PORT };

constexpr bool moves_on(EndMode mode) { return mode == EndMode::INCREMENT || mode == EndMode::DECREMENT; }

constexpr Offset next_address(Offset address, EndMode mode) {
    return mode == EndMode::INCREMENT ? address + 1 : mode == EndMode::DECREMENT ? address - 1 : address;
}

u16 word_at(const OnChip& chip, OnChipRegister low) { return load_le<u16>(&chip.io[low]); }

void set_word(OnChip& chip, OnChipRegister low, u16 value) { store_le<u16>(&chip.io[low], value); }

Offset address_at(const OnChip& chip, OnChipRegister low) { return chip.io[low + 2] << 16 | word_at(chip, low); }

void set_address(OnChip& chip, OnChipRegister low, Offset address) {
    set_word(chip, low, static_cast<u16>(address));
    chip.io[low + 2] = low_byte(address >> 16);
}

/// Ends a channel's transfer, and tells whether it wants its interrupt.
bool finish(OnChip& chip, u32 end_line, u8 enable, u8 interrupt_enable) {
    chip.io_lines &= ~end_line;
    chip.io[DSTAT] &= ~enable;
    return chip.io[DSTAT] & interrupt_enable;
}

} // namespace

// Each channel runs only while its own enable bit is set, not whenever the master enable is: otherwise starting
// channel 1 would set channel 0 going on whatever its count held. A channel paced by DREQ0 waits for the request,
// where counting the step down without moving a byte would lose that byte.
bool dma0_run(OnChip& chip, int& icount) {
    if (!(chip.io[DSTAT] & DSTAT_DE0)) return false;
    u16 count = word_at(chip, BCR0L);
    if (count == 0) {
        chip.io[DSTAT] &= ~DSTAT_DE0;
        return false;
    }

    const auto from = static_cast<EndMode>(bits(chip.io[DMODE], 2, 2));
    const auto to = static_cast<EndMode>(bits(chip.io[DMODE], 4, 2));
    const bool defined = moves_on(from) || moves_on(to); // the other modes only count down
    const bool paced = defined && (from == EndMode::PORT || to == EndMode::PORT);
    Offset source = address_at(chip, SAR0L);
    Offset destination = address_at(chip, DAR0L);

    // A burst moves half of what is left, and then lets an instruction in.
    for (int turns = chip.dma_bursting() ? (count + 1) / 2 : 1; turns > 0; --turns) {
        if (paced && !(chip.io_lines & LINE_DREQ0)) break;
        if (count == 1) chip.io_lines |= LINE_TEND0;
        if (defined) {
            const u8 value = from == EndMode::PORT ? chip.port_read(source) : cpu_readmem20(source);
            to == EndMode::PORT ? chip.port_write(destination, value) : cpu_writemem20(destination, value);
            source = next_address(source, from);
            destination = next_address(destination, to);
        }
        if (paced && (chip.io[DCNTL] & DCNTL_DREQ0_PER_BYTE)) chip.io_lines &= ~LINE_DREQ0;
        --count;
        icount -= CYCLES_PER_BYTE;
        if (icount < 0) break;
    }

    set_address(chip, SAR0L, source);
    set_address(chip, DAR0L, destination);
    set_word(chip, BCR0L, count);
    return count == 0 && finish(chip, LINE_TEND0, DSTAT_DE0, DSTAT_DIE0);
}

bool dma1_run(OnChip& chip, int& icount) {
    if (!(chip.io[DSTAT] & DSTAT_DE1) || !(chip.io_lines & LINE_DREQ1)) return false;
    const u16 count = word_at(chip, BCR1L);
    if (count == 0) {
        chip.io[DSTAT] &= ~DSTAT_DE1;
        return false;
    }
    if (count == 1) chip.io_lines |= LINE_TEND1;

    const Offset address = address_at(chip, MAR1L);
    const u16 port = word_at(chip, IAR1L); // always outside the chip
    if (chip.io[DCNTL] & DCNTL_TO_MEMORY) {
        cpu_writemem20(address, cpu_readport16(port));
        chip.io_lines &= ~LINE_DREQ1;
    } else {
        cpu_writeport16(port, cpu_readmem20(address));
    }

    set_address(chip, MAR1L, chip.io[DCNTL] & DCNTL_DOWNWARDS ? address - 1 : address + 1);
    set_word(chip, BCR1L, count - 1);
    icount -= CYCLES_PER_BYTE;
    return count == 1 && finish(chip, LINE_TEND1, DSTAT_DE1, DSTAT_DIE1);
}

} // namespace z180
