// Opcode fetches through the Z180's MMU. Once the memory system has built its window around a physical address, a
// copy is cut to the logical area and moved to logical addresses, so that a fetch inside it needs no translation.
#pragma once

#include "core/page_cache.h"
#include "cpu/z180/on_chip.h"

namespace z180 {

void open_code_window(const OnChip& chip, u16 address);
[[gnu::cold]] u8 fetch_code_slowly(const OnChip& chip, u16 address, bool is_opcode);

inline void change_pc(const OnChip& chip, u16 address) {
    if (!page_cache.logical_window.holds(address)) [[unlikely]]
        open_code_window(chip, address);
}

inline u8 fetch_code(const OnChip& chip, u16 address, bool is_opcode) {
    const OpcodeWindow& window = page_cache.logical_window;
    if (!window.holds(address)) [[unlikely]]
        return fetch_code_slowly(chip, address, is_opcode);
    return (is_opcode ? window.opcodes : window.arguments)[address - window.start];
}

} // namespace z180
