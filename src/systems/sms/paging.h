// What the processor sees below its RAM: three 16K pages of the BIOS, the cartridge or the cartridge's RAM.
#pragma once

#include "core/regions.h"
#include "media/image.h"

namespace sms {

constexpr RegionCode BIOS_REGION = REGION_USER1, CARTRIDGE_REGION = REGION_USER2;
constexpr Offset WORK_RAM = 0xC000;

/// The bits of the memory control port.
enum MemoryControl : u8 {
    IO_DISABLED = 0x04,
    BIOS_DISABLED = 0x08,
    CARD_DISABLED = 0x20,
    CARTRIDGE_DISABLED = 0x40,
    EXPANSION_DISABLED = 0x80,
};

u8 memory_control();

/// Once a run.
void start_paging();

/// Switches the machine on if it is new or its cartridge is. Any other reset leaves the pages as they are.
void reset_paging();

bool device_load_sms_cart(ImageSlot& image, std::span<const u8> file);

/// The most of a cartridge file that is read: a copier's header and as many pages as a paging register can name. The
/// loader takes no byte after them, so a longer file is read only this far; the header is found by the file's own
/// length.
constexpr u64 LONGEST_CARTRIDGE_FILE = 512 + 256 * 16_KiB;
void nvram_handler_sms(FileHandle* file, bool saving);

void sms_bios_w(Offset, u8 data);
void sms_mapper_w(Offset offset, u8 data);
void sms_cartram_w(Offset offset, u8 data);

} // namespace sms
