// The PDP-1's read-in tapes and the APEXC's drums, run: a tape is read in from the console and a drum started.
#include "fuzz.h"

#include "kept_run.h"
#include "support/early_computer_programs.h"
#include "support/scratch.h"

using namespace early_computer_programs;

namespace {

[[maybe_unused]] const bool named = fuzz::name_variants({"pdp1", "apexc"});

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    return {pdp1_read_in_tape(pdp1_sweep, 0100), apexc_drum(apexc_copy_tape(8)), random_bytes(4096, 1)};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    write_file("in.tap", input);
    write_file("in.apc", input);
    if (fuzz::variant == 0)
        return kept_run(
            {.arguments = {"pdp1", "-punchtape", "./in.tap", "-punchtape", "./out.tap", "-printer", "./out.typ"},
             .frames = 8,
             .presses = {{1, KEYCODE_LCONTROL, 2}, {1, KEYCODE_ENTER, 2}}});
    kept_run({.arguments = {"apexc", "-cylinder", "./in.apc", "-punchtape", "./in.tap", "-punchtape", "./out.tap"},
              .frames = 8,
              .presses = {{1, KEYCODE_ENTER, 2}}});
}
