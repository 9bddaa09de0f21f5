// The Arcadia with its processor copying the collision registers, a word with a sprite on it and the tone.
#include "whole_program.h"

#include "support/s2650_programs.h"
#include "support/scratch.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("arcadia/arcadia", 981'000, [] {
        write_file("scene.bin", s2650_programs::arcadia_scene());
        return std::vector<std::string>{"arcadia", "-cart", "./scene.bin"};
    })};
}
