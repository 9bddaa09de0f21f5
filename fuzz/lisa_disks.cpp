// The Lisa's 400 KB disk images, plain and DiskCopy, in its one Sony drive whose speed the machine sets: tracks are
// read, written over in part and put back into the image.
#include "fuzz.h"

#include "chips/disk/sony.h"
#include "support/media_bench.h"
#include "systems/lisa/lisa.h"

namespace {

/// Reads a track, writes over part of it, and steps inwards, which writes it back.
void exercise_sony() {
    sony_init();
    sony_set_enable_lines(1);
    sony_set_speed(400);
    sony_read_status();
    for (int i = 0; i < 10'000; ++i) sony_read_data();
    for (int i = 0; i < 900; ++i) sony_write_data(i & 0xFF);
    sony_set_lines(0b0001); // step
    sony_set_lines(0b1001);
    sony_read_data();
    sony_flush();
}

void put_be32(std::vector<u8>& bytes, std::size_t at, u32 value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = u8(value >> (24 - 8 * i));
}

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> plain(409'600);
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = u8(i * 7 / 512);
    std::vector<u8> copy(84);
    put_be32(copy, 64, 409'600);
    put_be32(copy, 68, 9'600);
    copy[81] = 0x02;
    copy[82] = 0x01;
    copy.resize(84 + 409'600 + 9'600, 0x5A);
    return {plain, copy};
}

void fuzz_one(std::span<const u8> input) {
    MediaBench bench([](auto& config) { config.add(lisa::lisa_floppy_device()); });
    if (bench.mount(floppy_slot(), "a.img", input)) exercise_sony();
}
