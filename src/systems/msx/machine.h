// The MSX around its slots: ports, interrupts, keyboards, the disk interface and tapes.
#pragma once

#include "core/memory_map.h"
#include "input/port_definitions.h"
#include "media/cassette_image.h"
#include "media/image.h"

namespace msx {

enum InputPortNumber {
    KEYBOARD_PORTS = 0, ///< six, with two rows each
    GAME_PORTS = 6,     ///< two
    SETTINGS_PORT = 8,
};

enum Setting : u8 { RESOLUTION = 0x03, LIMIT_SPRITES = 0x20, SWAP_GAME_PORTS = 0x40, SIMPL = 0x80 };
enum Led { DISK_LED, CAPS_LED, KANA_LED };

using InputPorts = std::span<const PortDefinitionEntry>;
extern const InputPorts international_ports, uk_ports, japanese_ports, korean_ports;
extern const InputPorts international_keypad_ports, japanese_keypad_ports;

extern const std::span<const ReadRange8> msx_readport, msx2_readport;
extern const std::span<const WriteRange8> msx_writeport, msx2_writeport;

void init_msx();
void init_msx2();
void machine_init_msx();
void machine_init_msx2();
void machine_stop_msx();
void nvram_handler_msx2(FileHandle* file, bool saving);

void msx_vdp_interrupt(bool asserted);
void msx_interrupt();
void msx2_interrupt();

// The PSG's two I/O ports.
u8 msx_psg_port_a_r(Offset);
u8 msx_psg_port_b_r(Offset);
void msx_psg_port_b_w(Offset, u8 data);

/// An FM-PAC's YM2413, which ignores writes until the cartridge enables it.
void msx_fmpac_w(Offset offset, u8 data);
void msx_fmpac_enable(bool enabled);

// ---- The disk interface, whose registers lie in the last bytes of its cartridge's ROM.

void msx_disk_init();
/// The 8 KB that the cartridge shows at 0x6000.
void msx_disk_set_rom(std::span<u8> upper_half);
u8 msx_disk_page1_r(Offset offset);
u8 msx_disk_page2_r(Offset offset);
void msx_disk_w(Offset offset, u8 data);
bool device_load_msx_floppy(ImageSlot& drive, FileHandle& file);

extern const CassetteFormat fmsx_cas_format;

} // namespace msx
