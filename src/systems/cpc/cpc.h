// What the Amstrad CPC's parts share: the gate array and its memory map, the ports, and the renderer.
#pragma once

#include "base/types.h"
#include "input/port_definitions.h"
#include "media/image.h"

#include <array>
#include <span>

class Bitmap;
struct Rect;

namespace cpc {

constexpr u32 LOWER_ROM = 0x10000; ///< in the CPU's region, then the default upper ROM
constexpr u32 DEFAULT_UPPER_ROM = 0x14000;
constexpr u32 DISC_ROM = 0x18000;      ///< upper ROM 7 of the CPC models
constexpr u32 MULTIFACE_ROM = 0x1C000; ///< 8 KB, on the CPC6128 only
constexpr u32 ROM_SIZE = 16_KiB;
constexpr u32 MULTIFACE_SIZE = 8_KiB;
constexpr u32 KC_PALETTE_PROM = 0x18000; ///< in the KC Compact's PROM region

constexpr int CPU_CLOCK = 4'000'000;
constexpr int BORDER = 16; ///< the colour index of the border, after the 16 pens

enum InputPortNumber { KEYBOARD_ROWS = 0, SETTINGS_PORT = 10, MULTIFACE_PORT = 11 };
enum Settings : u8 { MANUFACTURER = 0x07, REFRESH_50HZ = 0x10 };
enum MultifaceSwitches : u8 { MULTIFACE_FITTED = 0x01, MULTIFACE_STOP = 0x02 };

/// The gate array's ROM and mode register.
enum RomConfiguration : u8 { SCREEN_MODE = 0x03, LOWER_ROM_OFF = 0x04, UPPER_ROM_OFF = 0x08, COUNTER_RESET = 0x10 };

extern const std::span<const PortDefinitionEntry> cpc_input_ports, kccomp_input_ports;

/// What more than one of the family's files reads or changes.
struct CpcState {
    u8 rom_configuration = 0; ///< the last byte of the gate array's function 2, whole
    bool vsync = false;       ///< the 6845's VSYNC output, as the renderer last saw it
    u8 port_b_constant = 0;   ///< bits 1-4 of PPI port B: the maker's name and the refresh rate
};

extern CpcState cpc_state;

// ---- The gate array, memory and timing.

void AmstradCPC_GA_Write(u8 data);
/// The 128 KB models' RAM configuration, which takes only bytes with both top bits set.
void AmstradCPC_PALWrite(u8 data);
void AmstradCPC_SetUpperRom(u8 number);
void Amstrad_RethinkMemory();
void Amstrad_Reset();
/// At the start of every HSYNC pulse: one line of the 52 between interrupts.
void amstrad_interrupt_timer_update();
/// Brings the 6845 and the picture up to the Z80's time; everything whose effect depends on the beam calls it first.
void amstrad_update_crtc();
void amstrad_video_eof();

void machine_init_amstrad();
void machine_init_kccomp();
void amstrad_machine_stop();

// ---- The ports and the Multiface.

u8 amstrad_port_r(Offset port);
void amstrad_port_w(Offset port, u8 data);
/// Starts the PPI with the CPC's wiring; `port_b_constant` is what its port B reads in bits 1-4.
void amstrad_ports_start(u8 port_b_constant);
void multiface_init();
void multiface_reset();
void multiface_stop();
/// Lays the Multiface's ROM and RAM over the lowest 16 KB while it is paged in.
void multiface_rethink_memory();
bool multiface_hardware_enabled();
u8 amstrad_psg_porta_r(Offset);

// ---- The picture.

bool video_start_amstrad();
void video_update_amstrad(Bitmap& bitmap, const Rect& clip);
void amstrad_vh_execute_crtc_cycles(int clocks);
void amstrad_vh_update_colour(int index, u8 hardware_colour);
void amstrad_vh_update_mode(int mode);
void palette_init_amstrad_cpc(std::span<u16> color_table, std::span<const u8> color_prom);
void palette_init_kccomp(std::span<u16> color_table, std::span<const u8> color_prom);
void palette_init_amstrad_plus(std::span<u16> color_table, std::span<const u8> color_prom);

// ---- Images.

bool snapshot_load_amstrad(ImageSlot& image, std::span<const u8> file);
/// The most of a snapshot that is read: its header of 256 bytes and a dump of 128 KB, the larger of the two that it
/// may hold. Nothing after the dump is read, such as the chunks that some programs write after it, so that a longer
/// file is read only this far.
inline constexpr u32 CPC_LONGEST_SNAPSHOT = 0x100 + 128_KiB;
bool device_load_amstrad_plus_cartridge(ImageSlot& image, std::span<const u8> file);

} // namespace cpc
