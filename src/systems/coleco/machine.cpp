// The ColecoVision's maps and handlers: 1 KiB of RAM mirrored through 8 KiB, the video and sound chips behind
// decoded port groups, and the controllers read in keypad or joystick mode.
#include "systems/coleco/machine.h"

#include "base/bits.h"
#include "chips/io/colecovision.h"
#include "chips/sound/sn76496.h"
#include "chips/video/tms9928a.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/regions.h"
#include "core/timer.h"
#include "media/cartslot.h"

#include <array>

namespace coleco {
namespace {

constexpr Offset RAM_START = 0x6000, RAM_SIZE = 0x400, RAM_WINDOW = 0x2000;
constexpr int RAM_BANK = 1;
constexpr HandlerNumber RAM = bank_handler(RAM_BANK);
constexpr u8 ROLLER_VECTOR = 0xFF; // RST 38h in mode 0
constexpr u32 CARTRIDGE_START = 0x8000;

struct Controllers {
    ColecoControllers hand;
    bool video_line = false;
} controllers;

// ---- Controllers.

void coleco_paddle_toggle_off(Offset, u8) { controllers.hand.joystick_mode = false; }
void coleco_paddle_toggle_on(Offset, u8) { controllers.hand.joystick_mode = true; }

/// Bit 1 of the port chooses the controller.
u8 coleco_paddle_r(Offset offset) { return coleco_controller_r(controllers.hand, bit(offset, 1)); }

/// Every 20 ms: a moved roller interrupts the processor, whichever extra controller is chosen.
void paddle_callback(int) {
    if (coleco_rollers_sample(controllers.hand)) cpu_set_irq_line(0, 0, HOLD_LINE);
}

// ---- The maps. Each port group is 32 ports wide.

/// For reading and for writing alike: the BIOS, nothing, the RAM and its mirrors, each a row of the one bank so that
/// the processor reaches them as plain memory, and the cartridge.
template <typename Range> constexpr auto memory_map() {
    constexpr int MIRRORS = RAM_WINDOW / RAM_SIZE;
    std::array<Range, MIRRORS + 3> rows{};
    rows[0] = {0x0000, 0x1FFF, HANDLER_ROM};
    rows[1] = {0x2000, RAM_START - 1, HANDLER_NOP};
    for (int mirror = 0; mirror < MIRRORS; ++mirror) {
        const Offset start = RAM_START + mirror * RAM_SIZE;
        rows[2 + mirror] = {start, start + RAM_SIZE - 1, RAM};
    }
    rows[MIRRORS + 2] = {RAM_START + RAM_WINDOW, 0xFFFF, HANDLER_ROM};
    return rows;
}

constexpr auto read_map = memory_map<ReadRange8>();
constexpr auto write_map = memory_map<WriteRange8>();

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

/// The controller mode and the roller directions outlast a reset, and so does the whole video chip: it is set up once
/// a run, when the video starts. Resetting it here would drop its interrupt line without a word to
/// `coleco_vdp_interrupt`, whose last state also outlasts the reset, and the next frame's rise would give no NMI.
void machine_init_coleco() {
    cpu_irq_line_vector_w(0, 0, ROLLER_VECTOR);
    const std::span<u8> window = memory_region(REGION_CPU1).subspan(RAM_START, RAM_WINDOW);
    std::ranges::fill(window, 0xFF);
    cpu_setbank(RAM_BANK, window.first(RAM_SIZE));
    timer_pulse(0.02, 0, paddle_callback);
}

bool device_load_coleco_cart(ImageSlot& image, std::span<const u8> file) {
    if (!coleco_cartridge_signed(file))
        return image_refuse(image, "not a cartridge: it does not begin with AA 55 or 55 AA");
    return cartslot_load_generic(image, file, {REGION_CPU1, CARTRIDGE_START, 1, 32_KiB});
}

} // namespace coleco
