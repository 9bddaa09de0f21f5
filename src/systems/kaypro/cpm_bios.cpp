// A CP/M 2.2 BIOS done by the host: the Z80 runs the command processor and the BDOS unchanged, and every BIOS call
// reaches a stub that outputs its number to port 0x70. Disks are raw images of the formats in the table.
#include "base/log.h"
#include "base/text.h"
#include "core/bus.h"
#include "core/cpu.h"
#include "core/machine.h"
#include "core/regions.h"
#include "core/scheduler.h"
#include "cpu/z80/z80.h"
#include "files/file.h"
#include "systems/kaypro/kaypro.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace kaypro {
namespace {

constexpr Offset CCP = 0xDE00, CCP_ENTRY = 0xDE03, BDOS = 0xE606, BIOS = 0xF400;
constexpr std::size_t CCP_SIZE = 0x1600;
constexpr Offset HEADERS = 0xF436, BLOCKS = 0xF476, DIRECTORY_BUFFERS = 0xF4B2, VECTORS = 0xF6B2;
constexpr Offset VECTORS_END = 0xFFAF, STUBS = 0xFFB0, TRAP = 0xFFF8;
constexpr int FUNCTIONS = 18;
constexpr Offset CONSOLE_STATUS = 0x6C, CONSOLE_INPUT = 0x6D, CONSOLE_OUTPUT = 0x6E;

enum ImageOrder { ORD_SIDES, ORD_CYLINDERS, ORD_EAGLE };

/// A CP/M 2.2 disk parameter block, field by field.
struct ParameterBlock {
    u16 spt;
    u8 bsh, blm, exm;
    u16 dsm, drm;
    u8 al0, al1;
    u16 cks, off;
};

struct Side {
    u8 head;
    std::array<u8, 31> sectors; ///< entry n: the physical sector that holds the track's n-th
};

struct DiskFormat {
    const char* id;
    const char* name;
    const char* alias; ///< whose geometry this one takes
    int density;       ///< 0 or 1 single, 2 double, 3 high
    u16 cylinders;
    u8 sides, sectors;
    u16 sector_length;
    std::array<Side, 2> side;
    ImageOrder order;
    ParameterBlock dpb;
};

constexpr std::array<u8, 31> counting(int first, int count) {
    std::array<u8, 31> sectors{};
    for (int i = 0; i < count; ++i) sectors[std::size_t(i)] = u8(first + i);
    return sectors;
}

/// Only these formats are known to this BIOS; other ids are refused. The table of the BIOS as it was has 190, for the
/// disks of as many machines; the Kaypro selects KAY2 alone, and the figures of the others are not kept here.
const DiskFormat formats[] = {
    {"ATHD",
     "IBM AT DSHD 3.5\"",
     nullptr,
     3,
     80,
     2,
     18,
     512,
     {{{0, counting(1, 18)}, {1, counting(1, 18)}}},
     ORD_SIDES,
     {72, 4, 15, 0, 719, 255, 0xF0, 0x00, 64, 1}},
    {"A1",
     "Generic CP/M - SSSD 8\"",
     nullptr,
     1,
     77,
     1,
     26,
     128,
     {{{0, {1, 7, 13, 19, 25, 5, 11, 17, 23, 3, 9, 15, 21, 2, 8, 14, 20, 26, 6, 12, 18, 24, 4, 10, 16, 22}}, {0, {}}}},
     ORD_SIDES,
     {26, 3, 7, 0, 242, 63, 0xC0, 0x00, 16, 2}},
    {"KAY1",
     "Kaypro II/2 - SSDD 48 tpi 5.25\"",
     nullptr,
     2,
     40,
     1,
     10,
     512,
     {{{0, counting(0, 10)}, {0, {}}}},
     ORD_SIDES,
     {40, 3, 7, 0, 194, 63, 0xF0, 0x00, 16, 1}},
    {"KAY2",
     "Kaypro 2X/4/10 - DSDD 48 tpi 5.25\"",
     nullptr,
     2,
     40,
     2,
     10,
     512,
     {{{0, counting(0, 10)}, {0, counting(10, 10)}}},
     ORD_SIDES,
     {40, 4, 15, 1, 196, 63, 0xC0, 0x00, 16, 1}},
    {"KAY3",
     "Kaypro, Pro-8 ROM - DSDD 96 tpi 5.25\"",
     nullptr,
     2,
     80,
     2,
     10,
     512,
     {{{0, counting(0, 10)}, {0, counting(20, 10)}}},
     ORD_SIDES,
     {40, 5, 31, 3, 196, 95, 0x80, 0x00, 24, 2}},
};

struct Drive {
    const DiskFormat* format = nullptr;
    int track = 0, sector = 0;
};

struct Bios {
    int current = 0, configured = 0;
    std::array<Drive, CPM_DRIVES> drives{};
    FilePtr list;
    Offset dma = 0x0080;
    std::array<u8, 8> page_zero = {0xC3, 0x00, 0xF4, 0x80, 0x00, 0xC3, BDOS & 0xFF, BDOS >> 8};
};

Bios bios;

std::span<u8> ram() { return memory_region(REGION_CPU1).first(64_KiB); }

void poke(Offset address, u8 value) { ram()[address & 0xFFFF] = value; }
void poke_word(Offset address, u16 value) {
    poke(address, u8(value));
    poke(address + 1, u8(value >> 8));
}

bool same_id(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return std::toupper(u8(x)) == std::toupper(u8(y)); });
}

const DiskFormat* find(std::string_view id) {
    for (const DiskFormat& format : formats)
        if (same_id(format.id, id)) return &format;
    return nullptr;
}

bool cpm_disk_select_format(int drive, std::string_view id) {
    if (id.empty()) return false;
    logerror("CPM search format '%s'\n", std::string(id).c_str());
    const DiskFormat* format = find(id);
    if (!format) {
        logerror("CPM format '%s' not supported\n", std::string(id).c_str());
        return false;
    }
    if (format->alias) {
        logerror("CPM search format '%s' for '%s'\n", format->alias, std::string(id).c_str());
        const DiskFormat* geometry = find(format->alias);
        if (!geometry) {
            logerror("CPM format '%s' not supported\n", format->alias);
            return false;
        }
        format = geometry;
    }
    bios.drives[std::size_t(drive)].format = format;
    logerror("CPM '%s' is '%s'\n", std::string(id).c_str(), format->name);
    logerror("CPM #%d %dK (%d cylinders, %d sides, %d %d bytes sectors/track)\n", drive,
             format->cylinders * format->sides * format->sectors * format->sector_length / 1024, format->cylinders,
             format->sides, format->sectors, format->sector_length);
    return true;
}

void write_parameter_block(Offset at, const ParameterBlock& dpb) {
    poke_word(at, dpb.spt);
    poke(at + 2, dpb.bsh);
    poke(at + 3, dpb.blm);
    poke(at + 4, dpb.exm);
    poke_word(at + 5, dpb.dsm);
    poke_word(at + 7, dpb.drm);
    poke(at + 9, dpb.al0);
    poke(at + 10, dpb.al1);
    poke_word(at + 11, dpb.cks);
    poke_word(at + 13, dpb.off);
}

/// The jump table, its stubs and the trap, and the two restarts that return at once.
void install_bios_code() {
    poke(0x0038, 0xC9);
    poke(0x0066, 0xED);
    poke(0x0067, 0x5D);
    for (int n = 0; n < FUNCTIONS; ++n) {
        const Offset entry = BIOS + Offset(3 * n), stub = STUBS + Offset(4 * n);
        poke(entry, 0xC3);
        poke_word(entry + 1, u16(stub));
        poke(stub, 0x3E);
        poke(stub + 1, u8(n));
        poke(stub + 2, 0x18);
        poke(stub + 3, u8(0xF4 - (stub & 0xFF)));
    }
    poke(TRAP, 0xD3);
    poke(TRAP + 1, 0x70);
    poke(TRAP + 2, 0xC9);
}

void console_write(std::string_view text) {
    for (const char c : text) cpu_writeport16(CONSOLE_OUTPUT, u8(c));
}

Drive* current_drive() {
    return bios.current >= 0 && bios.current < bios.configured ? &bios.drives[std::size_t(bios.current)] : nullptr;
}

/// Where the current record lies in the image, or nothing when the drive cannot take it.
std::optional<u64> record_offset(FileHandle*& file) {
    Drive* drive = current_drive();
    if (!drive || !drive->format) return std::nullopt;
    file = image_fp(floppy_slot(bios.current));
    const DiskFormat& format = *drive->format;
    const int cylinders = format.cylinders, records = format.dpb.spt;
    if (!file || drive->track < 0 || drive->track >= format.sides * cylinders) return std::nullopt;
    // A record past the track's last would be looked up among side 1's sector numbers at an index that they do not
    // fill, and land wherever that number points; it is refused.
    if (drive->sector < 0 || drive->sector >= records) return std::nullopt;
    const int byte = drive->sector * 128, length = format.sector_length;
    const int p = byte / length, q = byte % length / 128;
    if (p >= int(format.side[0].sectors.size())) return std::nullopt;
    const Side& side = p < format.sectors ? format.side[0] : format.side[1];
    const int s = side.sectors[std::size_t(p)] - format.side[0].sectors[0];
    const u64 inner = u64(length) * u64(s + format.sectors * side.head) + 128u * u64(q);
    const int t = drive->track;
    const u64 track_bytes = u64(records) * 128;
    u64 offset = 0;
    const char* order = "ord_sides    ";
    switch (format.order) {
    case ORD_SIDES: offset = u64(t) * track_bytes + inner; break;
    case ORD_CYLINDERS:
        order = "ord_cylinders";
        offset = 2 * u64(t % cylinders) * track_bytes + inner + (t >= cylinders ? u64(format.sectors) * length : 0);
        break;
    case ORD_EAGLE: {
        order = "ord_eagle    ";
        const int slot = t < cylinders ? 2 * (t % cylinders) : 2 * cylinders - 2 * (t % cylinders) - 1;
        offset = u64(slot) * track_bytes + inner;
        break;
    }
    }
    logerror("CPM image #%d %s C:%2d H:%d S:%2d REC:%d -> 0x%08X\n", bios.current, order, t, side.head, s, q,
             unsigned(offset));
    return offset;
}

/// One record between the image and RAM at the DMA address, which wraps at the top of memory as the processor's own
/// addresses do: a DMA address above 0xFF80 goes on at 0x0000, where the BIOS as first described would move the
/// record's last bytes past the end of the 64 KB and into whatever lies beyond it.
bool transfer(bool write) {
    FileHandle* file = nullptr;
    const std::optional<u64> offset = record_offset(file);
    std::array<u8, 128> record{};
    bool ok = false;
    if (offset && file) {
        if (write) {
            for (std::size_t i = 0; i < record.size(); ++i) record[i] = ram()[(bios.dma + i) & 0xFFFF];
            ok = kalp_fwrite_at(*file, *offset, record);
        } else {
            ok = kalp_fread_at(*file, *offset, record);
            if (ok)
                for (std::size_t i = 0; i < record.size(); ++i) ram()[(bios.dma + i) & 0xFFFF] = record[i];
        }
    }
    if (!ok) logerror("BDOS Err on %c: Select\n", 'A' + bios.current);
    if (!write)
        for (int line = 0; line < 8; ++line) {
            std::string text = strprintf("%02X: ", line * 16), shown;
            for (int i = 0; i < 16; ++i) {
                const u8 value = ram()[(bios.dma + Offset(line * 16 + i)) & 0xFFFF];
                text += strprintf("%02X ", value);
                shown += value < 0x20 ? '.' : char(value);
            }
            logerror("%s%s\n", text.c_str(), shown.c_str());
        }
    return ok;
}

void warm_boot() {
    bios.page_zero[4] = u8(bios.current);
    std::ranges::copy(bios.page_zero, ram().begin());
    const std::span<const u8> ccp = memory_region(REGION_CPU2);
    std::copy_n(ccp.begin(), std::min(ccp.size(), CCP_SIZE), ram().begin() + CCP);
    install_bios_code();
    activecpu_set_reg(Z80_SP, 0x0080);
    activecpu_set_reg(Z80_PC, CCP_ENTRY);
}

} // namespace

void cpm_start_run() { bios = {}; }

bool cpm_init(std::span<const std::string_view> ids) {
    std::fill(ram().begin() + 0x0100, ram().end(), 0x76);
    bios.page_zero[1] = BIOS & 0xFF;
    bios.page_zero[2] = BIOS >> 8;
    std::ranges::copy(bios.page_zero, ram().begin());
    logerror("CPM CCP     %04X\n", CCP);
    logerror("CPM BDOS    %04X\n", BDOS);
    logerror("CPM BIOS    %04X\n", BIOS);
    bios.configured = int(std::min<std::size_t>(ids.size(), CPM_DRIVES));
    for (Drive& drive : bios.drives) drive = {};
    Offset vectors = VECTORS;
    for (int i = 0; i < bios.configured; ++i) {
        std::array<u16, 8> header{};
        if (!ids[std::size_t(i)].empty()) {
            if (!cpm_disk_select_format(i, ids[std::size_t(i)])) {
                logerror("Error drive #%d id '%s' is unknown\n", i, std::string(ids[std::size_t(i)]).c_str());
                return false;
            }
            const ParameterBlock& dpb = bios.drives[std::size_t(i)].format->dpb;
            const Offset block = BLOCKS + Offset(15 * i), buffer = DIRECTORY_BUFFERS + Offset(128 * i);
            write_parameter_block(block, dpb);
            logerror("CPM DPB%d    %04X\n", i, block);
            logerror("CPM XLAT%d   %04X\n", i, 0);
            logerror("CPM DIRBUF%d %04X\n", i, buffer);
            logerror("CPM CSV%d    %04X\n", i, vectors);
            logerror("CPM ALV%d    %04X\n", i, vectors + dpb.cks);
            header = {0, 0, 0, 0, u16(buffer), u16(block), u16(vectors), u16(vectors + dpb.cks)};
            vectors += dpb.cks + (dpb.dsm + 8) / 8;
            if (vectors > VECTORS_END) {
                logerror("Error configuring BIOS tables: out of memory!\n");
                return false;
            }
        }
        const Offset at = HEADERS + Offset(16 * i);
        logerror("CPM DPH%d    %04X\n", i, at);
        for (std::size_t word = 0; word < header.size(); ++word) poke_word(at + Offset(2 * word), header[word]);
    }
    bios.list = kalp_fopen(Machine->driver->name, "cpm.lst", FT_SOFTWARE, FileMode::WRITE);
    install_bios_code();
    return true;
}

/// The printer's file is kept; the disks belong to their image slots.
void cpm_exit() {
    if (bios.list) kalp_fcommit(std::move(bios.list));
    bios.list = {};
}

/// A new disk starts empty; any other must be a whole KAY2 disk, which is what the drives are set up for. The BIOS
/// would take a file of any size, and its records past the end would read as errors.
bool device_load_cpm_floppy(ImageSlot& image, FileHandle& file) {
    constexpr u64 KAY2_SIZE = 80 * 10 * 512;
    if (image_has_been_created(image) || kalp_fsize(file) == KAY2_SIZE) return true;
    return image_refuse(image, "a disk has %llu bytes, not %llu", static_cast<unsigned long long>(KAY2_SIZE),
                        static_cast<unsigned long long>(kalp_fsize(file)));
}

u8 cpm_bios_command_r(Offset) { return 0xFF; }

void cpm_bios_command_w(Offset, u8 data) {
    u32 af = activecpu_get_reg(Z80_AF), bc = activecpu_get_reg(Z80_BC), de = activecpu_get_reg(Z80_DE),
        hl = activecpu_get_reg(Z80_HL);
    const auto set_a = [&](u8 a) { af = (af & 0x00FF) | u32(a) << 8; };
    const u8 c = u8(bc);
    Drive* drive = current_drive();
    switch (data) {
    case 0x00: {
        logerror("BIOS 00 cold boot\n");
        // The BIOS as first described greets with another name; this one gives the name of the program it runs in.
        console_write("hoxel CP/M 2.2 Emulator\r\n\n");
        for (int i = 0; i < CPM_DRIVES; ++i) {
            const DiskFormat* format = bios.drives[std::size_t(i)].format;
            if (!format) continue;
            console_write(strprintf("Drive %c: '%s' %5dK (%d %s%s %2d,%4d) %d %dK blocks\r\n", 'A' + i, format->id,
                                    format->cylinders * format->sides * format->sectors * format->sector_length / 1024,
                                    format->cylinders, format->sides == 2 ? "DS" : "SS",
                                    format->density <= 1 ? "SD" : "DD", format->sectors, format->sector_length,
                                    format->dpb.dsm + 1, (128 << format->dpb.bsh) / 1024));
        }
        bios.page_zero[1] = 0x03;
        bios.page_zero[2] = 0xF4;
        logerror("BIOS 01 warm boot\n");
        warm_boot();
        bc = u32(bios.current);
        break;
    }
    case 0x01:
        logerror("BIOS 01 warm boot\n");
        warm_boot();
        bc = u32(bios.current);
        break;
    case 0x02: set_a(cpu_readport16(CONSOLE_STATUS)); break;
    case 0x03:
        if (cpu_readport16(CONSOLE_STATUS))
            set_a(cpu_readport16(CONSOLE_INPUT));
        else {
            // The trap's OUT runs again until a key comes. Keys arrive only with the frame's scan, so the rest of the
            // slice passes at once rather than in a loop of traps.
            activecpu_set_reg(Z80_PC, (activecpu_get_reg(Z80_PC) - 2) & 0xFFFF);
            cpu_spin();
        }
        break;
    case 0x04: cpu_writeport16(CONSOLE_OUTPUT, c); break;
    case 0x05:
        logerror("BIOS 05 list output         C:%02X\n", c);
        if (bios.list) kalp_fwrite(*bios.list, std::span<const u8>(&c, 1));
        break;
    case 0x06: logerror("BIOS 06 punch output        C:%02X\n", c); break;
    case 0x07:
        set_a(0);
        logerror("BIOS 07 reader input        A:%02X\n", 0);
        break;
    case 0x08:
        logerror("BIOS 08 home\n");
        if (drive) drive->track = 0;
        break;
    case 0x09:
        logerror("BIOS 09 select disk         C:%02X\n", c);
        bios.current = c;
        hl = c <= 3 && c < bios.configured ? HEADERS + 16u * c : 0;
        break;
    case 0x0A:
        logerror("BIOS 0A set bdos_trk        BC:%04X\n", unsigned(bc));
        if (drive) drive->track = int(bc);
        break;
    case 0x0B:
        logerror("BIOS 0B set bdos_sec        C:%02X\n", c);
        if (drive) drive->sector = c;
        break;
    case 0x0C:
        logerror("BIOS 0C set DMA             BC:%04X\n", unsigned(bc));
        bios.dma = bc;
        break;
    case 0x0D:
        set_a(transfer(false) ? 0x00 : 0xFF);
        logerror("BIOS 0D read sector         A:%02X\n", unsigned(af >> 8));
        break;
    case 0x0E:
        set_a(transfer(true) ? 0x00 : 0xFF);
        logerror("BIOS 0E write sector        A:%02X\n", unsigned(af >> 8));
        break;
    case 0x0F:
        set_a(0xFF);
        logerror("BIOS 0F list status         A:%02X\n", 0xFF);
        break;
    case 0x10: {
        bc &= 0x00FF;
        if (de == 0) {
            hl = c;
        } else {
            const u8 translated = cpu_readmem16((de + c) & 0xFFFF);
            set_a(translated);
            de = hl;
            hl = translated;
        }
        if (drive) drive->sector = int(hl & 0xFF);
        logerror("BIOS 10 sector trans        BC:%04X DE:%04X HL:%04X A:%02X\n", unsigned(bc), unsigned(de),
                 unsigned(hl), unsigned(af >> 8));
        break;
    }
    case 0x11: {
        const std::string state = activecpu_dump_state();
        console_write(strprintf("Program traps in BIOS:\r\n%s\r\n", state.c_str()));
        logerror("BIOS 11 trap\n");
        logerror("%s\n", state.c_str());
        break;
    }
    default: break;
    }
    activecpu_set_reg(Z80_AF, af);
    activecpu_set_reg(Z80_BC, bc);
    activecpu_set_reg(Z80_DE, de);
    activecpu_set_reg(Z80_HL, hl);
}

} // namespace kaypro
