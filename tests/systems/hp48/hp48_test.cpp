// The HP 48, with a packed ROM of our own.
#include "base/text.h"
#include "support/hp48_programs.h"
#include "support/probe.h"
#include "support/scratch.h"

#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;

using namespace hp48_programs;

/// The CRC of the I/O block, worked out a bit at a time: CCITT's polynomial, reflected.
u16 bitwise_crc(std::span<const u8> data) {
    u16 crc = 0;
    for (const u8 nibble : data) {
        crc ^= nibble;
        for (int bit = 0; bit < 4; ++bit) crc = crc & 1 ? u16(crc >> 1 ^ 0x8408) : u16(crc >> 1);
    }
    return crc;
}

u32 peek_nibbles(u32 address, int count) {
    u32 value = 0;
    for (int i = count; i-- > 0;) value = value << 4 | (peek(address + u32(i)) & 15);
    return value;
}

constexpr u32 CLEAR = 0x314640, SET = 0x314849, LIT = 0x282337;

TEST(Hp48, AnOwnRomPlacesItsModulesChecksTheCrcDrawsNibblesAndAnAnnunciatorAndReadsAKey) {
    for (const auto& [system, file, bytes, high_first] :
         {std::tuple{"hp48s", "sxrom-e", 0x40000u, false}, {"hp48g", "gxrom-r", 0x80000u, true}}) {
        SCOPED_TRACE(system);
        const ScratchFolder folder;
        const std::vector<u8> rom = nibbles(2 * bytes);
        write_file(strprintf("bios/%s/%s", system, file), packed(rom, high_first));
        u32 crc = 0, key = 0, timer2_at_100 = 0, timer2_at_164 = 0;
        std::vector<u32> ids;
        const RunResult result = run_program({
            .arguments = {system, "-nothrottle", "-noautoframeskip"},
            .frames = 170,
            .presses = {{20, KEYCODE_F1, 200}},
            .on_frame =
                [&](int frame) {
                    const CpuScope scope(0);
                    if (frame == 100) timer2_at_100 = peek_nibbles(IO + 0x38, 8);
                    if (frame == 164) timer2_at_164 = peek_nibbles(IO + 0x38, 8);
                    if (frame == 170) {
                        crc = peek_nibbles(IO + 0x04, 4);
                        key = peek_nibbles(RAM + 0x100, 4);
                        for (u32 id = 0; id < 4; ++id) ids.push_back(peek_nibbles(RAM + 0x200 + 5 * id, 5));
                    }
                },
        });
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(crc, bitwise_crc(std::span(rom).subspan(DATA, DATA_NIBBLES)));
        EXPECT_EQ(key, 0x20u); // ON, under OUT bit 4
        // C=ID before the I/O block, before RAM's size, between its size and its address, and once RAM is placed:
        // then card 1, whose size is still 0.
        EXPECT_THAT(ids, ElementsAre(0xFFFD9u, 0x00003u, 0xC00F4u, 0x00003u));
        EXPECT_NEAR(double(timer2_at_100 - timer2_at_164), 8192, 130); // a second
        // The nibble F: its four bits in the top eight rows of the first column; then 5 beside it.
        const auto at = [&](int x, int y) { return result.picture.at(40 + x, 98 + y); };
        EXPECT_THAT((std::array{at(0, 0), at(1, 7), at(0, 8), at(0, 15), at(2, 0), at(2, 2), at(2, 4), at(2, 6)}),
                    ElementsAre(SET, SET, CLEAR, CLEAR, SET, CLEAR, SET, CLEAR));
        EXPECT_EQ(at(0, 16), CLEAR); // the second band starts 34 nibbles on
        EXPECT_EQ(result.picture.at(52, 85), LIT);
        EXPECT_EQ(result.picture.at(97, 85), CLEAR);
    }
}

TEST(Hp48, AWindowLargerThanRamShowsItAgainAndTheTimersKeepApartFromOtherRegisters) {
    const ScratchFolder folder;
    write_file("bios/hp48s/sxrom-e", packed(nibbles(0x80000, 0x80000), false)); // 512K nibbles for 256K of RAM
    std::vector<u32> seen;
    probe({"hp48s"}, {[&] {
              seen.push_back(peek_nibbles(RAM + 0x40000, 2)); // the nibbles F and 5 again
              poke(RAM + 0x40010, 0x7);
              seen.push_back(peek(RAM + 0x10));
              const u32 timer2 = peek_nibbles(IO + 0x38, 8);
              poke(IO + 0x2E, 0x9);
              poke(IO + 0x2F, 0xA);
              const u8 timer1 = u8((timer2 + 1) & 15); // unlike timer 2's lowest nibble
              poke(IO + 0x37, timer1);
              seen.push_back(peek_nibbles(IO + 0x2E, 2));
              seen.push_back(peek(IO + 0x37) == timer1);
              seen.push_back(peek_nibbles(IO + 0x38, 8) == timer2); // no tick comes within a step
          }});
    EXPECT_THAT(seen, ElementsAre(0x5F, 0x7, 0xA9, 1, 1));
}

} // namespace
