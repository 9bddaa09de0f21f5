// What the files of the Amiga family share: the custom chips' registers, chip memory and the entry points of each
// part.
#pragma once

#include "core/memory_map.h"
#include "input/port_definitions.h"

#include <array>
#include <span>

class Bitmap;
struct FileHandle;
struct ImageSlot;
struct Rect;

namespace amiga {

constexpr u32 REGION_SIZE = 0x200000;
constexpr u32 CHIP_RAM_SIZE = 0x80000;
constexpr u32 ROM_START = 0x180000, ROM_SIZE = 0x80000;
constexpr int CPU_CLOCK = 7'159'090;
constexpr int FRAME_RATE = 60;
constexpr int SCREEN_WIDTH = 456, SCREEN_HEIGHT = 262;
constexpr int VISIBLE_LEFT = 120, VISIBLE_TOP = 32;

// DMACON.
enum Dma : u16 {
    DSKEN = 0x0010,
    SPREN = 0x0020,
    BLTEN = 0x0040,
    COPEN = 0x0080,
    BPLEN = 0x0100,
    DMAEN = 0x0200,
    BZERO = 0x2000,
    BBUSY = 0x4000
};

// INTREQ and INTENA.
enum Interrupt : u16 {
    DSKBLK = 0x0002,
    PORTS = 0x0008,
    VERTB = 0x0020,
    BLIT = 0x0040,
    EXTER = 0x2000,
    INTEN = 0x4000,
    SETCLR = 0x8000
};

/// The custom chips' registers, by their byte offsets from 0xDFF000 (half the word offsets).
struct CustomRegisters {
    std::array<u16, 0x100> word{}; ///< as stored, by word offset
    std::array<u32, 6> bitplane{};
    std::array<u32, 8> sprite{};
    std::array<u16, 6> bitplane_data{};
    u16 potgor = 0;

    u16& at(u32 offset) { return word[(offset >> 1) & 0xFF]; }
    u16 at(u32 offset) const { return word[(offset >> 1) & 0xFF]; }
    /// A pointer made of a high register (bits 16-20) and the low register after it.
    u32 pointer(u32 offset) const { return u32(at(offset) & 0x1F) << 16 | at(offset + 2); }
};

struct AmigaState {
    CustomRegisters custom;
    std::span<u8> chip; ///< the CPU region: host-order words, as the 68000's bus keeps them
};

extern AmigaState amiga_state;

/// Custom-chip DMA addresses fold into the 2 MB region; writes land only in chip RAM.
inline u16 chip_word(u32 address) {
    const u32 at = address & (REGION_SIZE - 2);
    return u16(amiga_state.chip[at] | amiga_state.chip[at + 1] << 8);
}

inline void chip_word_w(u32 address, u16 data) {
    const u32 at = address & (REGION_SIZE - 2);
    if (at >= CHIP_RAM_SIZE) return;
    amiga_state.chip[at] = u8(data);
    amiga_state.chip[at + 1] = u8(data >> 8);
}

// Custom register offsets that other parts name.
enum Register : u32 {
    DMACONR = 0x002,
    VPOSR = 0x004,
    VHPOSR = 0x006,
    COPCON = 0x02E,
    BLTCON0 = 0x040,
    COP1LCH = 0x080,
    COP2LCH = 0x084,
    COPJMP1 = 0x088,
    COPJMP2 = 0x08A,
    DIWSTRT = 0x08E,
    DIWSTOP = 0x090,
    DDFSTRT = 0x092,
    DDFSTOP = 0x094,
    DMACON = 0x096,
    INTENA = 0x09A,
    INTREQ = 0x09C,
    BPL1PTH = 0x0E0,
    BPLCON0 = 0x100,
    BPLCON1 = 0x102,
    BPLCON2 = 0x104,
    BPL1MOD = 0x108,
    BPL2MOD = 0x10A,
    SPR0PTH = 0x120,
    COLOR00 = 0x180
};

// Input ports.
enum Port : u8 { BUTTON_PORT, STICK_PORT, MOUSE0_X, MOUSE0_Y, MOUSE1_X, MOUSE1_Y };
extern const std::span<const PortDefinitionEntry> amiga_ports;

// machine.cpp
extern const ReadMap amiga_read_map;
extern const WriteMap amiga_write_map;
u16 amiga_custom_r(Offset offset, u16 mem_mask);
/// By word offset, as the 68000's handler sees it.
void amiga_custom_w(Offset offset, u16 data, u16 mem_mask);
/// A request of `bits` in INTREQ.
void amiga_request(u16 bits);
void amiga_vblank_irq();
void machine_init_amiga();
void machine_stop_amiga();
/// The disk's index pulse on CIA-B's flag input.
void amiga_cia_b_flag();

// blitter.cpp: a blit is done whole when its time has passed.
void amiga_blitter_start();

// floppy.cpp: four drives of "adf" disks.
void device_init_amiga_fdc(ImageSlot& image);
bool device_load_amiga_fdc(ImageSlot& image, FileHandle& file);
void device_unload_amiga_fdc(ImageSlot& image);
/// Puts each drive's written track back into its disk.
void amiga_floppy_flush();
/// CIA-B's port B: the motor, the selection of each drive, the side, the direction and the step.
void amiga_drive_control_w(u8 value);
/// Bits 5-2 of CIA-A's port A: ready, track 0, write protect and disk change, each low when true.
u8 amiga_drive_status_r();
u16 amiga_dskbytr_r();
/// DSKLEN: two writes running with DMA on begin a transfer, at once if disk DMA is on in DMACON, else once it is.
void amiga_dsklen_w(u16 data);
/// DMACON was written: a transfer that waits for disk DMA begins if it is now on.
void amiga_disk_dmacon_w();
/// At each start of the machine: a transfer that waits for disk DMA goes, as one under way goes with its timer.
void amiga_disk_dma_reset();

// video.cpp: the copper, the playfields and the sprites.
void palette_init_amiga(std::span<u16> color_table, std::span<const u8> color_prom);
bool video_start_amiga();
void video_update_amiga(Bitmap& bitmap, const Rect& clip);
void copper_enable();
void copper_setpc(u32 address);
void amiga_reload_sprite_info(int sprite);

} // namespace amiga
