// The geometry coprocessor: fixed-point transforms, projection, lighting and depth cueing.
#include "base/log.h"
#include "core/message.h"
#include "cpu/mips/processor.h"

#include <algorithm>

namespace mips {
namespace {

// clang-format off
enum DataRegister {
    VXY0, VZ0, VXY1, VZ1, VXY2, VZ2, RGB, OTZ, IR0, IR1, IR2, IR3, SXY0, SXY1, SXY2, SXYP,
    SZ0, SZ1, SZ2, SZ3, RGB0, RGB1, RGB2, RES1, MAC0, MAC1, MAC2, MAC3, IRGB, ORGB, LZCS, LZCR,
};
enum ControlRegister { OFX = 24, OFY, H, DQA, DQB, ZSF3, ZSF4, FLAG };
// clang-format on

// The control registers begin with three groups of eight: a matrix in five, and a vector.
enum Matrix { ROTATION, LIGHT, LIGHT_COLOUR, NO_MATRIX };
enum Bias { TRANSLATION, BACKGROUND, FAR_COLOUR, NO_BIAS };

// The bits of FLAG. Where there is one for each of three components, those of the first are given.
constexpr u32 MAC1_HIGH = 0x40000000, MAC1_LOW = 0x08000000, RED_LIMITED = 0x00200000;
constexpr u32 IR_LIMITED[] = {0x81000000, 0x80800000, 0x00400000};
constexpr u32 DEPTH_LIMITED = 0x80040000, DIVIDE_OVERFLOW = 0x80020000;
constexpr u32 MAC0_HIGH = 0x80010000, MAC0_LOW = 0x80008000;
constexpr u32 SX_LIMITED = 0x80004000, SY_LIMITED = 0x80002000, IR0_LIMITED = 0x00001000;

// The lower limits of IR1 to IR3.
constexpr s32 SIGNED = -0x8000, POSITIVE = 0;

constexpr auto& data = cpu.cp2dr;
constexpr auto& control = cpu.cp2cr;

using Vector = std::array<s64, 3>;

Vector each(auto component) { return {component(0), component(1), component(2)}; }

s64 whole(u32 word) { return static_cast<s32>(word); }
s64 low(u32 word) { return static_cast<s16>(word); }
s64 high(u32 word) { return static_cast<s16>(word >> 16); }
void set_low(u32& word, u16 value) { word = (word & 0xFFFF0000) | value; }

Vector vertex(int n) { return {low(data[VXY0 + 2 * n]), high(data[VXY0 + 2 * n]), low(data[VZ0 + 2 * n])}; }
s64 ir(int i) { return low(data[IR1 + i]); }
s64 mac(int i) { return whole(data[MAC1 + i]); }
s64 colour(u32 word, int i) { return bits(word, 8 * i, 8); }
s64 bias(Bias which, int i) { return which == NO_BIAS ? 0 : whole(control[8 * which + 5 + i]); }

s64 element(Matrix matrix, int row, int column) {
    const int index = 3 * row + column;
    return matrix == NO_MATRIX ? 0 : low(control[8 * matrix + index / 2] >> index % 2 * 16);
}

s32 limit(s64 value, s32 lowest, s32 highest, u32 flags) {
    if (value < lowest || value > highest) control[FLAG] |= flags;
    return std::clamp<s64>(value, lowest, highest);
}

s64 check_overflow(s64 value, u32 too_high = MAC0_HIGH, u32 too_low = MAC0_LOW) {
    if (value > INT32_MAX) control[FLAG] |= too_high;
    if (value < INT32_MIN) control[FLAG] |= too_low;
    return value;
}

/// Into MAC1 to MAC3, and from there into IR1 to IR3.
void set_result(const Vector& sums, int shift, s32 lowest) {
    for (int i = 0; i < 3; ++i) {
        data[MAC1 + i] = check_overflow(sums[i] >> shift, MAC1_HIGH >> i, MAC1_LOW >> i);
        data[IR1 + i] = limit(mac(i), lowest, 0x7FFF, IR_LIMITED[i]);
    }
}

inline Vector transform(Matrix matrix, const Vector& v, Bias offset) {
    return each([&](int row) {
        return (bias(offset, row) << 12) + element(matrix, row, 0) * v[0] + element(matrix, row, 1) * v[1] +
               element(matrix, row, 2) * v[2];
    });
}

// Geometry

void push_screen_point(u32 point) {
    data[SXY0] = data[SXY1];
    data[SXY1] = data[SXY2];
    data[SXY2] = point;
}

s64 perspective_factor() {
    const u32 distance = u16(control[H]), depth = u16(data[SZ3]);
    if (depth <= distance / 2) control[FLAG] |= DIVIDE_OVERFLOW;
    return (distance << 16) / std::max({depth, distance / 2, 1u});
}

/// RTPS looks for overflow before it drops the fraction of a coordinate, RTPT after.
void project(int n, bool checks_fraction) {
    set_result(transform(ROTATION, vertex(n), TRANSLATION), 12, SIGNED);
    for (int z = SZ0; z < SZ3; ++z) set_low(data[z], data[z + 1]);
    set_low(data[SZ3], limit(mac(2), 0, 0xFFFF, DEPTH_LIMITED));

    const s64 factor = perspective_factor();
    const auto coordinate = [&](int axis, u32 flags) -> u32 {
        const s64 position = whole(control[OFX + axis]) + ir(axis) * factor;
        check_overflow(checks_fraction ? position : position >> 16);
        return u16(limit(position >> 16, -0x400, 0x3FF, flags));
    };
    push_screen_point(coordinate(0, SX_LIMITED) | coordinate(1, SY_LIMITED) << 16);
    data[MAC0] = check_overflow(whole(control[DQB]) + low(control[DQA]) * factor);
    data[IR0] = limit(whole(data[MAC0]) >> 12, 0, 0xFFF, IR0_LIMITED);
}

void multiply_vector(u32 command, int shift) {
    const int source = bits(command, 15, 2);
    const Vector sums =
        transform(Matrix(bits(command, 17, 2)), source == 3 ? each(ir) : vertex(source), Bias(bits(command, 13, 2)));
    set_result(sums, shift, bit(command, 10) ? POSITIVE : SIGNED);
}

/// Of IR and the vector of the whole words that hold R11, R22 and R33, taken as signed 32-bit values: R12 and R23,
/// in the high halves of the first two, weigh in at 65536 times theirs.
s64 outer_product(int i) {
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    return whole(control[2 * j]) * ir(k) - whole(control[2 * k]) * ir(j);
}

void find_winding() {
    const auto cross = [](u32 a, u32 b) { return low(a) * high(b) - low(b) * high(a); };
    data[MAC0] =
        check_overflow(cross(data[SXY0], data[SXY1]) + cross(data[SXY1], data[SXY2]) + cross(data[SXY2], data[SXY0]));
}

void average_depths(DataRegister first, ControlRegister scale) {
    s64 sum = 0;
    for (int z = first; z <= SZ3; ++z) sum += u16(data[z]);
    data[MAC0] = check_overflow(low(control[scale]) * sum);
    set_low(data[OTZ], limit(whole(data[MAC0]) >> 12, 0, 0xFFFF, DEPTH_LIMITED));
}

// Colours

/// Every colour command but INTPL takes the colour from MAC shifted right by 4; INTPL takes MAC as it stands.
void output_colour(const Vector& sums, int shift, s32 lowest, int colour_shift = 4) {
    set_result(sums, shift, lowest);
    data[RGB0] = data[RGB1];
    data[RGB1] = data[RGB2];
    data[RGB2] = data[RGB] & 0xFF000000;
    for (int i = 0; i < 3; ++i) data[RGB2] |= limit(mac(i) >> colour_shift, 0, 0xFF, RED_LIMITED >> i) << 8 * i;
}

/// Moves a component with twelve more bits of fraction towards the far colour, by IR0.
s64 fade(int i, s64 component, u32 flags = IR_LIMITED[0]) {
    return component + low(data[IR0]) * limit(bias(FAR_COLOUR, i) - (component >> 12), SIGNED, 0x7FFF, flags);
}

void depth_cue(u32 source) {
    output_colour(each([=](int i) { return fade(i, colour(source, i) << 16); }), 12, SIGNED);
}

enum class Shading { plain, tinted, tinted_and_faded };

/// From the lights' strengths in IR to a colour.
void shade(Shading shading) {
    const Vector light = transform(LIGHT_COLOUR, each(ir), BACKGROUND);
    if (shading == Shading::plain) return output_colour(light, 12, POSITIVE);
    set_result(light, 12, POSITIVE);
    const auto tint = [=](int i) {
        const s64 tinted = (colour(data[RGB], i) << 4) * ir(i);
        return shading == Shading::tinted ? tinted : fade(i, tinted, IR_LIMITED[i]);
    };
    output_colour(each(tint), 12, POSITIVE);
}

void light_normals(int count, Shading shading) {
    for (int n = 0; n < count; ++n) {
        set_result(transform(LIGHT, vertex(n), NO_BIAS), 12, POSITIVE);
        shade(shading);
    }
}

// clang-format off
enum Command : u32 {
    RTPS = 0x0180001, RTPT = 0x0280030, DPCS = 0x0780010, INTPL = 0x0980011, NCS = 0x0C8041E, NCT = 0x0D80420,
    NCDS = 0x0E80413, DPCT = 0x0F8002A, NCDT = 0x0F80416, NCCS = 0x108041B, NCCT = 0x118043F, CC = 0x138041C,
    NCLIP = 0x1400006, AVSZ3 = 0x158002D, AVSZ4 = 0x168002E,
    // These have options in bits 11 to 19.
    MVMVA = 0x0400012, MVMVA_POSITIVE = 0x0400412, SQR = 0x0A00428, OP = 0x170000C, GPF = 0x190003D, GPL = 0x1A0003E,
};

bool run_command(u32 command) {
    switch (command) {
    case RTPS: project(0, true); return true;
    case RTPT: for (int n = 0; n < 3; ++n) project(n, false); return true;
    case DPCS: depth_cue(data[RGB]); return true;
    case DPCT: for (int n = 0; n < 3; ++n) depth_cue(data[RGB0]); return true;
    case INTPL: output_colour(each([](int i) { return fade(i, ir(i) << 12); }), 12, SIGNED, 0); return true;
    case NCS: light_normals(1, Shading::plain); return true;
    case NCT: light_normals(3, Shading::plain); return true;
    case NCCS: light_normals(1, Shading::tinted); return true;
    case NCCT: light_normals(3, Shading::tinted); return true;
    case NCDS: light_normals(1, Shading::tinted_and_faded); return true;
    case NCDT: light_normals(3, Shading::tinted_and_faded); return true;
    case CC: shade(Shading::tinted); return true;
    case NCLIP: find_winding(); return true;
    case AVSZ3: average_depths(SZ1, ZSF3); return true;
    case AVSZ4: average_depths(SZ0, ZSF4); return true;
    }

    const int shift = bit(command, 19) ? 12 : 0;
    const auto scaled = [](int i) { return low(data[IR0]) * ir(i); };
    switch (command & ~0xFF800) {
    case MVMVA: case MVMVA_POSITIVE: multiply_vector(command, shift); return true;
    case SQR: set_result(each([](int i) { return ir(i) * ir(i); }), shift, POSITIVE); return true;
    case OP: set_result(each(outer_product), shift, SIGNED); return true;
    case GPF: output_colour(each(scaled), shift, SIGNED); return true;
    // GPL scales the MAC it adds to by 4096 whether or not it shifts the sum back.
    case GPL: output_colour(each([&](int i) { return (mac(i) << 12) + scaled(i); }), shift, SIGNED); return true;
    default: return false;
    }
}
// clang-format on

} // namespace

u32 gte_read_data(u32 number) {
    u32& word = data[number];
    // clang-format off
    switch (number) {
    case VZ0: case VZ1: case VZ2: case IR0: case IR1: case IR2: case IR3: return word = low(word);
    case SZ1: case SZ2: case SZ3: return word = u16(word);
    case ORGB: return word = bits(data[IR1], 7, 5) | bits(data[IR2], 7, 5) << 5 | bits(data[IR3], 7, 5) << 10;
    default: return word;
    }
    // clang-format on
}

void gte_write_data(u32 number, u32 value) {
    data[number] = value;
    if (number == SXYP) push_screen_point(value);
    if (number == LZCS) data[LZCR] = std::countl_zero(bit(value, 31) ? ~value : value);
    // Each component times 16, where ORGB divides by 128: a colour written here reads back an eighth as bright.
    if (number == IRGB)
        for (int i = 0; i < 3; ++i) data[IR1 + i] = bits(value, 5 * i, 5) << 4;
}

void gte_command(u32 command) {
    const u32 old_flags = std::exchange(control[FLAG], 0);
    if (run_command(command)) return;
    control[FLAG] = old_flags;
    usrintf_showmessage_secs(1, "unknown GTE op %08x", command);
    logerror("%08x: unknown GTE op %08x\n", cpu.pc, command);
    mips_stop();
}

} // namespace mips
