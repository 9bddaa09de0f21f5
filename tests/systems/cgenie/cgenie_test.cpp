// The Colour Genie with a firmware of our own: text, programmable characters, the cursor and graphics on both
// displays, a keyboard row, the sound chip's tone, a cassette loaded into memory, and the virtual tape recorded and
// played back.
#include "core/machine.h"
#include "files/file.h"
#include "files/zip.h"
#include "support/gfx_elements.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"
#include "support/zip_directory.h"
#include "systems/cgenie/cgenie.h"
#include "video/gfx.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr u32 BLACK = 0x000000, TV_BACKGROUND = 0x0F0F0F;

/// The tape that the firmware records, as the recorder should store it.
const Bytes TAPE = {0x66, 0x55, 'C',  'G',  'T',  'E',  'S',  'T',  0x3C, 4,
                    0x00, 0x75, 0x12, 0x34, 0x56, 0x78, 0x15, 0x78, 0x00, 0x75};

class ColourGenie : public testing::Test {
protected:
    void SetUp() override {
        const Bytes firmware = read_guest("cgenie_firmware");
        if (firmware.empty()) GTEST_SKIP() << skip_reason();
        write_file("bios/cgenie/cgenie.rom", firmware);
        write_file("bios/cgenie/cgdos.rom", Bytes(0x2000, 0xD0));
        Bytes font(0x800);
        font[0x41 * 8] = 0x80; // an A's top left dot
        font[127 * 8] = 0xFF;  // the cursor's top line
        write_file("bios/cgenie/cgenie1.fnt", font);
    }

    static RunResult run(std::vector<std::string> extra = {}, std::vector<KeyPress> presses = {}, int frames = 30,
                         std::vector<Peek> peeks = {}, std::function<void(int)> on_frame = {}) {
        std::vector<std::string> arguments = {"cgenie", "-noautoframeskip", "-nothrottle"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return run_program({.arguments = arguments,
                            .frames = frames,
                            .presses = std::move(presses),
                            .peeks = std::move(peeks),
                            .on_frame = std::move(on_frame),
                            .capture_output = true});
    }

    ScratchFolder folder;
};

TEST_F(ColourGenie, ShowsTextAProgrammableCharacterAndTheCursorOnATelevisionAndPlaysTheTone) {
    const RunResult result = run();
    const Picture& screen = result.picture;
    ASSERT_EQ(screen.width, 384);
    ASSERT_EQ(screen.height, 256);
    // The A in colour 5 and its copy a dot to the right; the box in colour 2; the cursor in colour 1 on line 7.
    EXPECT_THAT((std::array{screen.at(0, 0), screen.at(1, 0), screen.at(2, 0), screen.at(0, 1)}),
                ElementsAre(0x50C050, 0x60D060, TV_BACKGROUND, TV_BACKGROUND));
    EXPECT_THAT((std::array{screen.at(8, 0), screen.at(9, 0), screen.at(16, 0), screen.at(8, 1), screen.at(9, 1)}),
                ElementsAre(0xC85050, 0xD86060, 0xD86060, 0xC85050, 0xD86060));
    // The cursor's copy; at x 16 the box's copy lies over it.
    EXPECT_THAT((std::array{screen.at(16, 7), screen.at(17, 7), screen.at(24, 7), screen.at(25, 7), screen.at(17, 6)}),
                ElementsAre(0xD86060, 0x60C0C0, 0x60C0C0, TV_BACKGROUND, TV_BACKGROUND));

    const Track sound = Track::from_interleaved(result.sound.samples, result.sound.rate, result.sound.channels);
    EXPECT_NEAR(sound.part(0.1).pitch(), 2'000'000.0 / 16 / 284, 2);
}

TEST_F(ColourGenie, ShowsTextAndGraphicsOnAMonitorAndReadsAKeyRow) {
    // F5 chooses the monitor; A and G are in row 0, and G selects graphics.
    Picture screen;
    const RunResult result =
        run({}, {{2, KEYCODE_F5, 2}, {12, KEYCODE_A, 30}, {12, KEYCODE_G, 30}}, 20, {{0, 0x7000, 1}}, [&](int frame) {
            if (frame == 10) screen = headless_picture();
        });
    EXPECT_THAT((std::array{screen.at(0, 0), screen.at(1, 0), screen.at(8, 0), screen.at(15, 0), screen.at(8, 1),
                            screen.at(9, 1), screen.at(16, 7), screen.at(23, 7), screen.at(16, 6)}),
                ElementsAre(0x00E000, BLACK, 0xF00000, 0xF00000, 0xF00000, BLACK, 0x00C0C0, 0x00C0C0, BLACK));

    ASSERT_EQ(result.memory.size(), 1u);
    EXPECT_EQ(result.memory[0][0], 0x82);
    // Bytes 0x41, 0x80 and 0x20: two-bit pixels two dots wide, the same on all eight lines.
    const Picture& dots = result.picture;
    EXPECT_THAT((std::array{dots.at(0, 0), dots.at(1, 7), dots.at(2, 0), dots.at(6, 3), dots.at(8, 0), dots.at(10, 0),
                            dots.at(18, 0), dots.at(20, 0)}),
                ElementsAre(0x0000C0, 0x0000C0, BLACK, 0x0000C0, 0xA88000, BLACK, 0xA88000, BLACK));
}

/// Sets CRT controller registers from outside, as the firmware would through ports 0xFA and 0xFB.
void set_registers(std::initializer_list<std::pair<u8, u8>> values) {
    for (const auto& [index, value] : values) {
        cgenie::cgenie_index_w(0, index);
        cgenie::cgenie_register_w(0, value);
    }
}

constexpr u32 CYAN = 0x00C0C0; // colour 1 on the monitor, in which the firmware's spaces and cursor are

TEST_F(ColourGenie, ACursorTallerThanItsRowRunsOnOnlyBelowTheWindow) {
    // Rows of four lines and a cursor of lines 2 to 9, all of its character lit. In the first row what runs past the
    // cell lies under the rows below, which cover it; in the last row it runs on below the window, which ends at
    // line 100.
    Bytes font(0x800);
    std::fill_n(font.begin() + 127 * 8, 8, 0xFF);
    write_file("bios/cgenie/cgenie1.fnt", font);
    // The cursor is moved from the first row to the last one (24) once the first picture is taken.
    Picture first_row;
    const RunResult result = run({}, {{2, KEYCODE_F5, 2}}, 18, {}, [&](int frame) {
        if (frame == 8) set_registers({{9, 3}, {10, 0x62}, {11, 9}, {14, 0}, {15, 2}});
        if (frame == 12) {
            first_row = headless_picture();
            set_registers({{14, (24 * 40 + 2) >> 8}, {15, (24 * 40 + 2) & 0xFF}});
        }
    });
    for (const auto& [screen, top] : {std::pair{first_row, 0}, std::pair{result.picture, 96}}) {
        SCOPED_TRACE(top);
        ASSERT_EQ(screen.height, 256);
        EXPECT_EQ(screen.at(16, top + 1), BLACK);
        EXPECT_EQ(screen.at(16, top + 2), CYAN);
        EXPECT_EQ(screen.at(23, top + 3), CYAN);
        for (int y = top + 4; y <= top + 9; ++y) EXPECT_EQ(screen.at(16, y), top == 0 ? BLACK : CYAN) << y;
        EXPECT_EQ(screen.at(16, top + 10), BLACK);
    }
}

TEST_F(ColourGenie, AWindowLongerThanTheMemoryShowsTheCursorEachTimeItPassesIt) {
    // 255 rows of one line and 128 cells: row 128 begins 16,384 cells on, where row 0's memory comes round again.
    const RunResult result = run({}, {{2, KEYCODE_F5, 2}}, 14, {}, [](int frame) {
        if (frame == 8) set_registers({{1, 128}, {6, 255}, {9, 0}, {10, 0x60}, {11, 0}});
    });
    const Picture& screen = result.picture;
    ASSERT_EQ(screen.height, 256);
    EXPECT_THAT(
        (std::array{screen.at(16, 0), screen.at(16, 128), screen.at(16, 1), screen.at(16, 129), screen.at(8, 128)}),
        ElementsAre(CYAN, CYAN, BLACK, BLACK, 0xF00000)); // the box, left of the cursor, comes round too
}

TEST_F(ColourGenie, ACellLeftOfTheScreenLeavesNoCopyOnItsFirstColumn) {
    // Two cells to the left: the box, whose right column is lit, ends a dot left of the screen; its copy, a dot to
    // the right of it, would fall on column 0, but what the screen does not show of a cell has no copy.
    const RunResult result = run({}, {}, 14, {}, [](int frame) {
        if (frame == 8) set_registers({{2, 0x24}});
    });
    const Picture& screen = result.picture;
    ASSERT_EQ(screen.width, 384);
    EXPECT_THAT((std::array{screen.at(0, 0), screen.at(0, 3)}), ElementsAre(TV_BACKGROUND, TV_BACKGROUND));
    EXPECT_EQ(screen.at(0, 7), 0x50B0B0); // the cursor, now in the first cell shown
}

TEST_F(ColourGenie, DecodesItsCharactersAndGraphicsBytesForTheGraphicsViewer) {
    const auto rows = [](const GfxSet& set, u32 element) { return element_rows(set, element, 2); };
    bool looked = false;
    run({}, {}, 12, {}, [&](int frame) {
        if (frame != 10) return;
        looked = true;
        ASSERT_NE(Machine->gfx_sets[0], nullptr);
        ASSERT_NE(Machine->gfx_sets[1], nullptr);
        GfxSet& characters = *Machine->gfx_sets[0];
        if (characters.prepare) characters.prepare(characters);
        ASSERT_EQ(characters.element_count, 384u);
        EXPECT_EQ(characters.color_code_count, 48u);
        // The A's top left dot from the ROM; the box, programmable character 0, from font RAM; character 1 as the
        // reset leaves it.
        EXPECT_EQ(rows(characters, 0x41)[0], 0x4000u);
        EXPECT_THAT(rows(characters, 256), ElementsAre(0x5555, 0x4001, 0x4001, 0x4001, 0x4001, 0x4001, 0x4001, 0x5555));
        EXPECT_THAT(rows(characters, 257), testing::Each(0x5555u));
        // Colour 2 of text: its background and its pen.
        EXPECT_THAT((std::array{characters.colortable[4], characters.colortable[5]}),
                    ElementsAre(Machine->pens[0], Machine->pens[3]));

        const GfxSet& graphics = *Machine->gfx_sets[1];
        ASSERT_EQ(graphics.element_count, 256u);
        // Byte 0x4E: pixels 1, 0, 3 and 2, each two dots wide, on all eight lines.
        EXPECT_THAT(rows(graphics, 0x4E), testing::Each(0b0101'0000'1111'1010u));
        EXPECT_THAT((std::array{graphics.colortable[0], graphics.colortable[1], graphics.colortable[2],
                                graphics.colortable[3]}),
                    ElementsAre(Machine->pens[0], Machine->pens[9], Machine->pens[7], Machine->pens[6]));
    });
    EXPECT_TRUE(looked);
}

TEST_F(ColourGenie, EachHostKeyPressesOneKeyOfRowZero) {
    const struct {
        ControlCode key;
        u8 row;
    } cases[] = {{KEYCODE_BACKSLASH, 0x01}, {KEYCODE_QUOTE, 0x00}, {KEYCODE_A, 0x02}}; // the quote key is ';'
    for (const auto& [key, row] : cases) {
        SCOPED_TRACE(key);
        const RunResult result = run({}, {{5, key, 30}}, 10, {{0, 0x7000, 1}});
        ASSERT_EQ(result.memory.size(), 1u);
        EXPECT_EQ(result.memory[0][0], row);
    }
}

TEST_F(ColourGenie, ADiskWhoseDirectoryIsFoundGivesTheLastMatchingFormatToItsDriveTable) {
    // 40 tracks of 20 sectors on two sides, with its directory at sector 0x14 x 4 x 5 + 0x14: the formats of rows 1
    // and 5 of the table, which differ only in their eighth byte.
    Bytes disk(40 * 20 * 256, 0xE5);
    const Bytes start = {0x00, 0xFE, 0x14};
    std::copy(start.begin(), start.end(), disk.begin() + 0x14 * 256);
    const std::string_view entry = "DIR     SYS";
    std::copy(entry.begin(), entry.end(), disk.begin() + (0x14 * 4 * 5 + 0x14) * 256 + 16 * 32 + 5);
    write_file("a.dsk", disk);
    write_file("b.dsk", Bytes(40 * 20 * 256, 0xE5)); // no directory: the table stays as it was
    const RunResult result = run({"-flop", "./a.dsk", "-flop", "./b.dsk"}, {}, 5, {{0, 0x5A71, 20}});
    ASSERT_EQ(result.memory.size(), 1u) << result.output << result.errors;
    EXPECT_THAT(Bytes(result.memory[0].begin(), result.memory[0].begin() + 10),
                ElementsAre(0x14, 0x28, 0x07, 0x28, 0x14, 0x04, 0x00, 0x44, 0x05, 0x04));
    EXPECT_THAT(Bytes(result.memory[0].begin() + 10, result.memory[0].end()), testing::Each(0x00));
}

Bytes boot_tape() {
    const std::string_view header = "Colour Genie - Virtual Tape File, made for a test\x1A";
    Bytes tape(header.begin(), header.end());
    tape.push_back(0);
    for (const Bytes& part : {
             Bytes{0x66, 0x55, 'B', 'O', 'O', 'T', ' ', ' '},
             Bytes{0x3C, 3, 0x00, 0x75, 0xAB, 0xCD, 0xEF, 0x00},                   // with its check byte
             Bytes{0x01, 9, 0x00, 0x76, 0x3E, 0x5A, 0x32, 0x00, 0x71, 0x18, 0xFE}, // ld a,0x5A; ld (0x7100),a; jr $
             Bytes{0x78, 0x00, 0x76, 0x78, 0x00, 0x00},                            // the first entry counts
         })
        tape.insert(tape.end(), part.begin(), part.end());
    return tape;
}

TEST_F(ColourGenie, LoadsACassetteOnceBasicIsReadyAndStartsIt) {
    write_file("boot.cas", boot_tape());
    const RunResult result = run({"-cassette", "./boot.cas", "-log", "log"}, {}, 10, {{0, 0x7100, 1}, {0, 0x7500, 3}});
    const Bytes log = read_file("log");
    EXPECT_THAT(std::string(log.begin(), log.end()),
                HasSubstr("\nColour Genie - Virtual Tape File, made for a test\n"));
    ASSERT_EQ(result.memory.size(), 2u) << result.output << result.errors;
    EXPECT_EQ(result.memory[0][0], 0x5A);
    EXPECT_THAT(result.memory[1], ElementsAre(0xAB, 0xCD, 0xEF));

    // An entry of 0 is taken as none yet: the next entry block gives the address. A last byte lets the parse, which
    // stops with three bytes left, reach that block.
    Bytes late_entry = boot_tape();
    late_entry.resize(late_entry.size() - 6);
    for (const u8 value : {0x78, 0x00, 0x00, 0x78, 0x00, 0x76, 0x00}) late_entry.push_back(value);
    write_file("late.cas", late_entry);
    const RunResult late = run({"-cassette", "./late.cas"}, {}, 10, {{0, 0x7100, 1}});
    ASSERT_EQ(late.memory.size(), 1u) << late.output << late.errors;
    EXPECT_EQ(late.memory[0][0], 0x5A);

    // A tape that ends with its entry block straight after a data block, as tapes are saved: the loader's count of
    // the bytes left, which leaves out each data block's check byte, still has the entry block to read.
    write_file("plain.cas", Bytes{0x66, 0x55, 'P',  'L',  'A',  'I',  'N',  ' ',  0x3C, 7,    0x00, 0x76,
                                  0x3E, 0x5A, 0x32, 0x00, 0x71, 0x18, 0xFE, 0x00, 0x78, 0x00, 0x76});
    const RunResult plain = run({"-cassette", "./plain.cas"}, {}, 10, {{0, 0x7100, 1}});
    ASSERT_EQ(plain.memory.size(), 1u) << plain.output << plain.errors;
    EXPECT_EQ(plain.memory[0][0], 0x5A);
}

TEST_F(ColourGenie, RefusesTapesThatHoldNoWholeProgram) {
    const Bytes good = boot_tape();
    const struct {
        const char* what;
        Bytes file;
        const char* message;
    } cases[] = {
        {"empty", {}, "empty"},
        {"no program", Bytes(good.begin(), good.begin() + 40), "no machine-code program"},
        {"cut", Bytes(good.begin(), good.end() - 12), "ends inside a block"},
        {"oversized",
         [&] {
             Bytes big = good;
             big.resize(65537);
             return big;
         }(),
         "at most"},
    };
    for (const auto& [what, file, message] : cases) {
        SCOPED_TRACE(what);
        write_file("bad.cas", file);
        const RunResult result = run({"-cassette", "./bad.cas"}, {}, 5);
        EXPECT_NE(result.exit_code, 0);
        EXPECT_THAT(result.output + result.errors, HasSubstr(message));
    }
}

TEST_F(ColourGenie, RecordsATapeIntoAFileAndPlaysItBack) {
    std::set<std::string> notes;
    const RunResult result = run({"-log", "log"}, {{5, KEYCODE_R, 4}, {40, KEYCODE_P, 4}}, 90,
                                 {{0, 0x7300, 1}, {0, 0x7400, u32(TAPE.size() + 1)}},
                                 [&](int) { notes.insert(cgenie::cgenie_state.frame_message); });
    EXPECT_EQ(read_file("software/cgenie/CGTEST.cas"), TAPE);
    ASSERT_EQ(result.memory.size(), 2u);
    EXPECT_EQ(result.memory[0][0], 2);
    Bytes played = TAPE;
    played.push_back(0); // past the end of the file
    EXPECT_EQ(result.memory[1], played);
    // The player's note counts each byte as it goes, after the 32 of its sync; the recorder logs each space it times.
    EXPECT_TRUE(std::ranges::any_of(notes, [](const std::string& note) {
        return note.starts_with("Tape load 'CGTEST.cas' $00") && note.ends_with(" bytes");
    })) << testing::PrintToString(notes);
    const Bytes log = read_file("log");
    EXPECT_TRUE(
        std::regex_search(std::string(log.begin(), log.end()), std::regex(R"(\n *\d+ +\d+ 2 bits [0-9A-F]{4}\n)")));
}

/// A played file's text header ends at the first 0 after its 33rd byte, whatever that byte is.
TEST_F(ColourGenie, PlaysAFileAfterItsTextHeader) {
    const std::string_view header = "Colour Genie - Virtual Tape File";
    Bytes file(header.begin(), header.end());
    // The 33rd byte, then a tape of other bytes and no 0 in the free text, and the 0 that ends it.
    const Bytes skipped = {0x00, 0x66, 0x55, 'S',  'K',  'I',  'P',  'P',  'E',  'D',
                           0x3C, 4,    0x01, 0x75, 0x11, 0x22, 0x33, 0x44, 0x15, 0x00};
    file.insert(file.end(), skipped.begin(), skipped.end());
    file.insert(file.end(), TAPE.begin(), TAPE.end());
    write_file("software/cgenie/CGTEST.cas", file);
    const RunResult result = run({}, {{5, KEYCODE_P, 4}}, 50, {{0, 0x7400, u32(TAPE.size() + 1)}});
    ASSERT_EQ(result.memory.size(), 1u);
    Bytes played = TAPE;
    played.push_back(0);
    EXPECT_EQ(result.memory[0], played);
}

// A played tape is read as the guest asks for it, so one from a folder plays at any length up to the general limit
// on any file, a byte past the cassette image's 65,536 too; one in an archive that is longer than that limit is
// refused with a note, where it would be inflated whole first.
TEST_F(ColourGenie, PlaysATapeOfAnyLengthUpToTheGeneralLimit) {
    Bytes longer = TAPE;
    longer.resize(65'537, 0x5A);
    write_file("software/cgenie/CGTEST.cas", longer);
    std::set<std::string> notes;
    const auto keep_note = [&](int) { notes.insert(cgenie::cgenie_state.frame_message); };
    const RunResult played = run({}, {{5, KEYCODE_P, 4}}, 50, {{0, 0x7400, u32(TAPE.size() + 1)}}, keep_note);
    ASSERT_EQ(played.memory.size(), 1u);
    Bytes expected = TAPE;
    expected.push_back(0x5A);
    EXPECT_EQ(played.memory[0], expected);
    EXPECT_FALSE(notes.contains("Tape 'CGTEST.cas' is longer than a tape's 1073741824 bytes"));

    std::filesystem::rename("software/cgenie/CGTEST.cas", "CGTEST.cas");
    ASSERT_EQ(shell("zip -q -X software/cgenie.zip CGTEST.cas").exit_code, 0);
    std::filesystem::remove("CGTEST.cas");
    declare_member_size("software/cgenie.zip", u32(LONGEST_WHOLE_FILE + 1));
    unzip_cache_clear();
    notes.clear();
    const RunResult refused = run({}, {{5, KEYCODE_P, 4}}, 50, {{0, 0x7400, u32(TAPE.size() + 1)}}, keep_note);
    EXPECT_TRUE(notes.contains("Tape 'CGTEST.cas' is longer than a tape's 1073741824 bytes"))
        << testing::PrintToString(notes);
    ASSERT_EQ(refused.memory.size(), 1u);
    EXPECT_EQ(refused.memory[0], Bytes(TAPE.size() + 1, 0));
}

TEST_F(ColourGenie, KeepsTapeNamesInsideTheSoftwareFolder) {
    write_file("software/BADNAM.cas", "kept");
    write_file("software/cgenie/BADNAM.cas", "kept");
    const auto rename = [](int frame) {
        if (frame != 3) return;
        const CpuScope scope(0);
        poke(0x7802, {'.', '.', '/', 'B', 'A', 'D'});
    };
    const RunResult result =
        run({}, {{5, KEYCODE_R, 4}, {40, KEYCODE_P, 4}}, 90, {{0, 0x7300, 1}, {0, 0x7400, 1}}, rename);
    ASSERT_EQ(result.memory.size(), 2u);
    EXPECT_EQ(result.memory[0][0], 1); // recorded, and waiting for a tape to play
    EXPECT_EQ(result.memory[1][0], 0x00);
    EXPECT_FALSE(file_exists("software/BAD.cas"));
    EXPECT_FALSE(file_exists("software/cgenie/BAD.cas"));
    EXPECT_EQ(read_text_file("software/BADNAM.cas"), "kept");
    EXPECT_EQ(read_text_file("software/cgenie/BADNAM.cas"), "kept");
}

} // namespace
