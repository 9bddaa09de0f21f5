// The list of families. Each one's models.cpp defines its `Family`.
#pragma once

#include "core/driver.h"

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
