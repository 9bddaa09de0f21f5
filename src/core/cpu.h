// The CPUs of the running machine: which one is active, and their registers, memory and texts.
// The constants of a CPU or a type are members of its `CpuCoreInterface`.
#pragma once

#include "core/cpu_type.h"

#include <span>
#include <string>

struct CpuCoreInterface;

inline int activecpu = -1;    ///< whose context is loaded
inline int executingcpu = -1; ///< which is inside its core's `execute`
inline int totalcpu = 0;

inline int get_active_cpu() { return activecpu; }
inline int get_executing_cpu() { return executingcpu; }
inline int get_cpu_count() { return totalcpu; }

/// Makes a CPU the active one, or none with -1, until the matching pop.
void cpuintrf_push_context(int cpu);
void cpuintrf_pop_context();

/// The same for the length of a scope.
struct CpuScope {
    explicit CpuScope(int cpu) { cpuintrf_push_context(cpu); }
    ~CpuScope() { cpuintrf_pop_context(); }
    CpuScope(const CpuScope&) = delete;
    CpuScope& operator=(const CpuScope&) = delete;
};

// Without an active CPU, or with a number the machine lacks, the calls below log a line and answer 0 or nothing.

const CpuCoreInterface& activecpu_interface();
const CpuCoreInterface& cpunum_interface(int cpu);

u32 activecpu_get_reg(int code);
void activecpu_set_reg(int code, u32 value);
u32 cpunum_get_reg(int cpu, int code);
void cpunum_set_reg(int cpu, int code, u32 value);
inline u32 activecpu_get_pc() { return activecpu_get_reg(REG_PC); }
inline u32 activecpu_get_previouspc() { return activecpu_get_reg(REG_PREVIOUSPC); }
Offset activecpu_get_pc_byte();
Offset cpunum_get_pc_byte(int cpu);

int activecpu_get_icount();
void activecpu_adjust_icount(int delta);

/// Drives the core's own input at once. Machines use `cpu_set_irq_line`, which waits for the end of the slice.
void activecpu_set_irq_line(int line, bool asserted);

/// Builds the opcode window anew around the program counter.
void activecpu_reset_banking();
/// Builds the CPU's opcode window anew around a byte address.
void activecpu_set_op_base(Offset address);
void cpunum_set_op_base(int cpu, Offset address);

/// A core's replaceable cycle tables (only the Z80 and the Z180 have them); empty where a core has none.
std::span<const u8> activecpu_get_cycle_table(int which);
void activecpu_set_cycle_tbl(int which, std::span<const u8> table);
std::span<const u8> cpunum_get_cycle_table(int cpu, int which);
void cpunum_set_cycle_tbl(int cpu, int which, std::span<const u8> table);

/// The CPU's saved registers, or nothing while they are live in its core.
std::span<const u8> cpunum_get_context_ptr(int cpu);

u8 cpunum_read_byte(int cpu, Offset address);
void cpunum_write_byte(int cpu, Offset address, u8 data);

int cpunum_address_bits(int cpu);
Offset cpunum_address_mask(int cpu);
int cpunum_databus_width(int cpu);
const char* cputype_name(CpuType type);

std::string activecpu_flags();
std::string activecpu_dump_reg(int code);
std::string activecpu_dump_state();
std::string cpunum_flags(int cpu);
std::string cpunum_dump_reg(int cpu, int code);
std::string cpunum_dump_state(int cpu);
void cpu_dump_states();

/// Sets the text of the instruction at `pc` and returns its length.
int activecpu_dasm(std::string& text, Offset pc);
int cpunum_dasm(int cpu, std::string& text, Offset pc);

/// `override` is asked first, and declines with 0.
void cpuintrf_set_dasm_override(int (*override)(int cpu, std::string& text, Offset pc));
