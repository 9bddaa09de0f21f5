// The trainer boards and chess computers, each running a program that scans its keys without pause.
#include "whole_program.h"

#include "support/trainer_firmware.h"

namespace {

// Builds one whole_program run for each board from its name, a budget, an installer and extra
// arguments. The installer runs first, in the scratch folder, so files it writes there can be
// named in the arguments: this one writes the digits.d2 that benchmarks() passes to -cart. It
// returns bool to fit the function pointer that scanning takes.
bool install_mekd2_program() {
    write_file("digits.d2", mekd2_image(0x0010, read_guest("mekd2_program")));
    return install_mekd2_firmware();
}

Benchmark scanning(const std::string& system, double budget, bool (*install)(),
                   std::vector<std::string> arguments = {}) {
    return whole_program("trainers/" + system, budget, [=] {
        install();
        std::vector<std::string> command_line = {system};
        // The extra arguments go behind the system's name, which whole_program expects first.
        command_line.insert(command_line.end(), arguments.begin(), arguments.end());
        return command_line;
    });
}

} // namespace

std::vector<Benchmark> benchmarks() {
    return {
        scanning("kim1", 586'000, install_kim1_firmware, {"-cassette", "./keys.kim"}),
        scanning("sym1", 544'000, install_sym1_firmware),
        scanning("aim65", 764'000, install_aim65_firmware),
        scanning("mekd2", 239'000, install_mekd2_program, {"-cart", "./digits.d2"}),
        scanning("mk1", 366'000, install_mk1_firmware),
        scanning("mk2", 471'000, install_mk2_firmware),
        scanning("ssystem3", 773'000, install_ssystem3_firmware),
    };
}
