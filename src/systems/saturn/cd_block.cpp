// The Saturn's CD block, which has no drive and answers two commands. Each register is the upper half of its long.
#include "base/log.h"
#include "core/cpu.h"
#include "systems/saturn/machine.h"
#include "systems/saturn/system_chips.h"

namespace saturn {
namespace {

// Numbers of 32-bit longs, so CR1 is at byte 0x18. The registers called X are named after their
// byte offsets.
enum Register { HIRQ = 2, HIRQ_MASK, CR1 = 6, CR2, CR3, CR4, REGISTER_COUNT };
constexpr const char* register_names[REGISTER_COUNT] = {"X0",  "X4",  "HIRQ", "HIRQ Mask", "X10",
                                                        "X14", "CR1", "CR2",  "CR3",       "CR4"};

enum Command { GET_STATUS, GET_HARDWARE_INFO };

struct CdBlock {
    std::array<u32, REGISTER_COUNT> registers{};
    bool periodic = false; ///< every second status is marked as one that was not asked for
} cd;

// The answer replaces the command in the same four registers, so a command must be decoded before
// this is called.
void respond(u32 first, u32 second, u32 third, u32 fourth) {
    cd.registers[CR1] = first << 16;
    cd.registers[CR2] = second << 16;
    cd.registers[CR3] = third << 16;
    cd.registers[CR4] = fourth << 16;
}

// The command is the top byte of CR1. An unknown one leaves the registers as software wrote them.
// So does a second write to CR4 after an answer, since the answer's top byte, 0x07, is no command.
void run_command() {
    switch (cd.registers[CR1] >> 24) {
    case GET_STATUS: respond(0x07FF, 0xFFFF, 0xFFFF, 0xFFFF); return logerror("cd - Get Status (0x00)\n");
    case GET_HARDWARE_INFO: respond(0x0700, 0, 0, 0); return logerror("cd - Get Hardware Info\n");
    }
}

} // namespace

void init_cd_block() {
    cd = {};
    cd.registers[HIRQ] = 0x0001;
    cd.registers[HIRQ_MASK] = 0x0BE1;
    respond(0x0043, 0x4442, 0x4C4F, 0x434B); // "CDBLOCK"
}

u32 cd_r(Offset offset, u32 mem_mask) {
    constexpr u32 PERIODIC = 0x1000'0000;
    // The mapped range is far longer than the ten registers, so this check also guards the table
    // of names.
    if (offset >= REGISTER_COUNT) {
        logerror("cd_r offset=%08X mem_mask=%08X - PC=%08X\n", 4 * offset, mem_mask, activecpu_get_pc());
        return NO_DEVICE;
    }
    const u32 value = cd.registers[offset];
    logerror("cd_r %s - data = %04X - PC=%08X\n", register_names[offset], value >> 16, activecpu_get_pc());
    if (offset != CR1) return value;
    // The first read of CR1 after init_cd_block gives the plain value and the second adds the
    // flag: 0x07FF, then 0x17FF. The flag is never stored, and the log shows the value without it.
    cd.periodic = !cd.periodic;
    return cd.periodic ? value : value | PERIODIC;
}

void cd_w(Offset offset, u32 data, u32 mem_mask) {
    constexpr u32 COMMAND_READY = 0x0001'0000;
    if (offset >= REGISTER_COUNT)
        return logerror("cd_w offset=%08X data=%08X mem_mask=%08X - PC=%08X\n", 4 * offset, data, mem_mask,
                        activecpu_get_pc());
    logerror("cd_w %s - data = %04X - PC=%08X\n", register_names[offset], data >> 16, activecpu_get_pc());
    // Whatever the data, a write to HIRQ clears the bits it reaches. The next line sets the lowest
    // flag again, so software that waits for the block to accept a command does not wait for ever.
    combine_data(cd.registers[offset], offset == HIRQ ? 0 : data, mem_mask);
    if (offset == HIRQ) cd.registers[HIRQ] |= COMMAND_READY;
    // Writing CR4 starts the command, so software has to fill CR1 to CR3 first.
    if (offset == CR4) run_command();
}

} // namespace saturn
