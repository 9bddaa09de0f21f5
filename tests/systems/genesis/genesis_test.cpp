// The Mega Drive, through the whole program: with a compiled cartridge, and worked from outside.
#include "base/spans.h"
#include "base/text.h"
#include "files/hash.h"
#include "media/image.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/sound_measure.h"
#include "systems/genesis/cartridge.h"

#include <gmock/gmock.h>

using testing::ElementsAre;

namespace {

using Bytes = std::vector<u8>;
using Words = std::vector<u16>;
using Steps = std::vector<std::function<void()>>;

// Builds small cartridges in memory, runs the emulator on them and checks picture, sound, memory
// and checksums. One group of tests leaves the 68000 idling while steps on the host write
// registers, tables and memories through its bus; what the screen shows is checked in a later
// step, since the machine has to run in between. The other group plays a compiled scene and
// compares whole runs. The video helpers share the processor's own state: a command sets the
// address and register 15 its increment, so that register must be set before several words are
// stored or fetched.
constexpr Offset Z80_RAM = 0xA00000, Z80_BANK = 0xA06001, VERSION = 0xA10001, PAD_1 = 0xA10003, BUS_REQUEST = 0xA11100,
                 Z80_RESET = 0xA11200, DATA = 0xC00000, CONTROL = 0xC00004, WORK_RAM = 0xFF0000;
constexpr u16 PLANE_A = 0xC000, PLANE_B = 0xE000, SPRITES = 0xF000, SCROLL = 0xF400;
// Bits of the name word of a plane cell or a sprite, above the eleven bits of the tile number.
// PALETTE is one unit of a two-bit field, so 2 * PALETTE selects the third palette.
constexpr u16 FLIP_X = 0x0800, FLIP_Y = 0x1000, PALETTE = 0x2000, PRIORITY = 0x8000;
enum Code { VRAM_READ = 0, VRAM = 1, CRAM = 3, VSRAM = 5, CRAM_READ = 8, DMA = 0x20 };

// One bit per channel, the top one, so that tests needn't know the exact shade that a full colour
// gets on the screen.
enum Color : u32 { BLACK = 0, BLUE = 0x000080, GREEN = 0x008000, RED = 0x800000, WHITE = 0x808080 };
Color at(int x, int y) { return Color{pixel(x, y) & WHITE}; }

/// It only counts the interrupts of levels 4 and 6, in the first two words of the work RAM.
Bytes idle_cartridge(u32 size = 32_KiB) {
    // The long word at 0 stays zero, so the stack pointer starts at 0 and the first push wraps to
    // the top of the work RAM. The vectors are the reset address at 0x004, level 4 at 0x070 and
    // level 6 at 0x078.
    Bytes rom(size);
    const auto put = [&](u32 address, const Bytes& bytes) { copy_bytes(slice(rom, address), bytes); };
    put(0x004, {0, 0, 0x03, 0x00});
    put(0x070, {0, 0, 0x03, 0x10});
    put(0x078, {0, 0, 0x03, 0x20});
    put(0x300, {0x46, 0xFC, 0x20, 0x00, 0x60, 0xFE});             // move #0x2000,sr; bra .
    put(0x310, {0x52, 0x79, 0x00, 0xFF, 0x00, 0x00, 0x4E, 0x73}); // addq.w #1,0xFF0000; rte
    put(0x320, {0x52, 0x79, 0x00, 0xFF, 0x00, 0x02, 0x4E, 0x73}); // addq.w #1,0xFF0002; rte
    // Other tests read this text back: DMA copies "SEGA" from 0x100, and the Z80 reads its 'S' and
    // tries to overwrite its 'A' at 0x103.
    copy_bytes(slice(rom, 0x100), as_bytes("SEGA MEGA DRIVE"));
    return rom;
}

/// The odd bytes of each block before its even ones.
Bytes separated(const Bytes& rom, u32 block_size, u32 header_size) {
    Bytes file(header_size + rom.size());
    // With blocks of 16 KiB and a header of 512, byte 0 goes to 512 + 8192, byte 1 to 512 and byte
    // 16385 to 512 + 16384. The size of the ROM must be a multiple of the block size, or the even
    // bytes of the last block would land past the end.
    for (u32 i = 0; i < rom.size(); ++i)
        file[header_size + i - i % block_size + i % block_size / 2 + (i % 2 ? 0 : block_size / 2)] = rom[i];
    return file;
}

u16 read_word(Offset address) { return Bus16be::read<u16>(address); }
void write_word(Offset address, u16 value) { Bus16be::write<u16>(address, value); }
void set_register(int number, u8 value) { write_word(CONTROL, 0x8000 | number << 8 | value); }

// The first word has the low two bits of the code and the low 14 of the address, the second the
// rest of both. VRAM at 0xC000 gives 0x4000 and 0x0003; with DMA added, the second word becomes
// 0x0083.
void command(int code, u16 address) {
    write_word(CONTROL, code << 14 | (address & 0x3FFF));
    write_word(CONTROL, code >> 2 << 4 | address >> 14);
}

void store(int code, u16 address, const Words& words) {
    command(code, address);
    for (const u16 word : words) write_word(DATA, word);
}

Words fetch(int code, u16 address, int count) {
    command(code, address);
    Words words(count);
    for (u16& word : words) word = read_word(DATA);
    return words;
}

// Registers 19 and 20 take the length in words, 21 to 23 the source as a word address, low bytes
// first. The command must come last, because it starts the transfer with whatever the registers
// hold.
void start_dma(int code, u16 address, u32 source, u16 length) {
    const u64 settings = u64{source / 2} << 16 | length;
    for (int i = 0; i < 5; ++i) set_register(19 + i, settings >> 8 * i);
    command(DMA | code, address);
}

/// Value 1 is red, green and blue in the first three palettes, and the backdrop is white. Tile 1 is full, and tile 2
/// has only its second pixel.
void prepare_picture() {
    // Each table address is shifted down to the bits that its register holds: SPRITES >> 9 is
    // 0x78. Register 15 has to be set before the stores below, which rely on the address advancing
    // by two.
    for (const auto& [number, value] : {std::pair{1, 0x74},
                                        {2, PLANE_A >> 10},
                                        {4, PLANE_B >> 13},
                                        {5, SPRITES >> 9},
                                        {7, 0xFF},
                                        {12, 0x81},
                                        {13, SCROLL >> 10},
                                        {15, 2}})
        set_register(number, value);
    store(CRAM, 2 * 1, {0x00E});
    store(CRAM, 2 * 17, {0x0E0});
    store(CRAM, 2 * 33, {0xE00});
    store(CRAM, 2 * 63, {0xEEE});
    // Sixteen words are one tile: eight rows of eight pixels, four bits each. Parentheses matter
    // here, as braces would make a list of two words.
    store(VRAM, 32, Words(16, 0x1111));
    store(VRAM, 64, {0x0100});
}

// The table counts positions from 128 pixels above and left of the screen, so partly hidden
// sprites still have positive coordinates. Size has the width less one in its upper two bits and
// the height less one in its lower two: 0b0110 is 2 by 3 cells. Link 0 ends the list.
void put_sprite(int number, int x, int y, u16 name, u8 link, u8 size = 0) {
    store(VRAM, SPRITES + 8 * number, {u16(128 + y), make_word(size, link), name, u16(128 + x)});
}

/// Where the screen has a colour.
std::vector<std::pair<int, int>> places_of(Color color) {
    const Picture picture = headless_picture();
    std::vector<std::pair<int, int>> places;
    for (int y = 0; y < 224; ++y)
        for (int x = 0; x < 320; ++x)
            if ((picture.at(x, y) & WHITE) == color) places.emplace_back(x, y);
    return places;
}

auto are_at(const std::vector<std::pair<int, int>>& places) { return testing::UnorderedElementsAreArray(places); }

class Genesis : public testing::Test {
protected:
    static void run(const Steps& steps, const Bytes& cartridge = idle_cartridge()) {
        write_file("game.bin", cartridge);
        probe({"genesis", "-cart", "./game.bin"}, steps);
    }

    static bool starts(const Bytes& file) {
        // The number of frames becomes a bool, so a file that is refused before the first frame
        // gives false.
        write_file("game.md", file);
        return run_program({.arguments = {"genesis", "-cart", "./game.md"}, .frames = 1, .capture_output = true})
            .frames;
    }

    ScratchFolder folder;
};

// ---- The compiled cartridge.

class GenesisScene : public Genesis {
protected:
    // Presses are counted from this frame, about four seconds into the run.
    static constexpr int PAINTED = 240;

    void SetUp() override {
        // An empty cartridge means that the guest could not be built. Skipping in SetUp keeps the
        // test's body from running.
        if (cartridge.empty()) GTEST_SKIP() << "no compiler for the 68000";
    }

    static RunResult play(const Bytes& file, int frames, std::vector<KeyPress> presses = {}) {
        write_file("scene.smd", file);
        return run_program({.arguments = {"genesis", "-cart", "./scene.smd", "-noautoframeskip", "-nothrottle"},
                            .frames = PAINTED + frames,
                            .presses = std::move(presses)});
    }

    const Bytes cartridge = read_guest("genesis_scene");
};

TEST_F(GenesisScene, TheShorePassesAndThePadMovesABalloon) {
    const Picture before = play(cartridge, 0).picture;
    // The second run is 20 frames longer, in which the shore moves 20 pixels left; the key is held
    // for 9 frames, which moves the balloon 9. Starting the comparison at x = 20 keeps both
    // shifted positions on the screen.
    const Picture after = play(cartridge, 20, {{PAINTED + 2, KEYCODE_LEFT, 9}}).picture;
    const auto is_grass = [](u32 color) { return (color & 0xE0E0E0) == 0x004040; };
    const auto is_stripe = [](u32 color) { return (color & 0xE0E0E0) == 0xE02020; };
    int grass = 0, stripes = 0;
    for (int y = 0; y < 224; ++y)
        for (int x = 20; x < 320; ++x) {
            grass += is_grass(before.at(x, y));
            stripes += is_stripe(before.at(x, y));
            ASSERT_EQ(is_grass(before.at(x, y)), is_grass(after.at(x - 20, y))) << x << ", " << y;
            ASSERT_EQ(is_stripe(before.at(x, y)), is_stripe(after.at(x - 9, y))) << x << ", " << y;
        }
    // Without these minimums, two blank pictures would pass the comparison above.
    EXPECT_GT(grass, 300);
    EXPECT_GT(stripes, 50);
    EXPECT_EQ(after.at(160, 120) & 0xE0E0E0, 0xE0E080) << "the sun stays";
}

TEST_F(GenesisScene, ButtonsSoundTonesAtTheComputedPitch) {
    const auto pitch = [&](ControlCode key) {
        const SoundRecording sound = play(cartridge, 60, {{PAINTED, key}}).sound;
        const Track track = Track::from_interleaved(sound.samples, sound.rate, sound.channels);
        // The key goes down at about 4.0 seconds, so silence is checked until just before it, and
        // the pitch is taken from 4.3 to 4.9, inside the five seconds of the run.
        EXPECT_LT(track.part(0, 3.9).level(), 1);
        return track.part(4.3, 0.6).pitch();
    };
    // This comes to about 440.1 Hz, and the other tone to about 630.2 Hz.
    EXPECT_NEAR(pitch(KEYCODE_LCONTROL), 1083 * (7'670'442 / 144.0) * 8 / (1 << 20), 0.5);
    EXPECT_NEAR(pitch(KEYCODE_LALT), 5'162'798 / (32 * 256.0), 0.5);
}

TEST_F(GenesisScene, EveryLayoutGivesTheSamePictureAndChecksum) {
    const Picture expected = play(cartridge, 0).picture;
    EXPECT_EQ(genesis::genesis_partialcrc(cartridge), compute_crc32(cartridge));
    for (const Bytes& file : {separated(cartridge, 16_KiB, 512), separated(cartridge, cartridge.size(), 0)}) {
        EXPECT_TRUE(play(file, 0).picture == expected);
        EXPECT_EQ(genesis::genesis_partialcrc(file), compute_crc32(cartridge));
    }
}

// ---- Files.

TEST_F(Genesis, FilesNeedALengthAndAWholeSignature) {
    EXPECT_TRUE(starts(idle_cartridge(0x600)));
    EXPECT_FALSE(starts(idle_cartridge(0x5FF)));
    EXPECT_TRUE(starts(idle_cartridge(5_MiB)));
    EXPECT_EQ(genesis::genesis_partialcrc(idle_cartridge(1699)), 0);

    // The signature is the very end of the file, so dropping one byte leaves it incomplete, and
    // the file must then be refused.
    for (const auto& [offset, text] : {std::pair{0x397F, "TETRIS"}, {512 + 0x6708, " NTEBDKN"}}) {
        Bytes file(offset);
        file.insert(file.end(), text, text + std::strlen(text));
        EXPECT_TRUE(starts(file)) << text;
        EXPECT_NE(genesis::genesis_partialcrc(file), 0);
        file.pop_back();
        EXPECT_FALSE(starts(file)) << text;
        EXPECT_EQ(genesis::genesis_partialcrc(file), 0);
    }
}

TEST_F(Genesis, TheVersionFollowsTheHeaderOfTheCartridgeInTheSlot) {
    for (const char country : {'J', 'E'}) {
        Bytes rom = idle_cartridge();
        rom[0x1F0] = country;
        write_file(std::string{country} + ".bin", rom);
    }
    // Each step checks the version left by the cartridge of the step before, then loads the next
    // one. The zero country byte of the first cartridge gives 0x80, J gives 0x00 and E gives 0xC0.
    const auto expect_then_load = [](int version, const char* file) {
        return [=] {
            EXPECT_EQ(peek(VERSION), version);
            EXPECT_TRUE(image_load(cartridge_slot(), file));
        };
    };
    run({expect_then_load(0x80, "./J.bin"), expect_then_load(0x00, "./E.bin"), expect_then_load(0xC0, "./J.bin")});
}

// ---- The machine.

TEST_F(Genesis, TheSelectLineChoosesHalfOfAPad) {
    run({[] { headless_key(KEYCODE_LCONTROL, true); },
         [] {
             // A pressed button reads as 0: the key clears bit 4 of 0x30, while the second pad
             // stays at 0x30. Raising the select line shows the other half, where nothing is
             // pressed.
             EXPECT_EQ(peek(PAD_1), 0x20);
             EXPECT_EQ(peek(PAD_1 + 2), 0x30);
             poke(PAD_1, 0x40);
             EXPECT_EQ(peek(PAD_1), 0x3F);
         }});
}

TEST_F(Genesis, EachInterruptComesOnceAFrame) {
    run({[] { set_register(1, 0x20); }, [] { set_register(0, 0x10); },
         [] {
             set_register(0, 0);
             set_register(1, 0);
         },
         [] {
             // Level 6 was on for two intervals between steps and level 4 for one. At two frames
             // an interval, that makes 4 and 2.
             EXPECT_THAT((Words{read_word(WORK_RAM), read_word(WORK_RAM + 2)}), ElementsAre(2, 4));
         }});
}

TEST_F(Genesis, TheZ80RunsWhenReleasedAndReachesTheBusThroughItsWindow) {
    // The Z80's program ends in a halt, so it needs a reset to run again with another window; it
    // runs on once the bus is released.
    const auto restart_with_window = [](Offset base) {
        write_word(Z80_RESET, 0);
        EXPECT_EQ(read_word(BUS_REQUEST), 0);
        // The bank register takes one bit per write, lowest first. For 0x400000 only the eighth
        // write, bit 22, is 1.
        for (int i = 15; i < 24; ++i) poke(Z80_BANK, bit(base, i));
        write_word(BUS_REQUEST, 0);
        EXPECT_EQ(read_word(BUS_REQUEST), 0x100);
    };
    const auto expect_read = [&](int value, Offset next_base) {
        return [=] {
            EXPECT_EQ(peek(Z80_RAM + 0x1000), value);
            restart_with_window(next_base);
        };
    };
    // A value is checked one step after its window was set: 0 before the first run, 'S' from the
    // cartridge, 0xFF where nothing answers and 0x77 from the work RAM. The last run aims at the
    // cartridge again, whose byte at 0x103 must withstand the write.
    run({[] {
             poke(WORK_RAM + 0x8100, 0x77);
             poke(Z80_RAM, {0x3A, 0x00, 0x81, 0x32, 0x00, 0x10, // ld a,(8100h); ld (1000h),a
                            0x32, 0x03, 0x81, 0x76});           // ld (8103h),a; halt
         },
         expect_read(0, 0), expect_read('S', 0x400000), expect_read(0xFF, 0xFF8000), expect_read(0x77, 0),
         [] {
             EXPECT_EQ(read_word(WORK_RAM + 0x8102), 0x0077);
             EXPECT_EQ(peek(0x103), 'A');
         }});
}

// ---- The video processor.

TEST_F(Genesis, DmaCopiesAndFillsWithinItsMemories) {
    run({[] {
        set_register(15, 2);
        start_dma(VRAM, 0, 0x100, 2);
        EXPECT_THAT(fetch(VRAM_READ, 0, 1), ElementsAre(0)) << "DMA is off";

        set_register(1, 0x10);
        start_dma(VRAM, 0xFFFE, 0x100, 2);
        EXPECT_THAT(fetch(VRAM_READ, 0xFFFE, 3), ElementsAre('S' << 8 | 'E', 'G' << 8 | 'A', 0));
        // 65535 words go almost twice round the 32768 words of video RAM, so address 0 is written
        // again and loses its "GA".
        start_dma(VRAM, 0, 0x3FFFFE, 0xFFFF);
        EXPECT_THAT(fetch(VRAM_READ, 0, 1), ElementsAre(0));

        poke(WORK_RAM + 0xFFFE, {0x01, 0x23});
        poke(WORK_RAM, {0x04, 0x56});
        // Both ends wrap: the source goes from the last word of the work RAM to its first, and the
        // destination from colour 63 to colour 0.
        start_dma(CRAM, 0xFFFE, WORK_RAM + 0xFFFE, 2);
        EXPECT_THAT(fetch(CRAM_READ, 2 * 63, 2), ElementsAre(0x0123, 0x0456));

        // Half of this source is 0x800000, which puts 0x80 into register 23 and so selects a fill.
        // It waits for the word written to DATA.
        start_dma(VRAM, 0x8000, 0x1000000, 2);
        write_word(DATA, 0x1122);
        EXPECT_THAT(fetch(VRAM_READ, 0x8000, 3), ElementsAre(0x2211, 0x2211, 0));

        write_word(CONTROL, 0x4000);
        set_register(15, 2); // this abandons the half of a command
        store(VRAM, 0x4000, {0xABCD});
        EXPECT_THAT(fetch(VRAM_READ, 0x4000, 1), ElementsAre(0xABCD));
    }});
}

TEST_F(Genesis, PrioritiesOrderTheLayers) {
    run({[] {
             prepare_picture();
             // Cells 0 to 7 have every mix of priorities, 8 to 15 lack the sprite, and 16 to 23 lack plane A.
             for (int cell = 0; cell < 24; ++cell) {
                 // Bit 2 of the cell number is plane A's priority, bit 1 plane B's and bit 0 the
                 // sprite's. Tile 0 is empty, so a false comparison removes the layer.
                 store(VRAM, PLANE_A + 2 * cell, {u16(bit(cell, 2) * PRIORITY | (cell < 16))});
                 store(VRAM, PLANE_B + 2 * cell, {u16(bit(cell, 1) * PRIORITY | PALETTE | 1)});
                 put_sprite(cell, 8 * cell, 0, bit(cell, 0) * PRIORITY | 2 * PALETTE | (cell / 8 != 1), cell + 1);
             }
         },
         [] {
             std::string fronts;
             for (int x = 0; x < 25 * 8; x += 8)
                 fronts += at(x, 0) == RED ? 'A' : at(x, 0) == GREEN ? 'B' : at(x, 0) == BLUE ? 's' : '.';
             EXPECT_EQ(fronts, "ssBsAsAs"
                               "AABBAAAA"
                               "ssBsssBs"
                               ".");
         }});
}

TEST_F(Genesis, PlanesFlipAndScrollByScreenCellLineAndColumn) {
    run({[] {
             prepare_picture();
             set_register(16, 0x01); // 64 by 32 cells
             store(VRAM, PLANE_A, {2, 0, FLIP_X | 2});
             // A row of 64 cells takes 128 bytes, so this is row 27. Flipped, the pixel falls on
             // the tile's last line, 27 * 8 + 7 = 223.
             store(VRAM, PLANE_B + 128 * 27, {PALETTE | FLIP_Y | 2});
         },
         [] {
             EXPECT_THAT(places_of(RED), are_at({{1, 0}, {22, 0}}));
             EXPECT_THAT(places_of(GREEN), are_at({{1, 223}}));
             store(VRAM, SCROLL, {u16(-3), 318});
             store(VRAM, SCROLL + 4 * 8, {100});
             store(VRAM, SCROLL + 4 * 10, {5});
             store(VSRAM, 0, {u16(-10), 200, u16(-30), 0});
         },
         [] {
             EXPECT_THAT(places_of(RED), are_at({{19, 10}}));
             EXPECT_THAT(places_of(GREEN), are_at({{319, 23}}));
             set_register(11, 2);
         },
         [] {
             EXPECT_THAT(places_of(RED), are_at({{101, 10}, {122, 10}}));
             set_register(11, 3);
         },
         [] {
             EXPECT_THAT(places_of(RED), are_at({{6, 10}, {27, 10}}));
             set_register(11, 7);
         },
         [] {
             EXPECT_THAT(places_of(RED), are_at({{6, 10}, {22, 30}}));
             // This clears the display bit of 0x74. Register 11 changes too, so a picture drawn
             // anew would not have red at (6, 10).
             set_register(1, 0x34);
             set_register(11, 0);
         },
         [] { EXPECT_EQ(at(6, 10), RED) << "the last picture stays"; }});
}

TEST_F(Genesis, SpritesFlipClipAndFollowTheirLinks) {
    run({[] {
             prepare_picture();
             store(VRAM, 32 * 13, {0x0100}); // the second column's second cell, in a sprite of 2 by 3 from tile 9
             // The pixel is 9 right and 8 down within the sprite, so it lands on (0, 0). Flipped
             // both ways in sprite 2, it is at 100 + 15 - 9 = 106 and 100 + 23 - 8 = 115.
             put_sprite(0, -9, -8, 9, 2, 0b0110);
             put_sprite(1, 50, 50, 2, 0); // not in the list
             put_sprite(2, 100, 100, FLIP_X | FLIP_Y | 9, 3, 0b0110);
             put_sprite(3, 318, 223, 2, 4);
             put_sprite(4, 318, 223, PALETTE | 2, 5); // behind the one before
             put_sprite(5, 200, 0, 2, 6);
             put_sprite(6, 200, 0, PRIORITY | PALETTE | 2, 2); // in front of it, and the list loops
         },
         [] {
             EXPECT_THAT(places_of(RED), are_at({{0, 0}, {106, 115}, {319, 223}}));
             EXPECT_THAT(places_of(GREEN), are_at({{201, 0}}));
         }});
}

TEST_F(Genesis, ASpriteFourCellsWideShowsOnlyItsLastPixelAt31PixelsLeftOfTheScreen) {
    run({[] {
             prepare_picture();
             store(VRAM, 32 * 4, {0x0000, 0x0001}); // tile 4 has only its eighth pixel
             // The sprite is 32 pixels wide, so its last pixel is at -31 + 31 = 0.
             put_sprite(0, -31, 10, 1, 0, 0b1100);  // tiles 1 to 4 side by side
         },
         [] {
             EXPECT_THAT(places_of(RED), are_at({{0, 10}}));
         }});
}

TEST_F(Genesis, AWordAtAnOddAddressChangesBothRowsOfATileThatItStraddles) {
    run({[] {
             prepare_picture();
             store(VRAM, PLANE_A, {3, 4});
             store(VRAM, 32 * 3 + 3, {0x1111}); // the last byte of the first row and the first of the second
             const Words rows = fetch(VRAM_READ, 32 * 3, 4);
             store(VRAM, 32 * 4, rows); // the same, a whole word at a time
         },
         [] {
             for (int y = 0; y < 2; ++y)
                 for (int x = 0; x < 8; ++x) EXPECT_EQ(at(x, y), at(8 + x, y)) << x << ", " << y;
             // The first byte holds the fifth and sixth pixels of a row, the second byte the third and fourth.
             EXPECT_THAT((std::array{at(4, 0), at(5, 0), at(2, 1), at(3, 1)}), ElementsAre(RED, RED, RED, RED));
         }});
}

TEST_F(Genesis, TablesBeyondTheVideoRamWrap) {
    run({[] {
             prepare_picture();
             for (const int number : {2, 4, 5, 11, 13, 16}) set_register(number, 0xFF);
             store(VRAM, 0xFE00, {128, 0x0F00, PALETTE | 0x7FF, 128}); // the sprite's third tile is tile 1
         },
         [] {
             EXPECT_THAT((std::array{at(0, 15), at(0, 16)}), ElementsAre(WHITE, GREEN));
         }});
}

} // namespace
