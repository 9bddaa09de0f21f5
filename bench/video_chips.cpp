// The shared video chips, drawing random pictures. Only the display's pixels count: borders are overhead.
#include "benchmark.h"

#include "chips/video/crtc6845_clocked.h"
#include "core/hooks.h"
#include "core/timer.h"
#include "input/codes.h"
#include "input/port_list.h"
#include "input/ports.h"
#include "support/scratch.h"
#include "support/video_chip_machines.h"

namespace {

// Times the video chips apart from any whole program. Each function sets up one chip with random
// memory or fixed registers, then usually hands a drawing function to count_frames, which returns
// the work done in the benchmark's unit. The sync benchmark instead lets emulated time run and
// counts scanlines.
constexpr int FRAMES = 4;
constexpr u64 DISPLAY_PIXELS = 256 * 192;

u64 count_frames(u64 pixels, void (*draw_frame)()) {
    // One frame goes uncounted, so work done only on the first drawing after the set-up does not
    // weigh on the result.
    draw_frame();
    start_counting();
    for (int frame = 0; frame < FRAMES; ++frame) draw_frame();
    stop_counting();
    return pixels * FRAMES;
}

/// Every mode that has sprites shows 32 of 16 x 16 dots.
u64 tms9928a(u8 r0, u8 r1) {
    TmsMachine vdp;
    vdp.write(0, random_bytes(16_KiB, 1));
    // Only the first byte of each four-byte entry, the vertical position, is replaced. The
    // positions run from 0 to 155, so none is 208, which would end the sprite list early. Being 5
    // lines apart and 16 high, at most four sprites share a line, as many as the chip shows.
    for (u8 sprite = 0; sprite < 32; ++sprite) vdp.write(0x3C00 + 4 * sprite, {u8(5 * sprite)});
    vdp.set(0, r0);
    // 0x42 switches the display on and selects 16 x 16 sprites.
    vdp.set(1, r1 | 0x42);
    return count_frames(DISPLAY_PIXELS, redraw);
}

/// Text for a negative mode.
u64 m6847(int mode, u16 artifacts) {
    M6847Machine machine({.artifact_port = 0});
    // The list holds a single port, number 0, which artifact_port names above. Its switch is set
    // to `artifacts`.
    const PortDefinitionEntry ports[] = {port_start(), dip_switch(3, artifacts, "Artifacts")};
    code_init();
    input_port_allocate(ports);
    update_input_ports();
    std::ranges::copy(random_bytes(machine.ram.size(), 1), machine.ram.begin());
    if (mode >= 0) machine.set_graphics_mode(mode);
    return count_frames(DISPLAY_PIXELS, redraw);
}

/// The timers behind HS and FS, with both outputs connected.
u64 m6847_sync() {
    // The callbacks do nothing, so the cost measured is that of the timers and of making the
    // calls.
    M6847Machine machine({.hs_callback = [](Offset, u8) {}, .fs_callback = [](Offset, u8) {}});
    run_hooks = {};
    // The pulse stands in for the machine's interrupt, once every scanline.
    timer_pulse(cpu_getscanlineperiod(), 0, [](int) { m6847_vh_interrupt(); });
    start_counting();
    machine.run_for(FRAMES * time_in_hz(machine.description.frame_rate));
    stop_counting();
    return FRAMES * M6847_INTERRUPTS_PER_FRAME;
}

/// At the high resolution, counting the dots of the mode and not the pixels that repeat them.
u64 v9938(V9938Mode mode, int width) {
    V9938Machine vdp(mode);
    for (u32 block = 0; block < 8; ++block) vdp.write(block * 16_KiB, random_bytes(16_KiB, block));
    for (u8 sprite = 0; sprite < 32; ++sprite) vdp.write(0x7600 + 4 * sprite, {u8(5 * sprite)});
    // The mode's value carries its register 1 bits from bit 4 up.
    vdp.set(1, (mode >> 4) | 0x42);
    vdp.set(2, 0x1F);
    // Register 5 counts in units of 0x80, and 0xEC x 0x80 is the 0x7600 where the sprites were
    // written. From GRAPHIC_3 on, the low bits have to be ones as well.
    vdp.set(5, mode >= GRAPHIC_3 ? 0xEF : 0xEC);
    vdp.set(8, 0);
    return count_frames(width * 192, V9938Machine::run_frame);
}

u64 crtc6845() {
    crtc6845_config({});
    u8 number = 0;
    // These go to registers 0 to 9 in order. The totals are stored less one: 127 gives 128 clocks
    // a line, 38 gives 39 rows and the final 7 gives 8 lines a row. A frame is thus 39 x 8 = 312
    // lines, and CLOCKS must change with these values.
    for (const u8 value : {127, 80, 98, 0x28, 38, 0, 32, 34, 0, 7}) {
        crtc6845_address_w(0, number++);
        crtc6845_register_w(0, value);
    }
    constexpr int CLOCKS = 128 * 312;
    return count_frames(CLOCKS, [] {
        for (int clock = 0; clock < CLOCKS; ++clock) crtc6845_clock();
    });
}

} // namespace

std::vector<Benchmark> benchmarks() {
    return {
        {"video_chips/tms9928a-graphic1", "pixel", 3.05, [] { return tms9928a(0, 0); }},
        {"video_chips/tms9928a-graphic2", "pixel", 3.45, [] { return tms9928a(2, 0); }},
        {"video_chips/tms9928a-multicolor", "pixel", 3.98, [] { return tms9928a(0, 0x08); }},
        {"video_chips/tms9928a-text", "pixel", 2.92, [] { return tms9928a(0, 0x10); }},
        {"video_chips/m6847-text", "pixel", 3, [] { return m6847(-1, 0); }},
        {"video_chips/m6847-four-colours", "pixel", 4.22, [] { return m6847(6, 0); }},
        {"video_chips/m6847-two-colours", "pixel", 2.03, [] { return m6847(7, 0); }},
        {"video_chips/m6847-artifacts", "pixel", 6.26, [] { return m6847(7, 1); }},
        {"video_chips/m6847-sync", "scanline", 781, m6847_sync},
        {"video_chips/v9938-text1", "pixel", 1.65, [] { return v9938(TEXT_1, 240); }},
        {"video_chips/v9938-text2", "pixel", 0.822, [] { return v9938(TEXT_2, 480); }},
        {"video_chips/v9938-graphic2", "pixel", 6.4, [] { return v9938(GRAPHIC_2, 256); }},
        {"video_chips/v9938-graphic4", "pixel", 6.35, [] { return v9938(GRAPHIC_4, 256); }},
        {"video_chips/v9938-graphic5", "pixel", 3.17, [] { return v9938(GRAPHIC_5, 512); }},
        {"video_chips/v9938-graphic6", "pixel", 3.28, [] { return v9938(GRAPHIC_6, 512); }},
        {"video_chips/v9938-graphic7", "pixel", 6.56, [] { return v9938(GRAPHIC_7, 256); }},
        {"video_chips/crtc6845", "clock", 52.7, crtc6845},
    };
}
