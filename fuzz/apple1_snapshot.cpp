// What the Apple I loads: its snapshots.
#include "fuzz.h"

#include "kept_run.h"
#include "support/scratch.h"

// Runs each input as a snapshot for one frame, over firmware and character files that hold only
// zeros.
std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> snapshot(4096);
    // The literal is split because \x80 would otherwise take the D and A of DATA as further hex
    // digits.
    const char header[] = "LOAD:\x02\x80"
                          "DATA:";
    std::copy(header, header + 12, snapshot.begin());
    return {snapshot};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    write_file("a.snp", input);
    write_file("bios/apple1/apple1.rom", std::vector<u8>(256));
    write_file("bios/apple1/apple1.vid", std::vector<u8>(1024));
    kept_run({.arguments = {"apple1", "-snapshot", "./a.snp"}, .frames = 1});
}
