// Words for the PlayStation GPU's two ports, and reads of both, from a started and reset GPU; the picture is shown
// at the end. Each five bytes are one access: the first says which, the other four are the word.
#include "fuzz.h"

#include "base/bits.h"
#include "core/state.h"
#include "systems/psx/gpu.h"
#include "video/bitmap.h"

// Seeds and inputs share one format: fuzz_one splits up again what the lambda here packs, so the
// order of port byte and word, and the step of five bytes, must change in both functions together.
std::vector<std::vector<u8>> fuzz_seeds() {
    const auto accesses = [](std::initializer_list<std::pair<u8, u32>> list) {
        std::vector<u8> bytes;
        for (const auto& [port, word] : list) {
            bytes.push_back(port);
            // The low byte goes first, as load_le reads it back: {0, 0x02FF8040} becomes the bytes
            // 00 40 80 FF 02.
            for (int shift = 0; shift < 32; shift += 8) bytes.push_back(u8(word >> shift));
        }
        return bytes;
    };
    // Only the second list reads, twice from port 0 and once from port 1, after its writes; the
    // word of 0 given with a read merely fills up the five bytes.
    return {
        accesses({{1, 0x03000000}, {1, 0x08000007}, {0, 0x02FF8040}, {0, 0x00000000}, {0, 0x00F00100}}),
        accesses({{0, 0xA0000000},
                  {0, 0x01FF03FE},
                  {0, 0x00030005},
                  {0, 0x80018002},
                  {0, 0x12345678},
                  {0, 0xC0000000},
                  {0, 0x01FF03FE},
                  {0, 0x00020003},
                  {2, 0},
                  {2, 0},
                  {3, 0}}),
        accesses({{0, 0xE1000300},
                  {0, 0xE2012345},
                  {0, 0x3E808080},
                  {0, 0x80008000},
                  {0, 0x7FC0FFFF},
                  {0, 0x00FF00FF},
                  {0, 0x7FFF7FFF},
                  {0, 0x01FFFFFF},
                  {0, 0x00FF8000},
                  {0, 0x808080},
                  {0, 0x01000100},
                  {0, 0x0000FFFF},
                  {0, 0x202020},
                  {0, 0xFFFFFFFF},
                  {0, 0x0000FF00}}),
        accesses({{0, 0xE5000400},
                  {0, 0x2C808080},
                  {0, 0x00000000},
                  {0, 0xFFC0FFC0},
                  {0, 0x7FFF0000},
                  {0, 0x01E0FFFF},
                  {0, 0x00007FFF},
                  {0, 0x0000FF00},
                  {0, 0x7FFF7FFF},
                  {0, 0x0000FFFF},
                  {0, 0x65000000},
                  {0, 0x8000FFF8},
                  {0, 0xFFFFFFFF},
                  {0, 0xFFFF7FFF}}),
        accesses({{0, 0x58FF0000},
                  {0, 0x80008000},
                  {0, 0x00FF00},
                  {0, 0x7FFF7FFF},
                  {0, 0x0000FF},
                  {0, 0x00000000},
                  {0, 0x55555555},
                  {0, 0x4CFFFFFF},
                  {0, 0},
                  {0, 0x01000100},
                  {0, 0x50005000},
                  {0, 0x62FFFFFF},
                  {0, 0x80008000},
                  {0, 0xFFFFFFFF},
                  {0, 0x80FFFFFF},
                  {0, 0},
                  {0, 0x01000100},
                  {0, 0x7FFF7FFF}}),
    };
}

void fuzz_one(std::span<const u8> input) {
    state_save_reset();
    psx::video_start_psx_type2_1024x512();
    psx::psx_gpu_reset();
    // Up to four bytes left over at the end are ignored, and an input shorter than five makes no
    // access: 12 bytes give two, at 0 and 5. The same test keeps the load of the word within the
    // input.
    for (std::size_t i = 0; i + 5 <= input.size(); i += 5) {
        const u32 word = load_le<u32>(&input[i + 1]);
        // Only the low two bits choose, so no value of the byte is refused: 0x06 reads port 0 as
        // 0x02 does, and 0x07 reads port 1. A read skips its word and drops the value that it
        // gets.
        switch (input[i] & 3) {
        case 0: psx::psx_gpu_w(0, word, 0); break;
        case 1: psx::psx_gpu_w(1, word, 0); break;
        default: (void)psx::psx_gpu_r(input[i] & 1, 0); break;
        }
    }
    static Bitmap bitmap(640, 480, 16); // each input's picture is drawn over the last one's
    psx::video_update_psx(bitmap, bitmap.bounds());
    state_save_reset();
}
