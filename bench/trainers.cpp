// The trainer boards, each running a program that scans its keys without pause.
#include "whole_program.h"

#include "support/trainer_firmware.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("trainers/kim1", 0, [] {
        install_kim1_firmware();
        return std::vector<std::string>{"kim1", "-cassette", "./keys.kim"};
    })};
}
