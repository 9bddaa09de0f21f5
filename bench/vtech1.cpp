// The Laser 310 drawing its MC6847 picture every frame while its firmware reads the keyboard and swaps the speaker's
// levels; the Laser 110 the same in grey, in graphics mode; the Laser 700 drawing its 40-column text.
#include "whole_program.h"

#include "support/guests.h"

namespace {

std::vector<std::string> laser(const std::string& system) {
    const std::vector<u8> firmware = read_guest("vtech1_firmware");
    write_file("bios/laser310/vtechv20.rom", firmware);
    write_file("bios/laser110/vtechv12.lo", std::vector<u8>(firmware.begin(), firmware.begin() + 0x2000));
    write_file("bios/laser110/vtechv12.hi", std::vector<u8>(firmware.begin() + 0x2000, firmware.end()));
    return {system};
}

} // namespace

std::vector<Benchmark> benchmarks() {
    return {whole_program("vtech1/laser310", 576'000, [] { return laser("laser310"); }),
            whole_program("vtech1/laser700", 508'000,
                          [] {
                              write_file("bios/laser350/laserv3.rom", read_guest("vtech2_firmware"));
                              write_file("bios/laser350/laser.fnt", std::vector<u8>(0x800, 0xF0));
                              return std::vector<std::string>{"laser700"};
                          }),
            whole_program("vtech1/laser110", 525'000, [] { return laser("laser110"); }, 30, {{1, KEYCODE_G, 1'000}})};
}
