// The Famicom disk system: a timer, and a drive that hands out a side byte by byte. Disks are never written.
#include "base/spans.h"
#include "core/message.h"
#include "input/ports.h"
#include "systems/nes/mappers/mapper.h"

#include <utility>

namespace nes {
namespace {

enum Control : u8 {
    MOTOR = 0x01,
    REWIND = 0x02,
    READ_MODE = 0x04,
    HORIZONTAL_MIRRORING = 0x08,
    TRANSFER = 0x40,
    TRANSFER_IRQ = 0x80,
};

constexpr u8 TIMER_EXPIRED = 0x01, BATTERY_GOOD = 0x80;

/// For how many reads of its status the drive seems empty after a change, so that programs notice one.
constexpr int READS_WHILE_CHANGING = 50;

struct NesFdsState {
    std::span<const u8> data;
    int current_side = 0; ///< from 1; 0 for no disk
    int head_position = 0;
    u8 status = 0, control = 0;
    u8 motor = 0, read_mode = 0; ///< kept as the program sets them; the drive spins and reads whatever they say

    int reported_side = 0;
    int reads_since_change = 0;
    bool key_was_down = false;
} nes_fds;

/// Empty when there is no disk, or the disk has no such side.
std::span<const u8> side_in_drive() {
    if (nes_fds.current_side == 0) return {};
    return slice(nes_fds.data, (nes_fds.current_side - 1) * DISK_SIDE_SIZE, DISK_SIDE_SIZE);
}

u8 read_next_byte() {
    const std::span<const u8> side = side_in_drive();
    return nes_fds.head_position < std::ssize(side) ? side[nes_fds.head_position++] : 0;
}

bool seems_empty() {
    if (nes_fds.current_side == nes_fds.reported_side) return side_in_drive().empty();
    if (++nes_fds.reads_since_change == READS_WHILE_CHANGING) {
        nes_fds.reported_side = nes_fds.current_side;
        nes_fds.reads_since_change = 0;
    }
    return true;
}

u8 read_register(Offset address) {
    switch (address) {
    case 0x4030: return std::exchange(nes_fds.status, 0);
    case 0x4031: return read_next_byte();
    case 0x4032: return seems_empty();
    case 0x4033: return BATTERY_GOOD;
    default: return 0;
    }
}

void write_control(u8 data) {
    nes_fds.motor = data & MOTOR;
    nes_fds.read_mode = data & READ_MODE;
    if (data & REWIND) nes_fds.head_position = 0;
    // The BIOS has read a block's checksum when it ends the transfer, but images hold none. The head steps back no
    // further than the side's first byte.
    if (nes_fds.control & ~data & TRANSFER) nes_fds.head_position = std::max(nes_fds.head_position - 2, 0);
    mirror_horizontally(data & HORIZONTAL_MIRRORING);
    nes_fds.control = data;
}

void fds_irq(Scanline) {
    if (nes_fds.control & TRANSFER_IRQ) raise_irq();
    if (!nes_state.irq.enable) return;
    if (nes_state.irq.count > CYCLES_PER_LINE) {
        nes_state.irq.count -= CYCLES_PER_LINE;
        return;
    }
    raise_irq();
    nes_state.irq.enable = false;
    nes_fds.status = TIMER_EXPIRED;
}

void fds_reset() {
    nes_state.irq = {};
    nes_fds.current_side = 1;
    nes_fds.head_position = nes_fds.status = nes_fds.control = nes_fds.motor = nes_fds.read_mode = 0;
}

constexpr MmcEntry boards[] = {
    {.number = DISK_SYSTEM_MAPPER, .name = "Famicom Disk System", .reset = fds_reset, .scanline = fds_irq},
};

} // namespace

constinit const MapperList disk_system_boards = boards;

void fds_init() { nes_fds = {}; }
void fds_insert(std::span<const u8> sides) { nes_fds.data = sides; }

void fds_poll_side_key() {
    const bool is_down = readinputport(PORT_DISK_SIDE) != 0;
    const bool was_down = std::exchange(nes_fds.key_was_down, is_down);
    // The side turns as the key is let go, once however long it was held. The console runs on while it is held: a
    // frame that waited for the release would stop the picture and the sound for as long.
    if (nes_state.cart.mapper != DISK_SYSTEM_MAPPER || is_down || !was_down) return;

    ++nes_fds.current_side;
    if (side_in_drive().empty()) {
        nes_fds.current_side = 0;
        usrintf_showmessage("No disk inserted.");
    } else {
        usrintf_showmessage("Disk set to side %d", nes_fds.current_side);
    }
}

u8 fds_r(Offset offset) {
    const u8 data = read_register(0x4030 + offset);
    logerror("fds_r, address: %04x, data: %02x\n", 0x4030 + offset, data);
    return data;
}

void fds_w(Offset offset, u8 data) {
    const Offset address = 0x4020 + offset;
    logerror("fds_w, address: %04x, data: %02x\n", address, data);
    switch (address) {
    case 0x4020: set_low_byte(nes_state.irq.count_latch, data); break;
    case 0x4021: set_high_byte(nes_state.irq.count_latch, data); break;
    case 0x4022:
        nes_state.irq.count = nes_state.irq.count_latch;
        nes_state.irq.enable = data != 0;
        break;
    case 0x4025: write_control(data); break;
    }
}

} // namespace nes
