// The ColecoVision's hand controllers (the keypad decoded to a four-bit code, the joystick, the rollers), its video
// ports and its cartridges' signature.
#include "chips/io/colecovision.h"

#include "base/bits.h"
#include "chips/video/tms9928a.h"
#include "input/ports.h"

namespace {

/// What each pressed key of 0-9, # and . leaves of the code; several keys give the AND of theirs.
constexpr u8 key_masks[12] = {0x0A, 0x0D, 0x07, 0x0C, 0x02, 0x03, 0x0E, 0x05, 0x01, 0x0B, 0x06, 0x09};

// The keys are active low: eight come from the first port and four from the low nibble of the
// second. No key gives 0x0F; keys 0 and 1 together give 0x0A & 0x0D = 0x08.
u8 keypad_read(int controller) {
    const u8 keys = u8(readinputport(controller ? COLECO_KEYPAD_2 : COLECO_KEYPAD_1));
    const u8 rest = u8(readinputport(controller ? COLECO_KEYPAD_2_REST : COLECO_KEYPAD_1_REST));
    u8 code = 0x0F;
    // The driving controller takes the place of the first keypad, whose code then stays 0x0F.
    const bool driving = controller == 0 && (readinputport(COLECO_EXTRA_CONTROLLERS) & COLECO_DRIVING);
    if (!driving) {
        const u16 all = keys | (rest & 0x0F) << 8;
        for (int key = 0; key < 12; ++key) {
            if (!bit(all, key)) code &= key_masks[key];
        }
    }
    // Bits 4-6 pass through from the second port, with the second button in bit 6.
    return (rest & 0x70) | code;
}

u8 joystick_read(const ColecoControllers& controllers, int controller) {
    // Clears bits 4 and 5, which carry the roller's direction below.
    const u8 stick = u8(readinputport(controller ? COLECO_JOYSTICK_2 : COLECO_JOYSTICK_1)) & 0xCF;
    const u8 extras = u8(readinputport(COLECO_EXTRA_CONTROLLERS));
    // Any extra controller affects the first port, but only the roller affects the second.
    const bool roller_bits = controller == 0 ? (extras & COLECO_ANY_EXTRA) != 0 : (extras & COLECO_ROLLER) != 0;
    if (!roller_bits) return stick | 0x80;
    // Bits 4-5 read 3 at rest, 2 for a positive move and 0 for a negative one.
    switch (controllers.roller_direction[controller]) {
    case 0: return stick | 0x30 | 0x80;
    case 1: return stick | 0x20 | 0x80;
    default: return stick | 0x80;
    }
}

int roller_direction(ColecoControllerPort port) {
    const u8 movement = u8(readinputport(port));
    if (movement == 0) return 0;
    // Bit 3 is the sign of the four-bit movement: 0x0F is -1 and 0x03 gives 1, as the distance is
    // dropped.
    return movement & 0x08 ? -1 : 1;
}

} // namespace

u8 coleco_controller_r(const ColecoControllers& controllers, int controller) {
    return controllers.joystick_mode ? joystick_read(controllers, controller) : keypad_read(controller);
}

bool coleco_rollers_sample(ColecoControllers& controllers) {
    // The directions are kept for later joystick reads, which do not look at the rollers
    // themselves.
    controllers.roller_direction = {roller_direction(COLECO_ROLLER_X), roller_direction(COLECO_ROLLER_Y)};
    return controllers.roller_direction[0] != 0 || controllers.roller_direction[1] != 0;
}

u8 coleco_video_r(Offset offset) { return offset & 1 ? TMS9928A_register_r(0) : TMS9928A_vram_r(0); }

void coleco_video_w(Offset offset, u8 data) {
    if (offset & 1) {
        TMS9928A_register_w(0, data);
    } else {
        TMS9928A_vram_w(0, data);
    }
}

bool coleco_cartridge_signed(std::span<const u8> image) {
    // The size is tested first, so an image of 0 or 1 bytes is never indexed.
    return image.size() >= 2 && ((image[0] == 0xAA && image[1] == 0x55) || (image[0] == 0x55 && image[1] == 0xAA));
}
