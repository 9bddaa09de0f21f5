// The NC100 and NC200 with firmware of our own: the LCD drawn, a tone playing, the keyboard's interrupt taken every
// 10 ms and memory copied without pause.
#include "whole_program.h"

#include "core/driver.h"
#include "support/guests.h"

#include <algorithm>

namespace {

Benchmark notebook(const char* system, double budget, const char* rom, u32 size) {
    const SystemDriver& record = **std::ranges::find(test_drivers, std::string_view(system), &SystemDriver::name);
    return whole_program(
        std::string("nc/") + system, budget,
        [=] {
            std::vector<u8> firmware = read_guest("nc_firmware");
            firmware.resize(size, 0xFF);
            write_file(std::string("bios/") + system + "/" + rom, firmware);
            write_file("card.crd", std::vector<u8>(0x4000));
            return std::vector<std::string>{"-cart", "./card.crd"};
        },
        30, {}, &record);
}

} // namespace

std::vector<Benchmark> benchmarks() {
    return {notebook("nc100", 70'400, "nc100.rom", 0x40000), notebook("nc200", 66'600, "nc200.rom", 0x80000)};
}
