// Loads Game Boy cartridges, and switches their banks.
#include "systems/gameboy/cartridge.h"

#include "base/bits.h"
#include "base/log.h"
#include "base/spans.h"
#include "core/autosave.h"
#include "core/memory.h"
#include "core/regions.h"
#include "systems/gameboy/registers.h"

#include <numeric>

namespace gameboy {
namespace {

constexpr u32 ROM_BANK_SIZE = 16_KiB, RAM_BANK_SIZE = 8_KiB;
constexpr u32 COPIER_HEADER_SIZE = 512;
constexpr u8 LARGEST_ROM_CODE = 8;
static_assert(LONGEST_CARTRIDGE_FILE == COPIER_HEADER_SIZE + (2 * ROM_BANK_SIZE << LARGEST_ROM_CODE));

struct Cartridge {
    CartridgeHeader header;
    CartridgeType type;
    std::span<u8> rom, ram;
    u8 rom_mask = 0, ram_mask = 0; ///< the bank bits that are wired; without any, the register is not there

    u16 rom_bank = 1;
    bool mbc1_large_rom = false; ///< the MBC1's second register extends the ROM bank instead of choosing the RAM bank
} cartridge;

// ---- The bank controllers.

void select_rom_bank(u16 bank) {
    cartridge.rom_bank = bank;
    const std::span<u8> shown = slice(cartridge.rom, bank * ROM_BANK_SIZE);
    cpu_setbank(CARTRIDGE_ROM_BANK, shown.empty() ? slice(memory_region(REGION_CPU1), ROM_BANK_SIZE) : shown);
}

void select_ram_bank(u8 bank) { cpu_setbank(CARTRIDGE_RAM_BANK, cartridge.ram, bank * RAM_BANK_SIZE); }

/// All but the MBC5 take 0 for 1.
u8 nonzero_rom_bank(u8 data) { return std::max(data & cartridge.rom_mask, 1); }

void gb_rom_bank_select_mbc1(Offset, u8 data) { select_rom_bank(nonzero_rom_bank(data) & 0x1F); }

void gb_rom_bank_select_mbc2(Offset offset, u8 data) {
    if (bit(offset, 8)) select_rom_bank(nonzero_rom_bank(data));
}

void gb_rom_bank_select_mbc3(Offset, u8 data) { select_rom_bank(nonzero_rom_bank(data)); }

void gb_rom_bank_select_mbc5(Offset offset, u8 data) {
    const u16 bank = cartridge.rom_bank;
    data &= cartridge.rom_mask;
    select_rom_bank(bit(offset, 12) ? make_word(data & 1, low_byte(bank)) : make_word(high_byte(bank), data));
}

/// The mask keeps out the bit that picks the MBC3's clock or drives the MBC5's motor, neither of which is emulated.
void gb_ram_bank_select(Offset, u8 data) { select_ram_bank(data & cartridge.ram_mask); }

void gb_ram_bank_select_mbc1(Offset offset, u8 data) {
    if (cartridge.mbc1_large_rom)
        select_rom_bank(cartridge.rom_bank | (data & cartridge.ram_mask) << 5);
    else
        gb_ram_bank_select(offset, data);
}

void gb_mem_mode_select_mbc1(Offset, u8 data) { cartridge.mbc1_large_rom = bit(data, 0); }

/// Each register fills a quarter of the ROM's addresses.
struct ControllerRegisters {
    Writer<u8> ram_enable = HANDLER_ROM, rom_bank = HANDLER_ROM, ram_bank = HANDLER_ROM, mode = HANDLER_ROM;
};

/// The RAM is always enabled.
constexpr ControllerRegisters registers_of(Controller controller) {
    switch (controller) {
    case Controller::MBC1:
        return {HANDLER_NOP, gb_rom_bank_select_mbc1, gb_ram_bank_select_mbc1, gb_mem_mode_select_mbc1};
    case Controller::MBC2: return {.rom_bank = gb_rom_bank_select_mbc2};
    case Controller::MBC3: return {HANDLER_NOP, gb_rom_bank_select_mbc3, gb_ram_bank_select, HANDLER_NOP};
    case Controller::MBC5: return {HANDLER_NOP, gb_rom_bank_select_mbc5, gb_ram_bank_select};
    default: return {};
    }
}

// ---- Loading. The console's loader puts each refusal in the log only, and the user learns no more than that the
// load failed; here the user is told why as well, as for every other file that a system refuses.

bool refuse(ImageSlot& image, const std::string& reason) {
    logerror("Error loading cartridge: %s\n", reason.c_str());
    return image_refuse(image, "%s", reason.c_str());
}

bool refuse_as_short(ImageSlot& image) {
    logerror("Error loading cartridge: Unable to read from file: %s.\n", image_filename(image).c_str());
    return image_refuse(image, "The file ends before the ROM does.");
}

bool checksum_matches(std::span<const u8> rom, u16 checksum) {
    const u32 sum = std::accumulate(rom.begin(), rom.end(), u32{0}) - high_byte(checksum) - low_byte(checksum);
    return static_cast<u16>(sum) == checksum;
}

/// One bank answers even where the header declares none, and a battery keeps that too.
u32 ram_bank_count(const CartridgeHeader& header, Controller controller) {
    const bool can_switch = controller != Controller::NONE && controller != Controller::MBC2;
    return can_switch && (header.ram_code & 3) == 3 ? 4 : 1;
}

std::span<const u8> battery_contents(int) { return cartridge.ram; }
void save_slot_battery(int slot) { save_battery(cartridge_slot(slot)); }

void insert(ImageSlot& image, const CartridgeHeader& header, const CartridgeType& type, std::span<const u8> rom) {
    const u32 rom_banks = rom.size() / ROM_BANK_SIZE;
    const u32 ram_banks = ram_bank_count(header, type.controller);
    cartridge = {
        .header = header,
        .type = type,
        .rom = image_malloc(image, rom.size()),
        .ram = image_malloc(image, ram_banks * RAM_BANK_SIZE),
        .rom_mask = low_byte(rom_banks > 2 ? rom_banks - 1 : 0),
        .ram_mask = low_byte(ram_banks - 1),
    };
    copy_bytes(cartridge.rom, rom);
    copy_bytes(new_memory_region(REGION_CPU1, 64_KiB), rom.first(ROM_BANK_SIZE));
    if (!(type.features & HAS_BATTERY)) return;
    image_battery_load(image, cartridge.ram);
    autosave_watch({.contents = battery_contents, .save = save_slot_battery, .unit = image_index_in_device(image)});
}

} // namespace

bool device_load_gb_cart(ImageSlot& image, std::span<const u8> file) {
    if (file.size() % ROM_BANK_SIZE == COPIER_HEADER_SIZE) {
        logerror("ROM-header found skipping\n");
        file = file.subspan(COPIER_HEADER_SIZE);
    }
    if (file.size() < ROM_BANK_SIZE) return refuse_as_short(image);

    const CartridgeHeader header = read_header(file);
    const CartridgeType* type = find_cartridge_type(header.type_code);
    if (!type) return refuse(image, "Unknown ROM type.");
    // A larger code would name more banks than the image could hold or a controller reach: the header is broken.
    // The console's loader would count 2 << (code mod 32) banks in 16 bits, so that the codes from 15 to 31 gave
    // no bank past the first and those from 32 on wrapped round to the sizes of 0 to 8: it would make a cartridge
    // other than the one in the file, where here the file is refused with the reason.
    if (header.rom_code > LARGEST_ROM_CODE) return refuse(image, "Unknown ROM size.");
    log_header(header, *type);

    const u32 rom_size = 2 * ROM_BANK_SIZE << header.rom_code;
    if (file.size() < rom_size) return refuse_as_short(image);
    if (!checksum_matches(file.first(rom_size), header.checksum)) return refuse(image, "Checksum is wrong.");

    insert(image, header, *type, file.first(rom_size));
    return true;
}

const CartridgeHeader& cartridge_header() { return cartridge.header; }

void reset_cartridge() {
    cartridge.mbc1_large_rom = false;
    select_rom_bank(1);
    select_ram_bank(0);

    const ControllerRegisters registers = registers_of(cartridge.type.controller);
    const auto if_wired = [](u8 mask, Writer<u8> handler) { return mask || !handler.routine ? handler : HANDLER_NOP; };
    install_mem_write_handler(0, 0x0000, 0x1FFF, registers.ram_enable);
    install_mem_write_handler(0, 0x2000, 0x3FFF, if_wired(cartridge.rom_mask, registers.rom_bank));
    install_mem_write_handler(0, 0x4000, 0x5FFF, if_wired(cartridge.ram_mask, registers.ram_bank));
    install_mem_write_handler(0, 0x6000, 0x7FFF, registers.mode);
}

void save_battery(ImageSlot& image) {
    if (cartridge.type.features & HAS_BATTERY) image_battery_save(image, cartridge.ram);
}

void unload_cartridge(ImageSlot& image) {
    autosave_forget(save_slot_battery, image_index_in_device(image));
    save_battery(image);
    // A bank chosen from now on shows the first bank's copy in the region, and no RAM.
    cartridge.rom = cartridge.ram = {};
}

} // namespace gameboy
