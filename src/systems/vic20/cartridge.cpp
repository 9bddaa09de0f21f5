// The VIC-20's cartridges: dumps of ROM copied into memory where the cartridge's ROM answers, at an address that
// the extension names ("20", "40", "60", "a0"), that a program file's first two bytes give, or that follows from the
// size. The copy shows wherever the block is not expanded RAM.
#include "base/byte_reader.h"
#include "base/log.h"
#include "base/text.h"
#include "media/image.h"
#include "systems/vic20/vic20.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace vic20 {
namespace {

/// "A0" and "CBM" in shifted character codes, at offset 4 of the cartridges that start themselves.
constexpr u8 MARK[6] = {0x41, 0x30, 0x20, 0xC3, 0xC2, 0xCD};

bool recognised(ImageSlot& image, std::span<const u8> file) {
    const char* name = image_filename(image).c_str();
    logerror("vc20_rom_id %s\n", name);
    bool found = file.size() >= 10 && std::memcmp(file.data() + 4, MARK, sizeof MARK) == 0;
    if (image_has_extension(image, "a0 20 40 60 bin rom prg")) found = true;
    logerror(found ? "rom %s recognized\n" : "rom %s not recognized\n", name);
    return found;
}

/// The address that a two-character extension ending in '0' names, or 0.
u32 address_of(const std::string& extension) {
    if (extension.size() != 2 || extension[1] != '0') return 0;
    switch (std::toupper(static_cast<unsigned char>(extension[0]))) {
    case '2': return 0x2000;
    case '4': return 0x4000;
    case '6': return 0x6000;
    case 'A': return 0xA000;
    default: return 0;
    }
}

} // namespace

u64 vc20_longest_cartridge(const DeviceDescriptor&, std::string_view extension) {
    constexpr u32 MEMORY_SIZE = 0x10000, BLOCK_AT = 0xA000;
    if (const u32 address = address_of(std::string(extension))) return MEMORY_SIZE - address;
    // A program file's load address of 0 is no address: the size chooses one, as for any other name.
    if (equal_ignoring_case(extension, "prg")) return 2 + MEMORY_SIZE - 1;
    return MEMORY_SIZE - BLOCK_AT;
}

bool device_load_vc20_rom(ImageSlot& image, std::span<const u8> file) {
    if (!recognised(image, file)) return image_refuse(image, "not a VIC-20 cartridge");
    const std::string extension = image_filetype(image);
    ByteReader reader(file);
    u32 address = address_of(extension);
    if (address == 0 && image_has_extension(image, "prg")) {
        address = reader.le16();
        if (!reader.ok()) return image_refuse(image, "the file is shorter than its load address");
        logerror("rom prg %.4x\n", address);
    }
    const std::span<const u8> data = reader.rest();
    // A cartridge of no bytes is refused with a word on why, rather than mounted to change nothing.
    if (data.empty()) return image_refuse(image, "the cartridge is empty");
    if (address == 0) address = data.size() == 0x4000 ? 0x4000 : 0xA000;
    const std::span<u8> memory = vc20_memory();
    // The machine's loader would read a file that does not fit on past the end of memory: it is refused.
    if (data.size() > memory.size() - address)
        return image_refuse(image, "%zu bytes do not fit from 0x%04X", data.size(), address);
    logerror("loading rom %s at %.4x size:%.4zx\n", image_filename(image).c_str(), address, data.size());
    std::ranges::copy(data, memory.begin() + address);
    return true;
}

} // namespace vic20
