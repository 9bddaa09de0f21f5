// The Jaguar's two RISC processors, GPU and DSP, as machines see them. Each stands still until its GO bit is set.
#pragma once

#include "core/cpu_interface.h"

/// R0 to R31 are those of the live bank.
enum JaguarRegister { JAGUAR_PC = 1, JAGUAR_FLAGS, JAGUAR_R0, JAGUAR_R31 = JAGUAR_R0 + 31 };

enum JaguarControlWord : Offset {
    JAGUAR_CONTROL_FLAGS,
    JAGUAR_CONTROL_MTXC,
    JAGUAR_CONTROL_MTXA,
    JAGUAR_CONTROL_END,
    JAGUAR_CONTROL_PC,
    JAGUAR_CONTROL_CTRL,
    JAGUAR_CONTROL_HIDATA,                      ///< on the GPU
    JAGUAR_CONTROL_MOD = JAGUAR_CONTROL_HIDATA, ///< on the DSP
    JAGUAR_CONTROL_DIVCTRL,
    JAGUAR_CONTROL_REMAINDER = 9,
    JAGUAR_CONTROL_WORDS
};

/// The reset parameter.
struct JaguarConfig {
    void (*host_interrupt)() = nullptr;
};

extern const CpuCoreInterface jaguargpu_interface, jaguardsp_interface;
extern int jaguar_icount;

// The control words of the processor that is CPU number `cpu`, for the handlers of any CPU.
u32 jaguargpu_ctrl_r(int cpu, Offset index);
void jaguargpu_ctrl_w(int cpu, Offset index, u32 data, u32 mem_mask);
inline u32 jaguardsp_ctrl_r(int cpu, Offset index) { return jaguargpu_ctrl_r(cpu, index); }
inline void jaguardsp_ctrl_w(int cpu, Offset index, u32 data, u32 mem_mask) {
    jaguargpu_ctrl_w(cpu, index, data, mem_mask);
}
