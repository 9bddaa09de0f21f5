// Reads and writes the databases of known software.
#include "media/crc_file.h"

#include "base/bits.h"
#include "base/text.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr std::size_t MAX_FILE_SIZE = 64_MiB;
constexpr std::string_view HEX_DIGITS = "0123456789ABCDEFabcdef";
constexpr std::string_view HEX_DIGITS_AND_SPACE = "0123456789ABCDEFabcdef \t\v\f";

std::optional<CrcFile> open_database(std::string_view system, std::string_view name, FileType type, FileMode mode) {
    FilePtr file = kalp_fopen(system, name, type, mode);
    if (!file) return std::nullopt;
    return CrcFile{.file = std::move(file)};
}

std::string section_header(std::string_view section, int instance) {
    return "[" + std::string(section) + (instance ? strprintf(".%d]", instance) : "]");
}

bool is_octal(char character) { return character >= '0' && character <= '7'; }

// Reading

/// Takes the next line off the text. One without a line end does not count.
std::optional<std::string_view> take_line(std::string_view& text) {
    const std::size_t end = text.find_first_of("\r\n");
    if (end == text.npos) return std::nullopt;
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    return line;
}

/// Keys are compared as far as the shorter one goes, but an empty key matches nothing, where by that rule a stray line
/// that begins with "=" would answer for every image listed after it.
CrcFile::Entry* find_entry(CrcFile& file, std::string_view key) {
    for (CrcFile::Entry& entry : file.entries) {
        const std::size_t length = std::min(key.size(), entry.key.size());
        if (length && equal_ignoring_case(key.substr(0, length), std::string_view(entry.key).substr(0, length)))
            return &entry;
    }
    return nullptr;
}

u32 parse_hex(std::string_view digits) {
    u32 value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    return value;
}

/// Each number is kept whole, where all of a line's would take the width of its first: a line of mixed widths, which
/// the writer never makes, reads as it stands.
void append_numbers(std::vector<u32>& numbers, std::string_view text) {
    for (text = trim(text); !text.empty();) {
        const std::string_view digits = text.substr(0, text.find_first_not_of(HEX_DIGITS));
        numbers.push_back(parse_hex(digits));
        text = trim(text.substr(std::max<std::size_t>(digits.size(), 1)));
    }
}

std::string unescape(std::string_view text) {
    std::string result;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '\\') {
            result += text[i++];
        } else if (++i < text.size() && is_octal(text[i])) {
            u8 value = 0;
            while (i < text.size() && is_octal(text[i])) value = value * 8 + (text[i++] - '0');
            result += static_cast<char>(value);
        } else if (i < text.size()) {
            result += text[i++];
        }
    }
    return result;
}

/// False when the line ends the reading.
bool read_entry(CrcFile& file, std::string_view line) {
    const std::size_t equals = line.find('=');
    if (equals == line.npos) return false;
    std::string_view key = line.substr(0, equals);
    std::string_view value = line.substr(equals + 1);
    value.remove_prefix(std::min(value.find_first_not_of(" \t\v\f"), value.size()));

    // A long array goes on over lines whose keys end in a dot and the index of their first element. Any other key
    // with a dot in it is a key of its own.
    u32 first_index = 0;
    const std::size_t dot = key.find('.');
    const std::string_view index = dot == key.npos ? "" : key.substr(dot + 1);
    if (!index.empty() && index.find_first_not_of(HEX_DIGITS) == index.npos) {
        first_index = parse_hex(index);
        key = key.substr(0, dot);
    } else {
        key = key.substr(0, key.find_last_not_of(" \t\v\f") + 1);
    }

    CrcFile::Entry* entry = first_index ? find_entry(file, key) : &file.entries.emplace_back();
    if (!entry) return false;
    if (!first_index) entry->key = key;
    // A value of nothing but hexadecimal numbers is documented to be held as their bytes alone, so that loading it as a
    // string would give those bytes: a name such as "1942" would read as the two bytes of the number 0x1942. Here the
    // numbers are kept beside the text, and a string is the text as written.
    if (value.find_first_not_of(HEX_DIGITS_AND_SPACE) == value.npos) append_numbers(entry->numbers, value);
    entry->text += unescape(value);
    return true;
}

/// The whole file is searched for each section, and section names are compared whole, where a reader that went on from
/// the end of the last section would find only the sections after it, and one that compared names as far as the
/// shorter goes would answer for "ab" with the "abc" that it had loaded. A database is opened for its one section, so
/// neither shows there.
void load_section(CrcFile& file, const std::string& header) {
    if (equal_ignoring_case(header, file.header)) return;
    file.header = header;
    file.entries.clear();

    // A database is documented to be read line by line however long it is. Here it is read whole, and so only as far
    // as 64 MiB, far more than any list of software needs: a file that long is no database but one given by mistake,
    // which would otherwise be held whole in memory.
    const std::vector<u8> contents = kalp_fread_all(*file.file, MAX_FILE_SIZE);
    std::string_view text = as_text(contents);
    std::optional<std::string_view> line;
    do {
        line = take_line(text);
    } while (line && !equal_ignoring_case(line->substr(0, header.size()), header));

    while ((line = take_line(text)) && !line->starts_with('[')) {
        if (line->empty() || line->starts_with('#') || line->starts_with(';')) continue;
        if (!read_entry(file, *line)) break;
    }
}

const CrcFile::Entry* load_entry(CrcFile& file, std::string_view section, int instance, std::string_view key) {
    load_section(file, section_header(section, instance));
    return find_entry(file, key);
}

// Writing

bool write_entry(CrcFile& file, std::string_view section, int instance, std::string text) {
    const std::string header = section_header(section, instance);
    if (!equal_ignoring_case(header, file.header)) {
        text = (file.header.empty() ? "" : "\n") + header + "\n" + text;
        file.header = header;
    }
    return kalp_fputs(*file.file, text) == text.size();
}

std::string escape(std::string_view text) {
    std::string result;
    bool after_octal = false; // where a digit would be read as part of the escape
    for (const u8 character : as_bytes(text)) {
        after_octal = character < 0x20 || character >= 0x80 || (after_octal && is_octal(character));
        if (after_octal) {
            result += strprintf("\\%o", character);
            continue;
        }
        // The reader skips the spaces that open a value.
        const bool opening_space = character == ' ' && result.empty();
        if (character == '[' || character == '\\' || character == ']' || opening_space) result += '\\';
        result += static_cast<char>(character);
    }
    return result;
}

} // namespace

std::optional<CrcFile> crcfile_open(std::string_view system, std::string_view name, FileType type) {
    return open_database(system, name, type, FileMode::READ);
}

std::optional<CrcFile> crcfile_create(std::string_view system, std::string_view name, FileType type) {
    return open_database(system, name, type, FileMode::READ_WRITE_CREATE);
}

bool crcfile_close(CrcFile file) { return kalp_fcommit(std::move(file.file)); }

std::string crcfile_load_string(CrcFile& file, std::string_view section, int instance, std::string_view key) {
    const CrcFile::Entry* entry = load_entry(file, section, instance, key);
    return entry ? entry->text : "";
}

std::vector<u32> crcfile_load_numbers(CrcFile& file, std::string_view section, int instance, std::string_view key) {
    const CrcFile::Entry* entry = load_entry(file, section, instance, key);
    return entry ? entry->numbers : std::vector<u32>{};
}

bool crcfile_save_string(CrcFile& file, std::string_view section, int instance, std::string_view key,
                         std::string_view text) {
    return write_entry(file, section, instance, std::string(key) + "=" + escape(text) + "\n");
}

bool crcfile_save_numbers(CrcFile& file, std::string_view section, int instance, std::string_view key,
                          std::span<const u32> numbers, int width) {
    const std::size_t per_line = 16 / width;
    const bool one_line = numbers.size() <= per_line;
    std::string text = one_line ? std::string(key) + "=" : "";
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (!one_line && i % per_line == 0) text += std::string(key) + strprintf(".%04zX=", i);
        text += strprintf("%0*X", 2 * width, numbers[i] & low_mask(8 * width));
        const bool ends_line = one_line ? i + 1 == numbers.size() : (i + 1) % per_line == 0;
        text += ends_line ? '\n' : ' ';
    }
    if (!text.ends_with('\n')) text += '\n';
    return write_entry(file, section, instance, text);
}
