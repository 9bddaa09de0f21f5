// The processor of the DEC PDP-1, as machines see it. A cycle is a microsecond, and word n is at byte address 4n of
// the memory maps. It stands still until the console sets RUN or RIM.
#pragma once

#include "core/cpu_interface.h"

// clang-format off
enum Pdp1Register {
    PDP1_PC = 1, PDP1_IR, PDP1_MB, PDP1_MA, PDP1_AC, PDP1_IO,
    PDP1_PF, PDP1_PF1, PDP1_PF2, PDP1_PF3, PDP1_PF4, PDP1_PF5, PDP1_PF6, ///< the program flags, together and singly
    PDP1_TA, PDP1_TW,                                                    ///< test address and test word
    PDP1_SS, PDP1_SS1, PDP1_SS2, PDP1_SS3, PDP1_SS4, PDP1_SS5, PDP1_SS6, ///< the sense switches
    PDP1_SNGLSTEP, PDP1_SNGLINST, PDP1_EXS, PDP1_RUN,
    PDP1_CYC, PDP1_DF, PDP1_BRKCTR, ///< read only
    PDP1_OV, PDP1_RIM, PDP1_SBM, PDP1_EXD,
    PDP1_IOC, PDP1_IOH, PDP1_IOS,   ///< read only
    PDP1_START_CLEAR,               ///< a pulse, whatever is written
    PDP1_IO_COMPLETE,               ///< the same, from a device that has finished
};
// clang-format on

/// With `completion`, the device must pulse `PDP1_IO_COMPLETE` once its work is done.
using Pdp1IotHandler = void (*)(int device, bool completion, u32 instruction, u32& io, u32 ac);

/// The reset parameter. Any routine may be left out.
struct Pdp1ResetParam {
    std::array<Pdp1IotHandler, 64> iot{}; ///< by device code
    /// Read-in mode asks for a word of tape. The reader later puts it into IO and pulses `PDP1_IO_COMPLETE`.
    void (*read_word)() = nullptr;
    void (*io_start_clear)() = nullptr;
    int extend_mode = 0; ///< 1 for addresses of 15 bits, 2 for 16
    bool hw_multiply = false;
    bool hw_divide = false;
    bool sixteen_channel_sbs = false;
};

u32 pdp1_get_reg(int code);
void pdp1_set_reg(int code, u32 value);

extern const CpuCoreInterface pdp1_interface;
extern int pdp1_ICount;
