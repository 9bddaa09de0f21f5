// The TI-99/4 and 4A: what the console, the expansion box and its cards share.
#pragma once

#include "base/types.h"
#include "core/regions.h"

#include <span>

namespace ti99 {

enum Model { TI99_4, TI99_4A, TI99_8 = 2, TI99_4P = 3 };

/// Regions of the ROM list: the card firmware and the speech memory sit at fixed places.
constexpr RegionCode GROM_REGION = REGION_USER1, CARD_REGION = REGION_USER2, HSGPL_REGION = REGION_USER3;
constexpr u32 CPU_REGION_SIZE = 0x106100, XRAM_START = 0x6100, XRAM_SIZE = 1_MiB;
constexpr u32 CARD_REGION_SIZE = 0xA8800, HSGPL_REGION_SIZE = 0x230000;
/// A cartridge's GROMs, the largest of the files that make up a cartridge; a ROM file fills a page of 8 KB.
constexpr u32 CARTRIDGE_GROM_SIZE = 40'960;

/// Where the cards find their firmware and RAM in the card region.
constexpr u32 TI_FDC_DSR = 0x0000, BWG_DSR = 0x2000, BWG_RAM = 0xA000, HFDC_DSR = 0xA800, HFDC_RAM = 0xE800,
              RS232_DSR = 0x16800, EVPC_DSR = 0x17800, IDE_SRAM = 0x27800, IDE_CLOCK_RAM = 0xA7800;

/// The settings of the configuration switches in port 0.
enum ConfigBit : u16 {
    CONFIG_RAM = 0x0007,
    CONFIG_SPEECH = 0x0008,
    CONFIG_FDC = 0x0030,
    CONFIG_RS232 = 0x0040,
    CONFIG_HANDSET = 0x0080,
    CONFIG_IDE = 0x0100,
    CONFIG_HSGPL = 0x0200,
    CONFIG_MOUSE = 0x0400,
};
enum RamCard {
    RAM_NONE,
    RAM_TI32,
    RAM_SAMS,
    RAM_FOUNDATION128,
    RAM_FOUNDATION512,
    RAM_MYARC128,
    RAM_MYARC512,
    RAM_SGCPU, ///< the 99/4P's own paged RAM
};
enum DiskCard { FDC_NONE, FDC_TI, FDC_BWG, FDC_HFDC };

/// Input ports.
constexpr int CONFIG_PORT = 0, MOUSE_X_PORT = 1, MOUSE_Y_PORT = 2, KEY_PORT = 3, ALPHA_LOCK_PORT = 7;
constexpr int HANDSET_STICK_PORT = 7, HANDSET_KEYPAD_PORT = 15;

/// What the console's parts read of one another.
struct Ti99State {
    Model model = TI99_4A;
    bool has_evpc = false;
    int ram_card = RAM_NONE;
    bool has_speech = false;
    int fdc = FDC_NONE;
    bool has_rs232 = false, has_handset = false, has_ide = false, has_mouse = false, has_hsgpl = false;
    bool hsgpl_crdena = false; ///< the HSGPL card answers the GROM port and the cartridge space
    int key_column = 0;
};
extern Ti99State ti99_state;

/// The memory of the RAM cards: 1 MiB of words in host order.
std::span<u8> xram();

/// Charges the multiplexer's wait states to the running processor.
void wait_states(int cycles);

// The handsets of the 99/4 and the mouse.
void handsets_reset();
void handset_poll();
u8 handset_nibble();
bool handset_ready();
bool handset_busy();
void handset_ack_w(bool level);
void mouse_select(bool selected);
void mouse_frame();
u8 mouse_byte();

/// The code the mouse has latched for the axis that it shows now, 0-7.
u8 mouse_code();

// The speech memory.
void speech_rom_attach(std::span<const u8> rom);
int speech_rom_read(int count);
void speech_rom_load_address(int nibble);
void speech_rom_read_and_branch();

// The RAM cards and the EVPC, set up at machine init.
void ram_card_install(int type);
void evpc_install();

} // namespace ti99
