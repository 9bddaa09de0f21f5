// The eight channels that copy between the processor's addresses (the A bus) and the registers at 0x21xx (the B bus).
#pragma once

#include "base/types.h"

namespace snes {

void start_dma();
bool is_dma_register(u16 address);

/// Runs the whole transfer of each channel in the mask, in no time.
void snes_gdma(u8 channels);

/// The transfers that go with the picture: at its top, and before each of its lines.
void snes_hdma_init();
void snes_hdma();

} // namespace snes
