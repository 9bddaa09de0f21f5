// The cartridge slot, and a loader for cartridges that are plain dumps.
#pragma once

#include "core/regions.h"
#include "media/image.h"

/// Makes `device` a cartridge slot: read only, loaded before the driver's init routine, resetting the machine when
/// it is changed. Flags that it has already, such as DEVICE_MUST_BE_LOADED, stay, where the slot's flags would be
/// those two alone: a system hands its whole descriptor in, and a flag it gave is meant.
DeviceDescriptor cartslot_specify(DeviceDescriptor device);

enum CartridgeFlag : u32 {
    CARTRIDGE_POWER_OF_TWO = 0x01,  ///< other sizes are refused
    CARTRIDGE_MIRROR = 0x02,        ///< a short file is repeated up to the maximum size
    CARTRIDGE_LITTLE_ENDIAN = 0x04, ///< the file's words have their low byte first
    CARTRIDGE_16BIT = 0x08,
    CARTRIDGE_32BIT = 0x10,
};

/// Where a plain dump goes, and what it must look like.
struct CartridgeLayout {
    RegionCode region = REGION_CPU1;
    u32 offset = 0;
    u32 min_size = 0;
    u32 max_size = 0;
    u32 flags = 0;
};

/// Fills `max_size` bytes of the region: with the file, then with zeros or mirrors. A refused file changes nothing.
bool cartslot_load_generic(ImageSlot& image, std::span<const u8> file, const CartridgeLayout& layout);

/// The same as a device's loader: `.load = cartslot_loader<CartridgeLayout{REGION_CPU1, 0x8000, 1, 32_KiB}>`.
template <CartridgeLayout layout> bool cartslot_loader(ImageSlot& image, std::span<const u8> file) {
    return cartslot_load_generic(image, file, layout);
}

/// A cartridge slot for plain dumps of the layout, which turns down a longer file before reading it:
/// `cartslot_dump<CartridgeLayout{REGION_CPU1, 0x8000, 1, 32_KiB}>({.extensions = "bin"})`.
template <CartridgeLayout layout> DeviceDescriptor cartslot_dump(DeviceDescriptor device) {
    device.load = cartslot_loader<layout>;
    device.max_size = layout.max_size;
    return cartslot_specify(std::move(device));
}
