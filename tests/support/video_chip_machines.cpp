// Screen machines with one of the shared video chips.
#include "support/video_chip_machines.h"

#include "base/bits.h"
#include "core/hooks.h"
#include "frontend/config.h"
#include "host/display.h"

// Builds screen machines around the TMS9928A, M6847 and V9938 and drives the chips through their
// write and read handlers. Each constructor first describes the machine to its base class, then
// starts or programs the chip. The drawing hooks and the frameskip settings are global, so they
// outlast the call that sets them. The loop here ends with the skipped frame still to come.
void begin_skipped_frame(ScreenMachine& machine) {
    frontend::config.pacing.frameskipper = 0;
    frontend::config.pacing.autoframeskip = false;
    frontend::config.pacing.frameskip = 6;
    while (!osd_skip_this_frame()) machine.show_frame();
}

BeamMachine::BeamMachine(const Setup& patch) : ScreenMachine(16, patch) {
    run_hooks.updatescreen = [] {
        draw_screen();
        return false;
    };
    run_hooks.end_of_vblank = reset_partial_updates;
}

TmsMachine::TmsMachine(const TMS9928AInterface& interface)
    : ScreenMachine(16, [&](MachineDescription& machine) { mdrv_tms9928a(machine, interface); }),
      started(description.video_start()) {
    if (!started) return;
    int number = 0;
    // The values go to registers 0 to 7 in order. Register 2 counts in steps of 0x400, so 0x0E
    // puts the names at 0x3800.
    for (const u8 value : {0x00, 0x40, 0x0E, 0x80, 0x00, 0x78, 0x03, 0xF4}) set(number++, value);
}

M6847Machine::M6847Machine(M6847Params params, u32 ram_size)
    : BeamMachine([](MachineDescription& machine) { mdrv_m6847(machine, nullptr); }), ram(ram_size) {
    params.ram = ram;
    if (!params.character_callback) {
        // Code 0xC0 raises all three pins, and 0x40 raises INV alone.
        params.character_callback = [](u8 code) {
            m6847_as_w(0, code & 0x80);
            m6847_intext_w(0, code & 0x80);
            m6847_inv_w(0, code & 0x40);
        };
    }
    video_start_m6847(params);
}

void M6847Machine::set_graphics_mode(int mode) {
    m6847_ag_w(0, 1);
    m6847_gm2_w(0, bit(mode, 2));
    m6847_gm1_w(0, bit(mode, 1));
    m6847_gm0_w(0, bit(mode, 0));
    m6847_set_cannonical_row_height();
    videomap_reset();
}

V9938Machine::V9938Machine(V9938Mode mode, u32 vram_size)
    : ScreenMachine(16, [](MachineDescription& machine) {
          machine.set_screen(V9938_SCREEN_WIDTH, V9938_SCREEN_HEIGHT);
          machine.palette_size = V9938_PALETTE_SIZE;
          machine.palette_init = palette_init_v9938;
          machine.video_update = video_update_v9938;
      }) {
    v9938_init(MODEL_V9938, vram_size, nullptr);
    v9938_reset();
    set_mode(mode);
    set(8, 0x02);
}

// TEXT_2, 0x104, gives 0x04 in R#0 and 0x50 in R#1, where 0x40 turns the display on.
void V9938Machine::set_mode(V9938Mode mode) {
    set(0, mode & 0x0F);
    set(1, mode >> 4 | 0x40);
}

u8 V9938Machine::status(int number) {
    set(15, u8(number));
    return v9938_status_r(0);
}

// R#14 takes the address from bit 14 up, and the port sequence sends the low 14 bits. Address
// 0x14005 gives 5 in R#14, then 0x05 and 0x40.
void V9938Machine::write(u32 address, const std::vector<u8>& bytes) {
    set(14, u8(address >> 14));
    Ports::write(address, bytes);
}

std::vector<u8> V9938Machine::read(u32 address, int count) {
    set(14, u8(address >> 14));
    return Ports::read(address, count);
}

void V9938Machine::run_lines(int count) {
    for (int line = 0; line < count; ++line) v9938_interrupt();
}
