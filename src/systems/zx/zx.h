// The ZX80 and ZX81 family's parts that its files share.
#pragma once

#include "core/machine.h"
#include "media/device.h"
#include "video/bitmap.h"

#include <array>
#include <optional>
#include <string>

namespace zx {

/// What the machine and its tape share: the tape's message at the foot of the screen.
struct ZxState {
    std::array<char, 128> zx_frame_message{};
    int zx_frame_time = 0; ///< frames for which the message still shows
};
extern ZxState zx_state;

// The machine: ports, the display hook, the two timers and the screen.
u8 zx_io_r(Offset port);
void zx_io_w(Offset port, u8 data);
void machine_init_zx80();
void machine_init_zx81();
void machine_init_pc8300();
void machine_init_pow3000();
bool video_start_zx();
void video_update_zx(Bitmap& bitmap, const Rect& clip);
/// Fills the screen with colour `colour` (0 or 1) from where the last change was up to the beam, and sounds it.
void zx_ula_bkgnd(int colour);

// The tape: images copied into memory at the first NMI, and files played to the ROM's LOAD.
DeviceDescriptor zx_cassette_device(const char* extensions);
bool zx_tape_waiting();
/// Once a run: no file plays, and a mounted image still waits.
void zx_tape_reset();
/// Copies the waiting image into memory; returns where the ROM's load path continues.
Offset zx_tape_trap();
/// The tape level: 0x80 while the signal is high, which pulls bit 7 of the keyboard port low.
u8 zx_tape_status();

} // namespace zx
