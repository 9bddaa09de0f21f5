// The one state of the VIC-II, shared by its register file and its line renderer.
#pragma once

#include "chips/video/vic2.h"

#include <array>
#include <vector>

class Bitmap;

namespace vic2 {

enum Register : u8 {
    SPRITE_X_MSB = 0x10,
    CONTROL_1 = 0x11,
    RASTER = 0x12,
    LIGHTPEN_X = 0x13,
    LIGHTPEN_Y = 0x14,
    SPRITE_ENABLE = 0x15,
    CONTROL_2 = 0x16,
    SPRITE_Y_EXPAND = 0x17,
    MEMORY = 0x18,
    IRQ_FLAGS = 0x19,
    IRQ_ENABLE = 0x1A,
    SPRITE_PRIORITY = 0x1B,
    SPRITE_MULTICOLOR = 0x1C,
    SPRITE_X_EXPAND = 0x1D,
    SPRITE_SPRITE = 0x1E,
    SPRITE_BACKGROUND = 0x1F,
    BORDER = 0x20,
    BACKGROUND_0 = 0x21,
    SPRITE_MULTICOLOR_0 = 0x25,
    SPRITE_MULTICOLOR_1 = 0x26,
    SPRITE_COLOR_0 = 0x27,
    KEYBOARD_LINES = 0x2F,
    CLOCK = 0x30,
    VIC3_BANKING = 0x30,
    VIC3_MODE = 0x31,
    VIC3_PLANES = 0x32,
    VIC3_PLANE_0 = 0x33,
};

enum Vic3Mode : u8 {
    VIC3_INTERLACE_0 = 0x01,
    VIC3_INTERLACE_3 = 0x08,
    VIC3_BITPLANES = 0x10,
    VIC3_FAST = 0x40,
    VIC3_640 = 0x80
};

enum Control1 : u8 { YSCROLL = 0x07, ROWS_25 = 0x08, DISPLAY_ON = 0x10, BITMAP = 0x20, EXTENDED = 0x40 };
enum Control2 : u8 { XSCROLL = 0x07, COLUMNS_40 = 0x08, MULTICOLOR = 0x10 };
enum Interrupt : u8 {
    RASTER_IRQ = 1,
    SPRITE_BACKGROUND_IRQ = 2,
    SPRITE_SPRITE_IRQ = 4,
    LIGHTPEN_IRQ = 8,
    ASSERTED = 0x80
};

constexpr int FOREGROUND_BYTES = 82; // 80 columns of the VIC-III and the two borders

struct Sprite {
    int repeat = 0; // 1 after the first of the two lines of a doubled row
    int line = 0;   // the row to draw next; 0 with repeat 0 is inactive
    std::array<bool, 8> painted{};
    std::array<std::array<u8, 7>, 8> rows{}; // its pixels on each line of the current chunk
};

/// Palette indexes, for the roles that a mode gives the two or four bit patterns of a cell.
struct Colors {
    std::array<u8, 2> hires_bitmap{}, hires_text{}, extended{};
    std::array<u8, 4> multi_bitmap{}, multi_text{}, backgrounds{}, sprite_multi{};
};

struct State {
    std::array<u8, 128> registers{};
    Vic2Config config;
    bool on = true;
    int lines = 261;
    Offset chargen = 0, video = 0;
    int x_begin = 0, x_end = 0, y_begin = 0, y_end = 0;
    Colors colors;
    int lastline = 0, rasterline = 0;
    std::array<std::array<u8, FOREGROUND_BYTES>, VIC2_HEIGHT> foreground{};
    std::array<Sprite, 8> sprites{};
    std::array<u16, 256> pens{};
    std::array<const u8*, 16> blocks{}; ///< of the chip's 16 KB while lines are drawn; null where dma_read serves
    int width = VIC2_WIDTH, height = VIC2_HEIGHT; // of the picture
    std::array<u16*, VIC3_HEIGHT> rows{}; // of the screen's bitmap, or of our own picture where it has another depth
    std::vector<u16> own_picture;
};

/// The VIC-III's palette and what it last gave the screen; an init keeps them.
struct Vic3Extras {
    std::array<std::array<u8, 3>, 256> palette{};
    bool palette_dirty = false;
    int shown_width = 640, shown_height = 200;
    bool field = false;
};

extern State vic;
extern Vic3Extras vic3;

inline u16* picture_row(int y) { return vic.rows[y]; }

void set_interrupt(u8 flags);
void drawlines(int first, int last);
/// The VIC-III's bitplanes, the whole frame at its end.
void draw_bitplanes();

} // namespace vic2
