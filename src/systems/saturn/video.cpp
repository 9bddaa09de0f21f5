// The Saturn's picture, as far as it goes: plane A of two backgrounds, and the plain RGB sprites of the command list.
#include "systems/saturn/video.h"

#include "base/bits.h"
#include "base/log.h"
#include "core/bus.h"
#include "core/machine.h"
#include "systems/saturn/machine.h"
#include "video/drawgfx.h"
#include "video/palette.h"
#include "video/screen.h"

namespace saturn {
namespace {

// Composes a picture from the video memories and registers into one of two bitmaps while the other
// is on show. compose_frame draws NBG3, then NBG2, then the sprites, each over what came before,
// and then swaps the bitmaps' roles; saturn_vh_update merely shows the one whose turn it is.
// Memory is read through VideoMemory and colours become pens through pen_of. The struct video
// carries the state from frame to frame, and saturn_vh_start must set it up before anything is
// drawn.
constexpr u16 BLACK = 0x0000, WHITE = 0x7FFF;

struct Video {
    std::array<Bitmap, 2> bitmaps;
    int next = 0; ///< the older of the two, which is shown until it is composed again
    // Added to the position of each sprite. They outlast the list that set them, until another
    // LOCAL_COORDINATES command.
    s16 local_x = 0, local_y = 0;
    u32 lowest_name = 0xFFFFFFFF; ///< that NBG3 has had
} video;

// The remainder drops bit 15, so 0x8000 gives the pen of colour 0.
Pen pen_of(u16 color) { return Machine->pens[color % COLOR_COUNT]; }

/// A video memory as the SH-2 sees it. Addresses wrap.
template <Area area> class VideoMemory {
public:
    template <typename T> T read(Offset address) const {
        // Only the start of a value wraps, so addresses must be aligned to T; a long that began in
        // the last two bytes would run past the end.
        return load_le<T>(&bytes[Bus32be::host_offset<T>(address % area.size)]);
    }

private:
    std::span<const u8> bytes = area.bytes();
};

// ---- Backgrounds.

constexpr int PLANE_CELLS = 64, CELL = 8;

struct Background {
    int number; ///< also that of its bank of colours
    // The first of two registers in a row: planes A and B, then C and D.
    Vdp2Register map;
    // Whether pixels of value 0 are drawn too. NBG3 is drawn first and so covers the old picture
    // beneath its cells.
    bool opaque;
};

constexpr Background NBG2 = {2, NBG2_MAP, false}, NBG3 = {3, NBG3_MAP, true};

/// Planes A to D.
std::array<Offset, 4> plane_addresses(const Background& background) {
    const auto address = [](u8 map) -> Offset {
        // Three offset bits go above six map bits, in steps of 0x4000. Offset 1 and map 5 give
        // 0x45 << 14 = 0x114000, which VideoMemory wraps to 0x14000.
        return (bits(vdp2_registers[MAP_OFFSETS], 12, 3) << 6 | bits(map, 0, 6)) << 14;
    };
    const u16 first = vdp2_registers[background.map], second = vdp2_registers[background.map + 1];
    return {address(low_byte(first)), address(high_byte(first)), address(low_byte(second)), address(high_byte(second))};
}

/// Reports on the names that NBG3 meets, and refuses the high ones.
bool accept_nbg3_name(u32 name, const std::array<Offset, 4>& planes) {
    constexpr u32 NAME_LIMIT = 4000;
    if (name < video.lowest_name) {
        video.lowest_name = name;
        std::printf("new Pattern Low bound: [%d] PlaneA,C=%08x %08x Regs %x %x\n", static_cast<s32>(name), planes[0],
                    planes[2], vdp2_registers[NBG3_MAP], vdp2_registers[MAP_OFFSETS]);
    }
    // 3998 is the last name accepted below the limit. The sum wraps, so 0xFFFFFFFF is accepted as
    // well.
    if (name + 1 < NAME_LIMIT) return true;
    std::puts("bye bye");
    return false;
}

template <Background background> void draw_background(Bitmap& bitmap) {
    const std::array<Offset, 4> planes = plane_addresses(background);
    logerror("NBG%d Draw - PA=%08X PB=%08X PC=%08X PD=%08X\n", background.number, planes[0], planes[1], planes[2],
             planes[3]);

    const VideoMemory<COLOR_RAM> colors;
    std::array<u16, 256> pens;
    // Each background has a bank of 256 colours, so NBG2 begins at colour 512, byte 1024. Looking
    // the pens up once spares doing it for each pixel.
    for (u32 i = 0; i < pens.size(); ++i) pens[i] = pen_of(colors.read<u16>(2 * (pens.size() * background.number + i)));

    const VideoMemory<VDP2_RAM> vram;
    for (int cell = 0; cell < PLANE_CELLS * PLANE_CELLS; ++cell) {
        const u32 name = vram.read<u32>(planes[0] + 4 * cell);
        // A refused cell keeps what the bitmap already held there.
        if (background.number == NBG3.number && !accept_nbg3_name(name, planes)) continue;
        for (int y = 0; y < CELL; ++y) {
            // Cells run row by row: cell 65 is in row 1, column 1, and starts at pixel (8, 8).
            u16* const row = bitmap.row(cell / PLANE_CELLS * CELL + y) + cell % PLANE_CELLS * CELL;
            // Names count units of 32 bytes, but a cell takes 64, one byte a pixel, so cells
            // stored back to back have names two apart.
            const Offset source = 32 * name + CELL * y;
            u64 values = u64{vram.read<u32>(source)} << 32 | vram.read<u32>(source + 4);
            // The leftmost pixel is in the top byte, so the row is filled from the right while the
            // values shift down.
            for (int x = CELL - 1; x >= 0; --x, values >>= 8)
                if (background.opaque || low_byte(values) != 0) row[x] = pens[low_byte(values)];
        }
    }
}

// ---- The command list.

// clang-format off
enum Command {
    NORMAL_SPRITE = 0, SCALED_SPRITE = 1, DISTORTED_SPRITE = 2, POLYGON = 4, POLYLINE = 5, LINE = 6,
    USER_CLIP = 8, SYSTEM_CLIP = 9, LOCAL_COORDINATES = 10,
};
// clang-format on

/// One of the list's entries of 32 bytes.
struct Entry {
    static constexpr u32 BYTES = 32;
    enum Field { CONTROL = 0, MODE = 4, COLOR = 6, SOURCE = 8, SIZE = 10, X = 12, Y = 14, CLIP_X = 20, CLIP_Y = 22 };

    u32 number = 0;
    VideoMemory<VDP1_RAM> vram;

    // Reads memory anew at each use. SIZE of entry 3 is at byte 32 * 3 + 10 = 106.
    u16 operator[](Field field) const { return vram.read<u16>(BYTES * number + field); }
};

void draw_normal_sprite(Bitmap& bitmap, const Entry& entry) {
    constexpr int RGB_MODE = 5;
    const int color_mode = bits(entry[Entry::MODE], 3, 3);
    const Offset source = 8 * entry[Entry::SOURCE];
    // The width is in units of 8 pixels, the height in lines: 0x0410 is 32 wide and 16 high.
    const int width = 8 * bits(entry[Entry::SIZE], 8, 6), height = low_byte(entry[Entry::SIZE]);
    const s16 x = entry[Entry::X], y = entry[Entry::Y];
    logerror("Colour Mode  = %d\n", color_mode);
    logerror("Colour Bank  = %08X\n", entry[Entry::COLOR]);
    logerror("Char Addr    = %08X\n", source);
    logerror("Width,Height = %d,%d\n", width, height);
    logerror("X,Y = %d,%d\n", x, y);
    if (color_mode != RGB_MODE) return;

    // The sums are cut to 16 bits, so positions wrap: 32000 + 1000 becomes -32536.
    const s16 left = x + video.local_x, top = y + video.local_y;
    const Rect part = visible_part(bitmap.bounds(), left, top, width, height);
    for (int line = part.min_y; line <= part.max_y; ++line) {
        u16* const row = bitmap.row(line);
        const Offset row_source = source + 2 * width * (line - top);
        // Zero is transparent. The raw value is tested, so 0x8000 is drawn, as black.
        for (int column = part.min_x; column <= part.max_x; ++column)
            if (const u16 color = entry.vram.read<u16>(row_source + 2 * (column - left))) row[column] = pen_of(color);
    }
}

void run_command(Bitmap& bitmap, const Entry& entry) {
    const auto log = [&](const char* text) { logerror("%08X - %s\n", entry.number, text); };
    switch (bits(entry[Entry::CONTROL], 0, 4)) {
    case NORMAL_SPRITE: log("Normal Sprite Draw"); return draw_normal_sprite(bitmap, entry);
    case SCALED_SPRITE: return log("Scaled Sprite Draw");
    case DISTORTED_SPRITE: return log("Distorted Sprite Draw");
    case POLYGON: return log("Polygon Draw");
    case POLYLINE: return log("Polyline Draw");
    case LINE: return log("Line Draw");
    case USER_CLIP: return log("Set User Clip");
    case SYSTEM_CLIP:
        return logerror("%08X - Set System Clip (%d,%d)\n", entry.number, entry[Entry::CLIP_X], entry[Entry::CLIP_Y]);
    case LOCAL_COORDINATES:
        video.local_x = entry[Entry::X];
        video.local_y = entry[Entry::Y];
        return logerror("%08X - Local Coordinates (%d,%d)\n", entry.number, entry[Entry::X], entry[Entry::Y]);
    }
}

/// In the order of memory: jumps are not followed.
void saturn_vdp1_execute(Bitmap& bitmap) {
    constexpr u16 END_OF_LIST = 0x8000;
    logerror("vdp1 execute command\n");
    // The bound of 16384 entries ends a list that has no end mark. The marked entry itself is not
    // run.
    for (Entry entry; entry.number < VDP1_RAM.size / Entry::BYTES; ++entry.number) {
        if (entry[Entry::CONTROL] & END_OF_LIST) break;
        run_command(bitmap, entry);
    }
    logerror("vdp1 execute end\n");
}

} // namespace

void saturn_init_palette(std::span<u16> color_table, std::span<const u8>) {
    for (int i = 0; i < COLOR_COUNT; ++i) {
        // Five bits for each component, scaled by 8, so the brightest is 31 * 8 = 248.
        palette_set_color(i, 8 * bits(i, 0, 5), 8 * bits(i, 5, 5), 8 * bits(i, 10, 5));
        color_table[i] = i;
    }
    logerror("saturn_init_palette\n");
}

bool saturn_vh_start() {
    logerror("saturn_vh_start\n");
    // Must come before the bitmaps are made, since it replaces them too.
    video = {};
    video.bitmaps.fill(Bitmap(SCREEN_WIDTH, SCREEN_HEIGHT, 16));
    // Bitmap 0 is shown until the first composition, which draws over it and brings up the black
    // one.
    fillbitmap(video.bitmaps[0], pen_of(WHITE));
    fillbitmap(video.bitmaps[1], pen_of(BLACK));
    return true;
}

void saturn_vh_update(Bitmap&, const Rect&) { screen_show_bitmap(video.bitmaps[video.next]); }

void compose_frame() {
    Bitmap& bitmap = video.bitmaps[video.next];
    if (vdp2_registers[TV_SCREEN_MODE] & DISPLAY_ENABLE) {
        draw_background<NBG3>(bitmap);
        draw_background<NBG2>(bitmap);
        saturn_vdp1_execute(bitmap);
    } else {
        // With the display off the entire bitmap is cleared, and the command list is not run.
        fillbitmap(bitmap, pen_of(BLACK));
    }
    video.next ^= 1;
}

} // namespace saturn
