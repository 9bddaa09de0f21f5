// The BBC Micro, in the real program with an OS of our own: its bitmap modes and teletext, the keyboard, the sound
// chip's tone, a sector read and one written through the 8271 and through the WD1770 on discs that dsktrans made,
// the written one kept in the file however the run ends; the paging of the B+ models and the Model A, paged-ROM
// images, and a byte through the Tube.
#include "core/driver.h"
#include "core/regions.h"
#include "core/scheduler.h"
#include "cpu/m6502/m6502.h"
#include "media/image.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"

#include <gmock/gmock.h>

#include <csignal>
#include <cstdlib>
#include <functional>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;

constexpr u32 BLACK = 0x000000, RED = 0xFF0000, GREEN = 0x00FF00, YELLOW = 0xFFFF00, BLUE = 0x0000FF,
              MAGENTA = 0xFF00FF, CYAN = 0x00FFFF, WHITE = 0xFFFFFF;

/// The OS's page-zero variables.
constexpr Offset FRAMES = 0x70, KEYSCANS = 0x72, X_ANSWER = 0x74, DISC_RESULT = 0x83, DISC_WRITING = 0x84,
                 DISC_DONE = 0x85, TUBE_ANSWER = 0x86, READ_BUFFER = 0x0E00;

/// Where the bitmap modes' first character starts: after the horizontal sync, 22 clocks of 8 pixels (or 11 of 16)
/// less the ULA's 96; below the vertical sync, 38 lines less its 8.
constexpr int LEFT = 80, TOP = 30;
/// Teletext: 9 clocks of 18 pixels after the sync less 154, and two more for the character generator; 40 lines
/// below the sync, which ends two lines into row 27 of 31 rows of ten lines and two more.
constexpr int TELETEXT_LEFT = 44, TELETEXT_TOP = 40;

constexpr int SECTOR = 256, SECTORS = 10;
constexpr std::size_t sector_at(int track, int sector) { return std::size_t((track * SECTORS + sector) * SECTOR); }

const SystemDriver& record(std::string_view name) {
    for (const auto* list : {&drivers, &test_drivers}) {
        const auto found = std::ranges::find(*list, name, &SystemDriver::name);
        if (found != list->end()) return **found;
    }
    std::abort();
}

class Bbc : public testing::Test {
protected:
    void SetUp() override {
        os = read_guest("bbc_os");
        const Bytes parasite = read_guest("bbc_parasite");
        if (os.empty() || parasite.empty()) GTEST_SKIP() << skip_reason();
        const Bytes paged(16_KiB, 0xD1);
        for (const char* name : {"bbca", "bbcb", "bbcb1770", "bbcbp", "bbcbp128", "bbcb6502"}) {
            const std::string folder = std::string("bios/") + name + "/";
            write_file(folder + "os12.rom", os);
            for (const char* rom : {"basic2.rom", "dfs144.rom", "ddfs223.rom"}) write_file(folder + rom, paged);
            Bytes bplus = paged;
            bplus.insert(bplus.end(), os.begin(), os.end());
            write_file(folder + "bpos2.rom", bplus);
            write_file(folder + "6502tube.rom", parasite);
        }
    }

    static RunResult run(std::string_view name, RunScript script, std::vector<std::string> extra = {}) {
        script.system = &record(name);
        script.arguments = extra;
        script.arguments.insert(script.arguments.end(), {"-noautoframeskip", "-nothrottle"});
        script.capture_output = true;
        return run_program(script);
    }

    static Bytes page_zero() {
        const CpuScope scope(0);
        Bytes bytes;
        for (Offset at = 0; at < 0x100; ++at) bytes.push_back(u8(peek(at)));
        return bytes;
    }

    Bytes os;
    ScratchFolder folder;
};

TEST_F(Bbc, DrawsModeTwoModeFourAndTeletext) {
    Picture mode_2, mode_4;
    const RunResult result = run("bbcb", {.frames = 140, .on_frame = [&](int frame) {
                                              if (frame == 45) mode_2 = headless_picture();
                                              if (frame == 95) mode_4 = headless_picture();
                                          }});
    ASSERT_EQ(mode_2.width * 1000 + mode_2.height, 800'300);

    // Mode 2: eight bars of ten characters of 8 pixels, 256 lines from the top.
    std::vector<u32> bars;
    for (int bar = 0; bar < 8; ++bar) bars.push_back(mode_2.at(LEFT + bar * 80 + 40, TOP + 100));
    EXPECT_THAT(bars, ElementsAre(BLACK, RED, GREEN, YELLOW, BLUE, MAGENTA, CYAN, WHITE));
    EXPECT_THAT((std::array{mode_2.at(LEFT + 159, TOP), mode_2.at(LEFT + 160, TOP), mode_2.at(LEFT + 160, TOP - 1),
                            mode_2.at(LEFT + 639, TOP + 255), mode_2.at(LEFT + 639, TOP + 256),
                            mode_2.at(LEFT + 640, TOP + 255)}),
                ElementsAre(RED, GREEN, BLACK, WHITE, BLACK, BLACK));

    // Mode 4: pixels two wide; each cell's first line 0xF0, its second 0x0F, cells 16 pixels and 8 lines apart.
    EXPECT_THAT((std::array{mode_4.at(LEFT, TOP), mode_4.at(LEFT + 7, TOP), mode_4.at(LEFT + 8, TOP),
                            mode_4.at(LEFT + 7, TOP + 1), mode_4.at(LEFT + 8, TOP + 1), mode_4.at(LEFT + 15, TOP + 1),
                            mode_4.at(LEFT + 16, TOP), mode_4.at(LEFT, TOP + 2), mode_4.at(LEFT + 624, TOP + 248),
                            mode_4.at(LEFT, TOP + 256), mode_4.at(LEFT - 1, TOP)}),
                ElementsAre(WHITE, WHITE, BLACK, BLACK, WHITE, WHITE, WHITE, BLACK, WHITE, BLACK, BLACK));

    // Teletext: characters of six dots three pixels wide, rows of ten lines.
    const Picture& page = result.picture;
    const auto dot = [&](int row, int column, int dot_x, int line) {
        return page.at(TELETEXT_LEFT + column * 18 + dot_x * 3, TELETEXT_TOP + row * 10 + line);
    };
    // "A": the apex in dot 3 of line 1, the bar across dots 1-5 of line 5, nothing in dot 0 or line 0.
    EXPECT_THAT((std::array{dot(0, 0, 3, 1), dot(0, 0, 2, 1), dot(0, 0, 1, 5), dot(0, 0, 5, 5), dot(0, 0, 0, 5),
                            dot(0, 0, 3, 0), dot(0, 1, 1, 1)}),
                ElementsAre(WHITE, BLACK, WHITE, WHITE, BLACK, BLACK, WHITE));
    // A red "A" after the colour code, whose own cell is a space.
    EXPECT_THAT((std::array{dot(1, 1, 3, 1), dot(1, 0, 3, 1), dot(1, 1, 1, 5)}), ElementsAre(RED, BLACK, RED));
    // Blue background from its code's cell on; a full red block; separated blocks with blue gaps.
    EXPECT_THAT((std::array{dot(2, 0, 2, 2), dot(2, 1, 2, 2), dot(2, 3, 0, 0), dot(2, 3, 5, 9), dot(2, 5, 0, 0),
                            dot(2, 5, 2, 0), dot(2, 5, 0, 2), dot(2, 5, 4, 8), dot(2, 5, 5, 8), dot(2, 5, 4, 9)}),
                ElementsAre(BLACK, BLUE, RED, RED, RED, BLUE, BLUE, RED, BLUE, BLUE));
    // Double height "H": its line 1 on lines 2 and 3, its bar (line 4) on 8 and 9; the bottom half on the next row.
    EXPECT_THAT((std::array{dot(3, 1, 1, 1), dot(3, 1, 1, 2), dot(3, 1, 1, 3), dot(3, 1, 3, 7), dot(3, 1, 3, 8),
                            dot(3, 1, 3, 9), dot(4, 1, 1, 0), dot(4, 1, 3, 0), dot(4, 1, 1, 5), dot(4, 1, 1, 6)}),
                ElementsAre(BLACK, WHITE, WHITE, BLACK, WHITE, WHITE, WHITE, BLACK, WHITE, BLACK));
}

TEST_F(Bbc, TeletextFlashHidesWhatFollowsItsCodeForTwentyFramesOfFifty) {
    // Row 5 of the page, once the OS has set it up: a steady "H", the flash code, a flashing "H", the steady code and
    // a steady "H" again. For 50 frames, whether the middle of each one's left stroke is lit.
    std::string steady, flashing;
    run("bbcb", {.frames = 190, .on_frame = [&](int frame) {
                     const CpuScope scope(0);
                     if (frame == 130) poke(0x7C00 + 5 * 40, {'H', 0x88, 'H', 0x89, 'H'});
                     if (frame < 135 || frame >= 185) return;
                     const Picture picture = headless_picture();
                     const auto lit = [&](int column) {
                         const u32 dot = picture.at(TELETEXT_LEFT + column * 18 + 3, TELETEXT_TOP + 5 * 10 + 3);
                         return dot == WHITE ? 'H' : '.';
                     };
                     steady += {lit(0), lit(4)};
                     flashing += lit(2);
                 }});
    EXPECT_EQ(steady, std::string(100, 'H'));
    EXPECT_EQ(std::ranges::count(flashing, '.'), 20) << flashing;
    // In one stretch, which may wrap round the 50 frames.
    int changes = 0;
    for (std::size_t i = 0; i < flashing.size(); ++i) changes += flashing[i] != flashing[(i + 1) % flashing.size()];
    EXPECT_EQ(changes, 2) << flashing;
}

TEST_F(Bbc, TheCursorInvertsAsManyCharactersAsTheUlaSays) {
    // Mode 4's first line of each cell is 0xF0: white, then black. A steady cursor on lines 0-7 of the first cell, as
    // wide as the control register's bits 7, 6 and 5 say: 0x88 one character, 0xE8 four, 0x08 none, drawn as one.
    std::vector<std::string> rows;
    run("bbcb", {.frames = 78, .on_frame = [&](int frame) {
                     const CpuScope scope(0);
                     const auto crtc = [](u8 reg, u8 value) {
                         poke(0xFE00, reg);
                         poke(0xFE01, value);
                     };
                     if (frame == 70) {
                         crtc(10, 0x00);
                         crtc(11, 7);
                         crtc(14, 0x0B); // the screen's start
                         crtc(15, 0x00);
                     }
                     if (frame == 72) poke(0xFE20, 0xE8);
                     if (frame == 74) poke(0xFE20, 0x08);
                     if (frame == 76) poke(0xFE20, 0x88);
                     if (frame < 71 || frame % 2 == 0) return;
                     // Each cell's first pixel and its last, on lines 0 and 7.
                     const Picture picture = headless_picture();
                     std::string row;
                     for (const int line : {0, 7}) {
                         for (int cell = 0; cell < 5; ++cell)
                             for (const int x : {0, 15})
                                 row += picture.at(LEFT + cell * 16 + x, TOP + line) == WHITE ? '#' : '.';
                         row += ' ';
                     }
                     rows.push_back(row);
                 }});
    // Inverted, line 0 is black, then white, and line 7 white.
    EXPECT_THAT(rows, ElementsAre(".##.#.#.#. ##........ ", // the OS's 0x88
                                  ".#.#.#.##. ########.. ", // 0xE8
                                  ".##.#.#.#. ##........ ", // 0x08
                                  ".##.#.#.#. ##........ "));
}

TEST_F(Bbc, TheKeyboardAnswersForItsKeyAndScansForAnyOutsideRowZero) {
    struct Case {
        ControlCode key;
        u8 answer;
        bool scanned;
    };
    for (const Case& c : {Case{CODE_NONE, 0x42, false}, Case{KEYCODE_X, 0xC2, true}, Case{KEYCODE_LSHIFT, 0x42, false},
                          Case{KEYCODE_Z, 0x42, true}}) {
        SCOPED_TRACE(c.key);
        Bytes zero;
        std::vector<KeyPress> presses;
        if (c.key != CODE_NONE) presses.push_back({20, c.key, 20});
        run("bbcb", {.frames = 35, .presses = presses, .on_frame = [&](int frame) {
                         if (frame == 35) zero = page_zero();
                     }});
        EXPECT_EQ(zero[X_ANSWER], c.answer);
        EXPECT_EQ(zero[KEYSCANS] + zero[KEYSCANS + 1] > 0, c.scanned);
        EXPECT_GT(zero[FRAMES], 10); // the vertical sync's interrupts
    }
}

TEST_F(Bbc, TheSoundChipPlaysItsClockOver32TimesThePeriod) {
    const RunResult result = run("bbcb", {.frames = 100});
    const Track sound = Track::from_interleaved(result.sound.samples, result.sound.rate, result.sound.channels);
    EXPECT_NEAR(sound.part(0.5).pitch(), 4'000'000.0 / (32 * 0x100), 2);
}

/// A disc of 80 tracks in which each sector's bytes count up from its number, turned by dsktrans into its own
/// format and back, so that the image is one that dsktrans wrote.
class BbcDisc : public Bbc {
protected:
    void SetUp() override {
        Bbc::SetUp();
        if (IsSkipped()) return;
        if (std::system("command -v dsktrans >/dev/null 2>&1") != 0) GTEST_SKIP() << "dsktrans is not installed";
        for (int track = 0; track < 80; ++track)
            for (int sector = 0; sector < SECTORS; ++sector)
                for (int i = 0; i < SECTOR; ++i) pattern.push_back(u8(track * SECTORS + sector + i));
        write_file("pattern.img", pattern);
        ASSERT_EQ(dsktrans("-itype raw -format bbc200 pattern.img -otype edsk made.dsk"), 0);
        ASSERT_EQ(dsktrans("-itype edsk made.dsk -otype raw -format bbc200 disc.ssd"), 0);
        ASSERT_EQ(read_file("disc.ssd"), pattern);
    }

    static int dsktrans(const std::string& arguments) {
        return std::system(("dsktrans " + arguments + " >/dev/null 2>&1").c_str());
    }

    /// Runs the OS, which reads track 2 sector 5 and writes track 3 sector 4 with 0, 3, 6 ...
    void read_and_write(std::string_view model) {
        Bytes zero, sector;
        run(model,
            {.frames = 30,
             .on_frame =
                 [&](int frame) {
                     if (frame != 30) return;
                     zero = page_zero();
                     const CpuScope scope(0);
                     for (int i = 0; i < SECTOR; ++i) sector.push_back(u8(peek(READ_BUFFER + Offset(i))));
                 }},
            {"-flop", "./disc.ssd"});
        EXPECT_EQ(zero[DISC_DONE], model == "bbcb" ? 3 : 4);
        // The 8271's result, or the WD1770's status: no error bit.
        EXPECT_EQ(zero[DISC_RESULT] & (model == "bbcb" ? 0xFF : 0x7E), 0);
        EXPECT_EQ(sector, Bytes(pattern.begin() + long(sector_at(2, 5)), pattern.begin() + long(sector_at(2, 6))));

        Bytes expected = pattern;
        for (int i = 0; i < SECTOR; ++i) expected[sector_at(3, 4) + std::size_t(i)] = u8(i * 3);
        EXPECT_EQ(read_file("disc.ssd"), expected);
        // dsktrans reads the written disc as the same sectors.
        ASSERT_EQ(dsktrans("-itype raw -format bbc200 disc.ssd -otype edsk back.dsk"), 0);
        ASSERT_EQ(dsktrans("-itype edsk back.dsk -otype raw -format bbc200 back.ssd"), 0);
        EXPECT_EQ(read_file("back.ssd"), expected);
    }

    Bytes pattern;
};

TEST_F(BbcDisc, The8271ReadsAndWritesASector) {
    read_and_write("bbcb");
    EXPECT_EQ(read_file("disc.ssd").size(), 204'800u);
}

TEST_F(BbcDisc, TheWd1770ReadsAndWritesASector) { read_and_write("bbcb1770"); }

TEST_F(BbcDisc, TheWrittenSectorSurvivesEachWayOfEndingOrChanging) {
    Bytes expected = pattern, other(pattern.size(), 0xE5);
    for (int i = 0; i < SECTOR; ++i) expected[sector_at(3, 4) + std::size_t(i)] = u8(i * 3);
    struct Ending {
        const char* name;
        std::function<void()> event;
    };
    const Ending endings[] = {
        {"the run goes on", [] {}},
        {"the disc is taken out", [] { image_unload(floppy_slot(0)); }},
        {"another disc goes in", [] { EXPECT_TRUE(image_load(floppy_slot(0), "./other.ssd")); }},
        {"the machine is reset", [] { machine_reset(); }},
        {"the program is told to end", [] { std::raise(SIGTERM); }},
    };
    for (const std::string_view model : {"bbcb", "bbcb1770"})
        for (const auto& [name, event] : endings) {
            SCOPED_TRACE(std::string(model) + ": " + name);
            write_file("disc.ssd", pattern);
            write_file("other.ssd", other);
            int done_at = -1;
            Bytes seen;
            const RunResult result = run(model,
                                         {.frames = 40,
                                          .on_frame =
                                              [&, &event = event](int frame) {
                                                  const CpuScope scope(0);
                                                  if (done_at >= 0 || peek(DISC_DONE) != (model == "bbcb" ? 3 : 4))
                                                      return;
                                                  done_at = frame;
                                                  seen = read_file("disc.ssd");
                                                  event();
                                              }},
                                         {"-flop", "./disc.ssd"});
            ASSERT_GE(done_at, 0);
            EXPECT_EQ(result.exit_code, 0) << result.output << result.errors;
            EXPECT_TRUE(seen == expected); // in the file as soon as the command has ended
            EXPECT_TRUE(read_file("disc.ssd") == expected);
            EXPECT_TRUE(read_file("other.ssd") == other);
        }
}

TEST_F(BbcDisc, The8271EndsASearchOnAnotherTrackOrAnEmptySideWithSectorNotFound) {
    // After the OS's own commands, whose NMIs keep the last result at DISC_RESULT.
    const auto command = [](std::initializer_list<u8> bytes) {
        auto byte = bytes.begin();
        poke(0xFE80, *byte++);
        while (byte != bytes.end()) poke(0xFE81, *byte++);
    };
    probe({"bbcb", "-flop", "./disc.ssd"},
          {[] {}, [] {}, [] {}, [] {}, [] { EXPECT_EQ(peek(DISC_DONE), 3); },
           // The drive's current track becomes 5 while the head stays on 0; sector 0 is then found with track 0 in
           // its id.
           [&] {
               command({0x75, 0x10, 0x00, 0x00, 0x05});
           },
           [&] {
               command({0x53, 0x05, 0x00, 0x21});
           },
           [] { EXPECT_EQ(peek(DISC_RESULT), 0x18); },
           // Back on track 0, and on the second side, which this disc does not have.
           [&] {
               command({0x69, 0x00});
           },
           [] { EXPECT_EQ(peek(DISC_RESULT), 0x00); },
           [&] {
               command({0x7A, 0x23, 0x68});
           },
           [&] {
               command({0x53, 0x00, 0x00, 0x21});
           },
           [] { EXPECT_EQ(peek(DISC_RESULT), 0x18); },
           // The first side again, with the OS's NMIs reading.
           [&] {
               command({0x7A, 0x23, 0x48});
           },
           [&] {
               poke(DISC_WRITING, 0);
               command({0x53, 0x00, 0x03, 0x21});
           },
           [] {
               EXPECT_EQ(peek(DISC_RESULT), 0x00);
               EXPECT_EQ(peek(READ_BUFFER), 3);
           }},
          4);
}

TEST_F(BbcDisc, The8271ReportsProtectionAndTrack0WithOppositeSensesInItsStatusAndItsInputRegister) {
    ASSERT_EQ(std::system("zip -q disc.zip disc.ssd"), 0);
    const auto command = [](std::initializer_list<u8> bytes) {
        auto byte = bytes.begin();
        poke(0xFE80, *byte++);
        while (byte != bytes.end()) poke(0xFE81, *byte++);
    };
    // Drive status and special register 0x22 end with a result and no interrupt, so it waits in the register.
    probe({"bbcb", "-flop", "./disc.zip"},
          {[] {}, [] {}, [] {}, [] {},
           [&] {
               command({0x69, 0x01});
               EXPECT_EQ(peek(0xFE81), 0xFF); // busy
           },
           [] { EXPECT_EQ(peek(DISC_RESULT), 0x00); }, [&] { command({0x6C}); },
           [] {
               EXPECT_EQ(peek(0xFE81), 0x4C); // protected, not on track 0
               EXPECT_EQ(peek(0xFE80) & 0x10, 0);
           },
           // A parameter that it does not take runs it again, which fills the result register anew.
           [] { poke(0xFE81, 0x00); },
           [] {
               EXPECT_EQ(peek(0xFE80) & 0x10, 0x10);
               EXPECT_EQ(peek(0xFE81), 0x4C);
           },
           [&] {
               command({0x7D, 0x22});
           },
           [] { EXPECT_EQ(peek(0xFE81), 0x46); },
           [&] {
               command({0x69, 0x00});
           },
           [&] { command({0x6C}); }, [] { EXPECT_EQ(peek(0xFE81), 0x4E); },
           [&] {
               command({0x7D, 0x22});
           },
           [] { EXPECT_EQ(peek(0xFE81), 0x44); }},
          4);
}

TEST_F(Bbc, ADiscImageMustHoldWholeSectorsAndNoMore) {
    for (const auto& [size, accepted] : std::initializer_list<std::pair<std::size_t, bool>>{
             {0, false}, {255, false}, {2560, true}, {204'800, true}, {204'801, false}, {205'056, false}}) {
        SCOPED_TRACE(size);
        write_file("disc.ssd", Bytes(size, 0xE5));
        const RunResult result = run("bbcb", {.frames = 3}, {"-flop", "./disc.ssd"});
        EXPECT_EQ(result.frames == 3, accepted);
        EXPECT_EQ(read_file("disc.ssd"), Bytes(size, 0xE5));
    }
}

TEST_F(Bbc, ASecondProcessorAnswersAByteThroughTheTube) {
    Bytes host, parasite;
    run("bbcb6502", {.frames = 20, .on_frame = [&](int frame) {
                         if (frame != 20) return;
                         host = page_zero();
                         const CpuScope scope(1);
                         parasite.push_back(u8(cpunum_read_byte(1, 0x80)));
                     }});
    EXPECT_EQ(host[TUBE_ANSWER], 0x5A ^ 0xFF);
    EXPECT_THAT(parasite, ElementsAre(1));
    // Without the Tube the OS finds 0xFE at R1STAT and sends nothing.
    run("bbcb", {.frames = 5, .on_frame = [&](int frame) {
                     if (frame == 5) host = page_zero();
                 }});
    EXPECT_EQ(host[TUBE_ANSWER], 0);
}

TEST_F(Bbc, TheModelAShowsItsRamTwiceAndLacksTheBsChips) {
    probe({"bbca"}, {[] {
              poke(0x5000, 0x42);
              EXPECT_EQ(peek(0x1000), 0x42);
              EXPECT_THAT((std::array{peek(0xFE60), peek(0xFE80), peek(0xFEC0), peek(0xFEE0), peek(0xFC00)}),
                          ElementsAre(0x00, 0x00, 0x00, 0xFE, 0xFF));
          }},
          2);
}

TEST_F(Bbc, TheBPlusPagesPrivateRamUnderItsRomsLastFourKilobytes) {
    probe({"bbcbp"}, {[] {
              poke(0xFE30, 0x0E); // the DFS's page
              EXPECT_EQ(peek(0x8000), 0xD1);
              poke(0x8000, 0x55); // ROM: dropped
              EXPECT_EQ(peek(0x8000), 0xD1);
              poke(0xFE30, 0x8E); // with private RAM
              poke(0x8000, 0x55);
              poke(0xAFFF, 0x56);
              EXPECT_THAT((std::array{peek(0x8000), peek(0xAFFF), peek(0xB000)}), ElementsAre(0x55, 0x56, 0xD1));
              poke(0xFE30, 0x0E);
              EXPECT_EQ(peek(0x8000), 0xD1);
          }},
          2);
}

TEST_F(Bbc, TheBPlusKeepsItsPagingAndShadowAcrossAReset) {
    const auto ram = [](Offset at) { return memory_region(REGION_CPU1)[at]; };
    probe({"bbcbp"}, {[] {
                          poke(0xFE30, 0x8E); // private RAM over the DFS's page
                          poke(0x8000, 0x55);
                          poke(0xFE34, 0x80); // the shadow screen
                          machine_reset();
                      },
                      [&] {
                          EXPECT_THAT((std::array{peek(0x8000), peek(0xB000)}), ElementsAre(0x55, 0xD1));
                          // The OS, between 0xC000 and 0xDFFF, still writes its screen into the shadow RAM.
                          ASSERT_GE(cpunum_get_reg(0, M6502_PC), 0xC000u);
                          poke(0x3000, 0x66);
                          EXPECT_THAT((std::array{ram(0x3000), ram(0xB000)}), ElementsAre(0x00, 0x66));
                      }});
}

TEST_F(Bbc, TheBPlus128WritesSidewaysRamInItsFourPagesOnly) {
    probe({"bbcbp128"}, {[] {
              poke(0xFE30, 0x0C);
              poke(0x8000, 0x77);
              poke(0xBFFF, 0x66);
              EXPECT_THAT((std::array{peek(0x8000), peek(0xBFFF)}), ElementsAre(0x77, 0x66));
              poke(0xFE30, 0x0E);
              const int os_byte = peek(0xC000);
              poke(0x8000, 0x11);
              poke(0xC000, 0x11);
              EXPECT_THAT((std::array{peek(0x8000), peek(0xC000)}), ElementsAre(0xD1, os_byte));
              poke(0xFE30, 0x0C);
              EXPECT_EQ(peek(0x8000), 0x77);
          }},
          2);
}

TEST_F(Bbc, APagedRomOfEightKilobytesFillsItsPageTwice) {
    Bytes rom(8_KiB);
    for (std::size_t i = 0; i < rom.size(); ++i) rom[i] = u8(i * 7);
    write_file("empty.rom", Bytes{});
    write_file("eight.rom", rom);
    write_file("odd.rom", Bytes(5000));
    probe({"bbcb", "-cart", "./empty.rom", "-cart", "./eight.rom"}, {[&] {
              poke(0xFE30, 3); // slot 1 is page 3
              EXPECT_THAT((std::array{peek(0x8001), peek(0xA001), peek(0x9FFF), peek(0xBFFF)}),
                          ElementsAre(7, 7, u8(0x1FFF * 7), u8(0x1FFF * 7)));
              poke(0xFE30, 2); // slot 0: the empty file left page 2 as it was
              EXPECT_EQ(peek(0x8000), 0x00);
          }},
          2);
    EXPECT_NE(run("bbcb", {.frames = 3}, {"-cart", "./odd.rom"}).frames, 3);
}

TEST_F(Bbc, TheConverterDigitisesAStickAndEndsOnTheSystemVia) {
    probe({"bbcb"},
          {[] {
               poke(0xFEC0, 0x00); // channel 0, 8 bits
               EXPECT_THAT((std::array{peek(0xFEC0), peek(0xFEC1)}), ElementsAre(0x80, 0x00));
           },
           [] {
               // The stick at its middle, 0x80: (255 - 0x80) << 8.
               EXPECT_THAT((std::array{peek(0xFEC0), peek(0xFEC1), peek(0xFEC2)}), ElementsAre(0x50, 0x7F, 0x00));
               EXPECT_EQ(peek(0xFE4D) & 0x10, 0x10); // CB1 saw the end of the conversion
               poke(0xFEC0, 0x0B);                   // channel 3, 12 bits
               EXPECT_EQ(peek(0xFEC1), 0x7F);        // the last result, while this one runs
           },
           [] {
               EXPECT_THAT((std::array{peek(0xFEC0), peek(0xFEC1)}), ElementsAre(0x5B, 0x7F));
           }});
}

TEST_F(Bbc, AResetLeavesTheConvertersLastResult) {
    probe({"bbcb"}, {[] { poke(0xFEC0, 0x00); },
                     [] {
                         EXPECT_EQ(peek(0xFEC1), 0x7F);
                         machine_reset();
                     },
                     [] {
                         EXPECT_THAT((std::array{peek(0xFEC0), peek(0xFEC1)}), ElementsAre(0x50, 0x7F));
                     }});
}

TEST_F(Bbc, AConversionUnderWayAtAResetStillEnds) {
    probe({"bbcb"}, {[] {
                         poke(0xFEC0, 0x08); // 12 bits: it ends 10 ms later, after the reset
                         machine_reset();
                     },
                     [] { EXPECT_EQ(peek(0xFEC0), 0x58); }});
}

TEST_F(Bbc, TheTubeKeepsTwentyFourBytesForTheHostAndTheParasiteLeavesItsBootRom) {
    const auto parasite_read = [](Offset at) { return cpunum_read_byte(1, at); };
    run("bbcb6502", {.frames = 20, .on_frame = [&](int frame) {
                         if (frame != 20) return;
                         const CpuScope scope(0);
                         // The boot ROM copied its first and last pages into RAM; the RAM between them is empty.
                         EXPECT_THAT((std::array{parasite_read(0xF000), parasite_read(0xF100), parasite_read(0xFE00)}),
                                     ElementsAre(0x78, 0x00, 0x00));                              // sei
                         for (int i = 0; i < 25; ++i) cpunum_write_byte(1, 0xFEF9, u8(0x40 + i)); // one too many
                         EXPECT_EQ(parasite_read(0xFEF8), 0x3F);                                  // full
                         EXPECT_EQ(peek(0xFEE0) & 0xC0, 0xC0);
                         Bytes bytes;
                         for (int i = 0; i < 24; ++i) bytes.push_back(u8(peek(0xFEE1)));
                         Bytes expected;
                         for (int i = 0; i < 24; ++i) expected.push_back(u8(0x40 + i));
                         EXPECT_EQ(bytes, expected);
                         EXPECT_EQ(peek(0xFEE0) & 0xC0, 0x40); // empty, with room
                     }});
}

TEST_F(Bbc, R3RaisesTheParasitesNmiOnceUntilItIsReadAndOnlyWithFlagM) {
    const auto nmis = [] { return cpunum_read_byte(1, 0x81); };
    probe({},
          {[] {},
           [] {
               poke(0xFEE0, 0x08); // M
               poke(0xFEE5, 0x11);
               poke(0xFEE5, 0x22); // over the first, with the NMI still held
           },
           [&] {
               EXPECT_EQ(nmis(), 1);
               EXPECT_EQ(cpunum_read_byte(1, 0xFEFD), 0x22);
           },
           [&] {
               EXPECT_EQ(nmis(), 1);
               poke(0xFEE5, 0x33);
           },
           [&] {
               EXPECT_EQ(nmis(), 2);
               EXPECT_EQ(cpunum_read_byte(1, 0xFEFD), 0x33);
               poke(0xFEE0, 0x00);
               poke(0xFEE5, 0x44);
           },
           [&] { EXPECT_EQ(nmis(), 2); }},
          2, &record("bbcb6502"));
}

TEST_F(Bbc, TheBPlusShowsItsShadowScreenToTheOsVduDriverOnly) {
    const auto ram = [](Offset at) { return memory_region(REGION_CPU1)[at]; };
    probe({"bbcbp"},
          {[&] {
               poke(0xFE34, 0x80); // shadow on
               // The OS runs between 0xC000 and 0xDFFF: its writes reach the shadow screen.
               ASSERT_GE(cpunum_get_reg(0, M6502_PC), 0xC000u);
               poke(0x3000, 0x77);
               EXPECT_THAT((std::array{ram(0x3000), ram(0xB000), u8(peek(0x3000))}), ElementsAre(0x00, 0x77, 0x77));
               // Code of its own at 0x2000: LDA #$AA, STA $3000, and a loop.
               poke(0x2000, {0xA9, 0xAA, 0x8D, 0x00, 0x30, 0x4C, 0x05, 0x20});
               cpunum_set_reg(0, M6502_PC, 0x2000);
           },
           [&] {
               EXPECT_THAT((std::array{ram(0x3000), ram(0xB000), u8(peek(0x3000))}), ElementsAre(0xAA, 0x77, 0xAA));
           }});
}

TEST_F(Bbc, AKeyboardLinkThatIsOnReadsAsAKeyThatIsUp) {
    probe({"bbcb"}, {[] {
              // The OS's own reads are between frames: here the keyboard answers for column 9, row 0.
              poke(0xFE43, 0x7F);
              poke(0xFE40, 0x03);
              poke(0xFE41, 0x09);
              EXPECT_EQ(peek(0xFE41), 0x09);
              poke(0xFE41, 0x49); // "RETURN", row 4, is up too
              EXPECT_EQ(peek(0xFE41), 0x49);
              poke(0xFE40, 0x0B);
          }});
}

TEST_F(BbcDisc, TheWd1770RaisesNoNmiWhileItsControlBit4IsSet) {
    probe({"bbcb1770", "-flop", "./disc.ssd"},
          {[] {}, [] {}, [] {}, [] {}, [] { ASSERT_EQ(peek(DISC_DONE), 4); },
           [] {
               poke(0xFE80, 0x39);
               poke(0xFE84, 0x00); // restore
           },
           [] {
               EXPECT_EQ(peek(DISC_DONE), 4);
               poke(0xFE80, 0x29); // no NMI for the request that is already up
           },
           [] {
               EXPECT_EQ(peek(DISC_DONE), 4);
               poke(0xFE84, 0x00);
           },
           [] { EXPECT_EQ(peek(DISC_DONE), 5); }},
          4);
}

TEST_F(Bbc, APictureThatHasNotChangedIsKeptAndAWriteToTheScreenShowsAtOnce) {
    // Mode 2's bars stand from frame 20 or so; the first cell is black.
    std::vector<u32> seen;
    probe({"bbcb"}, {[] {}, [] {}, [] {}, [] {}, [] {}, [] {}, [] {}, [] {}, [] {}, [] {}, [] {}, [] {},
                     [&] {
                         seen.push_back(pixel(LEFT, TOP));
                         poke(0x1000, 0xFF); // not on the screen
                     },
                     [&] {
                         seen.push_back(pixel(LEFT, TOP));
                         poke(0x3000, 0xFF); // the first cell's first line: logical colour 15, white
                     },
                     [&] {
                         seen.push_back(pixel(LEFT, TOP));
                         seen.push_back(pixel(LEFT, TOP + 1));
                     }});
    EXPECT_THAT(seen, ElementsAre(BLACK, BLACK, WHITE, BLACK));
}

} // namespace
