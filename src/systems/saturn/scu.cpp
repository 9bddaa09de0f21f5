// The Saturn's system control unit. It masks interrupts; the registers of its DMA, timers and DSP do nothing.
#include "base/bits.h"
#include "base/log.h"
#include "core/cpu.h"
#include "core/interrupts.h"
#include "systems/saturn/machine.h"
#include "systems/saturn/system_chips.h"

namespace saturn {
namespace {

constexpr Offset INTERRUPT_MASK = 40;
constexpr int FIRST_VECTOR = 0x40;

/// The documented table raises the sources on lines 0 to 7 and puts the level into the vector's upper byte; the SH-2
/// here takes an interrupt's level as the line it comes on, so each source is raised on the line of its level and
/// with a vector of its own; masking a source clears that line alone.
struct InterruptSource {
    const char* name;
    int level; ///< which is also the SH-2's line
};

// clang-format off
constexpr InterruptSource sources[] = {
    {"VBlank-IN", 15}, {"VBlank-OUT", 14}, {"HBlank-IN", 13}, {"Timer 0", 12},
    {"Timer 1", 11}, {"DSP", 10}, {"Sound", 9}, {"SMPC", 8},
    {"PAD", 8}, {"DMA Level 2", 6}, {"DMA Level 1", 6}, {"DMA Level 0", 5},
    {"DMA Illegal", 3}, {"Sprite END", 2}, {"Illegal", 0}, {"A-Bus", 0},
};

constexpr const char* register_names[] = {
    "DMA0 Read", "DMA0 Write", "DMA0 Count", "DMA0 Addr add", "DMA0 Enable", "DMA0 Mode", "X18", "X1C",
    "DMA1 Read", "DMA1 Write", "DMA1 Count", "DMA1 Addr add", "DMA1 Enable", "DMA1 Mode", "X38", "X3C",
    "DMA2 Read", "DMA2 Write", "DMA2 Count", "DMA2 Addr add", "DMA2 Enable", "DMA2 Mode", "X58", "X5C",
    "X60", "X64", "X68", "X6C", "X70", "X74", "X78", "X7C",
    "DSP Ctrl Port", "DSP Prog RAM", "DSP Data Addr", "DSP Data Data",
    "Timer0 Compare", "Timer1 Set", "Timer1 Mode", "X9C",
    "Int Mask", "Int Stat", "A-Bus IntAck", "XAC",
    "A-Bus Set 0", "A-Bus Set 1", "A-Bus Refresh", "XBC",
    "XC0", "SDRAM select", "SCU Version", "XCC",
};
// clang-format on

std::array<u32, std::size(register_names)> registers;

void apply_interrupt_mask() {
    for (int number = 0; const InterruptSource& source : sources) {
        if (bit(registers[INTERRUPT_MASK], number++))
            cpu_set_irq_line(MASTER_SH2, source.level, CLEAR_LINE);
        else
            logerror(" %s,", source.name);
    }
}

} // namespace

void init_scu() {
    registers = {};
    registers[INTERRUPT_MASK] = 0xFFFFFFFF;
}

u32 scu_r(Offset offset, u32) { return registers[offset]; }

void scu_w(Offset offset, u32 data, u32 mem_mask) {
    logerror("scu_w %-14s - data = %08X - PC=%08X\n", register_names[offset], data, activecpu_get_pc());
    combine_data(registers[offset], data, mem_mask);
    if (offset == INTERRUPT_MASK) apply_interrupt_mask();
}

void saturn_scu_interrupt(ScuInterrupt source) {
    if (bit(registers[INTERRUPT_MASK], source)) return;
    cpu_set_irq_line_and_vector(MASTER_SH2, sources[source].level, HOLD_LINE, FIRST_VECTOR + source);
}

} // namespace saturn
