// The Adventure Vision's board: the firmware or the cartridge at the bottom of program memory, four banks of RAM on
// the external bus, whose reads also load the LED latches, the controller on port 1 and the strobe on port 2.
#include "base/log.h"
#include "core/cpu.h"
#include "core/memory.h"
#include "core/regions.h"
#include "cpu/i8039/i8039.h"
#include "input/ports.h"
#include "media/cartslot.h"
#include "systems/advision/advision.h"

#include <utility>

namespace advision {
namespace {

constexpr u32 CARTRIDGE = 0x0000, BIOS = 0x1000, RAM = 0x2000;
constexpr u32 BANK_BYTES = 256;
constexpr int LOW_BANK = 1;

// Port 1
constexpr u8 RAM_BANK_BITS = 0x03, CARTRIDGE_LOW = 0x04;
// Port 2
constexpr u8 VIDEO_ENABLE = 0x10;

// The controller's bits in input port 0, and those that port 1 reads
constexpr u8 BUTTON_4 = 0x01, BUTTON_3 = 0x02, BUTTON_2 = 0x04, BUTTON_1 = 0x08;

struct Board {
    u32 ram_bank = 3 * BANK_BYTES;
    int videobank = 0;  ///< the latch that RAM reads load
    u8 videoenable = 0; ///< port 2's bit 4 as last written
} board;

std::span<u8> advision_ram() { return memory_region(REGION_CPU1).subspan(RAM, 4 * BANK_BYTES); }

/// While the video is not enabled, each byte read also goes to the chosen latch.
u8 advision_MAINRAM_r(Offset offset) {
    const u8 data = advision_ram()[board.ram_bank + (offset & 0xFF)];
    if (board.videoenable == 0) advision_video.led_latch[board.videobank] = data;
    return data;
}

void advision_MAINRAM_w(Offset offset, u8 data) { advision_ram()[board.ram_bank + (offset & 0xFF)] = data; }

void advision_putp1(Offset, u8 data) {
    cpu_setbank(LOW_BANK, memory_region(REGION_CPU1), data & CARTRIDGE_LOW ? CARTRIDGE : BIOS);
    board.ram_bank = (data & RAM_BANK_BITS) * BANK_BYTES;
}

/// The joystick in bits 4-7, low when pressed; each button reads as a pair of directions that cannot be held at
/// once, and button 3 as bit 3.
u8 advision_getp1(Offset) {
    logerror("P1 READ PC=%x\n", activecpu_get_pc());
    const u8 controller = u8(readinputport(0));
    u8 result = controller | 0x0F;
    if (controller & BUTTON_3) result &= ~0x08;
    if (controller & BUTTON_1) result &= ~0x30;
    if (controller & BUTTON_2) result &= ~0x50;
    if (controller & BUTTON_4) result &= ~0x90;
    return result & 0xF8;
}

u8 advision_getp2(Offset) { return 0; }

/// Bit 4 rising while the video is off strobes the latches into the next column; bits 5-7 choose the latch.
void advision_putp2(Offset, u8 data) {
    if (board.videoenable == 0 && (data & VIDEO_ENABLE)) {
        advision_vh_update(advision_video.hpos);
        if (++advision_video.hpos == COLUMNS) {
            advision_video.hpos = 0;
            logerror("HPOS OVERFLOW\n");
        }
    }
    board.videoenable = data & VIDEO_ENABLE;
    board.videobank = data >> 5 & 7;
}

u8 advision_gett0(Offset) { return 0; }

/// Low once at the start of each revolution of the mirror.
u8 advision_gett1(Offset) { return std::exchange(advision_video.framestart, false) ? 0 : 1; }

constexpr ReadRange8 read_map[] = {
    {0x000, 0x3FF, HANDLER_BANK1},
    {0x400, 0xFFF, HANDLER_ROM},
};

constexpr WriteRange8 write_map[] = {
    {0x000, 0xFFF, HANDLER_NOP},
};

constexpr ReadRange8 port_read_map[] = {
    {0x00, 0xFF, advision_MAINRAM_r},     {I8039_P1, I8039_P1, advision_getp1}, {I8039_P2, I8039_P2, advision_getp2},
    {I8039_T0, I8039_T0, advision_gett0}, {I8039_T1, I8039_T1, advision_gett1},
};

constexpr WriteRange8 port_write_map[] = {
    {0x00, 0xFF, advision_MAINRAM_w},
    {I8039_P1, I8039_P1, advision_putp1},
    {I8039_P2, I8039_P2, advision_putp2},
};

} // namespace

const ReadMap advision_readmem = read_map, advision_readport = port_read_map;
const WriteMap advision_writemem = write_map, advision_writeport = port_write_map;

void machine_init_advision() {
    board.ram_bank = 3 * BANK_BYTES;
    board.videoenable = 0;
    cpu_setbank(LOW_BANK, memory_region(REGION_CPU1), BIOS);
    advision_video.framestart = false;
}

/// Exactly 4 KB.
bool device_load_advision_cart(ImageSlot& image, std::span<const u8> file) {
    return cartslot_load_generic(image, file, {REGION_CPU1, CARTRIDGE, CARTRIDGE_SIZE, CARTRIDGE_SIZE});
}

} // namespace advision
