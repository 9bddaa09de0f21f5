// The PC's three parallel ports. Bits 3, 2 and 1 of input port 2 say which are fitted.
#pragma once

#include "core/cpu_type.h"
#include "core/handlers.h"
#include "media/centronics.h"

struct ParallelPortConfig {
    void (*interrupt)(int port, IrqLineState state) = nullptr;
};

/// Resets the port, so it comes before pc_lpt_set_device.
void pc_lpt_config(int port, const ParallelPortConfig& config = {});
void pc_lpt_set_device(int port, const ParallelPortDevice& device);

/// The attached device has changed its lines.
void pc_lpt_handshake_in(int port, u8 lines, u8 mask);

/// Offset 0 is data, 1 status and 2 control.
u8 pc_lpt_read(int port, Offset offset);
void pc_lpt_write(int port, Offset offset, u8 data);

inline constexpr auto pc_parallelport0_r = bound<pc_lpt_read, 0>;
inline constexpr auto pc_parallelport1_r = bound<pc_lpt_read, 1>;
inline constexpr auto pc_parallelport2_r = bound<pc_lpt_read, 2>;
inline constexpr auto pc_parallelport0_w = bound<pc_lpt_write, 0>;
inline constexpr auto pc_parallelport1_w = bound<pc_lpt_write, 1>;
inline constexpr auto pc_parallelport2_w = bound<pc_lpt_write, 2>;
