// The Jaguar's three memory maps over one bus, its controllers, the cartridge and the start of every run and reset.
#include "base/log.h"
#include "core/cpu.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/regions.h"
#include "core/state.h"
#include "cpu/jaguar/jaguar.h"
#include "cpu/m68000/m68000.h"
#include "input/ports.h"
#include "media/cartslot.h"
#include "systems/jaguar/jaguar.h"

#include <algorithm>

namespace jaguar {
namespace {

// Describes what the three processors find on the bus and sets up the memory behind it. The main
// processor's write map names the spans in blocks that hold RAM, cartridge and boot ROM, and the
// DSP's names the wave table; the GPU and the DSP reach the first group through banks. These spans
// must be set before init_jaguar, which offers them for saving and fills the wave table, and
// before machine_init_jaguar, which points the banks at them and prepares each reset. The blitter
// finds its memory through jaguar_memory_pointer, by way of the GPU's map.
constexpr Offset CART_START = 0x800000, BOOT_START = 0xE00000;
constexpr u32 SHARED_RAM_SIZE = 2_MiB;
constexpr u32 CLEARED_AT_RESET = 4_MiB; ///< the shared RAM and the region behind its mirror

// The banks, which all three processors share.
enum Bank {
    // The GPU's and the DSP's maps name the same RISC banks, so one cpu_setbank serves both; the
    // first two belong to the main processor's mirrors.
    MAIN_GPU_RAM_MIRROR = 3,
    MAIN_RAM_MIRROR = 4,
    RISC_RAM = 10,
    RISC_CLUT,
    RISC_GPU_RAM,
    RISC_DSP_RAM,
    RISC_RAM_MIRROR,
    RISC_CART,
    RISC_BOOT,
    RISC_GPU_RAM_MIRROR,
};

// Views of 32-bit words in the host's order, not storage of their own; bytes_of gives the same
// memory as bytes for the banks.
struct Blocks {
    std::span<u32> shared_ram, gpu_clut, gpu_ram, dsp_ram, wave_rom, cart, boot_rom;
} blocks;

struct Controllers {
    u32 joystick_data = 0xFFFFFFFF; ///< bits 16-23 select the rows of the matrix, by a 0
    u32 misc_control_data = 0;
    u8 eeprom_enable = 0;
} controllers;

// The maps' handlers carry no processor number, so these wrappers supply it; the main processor
// and the GPU thus reach the same GPU registers.
u32 jaguar_gpuctrl_r(Offset offset, u32) { return jaguargpu_ctrl_r(GPU_CPU, offset); }
void jaguar_gpuctrl_w(Offset offset, u32 data, u32 mem_mask) { jaguargpu_ctrl_w(GPU_CPU, offset, data, mem_mask); }
u32 jaguar_dspctrl_r(Offset offset, u32) { return jaguardsp_ctrl_r(DSP_CPU, offset); }
void jaguar_dspctrl_w(Offset offset, u32 data, u32 mem_mask) { jaguardsp_ctrl_w(DSP_CPU, offset, data, mem_mask); }

u32 jaguar_joystick_r(Offset, u32) {
    // Every selected row is ANDed in, so a 0 from any of them remains, and no selection gives all
    // ones. With joystick_data at 0xFFFEFFFF only bit 16 is 0, and ports 0 and 8 are read.
    u32 upper = 0xFFFF, lower = 0xFFFF;
    for (int row = 0; row < 8; ++row) {
        if (bit(controllers.joystick_data, 16 + row)) continue;
        upper &= readinputport(row);
        lower &= readinputport(8 + row);
    }
    return upper << 16 | lower;
}

void jaguar_joystick_w(Offset, u32 data, u32 mem_mask) { combine_data(controllers.joystick_data, data, mem_mask); }

/// The light guns' positions, in the frame of the screen they were made for.
u32 cojag_gun_input_r(Offset offset, u32) {
    const auto position = [](int n) {
        const u32 x = (readinputport(2 * n + 3) & 0xFF) * SCREEN_WIDTH / 256;
        const u32 y = (readinputport(2 * n + 4) & 0xFF) * SCREEN_HEIGHT / 256;
        // The sum x + 52 stays below 512, so the XOR is 511 minus it and the count runs backwards:
        // a reading of 128 gives x = 160, then 212, then 299. The same reading gives y = 120, then
        // 137.
        return (y + 17) << 16 | ((x + 52) ^ 0x1FF);
    };
    switch (offset) {
    case 0: return position(1);
    case 1: return position(0);
    case 2: return u32(readinputport(7)) << 16;
    default: return 0;
    }
}

// Level 6 supplies vector 0x40, whose entry in the 68000's table is at 0x100; other levels use
// autovectors.
int jaguar_irq_callback(int line) { return line == MAIN_LINE ? 0x40 : M68K_INT_ACK_AUTOVECTOR; }

std::span<u8> bytes_of(std::span<u32> words) { return {reinterpret_cast<u8*>(words.data()), words.size_bytes()}; }

// clang-format off
constexpr ReadRange32 main_reads[] = {
    {0x000000, 0x1FFFFF, HANDLER_RAM},
    {0x200000, 0x3FFFFF, bank_handler(MAIN_RAM_MIRROR)},
    {0x800000, 0xDFFFFF, HANDLER_ROM},
    {0xE00000, 0xE1FFFF, HANDLER_ROM},
    {0xF00000, 0xF003FF, jaguar_tom_regs32_r},
    {0xF00400, 0xF007FF, HANDLER_RAM},
    {0xF02100, 0xF021FF, jaguar_gpuctrl_r},
    {0xF02200, 0xF022FF, jaguar_blitter_r},
    {0xF03000, 0xF03FFF, HANDLER_RAM},
    {0xF0B000, 0xF0BFFF, bank_handler(MAIN_GPU_RAM_MIRROR)},
    {0xF10000, 0xF103FF, jaguar_jerry_regs32_r},
    {0xF14000, 0xF14003, jaguar_joystick_r},
    {0xF16000, 0xF1600B, cojag_gun_input_r},
    {0xF1A100, 0xF1A13F, jaguar_dspctrl_r},
    {0xF1A140, 0xF1A17F, jaguar_serial_r},
    {0xF1B000, 0xF1CFFF, HANDLER_RAM},
};

// The ROM ranges are listed among the writes too, because the pointers to the spans go with this
// map.
constexpr WriteRange32 main_writes[] = {
    {0x000000, 0x1FFFFF, HANDLER_RAM, &blocks.shared_ram},
    {0x200000, 0x3FFFFF, bank_handler(MAIN_RAM_MIRROR)},
    {0x800000, 0xDFFFFF, HANDLER_ROM, &blocks.cart},
    {0xE00000, 0xE1FFFF, HANDLER_ROM, &blocks.boot_rom},
    {0xF00000, 0xF003FF, jaguar_tom_regs32_w},
    {0xF00400, 0xF007FF, HANDLER_RAM, &blocks.gpu_clut},
    {0xF02100, 0xF021FF, jaguar_gpuctrl_w},
    {0xF02200, 0xF022FF, jaguar_blitter_w},
    {0xF03000, 0xF03FFF, HANDLER_RAM, &blocks.gpu_ram},
    {0xF0B000, 0xF0BFFF, bank_handler(MAIN_GPU_RAM_MIRROR)},
    {0xF10000, 0xF103FF, jaguar_jerry_regs32_w},
    {0xF14000, 0xF14003, jaguar_joystick_w},
    {0xF1A100, 0xF1A13F, jaguar_dspctrl_w},
    {0xF1A140, 0xF1A17F, jaguar_serial_w},
    {0xF1B000, 0xF1CFFF, HANDLER_RAM, &blocks.dsp_ram},
};

constexpr ReadRange32 gpu_reads[] = {
    {0x000000, 0x1FFFFF, bank_handler(RISC_RAM)},
    {0x200000, 0x3FFFFF, bank_handler(RISC_RAM_MIRROR)},
    {0x800000, 0xDFFFFF, bank_handler(RISC_CART)},
    {0xE00000, 0xE1FFFF, bank_handler(RISC_BOOT)},
    {0xF00000, 0xF003FF, jaguar_tom_regs32_r},
    {0xF00400, 0xF007FF, bank_handler(RISC_CLUT)},
    {0xF02100, 0xF021FF, jaguar_gpuctrl_r},
    {0xF02200, 0xF022FF, jaguar_blitter_r},
    {0xF03000, 0xF03FFF, bank_handler(RISC_GPU_RAM)},
    {0xF0B000, 0xF0BFFF, bank_handler(RISC_GPU_RAM_MIRROR)},
    {0xF10000, 0xF103FF, jaguar_jerry_regs32_r},
};

constexpr WriteRange32 gpu_writes[] = {
    {0x000000, 0x1FFFFF, bank_handler(RISC_RAM)},
    {0x200000, 0x3FFFFF, bank_handler(RISC_RAM_MIRROR)},
    {0x800000, 0xDFFFFF, HANDLER_ROM},
    {0xE00000, 0xE1FFFF, HANDLER_ROM},
    {0xF00000, 0xF003FF, jaguar_tom_regs32_w},
    {0xF00400, 0xF007FF, bank_handler(RISC_CLUT)},
    {0xF02100, 0xF021FF, jaguar_gpuctrl_w},
    {0xF02200, 0xF022FF, jaguar_blitter_w},
    {0xF03000, 0xF03FFF, bank_handler(RISC_GPU_RAM)},
    {0xF0B000, 0xF0BFFF, bank_handler(RISC_GPU_RAM_MIRROR)},
    {0xF10000, 0xF103FF, jaguar_jerry_regs32_w},
};

// The DSP sees neither Tom's registers nor the blitter, and it alone has the wave table, at the
// end.
constexpr ReadRange32 dsp_reads[] = {
    {0x000000, 0x1FFFFF, bank_handler(RISC_RAM)},
    {0x200000, 0x3FFFFF, bank_handler(RISC_RAM_MIRROR)},
    {0x800000, 0xDFFFFF, bank_handler(RISC_CART)},
    {0xE00000, 0xE1FFFF, bank_handler(RISC_BOOT)},
    {0xF10000, 0xF103FF, jaguar_jerry_regs32_r},
    {0xF1A100, 0xF1A13F, jaguar_dspctrl_r},
    {0xF1A140, 0xF1A17F, jaguar_serial_r},
    {0xF1B000, 0xF1CFFF, bank_handler(RISC_DSP_RAM)},
    {0xF1D000, 0xF1DFFF, HANDLER_ROM},
};

constexpr WriteRange32 dsp_writes[] = {
    {0x000000, 0x1FFFFF, bank_handler(RISC_RAM)},
    {0x200000, 0x3FFFFF, bank_handler(RISC_RAM_MIRROR)},
    {0x800000, 0xDFFFFF, HANDLER_ROM},
    {0xE00000, 0xE1FFFF, HANDLER_ROM},
    {0xF10000, 0xF103FF, jaguar_jerry_regs32_w},
    {0xF1A100, 0xF1A13F, jaguar_dspctrl_w},
    {0xF1A140, 0xF1A17F, jaguar_serial_w},
    {0xF1B000, 0xF1CFFF, bank_handler(RISC_DSP_RAM)},
    {0xF1D000, 0xF1DFFF, HANDLER_ROM, &blocks.wave_rom},
};
// clang-format on

} // namespace

constinit const ReadMap main_readmem = main_reads, gpu_readmem = gpu_reads, dsp_readmem = dsp_reads;
constinit const WriteMap main_writemem = main_writes, gpu_writemem = gpu_writes, dsp_writemem = dsp_writes;

BigEndian jaguar_memory_pointer(Offset address) {
    // An address of 0x1006 gives memory from 0x1004 on, so the caller has to add the 2 itself, as
    // Pointer does with its bias.
    const Offset word = address & ~Offset{3};
    const std::span<u8> memory = memory_get_read_ptr(GPU_CPU, word);
    return {memory};
}

bool device_load_jaguar_cart(ImageSlot& image, std::span<const u8> file) {
    return cartslot_load_generic(image, file, {REGION_CPU1, CART_START, 1, CART_SIZE, CARTRIDGE_32BIT});
}

/// The wave table belongs to the DSP alone.
std::span<u32> wave_table() { return blocks.wave_rom; }

void machine_init_jaguar() {
    cpu_set_irq_callback(MAIN_CPU, jaguar_irq_callback);

    // The clearing must come before the copy, since it wipes offset 0, where the vectors go. The
    // copy needs a region that reaches at least 16 bytes past BOOT_START.
    const std::span<u8> region = memory_region(REGION_CPU1);
    // One block: a range's fill would check each byte under the address sanitizer.
    std::fill_n(region.data(), std::min<std::size_t>(CLEARED_AT_RESET, region.size()), u8{0});
    // The boot ROM's first 16 bytes are the main processor's reset vectors.
    std::copy_n(region.begin() + BOOT_START, 16, region.begin());

    // A mirror's bank has the same bytes as the original, so a write through one shows in the
    // other.
    cpu_setbank(MAIN_GPU_RAM_MIRROR, bytes_of(blocks.gpu_ram));
    cpu_setbank(MAIN_RAM_MIRROR, bytes_of(blocks.shared_ram));
    cpu_setbank(RISC_RAM, bytes_of(blocks.shared_ram));
    cpu_setbank(RISC_CLUT, bytes_of(blocks.gpu_clut));
    cpu_setbank(RISC_GPU_RAM, bytes_of(blocks.gpu_ram));
    cpu_setbank(RISC_DSP_RAM, bytes_of(blocks.dsp_ram));
    cpu_setbank(RISC_RAM_MIRROR, bytes_of(blocks.shared_ram));
    cpu_setbank(RISC_CART, bytes_of(blocks.cart));
    cpu_setbank(RISC_BOOT, bytes_of(blocks.boot_rom));
    cpu_setbank(RISC_GPU_RAM_MIRROR, bytes_of(blocks.gpu_ram));

    jaguar_gpu_resume();
    jaguar_dsp_resume();
    // Both stand still until the main processor starts them.
    jaguargpu_ctrl_w(GPU_CPU, JAGUAR_CONTROL_CTRL, 0, 0);
    // In these masks a 0 bit marks a written bit, so the final 0 covers the whole long.
    jaguardsp_ctrl_w(DSP_CPU, JAGUAR_CONTROL_CTRL, 0, 0);
    // cojag_sound_init clears Jerry's state, timer included, so it must have run before this
    // allocates the timer that a write to SMODE adjusts.
    cojag_sound_reset();
    controllers.joystick_data = 0xFFFFFFFF;
}

void init_jaguar() {
    controllers = {};
    StateSection("jaguar")
        .add("ram", blocks.shared_ram.first(std::min<std::size_t>(blocks.shared_ram.size(), SHARED_RAM_SIZE / 4)))
        .add("cart", blocks.cart)
        .add("gpu_clut", blocks.gpu_clut)
        .add("gpu_ram", blocks.gpu_ram)
        .add("dspram", blocks.dsp_ram)
        .add("joystick_data", controllers.joystick_data)
        .add("misc_control_data", controllers.misc_control_data)
        .add("eeprom_enable", controllers.eeprom_enable);
    // The wave table is left out of the saved state above and built here; with fewer than 1024
    // words in its block it stays as it was.
    cojag_sound_init();
}

} // namespace jaguar
