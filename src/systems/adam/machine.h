// The Adam: the ColecoVision's processor, video, sound and controllers with 128 KiB of RAM in 32 KiB blocks, and the
// network master that serves its keyboard, printer and disk drives.
#pragma once

#include "chips/io/colecovision.h"
#include "input/port_definitions.h"
#include "media/floppy_image.h"
#include "media/image.h"

#include <array>

namespace adam {

/// The CPU region: the two RAMs, the firmware, the cartridge, and a sink for writes to ROM.
enum RegionOffset : u32 {
    INTERNAL_RAM = 0x00000,
    EXPANSION_RAM = 0x10000,
    WP_ROM = 0x20000,
    CARTRIDGE = 0x28000,
    OS7_ROM = 0x30000,
    NOTHING = 0x32000, ///< 24 KiB that read 0
    EOS_ROM = 0x38000,
    WRITE_SINK = 0x3A000,
    REGION_SIZE = 0x42000,
};

/// The keyboard's ports follow the controllers'.
constexpr int KEYBOARD_PORT = COLECO_ROLLER_Y + 1, KEYBOARD_PORTS = 10;

/// The controllers' port of extra controllers chooses none at all with 0 in these bits.
constexpr u8 CONTROLLER_CHOICE = 0x0F;

constexpr u16 PCB_ADDRESS = 0xFEC0;
constexpr int KEYBOARD_BUFFER = 15;

struct AdamState {
    int lower_memory = 0, upper_memory = 0; ///< the memory map controller's modes, 0-3
    u8 net_data = 0;                        ///< the last value written to the network port
    u16 pcb = PCB_ADDRESS;
    ColecoControllers controllers;
    bool video_line = false;
    std::array<u8, KEYBOARD_BUFFER> keyboard_buffer{}; ///< oldest first
    int keyboard_count = 0;
    std::array<u8, 256> key_timers{}; ///< counts up from 0xEB to 0 while a code may not repeat
};
extern AdamState adam_state;

extern const std::span<const PortDefinitionEntry> input_ports;
extern const ReadMap adam_readmem, adam_readport;
extern const WriteMap adam_writemem, adam_writeport;
extern const FloppyFormat floppyoptions_adam[1];

void adam_vdp_interrupt(bool state);
void adam_interrupt();
void init_adam();
void machine_init_adam();
bool device_load_adam_cart(ImageSlot& image, std::span<const u8> file);
/// The cartridge's window, which a longer file is refused for overfilling.
inline constexpr u32 ADAM_CARTRIDGE_SIZE = 32_KiB;

// The network master (adamnet.cpp).

/// Byte 0 of the PCB and of each of its fifteen DCBs back to their starting values.
void resetPCB();
/// Answers a write of `data` at `address`, at or above the PCB, after it is stored.
void master6801_behaviour(u16 address, u8 data);

// The keyboard (keyboard.cpp).

void clear_keyboard_buffer();
/// The oldest code, or 0 when none waits.
u8 getKeyFromBuffer();
void addToKeyboardBuffer(u8 code);
/// Once a frame: the held keys' codes into the buffer.
void exploreKeyboard();

} // namespace adam
