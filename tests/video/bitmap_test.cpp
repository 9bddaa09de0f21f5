// Bitmaps, and the copies, scanlines and crosshair that are drawn into them.
#include <gmock/gmock.h>

#include <climits>
#include <functional>

#include "base/text.h"
#include "video/palette_bench.h"

using enum TransparencyMode;
using testing::ElementsAre;

namespace {

// Scans a fixed window, from -40 to 79 both ways, so that it also sees pixels in the guard border
// around a small bitmap. Beyond the stored pixels read_pixel gives 0, so the count means little
// for pen 0.
int count_pixels(const Bitmap& bitmap, Pen pen) {
    int count = 0;
    for (int y = -40; y < 80; ++y) {
        for (int x = -40; x < 80; ++x) count += read_pixel(bitmap, x, y) == pen;
    }
    return count;
}

TEST(Bitmap, WritesStopAtTheGuardBorderAndFillsAtTheEdge) {
    Bitmap bitmap(10, 10, -16);
    // A row stores 10 pixels and a guard of 16 on each side, 42 in all, padded to 48; at two bytes
    // each that is 96. Columns thus run from -16 to 31, and the 42 rows from -16 to 25.
    EXPECT_EQ(bitmap.row_bytes(), 96);
    // The box reaches past the storage on every side and has to be cut to it. The pen loses what
    // 16 bits cannot hold, so 0x51234 reads back as 0x1234.
    plot_box(bitmap, -1000, -1000, INT_MAX, INT_MAX, 0x51234);
    EXPECT_EQ(count_pixels(bitmap, 0x1234), 48 * 42);
    // Unlike plot_box, a fill stops at the picture's own edge: columns -5 to 3 leave 0 to 3, and
    // rows 8 to 100 leave 8 and 9, hence 4 * 2.
    fillbitmap(bitmap, 7, {-5, 3, 8, 100});
    EXPECT_EQ(count_pixels(bitmap, 7), 4 * 2);

    const Bitmap before = bitmap;
    // -17 and 32 are the nearest columns outside the storage; the two extremes would overflow a
    // bounds check that adds to them first.
    for (const int far : {INT_MIN, -17, 32, INT_MAX}) {
        plot_pixel(bitmap, far, 0, 1);
        plot_pixel(bitmap, 0, far, 1);
        plot_box(bitmap, far, far, 1, 1, 1);
        EXPECT_EQ(read_pixel(bitmap, far, 0), 0u);
    }
    EXPECT_TRUE(same_pixels(bitmap, before));
    // A row number out of range is clamped to the last guard row, 10 + 16 - 1 = 25.
    EXPECT_EQ(bitmap.row(INT_MAX), bitmap.row(25));
}

/// True when every pixel of the bitmap and its guard border is 0.
bool all_zero(const Bitmap& bitmap) {
    // Goes through the row pointers with negative indices to reach the guard border. The u16
    // pointer makes this fit for 16-bit bitmaps only.
    for (int y = -Bitmap::GUARD; y < bitmap.height() + Bitmap::GUARD; ++y) {
        const u16* row = bitmap.row(y);
        for (int x = -Bitmap::GUARD; x < bitmap.width() + Bitmap::GUARD; ++x)
            if (row[x] != 0) return false;
    }
    return true;
}

TEST(Bitmap, StartsAtZeroInMemoryThatAnotherOneFilledAndCopiesItsOwnPixels) {
    // Small ones take memory that the one before gave back; large ones take it from the system.
    for (const int width : {8, 300, 2000}) {
        for (int round = 0; round < 3; ++round) {
            Bitmap bitmap(width, 40, 16);
            EXPECT_TRUE(all_zero(bitmap)) << width;
            // Dirties everything, guard border included, so that the next round's bitmap fails
            // all_zero if it takes over this memory uncleared.
            plot_box(bitmap, -Bitmap::GUARD, -Bitmap::GUARD, width + 2 * Bitmap::GUARD, 40 + 2 * Bitmap::GUARD, 0x5A5A);
        }
        Bitmap original(width, 40, 16);
        plot_pixel(original, width - 1, 39, 9);
        Bitmap copy = original;
        // Written after the copy was made: the copy must still read 0 here, which shows that the
        // two do not share pixels.
        plot_pixel(original, 0, 0, 3);
        EXPECT_EQ(read_pixel(copy, width - 1, 39), 9u);
        EXPECT_EQ(read_pixel(copy, 0, 0), 0u);
        const Bitmap moved = std::move(copy);
        EXPECT_EQ(read_pixel(moved, width - 1, 39), 9u);
    }
}

TEST(Bitmap, AnImpossibleOneIsEmptyAndHarmless) {
    // An unsupported depth, a negative width and the default constructor. The loop variable is a
    // copy of each, so copying an empty bitmap is tried as well.
    for (Bitmap bitmap : {Bitmap(4, 4, 24), Bitmap(-1, 4, 8), Bitmap()}) {
        EXPECT_TRUE(bitmap.empty());
        fillbitmap(bitmap, 1);
        plot_box(bitmap, -20, -20, 40, 40, 1);
        draw_scanline8(bitmap, -16, -16, std::array<u8, 1>{1});
        EXPECT_EQ(count_pixels(bitmap, 1), 0);
    }
}

/// The spans a record holds, as text: "row:first-end" for each row with one.
std::string recorded(const Bitmap& bitmap) {
    // Keeps two cases apart: "none" when there is no record at all, and an empty text when there
    // is one but no row has changed. A span's end is one past its last column.
    const auto changes = bitmap.changes();
    if (!changes) return "none";
    std::string text;
    for (std::size_t y = 0; y < changes->size(); ++y) {
        const ColumnSpan& span = (*changes)[y];
        if (!span.empty()) text += strprintf("%zu:%d-%d ", y, span.first, span.end);
    }
    return text;
}

TEST(Bitmap, RecordsThePixelsThatItsRowWritesChangeUntilAnotherWriterComes) {
    Bitmap bitmap(40, 4, 16);
    EXPECT_EQ(recorded(bitmap), "none");
    // Asking for a record does not start it: changes() gives nothing until restart_changes() is
    // called.
    bitmap.record_changes();
    EXPECT_EQ(recorded(bitmap), "none");
    bitmap.restart_changes();
    EXPECT_EQ(recorded(bitmap), "");

    // Each row takes in what differs, from the first pixel to the last, and nothing of what stays.
    std::array<u16, 16> line{};
    // Zeros over zeros change nothing, so this write adds no span. The next one differs at 8 + 3 =
    // 11 and 8 + 11 = 19, which gives 11-20.
    bitmap.write_row<16>(8, 1, line.data());
    line[3] = 5;
    line[11] = 6;
    bitmap.write_row<16>(8, 1, line.data());
    line = {};
    line[15] = 7;
    bitmap.write_row<16>(0, 2, line.data());
    bitmap.write_row<16>(0, 2, line.data());
    line = {};
    line[0] = 8;
    // Row 2 already has 15-16; a change at column 24 widens that to 15-25, taking in the unchanged
    // columns between, since a row has a single span.
    bitmap.write_row<16>(24, 2, line.data());
    EXPECT_EQ(recorded(bitmap), "1:11-20 2:15-25 ");
    EXPECT_EQ(read_pixel(bitmap, 11, 1), 5u);
    EXPECT_EQ(read_pixel(bitmap, 19, 1), 6u);
    EXPECT_EQ(read_pixel(bitmap, 24, 2), 8u);
    bitmap.restart_changes();
    EXPECT_EQ(recorded(bitmap), "");

    // A move takes the record with the pixels; a copy has none.
    Bitmap moved = std::move(bitmap);
    EXPECT_EQ(recorded(moved), "");
    const Bitmap copy = moved;
    EXPECT_EQ(recorded(copy), "none");

    // Any write that does not say what it changes drops the record, until the next restart.
    const std::function<void(Bitmap&)> other_writers[] = {
        [](Bitmap& picture) { plot_pixel(picture, 0, 0, 1); },
        [](Bitmap& picture) { fillbitmap(picture, 2, Rect::sized(0, 0, 4, 1)); },
        [](Bitmap& picture) { plot_box(picture, 1, 1, 2, 2, 3); },
        [](Bitmap& picture) { picture.row(3)[0] = 4; },
        [](Bitmap& picture) { picture.origin<u16>()[0] = 5; },
        [](Bitmap& picture) { copybitmap(picture, Bitmap(40, 4, 16), picture.bounds()); },
        [](Bitmap& picture) { picture.write_row<16>(30, 0, std::array<u16, 16>{}.data()); },
        [](Bitmap& picture) { picture.write_row<16>(0, -1, std::array<u16, 16>{}.data()); },
    };
    // The last two writers use write_row itself but leave the picture: columns 30 to 45 of a width
    // of 40, and row -1. That drops the record too.
    for (const auto& write : other_writers) {
        // Each writer drops the record, so it has to be restarted for the next one to have
        // something to drop.
        moved.restart_changes();
        write(moved);
        EXPECT_EQ(recorded(moved), "none") << &write - other_writers;
    }
}

TEST(Crosshair, IsWhiteClippedAndCanBeHidden) {
    PaletteBench palette(32, 2);
    Bitmap screen(20, 20, 32);
    draw_crosshair(screen, 0, 0, screen.bounds());
    draw_crosshair(screen, INT_MAX, INT_MIN, NO_CLIP);
    // The switch outlives the call, so it is toggled back below; otherwise later tests in this
    // process would find the crosshair hidden.
    drawgfx_toggle_crosshair();
    draw_crosshair(screen, 10, 10, screen.bounds());
    drawgfx_toggle_crosshair();
    // All 10 come from the first call. The count takes in the guard border, so it also shows that
    // nothing was drawn outside the clip.
    EXPECT_EQ(count_pixels(screen, 0xFFFFFF), 10);
    EXPECT_EQ(read_pixel(screen, 0, 0), 0u);
}

// Compares the copying functions with a slow model at each depth. A test calls expect() with a
// rule that works out one pixel at a time, runs the real copy on screen with the same clip, and
// then requires screen and expected to match.
class Copies : public testing::TestWithParam<int> {
protected:
    static constexpr int WIDTH = 16, HEIGHT = 8;
    // Members are initialised in the order of declaration, and source needs both depth and dice,
    // so these two must stay above it.
    const int depth = GetParam();
    Dice dice;
    PaletteBench palette{16, 12};
    const Bitmap source = dice.noise(WIDTH, HEIGHT, depth, 15);
    Bitmap screen, expected;
    Rect clip;

    Copies() {
        // Reversed pens, 14 for colour 0 down to 3 for colour 11, make a remapped pixel differ
        // from its index, except for 7, so a forgotten or doubled remap shows up.
        for (int i = 0; i < 12; ++i) Machine->pens[i] = 14 - i;
    }
    // The model of the table above: an index past the 12 colours gets the pen of colour 0, which
    // is 14.
    static Pen pen_of(u32 index) { return index < 12 ? 14 - index : 14; }

    /// Starts a round; `rule` gives each clipped pixel from its position and its old value.
    void expect(int width, int height, const std::function<Pen(int, int, Pen)>& rule) {
        // Both start from the same noise, so a copy that writes outside the clip shows up as a
        // difference.
        expected = screen = dice.noise(width, height, depth, 7);
        clip = dice.clip();
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The old value comes from screen, which the copy has not touched yet; expect()
                // must therefore run before the copy under test.
                if (clip.contains(x, y)) plot_pixel(expected, x, y, rule(x, y, read_pixel(screen, x, y)));
            }
        }
    }
};

TEST_P(Copies, PlainCopiesAgreeWithTheModel) {
    // The rules model a last argument of 2: transpen skips pixel 2, transcolor skips the pen of
    // colour 2, which is 12, and the blends shift the pixel left by 2. With old 5 and pixel 3, the
    // raw blend gives 5 | 12 = 13, and the remapped one pen_of(13) = 14.
    const struct {
        bool remap;
        TransparencyMode mode;
        Pen (*rule)(Pen old, Pen pixel);
    } cases[] = {
        {false, opaque, [](Pen, Pen pixel) { return pixel; }},
        {true, opaque, [](Pen, Pen pixel) { return pen_of(pixel); }},
        {false, transpen, [](Pen old, Pen pixel) { return pixel == 2 ? old : pixel; }},
        {false, transcolor, [](Pen old, Pen pixel) { return pixel == pen_of(2) ? old : pixel; }},
        {true, transblend, [](Pen old, Pen pixel) { return pen_of(old | pixel << 2); }},
        {false, transblend_raw, [](Pen old, Pen pixel) { return old | pixel << 2; }},
        {true, transpen, [](Pen old, Pen) { return old; }},
    };
    for (int round = 0; round < 350; ++round) {
        const auto& test = cases[round % std::size(cases)];
        // The ranges let the 16 x 8 source lie partly or wholly off the 25 x 12 screen on each
        // side.
        const int left = dice.between(-18, 26), top = dice.between(-9, 13);
        const bool flip_x = dice.coin(), flip_y = dice.coin();
        expect(25, 12, [&](int x, int y, Pen old) {
            // Maps a screen position back to the source. Flipped with left = 3, screen column 3
            // takes source column 15 and column 18 takes column 0.
            const int column = flip_x ? left + WIDTH - 1 - x : x - left;
            const int row = flip_y ? top + HEIGHT - 1 - y : y - top;
            return source.bounds().contains(column, row) ? test.rule(old, read_pixel(source, column, row)) : old;
        });
        if (test.remap) {
            copybitmap_remap(screen, source, flip_x, flip_y, left, top, clip, test.mode, 2);
        } else {
            copybitmap(screen, source, flip_x, flip_y, left, top, clip, test.mode, 2);
        }
        ASSERT_TRUE(same_pixels(screen, expected)) << "round " << round;
    }
    // Set by the last case, a remap with transpen, which is not supported and must leave the
    // screen as it was.
    EXPECT_EQ(pending_message.text, "copybitmap pen mode not supported");

    // A source of another depth is not copied, so the screen still equals the last round's
    // expectation.
    copybitmap(screen, dice.noise(25, 12, depth == 8 ? 32 : 8));
    EXPECT_TRUE(same_pixels(screen, expected));

    // A colour beyond the palette stands for the pen of colour 0.
    const Bitmap under = dice.noise(WIDTH, HEIGHT, depth, 7);
    screen = under;
    copybitmap(screen, source, false, false, 0, 0, NO_CLIP, transcolor, 1000);
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            const Pen pixel = read_pixel(source, x, y);
            ASSERT_EQ(read_pixel(screen, x, y), pixel == pen_of(0) ? read_pixel(under, x, y) : pixel) << x << ", " << y;
        }
    }
}

TEST_P(Copies, ScrolledCopiesWrapAround) {
    const std::pair<int, int> counts[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {4, 0}, {0, 4}, {4, 1}, {1, 4}, {2, 2}};
    for (int round = 0; round < 270; ++round) {
        std::vector<int> rows(counts[round % 9].first), columns(counts[round % 9].second);
        for (auto* scrolls : {&rows, &columns}) {
            for (int& scroll : *scrolls) scroll = dice.coin() ? dice.between(-40, 40) : INT_MIN;
        }
        // Unsigned arithmetic wraps, and the lengths 16 and 8 divide 2^32, so the remainder is
        // right even for INT_MIN: position 0 scrolled by 3 in a length of 16 gives 13.
        const auto wrapped = [](int at, const std::vector<int>& scrolls, int band, int length) {
            return int((u32(at) - (scrolls.empty() ? 0 : scrolls[band % scrolls.size()])) % length);
        };
        // With one scroll each way the source tiles the whole clip, so the screen is made three
        // times as large to show the repeats.
        const int repeats = rows.size() == 1 && columns.size() == 1 ? 3 : 1;
        expect(WIDTH * repeats, HEIGHT * repeats, [&](int x, int y, Pen old) {
            // Several scrolls in both directions at once are not supported; the copy must draw
            // nothing.
            if (rows.size() == 2) return old;
            // Bands belong to the source, not the screen: a row's scroll is chosen by the source
            // row that the vertical scroll leads to, and a column's by the source column. Four
            // scrolls make bands of 2 rows or 4 columns.
            const int column = wrapped(x, rows, wrapped(y, columns, 0, HEIGHT) / (HEIGHT / 4), WIDTH);
            return read_pixel(source, column, wrapped(y, columns, column / (WIDTH / 4), HEIGHT));
        });
        copyscrollbitmap(screen, source, rows, columns, clip);
        ASSERT_TRUE(same_pixels(screen, expected)) << "round " << round;
    }
}

TEST_P(Copies, RotatedCopiesAgreeWithTheModel) {
    for (int round = 0; round < 300; ++round) {
        const auto increment = [&] { return dice.coin() ? UNIT_SCALE : dice.between(-0x20000, 0x20000); };
        const bool wrap = round % 3 == 0, upright = round % 3 == 1;
        const int xx = increment(), yy = increment(), xy = upright ? 0 : increment(), yx = upright ? 0 : increment();
        const int start_x = dice.between(-0x80000, 0x140000), start_y = dice.between(-0x80000, 0xA0000);
        const u32 priority = dice.coin() ? 0x105 : 0;
        // Smaller than the 25 x 12 screen on purpose, to cover positions that have no priority
        // pixel. The rule marks levels while the copy marks priority_bitmap.
        Bitmap levels = priority_bitmap = dice.noise(20, 10, 8);
        expect(25, 12, [&](int x, int y, Pen old) {
            // Positions have 16 fraction bits. The shift rounds down, so half a pixel left of the
            // source is column -1 and not 0. The mask wraps because the sizes are powers of two;
            // -1 leaves the number alone for the bounds check.
            const int column = (start_x + x * xx + y * yx) >> 16 & (wrap ? WIDTH - 1 : -1);
            const int row = (start_y + x * xy + y * yy) >> 16 & (wrap ? HEIGHT - 1 : -1);
            if (!source.bounds().contains(column, row) || read_pixel(source, column, row) == 3) return old;
            // A nonzero priority also limits drawing to the priority bitmap; with 0 it plays no
            // part.
            if (priority && !levels.bounds().contains(x, y)) return old;
            // Eight bits are stored, so 0x105 adds only 0x05: a level of 2 becomes 7.
            plot_pixel(levels, x, y, read_pixel(levels, x, y) | priority);
            return read_pixel(source, column, row);
        });
        copyrozbitmap(screen, source, start_x, start_y, xx, xy, yx, yy, wrap, clip, transpen, 3, priority);
        ASSERT_TRUE(same_pixels(screen, expected)) << "round " << round;
        ASSERT_TRUE(same_pixels(priority_bitmap, levels)) << "round " << round;
    }
    copyrozbitmap(screen, source, 0, 0, 1, 0, 0, 1, false, clip, transmask);
    EXPECT_EQ(pending_message.text, "copyrozbitmap unsupported trans 04");
}

TEST_P(Copies, ScanlinesComeBackAndStayInTheStorage) {
    const std::array<u8, 4> values = {1, 0, 2, 200};
    const std::array<Pen, 3> pens = {10, 11, 12};
    std::array<u32, 4> line{};
    screen = Bitmap(8, 2, depth);

    // Value 200 has no pen among the three and takes the first, 10.
    pdraw_scanline8(screen, 0, 1, values, pens, NO_TRANSPARENT_PEN, 1);
    extract_scanline32(screen, 0, 1, line);
    EXPECT_THAT(line, ElementsAre(11, 10, 12, 10));

    priority_bitmap = Bitmap(8, 2, 8);
    // Without pens the values are stored as they are. The transparent 2 keeps both the old 12 and
    // its priority of 0; elsewhere the low byte of 0x1F4 is stored.
    pdraw_scanline8(screen, 0, 1, values, {}, 2, 0x1F4);
    extract_scanline32(screen, 0, 1, line);
    EXPECT_THAT(line, ElementsAre(1, 0, 12, 200));
    extract_scanline32(priority_bitmap, 0, 1, line);
    EXPECT_THAT(line, ElementsAre(0xF4, 0xF4, 0, 0xF4));

    // Starts two columns left of the guard border, so the first two values are lost and read back
    // as 0.
    draw_scanline8(screen, -18, -16, values);
    extract_scanline32(screen, -18, -16, line);
    EXPECT_THAT(line, ElementsAre(0, 0, 2, 200));

    const std::vector<u16> long_run(500, 77);
    // Rows run from -16 to 17 here, so only row 17 is drawn, over its full stored width; the other
    // three miss.
    for (const int y : {INT_MIN, -17, 17, 18}) draw_scanline16(screen, -100, y, long_run);
    draw_scanline16(screen, INT_MAX, 0, long_run);
    EXPECT_EQ(count_pixels(screen, 77), screen.row_pixels());
}

INSTANTIATE_TEST_SUITE_P(Depth, Copies, testing::Values(8, 16, 32));

} // namespace
