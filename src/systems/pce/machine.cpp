// The PC Engine's physical address space: the HuCard, the backup and work RAM, the video chips and the joypad. The
// sound generator, the processor's timer and its interrupt controller are left unconnected.
#include "systems/pce/machine.h"

#include "base/log.h"
#include "core/regions.h"
#include "input/ports.h"
#include "systems/pce/video.h"

#include <algorithm>

namespace pce {
namespace {

constexpr u32 REGION_SIZE = 0x200200;
static_assert(PCE_LONGEST_CARD == REGION_SIZE, "the loader looks at as much of a file as the region holds");
constexpr u32 CARTRIDGE_SIZE = 0x1EE000; ///< all that lies below the backup RAM
constexpr u32 BACKUP_RAM = 0x1EE000, BACKUP_RAM_SIZE = 8_KiB;
constexpr u32 COPIER_HEADER = 512;

struct Joypad {
    bool directions_selected = false;
} joypad;

/// Bit 0 of a write chooses the directions (1) or the buttons (0) for the low four bits.
void pce_joystick_w(Offset, u8 data) { joypad.directions_selected = data & 1; }

u8 pce_joystick_r(Offset) {
    const u16 value = readinputport(0);
    return u8(joypad.directions_selected ? value >> 4 : value);
}

constexpr ReadRange8 read_map[] = {
    {0x000000, 0x1EDFFF, HANDLER_ROM},    {0x1EE000, 0x1EFFFF, HANDLER_RAM}, // backup RAM
    {0x1F0000, 0x1F1FFF, HANDLER_RAM},    {0x1FE000, 0x1FE003, vdc_r},
    {0x1FE400, 0x1FE407, vce_r},          {0x1FE800, 0x1FE80F, HANDLER_NOP}, // the sound generator
    {0x1FEC00, 0x1FEC00, HANDLER_NOP},                                       // the timer
    {0x1FF000, 0x1FF000, pce_joystick_r}, {0x1FF402, 0x1FF403, HANDLER_NOP}, // the interrupt controller
};

constexpr WriteRange8 write_map[] = {
    {0x000000, 0x1EDFFF, HANDLER_ROM}, {0x1EE000, 0x1EFFFF, HANDLER_RAM},    {0x1F0000, 0x1F1FFF, HANDLER_RAM},
    {0x1FE000, 0x1FE003, vdc_w},       {0x1FE400, 0x1FE407, vce_w},          {0x1FE800, 0x1FE80F, HANDLER_NOP},
    {0x1FEC00, 0x1FEC01, HANDLER_NOP}, {0x1FF000, 0x1FF000, pce_joystick_w}, {0x1FF402, 0x1FF403, HANDLER_NOP},
};

// ST0, ST1 and ST2 reach the video controller through ports 0, 2 and 3.
constexpr ReadRange8 port_read_map[] = {{0x00, 0x03, vdc_r}};
constexpr WriteRange8 port_write_map[] = {{0x00, 0x03, vdc_w}};

std::span<u8> backup_ram() { return memory_region(REGION_CPU1).subspan(BACKUP_RAM, BACKUP_RAM_SIZE); }

} // namespace

const ReadMap pce_readmem = read_map, pce_readport = port_read_map;
const WriteMap pce_writemem = write_map, pce_writeport = port_write_map;

/// Once a run: the select outlasts a reset.
void init_pce() { joypad = {}; }

void nvram_handler_pce(FileHandle* file, bool saving) {
    if (saving) {
        kalp_fwrite(*file, backup_ram());
        return;
    }
    std::ranges::fill(backup_ram(), 0);
    if (file) kalp_fread(*file, backup_ram());
}

/// A copier's header of 512 bytes shows in the length, of which no more than the region's size counts. The one region
/// is kept when a card is changed during a run, so that the maps go on pointing at it; only the card's part of it is
/// cleared and loaded, and what a file holds beyond that part is left out rather than spilling into the RAM above it.
/// A file that holds no card at all is refused, for the machine would only run zeros.
bool device_load_pce_cart(ImageSlot& image, std::span<const u8> file) {
    logerror("*** pce_load_rom : %s\n", image_filename(image).c_str());
    std::span<const u8> card = file.first(std::min<std::size_t>(file.size(), REGION_SIZE));
    if (card.size() & COPIER_HEADER) {
        logerror("*** pce_load_rom : Header present\n");
        card = card.subspan(COPIER_HEADER);
    }
    if (card.empty()) return image_refuse(image, "not a card: it holds no more than a copier's header");
    if (card.size() > CARTRIDGE_SIZE) {
        logerror("*** pce_load_rom : %u bytes beyond the card's range left out\n",
                 unsigned(card.size() - CARTRIDGE_SIZE));
        card = card.first(CARTRIDGE_SIZE);
    }

    std::span<u8> region = memory_region(REGION_CPU1);
    if (region.size() != REGION_SIZE) region = new_memory_region(REGION_CPU1, REGION_SIZE);
    const std::span<u8> cartridge = region.first(CARTRIDGE_SIZE);
    // One block: a range's fill would check each byte under the address sanitizer.
    std::fill(cartridge.begin(), cartridge.end(), u8{0});
    std::ranges::copy(card, cartridge.begin());
    return true;
}

} // namespace pce
