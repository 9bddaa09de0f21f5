// The two real-time clocks that a disk controller can carry. Both tell the host's local time, and cannot be set.
#pragma once

#include "base/types.h"

namespace coco {

// The DS1315 hides until it has been shown a pattern of 64 bits, by reads at a 0 and a 1 address. It then gives the
// time in 64 bits.
void ds1315_init();
u8 ds1315_r_0(Offset);
u8 ds1315_r_1(Offset);
u8 ds1315_r_data(Offset);
void ds1315_w_data(Offset, u8 data);

// The MSM6242B has a register for each digit. Selecting one brings them all up to date.
void m6242_init(bool twenty_four_hours);
u8 m6242_address_r(Offset);
void m6242_address_w(Offset, u8 data);
u8 m6242_data_r(Offset);
void m6242_data_w(Offset, u8 data);

} // namespace coco
