// The HSGPL card through the whole program: a console ROM of our own programs a flash page through a GROM base with
// the chip's unlock sequence, polls until the page is written, and shows the page, which the next run finds in the
// card's file. The card's file survives every way of ending a run, and a damaged one is never used or written over.
#include "base/spans.h"
#include "core/scheduler.h"
#include "input/port_list.h"
#include "input/ports.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"
#include "systems/ti99/peb.h"

#include <gmock/gmock.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>

using testing::ElementsAre;

namespace {

using Bytes = std::vector<u8>;

enum Color : u32 { BLUE = 0x000080, WHITE = 0x808080 };
Color color_of(u32 pixel) { return Color{pixel & WHITE}; }

constexpr std::size_t CHIP_FILE = 2 + 0x80000, CARD_FILE = 1 + 4 * CHIP_FILE;
const std::string card_file_4a = ".hoxel/memcard/ti99_4a_hsgpl.mem";

/// Where byte `offset` of flash chip `chip` lies in the card's file, whose chips come in the order 3, 0, 1, 2.
std::size_t file_offset(int chip, u32 offset) {
    return 1 + std::size_t(chip == 3 ? 0 : chip + 1) * CHIP_FILE + 2 + offset;
}

/// The page the program writes at 0x1000 of the first chip: a box for a character, then bytes counting from 8.
Bytes page() {
    Bytes bytes = {0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF};
    for (int k = 8; k < 256; ++k) bytes.push_back(u8(k));
    return bytes;
}

/// Changes a configuration switch; it takes effect at the next reset.
void choose(std::string_view setting, u16 value) {
    for (InputPort& entry : input_ports())
        if (port_kind(entry.type) == DIPSWITCH_NAME && entry.name == setting) entry.default_value = value;
}

/// The 4A's switches are read at its start: the card goes in at the first frame, with a reset.
void put_the_card_in(int frame) {
    if (frame != 1) return;
    choose("SNUG HSGPL card", 0x0200);
    poke(0x8332, {0, 0});
    machine_reset();
}

bool done() { return peek(0x8332) == 0x60 && peek(0x8333) == 0x0D; }

class Hsgpl : public testing::Test {
protected:
    Hsgpl() {
        Bytes rom(8_KiB);
        copy_bytes(rom, read_guest("ti99_hsgpl"));
        write_file("bios/ti99_4a/994arom.bin", rom);
        write_file("bios/ti99_4a/994agrom.bin", Bytes(0x6000));
    }

    static bool have_guest() { return !read_guest("ti99_hsgpl").empty(); }

    static RunResult run_4a(const std::function<void(int)>& also = [](int) {}) {
        return run_program({
            .arguments = {"ti99_4a"},
            .frames = 30,
            .peeks = {{0, 0x8320, 4}, {0, 0x8324, 8}, {0, 0x8330, 4}},
            .on_frame =
                [&](int frame) {
                    put_the_card_in(frame);
                    also(frame);
                },
        });
    }

    ScratchFolder folder;
};

TEST_F(Hsgpl, ProgramsAFlashPageThroughAGromBaseAndTheNextRunReadsItFromTheCardsFile) {
    if (!have_guest()) GTEST_SKIP() << skip_reason();
    const RunResult first = run_4a();
    ASSERT_EQ(first.exit_code, 0);
    EXPECT_THAT(first.memory[0], ElementsAre(0, 0, 0, 0)); // the flash was empty
    EXPECT_THAT(first.memory[1], ElementsAre(0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF));
    // The program polled while the chip wrote the page: 5 ms, far longer than one poll.
    EXPECT_GT(first.memory[2][0] << 8 | first.memory[2][1], 10);
    EXPECT_THAT(slice(first.memory[2], 2), ElementsAre(0x60, 0x0D));

    // The picture: every cell the box, white on dark blue, at (15, 9) of what the host shows.
    const auto at = [&](int x, int y) { return color_of(first.picture.at(15 + x, 9 + y)); };
    EXPECT_THAT((std::array{at(0, 0), at(7, 0), at(0, 4), at(7, 4), at(3, 7), at(248, 184), at(255, 191)}),
                testing::Each(WHITE));
    EXPECT_THAT((std::array{at(1, 1), at(6, 6), at(3, 4), at(250, 190)}), testing::Each(BLUE));

    // The card's file: the page in the first chip, whose protection the command turned on; nothing else.
    const Bytes card = read_file(card_file_4a);
    ASSERT_EQ(card.size(), CARD_FILE);
    EXPECT_THAT(slice(card, file_offset(0, 0x1000), 256), testing::ElementsAreArray(page()));
    EXPECT_EQ(card[file_offset(0, 0) - 1], 0x01);
    EXPECT_EQ(std::count(card.begin(), card.end(), 0), CARD_FILE - 257);

    // The next run finds the page, leaves it as it is, and changes nothing in the file.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::filesystem::last_write_time(card_file_4a, old);
    const RunResult second = run_4a();
    ASSERT_EQ(second.exit_code, 0);
    EXPECT_THAT(second.memory[0], ElementsAre(0xFF, 0x81, 0x81, 0x81));
    EXPECT_THAT(second.memory[1], ElementsAre(0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF));
    EXPECT_THAT(second.memory[2], ElementsAre(0, 0, 0x60, 0x0D)); // no programming
    EXPECT_EQ(read_file(card_file_4a), card);
    EXPECT_EQ(std::filesystem::last_write_time(card_file_4a), old);
}

TEST_F(Hsgpl, NeitherUsesNorWritesOverADamagedCardFile) {
    if (!have_guest()) GTEST_SKIP() << skip_reason();
    Bytes whole(CARD_FILE);
    for (std::size_t k = 0; k < 256; ++k) whole[file_offset(0, 0x1000 + u32(k))] = 0x77;
    struct Damage {
        const char* name;
        std::function<void(Bytes&)> apply;
    };
    const Damage damages[] = {
        {"cut", [](Bytes& file) { file.pop_back(); }},
        {"too long", [](Bytes& file) { file.push_back(0); }},
        {"empty", [](Bytes& file) { file.clear(); }},
        {"another version", [](Bytes& file) { file[0] = 1; }},
        {"a chip of another version", [](Bytes& file) { file[file_offset(1, 0) - 2] = 1; }},
    };
    for (const auto& [name, apply] : damages) {
        SCOPED_TRACE(name);
        Bytes damaged = whole;
        apply(damaged);
        write_file(card_file_4a, damaged);
        const RunResult run = run_4a();
        ASSERT_EQ(run.exit_code, 0);
        // The flash started empty, and the page the program wrote went nowhere.
        EXPECT_THAT(run.memory[0], ElementsAre(0, 0, 0, 0));
        EXPECT_THAT(slice(run.memory[2], 2), ElementsAre(0x60, 0x0D));
        EXPECT_EQ(read_file(card_file_4a), damaged);
    }
}

TEST_F(Hsgpl, KeepsTheWrittenPageThroughEachWayOfEndingTheRun) {
    if (!have_guest()) GTEST_SKIP() << skip_reason();
    struct Ending {
        const char* name;
        std::function<void()> event;
    };
    const Ending endings[] = {
        {"the run ends", [] {}},
        {"the machine is reset", [] { machine_reset(); }},
        {"the program is told to end", [] { std::raise(SIGTERM); }},
    };
    for (const auto& [name, event] : endings) {
        SCOPED_TRACE(name);
        std::filesystem::remove(card_file_4a);
        int done_at = -1;
        Bytes seen;
        const RunResult run = run_4a([&, &event = event](int frame) {
            if (frame > 1 && done_at < 0 && done()) {
                done_at = frame;
                event();
            }
            if (done_at >= 0 && frame == done_at + 2) seen = read_file(card_file_4a);
        });
        ASSERT_GE(done_at, 0);
        EXPECT_EQ(run.exit_code, 0);
        const Bytes card = read_file(card_file_4a);
        ASSERT_EQ(card.size(), CARD_FILE);
        EXPECT_THAT(slice(card, file_offset(0, 0x1000), 256), testing::ElementsAreArray(page()));
        if (!seen.empty()) {
            EXPECT_EQ(seen, card) << "in the file while the run goes on";
        }
    }
}

TEST_F(Hsgpl, CountsItsGromAddressOverAWholeBaseAndSharesOneRamBetweenBases48And49) {
    if (!have_guest()) GTEST_SKIP() << skip_reason();
    run_4a([](int frame) {
        if (frame != 10) return;
        const CpuScope scope(0);
        poke(0x9C02, {0x12});
        poke(0x9C02, {0x34});
        // The address read back is one past the byte the next data read gives.
        EXPECT_THAT((std::array{peek(0x9802), peek(0x9802)}), ElementsAre(0x12, 0x35));
        // Base 49 (0x98C4) writes its RAM; base 48 reads the same bytes. The program allowed writes.
        poke(0x9CC6, {0x1F});
        poke(0x9CC6, {0xFF});
        poke(0x9CC4, {0xA1});
        poke(0x9CC4, {0xB2});
        poke(0x9CC2, {0x1F});
        poke(0x9CC2, {0xFF});
        EXPECT_THAT((std::array{peek(0x98C0), peek(0x98C0)}), ElementsAre(0xA1, 0xB2));
        // The address counts past 0x1FFF, into the next 8 KiB, as no console GROM does.
        EXPECT_THAT((std::array{peek(0x98C2), peek(0x98C2)}), ElementsAre(0x20, 0x02));
    });
}

// ---- The 99/4P, whose GROM port is the card's alone.

const std::string card_file_4p = ".hoxel/memcard/ti99_4p_hsgpl.mem";

/// The card's 64 KiB ROM, split into its even and odd bytes: the console ROM at 0x4000, a mark at the start of the
/// card's own DSR (0xC000) and of the cartridge space's two pages (0x6000, 0xE000).
void install_99_4p(std::span<const u8> console_rom) {
    Bytes rom(64_KiB);
    copy_bytes(slice(rom, 0x4000), console_rom);
    copy_bytes(slice(rom, 0xC000), Bytes{0xC0, 0xDE});
    copy_bytes(slice(rom, 0x6000), Bytes{0x6A, 0x01});
    copy_bytes(slice(rom, 0xE000), Bytes{0xE1, 0x02});
    Bytes even, odd;
    for (std::size_t k = 0; k < rom.size(); ++k) (k % 2 ? odd : even).push_back(rom[k]);
    write_file("bios/ti99_4p/sgcpu_hb.bin", even);
    write_file("bios/ti99_4p/sgcpu_lb.bin", odd);
    write_file("bios/ti99_4p/evpcdsr.bin", Bytes(64_KiB));
    write_file("bios/ti99_4p/spchrom.bin", Bytes(32_KiB));
    Bytes hfdc(16_KiB);
    copy_bytes(hfdc, Bytes{0x48, 0x46});
    write_file("bios/ti99_4p/hfdc.bin", hfdc);
}

/// Sets a CRU bit from outside, as the processor does.
void cru_bit(u32 bit, bool value) { Bus16be::write_port<u16>(2 * bit, value); }

TEST_F(Hsgpl, RunsTheSameProgramOnThe99_4pAfterSwitchingAMapperPage) {
    if (!have_guest()) GTEST_SKIP() << skip_reason();
    install_99_4p(read_guest("ti99_hsgpl"));
    const auto run = [] {
        return run_program({
            .arguments = {"ti99_4p"},
            .frames = 30,
            .peeks = {{0, 0x8320, 4}, {0, 0x8324, 8}, {0, 0x8330, 4}, {0, 0x8340, 6}},
        });
    };
    const RunResult first = run();
    ASSERT_EQ(first.exit_code, 0);
    // Register 10 read back in its high byte; 0xA000 showed page 10, empty, with mapping off and page 5 with it on.
    EXPECT_THAT(first.memory[3], ElementsAre(0x05, 0x00, 0x00, 0x00, 0x12, 0x34));
    EXPECT_THAT(first.memory[0], ElementsAre(0, 0, 0, 0));
    EXPECT_THAT(first.memory[1], ElementsAre(0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF));
    EXPECT_GT(first.memory[2][0] << 8 | first.memory[2][1], 10);
    EXPECT_THAT(slice(first.memory[2], 2), ElementsAre(0x60, 0x0D));

    // The V9938 doubles every pixel of the picture, which lies at (14, 34).
    const auto at = [&](int x, int y) { return color_of(first.picture.at(14 + 2 * x, 34 + 2 * y)); };
    EXPECT_THAT((std::array{at(0, 0), at(7, 0), at(0, 4), at(7, 4), at(255, 191)}), testing::Each(WHITE));
    EXPECT_THAT((std::array{at(1, 1), at(6, 6), at(250, 190)}), testing::Each(BLUE));

    // Then the tone of divider 254.
    const Track sound = Track::from_interleaved(first.sound.samples, first.sound.rate, first.sound.channels);
    EXPECT_NEAR(sound.part(0.3).pitch(), 3'579'545.0 / 32 / 254, 2);

    const Bytes card = read_file(card_file_4p);
    ASSERT_EQ(card.size(), CARD_FILE);
    EXPECT_THAT(slice(card, file_offset(0, 0x1000), 256), testing::ElementsAreArray(page()));

    const RunResult second = run();
    ASSERT_EQ(second.exit_code, 0);
    EXPECT_THAT(second.memory[0], ElementsAre(0xFF, 0x81, 0x81, 0x81));
    EXPECT_THAT(second.memory[2], ElementsAre(0, 0, 0x60, 0x0D));
}

TEST_F(Hsgpl, GivesTheHostOnlyThe99_4psFramesWhosePictureChanged) {
    if (!have_guest()) GTEST_SKIP() << skip_reason();
    install_99_4p(read_guest("ti99_hsgpl"));
    // The program's picture stands still once the notice over it has gone, until the space bar turns the border red.
    std::map<int, int> shown;
    u32 border = 0;
    const RunResult run = run_program({
        .arguments = {"ti99_4p"},
        .frames = 330,
        .presses = {{300, KEYCODE_SPACE, 10}},
        .on_frame =
            [&](int frame) {
                shown[frame] = headless.frames_shown;
                if (frame == 305) border = headless_picture().at(4, 4);
            },
    });
    ASSERT_EQ(run.exit_code, 0);
    EXPECT_EQ(shown[290], shown[250]) << "a still picture is not handed over again";
    EXPECT_GT(shown[305], shown[290]);
    EXPECT_EQ(color_of(border), 0x800000u) << "the changed border was shown";
    EXPECT_EQ(color_of(run.picture.at(4, 4)), BLUE);
}

TEST_F(Hsgpl, PagesThe99_4psOwnRomAndFindsItsCardsInTheBoxesSixteenBitTable) {
    if (!have_guest()) GTEST_SKIP() << skip_reason();
    install_99_4p(read_guest("ti99_hsgpl"));
    constexpr u32 OWN = 0x0F00 / 2, HFDC = 0x1100 / 2;
    probe({"ti99_4p"}, {
                           [] {
                               // The card's own DSR at CRU 0x0F00, a card of 16 bits.
                               cru_bit(OWN, true);
                               EXPECT_THAT((std::array{peek(0x4000), peek(0x4001)}), ElementsAre(0xC0, 0xDE));
                               // Its bit 1 shows its ROM at 0x6000: a write to 0x6002 its second page, one to 0x6000
                               // the first.
                               EXPECT_EQ(peek(0x6000), 0) << "the HSGPL card's empty flash";
                               cru_bit(OWN + 1, true);
                               EXPECT_EQ(peek(0x6000), 0x6A);
                               poke(0x6002, 0);
                               EXPECT_THAT((std::array{peek(0x6000), peek(0x6001)}), ElementsAre(0xE1, 0x02));
                               poke(0x6000, 0);
                               EXPECT_EQ(peek(0x6000), 0x6A);
                               cru_bit(OWN + 1, false);
                               // Its bits 2 and 3 put the level registers, ILA and then ILB, in place of the window's
                               // data, in both bytes.
                               ti99::peb_set_ila_bit(1, true);
                               ti99::peb_set_ilb_bit(0, true);
                               for (const auto& [sense, level] : {std::pair{OWN + 2, 0x40}, std::pair{OWN + 3, 0x80}}) {
                                   cru_bit(sense, true);
                                   EXPECT_THAT((std::array{peek(0x4000), peek(0x4001)}), ElementsAre(level, level));
                                   cru_bit(sense, false);
                                   EXPECT_EQ(peek(0x4000), 0xC0);
                               }
                               ti99::peb_set_ila_bit(1, false);
                               ti99::peb_set_ilb_bit(0, false);
                           },
                           [] {
                               // The HFDC, a card of 8 bits, answers at its base, 0x1100, from the same table.
                               cru_bit(HFDC, true);
                               EXPECT_THAT((std::array{peek(0x4000), peek(0x4001)}), ElementsAre(0x48, 0x46));
                               // The own card is still enabled: when the active card goes, the box falls back on it.
                               cru_bit(HFDC, false);
                               EXPECT_EQ(peek(0x4000), 0xC0);
                               cru_bit(OWN, false);
                               EXPECT_EQ(peek(0x4000), 0);
                           },
                       });
}

TEST_F(Hsgpl, ReadsThe99_4psBoxFromCruBit0x200AsItWritesIt) {
    if (!have_guest()) GTEST_SKIP() << skip_reason();
    install_99_4p(read_guest("ti99_hsgpl"));
    const auto cru_group = [](u32 group) { return Bus16be::read_port<u16>(2 * group) & 0xFF; };
    probe({"ti99_4p"}, {[&] {
              // The TMS9901 repeats its 32 bits up to bit 0x1FF, its keyboard lines high with no key down; from bit
              // 0x200 the box answers, where no card sits at CRU 0x400.
              EXPECT_NE(cru_group(0), 0);
              EXPECT_EQ(cru_group(0x3C), cru_group(0));
              EXPECT_EQ(cru_group(0x40), 0);
          }});
}

} // namespace
