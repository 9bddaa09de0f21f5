// The record by which a system is known, and the lists of all of them.
#pragma once

#include "core/machine_description.h"
#include "core/rom_list.h"

#include <concepts>
#include <utility>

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

/// A field of `DriverChanges`: left as it is unless named. Naming it `{}` does not compile, since it would
/// say nothing; an empty list is `std::span<const RomModule>{}`.
template <typename T> class DriverChange {
public:
    template <std::convertible_to<T> U>
    constexpr DriverChange(U&& value) : value(std::forward<U>(value)), named(true) {}
    constexpr void apply(T& field) const {
        if (named) field = value;
    }

private:
    friend struct DriverChanges;
    constexpr DriverChange() = default;
    T value{};
    bool named = false;
};

/// The fields that a record derived from another sets (see `SystemDriver::with`), named in the order of the record's.
struct DriverChanges {
    DriverChange<const char*> source_file{};
    DriverChange<const SystemDriver*> parent{};
    DriverChange<const char*> name{};
    DriverChange<std::span<const BiosEntry>> bios_list{};
    DriverChange<const char*> description{};
    DriverChange<const char*> year{};
    DriverChange<const char*> maker{};
    DriverChange<MachineConstructor> machine_constructor{};
    DriverChange<std::span<const PortDefinitionEntry>> input_port_list{};
    DriverChange<void (*)()> init{};
    DriverChange<std::span<const RomModule>> rom_list{};
    DriverChange<void (*)(DeviceConfigBlock& config)> device_config_constructor{};
    DriverChange<const SystemDriver*> compatible_parent{};
    DriverChange<u32> flags{};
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

    /// A record like this one but for the fields that `changes` names: a PAL twin, a later model, a clone. The
    /// parent too stays as it is unless named, so a clone of this record says `.parent = &this_record`.
    constexpr SystemDriver with(const DriverChanges& changes) const;
};

constexpr SystemDriver SystemDriver::with(const DriverChanges& changes) const {
    SystemDriver record = *this;
    changes.source_file.apply(record.source_file);
    changes.parent.apply(record.parent);
    changes.name.apply(record.name);
    changes.bios_list.apply(record.bios_list);
    changes.description.apply(record.description);
    changes.year.apply(record.year);
    changes.maker.apply(record.maker);
    changes.machine_constructor.apply(record.machine_constructor);
    changes.input_port_list.apply(record.input_port_list);
    changes.init.apply(record.init);
    changes.rom_list.apply(record.rom_list);
    changes.device_config_constructor.apply(record.device_config_constructor);
    changes.compatible_parent.apply(record.compatible_parent);
    changes.flags.apply(record.flags);
    return record;
}

using DriverList = std::span<const SystemDriver* const>;

// Defined in systems/.
extern const DriverList drivers;      ///< the systems that can be run
extern const DriverList test_drivers; ///< those that only ROM identification knows
