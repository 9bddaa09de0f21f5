// The Sharp pocket computers: an SC61860 whose ports strobe and read the keyboard, RAM whose contents a battery
// keeps, and a dot-matrix LCD with indicator symbols, all of it in four families.
#pragma once

#include "base/rect.h"
#include "core/memory_map.h"
#include "cpu/sc61860/sc61860.h"
#include "input/port_definitions.h"

#include <array>

class Bitmap;
struct FileHandle;

namespace pocketc {

enum Family : u8 { PC1401, PC1251, PC1350, PC1403 };

/// What the ports latch and the LCD holds; shared by the machine, the keyboard and the LCD.
struct PocketState {
    Family family = PC1401;
    u8 outa = 0, outb = 0, portc = 0;
    std::array<u8, 4> asic{}; ///< the PC-1403's; register 3 strobes its keyboard
    bool power_on = false;    ///< the first second of a run whose memory the battery kept
    std::array<u8, 0x1000> lcd{};
    int origin_x = 152, origin_y = 67; ///< of the PC-1403's display
};

extern PocketState pocket;

// Keyboards.
extern const std::span<const PortDefinitionEntry> pc1401_keys, pc1251_keys, pc1350_keys, pc1403_keys;
u8 pc1401_ina();
u8 pc1251_ina();
u8 pc1350_ina();
u8 pc1403_ina();
u8 pc1401_inb();
u8 pc1251_inb();
u8 pc1350_inb();

// Ports.
constexpr int PC1401_SWITCHES = 10, PC1350_SWITCHES = 8, PC1251_SWITCHES = 7;

// The LCDs.
u8 pc1401_lcd_read(Offset offset);
void pc1401_lcd_write(Offset offset, u8 data);
u8 pc1251_lcd_read(Offset offset);
void pc1251_lcd_write(Offset offset, u8 data);
u8 pc1350_lcd_read(Offset offset);
void pc1350_lcd_write(Offset offset, u8 data);
u8 pc1403_lcd_read(Offset offset);
void pc1403_lcd_write(Offset offset, u8 data);
void palette_init_pocketc(std::span<u16> color_table, std::span<const u8>);
bool video_start_pc1403();
void video_update_pc1401(Bitmap& bitmap, const Rect& clip);
void video_update_pc1251(Bitmap& bitmap, const Rect& clip);
void video_update_pc1350(Bitmap& bitmap, const Rect& clip);
void video_update_pc1403(Bitmap& bitmap, const Rect& clip);

// The machines.
extern const Sc61860Config pc1401_config, pc1251_config, pc1350_config, pc1403_config;
extern const ReadMap pc1401_readmem, pc1251_readmem, pc1350_readmem, pc1403_readmem;
extern const WriteMap pc1401_writemem, pc1251_writemem, pc1350_writemem, pc1403_writemem;
void machine_init_pc1401();
void machine_init_pc1251();
void machine_init_pc1350();
void machine_init_pc1403();
void nvram_handler_pocketc(FileHandle* file, bool saving);
void pocketc_driver_init(Family family);

} // namespace pocketc
