// The math box, triangle set-up and matrices, against plain arithmetic.
#include <gmock/gmock.h>

#include <climits>
#include <cmath>
#include <map>
#include <random>

#include "video/mathbox.h"
#include "video/matrix3d.h"
#include "video/triangle.h"

using testing::ElementsAre;

namespace {

// Checks three pieces of drawing arithmetic with inputs whose results can be worked out by hand.
// The math box is driven through byte-wide offsets: operands go in one byte at a time, and a write
// to certain offsets starts a calculation whose 16-bit result is then read back. Its registers
// outlast a command, so the fixture restarts the box before each test. The triangle and matrix
// tests call plain functions and compare spans, null results and matrix rows.
class MathBox : public testing::Test {
protected:
    MathBox() { mb_start(); }

    static int command(Offset offset, int data = 0) {
        mb_go_w(offset, u8(data));
        // The cast to s16 restores the sign: bytes 0xFF and 0x38 read as -200.
        return s16(mb_hi_r(0) << 8 | mb_lo_r(0));
    }
    /// Writes a word to two offsets.
    static int load(Offset low, int value, Offset high = 0) {
        // The high byte goes last because its offset may be the one that starts the calculation,
        // whose result is then returned. A high of 0 stands for the next offset.
        command(low, value);
        return command(high ? high : low + 1, value >> 8);
    }
};

TEST_F(MathBox, RotatesAboutAnOrigin) {
    // Seventeen steps of 0.37 make 6.29 radians, just over a full turn, so sine and cosine take
    // both signs.
    for (int step = 0; step < 18; ++step) {
        const double angle = 0.37 * step;
        const int cosine = int(std::cos(angle) * 32000), sine = int(std::sin(angle) * 32000);
        load(0x00, cosine);
        load(0x02, sine);
        load(0x04, 100);
        load(0x06, -200);
        load(0x08, 5100);
        // Relative to the origin the point is (5000, -7000). At step 0 this gives 32000 * 5000 /
        // 65536, about 2441.
        EXPECT_NEAR(load(0x0A, -7200), (cosine * 5000.0 + sine * 7000.0) / 65536, 1);
        EXPECT_NEAR(command(0x12), (sine * 5000.0 - cosine * 7000.0) / 65536, 1);
    }
}

TEST_F(MathBox, ProjectsInOneCommand) {
    // A quarter scale: x becomes 1000 + 24 and y becomes 100 + 28.
    load(0x00, 0x4000);
    load(0x04, 24);
    load(0x06, 28);
    load(0x08, 4000);
    command(0x0C, 15);
    // The high byte of 400 goes to 0x11 instead of 0x0B, which selects the projection. The
    // quotient is 128 * 32768 / 1024 = 4096.
    EXPECT_EQ(load(0x0A, 400, 0x11), 128 * 65536 / (2 * 1024));
    EXPECT_EQ(command(0x17), 1024);
    EXPECT_EQ(command(0x19), 128);
}

TEST_F(MathBox, DividesWithSigns) {
    // The negative dividends cover both carry cases: -1234567 has the low word 0x2979 and is taken
    // as -1300103, while -0x21000 has 0xF000, which is negative, and stays as it is.
    for (const int dividend : {65536, 1234567, -1234567, -0x21000, 99}) {
        for (const int divisor : {300, -300, 9000}) {
            load(0x0D, dividend);
            load(0x0F, dividend >> 16);
            load(0x15, divisor);
            command(0x0C, 15);
            // The box negates a dividend whose low word is positive with a carry too many.
            const int taken = dividend < 0 && s16(dividend) > 0 ? dividend - 0x10000 : dividend;
            EXPECT_EQ(command(0x14), taken / (2 * divisor)) << dividend << " / " << divisor;
        }
    }
}

TEST_F(MathBox, BisectsAndMeasures) {
    load(0x15, 100);
    load(0x0F, 10);
    command(0x0C, 3);
    command(0x1C);
    EXPECT_EQ(command(0x17), 12);

    load(0x00, 50);
    load(0x02, -10);
    load(0x04, 20);
    // The points differ by 30 and -40, so the distance is 50.
    EXPECT_EQ(load(0x06, 30, 0x1D), 50);
}

constexpr Rect SCREEN = {0, 100, 0, 100};

TEST(Triangle, InterpolatesAcrossAClippedTriangle) {
    // The parameters are 10x + 3y and 100y.
    const TriangleSetup* setup =
        setup_triangle_1({2, 1, {23, 100}}, {9, 5, {105, 500}}, {4, 9, {67, 900}}, {4, 6, 3, 6});
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->first_row, 3);
    EXPECT_EQ(setup->last_row, 6);
    EXPECT_EQ(setup->gradient[0], 10 << 16);
    for (int y = 3; y <= 6; ++y) {
        const TriangleSpan& span = setup->span[y - 3];
        EXPECT_EQ(span.start_x, 4);
        // In row 3 the edge from (2, 1) to (9, 5) is at x = 5.5, so the span ends at 5. In the
        // later rows the right edge lies beyond 7 and the clip ends the span at 6.
        EXPECT_EQ(span.end_x, y == 3 ? 5 : 6);
        // Parameters are 16.16 fixed point with half a unit added. They belong to the clipped
        // start, x = 4, hence 40 + 3y.
        EXPECT_EQ(span.param[0], ((40 + 3 * y) << 16) + 0x8000);
        EXPECT_EQ(span.param[1] >> 16, 100 * y);
    }
}

TEST(Triangle, NeighboursCoverEachPixelOnce) {
    std::mt19937 dice(1);
    for (int round = 0; round < 100; ++round) {
        // A rectangle, cut into four around a point inside it.
        const TriangleVertex corners[] = {{3, 2}, {30, 2}, {30, 25}, {3, 25}};
        // The centre falls in 4 to 29 by 3 to 24, strictly inside, so none of the four triangles
        // is flat.
        const TriangleVertex centre = {4 + int(dice() % 26), 3 + int(dice() % 22)};
        std::map<std::pair<int, int>, int> covered;
        for (int side = 0; side < 4; ++side) {
            std::array vertices = {corners[side], corners[(side + 1) % 4], centre};
            // Neither the order nor the winding of the vertices may change which pixels are
            // covered.
            std::shuffle(vertices.begin(), vertices.end(), dice);
            const TriangleSetup* setup = setup_triangle_0(vertices[0], vertices[1], vertices[2], SCREEN);
            ASSERT_TRUE(setup);
            for (int y = setup->first_row; y <= setup->last_row; ++y) {
                const TriangleSpan& span = setup->span[y - setup->first_row];
                for (int x = span.start_x; x <= span.end_x; ++x) ++covered[{x, y}];
            }
        }
        // Right and bottom edges are left out: columns 3 to 29 and rows 2 to 24 make 27 x 23
        // pixels.
        ASSERT_EQ(covered.size(), 27u * 23);
        for (const auto& [at, times] : covered)
            ASSERT_TRUE(times == 1 && (Rect{3, 29, 2, 24}.contains(at.first, at.second)));
    }
}

TEST(Triangle, DegenerateAndHugeOnesAreSafe) {
    // Null is the answer for a triangle without height, one whose corners lie on a line, and one
    // wholly right of the clip.
    EXPECT_FALSE(setup_triangle_0({0, 5}, {9, 5}, {4, 5}, SCREEN));
    EXPECT_FALSE(setup_triangle_0({0, 0}, {1, 1}, {2, 2}, SCREEN));
    EXPECT_FALSE(setup_triangle_0({101, 0}, {120, 1}, {110, 9}, SCREEN));
    const TriangleSetup* tall =
        setup_triangle_6({INT_MIN, INT_MIN, {INT_MAX}}, {5, 7, {INT_MIN}}, {INT_MAX, INT_MAX}, {0, 100, 0, 5000});
    ASSERT_TRUE(tall);
    // The clip allows rows up to 5000, but the set-up stops at the number of rows it can hold.
    EXPECT_EQ(tall->last_row, MAX_TRIANGLE_ROWS - 1);
}

TEST(Matrix, TransformationsApplyInOrder) {
    Matrix3d matrix;
    matrix3d_Identity(matrix);
    matrix3d_Translate(matrix, 1, 2, 3);
    matrix3d_RotZ(matrix, 1, 0);
    // Row 3 is where the origin ends up. A quarter turn about z takes (1, 2) to (-2, 1); had the
    // turn been applied before the translation, the row would still read 1, 2, 3.
    EXPECT_THAT(matrix[3], ElementsAre(-2, 1, 3, 1));
    matrix3d_RotX(matrix, 1, 0);
    EXPECT_THAT(matrix[3], ElementsAre(-2, -3, 1, 1));
    matrix3d_RotY(matrix, 1, 0);
    EXPECT_THAT(matrix[3], ElementsAre(1, -3, 2, 1));

    Matrix3d identity, turn;
    matrix3d_Identity(identity);
    matrix3d_RotY(turn = identity, 1, 0);
    // Both arguments are the same matrix, so the product must not overwrite elements that it has
    // yet to read.
    matrix3d_Multiply(turn, turn);
    EXPECT_NE(turn, identity);
    matrix3d_Multiply(turn, turn);
    EXPECT_EQ(turn, identity);
}

TEST(Matrix, TermsOfNegativeZeroSumToNegativeZero) {
    Matrix3d matrix, zeros{};
    for (auto& row : matrix) row.fill(-1);
    // Each term is -1 * 0 = -0. A sum that started from +0 would end as +0, which compares equal
    // to 0, so only the sign bit shows the difference.
    matrix3d_Multiply(matrix, zeros);
    for (const auto& row : matrix) {
        for (const double element : row) EXPECT_TRUE(element == 0 && std::signbit(element));
    }
}

} // namespace
