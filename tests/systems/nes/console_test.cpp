// The console itself: picture, sound, controllers, images, battery files and the disk system.
#include "idle_console.h"

#include "core/message.h"
#include "core/scheduler.h"
#include "input/port_list.h"
#include "input/ports.h"
#include "media/image.h"
#include "support/sound_measure.h"
#include "systems/nes/ppu.h"
#include "video/gfx.h"
#include "video/palette.h"

#include <set>

#include <zlib.h>

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

class Nes : public testing::Test {
    const ScratchFolder folder;
};

using Actions = std::vector<std::function<void()>>;

/// One action, and then nothing until the run has had `frames`.
Actions first_of(int frames, std::function<void()> action) {
    Actions actions(frames);
    actions[0] = std::move(action);
    return actions;
}

// Colours 0x0F, 0x30, 0x00 and 0x10; and 0x16, whose brightness is 0.45 and whose phase is 62 degrees.
constexpr u32 BLACK = 0, WHITE = 0xFFFFFF, GREY = 0x808080, SILVER = 0xBFBFBF, ORANGE = 0xFA732B;

/// Tile 1 is solid, and tile 2 has only its top left pixel. The screen has tile 1 at column 4 of rows 2 and 4.
void draw_scene(const std::vector<u8>& sprites, u8 control = 0, u8 mask = 0x1E, u8 scroll_x = 0, u8 scroll_y = 0) {
    poke_video(0x0010, std::vector<u8>(8, 0xFF));
    poke_video(0x0020, {0x80});
    poke_video(0x2000 + 2 * 32 + 4, {1});
    poke_video(0x2000 + 4 * 32 + 4, {1});
    poke_video(0x23C0 + 8 + 1, {0x01}); // the lower one has the second palette
    poke_video(0x3F00, {0x0F, 0x30, 0, 0, 0x30, 0x16});
    poke_video(0x3F11, {0x00, 0, 0, 0, 0x10});
    for (std::size_t i = 0; i < 256; ++i) poke(0x0A00 + i, i < sprites.size() ? sprites[i] : 0xFF);
    poke({{0x4014, 2}, {0x2000, control}, {0x2005, scroll_x}, {0x2005, scroll_y}, {0x2001, mask}});
}

TEST_F(Nes, DrawsTilesAndSprites) {
    const auto set_up = [] {
        draw_scene({
            15, 1, 0x20, 28,  // behind the upper tile, and to its left
            31, 1, 0x01, 36,  // in front of the lower one
            99, 2, 0xC0, 100, // flipped both ways
            99, 1, 0x01, 252, // cut by the edge
        });
    };
    const Picture picture = play({}, {set_up, {}, {}}).picture;
    const std::tuple<int, int, u32> pixels[] = {
        {32, 15, BLACK},  {31, 16, GREY},    {32, 16, WHITE},  {39, 23, WHITE},    {40, 23, BLACK}, {35, 32, ORANGE},
        {36, 32, SILVER}, {100, 100, BLACK}, {107, 107, GREY}, {255, 100, SILVER}, {0, 100, BLACK}, {0, 101, BLACK},
    };
    for (const auto& [x, y, color] : pixels) EXPECT_EQ(picture.at(x, y), color) << x << "," << y;
}

TEST_F(Nes, ScrollsIntoTheOtherNameTables) {
    // From the lower right table, the tile at (32, 16) of the first is 256 - 251 and 240 - 230 further on.
    const Picture picture = play({.flags = 8}, {[] { draw_scene({}, 0x03, 0x1E, 251, 230); }, {}, {}}).picture;
    EXPECT_EQ(picture.at(37, 26), WHITE);
    EXPECT_EQ(picture.at(44, 33), WHITE);
    EXPECT_EQ(picture.at(36, 26), BLACK);
    EXPECT_EQ(picture.at(37, 25), BLACK);
}

TEST_F(Nes, HasTallSpritesGreyAndClippedColumns) {
    const auto set_up = [] { draw_scene({99, 0, 0x00, 4}, 0x20, 0x19); }; // tile 0 above tile 1
    const Picture picture = play({}, {set_up, {}, {}}).picture;
    EXPECT_EQ(picture.at(32, 32), SILVER);
    EXPECT_EQ(picture.at(200, 200), GREY);

    const auto in_color = [] { draw_scene({99, 0, 0x00, 4}, 0x20, 0x18); };
    const Picture colored = play({}, {in_color, {}, {}}).picture;
    EXPECT_THAT((std::array{colored.at(8, 107), colored.at(8, 108), colored.at(7, 108)}),
                ElementsAre(BLACK, GREY, BLACK));
}

TEST_F(Nes, SpritesLeaveNoTrailWithoutABackground) {
    const auto set_up = [] { draw_scene({99, 1, 0x01, 100}, 0, 0x14); };
    const auto move = [] { poke({{0x2003, 3}, {0x2004, 120}}); };
    const Picture picture = play({}, {set_up, {}, move, {}, {}}).picture;
    EXPECT_THAT((std::array{picture.at(120, 100), picture.at(100, 100), picture.at(32, 16)}),
                ElementsAre(SILVER, BLACK, BLACK));
}

TEST_F(Nes, ASpriteLikeTheOneBeforeItShowsWhereAWriteMovesIt) {
    // The last of three sprites on line 100 is moved by a write to one of its bytes. In the first two cases the three
    // are the same in every byte, and the sprites after them too, below the picture; in the last, each differs from
    // the one before it.
    struct Case {
        bool all_differ;
        u8 byte, value;
        int x, y;
    };
    for (const Case& test : {Case{false, 3, 140, 140, 100}, {false, 0, 149, 100, 150}, {true, 0, 149, 140, 150}}) {
        std::vector<u8> sprites;
        for (u8 number = 0; number < 64; ++number) {
            const u8 left = test.all_differ ? 100 + 20 * number : 100;
            sprites.insert(sprites.end(), {u8(number < 3 ? 99 : 0xF8), 1, 0x01, left});
        }
        const auto move = [&] { poke({{0x2003, u8(2 * 4 + test.byte)}, {0x2004, test.value}}); };
        const Picture picture = play({}, {[&] { draw_scene(sprites, 0, 0x14); }, {}, move, {}, {}}).picture;
        EXPECT_EQ(picture.at(test.x, test.y), SILVER) << test.x << "," << test.y;
        EXPECT_EQ(picture.at(100, 100), SILVER);
        if (test.all_differ) {
            EXPECT_EQ(picture.at(140, 100), BLACK);
        }
    }
}

TEST_F(Nes, ASecondPictureProcessorWorksOnItsOwn) {
    static int nmis;
    nmis = 0;
    const auto start_both = [] {
        ASSERT_TRUE(nes::ppu2c03b_init(std::array<nes::Ppu2c03bSetup, 2>{{{}, {.gfx_set = 1}}}));
        for (const int which : {0, 1}) nes::ppu2c03b_reset(which, 1);
        nes::ppu2c03b_set_nmi_callback(1, [] { ++nmis; });
        nes::ppu2c03b_set_vidaccess_callback(1, [](Offset, u8 data) -> u8 { return data + 1; });
        for (const Write write : {Write{6, 0x3F}, {6, 0x00}, {7, 0x15}, {1, 0x0A}, {0, 0x80}})
            nes::ppu2c03b_w(1, write.address, write.data);
    };
    const auto check = [] {
        EXPECT_EQ(nmis, 2);
        EXPECT_EQ(nes::ppu2c03b_get_pixel(1, 300, 300), palette_get_pen(0x16));
        EXPECT_NE(nes::ppu2c03b_get_pixel(0, 300, 300), palette_get_pen(0x16));
        EXPECT_EQ(nes::ppu2c03b_r(2, 2), 0);
    };
    play({}, {{}, start_both, {}, {}, check});
}

TEST_F(Nes, TheViewersTilesFollowThePatternRam) {
    // The viewer's set is decoded when it first looks, and from then on takes each write to the patterns.
    const auto top_row = [](u32 tile) {
        GfxSet& set = *Machine->gfx_sets[0];
        if (set.prepare) set.prepare(set);
        EXPECT_EQ(set.element_count, 512u);
        EXPECT_EQ(set.color_code_count, 8u);
        const u8* row = set.pixels(tile);
        return std::vector<u8>(row, row + 8);
    };
    const auto write_first = [] { poke_video(0x0010, {0xF0, 0, 0, 0, 0, 0, 0, 0, 0xFF}); }; // low bits, high bits
    const auto look_and_write = [&] {
        EXPECT_THAT(top_row(1), ElementsAre(3, 3, 3, 3, 2, 2, 2, 2));
        poke_video(0x0028, {0x81});
    };
    const auto look_again = [&] { EXPECT_THAT(top_row(2), ElementsAre(2, 0, 0, 0, 0, 0, 0, 2)); };
    play({}, {write_first, {}, look_and_write, {}, look_again});
}

TEST_F(Nes, SpriteDmaCopiesThePageAsTheProcessorReadsIt) {
    // A mirror of the RAM, the work RAM, and the program ROM's first and last banks, which begin with their numbers.
    play({.prg_chunks = 2}, {[] {
             for (int i = 0; i < 256; ++i) {
                 poke(0x0A00 + i, u8(i ^ 0x5A));
                 poke(0x6100 + i, u8(255 - i));
             }
             for (const u8 page : {0x0A, 0x02, 0x61, 0xA0, 0xE0}) {
                 SCOPED_TRACE(page);
                 poke({{0x4014, page}});
                 for (const int i : {0, 1, 0x80, 0xFF}) {
                     poke(0x2003, i);
                     EXPECT_EQ(peek(0x2004), peek(page << 8 | i));
                 }
             }
             EXPECT_THAT((std::array{peek(0xA000), peek(0xE000)}), ElementsAre(1, 3));
         }});
}

TEST_F(Nes, ShowsEightSpritesALineAndFindsTheFirstOnTheBackground) {
    for (const u8 first_x : {0, 36}) {
        std::vector<u8> sprites = {15, 1, 0, first_x};
        for (u8 x = 100; x < 180; x += 10) sprites.insert(sprites.end(), {15, 1, 0, x});
        const auto check = [&] { EXPECT_EQ(bit(peek(0x2002), 6), first_x == 36); };
        const Picture picture = play({}, {[&] { draw_scene(sprites); }, {}, check}).picture;
        EXPECT_EQ(picture.at(160, 16), GREY);
        EXPECT_EQ(picture.at(170, 16), BLACK);
    }
}

TEST_F(Nes, ALineAsItWasKeepsTheEightSpritesFlagThatALineAboveSet) {
    // Nine sprites come onto line 16 of a picture drawn before without them: the lines below, left as they were, must
    // not take the flag back, in that frame or in the next, where every line is left.
    static std::vector<int> flags;
    flags.clear();
    const auto nine_sprites = [] {
        for (int sprite = 0; sprite < 9; ++sprite)
            for (const auto& [offset, value] : {std::pair{0, 15}, {1, 1}, {2, 0}, {3, 100 + 10 * sprite}})
                poke(0x0A00 + 4 * sprite + offset, u8(value));
        poke({{0x4014, 2}});
    };
    const auto look = [] { flags.push_back(bit(peek(0x2002), 5)); };
    play({}, {[] { draw_scene({}); }, {}, look, nine_sprites, look, look});
    EXPECT_THAT(flags, ElementsAre(0, 1, 1));
}

TEST_F(Nes, ALineAsItWasKeepsFindingSpriteZeroAndShowsWhatChangesUnderIt) {
    // Sprite 0 overlaps the upper tile's right half. Each change is made in a frame after one with none, whose lines
    // were those of the frame before: the palette, then the tile's pattern, then the name, of tile 2 with only its
    // top left pixel.
    static std::vector<int> hits, colors;
    hits.clear();
    colors.clear();
    const auto look = [] {
        hits.push_back(bit(peek(0x2002), 6));
        for (const int x : {32, 33}) {
            const Pen pixel = nes::ppu2c03b_get_pixel(0, x, 16);
            const int color = pixel == palette_get_pen(0x30)   ? 0x30
                              : pixel == palette_get_pen(0x16) ? 0x16
                              : pixel == palette_get_pen(0x0F) ? 0x0F
                                                               : -1;
            colors.push_back(color);
        }
    };
    const auto then = [&](const std::function<void()>& change) {
        return [=] {
            look();
            change();
            poke({{0x2000, 0}, {0x2005, 0}, {0x2005, 0}}); // the address went into the scroll position
        };
    };
    play({}, {[] {
                  draw_scene({15, 1, 0x00, 36});
              },
              {},
              look,
              then([] { poke_video(0x3F01, {0x16}); }),
              {},
              then([] { poke_video(0x0010, std::vector<u8>(8, 0)); }),
              {},
              then([] { poke_video(0x2044, {2}); }),
              {},
              look});
    EXPECT_THAT(hits, ElementsAre(1, 1, 1, 0, 0));
    EXPECT_THAT(colors, ElementsAre(0x30, 0x30, 0x30, 0x30, 0x16, 0x16, 0x0F, 0x0F, 0x16, 0x0F));
}

TEST_F(Nes, SharesTheBackdropAndKeepsItsRegistersLikeTheChip) {
    // The backdrop written through the sprites' palettes is every palette's colour 0; the first colour of another
    // palette changes no pen. The lower tile's square, around (44, 44), has the second palette.
    const auto set_up = [] {
        draw_scene({});
        poke_video(0x3F10, {0x30});
        poke_video(0x3F04, {0x16});
    };
    static std::array<u8, 5> seen;
    seen = {};
    const auto registers = [] {
        poke_video(0x2345, {0x5A});
        poke({{0x2006, 0x21}});
        peek(0x2002); // forgets a half-written address
        poke({{0x3FFE, 0x23}, {0x3FFE, 0x46}, {0x3FFF, 0xA5}});
        seen[0] = peek_video(0x2345);
        seen[1] = peek_video(0x2346);
        seek_video(0x2345);
        peek(0x2007);
        seek_video(0x3F01);
        seen[2] = peek(0x2007); // still the byte before, though the palette is not behind the buffer
        poke({{0x2000, 0}, {0x2005, 0}, {0x2005, 0}}); // the address went into the scroll position
        timer_set(cpu_getscanlinetime(245) + cpu_getscanlineperiod() / 2, 0, [](int) {
            seen[3] = peek(0x2002);
            seen[4] = peek(0x2002);
        });
    };
    static u8 next_frame;
    const auto in_next_frame = [] {
        timer_set(cpu_getscanlinetime(10) + cpu_getscanlineperiod() / 2, 0, [](int) { next_frame = peek(0x2002); });
    };
    const Picture picture = play({}, {set_up, registers, in_next_frame, {}}).picture;
    EXPECT_THAT((std::array{picture.at(44, 44), picture.at(100, 100), picture.at(35, 32)}),
                ElementsAre(WHITE, WHITE, ORANGE));
    EXPECT_THAT(seen, ElementsAre(0x5A, 0xA5, 0x5A, 0x80, 0x80));
    EXPECT_EQ(next_frame & 0x80, 0);
}

TEST_F(Nes, InterruptsEveryFrameAndPlaysInTune) {
    for (const auto& [system, frames, clock] : {std::tuple{"nes", 60, 1789772.0}, {"nespal", 50, 1773447.0}}) {
        Actions actions = first_of(frames + 2, [] { poke({{0x4015, 1}, {0x4000, 0xBF}, {0x4002, 253}, {0x4003, 0}}); });
        actions[1] = [] { poke(0x2000, 0x80); };
        const RunResult run = play({}, actions, {.arguments = {system}, .peeks = {{0, NMI_COUNT}}});
        EXPECT_THAT(run.memory.at(0), ElementsAre(frames)) << system;
        const Track tone =
            Track::from_interleaved(run.sound.samples, run.sound.rate, run.sound.channels).part(0.3, 0.5);
        EXPECT_NEAR(tone.pitch(), clock / 16 / 254, 1) << system;
    }
}

TEST_F(Nes, TakesTheInterruptAtTheEndOfASample) {
    for (const u8 mode : {0x8F, 0x0F}) {
        const auto start = [&] { poke_in_line_10({{0x4010, mode}, {0x4012, 0}, {0x4013, 1}, {0x4015, 0x10}}); };
        play({}, first_of(6, start));
        EXPECT_EQ(irq_lines.size(), bit(mode, 7) ? 1 : 0);
    }
}

/// One line of a socket over 24 reads after a strobe, the first in bit 0.
u32 shift_in(u16 socket, int line = 0) {
    poke({{0x4016, 1}, {0x4016, 0}});
    u32 word = 0;
    for (int position = 0; position < 24; ++position) word |= bit(peek(socket), line) << position;
    return word;
}

void plug_in(u8 first, u8 second) {
    for (auto& entry : input_ports()) {
        if (port_kind(entry.type) != CONFIG_NAME) continue;
        if (entry.mask == 0x0F) entry.default_value = first;
        if (entry.mask == 0xF0) entry.default_value = second << 4;
    }
}

TEST_F(Nes, ShiftsOutPadsAdaptersAndThePaddle) {
    const auto pads = [] {
        EXPECT_EQ(shift_in(0x4016), 0x89);
        EXPECT_EQ(shift_in(0x4017), 0x02);
        plug_in(2, 2);
    };
    const auto adapters = [] {
        EXPECT_EQ(shift_in(0x4016), 0x80889);
        EXPECT_EQ(shift_in(0x4017), 0x40002);
    };
    const auto paddle = [] { EXPECT_EQ(shift_in(0x4017, 4), 0x74); }; // ~(0x7F + 0x52), highest bit first
    std::vector<KeyPress> presses;
    for (const ControlCode key : {KEYCODE_LALT, KEYCODE_1, KEYCODE_DEL_PAD, KEYCODE_3}) presses.push_back({1, key, 20});
    presses.push_back({1, KEYCODE_RIGHT, 20});
    play({}, {{}, {}, pads, {}, adapters}, {.presses = presses});
    play({}, {[] { plug_in(0, 3); }, {}, paddle});
}

TEST_F(Nes, TheGunSeesThePictureAndNotItsCrosshair) {
    for (const u8 backdrop : {0x0F, 0x30}) {
        const auto set_up = [&] {
            plug_in(0, 1);
            poke_video(0x3F00, {backdrop});
            poke(0x2001, 0x0A);
        };
        const auto check = [&] {
            EXPECT_EQ(headless_picture().at(readinputport(3), readinputport(4)), WHITE);
            EXPECT_EQ(bit(shift_in(0x4017, 3), 0), backdrop == 0x0F);
        };
        play({}, {set_up, {}, {}, check});
    }
}

TEST_F(Nes, RefusesBrokenImages) {
    std::vector<u8> cut = idle_cartridge({.chr_chunks = 1});
    cut.pop_back();
    const std::tuple<const char*, std::vector<u8>, const char*> cases[] = {
        {"-cart", {}, "no iNES header"},
        {"-cart", {'N', 'E', 'S', 0x1A, 1}, "shorter than its header says"},
        {"-cart", cut, "shorter than its header says"},
        {"-cart", idle_cartridge({.prg_chunks = 0, .chr_chunks = 1}), "no program ROM"},
        {"-flop", std::vector<u8>(65499), "shorter than one disk side"},
    };
    for (const auto& [device, bytes, message] : cases) {
        write_file("bad.img", bytes);
        const RunResult run = run_program({.arguments = {"famicom", device, "./bad.img"}, .capture_output = true});
        EXPECT_NE(run.exit_code, 0);
        EXPECT_THAT(run.errors, HasSubstr(message));
    }
}

/// With the cheats on, the program ROM lies in the processor's region from 0x10000 on, where a cheat on that region
/// changes what the processor reads.
TEST_F(Nes, ACheatOnTheProcessorsRegionFindsTheProgramRom) {
    write_file("cheat.dat", ":nes:0:20000000:10005:EA:0\n:nes:0:64004000:0:0:0\n");
    const RunResult plain = play({}, {{}, {}, {}}, {.peeks = {{0, 0x8005}}});
    const RunResult cheated = play({}, {{}, {}, {}}, {.arguments = {"nes", "-cheat"}, .peeks = {{0, 0x8005}}});
    EXPECT_THAT(plain.memory.at(0), testing::Not(ElementsAre(0xEA)));
    EXPECT_THAT(cheated.memory.at(0), ElementsAre(0xEA));
}

TEST_F(Nes, TheDatabaseCorrectsAHeader) {
    const NesBoard board = {.prg_chunks = 4};
    const std::vector<u8> image = idle_cartridge(board);
    const unsigned long crc = crc32(0, &image[NES_HEADER_SIZE], image.size() - NES_HEADER_SIZE);
    for (const auto& [line, last_bank] : {std::pair{"2 1 4 0", 7}, {"2 1", 3}}) {
        write_file("crc/nes.crc", strprintf("[nes]\n%08lx=Game|Maker|1990|OK|%s\n", crc, line));
        const RunResult run = play(board, {{}}, {.arguments = {"nes", "-crc", "crc"}, .peeks = {{0, 0xE000}}});
        EXPECT_THAT(run.memory.at(0), ElementsAre(last_bank)) << line;
    }

    // A line that leaves the cartridge without program ROM is refused, as such a header is.
    write_file("crc/nes.crc", strprintf("[nes]\n%08lx=Game|Maker|1990|OK|0 0 0 0\n", crc));
    const RunResult run =
        run_program({.arguments = {"nes", "-cart", "./game.nes", "-crc", "crc"}, .capture_output = true});
    EXPECT_NE(run.exit_code, 0);
    EXPECT_THAT(run.errors, HasSubstr("no program ROM"));
}

constexpr u8 BATTERY = 2, TRAINER = 4;

TEST_F(Nes, ASaveSurvivesATrainerAResetAndBanking) {
    play({.flags = BATTERY | TRAINER}, {[] { poke(0x6001, 42); }, machine_reset, {}});
    play({.mapper = 5, .flags = BATTERY}, {[] { poke(0x5113, 4); }});
    const RunResult run = play({.flags = BATTERY | TRAINER}, {{}}, {.peeks = {{0, 0x6001}, {0, 0x71FF, 2}}});
    EXPECT_THAT(run.memory, ElementsAre(ElementsAre(42), ElementsAre(0x77, 0)));
}

TEST_F(Nes, CartridgesChangedDuringARunKeepTheirOwnSaves) {
    write_file("other.nes", idle_cartridge({2, BATTERY, 8, 1}));
    const auto change = [] {
        poke(0x6000, 1);
        EXPECT_TRUE(image_load(cartridge_slot(), "./other.nes"));
    };
    const auto change_back = [] {
        EXPECT_THAT((std::array{peek(0x6000), peek(0xE000), peek_video(0x0C00)}), ElementsAre(0, 15, 3));
        poke(0x6000, 2);
        EXPECT_TRUE(image_load(cartridge_slot(), "./game.nes"));
    };
    const auto change_again = [] {
        EXPECT_EQ(peek(0x6000), 1);
        EXPECT_TRUE(image_load(cartridge_slot(), "./other.nes"));
    };
    play({.flags = BATTERY}, {change, {}, change_back, {}, change_again, {}, [] { EXPECT_EQ(peek(0x6000), 2); }});
}

TEST_F(Nes, ACartridgePutInFindsNothingOfThePictureOrThePatternsBefore) {
    // The background from 0x1000, whose ROM pages are filled with 4 to 7: a white column in every eight.
    const auto draw_stripes = [] { poke({{0x2000, 0x10}, {0x2001, 0x0A}}); };
    const auto colors = [] {
        const std::vector<u32> pixels = headless_picture().pixels;
        return std::set<u32>(pixels.begin(), pixels.end());
    };
    write_file("other.nes", idle_cartridge({})); // with pattern RAM
    const auto striped = [&] {
        EXPECT_EQ(headless_picture().at(5, 100), WHITE);
        EXPECT_THAT(colors(), ElementsAre(BLACK, WHITE));
        EXPECT_TRUE(image_load(cartridge_slot(), "./other.nes"));
    };
    // Nothing is drawn while the background is off, and the patterns of RAM are zeros at first.
    const auto blank = [&] {
        EXPECT_THAT(colors(), ElementsAre(GREY));
        poke_video(0x3F00, {0x0F, 0x30, 0x30, 0x30});
        draw_stripes();
    };
    const auto set_up = [&] {
        poke_video(0x3F00, {0x0F, 0x30, 0x30, 0x30});
        draw_stripes();
    };
    const auto backdrop_alone = [&] { EXPECT_THAT(colors(), ElementsAre(BLACK)); };
    play({.chr_chunks = 1}, {set_up, {}, {}, striped, {}, {}, blank, {}, {}, backdrop_alone});
    // After a reset, which leaves the picture as it was, with nothing drawn since.
    play({.chr_chunks = 1}, {set_up, {}, {}, machine_reset, {}, striped, {}, {}, blank, {}, {}, backdrop_alone});
}

TEST_F(Nes, ACartridgePutInShowsItsOwnProgramAndPatternsInEveryBankAndClearsTheRam) {
    // Each row of a page's tiles shows the bits of its bytes, the highest first.
    const auto shows_pages = [](std::array<u8, 4> numbers) {
        const Picture picture = headless_picture();
        for (int page = 0; page < 4; ++page)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(picture.at(page * 8 + x, 3), bit(numbers[page], 7 - x) ? WHITE : BLACK)
                    << "page " << page << ", column " << x;
    };
    const auto show_page = [](int page, u8 number) { poke({{0x8000, u8(2 + page)}, {0x8001, number}}); };

    // A board without banks, and an MMC3 whose pages 8 to 11 are behind the second pattern table while the picture is
    // off, and whose first is changed while it is on. The other cartridge has another size of program, and pages
    // that hold their number's complement.
    for (const int mapper : {0, 4}) {
        const bool banked = mapper == 4;
        const u8 chr_chunks = banked ? 2 : 1, other_chunks = banked ? 4 : 1;
        std::vector<u8> other =
            idle_cartridge({.mapper = mapper, .prg_chunks = other_chunks, .chr_chunks = chr_chunks});
        const auto patterns = std::span(other).last(chr_chunks * 8_KiB);
        std::ranges::transform(patterns, patterns.begin(), [](u8 byte) { return u8(~byte); });
        write_file("other.nes", other);

        const u8 first = banked ? 8 : 4;
        const std::array<u8, 4> pages = {first, u8(first + 1), u8(first + 2), u8(first + 3)};
        const auto set_up = [&] {
            if (banked)
                for (int page = 0; page < 4; ++page) show_page(page, pages[page]);
            poke_video(0x2000, {0x00, 0x40, 0x80, 0xC0}); // a tile of each page
            poke_video(0x3F00, {0x0F, 0x30, 0x30, 0x30});
            poke({{0x2000, 0x10}, {0x2005, 0}, {0x2005, 0}, {0x2001, 0x0A}});
        };
        const auto switch_on = [&] {
            shows_pages(pages);
            if (banked) show_page(0, 12);
        };
        const auto change = [&] {
            shows_pages({banked ? u8(12) : pages[0], pages[1], pages[2], pages[3]});
            EXPECT_EQ(peek(0xE000), 3); // the number of the bank there
            poke(0x0123, 0x45);
            EXPECT_TRUE(image_load(cartridge_slot(), "./other.nes"));
        };
        const auto changed = [&] {
            std::array<u8, 4> complements{};
            std::ranges::transform(pages, complements.begin(), [](u8 number) { return u8(~number); });
            shows_pages(complements);
            EXPECT_EQ(peek(0xE000), other_chunks * 2 - 1);
            EXPECT_EQ(peek(0x0123), 0);
        };
        SCOPED_TRACE(mapper);
        play({.mapper = mapper, .prg_chunks = 2, .chr_chunks = chr_chunks},
             {set_up, {}, switch_on, {}, change, set_up, {}, changed});
    }
}

TEST_F(Nes, AResetGivesEveryPaletteTheFirstFourColoursAgain) {
    // Tile 1 has pixels of the values 3, 3, 1, 1, 2, 2, 0 and 0 in every row, and fills the screen in the last palette.
    const auto draw = [] {
        std::vector<u8> tile(8, 0xF0);
        tile.resize(16, 0xCC);
        poke_video(0x0010, tile);
        std::vector<u8> screen(960, 1);
        screen.resize(1024, 0xFF);
        poke_video(0x2000, screen);
        poke(0x2001, 0x0A);
    };
    const auto in_white = [&] {
        poke_video(0x3F0D, {0x30, 0x30, 0x30});
        draw();
    };
    const auto white = [] { EXPECT_EQ(headless_picture().at(0, 100), WHITE); };
    const Picture first = play({}, {draw, {}, {}}).picture;
    const Picture again = play({}, {in_white, {}, white, machine_reset, draw, {}, {}}).picture;
    EXPECT_EQ(std::set<u32>(first.pixels.begin(), first.pixels.end()).size(), 4);
    EXPECT_TRUE(again == first);
}

TEST_F(Nes, TheDiskSystemReadsBothSides) {
    constexpr int SIDE = 65500;
    write_file("bios/famicom/disksys.rom", idle_bank(0xB1));
    std::vector<u8> disk = random_bytes(16 + 2 * SIDE, 1);
    copy_bytes(disk, as_bytes("FDS"));
    write_file("game.fds", disk);

    const auto first_side = [&] {
        poke(0xDFFF, 9);
        EXPECT_THAT((std::array{peek(0xDFFF), peek(0xE000)}), ElementsAre(9, 0xB1));
        poke({{0x4025, 0x40}, {0x4025, 0x00}}); // steps back from the very start
        EXPECT_THAT((std::array{peek(0x4031), peek(0x4031)}), ElementsAre(disk[16], disk[17]));
    };
    const auto second_side = [&] {
        EXPECT_EQ(pending_message.text, "Disk set to side 2");
        int reads = 0;
        while (peek(0x4032) == 1 && reads < 100) ++reads;
        EXPECT_EQ(reads, 50);
        poke(0x4025, 0x02);
        std::vector<u8> side(SIDE);
        std::ranges::generate(side, [] { return peek(0x4031); });
        EXPECT_TRUE(std::ranges::equal(side, slice(disk, 16 + SIDE)));
        EXPECT_EQ(peek(0x4031), 0);
    };
    Actions actions = first_of(20, first_side);
    actions[6] = [] { EXPECT_EQ(pending_message.text, ""); }; // the key is held: the side turns as it is let go
    actions[11] = second_side;
    actions[19] = [] { EXPECT_EQ(pending_message.text, "No disk inserted."); };
    // With a cartridge mounted too, whose loading must leave the BIOS in place.
    play({}, actions,
         {.arguments = {"famicom", "-flop", "./game.fds"}, .presses = {{2, KEYCODE_SPACE, 8}, {14, KEYCODE_SPACE}}});
}

// A byte counts a disk's sides: a file of more takes the first 255, with a header or without.
TEST_F(Nes, TheDiskSystemTakesAsManySidesAsAByteCounts) {
    write_file("bios/famicom/disksys.rom", idle_bank(0xB1));
    std::vector<u8> headed(16 + 256 * 65500 + 100);
    copy_bytes(headed, as_bytes("FDS"));
    for (const std::vector<u8>& disk : {std::vector<u8>(256 * 65500 + 100), headed, std::vector<u8>(255 * 65500)}) {
        SCOPED_TRACE(disk.size());
        write_file("game.fds", disk);
        play({}, {{}}, {.arguments = {"famicom", "-flop", "./game.fds", "-log", "run.log"}});
        const std::vector<u8> log = read_file("run.log");
        EXPECT_THAT(std::string(log.begin(), log.end()), HasSubstr("Number of sides: 255\n"));
    }
}

TEST_F(Nes, AnEmptyFamicomReadsZeros) {
    const RunResult run = run_program({.arguments = {"famicom"}, .peeks = {{0, 0xFFFC, 2}}});
    EXPECT_THAT(run.memory, ElementsAre(ElementsAre(0, 0)));
}

} // namespace
