// The RCA CDP1802, as machines see it. Its cycles are machine cycles, and it takes every line for its interrupt.
#pragma once

#include "core/cpu_interface.h"

// clang-format off
enum Cdp1802Register {
    CDP1802_P = 1, CDP1802_X, CDP1802_D, CDP1802_B, CDP1802_T,
    CDP1802_R0, ///< the other fifteen follow
    CDP1802_DF = CDP1802_R0 + 16, CDP1802_IE, CDP1802_Q, CDP1802_AUX,
};
// clang-format on

constexpr int CDP1802_IRQ = 1;

/// The reset parameter. Any routine may be left out.
struct Cdp1802Config {
    void (*dma)(int cycles) = nullptr; ///< after every step, with the cycles that it took
    void (*out)(u8 data, int port) = nullptr;
    u8 (*in)(int port) = nullptr;
    void (*q)(bool state) = nullptr;
    int (*ef)() = nullptr; ///< EF1 to EF4 in bits 0 to 3
};

// One DMA cycle at R0, for the `dma` routine to call.
u8 cdp1802_dma_read();
void cdp1802_dma_write(u8 data);

extern const CpuCoreInterface cdp1802_interface;
extern int cdp1802_icount;
