// Cartridge images in the iNES layout with their battery files, and disk images.
#include "base/byte_reader.h"
#include "base/log.h"
#include "core/autosave.h"
#include "host/options.h"
#include "media/cartslot.h"
#include "systems/nes/nes.h"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace nes {
namespace {

constexpr u32 HEADER_SIZE = 16;
/// The most sides of a disk, as a byte counts them.
constexpr std::size_t MOST_DISK_SIDES = 255;
constexpr u32 PRG_CHUNK = 16_KiB, CHR_CHUNK = 8_KiB;
constexpr u32 TRAINER_SIZE = 512, TRAINER_OFFSET = 0x1000;
constexpr u32 BATTERY_SIZE = 8_KiB;
constexpr u32 BIOS_START = 0xE000, PRG_START = 0x10000; // in the CPU's region

enum HeaderFlag : u8 { VERTICAL_MIRRORING = 0x01, BATTERY = 0x02, TRAINER = 0x04, FOUR_SCREEN_VRAM = 0x08 };

struct Header {
    u16 mapper;
    u8 flags, prg_chunks, chr_chunks;
};

u32 nes_partialcrc(std::span<const u8> file) {
    if (file.size() <= HEADER_SIZE) return 0;
    const u32 crc = crc32_z(0, file.data() + HEADER_SIZE, file.size() - HEADER_SIZE);
    logerror("NES Partial CRC: %08x %zu\n", crc, file.size());
    return crc;
}

/// The software database corrects the many images whose own header is wrong.
std::optional<Header> header_from_database(ImageSlot& image) {
    const std::string& line = image_extrainfo(image);
    int mapper = 0, flags = 0, prg_chunks = 0, chr_chunks = 0;
    if (line.empty()) {
        logerror("NES: No extrainfo found\n");
    } else if (std::sscanf(line.c_str(), "%9d %9d %9d %9d", &mapper, &flags, &prg_chunks, &chr_chunks) != 4) {
        logerror("NES: [%s], Invalid mapinfo found\n", line.c_str());
    } else {
        logerror("NES.CRC info: %d %d %d %d\n", mapper, flags, prg_chunks, chr_chunks);
        return Header{u16(mapper), u8(flags), u8(prg_chunks), u8(chr_chunks)};
    }
    return std::nullopt;
}

/// The header gives the mapper's number in the high nibbles of bytes 6 and 7. A header of the later kind, which marks
/// itself with 2 in bits 2-3 of byte 7, gives four more bits of it in the low nibble of byte 8; the console's loader
/// reads only the eight, and so would take mapper 4095 for 255 and mapper 260 for mapper 4, to run the cartridge with
/// a mapper that it does not have. Here those bits are read too, so that such a cartridge's mapper is named as it is,
/// and one beyond 255 runs with none.
constexpr u8 LATER_HEADER_MASK = 0x0C, LATER_HEADER = 0x08;

Header header_from_file(ByteReader& file) {
    const u8 prg_chunks = file.seek(4).byte(), chr_chunks = file.byte();
    const u8 flags = file.byte(), more_flags = file.byte();
    u8 reserved[4];
    for (int index = 0; index < 4; ++index) {
        reserved[index] = file.byte();
        logerror("%02x ", reserved[index]);
        if (reserved[index] != 0) logerror("(skank: %d)", index);
    }
    logerror("\n");
    const bool later = (more_flags & LATER_HEADER_MASK) == LATER_HEADER;
    const u16 mapper = u16(flags >> 4 | (more_flags & 0xF0) | (later ? (reserved[0] & 0x0F) << 8 : 0));
    return {mapper, flags, prg_chunks, chr_chunks};
}

void log_header(const Header& header) {
    if (header.flags & BATTERY) logerror("-- Battery found\n");
    if (header.flags & TRAINER) logerror("-- Trainer found\n");
    if (header.flags & FOUR_SCREEN_VRAM) logerror("-- 4-screen VRAM\n");
    logerror("**\nMapper: %d\n", header.mapper);
    logerror("PRG chunks: %02x, size: %06x\n", header.prg_chunks, header.prg_chunks * PRG_CHUNK);
    if (header.mapper == 2 && header.chr_chunks != 0)
        logerror("Warning: VROM has been found in VRAM-based mapper. "
                 "Either the mapper is set wrong or the ROM image is incorrect.\n");
    logerror("CHR chunks: %02x, size: %06x\n**\n", header.chr_chunks, header.chr_chunks * CHR_CHUNK);
}

/// Clears the CPU's memory below the disk system's BIOS, which stays, and puts the program ROM in a region of its own,
/// so that the CPU's region is the same whatever the cartridge. Returns the program ROM. With the cheats or the
/// debugger on, the ROM lies in the CPU's region from 0x10000 on instead, where a cheat on that region finds it.
std::span<u8> install_prg(std::span<const u8> prg) {
    const std::size_t size = std::max<std::size_t>(prg.size(), 2 * PRG_CHUNK);
    std::span<u8> rom;
    if (memory_edited_directly()) {
        std::array<u8, PRG_START - BIOS_START> bios{};
        copy_bytes(bios, slice(memory_region(REGION_CPU1), BIOS_START));
        const std::span<u8> region = new_memory_region(REGION_CPU1, PRG_START + size);
        copy_bytes(region.subspan(BIOS_START), bios);
        rom = region.subspan(PRG_START);
    } else {
        const std::span<u8> memory = memory_region(REGION_CPU1).first(BIOS_START);
        std::fill(memory.begin(), memory.end(), u8{0}); // one block, which the address sanitizer checks at once
        rom = new_memory_region(REGION_USER2, size);
    }
    copy_bytes(rom, prg);
    if (prg.size() <= PRG_CHUNK) copy_bytes(rom.subspan(PRG_CHUNK), prg);
    return rom;
}

void install_chr(std::span<const u8> chr) {
    if (chr.empty())
        free_memory_region(REGION_GFX1);
    else
        copy_bytes(new_memory_region(REGION_GFX1, chr.size()), chr);
}

std::span<const u8> battery_contents(int) { return work_ram().first(BATTERY_SIZE); }
/// While the machine runs, which leaves the battery file to be written again as it stops.
void write_battery(int) { image_battery_save(cartridge_slot(), work_ram().first(BATTERY_SIZE)); }

bool device_load_nes_cart(ImageSlot& image, std::span<const u8> bytes) {
    ByteReader file(bytes);
    // The console's loader logs this only, and the user learns no more than that the load failed; here the user is
    // told why as well, as for every other file that a system refuses.
    if (!file.match("NES")) {
        logerror("BAD section hit during LOAD ROM.\n");
        return image_refuse(image, "the file has no iNES header");
    }
    const std::optional<Header> correction = header_from_database(image);
    const Header header = correction ? *correction : header_from_file(file);
    log_header(header);

    const auto trainer = file.seek(HEADER_SIZE).bytes(header.flags & TRAINER ? TRAINER_SIZE : 0);
    const auto prg = file.bytes(header.prg_chunks * PRG_CHUNK);
    const auto chr = file.bytes(header.chr_chunks * CHR_CHUNK);
    // The console's loader takes a file as it comes: what a short file lacks stays zero, and a header of no program
    // ROM makes a cartridge of zeros. Either could only crash or show a blank screen, so both are refused with why.
    if (!file.ok()) return image_refuse(image, "the file is shorter than its header says");
    if (prg.empty()) return image_refuse(image, "the cartridge has no program ROM");

    install_chr(chr);
    nes_state.new_cart = {.mapper = header.mapper,
                          .prg_chunks = header.prg_chunks,
                          .chr_chunks = header.chr_chunks,
                          .vertical_mirroring = (header.flags & VERTICAL_MIRRORING) != 0,
                          .four_screen_vram = (header.flags & FOUR_SCREEN_VRAM) != 0,
                          .prg = install_prg(prg)};

    // A cartridge finds its work RAM clear, or holding its own battery file. The console's loader leaves the bytes of
    // the cartridge before there and copies the battery file in only at the run's first start, so that a cartridge
    // mounted later would start on another game's RAM and then save that over its own. One block: a range's fill
    // would check each byte under the address sanitizer.
    std::fill(work_ram().begin(), work_ram().end(), u8{0});
    nes_state.has_battery = header.flags & BATTERY;
    nes_state.battery_saved = false;
    // A cartridge with a trainer still takes its battery file, which the trainer then covers where it lies: without
    // it, the work RAM would start empty and the next save would write that over the game's saves.
    if (nes_state.has_battery) image_battery_load(image, work_ram().first(BATTERY_SIZE));
    copy_bytes(work_ram().subspan(TRAINER_OFFSET), trainer);
    if (nes_state.has_battery) autosave_watch({.contents = battery_contents, .save = write_battery});
    return true;
}

void device_unload_nes_cart(ImageSlot&) {
    autosave_forget(write_battery);
    if (!nes_state.battery_saved) save_battery_ram();
    nes_state.has_battery = nes_state.battery_saved = false;
}

void device_init_nes_cart(ImageSlot&) {
    nes_state.new_cart.reset();
    nes_state.cart = {};
    nes_state.has_battery = false;
    fds_init();
}

bool device_load_nes_disk(ImageSlot& image, std::span<const u8> bytes) {
    if (ByteReader(bytes).match("FDS")) bytes = slice(bytes, HEADER_SIZE);
    // The disk system would count the sides in a byte as it reads them to the file's end, and a file of more would wrap
    // the count round and lose the block it read them into; here the sides beyond the last that a byte counts, which
    // the header counts in one too, are left unread (the device's reach).
    const std::size_t sides = std::min<std::size_t>(bytes.size() / DISK_SIDE_SIZE, MOST_DISK_SIDES);
    logerror("Number of sides: %zu\n", sides);
    // The disk system's loader would take such a file as a disk of no sides, which nothing can boot: it is refused.
    if (sides == 0) return image_refuse(image, "the file is shorter than one disk side");

    fds_insert(bytes.first(sides * DISK_SIDE_SIZE));
    if (nes_state.new_cart || nes_state.cart.mapper != DISK_SYSTEM_MAPPER)
        nes_state.new_cart = {.mapper = DISK_SYSTEM_MAPPER};
    return true;
}

void device_unload_nes_disk(ImageSlot&) { fds_insert({}); }

/// A header and the most sides that a byte counts; a longer disk file is read only that far.
constexpr u64 LONGEST_DISK_FILE = HEADER_SIZE + MOST_DISK_SIDES * DISK_SIDE_SIZE;

/// The header counts the program ROM's and the pictures' chunks in a byte each, as does the database's line that
/// stands in for it, and the loader reads nothing after them: a file longer than a trainer and 255 chunks of each is
/// read only that far.
constexpr u64 LONGEST_CARTRIDGE_FILE = HEADER_SIZE + TRAINER_SIZE + 255 * (PRG_CHUNK + CHR_CHUNK);

DeviceDescriptor cartridge_device(u32 flags) {
    return cartslot_specify({.extensions = "nes",
                             .flags = flags,
                             .reach = LONGEST_CARTRIDGE_FILE,
                             .init = device_init_nes_cart,
                             .load = device_load_nes_cart,
                             .unload = device_unload_nes_cart,
                             .partialcrc = nes_partialcrc});
}

} // namespace

void save_battery_ram() {
    nes_state.battery_saved =
        nes_state.has_battery && image_battery_save(cartridge_slot(), work_ram().first(BATTERY_SIZE));
}

void device_config_nes(DeviceConfigBlock& config) { config.add(cartridge_device(DEVICE_MUST_BE_LOADED)); }

void device_config_famicom(DeviceConfigBlock& config) {
    config.add(cartridge_device(0));
    config.add({.type = DEVICE_FLOPPY,
                .extensions = "dsk fds",
                // Before the driver's init, as a cartridge is, so that the init finds the disk system's mapper and
                // puts the drive's registers and the RAM in the map: loaded after it, a disk would come to a console
                // made up for the cartridge, or for none.
                .flags = DEVICE_LOAD_EARLY,
                .reach = LONGEST_DISK_FILE,
                .load = device_load_nes_disk,
                .unload = device_unload_nes_disk});
}

} // namespace nes
