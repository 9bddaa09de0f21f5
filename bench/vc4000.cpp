// The VC 4000 with its processor counting, an object and its duplicate over a bar, the score and the tone.
#include "whole_program.h"

#include "support/s2650_programs.h"
#include "support/scratch.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("vc4000/vc4000", 931'000, [] {
        write_file("scene.bin", s2650_programs::vc4000_scene(true));
        return std::vector<std::string>{"vc4000", "-cart", "./scene.bin"};
    })};
}
