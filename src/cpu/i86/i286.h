// The Intel 80286, as machines see it.
#pragma once

#include "core/cpu_interface.h"

/// The codes from `I286_ES_CACHE` to `I286_TR_CACHE` only have texts.
// clang-format off
enum I286Register {
    I286_IP = 1, I286_AX, I286_CX, I286_DX, I286_BX, I286_SP, I286_BP, I286_SI, I286_DI,
    I286_FLAGS, I286_ES, I286_CS, I286_SS, I286_DS,
    I286_ES_CACHE, I286_CS_CACHE, I286_SS_CACHE, I286_DS_CACHE,
    I286_MSW, I286_GDTR, I286_IDTR, I286_LDTR, I286_TR,
    I286_GDTR_LIMIT, I286_IDTR_LIMIT, I286_LDTR_CACHE, I286_TR_CACHE,
    I286_VECTOR, I286_PENDING, I286_NMI_STATE, I286_IRQ_STATE, I286_BLANK,
};
// clang-format on

/// The reset parameter is a `const u32`: the address mask at power-on. Without one, all 24 lines pass.
extern const CpuCoreInterface i286_interface;

/// The A20 gate: every address is ANDed with the mask, which outlasts a reset.
void i286_set_address_mask(u32 mask);
