// The video effects: worked examples, symmetries, and their place in a run.
#include "frontend/effects/effects.h"
#include "support/run_program.h"
#include "support/scratch.h"
#include "test_card.h"

#include <gmock/gmock.h>

#include <cstring>

using namespace frontend;

namespace {

using testing::ElementsAre;
using Grid = std::vector<std::vector<u32>>;

constexpr EffectKind all_effects[] = {EFFECT_SCALE2X, EFFECT_SCAN2, EFFECT_RGBSTRIPE, EFFECT_RGBSCAN,
                                      EFFECT_SCAN3,   EFFECT_LQ2X,  EFFECT_HQ2X};

struct Drawing {
    std::optional<Size> surface_size;
    Orientation orientation;
    bool direct = false; ///< the picture holds colours rather than pens
};

/// The outermost pixels of `picture` are its margin. Its values are the display's own pixels, at `depth`.
Grid enlarge(EffectKind effect, const Grid& picture, int depth, const Drawing& drawing = {}) {
    const int pitch = picture[0].size();
    const Size size{pitch - 2, int(picture.size()) - 2}, block = effect_block(effect);
    std::vector<u32> lookup;
    for (const auto& row : picture) lookup.insert(lookup.end(), row.begin(), row.end());
    std::vector<u16> pens;
    pens.reserve(lookup.size());
    for (const u32 color : lookup) pens.push_back(std::ranges::find(lookup, color) - lookup.begin());
    const SourceImage image = drawing.direct ? SourceImage{&lookup[pitch + 1], pitch, size, 32}
                                             : SourceImage{&pens[pitch + 1], pitch, size, 16};

    const Rect visual = drawing.orientation.turn(Rect::sized(0, 0, size.width, size.height), size);
    const auto [width, height] =
        drawing.surface_size.value_or(Size{visual.width() * block.width, visual.height() * block.height});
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
    for (int at = 0; at < side * side; ++at) picture[at / side][at % side] = colors[noise[at] % colors.size()];
    return picture;
}

Grid dot(u32 centre, u32 around) {
    return {{around, around, around}, {around, centre, around}, {around, around, around}};
}
Grid flat(u32 color, int width, int height) { return Grid(height, std::vector<u32>(width, color)); }

Grid mirrored(Grid grid) {
    for (auto& row : grid) std::ranges::reverse(row);
    return grid;
}

Grid transposed(const Grid& grid) {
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
    constexpr u32 W = 0xFFFF;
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
    for (const auto& [effect, depth, picture, block] : cases)
        EXPECT_EQ(enlarge(effect, picture, depth), block) << "effect " << effect << " on " << std::hex << picture[0][0];
}

TEST(Effects, Hq2xOnAnOverlayTakesItsLimitsFromThePixelsOwnBytes) {
    // Alike neighbours give a half to each corner of a black dot, distant ones an eighth.
    const std::pair<u32, u32> cases[] = {{0x003000, 0x001800}, {0x003100, 0x000600}, {0x070000, 0x030000},
                                         {0x080000, 0x010000}, {0x000006, 0x000003}, {0x000007, 0x000000}};
    for (const auto& [around, corner] : cases) {
        const Grid picture = dot(0, around);
        Grid block = flat(1, 2, 2);
        hq2x_YUY2(block[0].data(), block[1].data(), {picture[0], picture[1], picture[2]});
        EXPECT_EQ(block, flat(corner, 2, 2)) << std::hex << around;
    }
}

TEST(Effects, ThoseThatSmoothEdgesFavourNoDirection) {
    const Grid picture = random_picture({0x000000, 0x080808, 0xF0F0F0, 0xF8F0F0, 0x2040C0}, 1);
    for (const EffectKind effect : {EFFECT_SCALE2X, EFFECT_LQ2X, EFFECT_HQ2X}) {
        const Grid enlarged = enlarge(effect, picture, 32);
        EXPECT_TRUE(enlarge(effect, mirrored(picture), 32) == mirrored(enlarged)) << effect;
        EXPECT_TRUE(enlarge(effect, transposed(picture), 32) == transposed(enlarged)) << effect;
    }
}

TEST(Effects, Lq2xIsHq2xWhereAllColoursAreDistant) {
    const Grid picture = random_picture({0x0000, 0xFFFF, 0xF800}, 2);
    EXPECT_TRUE(enlarge(EFFECT_LQ2X, picture, 16) == enlarge(EFFECT_HQ2X, picture, 16));
}

TEST(Effects, AreCutToTheSurfaceAndPackedForThreeBytesAPixel) {
    const Grid picture = random_picture({RED, GREEN, 0x123456}, 3);
    for (const EffectKind effect : all_effects) {
        Grid expected = enlarge(effect, picture, 32);
        EXPECT_TRUE(enlarge(effect, picture, 24) == expected) << effect;
        expected.resize(31);
        for (auto& row : expected) row.resize(47);
        for (const int depth : {24, 32})
            EXPECT_TRUE(enlarge(effect, picture, depth, {.surface_size = Size{47, 31}}) == expected) << effect;
    }
}

TEST(Effects, TreatColoursAndTurnedPicturesLikePensUpright) {
    // With a black margin, the pixels around a turned line are those of the turned picture.
    Grid picture = random_picture({0x000000, 0xF0F0F0, 0x2040C0, 0x808000}, 4);
    picture.resize(31);
    for (std::size_t y = 0; y < picture.size(); ++y)
        for (std::size_t x = 0; x < picture[y].size(); ++x)
            if (y == 0 || x == 0 || y == picture.size() - 1 || x == picture[y].size() - 1) picture[y][x] = 0;
    for (const EffectKind effect : all_effects) {
        EXPECT_TRUE(enlarge(effect, picture, 32, {.direct = true}) == enlarge(effect, picture, 32)) << effect;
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
        write_file("rc/cardrc", "effect " + std::to_string(effect) + "\narbheight 600\n");
        const RunResult run = run_program(
            {.arguments = {"-scale", "4", "-ror"}, .system = &driver_card, .frames = 2, .capture_output = true});
        const Size block = effect_block(effect);
        EXPECT_THAT((std::array{run.picture.width, run.picture.height}),
                    ElementsAre(CARD_HEIGHT * block.width, CARD_WIDTH * block.height));
        EXPECT_THAT(run.output, testing::HasSubstr("Using effects -- disabling arbitrary scaling\n"));
        EXPECT_NE(run.picture.at(run.picture.width - 9, run.picture.height - 9), 0u);
    }
}

} // namespace
