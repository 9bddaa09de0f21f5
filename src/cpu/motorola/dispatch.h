// How Motorola's 8-bit processors run one instruction. The opcode window is tested once for all its bytes.
#pragma once

#include "cpu/motorola/operands.h"
#include "cpu/opcode_map.h"

#include <atomic>

namespace motorola {

constexpr u32 LONGEST_INSTRUCTION = 5;

/// Here the compiler sees that `last_fetched` is not null, and leaves the slow path out of the instruction's fetches.
template <auto instruction, auto& cpu> [[gnu::flatten]] void run_in_window(const u8& opcode) {
    ++cpu.pc;
    last_fetched = &opcode;
    instruction(cpu);
}

template <const auto& map, auto& cpu>
inline constexpr auto in_window_map = make_opcode_map([](auto opcode) -> void (*)(const u8&) {
    return run_in_window<map[opcode.value], cpu>;
});

/// For code at the end of the window, or behind a handler, of which no byte may be read that is not needed.
template <const auto& map, auto& cpu> [[gnu::noinline]] u8 run_byte_by_byte() {
    const u8 opcode = cpu_fetch_op(cpu.pc);
    ++cpu.pc;
    last_fetched = nullptr;
    map[opcode](cpu);
    return opcode;
}

/// Runs the instruction of `map` at PC, and returns its opcode.
template <const auto& map, auto& cpu> std::size_t run_next() {
    const OpcodeWindow& window = active_bus.window;
    if (!window.holds(cpu.pc, LONGEST_INSTRUCTION)) [[unlikely]]
        return run_byte_by_byte<map, cpu>();
    const u32 offset = cpu.pc - window.start;
    const std::size_t opcode = window.opcodes[offset];
    in_window_map<map, cpu>[opcode](window.arguments[offset]);
    return opcode;
}

/// The fence keeps the counter in memory, where it is charged and tested in fewer steps. A core whose loop looks for
/// interrupts only when one may have come tests against a floor that such an event raises to the top.
inline bool has_cycles_above(const int& icount, const int& floor) {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    return icount > floor;
}

inline bool has_cycles_left(const int& icount) { return has_cycles_above(icount, 0); }

} // namespace motorola
