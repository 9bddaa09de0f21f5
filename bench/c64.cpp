// The C64 with a busy processor, a full text screen, eight sprites and three voices through the filter; and the SX64
// doing the same while its built-in drive's processor waits on the serial bus, where it spins until the bus changes
// and the C64 runs alone between its timers, rather than the two taking turns 3000 times a frame.
#include "whole_program.h"

#include "core/driver.h"
#include "support/c64_firmware.h"
#include "support/guests.h"

#include <algorithm>

std::vector<Benchmark> benchmarks() {
    const SystemDriver* sx64 = *std::ranges::find(test_drivers, std::string_view("sx64"), &SystemDriver::name);
    return {whole_program("c64/c64", 916'000,
                          [] {
                              install_free_c64_firmware("c64");
                              write_file("busy.80", read_guest("c64_busy"));
                              return std::vector<std::string>{"c64", "-cart", "./busy.80"};
                          }),
            whole_program(
                "c64/sx64", 1'080'000,
                [] {
                    install_free_c64_firmware("sx64", "251104.04");
                    const std::vector<u8> drive = read_guest("drive_serial_dos");
                    write_file("bios/sx64/325302.01", std::vector<u8>(drive.begin(), drive.begin() + 0x2000));
                    write_file("bios/sx64/901229.05", std::vector<u8>(drive.begin() + 0x2000, drive.end()));
                    write_file("busy.80", read_guest("c64_busy"));
                    return std::vector<std::string>{"-cart", "./busy.80"};
                },
                30, {}, sx64)};
}
