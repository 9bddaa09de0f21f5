// The Master System and the Game Gear, through the whole program: with a compiled cartridge, and worked from outside.
#include "base/spans.h"
#include "base/text.h"
#include "core/timer.h"
#include "media/image.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

using Bytes = std::vector<u8>;
using Steps = std::vector<std::function<void()>>;

constexpr Offset MEMORY_CONTROL = 0x3E, IO_CONTROL = 0x3F, V_COUNTER = 0x7E, VDP_DATA = 0xBE, VDP_CONTROL = 0xBF;
// The last byte of the first 8 KiB of a page. It lies clear of the jump at the start and of the
// signature at 0x7FF0, which replace the page number where they stand, and even an 8 KiB BIOS
// reaches it.
constexpr Offset MARK = 0x2000 - 1;
/// Of the picture inside its border, of which the host cuts 4 columns to begin at a multiple of 8.
constexpr int LEFT = 13 - 4, NTSC_TOP = 27, PAL_TOP = 54;

/// Whether each of red, green and blue is lit.
enum Color : u32 { BLACK = 0, BLUE = 0x000080, GREEN = 0x008000, RED = 0x800000, WHITE = 0x808080 };
// Keeps the top bit of each channel, so a pixel of 0x00FF00 counts as GREEN, whatever the exact
// level.
Color color_of(u32 pixel) { return Color{pixel & WHITE}; }
Color at(int x, int y) { return color_of(pixel(LEFT + x, NTSC_TOP + y)); }

/// Each page is filled with its number plus `first`, but for a program that does nothing.
Bytes idle_rom(u32 size, u8 first = 0x10) {
    Bytes rom(size);
    // The sum is cut to a byte: with `first` at 0x10, page 5 holds 0x15 and page 255 holds 0x0F.
    for (u32 i = 0; i < size; ++i) rom[i] = first + i / 16_KiB;
    copy_bytes(rom, Bytes{0x18, 0xFE}); // jr $
    // An image that ends before 0x7FF0, such as an 8 KiB BIOS or a 16 KiB cartridge, has no place
    // for the signature. The offset then lies past its end, which `subspan` does not allow.
    copy_bytes(slice(rom, 0x7FF0), as_bytes("TMR SEGA"));
    return rom;
}

// Tells which page stands in each of the three windows of 16 KiB. With the default fill, 0x14 in
// the first means page 4.
std::array<int, 3> pages() { return {peek(MARK), peek(0x4000 + MARK), peek(0x8000 + MARK)}; }

// The control port takes bytes in pairs, the value first: register 1 with 0x40 is sent as 0x40,
// 0x81.
void set_register(u8 number, u8 value) { port_out(VDP_CONTROL, {value, u8(0x80 | number)}); }

// Address 0x3F00 is sent as 0x00, 0x7F. The upper two bits of the second byte are the command, so
// addresses must stay below 0x4000. The data port then steps the address by itself.
void write_vram(u16 address, const Bytes& bytes) {
    port_out(VDP_CONTROL, {low_byte(address), u8(0x40 | high_byte(address))});
    port_out(VDP_DATA, bytes);
}

/// Colour 1 is green in tiles and red in sprites, 2 is white in sprites, and the backdrop is blue. Pattern 1 has
/// colour 1 in its top left quarter; pattern 2 is all colour 2.
void prepare_picture() {
    // Command 0xC0 selects the palette, with two bits each for red, green and blue from the lowest
    // up: 0x0C is green, 0x30 blue, 0x03 red and 0x3F white. The second palette begins at 16, and
    // its first colour is the backdrop.
    port_out(VDP_CONTROL, {0, 0xC0});
    port_out(VDP_DATA, {0x00, 0x0C});
    port_out(VDP_CONTROL, {16, 0xC0});
    port_out(VDP_DATA, {0x30, 0x03, 0x3F});
    // A pattern takes 32 bytes, four to a row with one for each bit of the colour number. 0xF0 in
    // the first gives the left four pixels colour 1; 0xFF in the second, below, gives the whole
    // row colour 2.
    for (int row = 0; row < 4; ++row) write_vram(32 + 4 * row, {0xF0});
    for (int row = 0; row < 8; ++row) write_vram(64 + 4 * row, {0x00, 0xFF});
    // A vertical position of 0xD0 ends the sprite list, so no sprites show until `place` puts some
    // there.
    write_vram(0x3F00, {0xD0});
    // Puts the sprite table at 0x3F00, where `place` writes it.
    set_register(5, 0x7E);
    set_register(1, 0x40);
}

struct Sprite {
    u8 x, y, pattern;
};

// Vertical positions stand from 0x3F00, pairs of column and pattern from 0x3F80: sprite 1 uses
// 0x3F01 and 0x3F82. A sprite appears one line below its stored position, hence y - 1. The 0xD0
// after it ends the list until the next sprite overwrites it, so sprites of a longer list before
// are cut off; a y of 209 would itself become 0xD0.
void place(const std::vector<Sprite>& sprites) {
    for (u16 number = 0; const auto [x, y, pattern] : sprites) {
        write_vram(0x3F00 + number, {u8(y - 1), 0xD0});
        write_vram(0x3F80 + 2 * number++, {x, pattern});
    }
    // Reading the status clears its flags, so a collision seen later belongs to the new sprites.
    port_in(VDP_CONTROL);
}

// Runs the machine with the bytes in `cartridge`, which a test may replace before `play`. BIOS
// pages are numbered from 0xB0 and cartridge pages from 0x10, so a mark tells which of the two is
// in view. The folder lasts for the whole test, so a second `play` finds the battery file of the
// first.
class MasterSystem : public testing::Test {
protected:
    MasterSystem() {
        write_file("bios/smsu13/bios13.rom", idle_rom(8_KiB, 0xB0));
        write_file("bios/smsuam/akbios.rom", idle_rom(128_KiB, 0xB0));
        write_file("bios/smsj21/jbios21.rom", idle_rom(8_KiB, 0xB0));
        write_file("bios/gamg/majbios.rom", idle_rom(1_KiB, 0xB0));
    }

    RunResult play(const char* system, const Steps& steps, int frames_per_step = 2) {
        write_file("game.sms", cartridge);
        return probe({system, "-cart", "./game.sms"}, steps, frames_per_step);
    }

    ScratchFolder folder;
    // Six pages, marked 0x10 to 0x15.
    Bytes cartridge = idle_rom(96_KiB);
};

TEST_F(MasterSystem, PlaysACompiledCartridge) {
    if (read_guest("sms_scene").empty()) GTEST_SKIP() << skip_reason();
    const struct {
        std::string system;
        // Where the picture's corner lies on the screen. The Game Gear shows the middle 160 x 144
        // of 256 x 192, so its corner is 48 columns and 24 lines outside, and it has no border to
        // check.
        int left, top, frame_rate;
    } models[] = {{"sms", LEFT, NTSC_TOP, 60}, {"smspal", LEFT, PAL_TOP, 50}, {"gamegear", -48, -24, 60}};
    for (const auto& model : models) {
        SCOPED_TRACE(model.system);
        std::vector<int> counts;
        const auto count_frames = [&](int frame) {
            if (frame % 60 == 0) counts.push_back(peek(0xC800));
        };
        const RunResult run = run_program({.arguments = {model.system, "-cart", guest_path("sms_scene")},
                                           .frames = 120,
                                           .presses = {{40, KEYCODE_RIGHT, 16}, {70, KEYCODE_UP, 8}},
                                           .on_frame = count_frames});
        const auto at = [&](int x, int y) { return color_of(run.picture.at(model.left + x, model.top + y)); };
        EXPECT_THAT((std::array{at(63, 98), at(64, 98)}), ElementsAre(GREEN, WHITE));
        EXPECT_THAT((std::array{at(67, 100), at(68, 100)}), ElementsAre(GREEN, WHITE)); // below the split
        // Held for 16 frames to the right and 8 up, the ball moves a pixel a frame: 128 + 16 = 144
        // and 67 - 8 = 59.
        EXPECT_EQ(at(144, 59), RED); // the ball's left edge, which began at (128, 67)
        EXPECT_NE(at(143, 59), RED);
        if (model.left > 0) {
            EXPECT_THAT((std::array{at(-1, 0), at(256, 0), at(0, -model.top), at(0, 192)}), testing::Each(BLUE));
        }
        EXPECT_EQ(counts[1] - counts[0], 60);
        const Track sound = Track::from_interleaved(run.sound.samples, run.sound.rate, run.sound.channels);
        // 120 frames last 2 seconds at 60 Hz and 2.4 at 50 Hz. The tolerance is well below the
        // difference, so the wrong rate would fail.
        EXPECT_NEAR(double(sound.samples.size()) / sound.sample_rate, 120.0 / model.frame_rate, 0.15);
        EXPECT_NEAR(sound.part(1).pitch(), 512, 2);
    }
}

// ---- Memory.

TEST_F(MasterSystem, PagesTheCartridgeOnEveryMachineWithoutABios) {
    for (const char* system : {"sms", "smspal", "gamegear", "gamegj"}) {
        SCOPED_TRACE(system);
        play(system, {[] {
                 // Fills the registers of the three windows. The number wraps at the cartridge's
                 // six pages, so 11 shows page 5.
                 poke(0xFFFD, {4, 3, 6 + 5});
                 EXPECT_THAT(pages(), ElementsAre(0x14, 0x13, 0x15));
                 // The first kilobyte stays on page 0 although the first window now has page 4.
                 EXPECT_EQ(peek(0x03FF), 0x10);
                 EXPECT_EQ(peek(0xDFFE), 3);
                 // A write to 0x8000 pages the third window too: 2 brings up 0x10 + 2.
                 poke(0x8000, 2);
                 EXPECT_EQ(peek(0x8000), 0x12);
                 poke(0xE123, 0x77);
                 // The RAM below the register changes, but 0xFFFE still reads 3: writing through
                 // the lower address does not reach the register.
                 poke(0xDFFE, 0x77);
                 EXPECT_THAT((std::array{peek(0xC123), peek(0xFFFE)}), ElementsAre(0x77, 3));
             }});
    }
}

TEST_F(MasterSystem, KeepsCartridgeRamThroughARunThatLeavesItAlone) {
    play("sms", {[] {
             poke(0xFFFC, 0x08);
             poke(0x8000, 0x41);
             // Bit 3 puts the cartridge's RAM over the third window, and bit 2 chooses its second
             // 16 KiB. The 0x41 in the first half must survive this write.
             poke(0xFFFC, 0x0C);
             poke(0x8000, 0x42);
             // The register takes the page while the RAM covers it, and page 3 shows once the RAM
             // is turned off.
             poke(0xFFFF, 3);
             EXPECT_EQ(peek(0x8000), 0x42);
             poke(0xFFFC, 0x00);
             EXPECT_EQ(peek(0x8000), 0x13);
         }});
    play("sms", {[] {}});
    play("sms", {[] {
             poke(0xFFFC, 0x08);
             EXPECT_EQ(peek(0x8000), 0x41);
         }});
    // The second half begins 16 KiB into the file, so the run in between that wrote nothing has
    // not lost it.
    EXPECT_EQ(read_file(".hoxel/nvram/sms.nv").at(16_KiB), 0x42);
}

TEST_F(MasterSystem, ChoosesBetweenTheBiosAndTheSlots) {
    play("smsu13", {[] {
             EXPECT_THAT(pages(), ElementsAre(0xB0, 0, 0));
             // A clear bit turns a source on: bit 6 in 0xA8 the cartridge, bit 5 in 0xC8 a slot
             // with nothing in it, and bit 3 in 0xE3 the BIOS.
             port_out(MEMORY_CONTROL, {0xA8});
             EXPECT_THAT(pages(), ElementsAre(0x10, 0x11, 0));
             port_out(MEMORY_CONTROL, {0xC8});
             poke(0xFFFF, 2);
             EXPECT_THAT(pages(), ElementsAre(0, 0, 0));
             port_out(MEMORY_CONTROL, {0xE3});
             EXPECT_THAT(pages(), ElementsAre(0xB0, 0, 0));
         }});
    play("sms", {[] { // the cartridge's slot off, and no other to take its place: nothing is paged
             port_out(MEMORY_CONTROL, {0x48});
             poke(0xFFFF, 5);
             EXPECT_THAT(pages(), ElementsAre(0x10, 0x11, 0));
         }});
    play("gamg", {[] {
             // This BIOS is 1 KiB long and covers just that much; the cartridge shows from 0x400
             // on.
             EXPECT_THAT((std::array{peek(0x3FF), peek(0x400)}), ElementsAre(0xB0, 0x10));
             port_out(MEMORY_CONTROL, {0xA8});
             EXPECT_EQ(peek(0x3FF), 0x10);
         }});
    probe({"smsuam"}, {[] {
              // Without a cartridge the BIOS is paged by the same registers. Its 128 KiB make
              // eight pages, of which 7 is the last.
              poke(0xFFFF, 7);
              EXPECT_THAT(pages(), ElementsAre(0xB0, 0xB1, 0xB7));
          }});
}

TEST_F(MasterSystem, TakesALargerCartridgeDuringARun) {
    Bytes larger = idle_rom(512_KiB, 0x40);
    larger.insert(larger.begin(), 512, 0xEE); // a copier's header
    write_file("larger.sms", larger);
    play("sms", {[] { image_load(cartridge_slot(), "./larger.sms"); },
                 [] {
                     // 512 KiB are 32 pages, so 31 is the last: 0x40 + 31 = 0x5F. Were the header
                     // not skipped, the marks would be off by 512 bytes.
                     poke(0xFFFF, 31);
                     EXPECT_THAT(pages(), ElementsAre(0x40, 0x41, 0x5F));
                 }});
}

// A file longer than a copier's header and all the pages that a register names is read only as far as those, and its
// own length, not that of what is read, tells of the header.
TEST_F(MasterSystem, ReadsALongerCartridgeAsFarAsItsPages) {
    const Bytes pages_all = idle_rom(4_MiB);
    // Behind a copier's header, with a byte more; and without one, with a kilobyte more, which would make a header of
    // the first 512 bytes by the length of what is read.
    for (const auto& [header, more] : {std::pair{512, 1}, {0, 1024}}) {
        cartridge = Bytes(header, 0xEE);
        cartridge.insert(cartridge.end(), pages_all.begin(), pages_all.end());
        // Beyond the 4 MiB of pages lie 512 + 1 = 513 bytes in the first case and 1,024 in the
        // second. Cut to 4 MiB + 512 bytes, the second would look as if it had a header.
        cartridge.resize(cartridge.size() + more, 0x77);
        for (const char* system : {"sms", "gamegear"}) {
            SCOPED_TRACE(strprintf("%s, header of %d", system, header));
            play(system, {[] {
                     // The first byte of the program, not 0xEE from the header, nor a byte from
                     // 512 further on.
                     EXPECT_EQ(peek(0), 0x18);
                     poke(0xFFFD, {0, 1, 255});
                     EXPECT_THAT(pages(), ElementsAre(0x10, 0x11, u8(0x10 + 255)));
                     EXPECT_EQ(peek(0xBFFF), u8(0x10 + 255));
                 }});
        }
    }
}

TEST_F(MasterSystem, OnlyABiosInsistsOnTheSignature) {
    cartridge = idle_rom(16_KiB);
    play("sms", {[] {}});
    // Loads the game.sms that `play` has just written. It is started directly because the run is
    // expected to fail.
    const RunResult run = run_program({.arguments = {"smsu13", "-cart", "./game.sms"}, .capture_output = true});
    EXPECT_NE(run.exit_code, 0);
    EXPECT_THAT(run.output + run.errors, HasSubstr("Invalid Image"));
}

// ---- Ports.

TEST_F(MasterSystem, TellsItsModelThroughItsPorts) {
    const struct {
        const char* system;
        Offset written_port;
        u8 value;
        Offset port;
        int expected;
    } cases[] = {
        {"sms", IO_CONTROL, 0xF5, 0xDD, 0xFF},    {"sms", IO_CONTROL, 0x75, 0xDD, 0x7F},
        {"smsj21", IO_CONTROL, 0xF5, 0xDD, 0x3F}, {"smsj21", 0xF2, 0xFE, 0xF2, 0x00},
        {"sms", 0xF2, 0x01, 0xF2, 0xEF},          {"sms", MEMORY_CONTROL, 0xAC, 0xDC, 0xFF},
        {"gamegear", 0x00, 0x00, 0x00, 0xC0},     {"gamegj", 0x00, 0x00, 0x00, 0x80},
        {"gamegear", 0x01, 0x5A, 0x01, 0x5A},     {"gamegear", 0x00, 0x00, 0xDC, 0xEF},
        {"gamegear", 0x00, 0x00, 0xDE, 0xFF},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(&test - cases);
        // The key is held before the ports are read, which pulls bit 4 of the pad's port low:
        // 0xEF. On the \"sms\" port 0xF2 reads the same, so there is no FM chip there, and 0xFF
        // after 0xAC shows the pad's port turned off.
        play(test.system, {[] { headless_key(KEYCODE_LCONTROL); },
                           [&] {
                               port_out(test.written_port, {test.value});
                               EXPECT_EQ(port_in(test.port), test.expected);
                           }});
    }
}

TEST_F(MasterSystem, OnlyTheJapaneseMachineHasFmSound) {
    const auto play_note = [] {
        // Volume, then the low part of the pitch, then the register whose bit 4 starts the note,
        // so that it sounds with the settings already in place.
        for (const auto& [number, value] : {std::pair<u8, u8>{0x30, 0x40}, {0x10, 0xAC}, {0x20, 0x16}}) {
            port_out(0xF0, {number});
            port_out(0xF1, {value});
        }
    };
    const auto level_on = [&](const char* system) {
        // The empty second step gives the note 20 more frames to sound.
        const SoundRecording sound = play(system, {play_note, [] {}}, 20).sound;
        return Track::from_interleaved(sound.samples, sound.rate, sound.channels).part(0.5).level();
    };
    EXPECT_GT(level_on("smsj21"), 100);
    EXPECT_LT(level_on("smspal"), 1);
}

// ---- The video processor.

TEST_F(MasterSystem, ReadsVideoRamAheadAndWrapsItsAddress) {
    play("sms", {[] {
             // The second byte goes past the end of the 16 KiB and lands at address 0.
             write_vram(0x3FFF, {0x11, 0x22});
             port_out(VDP_CONTROL, {0x55}); // half a command, which reading the status forgets
             EXPECT_EQ(port_in(VDP_CONTROL) & 0x80, 0x80);
             EXPECT_EQ(port_in(VDP_CONTROL), 0);
             // Were the 0x55 still waiting, 0xFF would be taken as the second half of its command,
             // and the address would be wrong.
             port_out(VDP_CONTROL, {0xFF, 0x3F});
             EXPECT_THAT((std::array{port_in(VDP_DATA), port_in(VDP_DATA)}), ElementsAre(0x11, 0x22));
         }});
}

TEST_F(MasterSystem, StepsItsVerticalCounterBackOnceAFrame) {
    const struct {
        const char* system;
        u8 height_bits;
        double lines_per_second;
        int from, to;
    } cases[] = {{"sms", 0x10, 60 * 262, 0xDA, 0xD5},
                 {"smspal", 0x00, 50 * 313, 0xF2, 0xBA},
                 {"gamegear", 0x10, 60 * 262, 0xEA, 0xE5},
                 {"gamegear", 0x08, 60 * 262, 0x05, 0x00}};
    // Static, because the timer's callback captures nothing and so cannot reach a local; hence it
    // is emptied for each case.
    static std::vector<int> counts;
    for (const auto& test : cases) {
        counts.clear();
        const auto watch = [&] {
            set_register(0, 0x06);
            set_register(1, test.height_bits);
            const Timer timer = timer_alloc([](int) {
                const CpuScope scope(0);
                counts.push_back(port_in(V_COUNTER));
            });
            // Begins half a line in and then fires once a line, so each reading falls in the
            // middle of a line, away from the change.
            timer_adjust(timer, 0.5 / test.lines_per_second, 0, 1 / test.lines_per_second);
        };
        play(test.system, {watch, [] {}});
        std::vector<std::pair<int, int>> jumps;
        // 0xFF to 0x00 is an ordinary step. The two frames between the steps must give two jumps,
        // so another number of frames would need another expectation.
        for (std::size_t i = 1; i < counts.size(); ++i)
            if (counts[i] != (counts[i - 1] + 1) % 256) jumps.emplace_back(counts[i - 1], counts[i]);
        EXPECT_THAT(jumps, ElementsAre(std::pair(test.from, test.to), std::pair(test.from, test.to))) << test.system;
    }
}

TEST_F(MasterSystem, FlipsAndScrollsTiles) {
    play("sms", {[] {
                     prepare_picture();
                     write_vram(0x3800, {1, 0x00, 1, 0x06, 1, 0x08}); // plain, flipped both ways, second palette
                     write_vram(0x3800 + 64 * 2, {1, 0x00});
                 },
                 [] {
                     EXPECT_THAT((std::array{at(3, 3), at(4, 3), at(11, 4), at(12, 4), at(16, 0), at(20, 0)}),
                                 ElementsAre(GREEN, BLACK, BLACK, GREEN, RED, BLUE));
                     set_register(0, 0x40);
                     set_register(8, 3);
                     set_register(9, 223);
                 },
                 [] {
                     EXPECT_THAT((std::array{at(0, 0), at(0, 1), at(2, 17), at(3, 17)}),
                                 ElementsAre(BLACK, GREEN, BLACK, GREEN));
                     // Covers the leftmost 8 columns with the backdrop, so the green at column 3
                     // turns blue.
                     set_register(0, 0x20);
                 },
                 [] {
                     EXPECT_EQ(at(3, 17), BLUE);
                     set_register(1, 0x00);
                 },
                 [] { EXPECT_EQ(at(100, 100), BLUE); }});
}

TEST_F(MasterSystem, OrdersLimitsAndZoomsSprites) {
    static constexpr int COLLISION = 0x20;
    play("sms", {[] {
                     prepare_picture();
                     // The tile hides a sprite where its own colour is not 0: columns 0 to 3 stay
                     // green, and the white sprite shows from column 4.
                     write_vram(0x3800 + 64 * 8, {1, 0x10}); // in front of sprites
                     std::vector<Sprite> sprites = {{0, 64, 2}, {252, 80, 2}};
                     // A line holds eight sprites: the one at 112 is the eighth and shows, the
                     // ninth at 128 does not. They stand 16 apart, so none touch and the collision
                     // flag stays clear.
                     for (u8 i = 0; i < 9; ++i) sprites.push_back({u8(16 * i), 32, 2});
                     place(sprites);
                 },
                 [] {
                     EXPECT_THAT((std::array{at(3, 64), at(4, 64), at(255, 80), at(256, 80), at(112, 32), at(128, 32)}),
                                 ElementsAre(GREEN, WHITE, WHITE, BLUE, WHITE, BLACK));
                     EXPECT_EQ(port_in(VDP_CONTROL) & COLLISION, 0);
                     // The earlier sprite lies in front: red where pattern 1 has colour, white
                     // from the one behind elsewhere.
                     place({{100, 100, 1}, {100, 100, 2}});
                 },
                 [] {
                     EXPECT_THAT((std::array{at(103, 100), at(104, 100)}), ElementsAre(RED, WHITE));
                     EXPECT_EQ(port_in(VDP_CONTROL) & COLLISION, COLLISION);
                     set_register(0, 0x08);
                     set_register(1, 0x43);
                     place({{108, 100, 1}}); // 8 x 16, so pattern 0 above pattern 1
                 },
                 [] {
                     EXPECT_THAT((std::array{at(100, 115), at(100, 116), at(107, 123), at(108, 123), at(107, 124)}),
                                 ElementsAre(BLACK, RED, RED, BLACK, BLACK));
                 }});
}

TEST_F(MasterSystem, CountsTheSpritesThatComeInFromTheTopButNotThoseStillToCome) {
    play("sms", {[] {
                     prepare_picture();
                     for (int row = 0; row < 8; ++row) write_vram(96 + 4 * row, {0x00, 0xFF}); // pattern 3 as 2
                     set_register(1, 0x43); // 8 x 16, zoomed: 32 lines
                     std::vector<Sprite> sprites = {{200, 231, 2}};
                     for (u8 i = 0; i < 8; ++i) sprites.push_back({u8(16 * i), u8(-7), 2});
                     place(sprites);
                 },
                 [] {
                     EXPECT_THAT((std::array{at(0, 0), at(112, 0), at(112, 24), at(112, 25), at(200, 0)}),
                                 ElementsAre(WHITE, WHITE, WHITE, BLACK, BLACK));
                 }});
}

} // namespace
