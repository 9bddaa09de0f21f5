// The GIME's video: its colours, its own text and graphics, and the MC6847's modes in its colours.
#include "base/bits.h"
#include "chips/io/pia6821.h"
#include "chips/video/m6847.h"
#include "input/ports.h"
#include "media/ram.h"
#include "systems/coco/gime.h"
#include "systems/coco/inputs.h"
#include "systems/coco/machine.h"
#include "systems/coco/video.h"
#include "video/palette.h"

#include <cmath>
#include <utility>

namespace coco {
namespace {

enum Register { MODE, RESOLUTION, BORDER, VIDEO_BANK, SCROLL, OFFSET_HIGH, OFFSET_LOW, HORIZONTAL_OFFSET };

enum Mode : u8 { ROW_HEIGHT = 0x07, MONOCHROME = 0x10, GRAPHICS = 0x80 };
enum Resolution : u8 { TEXT_ATTRIBUTES = 0x01, QUARTER_WIDER = 0x04, WIDE_TEXT = 0x10 };
enum CellAttribute : u32 { UNDERLINE = 0x4000, BLINK = 0x8000 };

constexpr u8 VIRTUAL_ROWS = 0x80; // of the horizontal offset
constexpr int VIRTUAL_ROW_BYTES = 256;
constexpr int COLORS = 64, PALETTE_REGISTERS = 16;

/// The characters are those that the firmware keeps for its graphics screens.
constexpr u32 FONT = 0x6F9D, FONT_OF_CONTROL_CODES = 0x7A10;

struct Monitor {
    bool rgb = false, monochrome = false;
    bool operator==(const Monitor&) const = default;
};

struct {
    std::array<u8, 8> registers{};
    std::array<u8, PALETTE_REGISTERS> palette{};
    bool own_modes = false;
    bool blink = false;
    Monitor monitor;
    std::span<const u8> rom;

    // As they were when the line layout was read, which holds until the beam reaches the next change.
    std::array<u16, 256> pixel_colors{};
    int underline_line = -1;
} video;

// ---- Colours.

Rgb rgb_color(int color) {
    const auto gun = [=](int low_bit) { return u8(85 * (2 * bit(color, low_bit + 3) + bit(color, low_bit))); };
    return make_rgb(gun(2), gun(1), gun(0));
}

/// The upper two bits are the brightness, and the rest the phase of the colour carrier.
Rgb composite_color(int color, bool monochrome) {
    constexpr Rgb GREYS[] = {0x000000, 0x2F2F2F, 0x787878, 0xFFFFFF};
    const int brightness = color / 16;
    if (color % 16 == 0 || color == COLORS - 1) return GREYS[brightness];

    const auto gun = [=](double phase) {
        const double hue = (color - brightness - 1 + phase) * 0.423741155169779;
        return u8(std::clamp(int(70 * (brightness + 1) - 50 + 92 * std::cos(hue)), 0, 255));
    };
    const u8 red = gun(9.2), green = gun(14.2), blue = gun(19.2);
    const u8 grey = u8((red + green + blue) / 3);
    return monochrome ? make_rgb(grey, grey, grey) : make_rgb(red, green, blue);
}

Rgb shown_color(int color) {
    return video.monitor.rgb ? rgb_color(color) : composite_color(color, video.monitor.monochrome);
}

Monitor current_monitor() {
    return {.rgb = bool(readinputport(CONFIG_PORT) & RGB_MONITOR),
            .monochrome = bool(video.registers[MODE] & MONOCHROME)};
}

void coco3_update_palette() {
    video.monitor = current_monitor();
    for (int color = 0; color < COLORS; ++color) palette_set_color(color, shown_color(color));
}

M6847ColorTable color_table() { return std::span(video.pixel_colors).first<PALETTE_REGISTERS>(); }

// ---- The MC6847's modes.

u16 artifact_base_color(int variant, bool foreground) { return color_table()[8 + (variant & 2) + foreground]; }

constexpr M6847Ops compatible_modes = {
    .width_factor = 2,
    .character_callback = [](u32 code, VideomapCellColors& colors,
                             int line) { return internal_m6847_charproc(code, colors, color_table(), line, 1); },
    .artifact_pen = [](int color, int variant) -> u16 {
        return color == 0 || color == 15 ? artifact_base_color(variant, color) : COLORS - 1 + color;
    },
    .artifact_palette = [](int variant, u32& background, u32& foreground) -> u32 {
        background = shown_color(artifact_base_color(variant, false));
        foreground = shown_color(artifact_base_color(variant, true));
        return COLORS;
    },
};

// ---- The GIME's own modes.

u8 coco3_font_r(u32 cell, int line) {
    const u32 code = cell & 0x7F;
    return line < 8 ? video.rom[(code < 0x20 ? FONT_OF_CONTROL_CODES : FONT) + 8 * code + line] : 0;
}

u8 coco3_text_charproc(u32 cell, VideomapCellColors& colors, int line) {
    colors = {color_table()[0], color_table()[1]};
    return coco3_font_r(cell, line);
}

u8 coco3_text_attr_charproc(u32 cell, VideomapCellColors& colors, int line) {
    colors = {color_table()[bits(cell, 8, 3)], color_table()[8 + bits(cell, 11, 3)]};
    if ((cell & BLINK) && !video.blink) return 0;
    if ((cell & UNDERLINE) && line == video.underline_line) return 0xFF;
    return coco3_font_r(cell, line);
}

int scanlines_per_row() {
    const int heights[] = {1, 1, 2, 8, 9, 10, 11, std::max(coco3_calculate_rows().count, 1)};
    return heights[video.registers[MODE] & ROW_HEIGHT];
}

/// What a line holds: pixels, or characters with or without attributes.
struct LineShape {
    int bytes, bits_per_unit;
};

LineShape line_shape() {
    const u8 resolution = video.registers[RESOLUTION];
    const int cell_bytes = resolution & TEXT_ATTRIBUTES ? 2 : 1;
    LineShape shape = {(resolution & WIDE_TEXT ? 64 : 32) * cell_bytes, 8 * cell_bytes};
    if (video.registers[MODE] & GRAPHICS) shape = {16 << bits(resolution, 3, 2), 1 << bits(resolution, 0, 2)};
    if (resolution & QUARTER_WIDER) shape.bytes += shape.bytes / 4;
    return shape;
}

// ---- Layouts.

/// In the MC6847's modes the SAM supplies the bits from 9 to 15.
u32 video_base() {
    const u32 offset = make_word(video.registers[OFFSET_HIGH], video.registers[OFFSET_LOW]);
    const u32 bank = video.registers[VIDEO_BANK] & 0x0F;
    return (bank * 512_KiB + 8 * (video.own_modes ? offset : offset & 0xE03F)) % dorv_ram_size;
}

void coco3_frameinfo(VideomapFrameInfo& info) {
    const DisplayLines lines = coco3_calculate_rows();
    if (!video.own_modes) return internal_m6847_frame_callback(info, video_base(), lines.first, lines.count);
    info = {
        .video_ram_offset = video_base(),
        .first_display_line = lines.first,
        .display_line_count = lines.count,
        .bytes_per_row = video.registers[HORIZONTAL_OFFSET] & VIRTUAL_ROWS ? VIRTUAL_ROW_BYTES : line_shape().bytes,
    };
}

void coco3_lineinfo(VideomapLineInfo& info) {
    // Copied before the layout, which works out the artifact colours from it at once: so they are those of this moment
    // and not those of the layout before.
    // Six bits of a pixel address the palette, of which only the first quarter exists.
    for (int start = 0; start < std::ssize(video.pixel_colors); start += COLORS)
        std::ranges::copy(video.palette, &video.pixel_colors[start]);
    if (!video.own_modes) return internal_m6847_line_callback(info, color_table(), compatible_modes);

    const LineShape shape = line_shape();
    const int width = video.registers[RESOLUTION] & QUARTER_WIDER ? 640 : 512;
    const int height = scanlines_per_row();
    video.underline_line = height < 8 ? -1 : height - (height < 10 ? 1 : 2);
    info = {
        .start_offset = 2 * (video.registers[HORIZONTAL_OFFSET] & ~VIRTUAL_ROWS),
        .wrap_length = VIRTUAL_ROW_BYTES,
        .left_border = (COCO3_SCREEN_WIDTH - width) / 2,
        .display_width = width,
        .scanlines_per_row = height,
        .units_per_line = 8 * shape.bytes / shape.bits_per_unit,
        .bits_per_unit = shape.bits_per_unit,
        .edge_byte = 0xFF,
    };
    if (video.registers[MODE] & GRAPHICS)
        info.pen_map = video.pixel_colors;
    else
        info.character_callback = shape.bits_per_unit == 8 ? coco3_text_charproc : coco3_text_attr_charproc;
}

u16 coco3_bordercolor() {
    constexpr u16 COMPATIBLE_BORDERS[] = {0, 18, 63, 38};
    return video.own_modes ? video.registers[BORDER] % COLORS : COMPATIBLE_BORDERS[m6847_get_bordercolor()];
}

} // namespace

bool video_start_coco3() {
    video = {.rom = rom_image()};
    const M6847Params params = {
        .type = M6847T1_NTSC,
        .artifact_port = CONFIG_PORT,
        .character_callback = coco2b_charproc,
        .hs_callback = coco3_m6847_hs_w,
        .fs_callback = pia_0_cb1_w,
    };
    return internal_video_start_m6847(
        params, {.frame_info = coco3_frameinfo, .line_info = coco3_lineinfo, .border_color = coco3_bordercolor});
}

// A change of the "Video type" setting gives new colours to the artifact blends as well as to the 64 colours. The
// machine rebuilds only the 64 here and leaves the blends as the last line layout made them, in the other monitor's
// colours, until the program next writes a register that has the layout read again: a still picture would keep them
// for good. Here the layout is read again with the palette, so that they change together; after a change of the
// monochrome bit too, as the layout that its write asked for worked the blends out with the monitor before it.
void video_update_coco3(Bitmap& bitmap, const Rect& clip) {
    if (current_monitor() != video.monitor) {
        coco3_update_palette();
        videomap_reload_lineinfo();
    }
    internal_video_update_m6847(bitmap, clip);
}

void coco3_vh_reset() {
    video = {.palette = video.palette, .rom = video.rom};
    coco3_update_palette();
    videomap_reset();
}

u8 coco3_gimevh_r(Offset offset) { return video.registers[offset]; }

// A layout is read again when the beam gets there, so storing first loses nothing. The horizontal offset's virtual
// rows change the bytes in a row, so it reads the frame again as well; the border follows the MC6847 outside the
// GIME's own modes, and asking for it there changes nothing; and the line layout reads nothing of FF9C.
void coco3_gimevh_w(Offset offset, u8 data) {
    if (std::exchange(video.registers[offset], data) == data) return;
    if (offset == BORDER) return videomap_invalidate_border();
    videomap_invalidate_frameinfo();
    if (offset == MODE || offset == RESOLUTION || offset == HORIZONTAL_OFFSET) videomap_invalidate_lineinfo();
}

u8 coco3_palette_r(Offset offset) { return video.palette[offset]; }

void coco3_palette_w(Offset offset, u8 data) {
    video.palette[offset] = data % COLORS;
    videomap_invalidate_lineinfo();
}

void coco3_vh_sethires(bool on) {
    if (std::exchange(video.own_modes, on) == on) return;
    videomap_invalidate_frameinfo();
    videomap_invalidate_lineinfo();
    videomap_invalidate_border();
}

/// The picture is drawn afresh in every frame, so the next one shows the change without a refresh.
void coco3_vh_blink() { video.blink = !video.blink; }

DisplayLines coco3_calculate_rows() {
    constexpr DisplayLines FIELDS[] = {{39, 192}, {37, 199}, {128, 0}, {22, 225}};
    return FIELDS[bits(video.registers[RESOLUTION], 5, 2)];
}

u16 coco3_block_extension() { return u16(bits(video.registers[VIDEO_BANK], 4, 2) << 8); }

} // namespace coco
