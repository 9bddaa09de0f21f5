// The list of families. Each one's models.cpp defines its `Family`.
#pragma once

#include "core/driver.h"

/// A `DriverFlag` that only describes: the record's firmware or processor is a later replacement for the maker's.
constexpr u32 GAME_REPLACED_FIRMWARE = 0x0800;

struct Family {
    DriverList runnable;
    DriverList identification_only;
};

extern const Family gameboy_family;
extern const Family genesis_family;
extern const Family saturn_family;
extern const Family sms_family;
extern const Family nes_family;
extern const Family snes_family;
extern const Family spectrum_family;
extern const Family msx_family;
extern const Family coco_family;
extern const Family trs80_family;
