// The VIC-II's register file, its raster counter and its interrupts.
#include "chips/video/vic2.h"

#include "chips/video/vic2_state.h"
#include "core/machine.h"
#include "core/machine_description.h"
#include "core/scheduler.h"
#include "core/timer.h"
#include "input/ports.h"
#include "media/indicators.h"
#include "video/bitmap.h"
#include "video/screen.h"

namespace vic2 {

// Turns register accesses and the beam's progress into calls to the line renderer, with registers,
// raster position and derived colours in one shared state. A periodic routine advances the raster
// counter, finishes the frame when it wraps, then tests for the raster interrupt. Writes that
// alter the picture first draw the lines the beam has passed, so most changes show only from the
// current line down. The init must come before any drawing, since it sets up the row pointers and
// pens. The VIC-III routines reuse the VIC-II's and add a palette, banking, a clock switch and
// bitplanes.
State vic;
Vic3Extras vic3;

namespace {

constexpr int LIGHTPEN_SETTINGS_PORT = 7, LIGHTPEN_X_PORT = 5, LIGHTPEN_Y_PORT = 6;

u8 color(u8 value) { return value & 15; }

bool bitplane_mode() { return vic.config.vic3 && (vic.registers[VIC3_MODE] & VIC3_BITPLANES); }

/// Bitplanes are drawn whole at the frame's end.
void catch_up() {
    // The current line is not included. The renderer moves `lastline` up to it, so a second call
    // on the same raster line draws nothing.
    if (vic.on && !bitplane_mode()) drawlines(vic.lastline, vic.rasterline);
}

void clear_interrupt(u8 flags) {
    u8& pending = vic.registers[IRQ_FLAGS];
    pending &= ~flags;
    // The output drops only when no enabled flag is left: with flags 1 and 2 both pending and
    // enabled, clearing 1 keeps it up, and clearing 2 then lowers it.
    if ((pending & ASSERTED) && !(pending & vic.registers[IRQ_ENABLE] & 0x0F)) {
        pending &= ~ASSERTED;
        notify(vic.config.interrupt, false);
    }
}

int raster_compare() { return vic.registers[RASTER] | (vic.registers[CONTROL_1] & 0x80) << 1; }

void lightpen_latch(int) {
    // The register counts in steps of two pixels: a port value of 100 gives (100 + 38) / 2 = 69.
    vic.registers[LIGHTPEN_X] = ((readinputport(LIGHTPEN_X_PORT) & 0x3FE) + 0x26) >> 1;
    vic.registers[LIGHTPEN_Y] = ((readinputport(LIGHTPEN_Y_PORT) & 0xFE) - 6) & 0xFF;
    set_interrupt(LIGHTPEN_IRQ);
}

void set_background(int index, u8 value) {
    const u8 pen = color(value);
    // The renderer's colour tables are kept filled in here, so it need not read these registers
    // for each cell. Background 3 has no other table: only extended text, which picks from
    // `backgrounds` by the code's top two bits, uses it.
    vic.colors.backgrounds[index] = pen;
    switch (index) {
    case 0: vic.colors.hires_text[0] = vic.colors.multi_text[0] = vic.colors.multi_bitmap[0] = pen; break;
    case 1:
    case 2: vic.colors.multi_text[index] = pen; break;
    default: break;
    }
}

bool video_start() { return true; }

/// A run starts with the VIC-III's colours unloaded and its size to be shown afresh.
bool video_start_vic3() {
    vic3 = {};
    return true;
}

} // namespace
} // namespace vic2

/// The chip draws straight into a screen of 16-bit pens; into any other, it draws into its own picture, copied here.
void video_update_vic2(Bitmap& bitmap, const Rect& clip) {
    using namespace vic2;
    // No picture of its own means that the rows point into the screen itself, where the lines
    // already are.
    if (vic.own_picture.empty()) return statetext_display(bitmap);
    const Rect area = clip & Rect::sized(0, 0, vic.width, vic.height) & bitmap.bounds();
    with_pixel_type(bitmap, [&]<typename Pixel>(Pixel) {
        for (int y = area.min_y; y <= area.max_y; ++y) {
            Pixel* line = bitmap.row<Pixel>(y);
            for (int x = area.min_x; x <= area.max_x; ++x) line[x] = Pixel(vic.rows[y][x]);
        }
    });
    statetext_display(bitmap);
}

namespace vic2 {
namespace {

void take_pens() {
    // The renderer writes these cached pens, so they must be taken again whenever the palette
    // changes.
    for (int i = 0; i < (vic.config.vic3 ? 256 : 16); ++i) vic.pens[i] = static_cast<u16>(palette_get_pen(i));
}

void take_screen() {
    Bitmap* screen = Machine->screen_bitmap;
    // The renderer clips to the chip's size and not to the bitmap's, so a smaller screen cannot be
    // drawn into directly.
    const bool direct =
        screen && screen->bytes_per_pixel() == 2 && screen->width() >= vic.width && screen->height() >= vic.height;
    if (!direct) vic.own_picture.assign(std::size_t(vic.width) * vic.height, 0);
    for (int y = 0; y < vic.height; ++y)
        vic.rows[y] = direct ? screen->row<u16>(y) : vic.own_picture.data() + std::size_t(y) * vic.width;
    take_pens();
}

/// The sprites start afresh, and a light pen on the port latches.
void end_frame() {
    // A sprite cut off by the frame's end would otherwise go on with its remaining lines at the
    // top of the next frame.
    for (Sprite& sprite : vic.sprites) sprite.repeat = sprite.line = 0;
    vic.lastline = 0;
    // The controller setting 101 puts a light pen on the port.
    if ((readinputport(LIGHTPEN_SETTINGS_PORT) >> 13) == 5 && (readinputport(LIGHTPEN_X_PORT) & 0x8000))
        timer_set(TIME_NOW, 1, lightpen_latch);
}

void compare_raster() {
    if (vic.rasterline == raster_compare()) {
        // Lines above the compare line are drawn before the interrupt goes up, so screen memory
        // that its handler changes cannot alter them.
        catch_up();
        set_interrupt(RASTER_IRQ);
    }
}

void palette_init(std::span<u16>, std::span<const u8>) { palette_set_colors(0, vic2_palette); }

/// The VIC-III's colours start black, until the firmware loads them.
void palette_init_vic3(std::span<u16>, std::span<const u8>) {
    for (int i = 0; i < 256; ++i) palette_set_color(i, 0, 0, 0);
}

/// Colours written since the last frame take effect, with the pens that the registers chose.
void apply_palette() {
    if (!vic3.palette_dirty) return;
    for (int i = 0; i < 256; ++i) {
        const auto& [red, green, blue] = vic3.palette[i];
        // Four bits become the high half of eight: 0x0F gives 0xF0, and anything above the low
        // four bits is cut off by the cast.
        palette_set_color(i, u8(red << 4), u8(green << 4), u8(blue << 4));
    }
    take_pens();
    vic3.palette_dirty = false;
}

/// The visible area follows the mode.
void show_size() {
    const u8 mode = vic.registers[VIC3_MODE];
    const int width = mode & VIC3_640 ? 640 : 320;
    // The interlace bits double the height only together with bitplanes; text stays at 200 lines.
    const bool interlaced = (mode & (VIC3_BITPLANES | VIC3_INTERLACE_3 | VIC3_INTERLACE_0)) ==
                            (VIC3_BITPLANES | VIC3_INTERLACE_3 | VIC3_INTERLACE_0);
    const int height = interlaced ? 400 : 200;
    if (width == vic3.shown_width && height == vic3.shown_height) return;
    vic3.shown_width = width;
    vic3.shown_height = height;
    // The limits are inclusive and leave 8 pixels of border on each side: 640 by 400 shows columns
    // 0 to 655 and rows 0 to 415.
    set_visible_area(0, width + 15, 0, height + 15);
}

} // namespace

/// Raises flags; the output goes up when a flag that is enabled is new.
void set_interrupt(u8 flags) {
    u8& pending = vic.registers[IRQ_FLAGS];
    // With `flags` at zero the xor leaves just the pending flags, so one that was latched while
    // disabled raises the output once it is enabled.
    if (((pending ^ flags) & vic.registers[IRQ_ENABLE] & 0x0F) && !(pending & ASSERTED)) {
        pending |= ASSERTED;
        notify(vic.config.interrupt, true);
    }
    // Flags are latched even when disabled, so a program can poll for them.
    pending |= flags;
}

} // namespace vic2

using namespace vic2;

// clang-format off
constexpr std::array<Rgb, 16> vic2_palette = {
    make_rgb(0x00, 0x00, 0x00), make_rgb(0xFD, 0xFE, 0xFC), make_rgb(0xBE, 0x1A, 0x24), make_rgb(0x30, 0xE6, 0xC6),
    make_rgb(0xB4, 0x1A, 0xE2), make_rgb(0x1F, 0xD2, 0x1E), make_rgb(0x21, 0x1B, 0xAE), make_rgb(0xDF, 0xF6, 0x0A),
    make_rgb(0xB8, 0x41, 0x04), make_rgb(0x6A, 0x33, 0x04), make_rgb(0xFE, 0x4A, 0x57), make_rgb(0x42, 0x45, 0x40),
    make_rgb(0x70, 0x74, 0x6F), make_rgb(0x59, 0xFE, 0x59), make_rgb(0x5F, 0x53, 0xFE), make_rgb(0xA4, 0xA7, 0xA2),
};
// clang-format on

void vic2_init(const Vic2Config& config) {
    // Replacing the whole state also empties the chip's own picture, which the update takes as the
    // sign of direct drawing.
    vic = {.config = config, .lines = config.pal ? 312 : 261};
    if (config.vic3) {
        vic.width = VIC3_WIDTH;
        vic.height = VIC3_HEIGHT;
    }
    // This needs the final width and height, so it comes after the VIC-III's size is set.
    take_screen();
}

void vic2_set_rastering(bool on) { vic.on = on; }

int vic2_rasterline() { return vic.rasterline; }

void vic2_raster_irq() {
    if (++vic.rasterline >= vic.lines) {
        vic.rasterline = 0;
        // The counter has already wrapped to 0, so the frame's end is passed as the line count;
        // `catch_up` would pass 0. The drawing must come before `end_frame`, which resets
        // `lastline`.
        if (vic.on) drawlines(vic.lastline, vic.lines);
        end_frame();
    }
    compare_raster();
}

void vic3_raster_irq() {
    if (++vic.rasterline >= vic.lines) {
        vic.rasterline = 0;
        apply_palette();
        // The bitplane renderer sizes its borders from the shown size, so this comes before the
        // drawing, as do the new pens.
        show_size();
        if (bitplane_mode())
            draw_bitplanes();
        else if (vic.on)
            drawlines(vic.lastline, vic.lines);
        end_frame();
    }
    compare_raster();
}

void vic3_port_w(Offset offset, u8 data) {
    const int number = offset & 0x7F;
    // The shared registers go through the VIC-II's handler for its catch-up and derived values;
    // from the keyboard register on, bytes are stored here whatever `vic2e` says.
    if (number < KEYBOARD_LINES) return vic2_port_w(number, data);
    if (number >= 0x40 && number <= 0x47) return;
    // A new mode is meant to apply to every line not yet drawn, those of this frame before the write included; here
    // the lines so far are drawn in the old mode first, as a change of the VIC-II's registers has them.
    if (number == VIC3_MODE) catch_up();
    vic.registers[number] = data;
    if (number == VIC3_BANKING && vic.config.port_changed) vic.config.port_changed(data);
    // Without the fast bit the processor runs at 2/7 of its clock, so 3.5 MHz would become 1 MHz.
    if (number == VIC3_MODE) cpunum_set_clockscale(0, data & VIC3_FAST ? 1.0 : 2.0 / 7);
}

u8 vic3_port_r(Offset offset) {
    const int number = offset & 0x7F;
    if (number < KEYBOARD_LINES) return vic2_port_r(number);
    if (number >= 0x40 && number <= 0x47) return 0;
    return vic.registers[number];
}

void vic3_palette_w(Offset offset, u8 data) {
    // Offset 0x105 sets colour 5's green. From 0x200 up only the low eight bits count, so 0x205
    // and 0x305 both set its blue.
    if (offset < 0x100)
        vic3.palette[offset][0] = data;
    else if (offset < 0x200)
        vic3.palette[offset & 0xFF][1] = data;
    else
        vic3.palette[offset & 0xFF][2] = data;
    vic3.palette_dirty = true;
}

void vic2_lightpen_write(bool) {}

u8 vic2e_k0_r() { return vic.registers[KEYBOARD_LINES] & 1; }
u8 vic2e_k1_r() { return vic.registers[KEYBOARD_LINES] & 2; }
u8 vic2e_k2_r() { return vic.registers[KEYBOARD_LINES] & 4; }

void vic2_port_w(Offset offset, u8 data) {
    const int number = offset & 0x3F;
    u8& stored = vic.registers[number];
    const bool changed = stored != data;
    // Draws with the old value, then stores the new one, and tells whether anything changed, so
    // that callers can skip their derived values.
    const auto store_after_catch_up = [&] {
        if (!changed) return false;
        catch_up();
        stored = data;
        return true;
    };
    switch (number) {
    case CONTROL_1:
        if (!store_after_catch_up()) return;
        // These count from the top of the 200-line text area; 24 rows lose four lines at each end.
        vic.y_begin = data & ROWS_25 ? 0 : 4;
        vic.y_end = data & ROWS_25 ? 200 : 196;
        return;
    // This sets the line to compare with, not the counter; reading the register gives the beam's
    // line instead.
    case RASTER: stored = data; return;
    case LIGHTPEN_X:
    case LIGHTPEN_Y:
    case SPRITE_ENABLE:
    case SPRITE_SPRITE:
    case SPRITE_BACKGROUND: stored = data; return;
    case CONTROL_2:
        if (!store_after_catch_up()) return;
        // With 38 columns, a scroll of 3 puts the cells at 3 to 323, and the renderer's wider side
        // borders cover the uneven edges.
        vic.x_begin = data & COLUMNS_40 ? 0 : data & XSCROLL;
        vic.x_end = vic.x_begin + 320;
        return;
    case SPRITE_Y_EXPAND:
    case SPRITE_PRIORITY:
    case SPRITE_MULTICOLOR:
    case SPRITE_X_EXPAND:
        // These already apply to the lines that the catch-up draws.
        if (!changed) return;
        stored = data;
        catch_up();
        return;
    case MEMORY:
        if (!store_after_catch_up()) return;
        // Both are offsets into the 16 KB that the chip sees: 0x14 puts the screen at 0x400 and
        // the characters at 0x1000.
        vic.video = (data & 0xF0) << 6;
        vic.chargen = (data & 0x0E) << 10;
        return;
    // Writing a 1 acknowledges that flag; the byte itself is not stored.
    case IRQ_FLAGS: clear_interrupt(data & 0x0F); return;
    case IRQ_ENABLE:
        stored = data;
        // Raises nothing new, but lets a flag already pending bring the output up under the new
        // mask.
        set_interrupt(0);
        return;
    case BORDER: store_after_catch_up(); return;
    case BACKGROUND_0:
    case BACKGROUND_0 + 1:
    case BACKGROUND_0 + 2:
    case BACKGROUND_0 + 3:
        if (store_after_catch_up()) set_background(number - BACKGROUND_0, data);
        return;
    case SPRITE_MULTICOLOR_0:
    case SPRITE_MULTICOLOR_1:
        if (!changed) return;
        stored = data;
        // The index is the sprite's pixel pair: 01 and 11 are shared by all sprites, while
        // `draw_sprite` fills entry 2 with each sprite's own colour.
        vic.colors.sprite_multi[number == SPRITE_MULTICOLOR_0 ? 1 : 3] = color(data);
        catch_up();
        return;
    case KEYBOARD_LINES:
    case CLOCK:
        if (vic.config.vic2e) stored = data;
        return;
    default:
        if (number >= SPRITE_COLOR_0 && number < SPRITE_COLOR_0 + 8) {
            if (!changed) return;
            stored = data;
            catch_up();
        } else if (number > CLOCK) {
            stored = data;
        } else {
            store_after_catch_up(); // sprite positions
        }
        return;
    }
}

u8 vic2_port_r(Offset offset) {
    const int number = offset & 0x3F;
    const u8 stored = vic.registers[number];
    switch (number) {
    case CONTROL_1: {
        const u8 value = (stored & 0x7F) | (vic.rasterline & 0x100) >> 1;
        // Drawing on a read too means that a program which waits for a line and then changes
        // screen memory affects only the lines not yet passed.
        catch_up();
        return value;
    }
    case RASTER: {
        const u8 value = vic.rasterline & 0xFF;
        catch_up();
        return value;
    }
    // Here and in the next cases, the bits that the chip does not use read as 1.
    case CONTROL_2: return stored | 0xC0;
    case MEMORY: return stored | 0x01;
    case IRQ_FLAGS: return stored | 0x70;
    case IRQ_ENABLE: return stored | 0xF0;
    case SPRITE_SPRITE:
        // Reading empties the collision register and drops its interrupt flag, so later collisions
        // can be noted again; `stored` is a copy and still holds the old value.
        vic.registers[number] = 0;
        clear_interrupt(SPRITE_SPRITE_IRQ);
        return stored;
    case SPRITE_BACKGROUND:
        vic.registers[number] = 0;
        clear_interrupt(SPRITE_BACKGROUND_IRQ);
        return stored;
    case KEYBOARD_LINES:
    case CLOCK: return vic.config.vic2e ? stored : 0xFF;
    default: return stored;
    }
}

void mdrv_vic2(MachineDescription& machine) {
    machine.set_screen(VIC2_WIDTH, VIC2_HEIGHT);
    machine.palette_size = 16;
    machine.palette_init = palette_init;
    machine.video_start = video_start;
    machine.video_update = video_update_vic2;
}

void mdrv_vic3(MachineDescription& machine) {
    // The VIC-II's setup comes first because the lines below override parts of it; the update
    // routine stays shared.
    mdrv_vic2(machine);
    machine.set_screen(VIC3_WIDTH, VIC3_HEIGHT);
    machine.palette_size = 256;
    machine.palette_init = palette_init_vic3;
    machine.video_start = video_start_vic3;
}
