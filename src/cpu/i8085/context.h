// The registers, the bus and the interrupt logic of the 8080 and 8085A. The main registers are those of the Z80.
#pragma once

#include "core/page_cache.h"
#include "cpu/i8085/i8085.h"
#include "cpu/z80/registers.h"

namespace i8085 {

constexpr u8 FLAG_C = 0x01;
constexpr u8 FLAG_N = 0x02; ///< marks a subtraction, though no instruction asks
constexpr u8 FLAG_P = 0x04;
constexpr u8 FLAG_X = 0x08; ///< INX and DCX set it for two undocumented jumps of the 8085A
constexpr u8 FLAG_H = 0x10;
constexpr u8 FLAG_5 = 0x20;
constexpr u8 FLAG_Z = 0x40;
constexpr u8 FLAG_S = 0x80;

/// The bits of IREQ, and the values of ISRV. All but TRAP are masked by the same bit of IM.
enum Request : u8 { RST55 = 0x01, RST65 = 0x02, RST75 = 0x04, TRAP = 0x10, INTR = 0x20 };
constexpr u8 RESTARTS = RST55 | RST65 | RST75;
constexpr Request request_of_line[I8085_LINE_COUNT] = {INTR, RST55, RST65, RST75};

// The other bits of IM.
constexpr u8 IEN = 0x08;
constexpr u8 SOD = 0x40;
constexpr u8 SID = 0x80;

struct Context : z80::MainRegisters {
    bool is_8085 = false;
    u8 halt = 0; ///< PC rests on a HLT
    u8 im = 0;
    u8 ireq = 0;  ///< the pending requests
    u8 isrv = 0;  ///< the one that is scheduled or in service; EI ends its service
    u32 intr = 0; ///< what INTR is scheduled with
    u32 irq2 = 0; ///< the vector of the scheduled request; 0 for none
    u32 irq1 = 0; ///< that of the request last accepted
    s8 nmi_state = 0;
    std::array<s8, I8085_LINE_COUNT> irq_state{};
    bool after_ei = false; ///< the next instruction runs before any maskable interrupt
    /// IEN as the last TRAP found it, for RIM. Each CPU has its own, as each chip has: one latch shared by every 8085
    /// of a machine would show one the IEN of another's TRAP. A reset clears it with the rest of the registers.
    u8 trap_ien_latch = 0;
    void (*sod_callback)(bool level) = nullptr;

    static constexpr bool READS_HIGH_BYTE_FIRST = false;
    static u8 read(u16 address) { return cached_read(address); }
    static void write(u16 address, u8 value) { cached_write(address, value); }
    static u8 argument_at(u16 address) { return cpu_fetch_arg(address); }
    static const OpcodeWindow& window() { return active_bus.window; }

    bool can_accept_request() const { return irq2 != 0 && ((im & IEN) || (ireq & TRAP)); }
};

inline constinit Context live;

/// A line is heard only while interrupts are enabled, and its release only while they are not. EI picks up the rest.
void set_line(int line, Request request, bool asserted);
void set_trap_line(bool asserted);

/// Puts the scheduled request into service, and its vector into `irq1`.
void accept_request();

// The instructions that work on the interrupt logic.
void ei(Context& cpu);
void rim(Context& cpu);
void sim(Context& cpu);

} // namespace i8085
