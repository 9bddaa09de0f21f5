// The 8-bit Atari palette: the grey row as given, and each hue between its two ends in the grey row's steps.
#include "chips/video/atari_palette.h"

#include <gmock/gmock.h>

using testing::ElementsAre;

TEST(AtariPalette, RunsEachHueFromItsDarkestToItsBrightestInTheGreyRowsSteps) {
    EXPECT_THAT((std::array{atari_palette[0x00], atari_palette[0x07], atari_palette[0x0E], atari_palette[0x0F]}),
                ElementsAre(0x000000, 0xBCBCBC, 0xFFFFFF, 0xFFFFFF));
    EXPECT_THAT((std::array{atari_palette[0x10], atari_palette[0x1E], atari_palette[0x1F]}),
                ElementsAre(0x391701, 0xFFFF98, 0xFFFF98));
    // Step 7 is 0xBC of 0xFF along the way: 0x39 + 0xC6 × 188 / 255, and so on.
    EXPECT_EQ(atari_palette[0x17], 0xCBC270u);
    // The ends of later rows.
    EXPECT_EQ(atari_palette[0x40], 0x050568u);
    EXPECT_EQ(atari_palette[0x4F], 0xFFA4FFu);
    EXPECT_EQ(atari_palette[0xF0], 0x401A02u);
}
