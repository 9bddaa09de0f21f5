// The scanline video mapper: when changes take effect, and how a band of the screen is put together.
#include "chips/video/videomap.h"

#include "chips/video/videomap_lines.h"
#include "core/frame_timing.h"
#include "core/timer.h"
#include "media/ram.h"
#include "video/bitmap.h"
#include "video/paletteram.h"
#include "video/screen.h"

#include <optional>

namespace {

constexpr int ARTIFACT_PENS = 128;

struct BeamLine {
    int frame = 0, scanline = 0;
    bool operator==(const BeamLine&) const = default;
};

struct Mapper {
    VideomapCallbacks callbacks;
    std::span<const u8> ram;
    VideomapFrameInfo frame;
    VideomapLineInfo line;
    Timer frame_change, line_change;

    u32 row_offset = 0;   ///< of the row that holds the next line to draw
    bool drawing = false; ///< a character callback may change things while it is

    u16 border_pen = 0;
    std::optional<BeamLine> split_line; ///< the last on which the border changed
    std::vector<u16> split_border;      ///< the border's pen in each column of that line

    std::vector<u8> gathered_bytes;
};

Mapper mapper;

// ---- Changes.

void reload_frameinfo() {
    mapper.frame = {};
    mapper.callbacks.frame_info(mapper.frame);
}

u16 ask_border_pen() { return mapper.callbacks.border_color ? mapper.callbacks.border_color() : 0; }

/// A timer for the end of the screen may fire when the next frame has begun, which must not be drawn ahead of time.
void draw_above(int scanline) {
    if (!mapper.drawing && scanline > 0 && cpu_getscanline() >= scanline - 1) force_partial_update(scanline - 1);
}

template <void (*reload)()> void change_at(int scanline) {
    draw_above(scanline);
    reload();
}

/// Arms the timer for the start of a scanline. Returns false when the beam is there already.
bool wait_for(int scanline, Timer timer) {
    const int lines_ahead = scanline - cpu_getscanline();
    if (lines_ahead <= 0) return false;
    // On the very edge of the line, the time until it is that of the next frame.
    const double delay = cpu_getscanlinetime(scanline);
    if (delay > (lines_ahead + 0.5) * cpu_getscanlineperiod()) return false;
    timer_adjust(timer, delay, scanline);
    return true;
}

// ---- Drawing.

int scanlines_per_row() { return std::max(mapper.line.scanlines_per_row, 1); }

void advance_rows(int count) {
    mapper.row_offset = u32((mapper.row_offset + u64(count) * u32(mapper.frame.bytes_per_row)) % mapper.ram.size());
}

/// The first `count` bytes of the current row's line, in the order shown.
std::span<const u8> fetch_line(u32 count) {
    const u32 start = mapper.line.start_offset, wrap = mapper.line.wrap_length;
    const u32 swap = mapper.callbacks.swapped_words;
    const u64 first = u64(mapper.row_offset) + start;
    const u64 reach = u64(count) + swap; // swapped bytes lie no further than this from the first
    const bool in_one_piece = first + reach <= mapper.ram.size() && (wrap == 0 || u64(start) + reach <= wrap);
    if (in_one_piece && !swap) return mapper.ram.subspan(first, count);

    const std::span<u8> bytes = std::span(mapper.gathered_bytes).first(count);
    if (in_one_piece) { // then `swap` is 1, and the loop is done a vector at a time
        const u8* const row = mapper.ram.data() + first;
        for (u32 i = 0; i < count; ++i) bytes[i] = row[i ^ 1];
        return bytes;
    }
    for (u32 i = 0; i < count; ++i) {
        const u32 in_row = start + (i ^ swap);
        bytes[i] = mapper.ram[(mapper.row_offset + (wrap ? in_row % wrap : in_row)) % u32(mapper.ram.size())];
    }
    return bytes;
}

void look_up_pens(std::span<u16> pens) {
    const VideomapLineInfo& line = mapper.line;
    for (u32 value = 0; value < pens.size(); ++value) {
        u32 color = value < line.pen_map.size() ? line.pen_map[value] : value;
        if (line.flags & VIDEOMAP_USE_PALETTERAM) color = ram_at<paletteram>(color);
        pens[value] = u16(palette_get_pen(color));
    }
}

/// Draws the display lines among the scanlines of `band`, and returns the area that they cover.
Rect draw_rows(Bitmap& bitmap, const Rect& band) {
    const VideomapLineInfo line = mapper.line;
    const bool text = line.character_callback, artifact = line.flags & VIDEOMAP_ARTIFACT;
    const int dots_per_unit = text ? 8 : 1;
    const int scale = std::max(line.display_width / std::max(line.units_per_line, 1) / dots_per_unit, 1);
    const VideomapRenderer render = videomap_select_renderer(line.bits_per_unit, scale, text, artifact);
    if (!render || band.empty()) return {};

    const int left = std::clamp(line.left_border, 0, bitmap.width());
    const int room = std::min(line.display_width, bitmap.width() - left);
    const int unit_width = dots_per_unit * scale;
    const int byte_count = std::min(line.units_per_line, room / unit_width) * line.bits_per_unit / 8;
    if (byte_count <= 0) return {};
    const int width = byte_count * 8 / line.bits_per_unit * unit_width;

    std::array<u16, 256> pens;
    if (!text) look_up_pens(std::span(pens).first(std::max(artifact ? ARTIFACT_PENS : 0, 1 << line.bits_per_unit)));
    VideomapRenderParams params = {.scale = scale,
                                   .pens = pens.data(),
                                   .character_callback = line.character_callback,
                                   .edge_byte = line.edge_byte};

    const int row_height = scanlines_per_row();
    for (int y = band.min_y; y <= band.max_y; ++y) {
        const int display_line = y - mapper.frame.first_display_line;
        const int line_in_row = display_line % row_height;
        const bool new_row = line_in_row == 0 || y == band.min_y;
        u16* const pixels = bitmap.row(y) + left;
        if (new_row) params.bytes = fetch_line(byte_count);
        if (new_row || text) {
            params.destination = pixels;
            params.glyph_line = line.glyph_line_modulus > 0 ? display_line % line.glyph_line_modulus : line_in_row;
            if (text && scale == 1 && line.draw_text_line)
                line.draw_text_line(pixels, params.bytes, params.glyph_line);
            else
                render(params);
        } else {
            std::copy_n(params.destination, width, pixels);
        }
        if (line_in_row == row_height - 1) advance_rows(1);
    }
    return Rect::sized(left, band.min_y, width, band.height());
}

void draw_border(Bitmap& bitmap, const Rect& area) {
    if (area.empty()) return;
    fillbitmap(bitmap, mapper.border_pen, area);
    const auto& split = mapper.split_line;
    if (split && split->frame == cpu_getcurrentframe() && area.contains(area.min_x, split->scanline))
        std::copy_n(&mapper.split_border[area.min_x], area.width(), bitmap.row(split->scanline) + area.min_x);
}

} // namespace

bool videomap_init(const VideomapConfig& config) {
    const Bitmap& screen = *Machine->screen_bitmap;
    const std::span<const u8> ram = config.video_ram.empty() ? dorv_ram : config.video_ram;
    if (ram.empty() || screen.bytes_per_pixel() != sizeof(u16)) return false;

    mapper = {
        .callbacks = config.callbacks,
        .ram = ram,
        .frame_change = timer_alloc(change_at<reload_frameinfo>, TimerLife::run),
        .line_change = timer_alloc(change_at<videomap_reload_lineinfo>, TimerLife::run),
        .split_border = std::vector<u16>(screen.width()),
        .gathered_bytes = std::vector<u8>(screen.width()), // a byte is at least a pixel wide
    };
    videomap_reset();
    return true;
}

void videomap_reset() {
    mapper.border_pen = ask_border_pen();
    mapper.split_line.reset();
    reload_frameinfo();
    videomap_reload_lineinfo();
    mapper.row_offset = mapper.frame.video_ram_offset % mapper.ram.size();
}

void videomap_reload_lineinfo() {
    mapper.line = {};
    mapper.callbacks.line_info(mapper.line);
}

void videomap_draw_above_beam() { draw_above(cpu_getscanline()); }

void videomap_invalidate_frameinfo() {
    const int end = Machine->description->screen_height;
    if (!wait_for(end, mapper.frame_change)) change_at<reload_frameinfo>(end);
}

void videomap_invalidate_lineinfo() {
    const bool in_right_half = cpu_gethorzbeampos() >= Machine->description->screen_width / 2;
    const int scanline = std::min(cpu_getscanline(), Machine->description->screen_height) + in_right_half;
    if (!wait_for(scanline, mapper.line_change)) change_at<videomap_reload_lineinfo>(scanline);
}

void videomap_invalidate_border() {
    const u16 pen = ask_border_pen();
    if (pen == mapper.border_pen) return;

    std::vector<u16>& columns = mapper.split_border;
    const BeamLine beam = {cpu_getcurrentframe(), cpu_getscanline()};
    if (mapper.split_line != beam) {
        draw_above(beam.scanline);
        mapper.split_line = beam;
        std::fill(columns.begin(), columns.end(), mapper.border_pen);
    }
    std::fill(columns.begin() + std::clamp(cpu_gethorzbeampos(), 0, int(columns.size())), columns.end(), pen);
    mapper.border_pen = pen;
}

void video_update_videomap(Bitmap& bitmap, const Rect& clip) {
    const Rect area = clip & bitmap.bounds();
    const int first_line = mapper.frame.first_display_line;
    // A visible area that begins within the display passes over the rows above it, so that its first line shows its
    // own row; the documented engine would show the frame's first row there, and every row after it one too high. No
    // display here begins its visible area below its first display line.
    if (clip.min_y == Machine->visible_area.min_y) {
        mapper.row_offset = mapper.frame.video_ram_offset;
        advance_rows(std::max(clip.min_y - first_line, 0) / scanlines_per_row());
    }

    mapper.drawing = true;
    const Rect rows =
        draw_rows(bitmap, area & Rect::sized(0, first_line, bitmap.width(), mapper.frame.display_line_count));
    mapper.drawing = false;

    // The border is drawn up to the pixels that the rows cover. Where the display's width is not a whole number of
    // its dots, the documented border starts at the display's own right edge, and the few columns between would keep
    // whatever they showed before; here they are border.
    if (rows.empty()) {
        draw_border(bitmap, area);
        return;
    }
    draw_border(bitmap, {area.min_x, area.max_x, area.min_y, rows.min_y - 1});
    draw_border(bitmap, area & Rect{0, rows.min_x - 1, rows.min_y, rows.max_y});
    draw_border(bitmap, area & Rect{rows.max_x + 1, area.max_x, rows.min_y, rows.max_y});
    draw_border(bitmap, {area.min_x, area.max_x, rows.max_y + 1, area.max_y});
}
