// The VIC-20 with a busy processor, a full screen in both colour modes and all four sounds.
#include "whole_program.h"

#include "support/guests.h"
#include "support/tandy_firmware.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program(
        "vic20", 489'000,
        [] {
            std::vector<u8> firmware(0x8000, 0); // from 0x8000
            const std::vector<u8> top = read_guest("vic20_firmware");
            firmware.insert(firmware.end(), top.begin(), top.end());
            install_rom_image("vic20", firmware);
            write_file("busy.prg", read_guest("vic20_busy"));
            return std::vector<std::string>{"vic20", "-quickload", "./busy.prg"};
        },
        150)}; // the firmware calls the program once it has been loaded, two seconds in
}
