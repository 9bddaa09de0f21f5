// Tom's object processor: each line it walks the object list, draws the bitmaps that the line crosses into a line
// buffer, and writes their advanced state back into the list, as the hardware does.
#include "base/log.h"
#include "systems/jaguar/jaguar.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace jaguar {
namespace {

// Builds one screen line at a time: jaguar_process_object_list fills the shown part with the
// background, then follows the list, where each handler returns the address of the next object.
// Pixels reach the buffer through Line::put, which clips and optionally blends them. A drawn
// bitmap has its data address and remaining height updated in guest memory, so the lines of a
// frame must be processed once each, from top to bottom. The blend tables must be filled by
// jaguar_init_blend_tables before the first line.
constexpr int MAX_OBJECTS_PER_LINE = 100;
constexpr Offset CLUT = 0xF00400;
constexpr int OLP_LOW = 0x20, OLP_HIGH = 0x22, VDB = 0x42, BG = 0x58;

enum ObjectType { BITMAP, SCALED, GPU_OBJECT, BRANCH, STOP };

struct BlendTables {
    std::vector<u8> y, cc;
} blend;

// Both tables are indexed by the old byte, d, above the new byte, s; cc serves the high halves and
// y the low ones. With d = 0x8840 and s = 0x1F10, cc[0x881F] is 0x97 (8 + 1 and 8 - 1) and
// y[0x4010] is 0x50, which makes 0x9750.
u16 blended(u16 d, u16 s) { return u16(blend.cc[(d & 0xFF00) | s >> 8] << 8 | blend.y[(d & 0xFF) << 8 | (s & 0xFF)]); }

/// A bitmap object's two first phrases, taken apart.
struct Bitmap {
    // The raw words are kept beside the decoded fields so that the write-back can add to one field
    // and leave its neighbours as they were.
    u32 upper, lower;   // the first phrase
    u32 upper2, lower2; // the second
    int ypos, height, depth, pitch, dwidth, iwidth, index, xpos, first_pixel;
    bool reflect, blend_in, transparent;
    Offset link, data;

    static Bitmap read(const BigEndian& object) {
        Bitmap b;
        b.upper = object.word(0), b.lower = object.word(4), b.upper2 = object.word(8), b.lower2 = object.word(12);
        b.ypos = b.lower >> 3 & 0x7FF;
        b.height = b.lower >> 14 & 0x3FF;
        // Links and data addresses are stored in phrases of 8 bytes, hence the multiplication by
        // 8. The link's low 8 bits come from the lower word and its high 11 bits from the upper.
        b.link = ((b.lower >> 24) | (b.upper & 0x7FF) << 8) * 8;
        b.data = (b.upper >> 11) * 8;
        // A signed 12-bit number: 0xFFF is -1 and 0x800 is -2048, so an object can begin left of
        // the screen.
        b.xpos = int(b.lower2 & 0xFFF) - (b.lower2 & 0x800 ? 0x1000 : 0);
        b.depth = b.lower2 >> 12 & 7;
        b.pitch = b.lower2 >> 15 & 7;
        b.dwidth = b.lower2 >> 18 & 0x3FF;
        b.iwidth = (b.lower2 >> 28) | (b.upper2 & 0x3F) << 4;
        b.index = b.upper2 >> 6 & 0x7F;
        b.reflect = bit(b.upper2, 13), b.blend_in = bit(b.upper2, 14), b.transparent = bit(b.upper2, 15);
        b.first_pixel = (b.upper2 >> 17 & 0x1F) >> std::min(b.depth, 5);
        return b;
    }
    // The width is in phrases of 64 bits: at depth 4, 16 bits a pixel, 80 phrases hold 320 pixels.
    // Depth 7 gives 0 because the shift would leave no whole pixel in a phrase.
    int pixel_count() const { return depth <= 6 ? iwidth * (64 >> depth) : 0; }
    int direction() const { return reflect ? -1 : 1; }
    // Skipped pixels still take up their places, so pixel i lands at xpos + i, or at xpos - i when
    // reflected.
    int start() const { return xpos + first_pixel * direction(); }
};

struct Line {
    std::span<u16, LINE_BUFFER> buffer;
    BigEndian clut;

    // The mask wraps a base plus pixel sum within the 256 colours.
    u16 color(u32 index) const { return clut.half(2 * (index & 0xFF)); }

    void put(int position, u16 value, bool blend_in) const {
        // As an unsigned number a negative position is huge, so one comparison clips both ends.
        if (unsigned(position) >= LINE_BUFFER) return;
        u16& entry = buffer[position];
        entry = blend_in ? blended(entry, value) : value;
    }
};

/// Pixel i of a line of 4, 8 or 16 bits a pixel, most significant first.
template <int depth> u32 packed_pixel(const BigEndian& data, int i) {
    if constexpr (depth == 2) return data.byte(i / 2) >> (i & 1 ? 0 : 4) & 15;
    if constexpr (depth == 3) return data.byte(i);
    return data.half(2 * i);
}

template <int depth, bool reflect, bool blend_in, bool transparent>
void draw_packed(const Line& line, const BigEndian& data, int first, int count, int position, int base) {
    constexpr int dx = reflect ? -1 : 1;
    for (int i = first; i < count; ++i, position += dx) {
        const u32 pixel = packed_pixel<depth>(data, i);
        // Transparency tests the raw pixel, before the palette base is added, and the position
        // still moves on past a skipped pixel.
        if (transparent && pixel == 0) continue;
        line.put(position, depth == 4 ? u16(pixel) : line.color(base + pixel), blend_in);
    }
}

using Renderer = void (*)(const Line&, const BigEndian&, int first, int count, int position, int base);

/// The eight forms of each depth, by reflect + 2 x read-modify-write + 4 x transparent.
template <int depth> constexpr auto renderers = []<int... forms>(std::integer_sequence<int, forms...>) {
    return std::array<Renderer, 8>{&draw_packed<depth, bool(forms & 1), bool(forms & 2), bool(forms & 4)>...};
}
(std::make_integer_sequence<int, 8>());

// The weights must match the bits that `renderers` unpacks: a reflected, transparent bitmap is
// form 5, draw_packed<depth, true, false, true>.
int form_of(const Bitmap& b) { return b.reflect + 2 * b.blend_in + 4 * b.transparent; }

/// 1 and 2 bits a pixel, whose phrases lie `pitch` phrases apart.
void draw_narrow(const Line& line, const BigEndian& data, const Bitmap& b) {
    const int bits = 1 << b.depth, per_phrase = 64 / bits;
    // The base is rounded down to a whole group of colours: at 2 bits a pixel, index 5 gives (5 >>
    // 1) * 4 = 8.
    const int base = b.depth == 0 ? b.index * 2 : (b.index >> 1) * 4;
    int position = b.start();
    for (int i = b.first_pixel; i < b.pixel_count(); ++i, position += b.direction()) {
        // At 2 bits a pixel a phrase holds 32 pixels, so pixel 37 is in phrase 1 at bit 10 from
        // the top; it is read from the phrase's first word and shifted down by 32 - 2 - 10 = 20.
        const u32 phrase = u32(i / per_phrase) * b.pitch * 8;
        const int within = i % per_phrase * bits; // from the top of the phrase
        const u32 word = data.word(phrase + (within < 32 ? 0 : 4));
        const u32 pixel = word >> (32 - bits - within % 32) & ((1u << bits) - 1);
        if (b.transparent && pixel == 0) continue;
        line.put(position, line.color(base + pixel), b.blend_in);
    }
}

Offset process_bitmap(const Line& line, const BigEndian& object, int vc) {
    const Bitmap b = Bitmap::read(object);
    const BigEndian data = jaguar_memory_pointer(b.data);
    // No bottom edge is tested: the height counts down as lines are drawn, and at 0 the object is
    // finished. An object that is skipped is not written back.
    if (vc < b.ypos || b.height == 0 || !data) return b.link;
    if (b.depth >= 2 && b.depth <= 4 && b.pitch != 1) logerror("Unhandled pitch = %d\n", b.pitch);
    switch (b.depth) {
    case 0:
    case 1: draw_narrow(line, data, b); break;
    case 2: renderers<2>[form_of(b)](line, data, b.first_pixel, b.pixel_count(), b.start(), (b.index >> 3) * 16); break;
    case 3: renderers<3>[form_of(b)](line, data, b.first_pixel, b.pixel_count(), b.start(), 0); break;
    case 4: renderers<4>[form_of(b)](line, data, b.first_pixel, b.pixel_count(), b.start(), 0); break;
    default: std::fprintf(stderr, "Unhandled bitmap source depth = %d\n", b.depth);
    }
    // The data address starts at bit 11 and counts phrases, so this moves on by one source line.
    // The height starts at bit 14; the check above has ruled out 0, so the subtraction cannot
    // borrow from the link bits above it.
    object.set_word(0, b.upper + (u32(b.dwidth) << 11));
    object.set_word(4, b.lower - (1u << 14));
    return b.link;
}

Offset process_scaled_bitmap(const Line& line, const BigEndian& object, int vc) {
    const Bitmap b = Bitmap::read(object);
    const u32 lower3 = object.word(20);
    // The scales and the remainder count in 32nds: 32 is full size and 64 is double.
    const int hscale = lower3 & 0xFF, vscale = lower3 >> 8 & 0xFF, remainder = lower3 >> 16 & 0xFF;
    const BigEndian data = jaguar_memory_pointer(b.data);
    if (vc < b.ypos || (b.height == 0 && remainder == 0) || !data) return b.link;
    if (b.pitch != 1) logerror("Unhandled pitch = %d\n", b.pitch);
    if (b.blend_in) {
        std::puts("Unhandled blend mode in scaled bitmap case");
        logerror("Unhandled blend mode in scaled bitmap case\n");
    }

    // A scale of 0 must not enter the loop, since acc would never rise above 0 and the inner do
    // loop would not end.
    if (hscale != 0) {
        if (b.depth >= 2 && b.depth <= 4) {
            const int base = b.depth == 2 ? (b.index >> 3) * 16 : 0;
            // acc is the width still owed, in 32nds of a screen pixel. With hscale 64 each pixel
            // is put twice (64, 32, 0). With 16, one put leaves -16, and two steps of the source
            // bring acc back to 16, so every second pixel is dropped.
            int acc = hscale, i = b.first_pixel, position = b.start();
            while (i < b.pixel_count()) {
                const u32 pixel = b.depth == 2   ? packed_pixel<2>(data, i)
                                  : b.depth == 3 ? packed_pixel<3>(data, i)
                                                 : packed_pixel<4>(data, i);
                for (; acc > 0; acc -= 32, position += b.direction())
                    if (pixel != 0 || !b.transparent)
                        line.put(position, b.depth == 4 ? u16(pixel) : line.color(base + pixel), false);
                do {
                    ++i;
                    acc += hscale;
                } while (acc <= 0);
            }
        } else {
            std::fprintf(stderr, "Unhandled scaled bitmap source depth = %d\n", b.depth);
        }
    }

    // One screen line uses up 32, and source lines are consumed until the remainder is positive
    // again. With vscale 16 and remainder 16, r goes -16, 0, 16 and two lines are consumed; with
    // vscale 64 and remainder 64, r is 32 and the same line is shown again.
    int r = remainder - 32, lines = 0;
    while (r <= 0 && vscale != 0) {
        r += vscale;
        ++lines;
    }
    // When fewer lines are left than the step asks for, only those are taken, and the zero
    // remainder together with height 0 ends the object.
    if (lines > b.height) lines = b.height, r = 0;
    object.set_word(0, b.upper + (u32(lines * b.dwidth) << 11));
    object.set_word(4, b.lower - (u32(lines) << 14));
    object.set_word(20, (lower3 & ~0xFF0000u) | u32(r & 0xFF) << 16);
    return b.link;
}

/// Where the walk goes on from a branch: its link when taken, else the phrase after it.
Offset process_branch(Offset address, const BigEndian& object, int vc) {
    const u32 upper = object.word(0), lower = object.word(4);
    const int y = lower >> 3 & 0x7FF;
    const Offset link = ((lower >> 24) | (upper & 0x7FF) << 8) * 8;
    bool taken = false;
    switch (lower >> 14 & 7) {
    // A y of 0x7FF makes this an unconditional jump.
    case 0: taken = vc == y || y == 0x7FF; break;
    case 1: taken = y > vc; break;
    case 2: taken = y < vc; break;
    case 3: std::fputs("Unhandled branch!\n", stderr); return 0;
    case 4: taken = vc & 1; break;
    default: std::fputs("Invalid branch!\n", stderr); return 0;
    }
    return taken ? link : address + 8;
}

} // namespace

bool jaguar_init_blend_tables() {
    blend.y.resize(65536);
    blend.cc.resize(65536);
    // Reads 4 bits as a signed number: 7 stays 7, and 15 becomes -1.
    const auto signed_nibble = [](int n) { return n & 8 ? n - 16 : n; };
    for (int index = 0; index < 65536; ++index) {
        const int d = index >> 8, s = index & 0xFF;
        // The source is a signed change that saturates: 0xF0 with 0x20 gives 255, and 0x08 with
        // 0xF0 (-16) gives 0.
        blend.y[index] = u8(std::clamp(d + s8(s), 0, 255));
        const int high = std::clamp((d >> 4) + signed_nibble(s >> 4), 0, 15);
        const int low = std::clamp((d & 15) + signed_nibble(s & 15), 0, 15);
        blend.cc[index] = u8(high << 4 | low);
    }
    return true;
}

void jaguar_process_object_list(int y, std::span<u16, LINE_BUFFER> buffer) {
    std::fill_n(buffer.begin(), LINE_SHOWN, tom_register(BG));
    const Line line = {buffer, jaguar_memory_pointer(CLUT)};
    const int vc = 2 * y + tom_register(VDB);
    Offset address = u32(tom_register(OLP_HIGH)) << 16 | tom_register(OLP_LOW);
    // The cap ends the walk when a list links back to itself.
    for (int objects = 0; objects < MAX_OBJECTS_PER_LINE; ++objects) {
        const BigEndian object = jaguar_memory_pointer(address);
        if (!object) return;
        const u32 lower = object.word(4);
        switch (lower & 7) {
        case BITMAP: address = process_bitmap(line, object, vc); break;
        case SCALED: address = process_scaled_bitmap(line, object, vc); break;
        case BRANCH: address = process_branch(address, object, vc); break;
        case STOP:
            // A stop object with bit 3 set also interrupts the main processor.
            if (lower & 8) tom_raise(0x04);
            return;
        default: std::fprintf(stderr, "%08X %08X\n", object.word(0), lower); return;
        }
    }
}

} // namespace jaguar
