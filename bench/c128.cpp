// The C128 with a busy 8502 under a full 80-column screen of text with attributes, and a voice playing; and the C128D
// doing the same while its built-in drive's processor waits on the serial bus, where it spins until the bus changes,
// as the SX64's does, rather than taking turns with the 8502 3000 times a frame.
#include "whole_program.h"

#include "core/driver.h"
#include "support/guests.h"
#include "support/scratch.h"

#include <algorithm>

std::vector<Benchmark> benchmarks() {
    const SystemDriver* c128d = *std::ranges::find(test_drivers, std::string_view("c128d"), &SystemDriver::name);
    return {whole_program("c128", 1'006'000,
                          [] {
                              for (const char* name : {"318018.04", "318019.04", "251913.01"})
                                  write_file(std::string("bios/c128/") + name, std::vector<u8>(0x4000, 0));
                              write_file("bios/c128/318020.05", read_guest("c128_firmware"));
                              write_file("bios/c128/390059.01", std::vector<u8>(0x2000, 0));
                              write_file("busy.prg", read_guest("c128_busy"));
                              return std::vector<std::string>{"c128", "-quickload", "./busy.prg"};
                          }),
            whole_program(
                "c128/c128d", 1'040'000,
                [] {
                    write_file("bios/c128d/318022.02", std::vector<u8>(0x8000, 0));
                    std::vector<u8> roms(0x4000, 0); // the C64 mode's, which this does not reach
                    const std::vector<u8> firmware = read_guest("c128_firmware");
                    roms.insert(roms.end(), firmware.begin(), firmware.end());
                    write_file("bios/c128d/318023.02", roms);
                    write_file("bios/c128d/390059.01", std::vector<u8>(0x2000, 0));
                    std::vector<u8> drive(0x4000, 0xFF);
                    const std::vector<u8> dos = read_guest("drive_serial_dos");
                    drive.insert(drive.end(), dos.begin(), dos.end());
                    write_file("bios/c128d/310654.03", drive);
                    write_file("busy.prg", read_guest("c128_busy"));
                    return std::vector<std::string>{"-quickload", "./busy.prg"};
                },
                30, {}, c128d)};
}
