// The Galaksija reading a key location in a loop that never rests, with its interrupts on and the screen drawn.
#include "whole_program.h"

#include "base/byte_writer.h"
#include "support/guests.h"
#include "support/tandy_firmware.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("galaxy", 489'000, [] {
        install_rom_image("galaxy", read_guest("galaxy_firmware"));
        ByteWriter snapshot;
        // PC at the firmware's main loop, SP, then interrupts on in mode 1.
        for (const u32 word : {0u, 0u, 0u, 0u, 0u, 0u, 0x100u, 0x3FF0u, 0u, 0u, 0u, 0u, 1u, 1u, 0u, 1u, 0u, 0u, 0u})
            snapshot.le32(word);
        std::vector<u8> memory(8_KiB, 0x41);
        memory[0xBA8] = 11;
        write_file("busy.gal", snapshot.bytes(memory).data);
        return std::vector<std::string>{"galaxy", "-snapshot", "./busy.gal"};
    })};
}
