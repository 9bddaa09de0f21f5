// What the V9938's files share: its registers, its memory and its state.
#pragma once

#include "base/bits.h"
#include "chips/video/v9938.h"

#include <array>
#include <optional>

namespace v9938 {

constexpr u32 VRAM_SIZE = 128_KiB, EXPANSION_SIZE = 64_KiB;

/// The lines of the picture and its top and bottom border.
constexpr int AREA_LINES = V9938_SCREEN_HEIGHT / 2;

enum Mode {
    TEXT_1,
    MULTICOLOR,
    GRAPHIC_1,
    GRAPHIC_2,
    GRAPHIC_3,
    GRAPHIC_4,
    GRAPHIC_5,
    GRAPHIC_6,
    GRAPHIC_7,
    TEXT_2,
    UNKNOWN
};

enum Register {
    MODE_0 = 0,
    MODE_1 = 1,
    NAME_BASE = 2,
    COLOR_BASE = 3,
    PATTERN_BASE = 4,
    ATTRIBUTE_BASE = 5,
    SPRITE_BASE = 6,
    COLORS = 7,
    MODE_2 = 8,
    MODE_3 = 9,
    COLOR_BASE_HIGH = 10,
    ATTRIBUTE_BASE_HIGH = 11,
    BLINK_COLORS = 12,
    BLINK_TIMES = 13,
    ADDRESS_HIGH = 14,
    STATUS_SELECT = 15,
    PALETTE_SELECT = 16,
    REGISTER_SELECT = 17,
    DISPLAY_ADJUST = 18,
    INTERRUPT_LINE = 19,
    FIRST_COLOR_BURST = 20,
    SCROLL = 23,
    FIRST_V9958_REGISTER = 25,
    // Pairs, the low byte first.
    SOURCE_X = 32,
    SOURCE_Y = 34,
    DESTINATION_X = 36,
    DESTINATION_Y = 38,
    COUNT_X = 40,
    COUNT_Y = 42,
    COMMAND_COLOR = 44,
    ARGUMENT = 45,
    COMMAND = 46,
    REGISTERS,
};

constexpr u8 R0_LINE_INTERRUPT = 0x10, R0_MODE = 0x0E, R0_NEW_MODES = 0x0C;
constexpr u8 R1_DISPLAY = 0x40, R1_FRAME_INTERRUPT = 0x20, R1_MODE = 0x18, R1_LARGE_SPRITES = 0x02, R1_MAGNIFY = 0x01;
constexpr u8 R8_MOUSE = 0x80, R8_LIGHT_PEN = 0x40, R8_SOLID_COLOR_0 = 0x20, R8_NO_SPRITES = 0x02;
constexpr u8 R9_212_LINES = 0x80, R9_INTERLACE = 0x08, R9_ALTERNATE_PAGES = 0x04, R9_50_HZ = 0x02;
constexpr u8 R17_NO_INCREMENT = 0x80;
constexpr u8 R45_EXPANSION_PORT = 0x40, R45_EXPANSION_DESTINATION = 0x20, R45_EXPANSION_SOURCE = 0x10;
constexpr u8 R45_UPWARDS = 0x08, R45_LEFTWARDS = 0x04, R45_SEARCH_OTHER = 0x02, R45_STEEP = 0x01;

enum StatusRegister { MOUSE_X = 3, MOUSE_Y = 5, STATUS_COLOR = 7, FOUND_X = 8, STATUS_REGISTERS = 10 };

constexpr u8 S0_FRAME = 0x80, S0_TOO_MANY_SPRITES = 0x40, S0_COLLISION = 0x20, S0_SPRITE = 0x1F;
constexpr u8 S1_V9958 = 0x04, S1_LINE = 0x01;
constexpr u8 S2_TRANSFER_READY = 0x80, S2_VERTICAL_RETRACE = 0x40, S2_HORIZONTAL_RETRACE = 0x20, S2_FOUND = 0x10;
constexpr u8 S2_ALWAYS_SET = 0x0C, S2_ODD_FIELD = 0x02, S2_EXECUTING = 0x01;

/// All that a reset clears.
struct Control {
    std::array<u8, REGISTERS> registers{};
    std::array<u8, STATUS_REGISTERS> status{};
    std::array<u16, 16> palette{};                ///< as pens
    std::optional<u8> control_byte, palette_byte; ///< the first of a pair
    u8 read_ahead = 0;
    u16 address = 0; ///< its low 14 bits
    bool interrupt_line = false;
    int scanline = 0;
};

struct V9938State : Control {
    V9938Model model = MODEL_V9938;
    u32 vram_size = 0;
    void (*interrupt_callback)(bool state) = nullptr;

    Mode mode = TEXT_1;
    bool blink_phase = false;
    int blink_frames = 0;
    bool sprite_limit = false;

    bool high_resolution = true;
    bool automatic_resolution = false;
    bool frame_drawn = false, frame_needs_high_resolution = false;
    u32 blackenings = 0; ///< of the screen, when it was last told what changed
    std::optional<bool> shown_high_resolution;

    u8 mouse_x = 0, mouse_y = 0, mouse_buttons = 0;

    std::array<u16, 256> graphic7_pens{};

    /// Counts the changes to what the picture is drawn from (its memory, its registers, its palette), and the times
    /// that something else drew into the screen bitmap: a row drawn since the last is drawn again only if its other
    /// sources changed.
    u64 picture_changes = 0;
};

inline V9938State vdp;

/// For whatever may change what a line of the picture shows.
inline void picture_changed() { ++vdp.picture_changes; }

/// Always whole, so that no table can lie outside it. What is not fitted holds 0xFF.
inline std::array<u8, VRAM_SIZE> vram;
inline std::array<u8, EXPANSION_SIZE> expansion;

inline u32 reg(Register number) { return vdp.registers[number]; }
inline bool has_expansion() { return vdp.vram_size > VRAM_SIZE; }
inline u8 fetch(u32 address) { return vram[address % VRAM_SIZE]; }

/// GRAPHIC 6 and 7 keep their even bytes in the lower half of the memory, and the odd ones in the upper.
constexpr u32 interleave(u32 address) { return (address & 1) << 16 | (address % VRAM_SIZE) >> 1; }
inline u32 physical_address(u32 address) {
    return vdp.mode == GRAPHIC_6 || vdp.mode == GRAPHIC_7 ? interleave(address) : address % VRAM_SIZE;
}

inline int display_lines() { return reg(MODE_3) & R9_212_LINES ? 212 : 192; }

/// The left border, in pixels of the low resolution.
inline int horizontal_offset() { return 7 - sign_extend(reg(DISPLAY_ADJUST), 4); }

/// The top border.
inline int vertical_offset() { return 7 - sign_extend(reg(DISPLAY_ADJUST) >> 4, 4) + (212 - display_lines()) / 2; }

// ---- Colours.

constexpr u16 color_entry(int red, int green, int blue) { return u16(red << 6 | green << 3 | blue); }

void reset_palette();

// ---- The picture.

void update_mode();
void draw_line(Bitmap& bitmap, int area_line);
/// Forgets the picture drawn so far: the next frame is drawn whole, and counts as changed.
void forget_drawn_picture();
/// Once a scanline, drawn or not: notices what else has drawn into the screen bitmap since the last.
void watch_screen_bitmap();
/// Whether any line drawn since the last call differed from what the bitmap held there before.
bool drawn_picture_changed();

/// The sprite dots of a line.
struct SpriteLine {
    static constexpr u8 VISIBLE = 0x80, COLOR = 0x0F;

    std::array<u8, 256> dots;  ///< cleared by the line's first sprite
    std::array<u8, 256> shown; ///< the x of each visible dot
    int shown_count = 0;
};

/// Also updates the sprite bits of the status.
void scan_sprites(SpriteLine& line, int display_line);

// ---- The command engine.

void command_init();
void command_start(u8 command);

/// Pays for one scanline's steps.
void command_tick();

/// The processor has written the colour register or read its status twin.
void command_transfer();

} // namespace v9938
