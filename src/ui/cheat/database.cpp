// Reading and appending to the cheat databases.
#include "ui/cheat/database.h"

#include "base/log.h"
#include "base/text.h"
#include "core/cpu.h"
#include "core/machine.h"
#include "core/message.h"
#include "core/scheduler.h"
#include "files/file.h"
#include "host/options.h"
#include "media/image.h"
#include "ui/cheat/access.h"

namespace cheat {
namespace {

constexpr std::size_t LONGEST_LINE = 2047, LONGEST_TEXT = 255;
/// A database is meant to be read a line at a time to its end, whatever its length; here it is read whole, and one far
/// longer than any, whose gigabytes would be held in memory, is refused with a word. A database of the cheats of every
/// system comes to a few megabytes.
constexpr u64 LONGEST_DATABASE = 16_MiB;

constexpr u32 UNIT_CLOCK_SCALE = 0x10000, HIGHEST_CLOCK_SCALE = 64 * UNIT_CLOCK_SCALE;

struct {
    std::vector<u32> crcs; ///< 0, and then those of the images
    std::string save_target;
    bool found = false;
} database;

enum Conversion : u8 { KEEP_PARAMETER = 1, DATA_IS_MASK = 2, CLEARS_MASK = 4, DATA_LESS_ONE = 8 };

struct OldCode {
    u32 code, type;
    int conversion = 0;
};

constexpr OldCode old_codes[] = {
    {0, 0x00000000},
    {1, 0x00000001},
    {2, 0x00000020},
    {3, 0x00000040},
    {4, 0x000000A0},
    {5, 0x00000022},
    {6, 0x00000042},
    {7, 0x000000A2},
    {8, 0x00000024},
    {9, 0x00000044},
    {10, 0x00000064},
    {11, 0x00000084},
    {15, 0x00000023},
    {16, 0x00000043},
    {17, 0x000000A3},
    {20, 0x00000000, DATA_IS_MASK},
    {21, 0x00000001, DATA_IS_MASK},
    {22, 0x00000020, DATA_IS_MASK},
    {23, 0x00000040, DATA_IS_MASK},
    {24, 0x000000A0, DATA_IS_MASK},
    {40, 0x00000000, CLEARS_MASK},
    {41, 0x00000001, CLEARS_MASK},
    {42, 0x00000020, CLEARS_MASK},
    {43, 0x00000040, CLEARS_MASK},
    {44, 0x000000A0, CLEARS_MASK},
    {60, 0x00000103},
    {61, 0x00000303},
    {62, 0x00000503, DATA_LESS_ONE},
    {63, 0x00000903},
    {64, 0x00000B03},
    {65, 0x00000D03, DATA_LESS_ONE},
    {70, 0x00000101},
    {71, 0x00000301},
    {72, 0x00000501, DATA_LESS_ONE},
    {73, 0x00000901},
    {74, 0x00000B01},
    {75, 0x00000D01, DATA_LESS_ONE},
    {80, 0x00000102},
    {81, 0x00000302},
    {82, 0x00000502, DATA_LESS_ONE},
    {83, 0x00000902},
    {84, 0x00000B02},
    {85, 0x00000D02, DATA_LESS_ONE},
    {90, 0x00000100},
    {91, 0x00000300},
    {92, 0x00000500, DATA_LESS_ONE},
    {93, 0x00000900},
    {94, 0x00000B00},
    {95, 0x00000D00, DATA_LESS_ONE},
    {100, 0x20800000},
    {101, 0x20000001},
    {102, 0x20800000},
    {103, 0x20000001},
    {110, 0x40800000},
    {111, 0x40000001},
    {112, 0x40800000},
    {113, 0x40000001},
    {120, 0x63000001},
    {121, 0x63000001, KEEP_PARAMETER | DATA_IS_MASK},
    {122, 0x63000001, KEEP_PARAMETER | CLEARS_MASK},
    {998, 0x00000006},
    {999, 0x60000000, KEEP_PARAMETER},
};

constexpr u32 FIRST_LINK_CODE = 500, LAST_LINK_CODE = 699;

/// Leaves the type 0 for a code that is not known.
void ConvertOldCode(CheatAction& action, u32 code, u32 cpu) {
    const bool link = code >= FIRST_LINK_CODE && code <= LAST_LINK_CODE;
    if (link) code -= FIRST_LINK_CODE;
    const OldCode* old = std::ranges::find(old_codes, code, &OldCode::code);
    if (old == std::end(old_codes)) return logerror("ConvertOldCode: %d not found\n", code);

    action.type = old->type;
    action.set(LINK, link);
    if (!(old->conversion & KEEP_PARAMETER)) action.set(PARAMETER, cpu);
    if (old->conversion & DATA_LESS_ONE) --action.data;
    action.extended_data = old->conversion & (DATA_IS_MASK | CLEARS_MASK) ? action.data : ALL_BITS;
    if (old->conversion & CLEARS_MASK) action.data = 0;
}

/// The value of a digit in a base of up to 36, whose letters of either case count from 10; 36 for any other
/// character.
constexpr u32 digit_value(char character) {
    if (character >= '0' && character <= '9') return u32(character - '0');
    if (character >= 'a' && character <= 'z') return u32(character - 'a') + 10;
    if (character >= 'A' && character <= 'Z') return u32(character - 'A') + 10;
    return 36;
}

/// Takes a line's fields, those between colons, in turn, and remembers when one was not what it should be.
struct FieldReader {
    std::string_view rest;
    bool taken = false; ///< all of them: each field after the last is empty
    bool ok = true;

    std::string_view text() {
        if (taken) return "";
        const std::size_t end = rest.find(':');
        const std::string_view field = rest.substr(0, end);
        taken = end == std::string_view::npos;
        rest.remove_prefix(taken ? rest.size() : end + 1);
        return field.substr(0, LONGEST_TEXT);
    }

    /// Of any length; the low 32 bits count. A character that is not a digit counts as 0.
    u32 number(u32 base = 16) {
        std::string_view digits = trim(text());
        if (base == 16 && (digits.starts_with("0x") || digits.starts_with("0X"))) digits.remove_prefix(2);
        ok &= !digits.empty();
        u32 value = 0;
        for (const char character : digits) {
            const u32 digit = digit_value(character);
            ok &= digit < base;
            value = value * base + (digit < base ? digit : 0);
        }
        return value;
    }
};

void set_option(u8 option) {
    if (option == 1 || option == 2) cheats.advanced_search = option == 2;
    if (option == 3) cheats.show_search_labels = false;
    if (option == 4) cheats.auto_save = true;
}

/// The address is the number of a cheat or a CPU.
void obey(const CheatAction& command) {
    CheatRecord* cheat = command.address < cheats.list.size() ? &cheats.list[command.address] : nullptr;
    if (cheat && command.is_custom(CUSTOM_SET_KEY)) cheat->activation_key = command.data;
    if (cheat && command.is_custom(CUSTOM_ENABLE)) EnableCheat(*cheat);

    // A database is outside input. A scale of 0 would give the processor no cycles in a second and each cycle no end;
    // such a command is passed over, as is one of more than 64 times the clock, far beyond what any machine needs.
    const bool usable_scale = command.data > 0 && command.data <= HIGHEST_CLOCK_SCALE;
    if (command.is_custom(CUSTOM_CLOCK_SCALE) && command.address < u32(totalcpu) && usable_scale)
        cpunum_set_clockscale(command.address, command.data / double{UNIT_CLOCK_SCALE});
}

struct DatabaseLine {
    CheatAction action;
    std::string name, description;
};

/// Nothing for an option, and for a line that is not about the running software.
std::optional<DatabaseLine> parse(std::string_view text) {
    const bool current_form = text.starts_with(':');
    FieldReader reader{text.substr(current_form)};
    const std::string_view driver = reader.text();
    const u32 crc = reader.number();
    if (current_form && driver == "_command" && reader.ok) set_option(crc);
    if (driver != Machine->driver->name || std::ranges::count(database.crcs, crc) == 0) return std::nullopt;

    CheatAction action;
    const u32 type_or_cpu = reader.number(current_form ? 16 : 10);
    action.address = reader.number();
    action.data = reader.number();
    const u32 extended_data_or_code = reader.number(current_form ? 16 : 10);
    if (!reader.ok) return std::nullopt;

    if (current_form) {
        action.type = type_or_cpu;
        action.extended_data = extended_data_or_code;
    } else {
        ConvertOldCode(action, extended_data_or_code, type_or_cpu);
    }
    action.file_data = action.data;
    if (action.operation() == OP_WRITE && action[LOCATION] != AT_POINTER && action.extended_data == 0)
        action.extended_data = ALL_BITS;
    return DatabaseLine{action, std::string(reader.text()), std::string(reader.text())};
}

/// A colon would end the field early, and the line would read back as another cheat: a name or comment keeps its text
/// with a semicolon in its place.
std::string as_field(std::string text) {
    std::ranges::replace(text, ':', ';');
    return ':' + text;
}

std::string lines_of(const CheatRecord& cheat) {
    const u32 crc = database.crcs.size() > 1 ? database.crcs[1] : 0;
    std::string lines;
    for (CheatAction action : cheat.actions) {
        const bool first = lines.empty();
        action.set(LINK, !first);
        lines +=
            strprintf(":%s:%.8X:%.8X:%.*X:%.8X:%.8X", Machine->driver->name, crc, action.type,
                      memory_info(action).address_digits(), action.address, action.file_data, action.extended_data);

        const std::string& name = !first && cheat.is_select() ? action.label : cheat.name;
        if (first && !cheat.comment.empty())
            lines += as_field(name.empty() ? "(none)" : name) + as_field(cheat.comment);
        else if (!name.empty())
            lines += as_field(name);
        lines += '\n';
    }
    return lines;
}

/// A file whose last line has no line end would have the first appended line run on from it; one is put in first.
bool append_to_file(std::string lines) {
    if (const FilePtr old = kalp_fopen("", database.save_target, FT_CHEAT))
        if (kalp_fseek(*old, -1, SeekFrom::END) && kalp_fgetc(*old) != '\n') lines.insert(lines.begin(), '\n');

    const FilePtr file = kalp_fopen("", database.save_target, FT_CHEAT, FileMode::WRITE);
    return file && kalp_fseek(*file, 0, SeekFrom::END) && kalp_fputs(*file, lines) == lines.size();
}

/// Takes the next line off `rest`: up to a CR, an LF or a CR LF, which is dropped, or else its first LONGEST_LINE
/// characters, as a file's lines are read one by one. False when nothing is left.
bool next_line(std::string_view& rest, std::string_view& line) {
    if (rest.empty()) return false;
    const std::size_t end = rest.substr(0, LONGEST_LINE).find_first_of("\r\n");
    if (end == std::string_view::npos) {
        line = rest.substr(0, LONGEST_LINE);
        rest.remove_prefix(line.size());
        return true;
    }
    line = rest.substr(0, end);
    const bool pair = rest.substr(end).starts_with("\r\n");
    rest.remove_prefix(end + (pair ? 2 : 1));
    return true;
}

} // namespace

void InitDorvCheats() {
    database = {.crcs = {0}};
    for (int number = 0; number < DEVICE_TYPE_COUNT; ++number) {
        const auto type = static_cast<DeviceType>(number);
        for (int slot = 0; slot < device_count(type); ++slot) {
            ImageSlot& image = image_from_devtype_and_index(type, slot);
            if (image_exists(image) && image_crc(image) != 0) database.crcs.push_back(image_crc(image));
        }
    }
}

void LoadCheatFile(FileHandle& file) {
    // Read whole and cut into lines here: taking a line a byte at a time through the file cost more than its parse.
    const std::vector<u8> contents = kalp_fread_all(file);
    std::string_view rest = as_text(contents);
    for (std::string_view text; next_line(rest, text);) {
        std::optional<DatabaseLine> line = parse(text);
        if (!line) continue;

        if (line->action[COMMAND]) {
            obey(line->action);
        } else if (!line->action[LINK]) {
            cheats.list.push_back(
                {.name = line->name, .comment = line->description, .actions = {line->action}, .changed = false});
        } else if (cheats.list.empty()) {
            return logerror("LoadCheatFile: first cheat found was link cheat; bailing\n");
        } else {
            if (cheats.list.back().is_select()) line->action.label = line->name;
            cheats.list.back().actions.push_back(line->action);
        }
    }
}

void ReadCheatDatabases() {
    while (!cheats.list.empty()) RemoveCheat(static_cast<int>(cheats.list.size()) - 1);
    database.save_target.clear();

    const std::string names = options.cheat_file.empty() ? "cheat.dat" : options.cheat_file;
    for (const std::string_view name : split(names, ';')) {
        if (name.empty()) continue;
        if (database.save_target.empty()) database.save_target = name;
        if (const FilePtr file = kalp_fopen("", name, FT_CHEAT, FileMode::READ, LONGEST_DATABASE)) {
            database.found = true;
            if (kalp_fwithin(*file, LONGEST_DATABASE, "cheat database " + std::string(name))) LoadCheatFile(*file);
        }
    }
}

bool database_found() { return database.found; }

// The documented save says nothing when the file cannot be written, and the cheat is then lost unseen; here the user
// is told, and the cheat stays marked as changed.
bool AppendCheatToDatabase(CheatRecord& cheat) {
    if (!append_to_file(lines_of(cheat))) {
        usrintf_showmessage("could not save to the cheat database");
        return false;
    }
    cheat.changed = false;
    return true;
}

bool AppendChangedCheatsToDatabase() {
    // One append for all of them: opening the file twice for each cheat cost more than what was written.
    std::string lines;
    bool any = false;
    for (const CheatRecord& cheat : cheats.list)
        if (cheat.changed) {
            lines += lines_of(cheat);
            any = true;
        }
    if (!any) return true;
    if (!append_to_file(std::move(lines))) {
        usrintf_showmessage("could not save to the cheat database");
        return false;
    }
    for (CheatRecord& cheat : cheats.list) cheat.changed = false;
    return true;
}

} // namespace cheat
