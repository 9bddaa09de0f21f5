// Opcode fetches through an MMU. Once the memory system has built its window around a physical address, a copy is cut
// to the logical area and moved to logical addresses, so that a fetch inside it needs no translation.
//
// The MMU must move whole blocks of 4 KB. Without one, `translate` is null and the memory system's own window serves.
#pragma once

#include "core/page_cache.h"

void open_code_window(u16 address, AddressTranslation translate);
[[gnu::cold]] u8 fetch_code_slowly(u16 address, bool is_opcode, AddressTranslation translate);

inline OpcodeWindow& code_window(AddressTranslation translate) {
    return translate ? page_cache.logical_window : active_bus.window;
}

/// Does what `cpu_change_pc` does.
inline void change_logical_pc(u16 address, AddressTranslation translate) {
    if (!code_window(translate).holds(address)) [[unlikely]]
        open_code_window(address, translate);
}

/// Does what `cpu_fetch_op` and `cpu_fetch_arg` do.
inline u8 fetch_code(u16 address, bool is_opcode, AddressTranslation translate) {
    const OpcodeWindow& window = code_window(translate);
    if (!window.holds(address)) [[unlikely]]
        return fetch_code_slowly(address, is_opcode, translate);
    return (is_opcode ? window.opcodes : window.arguments)[address - window.start];
}
