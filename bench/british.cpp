// The small British computers, each running our own firmware: the Ace plays a tone while its interrupt scans the keys,
// the Nascom and the Superboard scan their keyboards without pause, the Microtan plays a tone while its 6522
// interrupts, and the MTX and the Einstein take their CTCs' interrupts.
#include "whole_program.h"

#include "support/guests.h"
#include "support/tandy_firmware.h"

namespace {

/// `address` is where the guest's ROM begins.
Benchmark running(const std::string& system, const std::string& guest, double budget, Offset address = 0) {
    return whole_program("british/" + system, budget, [=] {
        std::vector<u8> memory(address);
        const std::vector<u8> rom = read_guest(guest);
        memory.insert(memory.end(), rom.begin(), rom.end());
        install_rom_image(system, memory);
        return std::vector<std::string>{system};
    });
}

/// The MTX's and the Einstein's ROMs lie above their 64 KB of address space in the region, so they are written one
/// by one.
Benchmark mtx512() {
    return whole_program("british/mtx512", 1'500'000, [] {
        write_file("bios/mtx512/osrom", read_guest("mtx_firmware"));
        write_file("bios/mtx512/basicrom", std::vector<u8>(0x2000));
        write_file("bios/mtx512/assemrom", std::vector<u8>(0x2000));
        return std::vector<std::string>{"mtx512"};
    });
}

Benchmark einstein() {
    return whole_program("british/einstein", 1'500'000, [] {
        write_file("bios/einstein/einstein.rom", read_guest("einstein_firmware"));
        return std::vector<std::string>{"einstein"};
    });
}

} // namespace

std::vector<Benchmark> benchmarks() {
    return {running("jupiter", "jupiter_firmware", 1'500'000),
            running("nascom2", "nascom_firmware", 1'500'000),
            running("superbrd", "uk101_monitor", 1'500'000, 0xF800),
            running("microtan", "microtan_monitor", 1'500'000, 0xF800),
            mtx512(),
            einstein()};
}
