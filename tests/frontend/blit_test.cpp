// The blitter against a naive enlargement, the choice of a mode, and the host palette.
#include "frontend/blit/blit.h"
#include "frontend/blit/host_palette.h"
#include "frontend/blit/modes.h"

#include <gmock/gmock.h>

#include <cstring>
#include <functional>
#include <memory>
#include <numeric>
#include <span>
#include <vector>

using namespace frontend;

namespace {

// Checks the blitter by making the same surface twice, once pixel by pixel with plain loops and
// once through the real drawing calls, and comparing the bytes. A numbered image is turned into a
// grid, lines_of_rows maps rows of the surface to lines of that grid, and plot writes the expected
// pixels. ChangingFrames keeps one picture, one surface and one record of shown lines over a run
// of frames, so its steps depend on their order. The remaining tests read turned lines directly,
// and compare the choice of a mode and the palette with fixed values.
constexpr int MARGIN = 2;
// The sides differ so that a mistaken swap of x and y shows, and a row is longer than one block of
// sixteen pixels.
constexpr Size IMAGE_SIZE{21, 13};
// Fills both surfaces before drawing, so a write into the spare bytes or rows differs from the
// expected surface.
constexpr u8 UNTOUCHED = 0xA5;

using Grid = std::vector<std::vector<u32>>;

/// Distinct pixels, also in the margin.
template <typename Pixel> struct TestImage {
    // Counted in pixels, not bytes: 21 + 2 * 2 = 25.
    static constexpr int PITCH = IMAGE_SIZE.width + 2 * MARGIN;
    std::vector<Pixel> storage = std::vector<Pixel>(PITCH * (IMAGE_SIZE.height + 2 * MARGIN));

    // For u16 the cast leaves 0xFF00, and the 425 values wrap past 0xFFFF to end at 0x00A8. They
    // stay distinct, and pens at both ends of the range are used.
    TestImage() { std::iota(storage.begin(), storage.end(), static_cast<Pixel>(0x00C0FF00)); }

    // Points at the first pixel inside the margin, storage[52], so reads up to two pixels outside
    // the picture still land in storage. The image must outlive the result.
    SourceImage source() const { return {&storage[MARGIN * PITCH + MARGIN], PITCH, IMAGE_SIZE, sizeof(Pixel) * 8}; }

    // Swaps first and flips afterwards, so the flips act on the turned picture. With a swap, pixel
    // (3, 1) goes to row 3, column 1 of a grid 13 wide, and flip_x then moves it to column 11.
    Grid turned(Orientation orientation) const {
        const auto [width, height] = orientation.swap_xy ? Size{IMAGE_SIZE.height, IMAGE_SIZE.width} : IMAGE_SIZE;
        Grid grid(height, std::vector<u32>(width));
        for (int y = 0; y < IMAGE_SIZE.height; ++y) {
            for (int x = 0; x < IMAGE_SIZE.width; ++x)
                (orientation.swap_xy ? grid[x][y] : grid[y][x]) = storage[(y + MARGIN) * PITCH + x + MARGIN];
        }
        if (orientation.flip_y) std::ranges::reverse(grid);
        for (auto& row : grid) {
            if (orientation.flip_x) std::ranges::reverse(row);
        }
        return grid;
    }
};

/// A surface with spare bytes at the end of each row and spare rows below.
struct TestSurface {
    int pitch;
    std::vector<u8> bytes;
    Surface surface;

    // Adding 11 and rounding down to a multiple of 4 leaves 8 to 11 spare bytes in a row: 11
    // pixels of 24 bits take 33 bytes in a pitch of 44. The member bytes must be declared before
    // surface, which takes its address, and a plain copy would still point at the bytes of the
    // first object.
    TestSurface(Size size, int depth)
        : pitch((size.width * depth / 8 + 11) & ~3),
          bytes(pitch * (size.height + 2), UNTOUCHED), surface{bytes.data(), pitch, size.width, size.height, depth} {}

    // Drops what lies past the right or bottom edge, as the blitter must. Copies the low bytes of
    // the value, which relies on a little-endian host.
    void plot(int x, int y, u32 value) {
        const int size = surface.depth / 8;
        if (x < surface.width && y < surface.height) std::memcpy(&bytes[y * pitch + x * size], &value, size);
    }
};

const std::vector<u32> lookup = [] {
    std::vector<u32> table(HOST_PEN_COUNT);
    // The multiplier is odd, so no two 16-bit pens share a colour, not even in the low 16 bits
    // that a surface of that depth keeps.
    for (u32 pen = 0; pen < table.size(); ++pen) table[pen] = pen * 0x9E3779 & 0xFFFFFF;
    return table;
}();

/// The visible line that each row of the picture shows, or -1.
std::vector<int> lines_of_rows(const BlitSettings& settings) {
    std::vector<int> rows;
    const int height = settings.visual.height();
    for (int y = settings.visual.min_y; y <= settings.visual.max_y; ++y) {
        const int stretched = (y + 1) * settings.arbheight / height - y * settings.arbheight / height;
        rows.insert(rows.end(), settings.arbheight ? stretched : settings.heightscale, y);
        // The last row of each line becomes a gap, which stays untouched on the expected surface.
        // A line of a single row has none to spare, and arbheight overrides scanlines.
        if (settings.scanlines && !settings.arbheight && settings.heightscale > 1) rows.back() = -1;
    }
    return rows;
}

template <typename Pixel> bool blits_as_expected(int depth, const BlitSettings& settings, Size surface_size) {
    const TestImage<Pixel> image;
    const Grid grid = image.turned(settings.orientation);
    TestSurface actual(surface_size, depth), expected(surface_size, depth);
    for (int row = 0; const int y : lines_of_rows(settings)) {
        // A row marked -1 draws nothing but still counts below, which keeps the following rows in
        // place.
        for (int x = 0; y >= 0 && x < settings.visual.width() * settings.widthscale; ++x) {
            const u32 pixel = grid[y][settings.visual.min_x + x / settings.widthscale];
            // Pixels of two bytes are pens and go through the table; those of four bytes are
            // colours already.
            expected.plot(x, row, sizeof(Pixel) == 2 ? lookup[pixel] : pixel);
        }
        ++row;
    }
    blit(actual.surface, image.source(), settings, lookup.data());
    return actual.bytes == expected.bytes;
}

Orientation orientation_of(int bits) { return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0}; }

/// Calls `check(settings, size)` for each scaling in each of the eight orientations, on a surface of each size that
/// `sizes` gives for the whole picture's, with the case named in the trace.
void for_each_case(std::span<const BlitSettings> scalings, const std::function<std::vector<Size>(Size)>& sizes,
                   const std::function<void(const BlitSettings&, Size)>& check) {
    for (int index = 0; BlitSettings settings : scalings) {
        settings.visual = {1, 11, 2, 10};
        for (int bits = 0; bits < 8; ++bits) {
            settings.orientation = orientation_of(bits);
            for (const Size size : sizes(settings.picture_size())) {
                SCOPED_TRACE(testing::Message()
                             << "scaling " << index << ", orientation " << bits << ", width " << size.width);
                check(settings, size);
            }
        }
        ++index;
    }
}

} // namespace

TEST(Blit, EveryDepthScaleAndOrientationEqualsANaiveEnlargementAndStaysOnTheSurface) {
    const BlitSettings scalings[] = {
        {},
        {.scanlines = true},
        {.heightscale = 2, .scanlines = true},
        {.widthscale = 2, .heightscale = 2},
        {.widthscale = 3, .heightscale = 3, .scanlines = true},
        {.widthscale = 4, .heightscale = 4},
        {.widthscale = 5, .heightscale = 3, .scanlines = true},
        {.widthscale = 16},
        {.widthscale = 2, .heightscale = 2, .arbheight = 23, .scanlines = true},
        {.arbheight = 4},
    };
    for_each_case(
        scalings,
        [](Size whole) {
            // The larger surface shows that nothing is drawn beside or below the picture. The
            // smaller one cuts off three columns, which at most of the scales ends inside an
            // enlarged pixel.
            return std::vector{whole, Size{whole.width + 3, whole.height + 3}, Size{whole.width - 3, whole.height - 2}};
        },
        [](const BlitSettings& settings, Size size) {
            for (const int depth : {16, 24, 32}) EXPECT_TRUE(blits_as_expected<u16>(depth, settings, size)) << depth;
            EXPECT_TRUE(blits_as_expected<u32>(32, settings, size));
        });
}

TEST(Blit, LinesOfABlockOfPixelsAndMoreEqualANaiveEnlargementWhereverTheyEnd) {
    // A line is drawn sixteen pixels at a time, with a last block that overlaps the one before it.
    for (const int scale : {1, 2, 3, 7}) {
        for (int width = 15; width <= IMAGE_SIZE.width; ++width) {
            BlitSettings settings{.widthscale = scale};
            // The visible part ends at the last column of the picture, so each width starts
            // elsewhere: 17 pixels are columns 4 to 20.
            settings.visual = {IMAGE_SIZE.width - width, IMAGE_SIZE.width - 1, 0, IMAGE_SIZE.height - 1};
            const Size whole = settings.picture_size();
            // The cut surface loses two enlarged pixels and one column more. At scale 3 a line of
            // 17 pixels gives 51 columns, and 44 remain: 14 whole pixels and two columns of the
            // next.
            for (const Size size : {whole, Size{whole.width - 2 * scale - 1, whole.height}}) {
                SCOPED_TRACE(testing::Message() << "scale " << scale << ", line " << width << ", width " << size.width);
                for (const int depth : {16, 24, 32})
                    EXPECT_TRUE(blits_as_expected<u16>(depth, settings, size)) << depth;
                EXPECT_TRUE(blits_as_expected<u32>(32, settings, size));
            }
        }
    }
}

/// A picture kept from frame to frame, and the sequence of frames that a display gives it. After each frame the
/// surface must hold exactly what a full blit would have made of it.
template <typename Pixel> class ChangingFrames {
public:
    ChangingFrames(int depth, const BlitSettings& settings, Size surface_size)
        : depth(depth), settings(settings), surface(std::make_unique<TestSurface>(surface_size, depth)) {}

    void run() {
        frame("the first frame");
        EXPECT_TRUE(frame("the same picture").empty());

        // The centre stays inside the visible area and the corner outside it, however the picture is turned.
        change(IMAGE_SIZE.width / 2, IMAGE_SIZE.height / 2);
        const RowBand one_line = frame("a pixel in a line");
        // The band may be smaller than this, as the line can be cut off or dropped by the
        // stretching.
        EXPECT_LE(one_line.end - one_line.top, most_rows_of_a_line());
        change(0, 0);
        EXPECT_TRUE(frame("a pixel outside the visible area").empty());
        for (int y = 0; y < IMAGE_SIZE.height; ++y) change(5, y);
        frame("a column");
        // One pixel in each line, at every place in turn: at both ends, and past the edge of a cut surface.
        for (int shift = 0; shift < IMAGE_SIZE.width; ++shift) {
            for (int y = 0; y < IMAGE_SIZE.height; ++y) change((y + shift) % IMAGE_SIZE.width, y);
            frame("a diagonal");
        }

        if constexpr (sizeof(Pixel) == 2) {
            for (u32& pixel : table) pixel ^= 0x010203;
            // If the new table gave the same bytes, the next frame would pass without drawing
            // anything.
            ASSERT_NE(full_blit(), surface->bytes) << "the new colours show";
            // The pixels of the picture are the same as before, only their colours differ, so the
            // remembered lines are dropped to have them drawn again.
            shown.forget();
            frame("new colours");
        }
        // Every line back and forth, however the picture is turned, and then still.
        for (int busy = 0; busy < 4; ++busy) {
            for (int y = 0; y < IMAGE_SIZE.height; ++y) change(IMAGE_SIZE.width / 2, y);
            // Pixel (10, 6) is toggled by both loops and so ends as it was, but its line still
            // changes through its other pixels.
            for (int x = 0; x < IMAGE_SIZE.width; ++x) change(x, IMAGE_SIZE.height / 2);
            frame("every line changes");
        }
        EXPECT_TRUE(frame("the picture stands still").empty());

        ++settings.visual.min_x, ++settings.visual.max_x;
        frame("the visible area moved");
        // The new surface is built before the old one is freed, so its pixels lie at another
        // address. It starts out untouched, and all of the picture must be drawn although no pixel
        // of it changed.
        surface = std::make_unique<TestSurface>(Size{surface->surface.width, surface->surface.height}, depth);
        frame("a new surface");
    }

private:
    // Takes coordinates of the picture before it is turned. A second call for the same pixel
    // restores it.
    void change(int x, int y) { image.storage[(y + MARGIN) * image.PITCH + x + MARGIN] ^= 0x0100; }

    std::vector<u8> full_blit() const {
        // Starts from what the surface holds now, so that gaps and borders that a blit leaves
        // alone compare equal.
        std::vector<u8> bytes = surface->bytes;
        Surface copy = surface->surface;
        copy.pixels = bytes.data();
        blit(copy, image.source(), settings, table.data());
        return bytes;
    }

    int most_rows_of_a_line() const {
        const int lines = settings.visual.height();
        // Rounded up: 23 rows for 9 lines give at most 3 to a line.
        return settings.arbheight ? (settings.arbheight + lines - 1) / lines : settings.heightscale;
    }

    /// Also checks that no row outside the band that it returns has changed.
    RowBand frame(const char* what) {
        SCOPED_TRACE(what);
        // Both must be taken before the call below, which draws on the surface itself.
        const std::vector<u8> before = surface->bytes, expected = full_blit();
        const RowBand band = blit_changed_lines(surface->surface, image.source(), settings, table.data(), shown);
        EXPECT_EQ(surface->bytes, expected);
        // Includes the two spare rows below the surface. For an empty band every row counts as
        // outside, so nothing may change.
        for (int row = 0; row < surface->surface.height + 2; ++row) {
            const auto first = [&](const std::vector<u8>& bytes) { return bytes.begin() + row * surface->pitch; };
            const bool outside = row < band.top || row >= band.end;
            EXPECT_TRUE(!outside || std::equal(first(before), first(before) + surface->pitch, first(surface->bytes)))
                << row;
        }
        return band;
    }

    int depth;
    BlitSettings settings;
    TestImage<Pixel> image;
    std::vector<u32> table = lookup;
    std::unique_ptr<TestSurface> surface;
    ShownLines shown;
};

TEST(Blit, OnlyChangedLinesAreDrawnAndTheSurfaceEqualsAFullBlitAfterEveryFrame) {
    const BlitSettings scalings[] = {
        {},
        {.widthscale = 2, .heightscale = 2},
        {.widthscale = 3, .heightscale = 3, .scanlines = true},
        {.widthscale = 4, .heightscale = 4},
        {.widthscale = 5, .heightscale = 3, .scanlines = true},
        {.widthscale = 6, .heightscale = 6},
        {.widthscale = 2, .heightscale = 2, .arbheight = 23, .scanlines = true},
        {.arbheight = 4},
    };
    for_each_case(
        scalings,
        [](Size whole) {
            return std::vector{whole, Size{whole.width - 3, whole.height - 2}};
        },
        [](const BlitSettings& settings, Size size) {
            for (const int depth : {16, 24, 32}) ChangingFrames<u16>(depth, settings, size).run();
            ChangingFrames<u32>(32, settings, size).run();
        });
}

TEST(Blit, ThreeTurnedLinesAreValidTogether) {
    const TestImage<u16> image;
    const Orientation orientation{.flip_x = true, .swap_xy = true};
    const Grid grid = image.turned(orientation);
    LineBuffers<u16> buffers;
    SourceLines<u16> lines(image.source(), orientation, {1, 11, 1, 10}, buffers);
    for (int y = 0; y < 10; ++y) {
        // All three pointers are taken before any line is read, so a buffer reused too early would
        // show as wrong pixels.
        const u16* window[] = {lines[y - 1], lines[y], lines[y + 1]};
        for (int line = 0; line < 3; ++line) {
            EXPECT_TRUE(std::equal(window[line], window[line] + 11, &grid[y + line][1]));
            // The pixels beside a turned line read as zero, although the turned picture has
            // columns 0 and 12 there.
            EXPECT_EQ(window[line][-1] | window[line][11], 0);
        }
    }
}

TEST(Modes, TheFullScreenTakesTheTightestFittingModeAndAWindowThePicturesSize) {
    const struct {
        std::vector<Size> modes;
        Size picture, expected;
    } cases[] = {
        {{}, {600, 400}, {600, 400}},
        {{{1024, 768}, {800, 600}, {640, 480}, {320, 240}}, {600, 400}, {640, 480}},
        {{{1024, 768}, {800, 600}}, {1200, 1000}, {1024, 768}},
        {{{320, 240}, {800, 600}}, {600, 400}, {800, 600}}, // rather than the first, which would cut the picture
        {{{1024, 768}, {800, 600}, {1024, 480}}, {600, 400}, {1024, 480}},
        {{{800, 600}, {640, 480}, {700, 480}}, {640, 480}, {640, 480}},
    };
    // If no mode fits, the largest is expected. For 600x400, 1024x480 with 80 spare rows is
    // preferred to 800x600 with 200, although it has more pixels.
    for (const auto& [modes, picture, expected] : cases) {
        EXPECT_EQ(choose_mode(modes, picture, {.fullscreen = true}), expected);
        EXPECT_EQ(choose_mode(modes, picture, {}), picture);
    }
}

TEST(Modes, AForcedModeMustBeWholeAndListed) {
    const Size modes[] = {{800, 600}, {320, 240}};
    const Size picture{600, 400};
    EXPECT_EQ(choose_mode(modes, picture, {.vidmode_w = 320, .vidmode_h = 240}), modes[1]);
    // With an empty list even an incomplete request is not refused, and the picture keeps its
    // size.
    EXPECT_EQ(choose_mode({}, picture, {.vidmode_w = 320, .modenumber = 1}), picture);

    const std::pair<ScreenConfig, const char*> refused[] = {
        {{.vidmode_w = 320}, "SDL: You have to specify -vidmode_w and -vidmode_h\n"},
        {{.vidmode_h = 240}, "SDL: You have to specify -vidmode_w and -vidmode_h\n"},
        {{.vidmode_w = 640, .vidmode_h = 480}, "SDL: Sorry, mode 640x480 not found.\n"},
        {{.modenumber = 0}, "SDL: -modenumber is deprecated. Use -vidmode_w and -vidmode_h\n"},
    };
    for (const auto& [screen, message] : refused) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(choose_mode(modes, picture, screen));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), message);
    }
}

TEST(HostPalette, PensFollowTheScreensFormatAndTheDirtyBits) {
    EXPECT_EQ(sysdep_palette_make_pen(pixel_masks(16), 0xF8F8F8), 0xFFDF);
    EXPECT_EQ(sysdep_palette_make_pen(pixel_masks(16), 0x00FF00), 0x07E0);
    // Red 31, green 0 and blue 16 widen to eight bits by repeating their top bits: 16 becomes 128
    // + 4 = 0x84.
    EXPECT_EQ(sysdep_palette_create(32, true).lookup[0x7C10], 0xFF0084);

    HostPalette palette = sysdep_palette_create(32, false);
    const HostPalette before = palette;
    const std::vector<u32> colors(34, 0x123456);
    // Marks pens 1, 31, 33 and 34. There are only 34 colours, so pen 34 has none and must keep its
    // old value, yet its bit is cleared too.
    std::vector<u32> dirty = {0x80000002, 0x00000006};
    sysdep_palette_update(palette, colors, dirty);
    for (int pen = 0; pen < 64; ++pen)
        EXPECT_EQ(palette.lookup[pen], pen == 1 || pen == 31 || pen == 33 ? 0x123456 : before.lookup[pen]) << pen;
    EXPECT_THAT(dirty, testing::Each(0));
}
