// The TI-81, TI-85 and TI-86 graphing calculators: a Z80, paged ROM and RAM, a keypad of seven groups, a 200 Hz timer
// and a bitmap LCD.
#pragma once

#include "base/rect.h"
#include "core/memory_map.h"
#include "input/port_definitions.h"

#include <array>

class Bitmap;
struct FileHandle;
struct ImageSlot;

namespace ti85 {

enum Model : u8 { NO_MODEL, TI81, TI85, TI86 };

/// What the ports set, and what the LCD shows. Shared by the machine and the LCD.
struct Calculator {
    Model model = NO_MODEL;            ///< kept across resets, so that a reset can tell itself from the first start
    bool timer_interrupt_mask = false; ///< the 200 Hz interrupt is enabled: the calculator runs
    bool timer_interrupt_flag = false;
    bool on_interrupt_enable = false;
    bool on_interrupt_flag = false;
    bool on_key_down = false;
    u8 port3_bit1 = 0;
    u8 lcd_status = 0; ///< 8 while the LCD is on
    u8 lcd_memory_base = 0;
    u8 lcd_contrast = 0;
    u8 keypad_mask = 0;
    u8 page_a = 0, page_b = 0;
    u8 power_mode = 0;
    std::array<u8, 3> port4_fields{};
    u8 ti81_port7 = 0;
};

const Calculator& calculator_state();

extern const std::span<const PortDefinitionEntry> ti81_keypad, ti85_keypad;

extern const ReadMap ti81_readmem, ti85_readmem, ti86_readmem;
extern const WriteMap ti81_writemem, ti85_writemem, ti86_writemem;
extern const ReadMap ti81_readport, ti85_readport, ti86_readport;
extern const WriteMap ti81_writeport, ti85_writeport, ti86_writeport;

void machine_init_ti81();
void machine_init_ti85();
void machine_init_ti86();
void machine_stop_ti85();

void nvram_handler_ti81(FileHandle* file, bool saving);
void nvram_handler_ti86(FileHandle* file, bool saving);

/// What a snapshot gives the ports. The TI-86's pages carry their RAM flag in bit 6.
struct SnapshotPorts {
    u8 keypad_mask = 0;
    u8 page_a = 0, page_b = 0;
    u8 power_mode = 0;
    u8 lcd_memory_base = 0;
    bool lcd_on = false;
    u8 contrast = 0;
    bool timer_on = false;
};

/// Sets the ports and paging from a snapshot; on the TI-86 its RAM too.
void restore_snapshot(const SnapshotPorts& ports, std::span<const u8> ti86_ram);

/// "sav" files, of the TI-85 and TI-86.
bool snapshot_load_ti8x(ImageSlot& image, std::span<const u8> file);
/// A snapshot's one length on each calculator. A longer file is turned down as it is mounted, before it is read, and
/// so stops the start as any image refused there does; the loader, which would read it whole first, refuses only a
/// shorter one, after which the calculator runs on as it was.
constexpr std::size_t TI85_SNAPSHOT_SIZE = 32'976, TI86_SNAPSHOT_SIZE = 131'284;

void palette_init_ti85(std::span<u16> color_table, std::span<const u8>);
void video_update_ti85(Bitmap& bitmap, const Rect& clip);

} // namespace ti85
