// Receives the Super Game Boy's commands, bit by bit on the joypad's two select lines, and carries them out.
#include "base/bits.h"
#include "base/log.h"
#include "base/spans.h"
#include "core/machine.h"
#include "systems/gameboy/cartridge.h"
#include "systems/gameboy/machine.h"
#include "systems/gameboy/super.h"

namespace gameboy {
namespace {

enum Command {
    PALETTES_0_1 = 0x00,
    PALETTES_2_3 = 0x01,
    PALETTES_0_3 = 0x02,
    PALETTES_1_2 = 0x03,
    PAINT_BLOCKS = 0x04,
    PAINT_LINES = 0x05,
    PAINT_DIVISION = 0x06,
    PAINT_CELLS = 0x07,
    RECALL_PALETTES = 0x0A,
    SEND_PALETTES = 0x0B,
    MULTIPLAYER = 0x11,
    SEND_BORDER_TILES = 0x13,
    SEND_BORDER_MAP = 0x14,
    SEND_ATTRIBUTE_FILES = 0x15,
    RECALL_ATTRIBUTE_FILE = 0x16,
    MASK_SCREEN = 0x17,
    FIRST_UNKNOWN_COMMAND = 0x1A,
};

/// What the select lines, bits 4 and 5 of P1, say.
enum Pulse : u8 { START_OF_PACKET = 0x00, ONE = 0x10, ZERO = 0x20, RELEASED = 0x30 };

constexpr int PACKET_SIZE = 16, MAX_PACKETS = 7;
constexpr int CELL_COUNT = CELL_COLUMNS * CELL_ROWS;
constexpr int ATTRIBUTE_FILE_SIZE = CELL_COUNT / 4, ATTRIBUTE_FILE_COUNT = 45;
constexpr int STORED_PALETTES = 1024, PALETTE_BYTES = 8;
constexpr int BORDER_COLORS = 64, FIRST_BORDER_COLOR = 64;

/// What is too long for packets is taken from here.
constexpr u16 TRANSFER_AREA = 0x8800;
constexpr u32 TRANSFER_SIZE = 4_KiB;

struct Receiver {
    int bytes = 0, bits = 0; ///< received so far
    int packet_count = -1;   ///< known once the first packet is complete
    bool in_packet = false;
    bool bit_ready = false; ///< the lines have been released since the last bit
};

struct Unit {
    Receiver receiver;
    std::array<u8, MAX_PACKETS * PACKET_SIZE> packet{};
    std::array<u8, STORED_PALETTES * PALETTE_BYTES> palette_store{};
    std::array<u8, ATTRIBUTE_FILE_COUNT * ATTRIBUTE_FILE_SIZE> attribute_files{};
    bool two_players = false;
    int player = 0;
} unit;

constexpr auto& packet = unit.packet;

std::span<const u8> transfer_area() { return {gb_ram + TRANSFER_AREA, TRANSFER_SIZE}; }

// ---- Colours.

void load_colors(int first_entry, int count, const u8* words) {
    super_display.quads_shades.reset();
    for (int i = 0; i < count; ++i)
        Machine->pen_colortable[first_entry + i] = load_le<u16>(words + 2 * i) % COLOR_COUNT;
}

/// The two share their colour 0.
void set_palette_pair(int first, int second) {
    load_colors(4 * first, 4, &packet[1]);
    load_colors(4 * second, 1, &packet[1]);
    load_colors(4 * second + 1, 3, &packet[9]);
}

void recall_palettes() {
    for (int palette = 0; palette < 4; ++palette) {
        const int number = load_le<u16>(&packet[1 + 2 * palette]) % STORED_PALETTES;
        load_colors(4 * palette, 4, &unit.palette_store[number * PALETTE_BYTES]);
    }
}

// ---- Giving the cells their palettes.

constexpr Rect ALL_CELLS = Rect::sized(0, 0, CELL_COLUMNS, CELL_ROWS);

void paint(Rect cells, int palette) {
    cells = cells & ALL_CELLS;
    for (int y = cells.min_y; y <= cells.max_y; ++y)
        for (int x = cells.min_x; x <= cells.max_x; ++x) super_display.cell_palettes[y][x] = palette & 3;
}

/// Whole rows or whole columns.
Rect band(bool of_rows, int first, int last) {
    return of_rows ? Rect{0, CELL_COLUMNS - 1, first, last} : Rect{first, last, 0, CELL_ROWS - 1};
}

/// Four to a byte, from its high bits down.
int packed_palette(const u8* bytes, int cell) { return bits(bytes[cell / 4], 6 - 2 * (cell % 4), 2); }

/// The unit reads as many sets as the count names, also past the packets that came, whose bytes are left from an
/// earlier command or lie beyond the store; only the sets that the packets hold are painted here.
void paint_blocks() {
    constexpr int FIRST_SET = 2, SET_SIZE = 6;
    const int count = std::min<int>(packet[1], (unit.receiver.bytes - FIRST_SET) / SET_SIZE);
    for (int i = 0; i < count; ++i) {
        const u8* set = &packet[FIRST_SET + i * SET_SIZE];
        if (bit(set[0], 0)) paint({.min_x = set[2], .max_x = set[4], .min_y = set[3], .max_y = set[5]}, set[1]);
    }
}

void paint_lines() {
    constexpr u8 MAX_LINES = 15;
    for (const u8 line : slice(packet, 2, std::min(packet[1], MAX_LINES))) {
        const int position = bits(line, 0, 5);
        paint(band(bit(line, 7), position, position), bits(line, 5, 2));
    }
}

void paint_division() {
    const u8 control = packet[1], line = packet[2];
    const bool by_rows = bit(control, 6);
    paint(ALL_CELLS, bits(control, 0, 2));
    paint(band(by_rows, 0, line - 1), bits(control, 2, 2));
    paint(band(by_rows, line, line), bits(control, 4, 2));
}

/// Steps a coordinate, and returns whether it wrapped.
bool advance(int& position, int limit) {
    if (++position >= limit) position = 0;
    return position == 0;
}

void paint_cells() {
    int x = packet[1], y = packet[2];
    const int count = std::min<int>(load_le<u16>(&packet[3]), CELL_COUNT) & ~3; // whole bytes only
    const bool downwards = packet[5] != 0;
    for (int cell = 0; cell < count; ++cell) {
        paint(Rect::sized(x, y, 1, 1), packed_palette(&packet[6], cell));
        if (downwards && advance(y, CELL_ROWS)) advance(x, CELL_COLUMNS);
        if (!downwards && advance(x, CELL_COLUMNS)) advance(y, CELL_ROWS);
    }
}

void recall_attribute_file(u8 control, bool apply) {
    if (bit(control, 6)) super_display.mask = ScreenMask::NONE;
    const int number = bits(control, 0, 6);
    if (!apply || number >= ATTRIBUTE_FILE_COUNT) return;
    const u8* file = &unit.attribute_files[number * ATTRIBUTE_FILE_SIZE];
    for (int cell = 0; cell < CELL_COUNT; ++cell)
        super_display.cell_palettes[cell / CELL_COLUMNS][cell % CELL_COLUMNS] = packed_palette(file, cell);
}

// ---- Commands.

void receive_border_tiles() {
    copy_bytes(slice(super_display.border_tiles, bit(packet[1], 0) * TRANSFER_SIZE), transfer_area());
    super_display.border_changed = true;
}

void receive_border_map() {
    std::span<const u8> map = transfer_area().first(TRANSFER_SIZE / 2),
                        colors = transfer_area().last(TRANSFER_SIZE / 2);
    if (super_display.shifted_border) std::swap(map, colors);
    copy_bytes(super_display.border_map, map);
    load_colors(FIRST_BORDER_COLOR, BORDER_COLORS, colors.data());
    super_display.border_changed = true;
}

void carry_out(int command) {
    switch (command) {
    case PALETTES_0_1: return set_palette_pair(0, 1);
    case PALETTES_2_3: return set_palette_pair(2, 3);
    case PALETTES_0_3: return set_palette_pair(0, 3);
    case PALETTES_1_2: return set_palette_pair(1, 2);
    case PAINT_BLOCKS: return paint_blocks();
    case PAINT_LINES: return paint_lines();
    case PAINT_DIVISION: return paint_division();
    case PAINT_CELLS: return paint_cells();
    case RECALL_PALETTES: recall_palettes(); return recall_attribute_file(packet[9], bit(packet[9], 7));
    case RECALL_ATTRIBUTE_FILE: return recall_attribute_file(packet[1], true);
    case SEND_PALETTES: copy_bytes(unit.palette_store, transfer_area()); break;
    case SEND_ATTRIBUTE_FILES: copy_bytes(unit.attribute_files, transfer_area()); break;
    case SEND_BORDER_TILES: return receive_border_tiles();
    case SEND_BORDER_MAP: return receive_border_map();
    case MULTIPLAYER:
        if (packet[1] <= 1) unit.two_players = packet[1];
        break;
    case MASK_SCREEN: super_display.mask = ScreenMask{packet[1]}; break;
    default:
        // The known ones that are left address the host console's sound and processor.
        if (command >= FIRST_UNKNOWN_COMMAND) logerror("\tSGB: Unknown Command!\n");
    }
}

// ---- The receiver.

void start_packet() {
    Receiver& receiver = unit.receiver;
    if (receiver.in_packet) logerror("SGB: Start condition before end of transfer ??");
    receiver.bits = 0;
    receiver.in_packet = true;
    receiver.bit_ready = false;
}

/// A zero after a packet's last byte is its stop bit.
void look_for_stop_bit() {
    Receiver& receiver = unit.receiver;
    if (receiver.bytes == PACKET_SIZE && receiver.packet_count < 0) {
        receiver.packet_count = bits(packet[0], 0, 3);
        receiver.in_packet = false;
    }
    if (receiver.bytes == PACKET_SIZE * receiver.packet_count) {
        carry_out(packet[0] >> 3);
        receiver = {};
    }
}

void receive_bit(bool value) {
    Receiver& receiver = unit.receiver;
    if (!std::exchange(receiver.bit_ready, false)) return;
    if (!value) look_for_stop_bit();
    if (receiver.bytes == std::ssize(packet)) receiver = {}; // no command is that long
    if (!receiver.in_packet) return;

    packet[receiver.bytes] = packet[receiver.bytes] >> 1 | value << 7;
    if (advance(receiver.bits, 8)) ++receiver.bytes;
}

/// Returns the low bits of P1: with no row selected, the number of the joypad whose turn it is.
u8 release_lines() {
    unit.receiver.bit_ready = unit.receiver.in_packet;
    if (!unit.two_players) return 0x0F;
    unit.player ^= 1;
    return 0x0F - unit.player;
}

} // namespace

bool video_start_sgb() {
    unit = {};
    super_display = {.border_tiles = memory_region(REGION_GFX1)};
    return video_start_gb();
}

void reset_super() {
    const std::string& title = cartridge_header().title;
    super_display.shifted_border = title == "DONKEYKONGLAND 2" || title == "DONKEYKONGLAND 3";
    super_display.mask = ScreenMask::NONE;
    super_display.cell_palettes = {};
    std::ranges::fill(super_display.border_tiles, 0);
    super_display.border_changed = true;
    unit.attribute_files = {};
}

void sgb_io_w(Offset offset, u8 data) {
    if (offset != 0) return gb_io_w(offset, data);
    switch (data & RELEASED) {
    case START_OF_PACKET:
        start_packet();
        gb_ram[P1] = joypad_buttons() | joypad_directions();
        break;
    case ONE:
        receive_bit(true);
        gb_ram[P1] = ONE | joypad_buttons();
        break;
    case ZERO:
        receive_bit(false);
        gb_ram[P1] = ZERO | joypad_directions();
        break;
    case RELEASED: gb_ram[P1] = RELEASED | release_lines(); break;
    }
}

} // namespace gameboy
