// The Apple II family, with firmware of our own: the language card, the slot ROMs, the paddles, the keyboard, the
// screen in each of its modes and the speaker.
#include "support/apple2_firmware.h"
#include "support/run_program.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"

#include "core/machine.h"
#include "core/scheduler.h"
#include "video/gfx.h"

#include <gmock/gmock.h>

#include <map>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;

// Where the firmware leaves what it saw.
constexpr Offset MARKS = 0x0300, LASTKEY = MARKS + 9, KEYCOUNT = MARKS + 10;

// The palette, by colour number.
constexpr u32 BLACK = 0x000000, MAGENTA = 0xE31E60, PURPLE = 0xFF44FD, GREEN = 0x14F53C, BLUE = 0x14CFFD,
              ORANGE = 0xFF6A3C, WHITE = 0xFFFFFF;
constexpr u32 PALETTE[16] = {0x000000, 0xE31E60, 0x604EBD, 0xFF44FD, 0x00A360, 0x9C9C9C, 0x14CFFD, 0xD0C3FF,
                             0x607203, 0xFF6A3C, 0x9C9C9C, 0xFFA0D0, 0x14F53C, 0xD0DD8D, 0x72FFD0, 0xFFFFFF};

constexpr double CPU_CLOCK = 1'021'800;

class Apple2 : public testing::Test {
protected:
    /// The screen's pixel (x, y); the picture shows each line twice.
    static u32 dot(const RunResult& run, int x, int y) { return run.picture.at(x, 2 * y); }

    /// Runs a model, pressing a key that chooses the screen at frame 20.
    RunResult run_with_key(const char* system, ControlCode key, int frames = 40) {
        if (!install_apple2_firmware(system)) return {};
        return run_program(
            {.arguments = {system}, .frames = frames, .presses = {{20, key}}, .peeks = {{0, MARKS, 17}}});
    }

    ScratchFolder folder;
};

TEST_F(Apple2, TheLanguageCardTheSlotRomsAndThePaddleBehaveOnEveryModel) {
    // The //c has no slot ROMs: its own ROM is seen at 0xC600, and holds 0 there. The //c Plus has room for them,
    // but no file fills it.
    const std::pair<const char*, u8> models[] = {{"apple2", APPLE2_SLOT6_FILL},
                                                 {"apple2p", APPLE2_SLOT6_FILL},
                                                 {"apple2e", APPLE2_SLOT6_FILL},
                                                 {"apple2ee", APPLE2_SLOT6_FILL},
                                                 {"apple2c", 0x00},
                                                 {"apple2cp", 0x00}};
    for (const auto& [system, slot6] : models) {
        SCOPED_TRACE(system);
        if (!install_apple2_firmware(system)) GTEST_SKIP() << skip_reason();
        const RunResult run = run_with_key(system, KEYCODE_A);
        ASSERT_EQ(run.exit_code, 0);
        const Bytes& marks = run.memory[0];
        // $C081 writes RAM while ROM is read; $C083 and $C08B read and write the two banks of 0xD000; $C082 reads
        // ROM and drops writes. The write to the slot ROM is lost.
        EXPECT_THAT(Bytes(marks.begin(), marks.begin() + 8),
                    ElementsAre(0x00, 0xA5, 0x5A, 0xA5, 0x00, 0xA5, slot6, 0x80));
        // The paddle rests at 0x80: its timer runs for 128 x 12 us, 11 cycles a round of the firmware's loop.
        EXPECT_NEAR(marks[8], 128 * 12e-6 * CPU_CLOCK / 11, 2);
        EXPECT_EQ(marks[9], 0xC1); // A, a capital with Caps Lock, and the strobe
        EXPECT_EQ(marks[10], 1);
    }
}

TEST_F(Apple2, TheCModelsKeepTheirOwnSlotRomsAndTheLaterOnesSwitchTheirRomBanks) {
    struct Case {
        const char* system;
        u8 cxrom_before, cxrom_set, cxrom_cleared, first_bank, after_switch;
    };
    // The //c has no slot ROMs, so its own are always seen; the //c Plus has two banks of 16 KB, which $C028 swaps.
    constexpr Case cases[] = {
        {"apple2p", 0x00, 0x80, 0x00, 0x11, 0x11},
        {"apple2e", 0x00, 0x80, 0x00, 0x11, 0x11},
        {"apple2c", 0x80, 0x80, 0x80, 0x11, 0x11},
        {"apple2cp", 0x00, 0x80, 0x00, 0x11, 0x22},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.system);
        const RunResult run = run_with_key(test.system, KEYCODE_A);
        if (run.memory.empty()) GTEST_SKIP() << skip_reason();
        EXPECT_THAT(
            Bytes(run.memory[0].begin() + 12, run.memory[0].end()),
            ElementsAre(test.cxrom_before, test.cxrom_set, test.cxrom_cleared, test.first_bank, test.after_switch));
    }
}

TEST_F(Apple2, FortyColumnTextShowsTheEchoedKeyInEachModelsCharacterLayout) {
    // The character ROM's lines hold the low bits of the code; lit dots are black in the normal characters. The ][
    // takes its first dot from bit 6, the //e from bit 0. B is 0x42; a space, 0x20.
    for (const auto& [system, first_dot_bit] : {std::pair{"apple2p", 6}, std::pair{"apple2e", 0}}) {
        SCOPED_TRACE(system);
        const RunResult run = run_with_key(system, KEYCODE_B);
        if (run.memory.empty()) GTEST_SKIP() << skip_reason();
        for (int line = 0; line < 8; ++line)
            for (int k = 0; k < 7; ++k) {
                const int bit = first_dot_bit == 6 ? 6 - k : k;
                for (int half = 0; half < 2; ++half) {
                    EXPECT_EQ(dot(run, 2 * k + half, line), (0x42 >> bit) & 1 ? BLACK : WHITE) << k;
                    EXPECT_EQ(dot(run, 14 + 2 * k + half, line + 8 * 23), (0x20 >> bit) & 1 ? BLACK : WHITE) << k;
                }
            }
    }
}

TEST_F(Apple2, TheGraphicsViewerShowsEachModelsCharactersAtBothWidths) {
    // A character ROM whose lines all differ: byte i holds (i * 37 + 11) mod 256, bit 7 included, which no set shows.
    struct Case {
        const char* system;
        std::vector<const char*> files; // 4 KB each, or 2 KB for the ][
        u32 characters;
        bool first_dot_in_bit_6;
    };
    const Case cases[] = {{"apple2", {"a2.chr"}, 256, true}, {"apple2e", {"a2e.chr", "a2ealt.chr"}, 1024, false}};
    const auto rom_byte = [](u32 i) { return u8(i * 37 + 11); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        if (!install_apple2_firmware(c.system)) GTEST_SKIP() << skip_reason();
        const u32 file_bytes = c.characters * 8 / u32(c.files.size());
        for (std::size_t f = 0; f < c.files.size(); ++f) {
            Bytes rom(file_bytes);
            for (u32 i = 0; i < file_bytes; ++i) rom[i] = rom_byte(u32(f) * file_bytes + i);
            write_file(std::string("bios/") + c.system + "/" + c.files[f], rom);
        }
        int checked = 0;
        run_program({.arguments = {c.system}, .frames = 2, .on_frame = [&](int) {
                         checked = 0;
                         for (int set = 0; set < 2; ++set) {
                             ASSERT_NE(Machine->gfx_sets[set], nullptr);
                             const GfxSet& characters = *Machine->gfx_sets[set];
                             const int width = set == 0 ? 14 : 7;
                             ASSERT_EQ(characters.element_count, c.characters);
                             ASSERT_EQ(characters.width, width);
                             ASSERT_EQ(characters.height, 8);
                             for (const u32 element : {u32{0x42}, u32{0xFF}, c.characters - 1})
                                 for (int y = 0; y < 8; ++y)
                                     for (int x = 0; x < width; ++x) {
                                         const int dot = set == 0 ? x / 2 : x;
                                         const int bit = c.first_dot_in_bit_6 ? 6 - dot : dot;
                                         EXPECT_EQ(characters.pixels(element)[y * characters.row_stride + x],
                                                   (rom_byte(element * 8 + u32(y)) >> bit) & 1)
                                             << "set " << set << " element " << element << " at " << x << "," << y;
                                         ++checked;
                                     }
                         }
                     }});
        EXPECT_EQ(checked, 3 * 8 * (14 + 7));
    }
}

TEST_F(Apple2, CharactersOf40To7FFlashEveryHalfSecondButNotInTheAlternateSet) {
    // 0x41 has its first dot lit: black in the normal colours, white when the flash inverts them.
    for (const auto& [system, alternate] : {std::pair{"apple2p", false}, std::pair{"apple2e", true}}) {
        SCOPED_TRACE(system);
        if (!install_apple2_firmware(system)) GTEST_SKIP() << skip_reason();
        std::map<int, u32> first_dot;
        std::vector<KeyPress> presses = {{20, KEYCODE_F}};
        if (alternate) presses.push_back({26, KEYCODE_G});
        run_program({.arguments = {system}, .frames = 80, .presses = presses, .on_frame = [&](int frame) {
                         first_dot[frame] = headless_picture().at(14, 0);
                     }});
        // Emulated time runs from the start of the run: the phase turns at each half second.
        const u32 flashed = alternate ? BLACK : WHITE;
        EXPECT_EQ(first_dot[40], flashed);
        EXPECT_EQ(first_dot[70], BLACK);
    }
}

TEST_F(Apple2, LowResolutionBlocksFollowTheRowInterleave) {
    const RunResult run = run_with_key("apple2p", KEYCODE_L);
    if (run.memory.empty()) GTEST_SKIP() << skip_reason();
    // Page 2: the block of column c, row r has colour c mod 16 above and r mod 16 below.
    for (const auto& [column, row] : {std::pair{1, 3}, std::pair{12, 9}, std::pair{39, 23}, std::pair{0, 0}}) {
        EXPECT_EQ(dot(run, 14 * column + 7, 8 * row + 1), PALETTE[column % 16]) << column << " " << row;
        EXPECT_EQ(dot(run, 14 * column + 7, 8 * row + 6), PALETTE[row % 16]) << column << " " << row;
    }
}

TEST_F(Apple2, HighResolutionDotsTakeTheirColoursFromTheirColumnAndThePaletteBit) {
    struct Case {
        int x, y;
        u32 apple2, apple2p;
    };
    // Line 0: lone dots in columns 0 and 15, then in 28 and 43 with the palette bit, a pair at 56 and 57, and
    // 70 and 72 with an unlit dot between, which takes the colour of its lit neighbours' columns.
    constexpr Case cases[] = {
        {0, 0, PURPLE, PURPLE}, {30, 0, GREEN, GREEN},  {56, 0, PURPLE, BLUE},    {86, 0, GREEN, ORANGE},
        {112, 0, WHITE, WHITE}, {114, 0, WHITE, WHITE}, {142, 0, PURPLE, PURPLE}, {200, 0, BLACK, BLACK},
        {0, 1, WHITE, WHITE},   {12, 1, WHITE, WHITE},  {14, 1, BLACK, BLACK},    {0, 8, PURPLE, PURPLE},
    };
    const RunResult apple2 = run_with_key("apple2", KEYCODE_H), apple2p = run_with_key("apple2p", KEYCODE_H);
    if (apple2.memory.empty() || apple2p.memory.empty()) GTEST_SKIP() << skip_reason();
    for (const Case& test : cases) {
        EXPECT_EQ(dot(apple2, test.x, test.y), test.apple2) << test.x << ", " << test.y;
        EXPECT_EQ(dot(apple2, test.x + 1, test.y), test.apple2) << test.x << ", " << test.y;
        EXPECT_EQ(dot(apple2p, test.x, test.y), test.apple2p) << test.x << ", " << test.y;
    }
}

TEST_F(Apple2, MixedModeShowsTextBelowLine160) {
    const RunResult run = run_with_key("apple2p", KEYCODE_X);
    if (run.memory.empty()) GTEST_SKIP() << skip_reason();
    EXPECT_EQ(dot(run, 0, 0), PURPLE);
    EXPECT_EQ(dot(run, 300, 159), BLACK);
    // Spaces: only the second dot is lit.
    for (int y = 160; y < 192; y += 7) {
        EXPECT_EQ(dot(run, 300, y), WHITE);
        EXPECT_EQ(dot(run, 280 + 2, y), BLACK);
    }
}

TEST_F(Apple2, The80ColumnTextTakesItsEvenColumnsFromAuxiliaryMemory) {
    const RunResult run = run_with_key("apple2e", KEYCODE_8);
    if (run.memory.empty()) GTEST_SKIP() << skip_reason();
    // Column 0 holds "1" (0x31) from auxiliary memory, column 1 the echoed "8" (0x38) from main memory, seven dots
    // each.
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(dot(run, k, 3), (0x31 >> k) & 1 ? BLACK : WHITE) << k;
        EXPECT_EQ(dot(run, 7 + k, 3), (0x38 >> k) & 1 ? BLACK : WHITE) << k;
        EXPECT_EQ(dot(run, 14 + k, 3), (0x31 >> k) & 1 ? BLACK : WHITE) << k;
    }
}

TEST_F(Apple2, DoubleHighResolutionShowsFourDotsAsOneColour) {
    const RunResult run = run_with_key("apple2ee", KEYCODE_D);
    if (run.memory.empty()) GTEST_SKIP() << skip_reason();
    // Line 2 has the second dot of every four lit, across auxiliary and main bytes: colour 1 all along, but for the
    // dots next to the screen's edges.
    for (int x = 8; x < 552; x += 13) EXPECT_EQ(dot(run, x, 2), MAGENTA) << x;
    EXPECT_EQ(dot(run, 300, 3), BLACK);
}

TEST_F(Apple2, ALoadedStateBringsBackTheScreenModeAndTheMachineRunsOn) {
    if (!install_apple2_firmware("apple2e")) GTEST_SKIP() << skip_reason();
    std::map<int, Picture> pictures;
    const RunResult run = run_program({.arguments = {"apple2e"},
                                       .frames = 80,
                                       .presses = {{20, KEYCODE_D}, {40, KEYCODE_L}, {70, KEYCODE_Q}},
                                       .peeks = {{0, LASTKEY}},
                                       .on_frame = [&](int frame) {
                                           pictures[frame] = headless_picture();
                                           if (frame == 30) cpu_loadsave_schedule(LOADSAVE_SAVE, 'a');
                                           if (frame == 50) cpu_loadsave_schedule(LOADSAVE_LOAD, 'a');
                                       }});
    // Double high resolution when saved, low resolution before the load, and double high resolution again after.
    EXPECT_FALSE(pictures[45] == pictures[35]);
    EXPECT_TRUE(pictures[55] == pictures[35]);
    EXPECT_THAT(run.memory[0], ElementsAre(0xD1));
}

TEST_F(Apple2, TheSpeakerSoundsAtTheRateOfItsToggles) {
    if (!install_apple2_firmware("apple2p")) GTEST_SKIP() << skip_reason();
    const RunResult run = run_program(
        {.arguments = {"apple2p", "-nothrottle"}, .frames = 120, .presses = {{20, KEYCODE_S}}, .capture_output = true});
    const Track track = Track::from_interleaved(run.sound.samples, run.sound.rate, run.sound.channels);
    // The firmware flips the speaker every 5 x 200 + 8 cycles.
    EXPECT_NEAR(track.part(0.8).pitch(), CPU_CLOCK / (2 * 1008), 2);
}

TEST_F(Apple2, TheSoundCardPlaysTheToneItIsGiven) {
    if (!install_apple2_firmware("apple2p")) GTEST_SKIP() << skip_reason();
    const RunResult run = run_program(
        {.arguments = {"apple2p", "-nothrottle"}, .frames = 120, .presses = {{20, KEYCODE_M}}, .capture_output = true});
    const Track track = Track::from_interleaved(run.sound.samples, run.sound.rate, run.sound.channels);
    // Channel A of the first chip with a period of 100, at the chip's clock of 1,022,727 Hz.
    EXPECT_NEAR(track.part(0.8).pitch(), 1'022'727 / (16.0 * 100), 3);
    EXPECT_LT(track.part(0, 0.3).pitch(), 1); // silent before
}

TEST_F(Apple2, KeysGiveTheirCodesWithTheModifiers) {
    if (!install_apple2_firmware("apple2p")) GTEST_SKIP() << skip_reason();
    struct Case {
        std::vector<ControlCode> keys;
        u8 code;
    };
    const Case cases[] = {
        {{KEYCODE_A}, 0xC1},
        {{KEYCODE_LSHIFT, KEYCODE_A}, 0xE1},
        {{KEYCODE_LCONTROL, KEYCODE_A}, 0x81},
        {{KEYCODE_LSHIFT, KEYCODE_2}, 0xC0},
        {{KEYCODE_LCONTROL, KEYCODE_2}, 0x80},
        {{KEYCODE_LCONTROL, KEYCODE_6}, 0x9E},
        {{KEYCODE_LSHIFT, KEYCODE_LCONTROL, KEYCODE_MINUS}, 0x9F},
        {{KEYCODE_UP}, 0x8B},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.code);
        std::vector<KeyPress> presses;
        for (const ControlCode key : test.keys) presses.push_back({20, key, 6});
        const RunResult run =
            run_program({.arguments = {"apple2p"}, .frames = 40, .presses = presses, .peeks = {{0, LASTKEY, 2}}});
        EXPECT_THAT(run.memory[0], ElementsAre(test.code, 1));
    }
}

TEST_F(Apple2, AHeldKeyRepeatsAfter79ScansAndEachPhysicalKeyCountsOnItsOwn) {
    if (!install_apple2_firmware("apple2p")) GTEST_SKIP() << skip_reason();
    // Once at the press, again 79 scans later, then at every scan: 1 + (100 - 79) in 100 frames.
    const RunResult held = run_program(
        {.arguments = {"apple2p"}, .frames = 140, .presses = {{20, KEYCODE_A, 100}}, .peeks = {{0, KEYCOUNT}}});
    EXPECT_NEAR(held.memory[0][0], 22, 1);
    // Control-H is also what the left arrow gives, which is not held: the H key does not repeat any sooner for it.
    const RunResult control = run_program({.arguments = {"apple2p"},
                                           .frames = 80,
                                           .presses = {{20, KEYCODE_LCONTROL, 40}, {20, KEYCODE_H, 40}},
                                           .peeks = {{0, LASTKEY, 2}}});
    EXPECT_THAT(control.memory[0], ElementsAre(0x88, 1));
}

TEST_F(Apple2, TypedTextEntersOneCharacterForEachStrobe) {
    if (!install_apple2_firmware("apple2p")) GTEST_SKIP() << skip_reason();
    const RunResult run =
        run_program({.arguments = {"apple2p"}, .frames = 60, .typing = {{10, "HI\n"}}, .peeks = {{0, LASTKEY, 2}}});
    EXPECT_THAT(run.memory[0], ElementsAre(0x8D, 3));
}

TEST_F(Apple2, ControlAppleResetResetsTheMachineAndControlResetAloneDoesNot) {
    if (!install_apple2_firmware("apple2p")) GTEST_SKIP() << skip_reason();
    const auto run_with = [](const std::vector<ControlCode>& keys) {
        std::vector<KeyPress> presses = {{10, KEYCODE_A}};
        for (const ControlCode key : keys) presses.push_back({30, key, 6});
        return run_program({.arguments = {"apple2p"}, .frames = 60, .presses = presses, .peeks = {{0, KEYCOUNT}}});
    };
    EXPECT_THAT(run_with({KEYCODE_LCONTROL, KEYCODE_F3}).memory[0], ElementsAre(1));
    EXPECT_THAT(run_with({KEYCODE_LCONTROL, KEYCODE_LALT, KEYCODE_F3}).memory[0], ElementsAre(0));
}

} // namespace
