// The ColecoVision's maps and handlers: 1 KiB of RAM mirrored through 8 KiB, the video and sound chips behind
// decoded port groups, and the controllers read in keypad or joystick mode.
#include "systems/coleco/machine.h"

#include "base/bits.h"
#include "chips/sound/sn76496.h"
#include "chips/video/tms9928a.h"
#include "core/interrupts.h"
#include "core/regions.h"
#include "core/timer.h"
#include "input/ports.h"
#include "media/cartslot.h"

namespace coleco {
namespace {

constexpr Offset RAM_START = 0x6000, RAM_MASK = 0x3FF, RAM_WINDOW = 0x2000;
constexpr u8 ROLLER_VECTOR = 0xFF; // RST 38h in mode 0
constexpr u32 CARTRIDGE_START = 0x8000;

enum ExtraController : u8 { DRIVING = 0x01, ROLLER = 0x02, SUPER_ACTION = 0x04, ANY_EXTRA = 0x07 };

struct Controllers {
    bool joystick_mode = false;
    std::array<int, 2> roller_direction{}; ///< -1, 0 or +1
    bool video_line = false;
} controllers;

// ---- Memory.

u8 coleco_mem_r(Offset offset) { return memory_region(REGION_CPU1)[RAM_START + (offset & RAM_MASK)]; }
void coleco_mem_w(Offset offset, u8 data) { memory_region(REGION_CPU1)[RAM_START + (offset & RAM_MASK)] = data; }

// ---- Video.

u8 coleco_video_r(Offset offset) { return offset & 1 ? TMS9928A_register_r(0) : TMS9928A_vram_r(0); }

void coleco_video_w(Offset offset, u8 data) {
    if (offset & 1) {
        TMS9928A_register_w(0, data);
    } else {
        TMS9928A_vram_w(0, data);
    }
}

// ---- Controllers.

void coleco_paddle_toggle_off(Offset, u8) { controllers.joystick_mode = false; }
void coleco_paddle_toggle_on(Offset, u8) { controllers.joystick_mode = true; }

/// What each pressed key of 0-9, # and . leaves of the code; several keys give the AND of theirs.
constexpr u8 key_masks[12] = {0x0A, 0x0D, 0x07, 0x0C, 0x02, 0x03, 0x0E, 0x05, 0x01, 0x0B, 0x06, 0x09};

u8 keypad_read(int controller) {
    const u8 keys = u8(readinputport(controller ? KEYPAD_2 : KEYPAD_1));
    const u8 rest = u8(readinputport(controller ? KEYPAD_2_REST : KEYPAD_1_REST));
    u8 code = 0x0F;
    const bool driving = controller == 0 && (readinputport(EXTRA_CONTROLLERS) & DRIVING);
    if (!driving) {
        const u16 all = keys | (rest & 0x0F) << 8;
        for (int key = 0; key < 12; ++key) {
            if (!bit(all, key)) code &= key_masks[key];
        }
    }
    return (rest & 0x70) | code;
}

u8 joystick_read(int controller) {
    const u8 stick = u8(readinputport(controller ? JOYSTICK_2 : JOYSTICK_1)) & 0xCF;
    const u8 extras = u8(readinputport(EXTRA_CONTROLLERS));
    const bool roller_bits = controller == 0 ? (extras & ANY_EXTRA) != 0 : (extras & ROLLER) != 0;
    if (!roller_bits) return stick | 0x80;
    switch (controllers.roller_direction[controller]) {
    case 0: return stick | 0x30 | 0x80;
    case 1: return stick | 0x20 | 0x80;
    default: return stick | 0x80;
    }
}

/// Bit 1 of the port chooses the controller.
u8 coleco_paddle_r(Offset offset) {
    const int controller = bit(offset, 1);
    return controllers.joystick_mode ? joystick_read(controller) : keypad_read(controller);
}

int roller_direction(InputPort port) {
    const u8 movement = u8(readinputport(port));
    if (movement == 0) return 0;
    return movement & 0x08 ? -1 : 1;
}

/// Every 20 ms: a moved roller interrupts the processor, whichever extra controller is chosen.
void paddle_callback(int) {
    controllers.roller_direction = {roller_direction(ROLLER_X), roller_direction(ROLLER_Y)};
    if (controllers.roller_direction[0] != 0 || controllers.roller_direction[1] != 0) cpu_set_irq_line(0, 0, HOLD_LINE);
}

// ---- The maps. Each port group is 32 ports wide.

constexpr ReadRange8 read_map[] = {
    {0x0000, 0x1FFF, HANDLER_ROM},
    {0x2000, 0x5FFF, HANDLER_NOP},
    {0x6000, 0x7FFF, coleco_mem_r},
    {0x8000, 0xFFFF, HANDLER_ROM},
};

constexpr WriteRange8 write_map[] = {
    {0x0000, 0x1FFF, HANDLER_ROM},
    {0x2000, 0x5FFF, HANDLER_NOP},
    {0x6000, 0x7FFF, coleco_mem_w},
    {0x8000, 0xFFFF, HANDLER_ROM},
};

constexpr ReadRange8 port_read_map[] = {
    {0xA0, 0xBF, coleco_video_r},
    {0xE0, 0xFF, coleco_paddle_r},
};

constexpr WriteRange8 port_write_map[] = {
    {0x80, 0x9F, coleco_paddle_toggle_off},
    {0xA0, 0xBF, coleco_video_w},
    {0xC0, 0xDF, coleco_paddle_toggle_on},
    {0xE0, 0xFF, SN76496_0_w},
};

} // namespace

const ReadMap coleco_readmem = read_map, coleco_readport = port_read_map;
const WriteMap coleco_writemem = write_map, coleco_writeport = port_write_map;

void coleco_vdp_interrupt(bool state) {
    if (state && !controllers.video_line) cpu_set_nmi_line(0, PULSE_LINE);
    controllers.video_line = state;
}

void coleco_interrupt() { TMS9928A_interrupt(); }

void init_coleco() { controllers = {}; }

/// The controller mode and the roller directions outlast a reset, and so do the video chip's registers.
void machine_init_coleco() {
    cpu_irq_line_vector_w(0, 0, ROLLER_VECTOR);
    std::ranges::fill(memory_region(REGION_CPU1).subspan(RAM_START, RAM_WINDOW), 0xFF);
    timer_pulse(0.02, 0, paddle_callback);
}

bool coleco_cart_verify(std::span<const u8> image) {
    return image.size() >= 2 && ((image[0] == 0xAA && image[1] == 0x55) || (image[0] == 0x55 && image[1] == 0xAA));
}

bool device_load_coleco_cart(ImageSlot& image, std::span<const u8> file) {
    if (!coleco_cart_verify(file)) return image_refuse(image, "not a cartridge: it does not begin with AA 55 or 55 AA");
    return cartslot_load_generic(image, file, {REGION_CPU1, CARTRIDGE_START, 1, 32_KiB});
}

} // namespace coleco
