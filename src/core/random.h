// Random numbers for emulated hardware: MT19937, so that they are the same in every run and on every host.
#pragma once

#include "base/types.h"

constexpr u32 DEFAULT_RANDOM_SEED = 5489;

void kalp_srand(u32 seed);
u32 kalp_rand();
