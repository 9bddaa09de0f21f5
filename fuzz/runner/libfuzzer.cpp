// Connects a fuzz target to libFuzzer, after writing its seeds into the folder that FUZZ_SEEDS names.
#include "fuzz.h"

#include "support/scratch.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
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
