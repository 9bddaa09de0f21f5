// The shared video RAM handlers, sprite buffering and the screen flip.
#include "video/generic.h"

#include "base/log.h"
#include "base/spans.h"
#include "core/machine.h"
#include "core/state.h"
#include "core/tracking.h"
#include "video/drawgfx.h"
#include "video/screen.h"
#include "video/tilemap.h"

namespace {

// One note shared by the flip setters and set_vh_global_attribute; reading it clears it.
bool attribute_changed = false;

/// A RAM is known by whichever of its three spans suits the bus.
std::size_t size_in_bytes(std::span<u8> bytes, std::span<u16> words, std::span<u32> long_words) {
    // Spans that were not filled count as 0, and the others are measured in bytes: 0x400 words
    // give 0x800.
    return std::max({bytes.size_bytes(), words.size_bytes(), long_words.size_bytes()});
}

// Video and colour RAM share one set of marks, so the same offset in either stands for the same
// cell. Writing an equal byte leaves the mark alone, which spares a redraw.
void store_and_mark(std::span<u8> ram, Offset offset, u8 data) {
    if (offset >= ram.size() || ram[offset] == data) return;
    ram[offset] = data;
    videoram_mark_dirty(offset);
}

// The three spans look at the same memory, so a copy made through the bytes is also seen through
// the wider ones, and registering the bytes alone saves them all.
void make_sprite_buffer(const char* name, std::size_t size, std::span<u8>& bytes, std::span<u16>& words,
                        std::span<u32>& long_words) {
    bytes = auto_malloc(size);
    words = words_of<u16>(bytes);
    long_words = words_of<u32>(bytes);
    StateSection("generic_video").add(name, bytes);
}

// The flag is a reference to one of the two globals and is stored before anything else, because
// the code below reads both globals to work out the new state.
void set_flip(bool& flip, bool on) {
    if (std::exchange(flip, on) == on) return;
    attribute_changed = true;
    tilemap_set_flip(ALL_TILEMAPS, (flip_screen_x ? TILEMAP_FLIP_X : 0) | (flip_screen_y ? TILEMAP_FLIP_Y : 0));

    const MachineDescription& machine = *Machine->description;
    const Rect& area = machine.initial_visible_area;
    // Mirrors the initial area, not the current one, so repeated flips do not add up. With a
    // screen width of 256 and an area from 0 to 239, the flipped area runs from 16 to 255.
    const int left = flip_screen_x ? machine.screen_width - 1 - area.max_x : area.min_x;
    const int top = flip_screen_y ? machine.screen_height - 1 - area.max_y : area.min_y;
    set_visible_area(left, left + area.width() - 1, top, top + area.height() - 1);
}

template <typename... Values> void forget(Values&... values) { (..., (values = Values{})); }

} // namespace

bool video_start_generic() {
    forget(dirtybuffer, tmpbitmap);
    // A map's entry gives the RAM as a span, which carries its length: where no size was set apart, that length
    // serves, so that only a machine without video RAM at all fails here.
    if (videoram_size == 0) videoram_size = u32(size_in_bytes(videoram, videoram16, videoram32));
    if (videoram_size == 0) {
        logerror("Error: video_start_generic() called but videoram_size not initialized\n");
        return false;
    }
    dirtybuffer.assign(videoram_size, 1);
    // A loaded state replaces the RAM without passing through the write handlers, so the old marks
    // would no longer match it.
    state_save_register_func_postload(videoram_mark_all_dirty);
    return video_start_generic_bitmapped();
}

bool video_start_generic_bitmapped() {
    tmpbitmap = bitmap_alloc(Machine->description->screen_width, Machine->description->screen_height);
    return !tmpbitmap.empty();
}

void video_update_generic_bitmapped(Bitmap& bitmap, const Rect&) {
    copybitmap(bitmap, tmpbitmap, Machine->visible_area);
}

void video_update_generic_shown(Bitmap&, const Rect&) { screen_show_bitmap(tmpbitmap); }

void videoram_mark_all_dirty() { std::fill(dirtybuffer.begin(), dirtybuffer.end(), 1); }

void videoram_w(Offset offset, u8 data) { store_and_mark(videoram, offset, data); }
void colorram_w(Offset offset, u8 data) { store_and_mark(colorram, offset, data); }

void buffer_spriteram(std::span<const u8> source) { copy_bytes(buffered_spriteram, source); }
void buffer_spriteram_2(std::span<const u8> source) { copy_bytes(buffered_spriteram_2, source); }

void buffer_spriteram_w(Offset, u8) { buffer_spriteram(spriteram); }
// The wider handlers copy through a byte view, so a single pair of copy functions serves all
// widths.
void buffer_spriteram16_w(Offset, u16, u16) { buffer_spriteram(bytes_of(spriteram16)); }
void buffer_spriteram32_w(Offset, u32, u32) { buffer_spriteram(bytes_of(spriteram32)); }
void buffer_spriteram_2_w(Offset, u8) { buffer_spriteram_2(spriteram_2); }
void buffer_spriteram16_2_w(Offset, u16, u16) { buffer_spriteram_2(bytes_of(spriteram16_2)); }
void buffer_spriteram32_2_w(Offset, u32, u32) { buffer_spriteram_2(bytes_of(spriteram32_2)); }

// Each axis is applied by itself. If both change, the tilemaps and the visible area are set twice,
// and the second call leaves the final state.
void flip_screen_set(bool on) {
    flip_screen_x_set(on);
    flip_screen_y_set(on);
}
void flip_screen_x_set(bool on) { set_flip(flip_screen_x, on); }
void flip_screen_y_set(bool on) { set_flip(flip_screen_y, on); }

void set_vh_global_attribute(int* attribute, int value) {
    // The null test comes first, so nothing is stored through a null pointer.
    if (!attribute || std::exchange(*attribute, value) != value) attribute_changed = true;
}

// Whichever caller asks first takes the note; a second one gets false until something changes
// again.
bool get_vh_global_attribute_changed() { return std::exchange(attribute_changed, false); }

// The sprite RAM spans must be set before this runs, since the buffers take their size from them
// here.
void generic_video_open() {
    if (!(Machine->description->video_flags & VIDEO_BUFFERS_SPRITERAM)) return;
    const std::size_t size = size_in_bytes(spriteram, spriteram16, spriteram32);
    if (size == 0) {
        logerror("vh_open():  Video buffers spriteram but spriteram_size is 0\n");
        return;
    }
    make_sprite_buffer("buffered_spriteram", size, buffered_spriteram, buffered_spriteram16, buffered_spriteram32);
    // A second sprite RAM is optional, so its absence is not logged.
    if (const std::size_t second_size = size_in_bytes(spriteram_2, spriteram16_2, spriteram32_2)) {
        make_sprite_buffer("buffered_spriteram_2", second_size, buffered_spriteram_2, buffered_spriteram16_2,
                           buffered_spriteram32_2);
    }
}

void generic_video_close() {
    forget(videoram, colorram, spriteram, spriteram_2, spriteram_3, buffered_spriteram, buffered_spriteram_2);
    forget(videoram16, colorram16, spriteram16, spriteram16_2, spriteram16_3, buffered_spriteram16,
           buffered_spriteram16_2);
    forget(videoram32, colorram32, spriteram32, spriteram32_2, spriteram32_3, buffered_spriteram32,
           buffered_spriteram32_2);
    // With the size back at 0, the next video_start_generic measures the video RAM afresh and does
    // not keep the size of the previous machine.
    forget(videoram_size, dirtybuffer, dirtybuffer16, dirtybuffer32, tmpbitmap);
    // Reset directly and not through the setters, so no tilemap or visible area is touched while
    // closing.
    forget(flip_screen_x, flip_screen_y, attribute_changed);
}
