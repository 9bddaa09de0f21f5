// Commodore program and cartridge files. A file is checked whole before anything changes.
#include "media/formats/cbm_files.h"

#include "base/byte_reader.h"
#include "base/log.h"
#include "base/spans.h"
#include "media/snapquick.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr std::size_t CRT_HEADER = 64, CHIP_HEADER = 16, P00_HEADER = 26;
static_assert(CBM_PROGRAM_LONGEST_FILE == P00_HEADER + 2 + 0x10000);

struct Table {
    std::array<CbmRomEntry, CBM_ROM_ENTRIES> entries{};
    int count = 0;
    u8 exrom = 255, game = 255;
};

Table table;

struct RawAddress {
    std::string_view extension;
    int address;
};

constexpr RawAddress raw_addresses[] = {
    {"lo", CBM_ROM_LOW_END}, {"hi", CBM_ROM_HIGH_END}, {"10", 0x1000}, {"20", 0x2000}, {"30", 0x3000},
    {"40", 0x4000},          {"50", 0x5000},           {"60", 0x6000}, {"70", 0x7000}, {"80", 0x8000},
    {"90", 0x9000},          {"a0", 0xA000},           {"b0", 0xB000}, {"e0", 0xE000}, {"f0", 0xF000},
};

int raw_address(ImageSlot& image) {
    for (const RawAddress& row : raw_addresses)
        if (image_has_extension(image, row.extension)) return row.address;
    return 0;
}

bool is_type(ImageSlot& image, std::string_view extension) { return image_has_extension(image, extension); }

} // namespace

std::span<const CbmRomEntry> cbm_rom() { return std::span(table.entries).first(table.count); }
u8 cbm_c64_exrom() { return table.exrom; }
u8 cbm_c64_game() { return table.game; }

void device_init_cbm_rom(ImageSlot& image) {
    if (image_index_in_device(image) == 0) table = {};
}

bool device_load_cbm_rom(ImageSlot& image, std::span<const u8> file) {
    const int owner = image_absolute_index(image);
    const char* name = image_filename(image).c_str();
    std::vector<CbmRomEntry> pieces;
    std::optional<std::pair<u8, u8>> lines;

    if (is_type(image, "prg")) {
        const std::optional<CbmProgram> program = cbm_program(image, file);
        if (!program) return false;
        logerror("rom prg %.4x\n", program->address);
        logerror("loading rom %s at %.4x size:%.4zx\n", name, program->address, program->data.size());
        pieces.push_back({program->address, program->data, owner});
    } else if (is_type(image, "crt")) {
        // A file too short for its header is refused, where it could pass as a cartridge of no chips: what was
        // mounted would then never show, and nothing would say why.
        if (file.size() < CRT_HEADER) return image_refuse(image, "The cartridge's header is cut short");
        ByteReader reader(file);
        reader.seek(24);
        const u8 exrom = reader.byte(), game = reader.byte();
        lines = {exrom, game};
        reader.seek(CRT_HEADER);
        logerror("loading rom %s size:%.4zx\n", name, file.size());
        while (!reader.at_end()) {
            if (table.count + pieces.size() == CBM_ROM_ENTRIES)
                return image_refuse(image, "The cartridge has more ROM pieces than the %d that fit", CBM_ROM_ENTRIES);
            const auto header = reader.bytes(CHIP_HEADER);
            if (!reader.ok()) return image_refuse(image, "A chip packet of the cartridge is cut short");
            ByteReader fields(header);
            const auto signature = fields.text(4);
            const u32 length = fields.be32();
            const u16 type = fields.be16(), bank = fields.be16(), address = fields.be16(), size = fields.be16();
            logerror("%.4s %.2x %.2x %.4x %.2x %.2x %.2x %.2x %.4x:%.4x\n", signature.data(), length >> 24,
                     (length >> 16) & 0xFF, length & 0xFFFF, type >> 8, type & 0xFF, bank >> 8, bank & 0xFF, address,
                     size);
            logerror("loading chip at %.4x size:%.4x\n", address, size);
            const auto data = reader.bytes(size);
            if (!reader.ok()) return image_refuse(image, "The data of a chip of the cartridge is cut short");
            pieces.push_back({address, data, owner});
        }
    } else {
        // An empty image is refused with a word on why, rather than taken as a piece of no bytes: what was mounted
        // would then never show, and nothing would say why.
        if (file.empty()) return image_refuse(image, "The ROM image is empty");
        const int address = raw_address(image);
        logerror("loading %s rom at %.4x size:%.4zx\n", name, address, file.size());
        pieces.push_back({address, file, owner});
    }

    // The pieces join the table only once the whole file has been read: the documented loader keeps those read
    // before a failure, and the lines of a cartridge that is then refused; here a refused file changes nothing.
    if (table.count + pieces.size() > CBM_ROM_ENTRIES)
        return image_refuse(image, "The cartridge has more ROM pieces than the %d that fit", CBM_ROM_ENTRIES);
    for (const CbmRomEntry& piece : pieces) table.entries[table.count++] = piece;
    if (lines) std::tie(table.exrom, table.game) = *lines;
    return true;
}

void device_unload_cbm_rom(ImageSlot& image) {
    // Only this image's pieces go; those of the others close up behind them. The documented unload clears the entry
    // whose number is the image's slot, which may hold another image's piece, and the gap it leaves would end the
    // table for every reader, hiding the pieces behind it.
    const int owner = image_absolute_index(image);
    const auto begin = table.entries.begin(), end = begin + table.count;
    const auto kept_end =
        std::remove_if(begin, end, [owner](const CbmRomEntry& entry) { return entry.owner == owner; });
    std::fill(kept_end, end, CbmRomEntry{});
    table.count = static_cast<int>(kept_end - begin);
}

std::optional<CbmProgram> cbm_program(ImageSlot& image, std::span<const u8> file) {
    ByteReader reader(file);
    if (is_type(image, "p00")) {
        if (!reader.match("C64File")) {
            image_refuse(image, "The file does not begin with \"C64File\"");
            return std::nullopt;
        }
        reader.seek(P00_HEADER);
    } else if (!is_type(image, "prg")) {
        image_refuse(image, "Only \"prg\" and \"p00\" programs can be loaded");
        return std::nullopt;
    }
    const u16 address = reader.le16();
    if (!reader.ok()) {
        image_refuse(image, "The program is too short to hold its load address");
        return std::nullopt;
    }
    return CbmProgram{address, reader.rest()};
}

bool cbm_quickload(ImageSlot& image, std::span<const u8> file, std::span<u8> memory, const CbmQuickloadLayout& layout) {
    const std::optional<CbmProgram> program = cbm_program(image, file);
    if (!program) return false;
    const std::size_t start = layout.base + program->address;
    // The machines' loader would copy a program that runs past the end of the memory on beyond it: it is refused.
    if (start + program->data.size() > memory.size())
        return image_refuse(image, "The program runs past the end of memory");
    for (int i = 0; i < layout.end_pointer_count; ++i)
        if (layout.end_pointers[i] + 1 >= memory.size()) return image_refuse(image, "The machine has no room there");
    copy_bytes(memory.subspan(start), program->data);
    const u16 end = static_cast<u16>(program->address + program->data.size());
    for (int i = 0; i < layout.end_pointer_count; ++i) {
        memory[layout.end_pointers[i]] = end & 0xFF;
        memory[layout.end_pointers[i] + 1] = end >> 8;
    }
    return true;
}

DeviceDescriptor cbm_quickload_specify(ImageLoader load, double delay) {
    DeviceDescriptor device = snapquick_specify(DEVICE_QUICKLOAD, "p00 prg", load, delay);
    device.max_size = CBM_PROGRAM_LONGEST_FILE;
    return device;
}
