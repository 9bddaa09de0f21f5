// Reads the header of a Game Boy cartridge, and describes it in the log.
#include "systems/gameboy/cartridge_header.h"

#include "base/byte_reader.h"
#include "base/log.h"

namespace gameboy {
namespace {

using enum Controller;

// Offsets count from the start of the ROM, so a copier's header must be gone before they are used.
// On a Game Boy the code at 0x100 is normally a no-op and then a jump, whose two-byte target lies
// at 0x102.
constexpr Offset START_ADDRESS = 0x102, TITLE = 0x134, COLOR_CODE = 0x143;
// Sixteen bytes from 0x134 reach 0x143, so the title's last byte is also the colour code.
constexpr int TITLE_LENGTH = 16;

// clang-format off
constexpr CartridgeType cartridge_types[] = {
    {0x00, "ROM ONLY",                     NONE},
    {0x01, "ROM+MBC1",                     MBC1},
    {0x02, "ROM+MBC1+RAM",                 MBC1, HAS_RAM},
    {0x03, "ROM+MBC1+RAM+BATTERY",         MBC1, HAS_RAM | HAS_BATTERY},
    {0x05, "ROM+MBC2",                     MBC2},
    {0x06, "ROM+MBC2+BATTERY",             MBC2, HAS_BATTERY},
    {0x08, "ROM+RAM",                      NONE, HAS_RAM},
    {0x09, "ROM+RAM+BATTERY",              NONE, HAS_RAM | HAS_BATTERY},
    {0x0F, "ROM+MBC3+TIMER+BATTERY",       MBC3, HAS_CLOCK | HAS_BATTERY},
    {0x10, "ROM+MBC3+TIMER+RAM+BATTERY",   MBC3, HAS_CLOCK | HAS_RAM | HAS_BATTERY},
    {0x11, "ROM+MBC3",                     MBC3},
    {0x12, "ROM+MBC3+RAM",                 MBC3, HAS_RAM},
    {0x13, "ROM+MBC3+RAM+BATTERY",         MBC3, HAS_RAM | HAS_BATTERY},
    {0x19, "ROM+MBC5",                     MBC5},
    {0x1A, "ROM+MBC5+RAM",                 MBC5, HAS_RAM},
    {0x1B, "ROM+MBC5+RAM+BATTERY",         MBC5, HAS_RAM | HAS_BATTERY},
    {0x1C, "ROM+MBC5+RUMBLE",              MBC5, HAS_RUMBLE},
    {0x1D, "ROM+MBC5+RUMBLE+SRAM",         MBC5, HAS_RUMBLE | HAS_SRAM},
    {0x1E, "ROM+MBC5+RUMBLE+SRAM+BATTERY", MBC5, HAS_RUMBLE | HAS_SRAM | HAS_BATTERY},
    {0xFE, "Hudson HuC-3",                 MBC3}, // Hudson's two chips switch banks as the MBC3 does
    {0xFF, "Hudson HuC-1",                 MBC3},
};
// clang-format on

struct Manufacturer {
    // The licensee is the high byte and the destination the low one: licensee 0x33 with
    // destination 0x01 makes 0x3301.
    u16 key; ///< the licensee, then the destination
    const char* name;
};

// A licensee needs an entry for each destination, and the two may carry different names, as 0xB100
// and 0xB101 do. With 0x0801 listed but not 0x0800, the latter comes out as unknown. The search is
// linear, so the order is free, but of two equal keys only the first would be found.
constexpr Manufacturer manufacturers[] = {
    {0x0100, "Nintendo"},
    {0x0101, "Nintendo"},
    {0x0801, "Capcom"},
    {0x0A01, "Jaleco?"},
    {0x0B00, "Coconuts?"},
    {0x1800, "Hudson Soft"},
    {0x1801, "Hudson Soft"},
    {0x3300, "Nintendo"},
    {0x3301, "Nintendo"},
    {0x4701, "Spectrum Holobyte"},
    {0x4901, "Irem"},
    {0x5001, "Absolute?"},
    {0x5101, "Acclaim"},
    {0x5201, "Activision?"},
    {0x5301, "American Sammy"},
    {0x5401, "Gametek"},
    {0x5501, "Park Place?"},
    {0x5601, "LJN"},
    {0x5A01, "Bitmap Brothers/Mindscape"},
    {0x5D01, "Tradewest?"},
    {0x6001, "Titus"},
    {0x6101, "Virgin"},
    {0x6701, "Ocean"},
    {0x6F01, "ElectroBrain?"},
    {0x7001, "Infogrames?"},
    {0x7201, "Broderbund?"},
    {0x7901, "Accolade"},
    {0x7A01, "Triffix Entertainment?"},
    {0x7F01, "Kemco?"},
    {0x8300, "Lozc?"},
    {0x8B01, "Bullet-Proof Software?"},
    {0x8C00, "Vic Tokai"},
    {0x9300, "Tsuburava?"},
    {0x9900, "ARC?"},
    {0x9C00, "Imagineer"},
    {0x9C01, "Imagineer"},
    {0xA400, "Konami"},
    {0xA401, "Konami"},
    {0xA600, "Kawada?"},
    {0xA700, "Takara?"},
    {0xA900, "Technos Japan?"},
    {0xAA01, "Broderbund?"},
    {0xAF01, "Namcot?"},
    {0xB100, "ASCII?"},
    {0xB101, "Nexoft"},
    {0xB400, "Enix?"},
    {0xB601, "HAL"},
    {0xBB00, "SunSoft"},
    {0xBB01, "SunSoft"},
    {0xBD01, "Imagesoft"},
    {0xBF00, "Sammy?"},
    {0xC000, "Taito"},
    {0xC001, "Taito"},
    {0xC200, "Kemco?"},
    {0xC201, "Kemco?"},
    {0xC301, "SquareSoft"},
    {0xC500, "Data East?"},
    {0xC600, "Tonkin House?"},
    {0xCA00, "Palcom/Ultra"},
    {0xCA01, "Palcom/Ultra"},
    {0xCB00, "VAP?"},
    {0xCE00, "Pony Canyon"},
    {0xCE01, "FCI?"},
    {0xD101, "Sofel?"},
    {0xD900, "Banpresto?"},
    {0xDA00, "Tomy?"},
    {0xDD00, "NCS?"},
    {0xDF00, "Altron?"},
    {0xE100, "Towachiki?"},
    {0xE500, "Epoch?"},
    {0xE800, "Asmik?"},
    {0xEA00, "King Records?"},
    {0xEB00, "Atlus"},
    {0xEB01, "Atlus"},
    {0xEE00, "IGS?"},
};

// Never returns null, so the result can go straight to a %s. A lone "?" means that the key is not
// in the table.
const char* manufacturer_name(u16 key) {
    const auto* found = std::ranges::find(manufacturers, key, &Manufacturer::key);
    return found == std::end(manufacturers) ? "?" : found->name;
}

const char* yes_or_no(bool answer) { return answer ? "Yes" : "No"; }

} // namespace

// Returns a pointer into the static table, which stays valid for the whole run, or null for a code
// that is not listed, such as 0x04. The loader refuses the cartridge on null.
const CartridgeType* find_cartridge_type(u8 code) {
    const auto* found = std::ranges::find(cartridge_types, code, &CartridgeType::code);
    return found == std::end(cartridge_types) ? nullptr : found;
}

// Needs a ROM that reaches 0x14F; the loader first makes sure of a whole 16 KiB bank.
CartridgeHeader read_header(std::span<const u8> rom) {
    ByteReader reader(rom);
    // The initialisers run in the order written, and the reader moves on with each. After the
    // title it has to go back one byte for the colour code; from there the fields follow without a
    // gap, from the licence at 0x144 to the checksum at 0x14E, so leaving one out or moving it
    // would shift all those after it. The manufacturer's bytes are destination, then licensee,
    // which little-endian reading turns into the table's key. The checksum alone is stored high
    // byte first.
    return {
        .start_address = reader.seek(START_ADDRESS).le16(),
        .title = std::string(reader.seek(TITLE).text(TITLE_LENGTH)),
        .color_code = reader.seek(COLOR_CODE).byte(),
        .licence = reader.le16(),
        .super_code = reader.byte(),
        .type_code = reader.byte(),
        .rom_code = reader.byte(),
        .ram_code = reader.byte(),
        .manufacturer = reader.le16(),
        .version = reader.byte(),
        .complement = reader.byte(),
        .checksum = reader.be16(),
    };
}

// Reports what the header declares, not what the loader sets up: a RAM code of 0 is logged as 0
// kB, though insert still allocates one 8 KiB bank.
void log_header(const CartridgeHeader& header, const CartridgeType& type) {
    constexpr int ram_kilobytes[] = {0, 2, 8, 32};
    const bool super = header.super_code == CartridgeHeader::SUPER_FUNCTIONS;

    logerror("Cart Information\n");
    logerror("\tName:             %s\n", header.title.c_str());
    logerror("\tType:             %s [0x%2X]\n", type.name, type.code);
    // Only the code for colour-only cartridges gives "No" here, so a cartridge can show "Yes" both
    // here and for colour.
    logerror("\tGameBoy:          %s\n", yes_or_no(header.color_code != CartridgeHeader::ONLY_COLOR));
    logerror("\tSuper GB:         %s [0x%2X]\n", yes_or_no(super), header.super_code);
    logerror("\tColor GB:         %s [0x%2X]\n", yes_or_no(header.uses_color()), header.color_code);
    // Code 0 means 2 banks and each step doubles them, so 5 gives 64 banks, or 1 MiB. The loader
    // has already refused codes above 8, which keeps the shift small.
    logerror("\tROM Size:         %d 16kB Banks [0x%2X]\n", 2 << header.rom_code, header.rom_code);
    // The mask keeps the index inside the four entries, whatever byte the header holds.
    logerror("\tRAM Size:         %d kB [0x%2X]\n", ram_kilobytes[header.ram_code & 3], header.ram_code);
    logerror("\tLicense code:     0x%2X%2X\n", high_byte(header.licence), low_byte(header.licence));
    logerror("\tManufacturer ID:  0x%2X [%s]\n", header.manufacturer, manufacturer_name(header.manufacturer));
    logerror("\tVersion Number:   0x%2X\n", header.version);
    // Only reported: the loader tests the ROM against the checksum below, not against this byte.
    logerror("\tComplement Check: 0x%2X\n", header.complement);
    logerror("\tChecksum:         0x%2X\n", header.checksum);
    logerror("\tStart Address:    0x%2X\n", header.start_address);
}

} // namespace gameboy
