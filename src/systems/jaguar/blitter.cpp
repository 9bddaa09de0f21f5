// Tom's blitter: a transfer walks a rectangle with two pointers, reads, compares and combines source and destination
// pixels and writes the result, all inside the write of its command.
#include "base/log.h"
#include "core/cpu.h"
#include "systems/jaguar/jaguar.h"

#include <algorithm>

namespace jaguar {
namespace {

// Register writes only gather in one array until COMMAND is written, so a program has to set the
// addresses, flags, counts and data before it. blitter_run then compares the command and flags
// with a few fixed combinations and calls the matching copy of transfer, or the general one.
// transfer turns the registers into two Pointers, which find, read and write pixels, and loops
// over lines and pixels with both pointers moving together. At the end it stores their positions
// back in the pixel registers, so a second command goes on from where the first stopped.
constexpr int REGISTERS = 39;
enum BlitterRegister { // long index
    A1_BASE,
    A1_FLAGS,
    A1_CLIP,
    A1_PIXEL,
    A1_STEP,
    A1_FSTEP,
    A1_FPIXEL,
    A1_INC,
    A1_FINC,
    A2_BASE,
    A2_FLAGS,
    A2_MASK,
    A2_PIXEL,
    A2_STEP,
    COMMAND,
    COUNT,
    SRCDATA = 0x40 / 4,
    DSTDATA = 0x48 / 4,
    DSTZ = 0x50 / 4,
    SRCZ = 0x58 / 4,
    PATTERN = 0x68 / 4,
    INTENSITY = 0x8C / 4,
};

// Command bits.
constexpr u32 SRCEN = 1 << 0, SRCENZ = 1 << 1, DSTEN = 1 << 3, DSTENZ = 1 << 4, DSTWRZ = 1 << 5, CLIP_A1 = 1 << 6,
              UPDA1F = 1 << 8, UPDA1 = 1 << 9, UPDA2 = 1 << 10, DSTA2 = 1 << 11, TOPBEN = 1 << 14, TOPNEN = 1 << 15,
              PATDSEL = 1 << 16, ADDDSEL = 1 << 17, ZMODELT = 1 << 18, ZMODEEQ = 1 << 19, ZMODEGT = 1 << 20,
              LFU_NAN = 1 << 21, LFU_NA = 1 << 22, LFU_AN = 1 << 23, LFU_A = 1 << 24, CMPDST = 1 << 25,
              BCOMPEN = 1 << 27, BKGWREN = 1 << 28, SRCSHADE = 1 << 30;
constexpr u32 SOURCE_Z_FROM_REGISTER = DSTWRZ | TOPBEN | TOPNEN | PATDSEL;

// Pointer flags.
constexpr u32 WINDOW_MASK = 1 << 15, Y_ADD = 1 << 18, X_NEGATE = 1 << 19, Y_NEGATE = 1 << 20;
// Bits 16 and 17 of a pointer's flags. PHRASE and PIXEL both move one pixel at a time here; PHRASE
// changes how data registers are indexed, how a line ends and whether inhibited pixels are
// written.
enum XAddMode { PHRASE, PIXEL, NO_X_ADD, INCREMENT };

/// A transfer this long is cut short, so that a program cannot stop the machine for minutes.
constexpr u64 MAX_PIXELS = u64{1} << 24;

struct Blitter {
    std::array<u32, REGISTERS> registers{};
} blitter;

u32& reg(int index) { return blitter.registers[index]; }
u32 low(int index) { return reg(index) & 0xFFFF; }
u32 high(int index) { return reg(index) >> 16; }

// Positions and steps are 16.16 fixed point in unsigned words: negative values wrap modulo 2^32,
// so adding 0xFFFF0000 moves back one pixel.
struct Pointer {
    BigEndian memory;
    u32 bias = 0; ///< of the base within its word
    u32 x = 0, y = 0, x_add = 0, y_add = 0, x_mask = ~0u, y_mask = ~0u, x_step = 0, y_step = 0;
    int depth = 0, pitch = 1, z_offset = 0;
    u32 width = 0;
    bool phrase_mode = false;

    static Pointer from(int base, u32 flags) {
        constexpr int pitches[] = {1, 2, 4, 3};
        Pointer p;
        p.memory = jaguar_memory_pointer(reg(base));
        p.bias = reg(base) & 3;
        p.pitch = pitches[flags & 3];
        p.depth = flags >> 3 & 7;
        p.z_offset = flags >> 6 & 7;
        // The width is a small floating-point number, two bits of fraction and four of exponent:
        // fraction 1 and exponent 8 give (5 << 8) / 4 = 320 pixels.
        p.width = ((4 + (flags >> 9 & 3)) << (flags >> 11 & 15)) / 4;
        p.phrase_mode = (flags >> 16 & 3) == PHRASE;
        p.y_add = flags & Y_ADD ? 0x10000 : 0;
        if (flags & Y_NEGATE) p.y_add = -p.y_add;
        return p;
    }

    bool has_pixels() const { return depth <= 5; }
    int bits() const { return 1 << depth; }
    u32 x_pixel() const { return x >> 16; }
    u32 y_pixel() const { return y >> 16; }

    /// The byte offset of the element that holds the pixel, and for 1, 2 and 4 bits its shift within the byte.
    u32 offset(int& shift) const {
        // Pixels lie in 8-byte phrases, and the pitch spreads a row's phrases apart, leaving room
        // for Z between them. At 16 bits with pitch 2, X = 5 on row 0 is the second pixel of the
        // second phrase: 2 * (4 * 2 + 1) = byte 18.
        const u32 X = x_pixel(), Y = y_pixel(), p = pitch, w = width;
        shift = 0;
        switch (depth) {
        case 5: return 4 * (Y * w + (X & ~1u) * p + (X & 1));
        case 4: return 2 * (Y * w + (X & ~3u) * p + (X & 3));
        case 3: return Y * w + (X & ~7u) * p + (X & 7);
        default: {
            const int per_byte = 8 >> depth; // 2, 4 or 8 pixels
            // The leftmost pixel has the highest bits: with 2 bits a pixel, X = 5 is the second of
            // four in its byte, so the shift is (4 - 1 - 1) << 1 = 4.
            shift = (per_byte - 1 - int(X % per_byte)) << depth;
            const u32 column = X / per_byte;
            return Y * w / per_byte + (column & ~7u) * p + (column & 7);
        }
        }
    }

    u32 read_at(u32 at, int size) const {
        at += bias;
        return size == 4 ? memory.word(at) : size == 2 ? memory.half(at) : memory.byte(at);
    }
    void write_at(u32 at, int size, u32 value) const {
        at += bias;
        if (size == 4) memory.set_word(at, value);
        if (size == 2) memory.set_half(at, u16(value));
        if (size == 1) memory.set_byte(at, u8(value));
    }
    int element_size() const { return depth >= 3 ? 1 << (depth - 3) : 1; }

    u32 read() const {
        if (!has_pixels()) return 0;
        int shift = 0;
        const u32 element = read_at(offset(shift), element_size());
        return depth >= 3 ? element : element >> shift & ((1u << bits()) - 1);
    }
    void write(u32 value) const {
        if (!has_pixels()) return;
        int shift = 0;
        const u32 at = offset(shift);
        if (depth >= 3) return write_at(at, element_size(), value);
        const u32 mask = ((1u << bits()) - 1) << shift;
        write_at(at, 1, (read_at(at, 1) & ~mask) | (value << shift & mask));
    }
    bool has_z() const { return depth >= 3 && depth <= 5; }
    u32 read_z() const {
        int shift = 0;
        return has_z() ? read_at(offset(shift) + 8 * z_offset, element_size()) : 0;
    }
    void write_z(u32 value) const {
        int shift = 0;
        if (has_z()) write_at(offset(shift) + 8 * z_offset, element_size(), value);
    }

    /// One of the 64-bit data registers, as this pointer takes pixels from it.
    u32 from_register(int first) const {
        if (!has_pixels()) return 0;
        const u64 phrase = u64(reg(first)) << 32 | reg(first + 1);
        const int size = bits();
        const u64 mask = size == 32 ? 0xFFFFFFFF : (u64{1} << size) - 1;
        if (!phrase_mode) return u32(reg(first) & mask);
        // In phrase mode the column picks the lane, counted from the top: at 16 bits, x = 6 gives
        // k = 2 and a shift of 64 - 48 = 16, the upper half of the second long.
        const int k = int(x_pixel() % u32(64 / size));
        return u32(phrase >> (64 - size * (k + 1)) & mask);
    }

    void advance() {
        x = (x + x_add) & x_mask;
        y = (y + y_add) & y_mask;
    }
    void end_line() {
        // A phrase-mode line ends on a multiple of four pixels before the step is added: going
        // forward, x = 6 becomes 9 and then 8, while 8 becomes 11 and then 8 again.
        if (phrase_mode) {
            x += s32(x_add) > 0 ? 3 << 16 : u32(-(3 << 16));
            x &= 0xFFFCFFFF;
        }
        x += x_step;
        y += y_step;
    }
};

// Adds 16-bit pixels as three separate fields, the low byte and two nibbles, where the first two
// saturate while TOPBEN and TOPNEN are clear. 0x12F0 + 0x1120 has a low byte of 0x110, cut to
// 0xFF, then nibbles of 3 and 2, giving 0x23FF.
u32 additive(u32 s, u32 d, u32 command) {
    u32 v = (s & 0xFF) + (d & 0xFF);
    if (v > 0xFF && !(command & TOPBEN)) v = 0xFF;
    v |= (s & 0xF00) + (d & 0xF00);
    if (v >= 0x1000 && !(command & TOPNEN)) v = 0xFFF;
    return v | ((s & 0xF000) + (d & 0xF000));
}

// Each LFU bit enables one of the four combinations of a source and a destination bit. LFU_AN with
// LFU_A gives the plain source, and LFU_NA added to them gives source OR destination.
u32 logic(u32 s, u32 d, u32 command) {
    u32 v = 0;
    if (command & LFU_NAN) v |= ~s & ~d;
    if (command & LFU_NA) v |= ~s & d;
    if (command & LFU_AN) v |= s & ~d;
    if (command & LFU_A) v |= s & d;
    return v;
}

/// The inputs that a fast path fixes: the command's bits under one mask and both pointers' flags under another. With
/// them fixed, the compiler drops the tests that they decide from the loop over the pixels.
struct Fixed {
    u32 command_mask = 0, command = 0, flags_mask = 0, flags = 0;
};

template <Fixed fixed> void transfer(u32 command, u32 flags1, u32 flags2) {
    // The caller has checked that the fixed bits already have these values, so nothing changes
    // here; the assignments only show the compiler constants. A call without that check would run
    // a different transfer.
    command = (command & ~fixed.command_mask) | fixed.command;
    flags1 = (flags1 & ~fixed.flags_mask) | fixed.flags;
    flags2 = (flags2 & ~fixed.flags_mask) | fixed.flags;
    Pointer a1 = Pointer::from(A1_BASE, flags1), a2 = Pointer::from(A2_BASE, flags2);
    // A base where no memory answers ends the command before any pixel is touched, with the
    // registers as they were.
    if (!a1.memory || !a2.memory) return;

    a1.x = low(A1_PIXEL) << 16 | low(A1_FPIXEL);
    a1.y = high(A1_PIXEL) << 16 | high(A1_FPIXEL);
    a2.x = low(A2_PIXEL) << 16;
    a2.y = high(A2_PIXEL) << 16;

    switch (flags1 >> 16 & 3) {
    case INCREMENT:
        a1.x_add = low(A1_INC) << 16 | low(A1_FINC);
        a1.y_add = high(A1_INC) << 16 | high(A1_FINC);
        break;
    case NO_X_ADD: a1.x_add = 0; break;
    default: a1.x_add = 0x10000;
    }
    if (flags1 & X_NEGATE) a1.x_add = -a1.x_add;
    a2.x_add = (flags2 >> 16 & 3) == NO_X_ADD ? 0 : 0x10000;
    if (flags2 & X_NEGATE) a2.x_add = -a2.x_add;
    // The window wraps only A2. The low 16 ones preserve the fraction, and with a mask of 63
    // advance takes x from 63 to 0.
    if (flags2 & WINDOW_MASK) {
        a2.x_mask = low(A2_MASK) << 16 | 0xFFFF;
        a2.y_mask = high(A2_MASK) << 16 | 0xFFFF;
    }

    // The whole part of a step is two's complement: 0xFFC0 takes x back 64 pixels, which undoes a
    // forward line of 64.
    a1.x_step = (command & UPDA1F ? low(A1_FSTEP) : 0) + (command & UPDA1 ? low(A1_STEP) << 16 : 0);
    a1.y_step = (command & UPDA1F ? high(A1_FSTEP) : 0) + (command & UPDA1 ? high(A1_STEP) << 16 : 0);
    if (command & UPDA2) {
        a2.x_step = low(A2_STEP) << 16;
        a2.y_step = high(A2_STEP) << 16;
    }

    Pointer& destination = command & DSTA2 ? a2 : a1;
    Pointer& source = command & DSTA2 ? a1 : a2;
    const u32 clip_width = low(A1_CLIP) & 0x7FFF, clip_height = high(A1_CLIP) & 0x7FFF;
    const s8 shade = s8(reg(INTENSITY) >> 16);

    const u32 inner = low(COUNT), outer = high(COUNT);
    u64 pixels = 0;
    for (u32 line = 0; line < outer && pixels < MAX_PIXELS; ++line) {
        for (u32 n = 0; n < inner && pixels < MAX_PIXELS; ++n, ++pixels) {
            const u32 s = command & SRCEN ? source.read() : source.from_register(SRCDATA);
            u32 source_z = 0;
            // Only a source of 8, 16 or 32 bits a pixel has its Z read from memory; one of fewer bits, which has no Z
            // beside its pixels, takes the register's as a source whose Z is not read does.
            if ((command & SRCEN) && (command & SRCENZ) && source.has_z())
                source_z = source.read_z();
            else if (command & SOURCE_Z_FROM_REGISTER)
                source_z = source.from_register(SRCZ);
            // This value is also what an inhibited pixel writes back in phrase mode or with
            // BKGWREN, so with DSTEN clear DSTDATA lands there.
            const u32 d = command & DSTEN ? destination.read() : destination.from_register(DSTDATA);
            u32 destination_z = 0;
            if (command & DSTEN)
                destination_z = command & DSTENZ ? destination.read_z() : destination.from_register(DSTZ);
            else if (command & DSTENZ)
                destination_z = destination.from_register(DSTZ);

            bool inhibit = false;
            if (command & CLIP_A1)
                inhibit = (destination.x | destination.y) & 0x80000000 || destination.x_pixel() >= clip_width ||
                          destination.y_pixel() >= clip_height;
            // The Z bits name the relations that block a pixel: ZMODELT with ZMODEEQ lets only a
            // source Z above the destination's through.
            if ((command & ZMODELT) && source_z < destination_z) inhibit = true;
            if ((command & ZMODEEQ) && source_z == destination_z) inhibit = true;
            if ((command & ZMODEGT) && source_z > destination_z) inhibit = true;
            if (command & BCOMPEN) {
                const bool on_destination = command & CMPDST;
                if (on_destination ? d == destination.from_register(PATTERN) : s == source.from_register(PATTERN))
                    inhibit = true;
            }

            u32 data = d;
            if (!inhibit) {
                data = command & PATDSEL   ? destination.from_register(PATTERN)
                       : command & ADDDSEL ? additive(s, d, command)
                                           : logic(s, d, command);
                // Shading replaces the result chosen above: it keeps the source's upper byte and
                // moves its low byte by the signed shade, so 0xF0 with a shade of 32 stops at
                // 0xFF.
                if (command & SRCSHADE) data = (s & 0xFF00) | u32(std::clamp(int(s & 0xFF) + shade, 0, 255));
            }
            if (destination.phrase_mode || (command & BKGWREN) || !inhibit) {
                destination.write(data);
                if (command & DSTWRZ) destination.write_z(source_z);
            }
            a1.advance();
            a2.advance();
        }
        a1.end_line();
        a2.end_line();
    }
    if (outer == 0) return;
    reg(A1_PIXEL) = (a1.y & 0xFFFF0000) | a1.x >> 16;
    reg(A1_FPIXEL) = a1.y << 16 | (a1.x & 0xFFFF);
    reg(A2_PIXEL) = (a2.y & 0xFFFF0000) | a2.x >> 16;
}

// The command's bits that only move the pointers between lines, and the flags' bits that the fast paths name.
constexpr u32 LINE_STEPS = 0x704, FLAGS = 0x1F01FB;

// Transfers run inside the processor's write, so the common ones go through copies of the loop with their inputs
// fixed; each gives exactly what the general loop gives. The first five also fix pointer 2's window mask clear.
constexpr Fixed copy16_pixel{~LINE_STEPS, 0x09800001, FLAGS | WINDOW_MASK, 0x010020};
constexpr Fixed copy16_phrase{~LINE_STEPS, 0x09800009, FLAGS | WINDOW_MASK, 0x000020};
constexpr Fixed copy32_phrase{~LINE_STEPS, 0x01800009, FLAGS | WINDOW_MASK, 0x000028};
constexpr Fixed copy8_phrase{~LINE_STEPS, 0x01800001, FLAGS | WINDOW_MASK, 0x000018};
constexpr Fixed or8_phrase{~LINE_STEPS, 0x01C00001, FLAGS | WINDOW_MASK, 0x000018};
constexpr Fixed pattern_fill{~LINE_STEPS, 0x00010000};
constexpr Fixed source_copy{~LINE_STEPS, 0x01800001};
// Bits 8 to 11 and 28 to 31 are outside this mask, so DSTA2, BKGWREN and SRCSHADE may have either
// value and are still tested in the loop.
constexpr Fixed source_copy_with_extras{0x0FFFF0FF & ~LINE_STEPS, 0x01800001};

void blitter_run() {
    const u32 command = reg(COMMAND), flags1 = reg(A1_FLAGS), flags2 = reg(A2_FLAGS);
    const u32 c = command & ~LINE_STEPS, f1 = flags1 & FLAGS;
    const bool same_flags = f1 == (flags2 & FLAGS) && !(flags2 & WINDOW_MASK);
    const auto fits = [&](const Fixed& fixed) {
        return (c & fixed.command_mask) == fixed.command && (!fixed.flags_mask || (same_flags && f1 == fixed.flags));
    };
    // Narrower paths come first: copy8_phrase has the same command as source_copy, which would
    // otherwise take its transfers and keep the format tests in the loop.
    if (fits(copy16_pixel)) return transfer<copy16_pixel>(command, flags1, flags2);
    if (fits(copy16_phrase)) return transfer<copy16_phrase>(command, flags1, flags2);
    if (fits(copy32_phrase)) return transfer<copy32_phrase>(command, flags1, flags2);
    if (fits(copy8_phrase)) return transfer<copy8_phrase>(command, flags1, flags2);
    if (fits(or8_phrase)) return transfer<or8_phrase>(command, flags1, flags2);
    if (fits(pattern_fill)) return transfer<pattern_fill>(command, flags1, flags2);
    if (fits(source_copy)) return transfer<source_copy>(command, flags1, flags2);
    if (fits(source_copy_with_extras)) return transfer<source_copy_with_extras>(command, flags1, flags2);
    transfer<Fixed{}>(command, flags1, flags2);
}

} // namespace

u32 jaguar_blitter_r(Offset offset, u32) {
    if (offset == COMMAND) return 1;
    logerror("%08X:Blitter read register @ F022%02X\n", activecpu_get_previouspc(), 4 * offset);
    return 0;
}

void jaguar_blitter_w(Offset offset, u32 data, u32 mem_mask) {
    if (offset >= REGISTERS) return;
    // The merge comes before the run, which reads the command from the array. A write to any part
    // of COMMAND starts a transfer.
    combine_data(reg(offset), data, mem_mask);
    if (offset == COMMAND) blitter_run();
}

std::span<u32> blitter_registers() { return blitter.registers; }

} // namespace jaguar
