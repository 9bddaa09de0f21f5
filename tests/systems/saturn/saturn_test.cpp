// The Saturn, started from its record with a small firmware, and worked from outside.
#include "core/scheduler.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "systems/families.h"

#include <gmock/gmock.h>

using testing::ElementsAre;

// Runs a small firmware on the Saturn and looks at its picture, memory and ports in steps that lie
// some frames apart. A step checks what the firmware or the step before has left, then writes what
// the next one is to see; answers that come at once are checked within a step. The system's record
// is taken from this family, because its name does not start it.
extern const Family saturn_family;

namespace {

constexpr Offset SMPC = 0x00100000, CD = 0x05890000, SOUND_RAM = 0x05A00000, VDP1_RAM = 0x05C00000,
                 VDP2_RAM = 0x05E00000, VDP2 = 0x05F80000, INTERRUPT_MASK = 0x05FE00A0, WORK_RAM = 0x06000000;

enum Color : u32 { BLACK = 0, BLUE = 0x000080, GREEN = 0x008000, RED = 0x800000, YELLOW = 0x808000, WHITE = 0x808080 };
// Keeps the top bit of each channel, so slightly different shades compare equal: 0x00F800 becomes
// 0x008000, GREEN. A channel below 0x80 counts as dark.
Color at(int x, int y) { return Color{pixel(x, y) & WHITE}; }

u32 read_long(Offset address) { return Bus32be::read<u32>(address); }
void write_long(Offset address, u32 value) { Bus32be::write<u32>(address, value); }
void command(u8 number) { poke(SMPC + 0x1F, number); }

class Saturn : public testing::Test {
protected:
    // The skip is here and not in a constructor because GTEST_SKIP returns from the function, and
    // a skip in SetUp keeps the test body from running.
    void SetUp() override {
        const std::vector<u8> firmware = read_guest("saturn_firmware");
        if (firmware.empty()) GTEST_SKIP() << "no SH assembler";
        write_file("bios/saturn/sega_101.bin", firmware);
    }

    static void run(const std::vector<std::function<void()>>& steps, int frames_per_step = 4) {
        probe({}, steps, frames_per_step, saturn_family.identification_only[0]);
    }

    ScratchFolder folder;
};

TEST_F(Saturn, CannotBeStartedByName) {
    EXPECT_EQ(run_program({.arguments = {"saturn"}, .capture_output = true}).frames, 0);
}

TEST_F(Saturn, BothEndsOfTheBlankInterruptUntilMaskedAndAgainAfterAReset) {
    const auto expect_counts = [](int starts, int ends) {
        EXPECT_NEAR(read_long(WORK_RAM), starts, 1);
        EXPECT_NEAR(read_long(WORK_RAM + 4), ends, 1);
    };
    run({[&] {
             expect_counts(30, 30);
             // A clear bit lets an interrupt through. ~2u clears bit 1 alone, so in the next 30
             // frames the ends go on to 60 while the starts stay at 30.
             write_long(INTERRUPT_MASK, ~2u);
         },
         [&] {
             expect_counts(30, 60);
             // Both counts are back at 30 after the next 30 frames, so the reset has to undo the
             // mask as well as the counts.
             machine_reset();
         },
         [&] { expect_counts(30, 30); }},
        30);
}

TEST_F(Saturn, ShowsBackgroundsAndASprite) {
    run({[] {
             EXPECT_THAT((std::array{at(0, 0), at(1, 0), at(3, 7), at(508, 7)}), ElementsAre(GREEN, BLUE, BLUE, GREEN));
             EXPECT_THAT((std::array{at(0, 8), at(1, 8), at(4, 23), at(4, 24)}),
                         ElementsAre(YELLOW, BLUE, YELLOW, BLUE));
             EXPECT_THAT((std::array{at(100, 60), at(162, 91)}), testing::Each(RED));
             EXPECT_THAT((std::array{at(98, 60), at(101, 60), at(100, 59), at(164, 91), at(162, 92)}),
                         testing::Each(BLUE));
             // The long is 0x00200000: the halfword at 0x24 becomes 0x0020, which is 4 in its bits
             // 3 to 5, and the one at 0x26 becomes 0.
             write_long(VDP1_RAM + 0x24, 4 << 19); // a sprite with a palette
         },
         [] {
             EXPECT_EQ(at(100, 60), BLUE);
             write_long(VDP2, 0);
         },
         [] { EXPECT_EQ(at(0, 0), BLACK); }});
}

TEST_F(Saturn, AddressesWrapWithinTheVideoMemories) {
    run({[] {
             Bus32be::write<u16>(VDP2 + 2 * 30, 0x7000); // the planes move up by a multiple of 512 KB
             write_long(VDP2_RAM + 0x8000, 0xFFFFC002);  // so does this cell
             // 0xFFFF counts units of 8 bytes, so the data begins at 0x7FFF8, 8 bytes before the
             // end of 512 KB. 0x3FFF gives a width of 0x3F * 8 = 504 and a height of 255.
             write_long(VDP1_RAM + 0x28, 0xFFFF3FFF);    // the largest sprite, from the last 8 bytes
             write_long(VDP1_RAM + 0x2C, 0xFF920000);    // at (0, 50)
             write_long(VDP1_RAM + 0x40, 0);             // in a list without an end
         },
         [] {
             EXPECT_THAT((std::array{at(0, 0), at(8, 0)}), ElementsAre(YELLOW, GREEN));
             // After 8 bytes the data goes on at the start of the RAM, so the byte at 0x1000 there
             // is 8 + 0x1000 = 4,104 bytes into the sprite. At two bytes a pixel that is pixel
             // 2,052: column 36 of row 4, seen at (36, 54).
             EXPECT_EQ(at((8 + 0x1000) / 2 % 504, 50 + (8 + 0x1000) / 2 / 504), RED);
         }});
}

TEST_F(Saturn, SystemManagerAndCdBlockAnswerCommands) {
    run({[] {
        EXPECT_EQ(peek(SMPC + 0x63), 1);
        command(0x10);
        EXPECT_THAT((std::array{peek(SMPC + 0x21), peek(SMPC + 0x33), peek(SMPC + 0x5F)}), ElementsAre(0xC0, 1, 0x10));
        EXPECT_EQ(read_long(SMPC + 0x60), 0x00400000);
        command(0x19);
        command(0x10);
        // The status is asked for again with 0x10 after command 0x19, and bit 6 is gone from it:
        // 0xC0 has become 0x80.
        EXPECT_EQ(peek(SMPC + 0x21), 0x80);

        // Reading changes the answer: bit 28 is set on the second read and clear again on the
        // third. Another read put in here would shift the order.
        for (const u32 expected : {0x00430000, 0x10430000, 0x00430000}) EXPECT_EQ(read_long(CD + 0x18), expected);
        write_long(CD + 0x24, 0);
        EXPECT_EQ(read_long(CD + 0x1C), 0xFFFF0000);
        write_long(CD + 0x18, 0x01000000);
        // The word at 0x24 completes a command, so it is written after the one at 0x18 and before
        // the answer is read.
        write_long(CD + 0x24, 0);
        EXPECT_EQ(read_long(CD + 0x18), 0x17000000);
        write_long(CD + 0x08, 0xFFFFFFFF);
        EXPECT_EQ(read_long(CD + 0x08), 0x00010000);
        EXPECT_EQ(read_long(CD + 0x28), 0xA5A5A5A5);

        write_long(0x00190004, 0x12345678);
        EXPECT_EQ(read_long(0x00180004), 0x12345678) << "the backup RAM shows twice";
    }});
}

TEST_F(Saturn, SoundProcessorRunsAProgramPutIntoItsRam) {
    run({[] {
             EXPECT_EQ(read_long(SOUND_RAM), 0x1000);
             // Stops the sound processor before its RAM is changed. The zero found in the next
             // step shows that the program has not run meanwhile.
             command(0x07);
             // The 68000 takes its stack pointer from address 0 and its first instruction's
             // address from address 4. This is the low byte of the latter, pointing at the code
             // put at 0x10.
             poke(SOUND_RAM + 7, 0x10);
             poke(SOUND_RAM + 0x10, {0x31, 0xF9, 0x00, 0x10, 0x00, 0x00, 0x01, 0x02, // move.w 0x100000,0x102.w
                                     0x60, 0xFE});
         },
         [] {
             EXPECT_EQ(read_long(SOUND_RAM + 0x100), 0);
             command(0x06);
         },
         [] { EXPECT_EQ(read_long(SOUND_RAM + 0x100), 0xDEED); }});
}

} // namespace
