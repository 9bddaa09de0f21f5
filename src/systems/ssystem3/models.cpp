// The Chess Champion Super System III: a 6502 with a 6522 and 12 KB of ROM, and a liquid-crystal display of four
// digits and fixed symbols. The 6522 is connected to nothing, so the program runs without keys or display.
#include "systems/ssystem3/machine.h"

#include "chips/io/via6522.h"
#include "chips/sound/dac.h"
#include "core/machine.h"
#include "input/port_definitions.h"
#include "media/indicators.h"
#include "systems/families.h"
#include "video/bitmap.h"
#include "video/palette.h"

#include <array>
#include <string>
#include <vector>

namespace ssystem3 {
namespace {

// ---- Keys, which nothing reads.

constexpr PortDefinitionEntry keys[] = {
    port_start(),
    port_key(0x01, "NEW GAME", KEYCODE_F3),
    port_key(0x02, "CLEAR", KEYCODE_F1),
    port_key(0x04, "ENTER", KEYCODE_ENTER),

    port_start(),
    port_key(0x01, "Black A    Black", KEYCODE_A),
    port_key(0x02, "Black B    Field", KEYCODE_B),
    port_key(0x04, "Black C    Time?", KEYCODE_C),
    port_key(0x08, "Black D    Time?", KEYCODE_D),
    port_key(0x10, "Black E    Time off?", KEYCODE_E),
    port_key(0x20, "Black F    LEVEL", KEYCODE_F),
    port_key(0x40, "Black G    Swap", KEYCODE_G),
    port_key(0x80, "Black H    White", KEYCODE_H),

    port_start(),
    port_key(0x01, "White 1", KEYCODE_1),
    port_key(0x02, "White 2", KEYCODE_2),
    port_key(0x04, "White 3", KEYCODE_3),
    port_key(0x08, "White 4", KEYCODE_4),
    port_key(0x10, "White 5", KEYCODE_5),
    port_key(0x20, "White 6", KEYCODE_6),
    port_key(0x40, "White 7", KEYCODE_7),
    port_key(0x80, "White 8", KEYCODE_8),
};

// The whole state this driver keeps for itself: video_update_ssystem3 reads the latch once a
// frame, ssystem3_interrupt reads the status, and init_ssystem3 puts both back to zero.
struct Board {
    // The length must stay equal to the extent of the span that ssystem3_led returns, or the
    // conversion there does not compile.
    std::array<u8, 5> led{};
    bool status = false; ///< shows on bit 6 of the 6522's port B
};

Board board;

// One bit serves all the symbols, so they light and go dark together: a fifth byte of 0x08 lights
// them, 0xF7 does not.
constexpr u8 SYMBOLS_ON = 0x08;

// ---- Drawing. In a digit a letter is a pixel of its segment, lit or unlit; a space is left alone.

constexpr std::string_view DIGIT = "    aaaaaaaaaaaa\r"
                                   "  f  aaaaaaaaaa  b\r"
                                   "  ff  aaaaaaaa  bb\r"
                                   "  fff  aaaaaa  bbb\r"
                                   "  ffff        bbbb\r"
                                   "  ffff        bbbb\r"
                                   "  ffff        bbbb\r"
                                   "  ffff        bbbb\r"
                                   " ffff        bbbb\r"
                                   " ffff        bbbb\r"
                                   " fff          bbb\r"
                                   " f   gggggggg   b\r"
                                   "   gggggggggggg\r"
                                   "   gggggggggggg\r"
                                   " e   gggggggg   c\r"
                                   " eee          ccc\r"
                                   " eeee        cccc\r"
                                   " eeee        cccc\r"
                                   "eeee        cccc\r"
                                   "eeee        cccc\r"
                                   "eeee        cccc\r"
                                   "eeee        cccc\r"
                                   "eee  dddddd  ccc\r"
                                   "ee  dddddddd  cc\r"
                                   "e  dddddddddd  c\r"
                                   "  dddddddddddd";

/// The display's fixed symbols, a character for each: "0" the word COMPUTING, "5" a frame around a field, "6" and "7"
/// the outline and body of a chess piece, "1" two strokes with a bar, "2" and "3" a cross, "4" a plus sign.
std::vector<std::string> build_symbols() {
    // The grid is 37 rows of 124 columns, indexed row first. Nothing below checks its bounds, so a
    // shape that is moved or enlarged must still end by row 36 and column 123.
    std::vector<std::string> rows(37, std::string(124, ' '));
    // A cell holds one character, so a later box takes over whatever it covers; the order of the
    // calls matters.
    const auto box = [&](char symbol, int left, int top, int width, int height) {
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + width; ++x) rows[y][x] = symbol;
    };
    constexpr std::string_view LETTERS[9][7] = {
        {" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "}, // C
        {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}, // O
        {"#   #", "## ##", "# # #", "#   #", "#   #", "#   #", "#   #"}, // M
        {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}, // P
        {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}, // U
        {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}, // T
        {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}, // I
        {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}, // N
        {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ### "}, // G
    };
    // Letters stand six columns apart, five of pixels and one blank. The last, letter 8, starts at
    // column 29 + 48 = 77 and ends at 81; rows 30 to 36 are the last of the grid.
    for (int letter = 0; letter < 9; ++letter)
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 5; ++x)
                if (LETTERS[letter][y][x] == '#') rows[30 + y][29 + 6 * letter + x] = '0';
    box('5', 0, 30, 21, 7);
    // Clearing the inside after the fill leaves a border one pixel wide. In the other order the
    // frame would be a solid block.
    box(' ', 1, 31, 19, 5);
    // A pawn: its head on a neck on a wide foot, its outline a pixel around it.
    constexpr std::string_view PAWN[] = {
        "      ###      ", "     #####     ", "     #####     ", "     #####     ", "      ###      ",
        "     #####     ", "      ###      ", "      ###      ", "      ###      ", "     #####     ",
        "    #######    ", "   #########   ", "  ###########  ", " ############# ", " ############# ",
    };
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x) {
            if (PAWN[y][x] == '#') rows[11 + y][3 + x] = '7';
            // An empty pixel joins the outline when a pixel directly above, below, left or right
            // of it is filled; diagonal neighbours do not count.
            for (const auto& [dy, dx] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
                const int ny = y + dy, nx = x + dx;
                // The range tests come first so that PAWN is not indexed outside its 15 x 15
                // pixels.
                const bool inside = ny >= 0 && ny < 15 && nx >= 0 && nx < 15 && PAWN[ny][nx] == '#';
                if (PAWN[y][x] != '#' && inside) rows[11 + y][3 + x] = '6';
            }
        }
    // The loop above visits only the pawn's own 15 rows, so the outline below the foot and above
    // the head is added here. The foot fills x 1 to 13, which gives columns 4 to 16 of row 26. The
    // sides need no such step, as the outermost columns of PAWN are blank.
    for (int x = 0; x < 15; ++x)
        if (PAWN[14][x] == '#') rows[26][3 + x] = '6';
    for (int x = 0; x < 15; ++x)
        if (PAWN[0][x] == '#') rows[10][3 + x] = '6';
    box('1', 114, 0, 2, 9);
    box('1', 120, 0, 2, 9);
    box('1', 114, 4, 8, 1);
    box('2', 65, 17, 1, 9);
    // This stroke crosses the one before at column 65, row 21, and takes that cell, so symbol "2"
    // keeps eight of its nine pixels and the full cross needs both symbols.
    box('3', 61, 21, 9, 1);
    box('4', 117, 17, 1, 9);
    box('4', 113, 21, 9, 1);
    return rows;
}

/// Each symbol's pixels, found once.
const std::array<std::vector<std::pair<int, int>>, 7>& symbol_pixels() {
    // The static is initialised on the first call, so the grid is built and searched once and not
    // for every symbol of every frame.
    static const auto pixels = [] {
        std::array<std::vector<std::pair<int, int>>, 7> found;
        const std::vector<std::string> rows = build_symbols();
        for (int row = 0; row < int(rows.size()); ++row)
            for (int column = 0; column < int(rows[row].size()); ++column) {
                const char symbol = rows[row][column];
                // The test keeps the index within the seven lists and skips blanks. Pairs are
                // stored x first, the reverse of the grid's indexing.
                if (symbol >= '0' && symbol <= '6') found[symbol - '0'].emplace_back(column, row);
            }
        return found;
    }();
    return pixels;
}

/// Each pixel lands on its own row below y: at y alone, every row of a symbol would fall on one line.
void ssystem3_draw_symbols(Bitmap& bitmap, Pen pen, int x, int y, char symbol) {
    // The symbol indexes the lists unchecked, so callers must pass "0" to "6".
    for (const auto& [column, row] : symbol_pixels()[symbol - '0']) plot_pixel(bitmap, x + column, y + row, pen);
}

void palette_init_ssystem3(std::span<u16> color_table, std::span<const u8>) {
    palette_set_color(0, 0x00, 0x0C, 0x0C);
    palette_set_color(1, 0x50, 0x52, 0x4B);
    palette_set_color(2, 0x00, 0x0C, 0x0C);
    // Entry 1 is written only if the table has it; the length of 2 set in construct_ssystem3 is
    // just enough.
    if (color_table.size() >= 2) color_table[1] = 1;
}

// The middle gap is ten pixels wider than the others to make room for the cross, which lands on x
// 186 to 194 with the symbols' origin at 125.
constexpr std::pair<int, int> DIGIT_PLACES[] = {{150, 123}, {170, 123}, {200, 123}, {220, 123}};

void video_update_ssystem3(Bitmap& bitmap, const Rect&) {
    // DIGIT has seven segments, a to g, so bit 7 of the latch is masked off.
    for (int digit = 0; digit < 4; ++digit)
        draw_led(bitmap, DIGIT, board.led[digit] & 0x7F, DIGIT_PLACES[digit].first, DIGIT_PLACES[digit].second);
    // Unlit symbols are drawn too, in pen 0; skipping them would leave the pixels of an earlier
    // lit frame in place.
    const Pen pen = Machine->pens[board.led[4] & SYMBOLS_ON ? 1 : 0];
    for (char symbol = '0'; symbol <= '6'; ++symbol) ssystem3_draw_symbols(bitmap, pen, 125, 123, symbol);
}

// ---- The board.

constexpr ReadRange8 reads[] = {
    {0x0000, 0x03FF, HANDLER_RAM},
    {0x6000, 0x600F, via_0_r},
    {0xC000, 0xFFFF, HANDLER_ROM},
};

constexpr WriteRange8 writes[] = {
    {0x0000, 0x03FF, HANDLER_RAM},
    {0x6000, 0x600F, via_0_w},
    {0xC000, 0xFFFF, HANDLER_ROM},
};

void init_ssystem3() {
    board = {};
    via_config(0, {});
}

// As the vblank routine this passes the status on once a frame, so a change shows at the port only
// at the next vblank.
void ssystem3_interrupt() { via_set_input_b(0, board.status ? 0x40 : 0); }

constexpr DacInterface dac = {.mixing_levels = {80}};

void construct_ssystem3(MachineDescription& machine) {
    const CpuSlot m6502 = {
        .cpu_type = CPU_M6502,
        .clock_hz = 1'000'000,
        .read_map = reads,
        .write_map = writes,
        .vblank_routine = ssystem3_interrupt,
    };
    machine_add_cpu(machine, m6502);
    // At 1 MHz a frame is about 33,333 cycles, of which the vblank below takes 2500.
    machine.frame_rate = 30;
    machine.vblank_duration_us = 2500;
    machine.machine_init = via_reset;
    machine.set_screen(728, 437);
    // Must cover the colours 0 to 2 that palette_init_ssystem3 sets.
    machine.palette_size = 3;
    machine.color_table_len = 2;
    machine.palette_init = palette_init_ssystem3;
    machine.video_update = video_update_ssystem3;
    machine_add_sound(machine, nullptr, dac);
}

// Offsets in the 64 KB region equal CPU addresses. The high ROM is loaded twice, so 0xD123 and
// 0xF123 read the same byte; the copy at 0xF000 supplies the 6502's vectors at 0xFFFA to 0xFFFF.
constexpr RomModule ssystem3_roms[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("ss3lrom", 0xC000, 4_KiB, crc(0x9EA46ED3)),
    rom_file("ss3hrom", 0xF000, 4_KiB, crc(0x52741E0B)),
    rom_file("ss3hrom", 0xD000, 4_KiB, crc(0x52741E0B)),
};

const SystemDriver driver_ssystem3 = {
    .source_file = "systems/ssystem3",
    .name = "ssystem3",
    .description = "Chess Champion Super System III",
    .year = "1979",
    .maker = "NOVAG Industries Ltd.",
    .machine_constructor = construct_ssystem3,
    .input_port_list = keys,
    .init = init_ssystem3,
    .rom_list = ssystem3_roms,
};

constexpr const SystemDriver* records[] = {&driver_ssystem3};

} // namespace

// The span views the live latch, not a copy: a byte written through it shows when the next frame
// is drawn.
std::span<u8, 5> ssystem3_led() { return board.led; }

} // namespace ssystem3

// A const object at namespace scope has internal linkage by default; extern makes this one visible
// to other translation units.
extern constinit const Family ssystem3_family = {.runnable = ssystem3::records};
