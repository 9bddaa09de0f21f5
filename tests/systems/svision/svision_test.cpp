// The Supervision through the whole program: a compiled cartridge, and the machine worked from outside.
#include "base/spans.h"
#include "media/image.h"
#include "support/guests.h"
#include "support/log_capture.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

using Bytes = std::vector<u8>;

// Plays two kinds of cartridge: a compiled scene, which leaves its results in RAM for the test to
// read, and a synthetic one that only idles, so that memory and registers change just as the test
// pokes them. The steps given to the probe run in order with emulated time passing between them,
// so a step that starts something is followed by one that checks the outcome. Checks go through
// memory, single pixels, the recorded samples, the log and the exit code.
constexpr Offset RESULTS = 0x1F00, SCROLL = 0x2002, TIMER_START = 0x2023, BANK_SELECT = 0x2026, TIMER_STATUS = 0x2027;

// Low byte first, in two separate reads: 0x34 at the address and 0x12 after it give 0x1234.
int word_at(Offset address) { return peek(address) | peek(address + 1) << 8; }

/// Each 16 KiB bank is filled with its number plus 0xA0; the last one idles with interrupts off, and returns from
/// the NMI at once.
Bytes idle_cartridge(u32 size = 64_KiB) {
    Bytes rom(size);
    // One peek thus tells which bank a window shows: offset 0x4000 holds 0xA1, offset 0xC000 and
    // up 0xA3.
    for (u32 i = 0; i < size; ++i) rom[i] = 0xA0 + i / 16_KiB;
    // A smaller image ends before 0xC000, so it has no room for the program or the vectors and
    // stays plain filler.
    if (size == 64_KiB) {
        // The jump goes to itself. These five bytes replace the filler at the start of the last
        // bank, which is why the tests look for 0xA3 at 0xC100 or 0x8100 and not at the first byte
        // of a window.
        copy_bytes(slice(rom, 0xC000), Bytes{0x78, 0x4C, 0x01, 0xC0, 0x40}); // sei; jmp $C001; rti
        // The vectors, low byte first: NMI to the rti at 0xC004, reset to 0xC000, IRQ to the rti
        // as well.
        copy_bytes(slice(rom, 0xFFFA), Bytes{0x04, 0xC0, 0x00, 0xC0, 0x04, 0xC0});
    }
    return rom;
}

class Supervision : public testing::Test {
protected:
    // Each call writes game.sv anew before the machine starts, so a test may play several
    // cartridges one after the other.
    RunResult play(const std::vector<std::function<void()>>& steps, const Bytes& cartridge = idle_cartridge()) {
        write_file("game.sv", cartridge);
        return probe({"svision", "-cart", "./game.sv"}, steps);
    }

    ScratchFolder folder;
};

TEST_F(Supervision, PlaysACompiledCartridge) {
    const Bytes cartridge = read_guest("svision_scene");
    // Without the compiled scene the test is skipped, not failed.
    if (cartridge.empty()) GTEST_SKIP() << skip_reason();
    write_file("scene.sv", cartridge);
    std::vector<int> frames, timer_irqs, joypad;
    const RunResult run = run_program({.arguments = {"svision", "-cart", "./scene.sv"},
                                       .frames = 120,
                                       .presses = {{60, KEYCODE_LCONTROL, 30}},
                                       .on_frame = [&](int frame) {
                                           const CpuScope scope(0);
                                           // Only differences between the two moments are checked,
                                           // so the frames spent starting up don't matter. The 60
                                           // frames between them are taken as one second.
                                           if (frame == 40 || frame == 100) {
                                               frames.push_back(word_at(RESULTS + 8));
                                               timer_irqs.push_back(word_at(RESULTS + 10));
                                           }
                                           // The key goes down at frame 60 for 30 frames: frame 50
                                           // sees it up and frame 80 sees it held. A held button
                                           // reads as 0, here bit 5.
                                           if (frame == 50 || frame == 80) joypad.push_back(peek(RESULTS + 3));
                                       }});
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1] - frames[0], 60);
    // A second at 4 MHz: every 4096 cycles, and the few that the handler takes to start the timer again.
    EXPECT_LE(timer_irqs[1] - timer_irqs[0], 4'000'000 / 4096);
    // Together the two bounds allow 961 to 976 interrupts, the lower one granting the handler up
    // to 64 cycles each time.
    EXPECT_GE(timer_irqs[1] - timer_irqs[0], 4'000'000 / (4096 + 64));
    EXPECT_THAT(joypad, ElementsAre(0xFF, 0xDF)); // "A"

    const RunResult marks =
        run_program({.arguments = {"svision", "-cart", "./scene.sv"}, .frames = 30, .peeks = {{0, RESULTS, 5}}});
    // The fourth byte is the joypad's, which the run above has checked, so any value passes here.
    EXPECT_THAT(marks.memory[0], ElementsAre(0xB0, 0xB1, 0xB2, testing::_, 0xA5));

    // Four bands of 40 pixels, lightest first.
    for (int y : {0, 159}) {
        // Columns 39 and 40 pin the edge between the first two bands, 0 and 159 the ends of the
        // row; the first and last rows must agree.
        EXPECT_THAT((std::array{run.picture.at(0, y), run.picture.at(39, y), run.picture.at(40, y),
                                run.picture.at(80, y), run.picture.at(120, y), run.picture.at(159, y)}),
                    ElementsAre(0xE0E0E0, 0xE0E0E0, 0xB9B9B9, 0x545454, 0x121212, 0x121212));
    }

    const Track left = Track::from_interleaved(run.sound.samples, run.sound.rate, run.sound.channels, 0).part(1);
    const Track right = Track::from_interleaved(run.sound.samples, run.sound.rate, run.sound.channels, 1).part(1);
    ASSERT_EQ(run.sound.channels, 2);
    // Register 0 of 100 is 6400 cycles, counted in whole samples.
    EXPECT_NEAR(left.pitch(), double(run.sound.rate) / int(run.sound.rate * 6400 / 4e6), 1);
    EXPECT_GT(left.swing(), 1000);
    // Silence on the right must be exact, since the scene sounds on the left channel alone.
    EXPECT_EQ(right.swing(), 0);
}

TEST_F(Supervision, SwitchesTheLowerWindowOnly) {
    play({[] {
        EXPECT_THAT((std::array{peek(0x8000), peek(0xBFFF), peek(0xC100)}), ElementsAre(0xA0, 0xA0, 0xA3));
        // Bits 5 and 6 hold the bank number, so 0x20 selects bank 1; the window at 0xC000 keeps
        // showing bank 3.
        poke(BANK_SELECT, 0x20);
        EXPECT_THAT((std::array{peek(0x8000), peek(0xBFFF), peek(0xC100)}), ElementsAre(0xA1, 0xA1, 0xA3));
        poke(BANK_SELECT, 0x9F); // only bits 5 and 6 count
        EXPECT_THAT((std::array{peek(0x8000), peek(0xC100)}), ElementsAre(0xA0, 0xA3));
        // Bank 3 now shows in both windows. It is read at 0x8100 because 0x8000 would give 0x78,
        // the first byte of the idle program.
        poke(BANK_SELECT, 0x60);
        EXPECT_EQ(peek(0x8100), 0xA3);
        // Neither write may stick: the cartridge keeps its byte, 0x6000 reads 0, and the bank
        // register still reads back what it was given.
        poke(0x8100, 0x11);
        poke(0x6000, 0x11);
        EXPECT_THAT((std::array{peek(0x8100), peek(0x6000), peek(BANK_SELECT)}), ElementsAre(0xA3, 0, 0x60));
    }});
    // Nothing is mirrored: half a cartridge leaves the fixed window empty.
    play({[] {
             // Mirrored, the upper window would show bank 1 and read 0xA1.
             EXPECT_THAT((std::array{peek(0x8000), peek(0xC000), peek(0xFFFF)}), ElementsAre(0xA0, 0, 0));
         }},
         idle_cartridge(32_KiB));
}

TEST_F(Supervision, TimerExpiresAfterItsCountOf256Cycles) {
    play({[] {
              // 16 x 256 is 4096 cycles, far less than a frame, so the timer has run out by the
              // next step.
              poke(TIMER_START, 0x10);
              EXPECT_EQ(peek(TIMER_STATUS), 0);
              // The 0x40 written here reads back beside bit 0, which tells that the timer has
              // expired.
              poke(TIMER_STATUS, 0x40);
          },
          [] {
              EXPECT_EQ(peek(TIMER_STATUS), 0x41);
              poke(TIMER_START, 0xFF); // 65280 cycles, so about a frame
              // Starting the timer again clears bit 0 and leaves the 0x40 alone.
              EXPECT_EQ(peek(TIMER_STATUS), 0x40);
          },
          [] {
              EXPECT_EQ(peek(TIMER_STATUS), 0x41);
              poke(TIMER_START, 0); // at once
          },
          [] { EXPECT_EQ(peek(TIMER_STATUS), 0x41); }});
}

TEST_F(Supervision, LogsTheReadsOfTheTimerStartButNotOfItsStatus) {
    play({[] {
        // Made inside the step, so it holds what these two reads log. The second expectation also
        // shows that the capture works; on an empty log the first would pass for nothing.
        const LogCapture log;
        peek(TIMER_STATUS);
        peek(TIMER_START);
        EXPECT_THAT(log.text(), testing::Not(HasSubstr("svision read 0027")));
        EXPECT_THAT(log.text(), HasSubstr("svision read 0023"));
    }});
}

TEST_F(Supervision, SoundsATonesFirstHalfAndTheSampleAfterIt) {
    constexpr Offset TONE_0 = 0x2010;
    write_file("game.sv", idle_cartridge());
    // The empty second step keeps the machine running once the tone is set, so that there is sound
    // to measure.
    const RunResult run = probe({"svision", "-cart", "./game.sv"},
                                {[] {
                                     poke(TONE_0 + 2, 0x40 | 15); // left, at full volume
                                     poke(TONE_0, 11);            // 11 steps of 64 cycles
                                 },
                                 [] {}},
                                20);
    // One cycle lasts 2.5e-7 seconds. At 44,100 samples a second the 704 cycles make 7.76 samples,
    // cut to a period of 7: 4 high and 3 low.
    const Track left = Track::from_interleaved(run.sound.samples, run.sound.rate, 2, 0).part(0.45, 0.2);
    // Of a period in whole samples, the first half and one more are high.
    const int period = int(11 * run.sound.rate * 64 * 2.5e-7), high = period / 2 + 1;
    std::vector<int> highs, lows;
    int length = 0;
    // At each change between zero and non-zero, the length counted so far belongs to the run that
    // ended at the sample before. Samples 5 5 0 0 0 5 give a high run of 2 and a low run of 3. The
    // run still open at the end is never stored, so its cut length can't spoil the check.
    for (std::size_t i = 1; i < left.samples.size(); ++i) {
        ++length;
        if ((left.samples[i] != 0) == (left.samples[i - 1] != 0)) continue;
        (left.samples[i - 1] != 0 ? highs : lows).push_back(length);
        length = 0;
    }
    // Enough runs must remain once the first is dropped, or the checks on each of them would prove
    // little.
    ASSERT_GT(highs.size(), 4u);
    ASSERT_GT(lows.size(), 4u);
    // The first run may have begun before the part.
    EXPECT_THAT(std::vector(highs.begin() + 1, highs.end()), testing::Each(high)) << period;
    EXPECT_THAT(std::vector(lows.begin() + 1, lows.end()), testing::Each(period - high)) << period;
}

TEST_F(Supervision, ScrollsByWholeBytes) {
    const auto rows = [](int scroll) {
        // The scroll is captured by value, because the step runs after this call has returned.
        return [scroll] {
            for (int row = 0; row < 160; ++row) {
                // A row takes 48 bytes of four pixels, though only 160 pixels show. 0xE4 holds the
                // shades 3, 2, 1, 0 from its top bits down, and the lowest pair is the leftmost
                // pixel, so byte 1 shows all four from lightest to darkest.
                for (int column = 0; column < 48; ++column) poke(0x4000 + 48 * row + column, column == 1 ? 0xE4 : 0);
            }
            poke(SCROLL, scroll);
        };
    };
    const auto first_pixels = [] {
        std::array<u32, 8> pixels;
        for (int x = 0; x < 8; ++x) pixels[x] = pixel(x, 80);
        return pixels;
    };
    play({rows(0),
          [&] {
              EXPECT_THAT(first_pixels(),
                          ElementsAre(0xE0E0E0, 0xE0E0E0, 0xE0E0E0, 0xE0E0E0, 0xE0E0E0, 0xB9B9B9, 0x545454, 0x121212));
          },
          rows(7),
          [&] {
              // A scroll of 7 pixels moves the picture by one whole byte, 7 / 4 = 1, and the other
              // 3 pixels have no effect: byte 1 now starts at the left edge.
              EXPECT_THAT(first_pixels(),
                          ElementsAre(0xE0E0E0, 0xB9B9B9, 0x545454, 0x121212, 0xE0E0E0, 0xE0E0E0, 0xE0E0E0, 0xE0E0E0));
          }});
}

TEST_F(Supervision, ShowsAByteThatChangesAfterFramesThatShowedTheSame) {
    play({[] {
              for (Offset address = 0x4000; address < 0x4000 + 48 * 160; ++address) poke(address, 0);
              poke(SCROLL, 0);
          },
          [] {
              EXPECT_EQ(pixel(0, 0), 0xE0E0E0);
              EXPECT_EQ(pixel(159, 159), 0xE0E0E0);
          },
          [] { poke(0x4000 + 48 * 159 + 39, 0xC0); },
          [] {
              // Byte 39 of the last row covers pixels 156 to 159, and 0xC0 sets only its top pair,
              // the rightmost pixel. The neighbour must stay light.
              EXPECT_EQ(pixel(159, 159), 0x121212);
              EXPECT_EQ(pixel(158, 159), 0xE0E0E0);
              poke(0x4000, 0x03);
          },
          [] {
              // 0x03 sets the lowest pair, the leftmost pixel of the byte.
              EXPECT_EQ(pixel(0, 0), 0x121212);
              EXPECT_EQ(pixel(1, 0), 0xE0E0E0);
          }});
}

TEST_F(Supervision, RefusesCartridgesOfOtherSizes) {
    // Three whole banks, so it is the size itself that is refused and not a broken bank.
    write_file("odd.sv", Bytes(48_KiB, 0xEA));
    write_file("large.sv", Bytes(128_KiB, 0xEA));
    write_file("empty.sv", Bytes{});
    for (const char* name : {"./odd.sv", "./large.sv", "./empty.sv"}) {
        SCOPED_TRACE(name);
        const RunResult run = run_program({.arguments = {"svision", "-cart", name}, .capture_output = true});
        EXPECT_NE(run.exit_code, 0);
        // Skips the "./", and searches both streams, so the message may come on either.
        EXPECT_THAT(run.output + run.errors, HasSubstr(std::string(name + 2)));
    }
    // With no cartridge named at all, the refusal is a different one.
    const RunResult bare = run_program({.arguments = {"svision"}, .capture_output = true});
    EXPECT_NE(bare.exit_code, 0);
    EXPECT_THAT(bare.output + bare.errors, HasSubstr("must have an image"));
}

} // namespace
