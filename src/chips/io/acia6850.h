// The MC6850 ACIA as a connector only: each of its two registers is handed to a routine of the system's, which decides
// what status and data mean. There is no serial timing, no interrupt and no baud rate.
#pragma once

#include "core/memory_map.h"

constexpr int MAX_ACIA6850 = 4;

/// Any routine may be missing: its register then reads 0 and ignores writes.
struct Acia6850Interface {
    u8 (*status_r)() = nullptr;
    u8 (*receive_r)() = nullptr;
    void (*control_w)(u8 data) = nullptr;
    void (*transmit_w)(u8 data) = nullptr;
};

/// The interface must last for the run. An instance beyond the last is ignored.
void acia6850_config(int which, const Acia6850Interface* interface);
void acia6850_unconfig();
/// Nothing to do: the connector keeps no state but its interfaces, which a reset leaves in place.
void acia6850_reset();

/// Offset 0 is the status and control register, 1 the data register; any other reads 0.
u8 acia6850_read(int which, Offset offset);
void acia6850_write(int which, Offset offset, u8 data);

template <int which> u8 acia6850_r(Offset offset) { return acia6850_read(which, offset); }
template <int which> void acia6850_w(Offset offset, u8 data) { acia6850_write(which, offset, data); }

// The handlers of the four instances, for the maps.
inline constexpr auto acia6850_0_r = acia6850_r<0>, acia6850_1_r = acia6850_r<1>, acia6850_2_r = acia6850_r<2>,
                      acia6850_3_r = acia6850_r<3>;
inline constexpr auto acia6850_0_w = acia6850_w<0>, acia6850_1_w = acia6850_w<1>, acia6850_2_w = acia6850_w<2>,
                      acia6850_3_w = acia6850_w<3>;
