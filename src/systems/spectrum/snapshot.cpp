// Snapshots in the SNA, SP and Z80 formats, and screen files. A snapshot is read and checked whole before any of it
// reaches the machine.
#include "base/byte_reader.h"
#include "base/log.h"
#include "base/text.h"
#include "chips/sound/ay8910.h"
#include "core/cpu.h"
#include "core/machine.h"
#include "core/memory.h"
#include "cpu/z80/z80.h"
#include "systems/spectrum/machine.h"

namespace spectrum {
namespace {

constexpr u16 TOP_PAGE_ADDRESS = 0xC000;
constexpr u32 RAM_48K = 48_KiB;
constexpr const char* CUT_SHORT = "the snapshot is cut short";

struct MemoryBlock {
    u16 address;
    std::vector<u8> bytes;
    std::optional<u8> port_7ffd{}; ///< how to page memory for it
};

struct SoundRegisters {
    u8 selected;
    std::span<const u8> values;
};

struct Snapshot {
    std::array<u16, Z80_IRQ_STATE + 1> registers{}; ///< by Z80Register
    bool pc_on_stack = false;
    u8 border = 0;
    bool for_48k = false;
    std::vector<MemoryBlock> memory;
    std::optional<u8> port_7ffd, port_f4, port_ff;
    std::optional<SoundRegisters> sound;

    void read_words(ByteReader& file, std::initializer_list<Z80Register> order) {
        for (const Z80Register name : order) registers[name] = file.le16();
    }
};

/// Why a file is refused; null when it is not.
using Refusal = const char*;

std::vector<u8> take_bytes(ByteReader& file, u32 count) {
    const std::span<const u8> bytes = file.bytes(count);
    return {bytes.begin(), bytes.end()};
}

// ---- SNA: the size tells a 48K file from a 128K one.

void read_sna_pages(ByteReader& file, Snapshot& snapshot) {
    snapshot.registers[Z80_PC] = file.le16();
    const u8 paging = file.byte();
    file.skip(1);
    snapshot.port_7ffd = snapshot.memory.front().port_7ffd = paging;
    // With page 2 or 5 at the top, the file has no room for page 7.
    for (int page = 0; page < 8 && !file.at_end(); ++page) {
        if (page == 5 || page == 2 || page == (paging & RAM_PAGE)) continue;
        logerror("Loading bank %d from offset %zu\n", page, file.position());
        snapshot.memory.push_back({TOP_PAGE_ADDRESS, take_bytes(file, PAGE_SIZE), (paging & ~RAM_PAGE) | page});
    }
}

constexpr u32 SIZE_48K = 49'179, SIZE_128K = 131'103;

/// The file's own length, `length`, decides its kind, and no more than the longer kind's is read of it. A file for a
/// larger machine than the one running is refused as a whole, so that the load does not report success with nothing
/// loaded.
Refusal read_sna(ByteReader& file, Snapshot& snapshot, u64 length) {
    if (length != SIZE_48K && length != SIZE_128K) return "Invalid .SNA file size.";
    if (length == SIZE_128K && !board.port_7ffd) return "Can't load 128K .SNA file into 48K Machine";

    auto& registers = snapshot.registers;
    registers[Z80_I] = file.byte();
    snapshot.read_words(file, {Z80_HL2, Z80_DE2, Z80_BC2, Z80_AF2, Z80_HL, Z80_DE, Z80_BC, Z80_IY, Z80_IX});
    registers[Z80_IFF1] = registers[Z80_IFF2] = bit(file.byte(), 2);
    registers[Z80_R] = file.byte();
    snapshot.read_words(file, {Z80_AF, Z80_SP});
    registers[Z80_IM] = file.byte();
    snapshot.border = file.byte();
    snapshot.memory.push_back({DISPLAY_ADDRESS, take_bytes(file, RAM_48K)});

    snapshot.for_48k = snapshot.pc_on_stack = file.at_end();
    if (!snapshot.for_48k) read_sna_pages(file, snapshot);
    return nullptr;
}

// ---- SP: one block of a 48K machine's memory.

/// The header, of the signature, the block's length and address, the registers and the border, before the block. The
/// block's 16-bit length counts 65,535 bytes at most, and nothing after it is read: a longer file is read only as far.
constexpr u32 SP_HEADER = 38, SP_LONGEST = SP_HEADER + 0xFFFF;

Refusal read_sp(ByteReader& file, Snapshot& snapshot) {
    // Either letter of the signature is taken as enough.
    const std::span<const u8> signature = file.bytes(2);
    if (!file.ok() || (signature[0] != 'S' && signature[1] != 'P')) return "Invalid .SP signature.";
    const u16 length = file.le16(), address = file.le16();
    logerror("Snapshot data size: %d.\nSnapshot data offset: %d.\n", length, address);

    auto& registers = snapshot.registers;
    snapshot.read_words(file, {Z80_BC, Z80_DE, Z80_HL, Z80_AF, Z80_IX, Z80_IY, Z80_BC2, Z80_DE2, Z80_HL2, Z80_AF2});
    registers[Z80_R] = file.byte();
    registers[Z80_I] = file.byte();
    snapshot.read_words(file, {Z80_SP, Z80_PC});
    if (const u16 reserved = file.le16()) logerror("Unknown meaning of word on position 32: %04x.\n", reserved);
    snapshot.border = file.byte();
    if (const u8 reserved = file.byte()) logerror("Unknown meaning of byte on position 35: %02x.\n", reserved);

    const u16 status = file.le16();
    registers[Z80_IFF1] = bit(status, 0);
    registers[Z80_IFF2] = bit(status, 2);
    registers[Z80_IM] = bit(status, 3) ? 0 : 1 + bit(status, 1);
    registers[Z80_IRQ_STATE] = bit(status, 4);

    snapshot.for_48k = true;
    snapshot.memory.push_back({address, take_bytes(file, length)});
    return nullptr;
}

// ---- Z80: version 1 holds 48K in one piece; versions 2 and 3 have a second header and hold pages.

enum class Z80Kind { INVALID, UNSUPPORTED, SPECTRUM_48, SPECTRUM_128, TS2068 };

/// The lengths of the second header that mark versions 2 and 3; any other is invalid.
constexpr u16 VERSION_2 = 23, VERSION_3 = 54;
/// A block's length that marks its 16 KB as stored as they stand.
constexpr u16 Z80_NOT_COMPRESSED = 0xFFFF;
/// The most blocks read: one for each page number that a block's byte can name.
constexpr std::size_t Z80_MAX_BLOCKS = 256;

/// The longest Z80 file that is read. Version 1 is the 30 bytes of the header and the 48K, as they stand or
/// compressed: a run of ED ED, its count and its value takes four bytes for at least one written, a single ED and the
/// byte after it two for two, and any other byte one for one, and the decoding ends once 48K are written, so that it
/// reads four bytes for each at most, 196,638 bytes in all. Versions 2 and 3 have the header, the length of the second
/// header and the longer second header (of version 3, 54 bytes: one of any other length is refused before anything
/// after it is read), then at most 256 blocks, each of a 3-byte header and at most 0xFFFE stored bytes (the length
/// 0xFFFF stands for the 16,384 bytes of a page stored as it stands, which is fewer): 16,777,558 bytes, the longer.
constexpr u64 Z80_LONGEST_VERSION_1 = 30 + 4 * u64{RAM_48K};
constexpr u64 Z80_LONGEST_BLOCK = 3 + std::max<u64>(Z80_NOT_COMPRESSED - 1, PAGE_SIZE);
constexpr u64 Z80_LONGEST_LATER = 30 + 2 + VERSION_3 + Z80_MAX_BLOCKS * Z80_LONGEST_BLOCK;
constexpr u64 Z80_LONGEST = std::max(Z80_LONGEST_VERSION_1, Z80_LONGEST_LATER);
static_assert(Z80_LONGEST_VERSION_1 == 196'638 && Z80_LONGEST == 16'777'558);

Z80Kind z80_snapshot_kind(u16 header_length, u8 hardware) {
    if (header_length != VERSION_2 && header_length != VERSION_3) return Z80Kind::INVALID;
    switch (hardware) {
    case 0:
    case 1: return Z80Kind::SPECTRUM_48;
    case 2: return Z80Kind::UNSUPPORTED;
    case 3: return header_length == VERSION_2 ? Z80Kind::SPECTRUM_128 : Z80Kind::SPECTRUM_48;
    case 4: return Z80Kind::SPECTRUM_128;
    case 5:
    case 6: return header_length == VERSION_2 ? Z80Kind::INVALID : Z80Kind::SPECTRUM_128;
    case 128: return Z80Kind::TS2068;
    default: return Z80Kind::INVALID;
    }
}

/// ED ED is followed by a count and a value; a count of 0 ends the data early.
std::vector<u8> z80_decompress(ByteReader& source, u32 size) {
    constexpr std::string_view MARK = "\xED\xED";
    std::vector<u8> bytes;
    bytes.reserve(size);
    while (bytes.size() < size && source.ok()) {
        if (source.match(MARK)) {
            const u8 count = source.byte();
            if (count == 0) break;
            bytes.resize(std::min<std::size_t>(bytes.size() + count, size), source.byte());
            continue;
        }
        // The bytes before the next mark stand for themselves, and are taken as one run. With none left, the read
        // gives 0 and marks the data as cut short.
        const std::string_view ahead = as_text(source.ahead());
        const std::size_t run = std::min({ahead.find(MARK), ahead.size(), size - bytes.size()});
        if (run == 0) {
            bytes.push_back(source.byte());
            continue;
        }
        const std::span<const u8> literal = source.bytes(run);
        bytes.insert(bytes.end(), literal.begin(), literal.end());
    }
    return bytes;
}

std::vector<u8> read_z80_memory(ByteReader& source, u32 size, bool compressed) {
    logerror(compressed ? "Compressed\n" : "Not compressed\n");
    return compressed ? z80_decompress(source, size) : take_bytes(source, size);
}

/// An empty block with the place of a page; nothing for a page that the machine does not have.
std::optional<MemoryBlock> place_z80_page(Z80Kind kind, u8 page) {
    if (kind == Z80Kind::SPECTRUM_128) {
        if (page < 3 || page > 10) return std::nullopt;
        return MemoryBlock{TOP_PAGE_ADDRESS, {}, page - 3};
    }
    switch (page) {
    case 4: return MemoryBlock{0x8000, {}};
    case 5: return MemoryBlock{0xC000, {}};
    case 8: return MemoryBlock{0x4000, {}};
    default: return std::nullopt;
    }
}

Refusal read_z80_pages(ByteReader& file, Z80Kind kind, Snapshot& snapshot) {
    // The machine's loader writes each block as it reads it, however many the file holds, and passes over those of
    // pages that it does not have. Here the blocks are held until the whole snapshot has been read, so that a refused
    // file changes nothing, and a block of a few hundred bytes holds a 16 KB page. A file holds a block for each page
    // number at most, so no more than 256 blocks are read, and nothing after them, as nothing after the block of an SP
    // file is: a crafted file of some 16 MB is not held as a gigabyte, and a file with a long tail is read only as far
    // as the snapshot can reach.
    for (std::size_t blocks = 0; blocks < Z80_MAX_BLOCKS && !file.at_end(); ++blocks) {
        const u16 length = file.le16();
        std::optional<MemoryBlock> block = place_z80_page(kind, file.byte());
        // A compressed block is decoded from its own bytes alone. The machine's decoder reads on past them, into the
        // next block's header and data, until the page is full, and then takes the next block from where this one's
        // length ends, so that those bytes would serve twice; a block whose data ends first is cut short here.
        ByteReader data(file.bytes(length == Z80_NOT_COMPRESSED ? PAGE_SIZE : length));
        if (!block) continue;

        block->bytes = read_z80_memory(data, PAGE_SIZE, length != Z80_NOT_COMPRESSED);
        if (!data.ok()) return CUT_SHORT;
        snapshot.memory.push_back(std::move(*block));
    }
    return nullptr;
}

bool running_ts2068() { return std::string_view(Machine->driver->name) == "ts2068"; }

void expect_48k_machine(Snapshot& snapshot) {
    logerror("48K .Z80 file\n");
    snapshot.for_48k = true;
    if (!running_ts2068()) return;
    // The TS2068 runs Spectrum programs with a Spectrum ROM in its dock.
    logerror("48K .Z80 file in TS2068\n");
    snapshot.port_f4 = 0x03;
    snapshot.port_ff = 0x00;
}

Refusal read_later_z80(ByteReader& file, Snapshot& snapshot) {
    const u16 header_length = file.le16();
    ByteReader header(file.bytes(header_length));
    snapshot.registers[Z80_PC] = header.le16();
    const Z80Kind kind = z80_snapshot_kind(header_length, header.byte());
    const u8 paging = header.byte(), timex_mode = header.byte();
    const SoundRegisters sound = {header.skip(1).byte(), header.bytes(16)};

    switch (kind) {
    // The machine logs these two and stops, and its load then reports success with nothing of the file loaded; here
    // each is refused with its line as the reason, so that the user learns that the snapshot did not load.
    case Z80Kind::INVALID: return "Invalid .Z80 file";
    case Z80Kind::UNSUPPORTED: return "Hardware not supported - .Z80 file";
    case Z80Kind::SPECTRUM_48: expect_48k_machine(snapshot); break;
    case Z80Kind::SPECTRUM_128:
        logerror("128K .Z80 file\n");
        // Refused, as a 128K SNA file is on these models, rather than loading nothing and reporting success.
        if (!board.port_7ffd) return running_ts2068() ? "Not a TS2068 .Z80 file" : "Not a 48K .Z80 file";
        snapshot.sound = sound;
        snapshot.port_7ffd = paging;
        break;
    case Z80Kind::TS2068:
        logerror("TS2068 .Z80 file\n");
        if (!running_ts2068()) {
            // Its pages go where a 48K file's go, and its Timex ports and sound are left out. A model with paged memory
            // takes the 48K ROM for it, as for a 48K file, rather than paging by the file's chunk register, which
            // would mean nothing to it.
            logerror("Not a TS2068 machine\n");
            snapshot.for_48k = true;
            break;
        }
        snapshot.sound = sound;
        snapshot.port_f4 = paging;
        snapshot.port_ff = timex_mode;
        break;
    }
    return read_z80_pages(file, kind, snapshot);
}

Refusal read_z80(ByteReader& file, Snapshot& snapshot) {
    auto& registers = snapshot.registers;
    registers[Z80_AF] = file.be16();
    snapshot.read_words(file, {Z80_BC, Z80_HL, Z80_PC, Z80_SP});
    registers[Z80_I] = file.byte();
    const u8 refresh = file.byte(), flags = file.byte();
    registers[Z80_R] = (refresh & 0x7F) | bit(flags, 0) << 7;
    snapshot.border = bits(flags, 1, 3);
    snapshot.read_words(file, {Z80_DE, Z80_BC2, Z80_DE2, Z80_HL2});
    registers[Z80_AF2] = file.be16();
    snapshot.read_words(file, {Z80_IY, Z80_IX});
    registers[Z80_IFF1] = file.byte() != 0;
    registers[Z80_IFF2] = file.byte() != 0;
    registers[Z80_IM] = bits(file.byte(), 0, 2);
    if (!file.ok()) return "Invalid .Z80 file"; // under 30 bytes: refused, as the kinds are below
    if (registers[Z80_PC] == 0) return read_later_z80(file, snapshot);

    expect_48k_machine(snapshot);
    snapshot.memory.push_back({DISPLAY_ADDRESS, read_z80_memory(file, RAM_48K, bit(flags, 5))});
    return nullptr;
}

// ---- Into the machine.

/// As the processor would write the bytes, one after another from `address` on and round past the top: what plain
/// memory takes is copied at once, and only the bytes of a page that has handlers go through the bus.
void write_memory(u16 address, std::span<const u8> bytes) {
    const CpuScope scope(0);
    const CpuBus& bus = cpunum_interface(0).bus;
    while (!bytes.empty()) {
        const std::span<u8> plain = memory_get_write_ptr(0, address);
        if (plain.empty()) {
            bus.memory_write(address++, bytes.front());
            bytes = bytes.subspan(1);
            continue;
        }
        const std::size_t count = std::min({bytes.size(), plain.size(), std::size_t{0x10000} - address});
        std::copy_n(bytes.begin(), count, plain.begin());
        address += count;
        bytes = bytes.subspan(count);
    }
}

void restore_registers(const Snapshot& snapshot) {
    // The interrupt line comes last, since an asserted one is answered at once.
    for (int code = Z80_PC; code <= Z80_IRQ_STATE; ++code) cpunum_set_reg(0, code, snapshot.registers[code]);
    if (!snapshot.pc_on_stack) return;
    cpunum_set_reg(0, Z80_PC, cpunum_get_reg(0, REG_SP_CONTENTS));
    cpunum_set_reg(0, Z80_SP, snapshot.registers[Z80_SP] + 2);
}

void restore(const Snapshot& snapshot) {
    if (snapshot.for_48k) spectrum_select_48k_rom();
    for (const MemoryBlock& block : snapshot.memory) {
        if (block.port_7ffd) spectrum_page_update(*block.port_7ffd);
        write_memory(block.address, block.bytes);
    }
    if (snapshot.port_7ffd) spectrum_page_update(*snapshot.port_7ffd);
    if (snapshot.port_f4) {
        board.port_f4 = snapshot.port_f4;
        board.port_ff = snapshot.port_ff;
        ts2068_update_memory();
    }
    if (snapshot.sound) {
        for (u8 number = 0; const u8 value : snapshot.sound->values) {
            AY8910_control_port_0_w(0, number++);
            AY8910_write_port_0_w(0, value);
        }
        AY8910_control_port_0_w(0, snapshot.sound->selected);
    }
    ula_set_border(snapshot.border);
    restore_registers(snapshot);
}

void log_registers() {
    constexpr struct {
        const char* name;
        Z80Register code;
    } lines[] = {
        {"PC", Z80_PC},     {"SP", Z80_SP},   {"AF", Z80_AF},         {"BC", Z80_BC},         {"DE", Z80_DE},
        {"HL", Z80_HL},     {"IX", Z80_IX},   {"IY", Z80_IY},         {"AF'", Z80_AF2},       {"BC'", Z80_BC2},
        {"DE'", Z80_DE2},   {"HL'", Z80_HL2}, {"I", Z80_I},           {"R", Z80_R},           {"IFF1", Z80_IFF1},
        {"IFF2", Z80_IFF2}, {"IM", Z80_IM},   {"NMI", Z80_NMI_STATE}, {"IRQ", Z80_IRQ_STATE},
    };
    for (const auto& [name, code] : lines)
        logerror("%-4s = %0*x\n", name, code < Z80_R ? 4 : 2, cpunum_get_reg(0, code));
}

} // namespace

u64 spectrum_snapshot_reach(const DeviceDescriptor&, std::string_view extension) {
    if (equal_ignoring_case(extension, "sna")) return SIZE_128K;
    return equal_ignoring_case(extension, "sp") ? SP_LONGEST : Z80_LONGEST;
}

bool snapshot_load_spectrum(ImageSlot& image, std::span<const u8> file) {
    ByteReader reader(file);
    Snapshot snapshot;
    const Refusal refusal = image_has_extension(image, "sna")  ? read_sna(reader, snapshot, image_length(image))
                            : image_has_extension(image, "sp") ? read_sp(reader, snapshot)
                                                               : read_z80(reader, snapshot);
    if (refusal) return image_refuse(image, "%s", refusal);
    if (!reader.ok()) return image_refuse(image, "%s", CUT_SHORT);

    restore(snapshot);
    log_registers();
    logerror("Snapshot loaded - new PC = %04x\n", cpunum_get_reg(0, Z80_PC));
    return true;
}

bool quickload_load_spectrum(ImageSlot&, std::span<const u8> file) {
    write_memory(DISPLAY_ADDRESS, file);
    logerror("quick loading at %.4x size:%.4zx\n", DISPLAY_ADDRESS, file.size());
    return true;
}

} // namespace spectrum
