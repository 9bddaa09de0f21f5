// Programs of our own for the Intellivision, written as CP1600 words: an executive, a graphics ROM and segmented
// cartridges.
#pragma once

#include "base/bits.h"
#include "base/types.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

namespace intv_programs {

using Bytes = std::vector<u8>;
using Words = std::vector<u16>;

inline constexpr u16 FRAMES = 0x0300; ///< a word of the 16-bit RAM that the interrupt counts in

inline Bytes as_bytes_high_first(const Words& words) {
    Bytes bytes;
    for (const u16 word : words) bytes.insert(bytes.end(), {high_byte(word), low_byte(word)});
    return bytes;
}

// A few CP1600 instructions.
inline Words mvii(u16 value, int reg) { return {u16(0x2B8 | reg), value}; }    // MVII #value, Rn
inline Words mvo(int reg, u16 address) { return {u16(0x240 | reg), address}; } // MVO Rn, address
inline Words mvi(u16 address, int reg) { return {u16(0x280 | reg), address}; } // MVI address, Rn
inline Words store(u16 address, u16 value) {
    Words words = mvii(value, 1);
    const Words out = mvo(1, address);
    words.insert(words.end(), out.begin(), out.end());
    return words;
}
inline Words jump(u16 address) { return {0x004, u16(0x300 | (address >> 10) << 2), u16(address & 0x3FF)}; } // J address
inline constexpr u16 INCR_R0 = 0x008, EIS = 0x002, PULR_R7 = 0x2B7;
inline constexpr u16 BRANCH_BACK = 0x220; ///< B, backwards by its next word plus one from the word after it

inline Words join(std::initializer_list<Words> parts) {
    Words words;
    for (const Words& part : parts) words.insert(words.end(), part.begin(), part.end());
    return words;
}

/// It starts the cartridge at 0x5000; at each frame it writes the handshake and counts at FRAMES.
inline Bytes executive() {
    Words words = jump(0x5000);
    words.resize(4);
    words = join({words, mvo(0, 0x0020), mvi(FRAMES, 0), {INCR_R0}, mvo(0, FRAMES), {PULR_R7}});
    words.resize(4096);
    return as_bytes_high_first(words);
}

/// Card 1 lights its left half; card 2 is solid.
inline Bytes graphics_rom() {
    Bytes grom(2_KiB);
    std::fill_n(grom.begin() + 8, 8, 0xF0);
    std::fill_n(grom.begin() + 16, 8, 0xFF);
    return grom;
}

/// A segmented image: the header, then each segment's pages, words and two more bytes, then 50 bytes.
inline Bytes cartridge(const std::vector<std::pair<u8, Words>>& segments) {
    Bytes image = {0xA8, u8(segments.size()), u8(~segments.size())};
    for (const auto& [page, words] : segments) {
        Words filled = words;
        filled.resize((filled.size() + 255) / 256 * 256);
        image.insert(image.end(), {page, u8(page + filled.size() / 256 - 1)});
        const Bytes bytes = as_bytes_high_first(filled);
        image.insert(image.end(), bytes.begin(), bytes.end());
        image.insert(image.end(), {0, 0});
    }
    image.insert(image.end(), 50, 0);
    return image;
}

/// A white-on-black card at (16, 16) over a blue border, two touching objects, and a tone of period 254.
inline Words scene() {
    return join({
        mvii(0x02F0, 6),            // the stack, after the background table
        mvo(0, 0x0021),             // foreground/background mode
        store(0x002C, 1),           // a blue border
        store(0x0215, 1 << 3 | 7),  // GROM card 1 in white, on black
        store(0x0000, 0x0300 | 40), // object 0 visible and interacting at x 40
        store(0x0008, 30),          // ... y 30
        store(0x0010, 2 << 3 | 2),  // ... GROM card 2 in red
        store(0x0001, 0x0300 | 44), // object 1, four pixels to the right
        store(0x0009, 30),
        store(0x0011, 2 << 3 | 5), // ... in green
        store(0x01F0, 254),        // tone A: fine, coarse
        store(0x01F4, 0),
        store(0x01F8, 0x3E),   // the mixer: tone A alone
        store(0x01FB, 15),     // its volume
        {EIS, BRANCH_BACK, 1}, // and wait
    });
}

/// The whole background in GROM card 1 and all eight objects, four pairs of them touching, over the tone of
/// `scene`.
inline Words busy_scene() {
    Words words = scene();
    words.resize(words.size() - 3); // before its wait
    words = join({words,
                  mvii(0x0200, 4),
                  mvii(1 << 3 | 7, 1),
                  mvii(240, 2),
                  {0x261, 0x012, 0x22C, 3}}); // MVO@ R1, R4; DECR R2; BNEQ back to the MVO@
    for (u16 n = 0; n < 8; ++n) {
        words = join({words, store(n, u16(0x0300 | (20 + 16 * n + 4 * (n % 2)))), store(u16(8 + n), u16(20 + 8 * n)),
                      store(u16(0x10 + n), u16(2 << 3 | (n + 1)))});
    }
    return join({words, {EIS, BRANCH_BACK, 1}});
}

} // namespace intv_programs
