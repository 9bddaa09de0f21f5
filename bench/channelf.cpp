// The Channel F with its processor polling a button, a picture in three palettes and a tone.
#include "whole_program.h"

#include "support/channelf_programs.h"
#include "support/tandy_firmware.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("channelf/channelf", 197'000, [] {
        install_rom_image("channelf", channelf_programs::firmware());
        return std::vector<std::string>{"channelf"};
    })};
}
