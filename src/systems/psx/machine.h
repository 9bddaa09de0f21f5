// The PlayStation around its processor: main RAM, the interrupt controller, the DMA controller, the root counters,
// the serial ports, the MDEC and the stubs that stand in for the CD-ROM drive and the controller port.
#pragma once

#include "base/bits.h"
#include "chips/io/psx_dma.h"
#include "core/memory_map.h"
#include "core/regions.h"
#include "input/port_definitions.h"

namespace psx {

constexpr int CPU_CLOCK = 33'868'800;
constexpr u32 RAM_SIZE = 0x200000, RAM_MASK = RAM_SIZE - 1;

enum InterruptBit : u32 {
    IRQ_VBLANK = 0x01,
    IRQ_CDROM = 0x04,
    IRQ_DMA = 0x08,
    IRQ_ROOT_COUNTER_0 = 0x10, ///< the next two counters follow
    IRQ_SIO = 0x80,
};

/// Main RAM, the first CPU's region.
inline std::span<u8> psx_ram() { return memory_region(REGION_CPU1); }

/// The word at a byte address, which is aligned and wrapped at the size of RAM. DMA is meant to take a word at its
/// address as it stands, so that a base or a link between two words would read and write bytes of both; here an
/// address names the word that holds it, as the processor's own word accesses, which must be aligned, do.
inline u32 ram_word(u32 address) { return load_le<u32>(psx_ram().data() + (address & RAM_MASK & ~3u)); }
inline void set_ram_word(u32 address, u32 value) {
    store_le<u32>(psx_ram().data() + (address & RAM_MASK & ~3u), value);
}

/// Levels 0 and 1 go to the log with the program counter first; level 2 is dropped. Without a log it costs one test.
[[gnu::format(printf, 2, 3)]] void psx_machine_log(int level, const char* format, ...);

// The interrupt controller.
void psx_irq_set(u32 bits); ///< pends the bits and drives the CPU's line from pending AND mask
void psx_irq_update();
u32 psx_irq_r(Offset offset, u32 mem_mask);
void psx_irq_w(Offset offset, u32 data, u32 mem_mask);

// The DMA controller. A device's side of a channel moves `count` words from or to RAM at a masked, aligned byte
// address; devices put themselves on their channels with the installers of chips/io/psx_dma.h, the sound chip too.
u32 psx_dma_r(Offset offset, u32 mem_mask);
void psx_dma_w(Offset offset, u32 data, u32 mem_mask);

// The root counters and the serial ports: no map reaches them.
u32 psx_counter_r(Offset offset, u32 mem_mask);
void psx_counter_w(Offset offset, u32 data, u32 mem_mask);
u32 psx_sio_r(Offset offset, u32 mem_mask);
void psx_sio_w(Offset offset, u32 data, u32 mem_mask);
void psx_sio_send(int port, u8 byte);
void psx_sio_install_write_handler(int port, void (*handler)(int port, u8 byte));

// The MDEC, reached by DMA channels 0 and 1. Its registers are on no map either.
u32 psx_mdec_r(Offset offset, u32 mem_mask);
void psx_mdec_w(Offset offset, u32 data, u32 mem_mask);

// The stubs of the CD-ROM drive and the controller port. Their state lasts the whole program.
u32 psx_cd_r(Offset offset, u32 mem_mask);
void psx_cd_w(Offset offset, u32 data, u32 mem_mask);
u32 psx_serial_r(Offset offset, u32 mem_mask);
void psx_serial_w(Offset offset, u32 data, u32 mem_mask);

/// The quickload device's routine: holds a PS-X EXE until the firmware reaches its shell.
bool psxexe_load(struct ImageSlot& image, std::span<const u8> file);
/// The longest PS-X EXE that the device takes: the 2 KB header and a text that fills RAM. The loader reads only the
/// text that the header gives, and would take a file with any bytes after it, read whole first. A longer file is
/// turned down as it is mounted, before it is read, and so stops the start as any image refused there does, where one
/// that the loader refuses leaves the firmware to start alone.
constexpr u32 LONGEST_EXE = 2048 + RAM_SIZE;

extern const ReadMap psx_read_map;
extern const WriteMap psx_write_map;
extern const std::span<const PortDefinitionEntry> input_ports;

/// Once a run, and at every reset.
void init_psx();
void psx_machine_init();

// Each module's share of the set-up, reset and save state, in the order that saved states depend on.
void irq_init();
void irq_reset();
void dma_init();
void dma_reset();
void dma_postload();
void counters_init();
void counters_reset();
void counters_postload();
void sio_init();
void mdec_init();
void mdec_reset();
void mdec_postload();
void cdrom_init();
void exe_init();

} // namespace psx
