// Connects a fuzz target to libFuzzer, after writing its seeds into the folder that FUZZ_SEEDS names. A target with
// variants searches the one that FUZZ_VARIANT names; with FUZZ_LIST_VARIANTS set, it only prints their names.
#include "fuzz.h"

#include "support/scratch.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (std::getenv("FUZZ_LIST_VARIANTS")) {
        for (const std::string& name : fuzz::variants) std::puts(name.c_str());
        std::exit(0);
    }
    if (const char* name = std::getenv("FUZZ_VARIANT"); name && !fuzz::variants.empty()) {
        const auto found = std::ranges::find(fuzz::variants, name);
        if (found == fuzz::variants.end()) {
            std::fprintf(stderr, "no variant %s\n", name);
            std::exit(1);
        }
        fuzz::variant = std::size_t(found - fuzz::variants.begin());
    }
    if (const char* folder = std::getenv("FUZZ_SEEDS")) {
        int number = 0;
        for (const auto& seed : fuzz_seeds())
            write_file(std::string(folder) + "/seed" + std::to_string(number++), seed);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
    fuzz_one({data, size});
    return 0;
}
