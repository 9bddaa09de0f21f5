// Two 8237 DMA controllers and the page registers of the PC and the AT.
#include "chips/io/dma8237.h"

#include "base/bits.h"
#include "core/timer.h"

#include <utility>

namespace {

/// Those before are the address and the count of each channel.
enum Register {
    COMMAND = 8,
    STATUS = 8,
    REQUEST,
    SINGLE_MASK,
    MODE,
    CLEAR_FLIP_FLOP,
    MASTER_CLEAR,
    CLEAR_MASK,
    ALL_MASK
};

constexpr u8 SET = 0x04, COUNT_DOWN = 0x20;
constexpr u8 BOTH_HALVES = 0x11;

/// The page register of each channel of each controller.
constexpr Offset AT_PAGES[2][4] = {{7, 3, 1, 2}, {15, 11, 9, 10}};

std::array<u8, 16> at_pages;

Offset memory_address(const Dma8237& dma, const Dma8237Channel& channel) {
    return (channel.page + channel.address) & low_mask(dma.address_bits);
}

bool advance(Dma8237& dma, int number) {
    Dma8237Channel& channel = dma.channels[number];
    channel.address += channel.increment;
    if (channel.count-- != 0) return false;
    dma.status = (dma.status & ~dma8237_request_bit(number)) | dma8237_done_bit(number);
    return true;
}

/// The PC's self-test watches channel 0 refresh the memory, so that each look moves it on.
void refresh(Dma8237Channel& channel) {
    if (channel.transfer != DmaTransfer::FROM_MEMORY) return;
    ++channel.address;
    if (channel.count-- != 0) return;
    channel.address = channel.base_address;
    channel.count = channel.base_count;
}

bool next_byte_is_high(Dma8237& dma) { return std::exchange(dma.high_byte_next, !dma.high_byte_next); }

void write_half(Dma8237& dma, u16& current, u16& base, u8 data) {
    if (next_byte_is_high(dma)) {
        current |= data << 8;
        base |= data << 8;
    } else {
        current = base = data;
    }
}

} // namespace

/// The documented set-up only takes the address space, so that the channels' addresses, counts, mask and pages would
/// outlast a machine's reset, which sets the controllers up again. Here they start afresh, as the board's reset line,
/// a master clear, starts the chip: a transfer that a reset cut short leaves nothing behind for the firmware to meet.
void dma8237_config(Dma8237& dma, int address_bits) {
    dma = {.address_bits = address_bits};
    at_pages = {};
}

void dma8237_reset(Dma8237& dma) {
    dma.status = 0x0F;
    for (Dma8237Channel& channel : dma.channels) channel.transfer = DmaTransfer::VERIFY;
}

bool dma8237_read(Dma8237& dma, int number, u8 byte) {
    const Dma8237Channel& channel = dma.channels[number & 3];
    if (channel.transfer == DmaTransfer::TO_MEMORY) cpunum_write_byte(0, memory_address(dma, channel), byte);
    return advance(dma, number & 3);
}

u8 dma8237_write(Dma8237& dma, int number) {
    const Dma8237Channel& channel = dma.channels[number & 3];
    const u8 byte =
        channel.transfer == DmaTransfer::FROM_MEMORY ? cpunum_read_byte(0, memory_address(dma, channel)) : 0xFF;
    advance(dma, number & 3);
    return byte;
}

u8 dma8237_r(int which, Offset offset) {
    Dma8237& dma = dma8237[which & 1];
    offset &= 15;
    if (offset < STATUS) {
        Dma8237Channel& channel = dma.channels[offset / 2];
        const u16 value = bit(offset, 0) ? channel.count : channel.address;
        if (offset == 0) refresh(channel);
        return next_byte_is_high(dma) ? high_byte(value) : low_byte(value);
    }
    switch (offset) {
    case STATUS: return dma.status | dma8237_done_bit(0);
    case SINGLE_MASK: return dma.mask;
    case MASTER_CLEAR: return dma.temporary;
    default: return 0xFF;
    }
}

void dma8237_w(int which, Offset offset, u8 data) {
    Dma8237& dma = dma8237[which & 1];
    offset &= 15;
    if (offset < COMMAND) {
        Dma8237Channel& channel = dma.channels[offset / 2];
        if (bit(offset, 0)) return write_half(dma, channel.count, channel.base_count, data);
        return write_half(dma, channel.address, channel.base_address, data);
    }
    const int number = data & 3;
    switch (offset) {
    case COMMAND: dma.command = data; break;
    case REQUEST:
        set_bits(dma.status, data & SET ? dma8237_request_bit(number) : BOTH_HALVES << number, data & SET);
        break;
    case SINGLE_MASK: set_bits(dma.mask, BOTH_HALVES << number, data & SET); break;
    case MODE:
        dma.channels[number].transfer = static_cast<DmaTransfer>(bits(data, 2, 2));
        dma.channels[number].increment = data & COUNT_DOWN ? -1 : 1;
        break;
    case CLEAR_FLIP_FLOP:
        dma.temporary = data;
        dma.high_byte_next = false;
        break;
    // These three act as the chip's: a master clear also masks every channel and clears the command and the status,
    // a clear of the mask unmasks them all and a write of all the mask bits sets each channel's from its bit, whatever
    // the rest of the byte is. By the bare bits of the data, as an AND and an OR, a program that writes any byte to
    // clear the mask, as the PC's firmware does, would leave its channels masked, and the hard disk's code sees that.
    case MASTER_CLEAR:
        dma.high_byte_next = false;
        dma.command = dma.status = 0;
        dma.mask = 0xFF;
        break;
    case CLEAR_MASK: dma.mask = 0; break;
    case ALL_MASK: dma.mask = (data & 0x0F) * BOTH_HALVES; break;
    }
}

void pc_page_w(Offset offset, u8 data) {
    auto& channels = dma8237[0].channels;
    const u32 page = (data & 0x0F) << 16;
    switch (offset & 3) {
    case 1: channels[2].page = page; break;
    case 2: channels[3].page = page; break;
    case 3: channels[0].page = channels[1].page = page; break;
    }
}

u8 at_page_r(Offset offset) {
    const u8 data = at_pages[offset & 15];
    if (logging()) logerror("at page read %g %06x\t%02x %02x\n", timer_get_time(), logged_pc(), offset, data);
    return data;
}

void at_page_w(Offset offset, u8 data) {
    if (logging()) logerror("at page write %g %06x\t%02x %02x\n", timer_get_time(), logged_pc(), offset, data);
    offset &= 15;
    at_pages[offset] = data;
    if (offset == 0) logerror("postcode %.2x\n", data);
    for (int which = 0; which < 2; ++which)
        for (int number = 0; number < 4; ++number)
            if (AT_PAGES[which][number] == offset) dma8237[which].channels[number].page = data << 16;
}
