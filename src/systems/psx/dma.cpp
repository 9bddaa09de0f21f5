// The DMA controller: seven channels between main RAM and the devices. A transfer runs whole inside the write that
// starts it; only a block read on channel 1 reports its end some lines later.
#include "core/frame_timing.h"
#include "core/state.h"
#include "core/timer.h"
#include "systems/psx/machine.h"

namespace psx {
namespace {

constexpr int CHANNELS = PSX_DMA_CHANNELS;
constexpr int MDEC_OUT = 1, GPU = 2, ORDERING_TABLE = 6;
// A channel has four word offsets, of which three are registers, so an offset is 4 * channel +
// register: offset 10 is the CHANNEL_CONTROL of channel 2.
enum Register { BASE, BLOCK_CONTROL, CHANNEL_CONTROL };
constexpr Offset DPCR = 28, DICR = 29;

constexpr u32 START = 0x01000000, TRIGGER = 0x10000000, BLOCKS = 0x200;
// The top byte of DICR holds the completion flags and the master flag. Written data cannot set
// them; dma_finished does.
constexpr u32 DICR_MASTER_FLAG = 0x80000000, DICR_WRITABLE = 0x00FFFFFF;
constexpr int DICR_ENABLE_SHIFT = 16, DICR_FLAG_SHIFT = 24;

/// The values of the channel control that start a transfer.
enum Mode : u32 {
    READ_WORDS = 0x01000000,
    READ_BLOCKS = 0x01000200,
    WRITE_BLOCKS = 0x01000201,
    WRITE_LINKED_LIST = 0x01000401,
    CLEAR_ORDERING_TABLE = 0x11000002,
};

constexpr u32 LIST_END = 0xFFFFFF;
// A list that links back into itself has no end, and the walk runs inside a single register write,
// so it is cut off after this many packets.
constexpr int LIST_LIMIT = 10'000;
constexpr int DEFERRED_LINES = 16;
constexpr u32 NO_LINE = ~0u;

// All of this goes into a saved state. dma_init leaves last_scanline at 0, which is a real line;
// dma_reset then turns it into NO_LINE.
struct Dma {
    std::array<u32, CHANNELS> base{}, block_control{}, channel_control{};
    std::array<u32, CHANNELS> last_scanline{}; ///< where a deferred completion is due, or NO_LINE
    u32 dpcr = 0, dicr = 0;
};

Dma dma;
std::array<Timer, CHANNELS> timers{};

// Arms or calls off a channel's completion and notes the line, because the timers themselves are
// not saved and dma_postload arms them again from the note.
void dma_timer_adjust(int channel, u32 scanline) {
    if (scanline == NO_LINE)
        timer_adjust(timers[channel], TIME_NEVER);
    else
        timer_adjust(timers[channel], cpu_getscanlinetime(static_cast<int>(scanline)), channel);
    dma.last_scanline[channel] = scanline;
}

// Reached straight from start or, for a deferred completion, from the timer. Clearing START and
// TRIGGER shows the program that the channel is idle: 0x01000201 becomes 0x00000201.
void dma_finished(int channel) {
    dma.channel_control[channel] &= ~(START | TRIGGER);
    if (bit(dma.dicr, DICR_ENABLE_SHIFT + channel)) {
        // Channel 2 is enabled by bit 18 and flagged in bit 26. The flag stays up until DICR is
        // written over its top byte or the controller is reset.
        dma.dicr |= DICR_MASTER_FLAG | 1u << (DICR_FLAG_SHIFT + channel);
        psx_irq_set(IRQ_DMA);
        psx_machine_log(2, "dma_finished( %d ) interrupt triggered\n", channel);
    } else {
        psx_machine_log(2, "dma_finished( %d ) interrupt not enabled\n", channel);
    }
    // Without this the line of a completion already delivered would stay noted, and a state saved
    // now would deliver it again after loading.
    dma_timer_adjust(channel, NO_LINE);
}

/// Devices wrap at the end of RAM themselves, and get the address aligned as `ram_word` takes it. A count that the
/// block registers make negative moves nothing.
void transfer(PsxDmaHandler handler, u32 address, s32 count) {
    handler(address & RAM_MASK & ~3u, count > 0 ? static_cast<u32>(count) : 0);
}

// A packet is a header followed by its words: the top 8 bits count them, the low 24 give the next
// header's address. 0x04001000 sends four words from address + 4 and goes on at 0x1000. The caller
// has checked that the GPU's write handler exists.
void walk_linked_list(u32 address) {
    for (int packets = 0;;) {
        address &= RAM_MASK;
        const u32 header = ram_word(address);
        transfer(psx_dma_devices[GPU].write, address + 4, static_cast<s32>(header >> 24));
        if (++packets == LIST_LIMIT) {
            psx_machine_log(1, "dma looped\n");
            break;
        }
        // The end mark is compared before the address is masked to RAM at the top of the loop,
        // since masking could turn it into an ordinary address.
        address = header & LIST_END;
        if (address == LIST_END) break;
    }
}

/// Builds a chain of empty entries from the base down, each pointing to the one before it in RAM.
void clear_ordering_table(u32 address, s32 words) {
    // The end mark below is written outside the loop, so a count of zero would still change one
    // word without this return.
    if (words <= 0) return;
    // Four words from 0x100C: 0x100C gets 0x1008, 0x1008 gets 0x1004, 0x1004 gets 0x1000, and
    // 0x1000 gets the end mark.
    for (s32 i = 1; i < words; ++i) {
        const u32 next = (address - 4) & LIST_END;
        set_ram_word(address, next);
        address = next;
    }
    set_ram_word(address, LIST_END);
}

void start(int channel, Offset offset, u32 data, u32 mem_mask) {
    const u32 mode = dma.channel_control[channel];
    // The enable bit of channel 2 in DPCR is bit 11. It is looked at only here, on a channel
    // control write; setting it later does not start a channel that was refused.
    if (!(mode & START) || !bit(dma.dpcr, 4 * channel + 3)) {
        if (mode != 0)
            psx_machine_log(1, "psx_dma_w( %04x, %08x, %08x ) channel not enabled\n", offset, data, mem_mask);
        return;
    }
    const u32 address = dma.base[channel] & RAM_MASK;
    const u32 control = dma.block_control[channel];
    // With BLOCKS the low half is the block size and the high half a signed number of blocks:
    // 0x00080010 is 8 blocks of 16, 128 words. Otherwise the whole register is the count.
    const s32 words = mode & BLOCKS ? static_cast<s32>((control & 0xFFFF) * static_cast<u32>(s32(control) >> 16))
                                    : static_cast<s32>(control);
    const PsxDmaHandler read = psx_dma_devices[channel].read, write = psx_dma_devices[channel].write;

    if ((mode == READ_WORDS || mode == READ_BLOCKS) && read) {
        psx_machine_log(1, "dma %d read block %08x %08x\n", channel, dma.base[channel], control);
        transfer(read, address, words);
        // The data has already moved; only the end is put off, so START stays set and the
        // interrupt waits for the timer.
        if (mode == READ_BLOCKS && channel == MDEC_OUT)
            dma_timer_adjust(channel, static_cast<u32>(cpu_getscanline() + DEFERRED_LINES));
        else
            dma_finished(channel);
    } else if (mode == WRITE_BLOCKS && write) {
        psx_machine_log(1, "dma %d write block %08x %08x\n", channel, dma.base[channel], control);
        transfer(write, address, words);
        dma_finished(channel);
    } else if (mode == WRITE_LINKED_LIST && channel == GPU && write) {
        psx_machine_log(1, "dma %d write linked list %08x\n", channel, dma.base[channel]);
        walk_linked_list(address);
        dma_finished(channel);
    } else if (mode == CLEAR_ORDERING_TABLE && channel == ORDERING_TABLE) {
        psx_machine_log(1, "dma 6 reverse clear %08x %08x\n", dma.base[channel], control);
        clear_ordering_table(address, words);
        dma_finished(channel);
    } else {
        psx_machine_log(0, "dma %d unknown mode %08x\n", channel, mode);
    }
}

} // namespace

void dma_init() {
    dma = {};
    // This empties the table of devices, so their handlers have to be entered after dma_init.
    psx_dma_devices = {};
    for (int channel = 0; channel < CHANNELS; ++channel) timers[channel] = timer_alloc(dma_finished, TimerLife::run);
    StateSection("psx")
        .add("m_p_n_dmabase", dma.base)
        .add("m_p_n_dmablockcontrol", dma.block_control)
        .add("m_p_n_dmachannelcontrol", dma.channel_control)
        .add("m_p_n_dma_lastscanline", dma.last_scanline)
        .add("m_n_dpcp", dma.dpcr)
        .add("m_n_dicr", dma.dicr);
}

/// Timers made at the start of a run outlive a reset, so a completion that was on its way is called off here.
void dma_reset() {
    // With DPCR at 0 no channel starts until the program enables it again. The base, block and
    // channel control registers keep their values.
    dma.dpcr = dma.dicr = 0;
    for (int channel = 0; channel < CHANNELS; ++channel) dma_timer_adjust(channel, NO_LINE);
}

// Channels loaded with NO_LINE are adjusted too, which calls off completions still pending from
// before the load.
void dma_postload() {
    for (int channel = 0; channel < CHANNELS; ++channel) dma_timer_adjust(channel, dma.last_scanline[channel]);
}

void psx_dma_w(Offset offset, u32 data, u32 mem_mask) {
    const int channel = static_cast<int>(offset / 4);
    if (channel < CHANNELS) {
        switch (offset % 4) {
        case BASE:
            psx_machine_log(2, "dmabase( %d ) = %08x\n", channel, data);
            dma.base[channel] = data;
            return;
        case BLOCK_CONTROL:
            psx_machine_log(2, "dmablockcontrol( %d ) = %08x\n", channel, data);
            dma.block_control[channel] = data;
            return;
        case CHANNEL_CONTROL:
            psx_machine_log(2, "dmachannelcontrol( %d ) = %08x\n", channel, data);
            dma.channel_control[channel] = data;
            // The value must be stored first, because start reads the mode back from the channel's
            // register.
            return start(channel, offset, data, mem_mask);
        default:
            psx_machine_log(1, "psx_dma_w( %04x, %08x, %08x ) Unknown dma channel register\n", offset, data, mem_mask);
            return;
        }
    }
    switch (offset) {
    case DPCR:
        psx_machine_log(1, "psx_dma_w( %04x, %08x, %08x ) dpcp\n", offset, data, mem_mask);
        dma.dpcr = (dma.dpcr & mem_mask) | data;
        return;
    case DICR:
        psx_machine_log(1, "psx_dma_w( %04x, %08x, %08x ) dicr\n", offset, data, mem_mask);
        // A set bit in mem_mask marks a bit the access leaves alone. A full write, mask 0,
        // therefore drops all the flags whatever the data holds.
        dma.dicr = (dma.dicr & mem_mask) | (data & DICR_WRITABLE);
        return;
    default: psx_machine_log(0, "psx_dma_w( %04x, %08x, %08x ) Unknown dma control register\n", offset, data, mem_mask);
    }
}

// Reads change nothing; in particular, reading DICR leaves its flags up.
u32 psx_dma_r(Offset offset, u32 mem_mask) {
    const int channel = static_cast<int>(offset / 4);
    if (channel < CHANNELS) {
        switch (offset % 4) {
        case BASE:
            psx_machine_log(1, "psx_dma_r dmabase[ %d ] ( %08x )\n", channel, dma.base[channel]);
            return dma.base[channel];
        case BLOCK_CONTROL:
            psx_machine_log(1, "psx_dma_r dmablockcontrol[ %d ] ( %08x )\n", channel, dma.block_control[channel]);
            return dma.block_control[channel];
        case CHANNEL_CONTROL:
            psx_machine_log(1, "psx_dma_r dmachannelcontrol[ %d ] ( %08x )\n", channel, dma.channel_control[channel]);
            return dma.channel_control[channel];
        default:
            psx_machine_log(0, "psx_dma_r( %08x, %08x ) Unknown dma channel register\n", offset, mem_mask);
            return 0;
        }
    }
    switch (offset) {
    case DPCR: psx_machine_log(1, "psx_dma_r dpcp ( %08x )\n", dma.dpcr); return dma.dpcr;
    case DICR: psx_machine_log(1, "psx_dma_r dicr ( %08x )\n", dma.dicr); return dma.dicr;
    default: psx_machine_log(0, "psx_dma_r( %08x, %08x ) Unknown dma control register\n", offset, mem_mask); return 0;
    }
}

} // namespace psx
