// What a family gives the lists of all systems. Each one's models.cpp defines its `Family`, which
// systems/drivers.cpp declares and enters.
#pragma once

#include "core/driver.h"

/// A `DriverFlag` that only describes: the record's firmware or processor is a later replacement for the maker's.
constexpr u32 GAME_REPLACED_FIRMWARE = 0x0800;

/// The ColecoVision, whose cartridges its computer form also runs.
namespace coleco {
extern const SystemDriver driver_coleco;
}

struct Family {
    DriverList runnable;
    DriverList identification_only;
};
