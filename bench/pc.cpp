// The PC with the colour adapter, its processor rewriting the screen while the speaker sounds, and the AT
// with the colour adapter and with the VGA.
#include "whole_program.h"

#include "support/guests.h"

namespace {

std::vector<std::string> prepare_busy_pc() {
    write_file("bios/pc/pcxt.rom", read_guest("pc_busy"));
    write_file("bios/pc/wdbios.rom", std::vector<u8>(8_KiB, 0xFF));
    write_file("bios/pc/cga.chr", std::vector<u8>(4_KiB, 0x81));
    return {"pc"};
}

/// Firmware of the AT's that keeps reading across the A20 gate, or filling the VGA's 256-colour screen.
std::vector<std::string> prepare_at(const std::string& system, const std::string& guest) {
    const std::vector<u8> firmware = read_guest(guest);
    std::vector<u8> even, odd;
    for (std::size_t i = 0; i + 1 < firmware.size(); i += 2)
        even.push_back(firmware[i]), odd.push_back(firmware[i + 1]);
    write_file("bios/" + system + "/at110387.0", even);
    write_file("bios/" + system + "/at110387.1", odd);
    write_file("bios/" + system + "/wdbios.rom", std::vector<u8>(8_KiB, 0xFF));
    write_file("bios/" + system + "/cga.chr", std::vector<u8>(4_KiB, 0x81));
    write_file("bios/" + system + "/et4000.bin", std::vector<u8>(32_KiB, 0xFF));
    return {system};
}

} // namespace

std::vector<Benchmark> benchmarks() {
    return {whole_program("pc/pc", 1'030'000, prepare_busy_pc),
            whole_program("pc/at", 2'550'000, [] { return prepare_at("at", "pc_at_firmware"); }),
            whole_program("pc/atvga", 2'825'000, [] { return prepare_at("atvga", "pc_at_vga_busy"); })};
}
