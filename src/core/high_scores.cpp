// The high-score database and files. In the database, lines "name:" are followed by a block of lines
// "cpu:address:length:first byte:last byte" in hexadecimal.
#include "core/high_scores.h"

#include "base/log.h"
#include "core/cpu.h"
#include "core/machine.h"
#include "files/file.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

constexpr std::size_t LONGEST_LINE = 47;
constexpr u64 LARGEST_TABLE = 16_MiB;
/// The database is meant to be read to its end for every machine reset; one far longer than any, which would be read
/// through for seconds before each start, is refused with a word. A database of every game's tables takes some hundred
/// kilobytes.
constexpr u64 LONGEST_DATABASE = 16_MiB;

struct HighScoreEntry {
    u32 cpu;
    Offset address;
    u32 length;
    u8 first_byte;
    u8 last_byte;

    u8 read(u32 offset) const { return cpunum_read_byte(cpu, address + offset); }
    void write(u32 offset, u8 value) const { cpunum_write_byte(cpu, address + offset, value); }
};

struct State {
    std::vector<HighScoreEntry> entries;
    bool loaded = false;
} state;

/// The database last refused for its length. It is opened again at every reset, but the same refusal is told once a
/// run, as the history and info databases' are, rather than again at each reset.
std::string refused_database;

bool is_entry_line(const std::string& line) {
    const std::size_t colon = line.find(':');
    return colon != line.npos && std::isxdigit(static_cast<u8>(line[colon + 1]));
}

/// Takes a number, 0 if there is none, and the one character that ends it.
u32 take_number(std::string_view& text) {
    u32 value = 0;
    const char* end = std::from_chars(text.data(), text.data() + text.size(), value, 16).ptr;
    text.remove_prefix(std::min<std::size_t>(end - text.data() + 1, text.size()));
    return value;
}

HighScoreEntry parse_entry(std::string_view text) {
    return {take_number(text), take_number(text), take_number(text), static_cast<u8>(take_number(text)),
            static_cast<u8>(take_number(text))};
}

std::vector<HighScoreEntry> read_block(FileHandle& database, std::string_view system_name) {
    const std::string name_line = std::string(system_name) + ':';
    std::vector<HighScoreEntry> entries;
    bool in_block = false;
    for (std::string line; kalp_fgets(database, line, LONGEST_LINE);) {
        if (!in_block)
            in_block = line.starts_with(name_line);
        else if (is_entry_line(line))
            entries.push_back(parse_entry(line));
        else if (!entries.empty())
            break;
    }
    return entries;
}

/// A block is meant to be taken as it stands. One that names a processor the system lacks, a range of no bytes (whose
/// last byte would lie before its first) or more than 16 MiB in all is refused here, with a line in the log, as the
/// database is a file that anyone may give and would otherwise reach outside the machine or fill the memory.
bool is_plausible(std::span<const HighScoreEntry> entries) {
    u64 total = 0;
    for (const HighScoreEntry& entry : entries) {
        if (entry.cpu >= static_cast<u32>(get_cpu_count()) || entry.length == 0) return false;
        total += entry.length;
    }
    return total <= LARGEST_TABLE;
}

bool is_set_up(const HighScoreEntry& entry) {
    return entry.read(0) == entry.first_byte && entry.read(entry.length - 1) == entry.last_byte;
}

void load_scores() {
    const FilePtr file = kalp_fopen(Machine->driver->name, "", FT_HISCORE);
    if (!file) return;
    for (const HighScoreEntry& entry : state.entries) {
        std::vector<u8> bytes(entry.length);
        const std::size_t count = kalp_fread(*file, bytes);
        for (u32 i = 0; i < count; ++i) entry.write(i, bytes[i]);
    }
}

void save_scores() {
    std::vector<u8> bytes;
    for (const HighScoreEntry& entry : state.entries)
        for (u32 i = 0; i < entry.length; ++i) bytes.push_back(entry.read(i));
    // A save that fails is meant to pass unnoticed; here it is told, with the host's reason, as the scores are lost.
    if (!kalp_fsave(Machine->driver->name, "", FT_HISCORE, bytes)) {
        const std::string reason = kalp_save_failure();
        std::fprintf(stderr, "error: the high scores of %s could not be saved%s%s\n", Machine->driver->name,
                     reason.empty() ? "" : ": ", reason.c_str());
    }
}

bool is_short_enough(const FileHandle& database) {
    const u64 length = kalp_fsize(database);
    if (length <= LONGEST_DATABASE) {
        refused_database.clear();
        return true;
    }
    if (refused_database != db_filename)
        kalp_size_within(length, LONGEST_DATABASE, "high-score database " + db_filename);
    refused_database = db_filename;
    return false;
}

} // namespace

void hs_open(std::string_view system_name) {
    state = {};
    if (const FilePtr database = kalp_fopen("", db_filename, FT_HISCORE_DB, FileMode::READ, LONGEST_DATABASE);
        database && is_short_enough(*database))
        state.entries = read_block(*database, system_name);
    if (!is_plausible(state.entries)) {
        logerror("%s names memory that this system does not have\n", db_filename.c_str());
        state.entries.clear();
    }
}

void hs_init() {
    state.loaded = false;
    for (const HighScoreEntry& entry : state.entries) {
        entry.write(0, ~entry.first_byte);
        entry.write(entry.length - 1, ~entry.last_byte);
    }
}

void hs_update() {
    if (state.loaded || state.entries.empty() || !std::ranges::all_of(state.entries, is_set_up)) return;
    state.loaded = true;
    if (kalp_highscore_enabled()) load_scores();
}

void hs_close() {
    if (state.loaded && kalp_highscore_enabled()) save_scores();
    state = {};
}

void hs_exit() { refused_database.clear(); }
