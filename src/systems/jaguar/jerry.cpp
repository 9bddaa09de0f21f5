// Jerry: its registers and the interrupt latch that interrupts the GPU, the serial interface whose two words feed the
// DACs and whose clock interrupts the DSP, and the wave table that the DSP reads.
#include "base/log.h"
#include "chips/sound/dac.h"
#include "core/cpu.h"
#include "core/interrupts.h"
#include "core/random.h"
#include "core/scheduler.h"
#include "core/timer.h"
#include "systems/jaguar/jaguar.h"

#include <cmath>

namespace jaguar {
namespace {

constexpr int REGISTERS = 27;
constexpr int INTERRUPT_CONTROL = 0x20, QUIET_READ = 0x24, QUIET_WRITE = 0x32; // byte offsets
constexpr int RISC_LINE = 1;
enum SerialRegister { RIGHT = 2, LEFT = 3, SCLK = 4, SMODE = 5 };
constexpr u32 RUNNING_MODE = 0x15;

struct Jerry {
    std::array<u16, REGISTERS> registers{};
    u8 gpu_irq_state = 0;
    u16 serial_divider = 0;
    Timer serial_timer;
} jerry;

void jaguar_update_gpu_irq() {
    if (jerry.gpu_irq_state & jerry.registers[INTERRUPT_CONTROL / 2] & 0x1F) {
        cpu_set_irq_line(GPU_CPU, RISC_LINE, ASSERT_LINE);
        jaguar_gpu_resume();
    } else {
        cpu_set_irq_line(GPU_CPU, RISC_LINE, CLEAR_LINE);
    }
}

u16 jaguar_jerry_regs_r(Offset offset) {
    const int byte_offset = 2 * int(offset);
    if (byte_offset != INTERRUPT_CONTROL && byte_offset != QUIET_READ)
        logerror("%08X:jerry read register @ F10%03X\n", activecpu_get_previouspc(), byte_offset);
    if (offset >= REGISTERS) return 0;
    return byte_offset == INTERRUPT_CONTROL ? jerry.gpu_irq_state : jerry.registers[offset];
}

void jaguar_jerry_regs_w(Offset offset, u16 data, u16 mem_mask) {
    const int byte_offset = 2 * int(offset);
    if (offset < REGISTERS) combine_data(jerry.registers[offset], data, mem_mask);
    if (byte_offset == INTERRUPT_CONTROL) {
        jerry.gpu_irq_state &= ~(jerry.registers[offset] >> 8);
        jaguar_update_gpu_irq();
    }
    if (byte_offset != INTERRUPT_CONTROL && byte_offset != QUIET_READ && byte_offset != QUIET_WRITE)
        logerror("%08X:jerry write register @ F10%03X = %04X\n", activecpu_get_previouspc(), byte_offset, data);
}

/// The DSP's program acknowledges each of these through its flags and then writes the next samples.
void jaguar_serial_callback(int) {
    cpu_set_irq_line(DSP_CPU, RISC_LINE, ASSERT_LINE);
    jaguar_dsp_resume();
}

} // namespace

/// Only the halves that the access covers are read, so that the log names just the registers a program read.
u32 jaguar_jerry_regs32_r(Offset offset, u32 mem_mask) {
    const u32 upper = (mem_mask >> 16) != 0xFFFF ? jaguar_jerry_regs_r(2 * offset) : 0;
    return upper << 16 | ((mem_mask & 0xFFFF) != 0xFFFF ? jaguar_jerry_regs_r(2 * offset + 1) : 0);
}

void jaguar_jerry_regs32_w(Offset offset, u32 data, u32 mem_mask) {
    if ((mem_mask & 0xFFFF0000) == 0) jaguar_jerry_regs_w(2 * offset, u16(data >> 16), u16(mem_mask >> 16));
    if ((mem_mask & 0x0000FFFF) == 0) jaguar_jerry_regs_w(2 * offset + 1, u16(data), u16(mem_mask));
}

u32 jaguar_serial_r(Offset offset, u32) {
    logerror("%08X:jaguar_serial_r(%X)\n", activecpu_get_previouspc(), offset);
    return 0;
}

void jaguar_serial_w(Offset offset, u32 data, u32) {
    switch (offset) {
    case RIGHT: DAC_signed_data_16_w(1, u16(data) ^ 0x8000); break;
    case LEFT: DAC_signed_data_16_w(0, u16(data) ^ 0x8000); break;
    case SCLK: jerry.serial_divider = u16(data); break;
    case SMODE:
        if ((data & 0x3F) == RUNNING_MODE) {
            const int rate = RISC_CLOCK / (64 * (jerry.serial_divider + 1));
            timer_adjust(jerry.serial_timer, time_in_hz(rate), 0, time_in_hz(rate));
        } else {
            logerror("Unexpected write to SMODE = %X\n", data);
        }
        break;
    default: logerror("%08X:jaguar_serial_w(%X,%X)\n", activecpu_get_previouspc(), offset, data);
    }
}

void jaguar_external_int(bool state) {
    if (state)
        jerry.gpu_irq_state |= 1;
    else
        jerry.gpu_irq_state &= ~1;
    jaguar_update_gpu_irq();
}

// Nothing in this machine suspends the two processors for this reason, so only the resumes are here.
void jaguar_gpu_resume() { cpunum_resume(GPU_CPU, SUSPEND_REASON_SPIN); }
void jaguar_dsp_resume() { cpunum_resume(DSP_CPU, SUSPEND_REASON_SPIN); }

/// A triangle, four periods of a sine, a noisy triangle, a click and noise, 128 entries each.
void cojag_sound_init() {
    jerry = {};
    const std::span<u32> table = wave_table();
    if (table.size() < 1024) return;
    for (int n = 0; n < 128; ++n) {
        const s32 triangle = ((n <= 64 ? n : 128 - n) * 32767) >> 6;
        table[n] = u32(triangle);
        const s32 sine = s32(std::sin(n * 0.0490873859375) * 32767.0);
        for (int copy = 1; copy <= 4; ++copy) table[128 * copy + n] = u32(sine);
        table[640 + n] = u32(s32(kalp_rand() % 32768) * triangle >> 15);
        table[768 + n] = n == 64 ? 32767 : 0;
        table[896 + n] = kalp_rand() % 32768;
    }
}

void cojag_sound_reset() { jerry.serial_timer = timer_alloc(jaguar_serial_callback); }

} // namespace jaguar
