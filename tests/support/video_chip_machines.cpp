// Screen machines with one of the shared video chips.
#include "support/video_chip_machines.h"

#include "base/bits.h"
#include "core/hooks.h"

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
    for (const u8 value : {0x00, 0x40, 0x0E, 0x80, 0x00, 0x78, 0x03, 0xF4}) set(number++, value);
}

M6847Machine::M6847Machine(M6847Params params, u32 ram_size)
    : BeamMachine([](MachineDescription& machine) { mdrv_m6847(machine, nullptr); }), ram(ram_size) {
    params.ram = ram;
    if (!params.character_callback) {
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
