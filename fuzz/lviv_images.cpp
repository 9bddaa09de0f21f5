// What the Lviv loads: its "lvt" tapes, turned into sound, and its "sav" snapshots, run. Each is a variant with seeds
// of its own, so that the tapes are not made of inputs as long as a snapshot.
#include "fuzz.h"

#include "kept_run.h"
#include "media/cassette_image.h"
#include "support/scratch.h"
#include "systems/lviv/lviv.h"

#include <algorithm>
#include <string_view>

namespace {

[[maybe_unused]] const bool named = fuzz::name_variants({"tape", "snapshot"});

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> tape(20, ' ');
    tape[9] = 0xD0; // the file's type, before its name and its contents
    std::vector<u8> snapshot(82'219);
    std::ranges::copy(std::string_view("LVOV/DUMP/2.0/"), snapshot.begin());
    snapshot[82'204] = 0x80; // PC 0x8000
    return {fuzz::variant == 0 ? tape : snapshot};
}

void fuzz_one(std::span<const u8> input) {
    if (fuzz::variant == 0) {
        (void)cassette_open(input, lviv::lviv_lvt_image_format);
        return;
    }
    const ScratchFolder folder;
    write_file("a.sav", input);
    write_file("bios/lviv/lviv.bin", std::vector<u8>(16'384));
    kept_run({.arguments = {"lviv", "-snapshot", "./a.sav"}, .frames = 1});
}
