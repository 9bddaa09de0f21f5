// The Adam's maps and handlers: the memory map controller, which places 32 KiB blocks in the processor's halves, the
// network port, and the ColecoVision's video, sound and controllers at their old ports.
#include "systems/adam/machine.h"

#include "base/bits.h"
#include "chips/sound/sn76496.h"
#include "chips/video/tms9928a.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/regions.h"
#include "core/timer.h"
#include "input/ports.h"
#include "media/cartslot.h"

namespace adam {

AdamState adam_state;

namespace {

constexpr u8 ROLLER_VECTOR = 0xFF; // RST 38h in mode 0
constexpr u8 NET_RESET = 0x0F;
constexpr u8 NET_EOS = 0x02; ///< in lower mode 0, the upper 8 KiB of the boot firmware give way to the other ROM
constexpr u32 BLOCK = 8_KiB;

/// The banks that read the four lower 8 KiB blocks, the one that reads the upper half, and those that write below.
constexpr int READ_LOWER = 1, READ_UPPER = 5, WRITE_LOWER = 6;

enum Lower { BOOT_ROM, LOWER_INTERNAL, LOWER_EXPANSION, OS7_AND_RAM };
enum Upper { UPPER_INTERNAL, UPPER_UNCHANGED, UPPER_EXPANSION, UPPER_CARTRIDGE };

std::span<u8> cpu_region() { return memory_region(REGION_CPU1); }

void map_lower(int block, u32 read_offset, u32 write_offset) {
    cpu_setbank(READ_LOWER + block, cpu_region(), read_offset);
    cpu_setbank(WRITE_LOWER + block, cpu_region(), write_offset);
}

void map_boot_rom() {
    const bool eos = adam_state.net_data & NET_EOS;
    for (u32 block = 0; block < 4; ++block) {
        const u32 rom = eos ? (block == 3 ? EOS_ROM : NOTHING + block * BLOCK) : WP_ROM + block * BLOCK;
        map_lower(int(block), rom, WRITE_SINK);
    }
}

void set_memory_banks() {
    for (u32 block = 0; block < 4; ++block) {
        switch (adam_state.lower_memory) {
        case BOOT_ROM: break;
        case LOWER_INTERNAL: map_lower(int(block), INTERNAL_RAM + block * BLOCK, INTERNAL_RAM + block * BLOCK); break;
        case LOWER_EXPANSION:
            map_lower(int(block), EXPANSION_RAM + block * BLOCK, EXPANSION_RAM + block * BLOCK);
            break;
        default:
            if (block == 0) {
                map_lower(0, OS7_ROM, WRITE_SINK);
            } else {
                map_lower(int(block), INTERNAL_RAM + block * BLOCK, INTERNAL_RAM + block * BLOCK);
            }
        }
    }
    if (adam_state.lower_memory == BOOT_ROM) map_boot_rom();
    switch (adam_state.upper_memory) {
    case UPPER_INTERNAL: cpu_setbank(READ_UPPER, cpu_region(), INTERNAL_RAM + 32_KiB); break;
    case UPPER_EXPANSION: cpu_setbank(READ_UPPER, cpu_region(), EXPANSION_RAM + 32_KiB); break;
    case UPPER_CARTRIDGE: cpu_setbank(READ_UPPER, cpu_region(), CARTRIDGE); break;
    default: break; // the upper half keeps what it showed
    }
}

/// Writes to the upper half: the network master watches its control blocks at the top of the internal RAM.
void common_writes_w(Offset offset, u8 data) {
    const u16 address = u16(0x8000 + offset);
    switch (adam_state.upper_memory) {
    case UPPER_INTERNAL:
        cpu_region()[INTERNAL_RAM + address] = data;
        if (address >= adam_state.pcb) master6801_behaviour(address, data);
        break;
    case UPPER_EXPANSION: cpu_region()[EXPANSION_RAM + address] = data; break;
    default: break;
    }
}

u8 adam_memory_map_controller_r(Offset) { return u8(adam_state.upper_memory << 2 | adam_state.lower_memory); }

void adam_memory_map_controller_w(Offset, u8 data) {
    adam_state.lower_memory = data & 3;
    adam_state.upper_memory = data >> 2 & 3;
    set_memory_banks();
}

u8 adamnet_r(Offset) { return adam_state.net_data; }

void adamnet_w(Offset, u8 data) {
    if (data == NET_RESET) resetPCB();
    const bool remap = adam_state.lower_memory == BOOT_ROM && ((data ^ adam_state.net_data) & NET_EOS);
    adam_state.net_data = data;
    if (remap) map_boot_rom();
}

// ---- Controllers.

void adam_paddle_toggle_off(Offset, u8) { adam_state.controllers.joystick_mode = false; }
void adam_paddle_toggle_on(Offset, u8) { adam_state.controllers.joystick_mode = true; }

/// Bit 1 of the port chooses the controller; with none plugged in, both read high.
u8 adam_paddle_r(Offset offset) {
    if ((readinputport(COLECO_EXTRA_CONTROLLERS) & CONTROLLER_CHOICE) == 0) return 0xFF;
    return coleco_controller_r(adam_state.controllers, bit(offset, 1));
}

void adam_paddle_callback(int) {
    if (coleco_rollers_sample(adam_state.controllers)) cpu_set_irq_line(0, 0, HOLD_LINE);
}

// ---- The maps. Each port group is 32 ports wide.

constexpr ReadRange8 read_map[] = {
    {0x0000, 0x1FFF, HANDLER_BANK1}, {0x2000, 0x3FFF, HANDLER_BANK2}, {0x4000, 0x5FFF, HANDLER_BANK3},
    {0x6000, 0x7FFF, HANDLER_BANK4}, {0x8000, 0xFFFF, HANDLER_BANK5},
};

constexpr WriteRange8 write_map[] = {
    {0x0000, 0x1FFF, HANDLER_BANK6}, {0x2000, 0x3FFF, HANDLER_BANK7},   {0x4000, 0x5FFF, HANDLER_BANK8},
    {0x6000, 0x7FFF, HANDLER_BANK9}, {0x8000, 0xFFFF, common_writes_w},
};

constexpr ReadRange8 port_read_map[] = {
    {0x20, 0x3F, adamnet_r},
    {0x60, 0x7F, adam_memory_map_controller_r},
    {0xA0, 0xBF, coleco_video_r},
    {0xE0, 0xFF, adam_paddle_r},
};

constexpr WriteRange8 port_write_map[] = {
    {0x20, 0x3F, adamnet_w},      {0x60, 0x7F, adam_memory_map_controller_w}, {0x80, 0x9F, adam_paddle_toggle_off},
    {0xA0, 0xBF, coleco_video_w}, {0xC0, 0xDF, adam_paddle_toggle_on},        {0xE0, 0xFF, SN76496_0_w},
};

} // namespace

const ReadMap adam_readmem = read_map, adam_readport = port_read_map;
const WriteMap adam_writemem = write_map, adam_writeport = port_write_map;

void adam_vdp_interrupt(bool state) {
    if (state && !adam_state.video_line) cpu_set_nmi_line(0, PULSE_LINE);
    adam_state.video_line = state;
}

void adam_interrupt() {
    TMS9928A_interrupt();
    exploreKeyboard();
}

void init_adam() { adam_state = {}; }

/// With a cartridge in the slot the machine starts as a ColecoVision: its firmware below, the cartridge above.
/// The controller mode and the whole video chip outlast a reset, as on the ColecoVision: resetting the chip would drop
/// its interrupt line unseen by `adam_vdp_interrupt`, and the next frame's rise would give no NMI.
void machine_init_adam() {
    const bool cartridge = image_exists(cartridge_slot());
    adam_state.lower_memory = cartridge ? OS7_AND_RAM : BOOT_ROM;
    adam_state.upper_memory = cartridge ? UPPER_CARTRIDGE : UPPER_INTERNAL;
    adam_state.net_data = 0;
    set_memory_banks();
    adam_state.pcb = PCB_ADDRESS;
    clear_keyboard_buffer();
    std::ranges::fill(cpu_region().subspan(INTERNAL_RAM, 128_KiB), 0xFF);
    cpu_irq_line_vector_w(0, 0, ROLLER_VECTOR);
    timer_pulse(0.02, 0, adam_paddle_callback);
}

bool device_load_adam_cart(ImageSlot& image, std::span<const u8> file) {
    if (!coleco_cartridge_signed(file))
        return image_refuse(image, "not a cartridge: it does not begin with AA 55 or 55 AA");
    return cartslot_load_generic(image, file, {REGION_CPU1, CARTRIDGE, 1, ADAM_CARTRIDGE_SIZE});
}

} // namespace adam
