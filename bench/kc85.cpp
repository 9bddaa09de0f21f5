// The KC 85s replaying every frame through the beam's phases, from a quickloaded picture, while the firmware plays a
// tone, counts the tape's edges and takes a key.
#include "whole_program.h"

#include "support/guests.h"

namespace {

Benchmark busy(const std::string& system, double budget, const std::string& caos, u32 picture_size) {
    return whole_program("kc85/" + system, budget,
                         [=] {
                             const std::string folder = "bios/" + system + "/";
                             write_file(folder + caos, read_guest("kc85_firmware"));
                             write_file(folder + "basic_c0.854", std::vector<u8>(0x2000));
                             write_file(folder + "caos__c0.854", std::vector<u8>(0x1000));
                             std::vector<u8> file(128 + picture_size);
                             for (u32 i = 128; i < file.size(); ++i) file[i] = u8(i * 7);
                             file[18] = 0x04; // at 0x0400
                             file[19] = u8(picture_size + 128);
                             file[20] = u8((picture_size + 128) >> 8);
                             write_file("picture.kcc", file);
                             return std::vector<std::string>{system, "-quik", "./picture.kcc"};
                         },
                         30, {{40, KEYCODE_A, 3}});
}

} // namespace

std::vector<Benchmark> benchmarks() {
    return {busy("kc85_3", 713'000, "caos__e0.853", 0x3200), busy("kc85_4", 605'000, "caos__e0.854", 0x5000),
            busy("kc85_4d", 622'000, "caos__e0.854", 0x5000)};
}
