// Firmware and images of seeded random bytes, with which any system can be started.
#include "random_software.h"

#include "base/bits.h"
#include "base/spans.h"
#include "base/text.h"
#include "core/rom_files.h"
#include "support/gameboy_cartridge.h"
#include "support/nes_cartridge.h"
#include "support/scratch.h"

namespace {

// Puts seeded noise into the working directory as ROM files and cartridge images and returns the
// options that load the images. The table below is searched by source file for an image's size and
// the marks its loader looks for; a system not found there gets plain noise of this size. The seed
// goes up by one before each file, so the files of one run differ while the same seed repeats
// them.
constexpr u32 usual_image_size = 16_KiB;

/// For the families whose loader refuses plain noise: the least that makes it a cartridge.
struct ImageShape {
    std::string_view source_file;
    u32 size;
    // A plain function pointer, so the lambdas in the table cannot capture. An entry that leaves
    // it out keeps its noise as it is.
    void (*make_valid)(std::span<u8> image) = [](std::span<u8>) {};
};

const std::vector<ImageShape> image_shapes = {
    {"systems/gb", 128_KiB, [](std::span<u8> image) { seal_gameboy_cartridge(image, 0x1B, 3); }},
    {"systems/genesis", 64_KiB, [](std::span<u8> image) { copy_bytes(image.subspan(0x100), as_bytes("SEGA")); }},
    {"systems/sms", 64_KiB, [](std::span<u8> image) { copy_bytes(image.subspan(0x7FF0), as_bytes("TMR SEGA")); }},
    {"systems/lynx", 64 + 64_KiB, [](std::span<u8> image) { copy_bytes(image, as_bytes("LYNX")); }},
    {"systems/mekd2", 16_KiB,
     [](std::span<u8> image) {
         copy_bytes(image, as_bytes("MEK6800D2"));
         store_le<u16>(&image[9], 0x0000);
         // The name fills bytes 0 to 8, so the two words follow at 9 and 11. This one is 16,384 -
         // 14 = 16,370.
         store_le<u16>(&image[11], u16(image.size() - 14));
     }},
    {"systems/nes", 64_KiB,
     [](std::span<u8> image) {
         write_nes_header(image, {4, 0x02, 2, 2});
     }},
    // One segment of 256 words at 0x5000, with its two extra bytes and the 50 at the end.
    {"systems/intv", 3 + 2 + 512 + 2 + 50,
     [](std::span<u8> image) {
         copy_bytes(image, std::array<u8, 5>{0xA8, 0x01, 0xFE, 0x50, 0x50});
     }},
    {"systems/vectrex", 16_KiB, [](std::span<u8> image) { copy_bytes(image, as_bytes("g GCE")); }},
    {"systems/coleco", 16_KiB,
     [](std::span<u8> image) {
         copy_bytes(image, std::array<u8, 2>{0xAA, 0x55});
     }},
    {"systems/a2600", 4_KiB},
    {"systems/channelf", 2_KiB},
    {"systems/astrocde", 8_KiB},
    {"systems/odyssey2", 8_KiB},
    {"systems/advision", 4_KiB},
    {"systems/a7800", 128 + 32_KiB,
     [](std::span<u8> image) {
         copy_bytes(image.subspan(1), as_bytes("ATARI7800"));
         // The length counts what follows the 128 bytes of header, so it must change together with
         // the size above.
         store_be<u32>(&image[49], 32_KiB);
         store_be<u16>(&image[53], 0);
     }},
    {"systems/c64", 64 + 16 + 16_KiB,
     [](std::span<u8> image) {
         // One chip of 16 KB at 0x8000, for the EXROM line
         copy_bytes(image.subspan(24), std::array<u8, 2>{0, 1});
         // High byte first: address 0x8000, then length 0x4000, which is the 16 KiB left after the
         // 64 and 16 bytes of headers.
         copy_bytes(image.subspan(64 + 12), std::array<u8, 4>{0x80, 0x00, 0x40, 0x00});
     }},
};

std::vector<u8> random_image(const SystemDriver& system, u32 seed) {
    for (const ImageShape& shape : image_shapes) {
        if (shape.source_file != system.source_file) continue;
        std::vector<u8> image = random_bytes(shape.size, seed);
        // Must come after the noise, which would otherwise overwrite the marks.
        shape.make_valid(image);
        return image;
    }
    return random_bytes(usual_image_size, seed);
}

} // namespace

// Both the file written and the option take their path from here, so they agree. Devices of the
// same type and first extension share one name; a device without an extension makes `at` throw.
std::string random_image_name(const DeviceDescriptor& device) {
    return strprintf("./%s.%s", device_brieftypename(device.type),
                     std::string(extension_names(device.extensions).at(0)).c_str());
}

std::vector<std::string> make_random_software(const SystemDriver& system, u32 seed) {
    for (const RomFile& file : rom_files(system.rom_list))
        write_file(strprintf("bios/%s/%s", system.name, file.name), random_bytes(file.length, ++seed));

    std::vector<std::string> arguments;
    for (const DeviceDescriptor& device : device_config(system).devices) {
        const bool required = device.flags & DEVICE_MUST_BE_LOADED;
        // A console's cartridge slot gets an image even if the device is not marked as required; a
        // computer's does not.
        const bool console_slot = device.type == DEVICE_CARTRIDGE && !(system.flags & GAME_COMPUTER);
        if (!required && !console_slot) continue;
        write_file(random_image_name(device), random_image(system, ++seed));
        // A required device with a count of 2 gets its option twice, both times with the same
        // file. An optional slot gets it once.
        for (int slot = 0; slot < (required ? device.count : 1); ++slot)
            arguments.insert(arguments.end(),
                             {strprintf("-%s", device_typename(device.type)), random_image_name(device)});
    }
    return arguments;
}
