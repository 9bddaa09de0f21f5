// What simple machines build their screens from: video, colour and sprite RAM, dirty marks, a work bitmap and the flip.
#pragma once

#include <span>
#include <utility>
#include <vector>

#include "video/bitmap.h"
#include "video/ram_handlers.h"

// A write map fills these through its `base` entries, or the driver sets them.
inline std::span<u8> videoram, colorram, spriteram, spriteram_2, spriteram_3;
inline std::span<u16> videoram16, colorram16, spriteram16, spriteram16_2, spriteram16_3;
inline std::span<u32> videoram32, colorram32, spriteram32, spriteram32_2, spriteram32_3;

/// The bytes of video RAM that have a dirty mark. Left at 0, `video_start_generic` sets it to the size of that RAM.
inline u32 videoram_size = 0;

/// Not 0 for each byte of video RAM whose cell must be drawn again; the driver clears what it has drawn.
inline std::vector<u8> dirtybuffer;

/// For drivers with wider video RAM to fill and use.
inline std::vector<u16> dirtybuffer16;
inline std::vector<u32> dirtybuffer32;

/// A screen-sized bitmap that keeps what was drawn earlier.
inline Bitmap tmpbitmap;

/// Makes `dirtybuffer`, all dirty now and after each state load, and `tmpbitmap`. Fails without video RAM.
bool video_start_generic();

/// Makes `tmpbitmap`.
bool video_start_generic_bitmapped();

/// Copies the visible area of `tmpbitmap`, whatever the clip.
void video_update_generic_bitmapped(Bitmap& bitmap, const Rect& clip);

/// The faster form of the above, for a machine that keeps its whole picture in `tmpbitmap`: shows it in the screen
/// bitmap's place (`screen_show_bitmap`).
void video_update_generic_shown(Bitmap& bitmap, const Rect& clip);

/// An offset without a mark is ignored.
inline void videoram_mark_dirty(Offset offset) {
    if (offset < dirtybuffer.size()) dirtybuffer[offset] = 1;
}
void videoram_mark_all_dirty();

/// Says whether a cell must be drawn, and clears its mark. A cell without a mark always must.
inline bool videoram_take_dirty(Offset offset) {
    return offset >= dirtybuffer.size() || std::exchange(dirtybuffer[offset], 0) != 0;
}

inline constexpr ReadHandler8 videoram_r = ram_r<videoram>;
inline constexpr ReadHandler8 colorram_r = ram_r<colorram>;

/// These mark the cell when the byte changes.
void videoram_w(Offset offset, u8 data);
void colorram_w(Offset offset, u8 data);

// ---- Sprite RAM.

inline constexpr ReadHandler8 spriteram_r = ram_r<spriteram>;
inline constexpr WriteHandler8 spriteram_w = ram_w<spriteram>;
inline constexpr ReadHandler8 spriteram_2_r = ram_r<spriteram_2>;
inline constexpr WriteHandler8 spriteram_2_w = ram_w<spriteram_2>;
inline constexpr ReadHandler16 spriteram16_r = ram16_r<spriteram16>;
inline constexpr WriteHandler16 spriteram16_w = ram16_w<spriteram16>;

// The copies that a machine with VIDEO_BUFFERS_SPRITERAM has, each seen at three widths.
inline std::span<u8> buffered_spriteram, buffered_spriteram_2;
inline std::span<u16> buffered_spriteram16, buffered_spriteram16_2;
inline std::span<u32> buffered_spriteram32, buffered_spriteram32_2;

/// Copies as much as the buffer holds.
void buffer_spriteram(std::span<const u8> source);
void buffer_spriteram_2(std::span<const u8> source);

/// Any write copies the whole sprite RAM.
void buffer_spriteram_w(Offset offset, u8 data);
void buffer_spriteram16_w(Offset offset, u16 data, u16 mem_mask);
void buffer_spriteram32_w(Offset offset, u32 data, u32 mem_mask);
void buffer_spriteram_2_w(Offset offset, u8 data);
void buffer_spriteram16_2_w(Offset offset, u16 data, u16 mem_mask);
void buffer_spriteram32_2_w(Offset offset, u32 data, u32 mem_mask);

// ---- Attributes of the whole screen.

inline bool flip_screen_x = false, flip_screen_y = false;

/// A change flips all tilemaps and makes the visible area the flipped initial one.
void flip_screen_set(bool on);
void flip_screen_x_set(bool on);
void flip_screen_y_set(bool on);

/// Notes that everything must be drawn again: always for a null `attribute`, otherwise when its value changes.
void set_vh_global_attribute(int* attribute, int value);

/// True once after each such note.
bool get_vh_global_attribute_changed();

// ---- For the screen.

/// Makes the sprite buffers, when the machine asks for them.
void generic_video_open();

/// Forgets all of the above at the end of a run.
void generic_video_close();
