// The NC100 and NC200 with firmware of our own: RAM and card pages, the LCD, the tone, the keyboard's interrupt, and
// RAM and card kept from one run to the next; and the card slot's own rules.
#include "core/driver.h"
#include "media/image.h"
#include "support/guests.h"
#include "support/log_capture.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"

#include <gmock/gmock.h>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;

constexpr u32 GREY = 0x606060, GREEN = 0x80A060, BLACK = 0;

const SystemDriver& record(std::string_view name) {
    return **std::ranges::find(test_drivers, name, &SystemDriver::name);
}

struct Model {
    std::string name, rom;
    u32 rom_size;
    int lcd_lines;
    u32 background;
    u8 page_4; ///< what RAM page 4 holds once page 0 has been written
};

void PrintTo(const Model& model, std::ostream* out) { *out << model.name; }

const Model NC100 = {"nc100", "nc100.rom", 0x40000, 64, GREEN, 0x5A};
const Model NC200 = {"nc200", "nc200.rom", 0x80000, 128, GREY, 0x00};
/// The same machine with another firmware.
const Model NC100A = {"nc100a", "nc100a.rom", 0x40000, 64, GREEN, 0x5A};

/// Our firmware in ROM page 0; every later page starts with its number.
void install_firmware(const Model& model) {
    Bytes rom = read_guest("nc_firmware");
    rom.resize(model.rom_size, 0xFF);
    for (u32 page = 1; page < model.rom_size / 0x4000; ++page) rom[page * 0x4000] = u8(page);
    write_file("bios/" + model.name + "/" + model.rom, rom);
}

/// A card of 16 KB: its byte 0 is 0x3C, byte 2 0x10.
Bytes small_card() {
    Bytes card(0x4000, 0x00);
    card[0] = 0x3C;
    card[2] = 0x10;
    return card;
}

class Notebook : public testing::TestWithParam<Model> {
protected:
    void SetUp() override {
        if (read_guest("nc_firmware").empty()) GTEST_SKIP() << skip_reason();
        install_firmware(GetParam());
    }

    ScratchFolder folder;
};

TEST_P(Notebook, PagesDrawsSoundsScansAndKeepsRamAndCardAcrossRuns) {
    const Model& model = GetParam();
    write_file("card.crd", small_card());
    std::vector<int> counts;
    const auto step = [&](int frame) {
        const CpuScope scope(0);
        if (frame == 20 || frame == 70) counts.push_back(peek(0x7020) | peek(0x7021) << 8);
    };
    const RunScript script = {.arguments = {"-cart", "./card.crd", "-noautoframeskip", "-nothrottle"},
                              .system = &record(model.name),
                              .frames = 70,
                              .presses = {{30, KEYCODE_Q, 40}},
                              .peeks = {{0, 0x7000, 4}, {0, 0x7010, 10}},
                              .on_frame = step};
    const RunResult first = run_program(script);
    ASSERT_EQ(first.memory.size(), 2u);
    // RAM starts as 0xCD; the card's write switch is on by default; a card of 16 KB has the mask 3, which folds page 4
    // onto page 0.
    EXPECT_THAT(first.memory[0], ElementsAre(0xCE, 0x3C, model.page_4, 0x3C));
    Bytes rows(10);
    rows[3] = 0x04; // Q
    EXPECT_EQ(first.memory[1], rows);
    // An interrupt 10 ms after each read of the last row.
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_NEAR(counts[1] - counts[0], 100, 1);

    const Picture& screen = first.picture;
    int ink = 0;
    for (int y = 0; y < model.lcd_lines; ++y)
        for (int x = 0; x < 480; ++x) {
            const bool on_line = y == 10 || x == 100;
            ink += screen.at(x, y) == BLACK;
            if (screen.at(x, y) != (on_line ? BLACK : model.background)) ADD_FAILURE() << x << "," << y;
        }
    EXPECT_EQ(ink, 480 + model.lcd_lines - 1);

    const Track sound = Track::from_interleaved(first.sound.samples, first.sound.rate, first.sound.channels);
    EXPECT_NEAR(sound.part(0.5).pitch(), 1200, 2);

    const Bytes card = read_file("card.crd");
    ASSERT_EQ(card.size(), 0x4000u);
    EXPECT_EQ(card[2], 0x11);

    const RunResult second = run_program(script);
    ASSERT_EQ(second.memory.size(), 2u);
    EXPECT_EQ(second.memory[0][0], 0xCF);
    EXPECT_EQ(read_file("card.crd").at(2), 0x12);
}

/// The firmware has set itself up by frame 10 and leaves 0x8000-0xBFFF alone from then on.
TEST_P(Notebook, UnloadingTheCardWritesBackItsLengthAndLeavesNothingMapped) {
    Bytes card(0x5000, 0x00);
    write_file("card.crd", card);
    std::vector<int> seen;
    const auto step = [&](int frame) {
        const CpuScope scope(0);
        if (frame != 10) return;
        port_out(0x12, {0x81}); // page 1, of which the card has 0x1000 bytes
        poke(0x8000, 0x99);
        poke(0x9000, 0x77); // past the card's end
        seen = {peek(0x8000), peek(0x9000)};
        image_unload(cartridge_slot(0));
        seen.push_back(peek(0x8000));
        poke(0x8000, 0x55);
        seen.push_back(peek(0x8000));
    };
    run_program({.arguments = {"-cart", "./card.crd", "-noautoframeskip", "-nothrottle"},
                 .system = &record(GetParam().name),
                 .frames = 12,
                 .on_frame = step});
    EXPECT_THAT(seen, ElementsAre(0x99, testing::Ne(0x77), 0, 0));
    card[2] = 0x01; // the firmware's count of its starts
    card[0x4000] = 0x99;
    EXPECT_EQ(read_file("card.crd"), card);
}

TEST_P(Notebook, EmptyAndOversizedCardsAreTurnedDown) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{0x100001}}) {
        const Bytes card(size, 0x42);
        write_file("card.crd", card);
        const RunResult result = run_program({.arguments = {"-cart", "./card.crd", "-noautoframeskip", "-nothrottle"},
                                              .system = &record(GetParam().name),
                                              .frames = 2,
                                              .capture_output = true});
        EXPECT_NE(result.exit_code, 0) << size;
        EXPECT_THAT(result.output + result.errors, testing::HasSubstr("card")) << size;
        EXPECT_EQ(read_file("card.crd"), card);
    }
}

INSTANTIATE_TEST_SUITE_P(Models, Notebook, testing::Values(NC100, NC200),
                         [](const auto& info) { return info.param.name; });

/// Runs `steps` at frames 2, 4 and so on of a model whose firmware only halts, with END, the on button, held from
/// frame 3.
void with_idle_machine(const Model& model, const std::vector<std::function<void()>>& steps) {
    const ScratchFolder folder;
    Bytes rom = {0xF3, 0x76}; // di; halt
    rom.resize(model.rom_size, 0xFF);
    for (u32 page = 1; page < model.rom_size / 0x4000; ++page) rom[page * 0x4000] = u8(page);
    write_file("bios/" + model.name + "/" + model.rom, rom);
    std::size_t taken = 0;
    const auto step = [&](int frame) {
        const CpuScope scope(0);
        if (frame % 2 == 0 && taken < steps.size()) steps[taken++]();
    };
    run_program({.arguments = {"-noautoframeskip", "-nothrottle"},
                 .system = &record(model.name),
                 .frames = 2 * int(steps.size()),
                 .presses = {{3, KEYCODE_END, 100}},
                 .on_frame = step});
    EXPECT_EQ(taken, steps.size());
}

TEST(Nc, PagesByKindAndMask) {
    for (const auto& [model, page_5_is_page_1, rom_page_21] :
         {std::tuple{NC100, true, 5}, std::tuple{NC100A, true, 5}, std::tuple{NC200, false, 21}}) {
        with_idle_machine(model, {[&, model = model, page_5_is_page_1 = page_5_is_page_1, rom_page_21 = rom_page_21] {
                              port_out(0x11, {0x41});
                              poke(0x4000, 0x11);
                              port_out(0x12, {0x45});
                              poke(0x8000, 0x77);
                              EXPECT_EQ(peek(0x4000), page_5_is_page_1 ? 0x77 : 0x11) << model.name;
                              EXPECT_EQ(port_in(0x12), 0x45);
                              std::vector<int> rom;
                              for (const u8 value : {0x05, 0xC5, 0x15}) {
                                  port_out(0x12, {value});
                                  poke(0x8000, 0x00); // ROM keeps no writes
                                  rom.push_back(peek(0x8000));
                              }
                              EXPECT_THAT(rom, ElementsAre(5, 5, rom_page_21)) << model.name;
                              port_out(0x12, {0x81}); // no card: nothing there
                              poke(0x8000, 0x12);
                              EXPECT_EQ(peek(0x8000), 0) << model.name;
                          }});
    }
}

/// A second run in the same process whose LCD shows what the first one's last frame did draws it all the same.
TEST(Nc, TheLcdIsDrawnInEachRun) {
    const ScratchFolder folder;
    Bytes rom = {0xF3, 0x76}; // di; halt
    rom.resize(NC100.rom_size, 0xFF);
    write_file("bios/nc100/nc100.rom", rom);
    const RunScript script = {
        .arguments = {"-noautoframeskip", "-nothrottle"}, .system = &record("nc100"), .frames = 3};
    for (int run = 0; run < 2; ++run) {
        // RAM from 0 holds 0xCD, 11001101 in ink and background.
        const Picture screen = run_program(script).picture;
        EXPECT_THAT((std::array{screen.at(0, 0), screen.at(2, 0), screen.at(7, 0)}), ElementsAre(BLACK, GREEN, BLACK))
            << run;
    }
}

/// The LCD's start in RAM, 0xF000 on the NC100 and 0xE000 on the NC200, written here through RAM page 3 at 0x4000;
/// the NC200's backlight turns its grey green. Its first byte lights the first dot only.
TEST(Nc, TheLcdStartsWherePortZeroSaysAndTheBacklightTurnsItGreen) {
    std::vector<u32> seen;
    const auto look = [&] { seen.insert(seen.end(), {pixel(0, 0), pixel(1, 0)}); };
    with_idle_machine(NC100, {[] {
                                  port_out(0x11, {0x43});
                                  poke(0x7000, 0x80);
                                  port_out(0x00, {0xF0});
                              },
                              look});
    with_idle_machine(NC200, {[] {
                                  port_out(0x11, {0x43});
                                  poke(0x6000, 0x80);
                                  port_out(0x00, {0xF0});
                              },
                              look, [] { port_out(0x70, {0x00}); }, look, [] { port_out(0x70, {0x04}); }, look});
    EXPECT_THAT(seen, ElementsAre(BLACK, GREEN, BLACK, GREY, BLACK, GREEN, BLACK, GREY));
}

/// Status bits are active low: the keyboard's is 3, the NC200's on button 4. A 0 bit written acknowledges.
TEST(Nc, InterruptStatusAndCardStatus) {
    with_idle_machine(NC100, {[] {
                          EXPECT_EQ(port_in(0x90), 0xF7);
                          port_out(0x90, {0xF7});
                          EXPECT_EQ(port_in(0x90), 0xFF);
                          EXPECT_EQ(port_in(0xA5) & 0xC0, 0x80); // no card, the write switch on
                      }});
    with_idle_machine(NC200, {[] {},
                              [] {
                                  EXPECT_EQ(port_in(0x90), 0xE7);
                                  port_out(0x90, {0xF7});
                                  EXPECT_EQ(port_in(0x90), 0xEF);
                                  EXPECT_EQ(port_in(0xA0), 0x9A);
                              }});
}

TEST(Nc, BothModelsLogTheInterruptMaskAsTheNc200Does) {
    for (const Model& model : {NC100, NC200}) {
        with_idle_machine(model, {[&] {
                              const LogCapture log;
                              port_out(0x60, {0x5A});
                              EXPECT_THAT(log.text(), testing::HasSubstr("irq mask nc200 w: 50\n")) << model.name;
                          }});
    }
}

} // namespace
