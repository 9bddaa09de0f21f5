// How the boards wire up their MC6847.
#include "systems/coco/video.h"

#include "base/bits.h"
#include "chips/io/pia6821.h"
#include "chips/video/m6847.h"
#include "systems/coco/inputs.h"
#include "systems/coco/machine.h"

namespace coco {
namespace {

// The sync outputs drive PIA 0's CA1 and CB1, two CPU cycles late, or about 2.2 microseconds.
bool start_video(M6847Type type, void (*charproc)(u8)) {
    return video_start_m6847({
        .type = type,
        .artifact_port = CONFIG_PORT,
        .character_callback = charproc,
        .hs_callback = pia_0_ca1_w,
        .fs_callback = pia_0_cb1_w,
        .callback_delay = 2.0 / CPU_CLOCK,
    });
}

} // namespace

// Bit 7 of the code, or the INT/EXT line, selects semigraphics, and bit 6 inverts.
void dragon_charproc(u8 code) {
    m6847_as_w(0, bit(code, 7) || m6847_intext_r());
    m6847_inv_w(0, bit(code, 6));
}

void coco2b_charproc(u8 code) {
    // With GM0 on, codes 0x00 to 0x1F are lower case and shown inverted, and INT/EXT no longer
    // selects semigraphics.
    const bool lower_case = m6847_gm0_r() && code < 0x20;
    m6847_inv_w(0, lower_case || bit(code, 6));
    m6847_as_w(0, bit(code, 7) || (!m6847_gm0_r() && m6847_intext_r()));
}

bool video_start_dragon() { return start_video(M6847_ORIGINAL_PAL, dragon_charproc); }
bool video_start_coco2b() { return start_video(M6847T1_NTSC, coco2b_charproc); }

} // namespace coco
