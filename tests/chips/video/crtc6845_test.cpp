// Both forms of the 6845.
#include "chips/video/crtc6845.h"
#include "chips/video/crtc6845_clocked.h"
#include "core/state.h"
#include "support/bench_machine.h"

#include <gtest/gtest.h>

namespace {

using Numbers = std::vector<int>;

// The position in the list is the register number, so a list must start at register 0 and cannot
// skip one. A shorter list leaves the later registers alone.
void program_clocked(const Numbers& values) {
    for (std::size_t number = 0; number < values.size(); ++number) {
        crtc6845_address_w(0, u8(number));
        crtc6845_register_w(0, u8(values[number]));
    }
}

// Port 0 selects and port 1 writes. The register stays selected, so a read of port 1 straight
// afterwards looks at the same one.
void set_register(u8 number, u8 value) {
    crtc6845_0_port_w(0, number);
    crtc6845_0_port_w(1, value);
}

TEST(ClockedCrtc6845, AFrameHasItsProgrammedShape) {
    static Numbers sync_times;
    // Static so that the callback, which captures nothing, can stamp each change with the clock
    // that the loop below counts.
    static int now;
    for (const int adjust : {0, 3}) {
        sync_times.clear();
        crtc6845_config({.vertical_sync = [](int) { sync_times.push_back(now); }});
        program_clocked({127, 80, 98, 0x08, 38, adjust, 32, 34, 0, 7, 0x20, 0, 0x3F, 0x00});
        // 39 rows of 8 lines make 312, and register 5 adds its extra lines. A line is 127 + 1
        // clocks.
        const int lines = 312 + adjust, frame = 128 * lines;
        int horizontal_sync = 0;
        Numbers addresses;
        for (now = 0; now < 2 * frame; ++now) {
            crtc6845_clock();
            // Measures the second frame alone; the sync times are kept for both.
            if (now < frame) continue;
            horizontal_sync += crtc6845_horizontal_sync_r();
            if (crtc6845_display_enabled_r()) addresses.push_back(crtc6845_memory_address_r());
        }
        // Each frame reports the start and the end of its vertical sync, so two frames give four
        // times.
        ASSERT_EQ(sync_times.size(), 4u);
        EXPECT_EQ(sync_times[2] - sync_times[0], frame);
        EXPECT_EQ(sync_times[1] - sync_times[0], 16 * 128);
        EXPECT_EQ(horizontal_sync, 8 * lines);
        ASSERT_EQ(addresses.size(), 80u * 32 * 8);
        // All eight lines of a row repeat the same 80 addresses, so entry 80 is again 0x3F00 and
        // entry 640 is 0x3F50. The last address wraps at 14 bits: 0x3F00 + 2560 - 1 becomes
        // 0x08FF.
        EXPECT_EQ((Numbers{addresses[0], addresses[80], addresses[8 * 80], addresses.back()}),
                  (Numbers{0x3F00, 0x3F00, 0x3F50, 80 * 32 - 0x101}));
    }
}

TEST(ClockedCrtc6845, TheCursorIsSkewedAndBlinks) {
    static Numbers seen; ///< address, row address and state where the cursor begins
    struct Case {
        int mode, cursor_start, frames;
        Numbers seen;
    };
    const Case cases[] = {
        {0x00, 1, 25, {5, 1, 2, 5, 2, 2}}, {0x80, 2, 26, {7, 2, 3}}, {0xC0, 1, 26, {}}, {0, 0x21, 26, {}}};
    for (const Case& test : cases) {
        seen.clear();
        crtc6845_config({.cursor_state = [](int state) {
            if (state) seen.insert(seen.end(), {crtc6845_memory_address_r(), crtc6845_row_address_r(), state});
        }});
        program_clocked({9, 8, 9, 1, 3, 0, 2, 3, test.mode, 3, test.cursor_start, 2, 0, 0, 0, 5});
        for (int frame = 0; frame < test.frames; ++frame) crtc6845_frameclock();
        // 10 clocks x 4 lines x 4 rows: one whole frame.
        for (int clock = 0; clock < 160; ++clock) crtc6845_clock();
        EXPECT_EQ(seen, test.seen);
        // Register 15 was programmed last and is still selected, so its 5 is read back.
        EXPECT_EQ(crtc6845_register_r(0), 5);
    }
}

TEST(ClockedCrtc6845, QuietClocksAreThoseThatOnlyMoveTheAddressOn) {
    static std::vector<Numbers> events; ///< output, value and clock
    static int now;
    const Crtc6845Outputs outputs = {
        .row_address =
            [](int value) {
                events.push_back({1, value, now});
            },
        .horizontal_sync =
            [](int value) {
                events.push_back({2, value, now});
            },
        .vertical_sync =
            [](int value) {
                events.push_back({3, value, now});
            },
        .display_enable =
            [](int value) {
                events.push_back({4, value, now});
            },
        .cursor =
            [](int value) {
                events.push_back({5, value, now});
            },
        .cursor_state =
            [](int value) {
                events.push_back({6, value, now});
            },
    };
    // A CPC's screen; skewed display and cursor; no horizontal sync; a total below the displayed width and syncs
    // past the total; a cursor inside the row that wraps the address.
    const Numbers programs[] = {
        {63, 40, 46, 0x8E, 38, 0, 25, 30, 0, 7, 0, 7, 0x30, 0x00, 0x30, 0x14},
        {20, 12, 14, 0x23, 9, 2, 6, 7, 0x50, 3, 0x41, 2, 0, 0, 0, 5},
        {15, 20, 30, 0x30, 5, 0, 3, 4, 0, 1, 0, 1, 0x3F, 0xF8, 0x00, 0x02},
        {31, 24, 26, 0x04, 4, 1, 3, 4, 0x10, 5, 0x00, 5, 0x3F, 0xF0, 0x3F, 0xFC},
    };
    for (const Numbers& program : programs) {
        SCOPED_TRACE(program[0]);
        constexpr int CLOCKS = 30'000;
        Numbers addresses[2];
        std::vector<Numbers> logs[2];
        Numbers ends[2];
        int quiet_total = 0;
        for (const bool quietly : {false, true}) {
            events.clear();
            crtc6845_config(outputs);
            program_clocked(program);
            for (now = 0; now < CLOCKS;) {
                // Taken before the jump, because the jump moves the address on; the skipped
                // addresses are rebuilt from it below, wrapping at 14 bits.
                const int address = crtc6845_memory_address_r();
                // The limit varies from 1 to 97 clocks and is cut so as not to pass the end. The
                // answer is the number of clocks taken and may be 0. Events carry the time before
                // the jump, so one raised inside it would make the logs differ.
                const int quiet = quietly ? crtc6845_clock_quietly(std::min(CLOCKS - now, 1 + now % 97)) : 0;
                for (int i = 0; i < quiet; ++i) addresses[quietly].push_back((address + i) & 0x3FFF);
                quiet_total += quiet;
                now += quiet;
                if (now == CLOCKS) break;
                addresses[quietly].push_back(crtc6845_memory_address_r());
                // An ordinary clock follows each jump, which keeps the loop moving when no clock
                // is quiet.
                crtc6845_clock();
                ++now;
            }
            logs[quietly] = events;
            const Crtc6845State end = crtc6845_get_state();
            ends[quietly] = {end.memory_address,        end.row_address,         end.column,          end.row,
                             end.horizontal_sync_count, end.vertical_sync_count, end.horizontal_sync, end.vertical_sync,
                             end.display_output};
        }
        EXPECT_EQ(addresses[0], addresses[1]);
        EXPECT_EQ(logs[0], logs[1]);
        EXPECT_EQ(ends[0], ends[1]);
        // Guards against a pass in which almost nothing was skipped and the comparison would prove
        // little.
        EXPECT_GT(quiet_total, CLOCKS / 4);
    }
}

TEST(ClockedCrtc6845, ACopiedStateGoesOnFromTheSameClock) {
    crtc6845_config({});
    program_clocked({9, 8, 9, 1, 3, 0, 2, 3, 0, 3});
    for (int clock = 0; clock < 45; ++clock) crtc6845_clock();
    const Crtc6845State state = crtc6845_get_state();
    // The reset wipes the position, so what follows can continue correctly only from the copied
    // state.
    crtc6845_reset();
    crtc6845_set_state(state);
    for (int clock = 0; clock < 10; ++clock) crtc6845_clock();
    EXPECT_EQ((Numbers{crtc6845_memory_address_r(), crtc6845_row_address_r()}), (Numbers{8 + 4, 1}));
}

TEST(Crtc6845, ALoadedStateKeepsTheRegistersToTheirBits) {
    const BenchMachine machine;
    state_save_reset();
    std::array<u8, 18> registers;
    registers.fill(0xFF);
    // Builds a saved state under the chip's own section and entry names with every bit set. The
    // entries are then dropped so that the chip can register its own before the restore.
    StateSection("crtc6845").add("REGS", registers).add("IDX", registers[0]);
    const auto forged = state_save_capture();
    state_save_reset();
    crtc6845_init({});
    ASSERT_TRUE(state_save_restore(forged));
    const Crtc6845Cursor cursor = crtc6845_get_cursor(crtc6845);
    EXPECT_EQ(
        (Numbers{cursor.address, cursor.bottom, crtc6845_get_start(crtc6845), crtc6845_get_char_height(crtc6845)}),
        (Numbers{0x3FFF, 31, 0x3FFF, 32}));
}

TEST(Crtc6845, RegistersGiveTheGeometry) {
    const BenchMachine machine;
    crtc6845_init({});
    set_register(1, 40);
    EXPECT_EQ(crtc6845_0_port_r(1), 0);
    // The low five bits of 0x2C select register 12, which holds six bits.
    set_register(0x2C, 0xFF);
    EXPECT_EQ(crtc6845_0_port_r(1), 0x3F);
    set_register(18, 0);
    EXPECT_EQ(crtc6845_0_port_r(1), 0xFF);
    EXPECT_EQ((Numbers{crtc6845_get_char_columns(crtc6845), crtc6845_get_start(crtc6845)}), (Numbers{40, 0x3F00}));
    // A write reaches only the bits of its mask: the top bit that the machine itself gave R6 stays.
    crtc6845_set_char_lines(crtc6845, 200);
    set_register(6, 25);
    // 200 is 0xC8. The write replaces the lower seven bits with 25 and keeps 0x80, which makes
    // 153.
    EXPECT_EQ(crtc6845_get_char_lines(crtc6845), 0x80 | 25);

    crtc6845_init({.personality = CRTC6845_FIXED_TIMING});
    set_register(1, 40);
    set_register(9, 7);
    // With fixed timing the 40 written to register 1 has no effect.
    EXPECT_EQ((Numbers{crtc6845_get_char_columns(crtc6845), crtc6845_get_char_lines(crtc6845)}), (Numbers{80, 25}));
}

TEST(Crtc6845, TheCursorBlinksByTheProgrammedFrame) {
    for (const auto& [mode, expected] :
         {std::pair{0x00, Numbers{}}, {0x20, {}}, {0x40, {16, 32, 48, 64}}, {0x60, {32, 64}}}) {
        BenchMachine machine;
        // 100 x 200 x 50 is a million characters a second, so 20,000 of them take the 0.02 seconds
        // of one pass of the loop below.
        crtc6845_init({.clock_hz = 100 * 200 * 50});
        set_register(0, 99);
        set_register(4, 25);
        set_register(9, 7);
        set_register(10, u8(mode));
        // Moves the readings 1 ms past the frame's edge, so that a change due at the edge has
        // happened when it is looked for.
        machine.run_for(0.001);
        // Mode 0 starts lit and stays so; the other modes start dark, and 0x20 stays dark. Both
        // give an empty list, as only flips are recorded.
        bool on = mode == 0;
        Numbers changes;
        for (int frame = 1; frame < 70; ++frame) {
            machine.run_for(0.02);
            crtc6845_time(crtc6845);
            if (crtc6845_get_cursor(crtc6845).on == on) continue;
            on = !on;
            changes.push_back(frame);
        }
        EXPECT_EQ(changes, expected);
    }
}

} // namespace
