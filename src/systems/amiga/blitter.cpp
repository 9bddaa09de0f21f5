// The Amiga's blitter: areas of chip memory combined from up to three sources into a destination, shifted, masked
// and filled, and lines drawn a pixel a step. A blit is done whole when its time has passed, and then it interrupts.
#include "systems/amiga/amiga.h"

#include "base/log.h"
#include "core/timer.h"

namespace amiga {
namespace {

// BLTCON0's channels.
constexpr u16 USED = 0x0100, USEC = 0x0200, USEB = 0x0400, USEA = 0x0800;
// BLTCON1: in area mode, and in line mode.
constexpr u16 LINE = 0x0001, DESC = 0x0002, FCI = 0x0004, IFE = 0x0008, EFE = 0x0010;
// These share bit values with the area flags above, 0x0002 being both DESC and SING, so LINE must
// be looked at before either set is used.
constexpr u16 SING = 0x0002, AUL = 0x0004, SUL = 0x0008, SUD = 0x0010, SIGN = 0x0040;

constexpr u32 BLTCON1 = 0x042, BLTAFWM = 0x044, BLTALWM = 0x046;
constexpr u32 BLTCPTH = 0x048, BLTBPTH = 0x04C, BLTAPTH = 0x050, BLTDPTH = 0x054, BLTSIZE = 0x058;
constexpr u32 BLTCMOD = 0x060, BLTBMOD = 0x062, BLTAMOD = 0x064, BLTDMOD = 0x066;
constexpr u32 BLTCDAT = 0x070, BLTBDAT = 0x072, BLTADAT = 0x074;

CustomRegisters& regs() { return amiga_state.custom; }

// Bit n of terms switches on the product whose A, B and C are the bits of n, with A as 4. So 0xF0
// copies A, and 0xCA takes B where A is 1 and C where it is 0.
u16 minterm(u8 terms, u16 a, u16 b, u16 c) {
    u16 d = 0;
    for (int term = 0; term < 8; ++term) {
        if (!(terms >> term & 1)) continue;
        d |= u16((term & 4 ? a : ~a) & (term & 2 ? b : ~b) & (term & 1 ? c : ~c));
    }
    return d;
}

// Pointers are 21 bits wide: 0x12345E is kept as 0x0012 in the high register and 0x345E in the
// next.
void store_pointer(u32 high, u32 pointer) {
    regs().at(high) = u16(pointer >> 16 & 0x1F);
    regs().at(high + 2) = u16(pointer);
}

/// A channel's pointer, when it is used.
struct Channel {
    bool used = false;
    u32 pointer = 0;
    s16 modulo = 0;
};

/// The D words' OR.
u16 area() {
    CustomRegisters& r = regs();
    const u16 con0 = r.at(BLTCON0), con1 = r.at(BLTCON1);
    // With no channel on, no register moves and the result is 0, so BZERO stays set; the caller
    // still raises the interrupt.
    if (!(con0 & (USEA | USEB | USEC | USED))) return 0;
    const auto channel = [&](u16 use, u32 pointer, u32 modulo) {
        return Channel{bool(con0 & use), r.pointer(pointer), s16(r.at(modulo))};
    };
    Channel a = channel(USEA, BLTAPTH, BLTAMOD), b = channel(USEB, BLTBPTH, BLTBMOD);
    Channel c = channel(USEC, BLTCPTH, BLTCMOD), d = channel(USED, BLTDPTH, BLTDMOD);
    const u16 size = r.at(BLTSIZE);
    // A zero field stands for its largest count: 0x0802 is 32 rows of 2 words, and 0x0000 is 1024
    // rows of 64.
    const int height = size >> 6 ? size >> 6 : 1024, width = size & 0x3F ? size & 0x3F : 64;
    const bool descending = con1 & DESC;
    const bool fill = descending && (con1 & (IFE | EFE));
    bool carry = descending && (con1 & FCI);
    const int a_shift = con0 >> 12, b_shift = con1 >> 12;
    const int step = descending ? -2 : 2;
    // Bits pushed out of one word enter the next. By 4, with 0x1234 after 0xABCD, ascending gives
    // 0xD123 and descending 0x234A. A row's first word takes zeros instead.
    const auto shift = [&](u16 word, u16 previous, int by, bool first) {
        if (by == 0) return word;
        if (descending) return u16(word << by | (first ? 0 : previous >> (16 - by)));
        return u16(word >> by | (first ? 0 : previous << (16 - by)));
    };
    u16 any = 0;
    for (int row = 0; row < height; ++row) {
        for (int j = 0; j < width; ++j) {
            u16 a_word = a.used ? chip_word(a.pointer) : r.at(BLTADAT);
            u16 b_word = b.used ? chip_word(b.pointer) : r.at(BLTBDAT);
            const u16 c_word = c.used ? chip_word(c.pointer) : r.at(BLTCDAT);
            const u16 a_raw = a_word, b_raw = b_word;
            if (j == 0) a_word &= r.at(BLTAFWM);
            // In a row one word wide both masks apply to that same word.
            if (j == width - 1) a_word &= r.at(BLTALWM);
            a_word = shift(a_word, r.at(BLTADAT), a_shift, j == 0);
            b_word = shift(b_word, r.at(BLTBDAT), b_shift, j == 0);
            u16 result = minterm(u8(con0), a_word, b_word, c_word);
            // Stored only after both shifts, which need the previous words. The unmasked A is kept
            // because, with channel A off, BLTADAT is the source of every later word and a masked
            // copy would change it.
            r.at(BLTADAT) = a_raw;
            r.at(BLTBDAT) = b_raw;
            r.at(BLTCDAT) = c_word;
            if (fill) {
                u16 filled = 0;
                for (int bit = 0; bit < 16; ++bit) {
                    bool out = carry;
                    if (result >> bit & 1) {
                        // Each set bit is an edge that flips the carry. From a clear carry, 0x0088
                        // becomes 0x00F8 with IFE, which keeps both edges, and 0x00F0 without it,
                        // which drops the lower one.
                        out = con1 & IFE ? true : carry;
                        carry = !carry;
                    }
                    if (out) filled |= u16(1u << bit);
                }
                result = filled;
            }
            any |= result;
            if (d.used) chip_word_w(d.pointer, result);
            for (Channel* channel : {&a, &b, &c, &d})
                if (channel->used) channel->pointer = (channel->pointer + u32(step)) & (REGION_SIZE - 1);
        }
        // The modulo is added after the last row too, and subtracted when descending. Two words
        // and a modulo of 36 advance a pointer by 40 bytes a row.
        for (Channel* channel : {&a, &b, &c, &d})
            if (channel->used)
                channel->pointer =
                    (channel->pointer + u32(descending ? -channel->modulo : channel->modulo)) & (REGION_SIZE - 1);
    }
    if (a.used) store_pointer(BLTAPTH, a.pointer);
    if (b.used) store_pointer(BLTBPTH, b.pointer);
    if (c.used) store_pointer(BLTCPTH, c.pointer);
    if (d.used) store_pointer(BLTDPTH, d.pointer);
    return any;
}

// Steps along a line by an error term: the main axis moves at every pixel, the other only when the
// error is not negative. BLTAPTH holds that error here, not an address.
u16 line() {
    CustomRegisters& r = regs();
    const u16 con0 = r.at(BLTCON0), con1 = r.at(BLTCON1), size = r.at(BLTSIZE);
    if ((size & 0x3F) != 2) logerror("Blitter: BLTSIZE.w != 2 in line mode!\n");
    if ((con0 & (USEA | USEC | USED)) != (USEA | USEC | USED))
        logerror("Blitter: Channel selection incorrect in line mode!\n");
    const int length = size >> 6 ? size >> 6 : 1024;
    u32 error = r.pointer(BLTAPTH);
    u32 c_pointer = r.pointer(BLTCPTH), d_pointer = r.pointer(BLTDPTH);
    int position = con0 >> 12;
    const int rotate = con1 >> 12;
    u16 texture = r.at(BLTBDAT);
    // Bit 0 of the rotated pattern decides the first pixel, then bit 15 and on downwards. BLTBDAT
    // itself is left as it was.
    if (rotate) texture = u16(texture >> rotate | texture << (16 - rotate));
    bool sign = con1 & SIGN, row_drawn = false;
    const s16 c_modulo = s16(r.at(BLTCMOD));
    // C and D both move by C's modulo, as they address the same picture; a new row lets SING draw
    // again.
    const auto move_rows = [&](bool up) {
        const u32 delta = up ? u32(-c_modulo) : u32(c_modulo);
        c_pointer = (c_pointer + delta) & (REGION_SIZE - 1);
        d_pointer = (d_pointer + delta) & (REGION_SIZE - 1);
        row_drawn = false;
    };
    const auto move_pixel = [&](bool left) {
        position += left ? -1 : 1;
        if (position < 0 || position > 15) {
            // Going left from bit 0 gives -1, which becomes 15 in the word two bytes back.
            position &= 15;
            const u32 delta = left ? u32(-2) : 2;
            c_pointer = (c_pointer + delta) & (REGION_SIZE - 1);
            d_pointer = (d_pointer + delta) & (REGION_SIZE - 1);
        }
    };
    u16 any = 0;
    for (int step = 0; step < length; ++step) {
        // Taken before the moves below, since the pixel is written after them.
        const u32 write_at = d_pointer;
        if (con0 & USEC) r.at(BLTCDAT) = chip_word(c_pointer);
        u16 a = u16(r.at(BLTADAT) >> position);
        if ((con1 & SING) && row_drawn) a = 0;
        row_drawn = true;
        const u16 b = texture & 1 ? 0xFFFF : 0;
        texture = u16(texture << 1 | texture >> 15);
        const u16 d = minterm(u8(con0), a, b, r.at(BLTCDAT));
        if (!sign) {
            // BLTAMOD is added for a step on both axes, BLTBMOD for one on the main axis alone.
            // SUD makes the main axis horizontal.
            error += u32(s32(s16(r.at(BLTAMOD))));
            if (con1 & SUD)
                move_rows(con1 & SUL);
            else
                move_pixel(con1 & SUL);
        } else {
            error += u32(s32(s16(r.at(BLTBMOD))));
        }
        if (con1 & SUD)
            move_pixel(con1 & AUL);
        else
            move_rows(con1 & AUL);
        // Only bit 15 of the error counts: 0xFFFC plus 6 carries past it, leaving the sign clear
        // for the next pixel.
        sign = error & 0x8000;
        any |= d;
        if (con0 & USED) chip_word_w(write_at, d);
    }
    store_pointer(BLTAPTH, error);
    store_pointer(BLTCPTH, c_pointer);
    store_pointer(BLTDPTH, d_pointer);
    return any;
}

void amiga_blitter_execute(int) {
    CustomRegisters& r = regs();
    // Set first so that the XOR below can clear it when a D word was not zero.
    r.at(DMACON) |= BZERO;
    const u16 any = r.at(BLTCON1) & LINE ? line() : area();
    r.at(DMACON) ^= BBUSY;
    if (any) r.at(DMACON) ^= BZERO;
    amiga_request(BLIT);
}

} // namespace

void amiga_blitter_start() {
    CustomRegisters& r = regs();
    if ((r.at(DMACON) & (DMAEN | BLTEN)) != (DMAEN | BLTEN)) return;
    if (r.at(DMACON) & BBUSY) {
        logerror("This program is playing tricks with the blitter\n");
        return;
    }
    // Cycles for each word: 4 to 8 for an area, by its channels. A line's width of 2 makes its 8
    // into 16 a pixel.
    int cycles = 8;
    if (!(r.at(BLTCON1) & LINE)) {
        cycles = 4;
        if (r.at(BLTCON0) & USEB) cycles += 2;
        if ((r.at(BLTCON0) & (USEC | USED)) == (USEC | USED)) cycles += 2;
    }
    const u16 size = r.at(BLTSIZE);
    const int height = size >> 6 ? size >> 6 : 1024, width = size & 0x3F ? size & 0x3F : 64;
    r.at(DMACON) |= BBUSY;
    timer_set(double(cycles) * width * height / CPU_CLOCK, 0, amiga_blitter_execute);
}

} // namespace amiga
