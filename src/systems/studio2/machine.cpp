// The Studio II's and the VIP's memory, keypads and DMA board.
#include "systems/studio2/machine.h"

#include <algorithm>
#include <array>

#include "chips/sound/beep.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/regions.h"
#include "input/ports.h"
#include "video/palette.h"

namespace studio2 {
namespace {

constexpr int MONITOR_BANK = 1;
constexpr u32 MONITOR = 0x8000;
static_assert(VIP_CARTRIDGE.offset + VIP_CARTRIDGE.max_size == MONITOR);
constexpr int LINES = 128, LINE_BYTES = 8, LINE_CYCLES = 14, DMA_CYCLES = LINE_BYTES;
constexpr int KEYPAD_PORT = 2, MONITOR_OFF_PORT = 4, DISPLAY_ON_PORT = 1;
constexpr int EF1_VSYNC = 0x01, EF3_KEY = 0x04, EF4_KEY = 0x08;

/// Where the display is in its frame: waiting for the first line, fetching lines, or counting the lines of the
/// border and vertical blank, whose sync flag alternates from one to the next.
enum DisplayState { FRAME_START = 1, BEFORE_LINES = 2, FETCHING = 10, BLANK_LOW = 11, BLANK_HIGH = 12 };

struct Board {
    std::array<u8, LINES * LINE_BYTES> lines{};
    int line = 0;
    bool active = false;
    int state = FRAME_START;
    int counter = 0;
    u8 keypad_latch = 0; ///< the key that OUT 2 chose
} board;

bool key_pressed(int port) { return readinputport(port) >> (board.keypad_latch & 31) & 1; }

void studio2_video_dma(int cycles) {
    switch (board.state) {
    case FRAME_START:
        board.counter = LINE_CYCLES - cycles;
        board.state = BEFORE_LINES;
        cpu_set_irq_line(0, CDP1802_IRQ, PULSE_LINE);
        board.active = true;
        return;
    case BEFORE_LINES:
        board.counter -= cycles;
        if (board.counter >= 0) return;
        board.line = 0;
        board.state = FETCHING;
        board.counter += LINE_CYCLES;
        return;
    case FETCHING:
        board.counter -= cycles;
        if (board.counter >= 0) return;
        for (int i = 0; i < LINE_BYTES; ++i) board.lines[LINE_BYTES * board.line + i] = cdp1802_dma_read();
        if (++board.line < LINES) {
            board.counter += LINE_CYCLES - DMA_CYCLES;
        } else {
            board.counter += 34;
            board.active = false;
            board.state = BLANK_LOW;
        }
        return;
    case BLANK_LOW:
    case BLANK_HIGH:
        board.counter -= cycles;
        if (board.counter >= 0) return;
        board.counter += LINE_CYCLES;
        board.active = board.state == BLANK_LOW;
        board.state = board.state == BLANK_LOW ? BLANK_HIGH : BLANK_LOW;
        if (++board.line > 255) board.state = FRAME_START;
        return;
    default: return;
    }
}

void studio2_out_n(u8 data, int port) {
    if (port == KEYPAD_PORT) board.keypad_latch = data;
}

void vip_out_n(u8 data, int port) {
    studio2_out_n(data, port);
    if (port == MONITOR_OFF_PORT) cpu_setbank(MONITOR_BANK, memory_region(REGION_CPU1), 0);
}

u8 studio2_in_n(int port) {
    if (port == DISPLAY_ON_PORT) board.state = FRAME_START;
    return 0;
}

void studio2_q(bool state) { beep_set_state(0, state); }

int vsync() { return board.active ? 0 : EF1_VSYNC; }

/// EF3 tests the latched key on the left keypad, EF4 on the right.
int studio2_ef() { return vsync() | (key_pressed(0) ? EF3_KEY : 0) | (key_pressed(1) ? EF4_KEY : 0); }

int vip_ef() { return vsync() | (key_pressed(0) ? EF3_KEY : 0); }

constexpr ReadRange8 studio2_read_map[] = {
    {0x0000, 0x07FF, HANDLER_ROM},
    {0x0800, 0x09FF, HANDLER_RAM},
};

constexpr WriteRange8 studio2_write_map[] = {
    {0x0000, 0x07FF, HANDLER_ROM},
    {0x0800, 0x09FF, HANDLER_RAM},
};

constexpr ReadRange8 vip_read_map[] = {
    {0x0000, 0x03FF, bank_handler(MONITOR_BANK)},
    {0x0400, 0x0FFF, HANDLER_RAM},
    {0x8000, 0x83FF, HANDLER_ROM},
};

/// Below 0x0400 a write reaches the RAM under the monitor.
constexpr WriteRange8 vip_write_map[] = {
    {0x0000, 0x0FFF, HANDLER_RAM},
    {0x8000, 0x83FF, HANDLER_ROM},
};

constexpr Rgb colors[] = {0x000000, 0xFFFFFF};
constexpr int PIXEL_WIDTH = 4;

} // namespace

const ReadMap studio2_readmem = studio2_read_map, vip_readmem = vip_read_map;
const WriteMap studio2_writemem = studio2_write_map, vip_writemem = vip_write_map;

constexpr Cdp1802Config studio2_config_record = {
    .dma = studio2_video_dma, .out = studio2_out_n, .in = studio2_in_n, .q = studio2_q, .ef = studio2_ef};
constexpr Cdp1802Config vip_config_record = {
    .dma = studio2_video_dma, .out = vip_out_n, .in = studio2_in_n, .q = studio2_q, .ef = vip_ef};
const Cdp1802Config studio2_config = studio2_config_record, vip_config = vip_config_record;

/// The beeper's pitch is set here rather than once, because starting the sound sets every beeper afresh. The keypad
/// latch keeps its key through a reset.
void machine_init_studio2() { beep_set_frequency(0, 300); }

void machine_init_vip() {
    machine_init_studio2();
    cpu_setbank(MONITOR_BANK, memory_region(REGION_CPU1), MONITOR);
}

void palette_init_studio2(std::span<u16>, std::span<const u8>) { palette_set_colors(0, colors); }

bool video_start_studio2() {
    board = {};
    return true;
}

/// 64 pixels a line from the most significant bit of its first byte, each four screen pixels wide, drawn four pixels
/// (sixteen screen pixels) at a time from a table of the sixteen patterns of a half byte.
void video_update_studio2(Bitmap& bitmap, const Rect&) {
    constexpr int HALF = 4 * PIXEL_WIDTH;
    const u16 pens[2] = {u16(Machine->pens[0]), u16(Machine->pens[1])};
    std::array<std::array<u16, HALF>, 16> patterns;
    for (int n = 0; n < 16; ++n)
        for (int x = 0; x < HALF; ++x) patterns[n][x] = pens[n >> (3 - x / PIXEL_WIDTH) & 1];
    for (int y = 0; y < LINES; ++y) {
        u16* pixel = bitmap.row(y);
        for (int i = 0; i < LINE_BYTES; ++i, pixel += 2 * HALF) {
            const int byte = board.lines[LINE_BYTES * y + i];
            std::ranges::copy(patterns[byte >> 4], pixel);
            std::ranges::copy(patterns[byte & 15], pixel + HALF);
        }
    }
}

/// The Studio II's cartridge replaces the upper half of its ROM, and may reach on through the RAM.

} // namespace studio2
