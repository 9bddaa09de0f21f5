// The Kaypro's screen is a terminal on the host: the console port's characters, control codes and escape sequences
// make 80 x 25 cells of characters with attributes, and of 2 x 4 block dots.
#include "media/terminal.h"
#include "base/log.h"
#include "core/machine.h"
#include "systems/kaypro/kaypro.h"
#include "video/generic.h"
#include "video/palette.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <string_view>

namespace kaypro {
namespace {

// Each byte written to the console port passes through a small state machine: the escape state
// kept between bytes decides whether it is printed, obeyed as a control code or taken as part of
// an escape sequence. The helpers share one terminal, whose cells hold a character in the low byte
// and attributes above it. Printing, dot drawing and scrolling change those cells, and the frame
// update blinks two pens and the cursor before drawing. The start routine has to run first, since
// it creates the screen and then sends a banner through the same byte path.
constexpr int COLUMNS = 80, ROWS = 25;
constexpr u16 SPACE = 0x20;

// Cell attributes sit above the character byte, so an underlined 0x41 is stored as 0x141. VIDEO is
// a mode of the terminal kept in the same word, and masking with CELL_ATTRIBUTES keeps it out of
// the cells.
enum Attribute : u16 {
    UNDERLINE = 0x0100,
    REVERSE = 0x0200,
    HALF = 0x0400,
    BLINK = 0x0800,
    VIDEO = 0x1000,
    CELL_ATTRIBUTES = 0x0F00,
};
// Has to differ from 0 and REVERSE, the two values that a received first byte leaves in the pair.
constexpr u16 PAIR_PREFIX = 0x4000; ///< a graphics pair's first byte is expected

enum Escape {
    NORMAL,
    AFTER_ESCAPE,
    ROW,
    COLUMN,
    ATTRIBUTE_ON,
    ATTRIBUTE_OFF,
    SET_LINE,
    CLEAR_LINE,
    SET_DOT,
    CLEAR_DOT
};

struct Terminal {
    TextTerminal screen;
    int x = 0, y = 0, saved_x = 0, saved_y = 0;
    // Rows from 0 up to, but not including, this one scroll. It is 24 while the status line is
    // preserved, which leaves row 24 out.
    int scroll_rows = ROWS;
    u16 attributes = 0;
    Escape escape = NORMAL;
    // Parameters still to come, and so one more than the slot that the next one fills.
    int count = 0;
    std::array<int, 4> parameters{};
    u16 pair = PAIR_PREFIX;
    bool cursor = true;
    u32 colour_blink = 0, cursor_blink = 0;
};

Terminal terminal;

u16 cell_at(int column, int row) { return terminal_getchar(terminal.screen, column, row); }
void put(int column, int row, u16 cell) { terminal_putchar(terminal.screen, column, row, cell); }

void left() {
    if (terminal.x > 0) --terminal.x;
}
// Lets x reach 80, one past the last column, which is the sign for advance to wrap.
void right() {
    if (terminal.x <= 79) ++terminal.x;
}

// Copies from the top down, so each row is read before it is overwritten; the last scrolling row
// is then blanked.
void scroll_up(int from) {
    for (int row = from; row + 1 < terminal.scroll_rows; ++row)
        for (int column = 0; column < COLUMNS; ++column) put(column, row, cell_at(column, row + 1));
    for (int column = 0; column < COLUMNS; ++column) put(column, terminal.scroll_rows - 1, SPACE);
}

// Copies from the bottom up, because the other order would repeat the first row all the way down.
void scroll_down(int from) {
    for (int row = terminal.scroll_rows - 2; row >= from; --row)
        for (int column = 0; column < COLUMNS; ++column) put(column, row + 1, cell_at(column, row));
    for (int column = 0; column < COLUMNS; ++column) put(column, from, SPACE);
}

void line_feed() {
    if (terminal.y >= terminal.scroll_rows) return; // on a preserved status line
    // With 25 scrolling rows, a feed on row 24 makes y 25, puts it back to 24 and scrolls the
    // screen instead.
    if (++terminal.y >= terminal.scroll_rows) {
        terminal.y = terminal.scroll_rows - 1;
        scroll_up(0);
    }
}

void up() {
    if (--terminal.y < 0) {
        terminal.y = 0;
        scroll_down(0);
    }
}

// Wraps as soon as the last column is filled, so printing in the bottom right cell of the
// scrolling area scrolls at once. On a preserved status line the feed does nothing, and the text
// starts again at column 0 of the same row.
void advance() {
    right();
    if (terminal.x >= COLUMNS) {
        terminal.x = 0;
        line_feed();
    }
}

void clear_to_end_of_line() {
    for (int column = terminal.x; column < COLUMNS; ++column) put(column, terminal.y, SPACE);
}

// The rows below the cursor are cleared only as far as the scrolling area goes, so a preserved
// status line survives unless the cursor is on it.
void clear_to_end_of_screen() {
    clear_to_end_of_line();
    for (int row = terminal.y + 1; row < terminal.scroll_rows; ++row)
        for (int column = 0; column < COLUMNS; ++column) put(column, row, SPACE);
}

void print(u16 cell) {
    put(terminal.x, terminal.y, cell);
    advance();
}

/// The bits of a graphics cell's eight dots, by dot row and column; the bottom left one is the reverse bit.
constexpr std::array<std::array<u16, 2>, 4> DOT_BITS = {{{0x02, 0x01}, {0x08, 0x04}, {0x20, 0x10}, {0x200, 0x40}}};

/// Dots outside the 160 x 100 of the screen are ignored.
void dot(int x, int y, bool set) {
    if (x < 0 || x >= 2 * COLUMNS || y < 0 || y >= 4 * ROWS) return;
    const int column = x / 2, row = y / 4;
    u16 cell = cell_at(column, row);
    // A space becomes an empty graphics cell and keeps its attributes; any other character without
    // bit 7 is text and is left alone.
    if ((cell & 0xFF) == SPACE) cell = u16((cell & ~0xFF) | 0x80);
    if (!(cell & 0x80)) return;
    // A reversed cell stores its seven low dots inverted. Undoing that first lets a dot be changed
    // as a plain bit, and the same step afterwards tests REVERSE again because the bottom left dot
    // may have switched it. Setting dot (0,3) in an empty cell gives 0x80, then 0x280, then 0x2FF.
    if (cell & REVERSE) cell ^= 0x7F;
    const u16 bit = DOT_BITS[std::size_t(y % 4)][std::size_t(x % 2)];
    cell = set ? u16(cell | bit) : u16(cell & ~bit);
    if (cell & REVERSE) cell ^= 0x7F;
    put(column, row, cell);
}

// Steps one dot at a time along the longer axis and uses a running error to decide when to step
// along the other. From (0,0) to (4,2) the error starts at 2 and the dots are (0,0), (1,1), (2,1),
// (3,2) and (4,2). Parts off the screen are dropped dot by dot.
void line(int x0, int y0, int x1, int y1, bool set) {
    const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const int sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
    int x = x0, y = y0;
    if (dx > dy) {
        int error = dx / 2;
        for (;;) {
            dot(x, y, set);
            if (x == x1) break;
            x += sx;
            error -= dy;
            if (error <= 0) {
                error += dx;
                y += sy;
            }
        }
    } else {
        int error = dy / 2;
        for (;;) {
            dot(x, y, set);
            if (y == y1) break;
            y += sy;
            error -= dx;
            if (error <= 0) {
                error += dy;
                x += sx;
            }
        }
    }
}

void attribute(bool on, u8 byte) {
    const auto log = [&](const char* on_text, const char* off_text) { logerror("%s", on ? on_text : off_text); };
    const auto set = [&](u16 bit) {
        terminal.attributes = on ? u16(terminal.attributes | bit) : u16(terminal.attributes & ~bit);
    };
    switch (byte - '0') {
    case 0: set(REVERSE), log("KAYPRO <ESC>B0   reverse on\n", "KAYPRO <ESC>C0   reverse off\n"); break;
    case 1: set(HALF), log("KAYPRO <ESC>B1   half intensity\n", "KAYPRO <ESC>C1   normal intensity\n"); break;
    case 2: set(BLINK), log("KAYPRO <ESC>B2   start blinking\n", "KAYPRO <ESC>C2   stop blinking\n"); break;
    case 3: set(UNDERLINE), log("KAYPRO <ESC>B3   start underlining\n", "KAYPRO <ESC>C3   stop underlining\n"); break;
    case 4:
        terminal.cursor = on;
        log("KAYPRO <ESC>B4   cursor on\n", "KAYPRO <ESC>C4   cursor off\n");
        break;
    case 5:
        set(VIDEO);
        // Forgets a half-received pair, so the first graphics byte after switching on is taken as
        // a prefix.
        if (on) terminal.pair = PAIR_PREFIX;
        log("KAYPRO <ESC>B5   video mode on\n", "KAYPRO <ESC>C5   video mode off\n");
        break;
    case 6:
        if (on) {
            terminal.saved_x = terminal.x;
            terminal.saved_y = terminal.y;
            logerror("KAYPRO <ESC>B6   save cursor (%d,%d)\n", terminal.x, terminal.y);
        } else {
            // Without an earlier save this goes to the top left, as the saved position starts at
            // 0,0.
            terminal.x = terminal.saved_x;
            terminal.y = terminal.saved_y;
            logerror("KAYPRO <ESC>C6   restore cursor (%d,%d)\n", terminal.x, terminal.y);
        }
        break;
    case 7:
        terminal.scroll_rows = on ? ROWS - 1 : ROWS;
        log("KAYPRO <ESC>B7   preserve status line\n", "KAYPRO <ESC>C7   don't preserve status line\n");
        break;
    default: logerror(on ? "KAYPRO <ESC>B%c   unknown\n" : "KAYPRO <ESC>C%c   unknown\n", byte); break;
    }
}

void collect(int count, Escape state) {
    terminal.count = count;
    terminal.escape = state;
}

/// The parameters arrive from the highest slot down: for a line, row and column of each end.
void parameter(u8 byte) {
    // Coordinates are sent with 32 added, and control codes are not obeyed here: a byte below 32
    // becomes a negative number, which dot ignores. For a dot, the bytes 35 and 32 fill slots 1
    // and 0 with 3 and 0, giving y 3 and x 0.
    terminal.parameters[std::size_t(--terminal.count)] = byte - 32;
    if (terminal.count > 0) return;
    const auto& p = terminal.parameters;
    const Escape state = terminal.escape;
    terminal.escape = NORMAL;
    switch (state) {
    case SET_LINE:
    case CLEAR_LINE: {
        const int y0 = p[3], x0 = p[2], y1 = p[1], x1 = p[0];
        logerror(state == SET_LINE ? "KAYPRO <ESC>L    set line %d,%d - %d,%d\n"
                                   : "KAYPRO <ESC>D    clr line %d,%d - %d,%d\n",
                 x0, y0, x1, y1);
        line(x0, y0, x1, y1, state == SET_LINE);
        break;
    }
    case SET_DOT:
    case CLEAR_DOT:
        logerror(state == SET_DOT ? "KAYPRO <ESC>*    set pixel %d,%d\n" : "KAYPRO <ESC>     clr pixel %d,%d\n", p[0],
                 p[1]);
        dot(p[0], p[1], state == SET_DOT);
        break;
    default: break;
    }
}

void after_escape(u8 byte) {
    // Commands without parameters are finished after this byte; the others replace this state
    // below.
    terminal.escape = NORMAL;
    switch (byte) {
    case '=':
        terminal.escape = ROW;
        logerror("KAYPRO <ESC>=    cursor position\n");
        break;
    case 'A': logerror("KAYPRO <ESC>A    display lower case (ignored)\n"); break;
    case 'B':
        terminal.escape = ATTRIBUTE_ON;
        logerror("KAYPRO <ESC>B    enable attribute\n");
        break;
    case 'C':
        terminal.escape = ATTRIBUTE_OFF;
        logerror("KAYPRO <ESC>C    disable attribute\n");
        break;
    case 'D': collect(4, CLEAR_LINE); break;
    case 'E':
        scroll_down(terminal.y);
        logerror("KAYPRO <ESC>E    insert line\n");
        break;
    case 'G': logerror("KAYPRO <ESC>G    display greek (ignored)\n"); break;
    case 'H':
        terminal.x = terminal.y = 0;
        logerror("KAYPRO <ESC>H    cursor home\n");
        break;
    case 'L': collect(4, SET_LINE); break;
    case 'R':
        scroll_up(terminal.y);
        logerror("KAYPRO <ESC>R    delete line\n");
        break;
    case '*': collect(2, SET_DOT); break;
    case ' ': collect(2, CLEAR_DOT); break;
    default: logerror("KAYPRO <ESC>%c    unknown\n", byte); break;
    }
}

void normal(u8 byte) {
    switch (byte) {
    case 0x00: return;
    case 0x07:
        kaypro_bell();
        logerror("KAYPRO <007>     bell\n");
        return;
    case 0x08: left(); return;
    case 0x09:
        // A tab overwrites the cells it crosses and moves at least one column, so from column 8 it
        // goes to 16. From column 75 it fills up to 79, wraps to column 0 and stops there, since 0
        // is a multiple of 8.
        do print(SPACE | (terminal.attributes & CELL_ATTRIBUTES));
        while (terminal.x % 8);
        return;
    case 0x0A: line_feed(); return;
    case 0x0B: up(); return;
    case 0x0D: terminal.x = 0; return;
    case 0x17:
        clear_to_end_of_screen();
        logerror("KAYPRO <027>     clear to end of screen\n");
        return;
    case 0x18:
        clear_to_end_of_line();
        logerror("KAYPRO <030>     clear to end of line\n");
        return;
    case 0x1A:
        // Drops the character attributes but stays in video mode if that is on.
        terminal.attributes &= VIDEO;
        // Has to come before the clearing, which starts at the cursor.
        terminal.x = terminal.y = 0;
        clear_to_end_of_screen();
        logerror("KAYPRO <032>     clear screen, home cursor\n");
        return;
    case 0x1B: terminal.escape = AFTER_ESCAPE; return;
    case 0x1E:
        terminal.x = terminal.y = 0;
        logerror("KAYPRO <036>     cursor home\n");
        return;
    default: break;
    }
    // In video mode, bytes below 0x80 still print as text and leave a waiting prefix as it is.
    if (terminal.attributes & VIDEO && byte >= 0x80) {
        if (terminal.pair == PAIR_PREFIX) {
            // The prefix's lowest bit is the eighth dot, which a cell can only hold as its reverse
            // bit.
            terminal.pair = byte & 1 ? REVERSE : 0;
            return;
        }
        // Reversing the cell would also flip the other seven dots, so they are stored inverted.
        // The bytes 0x81 and 0x80 give 0x2FF, the same cell that dot makes for the bottom left dot
        // alone.
        const u8 character = terminal.pair == REVERSE ? byte ^ 0x7F : byte;
        print(u16(character | ((terminal.pair | terminal.attributes) & CELL_ATTRIBUTES)));
        terminal.pair = PAIR_PREFIX;
        return;
    }
    print(u16(byte | (terminal.attributes & CELL_ATTRIBUTES)));
}

/// The cell under the cursor shows reversed.
int cursor_character(int cell) { return cell ^ REVERSE; }

/// The title, and four rows of block dots beside it, as pairs of a prefix and a cell, each row in the same columns.
void banner() {
    const auto write = [](std::string_view text) {
        for (const char c : text) kaypro_conout_w(0, u8(c));
    };
    // As first described the title gives another name; this one gives the name of the program it runs in.
    constexpr std::string_view title = "hoxel KAYPRO Terminal Emulator";
    constexpr std::array<u8, 4> rows = {0x8F, 0xB3, 0xCC, 0xF0};
    // The literal is split because B and 5 are hexadecimal digits and would otherwise be read as
    // part of the \x escape.
    write("\x1b"
          "B5");
    for (std::size_t row = 0; row < rows.size(); ++row) {
        write(row == 0 ? title : std::string(title.size(), ' '));
        write("  ");
        for (int i = 0; i < 8; ++i) {
            kaypro_conout_w(0, 0x80);
            kaypro_conout_w(0, rows[row]);
        }
        write("\r\n");
    }
    write("\x1b"
          "C5");
}

} // namespace

void kaypro_conout_w(Offset, u8 data) {
    switch (terminal.escape) {
    case NORMAL: normal(data); break;
    case AFTER_ESCAPE: after_escape(data); break;
    case ROW:
        logerror("KAYPRO cursor y  %d\n", data - 32);
        // The limit is the whole screen and not the scrolling area, so a program can reach a
        // preserved status line.
        terminal.y = std::clamp(data - 32, 0, ROWS - 1);
        terminal.escape = COLUMN;
        break;
    case COLUMN:
        logerror("KAYPRO cursor x  %d\n", data - 32);
        terminal.x = std::clamp(data - 32, 0, COLUMNS - 1);
        terminal.escape = NORMAL;
        break;
    case ATTRIBUTE_ON:
    case ATTRIBUTE_OFF: {
        // Read before the state is reset, as the state is what tells on from off.
        const bool on = terminal.escape == ATTRIBUTE_ON;
        terminal.escape = NORMAL;
        attribute(on, data);
        break;
    }
    // The line and dot states stay in force until parameter has counted down its last byte.
    default: parameter(data); break;
    }
}

u8 kaypro_conout_r(Offset) { return 0xFF; }

bool video_start_kaypro() {
    // Clears any state from an earlier run, including an unfinished escape sequence that would
    // swallow the start of the banner.
    terminal = {};
    videoram_size = COLUMNS * ROWS;
    terminal.screen = terminal_create(0, SPACE, 10, cursor_character, COLUMNS, ROWS);
    if (!terminal.screen.tilemap) return false;
    banner();
    return true;
}

/// Pens 3 and 4 blink every 16 frames; the cursor shows for 16 frames and hides for 16.
void video_update_kaypro(Bitmap& bitmap, const Rect& clip) {
    // The pens change only on multiples of 16: lit at count 16, dark at 32, lit again at 48.
    if (++terminal.colour_blink % 16 == 0) {
        const bool lit = terminal.colour_blink & 0x10;
        palette_set_color(3, 0, lit ? 240 : 0, 0);
        palette_set_color(4, 0, lit ? 120 : 0, 0);
    }
    ++terminal.cursor_blink;
    if (terminal.cursor && terminal.cursor_blink & 0x10)
        terminal_setcursor(terminal.screen, terminal.x, terminal.y);
    else
        terminal_hidecursor(terminal.screen);
    terminal_draw(bitmap, clip, terminal.screen);
}

} // namespace kaypro
