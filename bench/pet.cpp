// The 80-column PET with a busy processor over a full screen; the screen is drawn and handed on only in the frames
// where what it shows has changed.
#include "whole_program.h"

#include "support/guests.h"
#include "support/tandy_firmware.h"

std::vector<Benchmark> benchmarks() {
    // The frame's first budget, which it now meets: the processor counts 7,833,600 cycles a second, as the models'
    // records give it, some 38,000 instructions a frame of this program, which take some 765,000 host instructions in
    // the loop that runs each instruction in line with PC, the count, A, Y, S, N and Z in host registers and its
    // operands taken where its opcodes lie, where the rest of the frame takes some 29,000.
    return {whole_program("pet", 800'000, [] {
        std::vector<u8> program(0xF000, 0); // the firmware lies from 0xF000
        const std::vector<u8> firmware = read_guest("pet_firmware");
        program.insert(program.end(), firmware.begin(), firmware.end());
        install_rom_image("cbm80", program);
        write_file("busy.prg", read_guest("pet_busy"));
        return std::vector<std::string>{"cbm80", "-quickload", "./busy.prg"};
    })};
}
