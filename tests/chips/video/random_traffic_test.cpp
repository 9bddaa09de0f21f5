// Random traffic to every video chip. The sanitizers watch the memory; here the pictures must stay on their screens.
#include "chips/video/crtc6845.h"
#include "chips/video/crtc6845_clocked.h"
#include "support/video_chip_machines.h"

#include <gtest/gtest.h>

#include <random>

namespace {

constexpr int ROUNDS = 400;

// Each test gets a new fixture and so a generator that starts from the same seed: a failure comes
// back with the same traffic, whatever other tests run. An extra draw shifts all that follow it.
class VideoChipTraffic : public testing::Test {
protected:
    u8 byte() { return u8(random()); }
    // The result runs from 0 to limit - 1. The limit must be above zero, since it is a divisor.
    int below(int limit) { return int(random() % limit); }

    /// Runs `round` many times, then checks that the screen has only pens of the palette and its guard is untouched.
    void run(auto round) {
        for (int i = 0; i < ROUNDS; ++i) round();
        const Bitmap& screen = *Machine->screen_bitmap;
        const Rect all = screen.storage_bounds();
        int strays = 0;
        // Inside the screen a pen must be below the palette's size. In the storage around it the
        // limit is 1, so anything but 0 there counts as a write past the edge.
        for (int y = all.min_y; y <= all.max_y; ++y)
            for (int x = all.min_x; x <= all.max_x; ++x)
                strays += screen.row(y)[x] >= (screen.bounds().contains(x, y) ? Machine->pens.size() : 1);
        EXPECT_EQ(strays, 0);
    }

    std::mt19937 random{1};
};

TEST_F(VideoChipTraffic, Tms9928a) {
    for (const u32 size : {4_KiB, 16_KiB}) {
        TmsMachine vdp({.vram_size = size});
        run([&] {
            for (int i = 0; i < 200; ++i) TMS9928A_vram_w(0, byte());
            // The count may be odd, which leaves half of a two-byte register write pending for the
            // next round.
            for (int i = below(12); i > 0; --i) TMS9928A_register_w(0, byte());
            TMS9928A_vram_r(0);
            TMS9928A_set_spriteslimit(below(2));
            if (TMS9928A_interrupt()) TMS9928A_register_r(0);
            redraw();
        });
    }
}

TEST_F(VideoChipTraffic, V9938) {
    for (const u32 size : {16_KiB, 128_KiB, 192_KiB}) {
        V9938Machine vdp(GRAPHIC_4, size);
        run([&] {
            for (int i = 0; i < 300; ++i) v9938_vram_w(0, byte());
            // The modes in the enumeration that are drawn here are the even values from 0 to 14;
            // in about half the rounds the old one stays.
            if (below(2)) vdp.set_mode(V9938Mode(below(8) * 2));
            for (int i = 0; i < 20; ++i) {
                v9938_command_w(0, byte());
                v9938_command_w(0, byte());
                v9938_register_w(0, byte());
                v9938_palette_w(0, byte());
                v9938_status_r(0);
                v9938_vram_r(0);
                // Zero to seven lines pass between the port accesses, so registers change while a
                // command is running and in the middle of a picture.
                vdp.run_lines(below(8));
            }
            // Register 46 holds the opcode, so this starts a random command with whatever the
            // other registers now contain.
            vdp.set(46, byte());
            v9938_set_resolution(below(4));
            v9938_set_sprite_limit(below(2));
        });
    }
}

TEST_F(VideoChipTraffic, M6847) {
    constexpr WriteHandler8 pins[] = {m6847_ag_w, m6847_css_w, m6847_gm2_w, m6847_gm1_w, m6847_gm0_w};
    for (const u32 size : {1u, 1000u, 4_KiB}) {
        M6847Machine machine({.type = M6847Type(below(6))}, size);
        for (u8& stored : machine.ram) stored = byte();
        // The chip is told of 64 KiB although the machine may own a single byte, so addresses
        // beyond the buffer are bound to come up.
        m6847_set_ram_size(64_KiB);
        run([&] {
            pins[below(5)](0, u8(below(2)));
            m6847_set_video_offset(u32(random()));
            m6847_set_row_height(below(14));
            m6847_vh_interrupt();
            // Less than 5 ms passes, under a third of a frame, so several rounds of changes fall
            // within one picture.
            machine.run_for(below(5000) * 1e-6);
        });
    }
}

TEST_F(VideoChipTraffic, Videomap) {
    static VideomapFrameInfo frame;
    static VideomapLineInfo line;
    const BeamMachine machine([](MachineDescription& description) {
        description.set_screen(200, 40);
        description.video_update = video_update_videomap;
    });
    // With swapped words an odd size leaves the last byte without a partner.
    const std::vector<u8> ram(777, 0x5A);
    const VideomapCharProc letter = [](u32 cell, VideomapCellColors& colors, int) {
        colors = {1, 2};
        return u8(cell);
    };
    ASSERT_TRUE(videomap_init({{.swapped_words = true,
                                .frame_info = [](VideomapFrameInfo& info) { info = frame; },
                                .line_info = [](VideomapLineInfo& info) { info = line; }},
                               ram}));
    run([&] {
        // Braced lists are evaluated from left to right, so each draw goes to the same field with
        // every compiler. The first line runs from -10 to 39 and the count up to 59, which reaches
        // past both ends of the 40 lines.
        frame = {u32(random()), below(50) - 10, below(60), below(1000)};
        line = {.start_offset = below(300),
                .wrap_length = below(2) * below(300),
                .left_border = below(260) - 30,
                .display_width = below(300),
                .scanlines_per_row = below(5),
                .units_per_line = below(1 << below(10)),
                .bits_per_unit = 1 << below(5),
                .character_callback = below(2) ? letter : nullptr,
                .flags = u8(below(4))};
        // The new layout is complete before the reset, so what the mapper asks for from here on
        // belongs to this round.
        videomap_reset();
        redraw();
    });
}

TEST_F(VideoChipTraffic, Crtc6845s) {
    ScreenMachine machine;
    // The address has 14 bits. The assertion returns from the callback alone, so the traffic goes
    // on after a failure.
    crtc6845_config({.memory_address = [](int address) { ASSERT_LT(address, 0x4000); }});
    crtc6845_init({.clock_hz = 1000});
    run([&] {
        const u8 number = byte(), value = byte();
        crtc6845_address_w(0, number);
        crtc6845_register_w(0, value);
        crtc6845_register_r(0);
        for (int clock = 0; clock < 500; ++clock) crtc6845_clock();
        crtc6845_0_port_w(0, number);
        crtc6845_0_port_w(1, value);
        crtc6845_0_port_r(1);
        // The clock may be set to zero, and the time is asked for right afterwards.
        crtc6845_set_clock(crtc6845, below(3));
        crtc6845_time(crtc6845);
        EXPECT_LE(crtc6845_get_char_height(crtc6845), 32);
    });
}

} // namespace
