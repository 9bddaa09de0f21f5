// The models of the family.
#include "systems/families.h"
#include "systems/nes/nes.h"

namespace nes {
namespace {

// A cartridge replaces the pattern region with one of its own size, and puts its program in a region of its own, or
// in the processor's region from 0x10000 on where the cheats or the debugger may write that region.
constexpr RomModule nes_roms[] = {
    rom_region(REGION_CPU1, 0x10000),
    rom_region(REGION_GFX1, 0x2000),
    rom_region(REGION_GFX2, 0x2000),
    rom_region(REGION_USER1, 0x10000),
};

constexpr RomModule famicom_roms[] = {
    rom_region(REGION_CPU1, 0x10000),
    rom_file("disksys.rom", 0xE000, 0x2000, crc(0x5E607DCF), ROM_OPTIONAL), // the disk system's
    rom_region(REGION_GFX1, 0x2000),
    rom_region(REGION_GFX2, 0x2000),
    rom_region(REGION_USER1, 0x10000),
};

const SystemDriver driver_nes = {
    .source_file = "systems/nes",
    .name = "nes",
    .description = "Nintendo Entertainment System (NTSC)",
    .year = "1985",
    .maker = "Nintendo",
    .machine_constructor = construct_nes,
    .input_port_list = nes_ports,
    .init = init_nes,
    .rom_list = nes_roms,
    .device_config_constructor = device_config_nes,
};

const SystemDriver driver_nespal = driver_nes.with({
    .parent = &driver_nes,
    .name = "nespal",
    .description = "Nintendo Entertainment System (PAL)",
    .year = "1987",
    .machine_constructor = construct_nespal,
    .init = init_nespal,
});

const SystemDriver driver_famicom = driver_nes.with({
    .name = "famicom",
    .description = "Famicom",
    .year = "1983",
    .input_port_list = famicom_ports,
    .rom_list = famicom_roms,
    .device_config_constructor = device_config_famicom,
});

constexpr const SystemDriver* models[] = {&driver_nes, &driver_nespal, &driver_famicom};

} // namespace
} // namespace nes

extern constinit const Family nes_family = {.runnable = nes::models};
