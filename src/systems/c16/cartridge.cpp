// The C16 family's cartridges: ROM halves or program files, copied at every reset one after the other from 0x20000
// of the processor's region, where ROM slots 2 and 3 lie for the program to select.
#include "base/byte_reader.h"
#include "base/log.h"
#include "systems/c16/c16.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace c16 {
namespace {

constexpr std::size_t CARTRIDGES = 0x20000, REGION_END = 0x40000;
static_assert(LONGEST_CARTRIDGE_FILE == 2 + REGION_END - CARTRIDGES);

struct Cartridge {
    std::span<const u8> data; ///< within its image's file; empty for none
    std::size_t offset = 0;   ///< where the data goes, or 0 for after the one before
};

struct Slots {
    std::array<Cartridge, 2> slots{};
};

Slots cartridges;

bool recognised(ImageSlot& image, std::span<const u8> file) {
    const char* name = image_filename(image).c_str();
    logerror("c16_rom_id %s\n", name);
    bool found = file.size() >= 10 && std::memcmp(file.data() + 7, "CBM", 3) == 0;
    if (image_has_extension(image, "rom prg bin lo hi")) found = true;
    logerror(found ? "rom %s recognized\n" : "rom %s not recognized\n", name);
    return found;
}

} // namespace

bool device_load_c16_rom(ImageSlot& image, std::span<const u8> file) {
    const int slot = image_index_in_device(image);
    if (slot < 0 || slot >= int(cartridges.slots.size())) return image_refuse(image, "no such cartridge slot");
    if (!recognised(image, file)) return image_refuse(image, "not a C16 cartridge");
    ByteReader reader(file);
    std::size_t offset = 0;
    if (image_has_extension(image, "prg")) {
        const u16 address = reader.le16();
        if (!reader.ok()) return image_refuse(image, "the file is shorter than its load address");
        logerror("rom prg %.4x\n", address);
        offset = CARTRIDGES + address;
    }
    const std::span<const u8> data = reader.rest();
    // A cartridge of no bytes is refused with a word on why, rather than mounted to change nothing.
    if (data.empty()) return image_refuse(image, "the cartridge is empty");
    // The machine's loader would copy a file that does not fit on past the end of the cartridges' space: it is
    // refused.
    if (data.size() > REGION_END - (offset ? offset : CARTRIDGES))
        return image_refuse(image, "%zu bytes do not fit in the cartridges' space", data.size());
    cartridges.slots[slot] = {.data = data, .offset = offset};
    return true;
}

void device_unload_c16_rom(ImageSlot& image) {
    const int slot = image_index_in_device(image);
    if (slot >= 0 && slot < int(cartridges.slots.size())) cartridges.slots[slot] = {};
}

void c16_load_cartridges() {
    const std::span<u8> region = c16_memory();
    std::size_t position = CARTRIDGES;
    for (const Cartridge& cartridge : cartridges.slots) {
        if (cartridge.data.empty()) break;
        if (cartridge.offset) position = cartridge.offset;
        // Two pieces may together pass the end of the region: what does not fit is left out.
        const std::size_t room = position < region.size() ? region.size() - position : 0;
        const std::size_t size = std::min(room, cartridge.data.size());
        logerror("loading rom at %.5zx size:%.4zx\n", position, cartridge.data.size());
        std::copy_n(cartridge.data.begin(), size, region.begin() + std::ptrdiff_t(position));
        position += cartridge.data.size();
    }
}

} // namespace c16
