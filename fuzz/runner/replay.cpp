// Runs a fuzz target on the files named, or else on its seeds: whole, cut short and with bytes changed; each on every
// variant of a target that has them.
#include "fuzz.h"

#include "support/scratch.h"

#include <algorithm>
#include <random>

namespace {

constexpr int damaged_copies = 16;
constexpr std::size_t header_bytes = 128;

void replay_damaged(const std::vector<u8>& seed, std::mt19937& random) {
    for (const std::size_t length : {std::size_t{1}, seed.size() / 2, seed.size() - 1})
        fuzz_one(std::vector<u8>(seed.begin(), seed.begin() + length));
    for (int copy = 0; copy < damaged_copies; ++copy) {
        std::vector<u8> input = seed;
        const std::size_t reach = copy % 2 ? input.size() : std::min(input.size(), header_bytes);
        for (int change = 0; change <= copy / 4; ++change) input[random() % reach] = random();
        fuzz_one(input);
    }
}

void replay(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) fuzz_one(read_file(argv[i]));
    if (argc > 1) return;

    std::mt19937 random;
    fuzz_one({});
    for (const auto& seed : fuzz_seeds()) {
        fuzz_one(seed);
        if (!seed.empty()) replay_damaged(seed, random);
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t variants = std::max<std::size_t>(fuzz::variants.size(), 1);
    for (fuzz::variant = 0; fuzz::variant < variants; ++fuzz::variant) replay(argc, argv);
    return 0;
}
