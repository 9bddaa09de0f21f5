// The two controller sockets. A strobe latches what is plugged in, and each read shifts one bit of it out.
#include "base/bits.h"
#include "input/ports.h"
#include "systems/nes/nes.h"
#include "systems/nes/ppu.h"
#include "video/palette.h"

namespace nes {
namespace {

enum DataLine : u8 {
    OPEN_BUS = 0x40,
    ZAPPER_DARK = 0x08,
    ZAPPER_TRIGGER = 0x10,
    PADDLE_BUTTONS = 0x08,
    PADDLE_POSITION = 0x10,
};

/// What the four-player adapter sends after the two pads of each socket.
constexpr u32 ADAPTER_SIGNATURES[2] = {0x80000, 0x40000};

struct NesInputLatch {
    u32 word = 0;
    u32 reads = 0; ///< since the strobe
    int gun_x = 0, gun_y = 0;
    u8 paddle = 0;
};

std::array<NesInputLatch, 2> latches;

Controller plugged_into(int socket) { return Controller(bits(readinputport(PORT_CONTROLLERS), 4 * socket, 4)); }

void strobe(int socket) {
    NesInputLatch& latch = latches[socket];
    latch.reads = 0;
    latch.word = readinputport(PORT_PAD_1 + socket);

    switch (plugged_into(socket)) {
    case ZAPPER: {
        // A gun that is alone is the first player's, whichever socket it is in.
        const bool second_gun = socket == 1 && plugged_into(0) == ZAPPER;
        latch.gun_x = readinputport(second_gun ? PORT_GUN_2_X : PORT_GUN_1_X);
        latch.gun_y = readinputport(second_gun ? PORT_GUN_2_Y : PORT_GUN_1_Y);
        break;
    }
    case MULTI_ADAPTER: latch.word |= readinputport(PORT_PAD_3 + socket) << 8 | ADAPTER_SIGNATURES[socket]; break;
    case PADDLE: latch.paddle = ~(readinputport(PORT_PADDLE) + 0x52); break;
    default: break;
    }
}

/// The gun looks at the picture itself, not at the screen, where its own white crosshair covers the spot.
bool sees_light(const NesInputLatch& latch) {
    if (latch.gun_y >= PICTURE_HEIGHT) return false;
    const Pen pen = ppu2c03b_get_pixel(0, latch.gun_x, latch.gun_y);
    return std::ranges::count(std::array{0x20u, 0x30u, 0x33u, 0x34u}, pen, palette_get_pen) != 0;
}

u8 shift_out(int socket) {
    NesInputLatch& latch = latches[socket];
    const int position = latch.reads++ % 32;
    u8 lines = OPEN_BUS | bit(latch.word, position);

    const Controller controller = plugged_into(socket);
    if (controller == ZAPPER) {
        set_bits(lines, ZAPPER_TRIGGER, bit(latch.word, 0));
        set_bits(lines, ZAPPER_DARK, !sees_light(latch));
    } else if (controller == PADDLE) {
        set_bits(lines, PADDLE_BUTTONS, bit(latch.word, position));
        set_bits(lines, PADDLE_POSITION, bit(u32{latch.paddle} << position, 7));
    }
    return lines;
}

} // namespace

void controllers_init() { latches = {}; }

void controllers_reset() {
    for (NesInputLatch& latch : latches) latch.reads = 0;
}

u8 nes_IN0_r(Offset) { return shift_out(0); }
u8 nes_IN1_r(Offset) { return shift_out(1); }

void nes_IN0_w(Offset, u8 data) {
    if (bit(data, 0)) return;
    strobe(0);
    strobe(1);
}

} // namespace nes
