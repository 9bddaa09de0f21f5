// The PCW16 with a boot ROM of our own: a line of each depth on the screen and memory copied without pause at
// 16 MHz, once the flash block it erases is done: most of its instructions are the Z80's, whose block copies over
// plain memory run in place of going round the execute loop for each byte.
#include "whole_program.h"

#include "core/driver.h"
#include "support/guests.h"

#include <algorithm>

std::vector<Benchmark> benchmarks() {
    const SystemDriver& pcw16 = **std::ranges::find(test_drivers, std::string_view("pcw16"), &SystemDriver::name);
    return {whole_program(
        "pcw16/pcw16", 675'000,
        [] {
            std::vector<u8> rom = read_guest("pcw16_firmware");
            rom.resize(0x80000, 0xFF);
            write_file("bios/pcw16/pcw045.sys", rom);
            return std::vector<std::string>{};
        },
        100, {}, &pcw16)};
}
