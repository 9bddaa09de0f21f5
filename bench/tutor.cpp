// The Tutor with its processor never idle: the cartridge rewrites a video register for ever, with a tone playing.
#include "whole_program.h"

#include "base/spans.h"
#include "support/guests.h"
#include "support/scratch.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("tutor/tutor", 694'000, [] {
        std::vector<u8> first(32_KiB), second(16_KiB);
        copy_bytes(first, read_guest("tutor_firmware"));
        write_file("bios/tutor/tutor1.bin", first);
        write_file("bios/tutor/tutor2.bin", second);
        write_file("busy.bin", read_guest("tutor_cartridge"));
        return std::vector<std::string>{"tutor", "-cart", "./busy.bin"};
    })};
}
