// The math box's rotation products, division, bisection and vector length.
#include "video/mathbox.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "base/bits.h"
#include "base/log.h"

namespace {

/// The registers that a guest can load, read or observe. All arithmetic on them wraps around at 16 bits.
enum Register {
    COSINE,
    SINE,
    ORIGIN_X,
    ORIGIN_Y,
    POINT_X,
    POINT_Y,
    STEPS,
    PRODUCT_X, ///< also the divisor, and the far point of a bisection
    PRODUCT_Y,
    PRODUCT_Y_LOW,
    DIVIDEND_LOW,
    DIVIDEND_HIGH, ///< also the limit of a bisection
    STOP = 15,     ///< while negative, a product does not lead on to the next step
};

// Commands share these registers, so what one leaves behind is input to the next; the guest sees
// only `result`, a byte at a time.
struct MathBox {
    std::array<s16, 16> reg{};
    s16 result = 0;
} box;

auto& reg = box.reg;

// Replaces one byte and keeps the other: a low 0x56 written over 0x1234 gives 0x1256, and the
// whole word becomes the result.
void load_low(Register which, u8 data) { box.result = reg[which] = s16(make_word(high_byte(reg[which]), data)); }
void load_high(Register which, u8 data) { box.result = reg[which] = s16(make_word(data, low_byte(reg[which]))); }

/// The adder drops the lowest bit of each product.
u32 sum_of_products(s32 first, s32 second) { return (u32(first) & ~1u) + (u32(second) & ~1u); }

// Shift-and-subtract division of high:low by PRODUCT_X; the sign is worked out first and applied
// last. With high 3, low 0, divisor 2 and STEPS 4, the five steps bring in 1, 1, 0, 0, 0, which is
// 24, or 3 * 2^4 / 2. A zero divisor does not trap, since there is no host division.
void divide(s16 high, s16 low) {
    const bool negative = (reg[PRODUCT_X] ^ high) < 0;
    const int divisor = std::abs(reg[PRODUCT_X]);
    u16 quotient = high < 0 ? -low : low;
    u16 remainder = high;
    if (high < 0) remainder = low > 0 ? -high : ~high;

    // Runs STEPS + 1 times, and once for a negative STEPS. The low word leaves `quotient` at the
    // top as the quotient bits enter at the bottom, so after fewer than 16 steps the rest of it
    // still stands above them.
    for (int steps = std::max<int>(reg[STEPS], 0); steps >= 0; --steps) {
        const bool carry = bit(quotient, 15);
        const bool fits = s16(remainder - divisor) >= 0;
        quotient = quotient << 1 | fits;
        remainder = u16(remainder - (fits ? divisor : 0)) << 1 | carry;
    }
    reg[STOP] = -1;
    box.result = s16(negative ? -quotient : quotient);
}

// The result is first the sum without the origin; if STOP lets it go on, the quotient of the moved
// y and PRODUCT_X replaces it.
void second_product() {
    const u32 sum = sum_of_products(reg[SINE] * reg[POINT_X], reg[COSINE] * reg[POINT_Y]);
    box.result = reg[PRODUCT_Y] = s16(sum >> 16);
    reg[PRODUCT_Y_LOW] = s16(sum);
    if (reg[STOP] < 0) return;
    reg[PRODUCT_Y] += reg[ORIGIN_Y];
    reg[PRODUCT_Y_LOW] &= ~0xFF;
    divide(reg[PRODUCT_Y], reg[PRODUCT_Y_LOW]);
}

// Keeps the upper word of the sum: 0x4000 * 4 is 0x10000, which gives 1. While STOP is not
// negative, this one call leads through both products to the division.
void first_product() {
    const u32 sum = sum_of_products(reg[COSINE] * reg[POINT_X], -reg[SINE] * reg[POINT_Y]);
    box.result = reg[PRODUCT_X] = s16(sum >> 16);
    if (reg[STOP] < 0) return;
    reg[PRODUCT_X] += reg[ORIGIN_X];
    second_product();
}

// Halves the segment from POINT to PRODUCT, keeping the half that crosses the edge of the region
// tested below. With y 0, x from 0 to 16, a limit of 3 and STEPS 2, the midpoints 8, 4 and 2 leave
// x from 2 to 4.
void bisect() {
    for (int steps = std::max<int>(reg[STEPS], 0); steps >= 0; --steps) {
        const s16 x = s16((reg[POINT_X] + reg[PRODUCT_X]) >> 1);
        const s16 y = s16((reg[POINT_Y] + reg[PRODUCT_Y]) >> 1);
        const bool move_far_point = x > reg[DIVIDEND_HIGH] && x > y && x + y >= 0;
        reg[move_far_point ? PRODUCT_X : POINT_X] = x;
        reg[move_far_point ? PRODUCT_Y : POINT_Y] = y;
        reg[STOP] = y;
    }
    // A bisection or division that follows without a new STEPS makes a single step.
    reg[STEPS] = -1;
    box.result = reg[PRODUCT_Y];
}

/// The longer side plus three eighths of the shorter.
void vector_length() {
    const auto [shorter, longer] = std::minmax(reg[ORIGIN_X], reg[ORIGIN_Y]);
    // Approximates the square root of the summed squares: sides 30 and 40 give 40 + 7 + 3 = 50.
    box.result = s16(longer + (shorter >> 2) + (shorter >> 3));
}

} // namespace

void mb_start() { box = {}; }

void mb_go_w(Offset offset, u8 data) {
    switch (offset) {
    case 0x00: return load_low(COSINE, data);
    case 0x01: return load_high(COSINE, data);
    case 0x02: return load_low(SINE, data);
    case 0x03: return load_high(SINE, data);
    case 0x04: return load_low(ORIGIN_X, data);
    case 0x05: return load_high(ORIGIN_X, data);
    case 0x06: return load_low(ORIGIN_Y, data);
    case 0x07: return load_high(ORIGIN_Y, data);
    case 0x08: return load_low(POINT_X, data);
    case 0x09: return load_high(POINT_X, data);
    case 0x0A: return load_low(POINT_Y, data);
    case 0x0D: return load_low(DIVIDEND_LOW, data);
    case 0x0E: return load_high(DIVIDEND_LOW, data);
    case 0x0F: return load_low(DIVIDEND_HIGH, data);
    case 0x10: return load_high(DIVIDEND_HIGH, data);
    case 0x15: return load_low(PRODUCT_X, data);
    case 0x16: return load_high(PRODUCT_X, data);
    case 0x1A: return load_low(PRODUCT_Y, data);
    case 0x1B: return load_high(PRODUCT_Y, data);
    case 0x0C: box.result = reg[STEPS] = data; return;
    case 0x17: box.result = reg[PRODUCT_X]; return;
    case 0x18: box.result = reg[PRODUCT_Y_LOW]; return;
    case 0x19: box.result = reg[PRODUCT_Y]; return;

    case 0x0B:
        load_high(POINT_Y, data);
        // The differences overwrite the point, so a repeat needs it loaded again. STOP ends the
        // command after the x product; 0x12 then gives y.
        reg[POINT_X] -= reg[ORIGIN_X];
        reg[POINT_Y] -= reg[ORIGIN_Y];
        reg[STOP] = -1;
        return first_product();
    case 0x11:
        load_high(POINT_Y, data);
        reg[STOP] = 0;
        return first_product();
    case 0x12: return second_product();
    case 0x13: return divide(reg[PRODUCT_Y], reg[PRODUCT_Y_LOW]);
    case 0x14: return divide(reg[DIVIDEND_HIGH], reg[DIVIDEND_LOW]);
    case 0x1C: load_high(POINT_Y, data); return bisect();
    case 0x1D:
        load_high(ORIGIN_Y, data);
        // COSINE and SINE serve as the second point here. The distances replace the origin, where
        // vector_length looks for them.
        reg[ORIGIN_X] = s16(std::abs(s16(reg[ORIGIN_X] - reg[COSINE])));
        reg[ORIGIN_Y] = s16(std::abs(s16(reg[ORIGIN_Y] - reg[SINE])));
        return vector_length();
    case 0x1E: return vector_length();
    case 0x1F: return logerror("math box function 0x1f\n");
    default: return;
    }
}

u8 mb_status_r(Offset) { return 0; }
u8 mb_lo_r(Offset) { return low_byte(box.result); }
u8 mb_hi_r(Offset) { return high_byte(box.result); }
