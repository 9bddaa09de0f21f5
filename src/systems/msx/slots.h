// The MSX's memory: each of four 16 KB pages shows one of four slots, as port A of the PPI says.
#pragma once

#include "core/memory_map.h"

namespace msx {

extern const std::span<const ReadRange8> msx_readmem;
extern const std::span<const WriteRange8> msx_writemem;

/// Clears the RAM, and maps everything as at power-on. The PPI has been reset.
void msx_slots_reset();
void msx_slots_stop();

/// Maps all four pages anew. Does nothing while no machine runs.
void msx_update_slots();

/// Follows port A: maps anew only the pages whose slots it changed, as nothing else has changed since.
void msx_select_slots();

/// Follows a change of one of a cartridge's four bank numbers, if its page shows that cartridge.
void msx_update_cartridge_bank(int cartridge, int bank);

// The memory mapper: for each page, which of the eight segments of RAM it shows in slot 3.
u8 msx_mapper_r(Offset page);
void msx_mapper_w(Offset page, u8 data);

} // namespace msx
