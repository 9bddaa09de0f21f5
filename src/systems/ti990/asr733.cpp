// The 733 ASR teleprinter of the 990/4: an upper-case keyboard and a printer behind 16 CRU bits. What it prints goes
// onto paper the size of the screen, whose newest line is always the bottom one; a line feed moves the paper up.
#include "systems/ti990/ti990.h"

#include "base/bits.h"
#include "core/machine.h"
#include "core/regions.h"
#include "input/port_definitions.h"
#include "input/ports.h"
#include "ui/typewriter_font.h"
#include "video/drawgfx.h"
#include "video/palette.h"
#include "video/screen.h"

#include <algorithm>
#include <array>

namespace ti990 {
namespace {

// Bits written by the program gather into a byte, which is drawn onto the bottom line of a paper
// bitmap when its last bit arrives; a refresh copies that paper to the screen. In the other
// direction, a poll of the input ports turns a pressed key into a code for the program to read.
// Both directions raise the same new-status latch, from which the interrupt line is worked out
// again. A terminal needs its paper and callback before it can show or signal anything, though
// printing without paper still moves the column and reports completion.
constexpr int COLUMNS = 80, LINE_HEIGHT = 8, KEYS = 51, KEY_PORTS = 4;
// The paper holds 60 lines of 8 pixel rows; the bottom one starts at row 480 - 8 = 472.
constexpr int PAPER_WIDTH = 640, PAPER_HEIGHT = 480, LAST_LINE = PAPER_HEIGHT - LINE_HEIGHT;

// Bit n here is CRU bit 8 + n to the program: PRINTED, 0x08, is bit 11 and RECEIVE_FULL, 0x10, is
// bit 12.
enum Status : u8 { INTERRUPT = 0x80, AFTER_RESET = 0x40, RECEIVE_FULL = 0x10, PRINTED = 0x08 };
// Also reached through CRU bits 8 + n. Both bits of PRINTS must be set before a byte is printed.
enum Mode : u8 { PRINTS = 0x06, INTERRUPT_ENABLE = 0x40 };

constexpr GfxDecodeEntry decode_list[] = {{REGION_GFX1, 0, &typewriter_font_layout, 0, 1}};

// ---- The keyboard: the key at bit b of port p has the index 16 p + b.

enum Key : u8 { CONTROL = 25, REPEAT = 37, LEFT_SHIFT = 38, RIGHT_SHIFT = 49 };

constexpr PortDefinitionEntry key(u16 mask, const char* name, HostCodes host) { return port_key(mask, name, host); }

// clang-format off
constexpr PortDefinitionEntry keyboard[] = {
    port_start(),
    key(0x0001, "1", KEYCODE_1), key(0x0002, "2", KEYCODE_2), key(0x0004, "3", KEYCODE_3),
    key(0x0008, "4", KEYCODE_4), key(0x0010, "5", KEYCODE_5), key(0x0020, "6", KEYCODE_6),
    key(0x0040, "7", KEYCODE_7), key(0x0080, "8", KEYCODE_8), key(0x0100, "9", KEYCODE_9),
    key(0x0200, "0", KEYCODE_0),
    key(0x0400, ":", KEYCODE_MINUS),
    key(0x0800, "-", KEYCODE_EQUALS),
    key(0x1000, "ESC", KEYCODE_ESC),
    key(0x2000, "Q", KEYCODE_Q), key(0x4000, "W", KEYCODE_W), key(0x8000, "E", KEYCODE_E),

    port_start(),
    key(0x0001, "R", KEYCODE_R), key(0x0002, "T", KEYCODE_T), key(0x0004, "Y", KEYCODE_Y),
    key(0x0008, "U", KEYCODE_U), key(0x0010, "I", KEYCODE_I), key(0x0020, "O", KEYCODE_O),
    key(0x0040, "P", KEYCODE_P),
    key(0x0080, "LINE FEED", KEYCODE_CLOSEBRACE),
    key(0x0100, "RETURN", KEYCODE_ENTER),
    key(0x0200, "CTRL", KEYCODE_LCONTROL),
    key(0x0400, "A", KEYCODE_A), key(0x0800, "S", KEYCODE_S), key(0x1000, "D", KEYCODE_D),
    key(0x2000, "F", KEYCODE_F), key(0x4000, "G", KEYCODE_G), key(0x8000, "H", KEYCODE_H),

    port_start(),
    key(0x0001, "J", KEYCODE_J), key(0x0002, "K", KEYCODE_K), key(0x0004, "L", KEYCODE_L),
    key(0x0008, ";", KEYCODE_COLON),
    key(0x0010, "RUB OUT", KEYCODE_BACKSPACE),
    key(0x0020, "REPEAT", {KEYCODE_LALT, KEYCODE_RALT}),
    key(0x0040, "SHIFT", KEYCODE_LSHIFT),
    key(0x0080, "Z", KEYCODE_Z), key(0x0100, "X", KEYCODE_X), key(0x0200, "C", KEYCODE_C),
    key(0x0400, "V", KEYCODE_V), key(0x0800, "B", KEYCODE_B), key(0x1000, "N", KEYCODE_N),
    key(0x2000, "M", KEYCODE_M), key(0x4000, ",", KEYCODE_COMMA), key(0x8000, ".", KEYCODE_STOP),

    port_start(),
    key(0x0001, "/", KEYCODE_SLASH),
    key(0x0002, "SHIFT", KEYCODE_RSHIFT),
    key(0x0004, "(SPACE)", KEYCODE_SPACE),
};
// clang-format on

/// Plain, shift and control.
using KeyTable = std::array<std::array<u8, KEYS>, 3>;

// Built at compile time and indexed by modifier state, then by key. The four modifier keys get no
// entry and stay 0; the scan masks them out before it looks for a key.
constexpr KeyTable key_table = [] {
    KeyTable table{};
    const auto put = [&](int index, u8 plain, u8 shift, u8 control) {
        table[0][std::size_t(index)] = plain;
        table[1][std::size_t(index)] = shift;
        table[2][std::size_t(index)] = control;
    };
    constexpr char digits[] = "1234567890";
    constexpr u8 shifted_digits[] = {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x5E, 0x28, 0x29, 0x20};
    for (int i = 0; i < 10; ++i) put(i, u8(digits[i]), shifted_digits[i], u8(digits[i]));
    constexpr std::pair<int, char> letters[] = {
        {13, 'Q'}, {14, 'W'}, {15, 'E'}, {16, 'R'}, {17, 'T'}, {18, 'Y'}, {19, 'U'}, {20, 'I'}, {21, 'O'},
        {22, 'P'}, {26, 'A'}, {27, 'S'}, {28, 'D'}, {29, 'F'}, {30, 'G'}, {31, 'H'}, {32, 'J'}, {33, 'K'},
        {34, 'L'}, {39, 'Z'}, {40, 'X'}, {41, 'C'}, {42, 'V'}, {43, 'B'}, {44, 'N'}, {45, 'M'},
    };
    // Letters are capitals with or without shift. Control keeps the low five bits, so Q, 0x51,
    // gives 0x11.
    for (const auto& [index, letter] : letters) put(index, u8(letter), u8(letter), u8(letter & 0x1F));
    constexpr std::pair<int, u8> odd_shifts[] = {{33, 0x00}, {34, 0x2F}, {45, 0x7C},
                                                 {44, 0x5E}, {21, 0x5F}, {22, 0x40}};
    // Overwrites the shift codes that the letter loop has just stored, so it must come after that
    // loop.
    for (const auto& [index, code] : odd_shifts) table[1][std::size_t(index)] = code;
    put(10, 0x3A, 0x2A, 0x3A);
    put(11, 0x2D, 0x3D, 0x2D);
    put(35, 0x3B, 0x2B, 0x3B);
    put(46, 0x2C, 0x3C, 0x2C);
    put(47, 0x2E, 0x3E, 0x2E);
    put(48, 0x2F, 0x3F, 0x2F);
    for (const auto& [index, code] : {std::pair{12, 0x1B}, {23, 0x0A}, {24, 0x0D}, {36, 0x08}, {50, 0x20}})
        put(index, u8(code), u8(code), u8(code));
    return table;
}();

// ---- The terminal.

struct Terminal {
    u8 receive_buffer = 0, transmit_buffer = 0;
    u8 status = AFTER_RESET | PRINTED;
    u8 mode = 0;
    // Latched by a printed character or a key. Clearing PRINTED or RECEIVE_FULL leaves it set; a
    // write to CRU bit 13 drops it.
    bool new_status = false;
    int column = 0;
    LevelCallback interrupt = nullptr;
    Bitmap paper;
    bool paper_changed = true;
    u32 blackenings = 0;
};

struct Scanner {
    // -1 while no key is being tracked.
    int last_key = -1;
    // The modifier state in which last_key was taken. -1 equals no state, which keeps a held key
    // from repeating.
    int last_modifier = -1;
    // Polls counted towards the next repeat while REPEAT is down.
    u8 repeat = 0;
};

struct Asr733 {
    std::array<Terminal, 1> terminals;
    Scanner scanner;
} asr;

Terminal& terminal(int unit) { return asr.terminals[std::size_t(unit) % asr.terminals.size()]; }

// The INTERRUPT status bit and the callback always get the same value. Call this after changing
// new_status or the enable bit, or the two fall behind.
void update_interrupt(Terminal& term) {
    const bool requested = (term.mode & INTERRUPT_ENABLE) && term.new_status;
    set_bits(term.status, INTERRUPT, requested);
    if (term.interrupt) term.interrupt(requested);
}

void scroll(Terminal& term) {
    Bitmap& paper = term.paper;
    if (paper.empty()) return;
    with_pixel_type(paper, [&]<typename Pixel>(Pixel) {
        // Works from the top down, so that row y + 8 is copied before the loop reaches it and
        // overwrites it.
        for (int y = 0; y < LAST_LINE; ++y)
            std::copy_n(paper.row<Pixel>(y + LINE_HEIGHT), paper.width(), paper.row<Pixel>(y));
    });
    plot_box(paper, 0, LAST_LINE, PAPER_WIDTH, LINE_HEIGHT, palette_get_pen(0));
    term.paper_changed = true;
}

// Takes effect at once: by the time the CRU write returns, the character is on the paper and
// PRINTED is set again.
void print(Terminal& term, u8 character) {
    switch (character) {
    case 0x08:
        if (term.column > 0) --term.column;
        break;
    case 0x0A: scroll(term); break;
    case 0x0D: term.column = 0; break;
    default:
        if (character < 0x20 || character > 0x7E) break; // the bell and the rest move nothing
        // The wrap waits for the next printable character. After the 80th the column stays at 80,
        // so a carriage return and line feed that follow move the paper one line, not two.
        if (term.column >= COLUMNS) {
            term.column = 0;
            scroll(term);
        }
        if (!term.paper.empty())
            drawgfx(term.paper, Machine->gfx_sets[0], character - 0x20u, 0, false, false, 8 * term.column + 1,
                    LAST_LINE, Rect::sized(0, 0, PAPER_WIDTH, PAPER_HEIGHT));
        term.paper_changed = true;
        ++term.column;
        break;
    }
    // Control codes and ignored characters complete too, so a program that waits for PRINTED after
    // each byte does not hang on a bell.
    term.new_status = true;
    term.status |= PRINTED;
    update_interrupt(term);
}

} // namespace

constinit const std::span<const GfxDecodeEntry> asr733_gfxdecodeinfo = decode_list;
constinit const std::span<const PortDefinitionEntry> asr733_keyboard_ports = keyboard;

void asr733_init() { build_typewriter_font(memory_region(REGION_GFX1), {}); }

bool asr733_init_term(int unit, LevelCallback interrupt_callback) {
    Terminal& term = terminal(unit);
    // Replaces the whole terminal: the fields not named here go back to their defaults, with
    // paper_changed set so that the first refresh copies.
    term = {.interrupt = interrupt_callback, .paper = bitmap_alloc(PAPER_WIDTH, PAPER_HEIGHT)};
    asr.scanner = {};
    if (term.paper.empty()) return false;
    fillbitmap(term.paper, palette_get_pen(0));
    term.blackenings = screen_blackenings();
    return true;
}

/// Only the status, the mode and the interrupt: the paper and the column outlast it.
void asr733_reset(int unit) {
    Terminal& term = terminal(unit);
    term.status = AFTER_RESET | PRINTED;
    term.mode = 0;
    // The mode is 0 by now, so this lowers the interrupt line.
    update_interrupt(term);
}

// Group 0 is CRU bits 0 to 7 and group 1 is bits 8 to 15. Reading changes nothing: the program
// makes room for the next key by writing bit 12.
u16 asr733_0_cru_r(Offset group, u16) {
    const Terminal& term = terminal(0);
    return group == 0 ? term.receive_buffer : group == 1 ? term.status : 0;
}

void asr733_0_cru_w(Offset bit_number, u16 data, u16) {
    Terminal& term = terminal(0);
    const bool value = data & 1;
    const int number = int(bit_number & 15);
    if (number < 8) {
        set_bits(term.transmit_buffer, u8(1 << number), value);
        // Bit 7 is the trigger, so the other seven must be written first, as a transfer from the
        // lowest bit up does.
        if (number == 7 && (term.mode & PRINTS) == PRINTS) print(term, term.transmit_buffer);
        return;
    }
    switch (number) {
    case 9:
    case 10:
    case 14:
    case 15:
        // Bits 9, 10, 14 and 15 land in mode bits 1, 2, 6 and 7.
        set_bits(term.mode, u8(1 << (number - 8)), value);
        if (number == 14) update_interrupt(term);
        break;
    case 11:
    case 12:
        // The write itself clears the flag, whatever its value: bit 11 clears PRINTED, bit 12
        // RECEIVE_FULL.
        term.status &= u8(~(1 << (number - 8)));
        update_interrupt(term);
        break;
    case 13:
        term.new_status = false;
        update_interrupt(term);
        break;
    default: break;
    }
}

void asr733_refresh(Bitmap& bitmap, int unit, int x, int y) {
    Terminal& term = terminal(unit);
    const bool blackened = std::exchange(term.blackenings, screen_blackenings()) != term.blackenings;
    // The exchange stands first so that the flag is taken and cleared on each call, whatever the
    // second test says.
    if (!std::exchange(term.paper_changed, false) && !blackened) return screen_unchanged();
    copybitmap(bitmap, term.paper, false, false, x, y, Machine->visible_area);
}

void asr733_keyboard(int unit) {
    Terminal& term = terminal(unit);
    Scanner& scanner = asr.scanner;
    std::array<u16, KEY_PORTS> ports{};
    for (int port = 0; port < KEY_PORTS; ++port) ports[std::size_t(port)] = readinputport(port);
    const auto down = [&](int index) { return bit(ports[std::size_t(index / 16)], index % 16); };
    // Control wins over shift when both are down.
    const int state = down(CONTROL) ? 2 : down(LEFT_SHIFT) || down(RIGHT_SHIFT) ? 1 : 0;
    const bool repeat = down(REPEAT);
    // The states above must be read before this, since down() looks at the same array. Without the
    // masking, a modifier alone would be taken as a key.
    for (const int modifier : {int(CONTROL), int(REPEAT), int(LEFT_SHIFT), int(RIGHT_SHIFT)})
        ports[std::size_t(modifier / 16)] &= u16(~(1 << modifier % 16));
    if (!repeat) scanner.repeat = 0;

    if (scanner.last_key >= 0 && down(scanner.last_key)) {
        // A change of modifier under a held key sends nothing, and the -1 keeps this branch taken
        // until the key is released.
        if (state != scanner.last_modifier) {
            scanner.repeat = 0;
            scanner.last_modifier = -1;
        } else if (repeat && ++scanner.repeat == 5) {
            if (term.status & RECEIVE_FULL) {
                // The last code is still unread: falling back to 4 makes the next poll try again,
                // instead of waiting five more.
                scanner.repeat = 4;
            } else {
                term.status |= RECEIVE_FULL;
                term.new_status = true;
                update_interrupt(term);
                scanner.repeat = 0;
            }
        }
        return;
    }
    scanner.last_key = -1;
    // A key pressed while the last code is unread is not noted; it is taken by a later poll if it
    // is still down then.
    if (term.status & RECEIVE_FULL) return;
    // Of several keys down at once, the lowest index wins.
    for (int index = 0; index < KEYS; ++index) {
        if (!down(index)) continue;
        scanner.last_key = index;
        scanner.last_modifier = state;
        term.receive_buffer = key_table[std::size_t(state)][std::size_t(index)];
        term.new_status = true;
        term.status |= RECEIVE_FULL;
        return update_interrupt(term);
    }
}

void palette_init_asr733(std::span<u16> color_table, std::span<const u8>) {
    palette_set_color(0, 0xFF, 0xFF, 0xFF);
    palette_set_color(1, 0, 0, 0);
    constexpr u16 table[] = {0, 1};
    std::copy_n(table, std::min(color_table.size(), std::size(table)), color_table.begin());
}

} // namespace ti990
