// The Saturn's system manager: byte registers at odd addresses, and commands that are done as soon as they are given.
#include "base/bits.h"
#include "base/log.h"
#include "core/cpu.h"
#include "core/scheduler.h"
#include "systems/saturn/machine.h"
#include "systems/saturn/system_chips.h"

namespace saturn {
namespace {

// clang-format off
enum Register : Offset {
    // Byte addresses within the block of 128. Neighbouring registers lie two apart, so OREG31 is
    // 0x21 + 2 * 31 = 0x5F.
    IREG0 = 0x01, IREG7 = 0x0F, COMMREG = 0x1F, OREG0 = 0x21, OREG31 = 0x5F, SR = 0x61, SF = 0x63,
    PDR1 = 0x75, PDR2 = 0x77, DDR1 = 0x79, DDR2 = 0x7B, IOSEL = 0x7D, EXEL = 0x7F,
};

enum Command : u8 {
    MASTER_ON = 0x00, SLAVE_ON = 0x02, SLAVE_OFF = 0x03, SOUND_ON = 0x06, SOUND_OFF = 0x07,
    RESET_SYSTEM = 0x0D, INTERRUPT_BACK = 0x10, RESET_ENABLE = 0x19, RESET_DISABLE = 0x1A,
};
// clang-format on

struct Smpc {
    std::array<u8, 128> registers{};
    // Changed by RESET_ENABLE and RESET_DISABLE, and seen by the program only as bit 6 of the
    // first status byte.
    bool reset_disabled = true;
} smpc;

/// A clock that stands still, and the Japanese area code.
void report_status() {
    // 0xC0 while resets are disabled, as at the start, and 0x80 once they are enabled.
    const u8 flags = 0x80 | smpc.reset_disabled << 6;
    // Ten values are given and the other six are zero, so a report overwrites OREG0 to OREG15 in
    // full.
    const std::array<u8, 16> status = {flags, 0x20, 0x01, 0x01, 0x11, 0x11, 0x11, 0x11, 0x00, 0x01};
    for (std::size_t i = 0; i < status.size(); ++i) smpc.registers[OREG0 + 2 * i] = status[i];
    smpc.registers[SR] = 0x40;
}

// A command without a case still ends like the others: its number is echoed in OREG31 and SF is
// cleared.
void run_command(u8 command) {
    switch (command) {
    case MASTER_ON: std::puts("smpc - Master SH-2 ON (0x0)"); break;
    case SLAVE_ON: std::puts("smpc - Slave SH-2 ON (0x2)"); break;
    case SLAVE_OFF: std::puts("smpc - Slave SH-2 OFF (0x3)"); break;
    case SOUND_ON:
        std::puts("smpc - Sound ON (0x6)");
        // The halt is held across the reset pulse and lifted last, so the processor starts running
        // only after it has been reset.
        cpunum_set_halt_line(SOUND_CPU, ASSERT_LINE);
        cpunum_set_reset_line(SOUND_CPU, PULSE_LINE);
        cpunum_set_halt_line(SOUND_CPU, CLEAR_LINE);
        break;
    case SOUND_OFF:
        std::puts("smpc - Sound OFF (0x7)");
        cpunum_set_halt_line(SOUND_CPU, ASSERT_LINE);
        break;
    case RESET_SYSTEM:
        logerror("smpc - Reset System (0xD)\n");
        // The sound processor stays halted after a system reset until SOUND_ON releases it.
        cpunum_set_halt_line(SOUND_CPU, ASSERT_LINE);
        cpunum_set_reset_line(MASTER_SH2, PULSE_LINE);
        cpunum_set_reset_line(SLAVE_SH2, PULSE_LINE);
        break;
    case INTERRUPT_BACK:
        report_status();
        logerror("smpc - Int Back (0x10)\n");
        break;
    case RESET_ENABLE:
        smpc.reset_disabled = false;
        logerror("smpc - Reset Enable (0x19)\n");
        break;
    case RESET_DISABLE:
        smpc.reset_disabled = true;
        logerror("smpc - Reset Disable (0x1A)\n");
        break;
    }
    smpc.registers[OREG31] = command;
    // Cleared last, when the command's results are already in the output registers.
    smpc.registers[SF] = 0;
}

const char* register_name(Offset address) {
    switch (address) {
    case SR: return "SR";
    case SF: return "SF";
    case PDR1: return "PDR1";
    case PDR2: return "PDR2";
    case DDR1: return "DDR1";
    case DDR2: return "DDR2";
    case IOSEL: return "IOSEL";
    case EXEL: return "EXEL";
    default: return nullptr;
    }
}

void log_access(bool writing, Offset address, u8 value) {
    // Called for each byte touched, so the program counter and the names are looked up only when
    // there is a log to write.
    if (!logging()) return;
    const char *handler = writing ? "smpc_w" : "smpc_r", *arrow = writing ? "<-" : "->";
    const u32 pc = activecpu_get_pc();
    if (address >= IREG0 && address <= IREG7)
        logerror("%s IREG%01d %s %02X - PC=%08X\n", handler, (address - IREG0) / 2, arrow, value, pc);
    else if (address >= OREG0 && address <= OREG31)
        logerror("%s OREG%01d %s %02X - PC=%08X\n", handler, (address - OREG0) / 2, arrow, value, pc);
    else if (address == COMMREG)
        logerror("%s COMMREG - command = %02X - PC=%08X\n", handler, value, pc);
    else if (const char* name = register_name(address))
        logerror("%s %-7s - data = %02X - PC=%08X\n", handler, name, value, pc);
    else
        logerror("%s offset=%08X data=%02X - %s=%08X\n", handler, address, value, writing ? "Pc" : "PC", pc);
}

// Big-endian: the lowest address of a long is its top byte. For COMMREG, 0x1F % 4 is 3, the shift
// is 0 and the bottom byte is taken.
u8 lane_of(u32 value, Offset address) { return value >> (24 - 8 * (address % 4)); }

} // namespace

void init_smpc() {
    smpc = {};
    // SF reads 1 until a command, or the program's own write, changes it.
    smpc.registers[SF] = 1;
}

// The offset counts longs and must be below 32. A mask byte of 0 marks a byte that is accessed;
// the mask decides only what is logged, and the whole long is returned.
u32 smpc_r(Offset offset, u32 mem_mask) {
    for (Offset address = 4 * offset; address < 4 * (offset + 1); ++address)
        if (lane_of(mem_mask, address) == 0) log_access(false, address, smpc.registers[address]);
    return load_be<u32>(&smpc.registers[4 * offset]);
}

void smpc_w(Offset offset, u32 data, u32 mem_mask) {
    for (Offset address = 4 * offset; address < 4 * (offset + 1); ++address) {
        if (lane_of(mem_mask, address) != 0) continue;
        // Stored before the command runs, and kept in a local for the log line, which follows the
        // command's own message.
        const u8 value = smpc.registers[address] = lane_of(data, address);
        if (address == COMMREG) run_command(value);
        log_access(true, address, value);
    }
}

} // namespace saturn
