// The registers of the 8250 and 16450 serial controllers.
#include "chips/io/uart8250.h"

#include "base/bits.h"

#include <array>
#include <utility>

namespace {

// Each access runs read_register or write_register and then refresh_connected. Received bytes and
// modem line changes set bits in pending through set_cause. update_interrupt masks those bits with
// IER and, while OUT2 is set, shows the result in IIR and on the interrupt line.
enum Register { DATA, IER, IIR, LCR, MCR, LSR, MSR, SCRATCH };

/// The bits of IER. The other two causes, an empty transmitter and line status, never arise.
enum Cause : u8 { DATA_RECEIVED = 0x01, MODEM_CHANGED = 0x08 };
// Bit 0 set means that nothing is pending, so a modem change is identified by 0.
enum Identification : u8 { MODEM_ID = 0x00, NOTHING_PENDING = 0x01, DATA_ID = 0x04 };
// ERRORS covers OVERRUN and FRAMING_ERROR. ALL_SENT is never cleared, so the guest always finds
// the transmitter empty.
enum LineStatus : u8 { DATA_READY = 0x01, OVERRUN = 0x02, FRAMING_ERROR = 0x08, ERRORS = 0x1E, ALL_SENT = 0x60 };
enum ModemControl : u8 { OUT2 = 0x08, LOOPBACK = 0x10 };

constexpr u8 DIVISOR_ACCESS = 0x80;
constexpr u8 MODEM_LINES = 0xF0;
constexpr u16 DIVISOR_1200_BAUD = 96;

struct Uart8250Chip {
    Uart8250Interface interface;
    u16 divisor = 0;
    u8 received = 0;
    u8 ier = 0, iir = NOTHING_PENDING, lcr = 0, mcr = 0, lsr = ALL_SENT, msr = 0, scratch = 0;
    // Causes are kept here even while IER masks them, and show once it lets them through.
    u8 pending = 0;
};

std::array<Uart8250Chip, 4> chips;

// The number wraps: 5 reaches chip 1.
Uart8250Chip& chip_at(int uart) { return chips[uart & 3]; }

void show_causes(int uart, u8 causes) {
    Uart8250Chip& chip = chip_at(uart);
    // Received data goes before a modem change: causes 0x09 give DATA_ID, and MODEM_ID follows
    // once the byte has been read.
    chip.iir = causes & DATA_RECEIVED ? DATA_ID : causes ? MODEM_ID : NOTHING_PENDING;
    notify(chip.interface.interrupt, uart, causes != 0);
}

/// While OUT2 is clear nothing changes, neither IIR nor the line.
void update_interrupt(int uart) {
    const Uart8250Chip& chip = chip_at(uart);
    if (chip.mcr & OUT2) show_causes(uart, chip.pending & chip.ier);
}

void set_cause(int uart, Cause cause, bool pending) {
    set_bits(chip_at(uart).pending, cause, pending);
    update_interrupt(uart);
}

u8 read_modem_status(int uart) {
    Uart8250Chip& chip = chip_at(uart);
    if (chip.mcr & LOOPBACK)
        chip.msr = ((chip.mcr << 4 | chip.mcr) & MODEM_LINES) | ((chip.msr >> 4 ^ chip.mcr) & 0x0F);
    // The change bits are handed out once, while the line levels stay: 0x91 is returned and 0x90
    // kept.
    const u8 value = std::exchange(chip.msr, chip.msr & MODEM_LINES);
    set_cause(uart, MODEM_CHANGED, false);
    return value;
}

u8 read_register(int uart, Offset number) {
    Uart8250Chip& chip = chip_at(uart);
    // For a divisor of 0x0180, register 0 gives 0x80 and register 1 gives 0x01.
    if (chip.lcr & DIVISOR_ACCESS && number <= IER) return chip.divisor >> 8 * number;
    switch (number) {
    case DATA:
        // Only the ready bit and the cause go; a second read returns the same byte.
        chip.lsr &= ~DATA_READY;
        set_cause(uart, DATA_RECEIVED, false);
        return chip.received;
    case IER: return chip.ier;
    case IIR: {
        // The value is taken before the update, so a cause that IER has just let through shows at
        // the second read.
        const u8 value = chip.iir;
        update_interrupt(uart);
        return value;
    }
    case LCR: return chip.lcr;
    case MCR: return chip.mcr;
    case LSR: update_interrupt(uart); return std::exchange(chip.lsr, chip.lsr & ~ERRORS);
    case MSR: return read_modem_status(uart);
    default: return chip.scratch;
    }
}

void write_register(int uart, Offset number, u8 data) {
    Uart8250Chip& chip = chip_at(uart);
    // While the divisor is being accessed, these two writes must return early, or they would also
    // send a byte or change IER.
    if (chip.lcr & DIVISOR_ACCESS && number == DATA) return set_low_byte(chip.divisor, data);
    if (chip.lcr & DIVISOR_ACCESS && number == IER) return set_high_byte(chip.divisor, data);
    switch (number) {
    case DATA:
        if (chip.mcr & LOOPBACK) {
            chip.received = data;
            chip.lsr |= DATA_READY;
        }
        return update_interrupt(uart);
    // Neither IER nor MCR looks at the causes: what they change shows at the next update.
    case IER: chip.ier = data; return;
    case LCR: chip.lcr = data; return;
    // MCR is stored first, so a handler that calls back in meets the new value.
    case MCR: chip.mcr = data; return notify(chip.interface.handshake_out, uart, data);
    case SCRATCH: chip.scratch = data; return;
    }
}

} // namespace

void uart8250_init(int uart, const Uart8250Interface& interface) { chip_at(uart).interface = interface; }

void uart8250_reset(int uart) {
    Uart8250Chip& chip = chip_at(uart);
    chip.ier = chip.lcr = chip.mcr = 0;
    chip.iir = NOTHING_PENDING;
    chip.lsr = ALL_SENT;
    notify(chip.interface.refresh_connected, uart);
}

u8 uart8250_r(int uart, Offset offset) {
    const u8 value = read_register(uart, offset & 7);
    // The value is already taken, so a byte pushed in by this call shows only at the next read.
    notify(chip_at(uart).interface.refresh_connected, uart);
    logerror("uart %d: read %.2x %.2x\n", uart, offset, value);
    return value;
}

void uart8250_w(int uart, Offset offset, u8 data) {
    logerror("uart %d: write %.2x %.2x\n", uart, offset, data);
    write_register(uart, offset & 7, data);
    notify(chip_at(uart).interface.refresh_connected, uart);
}

void uart8250_receive(int uart, u8 byte) {
    Uart8250Chip& chip = chip_at(uart);
    // This also holds for the initial divisor of 0. The bit stays until LSR is read.
    if (chip.divisor != DIVISOR_1200_BAUD) chip.lsr |= FRAMING_ERROR;
    // This test must precede the setting of DATA_READY. From LSR 0x60, one byte gives 0x61 and a
    // second, unread one 0x63; the newer byte replaces the older.
    if (chip.lsr & DATA_READY) chip.lsr |= OVERRUN;
    chip.received = byte;
    chip.lsr |= DATA_READY;
    set_cause(uart, DATA_RECEIVED, true);
}

void uart8250_handshake_in(int uart, u8 modem_status) {
    Uart8250Chip& chip = chip_at(uart);
    // The low four bits of the input are ignored. With MSR 0x30, an input of 0xB0 gives a change
    // of 0x80 and a new MSR of 0xB8.
    const u8 changed = (chip.msr ^ modem_status) & MODEM_LINES;
    if (!changed) return;
    chip.msr = (modem_status & MODEM_LINES) | changed >> 4;
    set_cause(uart, MODEM_CHANGED, true);
}
