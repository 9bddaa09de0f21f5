// The registers of the 8039 and 8048, with the stack, the interrupts and the timer that work on them.
#pragma once

#include "cpu/i8039/i8039.h"

namespace i8039 {

constexpr u8 PSW_STACK = 0x07;
constexpr u8 PSW_UNUSED = 0x08;
constexpr u8 FLAG_BS = 0x10;
constexpr u8 FLAG_F0 = 0x20;
constexpr u8 FLAG_AC = 0x40;
constexpr u8 FLAG_C = 0x80;
constexpr u8 STACKED_FLAGS = FLAG_C | FLAG_AC | FLAG_F0 | FLAG_BS;

constexpr int STACK_START = 8, STACK_BYTES = 16;
constexpr u8 SECOND_REGISTER_BANK = 24;
constexpr u16 BANK_BYTES = 0x800;
constexpr int CYCLES_PER_TICK = 32;

enum Interrupt : u8 { NO_INTERRUPT, EXTERNAL, TIMER };

struct Context {
    u16 pc = 0, prev_pc = 0;
    u8 a = 0;
    u8 psw = PSW_UNUSED;
    u8 sp = 0;               ///< in bytes
    u8 register_pointer = 0; ///< where R0 is in `ram`
    std::array<u8, 128> ram{};
    bool f1 = false;
    u8 bus = 0, p1 = 0xFF, p2 = 0xFF;
    u16 a11 = 0;    ///< the bank of jumps and calls; 0 in an interrupt routine
    u16 a11_ff = 0; ///< the bank last selected

    u8 timer = 0, prescaler = 0;
    bool timer_flag = false, timer_on = false, counter_on = false;
    u8 last_t1 = 0;

    Interrupt in_service = NO_INTERRUPT;
    Interrupt pending = NO_INTERRUPT; ///< the timer's, while it waits for the end of the external routine
    bool external_enabled = false, timer_enabled = false;
    bool irq_state = false;
    bool in_slice = false;
    bool irq_latched = false; ///< a handler has raised INT during the instruction that is running
    u8 extra_cycles = 0;      ///< owed for interrupt entries between two slices
};

inline constinit Context cpu;

// A saved state may hold any pointer, so each is masked where it is used.
inline u8& working_register(int number) { return cpu.ram[(cpu.register_pointer & SECOND_REGISTER_BANK) + number]; }
inline u8& stack_byte(unsigned offset) { return cpu.ram[STACK_START + offset % STACK_BYTES]; }

inline u16 stack_word(unsigned offset) { return make_word(stack_byte(offset + 1), stack_byte(offset)); }

inline void set_stack_word(unsigned offset, u16 value) {
    stack_byte(offset) = low_byte(value);
    stack_byte(offset + 1) = high_byte(value);
}

inline void set_psw(u8 value) {
    cpu.psw = value;
    cpu.register_pointer = value & FLAG_BS ? SECOND_REGISTER_BANK : 0;
}

inline void step_stack(int bytes) {
    cpu.sp = (cpu.sp + bytes) & (STACK_BYTES - 1);
    cpu.psw = (cpu.psw & ~PSW_STACK) | cpu.sp / 2;
}

inline void continue_at(u16 address) {
    cpu.pc = address;
    cpu_change_pc(address);
}

inline void call_address(u16 address) {
    set_stack_word(cpu.sp, (cpu.psw & STACKED_FLAGS) << 8 | bits(cpu.pc, 0, 12));
    step_stack(+2);
    continue_at(address);
}

/// Enters the external interrupt, if it is enabled and none is in service.
[[gnu::noinline]] void try_external_interrupt();
[[gnu::noinline]] void timer_overflows();

} // namespace i8039
