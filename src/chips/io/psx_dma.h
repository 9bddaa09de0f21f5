// How the PlayStation's devices attach to its DMA controller.
#pragma once

#include "base/types.h"

#include <array>

constexpr int PSX_DMA_CHANNELS = 7;

/// Moves so many 32-bit words, at a byte address in main RAM.
using PsxDmaHandler = void (*)(u32 address, u32 words);

struct PsxDmaDevice {
    PsxDmaHandler read = nullptr;  ///< from the device to memory
    PsxDmaHandler write = nullptr; ///< from memory to the device
};

/// What the controller calls when a transfer starts on a channel.
inline std::array<PsxDmaDevice, PSX_DMA_CHANNELS> psx_dma_devices;

inline void psx_dma_install_read_handler(int channel, PsxDmaHandler read) { psx_dma_devices[channel].read = read; }
inline void psx_dma_install_write_handler(int channel, PsxDmaHandler write) { psx_dma_devices[channel].write = write; }
