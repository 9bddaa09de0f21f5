// NES cartridges and Famicom disks. The bytes after a header also serve as writes to the mapper that it names.
#include "fuzz.h"

#include "base/byte_reader.h"
#include "core/cpu.h"
#include "kept_run.h"
#include "support/nes_cartridge.h"
#include "support/scratch.h"

namespace {

constexpr std::size_t MOST_WRITES = 500;

void play(const char* device, std::span<const u8> image, std::span<const u8> writes) {
    write_file("game.img", image);
    const auto poke = [&](int frame) {
        if (frame != 1) return;
        for (ByteReader list(slice(writes, NES_HEADER_SIZE, 3 * MOST_WRITES)); !list.at_end();) {
            const u16 address = list.le16();
            cpunum_write_byte(0, address, list.byte());
            cpunum_read_byte(0, address + 0x10);
        }
    };
    kept_run({.arguments = {"famicom", device, "./game.img"}, .frames = 2, .on_frame = poke});
}

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> cartridge = random_bytes(25_KiB, 1), disk = random_bytes(64_KiB, 2);
    write_nes_header(cartridge, {.mapper = 1, .flags = 0x06, .chr_chunks = 1});
    copy_bytes(disk, as_bytes("FDS"));
    return {cartridge, disk};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    play(ByteReader(input).match("NES") ? "-cart" : "-flop", input, input);

    std::vector<u8> fitted(input.begin(), input.end());
    fitted.resize(80_KiB);
    write_nes_header(fitted, {fitted[7], u8(fitted[6] & 0x0F), u8(1 + fitted[4] % 3), u8(fitted[5] % 4)});
    play("-cart", fitted, input);
}
