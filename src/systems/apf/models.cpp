// The APF M-1000 console and the Imagination Machine, the console in its keyboard unit with BASIC, a tape deck and
// two floppy drives.
#include "media/basicdsk_device.h"
#include "media/cassette.h"
#include "systems/apf/apf.h"
#include "systems/families.h"

namespace apf {
namespace {

constexpr const CassetteFormat* apf_cassette_formats[] = {&wavfile_format, &apf_apt_format};

// Only the Imagination Machine's driver names this function, so the console has neither tape nor
// disk.
void device_config_apfimag(DeviceConfigBlock& config) {
    config.add(cassette_device_specify({.formats = apf_cassette_formats}));
    config.add(basicdsk_floppy_specify(2, "apd", device_load_apfimag_floppy));
}

// The region is 64 KB plus the 2 KB BIOS at 0x10000, the offset that machine.cpp slices for its
// banks.
constexpr RomModule roms_apfm1000[] = {
    rom_region(REGION_CPU1, 0x10800),
    rom_file("apf_4000.rom", 0x10000, 0x0800, crc(0x2A331A33)),
};

// The two BASIC files fill 0x6800-0x77FF and 0x8000-0x9FFF, exactly the ranges the read map gives
// to ROM.
constexpr RomModule roms_apfimag[] = {
    rom_region(REGION_CPU1, 0x10800),
    rom_file("apf_4000.rom", 0x10000, 0x0800, crc(0x2A331A33)),
    rom_file("basic_68.rom", 0x6800, 0x1000, crc(0xEF049AB8)),
    rom_file("basic_80.rom", 0x8000, 0x2000, crc(0xA4C69FAE)),
};

const SystemDriver driver_apfm1000 = {
    .source_file = "systems/apf",
    .name = "apfm1000",
    .description = "APF M-1000",
    .year = "1978",
    .maker = "APF Electronics Inc",
    .machine_constructor = construct_apfm1000,
    .input_port_list = apfm1000_ports,
    .rom_list = roms_apfm1000,
    .flags = GAME_COMPUTER | GAME_NOT_WORKING,
};

// Fields not named here, among them the maker and the flags, come from driver_apfm1000. That one
// has to stay above, since objects in one file are initialised in order.
const SystemDriver driver_apfimag = driver_apfm1000.with({
    .name = "apfimag",
    .description = "APF Imagination Machine",
    .year = "1977",
    .machine_constructor = construct_apfimag,
    .input_port_list = apfimag_ports,
    .rom_list = roms_apfimag,
    .device_config_constructor = device_config_apfimag,
});

constexpr const SystemDriver* records[] = {&driver_apfm1000, &driver_apfimag};

} // namespace
} // namespace apf

extern constinit const Family apf_family = {.runnable = apf::records};
