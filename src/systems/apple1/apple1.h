// What the files of the Apple I share.
#pragma once

#include "core/memory_map.h"
#include "input/port_definitions.h"

#include <span>

class Bitmap;
struct Rect;
struct ImageSlot;

namespace apple1 {

// Input ports.
enum Port : u8 { KEYS_PORT, CONTROL_KEYS_PORT = 3, SETTINGS_PORT };
constexpr int KEY_PORTS = 4;
// The low three bits carry on the key tables: keys 48 to 50 are bits 0 to 2 of port 3, since 48 /
// 16 = 3, so these values must not move.
enum ControlKey : u16 {
    BACKSPACE = 0x01,
    SPACE = 0x02,
    ESCAPE = 0x04,
    LEFT_SHIFT = 0x08,
    RIGHT_SHIFT = 0x10,
    RESET_KEY = 0x20,
    CLEAR_KEY = 0x40,
};
constexpr u16 RAM_52K = 0x01;

extern const std::span<const PortDefinitionEntry> apple1_ports;
extern const std::span<const ReadRange8> apple1_readmem;
extern const std::span<const WriteRange8> apple1_writemem;

void machine_init_apple1();
void apple1_interrupt();
bool video_start_apple1();
void video_update_apple1(Bitmap& bitmap, const Rect& clip);
bool snapshot_load_apple1(ImageSlot& image, std::span<const u8> file);
// This is 12 bytes of header and 4,084 of data. It is both the least the loader accepts and the
// most it uses.
inline constexpr std::size_t APPLE1_SNAPSHOT_SIZE = 4096;

} // namespace apple1
