// The cartridge slot, and the loader of plain dumps.
#include "media/cartslot.h"

#include "base/spans.h"

#include <bit>

DeviceDescriptor cartslot_specify(DeviceDescriptor device) {
    device.type = DEVICE_CARTRIDGE;
    device.flags |= DEVICE_RESET_ON_LOAD | DEVICE_LOAD_EARLY;
    device.open_mode = IMAGE_READ;
    return device;
}

bool cartslot_load_generic(ImageSlot& image, std::span<const u8> file, const CartridgeLayout& layout) {
    const std::size_t size = file.size();
    const std::size_t word = layout.flags & CARTRIDGE_32BIT ? 4 : layout.flags & CARTRIDGE_16BIT ? 2 : 1;
    const bool mirror = layout.flags & CARTRIDGE_MIRROR;
    const std::span<u8> destination = slice(memory_region(layout.region), layout.offset, layout.max_size);

    if (size < layout.min_size)
        return image_refuse(image, "too short: a cartridge has at least %u bytes", layout.min_size);
    if (size > layout.max_size)
        return image_refuse(image, "too long: a cartridge has at most %u bytes", layout.max_size);
    if (size % word) return image_refuse(image, "its size is not a multiple of %zu bytes", word);
    if ((layout.flags & CARTRIDGE_POWER_OF_TWO) && std::popcount(size) > 1)
        return image_refuse(image, "its size is not a power of two");
    // The loader would repeat an empty file over the window for ever, each copy taking nothing, and fill and read
    // past the end of a region too small for the window; both are refused instead.
    if (mirror && file.empty()) return image_refuse(image, "the file is empty");
    if (destination.size() < layout.max_size) return image_refuse(image, "the system has no room for a cartridge");

    // One block: a range's fill would check each byte under the address sanitizer.
    std::fill(destination.begin(), destination.end(), u8{0});
    const std::span<u8> loaded = destination.first(copy_bytes(destination, file));
    if (!(layout.flags & CARTRIDGE_LITTLE_ENDIAN))
        for (std::size_t start = 0; start < size; start += word) std::ranges::reverse(loaded.subspan(start, word));
    if (mirror)
        for (std::size_t start = size; start < destination.size(); start += size)
            copy_bytes(destination.subspan(start), loaded);
    return true;
}
