// The sector encoding of the 3.5-inch disks. Bytes go in threes, each of a group masked by the running sum of
// another; the first checksum turns one bit to the left before each group.
#include "media/formats/sony_gcr.h"

namespace {

// Turns a 524-byte record into six-bit values and back, both directions stepping the same sums in
// the same order: rotate, add_a, add_b, add_c. Each add takes in the plain byte and the carry that
// the step before left in bit 8 of another sum, so a changed order would spoil later masks.
// Decoding can follow because each mask depends only on bytes already recovered.
struct Sums {
    unsigned c1 = 0, c2 = 0, c3 = 0;

    // The bit shifted out comes back as bit 0 and also stays in bit 8, as the carry for add_a:
    // 0x81 becomes 0x103.
    void rotate() {
        c1 = (c1 & 0xFF) << 1;
        if (c1 & 0x100) ++c1;
    }
    void add_a(u8 a) {
        c3 += a;
        if (c1 & 0x100) {
            ++c3;
            c1 &= 0xFF;
        }
    }
    void add_b(u8 b) {
        c2 += b;
        if (c3 > 0xFF) {
            ++c2;
            c3 &= 0xFF;
        }
    }
    void add_c(u8 c) {
        c1 += c;
        if (c2 > 0xFF) {
            ++c1;
            c2 &= 0xFF;
        }
    }
};

} // namespace

SonyNibbles sony_nibblize(const SonyRecord& record) {
    std::array<u8, SONY_GROUPS> b1{}, b2{}, b3{};
    Sums sums;
    std::size_t i = 0;
    for (int j = 0; j < SONY_GROUPS; ++j) {
        sums.rotate();
        const u8 a = record[i++];
        sums.add_a(a);
        b1[j] = u8(a ^ sums.c1);
        const u8 b = record[i++];
        sums.add_b(b);
        b2[j] = u8(b ^ sums.c3);
        // 524 bytes make 174 groups of three and a last one of two, hence 174 * 4 + 3 = 699
        // values.
        if (i == record.size()) break;
        const u8 c = record[i++];
        sums.add_c(c);
        b3[j] = u8(c ^ sums.c2);
    }
    b3[SONY_GROUPS - 1] = 0;

    SonyNibbles out;
    std::size_t n = 0;
    for (int j = 0; j < SONY_GROUPS; ++j) {
        // The top two bits of the three bytes go to bits 5-4, 3-2 and 1-0: 0xC5, 0x41 and 0x80
        // give 0x36.
        out.values[n++] = u8((b1[j] & 0xC0) >> 2 | (b2[j] & 0xC0) >> 4 | b3[j] >> 6);
        out.values[n++] = b1[j] & 0x3F;
        out.values[n++] = b2[j] & 0x3F;
        if (j != SONY_GROUPS - 1) out.values[n++] = b3[j] & 0x3F;
    }
    const unsigned c4 = (sums.c1 & 0xC0) >> 6 | (sums.c2 & 0xC0) >> 4 | (sums.c3 & 0xC0) >> 2;
    out.checksum = {u8(c4), u8(sums.c3 & 0x3F), u8(sums.c2 & 0x3F), u8(sums.c1 & 0x3F)};
    return out;
}

SonyRecord sony_denibblize(const std::array<u8, SONY_VALUES>& values) {
    SonyRecord record{};
    Sums sums;
    std::size_t n = 0, i = 0;
    for (int j = 0; j < SONY_GROUPS; ++j) {
        const u8 high = values[n++];
        const u8 b1 = u8((high << 2 & 0xC0) | (values[n++] & 0x3F));
        const u8 b2 = u8((high << 4 & 0xC0) | (values[n++] & 0x3F));
        sums.rotate();
        // Bit 8 of the sum may still be set here; the cast drops it, so the mask equals the
        // encoder's.
        const u8 a = u8(b1 ^ sums.c1);
        sums.add_a(a);
        record[i++] = a;
        const u8 b = u8(b2 ^ sums.c3);
        sums.add_b(b);
        record[i++] = b;
        if (j == SONY_GROUPS - 1) break;
        const u8 b3 = u8((high << 6 & 0xC0) | (values[n++] & 0x3F));
        const u8 c = u8(b3 ^ sums.c2);
        sums.add_c(c);
        record[i++] = c;
    }
    return record;
}
