// Random numbers for emulated hardware.
#include "core/random.h"

#include <random>

namespace {

std::mt19937 generator(DEFAULT_RANDOM_SEED);

} // namespace

void kalp_srand(u32 seed) { generator.seed(seed); }
u32 kalp_rand() { return generator(); }
