// The vector renderer and the vector generators.
#include "base/text.h"
#include "core/handlers.h"
#include "core/regions.h"
#include "host/options.h"
#include "support/log_capture.h"
#include "support/screen_machine.h"
#include "video/avgdvg.h"
#include "video/bitmap.h"

#include <cmath>
#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Tests draw into a 400 by 400 bitmap and compare pixels, dirty lists and point listings with
// worked values. The Vectors fixture builds a machine, queues points in 16.16 fixed point, renders
// them and reads the bitmap back. Generators builds on it: it loads a small program into vector
// memory, starts the generator and captures the resulting points through the auxiliary renderer.
// The point list, the renderer hook and the options are global, so open() has to come before
// anything else in a test, and calling it again starts over on a new machine.
constexpr int SIZE = 400;

/// One unit of the beam is one pixel.
struct Vectors : testing::Test {
    void open(int depth = 32, bool antialias = false, int beam = 1) {
        machine.reset();
        machine.emplace(depth, [&](MachineDescription& description) {
            description.video_flags |= VIDEO_TYPE_VECTOR;
            description.set_screen(SIZE, SIZE, {0, SIZE, 0, SIZE});
            options.vector_width = options.vector_height = SIZE;
            options.antialias = antialias;
            options.beam = beam << 16;
        });
        // The result is kept rather than asserted, because one test opens a depth that is expected
        // to be refused.
        started = video_start_vector();
        // A gamma of 1 keeps brightness linear, which the expected pixel values count on: 0xFF at
        // intensity 128 gives 255 * 128 / 256, or 127.
        vector_set_gamma(1);
        // Drops a renderer that an earlier test or loop pass registered, so a test must register
        // its own after open().
        vector_register_aux_renderer(nullptr);
    }

    // The first point has intensity 0 and only moves the beam; the second draws from there.
    static void line(int x1, int y1, int x2, int y2, u32 color = 0x0000FF, int intensity = 128) {
        vector_add_point(x1 << 16, y1 << 16, 0, 0);
        vector_add_point(x2 << 16, y2 << 16, color, intensity);
    }

    // Clearing the list after drawing means that a second call with nothing queued draws an empty
    // frame, which erases the one before.
    static void update() {
        video_update_vector(*Machine->screen_bitmap, NO_CLIP);
        vector_clear_list();
    }

    static Pen at(int x, int y) { return read_pixel(*Machine->screen_bitmap, x, y); }

    static int lit_count() {
        int count = 0;
        for (int i = 0; i < SIZE * SIZE; ++i) count += at(i % SIZE, i / SIZE) != 0;
        return count;
    }

    std::optional<ScreenMachine> machine;
    bool started = false;
};

TEST_F(Vectors, ASquareLightsItsEdgesAndIsErased) {
    for (const int depth : {15, 32}) {
        open(depth);
        vector_add_point(10 << 16, 10 << 16, 0, 0);
        for (const auto& [x, y] : {std::pair(20, 10), {20, 20}, {10, 20}, {10, 10}})
            vector_add_point(x << 16, y << 16, 0xFF0040, 255);
        update();
        // Each edge covers 11 pixels, and the four shared corners count once: 4 * 11 - 4 = 40.
        EXPECT_EQ(lit_count(), 40);
        // Blue 0x40 at intensity 255 becomes 64 * 255 / 256 = 63, or 0x3F. At depth 15 the low
        // three bits go, leaving 7.
        EXPECT_EQ(at(15, 20), depth == 32 ? 0xFE003Fu : 0x7C07u);
        // Light adds up and saturates per channel: blue 0x3F + 0x3F = 0x7E, while red 0xFE + 0xFE
        // stops at 0xFF.
        EXPECT_EQ(at(20, 20), depth == 32 ? 0xFF007Eu : 0x7C0Eu); // the corner is lit twice
        update();
        EXPECT_EQ(lit_count(), 0);
        // The erased pixels are listed as they were drawn, so the corners appear twice: 4 * 11 =
        // 44.
        EXPECT_EQ(vector_dirty_list()->size(), 44u);
    }
    open(16);
    EXPECT_FALSE(started);
}

TEST_F(Vectors, AFrameOfMorePixelsThanTheListHoldsIsErasedAndShownWhole) {
    open(32, true, 16);
    // Some 7,000 pixels a line: the lines near the bottom come after the list of lit pixels is full.
    for (int y = 10; y < SIZE; y += 3) line(0, y, SIZE - 1, y);
    update();
    EXPECT_GT(lit_count(), 0);
    update();
    EXPECT_EQ(lit_count(), 0);
    // The absent list tells the caller that single pixels can't be relied on for this frame; it
    // differs from an empty list, which would mean that nothing changed.
    EXPECT_FALSE(vector_dirty_list().has_value());
}

TEST_F(Vectors, ThinLinesFollowTheirSlopeInEveryOctant) {
    open();
    for (const auto& [dx, dy] :
         {std::pair(90, 31), {31, 90}, {-31, 90}, {-90, 31}, {-90, -31}, {-31, -90}, {31, -90}, {90, -31}}) {
        line(200, 200, 200 + dx, 200 + dy);
        update();
        // A thin line lights one pixel for each step along its longer axis, both ends included: 90
        // + 1.
        EXPECT_EQ(lit_count(), 91);
        // In steps of 10 the shorter offset, 31 * i / 90, is a multiple of 1/9 and never ends in a
        // half, so the expected pixel doesn't depend on how ties round.
        for (int i = 0; i <= 90; i += 10)
            EXPECT_NE(at(200 + int(std::lround(dx * i / 90.0)), 200 + int(std::lround(dy * i / 90.0))), 0u);
    }
}

TEST_F(Vectors, ASmoothBeamIsAsWideAtAnyAngle) {
    open(32, true, 3);
    for (const auto& [dx, dy] : {std::pair(100, 0), {100, 100}, {-100, 37}, {20, -100}}) {
        line(200, 200, 200 + dx, 200 + dy);
        update();
        double light = 0;
        // A fully covered pixel is 127, so the sum is the lit area in pixels; divided by the
        // length of the line it gives the width of the beam.
        for (int i = 0; i < SIZE * SIZE; ++i) light += at(i % SIZE, i / SIZE) / 127.0;
        EXPECT_NEAR(light / std::hypot(dx, dy), 3, 0.06) << dx << ' ' << dy;
        EXPECT_EQ(at(200 + dx / 2, 200 + dy / 2), 127u);
    }
}

TEST_F(Vectors, LinesStayInsideTheClipAndTheBitmap) {
    for (const bool antialias : {false, true}) {
        open(32, antialias);
        // The right edge is exclusive: columns 10 to 29 are lit, which makes the 20 in the count
        // below.
        vector_add_clip(10 << 16, 0, 30 << 16, 100 << 16);
        line(0, 5, 300, 5);
        // An all-zero clip lifts the previous one, so the next line may light the full width.
        vector_add_clip(0, 0, 0, 0);
        // These are the ends of the whole-number range of 16.16 coordinates, where a difference of
        // the two no longer fits in 32 bits.
        line(-32768, 50, 32767, 50);
        update();
        EXPECT_EQ(lit_count(), 20 + SIZE);
    }
}

TEST_F(Vectors, ACallbackColorsEachStep) {
    // Static, so that the lambda can count without a capture.
    static u32 steps;
    for (const bool antialias : {false, true}) {
        open(32, antialias);
        steps = 0;
        vector_add_point(10 << 16, 5 << 16, 0, 0);
        vector_add_point_callback(
            13 << 16, 5 << 16, [] { return ++steps % 2 ? 0xFF0000u : 0x0000FFu; }, 255);
        update();
        EXPECT_EQ(steps, 4u);
        // Step 1 falls on x = 10 and is red, so even columns are read from the top byte and odd
        // ones from the blue low byte. The tolerance covers 255 * 255 / 256 = 254 and the fraction
        // left by the division.
        for (int x = 10; x <= 13; ++x) EXPECT_NEAR(x % 2 ? at(x, 5) : at(x, 5) / 65536.0, 255, 2) << x;
    }
}

TEST_F(Vectors, TheIntensityIsCorrectedInSinglePrecision) {
    static std::vector<int> corrected;
    const struct {
        float correction;
        int intensity, corrected;
    } cases[] = {
        {0.7f, 10, 7}, // 0.7f is a little below 0.7: a product in double would be 6.99999988 and give 6
        {1.5f, 100, 150},
        {1.5f, 170, 255},
        {2.0f, -5, 0},
    };
    for (const auto& row : cases) {
        open();
        vector_set_intensity(row.correction);
        corrected.clear();
        // Registered after open(), which would remove it. It sees the points as the renderer gets
        // them, with the correction already applied.
        vector_register_aux_renderer([](std::span<const VectorPoint> points) {
            for (const VectorPoint& point : points) corrected.push_back(point.intensity);
            return false;
        });
        vector_add_point(0, 0, 0xFFFFFF, row.intensity);
        update();
        EXPECT_THAT(corrected, ElementsAre(row.corrected)) << row.correction << " x " << row.intensity;
    }
}

TEST_F(Vectors, FullFlickerVariesABeamByHalf) {
    open();
    vector_set_flicker(100);
    // Every line is a single pixel in its own column, giving 400 separate samples of the jitter.
    // With blue alone, the pixel value is the brightness.
    for (int x = 0; x < SIZE; ++x) line(x, 0, x, 0, 0x0000FF, 160);
    update();
    const auto [dimmest, brightest] = std::ranges::minmax(std::span(Machine->screen_bitmap->row<u32>(0), SIZE));
    // Half of 160 is 80, so the samples should spread over 160 - 80 to 160 + 80.
    EXPECT_NEAR(dimmest, 80, 10);
    EXPECT_NEAR(brightest, 240, 10);
}

TEST_F(Vectors, AFlickerAboveAHundredJittersABeamBeyondHalf) {
    open();
    vector_set_flicker(255); // as the run options hold the flicker option's 100
    for (int x = 0; x < SIZE; ++x) line(x, 0, x, 0, 0x0000FF, 100);
    update();
    const auto [dimmest, brightest] = std::ranges::minmax(std::span(Machine->screen_bitmap->row<u32>(0), SIZE));
    EXPECT_LT(dimmest, 30u);
    EXPECT_GT(brightest, 200u);
}

TEST_F(Vectors, TheDirtyListHoldsNewLinesAndThoseThatMoved) {
    open();
    for (const int y : {7, 9}) {
        line(1, 1, 2, 1);
        line(4, y, 4, y);
        update();
    }
    const std::span<const u32> dirty = *vector_dirty_list();
    // An entry holds y in the high half and x in the low half. 0x70004 is the pixel (4, 7) that
    // the second frame erased, and it comes before the pixels drawn. The line that stayed in place
    // is listed once, not once for erasing and once for drawing.
    EXPECT_THAT(std::vector(dirty.begin(), dirty.end()), ElementsAre(0x70004, 0x10001, 0x10002, 0x90004));
}

TEST_F(Vectors, NothingIsLeftBehindAfterAnOverflow) {
    open();
    const LogCapture log;
    // These queue 4,980 points and the next loop brings the total to 5,020. The list has to fill
    // up during the second loop, since both rows are expected to be lit.
    for (int i = 0; i < 2490; ++i) line(0, 0, SIZE, 0);
    for (int i = 0; i < 20; ++i) line(0, 9, SIZE, 9);
    update();
    EXPECT_THAT(log.text(), HasSubstr("Vector list overflow"));
    EXPECT_EQ(lit_count(), 2 * SIZE);
    update();
    EXPECT_EQ(lit_count(), 0);
    EXPECT_FALSE(vector_dirty_list());
}

struct Generators : Vectors {
    // Fills memory completely before vectorram is pointed at it, because a later push_back could
    // move the words and leave the span dangling. STARWARS gets its words with the bytes swapped.
    void load(VectorGenerator type, const std::vector<u16>& program) {
        open();
        memory.clear();
        for (const u16 word : program)
            memory.push_back(type == VectorGenerator::STARWARS ? u16(word << 8 | word >> 8) : word);
        vectorram = {reinterpret_cast<u8*>(memory.data()), 2 * memory.size()};
        palette_init_avg_multi({}, {});
        ASSERT_TRUE(avgdvg_init(type));
    }

    /// Runs the program, and lists its points as "x,y colour intensity".
    static std::vector<std::string> run() {
        // Static for the sake of the captureless lambda; it is returned by copy, so the next run
        // can't change an earlier result.
        static std::vector<std::string> listing;
        listing.clear();
        // Starting the generator queues the points; the renderer registered next receives them
        // during the video update.
        avgdvg_go_w(0, 0);
        vector_register_aux_renderer([](std::span<const VectorPoint> points) {
            for (const VectorPoint& p : points) {
                if (p.status == VECTOR_CLIP)
                    listing.push_back(strprintf("clip %d", p.y >> 16));
                else if (p.color_callback)
                    listing.push_back("sparkle");
                else
                    listing.push_back(strprintf("%d,%d %06X %d", p.x >> 16, p.y >> 16, p.color, p.intensity));
            }
            return false;
        });
        video_update_vector(*Machine->screen_bitmap, NO_CLIP);
        vector_register_aux_renderer(nullptr);
        return listing;
    }

    // Checks half a microsecond before and after the expected end. The machine must not have run
    // since the generator was started.
    void expect_busy_for(double microseconds) {
        machine->run_for((microseconds - 0.5) * 1e-6);
        EXPECT_FALSE(avgdvg_done());
        machine->run_for(1e-6);
        EXPECT_TRUE(avgdvg_done());
    }

    std::vector<u16> memory;
};

TEST_F(Generators, TheDvgDrawsASquareThroughASubroutine) {
    load(VectorGenerator::DVG, {
                                   0xA000 | 100,
                                   0x1000 | 50, // to (50, 100), global scale 1
                                   0xC004,
                                   0xB000, // call, halt
                                   0x8000,
                                   0xF000 | 32, // right 32 at scale 9
                                   0x7000 | 64,
                                   0xF000,        // up 64 at scale 8
                                   0xF08E,        // short: left 512 at scale 5
                                   0xF688 | 0x70, // short: down 512 at scale 5
                                   0xD000,
                               });
    // A length is scaled by 2^scale / 512, so each side is 32: 64 * 256 / 512, or 512 * 32 / 512.
    // The bitmap counts y downwards, which puts 100 at 400 - 100 = 300.
    EXPECT_THAT(run(), ElementsAre("82,300 0000FF 240", "82,268 0000FF 240", "50,268 0000FF 128", "50,300 0000FF 240"));
    // This start comes while the first run is still busy, so it is not counted as another update.
    avgdvg_go_w(0, 0);
    EXPECT_EQ(vector_updates, 1);
    // Each vector takes as many units as its scale, whatever its length, plus one for the whole
    // run: 28 * 4.5 = 126 microseconds.
    expect_busy_for((1 + 9 + 8 + 5 + 5) * 4.5);
}

TEST_F(Generators, TheAvgDrawsASquareThroughASubroutine) {
    load(VectorGenerator::AVG, {
                                   0x707F,
                                   0x6054, // half size; red at intensity 5
                                   0x8000,
                                   0xA005,
                                   0x2000, // centre, call, halt
                                   0x0000,
                                   0xE000 | 20, // right 20
                                   0x0000 | 20,
                                   0x2000, // up 20 at the status intensity
                                   0x4096,
                                   0x5680, // short: left 20, down 20
                                   0xC000,
                               });
    // Intensities are multiples of 16 here: the status value 5 gives 80. At half size the 20 units
    // become 10 pixels.
    EXPECT_THAT(run(), ElementsAre("200,200 000000 0", "210,200 FF0000 224", "210,190 FF0000 80", "200,190 FF0000 128",
                                   "200,200 FF0000 128"));
    // Here time follows the length drawn: four sides of 10 and one unit more, 41 * 1.5 = 61.5
    // microseconds.
    expect_busy_for((1 + 4 * 10) * 1.5);
}

TEST_F(Generators, BoardsDifferInTheirDetails) {
    using enum VectorGenerator;
    struct Case {
        VectorGenerator type;
        u16 status, scale;
        std::vector<std::string> points;
    };
    const Case cases[] = {
        {REDBARON, 0x6002, 0x707F, {"210,200 00FF00 64"}},
        {BZONE, 0x6000, 0x707F, {"clip 80", "210,200 000000 64"}},
        {TEMPEST, 0x6802, 0x707F, {"200,210 00FF00 64"}},
        {TEMPEST, 0x6002, 0x707F, {"sparkle"}},
        {MHAVOC, 0x6402, 0x787F, {"clip 0", "190,200 00FF00 64"}},
        {ALPHAONE, 0x6002, 0x707F, {"210,200 00FF00 255"}},
        {STARWARS, 0x6450, 0x707F, {"210,200 FF0000 40"}},
        {QUANTUM, 0x6002, 0x707F, {"200,210 00FF00 64"}},
    };
    for (const Case& c : cases) {
        // The same vector, 20 to the right, runs on each board. The two TEMPEST rows differ only
        // in status bit 0x0800; when it is clear, a callback colours the line.
        load(c.type, {c.status, c.scale, 0x0000, 0x4000 | 20, 0x2000});
        EXPECT_EQ(run(), c.points) << int(c.type);
    }

    load(MHAVOC, {0x6203, 0xF000}); // page 2, and a jump into it
    const std::span<u8> rom = new_memory_region(REGION_CPU1, 0x20000);
    // With the zero low bytes these form the words 0x4000, a vector of no length, and 0x2000, the
    // halt.
    rom[0x1C001] = 0x40;
    rom[0x1C003] = 0x20;
    tempest_colorram_w(3, 0x00);
    // Must leave colour 3 alone. If the offset wrapped at 32, this would replace the value just
    // written and the colour would not be FFEEEE.
    tempest_colorram_w(32 + 3, 0x0F);
    EXPECT_THAT(run(), ElementsAre("200,200 FFEEEE 0"));
}

TEST_F(Generators, AClearBitOfColorRamLightsItsGun) {
    struct Case {
        WriteHandler8 write;
        std::array<const char*, 4> color_of_bit;
    };
    const Case cases[] = {
        {tempest_colorram_w, {"110000", "EE0000", "0000EE", "00EE00"}},
        {mhavoc_colorram_w, {"0000EE", "00EE00", "110000", "EE0000"}},
        {[](Offset offset, u8 data) {
             // Mask bits that are set hold data back, so 0xFF00 lets the low byte through. Colour
             // 3 is set by word 16 + 3.
             quantum_colorram_w(16 + offset, data, 0xFF00);
             quantum_colorram_w(offset, 0, 0x00FF); // the high byte alone
         },
         {"001100", "00EE00", "0000EE", "EE0000"}},
    };
    load(VectorGenerator::AVG, {0x6003, 0x4000, 0x2000});
    for (const Case& c : cases) {
        for (int i = 0; i < 4; ++i) {
            // Clears one bit at a time: for i = 0 the data is 0xFE.
            c.write(3, u8(~(1 << i)));
            EXPECT_THAT(run(), ElementsAre(HasSubstr(c.color_of_bit[i])));
        }
    }
    // There are 32 colours: writes beyond them change none.
    for (const Offset far : {32u + 3, 0xFFFFu}) {
        tempest_colorram_w(far, 0);
        mhavoc_colorram_w(far, 0);
    }
    // The last pass left colour 3 with bit 3 clear, which is EE0000 in the quantum order; a write
    // of 0 reaching it would light all guns.
    EXPECT_THAT(run(), ElementsAre(HasSubstr("EE0000")));
}

TEST_F(Generators, RunawayProgramsEnd) {
    struct Case {
        std::vector<u16> program;
        std::size_t points;
        const char* message;
    };
    const Case cases[] = {
        {{0x8000, 0xE001}, 1, ""},         // jumps to itself
        {{0x8000, 0x8000, 0x0001}, 2, ""}, // runs off the end
        {{0x7000, 0x8000, 0xA001}, 8, "stack overflow"},
        {{0x8000, 0xC000, 0x8000}, 1, "stack underflow"},
        {{0x0000, 0x0000, 0x8000}, 0, "VGO with zeroed vector memory\n"},
    };
    for (const Case& c : cases) {
        load(VectorGenerator::AVG, c.program);
        // Created after load(), so it captures only what the run itself logs.
        const LogCapture log;
        EXPECT_EQ(run().size(), c.points);
        EXPECT_THAT(log.text(), HasSubstr(c.message));
        // Holds without letting the machine run, as none of these programs draws a line of any
        // length.
        EXPECT_TRUE(avgdvg_done());
    }
}

} // namespace
