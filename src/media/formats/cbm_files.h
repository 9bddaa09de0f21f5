// The files that every Commodore machine takes: programs ("prg", and "p00" with its 26-byte header) loaded straight
// into memory, and cartridge images ("crt", and raw ROMs whose extension names their address) that fill one shared
// table of ROM pieces, which each machine copies into its memory at every reset.
#pragma once

#include "media/image.h"

#include <optional>

constexpr int CBM_ROM_ENTRIES = 32;
/// The longest cartridge file: a "crt" header and a full table of chip packets, each of the most that one holds.
constexpr u64 CBM_ROM_LONGEST_FILE = 64 + CBM_ROM_ENTRIES * (16 + 0xFFFF);

/// The longest program file: a "p00" header, the load address and a whole 64 KB address space.
constexpr u64 CBM_PROGRAM_LONGEST_FILE = 26 + 2 + 0x10000;

/// A quickload device for "p00" and "prg" programs, which turns down a file longer than any program before reading it.
DeviceDescriptor cbm_quickload_specify(ImageLoader load, double delay = 0);

/// Addresses that name a place rather than an address: the ends of the low and high cartridge ROMs.
constexpr int CBM_ROM_LOW_END = -1, CBM_ROM_HIGH_END = -2;

struct CbmRomEntry {
    int address = 0;
    std::span<const u8> data; ///< within its image's file
    int owner = -1;           ///< the image it came from
};

/// The pieces loaded, in order.
std::span<const CbmRomEntry> cbm_rom();
/// A cartridge's EXROM and GAME lines as its "crt" header declares them; 255 where none did.
u8 cbm_c64_exrom();
u8 cbm_c64_game();

// The cartridge device's routines.
void device_init_cbm_rom(ImageSlot& image);
bool device_load_cbm_rom(ImageSlot& image, std::span<const u8> file);
void device_unload_cbm_rom(ImageSlot& image);

struct CbmProgram {
    u16 address = 0;
    std::span<const u8> data;
};

/// A "prg" or "p00" file taken apart; a bad one is refused.
std::optional<CbmProgram> cbm_program(ImageSlot& image, std::span<const u8> file);

/// Where a machine's BASIC keeps the end of the program it holds.
struct CbmQuickloadLayout {
    Offset base = 0; ///< where in `memory` address 0 of the program lies
    std::array<Offset, 3> end_pointers{};
    int end_pointer_count = 3;
};

/// Copies a program into `memory` and stores its end address, low byte first, at the layout's places. A program
/// that would run past the end of memory is refused and nothing changes.
bool cbm_quickload(ImageSlot& image, std::span<const u8> file, std::span<u8> memory, const CbmQuickloadLayout& layout);
