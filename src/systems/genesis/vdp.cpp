// The ports of the Mega Drive's video processor: commands, registers, data, and DMA, which takes no time.
#include "systems/genesis/vdp.h"

#include "base/log.h"
#include "core/cpu.h"
#include "core/random.h"
#include "systems/genesis/cartridge.h"
#include "systems/genesis/machine.h"

namespace genesis {
namespace {

// The first control word gives the low two bits and the second the four above them: 0xC000, then
// 0x0080, make 3 | 8 << 2 = 0x23, a CRAM write by DMA.
enum Code : u8 {
    VRAM_READ = 0,
    VRAM_WRITE = 1,
    CRAM_WRITE = 3,
    VSRAM_READ = 4,
    VSRAM_WRITE = 5,
    CRAM_READ = 8,
    DMA = 0x20, ///< with one of the writes
};

enum DmaMode { FROM_CARTRIDGE, FROM_WORK_RAM, FILL, COPY };

/// Unpacks the row of a tile that holds the byte at `address` of the video RAM.
void unpack_tile_row(Offset address) {
    // A flip is an exclusive or on the index. Row 2 of tile 1 has index 10; upside down it is at
    // 0x8000 + (10 ^ 7) = 0x800D.
    constexpr u32 ROWS = 64_KiB / 4, MIRRORED = ROWS, UPSIDE_DOWN = 2 * ROWS + 7; ///< the eighth row for the first
    const u32 row = address / 4 % ROWS;
    // Each step spreads the digits until each has a byte of its own. The words 0x1234 and 0x5678
    // become 0x0102030405060708, whose lowest byte is the rightmost pixel: the row as it looks
    // mirrored. Swapping its bytes turns it the right way round.
    u64 mirrored = u64{vdp.vram[2 * row]} << 32 | vdp.vram[2 * row + 1];
    mirrored = (mirrored | mirrored << 8) & 0x00FF'00FF'00FF'00FF;
    mirrored = (mirrored | mirrored << 4) & 0x0F0F'0F0F'0F0F'0F0F;
    vdp.tile_rows[row] = vdp.tile_rows[row ^ UPSIDE_DOWN] = swap_bytes(mirrored);
    vdp.tile_rows[row ^ MIRRORED] = vdp.tile_rows[row ^ MIRRORED ^ UPSIDE_DOWN] = mirrored;
}

/// One of the three memories, in which addresses wrap. A word at an odd address straddles two of the memory's own.
class Store {
public:
    Store() = default;
    explicit Store(std::span<u16> words) : bytes(bytes_of(words)), holds_tiles(words.data() == vdp.vram.data()) {}

    explicit operator bool() const { return !bytes.empty(); }
    u16 read(Offset address) const { return make_word(at(address + 1), at(address)); }
    void write(Offset address, u16 word) const {
        at(address) = low_byte(word);
        at(address + 1) = high_byte(word);
        if (!holds_tiles) return;
        unpack_tile_row(address);
        // The word's second byte then lies in the next row: a write at address 3 changes bytes 3
        // and 4, in rows 0 and 1.
        if (address % 4 == 3) unpack_tile_row(address + 1);
    }

private:
    // The mask wraps an address only because each size is a power of two: 64 KB for the video RAM,
    // 128 bytes for the other two.
    u8& at(Offset address) const { return bytes[address & (bytes.size() - 1)]; }

    std::span<u8> bytes;
    bool holds_tiles = false;
};

Store store_read_by(u8 code) {
    switch (code) {
    case VRAM_READ: return Store(vdp.vram);
    case CRAM_READ: return Store(vdp.cram);
    case VSRAM_READ: return Store(vdp.vsram);
    default: return {};
    }
}

Store store_written_by(u8 code) {
    switch (code) {
    case VRAM_WRITE: return Store(vdp.vram);
    case CRAM_WRITE: return Store(vdp.cram);
    case VSRAM_WRITE: return Store(vdp.vsram);
    default: return {};
    }
}

// ---- DMA.

bool dma_requested() { return vdp.dma_enabled() && (vdp.code & DMA); }
int dma_mode() { return vdp.registers[DMA_SOURCE_HIGH] >> 6; }

// Both count words.
u32 dma_length() { return make_word(vdp.registers[DMA_LENGTH_HIGH], vdp.registers[DMA_LENGTH_LOW]); }
// Bit 6 of DMA_SOURCE_HIGH serves twice, as the mode's low bit and the source's highest. Low,
// middle and high registers of 0x00, 0x80 and 0x7F give FROM_WORK_RAM and word 0x7F8000, which is
// byte 0xFF0000.
u32 dma_source() {
    return load_le<u16>(&vdp.registers[DMA_SOURCE_LOW]) | bits(vdp.registers[DMA_SOURCE_HIGH], 0, 7) << 16;
}

/// Stores `word(0)`, `word(1)` and so on. The port's address stays where it was.
void run_dma(auto word) {
    const Store store = store_written_by(vdp.code & ~DMA);
    if (!store) return logerror("Unknown get_dma_dest_address id %x!!\n", vdp.code);

    const u32 start = vdp.address, length = dma_length(), increment = vdp.registers[INCREMENT];
    for (u32 i = 0; i < length; ++i) store.write(start + i * increment, word(i));
    if (vdp.code == (DMA | CRAM_WRITE))
        logerror(dma_mode() == FILL ? "*** %x-%x\n" : "%x-%x\n", start, start + length * increment);
}

void transfer_from(std::span<const u16> memory) {
    const u32 source = dma_source();
    logerror("poll: src %#x, end %#x, id %x, vram dest %x, inc %x\n", 2 * source, 2 * (source + dma_length()), vdp.code,
             2 * vdp.address, vdp.registers[INCREMENT]);
    // The mask needs a memory whose length is a power of two. It takes word 0x7F8000 to word 0 of
    // the work RAM's 0x8000.
    run_dma([=](u32 i) { return memory[(source + i) & (memory.size() - 1)]; });
}

void start_dma() {
    switch (dma_mode()) {
    case FROM_CARTRIDGE: return transfer_from(cartridge());
    case FROM_WORK_RAM: return transfer_from(work_ram);
    // The value comes with the next write to the data port, where genesis_vdp_data_w runs the DMA.
    case FILL: return logerror("VRAM FILL pending, awaiting fill data set\n");
    case COPY: return; // not emulated
    }
}

// ---- Registers.

void log_register(int number) {
    const u8 value = vdp.registers[number];
    switch (number) {
    case SCROLL_MODES: return logerror("scroll modes %x, %x\n", vdp.horizontal_scroll_mode(), vdp.scrolls_by_column());
    case SCREEN_MODE: return logerror("screen width, interlace flag = %d, %d\n", vdp.width(), bits(value, 1, 2));
    case DEBUG_PORT: return logerror("$c10001c register usage @ PC=%08x\n", activecpu_get_pc());
    case PLANE_SIZE:
        logerror("initial h scrollsize = %x\n", bits(value, 0, 2));
        return logerror("scrollsizes are %d, %d\n", vdp.plane_width(), vdp.plane_height());
    case DMA_LENGTH_LOW: return logerror("DMA length low.. length is %x\n", dma_length());
    case DMA_LENGTH_HIGH: return logerror("DMA length high.. length is %x\n", dma_length());
    case DMA_SOURCE_HIGH: return logerror("23:%x, %x\n", dma_mode(), 2 * dma_source());
    }
}

// Five bits of the control word hold the number, so 24 to 31 can arrive and are dropped. The value
// is stored before log_register reads it back.
void write_register(int number, u8 value) {
    if (number >= REGISTER_COUNT) return;
    vdp.registers[number] = value;
    if (logging()) log_register(number);
}

} // namespace

/// The beam is not followed. A blanking bit that comes and goes at random ends any loop that waits for it.
u16 genesis_vdp_ctrl_r(Offset, u16) {
    constexpr u16 VERTICAL_BLANK = 0x08;
    return kalp_rand() & VERTICAL_BLANK;
}

void genesis_vdp_ctrl_w(Offset, u16 data, u16 mem_mask) {
    constexpr int REGISTER_WRITE = 0b100;
    combine_data(vdp.control_word, data, mem_mask);
    const u16 word = vdp.control_word;

    // Tested first, so such a word sets a register even when a second word is awaited, and the
    // half-given command is dropped. 0x8F02 puts 2 in INCREMENT.
    if (word >> 13 == REGISTER_WRITE) {
        vdp.awaiting_second_word = false;
        write_register(bits(word, 8, 5), low_byte(word));
    } else if (!vdp.awaiting_second_word) {
        vdp.awaiting_second_word = true;
        // Assigning clears the upper bits, which the second word then adds with |=. 0x4000 and
        // 0x0003 give VRAM_WRITE at 0xC000.
        vdp.address = bits(word, 0, 14);
        vdp.code = word >> 14;
    } else {
        vdp.awaiting_second_word = false;
        vdp.address |= bits(word, 0, 2) << 14;
        vdp.code |= bits(word, 4, 4) << 2;
        logerror("vdp id is %x\n", vdp.code);
        logerror("address set, %x\n", vdp.address);
        if (dma_requested()) start_dma();
    }
}

u16 genesis_vdp_data_r(Offset, u16) {
    logerror("reading from... %x\n", vdp.address);
    const Store store = store_read_by(vdp.code);
    if (!store) logerror("unknown vdp port read type %x\n", vdp.code);
    // Only the read rounds an odd address down; the port's own address keeps its low bit.
    const u16 word = store ? store.read(vdp.address & ~1) : 0;
    vdp.address += vdp.registers[INCREMENT];
    return word;
}

void genesis_vdp_data_w(Offset, u16 data, u16 mem_mask) {
    if (dma_requested()) {
        combine_data(vdp.fill_value, data, mem_mask);
        // The swap puts the value's high byte at the lower address. With an increment of 1, each
        // word overwrites the second byte of the one before, so 0x1234 over a length of 4 leaves
        // the bytes 12 12 12 12 34.
        return run_dma([word = swap_bytes(vdp.fill_value)](u32) { return word; });
    }

    if (vdp.address % 2 != 0) logerror("!");
    if (const Store store = store_written_by(vdp.code)) {
        // Read first, so that a write of one byte keeps the other.
        u16 word = store.read(vdp.address);
        combine_data(word, data, mem_mask);
        store.write(vdp.address, word);
    } else {
        logerror("unknown vdp port write type %x\n", vdp.code);
    }
    // The address moves on even when the code names no memory, and wraps at 64 KB: 0xFFFE plus 2
    // is 0.
    vdp.address += vdp.registers[INCREMENT];
    if (vdp.registers[INCREMENT] == 1) logerror("1");
}

} // namespace genesis
