// Graphics decoding, and element drawing against a model that takes one pixel at a time.
#include <gmock/gmock.h>

#include <climits>

#include "core/frame_timing.h"
#include "support/scratch.h"
#include "video/palette_bench.h"

using enum TransparencyMode;
using testing::ElementsAre;

namespace {

// Copies out the first count bytes of an element, one byte per pixel, so it suits decoded sets. In
// a packed set a byte holds two pixels, and this would return the pairs unseparated.
std::vector<u8> first_pixels(const GfxSet& set, u32 element, int count) {
    return {set.pixels(element), set.pixels(element) + count};
}

// With a region of 4 bytes, half of its 32 bits is 16, and at 8 bits an element that makes 2
// elements. The same half puts the first plane 16 bits in, so element 0 takes its upper bits from
// byte 2 and its lower ones from byte 0.
constexpr GfxDecodeLayout TWO_HALVES = {
    .width = 4,
    .height = 2,
    .element_count = region_fraction(1, 2),
    .planes = 2,
    .plane_offsets = {region_fraction(1, 2), 0},
    .x_offsets = gfx_steps(1),
    .y_offsets = gfx_steps(4),
    .element_increment = 8,
};

TEST(Decoding, CombinesPlanesFromSharesOfTheRegion) {
    std::vector<u8> region = {0b0101'1000, 0x00, 0b0011'0001, 0x00};
    const std::array<Pen, 12> colors{};
    GfxSet set =
        decode_gfx_entry({.layout = &TWO_HALVES, .colortable_start = 4, .color_code_count = 2}, region, colors);
    ASSERT_EQ(set.element_count, 2u);
    // Row 0 pairs the upper bits 0011 with the lower bits 0101, giving 0, 1, 2, 3. Row 1 pairs
    // 0001 with 1000, giving 1, 0, 0, 2.
    EXPECT_THAT(first_pixels(set, 0, 8), ElementsAre(0, 1, 2, 3, 1, 0, 0, 2));
    // Bit n is set when pixel value n occurs in the element. Element 0 has the values 0 to 3, and
    // element 1 is blank, which still counts as using value 0.
    EXPECT_THAT(set.pens_used, ElementsAre(0b1111, 0b0001));
    // The set points into the colour array given to it, so that array has to outlive the set.
    EXPECT_EQ(set.colortable.data(), &colors[4]);

    // The upper plane now lies past the end of the data.
    const GfxDecodeLayout layout = resolve_region_fractions(TWO_HALVES, region.size());
    region[0] = 0xFF;
    decodechar(set, 0, std::span(region).first(2), layout);
    // The set has elements 0 and 1, so decoding element 2 must change nothing. The unchanged size
    // and second entry of pens_used below confirm it.
    decodechar(set, 2, region, layout);
    EXPECT_THAT(first_pixels(set, 0, 8), testing::Each(1));
    EXPECT_THAT(set.pens_used, ElementsAre(0b0010, 0b0001));
}

TEST(Decoding, RawSetsBorrowTheElementsThatFit) {
    const std::vector<u8> data = {0xEE, 0x21, 0x11, 0x00, 0x0F, 0x33};
    // In a raw layout the first x offset is where the elements start, the first y offset is the
    // distance between rows, and the last number is the distance between elements, in bits.
    // Element 0 is thus bytes 1 and 2, and element 1 bytes 3 and 4. Element 2 would need byte 6,
    // past the end, so 2 of the 100 remain.
    const GfxSet set = decodegfx(data, {2, 2, 100, 4, {GFX_RAW}, {8}, {8}, 16});
    EXPECT_TRUE(set.packed);
    EXPECT_EQ(set.pixels(0), &data[1]);
    // The low nibble is the left pixel. Bytes 0x21 and 0x11 hold the values 1, 2, 1, 1, hence bits
    // 1 and 2; bytes 0x00 and 0x0F hold 0 and 15, hence bits 0 and 15.
    EXPECT_THAT(set.pens_used, ElementsAre(0x0006, 0x8001));
    // A start of 800 bits is byte 100, far past the six bytes of data, so no element fits. The
    // next check has a width of 300, which is refused in the same quiet way.
    EXPECT_EQ(decodegfx(data, {2, 2, 100, 4, {GFX_RAW}, {800}, {8}, 16}).element_count, 0u);
    EXPECT_EQ(decodegfx(data, {300, 2, 1, 4}).element_count, 0u);
}

constexpr GfxDecodeLayout TWO_PLANE_TILES = {
    .width = 8,
    .height = 8,
    .element_count = 4,
    .planes = 2,
    .plane_offsets = {64, 0},
    .x_offsets = gfx_steps(1),
    .y_offsets = gfx_steps(8),
    .element_increment = 128,
};

TEST(Decoding, RowsOfWholeBytesGiveEightPixelsEach) {
    std::vector<u8> data(12, 0xFF);
    data[0] = 0b1000'0001;
    data[8] = 0b0000'0011;
    const GfxSet set = decodegfx(data, TWO_PLANE_TILES);
    // The low plane's row is byte 0 and the high plane's is byte 8. The last two columns have high
    // bits 1, 1 and low bits 0, 1, which gives 2 and 3.
    EXPECT_THAT(first_pixels(set, 0, 8), ElementsAre(1, 0, 0, 0, 0, 0, 2, 3));
    // Rows 1 to 3 have both planes, rows 4 to 7 only the low one: the high one's bytes lie past the end.
    EXPECT_THAT(std::span(set.pixels(0) + 8, 24), testing::Each(3));
    EXPECT_THAT(std::span(set.pixels(0) + 32, 32), testing::Each(1));
    // Element 1 starts at bit 128, which is byte 16 of 12, so both of its planes read as 0.
    EXPECT_THAT(first_pixels(set, 1, 64), testing::Each(0));
    EXPECT_THAT(set.pens_used, ElementsAre(0b1111, 0b0001, 0b0001, 0b0001));
}

/// The pixel that a layout defines: plane 0 gives the most significant bit, a bit past the data is 0.
u32 model_pixel(std::span<const u8> data, const GfxDecodeLayout& layout, u32 element, int x, int y) {
    u32 value = 0;
    for (int plane = 0; plane < layout.planes; ++plane) {
        // Offsets are counted in bits, with bit 0 the most significant bit of byte 0. The four
        // parts are simply added, so bit 10, for instance, is byte 1 shifted right by 5.
        const u32 bit = element * layout.element_increment + layout.y_offsets[y] + layout.x_offsets[x] +
                        layout.plane_offsets[plane];
        value = value << 1 | (bit / 8 < data.size() ? data[bit / 8] >> (7 - bit % 8) & 1 : 0);
    }
    return value;
}

// The layouts differ in what could allow or rule out reading whole bytes at a time: plane spacing,
// column order, widths that are no multiple of eight and rows that are not contiguous. Each pixel
// is held against model_pixel, which knows no such grouping.
TEST(Decoding, EveryLayoutGivesThePixelsThatItDefines) {
    const std::vector<u8> data = random_bytes(700, 3);
    GfxOffsets halves = gfx_steps(1);
    // Each group of eight columns continues from the one before it, so columns 0 to 7 are at bits
    // 0 to 7 and columns 8 to 15 at bits 64 to 71.
    for (int x = 8; x < MAX_GFX_SIZE; ++x) halves[x] = halves[x - 8] + 64; // two bytes a row, 8 bytes apart
    const GfxDecodeLayout layouts[] = {
        TWO_PLANE_TILES,
        {8, 8, 8, 1, {0}, gfx_steps(1), gfx_steps(8), 64},
        {16, 4, 6, 3, {0, 8, 24}, gfx_steps(1), gfx_steps(40), 8 * 56},
        {8, 2, 9, 8, {0, 8, 16, 24, 32, 40, 48, 56}, gfx_steps(1), gfx_steps(64), 128},
        {16, 2, 5, 2, {0, 256}, halves, gfx_steps(16), 32},
        {8, 3, 5, 2, {4, 0}, gfx_steps(1), gfx_steps(8), 24},   // planes four bits apart
        {12, 2, 5, 2, {0, 8}, gfx_steps(1), gfx_steps(16), 48}, // rows of a byte and a half
        {8, 2, 5, 2, {0, 8}, gfx_steps(-1, 7), gfx_steps(16), 32},
    };
    for (const GfxDecodeLayout& layout : layouts) {
        const GfxSet set = decodegfx(data, layout);
        ASSERT_EQ(set.element_count, layout.element_count);
        for (u32 element = 0; element < layout.element_count; ++element) {
            for (int y = 0; y < layout.height; ++y) {
                for (int x = 0; x < layout.width; ++x) {
                    ASSERT_EQ(set.pixels(element)[y * layout.width + x], model_pixel(data, layout, element, x, y))
                        << layout.planes << " planes, " << layout.width << " wide, element " << element << " at " << x
                        << "," << y;
                }
            }
        }
    }
}

// One drawing request, given alike to the model and to the real functions. Without a mask the call
// ignores priority; a mask of 0 is different, as it hides nothing but still updates the priority
// bytes.
struct Call {
    u32 code, color;
    bool flip_x, flip_y;
    int x, y;
    Rect clip;
    TransparencyMode mode;
    u32 value;
    int scale_x = UNIT_SCALE, scale_y = UNIT_SCALE;
    std::optional<u32> mask;
};

/// What a call does to the pixel and the priority byte at one place.
struct Place {
    const Call& call;
    bool wide, zoomed;
    u32 pixel, level;

    // The low five bits of the priority byte choose a bit of the mask, and a set bit hides the
    // pixel. With level 0x82, bit 2 is tested, as the shadow mark 0x80 takes no part. The mask
    // must be present, which store and darken check first.
    bool hidden() const { return *call.mask >> (level & 31) & 1; }

    u32 shadow(u32 pen) const {
        // The shadow table is indexed by 15-bit colours, so the top five bits of each 8-bit
        // channel are packed together. 0xFF8000 becomes 31, 16, 0, which is index 0x7E00.
        if (wide) return palette_shadow_table[(pen >> 19 & 31) << 10 | (pen >> 11 & 31) << 5 | (pen >> 3 & 31)];
        // On narrower screens the pixel itself is the index, and one beyond the table stays as it
        // is.
        return pen < palette_shadow_table.size() ? palette_shadow_table[pen] : pen;
    }

    // Both products are cut down separately before they are added, and the results depend on that.
    // A 5-bit channel of 31 over 31 with weights 101 and 155 gives 12 + 18 = 30, not 31. The
    // weights must not add up to more than 256, or a channel could carry into the next.
    u32 mix(u32 pen, u32 pen_weight, u32 old_weight) const {
        const int bits = wide ? 8 : 5;
        u32 sum = 0;
        for (int shift = 0; shift < 3 * bits; shift += bits) {
            const u32 most = (1 << bits) - 1;
            sum |= ((pen >> shift & most) * pen_weight / 256 + (pixel >> shift & most) * old_weight / 256) << shift;
        }
        return sum;
    }

    // Writes a pen under the priority rules, which differ by kind of call. The order of the cases
    // matters: masked zoomed modes other than the two pen tables are taken first, whatever the
    // screen depth, and then narrow and wide screens part ways.
    void store(u32 pen, u32 mark = 31) {
        if (!call.mask) {
            pixel = pen;
        } else if (zoomed && call.mode != pen_table && call.mode != pen_table_raw) {
            if (!hidden()) pixel = pen;
            // The level is claimed even where the pixel was hidden, so a later element is judged
            // against 31 there too. Unlike the cases below, this also drops the shadow mark.
            level = 31;
        } else if (!wide) {
            // A narrow screen darkens a new pen that lands on a place marked 0x80. The mark has to
            // be read here, before the next line replaces it.
            if (!hidden()) pixel = level & 0x80 ? shadow(pen) : pen;
            // The low bits are combined, not replaced: level 2 with mark 31 becomes 31, and level
            // 2 with mark 0x80 becomes 0x82. This happens for hidden pixels as well.
            level = (level & 127) | mark;
        } else if (!hidden()) {
            // On a wide screen a hidden pixel leaves both the screen and the level alone, and an
            // existing shadow mark does not darken the new pen.
            pixel = pen;
            level = (level & 127) | 31;
        }
    }

    void darken() {
        const u32 mark = pdrawgfx_shadow_lowpri ? 0 : 0x80;
        if (!call.mask) {
            pixel = shadow(pixel);
        } else if (wide) {
            // The mark keeps a place from being darkened twice, so overlapping shadows look like
            // one. It is set on a wide screen whatever pdrawgfx_shadow_lowpri says.
            if (hidden() || level & 0x80) return;
            pixel = shadow(pixel);
            level |= 0x80;
        } else if (zoomed) {
            if (!hidden()) pixel = shadow(pixel);
            // Here the mark is added even where the pixel was hidden, and with a mark of 0 an
            // earlier one survives.
            level |= mark;
        } else {
            // Going through store means that a place already marked is darkened a second time, and
            // that a mark of 0 clears the earlier one.
            store(shadow(pixel), mark);
        }
    }
};

// Compares the drawing functions with a slow model over random calls, once for each screen depth.
// The constructor prepares tables and sets, random_call makes a request, model applies it to
// copies, and compare draws it for real and checks screen and priority levels alike.
class ElementModel : public testing::TestWithParam<int> {
protected:
    static constexpr int WIDTH = 19, HEIGHT = 5, ELEMENTS = 4, CODES = 3, FIRST_ENTRY = 16, ALPHA_LEVEL = 100;

    // Declared before palette, whose initializer reads it. The palette in turn has to exist before
    // the constructor body fills the tables of Machine. An 8-bit screen is tested with a 16-bit
    // palette.
    const int depth = GetParam();
    Dice dice;
    PaletteBench palette{depth == 8 ? 16 : depth, 64, VIDEO_SHADOW_COLORS,
                         [](MachineDescription& machine) { machine.color_table_len = 64; }};
    // Each row takes 10 bytes, room for 20 pixels though at most 19 are drawn, and five rows make
    // an element of 50 bytes. The vector starts as zeros, which is what leaves element 0 blank.
    std::vector<u8> nibbles = std::vector<u8>(ELEMENTS * HEIGHT * 10);
    GfxSet decoded, packed, tiles, packed_tiles;

    ElementModel() {
        for (int i = 0; i < 64; ++i) {
            Machine->pens[i] = dice.any() & (depth == 32 ? 0xFFFFFF : 0x7FFF);
            // Six colours shared by 64 entries, so that transcolor, whose value is also below 6,
            // meets its colour often and under several pixel values.
            Machine->driver_colortable[i] = dice.any() % 6;
        }
        // This needs the two tables above complete, as an entry may refer to a pen of a higher
        // number.
        for (int i = 0; i < 64; ++i) Machine->pen_colortable[i] = Machine->pens[Machine->driver_colortable[i]];
        for (int i = 0; i < 16; ++i) {
            // Covers the actions 0 to 3 four times over. The alpha ranges run from 0 to 15 * 17 =
            // 255, so value 15 reaches the case that takes the pen whole.
            gfx_drawmode_table[i] = i % 4;
            gfx_alpharange_table[i] = i * 17;
        }
        alpha_active = true;
        alpha_level_select(ALPHA_LEVEL);

        // Element 0 is all pen 0 and element 1 has none of it, so that both shortcuts are taken.
        for (std::size_t i = 50; i < nibbles.size(); ++i) nibbles[i] = dice.any() | (i < 100 ? 0x44 : 0);
        GfxDecodeLayout layout = {WIDTH, HEIGHT, ELEMENTS, 4, {0, 1, 2, 3}, {}, gfx_steps(80), 400};
        // Swapping neighbouring columns puts the low nibble first, column 0 at bit 4 and column 1
        // at bit 0. That is the order of packed sets, so one array of nibbles serves both kinds
        // and the model.
        for (int x = 0; x < WIDTH; ++x) layout.x_offsets[x] = (x ^ 1) * 4;
        // The packed set is 18 wide, not 19, and so has an even number of pixels in a row.
        GfxDecodeLayout raw = {WIDTH - 1, HEIGHT, ELEMENTS, 4, {GFX_RAW}, {0}, {80}, 400};
        decoded = decode_gfx_entry({{}, 0, &layout, FIRST_ENTRY, CODES}, nibbles, Machine->pen_colortable);
        packed = decode_gfx_entry({{}, 0, &raw, FIRST_ENTRY, CODES}, nibbles, Machine->pen_colortable);
        // Both layouts are narrowed once the wider sets are made. The 16 wide sets still step 80
        // bits a row, so they show the first 16 columns of the same elements.
        layout.width = raw.width = 16;
        packed_tiles = decode_gfx_entry({{}, 0, &raw, FIRST_ENTRY, CODES}, nibbles, Machine->pen_colortable);
        tiles = decode_gfx_entry({{}, 0, &layout, FIRST_ENTRY, CODES}, nibbles, Machine->pen_colortable);
    }

    // Turns one pixel value into its effect on the place. Colour codes wrap: colour 7 with value 5
    // uses entry 16 + 7 % 3 * 16 + 5 = 37. Raw modes skip the table and add the value to the
    // colour as given, without wrapping.
    void model_pixel(Place& place, u32 source) const {
        const Call& call = place.call;
        const u32 entry = FIRST_ENTRY + call.color % CODES * 16 + source;
        const u32 pen = Machine->pen_colortable[entry];
        const u32 raw = call.color + source;
        const bool visible = source != call.value;
        const u32 mixed = place.mix(pen, ALPHA_LEVEL + 1, 255 - ALPHA_LEVEL);
        const u32 range = gfx_alpharange_table[source];
        const u32 action = gfx_drawmode_table[source];
        const auto store_if = [&](bool drawn, u32 value) { drawn ? place.store(value) : void(); };
        switch (call.mode) {
        case opaque: return place.store(pen);
        case opaque_raw: return place.store(raw);
        case transpen: return store_if(visible, pen);
        case transpen_raw: return store_if(visible, raw);
        case transmask: return store_if(!(call.value >> source & 1), pen);
        case transmask_raw: return store_if(!(call.value >> source & 1), raw);
        case transcolor:
            // Zoomed drawing compares the final pen with that of the given colour, and plain
            // drawing compares colour numbers. The two part when two colours happen to share a
            // pen.
            return store_if(
                place.zoomed ? pen != Machine->pens[call.value] : Machine->driver_colortable[entry] != call.value, pen);
        case transblend_raw: return store_if(visible, place.pixel | raw);
        case alphaone:
            // The value carries two numbers: the low byte is left out and the next byte is
            // blended, while other values are drawn solid. With 0x0302, value 2 is skipped and 3
            // is mixed. An 8-bit screen gets nothing from the three alpha modes.
            return store_if(depth > 8 && source != (call.value & 255), source == call.value >> 8 ? mixed : pen);
        case alpha: return store_if(depth > 8 && visible, mixed);
        // A range of 255 has to bypass the mixing, as weights of 255 and 0 would turn a channel of
        // 31 into 30.
        case alpharange: return store_if(depth > 8 && visible, range == 255 ? pen : place.mix(pen, range, 255 - range));
        default:
            // Zoomed drawing on a wide screen goes by the action table alone, so even the
            // transparent value may draw or darken. It is also where action 3 darkens; elsewhere
            // that action does nothing.
            if (!visible && !(place.zoomed && place.wide)) return;
            store_if(action == 1, call.mode == pen_table ? pen : raw);
            if (action == 2 || (action == 3 && place.zoomed && place.wide)) place.darken();
        }
    }

    void model(Bitmap& screen, Bitmap& levels, int source_width, const Call& call) const {
        // Sizes are rounded to the nearest pixel in 16.16 fixed point. At a scale of 0x18000, 19
        // columns become 28.5 and so 29. A result of 0 skips the loops, so the divisions by width
        // and height below are not reached.
        const int width = (call.scale_x * source_width + 0x8000) >> 16;
        const int height = (call.scale_y * HEIGHT + 0x8000) >> 16;
        for (int j = 0; j < height; ++j) {
            for (int i = 0; i < width; ++i) {
                const int x = call.x + i, y = call.y + j;
                if (!call.clip.contains(x, y) || !screen.bounds().contains(x, y)) continue;
                // A masked call is also cut at the edges of the priority bitmap, which is smaller
                // than the screen in these tests.
                if (call.mask && !levels.bounds().contains(x, y)) continue;
                // The mirroring is applied to the target column before it is scaled back, and the
                // step is cut down first. For 19 columns drawn as 29 the step is 42937, and target
                // 28 gives 1202236 >> 16 = 18, the last source column.
                const int column = (call.flip_x ? width - 1 - i : i) * ((source_width << 16) / width) >> 16;
                const int row = (call.flip_y ? height - 1 - j : j) * ((HEIGHT << 16) / height) >> 16;
                const u8 byte = nibbles[call.code % ELEMENTS * 50 + row * 10 + column / 2];
                Place place = {call, depth == 32, call.scale_x != UNIT_SCALE, read_pixel(screen, x, y),
                               read_pixel(levels, x, y)};
                model_pixel(place, column % 2 ? byte >> 4 : byte & 15);
                plot_pixel(screen, x, y, place.pixel);
                plot_pixel(levels, x, y, place.level);
            }
        }
    }

    // The braces evaluate in order, so the dice are thrown in a fixed sequence. Values are 0 about
    // half the time or more, which lets the blank element and the one without pen 0 show their
    // effect.
    Call random_call(TransparencyMode mode, bool zoomed) {
        Call call = {dice.any(),
                     dice.any() % 300,
                     dice.coin(),
                     dice.coin(),
                     dice.between(-22, 32),
                     dice.between(-6, 13),
                     dice.clip(),
                     mode,
                     dice.coin() ? 0 : dice.any() % 6};
        if (mode == transmask || mode == transmask_raw) call.value = dice.coin() ? 1 : dice.any();
        if (mode == alphaone) call.value |= dice.any() % 16 << 8;
        if (zoomed) {
            // The lowest bit keeps scale_x from being exactly UNIT_SCALE, by which the model tells
            // zoomed calls from plain ones. The height may still come out unscaled, and small
            // scales can give an empty size.
            call.scale_x = dice.between(0x400, 0x30000) | 1;
            call.scale_y = dice.between(0x400, 0x30000);
        }
        if (dice.coin()) call.mask = dice.any();
        return call;
    }

    void compare(const GfxSet& set, TransparencyMode mode, bool zoomed) {
        for (int round = 0; round < 150; ++round) {
            Bitmap screen = dice.noise(30, 12, depth, dice.coin() ? 63 : ~0u);
            priority_bitmap = dice.noise(22, 11, 8); // smaller, and with another row length
            pdrawgfx_shadow_lowpri = dice.coin();
            Call call = random_call(mode, zoomed);
            // Mostly whole, and otherwise just over an edge; an unpacked set of another width is half the time.
            if (set.width % 8 == 0 || (!set.packed && round % 2 == 0)) {
                call.x = dice.between(-1, 15);
                call.y = dice.between(-1, 8);
                call.clip = {dice.between(-4, 1), dice.between(28, 33), dice.between(-4, 1), dice.between(10, 15)};
            }
            // The copies are made before drawing, so the model and the real call start from the
            // same pixels and the same levels.
            Bitmap expected = screen, expected_levels = priority_bitmap;
            model(expected, expected_levels, set.width, call);

            // The name _ stands for call.mode, which equals the parameter that the calls below
            // use.
            const auto& [code, color, flip_x, flip_y, x, y, clip, _, value, scale_x, scale_y, mask] = call;
            if (mask) {
                mdrawgfxzoom(screen, &set, code, color, flip_x, flip_y, x, y, clip, mode, value, scale_x, scale_y,
                             *mask);
            } else if (zoomed) {
                drawgfxzoom(screen, &set, code, color, flip_x, flip_y, x, y, clip, mode, value, scale_x, scale_y);
            } else {
                drawgfx(screen, &set, code, color, flip_x, flip_y, x, y, clip, mode, value);
            }
            SCOPED_TRACE(testing::Message() << "mode " << int(mode) << " packed " << set.packed << " round " << round);
            ASSERT_TRUE(same_pixels(screen, expected));
            // This holds for calls without a mask too, and shows that they leave the priority
            // bitmap alone.
            ASSERT_TRUE(same_pixels(priority_bitmap, expected_levels));
        }
    }
};

TEST_P(ElementModel, PlainDrawingAgrees) {
    for (int mode = 0; mode <= int(alpharange); ++mode) {
        // transblend is left out because drawgfx refuses it, as ImpossibleRequestsDrawNothing
        // checks.
        if (mode != int(transblend)) compare(decoded, TransparencyMode(mode), false);
    }
    for (const auto mode : {opaque, opaque_raw, transpen, transpen_raw, transcolor}) compare(packed, mode, false);
    for (const auto mode : {opaque, opaque_raw, transpen, transpen_raw}) {
        compare(tiles, mode, false);
        compare(packed_tiles, mode, false);
    }
    // An empty message shows that none of the modes above was refused.
    EXPECT_EQ(pending_message.text, "");
}

TEST_P(ElementModel, ZoomedDrawingAgrees) {
    for (const auto mode : {opaque, transpen, transpen_raw, transmask, transcolor, pen_table, pen_table_raw,
                            transblend_raw, alphaone, alpha, alpharange}) {
        compare(decoded, mode, true);
    }
    compare(packed, transpen, true);
}

/// A row must draw what its cells would, one call each: in whole tiles of every kind of pens, in cells that the edges
/// or the clip cut, and in sets that rows have no short way for.
TEST_P(ElementModel, RowsDrawWhatTheirCellsWould) {
    // One plane, taken from the second bit of each nibble, gives a two-colour set from the same
    // data.
    const GfxDecodeLayout two_colours = {8, HEIGHT, ELEMENTS, 1, {1}, gfx_steps(4), gfx_steps(80), 400};
    const GfxDecodeLayout sixteen = {16, HEIGHT, ELEMENTS, 4, {0, 1, 2, 3}, gfx_steps(4), gfx_steps(80), 400};
    const GfxSet sets[] = {
        tiles,
        decoded,
        packed_tiles,
        decode_gfx_entry({{}, 0, &two_colours, FIRST_ENTRY, CODES}, nibbles, Machine->pen_colortable),
        decode_gfx_entry({{}, 0, &sixteen, FIRST_ENTRY, CODES}, nibbles, Machine->pens),
    };
    for (const GfxSet& set : sets) {
        for (int round = 0; round < 100; ++round) {
            Bitmap screen = dice.noise(50, 12, depth);
            // No cells at all is among the cases. The colours are sized from codes, which is
            // therefore declared first; codes and colours go far beyond the set and must wrap as
            // they do in drawgfx.
            std::vector<u32> codes(std::size_t(dice.between(0, 4))), colors(codes.size());
            for (std::size_t cell = 0; cell < codes.size(); ++cell) codes[cell] = dice.any(), colors[cell] = dice.any();
            const int x = dice.between(-20, 20), y = dice.between(-3, 10);
            const Rect clip = dice.coin() ? NO_CLIP : dice.clip();
            Bitmap expected = screen;
            for (std::size_t cell = 0; cell < codes.size(); ++cell)
                drawgfx(expected, &set, codes[cell], colors[cell], false, false, x + int(cell) * set.width, y, clip);
            drawgfx_row(screen, &set, codes, colors, x, y, clip);
            SCOPED_TRACE(testing::Message() << "set " << &set - sets << " round " << round);
            ASSERT_TRUE(same_pixels(screen, expected));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Depth, ElementModel, testing::Values(8, 15, 16, 32));

/// One row with the pixel values 0 to 3, drawn through the pens of a machine without a colour table.
class Element : public testing::Test {
protected:
    static constexpr Pen UNDER = 99;
    PaletteBench palette{16, 6};
    Bitmap screen{4, 1, 16};
    const std::array<u8, 2> data = {0x10, 0x32};
    // The offsets read the low nibble of each byte first and take its lower two bits. 0x10 gives 0
    // and 1, and 0x32 gives 2 and 3.
    const GfxDecodeLayout layout = {4, 1, 1, 2, {2, 3}, {4, 0, 12, 8}, {0}, 16};
    GfxSet set = decode_gfx_entry({.layout = &layout, .color_code_count = 2}, data, Machine->pens);

    std::vector<u16> row() { return {screen.row(0), screen.row(0) + 4}; }
    std::vector<u16> drawn(TransparencyMode mode, u32 value, u32 color = 0) {
        fillbitmap(screen, UNDER);
        drawgfx(screen, &set, 0, color, false, false, 0, 0, NO_CLIP, mode, value);
        return row();
    }
};

TEST_F(Element, MissingTablesAreNotRead) {
    // Colour 1 starts at entry 4, so values 2 and 3 want entries 6 and 7. The machine was given
    // six pens, and the expected result there is 0.
    EXPECT_THAT(drawn(opaque, 0, 1), ElementsAre(4, 5, 0, 0));
    EXPECT_THAT(drawn(transcolor, 5, 1), ElementsAre(4, UNDER, 0, 0));
    // No pixel has the value 33, so everything is drawn. Taken modulo 32 it would be 1 and would
    // wrongly hide the second pixel.
    EXPECT_THAT(drawn(transpen, 33), ElementsAre(0, 1, 2, 3));
    gfx_drawmode_table = {DRAWMODE_DRAW, DRAWMODE_SHADOW, DRAWMODE_DRAW};
    // Value 0 is transparent, value 1 asks for a shadow but there is no shadow table to change the
    // pixel, value 2 is drawn, and value 3 has the action 0 that the assignment left.
    EXPECT_THAT(drawn(pen_table, 0), ElementsAre(UNDER, UNDER, 2, UNDER));
}

TEST_F(Element, WithoutTranslucencyTheBlendedPenFlickers) {
    EXPECT_THAT(drawn(alphaone, 0x0200), ElementsAre(UNDER, 1, 2, 3));
    // One and a half frames puts the clock well inside frame 1, away from either boundary.
    palette.bench.run_for(1.5 / 60);
    ASSERT_EQ(cpu_getcurrentframe(), 1);
    EXPECT_THAT(drawn(alphaone, 0x0200), ElementsAre(UNDER, 1, UNDER, 3));
    // Just the low byte of 0x101 counts as the transparent value, so value 1 is left out.
    EXPECT_THAT(drawn(alpha, 0x101), ElementsAre(0, UNDER, 2, 3));
}

TEST_F(Element, TheFirstOneDrawnWithPriorityStaysInFront) {
    priority_bitmap = Bitmap(4, 1, 8);
    pdrawgfx(screen, &set, 0, 10, false, false, 0, 0, NO_CLIP, transpen_raw, 0, 0);
    pdrawgfx(screen, &set, 0, 20, false, false, 0, 0, NO_CLIP, opaque_raw, 0, 0);
    // Value 9 does not occur, so the zoomed element would cover the whole row. It changes nothing,
    // since the two calls before it left level 31 in all four columns.
    pdrawgfxzoom(screen, &set, 0, 30, false, false, 0, 0, NO_CLIP, transpen_raw, 9, 0x20000, 0x20000, 0);
    EXPECT_THAT(row(), ElementsAre(20, 11, 12, 13));
    // With an empty priority bitmap there are no levels to test, so even a mask of all ones hides
    // nothing.
    priority_bitmap = {};
    pdrawgfx(screen, &set, 0, 40, true, false, 0, 0, NO_CLIP, opaque_raw, 0, ~0u);
    EXPECT_THAT(row(), ElementsAre(43, 42, 41, 40));
}

TEST_F(Element, ImpossibleRequestsDrawNothing) {
    const auto refused = [&](TransparencyMode mode, const char* message) {
        // Clearing the message first keeps one from an earlier request from passing for this one.
        pending_message = {};
        EXPECT_THAT(drawn(mode, 1), testing::Each(UNDER));
        EXPECT_EQ(pending_message.text, message);
    };
    refused(transblend, "drawgfx pen mode not supported");
    // At these positions adding the width would overflow an int, as would a size computed at a
    // scale of INT_MAX.
    for (const int far : {INT_MIN, INT_MAX}) {
        drawgfx(screen, &set, 0, 0, true, true, far, far);
        drawgfxzoom(screen, &set, 0, 0, true, true, far, 0, NO_CLIP, opaque, 0, INT_MAX, INT_MAX);
    }
    drawgfxzoom(screen, &set, 0, 0, false, false, 3, 0, NO_CLIP, opaque, 0, -0x20000, 0x10000);
    drawgfxzoom(screen, &set, 0, 0, false, false, 0, 0, NO_CLIP, transmask_raw, 0, 0x20000, 0x10000);
    EXPECT_THAT(row(), testing::Each(UNDER));
    EXPECT_EQ(pending_message.text, "drawgfxzoom unsupported trans 05");

    // Colours are taken modulo the number of colour codes, so a count of 0 must stop the drawing
    // before the division. The element_count of 0 further down is the same case for codes.
    set.color_code_count = 0;
    refused(opaque, "");
    drawgfxzoom(screen, &set, 0, 0, false, false, 0, 0, NO_CLIP, opaque, 0, 0x20000, 0x20000);
    EXPECT_THAT(row(), testing::Each(UNDER));
    set = decodegfx(data, {4, 1, 1, 4, {GFX_RAW}, {0}, {16}, 16});
    refused(opaque, "drawgfx() gfx->colortable == 0");
    refused(transmask_raw, "drawgfx pen mode not supported");
    set.element_count = 0;
    refused(opaque_raw, "");
    drawgfxzoom(screen, &set, 0, 0, false, false, 0, 0, NO_CLIP, transpen_raw, 9, 0x20000, 0x20000);
    EXPECT_THAT(row(), testing::Each(UNDER));
    drawgfx(screen, nullptr, 0, 0, false, false, 0, 0);
    EXPECT_EQ(pending_message.text, "drawgfx() gfx == 0");
}

TEST(Tile, TakesTheMachinesPensOnEveryKindOfScreen) {
    for (const int depth : {15, 16, 32}) {
        PaletteBench palette(depth, 5);
        const GfxDecodeLayout layout = {8, 1, 1, 1, {0}, gfx_steps(1), {0}, 8};
        const GfxSet set =
            decode_gfx_entry({.layout = &layout, .color_code_count = 3}, std::array<u8, 1>{0x40}, Machine->pens);
        Bitmap screen(16, 1, depth);
        // 0x10000 matches no pixel value, so value 0 is drawn as well. Cut to 16 bits it would
        // become 0 and leave seven of the eight pixels out.
        drawgfx(screen, &set, 0, 1, false, false, 0, 0, NO_CLIP, transpen, 0x10000);
        drawgfx(screen, &set, 0, 2, false, false, 8, 0);
        EXPECT_EQ(read_pixel(screen, 0, 0), Machine->pens[2]);
        EXPECT_EQ(read_pixel(screen, 1, 0), Machine->pens[3]);
        EXPECT_EQ(read_pixel(screen, 8, 0), Machine->pens[4]);
        // Colour 2 with value 1 is entry 5, one past the five pens, and is expected as 0.
        EXPECT_EQ(read_pixel(screen, 9, 0), 0u);
    }
}

/// Fifteen columns, a group of eight and seven more, in pens of the set's own table rather than the machine's. The
/// seven are worked out as a group where a group's worth of pixel values lies in the set, and one at a time at its
/// ends.
TEST(Tile, ATwoColourSetOfAnyWidthTakesItsPensStraight) {
    for (const int depth : {16, 32}) {
        PaletteBench palette(depth, 8);
        const GfxDecodeLayout layout = {15, 2, 1, 1, {0}, gfx_steps(1), gfx_steps(16), 32};
        const std::array<Pen, 4> pens = {5, 6, 7, 3};
        // Colour 1 takes entries 2 and 3, so a clear bit becomes 7 and a set one 3. Row 0 is 0xB0,
        // 0xCA without its last bit, as the width is 15.
        const GfxSet set = decode_gfx_entry({.layout = &layout, .color_code_count = 2},
                                            std::array<u8, 4>{0xB0, 0xCA, 0x4C, 0x72}, pens);
        Bitmap screen(48, 2, depth);
        fillbitmap(screen, 99);
        drawgfx(screen, &set, 0, 1, false, false, 0, 0);
        // Flipped both ways, row 0 shows row 1 of the data from right to left. Columns 15, 31 and
        // 47 lie between or after the elements and must keep 99.
        drawgfx(screen, &set, 0, 1, true, true, 16, 0);
        drawgfx(screen, &set, 0, 1, false, false, 32, 0, NO_CLIP, transpen, 0);
        const auto row = [&](int y) {
            std::vector<u32> pixels;
            for (int x = 0; x < 48; ++x) pixels.push_back(read_pixel(screen, x, y));
            return pixels;
        };
        // clang-format off
        EXPECT_EQ(row(0), (std::vector<u32>{
            3, 7, 3, 3, 7, 7, 7, 7, 3, 3, 7, 7, 3, 7, 3, 99,
            3, 7, 7, 3, 3, 3, 7, 7, 7, 3, 3, 7, 7, 3, 7, 99,
            3, 99, 3, 3, 99, 99, 99, 99, 3, 3, 99, 99, 3, 99, 3, 99}));
        EXPECT_EQ(row(1), (std::vector<u32>{
            7, 3, 7, 7, 3, 3, 7, 7, 7, 3, 3, 3, 7, 7, 3, 99,
            3, 7, 3, 7, 7, 3, 3, 7, 7, 7, 7, 3, 3, 7, 3, 99,
            99, 3, 99, 99, 3, 3, 99, 99, 99, 3, 3, 3, 99, 99, 3, 99}));
        // clang-format on
    }
}

/// A tile's groups of eight pixels all of the transparent value, with none of it and with some, flipped either way
/// and not, from a set of a byte for each pixel and from a packed one, on every kind of screen.
TEST(Tile, LeavesOutOnlyTheTransparentValue) {
    constexpr u32 TRANSPARENT = 5, UNDER = 99;
    // clang-format off
    constexpr std::array<u8, 32> values = {
        5, 5, 5, 5, 5, 5, 5, 5,  1, 2, 3, 4, 6, 7, 8, 9,
        5, 1, 5, 2, 5, 3, 5, 4,  0, 5, 5, 5, 5, 5, 5, 15};
    // clang-format on
    std::array<u8, 16> nibbles{};
    // The even pixel goes into the low nibble, so the values 1 and 2 are packed as 0x21.
    for (std::size_t i = 0; i < values.size(); ++i) nibbles[i / 2] |= u8(values[i] << i % 2 * 4);
    const GfxDecodeLayout bytes_layout = {16, 2, 1, 8, {0, 1, 2, 3, 4, 5, 6, 7}, gfx_steps(8), gfx_steps(128), 256};
    const GfxDecodeLayout packed_layout = {16, 2, 1, 4, {GFX_RAW}, {0}, {64}, 128};
    std::array<Pen, 16> pens;
    // Pens 100 to 115 differ from UNDER and from the pixel values, and still fit a byte on the
    // 8-bit screen.
    for (u32 value = 0; value < pens.size(); ++value) pens[value] = 100 + value;
    for (const int depth : {8, 16, 32}) {
        PaletteBench palette(depth, 8);
        const GfxSet sets[] = {decode_gfx_entry({.layout = &bytes_layout, .color_code_count = 1}, values, pens),
                               decode_gfx_entry({.layout = &packed_layout, .color_code_count = 1}, nibbles, pens)};
        ASSERT_THAT(first_pixels(sets[0], 0, 32), testing::ElementsAreArray(values));
        ASSERT_TRUE(sets[1].packed);
        for (const GfxSet& set : sets) {
            for (const bool flip_x : {false, true}) {
                for (const bool flip_y : {false, true}) {
                    Bitmap screen(16, 2, depth);
                    fillbitmap(screen, UNDER);
                    drawgfx(screen, &set, 0, 0, flip_x, flip_y, 0, 0, NO_CLIP, transpen, TRANSPARENT);
                    for (int y = 0; y < 2; ++y) {
                        for (int x = 0; x < 16; ++x) {
                            const u8 value = values[(flip_y ? 1 - y : y) * 16 + (flip_x ? 15 - x : x)];
                            SCOPED_TRACE(testing::Message()
                                         << "depth " << depth << " packed " << set.packed << " flips " << flip_x
                                         << flip_y << " at " << x << "," << y);
                            EXPECT_EQ(read_pixel(screen, x, y), value == TRANSPARENT ? UNDER : pens[value]);
                        }
                    }
                }
            }
        }
    }
}

TEST(Alpha, TheEndLevelsAreExact) {
    alpha_level_select(0);
    // Weights of 1 and 255 would turn the channel 0x12 into 0x11, so level 0 has to give back the
    // old pixel untouched, apart from its top byte.
    EXPECT_EQ(alpha_mix32(0xFF123456, 0xABCDEF), 0x123456u);
    alpha_level_select(128);
    // Halfway, each channel of 31 is split into two shares that are cut down to 15, giving 30 and
    // so 0x7BDE.
    EXPECT_EQ(alpha_mix15(0x7FFF, 0x7FFF), 0x7BDEu);
    alpha_init();
    EXPECT_EQ(alpha_mix32(0x123456, 0xABCDEF), 0xABCDEFu);
    // At full level the new pixel comes through exactly, with the unused top bit of 0xFEDC
    // dropped.
    EXPECT_EQ(alpha_mix15(0x1234, 0xFEDC), 0x7EDCu);
}

} // namespace
