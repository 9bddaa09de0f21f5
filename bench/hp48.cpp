// The HP 48, its program reading the keyboard into RAM without pause.
#include "whole_program.h"

#include "base/text.h"
#include "support/hp48_programs.h"

namespace {

// The lambda copies the pointers, not the text, so system and file must stay valid until it runs;
// string literals do.
Benchmark calculator(const char* system, double budget, const char* file, u32 bytes, bool high_first) {
    return whole_program(std::string("hp48/") + system, budget, [=] {
        // A byte holds two nibbles, so an image of 0x40000 bytes needs 0x80000 of them.
        write_file(strprintf("bios/%s/%s", system, file),
                   hp48_programs::packed(hp48_programs::nibbles(2 * bytes), high_first));
        return std::vector<std::string>{system};
    });
}

} // namespace

std::vector<Benchmark> benchmarks() {
    return {calculator("hp48s", 913'000, "sxrom-e", 0x40000, false),
            calculator("hp48g", 1'460'000, "gxrom-r", 0x80000, true)};
}
