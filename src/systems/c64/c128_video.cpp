// The C128's two screens in one bitmap: the VDC's 80 columns on an RGBI monitor, or the VIC-II's 40 on a television.
#include "chips/video/vdc8563.h"
#include "chips/video/vic2.h"
#include "core/machine_description.h"
#include "systems/c64/c128.h"
#include "video/bitmap.h"

namespace c128 {
namespace {

constexpr int WIDTH = 656, HEIGHT = 216;

/// Pens 0 to 15 are the VIC-II's colours, 16 to 31 the VDC's.
void palette_init(std::span<u16>, std::span<const u8>) {
    palette_set_colors(0, vic2_palette);
    palette_set_colors(16, vdc8563_palette);
}

/// Only the chip whose screen is shown draws.
void video_update(Bitmap& bitmap, const Rect& clip) {
    vdc8563_update(bitmap, clip);
    video_update_vic2(bitmap, clip);
}

} // namespace

void mdrv_c128_video(MachineDescription& machine) {
    mdrv_vic2(machine);
    machine.set_screen(WIDTH, HEIGHT);
    machine.palette_size = 32;
    machine.palette_init = palette_init;
    machine.video_update = video_update;
}

} // namespace c128
