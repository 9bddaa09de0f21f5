// The Lynx's address space with its four windows, and the loaders of cartridges and programs.
#include "base/bits.h"
#include "base/byte_reader.h"
#include "base/log.h"
#include "base/spans.h"
#include "core/memory.h"
#include "core/regions.h"
#include "core/scheduler.h"
#include "files/hash.h"
#include "systems/lynx/lynx.h"

#include <algorithm>

namespace lynx {
namespace {

constexpr int SUZY_BANK = 1, MIKEY_BANK = 2, ROM_BANK = 3, VECTOR_BANK = 4;
constexpr Offset SUZY = 0xFC00, MIKEY = 0xFD00, ROM_WINDOW = 0xFE00, VECTORS = 0xFFFA, MEMORY_CONFIG = 0xFFF9;

/// A bit of $FFF9 that is set shows RAM in the window.
enum MapBit : u8 { SUZY_HIDDEN = 0x01, MIKEY_HIDDEN = 0x02, ROM_HIDDEN = 0x04, VECTORS_HIDDEN = 0x08 };

constexpr u32 NAME_FIELD = 10, NAME_LENGTH = 32, MAKER_FIELD = 42, MAKER_LENGTH = 16;
constexpr u32 RESET_VECTOR = 0x1FC; // in the boot ROM

// clang-format off
constexpr ReadRange8 read_map[] = {
    {0x0000, 0xFBFF, HANDLER_RAM},
    {0xFC00, 0xFCFF, bank_handler(SUZY_BANK)},
    {0xFD00, 0xFDFF, bank_handler(MIKEY_BANK)},
    {0xFE00, 0xFFF7, bank_handler(ROM_BANK)},
    {0xFFF8, 0xFFF9, HANDLER_RAM},
    {0xFFFA, 0xFFFF, bank_handler(VECTOR_BANK)},
};

constexpr WriteRange8 write_map[] = {
    {0x0000, 0xFBFF, HANDLER_RAM},
    {0xFC00, 0xFCFF, bank_handler(SUZY_BANK)},
    {0xFD00, 0xFDFF, bank_handler(MIKEY_BANK)},
    {0xFE00, 0xFFF8, HANDLER_RAM},
    {0xFFF9, 0xFFF9, lynx_memory_config},
    {0xFFFA, 0xFFFF, HANDLER_RAM},
};
// clang-format on

/// A chip's registers, or the RAM behind them.
void show_chip(int bank, bool hidden, Reader<u8> read, Writer<u8> write) {
    memory_set_bankhandler_r(bank, 0, hidden ? Reader<u8>(bank_handler(bank)) : read);
    memory_set_bankhandler_w(bank, 0, hidden ? Writer<u8>(bank_handler(bank)) : write);
}

/// The header's texts need not end within their fields.
std::string field_text(std::span<const u8> header, u32 offset, u32 length) {
    const std::string_view field = as_text(header.subspan(offset, length));
    return std::string(field.substr(0, field.find('\0')));
}

} // namespace

CartridgePort cartridge_port;

constinit const ReadMap lynx_readmem = read_map;
constinit const WriteMap lynx_writemem = write_map;

std::span<u8> lynx_memory() { return memory_region(REGION_CPU1); }

void lynx_memory_config(Offset, u8 data) {
    const std::span<u8> memory = lynx_memory();
    memory[MEMORY_CONFIG] = data;
    show_chip(SUZY_BANK, data & SUZY_HIDDEN, suzy_read, suzy_write);
    show_chip(MIKEY_BANK, data & MIKEY_HIDDEN, mikey_read, mikey_write);
    // Setting a bank moves a CPU that runs from it along.
    cpu_setbank(SUZY_BANK, memory, SUZY);
    cpu_setbank(MIKEY_BANK, memory, MIKEY);
    cpu_setbank(ROM_BANK, memory, data & ROM_HIDDEN ? ROM_WINDOW : BOOT_ROM);
    cpu_setbank(VECTOR_BANK, memory, data & VECTORS_HIDDEN ? VECTORS : BOOT_ROM + (VECTORS - ROM_WINDOW));
}

u32 lynx_partialcrc(std::span<const u8> file) {
    if (file.size() <= HEADER_SIZE) return 0;
    const u32 crc = compute_crc32(file.subspan(HEADER_SIZE));
    logerror("Lynx Partial CRC: %08x %zu\n", crc, file.size());
    return crc;
}

bool device_load_lynx_cart(ImageSlot& image, std::span<const u8> file) {
    ByteReader reader(file);
    const std::span<const u8> header = reader.bytes(HEADER_SIZE);
    if (!reader.ok()) {
        logerror("%s load error\n", image_filename(image).c_str());
        return image_refuse(image, "the file is shorter than a cartridge's header");
    }
    logerror("Trying Header Compare\n");
    if (as_text(header.first(4)) != "LYNX" && as_text(header.subspan(6, 3)) != "BS9") {
        logerror("Not an valid Lynx image\n");
        return image_refuse(image, "this is not a Lynx cartridge");
    }
    logerror("returning ID_OK\n");

    const std::span<const u8> contents = reader.rest();
    // The console's loader would take a header with nothing behind it, and start a machine with nothing to run; it
    // would read a file larger than the cartridge's area on past the area's end. Both are refused.
    if (contents.empty()) return image_refuse(image, "the cartridge holds nothing after its header");
    if (contents.size() > CARTRIDGE_AREA_SIZE) return image_refuse(image, "the cartridge is larger than 1 MB");

    const u16 granularity = load_le<u16>(&header[4]);
    logerror("%s %dkb cartridge with %dbyte granularity from %s\n", field_text(header, NAME_FIELD, NAME_LENGTH).c_str(),
             int(contents.size() / 1024), granularity, field_text(header, MAKER_FIELD, MAKER_LENGTH).c_str());
    const std::span<u8> area = memory_region(REGION_USER1);
    // A smaller cartridge must not show the end of the one loaded before it.
    std::fill(area.begin(), area.end(), u8{0}); // one block: a range's fill checks each byte under the sanitizer
    copy_bytes(area, contents);
    cartridge_port.granularity = granularity;
    lynx_set_database_rotation(image);
    return true;
}

/// The program says where it goes, and the reset vector is pointed at it.
bool lynx_quickload(ImageSlot& image, std::span<const u8> file) {
    ByteReader reader(file);
    const u16 start = reader.skip(2).be16();
    reader.seek(PROGRAM_HEADER_SIZE);
    if (!reader.ok()) return image_refuse(image, "the file is shorter than a program's header");
    const std::span<const u8> program = reader.rest();
    // The loader would take a file with no code and point the reset vector at whatever the memory holds, and read a
    // program that runs past the end of memory on beyond it: both are refused.
    if (program.empty()) return image_refuse(image, "the file holds no program");
    if (start + program.size() > RAM_SIZE) return image_refuse(image, "the program runs past the end of memory");

    const std::span<u8> memory = lynx_memory();
    copy_bytes(memory.subspan(start), program);
    store_le<u16>(&memory[BOOT_ROM + RESET_VECTOR], start);
    lynx_set_database_rotation(image);
    // The program arrives once the machine has started and the processor has taken the old vector, so it is reset
    // at once rather than at the next reset, or the program would wait for a press of the reset key.
    cpunum_set_reset_line(0, PULSE_LINE);
    return true;
}

} // namespace lynx
