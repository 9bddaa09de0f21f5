// A screen of characters with a cursor, drawn through a tilemap.
#pragma once

#include "video/tilemap.h"

#include <vector>

struct TextTerminal {
    Tilemap* tilemap = nullptr;
    int gfx_set = 0;
    int character_bits = 8; ///< the low bits of a cell that are its character; the rest are its colour
    int (*cursor_character)(int character) = nullptr; ///< what the cell under the cursor shows instead
    int columns = 0, rows = 0;
    int cursor = -1; ///< a cell's index; negative while hidden
    std::vector<u16> cells;
};

/// For a driver's video start. The terminal's routines are meant to be given only cells inside it, and would not test
/// them; here a cell outside reads 0 and a write to it is dropped, so that a driver's column or row that strays off the
/// screen cannot reach past the cells.
TextTerminal terminal_create(int gfx_set, u16 blank, int character_bits, int (*cursor_character)(int), int columns,
                             int rows);
void terminal_draw(Bitmap& bitmap, const Rect& clip, const TextTerminal& terminal);

void terminal_putchar(TextTerminal& terminal, int column, int row, u16 cell);
u16 terminal_getchar(const TextTerminal& terminal, int column, int row);
void terminal_clear(TextTerminal& terminal, u16 cell);

struct TerminalCursor {
    int column, row;
};

void terminal_setcursor(TextTerminal& terminal, int column, int row);
inline void terminal_hidecursor(TextTerminal& terminal) { terminal_setcursor(terminal, -1, -1); }
TerminalCursor terminal_getcursor(const TextTerminal& terminal);
