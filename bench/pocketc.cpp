// The Sharp pocket computers, scanning two rows of their keyboards into the LCD without pause.
#include "whole_program.h"

#include "support/pocket_programs.h"

std::vector<Benchmark> benchmarks() {
    std::vector<Benchmark> list;
    for (const pocket_programs::Model& model : pocket_programs::MODELS)
        list.push_back(whole_program(std::string("pocketc/") + model.system, 714'000, [&model] {
            pocket_programs::install(model);
            return std::vector<std::string>{model.system};
        }));
    return list;
}
