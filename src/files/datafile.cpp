// Indexing the history and info databases, and fetching their sections.
//
// A database is read through a small window, once to index it and again from a system's entry to fetch a section, so
// that a file costs only the window and the index. The index is meant to be an array of at most 4,999
// places, each of a name that is looked up among the systems and kept only when it is one of theirs; here it is a map
// from the first 4,999 names of the "$info" lines to their first places, as the file layer does not know the systems.
// So a system that a file names only after 4,999 others has no entry, where it would have one after as many names of
// no system, but a file of countless names costs no more than those. A text is meant to be written into the caller's
// buffer; here it is returned as a string that stays below the same limit, with the same reserve for the mark of a cut.
#include "files/datafile.h"

#include "base/text.h"
#include "files/file.h"

#include <unordered_map>

namespace {

constexpr std::size_t LONGEST_WORD = 255;
constexpr std::size_t TRUNCATION_RESERVE = 46;
constexpr std::size_t WINDOW = 64_KiB;
constexpr std::size_t MOST_NAMES = 4'999; ///< that an index holds
/// A database of any length would be read through to its end to index it, and again from an entry to its last
/// section, which for gigabytes takes seconds each time the page is opened; one far longer than any is refused with a
/// word, once for its name. The texts of every system come to a few megabytes.
constexpr u64 LONGEST_DATABASE = 16_MiB;

/// Reads a file from a place in it, through a window that holds the next bytes.
class Reader {
public:
    Reader(FileHandle& file, u64 start) : file(file), start(start) { kalp_fseek(file, static_cast<s64>(start)); }

    /// The byte `ahead` places on, or -1 beyond the end; `ahead` is small.
    int peek(std::size_t ahead = 0) {
        if (at + ahead >= window.size()) fill();
        return at + ahead < window.size() ? window[at + ahead] : -1;
    }
    /// Past bytes that peek has given.
    void skip(std::size_t count = 1) { at += count; }
    /// Past the blanks and control characters from here, but for line ends, which may make a blank line.
    void skip_spaces() {
        do {
            while (at < window.size() && window[at] <= ' ' && window[at] != '\r' && window[at] != '\n') ++at;
        } while (at == window.size() && peek() >= 0);
    }
    u64 offset() const { return start + at; }

private:
    void fill() {
        window.erase(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(at));
        start += at;
        at = 0;
        const std::size_t kept = window.size();
        window.resize(WINDOW);
        window.resize(kept + kalp_fread(file, std::span(window).subspan(kept)));
    }

    FileHandle& file;
    u64 start; ///< of the window in the file
    std::vector<u8> window;
    std::size_t at = 0;
};

struct Token {
    enum Kind { END, WORD, COMMA, EQUALS, BLANK_LINE };
    Kind kind = END;
    std::string text;
    u64 offset = 0;

    bool is_tag(std::string_view tag) const {
        return kind == WORD && equal_ignoring_case(std::string_view(text).substr(0, tag.size()), tag);
    }
};

bool ends_word(int character) {
    return character < 0 || character == ' ' || character == '\t' || character == '\r' || character == '\n' ||
           character == ',' || character == '=';
}

Token next_token(Reader& in) {
    for (int character; (in.skip_spaces(), character = in.peek()) >= 0; in.skip()) {
        const u64 offset = in.offset();
        const int next = in.peek(1);
        if ((character == '\n' && next == '\n') || (character == '\r' && next == '\r') ||
            (character == '\r' && next == '\n' && in.peek(2) == '\r' && in.peek(3) == '\n')) {
            in.skip(2);
            return {Token::BLANK_LINE, "", offset};
        }
        if (character == ',' || character == '=') {
            in.skip();
            return {character == ',' ? Token::COMMA : Token::EQUALS, std::string(1, static_cast<char>(character)),
                    offset};
        }
        if (character > ' ') {
            Token word{Token::WORD, "", offset};
            for (; !ends_word(character); character = in.peek()) {
                if (word.text.size() < LONGEST_WORD) word.text += static_cast<char>(character);
                in.skip();
            }
            return word;
        }
    }
    return {};
}

struct Database {
    std::string file_name;                      ///< that the index is of
    std::unordered_map<std::string, u64> index; ///< where each system is first named
    bool refused = false;                       ///< for its length, which was told
};

struct State {
    Database history;
    Database info;
} state;

void build_index(Database& database, FileHandle& file) {
    Reader in(file, 0);
    for (Token token = next_token(in); token.kind != Token::END; token = next_token(in)) {
        if (!token.is_tag(DATAFILE_TAG_KEY) || next_token(in).kind != Token::EQUALS) continue;
        do {
            const Token name = next_token(in);
            if (name.kind != Token::WORD) break;
            database.index.emplace(to_lower(name.text), name.offset);
            if (database.index.size() == MOST_NAMES) return;
        } while (next_token(in).kind == Token::COMMA);
    }
}

/// The database's file, indexed once for each name that it is given. One that has grown past the limit since it was
/// indexed is not read either.
FilePtr open(Database& database, std::string_view file_name, std::string_view kind) {
    FilePtr file = kalp_fopen("", file_name, FT_SYSINFO, FileMode::READ, LONGEST_DATABASE);
    if (database.file_name != file_name) {
        database = {};
        if (!file) return nullptr;
        database.file_name = file_name;
        database.refused = !kalp_fwithin(*file, LONGEST_DATABASE, std::string(kind) + ' ' + std::string(file_name));
        if (!database.refused) build_index(database, *file);
    }
    if (!file || database.refused || kalp_fsize(*file) > LONGEST_DATABASE) return nullptr;
    return file;
}

void copy_section(Reader& in, std::string& text, std::size_t size_limit) {
    Token previous;
    for (Token token = next_token(in); token.kind != Token::END; token = next_token(in)) {
        if (previous.kind == Token::BLANK_LINE && token.is_tag("$")) return;
        const std::string piece = token.kind == Token::BLANK_LINE ? "\n" : token.text + ' ';
        if (token.kind == Token::COMMA && text.ends_with(' ')) text.pop_back();
        if (text.size() + piece.size() + TRUNCATION_RESERVE > size_limit) {
            text += " ...[TRUNCATED]";
            return;
        }
        text += piece;
        previous = std::move(token);
    }
}

/// Adds what follows the tag in the system's entry to the text, if there is such a section.
bool fetch_section(const Database& database, FileHandle& file, std::string_view system, std::string_view tag,
                   std::optional<std::string>& text, std::size_t size_limit) {
    const auto entry = database.index.find(to_lower(system));
    if (entry == database.index.end()) return false;
    Reader in(file, entry->second);
    for (Token token = next_token(in); token.kind != Token::END; token = next_token(in)) {
        if (token.is_tag(tag)) {
            if (!text) text.emplace();
            copy_section(in, *text, size_limit);
            return true;
        }
        if (token.is_tag(DATAFILE_TAG_KEY)) break;
    }
    return false;
}

} // namespace

std::optional<std::string> load_history(std::span<const std::string_view> system_names, std::size_t size_limit) {
    std::optional<std::string> text;
    const auto append = [&](Database& database, std::string_view file_name, std::string_view kind,
                            std::string_view tag) {
        const FilePtr file = open(database, file_name, kind);
        if (!file) return;
        for (const std::string_view system : system_names)
            if (fetch_section(database, *file, system, tag, text, size_limit)) return;
    };
    append(state.history, history_filename.empty() ? "history.dat" : history_filename, "history database",
           DATAFILE_TAG_BIO);
    append(state.info, kalpinfo_filename.empty() ? "kalpinfo.dat" : kalpinfo_filename, "info database",
           DATAFILE_TAG_KALP);
    return text;
}

void datafile_cache_clear() { state = {}; }
