// The 2600's map: the TIA, 128 bytes of RAM in the 6532, its ports and timer, and a cartridge of 2 or 4 KB that
// appears in every other 4 KB page.
#include "base/log.h"
#include "base/spans.h"
#include "chips/io/riot6532.h"
#include "core/memory.h"
#include "core/regions.h"
#include "input/ports.h"
#include "media/cartslot.h"
#include "systems/a2600/a2600.h"

namespace a2600 {
namespace {

constexpr Offset RAM = 0x80, CARTRIDGE = 0x1000;
constexpr u32 PAGE = 4_KiB;
constexpr int RAM_MIRROR = 1; ///< a bank

/// Each socket reads its own half of the joystick port, or of the paddles' buttons. A setting takes 0 or 1, and the
/// port chosen is kept to those two.
u8 a2600_riot_port_a_r(Offset) {
    const u8 sockets = readinputport(CONTROLLERS);
    const u8 right = readinputport(JOYSTICKS + (sockets & 0x0F) % 2);
    const u8 left = readinputport(JOYSTICKS + (sockets >> 4) % 2);
    return (left & 0xF0) | (right & 0x0F);
}

constexpr R6532Interface riot = {.porta_r = a2600_riot_port_a_r, .portb_r = input_port_r<CONSOLE>};

// clang-format off
constexpr ReadRange8 read_map[] = {
    {0x0000, 0x007F, tia_r},
    {0x0080, 0x00FF, HANDLER_RAM},
    {0x0100, 0x017F, tia_r},
    {0x0180, 0x01FF, bank_handler(RAM_MIRROR)},
    {0x0280, 0x029F, r6532_0_r},
    {0x1000, 0x1FFF, HANDLER_ROM}, {0x3000, 0x3FFF, HANDLER_ROM},
    {0x5000, 0x5FFF, HANDLER_ROM}, {0x7000, 0x7FFF, HANDLER_ROM},
    {0x9000, 0x9FFF, HANDLER_ROM}, {0xB000, 0xBFFF, HANDLER_ROM},
    {0xD000, 0xDFFF, HANDLER_ROM}, {0xF000, 0xFFFF, HANDLER_ROM},
};

constexpr WriteRange8 write_map[] = {
    {0x0000, 0x007F, tia_w},
    {0x0080, 0x00FF, HANDLER_RAM},
    {0x0100, 0x017F, tia_w},
    {0x0180, 0x01FF, bank_handler(RAM_MIRROR)},
    {0x0280, 0x029F, r6532_0_w},
    {0x1000, 0x1FFF, HANDLER_NOP}, {0x3000, 0x3FFF, HANDLER_NOP},
    {0x5000, 0x5FFF, HANDLER_NOP}, {0x7000, 0x7FFF, HANDLER_NOP},
    {0x9000, 0x9FFF, HANDLER_NOP}, {0xB000, 0xBFFF, HANDLER_NOP},
    {0xD000, 0xDFFF, HANDLER_NOP}, {0xF000, 0xFFFF, HANDLER_NOP},
};
// clang-format on

} // namespace

constinit const ReadMap a2600_readmem = read_map;
constinit const WriteMap a2600_writemem = write_map;

/// A file of another size is refused with a word on why, where the console's loader says nothing.
bool device_load_a2600_cart(ImageSlot& image, std::span<const u8> file) {
    if (file.size() != 2_KiB && file.size() != 4_KiB)
        return image_refuse(image, "A 2600 cartridge holds 2048 or 4096 bytes, not %zu", file.size());
    const std::span<u8> region = memory_region(REGION_CPU1);
    for (u32 page = CARTRIDGE; page < region.size(); page += 2 * PAGE) {
        for (u32 copy = 0; copy < PAGE; copy += file.size()) copy_bytes(slice(region, page + copy), file);
    }
    return true;
}

void machine_init_a2600() {
    cpu_setbank(RAM_MIRROR, memory_region(REGION_CPU1), RAM);
    r6532_init(0, riot);
    tia_init();
}

} // namespace a2600
