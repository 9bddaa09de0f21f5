// The PlayStation's memory map, and the set-up, reset and saved state of everything around the processor but the GPU.
#include "systems/psx/machine.h"

#include "base/log.h"
#include "base/text.h"
#include "core/cpu.h"
#include "core/memory.h"
#include "core/state.h"
#include "systems/psx/gpu.h"

#include <cstdarg>

namespace psx {
namespace {

constexpr HandlerNumber SCRATCHPAD = HANDLER_BANK1, RAM_KSEG0 = HANDLER_BANK2, RAM_HIGH = HANDLER_BANK3,
                        RAM_KSEG1 = HANDLER_BANK4, BIOS = HANDLER_BANK5;

// clang-format off
constexpr ReadRange32 reads[] = {
    {0x00000000, 0x001FFFFF, HANDLER_RAM},
    {0x1F800000, 0x1F8003FF, SCRATCHPAD},
    {0x1F801040, 0x1F80104F, psx_serial_r},
    {0x1F801070, 0x1F801077, psx_irq_r},
    {0x1F801080, 0x1F8010FF, psx_dma_r},
    {0x1F801800, 0x1F801803, psx_cd_r},
    {0x1F801810, 0x1F801817, psx_gpu_r},
    {0x80000000, 0x801FFFFF, RAM_KSEG0},
    {0x80600000, 0x807FFFFF, RAM_HIGH},
    {0xA0000000, 0xA01FFFFF, RAM_KSEG1},
    {0xBFC00000, 0xBFC7FFFF, BIOS},
};

constexpr WriteRange32 writes[] = {
    {0x00000000, 0x001FFFFF, HANDLER_RAM},
    {0x1F800000, 0x1F8003FF, SCRATCHPAD},
    {0x1F801040, 0x1F80104F, psx_serial_w},
    {0x1F801070, 0x1F801077, psx_irq_w},
    {0x1F801080, 0x1F8010FF, psx_dma_w},
    {0x1F801800, 0x1F801803, psx_cd_w},
    {0x1F801810, 0x1F801817, psx_gpu_w},
    {0x80000000, 0x801FFFFF, RAM_KSEG0},
    {0x80600000, 0x807FFFFF, RAM_HIGH},
    {0xA0000000, 0xA01FFFFF, RAM_KSEG1},
    {0xBFC00000, 0xBFC7FFFF, HANDLER_ROM},
};
// clang-format on

/// What a saved state brings back but does not hold: the timers, the processor's line and the MDEC's products.
void psx_postload() {
    psx_irq_update();
    dma_postload();
    counters_postload();
    mdec_postload();
}

/// Once a run, in the order that saved states depend on.
void psx_driver_init() {
    irq_init();
    dma_init();
    counters_init();
    sio_init();
    mdec_init();
    psx_dma_install_read_handler(2, gpu_dma_read);
    psx_dma_install_write_handler(2, gpu_dma_write);
    cdrom_init();
    exe_init();
    state_save_register_func_postload(psx_postload);
}

} // namespace

constinit const ReadMap psx_read_map = reads;
constinit const WriteMap psx_write_map = writes;

void psx_machine_log(int level, const char* format, ...) {
    if (!logging() || level > 1) [[likely]]
        return;
    std::va_list arguments;
    va_start(arguments, format);
    const std::string text = vstrprintf(format, arguments);
    va_end(arguments);
    logerror("%08x: %s", activecpu_get_pc(), text.c_str());
}

void init_psx() {
    cpu_setbank(SCRATCHPAD, memory_region(REGION_USER1));
    cpu_setbank(RAM_KSEG0, memory_region(REGION_CPU1));
    cpu_setbank(RAM_HIGH, memory_region(REGION_CPU1));
    cpu_setbank(RAM_KSEG1, memory_region(REGION_CPU1));
    cpu_setbank(BIOS, memory_region(REGION_USER2));
    psx_driver_init();
}

/// The DMA's base, block and channel registers, the root counters, the serial ports and the MDEC's tables keep
/// their values.
void psx_machine_init() {
    irq_reset();
    dma_reset();
    mdec_reset();
    counters_reset();
    psx_gpu_reset();
}

} // namespace psx
