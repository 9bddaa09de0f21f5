// General DMA, and the table-driven kind that runs once a line.
#include "systems/snes/dma.h"

#include "core/bus.h"
#include "systems/snes/machine.h"
#include "systems/snes/ppu.h"
#include "systems/snes/registers.h"

#include <algorithm>
#include <utility>

namespace snes {
namespace {

constexpr int CHANNEL_COUNT = 8, REGISTERS_PER_CHANNEL = 16;
constexpr u16 FIRST_CHANNEL = 0x4300, B_BUS = 0x2100;

enum ChannelRegister {
    DMAP = 0x0,
    BBAD = 0x1,
    A1T = 0x2, ///< the A address, or the start of the table
    A1B = 0x4,
    DAS = 0x5, ///< the byte count, or the address of indirect data
    DASB = 0x7,
    A2A = 0x8, ///< the position in the table
    NLTR = 0xA,
};

constexpr u8 TO_A_BUS = 0x80, INDIRECT = 0x40, DOWNWARDS = 0x10, FIXED = 0x08; // DMAP
constexpr u8 REPEAT = 0x80, LINE_COUNT = 0x7F;                                 // NLTR

/// The registers that successive bytes go to, and how many of them make up one line's transfer.
struct Pattern {
    u32 length;
    std::array<u8, 4> offsets;
};
constexpr Pattern patterns[8] = {
    {1, {0, 0, 0, 0}}, {2, {0, 1, 0, 1}}, {2, {0, 0, 0, 0}}, {4, {0, 0, 1, 1}}, {4, {0, 1, 2, 3}},
};

struct Channel {
    int number;

    u16 address_of(ChannelRegister which) const { return FIRST_CHANNEL + REGISTERS_PER_CHANNEL * number + which; }
    u8& operator[](ChannelRegister which) const { return stored(address_of(which)); }
    u16 word(ChannelRegister which) const { return stored_word(address_of(which)); }
    void set_word(ChannelRegister which, u16 value) const { store_word(address_of(which), value); }
    Offset pointer(ChannelRegister bank, ChannelRegister low) const { return (*this)[bank] << 16 | word(low); }
    const Pattern& pattern() const { return patterns[(*this)[DMAP] & 7]; }
};

struct {
    bool transferring = false;
    u8 running_tables = 0; ///< a bit for each channel
} dma;

/// What host memory holds from an address on, up to `count` bytes, where the bus reads it without a handler. Reading
/// it changes nothing, and the picture processor's ports are never such memory.
std::span<const u8> plain_memory(Offset address, u32 count) {
    const PageTable& table = active_bus.read;
    address &= table.address_mask;
    const MappedRange& range = *table.page_of(address);
    const Offset offset = address - range.start;
    if (offset >= range.direct_bytes) return {};
    return {range.memory + offset, std::min(count, range.direct_bytes - offset)};
}

void write_b_bus(u16 address, u8 data) {
    if (address == VMDATAL || address == VMDATAH) return write_vram_data(address == VMDATAH, data);
    snes_w_io(address, data);
}

void transfer_block(Channel channel) {
    const Pattern& pattern = channel.pattern();
    const u8& control = channel[DMAP];
    const int step = control & FIXED ? 0 : control & DOWNWARDS ? -1 : 1;
    const u32 count = pattern.length == 0 ? 0 : channel.word(DAS) == 0 ? 64_KiB : channel.word(DAS);
    const u16 first_register = B_BUS + channel[BBAD];

    Offset a_address = channel.pointer(A1B, A1T);
    if (!(control & TO_A_BUS) && first_register == VMDATAL &&
        std::ranges::all_of(pattern.offsets, [](u8 offset) { return offset <= 1; })) {
        // The commonest transfer, tiles and maps into the video RAM, needs no search among the ports; and what it reads
        // from plain memory goes in runs.
        u8 high_ports = 0;
        for (int i = 0; i < 4; ++i) set_bits(high_ports, 1 << i, pattern.offsets[i] != 0);
        for (u32 i = 0; i < count;) {
            const auto run = step == 1 ? plain_memory(a_address, count - i) : std::span<const u8>{};
            if (!run.empty()) {
                write_vram_run(run, high_ports, i);
                i += run.size();
                a_address += run.size();
            } else {
                write_vram_data(bit(high_ports, i % 4), cpu_readmem24(a_address));
                ++i;
                a_address += step;
            }
        }
    } else {
        for (u32 i = 0; i < count; ++i, a_address += step) {
            const u16 b_address = first_register + pattern.offsets[i % 4];
            if (control & TO_A_BUS)
                cpu_writemem24(a_address, snes_r_io(b_address));
            else
                write_b_bus(b_address, cpu_readmem24(a_address));
        }
    }
    channel.set_word(A1T, a_address);
    channel.set_word(DAS, 0);
}

/// False at the end of the table.
bool load_entry(Channel channel) {
    Offset position = channel.pointer(A1B, A2A);
    channel[NLTR] = cpu_readmem24(position++);
    if (channel[NLTR] == 0) return false;
    if (channel[DMAP] & INDIRECT) {
        const u8 low = cpu_readmem24(position++);
        channel.set_word(DAS, make_word(cpu_readmem24(position++), low));
    }
    channel.set_word(A2A, position);
    return true;
}

/// An entry that repeats has data for each of its lines; any other sends the same data on all of them.
void transfer_line(Channel channel) {
    const u8 counter = --channel[NLTR];
    const bool indirect = channel[DMAP] & INDIRECT;
    const Pattern& pattern = channel.pattern();

    Offset source = indirect ? channel.pointer(DASB, DAS) : channel.pointer(A1B, A2A);
    for (u32 i = 0; i < pattern.length; ++i)
        write_b_bus(B_BUS + channel[BBAD] + pattern.offsets[i], cpu_readmem24(source++));

    if ((counter & REPEAT) || (counter == 0 && !indirect)) channel.set_word(indirect ? DAS : A2A, source);
}

} // namespace

void start_dma() { dma = {}; }

bool is_dma_register(u16 address) {
    return is_between(address, FIRST_CHANNEL, FIRST_CHANNEL + CHANNEL_COUNT * REGISTERS_PER_CHANNEL - 1) &&
           address % REGISTERS_PER_CHANNEL <= NLTR;
}

void snes_gdma(u8 channels) {
    if (std::exchange(dma.transferring, true)) return; // a transfer may be aimed at the register that starts one
    for (int number = 0; number < CHANNEL_COUNT; ++number)
        if (bit(channels, number)) transfer_block({number});
    dma.transferring = false;
}

void snes_hdma_init() {
    dma.running_tables = stored(HDMAEN);
    for (Channel channel{0}; channel.number < CHANNEL_COUNT; ++channel.number) {
        if (!bit(dma.running_tables, channel.number)) continue;
        channel.set_word(A2A, channel.word(A1T));
        channel[NLTR] = 0;
    }
}

void snes_hdma() {
    for (Channel channel{0}; channel.number < CHANNEL_COUNT; ++channel.number) {
        if (!bit(dma.running_tables, channel.number)) continue;
        if ((channel[NLTR] & LINE_COUNT) || load_entry(channel))
            transfer_line(channel);
        else
            set_bits(dma.running_tables, 1 << channel.number, false);
    }
}

} // namespace snes
