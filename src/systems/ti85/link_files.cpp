// The link files of the TI-85 and TI-86 and the packets that carry their variables over the link, bit by bit.
#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "systems/ti85/link.h"

#include <algorithm>
#include <array>

namespace ti85 {
namespace {

// Both models' signatures are the same length and differ only in the model digit and the tenth
// byte, so comparing all eleven bytes tells a file of one model from a file of the other.
constexpr std::array<u8, 11> TI85_SIGNATURE = {'*', '*', 'T', 'I', '8', '5', '*', '*', 0x1A, 0x0C, 0x00};
constexpr std::array<u8, 11> TI86_SIGNATURE = {'*', '*', 'T', 'I', '8', '6', '*', '*', 0x1A, 0x0A, 0x00};
/// The comment of the files that this side writes. As first described it gave another program's name, in 20 bytes;
/// this one gives the name of the program it runs in, and the zeros after it fill the 42 bytes as before.
constexpr std::string_view COMMENT = "File created by hoxel";
// The size in bytes of the checksum that ends every link file, not a sum. The file's data is what
// lies between the 55-byte header and these two bytes.
constexpr std::size_t CHECKSUM = 2;

enum Command : u8 { VARIABLE_HEADER = 0x06, DATA = 0x15, OK = 0x56, END = 0x92 };

/// A packet as the bytes say: machine, command, length, data and their checksum.
std::vector<u8> packet(u8 machine, Command command, std::span<const u8> data) {
    // The checksum covers the data alone, not the four bytes before it. Machine 0x05 sending the
    // data 01 02 gives 05 15 02 00 01 02 03 00, so a packet is always six bytes longer than its
    // data.
    return ByteWriter()
        .byte(machine)
        .byte(command)
        .le16(u16(data.size()))
        .bytes(data)
        .le16(ti85_calculate_checksum(data))
        .data;
}

/// A packet without data is its head alone.
std::vector<u8> bare_packet(u8 machine, Command command) { return {machine, command, 0, 0}; }

} // namespace

u16 ti85_calculate_checksum(std::span<const u8> data) {
    // The sum wraps at 16 bits: 258 bytes of 0xFF add up to 65790 and give 254. No data gives 0.
    u16 sum = 0;
    for (const u8 value : data) sum = u16(sum + value);
    return sum;
}

std::vector<TiFileEntry> ti85_variables_read(std::span<const u8> file) {
    std::vector<TiFileEntry> entries;
    if (file.size() < LINK_FILE_HEADER + CHECKSUM) return {};
    const std::size_t end = file.size() - CHECKSUM;
    // A file of header and checksum alone skips the loop and gives no entries, which the converter
    // refuses just as it does a broken file.
    for (std::size_t offset = LINK_FILE_HEADER; offset < end;) {
        // The reader ends before the file's checksum, so an entry cannot take those two bytes as
        // its data. The braces below evaluate from left to right, which keeps the reads in file
        // order.
        ByteReader entry(file.subspan(offset, end - offset));
        TiFileEntry found = {.head_size = entry.le16(),
                             .data_size = entry.le16(),
                             .type = entry.byte(),
                             .name_size = entry.byte(),
                             .offset = u32(offset)};
        // The name and the data are found by the name's own length, the next entry by the header's.
        entry.skip(found.name_size).skip(2).skip(found.data_size);
        // Both ways of measuring the entry must fit. With a three-letter name, a header size of 7
        // and 10 bytes of data, each gives 21. One bad entry discards the good ones before it too.
        if (!entry.ok() || std::size_t{found.head_size} + found.data_size + 4 > end - offset) return {};
        entries.push_back(found);
        // The step is at least four bytes, so sizes of zero cannot stall the loop.
        offset += found.head_size + found.data_size + 4;
    }
    return entries;
}

std::vector<TiFileEntry> ti85_backup_entries_read(std::span<const u8> file) {
    ByteReader reader(file);
    reader.seek(LINK_FILE_HEADER + 2);
    const u16 part1 = reader.le16();
    reader.skip(1);
    const u16 part2 = reader.le16(), part3 = reader.le16();
    // Each part is preceded by its own two-byte length, the first one at 66, and the checksum
    // follows the last. Parts of 100, 200 and 300 bytes have their data at 68, 170 and 372, and
    // the file needs 674 bytes.
    if (!reader.ok() || file.size() < std::size_t{74} + part1 + part2 + part3) return {};
    return {{.head_size = 9, .data_size = part1, .offset = 68},
            {.data_size = part2, .offset = 70u + part1},
            {.data_size = part3, .offset = 72u + part1 + part2}};
}

std::vector<u8> ti85_convert_data_to_stream(std::span<const u8> data) {
    std::vector<u8> bits(data.size() * 8);
    // The byte 0x06 becomes 0, 1, 1, 0, 0, 0, 0, 0.
    for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = data[i / 8] >> (i % 8) & 1;
    return bits;
}

void ti85_convert_stream_to_data(std::span<const u8> bits, std::span<u8> data) {
    // Stops at the shorter side: bits short of a whole byte are ignored, and bytes without bits
    // keep their old value.
    for (std::size_t byte = 0; byte < data.size() && byte * 8 + 8 <= bits.size(); ++byte) {
        u8 value = 0;
        for (int bit = 0; bit < 8; ++bit) value = u8(value | (bits[byte * 8 + bit] & 1) << bit);
        data[byte] = value;
    }
}

bool ti85_convert_file_data_to_serial_stream(std::span<const u8> file, TiLinkTransfer& transfer,
                                             std::string_view system, const char*& why) {
    // Cleared first and filled only after the last check, so a refused file leaves the transfer
    // empty.
    transfer = {};
    const bool ti86 = system.starts_with("ti86");
    if (!ti86 && !system.starts_with("ti85")) return why = "this calculator has no link port", false;
    const auto& signature = ti86 ? TI86_SIGNATURE : TI85_SIGNATURE;
    if (file.size() < LINK_FILE_HEADER + CHECKSUM || !std::ranges::equal(file.first(signature.size()), signature))
        return why = ti86 ? "not a TI-86 link file" : "not a TI-85 link file", false;
    // Byte 59 is the type of the first entry, four bytes into it. The size is tested because a
    // file of 57 to 59 bytes passes the check above.
    const bool backup = file.size() > 59 && file[59] == BACKUP_MARK;
    const std::vector<TiFileEntry> entries = backup ? ti85_backup_entries_read(file) : ti85_variables_read(file);
    if (entries.empty()) return why = "the file holds no whole variable", false;

    const u8 machine = ti86 ? 0x06 : 0x05;
    transfer.backup = backup;
    for (std::size_t item = 0; item < entries.size(); ++item) {
        const TiFileEntry& entry = entries[item];
        TiLinkVariable variable;
        std::span<const u8> data;
        if (backup) {
            // The backup's header goes first, with its nine bytes as they stand in the file; its parts follow bare.
            if (item == 0)
                variable.header = ti85_convert_data_to_stream(ByteWriter()
                                                                  .byte(0x05)
                                                                  .byte(VARIABLE_HEADER)
                                                                  .bytes(file.subspan(55, 11))
                                                                  .le16(ti85_calculate_checksum(file.subspan(57, 9)))
                                                                  .data);
            data = file.subspan(entry.offset, entry.data_size);
        } else {
            // The name starts six bytes into the entry. The data starts eight bytes plus the
            // name's length in, past a second copy of its size. Reading the entries has already
            // checked that both lie within the file.
            const auto head = ByteWriter()
                                  .le16(entry.data_size)
                                  .byte(entry.type)
                                  .byte(entry.name_size)
                                  .bytes(file.subspan(entry.offset + 6, entry.name_size))
                                  .data;
            variable.header = ti85_convert_data_to_stream(packet(machine, VARIABLE_HEADER, head));
            data = file.subspan(entry.offset + entry.name_size + 8, entry.data_size);
        }
        variable.ok = ti85_convert_data_to_stream(bare_packet(machine, OK));
        variable.data = ti85_convert_data_to_stream(packet(machine, DATA, data));
        transfer.variables.push_back(std::move(variable));
    }
    transfer.end = ti85_convert_data_to_stream(bare_packet(machine, END));
    return true;
}

std::vector<u8> link_file_header() {
    // The padding also leaves zeros in the length field at 53, which `seal_link_file` fills.
    return ByteWriter().bytes(TI85_SIGNATURE).text(COMMENT).pad_to(LINK_FILE_HEADER).data;
}

void seal_link_file(std::span<u8> file, std::size_t checksum_from) {
    // The file must hold at least the header and the checksum, or these subtractions wrap around.
    store_le<u16>(&file[53], u16(file.size() - LINK_FILE_HEADER - CHECKSUM));
    const std::size_t end = file.size() - CHECKSUM;
    store_le<u16>(&file[end], ti85_calculate_checksum(file.subspan(checksum_from, end - checksum_from)));
}

// Already ends in a checksum, and zero is the right one for no data, so the first append works
// like later ones.
std::vector<u8> new_group_file() { return ByteWriter().bytes(link_file_header()).le16(0).data; }

bool group_file_append(std::vector<u8>& group, std::span<const u8> entry) {
    // The left side is the data length after the append, so an empty group of 57 bytes takes an
    // entry of up to 65535.
    if (group.size() + entry.size() - LINK_FILE_HEADER - CHECKSUM > 0xFFFF) return false;
    // Goes in before the old checksum, whose two bytes stay last and are overwritten by the
    // sealing. The entry must not be a view into the group itself, as the insertion may move its
    // bytes.
    group.insert(group.end() - CHECKSUM, entry.begin(), entry.end());
    seal_link_file(group, LINK_FILE_HEADER);
    return true;
}

std::vector<u8> screen_file(std::span<const u8> screen) {
    constexpr u16 PICTURE = 1008;
    // Laid out as a single variable entry: 10 is the six-letter name and four, and the data is the
    // picture with its own two-byte size. The entry takes 10 + 1010 + 4 = 1024 bytes and ends at
    // 1079, so a screen that is too short is filled up with zeros.
    std::vector<u8> file = ByteWriter()
                               .bytes(link_file_header())
                               .le16(10)
                               .le16(PICTURE + 2)
                               .byte(0x11)
                               .byte(6)
                               .text("Screen")
                               .le16(PICTURE + 2)
                               .le16(PICTURE)
                               .bytes(screen.first(std::min<std::size_t>(screen.size(), PICTURE)))
                               .pad_to(1079)
                               .le16(0)
                               .data;
    seal_link_file(file, LINK_FILE_HEADER);
    return file;
}

} // namespace ti85
