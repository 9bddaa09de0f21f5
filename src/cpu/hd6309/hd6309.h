// The Hitachi HD6309, as machines see it. It has the lines and the register codes of the 6809, and four more codes.
#pragma once

#include "cpu/m6809/m6809.h"

enum HD6309Register { HD6309_E = M6809_FIRQ_STATE + 1, HD6309_F, HD6309_V, HD6309_MD };

// The bits of MD.
constexpr u8 HD6309_MD_NATIVE = 0x01;        ///< faster, and W is stacked with the other registers
constexpr u8 HD6309_MD_FIRQ_SAVE_ALL = 0x02; ///< FIRQ stacks as IRQ does
constexpr u8 HD6309_MD_ILLEGAL = 0x40;       ///< an illegal instruction has trapped
constexpr u8 HD6309_MD_DIV0 = 0x80;          ///< a division by zero has trapped

extern const CpuCoreInterface hd6309_interface;
