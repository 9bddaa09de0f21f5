// Moves the opcode window from physical to logical addresses.
#include "cpu/code_window.h"

#include <algorithm>

namespace {

constexpr Offset BLOCK_BYTES = 4_KiB;
constexpr Offset ADDRESS_COUNT = 64_KiB;

// Cuts from the memory system's window the part around `address` that stays in a row after
// translation. If that window does not hold the translated address, the logical window stays as it
// was.
void make_window_logical(u16 address, AddressTranslation translate) {
    const OpcodeWindow& window = active_bus.window;
    const Offset physical = translate(address);
    if (!window.holds(physical)) return;
    const Offset into_window = physical - window.start;
    const Offset rest_of_window = window.size - into_window;

    // The run of logical blocks around the address that lie in a row in physical memory too.
    const auto is_in_row = [&](Offset other) { return translate(other) - other == physical - address; };
    // With 0x5234 at physical 0x12234 and a window of 0x2000 bytes from 0x12000, blocks 0x5000 and
    // 0x6000 join if 0x6000 lies at 0x13000. One address answers for a neighbouring block, since
    // blocks move whole.
    Offset start = address & ~(BLOCK_BYTES - 1);
    Offset end = start + BLOCK_BYTES;
    while (start > 0 && address - start < into_window && is_in_row(start - 1)) start -= BLOCK_BYTES;
    while (end < ADDRESS_COUNT && end - address < rest_of_window && is_in_row(end)) end += BLOCK_BYTES;

    // Blocks may stick out of the window at either end, so both sides are clipped to it.
    const Offset before = std::min(into_window, address - start);
    const Offset after = std::min(rest_of_window, end - address);
    page_cache.logical_window = {.opcodes = window.opcodes + (into_window - before),
                                 .arguments = window.arguments + (into_window - before),
                                 .start = address - before,
                                 .size = before + after};
}

} // namespace

void open_code_window(u16 address, AddressTranslation translate) {
    // This comes first, because the logical copy is cut from the window as it stands afterwards.
    cpu_change_pc(translate ? translate(address) : address);
    if (translate) make_window_logical(address, translate);
}

u8 fetch_code_slowly(u16 address, bool is_opcode, AddressTranslation translate) {
    const Offset physical = translate ? translate(address) : address;
    const u8 value = is_opcode ? cpu_fetch_op(physical) : cpu_fetch_arg(physical);
    if (translate) make_window_logical(address, translate);
    return value;
}
