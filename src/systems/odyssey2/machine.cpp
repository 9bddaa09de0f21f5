// The Odyssey 2's board: the cartridge's windows, the RAM and the video chip on the 8048's external bus, the keyboard
// on port 2 and the joysticks on the BUS port.
#include "base/log.h"
#include "core/memory.h"
#include "core/regions.h"
#include "core/timer.h"
#include "cpu/i8039/i8039.h"
#include "input/ports.h"
#include "media/cartslot.h"
#include "systems/odyssey2/odyssey2.h"

namespace odyssey2 {
namespace {

constexpr u32 WINDOW = 2_KiB, UPPER_HALF = 1_KiB;
constexpr int WINDOW_BANK = 1, UPPER_BANK = 2;

// Port 1
constexpr u8 BANK_BITS = 0x03, KEYBOARD_OFF = 0x04, VIDEO_OFF = 0x08, RAM_OFF = 0x10, VIDEO_READS_OFF = 0x40;
// Port 2
constexpr u8 ROW_BITS = 0x07;
constexpr int KEYBOARD_ROWS = 6, LEFT_JOYSTICK = 6, RIGHT_JOYSTICK = 7;

struct Board {
    u8 p1 = 0, p2 = 0;
    std::array<u8, 256> ram{};
    bool t1 = false;
} board;

u8 odyssey2_bus_r(Offset offset) {
    if (!(board.p1 & (VIDEO_OFF | VIDEO_READS_OFF))) return odyssey2_video_r(offset);
    if (board.p1 & RAM_OFF) return 0;
    return board.ram[offset & 0xFF];
}

/// One write may reach both the RAM and the video chip.
void odyssey2_bus_w(Offset offset, u8 data) {
    if (!(board.p1 & (RAM_OFF | VIDEO_READS_OFF))) board.ram[offset & 0xFF] = data;
    if (!(board.p1 & VIDEO_OFF)) odyssey2_video_w(offset, data);
}

u8 odyssey2_getp1(Offset) {
    logerror("%.6f p1 read %.2x\n", timer_get_time(), board.p1);
    return board.p1;
}

/// The two low bits choose the cartridge's bank, inverted.
void odyssey2_putp1(Offset, u8 data) {
    board.p1 = data;
    const std::span<u8> cartridge = memory_region(REGION_USER1);
    const u32 bank = (~data & BANK_BITS) * WINDOW;
    cpu_setbank(WINDOW_BANK, cartridge, bank);
    cpu_setbank(UPPER_BANK, cartridge, bank + UPPER_HALF);
    logerror("%.6f p1 written %.2x\n", timer_get_time(), data);
}

/// The row that the low bits choose gives its first pressed key from the top bit down: bit 4 goes low and bits
/// 5-7 carry the key's column.
u8 odyssey2_getp2(Offset) {
    u8 result = board.p2;
    if (!(board.p1 & KEYBOARD_OFF)) {
        const int row = board.p2 & ROW_BITS;
        const u8 keys = row < KEYBOARD_ROWS ? u8(readinputport(row)) : 0xFF;
        for (int b = 7; b >= 0; --b) {
            if (keys >> b & 1) continue;
            result = u8((board.p2 & 0x0F) | (7 - b) << 5);
            break;
        }
    }
    logerror("%.6f p2 read %.2x\n", timer_get_time(), result);
    return result;
}

void odyssey2_putp2(Offset, u8 data) {
    board.p2 = data;
    logerror("%.6f p2 written %.2x\n", timer_get_time(), data);
}

/// Each read gives the other level, high first.
u8 odyssey2_t1_r(Offset) {
    board.t1 = !board.t1;
    return board.t1;
}

u8 odyssey2_getbus(Offset) {
    const u8 data = u8(readinputport(board.p2 & ROW_BITS ? LEFT_JOYSTICK : RIGHT_JOYSTICK));
    logerror("%.6f bus read %.2x\n", timer_get_time(), data);
    return data;
}

void odyssey2_putbus(Offset, u8 data) { logerror("%.6f bus written %.2x\n", timer_get_time(), data); }

constexpr ReadRange8 read_map[] = {
    {0x000, 0x3FF, HANDLER_ROM},
    {0x400, 0xBFF, HANDLER_BANK1},
    {0xC00, 0xFFF, HANDLER_BANK2},
};

constexpr WriteRange8 write_map[] = {
    {0x000, 0x3FF, HANDLER_ROM},
    {0x400, 0xBFF, HANDLER_BANK1},
    {0xC00, 0xFFF, HANDLER_BANK2},
};

constexpr ReadRange8 port_read_map[] = {
    {0x00, 0xFF, odyssey2_bus_r},        {I8039_P1, I8039_P1, odyssey2_getp1},    {I8039_P2, I8039_P2, odyssey2_getp2},
    {I8039_T1, I8039_T1, odyssey2_t1_r}, {I8039_BUS, I8039_BUS, odyssey2_getbus},
};

constexpr WriteRange8 port_write_map[] = {
    {0x00, 0xFF, odyssey2_bus_w},
    {I8039_P1, I8039_P1, odyssey2_putp1},
    {I8039_P2, I8039_P2, odyssey2_putp2},
    {I8039_BUS, I8039_BUS, odyssey2_putbus},
};

} // namespace

const ReadMap odyssey2_readmem = read_map, odyssey2_readport = port_read_map;
const WriteMap odyssey2_writemem = write_map, odyssey2_writeport = port_write_map;

/// The RAM, the latches, T1 and the video chip start cleared once, and keep their state over a reset.
void init_odyssey2() {
    board = {};
    odyssey2_chip_power_on();
}

void machine_init_odyssey2() {
    odyssey2_putp1(0, 0);
    board.p2 = 0;
}

/// A power of two up to 8 KB, repeated to fill them.
bool device_load_odyssey2_cart(ImageSlot& image, std::span<const u8> file) {
    return cartslot_load_generic(image, file,
                                 {REGION_USER1, 0, 1, CARTRIDGE_SIZE, CARTRIDGE_POWER_OF_TWO | CARTRIDGE_MIRROR});
}

} // namespace odyssey2
