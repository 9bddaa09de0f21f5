// The VIC-II video chips of the Commodore 64 family: the 6567 (NTSC), the 6569 (PAL), the C128's VIC-IIe and the C65's
// VIC-III. The chip draws finished raster lines on demand, before a register change would alter what the beam has
// passed.
#pragma once

#include "chips/io/pins.h"
#include "video/palette.h"

#include <array>
#include <span>

struct MachineDescription;
class Bitmap;
struct Rect;

struct Vic2Config {
    bool vic2e = false; ///< registers 0x2F and 0x30 exist
    bool pal = false;   ///< 312 lines, else 261
    /// A byte of the 16 KB that the chip sees, and a nibble of colour memory.
    u8 (*dma_read)(Offset address) = nullptr;
    u8 (*dma_read_color)(Offset address) = nullptr;
    /// Optional: where 1 KB block `block` (0 to 15) of those 16 KB lies when it is plain memory, else an empty span
    /// (dma_read then serves it). It is asked when lines are drawn, and nothing changes it while they are.
    std::span<const u8> (*dma_block)(int block) = nullptr;
    LineCallback interrupt = nullptr;
    /// The VIC-III (4567): a second register page, 256 colours, 80 columns and bitplanes.
    bool vic3 = false;
    void (*port_changed)(u8 value) = nullptr; ///< VIC-III: register 0x30 was written
    std::span<const u8> bitplane_ram;         ///< VIC-III: two banks of 64 KB, the even planes in the first
};

constexpr int VIC2_WIDTH = 336, VIC2_HEIGHT = 216;
constexpr int VIC2_FIRST_LINE = 42; ///< the raster line that the picture's top row shows
constexpr int VIC3_WIDTH = 656, VIC3_HEIGHT = 416;

extern const std::array<Rgb, 16> vic2_palette;

/// At every machine init: registers, raster counter and picture start afresh.
void vic2_init(const Vic2Config& config);
/// Off, the chip draws nothing (the C128 turns it off while its 80-column screen is shown).
void vic2_set_rastering(bool on);
/// The machine's periodic routine, once a raster line at 15625 Hz.
void vic2_raster_irq();
/// The light-pen input of CIA 1's port B; the pen is read from the controller ports at the end of the frame.
void vic2_lightpen_write(bool level);
/// The VIC-IIe's three keyboard lines: register 0x2F bits 0, 1 and 2, not normalised.
u8 vic2e_k0_r();
u8 vic2e_k1_r();
u8 vic2e_k2_r();
int vic2_rasterline();

u8 vic2_port_r(Offset offset);
void vic2_port_w(Offset offset, u8 data);

/// Draws the picture (a machine with another screen as well calls it from its own update).
void video_update_vic2(Bitmap& bitmap, const Rect& clip);

/// The video half of a machine: palette, screen size, start and update.
void mdrv_vic2(MachineDescription& machine);

// The VIC-III's.

/// The periodic routine in place of `vic2_raster_irq`.
void vic3_raster_irq();
u8 vic3_port_r(Offset offset);
void vic3_port_w(Offset offset, u8 data);
/// Offsets 0-255 are the colours' red, 256-511 green and 512 up blue, four bits each; they show from the next frame.
void vic3_palette_w(Offset offset, u8 data);
/// The screen for 640 x 400 and the borders, and 256 pens starting black.
void mdrv_vic3(MachineDescription& machine);
