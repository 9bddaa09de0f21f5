// Moves the opcode window from physical to logical addresses.
#include "cpu/z180/code_window.h"

#include <algorithm>

namespace z180 {
namespace {

// Cuts the memory system's physical opcode window down to what is also contiguous in logical space
// and stores it rebased, so that the inline fetches can index it by logical address. Both entry
// points go through the memory system with the translated address first and only then make the
// cut. An address outside the physical window leaves the previous logical window as it was.
void make_window_logical(const OnChip& chip, u16 address) {
    const OpcodeWindow& window = active_bus.window;
    const Offset physical = chip.translate(address);
    if (!window.holds(physical)) return;

    // The run of logical pages around the address that lie in a row in physical memory too.
    const auto follows = [&](std::size_t page) { return chip.mmu[page] == chip.mmu[page - 1] + PAGE_BYTES; };
    Offset first_page = address / PAGE_BYTES;
    Offset end_page = first_page + 1;
    while (first_page > 0 && follows(first_page)) --first_page;
    while (end_page < chip.mmu.size() && follows(end_page)) ++end_page;

    const Offset into_window = physical - window.start;
    // The nearer limit wins on each side: for address 0x5010 in a run starting at page 4, with the
    // physical window beginning 0x800 bytes earlier, min(0x800, 0x1010) puts the start at 0x4810.
    const Offset before = std::min(into_window, address - first_page * PAGE_BYTES);
    const Offset after = std::min(window.size - into_window, end_page * PAGE_BYTES - address);
    page_cache.logical_window = {.opcodes = window.opcodes + (into_window - before),
                                 .arguments = window.arguments + (into_window - before),
                                 .start = address - before,
                                 .size = before + after};
}

} // namespace

void open_code_window(const OnChip& chip, u16 address) {
    cpu_change_pc(chip.translate(address));
    make_window_logical(chip, address);
}

u8 fetch_code_slowly(const OnChip& chip, u16 address, bool is_opcode) {
    const Offset physical = chip.translate(address);
    const u8 value = is_opcode ? cpu_fetch_op(physical) : cpu_fetch_arg(physical);
    make_window_logical(chip, address);
    return value;
}

} // namespace z180
