// The PlayStation's DMA channels started from RAM and registers that the input fills: linked lists of GPU packets,
// blocks to and from the GPU and the MDEC, and ordering tables, none of which may reach outside RAM or VRAM.
#include "fuzz.h"

#include "base/bits.h"
#include "base/byte_reader.h"
#include "core/bus.h"
#include "core/cpu.h"
#include "kept_run.h"
#include "lasting_file.h"
#include "support/scratch.h"
#include "systems/psx/machine.h"

namespace {

constexpr u32 MODES[] = {0x01000000, 0x01000200, 0x01000201, 0x01000401, 0x11000002};

/// Each transfer is eight bytes of the input: the channel and mode, an MDEC command, the base, and a block size and
/// count, kept small enough for a run to end. The rest of the input fills RAM from 0.
void transfer(ByteReader& input) {
    const u8 selector = input.byte();
    const u8 command = input.byte();
    const u32 base = input.le32();
    const u8 size = input.byte();
    const u8 count = input.byte();
    const u32 channel = selector % 7u;
    psx::psx_mdec_w(0, u32{command} << 24, 0);
    Bus32le::write<u32>(0x1F801080 + 16 * channel, base);
    Bus32le::write<u32>(0x1F801084 + 16 * channel, u32{count & 3u} << 16 | size);
    Bus32le::write<u32>(0x1F801088 + 16 * channel, MODES[selector / 7 % std::size(MODES)]);
}

/// The input's RAM and transfers, as the machine's time begins.
void start(std::span<const u8> input) {
    const CpuScope scope(0);
    ByteReader reader(input);
    const std::span<const u8> commands = reader.bytes(std::min<std::size_t>(input.size(), 8 * 16) & ~7u);
    copy_bytes(psx::psx_ram(), reader.rest());
    Bus32le::write<u32>(0x1F8010F0, 0x08888888);
    // A small drawing area, so that the primitives that the lists draw cost little.
    Bus32le::write<u32>(0x1F801810, 0xE3000000);
    Bus32le::write<u32>(0x1F801810, 0xE4000000 | 31 << 10 | 31);
    ByteReader steps(commands);
    while (!steps.at_end()) transfer(steps);
}

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    // A linked list through a wrapping header at the end of RAM, then an ordering table and a decode.
    std::vector<u8> seed = {
        0x17, 0x00, 0xFC, 0xFF, 0x1F, 0x00, 0x00, 0x00, // channel 2, a linked list from 0x1FFFFC
        0x22, 0x00, 0x00, 0x10, 0x00, 0x00, 0x10, 0x01, // channel 6, an ordering table below 0x1000
        0x0E, 0x30, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, // channel 0, a decode from 0
        0x08, 0x30, 0x00, 0x00, 0x10, 0x00, 0x01, 0x01, // channel 1, one macroblock out to 0x100000
    };
    seed.resize(64, 0);
    return {seed};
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
