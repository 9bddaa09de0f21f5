// The video effects: worked examples, symmetries, and their place in a run.
#include "frontend/effects/effects.h"
#include "support/run_program.h"
#include "support/scratch.h"
#include "test_card.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <cstring>

using namespace frontend;

namespace {

using testing::ElementsAre;
using Grid = std::vector<std::vector<u32>>;

// Runs each video effect on small pictures and compares the blocks with values worked out by hand,
// with other runs under symmetry, or with a second, slow model. The helper enlarge turns a grid of
// colours into pens and a table, draws into memory and reads it back as a grid, so tests compare
// plain grids. CornerRules states hq2x and lq2x for one corner and gets the other three by
// mirroring. The last test starts the whole program and looks at the size of its picture.
constexpr EffectKind all_effects[] = {EFFECT_SCALE2X, EFFECT_SCAN2, EFFECT_RGBSTRIPE, EFFECT_RGBSCAN,
                                      EFFECT_SCAN3,   EFFECT_LQ2X,  EFFECT_HQ2X};

struct Drawing {
    // Without a value the surface holds exactly the whole enlarged picture; a smaller one cuts it.
    std::optional<Size> surface_size;
    Orientation orientation;
    bool direct = false; ///< the picture holds colours rather than pens
};

/// The outermost pixels of `picture` are its margin. Its values are the display's own pixels, at `depth`.
Grid enlarge(EffectKind effect, const Grid& picture, int depth, const Drawing& drawing = {}) {
    // The row length with the margin included, which is also the pitch in pixels; the picture
    // proper is two smaller each way.
    const int pitch = picture[0].size();
    const Size size{pitch - 2, int(picture.size()) - 2}, block = effect_block(effect);
    std::vector<u32> lookup;
    for (const auto& row : picture) lookup.insert(lookup.end(), row.begin(), row.end());
    std::vector<u16> pens;
    pens.reserve(lookup.size());
    // Each pixel takes the position of the first pixel of its colour, so equal colours share a
    // pen: 5, 7, 5 become pens 0, 1, 0. An effect may then compare pens or colours with the same
    // outcome. The picture must have few enough pixels for a position to fit in 16 bits.
    for (const u32 color : lookup) pens.push_back(std::ranges::find(lookup, color) - lookup.begin());
    // Starts one row and one pixel in, so the effect can read the margin around the picture.
    const SourceImage image = drawing.direct ? SourceImage{&lookup[pitch + 1], pitch, size, 32}
                                             : SourceImage{&pens[pitch + 1], pitch, size, 16};

    // The visible area is given in turned coordinates, so a swap exchanges its width and height.
    const Rect visual = drawing.orientation.turn(Rect::sized(0, 0, size.width, size.height), size);
    const auto [width, height] =
        drawing.surface_size.value_or(Size{visual.width() * block.width, visual.height() * block.height});
    // Rows follow each other without spare bytes, so a pixel drawn past the end of a row lands in
    // the next one.
    std::vector<u8> memory(width * height * depth / 8);
    blit_with_effect(effect, {memory.data(), width * depth / 8, width, height, depth}, image,
                     {.visual = visual, .orientation = drawing.orientation, .heightscale = block.height},
                     lookup.data());

    Grid result(height, std::vector<u32>(width));
    for (int at = 0; at < width * height; ++at)
        std::memcpy(&result[at / width][at % width], &memory[at * depth / 8], depth / 8);
    return result;
}

Grid random_picture(std::vector<u32> colors, u32 seed) {
    constexpr int side = 48;
    const std::vector<u8> noise = random_bytes(side * side, seed);
    Grid picture(side, std::vector<u32>(side));
    // The grid of 48 by 48 includes the margin, so 46 by 46 pixels are enlarged.
    for (int at = 0; at < side * side; ++at) picture[at / side][at % side] = colors[noise[at] % colors.size()];
    return picture;
}

// A picture of one pixel, since the eight around it are its margin; enlarging it gives a single
// block.
Grid dot(u32 centre, u32 around) {
    return {{around, around, around}, {around, centre, around}, {around, around, around}};
}
Grid flat(u32 color, int width, int height) { return Grid(height, std::vector<u32>(width, color)); }

Grid mirrored(Grid grid) {
    for (auto& row : grid) std::ranges::reverse(row);
    return grid;
}

Grid transposed(const Grid& grid) {
    // The width of the result is the old height, so the grid needs at least one row, and all rows
    // equally long.
    Grid result = flat(0, grid.size(), grid[0].size());
    for (std::size_t y = 0; y < grid.size(); ++y)
        for (std::size_t x = 0; x < grid[y].size(); ++x) result[x][y] = grid[y][x];
    return result;
}

/// As the display turns it: the swap first, then the flips.
Grid turned(Grid grid, Orientation orientation) {
    if (orientation.swap_xy) grid = transposed(grid);
    if (orientation.flip_x) grid = mirrored(grid);
    if (orientation.flip_y) std::ranges::reverse(grid);
    return grid;
}

TEST(Effects, GiveTheBlocksWorkedOutByHand) {
    // E and F have colours that are black and white but carry a byte above them, as G does, which
    // tells a copied pixel from a mixed one.
    constexpr u32 W = 0xFFFF, E = 0x11000000, F = 0xAAFFFFFF, G = 0x12808080;
    const struct {
        EffectKind effect;
        int depth;
        Grid picture, block;
    } cases[] = {
        {EFFECT_SCALE2X, 16, {{0, 1, 0}, {1, 0, 0}, {0, 0, 0}}, {{1, 0}, {0, 0}}},
        {EFFECT_SCALE2X, 16, dot(5, 1), flat(5, 2, 2)},
        {EFFECT_SCAN2, 16, dot(W, 0), {{W, W}, {0xB5D6, 0xB5D6}}},
        {EFFECT_SCAN2, 32, dot(0xFF0001, 0), {{0xFF0001, 0xFF0001}, {0xBE0000, 0xBE0000}}},
        {EFFECT_SCAN3, 32, dot(0, WHITE), {{0, 0, 0x5E5E5E}, {0, 0, 0x7F7F7F}, {0, 0, 0x3F3F3F}}},
        {EFFECT_SCAN3, 16, dot(0, W), {{0, 0, 0x52CA}, {0, 0, 0x7BEF}, {0, 0, 0x39E7}}},
        {EFFECT_RGBSTRIPE, 16, dot(W, 0), {{0xFBEF, 0x7FEF, 0x7BFF}, {0xFBEF, 0x7FEF, 0x7BFF}}},
        {EFFECT_RGBSCAN, 32, dot(WHITE, 0), {{0xFF7F7F, 0xFF7F7F}, {0x7FFF7F, 0x7FFF7F}, {0x7F7FFF, 0x7F7FFF}}},
        {EFFECT_RGBSCAN, 16, dot(W, 0x2000), {{0xFBEF, 0xFBEF}, {0x7FEF, 0x7FEF}, {0x7BFF, 0x7BFF}}},
        {EFFECT_LQ2X, 16, {{W, 0, W}, {0, W, W}, {W, W, W}}, {{0x7BEF, W}, {W, W}}},
        {EFFECT_LQ2X, 16, {{0x1F, 0, W}, {W, W, 0}, {W, W, W}}, {{0xBDF7, 0x39E7}, {W, W}}},
        {EFFECT_HQ2X, 16, dot(W, 0), flat(0xDEFB, 2, 2)},
        // Copies keep the byte above the colour, which mixing drops.
        {EFFECT_LQ2X, 32, {{F, E, F}, {E, F, F}, {F, F, F}}, {{0x7F7F7F, F}, {F, F}}},
        {EFFECT_HQ2X, 32, {{0, RED, 0}, {GREEN, G, BLUE}, {0, 0, 0}}, flat(G, 2, 2)},
        {EFFECT_HQ2X, 32, dot(G, G), flat(0x808080, 2, 2)},
        // On either side of the limits of what looks alike.
        {EFFECT_HQ2X, 16, dot(0, 0x4208), flat(0x2104, 2, 2)},
        {EFFECT_HQ2X, 16, dot(0, 0x4228), flat(0x0841, 2, 2)},
        {EFFECT_HQ2X, 16, dot(0, 0x00C0), flat(0x0060, 2, 2)},
        {EFFECT_HQ2X, 16, dot(0, 0x00E0), flat(0x0000, 2, 2)},
        {EFFECT_HQ2X, 32, dot(0, 0x000C00), flat(0x000600, 2, 2)},
        {EFFECT_HQ2X, 32, dot(0, 0x000D00), flat(0x000100, 2, 2)},
        {EFFECT_HQ2X, 32, dot(0, 0x1C0E00), flat(0x0E0700, 2, 2)},
        {EFFECT_HQ2X, 32, dot(0, 0x1D0E00), flat(0x030100, 2, 2)},
    };
    // The dimmed row of scan2 is a half plus a quarter, each rounded down: 255 gives 127 + 63 =
    // 190, or 0xBE. For hq2x at 16 bits, 0x4208 against black has a brightness of 48, just alike,
    // and gives a half, 0x2104. With 0x4228 it is 49, so the corner takes an eighth, 0x0841.
    for (const auto& [effect, depth, picture, block] : cases)
        EXPECT_EQ(enlarge(effect, picture, depth), block) << "effect " << effect << " on " << std::hex << picture[0][0];
}

TEST(Effects, Hq2xOnAnOverlayTakesItsLimitsFromThePixelsOwnBytes) {
    // Alike neighbours give a half to each corner of a black dot, distant ones an eighth.
    const std::pair<u32, u32> cases[] = {{0x003000, 0x001800}, {0x003100, 0x000600}, {0x070000, 0x030000},
                                         {0x080000, 0x010000}, {0x000006, 0x000003}, {0x000007, 0x000000}};
    // The middle byte is alike up to 0x30, the upper up to 7 and the lower up to 6. So 0x003000 is
    // halved to 0x001800, while 0x003100 gives 49 / 8 = 6.
    for (const auto& [around, corner] : cases) {
        const Grid picture = dot(0, around);
        // Starts with a value that no case expects, so a pixel left unwritten is noticed.
        Grid block = flat(1, 2, 2);
        hq2x_YUY2(block[0].data(), block[1].data(), {picture[0], picture[1], picture[2]});
        EXPECT_EQ(block, flat(corner, 2, 2)) << std::hex << around;
    }
}

TEST(Effects, ThoseThatSmoothEdgesFavourNoDirection) {
    // Has pairs that hq2x finds alike, such as 0xF0F0F0 and 0xF8F0F0, and pairs that are distant.
    const Grid picture = random_picture({0x000000, 0x080808, 0xF0F0F0, 0xF8F0F0, 0x2040C0}, 1);
    for (const EffectKind effect : {EFFECT_SCALE2X, EFFECT_LQ2X, EFFECT_HQ2X}) {
        const Grid enlarged = enlarge(effect, picture, 32);
        EXPECT_TRUE(enlarge(effect, mirrored(picture), 32) == mirrored(enlarged)) << effect;
        // Mirroring and transposing together make up all eight orientations, so these two checks
        // cover the others as well.
        EXPECT_TRUE(enlarge(effect, transposed(picture), 32) == transposed(enlarged)) << effect;
    }
}

TEST(Effects, Lq2xIsHq2xWhereAllColoursAreDistant) {
    // Any two of these colours exceed a limit of hq2x, so its test for distance agrees with the
    // plain inequality of lq2x.
    const Grid picture = random_picture({0x0000, 0xFFFF, 0xF800}, 2);
    EXPECT_TRUE(enlarge(EFFECT_LQ2X, picture, 16) == enlarge(EFFECT_HQ2X, picture, 16));
}

/// hq2x and lq2x worked out the slow way, one window at a time, from the rules for the upper left corner.
class CornerRules {
public:
    CornerRules(EffectKind effect, int depth) : exact(effect == EFFECT_LQ2X), depth(depth) {}

    using Window = std::array<u32, 9>;

    /// The block, row by row.
    Grid enlarge(const Window& window) const {
        std::array<u32, 4> block;
        for (int corner = 0; corner < 4; ++corner) {
            Window seen;
            // Each corner looks at the window through its mirror, which puts that corner at the
            // upper left. For the upper right one, places 0 and 3 read pixels 2 and 5.
            for (int at = 0; at < 9; ++at) seen[at] = window[mirrors[corner][at]];
            block[corner] = upper_left(seen);
        }
        return {{block[0], block[1]}, {block[2], block[3]}};
    }

    int pattern(const Window& w) const {
        int pattern = 0;
        // The eight neighbours take bits 0 to 7 in reading order, without the centre. If only
        // those above and to the left are distant, bits 1 and 3 give pattern 10.
        for (int bit = 0; const int at : {0, 1, 2, 3, 5, 6, 7, 8}) pattern |= distant(w[4], w[at]) << bit++;
        return pattern;
    }

private:
    // In the order of the block: unchanged, left and right exchanged, top and bottom exchanged,
    // and both.
    static constexpr int mirrors[4][9] = {{0, 1, 2, 3, 4, 5, 6, 7, 8},
                                          {2, 1, 0, 5, 4, 3, 8, 7, 6},
                                          {6, 7, 8, 3, 4, 5, 0, 1, 2},
                                          {8, 7, 6, 5, 4, 3, 2, 1, 0}};

    bool distant(u32 a, u32 b) const {
        // Compares the whole value, so a difference only above the colour also counts.
        if (exact) return a != b;
        // A difference equal to the limit is still alike.
        const auto differs = [](int a, int b, int limit) { return std::abs(a - b) > limit; };
        if (depth == 16) {
            const auto yuv = [](u32 pixel) {
                // Brings the channels of 5 and 6 bits to a common scale, with 248 and 252 as their
                // highest values.
                const int red = (pixel >> 11 & 31) * 8, green = (pixel >> 5 & 63) * 4, blue = (pixel & 31) * 8;
                return std::array{(red + green + blue) / 4, 128 + (red - blue) / 4, 128 + (2 * green - red - blue) / 8};
            };
            const auto p = yuv(a), q = yuv(b);
            return differs(p[0], q[0], 48) || differs(p[1], q[1], 7) || differs(p[2], q[2], 6);
        }
        const auto measures = [](u32 pixel) {
            const int red = pixel >> 16 & 255, green = pixel >> 8 & 255, blue = pixel & 255;
            return std::array{red + green + blue, red - blue, 2 * green - red - blue};
        };
        const auto p = measures(a), q = measures(b);
        // The sums are not divided here, so 192 and 28 are four times the limits 48 and 7 of 16
        // bits. The third limit, 24, is narrower than its counterpart there, where 6 is compared
        // with an eighth of the sum.
        return differs(p[0], q[0], 192) || differs(p[1], q[1], 28) || differs(p[2], q[2], 24);
    }

    /// The weighted mean of each channel, rounded down.
    u32 blend(std::initializer_list<std::pair<u32, u32>> parts) const {
        // The byte above the colour is not among the channels, so a mixed pixel has zero there.
        const std::array<std::pair<int, int>, 3> channels =
            depth == 16 ? std::array<std::pair<int, int>, 3>{{{11, 31}, {5, 63}, {0, 31}}}
                        : std::array<std::pair<int, int>, 3>{{{16, 255}, {8, 255}, {0, 255}}};
        u32 weights = 0, result = 0;
        for (const auto& [weight, pixel] : parts) weights += weight;
        for (const auto& [shift, mask] : channels) {
            u32 sum = 0;
            for (const auto& [weight, pixel] : parts) sum += weight * (pixel >> shift & mask);
            // Divides before shifting, so no remainder spills into the channel below. White with
            // weight 14 and two black pixels give a red of 31 * 14 / 16 = 27 at 16 bits.
            result |= sum / weights << shift;
        }
        return result;
    }

    /// The number of the rule for a pattern, from the lists of the patterns that take each. For hq2x rule 1 takes the
    /// rest, and rule 2 those where the two neighbours beside the corner are alike; lq2x copies in the rest (rule 0).
    static int rule(int pattern, bool exact) {
        // The index is the number of the rule. The empty lists in front keep the numbers right for
        // rules 0 to 2, which are not looked up.
        static const std::vector<int> hq2x_rules[] = {
            {},
            {},
            {},
            {3,   7,   35,  39,  67,  71,  83,  87,  99,  103, 115, 131, 135, 147,
             151, 163, 167, 179, 183, 195, 199, 211, 215, 227, 231, 243, 247},
            {9,   13,  25,  29,  41,  45,  57,  61,  89,  93,  121, 137, 141, 153,
             157, 169, 173, 185, 189, 201, 205, 217, 221, 233, 237, 249, 253},
            {11, 26, 27, 31, 59, 74, 75, 79, 91, 95, 107, 123, 139, 155, 159, 203, 219, 223, 235, 251},
            {46, 58, 78, 90, 94, 122, 154, 158, 174, 186, 202, 206, 218, 234},
            {47, 63, 111, 127, 175, 191, 239, 255},
            {15, 43, 143, 171, 187, 207},
            {19, 23, 51, 55, 119},
            {73, 77, 105, 109, 125},
            {14, 42, 142, 170},
            {10, 138},
        };
        static const std::vector<int> lq2x_rules[] = {
            {},
            {10, 11, 26, 27, 31, 59, 74, 75, 79, 91, 95, 107, 123, 138, 139, 155, 159, 203, 219, 223, 235, 251},
            {46, 58, 78, 90, 94, 122, 154, 158, 174, 186, 202, 206, 218, 234},
            {14, 15, 42, 43, 142, 143, 170, 171, 187, 207},
            {47, 63, 111, 127, 175, 191, 239, 255},
            {19, 23, 51, 55, 119},
            {73, 77, 105, 109, 125},
        };
        const std::span<const std::vector<int>> rules =
            exact ? std::span<const std::vector<int>>(lq2x_rules) : hq2x_rules;
        // The first list that holds the pattern decides, so a pattern should stand in one list
        // only.
        for (int number = exact ? 1 : 3; number < std::ssize(rules); ++number)
            if (std::ranges::count(rules[number], pattern) != 0) return number;
        if (exact) return 0;
        // Bits 1 and 3 are the neighbours above and to the left. Pattern 5 has neither and takes
        // rule 2; pattern 2 has the upper one and takes rule 1.
        return (pattern & 0b1010) == 0 ? 2 : 1;
    }

    u32 upper_left(const Window& w) const {
        // Returned as it is, with the byte above the colour, unlike the result of a blend.
        const u32 copy = w[4];
        if (exact) {
            switch (rule(pattern(w), true)) {
            case 1: return w[1] == w[3] ? blend({{1, w[3]}, {1, w[4]}}) : copy;
            case 2: return w[1] == w[3] ? blend({{3, w[4]}, {1, w[3]}}) : copy;
            case 3: return w[1] == w[3] ? blend({{3, w[3]}, {1, w[4]}}) : copy;
            case 4: return w[1] == w[3] ? blend({{7, w[4]}, {1, w[3]}}) : copy;
            // Rules 5 and 6 look along one side of the window, comparing the neighbour at the
            // corner with the one beyond the centre, instead of the two that meet at the corner.
            case 5: return w[1] == w[5] ? blend({{3, w[4]}, {1, w[1]}}) : copy;
            case 6: return w[3] == w[7] ? blend({{3, w[4]}, {1, w[7]}}) : copy;
            default: return copy;
            }
        }
        // Whether the two neighbours beside the corner differ from each other, which the pattern
        // cannot tell as it compares only with the centre.
        const bool apart = distant(w[1], w[3]);
        switch (rule(pattern(w), false)) {
        case 1: return blend({{3, w[4]}, {1, w[0]}});
        case 2: return blend({{2, w[4]}, {1, w[1]}, {1, w[3]}});
        case 3: return blend({{3, w[4]}, {1, w[3]}});
        case 4: return blend({{3, w[4]}, {1, w[1]}});
        case 5: return apart ? copy : blend({{2, w[4]}, {1, w[1]}, {1, w[3]}});
        case 6: return apart ? blend({{3, w[4]}, {1, w[0]}}) : blend({{6, w[4]}, {1, w[1]}, {1, w[3]}});
        case 7: return apart ? copy : blend({{14, w[4]}, {1, w[1]}, {1, w[3]}});
        case 8: return apart ? copy : blend({{2, w[4]}, {3, w[1]}, {3, w[3]}});
        case 9: return distant(w[1], w[5]) ? blend({{3, w[4]}, {1, w[3]}}) : blend({{5, w[4]}, {2, w[1]}, {1, w[3]}});
        case 10: return distant(w[3], w[7]) ? blend({{3, w[4]}, {1, w[1]}}) : blend({{5, w[4]}, {2, w[3]}, {1, w[1]}});
        case 11: return apart ? blend({{3, w[4]}, {1, w[0]}}) : blend({{2, w[4]}, {3, w[1]}, {3, w[3]}});
        // Takes rule 12, the patterns 10 and 138.
        default: return apart ? blend({{3, w[4]}, {1, w[0]}}) : blend({{2, w[4]}, {1, w[1]}, {1, w[3]}});
        }
    }

    bool exact;
    int depth;
};

TEST(Effects, Hq2xAndLq2xMixEveryPatternAsTheirRulesSay) {
    // Greys, one for each place of the window, look alike to hq2x, and so do the members of each of three families of
    // colours, which are distant from the greys and from each other. Each of the four neighbours beside the centre
    // that is distant takes each family in turn. For lq2x a family is one colour; at 32 bits two of them differ only
    // above the colour, and under hq2x every pixel has a byte of its own there.
    for (const EffectKind effect : {EFFECT_HQ2X, EFFECT_LQ2X}) {
        for (const int depth : {16, 32}) {
            const bool exact = effect == EFFECT_LQ2X;
            // Entry 0 is for the pixels that are alike to the centre; entries 1 to 3 are the
            // families distant from it.
            const auto families = depth == 16 ? std::array<u32, 4>{0x4208, 0x6204, 0x220C, 0x4348}
                                              : std::array<u32, 4>{0x646464, 0x826446, 0x466482, 0x508250};
            const auto shade = [&](int family, int at) -> u32 {
                // Each step moves all channels evenly. At 16 bits, places 0 and 8 are 8, 16 and 8
                // units apart, a brightness of exactly 48, so all shades of one family stay alike.
                // At 32 bits the step also changes the byte above the colour.
                if (!exact) return families[family] + at * (depth == 16 ? 0x0841u : 0x10070707u);
                if (depth == 16) return families[family];
                const u32 beyond_color[] = {0xAA000000, 0, 0, 0x55000000};
                // Family 3 repeats the colour of family 1 under another upper byte, so treating
                // those two as equal would give a wrong block.
                return (family == 3 ? families[1] : families[family]) | beyond_color[family];
            };
            const CornerRules rules(effect, depth);
            for (int pattern = 0; pattern < 256; ++pattern) {
                // Four neighbours beside the centre with three families each make 3 * 3 * 3 * 3 =
                // 81 choices, read as the digits of a number in base 3.
                for (int choice = 0; choice < 81; ++choice) {
                    CornerRules::Window window;
                    bool twice = false; // the same window again
                    for (int bit = 0, digits = choice; const int at : {0, 1, 2, 3, 5, 6, 7, 8}) {
                        const bool beside = at % 2 != 0;
                        const int family = beside ? 1 + digits % 3 : 1;
                        // The digit is used up even if the neighbour turns out alike, so each
                        // neighbour keeps its own digit.
                        if (beside) digits /= 3;
                        const bool distant = (pattern >> bit++ & 1) != 0;
                        // The family of an alike neighbour has no effect, so only digit 0 is kept
                        // for it. Pattern 0 is thus tried once, and pattern 10, with two distant
                        // neighbours beside the centre, nine times.
                        twice |= !distant && beside && family != 1;
                        window[at] = shade(distant ? family : 0, at);
                    }
                    if (twice) continue;
                    window[4] = shade(0, 4);
                    // Makes sure that the colours chosen really produce the pattern under test, as
                    // otherwise some patterns could go untried.
                    ASSERT_EQ(rules.pattern(window), pattern);

                    const Grid picture{{window[0], window[1], window[2]},
                                       {window[3], window[4], window[5]},
                                       {window[6], window[7], window[8]}};
                    ASSERT_EQ(enlarge(effect, picture, depth), rules.enlarge(window))
                        << effect << " at " << depth << ", pattern " << pattern << ", choice " << choice;
                }
            }
        }
    }
}

TEST(Effects, AreCutToTheSurfaceAndPackedForThreeBytesAPixel) {
    const Grid picture = random_picture({RED, GREEN, 0x123456}, 3);
    for (const EffectKind effect : all_effects) {
        Grid expected = enlarge(effect, picture, 32);
        EXPECT_TRUE(enlarge(effect, picture, 24) == expected) << effect;
        // Blocks are two or three pixels wide and high, and neither 47 nor 31 is a multiple of 2
        // or 3, so the cut always goes through a block.
        expected.resize(31);
        for (auto& row : expected) row.resize(47);
        for (const int depth : {24, 32})
            EXPECT_TRUE(enlarge(effect, picture, depth, {.surface_size = Size{47, 31}}) == expected) << effect;
    }
}

TEST(Effects, TreatColoursAndTurnedPicturesLikePensUpright) {
    // With a black margin, the pixels around a turned line are those of the turned picture.
    Grid picture = random_picture({0x000000, 0xF0F0F0, 0x2040C0, 0x808000}, 4);
    // Leaves 48 columns and 31 rows, so a swap that confuses width and height cannot pass.
    picture.resize(31);
    for (std::size_t y = 0; y < picture.size(); ++y)
        for (std::size_t x = 0; x < picture[y].size(); ++x)
            if (y == 0 || x == 0 || y == picture.size() - 1 || x == picture[y].size() - 1) picture[y][x] = 0;
    for (const EffectKind effect : all_effects) {
        EXPECT_TRUE(enlarge(effect, picture, 32, {.direct = true}) == enlarge(effect, picture, 32)) << effect;
        // Starts at 1 because 0 is the upright picture, which the comparison is made with.
        for (int bits = 1; bits < 8; ++bits) {
            const Orientation orientation{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
            for (const int depth : {16, 32})
                EXPECT_TRUE(enlarge(effect, picture, depth, {.orientation = orientation}) ==
                            enlarge(effect, turned(picture, orientation), depth))
                    << effect << " turned " << bits << " at " << depth;
        }
    }
}

TEST(Effects, FixTheScaleEvenFromTheSystemsOwnFile) {
    const ScratchFolder folder;
    for (const EffectKind effect : all_effects) {
        // The file asks for an effect and a stretched height together, and the command line below
        // adds a scale; the size of the block has to win over both.
        write_file("rc/cardrc", "effect " + std::to_string(effect) + "\narbheight 600\n");
        const RunResult run = run_program(
            {.arguments = {"-scale", "4", "-ror"}, .system = &driver_card, .frames = 2, .capture_output = true});
        const Size block = effect_block(effect);
        // The picture is turned on its side, so the height of the card gives the width. Neither
        // the scale of 4 nor the 600 rows may show in the size.
        EXPECT_THAT((std::array{run.picture.width, run.picture.height}),
                    ElementsAre(CARD_HEIGHT * block.width, CARD_WIDTH * block.height));
        EXPECT_THAT(run.output, testing::HasSubstr("Using effects -- disabling arbitrary scaling\n"));
        // A pixel close to the lower right corner must not be black, which shows that the enlarged
        // picture reaches that far.
        EXPECT_NE(run.picture.at(run.picture.width - 9, run.picture.height - 9), 0u);
    }
}

} // namespace
