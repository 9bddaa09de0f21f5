// The PlayStation's DMA channels started from RAM and registers that the input fills: linked lists of GPU packets,
// blocks to and from the GPU and the MDEC, and ordering tables, none of which may reach outside RAM or VRAM. Each
// input starts its transfers at once, from memories as switching on leaves them, and lasts until the MDEC's output
// has ended 16 lines later; the processor, which has no program to run, is held meanwhile. A transfer runs whole
// inside the write that starts it, so the channels, the lists and every packet they carry are all reached there.
#include "fuzz.h"

#include "base/bits.h"
#include "base/byte_reader.h"
#include "core/bus.h"
#include "core/cpu.h"
#include "core/scheduler.h"
#include "kept_run.h"
#include "lasting_file.h"
#include "support/scratch.h"
#include "systems/psx/gpu.h"
#include "systems/psx/machine.h"

#include <cstring>

namespace {

constexpr u32 MODES[] = {0x01000000, 0x01000200, 0x01000201, 0x01000401, 0x11000002};

constexpr u32 GPU = 2, BLOCKS = 0x200, LINKED_LIST = 0x01000401, LIST_END = 0x00FFFFFF;
constexpr u32 MOST_LIST_WORDS = 10'000;

/// Starts `channel` with its three registers.
void start_channel(u32 channel, u32 base, u32 block_control, u32 mode) {
    Bus32le::write<u32>(0x1F801080 + 16 * channel, base);
    Bus32le::write<u32>(0x1F801084 + 16 * channel, block_control);
    Bus32le::write<u32>(0x1F801088 + 16 * channel, mode);
}

/// The words that the packets of a linked list from `address` hold, counted as the DMA walks it, up to 10,000
/// packets, where it stops a list as looped, and no further than `most` + 1 words.
u32 list_words(u32 address, u32 most) {
    u32 words = 0;
    for (int packets = 0; packets < 10'000 && words <= most; ++packets) {
        const u32 header = psx::ram_word(address);
        words += header >> 24;
        address = header & LIST_END;
        if (address == LIST_END) break;
    }
    return words;
}

/// Each transfer is eight bytes of the input: the channel and mode, an MDEC command, the base, and a size and count
/// kept small: in the block modes up to 3 blocks of up to 255 words, in the others, where the whole block register
/// counts words, up to 1,023 words, as a longer transfer only goes on doing the same. The rest of the input fills
/// RAM from 4.
void transfer(ByteReader& input) {
    const u8 selector = input.byte();
    const u8 command = input.byte();
    const u32 base = input.le32();
    const u8 size = input.byte();
    const u8 count = input.byte();
    const u32 channel = selector % 7u, mode = MODES[selector / 7 % std::size(MODES)];
    psx::psx_mdec_w(0, u32{command} << 24, 0);
    // A list that carries more words goes round its packets again and again (an input's RAM holds a few hundred
    // words), and a round of drawing packets costs as much as thousands of inputs: such a list is left unstarted.
    // One that goes round its settings, a word a packet, still ends as looped.
    if (channel == GPU && mode == LINKED_LIST && list_words(base, MOST_LIST_WORDS) > MOST_LIST_WORDS) return;
    start_channel(channel, base, u32{count & 3u} << (mode & BLOCKS ? 16 : 8) | size, mode);
}

/// The input's RAM and transfers, as the machine's time begins.
void start(std::span<const u8> input) {
    const CpuScope scope(0);
    // A reset keeps the memories and the MDEC's tables, and so would each input's find what the inputs before it
    // left there: every input begins with them as switching on leaves them, the tables loaded from cleared RAM.
    const std::span<u8> ram = psx::psx_ram();
    std::vector<u16>& vram = psx::psx_gpu.m_p_vram;
    std::memset(ram.data(), 0, ram.size());
    std::memset(vram.data(), 0, vram.size() * sizeof vram[0]);
    Bus32le::write<u32>(0x1F8010F0, 0x08888888);
    for (const u32 tables : {0x40000000u, 0x60000000u}) { // the quantisation tables, then the cosine table
        psx::psx_mdec_w(0, tables, 0);
        start_channel(0, 0, 0, MODES[2]);
    }
    // RAM that the input leaves as it was holds headers that lead to address 0, where a list that runs into it
    // ends: it would otherwise go round the packets there for as long as the DMA lets a list run, and those many
    // thousand rounds were nine tenths of the time. A list goes round only where its own words lead back.
    psx::set_ram_word(0, LIST_END);
    ByteReader reader(input);
    const std::span<const u8> commands = reader.bytes(std::min<std::size_t>(input.size(), 8 * 16) & ~7u);
    copy_bytes(ram.subspan(4), reader.rest());
    // A small drawing area, so that the primitives that the lists draw cost little.
    Bus32le::write<u32>(0x1F801810, 0xE3000000);
    Bus32le::write<u32>(0x1F801810, 0xE4000000 | 31 << 10 | 31);
    ByteReader steps(commands);
    while (!steps.at_end()) transfer(steps);
    // The stand-in firmware only jumps to itself, and the transfers need no processor: the machine's time then
    // passes from one timer to the next, to the MDEC's end and the input's.
    cpunum_suspend(0, SUSPEND_REASON_HALT, true);
}

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    // An ordering table and a list through it, a block that wraps at the end of RAM, and a decode and its output.
    std::vector<u8> tables = {
        0x22, 0x00, 0x00, 0x10, 0x00, 0x00, 0x10, 0x00, // channel 6, an ordering table of 16 entries below 0x1000
        0x17, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, // channel 2, a linked list from 0x1000
        0x10, 0x00, 0xF8, 0xFF, 0x1F, 0x00, 0x04, 0x01, // channel 2, a block of 4 words from 0x1FFFF8
        0x0E, 0x30, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, // channel 0, a decode from 0
        0x08, 0x30, 0x00, 0x00, 0x10, 0x00, 0x01, 0x01, // channel 1, one macroblock out to 0x100000
    };
    tables.resize(64, 0);
    // A list from 4 of the packets that follow all the transfers; unused transfers do nothing.
    const auto list = [](std::initializer_list<u32> words) {
        std::vector<u8> seed = {0x17, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00};
        seed.resize(8 * 16, 0);
        for (const u32 word : words)
            for (int i = 0; i < 4; ++i) seed.push_back(u8(word >> 8 * i));
        return seed;
    };
    constexpr auto at = [](u32 x, u32 y) { return y << 16 | x; };
    const std::vector<u8> packets = list({
        0x04000018, 0x20FF0000, at(1, 1), at(20, 2), at(5, 25),                          // a flat triangle, then
        0x03000028, 0x4000FF00, at(0, 0), at(31, 31),                                    // a line, then
        0x06FFFFFF, 0x300000FF, at(2, 2), 0x0000FF00, at(30, 4), 0x00FF0000, at(10, 30), // a gouraud triangle
    });
    const std::vector<u8> endless = list({0x01000004, 0xE1000000}); // a packet that leads back to itself
    return {tables, packets, endless};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    static const std::vector<u8> firmware = [] {
        std::vector<u8> rom(512 * 1024);
        store_le<u32>(rom.data(), 0x0BF00000); // j 0xBFC00000
        return rom;
    }();
    fuzz::link_lasting_file("bios/psx/scph1000.bin", firmware);
    // The transfers are done at once, but for the MDEC's output, which ends 16 lines later: long before a frame would.
    kept_run({.arguments = {"psx"}, .frames = 2}, {.at_start = [input] { start(input); }, .seconds = 0.0015});
}
