// Loads cartridges, and pages them and the BIOS in by copying them into the processor's region.
#include "systems/sms/paging.h"

#include "base/byte_reader.h"
#include "base/log.h"
#include "core/cpu.h"
#include "core/nvram.h"
#include "files/file.h"
#include "systems/sms/machine.h"

#include <utility>

namespace sms {
namespace {

constexpr u32 PAGE_BYTES = 16_KiB, MAX_PAGES = 256;
constexpr Offset THIRD_PAGE = 2 * PAGE_BYTES;
constexpr u32 FIXED_BYTES = 1_KiB; ///< the interrupt handlers are never paged out

enum PagingRegister : u16 { RAM_CONTROL = 0xFFFC, PAGE_0, PAGE_1, PAGE_2 };
constexpr u8 SECOND_RAM_PAGE = 0x04, RAM_ENABLED = 0x08;

constexpr u8 NO_SLOT = EXPANSION_DISABLED | CARTRIDGE_DISABLED | CARD_DISABLED;

constexpr u32 COPIER_HEADER_SIZE = 512;
constexpr Offset SIGNATURE = 0x7FF0;

static_assert(LONGEST_CARTRIDGE_FILE == COPIER_HEADER_SIZE + MAX_PAGES * PAGE_BYTES);

struct Paging {
    bool switched_on = false;
    u8 memory_control = 0;
    std::array<u8, 2 * PAGE_BYTES> cartridge_ram{};
    bool cartridge_ram_used = false;
} state;

std::span<u8> memory() { return memory_region(REGION_CPU1); }
std::span<const u8> bios() { return memory_region(BIOS_REGION); }
std::span<const u8> cartridge() { return memory_region(CARTRIDGE_REGION); }

/// Shows what `source` has of the addresses from `start` up to `end`. The rest of them stay as they are.
void show(std::span<const u8> source, Offset start = 0, Offset end = THIRD_PAGE) {
    copy_bytes(slice(memory(), start, end - start), slice(source, start));
}

// ---- The memory control port.

bool only_enabled(MemoryControl slot) { return (state.memory_control & NO_SLOT) == (NO_SLOT ^ slot); }

void map_slot() {
    if (model.game_gear || only_enabled(CARTRIDGE_DISABLED)) {
        show(cartridge());
        logerror("cart full loaded.\n");
    } else if (only_enabled(CARD_DISABLED) || only_enabled(EXPANSION_DISABLED)) {
        std::ranges::fill(memory().first(THIRD_PAGE), 0);
    }
}

/// A Master System without a BIOS, of either standard, shows its cartridge here as the Game Gear does.
void map_bios() {
    if (model.game_gear || bios().empty()) {
        // The Game Gear's BIOS covers only the start of the cartridge.
        show(bios());
        if (!bios().empty()) logerror("bios 0x0400 loaded.\n");
        show(cartridge(), bios().size());
        logerror("bios general loaded.\n");
    } else {
        show(bios());
        logerror(bios().size() < PAGE_BYTES ? "bios 0x2000 loaded.\n" : "bios full loaded.\n");
    }
}

void setup_rom() {
    if (state.memory_control & BIOS_DISABLED)
        map_slot();
    else if (model.game_gear || (state.memory_control & NO_SLOT) == NO_SLOT)
        map_bios();
}

// ---- The paging registers.

/// Empty while they have nothing to choose from. With the BIOS on, a machine that has none pages its cartridge: a Game
/// Gear without one starts so, and its games would otherwise page nothing at all.
std::span<const u8> paged_rom() {
    if (state.memory_control & BIOS_DISABLED)
        return state.memory_control & CARTRIDGE_DISABLED ? std::span<const u8>() : cartridge();
    return bios().empty() ? cartridge() : bios();
}

u32 page_count() { return paged_rom().size() / PAGE_BYTES; }

void page_in(int slot, u8 number, const char* mapper = "") {
    const u32 page = number % page_count(), kept = slot == 0 ? FIXED_BYTES : 0;
    logerror("rom %d paged in %x%s.\n", slot, page, mapper);
    copy_bytes(slice(memory(), slot * PAGE_BYTES + kept, PAGE_BYTES - kept),
               slice(paged_rom(), page * PAGE_BYTES + kept));
}

bool ram_enabled() { return memory()[RAM_CONTROL] & RAM_ENABLED; }
int ram_page_number() { return memory()[RAM_CONTROL] & SECOND_RAM_PAGE ? 1 : 0; }
std::span<u8> ram_page() { return slice(state.cartridge_ram, ram_page_number() * PAGE_BYTES, PAGE_BYTES); }

void page_in_ram() {
    logerror("ram %d paged.\n", ram_page_number());
    state.cartridge_ram_used = true;
    copy_bytes(memory().subspan(THIRD_PAGE), ram_page());
}

} // namespace

u8 memory_control() { return state.memory_control; }

void start_paging() { state = {}; }

void reset_paging() {
    if (std::exchange(state.switched_on, true)) return;
    const bool starts_in_slot = bios().empty() && !model.game_gear;
    state.memory_control = starts_in_slot ? (NO_SLOT ^ CARTRIDGE_DISABLED) | BIOS_DISABLED : NO_SLOT;
    std::ranges::fill(memory(), 0);
    setup_rom();
}

bool device_load_sms_cart(ImageSlot& image, std::span<const u8> file) {
    // A file longer than the pages reach is given only as far as they do; its header is found by its own length.
    if (image_length(image) / COPIER_HEADER_SIZE % 2 != 0) file = file.subspan(COPIER_HEADER_SIZE);
    // Even where nothing checks the signature, an empty file has no page to map: the console's loader would take it
    // and start a cartridge of nothing, so it is refused.
    if (file.empty()) return image_refuse(image, "the file holds no program");
    // A console with a BIOS takes only a cartridge with the signature. Its loader logs the refusal only, and the user
    // learns no more than that the load failed; here the user is told why as well.
    if (!bios().empty() && (file.size() < 2 * PAGE_BYTES || !ByteReader(file).seek(SIGNATURE).match("TMR SEGA"))) {
        logerror("Invalid Image\n");
        return image_refuse(image, "Invalid Image");
    }

    file = slice(file, 0, MAX_PAGES * PAGE_BYTES); // as many as a paging register can name
    copy_bytes(new_memory_region(CARTRIDGE_REGION, file.size()), file);
    state.switched_on = false;
    return true;
}

/// A run that writes nothing leaves the earlier file as it is.
void nvram_handler_sms(FileHandle* file, bool saving) {
    if (!saving) {
        state.cartridge_ram = {};
        // Nothing is written until the cartridge has used its memory, so the run cannot measure the file by what
        // would be written.
        if (file && !state.cartridge_ram_used) nvram_check_length(*file, state.cartridge_ram.size());
        if (file) kalp_fread(*file, state.cartridge_ram);
    } else if (state.cartridge_ram_used) {
        kalp_fwrite(*file, state.cartridge_ram);
    }
}

void sms_bios_w(Offset, u8 data) {
    logerror("bios write %02x, pc: %04x\n", data, activecpu_get_pc());
    state.memory_control = data;
    setup_rom();
}

void sms_mapper_w(Offset offset, u8 data) {
    constexpr Offset MIRROR_DISTANCE = 8_KiB;
    const Offset address = RAM_CONTROL + offset;
    memory()[address] = memory()[address - MIRROR_DISTANCE] = data;
    if (page_count() == 0) return;

    switch (address) {
    case RAM_CONTROL: return ram_enabled() ? page_in_ram() : page_in(2, memory()[PAGE_2]);
    case PAGE_0: return page_in(0, data);
    case PAGE_1: return page_in(1, data);
    case PAGE_2:
        if (!ram_enabled()) page_in(2, data);
    }
}

void sms_cartram_w(Offset offset, u8 data) {
    if (ram_enabled()) {
        logerror("write %02X to cartram at offset #%04X\n", data, offset);
        ram_page()[offset] = memory()[THIRD_PAGE + offset] = data;
    } else if (offset != 0) {
        logerror("INVALID write %02X to cartram at offset #%04X\n", data, offset);
    } else if (page_count() != 0) {
        page_in(2, data, " codemasters"); // whose cartridges have their register here
    }
}

} // namespace sms
