// The Game Boys, through the whole program: with compiled cartridges, and worked from outside while they idle.
#include "base/spans.h"
#include "core/scheduler.h"
#include "media/image.h"
#include "support/gameboy_cartridge.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"
#include "systems/gameboy/line_renderer.h"
#include "systems/gameboy/registers.h"

#include <gmock/gmock.h>

using namespace gameboy;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

using Bytes = std::vector<u8>;
using Steps = std::vector<std::function<void()>>;

// Runs whole machines for a few frames and works them from outside. The cartridge mostly just
// loops on the spot, while a list of steps, spaced by a fixed number of frames, pokes registers
// and memory and checks memory or dots in a later step, once a frame has been drawn. Tests of
// timing put a few bytes of machine code into the cartridge instead and read what it left behind.
// Sound is recorded and measured as pitch, level and length. The fixture holds the cartridge and
// the scratch folder, so several runs in one test share their save files.
constexpr u32 SHADES[] = {0xFFFB87, 0xB1AE4E, 0x84804E, 0x4E4E4E};
// Colours have five bits for each part, shown in the upper bits of a byte: 31 becomes 31 * 8 =
// 0xF8, which is why white is not 0xFFFFFF here.
constexpr u32 RED = 0xF80000, GREEN = 0x00F800, BLUE = 0x0000F8, WHITE = 0xF8F8F8, BLACK = 0;

constexpr u8 MBC1_BATTERY = 0x03, MBC2 = 0x05, PLAIN_BATTERY = 0x09, MBC3 = 0x13, MBC5 = 0x1B;
constexpr u8 FOUR_RAM_BANKS = 3;

/// Every bank begins with its own number, and the program does nothing.
Bytes idle_cartridge(u8 type = 0, int banks = 2, u8 ram_code = 0, u8 color_code = 0x80) {
    Bytes rom(banks * 16_KiB);
    // Sixteen bits, low byte first, because the largest cartridge here has 512 banks. Bank 0 gets
    // its zero too.
    for (int bank = 0; bank < banks; ++bank) store_le<u16>(&rom[bank * 16_KiB], bank);
    copy_bytes(slice(rom, 0x100), Bytes{0x18, 0xFE}); // jr $
    rom[0x143] = color_code;
    // Comes last, since the checksum covers the whole ROM. A test that changes the bytes
    // afterwards has to seal the cartridge again.
    seal_gameboy_cartridge(rom, type, ram_code);
    return rom;
}

// Reads the number at the start of whichever bank is switched in at 0x4000.
int rom_bank() { return peek(0x4000) | peek(0x4001) << 8; }

/// Eight times the same row.
void define_tile(Offset address, u8 low_plane, u8 high_plane) {
    // A row is two bytes, and a dot's colour is its low plane bit plus twice its high plane bit:
    // 0xFF with 0x00 gives colour 1 throughout, 0x00 with 0xFF colour 2.
    for (int row = 0; row < 8; ++row) poke(address + 2 * row, {low_plane, high_plane});
}

/// Sprite 0 at (40, 40), its tile 1 wholly in colour 1.
void place_solid_sprite() {
    define_tile(0x8010, 0xFF, 0x00);
    // The table keeps y + 16 and x + 8, so that zeros mean a place off the screen.
    poke(SPRITE_TABLE, {16 + 40, 8 + 40, 1, 0x00});
}

class GameBoy : public testing::Test {
protected:
    // Writes the cartridge out anew on each call, so changes made to the member before the call
    // take effect. The file name stays the same, and with it the name of the save file: a second
    // call in the same folder finds the RAM the first one left.
    RunResult play(const char* system, const Steps& steps, int frames_per_step = 2) {
        write_file("game.gb", cartridge);
        return probe({system, "-cart", "./game.gb"}, steps, frames_per_step);
    }

    /// A third of a second of sound after some writes, each an address and a value.
    std::array<Track, 2> listen(const std::vector<Setting>& writes) {
        const auto write = [&] {
            for (const auto [address, value] : writes) poke(address, value);
        };
        // At about 59.73 frames a second, 30 frames put the writes half a second into the
        // recording. The empty second step makes the recording last a full second, enough for the
        // part from 0.6 to 0.93 seconds.
        const SoundRecording sound = play("gameboy", {write, [] {}}, 30).sound;
        const auto side = [&](int which) {
            return Track::from_interleaved(sound.samples, sound.rate, 2, which).part(0.6, 0.33);
        };
        return {side(0), side(1)};
    }

    ScratchFolder folder;
    Bytes cartridge = idle_cartridge();
};

TEST_F(GameBoy, PlaysACompiledCartridgeOnEveryModel) {
    if (read_guest("gameboy_scene").empty()) GTEST_SKIP() << skip_reason();
    const struct {
        std::string system;
        // Where the LCD begins in the picture. The Super Game Boy centres its 160 by 144 dots in a
        // border of 256 by 224: (256 - 160) / 2 = 48 and (224 - 144) / 2 = 40.
        int left, top;
        std::array<u32, 4> colors;
    } models[] = {
        {"gameboy", 0, 0, {SHADES[0], SHADES[1], SHADES[2], SHADES[3]}},
        {"gbpocket", 0, 0, {0xC4CFA1, 0x8B956D, 0x6B7353, 0x414141}},
        {"supergb", 48, 40, {WHITE, 0xA0A0A0, 0x505050, BLACK}},
        {"gbcolor", 0, 0, {WHITE, GREEN, BLUE, RED}},
    };
    for (const auto& model : models) {
        SCOPED_TRACE(model.system);
        std::vector<int> counts;
        const auto count_blanks = [&](int frame) {
            // Two readings 60 frames apart, whose difference must be exactly 60: no vertical blank
            // missed or counted twice.
            if (frame % 60 == 0) counts.push_back(peek(0xC800));
        };
        // The ball moves a dot a frame while a key is held: 16 frames to the right take it from 80
        // to 96, and 8 frames up from 67 to 59.
        const RunResult run = run_program({.arguments = {model.system, "-cart", guest_path("gameboy_scene")},
                                           .frames = 120,
                                           .presses = {{30, KEYCODE_RIGHT, 16}, {50, KEYCODE_UP, 8}},
                                           .on_frame = count_blanks});
        const auto at = [&](int x, int y) { return run.picture.at(model.left + x, model.top + y); };
        EXPECT_EQ(at(7, 0), model.colors[0]);
        EXPECT_EQ(at(8, 0), model.colors[1]);
        EXPECT_EQ(at(3, 128), model.colors[2]); // the window
        EXPECT_EQ(at(96, 59), model.colors[3]); // the ball's left edge, which began at (80, 67)
        EXPECT_NE(at(95, 59), model.colors[3]);
        EXPECT_EQ(counts[1] - counts[0], 60);
        // The samples of both sides are interleaved, hence the division by two. 120 frames last
        // about 2.01 seconds.
        EXPECT_NEAR(run.sound.samples.size() / 2.0 / run.sound.rate, 120 / 59.73, 0.15);
        EXPECT_NEAR(Track::from_interleaved(run.sound.samples, run.sound.rate, 2).part(1).pitch(), 440, 8.8);
    }
}

// ---- Cartridges.

TEST_F(GameBoy, SwitchesRomBanks) {
    // Type 0, and an MBC5 with only two banks, ignore the write and keep bank 1. MBC1 wraps a
    // number that is too large: 0x0D in eight banks is 13 - 8 = 5. It also turns 0 into 1, which
    // MBC5 does not. MBC2 takes a bank only at addresses with bit 8 set, so the 3 written to
    // 0x2000 is ignored. MBC5 has its ninth bit at 0x3000: 0x100 + 0x80 = 0x180.
    const struct {
        u8 type;
        int banks;
        u8 ram_code;
        // The order counts. On a large MBC1 in mode 1, 5 and then 2 for the upper bits give (2 <<
        // 5) + 5 = 0x45, while the same writes with the 5 last show bank 5.
        std::vector<Setting> writes;
        int shown;
    } cases[] = {
        {0x00, 4, 0, {{0x2000, 2}}, 1},
        {MBC5, 2, 0, {{0x2000, 0}}, 1},
        {MBC1_BATTERY, 8, 0, {{0x2000, 0x0D}}, 5},
        {MBC1_BATTERY, 8, 0, {{0x2000, 3}, {0x3FFF, 0}}, 1},
        {MBC1_BATTERY, 128, FOUR_RAM_BANKS, {{0x6000, 1}, {0x2000, 5}, {0x4000, 2}}, 0x45},
        {MBC1_BATTERY, 128, FOUR_RAM_BANKS, {{0x6000, 1}, {0x4000, 2}, {0x2000, 5}}, 5},
        {MBC1_BATTERY, 128, 2, {{0x6000, 1}, {0x2000, 5}, {0x4000, 2}}, 5},
        {MBC2, 16, 0, {{0x2100, 7}, {0x2000, 3}}, 7},
        {MBC3, 128, 0, {{0x2000, 0x60}}, 0x60},
        {0xFF, 8, 0, {{0x2000, 6}}, 6},
        {MBC5, 512, 0, {{0x3000, 1}, {0x2000, 0x80}}, 0x180},
        {MBC5, 8, 0, {{0x2000, 0}}, 0},
        {MBC5, 8, 0, {{0x3000, 1}}, 0}, // there is no such bank: zeros
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(&test - cases);
        cartridge = idle_cartridge(test.type, test.banks, test.ram_code);
        // The check sits in the same step as the writes, as the bank can only be read while the
        // machine runs.
        play("gameboy", {[&] {
                 for (const auto [address, value] : test.writes) poke(address, value);
                 EXPECT_EQ(rom_bank(), test.shown);
             }});
    }
}

TEST_F(GameBoy, KeepsEveryBankOfBatteryRam) {
    for (const u8 type : {MBC1_BATTERY, MBC3, MBC5, PLAIN_BATTERY}) {
        // Every type saves under the same name, game.nv, so each needs a folder of its own or it
        // would start with the RAM of the type before.
        const ScratchFolder own_folder;
        const int banks = type == PLAIN_BATTERY ? 1 : 4;
        const auto each_bank = [banks](auto action) {
            // Captures by value, since the step runs after this call has returned.
            return [=] {
                for (int bank = 0; bank < banks; ++bank) {
                    poke(0x4000, bank);
                    // Marks 0x50 to 0x53 tell the banks apart. If the bank were not switched, the
                    // last mark would overwrite the others.
                    action(0x50 + bank);
                }
            };
        };
        cartridge = idle_cartridge(type, 4, FOUR_RAM_BANKS);
        // The marks go to the last byte of each bank, so a bank saved too short would lose them.
        // The reset comes before the end of the run and must not clear them, and the empty step
        // lets the machine run on after it.
        play("gameboy", {each_bank([](int mark) { poke(0xBFFF, mark); }), machine_reset, [] {}});
        // The header promises four banks for every type, yet the plain type saves just the 8 KiB
        // it can reach.
        EXPECT_EQ(read_file(".hoxel/nvram/gameboy/game.nv").size(), banks * 8_KiB);
        play("gameboy", {each_bank([](int mark) { EXPECT_EQ(peek(0xBFFF), mark); })});
    }
}

TEST_F(GameBoy, SavesEachCartridgeThatIsChangedDuringARun) {
    cartridge = idle_cartridge(MBC1_BATTERY, 2, 2);
    write_file("other.gb", idle_cartridge(MBC5, 8, 2));
    write_file("broken.gb", "no");
    play("gameboy", {[] {
                         poke(0xA000, 1);
                         // Changing cartridges during the run has to save the first one's RAM, the
                         // 1 just written, under the first one's name.
                         image_load(cartridge_slot(), "./other.gb");
                     },
                     [] {
                         poke(0x2000, 7);
                         // Bank 7 exists only in the new cartridge, as the old one has two banks.
                         // The 0 that follows shows that the old RAM was not handed on.
                         EXPECT_EQ(rom_bank(), 7);
                         EXPECT_EQ(peek(0xA000), 0);
                         poke(0xA000, 2);
                         // A load that fails comes after the write of 2, which must still end up
                         // in other.nv.
                         EXPECT_FALSE(image_load(cartridge_slot(), "./broken.gb"));
                     },
                     [] {}});
    EXPECT_EQ(read_file(".hoxel/nvram/gameboy/game.nv").at(0), 1);
    EXPECT_EQ(read_file(".hoxel/nvram/gameboy/other.nv").at(0), 2);
}

TEST_F(GameBoy, RunsOnAfterItsCartridgeIsTakenOut) {
    cartridge = idle_cartridge(MBC5, 8, 2);
    play("gameboy", {[] {
                         poke(0x2000, 3);
                         ASSERT_EQ(rom_bank(), 3);
                         image_unload(cartridge_slot());
                         // Asks only that bank 3 is gone, not what is read in its place.
                         EXPECT_NE(rom_bank(), 3) << "the bank still shows the cartridge";
                         poke(0x2000, 5);
                         EXPECT_NE(rom_bank(), 5) << "a bank chosen afterwards shows the cartridge";
                         // A write to the RAM of a missing cartridge, with some frames after it,
                         // must not bring the emulator down.
                         poke(0xA000, 1);
                     },
                     [] {}});
}

TEST_F(GameBoy, RefusesBadCartridgesAndSkipsACopiersHeader) {
    // Changes a sealed cartridge without sealing it again. Size and type are therefore judged
    // before the checksum, or every case would complain of the checksum. A size code of 1 promises
    // four banks, 64 KiB, where the file has 32.
    const auto changed = [&](int address, u8 value) {
        Bytes bytes = cartridge;
        bytes[address] = value;
        return bytes;
    };
    const std::pair<Bytes, const char*> cases[] = {
        {{}, "ends before"},
        {changed(0x148, 1), "ends before"},
        {changed(0x148, 9), "Unknown ROM size"},
        {changed(0x148, 32), "Unknown ROM size"},
        {changed(0x147, 0x0B), "Unknown ROM type"},
        {changed(0x7FFF, 1), "Checksum is wrong"},
    };
    for (const auto& [bytes, message] : cases) {
        write_file("game.gb", bytes);
        const RunResult run = run_program({.arguments = {"gameboy", "-cart", "./game.gb"}, .capture_output = true});
        EXPECT_NE(run.exit_code, 0);
        EXPECT_THAT(run.output + run.errors, HasSubstr(message));
    }
    // With the 512 bytes left in place, 0x4000 would show byte 0x3E00 of bank 0, which is zero,
    // and not the 1 that begins bank 1.
    cartridge.insert(cartridge.begin(), 512, 0xEE);
    play("gameboy", {[] { EXPECT_EQ(rom_bank(), 1); }});
}

// ---- Registers and timing.

TEST_F(GameBoy, ShowsItsRegistersAsTheHardwareDoes) {
    // The cases run in order on one machine. Unused bits read as ones: 0x05 in TAC comes back as
    // 0xFD. P1 pulls a bit low for each held key of the chosen group: bit 3 for down (0xE7), bit 0
    // for the button (0xDE), and both with both groups chosen (0xC6). NR52 is switched off just
    // before NR12, so the 0x80 written there does not take.
    const struct {
        u16 address;
        u8 written, read;
    } cases[] = {{TAC, 0x05, 0xFD}, {TIMA, 0x42, 0x42}, {DIV, 0x42, 0},       {IE, 0xFF, 0x1F},   {IF, 0xFF, 0x1F},
                 {P1, 0x30, 0xFF},  {P1, 0x20, 0xE7},   {P1, 0x10, 0xDE},     {P1, 0x00, 0xC6},   {LY, 9, 0},
                 {DMA, 0, 0xFF},    {0xFEA0, 1, 0},     {0xFF27, 0x00, 0xFF}, {NR52, 0x0F, 0x00}, {NR12, 0x80, 0xF3}};
    // Held in a step of its own, so that frames pass before P1 is read.
    const auto hold_keys = [] {
        headless_key(KEYCODE_DOWN);
        headless_key(KEYCODE_LCONTROL);
    };
    play("gameboy", {hold_keys, [&] {
                         for (const auto& test : cases) {
                             poke(test.address, test.written);
                             EXPECT_EQ(peek(test.address), test.read) << std::hex << test.address;
                         }
                     }});
}

TEST_F(GameBoy, RaisesEachInterruptAtItsRate) {
    // Every handler is "inc de; reti"; the program is "ei; halt; jr $-2".
    for (int vector = 0x40; vector <= 0x60; vector += 8) copy_bytes(slice(cartridge, vector), Bytes{0x13, 0xD9});
    copy_bytes(slice(cartridge, 0x100), Bytes{0xFB, 0x76, 0x18, 0xFC});
    seal_gameboy_cartridge(cartridge);

    constexpr int FRAMES = 10, DE = 5;
    // STAT 0x08 asks at the rest of each of 144 lines, 0x30 at each sprite search and at the
    // vertical blank, 144 + 1. The timer starts over from 0xC0 and so overflows every 64 ticks of
    // 16384 a second, about 42.9 times in ten frames. A serial transfer ends once with its own
    // clock (0x81) and not at all while it waits for another's (0x80).
    const std::pair<std::vector<Setting>, double> cases[] = {
        {{{IE, 0x01}}, FRAMES},
        {{{IE, 0x01}, {LCDC, 0x00}}, 0},
        {{{IE, 0x02}, {STAT, 0x08}}, 144 * FRAMES},
        {{{IE, 0x02}, {STAT, 0x30}}, 145 * FRAMES},
        {{{IE, 0x02}, {STAT, 0x40}, {LYC, 70}}, FRAMES},
        {{{IE, 0x04}, {TMA, 0xC0}, {TAC, 0x07}, {TIMA, 0xC0}}, FRAMES / 59.73 * 16384 / 64},
        {{{IE, 0x08}, {SC, 0x81}}, 1},
        {{{IE, 0x08}, {SC, 0x80}}, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(&test - cases);
        const auto arm = [&] {
            for (const auto [address, value] : test.first) poke(address, value);
            // Requests left from before are dropped and the count set to zero only after the
            // registers are written, so that the setting up is not counted.
            poke(IF, 0);
            cpunum_set_reg(0, DE, 0);
        };
        // A tolerance under one means that whole numbers have to match exactly. For the timer's
        // 42.9 it admits 42 or 43.
        play("gameboy", {arm, [&] { EXPECT_NEAR(cpunum_get_reg(0, DE), test.second, 0.9); }}, FRAMES);
    }
}

TEST_F(GameBoy, ShowsTheModeOfTheMomentInStat) {
    // "ldh a,(STAT); ld (hl+),a; bit 4,h; jr z" every 40 cycles from 0xC000 to 0xD000, then "jr $".
    copy_bytes(slice(cartridge, 0x100), Bytes{0x21, 0x00, 0xC0, 0xF0, 0x41, 0x22, 0xCB, 0x64, 0x28, 0xF9, 0x18, 0xFE});
    seal_gameboy_cartridge(cartridge);
    play("gameboy", {[] {
             // Runs of like modes, as samples: a visible line of 456 cycles searches for 80, draws for 172 and then
             // rests; the vertical blank lasts ten lines.
             std::vector<std::pair<int, int>> runs;
             for (Offset address = 0xC000; address < 0xD000; ++address) {
                 const int mode = peek(address) & 3;
                 // Like samples in a row are gathered into one pair of mode and length.
                 if (runs.empty() || runs.back().first != mode) runs.emplace_back(mode, 0);
                 ++runs.back().second;
             }
             runs.pop_back(); // the first and the last may be cut
             runs.erase(runs.begin());
             // A time of N cycles holds N / 40 samples, rounded either way.
             constexpr int LEAST[] = {5, 113, 1, 4}, MOST[] = {6, 114, 2, 5};
             constexpr int NEXT[] = {2, 2, 3, 0}; // or, after the rest of the last visible line, the vertical blank
             int visible_lines = 0;
             for (int run = 0; run < std::ssize(runs); ++run) {
                 const auto [mode, samples] = runs[run];
                 SCOPED_TRACE(run);
                 EXPECT_GE(samples, LEAST[mode]);
                 EXPECT_LE(samples, MOST[mode]);
                 if (run + 1 == std::ssize(runs)) continue;
                 const int next = runs[run + 1].first;
                 EXPECT_TRUE(next == NEXT[mode] || (mode == 0 && next == 1)) << mode << " then " << next;
                 visible_lines += mode == 3;
             }
             // Keeps the checks above from passing on a recording with hardly any runs in it.
             EXPECT_GT(visible_lines, 200);
         }},
         4);
}

TEST_F(GameBoy, EndsDrawingWithAnInterruptAskedForOnTheSameLine) {
    // Waits for a line's sprite search, then enables the interrupt of its end of drawing and keeps LY in 0xFF81. The
    // handler keeps STAT in 0xFF80 and LY in 0xFF82, and stops.
    copy_bytes(slice(cartridge, 0x48), Bytes{0xF0, 0x41, 0xE0, 0x80, 0xF0, 0x44, 0xE0, 0x82, 0x18, 0xFE});
    copy_bytes(slice(cartridge, 0x100), Bytes{0x3E, 0x02, 0xE0, 0xFF, 0xF0, 0x41, 0xE6, 0x03, 0xFE, 0x02, 0x20, 0xF8,
                                              0x3E, 0x08, 0xE0, 0x41, 0xF0, 0x44, 0xE0, 0x81, 0xFB, 0x18, 0xFE});
    seal_gameboy_cartridge(cartridge);
    play("gameboy", {[] {
             // Bit 3 is the enable the program wrote, and the two low bits are the mode: 0x08
             // means enabled, in mode 0.
             EXPECT_EQ(peek(0xFF80) & 0x0B, 0x08) << "taken as the line rests";
             EXPECT_EQ(peek(0xFF82), peek(0xFF81)) << "on the same line";
         }});
}

TEST_F(GameBoy, ColorCopiesEachLinesBlockAsTheLineThatAskedForItRests) {
    // Waits for a line's sprite search, asks for one block from 0xC000 to 0x8000 at the end of each line's drawing and
    // keeps LY in 0xFF81; waits for the copy and keeps LY in 0xFF82.
    copy_bytes(slice(cartridge, 0x100),
               Bytes{0xF0, 0x41, 0xE6, 0x03, 0xFE, 0x02, 0x20, 0xF8, 0x3E, 0xC0, 0xE0, 0x51, 0x3E, 0x00,
                     0xE0, 0x52, 0xE0, 0x53, 0xE0, 0x54, 0x3E, 0x80, 0xE0, 0x55, 0xF0, 0x44, 0xE0, 0x81,
                     0xF0, 0x55, 0xFE, 0xFF, 0x20, 0xFA, 0xF0, 0x44, 0xE0, 0x82, 0x18, 0xFE});
    seal_gameboy_cartridge(cartridge);
    play("gbcolor", {[] {
             // Equal lines show that the block was copied in the rest of the line that asked, not
             // one line later. HDMA5 then reads 0xFF, for nothing left to copy.
             EXPECT_EQ(peek(0xFF82), peek(0xFF81));
             EXPECT_EQ(peek(HDMA5), 0xFF);
         }});
}

// ---- Pictures.

TEST_F(GameBoy, ScrollsSignedTilesUnderAWindow) {
    play("gameboy", {[] {
                         define_tile(0x9000, 0x00, 0x00);
                         // With bit 4 of LCDC clear, tile numbers are signed and count from
                         // 0x9000: 0x80 is -128, which lies at 0x8800.
                         define_tile(0x8800, 0xFF, 0x00);
                         define_tile(0x9010, 0x00, 0xFF);
                         poke(0x9800 + 31 * 32 + 31, 0x80);
                         poke(0x9C00, 0x01);
                         // SCY 254 and SCX 251 bring the map's last tile, dots 248 to 255, to the
                         // top left corner: rows 0 and 1, columns 0 to 4. Dot (4, 1) is its last,
                         // and (5, 1) and (4, 2) have wrapped round to tile 0.
                         poke(SCY, {0xFE, 0xFB});
                         // WX is 7 more than the column, so 57 starts the window at x = 50. The
                         // later 167 means 160, just past the right edge.
                         poke(WY, {100, 57});
                         poke(LCDC, 0xE1);
                     },
                     [] {
                         EXPECT_EQ(pixel(4, 1), SHADES[1]);
                         EXPECT_EQ(pixel(5, 1), SHADES[0]);
                         EXPECT_EQ(pixel(4, 2), SHADES[0]);
                         EXPECT_EQ(pixel(50, 100), SHADES[2]);
                         EXPECT_EQ(pixel(49, 100), SHADES[0]);
                         EXPECT_EQ(pixel(50, 99), SHADES[0]);
                         poke(WX, 167);
                     },
                     [] { EXPECT_EQ(pixel(159, 100), SHADES[0]); }});
}

TEST_F(GameBoy, OrdersFlipsAndClipsSprites) {
    play("gameboy", {[] {
                         define_tile(0x8010, 0x0F, 0x00);
                         define_tile(0x8020, 0xFF, 0xFF);
                         define_tile(0x8030, 0x00, 0x80);
                         poke(0x9800 + 8 * 32, 1);
                         // The sprites are laid out in work RAM, and the write to DMA copies them
                         // from 0xC100 into the table.
                         poke(0xC100, {16, 20, 2, 0x10}); // in front of the next, which lies further left
                         poke(0xC104, {16, 16, 2, 0x00});
                         poke(0xC108, {48, 1, 2, 0x00});    // all but one column off the screen
                         poke(0xC10C, {80, 8, 2, 0x80});    // behind the background
                         poke(0xC110, {116, 108, 3, 0x60}); // flipped both ways
                         poke(DMA, 0xC1);
                         // Maps colour 3 to shade 2, so the first sprite, which uses this palette,
                         // can be told from the second, which shows shade 3.
                         poke(OBP1, 0x80);
                         // Bit 2 makes sprites 16 rows tall from a pair of tiles, here 2 above 3.
                         // Flipped upside down, tile 3 comes first: its one column, mirrored to x
                         // = 107, is seen at row 100, and solid tile 2 at row 115.
                         poke(LCDC, 0x97);
                     },
                     [] {
                         EXPECT_EQ(pixel(11, 0), SHADES[3]);
                         EXPECT_EQ(pixel(12, 0), SHADES[2]);
                         EXPECT_EQ(pixel(0, 32), SHADES[3]);
                         EXPECT_EQ(pixel(1, 32), SHADES[0]);
                         // The background's tile here has colour 0 in columns 0 to 3, where the
                         // sprite behind it shows through, and colour 1 from column 4 on, which
                         // hides it.
                         EXPECT_EQ(pixel(3, 64), SHADES[3]);
                         EXPECT_EQ(pixel(4, 64), SHADES[1]);
                         EXPECT_EQ(pixel(107, 100), SHADES[2]);
                         EXPECT_EQ(pixel(106, 100), SHADES[0]);
                         EXPECT_EQ(pixel(100, 115), SHADES[3]);
                     }});
}

// A frame may show what the one before it showed: what the program changes must show at once all the same.
TEST(GameBoySprites, CompareEachByteOfTheBackgroundOnItsOwn) {
    // Every colour against every limit, in each place of a row whose other bytes fall on either side of the limit.
    for (int limit = 0; limit < 256; ++limit) {
        for (int colour = 0; colour < 256; ++colour) {
            u64 row = 0;
            // One place holds the colour under test and the others scattered values, so a carry or
            // borrow from one byte into the next would give a wrong mask.
            for (int x = 0; x < 8; ++x) row |= u64{x == colour % 8 ? u8(colour) : u8(colour * 37 + x * 101)} << 8 * x;
            const u64 masks = bytes_at_most(row, u8(limit));
            for (int x = 0; x < 8; ++x) {
                const u8 tested = row >> 8 * x;
                ASSERT_EQ(u8(masks >> 8 * x), tested <= limit ? 0xFF : 0) << int{tested} << " against " << limit;
            }
        }
    }
}

TEST(GameBoyPenQuads, GiveEachRowOfATileTheColoursAndPensOfItsOwnPlanes) {
    // No pen equals its own colour number by position alone: colour 0 is pen 7 and colour 3 is pen
    // 1, so mixing up the two tables shows.
    const Pens pens = {7, 5, 3, 1};
    PenQuads quads;
    quads.for_pens(pens);
    // The rows are ready only after a screen's worth of lines has been counted for these pens.
    // made_row is used once all_made confirms it.
    for (int line = 0; line < LCD_HEIGHT; ++line) quads.count_line();
    ASSERT_TRUE(quads.all_made());
    // Every pair of planes, in order and then in one that takes each slot in turn from rows of other planes.
    int wrong = 0;
    // 40503 is odd, so its multiples, cut to 16 bits, still meet each of the 65536 values exactly
    // once, only in a scattered order.
    for (const unsigned step : {1, 40'503}) {
        for (unsigned count = 0; count < 0x10000; ++count) {
            const u16 planes = count * step;
            const TileRow& row = quads.made_row(planes);
            for (int x = 0; x < 8; ++x) {
                // The low byte is the low plane, and bit 7 the leftmost dot. For planes 0x0180,
                // dot 0 has colour 1 and dot 7 colour 2.
                const int colour = bit(planes, 7 - x) | bit(planes, 15 - x) << 1;
                // Counted and checked once at the end, as there are over a million comparisons.
                wrong += row.pens[x] != pens[colour] || pixel_at(row.colours, x) != colour;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(GameBoy, ShowsAtOnceWhatTheProgramChanges) {
    play("gameboy", {[] {
                         place_solid_sprite();
                         poke(OBP0, 0xE4);
                         poke(BGP, 0xE4);
                         poke(LCDC, 0x93);
                     },
                     [] {
                         EXPECT_EQ(pixel(40, 40), SHADES[1]);
                         EXPECT_EQ(pixel(40, 60), SHADES[0]);
                         poke(SPRITE_TABLE, 16 + 60); // moved down
                         // 0xE4 gives each colour the shade of its own number. 0xE6 changes only
                         // the lowest two bits, so colour 0 gets shade 2.
                         poke(BGP, 0xE6);             // the background's colour 0 darker
                     },
                     [] {
                         EXPECT_EQ(pixel(40, 40), SHADES[2]);
                         EXPECT_EQ(pixel(40, 60), SHADES[1]);
                         // A tall sprite drops the lowest bit of its tile number: tile 0 covers
                         // rows 60 to 67 and the solid tile 1 rows 68 to 75.
                         poke(LCDC, 0x97); // tall sprites: the tile above comes first, and it is blank
                     },
                     [] {
                         EXPECT_EQ(pixel(40, 60), SHADES[2]);
                         EXPECT_EQ(pixel(40, 68), SHADES[1]);
                     }});

    const auto paint = [](std::initializer_list<u8> colour) {
        // Bit 7 makes the index move on after each byte. A colour is two bytes, low one first:
        // 0x001F is red and 0x7C00 blue.
        poke(BCPS, 0x80);
        for (const u8 byte : colour) poke(BCPD, byte);
    };
    play("gbcolor", {[&] {
                         paint({0x1F, 0x00});
                     },
                     [&] {
                         EXPECT_EQ(pixel(0, 0), RED);
                         paint({0x00, 0x7C});
                     },
                     [] { EXPECT_EQ(pixel(0, 0), BLUE); }});
}

TEST_F(GameBoy, ShowsEachSpriteOfTheTableWhereItsNewYPutsIt) {
    // All of them wait above the LCD, a column apart; one at a time comes down, and goes back before the next comes.
    const auto place = [](int number, int y) {
        poke(SPRITE_TABLE + 4 * number, {u8(16 + y), u8(8 + 4 * number), 1, 0});
    };
    Steps steps = {[&] {
        define_tile(0x8010, 0xFF, 0x00);
        for (int number = 0; number < SPRITE_COUNT; ++number) place(number, -16);
        poke(OBP0, 0xE4);
        poke(LCDC, 0x93);
    }};
    for (int number = 0; number < SPRITE_COUNT; ++number) {
        // The number is captured by value, because the steps run after the loop has ended.
        steps.push_back([=] { place(number, 40); });
        steps.push_back([=] {
            EXPECT_EQ(pixel(4 * number, 40), SHADES[1]) << number;
            place(number, -16);
        });
        steps.push_back([=] { EXPECT_EQ(pixel(4 * number, 40), SHADES[0]) << number; });
    }
    // One frame a step: a sprite has to appear, and to vanish, in the very next frame.
    play("gameboy", steps, 1);
}

TEST_F(GameBoy, ShowsASpritesNewColoursAtOnce) {
    play("gameboy", {[] {
                         place_solid_sprite();
                         poke(OBP0, 0xE4);
                         poke(LCDC, 0x93);
                     },
                     [] {
                         EXPECT_EQ(pixel(40, 40), SHADES[1]);
                         // 0xEC differs from 0xE4 only in the two bits of colour 1, which go from
                         // shade 1 to shade 3.
                         poke(OBP0, 0xEC);
                     },
                     [] { EXPECT_EQ(pixel(40, 40), SHADES[3]); }});

    const auto paint = [](std::initializer_list<u8> colour) {
        poke(OCPS, 0x80 | 2); // palette 0, colour 1
        for (const u8 byte : colour) poke(OCPD, byte);
    };
    play("gbcolor", {[&] {
                         place_solid_sprite();
                         paint({0x1F, 0x00});
                         poke(LCDC, 0x93);
                     },
                     [&] {
                         EXPECT_EQ(pixel(40, 40), RED);
                         paint({0x00, 0x7C});
                     },
                     [] { EXPECT_EQ(pixel(40, 40), BLUE); }});
}

TEST_F(GameBoy, ColorUsesAttributesAndBothKindsOfDma) {
    const auto set_up = [] {
        for (int block = 0; block < 3; ++block) define_tile(0xC000 + 16 * block, 0xC0, 0x00);
        poke(VBK, 1);
        // From 0xC000 to 0x8000, with 0 in HDMA5 for one block of 16 bytes copied at once. The row
        // at 0x800E is its last.
        poke(HDMA1, {0xC0, 0x00, 0x00, 0x00, 0x00});
        EXPECT_EQ(peek(HDMA5), 0xFF);
        EXPECT_EQ(peek(0x800E), 0xC0);
        // Bit 7 asks for the other kind, a block at the end of each line, here two blocks. Nothing
        // has been copied yet, as no line has passed. Source and target go on from where the first
        // copy stopped, ending at 0x8030.
        poke(HDMA5, 0x81);
        EXPECT_EQ(peek(HDMA5), 0x01);
        EXPECT_EQ(peek(0x8010), 0);

        // Bank 1 is still chosen from above, so these bytes are the attributes of the first two
        // tiles and not their numbers.
        poke(0x9800, {0x2A, 0x8A});            // palette 2 and bank 1: mirrored, then in front of sprites
        poke(SPRITE_TABLE, {16, 17, 0, 0x0F}); // columns 9 and 10, in palette 7
        // Two bytes a colour: 18 is colour 9, palette 2's colour 1, and 58 is colour 29, palette
        // 7's colour 1. The six bytes sent from 58 on reach 64, where the index wraps to 0.
        poke(BCPS, 0x80 | 18);
        for (const u8 byte : {0x1F, 0x00}) poke(BCPD, byte);
        poke(OCPS, 0x80 | 58);
        for (const u8 byte : {0x00, 0xFC, 0, 0, 0, 0}) poke(OCPD, byte);
        EXPECT_EQ(peek(OCPS), 0x80);
        poke(LCDC, 0x93);
    };
    const auto look = [] {
        EXPECT_EQ(peek(HDMA5), 0xFF);
        EXPECT_THAT((std::array{peek(0x802E), peek(HDMA4)}), ElementsAre(0xC0, 0x30));
        // Mirrored, the tile's two dots lie at 6 and 7. In the second tile they lie at 8 and 9, so
        // dot 9 hides the sprite and dot 10, of colour 0, lets it show.
        EXPECT_THAT((std::array{pixel(5, 0), pixel(6, 0), pixel(9, 0), pixel(10, 0)}),
                    ElementsAre(WHITE, RED, RED, BLUE));
        poke(SVBK, 3);
        poke(0xD000, 7);
        poke(SVBK, 4);
        EXPECT_EQ(peek(0xD000), 0);
        poke(SVBK, 3);
        EXPECT_EQ(peek(0xD000), 7);
        // Writing the request is enough here: the speed reads as double at once, though the
        // program only loops.
        poke(KEY1, 1);
        EXPECT_EQ(peek(KEY1), 0x80);
    };
    play("gbcolor", {set_up, look});

    // A cartridge without the colour flag is still governed by BGP on the Color: 0x02 gives colour
    // 0 shade 2.
    cartridge = idle_cartridge(0, 2, 0, 0x00);
    play("gbcolor", {[] { poke(BGP, 0x02); }, [] { EXPECT_EQ(pixel(0, 0), 0x505050u); }});
}

TEST_F(GameBoy, ColorShowsTheAttributesOfAnyTileOfARow) {
    for (const int entry : {0, 13, 25, 31}) {
        SCOPED_TRACE(entry);
        play("gbcolor", {[entry] {
                             define_tile(0x8000, 0xFF, 0x00);
                             poke(BCPS, 0x80 | 10); // palette 1, colour 1
                             for (const u8 byte : {0x1F, 0x00}) poke(BCPD, byte);
                             poke(VBK, 1);
                             poke(0x9800 + entry, 0x01);
                             poke(VBK, 0);
                             // Brings the chosen tile to the left edge. All tiles look alike, so
                             // only the palette can turn one red. For entry 31 the neighbour at x
                             // = 8 is column 0, across the wrap.
                             poke(SCX, 8 * entry);
                             poke(LCDC, 0x91);
                         },
                         [] {
                             EXPECT_EQ(pixel(7, 0), RED);
                             EXPECT_EQ(pixel(8, 0), WHITE);
                             EXPECT_EQ(pixel(7, 8), WHITE);
                         }});
    }
}

// ---- The Super Game Boy.

void pulse(u8 lines) {
    poke(P1, lines);
    poke(P1, 0x30);
}

void send(u8 command, Bytes bytes) {
    // Counts the command byte as well: 15 bytes still fit one packet, and 16 need two. The rest of
    // the last packet is filled with zeros.
    const int packets = bytes.size() / 16 + 1;
    bytes.insert(bytes.begin(), command << 3 | packets);
    bytes.resize(16 * packets);
    for (int packet = 0; packet < packets; ++packet) {
        // Both lines low begin a packet. Then come 128 bits, lowest first, 0x10 for a one and 0x20
        // for a zero, and a closing zero.
        pulse(0x00);
        for (int i = 0; i < 128; ++i) pulse(bit(bytes[16 * packet + i / 8], i % 8) ? 0x10 : 0x20);
        pulse(0x20);
    }
}

/// Makes the whole LCD colour 1, and that white, red, green and blue in the four palettes.
void tell_palettes_apart() {
    define_tile(0x8000, 0xFF, 0x00);
    // Each command sets two palettes: the shared colour 0, three colours for the first, then three
    // for the second.
    send(0x00, {0, 0, 0xFF, 0x7F, 0, 0, 0, 0, 0x1F, 0x00});
    send(0x01, {0, 0, 0xE0, 0x03, 0, 0, 0, 0, 0x00, 0xFC});
}

u32 cell(int x, int y) { return pixel(48 + 8 * x, 40 + 8 * y); }

TEST_F(GameBoy, SuperPaintsCells) {
    struct Cell {
        int x, y;
        u32 color;
    };
    Bytes three_packets(40);
    three_packets[0] = 255; // more sets than were sent
    // After the count come sets of six bytes, so the sixth begins at 1 + 5 * 6 = 31, across the
    // edge of the second and third packets. It paints from (18, 16) to a corner far outside, which
    // has to be cut at the screen.
    copy_bytes(slice(three_packets, 31), Bytes{1, 2, 18, 16, 255, 255});

    const struct {
        u8 command;
        Bytes bytes;
        std::vector<Cell> cells;
    } cases[] = {
        {0x04, {2, 1, 1, 2, 3, 4, 5, 0, 3, 0, 0, 9, 9}, {{2, 3, RED}, {4, 5, RED}, {5, 5, WHITE}, {0, 0, WHITE}}},
        {0x04, three_packets, {{19, 17, GREEN}, {17, 17, WHITE}}},
        {0x05, {3, 0xC5, 0x23, 0xFF}, {{0, 5, GREEN}, {3, 5, RED}, {3, 17, RED}, {4, 4, WHITE}}},
        {0x06, {0x5B, 9}, {{0, 8, GREEN}, {19, 9, RED}, {5, 10, BLUE}}},
        {0x06, {0x1B, 200}, {{19, 17, GREEN}}},
        {0x07, {18, 0, 5, 0, 0, 0x6D, 0xFF}, {{18, 0, RED}, {19, 0, GREEN}, {0, 1, BLUE}, {2, 1, WHITE}}},
        {0x07, {19, 17, 4, 0, 1, 0x6D}, {{19, 17, RED}, {0, 0, GREEN}, {0, 1, BLUE}}},
        {0x17, {2}, {{7, 7, BLACK}}},
    };
    // The palettes are told apart in a step before the command, so that the command finds them in
    // place.
    for (const auto& test : cases) {
        SCOPED_TRACE(&test - cases);
        play("supergb", {tell_palettes_apart, [&] { send(test.command, test.bytes); },
                         [&] {
                             for (const auto [x, y, color] : test.cells) EXPECT_EQ(cell(x, y), color) << x << ',' << y;
                         }});
    }
}

TEST_F(GameBoy, SuperTakesPalettesFilesAndABorderFromVideoRam) {
    const auto transfer = [] {
        tell_palettes_apart();
        // Four colours of two bytes make eight bytes a palette. Each transfer reads from 0x8800,
        // so its data must have been sent before the next lot is written there.
        poke(0x8800 + 8 * 300 + 2, {0xFF, 0x03}); // palette 300 has yellow for colour 1
        send(0x0B, {});
        // A file has 90 bytes, five to a row of 20 cells. Byte 5 begins row 1, and 0x30 is palette
        // 3 in its second cell.
        poke(0x8800 + 90 * 44 + 5, 0x30); // file 44 has palette 3 in cell (1, 1)
        send(0x15, {});
        send(0x17, {1});
        // Palette numbers are two bytes each, so 0x2C, 0x01 makes 300 the fourth palette. The last
        // byte applies file 44 and lifts the mask set just before.
        send(0x0A, {0, 0, 0, 0, 0, 0, 0x2C, 0x01, 0xC0 | 44});
        // There is no file 63, as 4 KiB hold files 0 to 44, so this must change nothing.
        send(0x16, {63});

        // A border tile has four planes in 32 bytes, and byte 17 is row 0 of the highest, worth 8.
        poke(0x8800 + 17, 0x80); // tile 128 has colour 8 in its top left corner
        send(0x13, {1});
        poke(0x8800, {128, 0x14, 128, 0xD4}); // plain, then flipped both ways, in palette 5
        // The colours follow 2 KiB after the map and begin with palette 4, so palette 5's colour 8
        // is number 16 + 8.
        poke(0x9000 + 2 * (16 + 8), {0x1F, 0x00});
        send(0x14, {});
    };
    play("supergb",
         {transfer, [] {
              EXPECT_EQ(cell(1, 1), 0xF8F800u);
              EXPECT_EQ(cell(0, 1), BLACK);
              EXPECT_THAT((std::array{pixel(0, 0), pixel(8, 0), pixel(15, 7)}), ElementsAre(RED, BLACK, RED));
          }});
}

TEST_F(GameBoy, SuperRearrangesTheBorderOfTwoTitles) {
    // The title's sixteenth character falls on 0x143 and replaces the colour flag.
    copy_bytes(slice(cartridge, 0x134), as_bytes("DONKEYKONGLAND 3"));
    seal_gameboy_cartridge(cartridge);
    const auto transfer = [] {
        poke(0x8800, 0x80); // tile 128 has colour 1 in its top left corner
        send(0x13, {1});
        // Entry 192 less 64 is tile 128, and 0x10 chooses palette 4, whose colour 1 is the green
        // written at 0x8802.
        poke(0x9000, {192, 0x10}); // the map and the colours have changed places, and tile numbers are 64 off
        poke(0x8800, {0x00, 0x00, 0xE0, 0x03});
        send(0x14, {});
    };
    play("supergb", {transfer, [] { EXPECT_THAT((std::array{pixel(0, 0), pixel(1, 0)}), ElementsAre(GREEN, BLACK)); }});
}

TEST_F(GameBoy, SuperTakesTurnsAtJoypadsAndSurvivesAnEndlessCommand) {
    play("supergb", {[] {
             pulse(0x00);
             // Ones throughout make a header that announces seven packets, 896 bits, and far more
             // follow. The next command must still be understood.
             for (int i = 0; i < 4000; ++i) pulse(0x10);
             send(0x11, {1});
             const int first = peek(P1);
             // Releasing the lines again passes the turn, and the low bits go from 0xE to 0xF.
             poke(P1, 0x30);
             EXPECT_THAT((std::array{first, peek(P1)}), ElementsAre(0x3E, 0x3F));
         }});
}

// ---- Sound.

TEST_F(GameBoy, RoutesAndShapesItsSquareWaves) {
    // Channel 2 on the left only. The frequency number is 0x400, so the pitch is 131072 / (2048 -
    // 1024) = 128. At half duty the wave spends equal time up and down, and its mean is near zero.
    const auto [left, right] = listen({{NR51, 0x20}, {NR21, 0x80}, {NR22, 0xF0}, {NR23, 0x00}, {NR24, 0x84}});
    EXPECT_NEAR(left.pitch(), 128, 2);
    EXPECT_NEAR(left.mean(), 0, left.level() / 20);
    EXPECT_EQ(right.swing(), 0);

    // Switched off first: a channel that is running keeps its phase, and may come out upside down.
    const Track narrow = listen({{NR52, 0x00}, {NR52, 0x80}, {NR21, 0x00}, {NR22, 0xF0}, {NR24, 0x84}})[0];
    // One eighth of the time up and seven eighths down.
    EXPECT_NEAR(narrow.mean() / left.level(), 0.125 - 0.875, 0.05);

    // Listening begins 0.1 seconds after the note, less what the host holds back.
    const double long_note = listen({{NR21, 0x80}, {NR22, 0xF0}, {NR24, 0xC7}})[0].sounding_time();
    const double short_note = listen({{NR21, 0x90}, {NR22, 0xF0}, {NR24, 0xC7}})[0].sounding_time();
    const double fading_note = listen({{NR21, 0x80}, {NR22, 0xD1}, {NR24, 0x87}})[0].sounding_time();
    // Only differences are compared, so the late start of the listening cancels out. 0x90 shortens
    // the note by 16 steps of 1/256 second, and the fading one goes down from 13 a step every 1/64
    // second.
    EXPECT_NEAR(long_note - short_note, 16 / 256.0, 0.002);
    EXPECT_NEAR(long_note - fading_note, 64 / 256.0 - 13 / 64.0, 0.002);

    // The sweep adds a sixteenth to the frequency number again and again, so the end must sound
    // higher than the beginning.
    const Track rising = listen({{NR10, 0x74}, {NR12, 0xF0}, {NR14, 0x85}})[0];
    EXPECT_GT(rising.part(0.23).pitch(), 1.1 * rising.part(0, 0.1).pitch());
}

TEST_F(GameBoy, PlaysItsWaveTableAndItsNoise) {
    const auto wave_at = [&](u8 level) {
        // Frequency number 0x600 gives 65536 / (2048 - 1536) = 128 passes through the table a
        // second. NR32 plays it in full with 0x20, at a quarter with 0x60 and not at all with
        // 0x00.
        std::vector<Setting> writes = {{NR51, 0x44}, {NR32, level}, {NR33, 0x00}, {NR34, 0x86}};
        for (u16 i = 0; i < 8; ++i) writes.push_back({u16(WAVE_RAM + i), 0xCC});
        return listen(writes)[0];
    };
    const Track full = wave_at(0x20);
    EXPECT_NEAR(full.pitch(), 128, 2);
    EXPECT_NEAR(wave_at(0x60).level() / full.level(), 0.25, 0.01);
    EXPECT_EQ(wave_at(0x00).swing(), 0);

    // The short register repeats after 127 steps, of which there are two in each of 1024 cycles a second.
    const Track noise = listen({{NR51, 0x88}, {NR42, 0xF0}, {NR43, 0x89}, {NR44, 0x80}})[0];
    EXPECT_NEAR(noise.repetition_rate(10, 25), 2048 / 127.0, 0.5);
}

} // namespace
