// The Motorola 6805, as machines see it. It has 2K of addresses, and takes every line for its IRQ.
#pragma once

#include "core/cpu_interface.h"

enum M6805Register { M6805_PC = 1, M6805_S, M6805_CC, M6805_A, M6805_X, M6805_IRQ_STATE };

constexpr int M6805_IRQ_LINE = 0;

extern const CpuCoreInterface m6805_interface;
extern int m6805_ICount;
