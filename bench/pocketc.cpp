// The Sharp pocket computers, scanning two rows of their keyboards into the LCD without pause.
#include "whole_program.h"

#include "support/pocket_programs.h"

namespace {

constexpr std::pair<std::string_view, double> budgets[] = {
    {"pc1251", 474'000}, {"pc1350", 714'000}, {"pc1401", 435'000}, {"pc1403", 575'000}};

} // namespace

std::vector<Benchmark> benchmarks() {
    std::vector<Benchmark> list;
    for (const pocket_programs::Model& model : pocket_programs::MODELS)
        list.push_back(
            whole_program(std::string("pocketc/") + model.system, budget_of(budgets, model.system), [&model] {
                pocket_programs::install(model);
                return std::vector<std::string>{model.system};
            }));
    return list;
}
