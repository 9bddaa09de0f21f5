// What a Game Boy cartridge says about itself in its first bank.
#pragma once

#include "base/types.h"

#include <span>
#include <string>

namespace gameboy {

enum class Controller { NONE, MBC1, MBC2, MBC3, MBC5 };

enum CartridgeFeature : u8 {
    HAS_RAM = 0x01,
    HAS_BATTERY = 0x02,
    HAS_CLOCK = 0x04,
    HAS_RUMBLE = 0x08,
    HAS_SRAM = 0x10,
};

struct CartridgeType {
    u8 code = 0;
    const char* name = "";
    Controller controller = Controller::NONE;
    u8 features = 0;
};

/// Null for a type that is not emulated.
const CartridgeType* find_cartridge_type(u8 code);

struct CartridgeHeader {
    static constexpr u8 ALSO_COLOR = 0x80, ONLY_COLOR = 0xC0;
    static constexpr u8 SUPER_FUNCTIONS = 3;

    u16 start_address = 0;
    std::string title;
    u8 color_code = 0; ///< shares its byte with the last letter of a full title
    u16 licence = 0;
    u8 super_code = 0;
    u8 type_code = 0;
    u8 rom_code = 0;
    u8 ram_code = 0;
    u16 manufacturer = 0;
    u8 version = 0;
    u8 complement = 0;
    u16 checksum = 0; ///< of every byte of the ROM but its own two

    bool uses_color() const { return color_code == ALSO_COLOR || color_code == ONLY_COLOR; }
};

CartridgeHeader read_header(std::span<const u8> rom);

/// Of a header whose ROM size has been checked.
void log_header(const CartridgeHeader& header, const CartridgeType& type);

} // namespace gameboy
