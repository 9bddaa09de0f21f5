// The cartridge port, and what plugs into it.
#pragma once

#include "core/handlers.h"
#include "media/device.h"

namespace coco {

/// A cartridge that starts itself ties the CART line to the processor's clock.
enum CartLine { CART_LOW, CART_HIGH, CART_CLOCKED };

/// What the machine gives a cartridge.
struct CocoCartridgeCallbacks {
    void (*set_cart_line)(CartLine value);
    void (*set_rom_bank)(int bank);
};

/// All are optional. Offsets count from 0xFF40.
struct CocoCartridgeInterface {
    void (*init)(const CocoCartridgeCallbacks& port) = nullptr;
    void (*exit)() = nullptr;
    ReadHandler8 read = nullptr;
    WriteHandler8 write = nullptr;
    void (*enable_sound)(bool on) = nullptr;
};

extern const CocoCartridgeCallbacks coco_cartridge_callbacks, coco3_cartridge_callbacks;
extern const CocoCartridgeInterface cartridge_fdc_coco, cartridge_fdc_dragon;

// The slot for ROM cartridges.
DeviceDescriptor coco_cartridge_device();
DeviceDescriptor coco3_cartridge_device();

/// For a snapshot that brings a cartridge's ROM along: from the next reset on, a ROM cartridge is plugged in.
void set_cartridge_present();

/// At every reset. The disk controller takes the port unless a ROM cartridge has.
void start_cartridge(const CocoCartridgeInterface& disk_controller, const CocoCartridgeCallbacks& port);
void stop_cartridge();

u8 coco_cartridge_r(Offset offset);
void coco_cartridge_w(Offset offset, u8 data);
void enable_cartridge_sound(bool on);

u8 cart_line_r(Offset);
/// Reads PIA 1, which has seen another edge of a clocked CART line by then.
u8 coco_pia_1_r(Offset offset);

// ---- The Color Computer 3's virtual hard disk, at 0xFF80 in the disk controller's space.

DeviceDescriptor coco_vhd_device();
u8 coco_vhd_io_r(Offset offset);
void coco_vhd_io_w(Offset offset, u8 data);

} // namespace coco
