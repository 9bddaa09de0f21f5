// The video processor of the Master System and the Game Gear. Whatever its mode bits say, it shows tiles and sprites.
#pragma once

#include "base/rect.h"
#include "base/types.h"

#include <array>

namespace sms {

constexpr int PICTURE_WIDTH = 256, PICTURE_HEIGHT = 192;
constexpr int NTSC_LINES = 262, PAL_LINES = 313;

/// A palette for the tiles, then one for the sprites and the backdrop, which tiles may use too.
constexpr int COLOR_COUNT = 32, SPRITE_PALETTE = 16;

enum VdpRegister {
    MODE_1,
    MODE_2,
    NAME_TABLE,
    SPRITE_TABLE = 5,
    SPRITE_PATTERNS,
    BACKDROP,
    SCROLL_X,
    SCROLL_Y,
    LINE_INTERVAL,
};

enum Mode1 : u8 {
    EXTRA_HEIGHT = 0x06,
    SHIFT_SPRITES = 0x08,
    LINE_INTERRUPTS = 0x10,
    BLANK_LEFT_COLUMN = 0x20,
    LOCK_TOP_ROWS = 0x40,
    LOCK_RIGHT_COLUMNS = 0x80,
};

enum Mode2 : u8 {
    ZOOM_SPRITES = 0x01,
    TALL_SPRITES = 0x02,
    HEIGHT_240 = 0x08,
    HEIGHT_224 = 0x10,
    FRAME_INTERRUPTS = 0x20,
    DISPLAY_ENABLED = 0x40,
};

enum VdpStatus : u8 {
    SPRITE_COLLISION = 0x20,
    LINE_FLAG = 0x40,
    SPRITE_OVERFLOW = LINE_FLAG, ///< the two share their bit
    FRAME_FLAG = 0x80,
};

/// What the ports and the picture share.
struct Vdp {
    bool pal = false;
    std::array<u8, 16> reg{};
    std::array<u8, 16_KiB> vram{};
    u8 status = 0;

    bool has(Mode1 flags) const { return (reg[MODE_1] & flags) == flags; }
    bool has(Mode2 flags) const { return (reg[MODE_2] & flags) == flags; }
};

inline Vdp vdp;

bool video_start_sms();

/// Runs once for every line of the frame.
void sms_scanline_interrupt();

u8 sms_vdp_data_r(Offset);
u8 sms_vdp_ctrl_r(Offset);
u8 sms_vdp_curline_r(Offset);
void sms_vdp_data_w(Offset, u8 data);
void sms_vdp_ctrl_w(Offset, u8 data);

/// Draws into `tmpbitmap`, and sets the sprites' status flags.
void sms_refresh_line(int line);

} // namespace sms
