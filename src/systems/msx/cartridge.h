// MSX cartridges: what one holds, and the hardware that switches it.
#pragma once

#include "base/spans.h"
#include "media/image.h"

#include <array>

namespace msx {

constexpr u32 BANK_SIZE = 8_KiB;

/// The software database gives these by number.
enum MapperType {
    PLAIN_ROM,
    MSX_DOS_2,
    KONAMI_SCC,
    KONAMI,
    ASCII_8,
    ASCII_16,
    GAME_MASTER_2,
    ASCII_8_SRAM,
    ASCII_16_SRAM,
    R_TYPE,
    MAJUTSUSHI,
    FM_PAC,
    SUPER_LOAD_RUNNER,
    SYNTHESIZER,
    CROSS_BLAIM,
    DISK_ROM,
    KOREAN_80_IN_1,
    KOREAN_126_IN_1,
    MAPPER_TYPE_COUNT
};

struct MsxCartridge {
    MapperType type = PLAIN_ROM;
    /// Pages of 8 KB: the ROM, then any for SRAM or registers. Empty without a cartridge.
    std::span<u8> buffer{};
    int bank_mask = 0;          ///< the ROM's pages, a power of two, less one
    std::array<int, 4> banks{}; ///< the pages at 0x4000, 0x6000, 0x8000 and 0xA000
    bool has_pac_sram = false;

    bool is_plain() const { return type == PLAIN_ROM && !buffer.empty(); }
    bool has_mapper() const { return type != PLAIN_ROM; }
    std::span<u8> page(int number, int count = 1) const { return slice(buffer, number * BANK_SIZE, count * BANK_SIZE); }
    /// The first page behind the ROM.
    int extra_page() const { return bank_mask + 1; }
};

inline std::array<MsxCartridge, 2> cartridges;

/// The SCC's page ends in eight mirrors of its registers.
constexpr u32 SCC_REGISTERS = 0x1800, SCC_MIRROR_SIZE = 0x100;

/// Game Master 2: each of two pages shows 4 KB of the SRAM twice.
constexpr int GAME_MASTER_SRAM_PAGE = 16;
constexpr u32 GAME_MASTER_SRAM_HALF = 4_KiB;

constexpr u32 ASCII_16_SRAM_SIZE = 2_KiB;

/// FM-PAC: the SRAM's page ends in the two bytes that unlock it, and the next page in two more registers.
constexpr int FM_PAC_SRAM_PAGE = 8;
constexpr u32 FM_PAC_SRAM_SIZE = BANK_SIZE - 2;
constexpr u32 FM_PAC_ENABLE = 0x1FF6, FM_PAC_BANK = 0x1FF7;

bool device_load_msx_cart(ImageSlot& image, std::span<const u8> file);
/// The most of a cartridge file that is read, all that a mapper reaches: a mapper's register reaches 256 banks of 16 KB
/// at most, and no bank could show what a longer file holds after them.
inline constexpr u32 MSX_LONGEST_CARTRIDGE = 4_MiB;
void device_unload_msx_cart(ImageSlot& image);

/// Guesses the mapper from the addresses that the program stores to.
MapperType msx_probe_type(std::span<const u8> image);

/// Gives the banks their power-on pages.
void msx_cart_reset(MsxCartridge& cartridge);

/// A write to the cartridge's slot, at an address from 0x4000 to 0xBFFF.
void msx_cart_write(MsxCartridge& cartridge, Offset address, u8 data);

/// A write to address 0, in whatever slot.
void msx_cart_snoop_address_0(MsxCartridge& cartridge, u8 data);

} // namespace msx
