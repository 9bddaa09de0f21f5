// Loads cartridge images, which are bare dumps that do not name their mapper, and keeps their battery-backed RAM.
#include "systems/msx/cartridge.h"

#include "base/byte_reader.h"
#include "base/log.h"
#include "core/autosave.h"
#include "core/machine.h"
#include "files/file.h"
#include "systems/msx/slots.h"

#include <cstdlib>

namespace msx {
namespace {

constexpr u32 PAGE_SIZE = 16_KiB, PLAIN_SIZE = 64_KiB;
/// The most of an image that is kept, all that a mapper reaches. The cartridge as first described kept the whole of a
/// larger file, of which no bank could show the rest; the slot reads one no further.
constexpr u32 MAX_ROM_SIZE = MSX_LONGEST_CARTRIDGE;
constexpr std::string_view FM_PAC_HEADER = "PAC2 BACKUP DATA";

struct MapperLayout {
    const char* name;
    u32 rom_limit = MAX_ROM_SIZE; ///< as much of the image as the mapper reaches
    int extra_pages = 0;          ///< behind the ROM
    int least_pages = 2;          ///< in all, however small the image
    std::optional<std::array<int, 4>> banks{};
};

constexpr MapperLayout layouts[MAPPER_TYPE_COUNT] = {
    {.name = "none", .rom_limit = PLAIN_SIZE, .least_pages = 8},
    {.name = "MSX-DOS 2", .rom_limit = 64_KiB, .least_pages = 9, .banks = {{0, 1, 8, 8}}},
    {.name = "konami5 with SCC", .extra_pages = 1},
    {.name = "konami4 without SCC"},
    {.name = "ASCII/8kB"},
    {.name = "ASCII//16kB", .banks = {{0, 1, 0, 1}}},
    {.name = "Konami Game Master 2", .rom_limit = 128_KiB, .least_pages = 18},
    {.name = "ASCII/8kB with 8kB SRAM", .extra_pages = 1},
    {.name = "ASCII/16kB with 2kB SRAM", .extra_pages = 2},
    // Its banks start at 30 and 31, which a smaller image than 256 KB does not reach: the cartridge as first described
    // then showed what lay past its buffer, and here the pages up to them read as 0xFF.
    {.name = "R-Type", .least_pages = 32, .banks = {{30, 31, 30, 31}}},
    {.name = "Konami Majutsushi"},
    {.name = "Panasonic FM-PAC", .rom_limit = 64_KiB, .least_pages = 12, .banks = {{0, 1, 10, 11}}},
    {.name = "Super Load Runner", .banks = {{1, 1, 0, 1}}},
    {.name = "Konami Synthesizer"},
    {.name = "Cross Blaim"},
    {.name = "Disk ROM", .rom_limit = 16_KiB, .least_pages = 4, .banks = {{0, 1, 2, 3}}},
    {.name = "Korean 80-in-1"},
    {.name = "Korean 126-in-1"},
};

bool has_mark(std::span<const u8> image, u32 offset, std::string_view mark) {
    return ByteReader(image).seek(offset).match(mark);
}

/// Fills `memory` with copies of its first `size` bytes.
void mirror(std::span<u8> memory, u32 size) {
    for (u32 offset = size; offset < memory.size(); offset += size)
        copy_bytes(memory.subspan(offset), memory.first(size));
}

// ---- The mapper.

std::optional<MapperType> type_from_database(ImageSlot& image) {
    const char* text = image_extrainfo(image).c_str();
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (end == text) {
        logerror("Cart: No extra info found in crc file\n");
        return std::nullopt;
    }
    if (number < 0 || number >= MAPPER_TYPE_COUNT) {
        logerror("Cart: Invalid extra info\n");
        return std::nullopt;
    }
    logerror("Cart extra info: %s\n", text);
    return MapperType(number);
}

/// A file longer than all that a mapper reaches is given only as far as that, and the probe counts its stores there.
/// The machine's loader would count them through the whole file; but a store after that reach is code that no bank
/// can show, and so never runs to choose a bank.
MapperType choose_type(ImageSlot& image, std::span<const u8> file) {
    if (const std::optional<MapperType> known = type_from_database(image)) return *known;
    const MapperType type = msx_probe_type(file);
    if (!has_mark(file, 0, "AB")) logerror("%s: May not be a valid ROM file\n", image_filename(image).c_str());
    logerror("Probed cartridge mapper %s\n", layouts[type].name);
    return type;
}

// ---- The ROM.

/// The page of the first entry point that the header names.
int start_page(std::span<const u8> rom) {
    ByteReader header(rom);
    if (!header.match("AB")) return 1;
    for (int entry = 0; entry < 4; ++entry)
        if (const u16 address = header.le16()) return address / PAGE_SIZE;
    return 1;
}

void place_plain_rom(std::span<u8> slot, std::span<const u8> rom, int index) {
    const int page = rom.size() > PAGE_SIZE ? std::min(start_page(rom), 1) : start_page(rom);
    if (rom.size() <= PAGE_SIZE && (page == 0 || page == 3)) {
        copy_bytes(slot, rom);
        mirror(slot, PAGE_SIZE);
        return logerror("Cart #%d memory duplicated in all pages\n", index);
    }
    copy_bytes(slot.subspan(page * PAGE_SIZE), rom);
    logerror("Cart #%d in page %d\n", index, page);
}

/// The last page of the ROM shows through below the registers, of which only the waves can be read.
void add_scc_page(const MsxCartridge& cartridge) {
    const std::span<u8> page = cartridge.page(cartridge.extra_page());
    copy_bytes(page.first(SCC_REGISTERS), cartridge.page(cartridge.bank_mask));
    std::ranges::fill(page.subspan(SCC_REGISTERS, 0x80), 0);
    mirror(page.subspan(SCC_REGISTERS), SCC_MIRROR_SIZE);
}

// ---- The SRAM, which is kept in a memory-card file named after the image.

/// What the file holds behind any header; empty for a cartridge without SRAM. An FM-PAC image without the SRAM's
/// signature has none: the cartridge as first described still wrote a file for it at unload, of the header and its
/// page of 0xFF, which nothing would ever read back.
std::span<u8> sram_of(const MsxCartridge& cartridge) {
    switch (cartridge.type) {
    case GAME_MASTER_2: return cartridge.page(GAME_MASTER_SRAM_PAGE, 2).subspan(GAME_MASTER_SRAM_HALF, 8_KiB);
    case ASCII_8_SRAM: return cartridge.page(cartridge.extra_page());
    case ASCII_16_SRAM: return cartridge.page(cartridge.extra_page()).first(ASCII_16_SRAM_SIZE);
    case FM_PAC: return cartridge.page(FM_PAC_SRAM_PAGE).first(cartridge.has_pac_sram ? FM_PAC_SRAM_SIZE : 0);
    default: return {};
    }
}

FilePtr open_sram_file(const ImageSlot& image, FileMode mode) {
    const std::string name = image_basename(image);
    return kalp_fopen(Machine->driver->name, name.substr(0, name.rfind('.')), FT_MEMCARD, mode);
}

/// Leaves the SRAM alone when the file does not suit it.
bool read_sram(const MsxCartridge& cartridge, std::span<const u8> file) {
    const std::span<u8> sram = sram_of(cartridge);
    ByteReader reader(file);
    if (cartridge.type == FM_PAC && !reader.match(FM_PAC_HEADER)) return false;
    if (cartridge.type == GAME_MASTER_2 && file.size() != sram.size()) {
        // Older files hold both copies of each half.
        if (file.size() != 2 * sram.size()) return false;
        reader.skip(GAME_MASTER_SRAM_HALF).read(sram.first(GAME_MASTER_SRAM_HALF));
        reader.skip(GAME_MASTER_SRAM_HALF).read(sram.last(GAME_MASTER_SRAM_HALF));
        return true;
    }
    reader.read(sram);
    return reader.ok();
}

void load_sram(const ImageSlot& image, const MsxCartridge& cartridge) {
    const std::span<u8> sram = sram_of(cartridge);
    std::ranges::fill(cartridge.type == FM_PAC ? cartridge.page(FM_PAC_SRAM_PAGE) : sram, 0);
    const FilePtr file = open_sram_file(image, FileMode::READ);
    const bool loaded = file && read_sram(cartridge, kalp_fread_all(*file, 64_KiB));
    logerror(loaded ? "Cart #%d SRAM loaded\n" : "Cart #%d Failed to load SRAM\n", image_index_in_device(image));

    if (cartridge.type == ASCII_16_SRAM) mirror(cartridge.page(cartridge.extra_page(), 2), ASCII_16_SRAM_SIZE);
    if (cartridge.type == GAME_MASTER_2) {
        copy_bytes(cartridge.page(GAME_MASTER_SRAM_PAGE), sram.first(GAME_MASTER_SRAM_HALF));
        mirror(cartridge.page(GAME_MASTER_SRAM_PAGE + 1), GAME_MASTER_SRAM_HALF);
    }
}

void msx_save_sram(ImageSlot& image, const MsxCartridge& cartridge) {
    const std::string_view header = cartridge.type == FM_PAC ? FM_PAC_HEADER : "";
    const std::span<const u8> sram = sram_of(cartridge);
    FilePtr file = open_sram_file(image, FileMode::WRITE);
    if (file) kalp_fputs(*file, header), kalp_fwrite(*file, sram);
    const bool saved = kalp_fcommit(std::move(file));
    logerror(saved ? "Cart %d# SRAM saved\n" : "Cart %d# failed to save SRAM\n", image_index_in_device(image));
    if (!saved) image_battery_save_failed(image);
}

std::span<const u8> sram_contents(int slot) { return sram_of(cartridges[slot]); }
void write_sram(int slot) { msx_save_sram(cartridge_slot(slot), cartridges[slot]); }

} // namespace

MapperType msx_probe_type(std::span<const u8> image) {
    constexpr u8 STORE_A = 0x32; // LD (nn),A
    if (image.size() <= PLAIN_SIZE) return PLAIN_ROM;
    if (has_mark(image, 0x10, "YZ") && image.size() > 96_KiB) return GAME_MASTER_2;

    std::array<int, 256> stores{}; // by the high byte of an address that ends in 00
    for (std::size_t at = 0; at + 3 < image.size(); ++at)
        if (image[at] == STORE_A && image[at + 1] == 0x00) ++stores[image[at + 2]];

    const int ascii_8 = stores[0x60] + stores[0x68] + stores[0x70] + stores[0x78];
    const int ascii_16 = stores[0x60] - stores[0x68] + stores[0x70] - stores[0x78];
    const int konami_scc = stores[0x50] + stores[0x70] + stores[0x90] + stores[0xB0];
    const int konami = stores[0x60] + stores[0x80] + stores[0xA0];
    if (std::max(konami_scc, konami) > std::max(ascii_8, ascii_16)) return konami_scc > konami ? KONAMI_SCC : KONAMI;
    return ascii_8 > ascii_16 ? ASCII_8 : ASCII_16;
}

void msx_cart_reset(MsxCartridge& cartridge) {
    const int mask = cartridge.bank_mask;
    cartridge.banks = layouts[cartridge.type].banks.value_or(std::array{0, 1 & mask, 2 & mask, 3 & mask});
}

bool device_load_msx_cart(ImageSlot& image, std::span<const u8> file) {
    if (file.size() < BANK_SIZE) {
        logerror("%s: file to small\n", image_filename(image).c_str());
        return image_refuse(image, "too short: a cartridge has at least %u bytes", BANK_SIZE);
    }
    const int index = image_index_in_device(image);
    const MapperType type = choose_type(image, file);
    const MapperLayout& layout = layouts[type];
    const std::span<const u8> rom = slice(file, 0, layout.rom_limit);
    const int rom_pages = (type == PLAIN_ROM ? PLAIN_SIZE : std::bit_ceil(rom.size())) / BANK_SIZE;
    const int pages = std::max(rom_pages + layout.extra_pages, layout.least_pages);

    MsxCartridge& cartridge = cartridges[index];
    cartridge = {.type = type, .buffer = image_malloc(image, pages * BANK_SIZE, 0xFF), .bank_mask = rom_pages - 1};
    logerror("Cart #%d size %zu, mask %d, type: %s\n", index, rom.size(), cartridge.bank_mask, layout.name);
    if (type == PLAIN_ROM)
        place_plain_rom(cartridge.buffer, rom, index);
    else
        copy_bytes(cartridge.buffer, rom);

    if (type == KONAMI_SCC) add_scc_page(cartridge);
    if (type == FM_PAC) {
        const std::span<u8> registers = cartridge.page(FM_PAC_SRAM_PAGE + 1);
        registers[FM_PAC_ENABLE] = registers[FM_PAC_BANK] = 0;
        cartridge.has_pac_sram = has_mark(rom, 0x18, "PAC2");
    }
    if (!sram_of(cartridge).empty()) {
        load_sram(image, cartridge);
        autosave_watch({.contents = sram_contents, .save = write_sram, .unit = image_index_in_device(image)});
    }
    msx_cart_reset(cartridge);
    msx_update_slots();
    return true;
}

void device_unload_msx_cart(ImageSlot& image) {
    autosave_forget(write_sram, image_index_in_device(image));
    MsxCartridge& cartridge = cartridges[image_index_in_device(image)];
    if (!sram_of(cartridge).empty()) msx_save_sram(image, cartridge);
    cartridge = {};
    msx_update_slots();
}

} // namespace msx
