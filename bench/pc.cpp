// The PC with the colour adapter, its processor rewriting the screen while the speaker sounds, and the AT.
#include "whole_program.h"

#include "support/guests.h"

namespace {

std::vector<std::string> prepare_busy_pc() {
    write_file("bios/pc/pcxt.rom", read_guest("pc_busy"));
    write_file("bios/pc/wdbios.rom", std::vector<u8>(8_KiB, 0xFF));
    write_file("bios/pc/cga.chr", std::vector<u8>(4_KiB, 0x81));
    return {"pc"};
}

/// The AT's firmware keeps reading across the A20 gate.
std::vector<std::string> prepare_busy_at() {
    const std::vector<u8> firmware = read_guest("pc_at_firmware");
    std::vector<u8> even, odd;
    for (std::size_t i = 0; i + 1 < firmware.size(); i += 2)
        even.push_back(firmware[i]), odd.push_back(firmware[i + 1]);
    write_file("bios/at/at110387.0", even);
    write_file("bios/at/at110387.1", odd);
    write_file("bios/at/wdbios.rom", std::vector<u8>(8_KiB, 0xFF));
    write_file("bios/at/cga.chr", std::vector<u8>(4_KiB, 0x81));
    return {"at"};
}

} // namespace

std::vector<Benchmark> benchmarks() {
    return {whole_program("pc/pc", 2'500'000, prepare_busy_pc), whole_program("pc/at", 0, prepare_busy_at)};
}
