// The GPU's command port (GP0): packets gathered word by word, the drawing environment they set, VRAM transfers,
// and the fill, dot and move that act on VRAM without the rasterisers.
#include "base/bits.h"
#include "systems/psx/gpu_draw.h"

#include <algorithm>

namespace psx {
namespace {

// Turns a stream of 32-bit words into GPU commands. gp0_word stores each word in the packet, and
// the top byte of the packet's first word picks the table entry that says how many words to gather
// and what follows. Settings act at once, complete packets go through execute to the rasterisers
// or to the fill, dot and move here, while polylines and uploads keep taking words in the same
// packet. Progress lives in the shared psx_gpu between calls, so words must arrive in order, and a
// primitive uses whatever drawing environment was set before it.
constexpr bool is_terminator(u32 word) { return (word & 0xF000F000) == 0x50005000; }

// Valid once the first word is stored. Code that rewrites word 0 during a command must keep its
// top byte, because each later word is dispatched by it.
u32 code_of_packet() { return psx_gpu.m_packet[0] >> 24; }

/// The fill's colour and the dot's, as every untextured primitive converts its colour.
u16 flat_pixel(u32 word) {
    return opaque_pixel(*psx_gpu.tables, flat_shade(word_red(word), word_green(word), word_blue(word)));
}

// Works on absolute VRAM coordinates: neither the drawing offset nor the drawing area is applied.
// A width or height of 0 writes nothing.
void psx_frame_buffer_rectangle() {
    const PsxGpuState& gpu = psx_gpu;
    const u16 pixel = flat_pixel(gpu.m_packet[0]);
    const u32 x0 = gpu.m_packet[1] & 0xFFFF, y0 = gpu.m_packet[1] >> 16;
    // A fill wraps at 1024 both ways, so more than 1024 columns or rows would only write the same pixels again.
    const u32 width = std::min(gpu.m_packet[2] & 0xFFFF, 1024u), height = std::min(gpu.m_packet[2] >> 16, 1024u);
    // Splits a row at the right edge of VRAM. With x0 = 1000 and width 100, 24 pixels go to
    // columns 1000-1023 and the other 76 to columns 0-75 of the same line.
    const u32 first = x0 & 1023, before_wrap = std::min(width, 1024 - first);
    for (u32 row = 0; row < height; ++row) {
        u16* const line = gpu.m_p_p_vram[(y0 + row) & 1023];
        std::fill_n(line + first, before_wrap, pixel);
        std::fill_n(line, width - before_wrap, pixel);
    }
}

void psx_dot() {
    const PsxGpuState& gpu = psx_gpu;
    // The sum is made unsigned and cut to 16 bits, so a coordinate that overflows wraps to the
    // other sign instead of overflowing a signed integer.
    const s32 x = s16(u32(word_x(gpu.m_packet[1])) + u32(gpu.m_n_drawoffset_x));
    const s32 y = s16(u32(word_y(gpu.m_packet[1])) + u32(gpu.m_n_drawoffset_y));
    // Both corners are inclusive. The test also guards the array access below: corners set by 0xE3
    // and 0xE4 have ten bits, so what passes lies in 0-1023.
    if (x < s32(gpu.m_n_drawarea_x1) || y < s32(gpu.m_n_drawarea_y1) || x > s32(gpu.m_n_drawarea_x2) ||
        y > s32(gpu.m_n_drawarea_y2))
        return;
    gpu.m_p_p_vram[y][x] = flat_pixel(gpu.m_packet[0]);
}

void psx_move_image() {
    const PsxGpuState& gpu = psx_gpu;
    const u32 source = gpu.m_packet[1], destination = gpu.m_packet[2];
    // A move of more than 1024 columns or rows addresses the same pixels again, and a single packet could ask for a
    // billion copies, so it is cut to 1024 each way. That leaves what the whole move would, unless past the 1024th
    // column or row it would read again pixels that it had itself written, which the cut move does not.
    const s32 width = std::min<s32>(s16(gpu.m_packet[3] & 0xFFFF), 1024);
    const s32 height = std::min<s32>(s16(gpu.m_packet[3] >> 16), 1024);
    if (height <= 0 || width <= 0) return;
    // Pixel by pixel, so that a destination below or right of its source copies what the move itself wrote.
    for (s32 row = 0; row < height; ++row) {
        const u16* const from = gpu.m_p_p_vram[((source >> 16) + u32(row)) & 1023];
        u16* const to = gpu.m_p_p_vram[((destination >> 16) + u32(row)) & 1023];
        // Source and destination still carry y in their upper halves; the mask drops it and wraps
        // x at column 1024.
        for (s32 column = 0; column < width; ++column)
            to[(destination + u32(column)) & 1023] = from[(source + u32(column)) & 1023];
    }
}

/// One pixel of an upload; false when it was the last.
bool upload_pixel(u16 pixel) {
    PsxGpuState& gpu = psx_gpu;
    const u32 destination = gpu.m_packet[1], size = gpu.m_packet[2];
    const u32 width = size & 0xFFFF, height = size >> 16;
    gpu.m_p_p_vram[((destination >> 16) + gpu.m_n_vramy) & 1023][(destination + gpu.m_n_vramx) & 1023] = pixel;
    // Counters are compared after the increment, so a width or height of 0 still takes one column
    // or row.
    if (++gpu.m_n_vramx < width) return true;
    gpu.m_n_vramx = 0;
    if (++gpu.m_n_vramy < height) return true;
    psx_gpu_log(1, "%02x: send image to framebuffer %u,%u %u,%u\n", code_of_packet(), destination & 0xFFFF,
                destination >> 16, width, height);
    // Back to the corner for the next upload, and to offset 0 so that the next word is read as a
    // new command.
    gpu.m_n_gpu_buffer_offset = gpu.m_n_vramx = gpu.m_n_vramy = 0;
    return false;
}

void set_drawing_environment(u32 word) {
    PsxGpuState& gpu = psx_gpu;
    const u32 code = word >> 24;
    const bool type1 = gpu.m_n_gputype == 1;
    switch (code) {
    case 0xE1: {
        psx_gpu_log(1, "%02x: draw mode %06x\n", code, word & 0xFFFFFF);
        gpu.m_n_drawmode = word & 0xFFFFFF;
        // The low bits of the draw mode also appear in the status word, 13 of them for type 1 and
        // 11 for type 2. The other status bits keep their values.
        const u32 mirrored = type1 ? low_mask(13) : low_mask(11);
        gpu.m_n_gpustatus = (gpu.m_n_gpustatus & ~mirrored) | (word & mirrored);
        break;
    }
    case 0xE2:
        // Offsets count in steps of 8 texels. Sizes are subtracted from 256: a field of 0 gives
        // the full 256 texels, 28 gives 32, and 31 gives 8.
        gpu.m_n_twy = 8 * bits(word, 15, 5);
        gpu.m_n_twx = 8 * bits(word, 10, 5);
        gpu.m_n_twv = 256 - 8 * bits(word, 5, 5);
        gpu.m_n_twh = 256 - 8 * bits(word, 0, 5);
        psx_gpu_log(1, "%02x: texture window %u,%u %u,%u\n", code, gpu.m_n_twx, gpu.m_n_twy, gpu.m_n_twh, gpu.m_n_twv);
        break;
    case 0xE3:
        gpu.m_n_drawarea_x1 = bits(word, 0, 10);
        // Type 1 leaves a two-bit gap between x and y; type 2 packs y directly after the ten bits
        // of x.
        gpu.m_n_drawarea_y1 = type1 ? bits(word, 12, 10) : bits(word, 10, 10);
        psx_gpu_log(1, "%02x: drawing area top left %d,%d\n", code, int(gpu.m_n_drawarea_x1), int(gpu.m_n_drawarea_y1));
        break;
    case 0xE4:
        gpu.m_n_drawarea_x2 = bits(word, 0, 10);
        gpu.m_n_drawarea_y2 = type1 ? bits(word, 12, 10) : bits(word, 10, 10);
        psx_gpu_log(1, "%02x: drawing area bottom right %d,%d\n", code, int(gpu.m_n_drawarea_x2),
                    int(gpu.m_n_drawarea_y2));
        break;
    case 0xE5:
        // Offsets are signed eleven-bit numbers, -1024 to 1023, so 0x7FF means -1. Here type 2 has
        // y at bit 11, one higher than in the drawing area commands.
        gpu.m_n_drawoffset_x = sign_extend(word, 11);
        gpu.m_n_drawoffset_y = sign_extend(type1 ? word >> 12 : word >> 11, 11);
        psx_gpu_log(1, "%02x: drawing offset %d,%d\n", code, gpu.m_n_drawoffset_x, gpu.m_n_drawoffset_y);
        break;
    case 0xE6:
        if (bits(word, 0, 2) == 0)
            psx_gpu_log(1, "mask setting %d\n", 0);
        else
            psx_gpu_log(1, "not handled: mask setting %d\n", int(bits(word, 0, 2)));
        break;
    }
}

/// The monochrome polyline, at its fourth word: the segment before it is drawn.
void monochrome_polyline_word(u32 word) {
    PsxGpuState& gpu = psx_gpu;
    psx_gpu_log(1, "%02x: monochrome polyline\n", code_of_packet());
    // Both ends of this segment are already in words 1 and 2, so it is drawn whether the new word
    // ends the line or extends it.
    psx_monochrome_line();
    if (is_terminator(word)) {
        gpu.m_n_gpu_buffer_offset = 0;
        return;
    }
    // The old end becomes the new start. The offset stays at 3, so the next word comes back here,
    // and word 0 keeps the code and colour. Since a segment omits its end point, the joint is
    // drawn once, by the segment that starts there.
    gpu.m_packet[1] = gpu.m_packet[2];
    gpu.m_packet[2] = word;
}

/// The gouraud polyline, at its fifth and sixth words.
void gouraud_polyline_word(u32 word) {
    PsxGpuState& gpu = psx_gpu;
    // A word at offset 4 is either the terminator or the next point's colour. A colour alone draws
    // nothing yet; its vertex must follow at offset 5, where no terminator is looked for.
    if (gpu.m_n_gpu_buffer_offset == 4 && !is_terminator(word)) {
        gpu.m_n_gpu_buffer_offset = 5;
        return;
    }
    psx_gpu_log(1, "%02x: gouraud polyline\n", code_of_packet());
    psx_gouraud_line();
    // Still at offset 4 means that the word was the terminator, so the segment just drawn was the
    // last.
    if (gpu.m_n_gpu_buffer_offset == 4) {
        gpu.m_n_gpu_buffer_offset = 0;
        return;
    }
    // The second point becomes the first. Its colour goes into word 0 under the original command
    // code, without which the next word would be dispatched as another command.
    gpu.m_packet[0] = (gpu.m_packet[0] & 0xFF000000) | (gpu.m_packet[2] & 0xFFFFFF);
    gpu.m_packet[1] = gpu.m_packet[3];
    gpu.m_packet[2] = gpu.m_packet[4];
    gpu.m_packet[3] = gpu.m_packet[5];
    gpu.m_n_gpu_buffer_offset = 4;
}

// What each command code does once its words are in.
enum class Action : u8 {
    UNKNOWN,
    SETTING,
    FILL,
    FLAT_POLYGON,
    TEXTURED_POLYGON,
    GOURAUD_POLYGON,
    GOURAUD_TEXTURED_POLYGON,
    LINE,
    POLYLINE,
    GOURAUD_LINE,
    GOURAUD_POLYLINE,
    RECTANGLE,
    SPRITE,
    DOT,
    SPRITE_8,
    SPRITE_16,
    MOVE,
    UPLOAD,
    DOWNLOAD,
};

struct Command {
    Action action = Action::UNKNOWN;
    u8 words = 1; ///< gathered before it acts; the polylines and the upload go on from there
    // Corners of a polygon; 0 for everything else.
    u8 points = 0;
};

// Codes that are not set stay UNKNOWN with one word. Polygon lengths follow from what each corner
// brings: flat 1 + n, textured 1 + 2n, gouraud 2n, gouraud textured 3n. The longest, 3 * 4 = 12
// words, fits the 16-word packet.
constexpr std::array<Command, 256> commands = [] {
    std::array<Command, 256> table{};
    const auto set = [&](u32 first, u32 last, Command command) {
        for (u32 code = first; code <= last; ++code) table[code] = command;
    };
    set(0x00, 0x01, {Action::SETTING});
    set(0x02, 0x02, {Action::FILL, 3});
    set(0x20, 0x23, {Action::FLAT_POLYGON, 4, 3});
    set(0x24, 0x27, {Action::TEXTURED_POLYGON, 7, 3});
    set(0x28, 0x2B, {Action::FLAT_POLYGON, 5, 4});
    set(0x2C, 0x2F, {Action::TEXTURED_POLYGON, 9, 4});
    set(0x30, 0x33, {Action::GOURAUD_POLYGON, 6, 3});
    set(0x34, 0x37, {Action::GOURAUD_TEXTURED_POLYGON, 9, 3});
    set(0x38, 0x3B, {Action::GOURAUD_POLYGON, 8, 4});
    set(0x3C, 0x3F, {Action::GOURAUD_TEXTURED_POLYGON, 12, 4});
    set(0x40, 0x41, {Action::LINE, 3});
    set(0x48, 0x48, {Action::POLYLINE, 4});
    set(0x4C, 0x4C, {Action::POLYLINE, 4});
    set(0x50, 0x50, {Action::GOURAUD_LINE, 4});
    set(0x52, 0x52, {Action::GOURAUD_LINE, 4});
    set(0x58, 0x58, {Action::GOURAUD_POLYLINE, 6});
    set(0x5C, 0x5C, {Action::GOURAUD_POLYLINE, 6});
    set(0x60, 0x63, {Action::RECTANGLE, 3});
    set(0x64, 0x67, {Action::SPRITE, 4});
    set(0x68, 0x68, {Action::DOT, 2});
    set(0x74, 0x74, {Action::SPRITE_8, 3});
    set(0x77, 0x77, {Action::SPRITE_8, 3});
    set(0x7C, 0x7C, {Action::SPRITE_16, 3});
    set(0x7F, 0x7F, {Action::SPRITE_16, 3});
    set(0x80, 0x80, {Action::MOVE, 4});
    set(0xA0, 0xA0, {Action::UPLOAD, 4});
    set(0xC0, 0xC0, {Action::DOWNLOAD, 3});
    set(0xE1, 0xE6, {Action::SETTING});
    return table;
}();

/// A packet whose last word has come.
void execute(u32 code, const Command& command) {
    const std::array<u32, 16>& packet = psx_gpu.m_packet;
    switch (command.action) {
    case Action::FILL:
        psx_gpu_log(1, "%02x: frame buffer rectangle %u,%u %u,%u\n", code, packet[1] & 0xFFFF, packet[1] >> 16,
                    packet[2] & 0xFFFF, packet[2] >> 16);
        psx_frame_buffer_rectangle();
        break;
    case Action::FLAT_POLYGON:
        psx_gpu_log(1, "%02x: monochrome %d point polygon\n", code, command.points);
        psx_monochrome_polygon(command.points);
        break;
    case Action::TEXTURED_POLYGON:
        psx_gpu_log(1, "%02x: textured %d point polygon\n", code, command.points);
        psx_textured_polygon(command.points);
        break;
    case Action::GOURAUD_POLYGON:
        psx_gpu_log(1, "%02x: gouraud %d point polygon\n", code, command.points);
        psx_gouraud_polygon(command.points);
        break;
    case Action::GOURAUD_TEXTURED_POLYGON:
        psx_gpu_log(1, "%02x: gouraud textured %d point polygon\n", code, command.points);
        psx_gouraud_textured_polygon(command.points);
        break;
    case Action::LINE:
        psx_gpu_log(1, "%02x: monochrome line\n", code);
        psx_monochrome_line();
        break;
    case Action::GOURAUD_LINE:
        psx_gpu_log(1, "%02x: gouraud line\n", code);
        psx_gouraud_line();
        break;
    case Action::RECTANGLE:
        psx_gpu_log(1, "%02x: rectangle %d,%d %d,%d\n", code, word_x(packet[1]), word_y(packet[1]), word_x(packet[2]),
                    word_y(packet[2]));
        psx_monochrome_rectangle();
        break;
    case Action::SPRITE:
        psx_gpu_log(1, "%02x: sprite %d,%d %u,%u %08x, %08x\n", code, word_x(packet[1]), word_y(packet[1]),
                    packet[3] & 0xFFFF, packet[3] >> 16, packet[0], packet[2]);
        psx_sprite();
        break;
    case Action::DOT:
        psx_gpu_log(1, "%02x: dot %d,%d %08x\n", code, word_x(packet[1]), word_y(packet[1]), packet[0] & 0xFFFFFF);
        psx_dot();
        break;
    case Action::SPRITE_8:
        psx_gpu_log(1, "%02x: 8x8 sprite %08x %08x %08x\n", code, packet[0], packet[1], packet[2]);
        psx_sprite_8x8();
        break;
    case Action::SPRITE_16:
        psx_gpu_log(1, "%02x: 16x16 sprite %08x %08x %08x\n", code, packet[0], packet[1], packet[2]);
        psx_sprite_16x16();
        break;
    case Action::MOVE:
        psx_gpu_log(1, "move image in frame buffer %08x %08x %08x %08x\n", packet[0], packet[1], packet[2], packet[3]);
        psx_move_image();
        break;
    // Settings, unknown codes, polylines and transfers return from gp0_word before reaching this
    // function.
    default: break;
    }
}

} // namespace

// For a polyline or an upload this is only the length up to the first word that its own handler
// finishes with, not that of the whole command.
u32 gp0_packet_words(u8 code) { return commands[code].words; }

void gp0_word(u32 word) {
    PsxGpuState& gpu = psx_gpu;
    const u32 offset = gpu.m_n_gpu_buffer_offset;
    // Stored before the code is read, because at offset 0 this word is itself the command.
    gpu.m_packet[offset] = word;
    const u32 code = code_of_packet();
    const Command& command = commands[code];
    switch (command.action) {
    // The offset is still 0 here, so the word is dropped and the next one is tried as a new
    // command.
    case Action::UNKNOWN: psx_gpu_log(0, "unknown GPU packet %08x (%08x)\n", gpu.m_packet[0], word); return;
    case Action::SETTING:
        if (code == 0x00)
            psx_gpu_log(1, "not handled: GPU Command 0x00: (%08x)\n", word);
        else if (code == 0x01)
            psx_gpu_log(1, "not handled: clear cache\n");
        else
            set_drawing_environment(word);
        return;
    case Action::POLYLINE:
        if (offset == 3) return monochrome_polyline_word(word);
        break;
    case Action::GOURAUD_POLYLINE:
        if (offset >= 4) return gouraud_polyline_word(word);
        break;
    case Action::UPLOAD:
        if (offset == 3) {
            // The low half is the left pixel. When it completes the rectangle the high half is
            // discarded: a 3x1 upload takes two words and ignores the last 16 bits. The offset
            // stays at 3 in between.
            if (upload_pixel(u16(word))) upload_pixel(u16(word >> 16));
            return;
        }
        break;
    case Action::DOWNLOAD:
        // Nothing is copied here: the status bit marks the download as pending, and the packet
        // keeps its rectangle, with the offset left at 2.
        if (offset == 2) {
            psx_gpu_log(1, "%02x: copy image from frame buffer\n", code);
            gpu.m_n_gpustatus |= STATUS_DOWNLOAD_PENDING;
            return;
        }
        break;
    default: break;
    }
    // With a 4-word command, offsets 0 to 2 only advance and offset 3 executes.
    if (offset + 1 < command.words) {
        ++gpu.m_n_gpu_buffer_offset;
        return;
    }
    execute(code, command);
    gpu.m_n_gpu_buffer_offset = 0;
}

// Takes the bytes as little-endian words; one to three bytes left over at the end are ignored.
void gp0_words(std::span<const u8> bytes) {
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) gp0_word(load_le<u32>(&bytes[at]));
}

// A span may end in the middle of a command; the next call carries on from there.
void psx_gpu_write(std::span<const u32> words) {
    for (const u32 word : words) gp0_word(word);
}

} // namespace psx
