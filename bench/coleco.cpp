// The ColecoVision with a busy processor, 32 sprites rewritten each frame and a voice.
#include "whole_program.h"

#include "base/spans.h"
#include "support/guests.h"
#include "support/scratch.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("coleco/coleco", 401'000, [] {
        write_file("bios/coleco/coleco.rom", read_guest("coleco_bios"));
        write_file("busy.col", slice(read_guest("coleco_busy"), 0, 32_KiB));
        return std::vector<std::string>{"coleco", "-cart", "./busy.col"};
    })};
}
