// What the files of the Macintosh family share: the RAM, the model, and the entry points of each part.
#pragma once

#include "core/memory_map.h"
#include "input/port_definitions.h"

#include <span>

class Bitmap;
struct FileHandle;
struct Rect;
struct SoundSlot;

namespace mac {

constexpr Offset ROM_START = 0x400000;
constexpr u32 ROM_SIZE = 0x20000;
constexpr u32 REGION_SIZE = 0x420000;
constexpr int SCANLINES = 370;
constexpr int VISIBLE_LINES = 342;
constexpr int SCREEN_WIDTH = 512;

enum Model : u8 { MAC_512KE = 1, MAC_PLUS = 2 };

struct MacState {
    Model model = MAC_PLUS;
    u32 ram_size = 0x400000;
    std::span<u8> ram; ///< host-order words, as the 68000's bus keeps them
    std::span<u8> rom;
    int scanline = 0;
};

extern MacState mac_state;

/// A byte of the RAM at an address of the 68000's, wrapped to the RAM.
inline u8& ram_byte(u32 address) { return mac_state.ram[(address & (mac_state.ram_size - 1)) ^ 1]; }

// Input ports.
enum Port : u8 { BUTTON_PORT, MOUSE_X_PORT, MOUSE_Y_PORT, FIRST_KEY_PORT };
constexpr int KEY_PORTS = 7;
extern const std::span<const PortDefinitionEntry> mac_ports;

// machine.cpp
extern const ReadMap mac512ke_read_map, macplus_read_map;
extern const WriteMap mac512ke_write_map, macplus_write_map;
void init_mac512ke();
void init_macplus();
void machine_init_mac();
void machine_stop_mac();
void mac_interrupt();

// video.cpp: the screen and the sound, both read from RAM.
void palette_init_mac(std::span<u16> color_table, std::span<const u8> color_prom);
bool video_start_mac();
void mac_set_screen_buffer(int which);
bool mac_sh_start(const SoundSlot& slot);
void mac_sh_data_w(int line);
void mac_set_sound_buffer(int which);
void mac_enable_sound(bool on);
void mac_set_volume(int volume);

// keyboard.cpp: the keyboard and the real-time clock.
void mac_keyboard_reset();
void mac_keyboard_init();
void mac_keyboard_command(u8 byte);
void mac_keyboard_answer();
void mac_clock_reset();
/// Bit 2 selects the chip when low, a falling edge of bit 1 moves bit 0 in or the next bit out.
void mac_clock_port_b(u8 data);
int mac_clock_data_out();
void mac_end_of_frame();
void nvram_handler_mac(FileHandle* file, bool saving);

} // namespace mac
