// The interrupt logic and the serial pins of the 8080 and 8085A.
#include "cpu/i8085/context.h"

#include <utility>

namespace i8085 {
namespace {

// The command bits of SIM.
constexpr u8 SET_MASKS = 0x08, RESET_RST75 = 0x10, SERIAL_ENABLE = 0x40;

constexpr u32 RST_7_OPCODE = 0xFF;

u32 vector_of(Request request) {
    switch (request) {
    case TRAP: return 0x24;
    case RST55: return 0x2C;
    case RST65: return 0x34;
    case RST75: return 0x3C;
    default: return live.intr;
    }
}

void schedule(Request request) {
    live.isrv = request;
    live.irq2 = vector_of(request);
}

void schedule_if_free(Request request) {
    if (live.isrv == 0 && (live.ireq & ~live.im & request)) schedule(request);
}

void latch(Request request) {
    live.ireq |= request;
    if (request == INTR) live.intr = RST_7_OPCODE;
}

void set_request(Request request, bool raised) {
    if (raised) {
        latch(request);
        schedule_if_free(request);
    } else if (request != RST75) {
        live.ireq &= ~request;
    }
}

void schedule_by_priority() {
    if (live.is_8085) {
        for (const Request request : {RST75, RST65, RST55}) schedule_if_free(request);
    }
    schedule_if_free(INTR);
}

u8 asserted_lines() {
    u8 requests = 0;
    for (int line = 0; line < (live.is_8085 ? I8085_LINE_COUNT : 1); ++line) {
        if (live.irq_state[line]) requests |= request_of_line[line];
    }
    return requests;
}

} // namespace

void set_line(int line, Request request, bool asserted) {
    live.irq_state[line] = asserted;
    if (asserted == ((live.im & IEN) != 0)) set_request(request, asserted);
}

void set_trap_line(bool asserted) {
    live.nmi_state = asserted;
    if (asserted) i8085_set_TRAP(true);
}

void accept_request() {
    Context& cpu = live;
    cpu.irq1 = std::exchange(cpu.irq2, 0);
    if (std::exchange(cpu.halt, 0)) ++cpu.pc;
    cpu.ireq &= ~cpu.isrv;
    cpu.trap_ien_latch = cpu.isrv == TRAP ? cpu.im & IEN : 0;
    cpu.im &= ~IEN;
    if (cpu.isrv == INTR) cpu.irq1 = activecpu_acknowledge_irq(I8085_INTR_LINE);
    for (int line = I8085_RST55_LINE; line < I8085_LINE_COUNT; ++line) {
        if (cpu.is_8085 && cpu.isrv == request_of_line[line]) cpu.irq_state[line] = 0;
    }
}

/// As on the chip, the instruction after EI runs before any maskable interrupt, so that EI followed by RET returns
/// before the next one comes in.
void ei(Context& cpu) {
    cpu.im |= IEN;
    cpu.after_ei = true;
    if (cpu.irq2 != 0 && (cpu.ireq & TRAP)) return;

    // A request that is scheduled has not been served yet, and competes again.
    if (cpu.irq2 == 0) cpu.ireq &= ~cpu.isrv;
    cpu.isrv = 0;
    cpu.irq2 = 0;
    for (const Request request : request_of_line) {
        if (asserted_lines() & request) latch(request);
    }
    schedule_by_priority();
}

/// The chip's layout: the masks, IEN, the three restarts pending in bits 4 to 6, and SID in bit 7.
void rim(Context& cpu) {
    const u8 pending = (cpu.ireq | asserted_lines()) & RESTARTS;
    cpu.a() = (cpu.im & (SID | IEN | RESTARTS)) | pending << 4 | std::exchange(cpu.trap_ien_latch, 0);
}

/// As on the chip, bit 4 resets a latched RST 7.5, and bit 6 enables the write of bit 7 to SOD, which may so be set
/// and cleared.
void sim(Context& cpu) {
    const u8 command = cpu.a();
    if (command & SET_MASKS) cpu.im = (cpu.im & ~RESTARTS) | (command & RESTARTS);
    if (command & RESET_RST75) {
        cpu.ireq &= ~RST75;
        cpu.irq_state[I8085_RST75_LINE] = 0;
    }
    // A scheduled restart may just have been masked or reset, and a pending one unmasked.
    if (cpu.irq2 != 0 && (cpu.isrv & RESTARTS)) cpu.irq2 = cpu.isrv = 0;
    schedule_by_priority();

    const bool level = bit(command, 7);
    if ((command & SERIAL_ENABLE) && level != ((cpu.im & SOD) != 0)) {
        set_bits(cpu.im, SOD, level);
        if (cpu.sod_callback) cpu.sod_callback(level);
    }
}

} // namespace i8085

using namespace i8085;

void i8085_set_SID(bool level) { set_bits(live.im, SID, level); }
void i8085_set_sod_callback(void (*changed)(bool level)) { live.sod_callback = changed; }

/// TRAP cannot be masked: every rise is taken, also one that comes while an earlier TRAP is being served.
void i8085_set_TRAP(bool raised) {
    set_bits(live.ireq, TRAP, raised);
    const bool already_scheduled = live.isrv == TRAP && live.irq2 != 0;
    if (raised && !already_scheduled) schedule(TRAP);
}

void i8085_set_RST75(bool raised) { set_request(RST75, raised); }
void i8085_set_RST65(bool raised) { set_request(RST65, raised); }
void i8085_set_RST55(bool raised) { set_request(RST55, raised); }
void i8085_set_INTR(bool raised) { set_request(INTR, raised); }
