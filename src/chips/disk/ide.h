// An IDE controller with one drive and bus-master DMA. There is one, number 0.
#pragma once

#include "chips/io/pins.h"
#include "media/harddisk.h"

struct IdeInterface {
    LineCallback interrupt = nullptr; ///< also called when the level stays the same
};

/// Starts the controller afresh, with a disk or none; ide_controller_reset follows. The disk must stay open until the
/// next call. One whose sectors are not of 512 bytes counts as none, and gives false.
bool ide_controller_init_custom(int which, const IdeInterface& interface, ChdFile* disk);
/// With the first disk of the machine's ROM list.
bool ide_controller_init(int which, const IdeInterface& interface);
void ide_controller_reset(int which);

/// For the `ide_hd_` calls of a hard-disk device: `ide_hd_load(image, ide_connection<on_interrupt>)`.
template <LineCallback interrupt>
inline constexpr IdeConnection ide_connection = {
    .attach = [](int which, ChdFile* disk) { ide_controller_init_custom(which, {interrupt}, disk); },
    .reset = ide_controller_reset,
};

/// What IDENTIFY DEVICE answers, which a machine may change.
std::span<u8, 512> ide_get_features(int which);

// Reads fail until the guest has sent these 34 bytes, which must stay where they are. An empty span is no password.
void ide_set_master_password(int which, std::span<const u8> password);
void ide_set_user_password(int which, std::span<const u8> password);

/// Offsets 0 to 7 of the command block, or with `control_block` of the block whose offset 6 is device control.
/// Only the data register is 16 bits wide.
u16 ide_bus_0_r(bool control_block, Offset offset);
void ide_bus_0_w(bool control_block, Offset offset, u16 data);

// The registers at their PC addresses, 1F0 and 3F6, from the start of a range on a little-endian bus.
u16 ide_controller16_0_r(Offset offset, u16 mem_mask);
void ide_controller16_0_w(Offset offset, u16 data, u16 mem_mask);
u32 ide_controller32_0_r(Offset offset, u32 mem_mask);
void ide_controller32_0_w(Offset offset, u32 data, u32 mem_mask);

// The eight bytes of the bus master, which works in the memory of the CPU that starts it.
u32 ide_bus_master32_0_r(Offset offset, u32 mem_mask);
void ide_bus_master32_0_w(Offset offset, u32 data, u32 mem_mask);
