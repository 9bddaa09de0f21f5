// What the files of the Lisa family share: the model's features, the memories, and the lines between the memory
// unit, the keyboard processor, the floppy processor and the 68000's interrupts.
#pragma once

#include "core/memory_map.h"
#include "input/port_definitions.h"
#include "media/device.h"

#include <span>

class Bitmap;
struct FileHandle;
struct Rect;

namespace lisa {

constexpr u32 BOOT_ROM_SIZE = 0x4000;
constexpr u32 RAM_SIZE = 0x200000;
constexpr u32 SHARED_RAM_SIZE = 0x400;
constexpr u32 FDC_ROM_START = 0x1000, FDC_ROM_SIZE = 0x1000;

/// The model, as the driver's init sets it.
enum Feature : u8 {
    FAST_VIAS = 0x01,      ///< the VIAs at 1.25 MHz instead of 500 kHz
    LISA2_WIRING = 0x02,   ///< of the floppy processor's board
    LISA210_WIRING = 0x04, ///< and of the Macintosh XL
    WIRING = 0x06,
    MACXL_SCREEN = 0x10, ///< 608 x 431 instead of 720 x 364
};

struct LisaState {
    u8 features = LISA2_WIRING;
    std::span<u8> ram;        ///< host-order words, as the 68000's bus keeps them
    std::span<u8> boot_rom;   ///< the same
    std::span<u8> shared_ram; ///< the floppy processor's, which the 68000 reaches a byte a word
    std::span<u8> fdc_rom;
    std::span<const u8> video_state_rom;

    // The interrupt sources.
    bool nmi_latched = false; ///< a memory error
    bool vertical_retrace_enable = false, vertical_retrace_pending = false;
    bool fdc_irq = false;
    bool disk_diag = false;
};

extern LisaState lisa_state;

/// The RAM word at a physical address of 21 bits.
inline u32 ram_word_offset(u32 physical) { return physical & (RAM_SIZE - 2); }

// Input ports.
enum Port : u8 { MOUSE_X_PORT, MOUSE_Y_PORT, FIRST_KEY_PORT };
constexpr int KEY_PORTS = 8;
extern const std::span<const PortDefinitionEntry> lisa_ports;

// machine.cpp: the memory unit and the I/O space.
extern const ReadMap lisa_read_map;
extern const WriteMap lisa_write_map;
void lisa_mmu_init(); ///< once a run: every segment empty
void lisa_mmu_reset();
/// The byte offset into the RAM where the screen starts.
u32 lisa_display_base();

// cops.cpp: the keyboard and clock processor, the VIAs and the interrupt level.
void lisa_cops_init(); ///< once a run, before the parameter memory sets the clock
void lisa_cops_reset();
void lisa_interrupt();
void lisa_update_irq();
void lisa_set_nmi(bool latched);
void lisa_set_clock_from_host();

// fdc.cpp: the floppy processor's board.
extern const ReadMap lisa_fdc_read_map, lisa210_fdc_read_map;
extern const WriteMap lisa_fdc_write_map, lisa210_fdc_write_map;
void lisa_fdc_init(); ///< once a run
void lisa_fdc_reset();
void lisa_fdc_stop();
DeviceDescriptor lisa_floppy_device();

// video.cpp: the screen and the parameter memory.
void palette_init_lisa(std::span<u16> color_table, std::span<const u8> color_prom);
bool video_start_lisa();
void video_update_lisa(Bitmap& bitmap, const Rect& clip);
void nvram_handler_lisa(FileHandle* file, bool saving);

} // namespace lisa
