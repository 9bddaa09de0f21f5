// The Texas Instruments TMS9918, TMS9928A and TMS9929A video display processors; a machine has one.
//
// The machine constructor calls `mdrv_tms9928a`, the maps name the four port handlers, the machine init calls
// `TMS9928A_reset` and the vertical-blank routine `TMS9928A_interrupt`. The chip owns its video RAM and saves its
// state.
#pragma once

#include "core/machine_description.h"

/// The 50 Hz parts have taller borders; only those from the TMS9928A on have the GRAPHIC 2 family of modes.
enum Tms9928aModel {
    TMS9918 = 0,  ///< 60 Hz
    TMS9929 = 1,  ///< 50 Hz
    TMS9928A = 2, ///< 60 Hz; also the TMS9918A
    TMS9929A = 3, ///< 50 Hz
};

struct TMS9928AInterface {
    Tms9928aModel model = TMS9928A;
    u32 vram_size = 16_KiB;                           ///< 4, 8 or 16 KiB; any other fails the video start
    void (*interrupt_callback)(bool state) = nullptr; ///< at each change of the interrupt output
};

/// Sets the screen (286 x 243, or 286 x 294 at 50 Hz), its 16 colours, the video start and the video update, and keeps
/// a copy of `interface` for the start. The frame rate and the interrupts remain the driver's, which may also enlarge
/// the screen. The 256 x 192 picture lies at x 15 and y 27, or y 51 at 50 Hz.
void mdrv_tms9928a(MachineDescription& machine, const TMS9928AInterface& interface);

/// For a driver that draws over the picture. The whole visible area is drawn, whatever the clip.
/// Palette entry 0 takes the backdrop's colour.
void video_update_tms9928a(Bitmap& bitmap, const Rect& clip);

/// Clears the registers and the interrupt output, without calling back. Video RAM keeps its contents.
void TMS9928A_reset();

/// Reports the interrupt output again after a state load, for a driver that does not save its own copy of it.
void TMS9928A_post_load();

// The data port.
u8 TMS9928A_vram_r(Offset);
void TMS9928A_vram_w(Offset, u8 data);

// The control port: the status, and pairs of bytes that set an address or a register.
u8 TMS9928A_register_r(Offset);
void TMS9928A_register_w(Offset, u8 data);

/// Once a frame, at the vertical blank: sets the frame flag, and returns the interrupt output.
bool TMS9928A_interrupt();

/// Whether a line shows only four sprites, as it does from the start. The status reports a fifth in either case.
void TMS9928A_set_spriteslimit(bool limit);
