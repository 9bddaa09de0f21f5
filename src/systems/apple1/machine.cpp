// The Apple I: a 6502, its RAM, a 256-byte monitor and one 6821 that reads an ASCII keyboard and writes to a
// terminal of 40 by 24 characters. The keyboard is looked at once a frame.
#include "systems/apple1/apple1.h"

#include "base/byte_reader.h"
#include "base/log.h"
#include "chips/io/pia6821.h"
#include "core/cpu.h"
#include "core/memory.h"
#include "core/regions.h"
#include "cpu/m6502/m6502.h"
#include "input/ports.h"
#include "media/image.h"
#include "media/terminal.h"
#include "video/screen.h"

#include <algorithm>
#include <array>
#include <utility>

namespace apple1 {
namespace {

constexpr int COLUMNS = 40, ROWS = 24;
constexpr int KEYS = 51;
constexpr u8 CURSOR_CHARACTER = 1, RUBOUT = 0x5F;
constexpr Offset MONITOR = 0xFF00;

// The code of each key, by its place in ports 0 to 3: 16 bits a port. Each key gives the character on its label,
// with or without Shift. The machine's own table gives the "#" key the backslash and the backslash key "#"; here
// each gives its own, as a "#" typed should show a "#".
// clang-format off
constexpr u8 UNSHIFTED[KEYS] = {
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x2D, 0x3D, 0x5B, 0x5D, 0x3B, 0x27,
    0x23, 0x2C, 0x2E, 0x2F, 0x5C, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K',
    'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', 0x0D,
    RUBOUT, 0x20, 0x1B,
};
constexpr u8 SHIFTED[KEYS] = {
    0x29, 0x21, 0x22, 0x33, 0x24, 0x25, 0x5E, 0x26, 0x2A, 0x28, 0x2D, 0x2B, 0x5B, 0x5D, 0x3A, 0x40,
    0x23, 0x3C, 0x3E, 0x3F, 0x5C, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K',
    'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', 0x0D,
    RUBOUT, 0x20, 0x1B,
};
// clang-format on

struct Board {
    bool big = false; // 52 KB of RAM
    u8 key = 0;       // held this frame, or 0
    TextTerminal terminal;
    int x = 0, y = 0;
    bool changed = true; // since the screen was last drawn
    u32 blackenings = 0; // of the screen, when it was last drawn
};

Board board;

u8 apple1_pia0_kbdin(Offset) { return board.key | 0x80; }
u8 apple1_pia0_kbdrdy(Offset) { return board.key != 0; }

constexpr bool visible(u16 cell) { return cell >= 0x21 && cell <= 0x60; }

/// Only cells that show something are touched.
void move_cell(int column, int row, u16 cell) {
    const u16 old = terminal_getchar(board.terminal, column, row);
    if (old != cell && (visible(old) || visible(cell))) terminal_putchar(board.terminal, column, row, cell);
}

void scroll_up() {
    for (int row = 0; row < ROWS - 1; ++row)
        for (int column = 0; column < COLUMNS; ++column)
            move_cell(column, row, terminal_getchar(board.terminal, column, row + 1));
    for (int column = 0; column < COLUMNS; ++column) move_cell(column, ROWS - 1, 0);
}

void apple1_vh_dsp_w(u8 data) {
    board.changed = true;
    const u8 c = data & 0x7F;
    int& x = board.x;
    int& y = board.y;
    if (c == RUBOUT) {
        if (x > 0) {
            --x;
        } else if (y > 0) {
            x = COLUMNS - 1;
            --y;
        }
        terminal_putchar(board.terminal, x, y, 0);
    } else if (c == 0x0A || c == 0x0D) {
        x = 0;
        ++y;
    } else {
        terminal_putchar(board.terminal, x, y, c);
        if (x < COLUMNS - 1) {
            ++x;
        } else {
            x = 0;
            ++y;
        }
    }
    for (; y > ROWS - 1; --y) scroll_up();
    terminal_setcursor(board.terminal, x, y);
}

void apple1_vh_dsp_clr() {
    board.changed = true;
    board.x = board.y = 0;
    for (int row = 0; row < ROWS; ++row)
        for (int column = 0; column < COLUMNS; ++column) move_cell(column, row, 0);
    terminal_setcursor(board.terminal, 0, 0);
}

/// The port also shows its value when its direction is set, which is no character. The machine writes a NUL to the
/// screen as any other byte, into a cell of its own, so that the monitor's prompt would start in column 1; here the
/// terminal takes no NUL, and the prompt starts in column 0.
void apple1_pia0_dspout(Offset, u8 data) {
    if (data & 0x7F) apple1_vh_dsp_w(data);
}

constexpr Pia6821Interface apple1_pia0 = {
    .in_a_func = apple1_pia0_kbdin,
    .in_b_func = pia_constant(0), // the display is always ready
    .in_ca1_func = apple1_pia0_kbdrdy,
    .out_b_func = apple1_pia0_dspout,
};

/// The Reset key clears the memory, the screen and the PIA, and starts the monitor.
void reset_machine() {
    // As written through the map, up to 0xCFFE: what is not RAM keeps nothing anyway.
    const std::span<u8> memory = memory_region(REGION_CPU1);
    std::fill_n(memory.begin(), std::min<std::size_t>(memory.size(), board.big ? 0xCFFF : 0x2000), u8{0});
    apple1_vh_dsp_clr();
    pia_reset();
    cpuintrf_push_context(0);
    m6502_reset();
    activecpu_set_reg(M6502_PC, MONITOR);
    cpuintrf_pop_context();
}

constexpr ReadRange8 readmem[] = {
    {0x0000, 0x1FFF, HANDLER_RAM}, {0x2000, 0xCFFF, HANDLER_NOP},             // RAM with 52 KB
    {0xD000, 0xD00F, HANDLER_NOP}, {0xD011, 0xD011, pia_control_r<0, false>}, // polled for each key
    {0xD010, 0xD013, pia_0_r},     {0xD014, 0xFEFF, HANDLER_NOP},
    {0xFF00, 0xFFFF, HANDLER_ROM},
};

constexpr WriteRange8 writemem[] = {
    {0x0000, 0x1FFF, HANDLER_RAM}, {0x2000, 0xCFFF, HANDLER_NOP}, {0xD000, 0xD00F, HANDLER_NOP},
    {0xD010, 0xD013, pia_0_w},     {0xD014, 0xFEFF, HANDLER_NOP}, {0xFF00, 0xFFFF, HANDLER_ROM},
};

} // namespace

constinit const std::span<const ReadRange8> apple1_readmem = readmem;
constinit const std::span<const WriteRange8> apple1_writemem = writemem;

void machine_init_apple1() {
    logerror("apple1_init\r\n");
    board.big = readinputport(SETTINGS_PORT) & RAM_52K;
    install_mem_read_handler(0, 0x2000, 0xCFFF, board.big ? HANDLER_RAM : HANDLER_NOP);
    install_mem_write_handler(0, 0x2000, 0xCFFF, board.big ? HANDLER_RAM : HANDLER_NOP);
    pia_config(0, PIA_STANDARD_ORDERING, apple1_pia0);
}

void apple1_interrupt() {
    board.key = 0;
    const u16 control = readinputport(CONTROL_KEYS_PORT);
    if (control & RESET_KEY) {
        reset_machine();
        return;
    }
    if (control & CLEAR_KEY) {
        apple1_vh_dsp_clr();
        return;
    }
    const bool shift = control & (LEFT_SHIFT | RIGHT_SHIFT);
    for (int key = 0; key < KEYS; ++key) {
        if (!(readinputport(KEYS_PORT + key / 16) & (1 << (key % 16)))) continue;
        board.key = shift ? SHIFTED[key] : UNSHIFTED[key];
        return;
    }
}

bool video_start_apple1() {
    board = {.terminal = terminal_create(
                 0, 0, 8, [](int) { return int{CURSOR_CHARACTER}; }, COLUMNS, ROWS)};
    if (!board.terminal.tilemap) return false;
    terminal_setcursor(board.terminal, 0, 0);
    return true;
}

void video_update_apple1(Bitmap& bitmap, const Rect& clip) {
    // A blackened screen needs the terminal again, though nothing in it changed.
    const bool blackened = std::exchange(board.blackenings, screen_blackenings()) != screen_blackenings();
    if (!std::exchange(board.changed, false) && !blackened) return screen_unchanged();
    terminal_draw(bitmap, clip, board.terminal);
}

/// "LOAD:", the address high byte first, "DATA:", then 4,084 bytes for that address. Whatever follows the first
/// 4,096 bytes of the file is not read. Data that would run past the end of memory, which the machine's loader would
/// copy on beyond it, are refused.
bool snapshot_load_apple1(ImageSlot& image, std::span<const u8> file) {
    constexpr std::size_t SIZE = APPLE1_SNAPSHOT_SIZE, HEADER = 12;
    if (file.size() < SIZE) return image_refuse(image, "the snapshot is shorter than %zu bytes", SIZE);
    file = file.first(SIZE);
    ByteReader reader(file);
    const bool load = reader.text(5) == "LOAD:";
    const u16 address = reader.be16();
    if (!load || reader.text(5) != "DATA:") {
        logerror("Apple1 - Snapshot Header is in incorrect format - needs to be LOAD:xxyyDATA:\n");
        return image_refuse(image, "the snapshot does not begin LOAD:xxyyDATA:");
    }
    logerror("Apple1 - LoadAddress is 0x%04x\n", address);
    const std::span<u8> memory = memory_region(REGION_CPU1);
    const std::span<const u8> data = file.subspan(HEADER);
    if (memory.size() < address + data.size())
        return image_refuse(image, "the snapshot's data would run past the end of memory");
    std::ranges::copy(data, memory.begin() + address);
    return true;
}

} // namespace apple1
