// A screen of characters with a cursor.
#include "media/terminal.h"

#include "base/bits.h"
#include "core/machine.h"
#include "video/gfx.h"

namespace {

/// Set while a terminal's tilemap asks for tiles.
const TextTerminal* being_drawn = nullptr;

// The tilemap passes only a cell's index, so the terminal comes from `being_drawn`. With 8
// character bits, a cell of 0x0741 shows character 0x41 in colour 7.
void describe_tile(Offset index) {
    if (!being_drawn) return;
    const TextTerminal& terminal = *being_drawn;
    const u16 cell = terminal.cells[index];
    int character = cell & low_mask(terminal.character_bits);
    // Only the character is swapped under the cursor; the colour still comes from the cell.
    if (static_cast<int>(index) == terminal.cursor && terminal.cursor_character)
        character = terminal.cursor_character(character);
    set_tile_info(terminal.gfx_set, character, cell >> terminal.character_bits);
}

// Column and row are tested apart, as column 80 of an 80-column terminal would otherwise give the
// index of the next row's first cell.
bool has_cell(const TextTerminal& terminal, int column, int row) {
    return Rect::sized(0, 0, terminal.columns, terminal.rows).contains(column, row);
}

// A hidden cursor has a negative index, and one set below the last row lies past the cells;
// neither has a tile to mark.
void redraw_cursor_cell(const TextTerminal& terminal) {
    if (terminal.cursor >= 0 && terminal.cursor < std::ssize(terminal.cells))
        tilemap_mark_tile_dirty(terminal.tilemap, terminal.cursor);
}

} // namespace

TextTerminal terminal_create(int gfx_set, u16 blank, int character_bits, int (*cursor_character)(int), int columns,
                             int rows) {
    // The font gives the tiles their size, so the graphics set must be in place before this is
    // called.
    const GfxSet& font = *Machine->gfx_sets[gfx_set];
    return {.tilemap = tilemap_create(describe_tile, tilemap_scan_rows, TILEMAP_OPAQUE, font.width, font.height,
                                      columns, rows),
            .gfx_set = gfx_set,
            .character_bits = character_bits,
            .cursor_character = cursor_character,
            .columns = columns,
            .rows = rows,
            .cells = std::vector<u16>(columns * rows, blank)};
}

void terminal_draw(Bitmap& bitmap, const Rect& clip, const TextTerminal& terminal) {
    being_drawn = &terminal;
    tilemap_draw(bitmap, clip, terminal.tilemap);
    being_drawn = nullptr;
}

void terminal_putchar(TextTerminal& terminal, int column, int row, u16 cell) {
    if (!has_cell(terminal, column, row)) return;
    const int index = row * terminal.columns + column;
    // The comparison needs the old value, so it comes before the store; rewriting the same cell
    // costs no redraw.
    if (terminal.cells[index] != cell) tilemap_mark_tile_dirty(terminal.tilemap, index);
    terminal.cells[index] = cell;
}

u16 terminal_getchar(const TextTerminal& terminal, int column, int row) {
    return has_cell(terminal, column, row) ? terminal.cells[row * terminal.columns + column] : 0;
}

/// The tiles are drawn again, where cells changed without them would go on showing what they held before.
void terminal_clear(TextTerminal& terminal, u16 cell) {
    std::ranges::fill(terminal.cells, cell);
    tilemap_mark_all_tiles_dirty(terminal.tilemap);
}

void terminal_setcursor(TextTerminal& terminal, int column, int row) {
    // Marks the cell that the cursor leaves, and after the move the one it reaches, since both
    // change their look.
    redraw_cursor_cell(terminal);
    terminal.cursor = row * terminal.columns + column;
    redraw_cursor_cell(terminal);
}

TerminalCursor terminal_getcursor(const TextTerminal& terminal) {
    // Division truncates towards zero: with 80 columns, hiding stores -81, which reads back as
    // column -1, row -1, while a new terminal's -1 gives column -1, row 0.
    return {terminal.cursor % terminal.columns, terminal.cursor / terminal.columns};
}
