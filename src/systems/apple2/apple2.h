// What the files of the Apple II family share: the soft switches, the RAM and the entry points of each part.
#pragma once

#include "core/memory_map.h"
#include "input/port_definitions.h"

#include <span>

class Bitmap;
struct Rect;

namespace apple2 {

/// The soft switches, one bit each, with the hardware's names.
enum SoftSwitch : u32 {
    STORE80 = 0x00001,
    RAMRD = 0x00002,
    RAMWRT = 0x00004,
    INTCXROM = 0x00008,
    ALTZP = 0x00010,
    SLOTC3ROM = 0x00020,
    COL80 = 0x00040,
    ALTCHARSET = 0x00080,
    TEXT = 0x00100,
    MIXED = 0x00200,
    PAGE2 = 0x00400,
    HIRES = 0x00800,
    AN0OFF = 0x01000,
    AN1OFF = 0x02000,
    AN2OFF = 0x04000,
    DHIRES = 0x08000,
    LCRAM = 0x10000,
    LCBANK = 0x20000,
    LCWRITE = 0x40000,
    ROMSWITCH = 0x80000,
    ALL_SWITCHES = 0xFFFFF,
};

constexpr u32 AUX = 0x10000; ///< where the auxiliary 64 KB begin in the RAM

/// What the machine, the video and the keyboard share.
struct Apple2State {
    u32 a2 = 0;        ///< the soft switches; the one thing of the machine's own that a saved state keeps
    std::span<u8> ram; ///< 128 KB: main memory, then auxiliary memory
};

extern Apple2State apple2_state;

// Input ports.
enum Port : u8 {
    VBLANK_PORT,
    KEY_ROWS_PORT, ///< seven of them, 1 to 7
    MODIFIERS_PORT = 8,
    PADDLES_PORT, ///< four of them, 9 to 12
};
constexpr int KEY_ROWS = 7;
enum Modifier : u16 {
    CAPS_LOCK = 0x01,
    LEFT_SHIFT = 0x02,
    RIGHT_SHIFT = 0x04,
    CONTROL = 0x08,
    OPEN_APPLE = 0x10,
    SOLID_APPLE = 0x20,
    BUTTON_2 = 0x40,
    RESET_KEY = 0x80,
};
constexpr u16 VBLANK_BIT = 0x40;

extern const std::span<const PortDefinitionEntry> apple2_ports;

// The machine.
extern const std::span<const ReadRange8> apple2_readmem;
extern const std::span<const WriteRange8> apple2_writemem;
void init_apple2(); ///< once a run
void machine_init_apple2();
void machine_stop_apple2();
void apple2_interrupt();
/// What the bus shows where nothing drives it: the byte the video last fetched.
u8 apple2_video_scanner_byte();

// The video.
void apple2_palette_init(std::span<u16> color_table, std::span<const u8> color_prom);
bool video_start_apple2();
bool video_start_apple2p();
bool video_start_apple2e();
void video_update_apple2(Bitmap& bitmap, const Rect& clip);

// The keyboard encoder.
void AY3600_init();
/// The latched key, with the strobe in bit 7.
u8 AY3600_keydata_strobe_r();
/// Clears the strobe; the latched key, with bit 7 set while a key is down.
u8 AY3600_anykey_clearstrobe_r();
int inputx_queue_chars_AY3600(std::span<const char32_t> characters);
bool inputx_accept_char_AY3600(char32_t character);

} // namespace apple2
