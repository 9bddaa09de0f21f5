// The record by which a system is known, and the lists of all of them.
#pragma once

#include "core/machine_description.h"
#include "core/rom_list.h"

struct DeviceConfigBlock;
struct PortDefinitionEntry;
struct SystemDriver;

enum DriverFlag : u32 {
    GAME_NOT_WORKING = 0x0008,
    GAME_UNEMULATED_PROTECTION = 0x0010,
    GAME_WRONG_COLORS = 0x0020,
    GAME_IMPERFECT_COLORS = 0x0040,
    GAME_IMPERFECT_GRAPHICS = 0x0080,
    GAME_NO_COCKTAIL = 0x0100,
    GAME_NO_SOUND = 0x0200,
    GAME_IMPERFECT_SOUND = 0x0400,
    NOT_A_DRIVER = 0x4000,
    GAME_COMPUTER = 0x8000,
};

/// The parent of all systems that have no other. It has none itself.
extern const SystemDriver driver_0;

struct SystemDriver {
    const char* source_file = "";
    const SystemDriver* parent = &driver_0;
    const char* name = ""; ///< also names the ROM set and the system's own files
    std::span<const BiosEntry> bios_list;
    const char* description = "";
    const char* year = "";
    const char* maker = "";
    MachineConstructor machine_constructor = nullptr;
    std::span<const PortDefinitionEntry> input_port_list;
    void (*init)() = nullptr; ///< once, when memory is set up and the early images are loaded
    std::span<const RomModule> rom_list;
    void (*device_config_constructor)(DeviceConfigBlock& config) = nullptr;
    const SystemDriver* compatible_parent = &driver_0; ///< a system whose software this one runs
    u32 flags = 0;
};

using DriverList = std::span<const SystemDriver* const>;

// Defined in systems/.
extern const DriverList drivers;      ///< the systems that can be run
extern const DriverList test_drivers; ///< those that only ROM identification knows
