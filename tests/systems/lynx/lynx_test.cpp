// The Lynx, through the whole program: a compiled program loaded into RAM, and the chips worked from outside while a
// small program idles.
#include "base/bits.h"
#include "core/scheduler.h"
#include "files/hash.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"
#include "systems/lynx/lynx.h"

#include <gmock/gmock.h>

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

using Bytes = std::vector<u8>;
using Steps = std::vector<std::function<void()>>;

constexpr u32 BLUE = 0x0000FF, RED = 0xFF0000, GREEN = 0x00FF00, WHITE = 0xFFFFFF, YELLOW = 0xFFFF00, GREY = 0x888888;
constexpr Offset RESULTS = 0x0300;
/// The mixer takes the channels at half their level.
constexpr double MIXER_SHARE = 0.5;

// Suzy and Mikey.
constexpr Offset VIDBAS = 0xFC08, COLLBAS = 0xFC0A, SCBNEXT = 0xFC10, COLLOFF = 0xFC24, MATH_B = 0xFC52,
                 MATH_A = 0xFC54, DIVISOR = 0xFC56, PRODUCT = 0xFC60, ACCUMULATOR = 0xFC6C, SPRGO = 0xFC91,
                 SPRSYS = 0xFC92, JOYSTICK = 0xFCB0, RCART = 0xFCB2;
constexpr Offset TIMER1 = 0xFD04, AUDIO0 = 0xFD20, STEREO = 0xFD50, INTRST = 0xFD80, INTSET = 0xFD81,
                 IODAT_STROBE = 0xFD87, IODAT = 0xFD8B, DISPADR = 0xFD94, GREEN_0 = 0xFDA0, BLUERED_0 = 0xFDB0;

/// A program in the loader's layout: where it goes, its length with the header, and "BS93".
Bytes program_file(Offset start, const Bytes& code) {
    Bytes file = {0x80, 0x08, u8(start >> 8), u8(start), u8((code.size() + 10) >> 8), u8(code.size() + 10), 'B', 'S',
                  '9',  '3'};
    file.insert(file.end(), code.begin(), code.end());
    return file;
}

/// sei, then jmp to itself: the processor only idles while the tests work the chips.
const Bytes IDLE = program_file(0x0200, {0x78, 0x4C, 0x01, 0x02});

Bytes cartridge_file(const Bytes& contents, u16 granularity = 0x0400, const char* magic = "LYNX") {
    Bytes file(64);
    std::copy_n(magic, 4, file.begin());
    store_le<u16>(&file[4], granularity);
    std::ranges::fill(std::span(file).subspan(10, 32), 'N'); // a name that fills its field, with no end
    file.insert(file.end(), contents.begin(), contents.end());
    return file;
}

u32 product_at(const std::vector<u8>& memory, int offset) { return load_le<u32>(&memory[offset]); }

void set_pen(int pen, u8 green, u8 blue_red) {
    poke(GREEN_0 + pen, green);
    poke(BLUERED_0 + pen, blue_red);
}

/// Every byte of the frame buffer at 0x4000, two pixels to a byte.
void fill_frame_buffer(u8 pixels) {
    for (Offset address = 0x4000; address < 0x4000 + 80 * 102; ++address) poke(address, pixels);
}

class Lynx : public testing::Test {
protected:
    RunResult play(const Steps& steps, const char* system = "lynx2", int frames_per_step = 2) {
        write_file("idle.o", IDLE);
        return probe({system, "-quickload", "./idle.o"}, steps, frames_per_step);
    }

    /// Starts Suzy on the blocks at `chain`, drawing into a screen at 0x4000 and collisions at 0x6000.
    static void run_sprites(Offset chain) {
        poke(VIDBAS, {0x00, 0x40});
        poke(COLLBAS, {0x00, 0x60});
        poke(SCBNEXT, {u8(chain), u8(chain >> 8)});
        poke(SPRGO, 0x01);
    }
    static int screen_nibble(int x, int y) { return peek(0x4000 + 80 * y + x / 2) >> (x & 1 ? 0 : 4) & 15; }
    static int collision_nibble(int x, int y) { return peek(0x6000 + 80 * y + x / 2) >> (x & 1 ? 0 : 4) & 15; }

    ScratchFolder folder;
};

TEST_F(Lynx, RunsACompiledProgramThatDrawsMultipliesCountsFramesAndSounds) {
    const Bytes program = read_guest("lynx_scene");
    if (program.empty()) GTEST_SKIP() << skip_reason();
    write_file("scene.o", program);
    const RunResult run = run_program({
        .arguments = {"lynx2", "-quickload", "./scene.o"},
        .frames = 60,
        .presses = {{55, KEYCODE_UP, 5}},
        .peeks = {{0, RESULTS, 17}},
    });
    ASSERT_EQ(run.frames, 60);

    // The block at (20, 10) is 4 lines of indexes 1 to 4 and four 5s, each pixel drawn twice, over grey.
    EXPECT_EQ(run.picture.width, 160);
    EXPECT_EQ(run.picture.height, 102);
    const u32 row[] = {GREY,   BLUE,   BLUE,   RED,    RED,    GREEN,  GREEN,  WHITE,  WHITE,
                       YELLOW, YELLOW, YELLOW, YELLOW, YELLOW, YELLOW, YELLOW, YELLOW, GREY};
    for (int y : {10, 13})
        for (int x = 0; x < std::ssize(row); ++x) EXPECT_EQ(run.picture.at(19 + x, y), row[x]) << x << "," << y;
    EXPECT_EQ(run.picture.at(20, 9), GREY);
    EXPECT_EQ(run.picture.at(20, 14), GREY);
    EXPECT_EQ(run.picture.at(159, 101), GREY);

    const std::vector<u8>& results = run.memory[0];
    EXPECT_EQ(product_at(results, 0), 1234u * 5678u);
    EXPECT_EQ(product_at(results, 4), u32(-3 * 1000));
    EXPECT_EQ(product_at(results, 8), 0x00010005u / 0x10);
    EXPECT_EQ(load_le<u16>(&results[12]), 0x00010005u % 0x10);
    // A frame is 103 lines of 161 microseconds: some 60 a second, for the two seconds less the start.
    EXPECT_NEAR(load_le<u16>(&results[14]), 2 * 1e6 / (103 * 161), 3);
    EXPECT_EQ(results[16], 0x80); // up, held at the end

    // Bit 0 turns over every 227 microseconds of generated time, which runs in whole microseconds a sample.
    const int microseconds_per_sample = 1'000'000 / run.sound.rate;
    const double pitch = run.sound.rate * microseconds_per_sample / (2 * 227.0);
    for (int side : {0, 1}) {
        const Track track = Track::from_interleaved(run.sound.samples, run.sound.rate, 2, side).part(0.5);
        EXPECT_NEAR(track.pitch(), pitch, pitch * 0.005) << side;
        EXPECT_NEAR(track.swing(), 2 * 15 * 0x40 * MIXER_SHARE, 2) << side;
    }
}

// ---- Images.

TEST_F(Lynx, RefusesBadCartridgesAndPrograms) {
    const struct {
        const char* device;
        Bytes file;
        const char* message;
    } cases[] = {
        {"cart", Bytes(40, 'L'), "shorter than a cartridge's header"},
        {"cart", cartridge_file({1, 2, 3}, 0x400, "ATAR"), "not a Lynx cartridge"},
        {"cart", cartridge_file({}), "holds nothing"},
        {"cart", cartridge_file(Bytes(1_MiB + 1)),
         "the file is too large (1048641 bytes, where this device takes at most "
         "1048640)"},
        {"quickload", Bytes{0x80, 0x08, 0x02}, "shorter than a program's header"},
        {"quickload", program_file(0x0200, {}), "holds no program"},
        {"quickload", program_file(0xFFF0, Bytes(17)), "past the end of memory"},
    };
    for (const auto& test : cases) {
        const std::string name = std::string("bad.") + (test.device == std::string("cart") ? "lnx" : "o");
        write_file(name, test.file);
        const RunResult run = run_program(
            {.arguments = {"lynx2", std::string("-") + test.device, "./" + name}, .frames = 2, .capture_output = true});
        EXPECT_THAT(run.output + run.errors, AllOf(HasSubstr("./" + name + ": "), HasSubstr(test.message)));
    }
}

TEST_F(Lynx, ReadsTheCartridgeThroughItsPagesAndKnowsItByItsContents) {
    // Eight pages of 256 bytes, each byte holding its page and its place.
    Bytes contents(8 * 256);
    for (std::size_t n = 0; n < contents.size(); ++n) contents[n] = u8(n / 256 * 16 + n % 16);
    write_file("game.lnx", cartridge_file(contents, 256, "\0\0\0\0"));
    write_file("idle.o", IDLE);
    const Bytes bs9 = [&] {
        Bytes file = cartridge_file(contents, 256, "\0\0\0\0");
        std::copy_n("BS9", 3, file.begin() + 6);
        return file;
    }();
    write_file("game.lnx", bs9);
    probe({"lynx2", "-cart", "./game.lnx", "-quickload", "./idle.o"}, {[] {
              EXPECT_THAT((Bytes{u8(peek(RCART)), u8(peek(RCART)), u8(peek(RCART))}), ElementsAre(0x00, 0x01, 0x02));
              poke(IODAT, 0x02); // the bit shifted in
              for (int n = 0; n < 3; ++n) poke(IODAT_STROBE, 0x03);
              EXPECT_EQ(peek(RCART), 0x70);
              for (int n = 1; n < 256; ++n) peek(RCART);
              EXPECT_EQ(peek(RCART), 0x70); // the counter stays within its page
              poke(IODAT_STROBE, 0x00);
              EXPECT_EQ(peek(RCART), 0x00);
              EXPECT_EQ(peek(IODAT), 0x06);
          }});

    EXPECT_EQ(lynx::lynx_partialcrc(Bytes(64, 1)), 0u);
    Bytes one_more(64, 1);
    one_more.push_back(0x5A);
    EXPECT_EQ(lynx::lynx_partialcrc(one_more), compute_crc32(Bytes{0x5A}));
}

// ---- Suzy.

TEST_F(Lynx, MultipliesAndDividesAsTheDataSheetSays) {
    const struct {
        u8 sprsys;
        u16 a, b;
        u32 product;
    } products[] = {
        {0x80, 0xFFFF, 0x0002, 0xFFFFFFFE}, {0x00, 0xFFFF, 0x0002, 0x0001FFFE}, {0x80, 0x8000, 0x8000, 0x40000000}};
    const auto multiply = [](u16 a, u16 b) {
        poke(MATH_B, {u8(b), u8(b >> 8)});
        poke(MATH_A, {u8(a), u8(a >> 8)});
    };
    const auto read_long = [](Offset address) {
        return u32(peek(address) | peek(address + 1) << 8 | peek(address + 2) << 16) | u32(peek(address + 3)) << 24;
    };
    play({[&] {
        for (const auto& test : products) {
            poke(SPRSYS, test.sprsys);
            multiply(test.a, test.b);
            EXPECT_EQ(read_long(PRODUCT), test.product) << test.a << " " << test.b;
        }

        // Accumulating: 0xFFFF0000 and 0x00020000 carry out of the top, which the overflow bit keeps.
        poke(SPRSYS, 0x40);
        poke(ACCUMULATOR, {0, 0, 0, 0});
        multiply(0xFFFF, 0x0001);
        multiply(0x0002, 0x8000);
        EXPECT_EQ(read_long(ACCUMULATOR), 0xFFFFu + 0x10000u);
        EXPECT_EQ(peek(SPRSYS) & 0x40, 0);
        multiply(0xFFFF, 0xFFFF);
        EXPECT_EQ(read_long(ACCUMULATOR), u32(0x1FFFFu + 0xFFFE0001u));
        EXPECT_EQ(peek(SPRSYS) & 0x40, 0x40);

        poke(DIVISOR, {0x10, 0x00});
        poke(PRODUCT, {0x05, 0x00, 0x01, 0x00});
        EXPECT_EQ(read_long(MATH_B), 0x00010005u / 0x10);
        EXPECT_EQ(read_long(ACCUMULATOR), 0x00010005u % 0x10);
        EXPECT_EQ(peek(SPRSYS) & 0x40, 0);
        poke(DIVISOR, {0x00, 0x00});
        poke(PRODUCT, {0x05, 0x00, 0x01, 0x00});
        EXPECT_EQ(read_long(MATH_B), 0xFFFFFFFFu);
        EXPECT_EQ(read_long(ACCUMULATOR), 0u);
        EXPECT_EQ(peek(SPRSYS) & 0x40, 0x40);
    }});
}

/// A block with sizes and a pen table of identity at `address`, whose data follow it.
Bytes sprite_block(u8 control0, u8 control1, u8 collision, Offset next, Offset data, int x, int y, u16 width,
                   u16 height) {
    Bytes block = {control0,   control1, collision,  u8(next),  u8(next >> 8),  u8(data),   u8(data >> 8),  u8(x),
                   u8(x >> 8), u8(y),    u8(y >> 8), u8(width), u8(width >> 8), u8(height), u8(height >> 8)};
    for (const u8 pens : {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}) block.push_back(pens);
    return block;
}

constexpr u8 FOUR_BITS = 0xC0, NORMAL = 0x04, SIZES = 0x10, LITERAL = 0x80, SKIP = 0x04, NO_COLLISION = 0x20;
/// One literal line of 4 bits a pixel: indexes 1, 2, 3, 4.
const Bytes LITERAL_LINE = {3, 0x12, 0x34, 0};

TEST_F(Lynx, DrawsSpritesScaledSkipsBlocksAndRecordsCollisions) {
    const struct {
        u16 width;
        std::vector<int> nibbles; // from x = 10
    } widths[] = {{0x100, {1, 2, 3, 4, 0}}, {0x200, {1, 1, 2, 2, 3, 3, 4, 4, 0}}, {0x080, {1, 3, 0}}, {0, {0}}};
    play({[&] {
        for (const auto& test : widths) {
            fill_frame_buffer(0);
            // A skipped block that would draw at (10, 5), then the one that draws at (10, 2).
            poke(0x2000, sprite_block(FOUR_BITS | NORMAL, SIZES | LITERAL | SKIP, NO_COLLISION, 0x2100, 0x2200, 10, 5,
                                      0x100, 0x100));
            poke(0x2100,
                 sprite_block(FOUR_BITS | NORMAL, SIZES | LITERAL, NO_COLLISION, 0, 0x2200, 10, 2, test.width, 0x100));
            poke(0x2200, LITERAL_LINE);
            run_sprites(0x2000);
            for (int n = 0; n < std::ssize(test.nibbles); ++n)
                EXPECT_EQ(screen_nibble(10 + n, 2), test.nibbles[n]) << test.width << " at " << n;
            EXPECT_EQ(screen_nibble(10, 5), 0);
            EXPECT_EQ(screen_nibble(10, 3), 0);
        }

        // Collision number 3 drawn over collision nibble 5: the depositary, 0x30 bytes into the block, keeps the 5.
        poke(COLLOFF, {0x30, 0x00});
        poke(SPRSYS, 0x00);
        poke(0x6000 + 80 * 2 + 5, 0x55);
        poke(0x2100, sprite_block(FOUR_BITS | NORMAL, SIZES | LITERAL, 0x03, 0, 0x2200, 10, 2, 0x100, 0x100));
        run_sprites(0x2100);
        EXPECT_EQ(peek(0x2130), 5);
        EXPECT_THAT((std::vector{collision_nibble(10, 2), collision_nibble(11, 2), collision_nibble(13, 2),
                                 collision_nibble(14, 2)}),
                    ElementsAre(3, 3, 3, 0));
    }});
}

TEST_F(Lynx, DrawsPackedPixelsOfOnePenSideBySideUpToTheScreensEdgeInEitherDirection) {
    // Packed: a literal packet of indexes 1, 1, 2 and a packet of three 3s. At 1.5 places a pixel the pixels are 2, 1,
    // 2, 1, 2 and 1 places wide: 1 1 1 2 2 3 3 3 3 from the start, whose last place lies past the screen's edge. At 2
    // places a pixel, from five places before the edge: 1 1 1 1 2, the other place of the 2 and all the 3s past it.
    const Bytes line = {5, 0x90, 0x89, 0x08, 0xC0, 0};
    constexpr u8 FLIPPED = 0x20;
    const struct {
        u16 width;
        int x;                    // the first place when not flipped; flipped, it lies as far from the other edge
        std::vector<int> nibbles; // the places up to the edge
    } widths[] = {{0x180, 152, {1, 1, 1, 2, 2, 3, 3, 3}}, {0x200, 155, {1, 1, 1, 1, 2}}};
    const struct {
        u8 flip;
        int step;               // the way
        int beyond_x, beyond_y; // the place that a pen past the edge would reach
    } cases[] = {{0, 1, 0, 3}, {FLIPPED, -1, 159, 1}};
    play({[&] {
        for (const auto& size : widths) {
            for (const auto& test : cases) {
                fill_frame_buffer(0);
                const int x = test.flip ? 159 - size.x : size.x;
                // A flipped sprite starts one place to the left of its position.
                const int position = x + (test.flip ? 1 : 0);
                poke(0x2100, sprite_block(FOUR_BITS | NORMAL | test.flip, SIZES, NO_COLLISION, 0, 0x2200, position, 2,
                                          size.width, 0x100));
                poke(0x2200, line);
                run_sprites(0x2100);
                std::vector<int> drawn(size.nibbles.size());
                for (int n = 0; n < std::ssize(drawn); ++n) drawn[n] = screen_nibble(x + test.step * n, 2);
                EXPECT_EQ(drawn, size.nibbles) << size.width << " flip " << int(test.flip);
                EXPECT_EQ(screen_nibble(test.beyond_x, test.beyond_y), 0) << size.width << " flip " << int(test.flip);
            }
        }
    }});
}

TEST_F(Lynx, DrawsABackgroundOverItsRowsOnlyWhereItsPixelsReach) {
    // A background of indexes 1, 2, 3 and 4, each pixel 40 places wide, three rows from row 5: from place 0 it covers
    // the rows whole, from place 1 all but place 0, which keeps what each row held there.
    constexpr u8 BACKGROUND = 0x00;
    for (const int x : {0, 1}) {
        play({[&] {
            fill_frame_buffer(0xFF);
            for (const int y : {5, 6, 7}) poke(0x4000 + 80 * y, u8(0x0F | y << 4));
            poke(0x2100, sprite_block(FOUR_BITS | BACKGROUND, SIZES | LITERAL, NO_COLLISION, 0, 0x2200, x, 5,
                                      40 * 0x100, 3 * 0x100));
            poke(0x2200, LITERAL_LINE);
            run_sprites(0x2100);
            for (const int y : {5, 6, 7}) {
                EXPECT_EQ(screen_nibble(0, y), x == 0 ? 1 : y) << x << " row " << y;
                for (const int place : {1, 39, 40 + x, 80 + x, 120 + x, 159})
                    EXPECT_EQ(screen_nibble(place, y), 1 + (place - x) / 40) << x << " row " << y << " at " << place;
            }
            EXPECT_EQ(screen_nibble(80, 4), 15);
            EXPECT_EQ(screen_nibble(80, 8), 15);
        }});
    }
}

TEST_F(Lynx, KeepsItsPenTableThroughAReset) {
    constexpr u8 KEEP_PENS = 0x08;
    const auto draw = [](u8 control1) {
        for (Offset address = 0x4000 + 80 * 2; address < 0x4000 + 80 * 3; ++address) poke(address, 0);
        Bytes block = sprite_block(FOUR_BITS | NORMAL, control1, NO_COLLISION, 0, 0x2200, 10, 2, 0x100, 0x100);
        std::ranges::copy(Bytes{0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}, block.end() - 8); // reversed
        poke(0x2100, block);
        poke(0x2200, LITERAL_LINE);
        run_sprites(0x2100);
    };
    const auto drawn = [] {
        return std::vector{screen_nibble(10, 2), screen_nibble(11, 2), screen_nibble(12, 2), screen_nibble(13, 2)};
    };
    play({[&] {
              draw(SIZES | LITERAL);
              EXPECT_THAT(drawn(), ElementsAre(14, 13, 12, 11));
          },
          machine_reset,
          [&] {
              EXPECT_EQ(peek(SCBNEXT), 0) << "the registers are cleared";
              draw(SIZES | LITERAL | KEEP_PENS);
              EXPECT_THAT(drawn(), ElementsAre(14, 13, 12, 11));
          }});
}

TEST_F(Lynx, EndsAChainThatLoops) {
    play({[] {
        // A block that names itself as the next, and sprite data that never end: the run still ends.
        poke(0x2000,
             sprite_block(FOUR_BITS | NORMAL, SIZES | LITERAL, NO_COLLISION, 0x2000, 0x3000, 0, 0, 0x100, 0x100));
        for (Offset address = 0x3000; address < 0x3100; ++address) poke(address, 1);
        run_sprites(0x2000);
        EXPECT_EQ(peek(0xFC88), 1);
    }});
}

TEST_F(Lynx, LeansASpriteOfManyRowsFarOffTheScreen) {
    play({[] {
        for (Offset address = 0x4000; address < 0x4000 + 80 * 2; ++address) poke(address, 0);
        // Each of 800 lines is 256 rows high, and every row leans 32767 pixels to the right.
        constexpr u8 STRETCH_AND_TILT = 0x30;
        Bytes block = {FOUR_BITS | NORMAL, STRETCH_AND_TILT | LITERAL, NO_COLLISION, 0, 0, 0x00, 0x30, 10, 0, 0, 0};
        for (const u16 field : {0x0100, 0xFFFF, 0x0000, 0x7FFF}) block.insert(block.end(), {u8(field), u8(field >> 8)});
        for (const u8 pens : {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}) block.push_back(pens);
        poke(0x2000, block);
        Offset data = 0x3000;
        for (int line = 0; line < 800; ++line, data += 2) poke(data, {2, 0x11});
        poke(data, 0);
        run_sprites(0x2000);
        EXPECT_EQ(screen_nibble(10, 0), 1);
        EXPECT_EQ(screen_nibble(11, 0), 1);
        EXPECT_EQ(screen_nibble(10, 1), 0);
    }});
}

TEST_F(Lynx, LeansAndStretchesTheRowsOfASpriteOffTheScreenAsThoseOnIt) {
    // Every row leans the sprite by its tilt and widens it by its stretch, whether it lies on the screen or not.
    constexpr u8 STRETCH_AND_TILT = 0x30, FLIPPED_UP = 0x10, QUADRANT_CHANGE = 1;
    const auto block = [](u8 flip, int x, int y, u16 height, u16 stretch, u16 tilt) {
        // No next block, the data at $3000, then the position, the sizes, the stretch and the tilt.
        Bytes block = {u8(FOUR_BITS | NORMAL | flip), STRETCH_AND_TILT | LITERAL, NO_COLLISION, 0, 0, 0x00, 0x30};
        for (const int field : {x, y, 0x0100, int(height), int(stretch), int(tilt)})
            block.insert(block.end(), {u8(field), u8(field >> 8)});
        for (const u8 pens : {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}) block.push_back(pens);
        return block;
    };
    const auto row = [](int y, int from, int count) {
        std::vector<int> nibbles;
        for (int x = from; x < from + count; ++x) nibbles.push_back(screen_nibble(x, y));
        return nibbles;
    };
    play({[&] {
        // From 254 rows above the screen, 4 rows a line, each row a place further left and 2/256 of a place wider: the
        // line that covers rows -2 to 1 draws row 0 from place 10, 2 + 254 * 2/256 places a pixel, which makes three
        // places of each pixel, and row 1 alike from place 9.
        fill_frame_buffer(0);
        poke(0x2000, block(0, 264, -254, 0x0400, 0x0002, 0xFFFF));
        Offset data = 0x3000;
        for (int line = 0; line < 65; ++line, data += 3) poke(data, {3, 0x12, 0x34});
        poke(data, 0);
        run_sprites(0x2000);
        EXPECT_THAT(row(0, 9, 14), ElementsAre(0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 0));
        EXPECT_THAT(row(1, 8, 14), ElementsAre(0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 0));

        // Flipped up from row 104, 16 rows a line, each a place further right: row 101, the first on the screen, is
        // drawn three places to the right of the start, and row 100 four.
        fill_frame_buffer(0);
        poke(0x2000, block(FLIPPED_UP, 10, 105, 0x1000, 0x0000, 0x0001));
        poke(0x3000, {3, 0x12, 0x34, 0});
        run_sprites(0x2000);
        EXPECT_THAT(row(101, 12, 6), ElementsAre(0, 1, 2, 3, 4, 0));
        EXPECT_THAT(row(100, 13, 6), ElementsAre(0, 1, 2, 3, 4, 0));

        // From row 100 down, 16 rows a line, each a place further right: rows 100 and 101 are drawn, 14 pass below the
        // screen, and the quadrant's change brings the next line back up from row 99, 16 places to the right.
        fill_frame_buffer(0);
        poke(0x2000, block(0, 10, 100, 0x1000, 0x0000, 0x0001));
        poke(0x3000, {3, 0x12, 0x34, QUADRANT_CHANGE, 3, 0x12, 0x34, 0});
        run_sprites(0x2000);
        EXPECT_THAT(row(100, 9, 6), ElementsAre(0, 1, 2, 3, 4, 0));
        EXPECT_THAT(row(101, 10, 6), ElementsAre(0, 1, 2, 3, 4, 0));
        EXPECT_THAT(row(99, 25, 6), ElementsAre(0, 1, 2, 3, 4, 0));
        EXPECT_THAT(row(98, 26, 6), ElementsAre(0, 1, 2, 3, 4, 0));
    }});
}

TEST_F(Lynx, TurnsTheJoypadWithTheScreenAndTheHand) {
    play({[] { headless_key(KEYCODE_UP); },
          [] {
              const std::pair<int, u8> cases[] = {{0, 0x80}, {1, 0x20}, {2, 0x10}};
              for (const auto& [rotation, read] : cases) {
                  lynx::lynx_rotate = rotation;
                  EXPECT_EQ(peek(JOYSTICK), read) << rotation;
              }
              lynx::lynx_rotate = 0;
              poke(SPRSYS, 0x08);
              EXPECT_EQ(peek(JOYSTICK), 0x40);
          }});
}

// ---- Mikey.

TEST_F(Lynx, RaisesAndClearsTimerInterruptsAndStopsAnUnreloadedLinkedTimer) {
    constexpr Offset TIMER4 = 0xFD10;
    play({[] {
              poke(TIMER1, {99, 0x80 | 0x18}); // every 100 microseconds, with its interrupt
              poke(TIMER4, {0, 0x0F});         // linked to the frame timer, without reload
              poke(INTRST, 0xFF);
          },
          [] {
              EXPECT_EQ(peek(INTSET) & 0x02, 0x02);
              poke(TIMER1 + 1, 0x00);
              poke(INTRST, 0x02);
              EXPECT_EQ(peek(INTSET) & 0x02, 0);
              EXPECT_EQ(peek(TIMER4 + 3) & 0x08, 0x08);
              poke(TIMER4 + 1, 0x40 | 0x0F);
              EXPECT_EQ(peek(TIMER4 + 3) & 0x08, 0);
          },
          [] { EXPECT_EQ(peek(TIMER4 + 3) & 0x08, 0) << "it counts no more"; }});
}

TEST_F(Lynx, ShowsTheFrameBufferFlippedWithItsPalette) {
    play({[] {
              set_pen(1, 0x0F, 0x0F);
              set_pen(2, 0x00, 0xF0);
              fill_frame_buffer(0x22);
              poke(0x4000, 0x12);
              poke(0xFD92, 0x02);
              const Offset shown = 0x4000 + 8159;
              poke(DISPADR, {u8(shown), u8(shown >> 8)});
          },
          [] {
              EXPECT_EQ(pixel(159, 101), YELLOW);
              EXPECT_EQ(pixel(158, 101), BLUE);
              EXPECT_EQ(pixel(0, 0), BLUE);
          }});
}

/// Pen 1 red and pen 2 blue, and the screen shown from 4000, filled with pen 1.
void show_red_lines_from_4000() {
    set_pen(1, 0x00, 0x0F);
    set_pen(2, 0x00, 0xF0);
    fill_frame_buffer(0x11);
    poke(0xFD92, 0x00);
    poke(DISPADR, {0x00, 0x40});
}

TEST_F(Lynx, ShowsANewPenAndANewByteOnLinesThatItDrewBefore) {
    play({[] { show_red_lines_from_4000(); },
          [] {
              EXPECT_EQ(pixel(0, 0), RED);
              EXPECT_EQ(pixel(5, 50), RED);
              set_pen(1, 0x0F, 0x00);
          },
          [] {
              EXPECT_EQ(pixel(0, 0), GREEN);
              EXPECT_EQ(pixel(5, 50), GREEN);
              poke(0x4000 + 80 * 50 + 2, 0x22);
          },
          [] {
              EXPECT_EQ(pixel(4, 50), BLUE);
              EXPECT_EQ(pixel(5, 50), BLUE);
              EXPECT_EQ(pixel(3, 50), GREEN);
              EXPECT_EQ(pixel(4, 49), GREEN);
          }});
}

TEST_F(Lynx, ShowsANewPenOnTheLinesThatHoldItsColourAndKeepsTheOthersAsTheyWere) {
    play({[] {
              show_red_lines_from_4000();
              set_pen(3, 0x0F, 0x0F);
              for (Offset address = 0x4000 + 80 * 50; address < 0x4000 + 80 * 102; ++address) poke(address, 0x22);
          },
          [] {
              EXPECT_EQ(pixel(0, 0), RED);
              EXPECT_EQ(pixel(0, 60), BLUE);
              set_pen(2, 0x0F, 0x00);
          },
          [] {
              EXPECT_EQ(pixel(0, 0), RED);
              EXPECT_EQ(pixel(0, 60), GREEN);
              for (Offset address = 0x4000 + 80 * 60; address < 0x4000 + 80 * 61; ++address) poke(address, 0x31);
          },
          [] {
              EXPECT_EQ(pixel(0, 60), YELLOW);
              EXPECT_EQ(pixel(1, 60), RED);
              EXPECT_EQ(pixel(0, 61), GREEN);
              // Line 60 now holds colours 3 and 1 where it held 2, and each new pen shows there.
              set_pen(3, 0x00, 0xF0);
          },
          [] {
              EXPECT_EQ(pixel(0, 60), BLUE);
              EXPECT_EQ(pixel(1, 60), RED);
              EXPECT_EQ(pixel(0, 61), GREEN);
              EXPECT_EQ(pixel(0, 0), RED);
              set_pen(1, 0x0F, 0xFF);
          },
          [] {
              EXPECT_EQ(pixel(0, 0), WHITE);
              EXPECT_EQ(pixel(159, 49), WHITE);
              EXPECT_EQ(pixel(0, 60), BLUE);
              EXPECT_EQ(pixel(1, 60), WHITE);
              EXPECT_EQ(pixel(159, 101), GREEN);
          }});
}

// ---- Sound.

TEST_F(Lynx, PansTheLynxIIsChannelsAndSwitchesThemOff) {
    const auto tone = [](u8 pan, u8 stereo) {
        return [=] {
            poke(AUDIO0, {0x40, 0x01, 0x00, 0x00, 14, 0x08 | 3}); // 15 counts of 8 microseconds a step
            poke(0xFD40, 0x80);                                   // left at 8 of 15
            poke(0xFD44, pan);
            poke(STEREO, stereo);
        };
    };
    const auto sides = [&](u8 pan, u8 stereo) {
        const RunResult run = play({tone(pan, stereo), [] {}}, "lynx2", 20);
        const auto side = [&](int which) {
            return Track::from_interleaved(run.sound.samples, run.sound.rate, 2, which).part(0.8, 0.4);
        };
        return std::array{side(0), side(1)};
    };
    const auto panned = sides(0x10, 0x00);
    const int microseconds = 1'000'000 / panned[1].sample_rate; // a sample is worth its whole microseconds
    const double pitch = panned[1].sample_rate * microseconds / (2 * 15 * 8.0);
    EXPECT_NEAR(panned[1].pitch(), pitch, pitch * 0.01);
    EXPECT_NEAR(panned[0].swing(), 2 * 8 * 0x40 * MIXER_SHARE, 2);
    EXPECT_NEAR(panned[1].swing(), 2 * 15 * 0x40 * MIXER_SHARE, 2);
    const auto silenced = sides(0x00, 0x11);
    EXPECT_EQ(silenced[0].swing(), 0);
    EXPECT_EQ(silenced[1].swing(), 0);
}

TEST_F(Lynx, StepsALinkedChannelOnTheStepsOfTheOneBeforeIt) {
    // Channel 0, silent, steps every 100 microseconds; channel 1 counts 10 of its steps a step of its own, and its only
    // tap turns its output over at each: a square wave of 2 ms.
    const RunResult run = play({[] {
                                    poke(AUDIO0, {0x00, 0x01, 0x00, 0x00, 99, 0x08});
                                    poke(AUDIO0 + 8, {0x40, 0x01, 0x00, 0x00, 10, 0x08 | 7});
                                    poke(STEREO, 0x00);
                                },
                                [] {}},
                               "lynx2", 20);
    const Track left = Track::from_interleaved(run.sound.samples, run.sound.rate, 2, 0).part(0.8, 0.4);
    const int microseconds = 1'000'000 / left.sample_rate; // a sample is worth its whole microseconds
    const double pitch = left.sample_rate * microseconds / 2000.0;
    EXPECT_NEAR(left.pitch(), pitch, pitch * 0.01);
    EXPECT_NEAR(left.swing(), 2 * 15 * 0x40 * MIXER_SHARE, 2);
}

TEST_F(Lynx, StepsChannelZeroOnTheStepsOfChannelThreeThroughTheLinkedTimersWhileItMakesTheSamples) {
    // Channel 3, silent, steps every 100 microseconds; timers 1, 3, 5 and 7 pass each step on to channel 0 as it makes
    // the samples, which counts 10 of them a step, as above: a square wave of 2 ms.
    const RunResult run = play({[] {
                                    for (const Offset timer : {1, 3, 5, 7}) poke(0xFD00 + 4 * timer, {0x00, 0x1F});
                                    poke(AUDIO0 + 24, {0x00, 0x01, 0x00, 0x00, 99, 0x08});
                                    poke(AUDIO0, {0x40, 0x01, 0x00, 0x00, 10, 0x08 | 7});
                                    poke(STEREO, 0x00);
                                },
                                [] {}},
                               "lynx2", 20);
    const Track left = Track::from_interleaved(run.sound.samples, run.sound.rate, 2, 0).part(0.8, 0.4);
    const int microseconds = 1'000'000 / left.sample_rate;
    const double pitch = left.sample_rate * microseconds / 2000.0;
    EXPECT_NEAR(left.pitch(), pitch, pitch * 0.01);
    EXPECT_NEAR(left.swing(), 2 * 15 * 0x40 * MIXER_SHARE, 2);
}

TEST_F(Lynx, IntegratesItsShiftedBitsWithEightBitWrap) {
    // No taps: every step shifts in a 1, which adds the volume 0x40: 0x40, 0x80 (-128), 0xC0, 0x00 and round again.
    const RunResult run = play({[] {
                                    poke(AUDIO0, {0x40, 0x00, 0x00, 0x00, 10, 0x08 | 0x20 | 2});
                                },
                                [] {}},
                               "lynx2", 20);
    const Track left = Track::from_interleaved(run.sound.samples, run.sound.rate, 2, 0).part(0.8, 0.4);
    EXPECT_NEAR(left.highest(), 15 * 0x40 * MIXER_SHARE, 2);
    EXPECT_NEAR(left.lowest(), -15 * 0x80 * MIXER_SHARE, 2);
}

} // namespace
