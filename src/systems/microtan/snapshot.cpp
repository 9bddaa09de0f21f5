// The Microtan 65's files: "m65" snapshots of memory, chips and processor, in a short form of the first 8 KB and a
// long one of everything, and "hex" files in Intel's form or in braces, which become a short snapshot.
#include "base/byte_reader.h"
#include "base/log.h"
#include "base/text.h"
#include "chips/io/via6522.h"
#include "chips/sound/ay8910.h"
#include "core/cpu.h"
#include "core/regions.h"
#include "cpu/m6502/m6502.h"
#include "systems/microtan/microtan.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

namespace microtan {
namespace {

constexpr std::size_t SHORT_MEMORY = 0x2000, CELL_FLAGS = 64, REGISTERS = 7;
constexpr std::size_t SHORT_SIZE = SHORT_MEMORY + CELL_FLAGS + REGISTERS; // 8263
constexpr std::size_t FLAGS_AT = SHORT_MEMORY, REGISTERS_AT = SHORT_MEMORY + CELL_FLAGS;
/// What the long form adds to its memory: the header, the chips and the short form's tail.
constexpr std::size_t LONG_EXTRA = 158;
static_assert(LONGEST_SNAPSHOT == 64_KiB + LONG_EXTRA - 1);
constexpr Offset BFFX = 0xBFF0;

/// PC low, PC high, P, A, X, Y, S.
void set_registers(std::span<const u8> block) {
    cpunum_set_reg(0, M6502_PC, block[0] | block[1] << 8);
    cpunum_set_reg(0, M6502_P, block[2]);
    cpunum_set_reg(0, M6502_A, block[3]);
    cpunum_set_reg(0, M6502_X, block[4]);
    cpunum_set_reg(0, M6502_Y, block[5]);
    cpunum_set_reg(0, M6502_S, block[6]);
}

void load_short(std::span<const u8> file) {
    std::ranges::copy(file.first(SHORT_MEMORY), memory_region(REGION_CPU1).begin());
    microtan_set_cell_flags(file.subspan(FLAGS_AT, CELL_FLAGS));
    set_registers(file.subspan(REGISTERS_AT, REGISTERS));
}

void load_long(std::span<const u8> file, std::size_t memory_size) {
    ByteReader reader(file.subspan(4));
    std::ranges::copy(reader.bytes(memory_size), memory_region(REGION_CPU1).begin());
    for (const int via : {0, 1})
        for (Offset r = 0; r < 16; ++r) via_write(via, r, reader.byte());
    const std::span<const u8> bffx = reader.bytes(16);
    std::ranges::copy(bffx, memory_region(REGION_CPU1).begin() + BFFX);
    for (Offset offset = 0; offset < 4; ++offset) microtan_bffx_w(offset, bffx[offset]);
    reader.byte(); // the sound byte, which does nothing
    microtan_set_chunky_graphics(reader.byte() != 0);
    for (const int ay : {0, 1})
        for (u8 r = 0; r < 16; ++r) {
            AY8910Write(ay, 0, r);
            AY8910Write(ay, 1, reader.byte());
        }
    microtan_set_cell_flags(reader.bytes(CELL_FLAGS));
    set_registers(reader.bytes(REGISTERS));
}

// ---- Hex files.

/// A short snapshot being built; data beyond its end turns the file down.
struct HexImage {
    std::vector<u8> bytes = std::vector<u8>(SHORT_SIZE);
    bool overrun = false;
    bool any = false; ///< data or a start address was found

    void store(std::size_t address, std::span<const u8> data) {
        if (address > bytes.size() || data.size() > bytes.size() - address) {
            overrun = true;
            return;
        }
        std::ranges::copy(data, bytes.begin() + std::ptrdiff_t(address));
        any = true;
    }
};

std::optional<unsigned> hex_digit(char c) {
    if (c >= '0' && c <= '9') return unsigned(c - '0');
    if (c >= 'a' && c <= 'f') return unsigned(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return unsigned(c - 'A' + 10);
    return std::nullopt;
}

/// Up to `digits` hexadecimal digits from the front of `text`, which moves past them.
std::optional<unsigned> take_hex(std::string_view& text, int digits) {
    unsigned value = 0;
    int count = 0;
    for (; count < digits && !text.empty(); ++count) {
        const std::optional<unsigned> digit = hex_digit(text.front());
        if (!digit) break;
        value = value << 4 | *digit;
        text.remove_prefix(1);
    }
    if (!count) return std::nullopt;
    return value;
}

/// A number of any length in hexadecimal, after blanks; a value too large for the address space is kept as too large.
std::optional<unsigned> take_number(std::string_view& text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    if (text.empty() || !hex_digit(text.front())) return std::nullopt;
    unsigned value = 0;
    while (!text.empty() && hex_digit(text.front())) {
        value = std::min(value << 4 | *hex_digit(text.front()), 0x10000000u);
        text.remove_prefix(1);
    }
    return value;
}

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
        if (end) lines.push_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

/// Records of ":LLAAAATT" and data, the last pair being the checksum, which is not looked at. A last record of seven
/// bytes holds the registers.
void parse_intel(std::string_view text, HexImage& image) {
    std::optional<std::pair<std::size_t, std::size_t>> last; // address and count of the last record's data
    for (std::string_view line : lines_of(text)) {
        if (line.front() != ':') continue;
        line.remove_prefix(1);
        std::vector<unsigned> values;
        for (const int digits : {2, 4, 2}) {
            const std::optional<unsigned> value = take_hex(line, digits);
            if (!value) break;
            values.push_back(*value);
        }
        if (values.size() < 3) continue;
        std::vector<u8> data;
        for (int i = 0; i < 33; ++i) {
            const std::optional<unsigned> value = take_hex(line, 2);
            if (!value) break;
            data.push_back(u8(*value));
        }
        if (data.empty() || values[2] != 0) continue;
        data.pop_back(); // the checksum
        image.store(values[1], data);
        last = {values[1], data.size()};
        image.any = true;
    }
    if (last && last->second == REGISTERS && !image.overrun)
        std::copy_n(image.bytes.begin() + std::ptrdiff_t(last->first), REGISTERS, image.bytes.begin() + REGISTERS_AT);
}

/// "G" and the start address, then "{", lines of an address and up to eight bytes, and "}".
void parse_braces(std::string_view text, HexImage& image) {
    bool inside = false;
    for (std::string_view line : lines_of(text)) {
        if (line.find('{') != line.npos) {
            inside = true;
            continue;
        }
        if (line.find('}') != line.npos) {
            inside = false;
            continue;
        }
        if (!inside) {
            if (line.front() != 'G') continue;
            line.remove_prefix(1);
            const std::optional<unsigned> start = take_number(line);
            if (start && image.bytes[REGISTERS_AT + 1] == 0) {
                image.bytes[REGISTERS_AT] = u8(*start);
                image.bytes[REGISTERS_AT + 1] = u8(*start >> 8);
                image.any = true;
            }
            continue;
        }
        const std::optional<unsigned> address = take_number(line);
        if (!address) continue;
        std::vector<u8> data;
        for (int i = 0; i < 8; ++i) {
            const std::optional<unsigned> value = take_number(line);
            if (!value) break;
            data.push_back(u8(*value));
        }
        if (!data.empty()) image.store(*address, data);
    }
}

} // namespace

bool snapshot_load_microtan(ImageSlot& image, std::span<const u8> file) {
    if (file.size() == SHORT_SIZE) {
        load_short(file);
        return true;
    }
    if (file.size() < 4)
        return image_refuse(image, "the snapshot holds %zu bytes, too few for its header", file.size());
    const std::size_t memory_size = std::size_t(file[2] | file[3] << 8) + 1;
    if (file.size() != memory_size + LONG_EXTRA - 1)
        return image_refuse(image, "a snapshot holds %zu bytes or its memory and %zu more, not %zu", SHORT_SIZE,
                            LONG_EXTRA - 1, file.size());
    load_long(file, memory_size);
    return true;
}

/// The text is taken apart before memory is touched: a file with no record, or with data beyond the first 8 KB and
/// the snapshot's tail, is turned down. The machine's loader would take a file with no record as a snapshot of
/// zeros, clearing the memory and the registers with it, and store data beyond the tail past the end of its buffer.
bool quickload_load_microtan_hexfile(ImageSlot& image, std::span<const u8> file) {
    const std::string_view text = as_text(file);
    HexImage hex;
    if (text.front() == ':')
        parse_intel(text, hex);
    else
        parse_braces(text, hex);
    if (hex.overrun) return image_refuse(image, "the file has data beyond the %zu bytes it may fill", SHORT_SIZE);
    if (!hex.any) return image_refuse(image, "the file holds no records in either hexadecimal form");
    load_short(hex.bytes);
    return true;
}

} // namespace microtan
