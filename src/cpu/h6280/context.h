// The registers of the HuC6280.
#pragma once

#include "cpu/h6280/h6280.h"
#include "cpu/m6502/registers.h"

#include <array>
#include <utility>

namespace h6280 {

constexpr u8 FLAG_T = m6502::FLAG_R; ///< the next instruction works on a byte of the zero page in place of A

constexpr int PAGE_COUNT = 8;
constexpr int PAGE_BITS = 13;

struct H6280Context : m6502::Registers {
    std::array<u8, PAGE_COUNT> page_registers{};

    /// Set by whatever may need the execute loop to look closer: T, the timer, or a jump to itself.
    bool needs_attention = false;

    u8 interrupt_disable = 0;
    bool nmi_line = false;
    std::array<bool, H6280_LINE_COUNT> irq_lines{};
    int interrupt_cycles = 0; ///< spent on entering handlers, and not yet charged

    u8 timer_running = 0;
    bool timer_armed = true; ///< its expiry will raise the interrupt
    int timer_count = 0;     ///< in cycles
    int timer_reload = 0;

    static constexpr int& icount = h6280_ICount;
    static constexpr m6502::Traits traits() { return {.cmos = true}; }
    static constexpr m6502::Penalties penalties = {
        .taken_branch = 2, .branch_to_other_page = 0, .index_into_other_page = 0};

    static Offset translation(u16 address);

    void set_page_register(int page, u8 bank) {
        if (std::exchange(page_registers[page], bank) != bank) forget_cached_pages();
    }

    static u16 zero_page() { return 0x2000; }
    static u16 stack_page() { return 0x2100; }

    // Nothing shows the last addresses used.
    static void set_ea(u16) {}
    static void set_zp(u8) {}

    void restore_status(u8 pulled) {
        set_status(pulled);
        needs_attention = true;
    }

    void pc_changed() {
        if (pc == prev_pc) [[unlikely]]
            needs_attention = true;
    }

    /// Enters the handler of the most urgent line that is asserted and not disabled. The lines are never polled.
    void interrupts_enabled();

    /// JMP leaves idle loops to the execute loop, which knows them in any form.
    static bool is_undisturbed() { return false; }
};

} // namespace h6280
