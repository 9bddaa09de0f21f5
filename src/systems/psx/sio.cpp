// The two serial ports of the controllers and memory cards. Nothing is plugged in: a byte sent with no device to take
// it is answered with 0.
#include "core/state.h"
#include "systems/psx/machine.h"

namespace psx {
namespace {

constexpr int PORTS = 2;
constexpr int BUFFER_SIZE = 256;
// Numbers of 32-bit words within a port's group of four. Offset 6 is therefore port 1,
// MODE_CONTROL, which holds mode in its lower half and control in its upper half.
enum Register { DATA, STATUS, MODE_CONTROL, BAUD };

// STATUS_RESET sets bits 0 and 2. The code below changes only the received and interrupt bits, so
// these two stay set.
constexpr u16 STATUS_RECEIVED = 1 << 1, STATUS_INTERRUPT = 1 << 9, STATUS_RESET = 5;
constexpr u16 CONTROL_ACKNOWLEDGE = 1 << 4, CONTROL_INTERRUPT_ON_SEND = 1 << 10, CONTROL_INTERRUPT_ON_RECEIVE = 1 << 11;

// One element for each port. The buffer is filled from the front and is not a ring: received
// counts the bytes put in, read counts those taken out, and both return to 0 when they meet.
struct Sio {
    std::array<u16, PORTS> status{STATUS_RESET, STATUS_RESET}, mode{}, control{}, baud{};
    std::array<std::array<u8, BUFFER_SIZE>, PORTS> buffer{};
    std::array<u16, PORTS> received{}, read{}; ///< a state file may put anything here, so both are checked where used
};

Sio sio;
// Function pointers, which are no part of the saved state.
std::array<void (*)(int, u8), PORTS> byte_handlers;

// Both ports share one source in the interrupt controller, so the status bit tells software which
// of them asked. The bit stays until software acknowledges it through the control register; the
// controller's pending bit is cleared separately, by psx_irq_w.
void sio_interrupt(int port) {
    sio.status[port] |= STATUS_INTERRUPT;
    psx_machine_log(2, "sio_interrupt( %d ) %08x\n", port, sio.status[port]);
    psx_irq_set(IRQ_SIO);
}

/// One half of a register, as far as the access reaches it.
void write_half(u16& target, u32 data, u32 mem_mask) { combine_data(target, data, mem_mask); }

} // namespace

// Runs once, from psx_driver_init, and forgets the handlers, so a device must install its own
// afterwards. A machine reset does not come here.
void sio_init() {
    sio = {};
    byte_handlers = {};
    StateSection("psx")
        .add("m_p_n_sio_status", sio.status)
        .add("m_p_n_sio_mode", sio.mode)
        .add("m_p_n_sio_control", sio.control)
        .add("m_p_n_sio_baud", sio.baud)
        .add("m_p_p_n_sio_buf0", sio.buffer[0])
        .add("m_p_p_n_sio_buf1", sio.buffer[1])
        .add("m_p_n_sio_rx", sio.received)
        .add("m_p_n_sio_read", sio.read);
}

// A port other than 0 or 1 makes at() throw. A new handler replaces the old one, and a null one
// brings back the answer of 0.
void psx_sio_install_write_handler(int port, void (*handler)(int port, u8 byte)) { byte_handlers.at(port) = handler; }

// Queues a byte for software to read: a device's answer, or the 0 that stands for none. The port
// must be 0 or 1.
void psx_sio_send(int port, u8 byte) {
    psx_machine_log(2, "psx_sio_send( %d, %u )\n", port, byte);
    // Room comes back only when the buffer has been read empty. After 256 bytes received and 100
    // read, the next byte is still dropped.
    if (sio.received[port] >= BUFFER_SIZE) {
        psx_machine_log(0, "psx_sio_send( %d, %u ) buffer overrun\n", port, byte);
        return;
    }
    sio.buffer[port][sio.received[port]++] = byte;
    // Set before the interrupt is raised, so that the status already shows the byte when software
    // looks.
    sio.status[port] |= STATUS_RECEIVED;
    if (sio.control[port] & CONTROL_INTERRUPT_ON_RECEIVE) sio_interrupt(port);
}

void psx_sio_w(Offset offset, u32 data, u32 mem_mask) {
    // Offsets 0 to 3 give port 0 and 4 to 7 give port 1. Anything above is logged and must not
    // reach the arrays.
    const int port = static_cast<int>(offset / 4);
    if (port >= PORTS) return psx_machine_log(0, "psx_sio_w( %08x, %08x, %08x )\n", offset, data, mem_mask);
    switch (offset % 4) {
    case DATA:
        psx_machine_log(2, "psx_sio_w %d data %08x, %08x\n", port, data, mem_mask);
        // The interrupt for sending comes first, because the handler or the default answer may
        // queue a byte at once and raise the one for receiving.
        if (sio.control[port] & CONTROL_INTERRUPT_ON_SEND) sio_interrupt(port);
        if (byte_handlers[port])
            byte_handlers[port](port, static_cast<u8>(data));
        else
            psx_sio_send(port, 0);
        return;
    case MODE_CONTROL:
        // A set bit in mem_mask marks a bit that the access leaves alone. A mask of 0 writes both
        // halves, 0xFFFF0000 writes mode only and 0x0000FFFF control only.
        if ((mem_mask & 0xFFFF) != 0xFFFF) {
            write_half(sio.mode[port], data, mem_mask);
            psx_machine_log(2, "psx_sio_w %d mode %04x\n", port, sio.mode[port]);
        }
        if ((mem_mask >> 16) != 0xFFFF) {
            write_half(sio.control[port], data >> 16, mem_mask >> 16);
            psx_machine_log(2, "psx_sio_w %d control %04x\n", port, sio.control[port]);
            // Acknowledge acts once. It clears the interrupt status and then itself, or a later
            // write to the other byte of control would find it still set and acknowledge again.
            if (sio.control[port] & CONTROL_ACKNOWLEDGE) {
                sio.status[port] &= ~STATUS_INTERRUPT;
                sio.control[port] &= ~CONTROL_ACKNOWLEDGE;
            }
        }
        return;
    case BAUD:
        if ((mem_mask & 0xFFFF) != 0xFFFF)
            psx_machine_log(0, "psx_sio_w( %08x, %08x, %08x )\n", offset, data, mem_mask);
        if ((mem_mask >> 16) != 0xFFFF) {
            write_half(sio.baud[port], data >> 16, mem_mask >> 16);
            psx_machine_log(2, "psx_sio_w %d baud %04x\n", port, sio.baud[port]);
        }
        return;
    default: psx_machine_log(0, "psx_sio_w( %08x, %08x, %08x )\n", offset, data, mem_mask);
    }
}

u32 psx_sio_r(Offset offset, u32 mem_mask) {
    const int port = static_cast<int>(offset / 4);
    u32 data = 0;
    // An offset beyond the ports becomes a value that no case has, so it ends in the default and
    // port is never used as an index.
    switch (port < PORTS ? offset % 4 : -1u) {
    case DATA:
        // Every read takes a byte, whatever its width. With nothing waiting it gives 0 and changes
        // nothing.
        if (sio.read[port] < sio.received[port] && sio.read[port] < BUFFER_SIZE) {
            data = sio.buffer[port][sio.read[port]++];
            // After three bytes, the third read brings both counts to 3. They go back to 0, which
            // frees the whole buffer, and the received bit falls.
            if (sio.read[port] == sio.received[port]) {
                sio.status[port] &= ~STATUS_RECEIVED;
                sio.received[port] = sio.read[port] = 0;
            }
        }
        psx_machine_log(1, "psx_sio_r %d data %02x\n", port, data);
        return data;
    case STATUS: psx_machine_log(1, "psx_sio_r %d status %04x\n", port, sio.status[port]); return sio.status[port];
    case MODE_CONTROL:
        psx_machine_log(1, "psx_sio_r %d mode %04x\n", port, sio.mode[port]);
        psx_machine_log(1, "psx_sio_r %d control %04x\n", port, sio.control[port]);
        // The same layout as for writes: control 0x1003 and mode 0x000D read as 0x1003000D.
        return u32{sio.control[port]} << 16 | sio.mode[port];
    case BAUD: psx_machine_log(1, "psx_sio_r %d baud %04x\n", port, sio.baud[port]); return u32{sio.baud[port]} << 16;
    default: psx_machine_log(0, "psx_sio_r( %08x, %08x ) %08x\n", offset, mem_mask, data); return data;
    }
}

} // namespace psx
