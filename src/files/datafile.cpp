// Indexing the history and info databases, and fetching their sections.
#include "files/datafile.h"

#include "base/text.h"
#include "files/file.h"

#include <algorithm>
#include <unordered_map>

namespace {

constexpr std::size_t LONGEST_WORD = 255;
constexpr std::size_t TRUNCATION_RESERVE = 46;

struct Token {
    enum Kind { END, WORD, COMMA, EQUALS, BLANK_LINE };
    Kind kind = END;
    std::string_view text;

    bool is_tag(std::string_view tag) const {
        return kind == WORD && equal_ignoring_case(text.substr(0, tag.size()), tag);
    }
};

/// Takes the next token from the front of the text.
Token next_token(std::string_view& rest) {
    const auto take = [&](Token::Kind kind, std::size_t length) {
        const Token token{kind, rest.substr(0, std::min(length, LONGEST_WORD))};
        rest.remove_prefix(length);
        return token;
    };
    for (; !rest.empty(); rest.remove_prefix(1)) {
        if (rest.starts_with("\n\n") || rest.starts_with("\r\r") || rest.starts_with("\r\n\r\n"))
            return take(Token::BLANK_LINE, 2);
        if (rest[0] == ',') return take(Token::COMMA, 1);
        if (rest[0] == '=') return take(Token::EQUALS, 1);
        if (static_cast<u8>(rest[0]) > ' ')
            return take(Token::WORD, std::min(rest.find_first_of(" \t\r\n,="), rest.size()));
    }
    return {};
}

struct Database {
    std::string file_name;
    std::string text;
    std::unordered_map<std::string, std::size_t> index; ///< where each system is first named
};

struct State {
    Database history;
    Database info;
} state;

void build_index(Database& database) {
    std::string_view rest = database.text;
    for (Token token = next_token(rest); token.kind != Token::END; token = next_token(rest)) {
        if (!token.is_tag(DATAFILE_TAG_KEY) || next_token(rest).kind != Token::EQUALS) continue;
        do {
            const Token name = next_token(rest);
            if (name.kind != Token::WORD) break;
            database.index.emplace(to_lower(name.text), name.text.data() - database.text.data());
        } while (next_token(rest).kind == Token::COMMA);
    }
}

void load(Database& database, std::string_view file_name) {
    if (database.file_name == file_name) return;
    database = {};
    if (const FilePtr file = kalp_fopen("", file_name, FT_SYSINFO)) {
        database.file_name = file_name;
        database.text = as_text(kalp_fread_all(*file));
        build_index(database);
    }
}

void copy_section(std::string_view rest, std::string& text, std::size_t size_limit) {
    Token previous;
    for (Token token = next_token(rest); token.kind != Token::END; token = next_token(rest)) {
        if (previous.kind == Token::BLANK_LINE && token.is_tag("$")) return;
        const std::string piece = token.kind == Token::BLANK_LINE ? "\n" : std::string(token.text) + ' ';
        if (token.kind == Token::COMMA && text.ends_with(' ')) text.pop_back();
        if (text.size() + piece.size() + TRUNCATION_RESERVE > size_limit) {
            text += " ...[TRUNCATED]";
            return;
        }
        text += piece;
        previous = token;
    }
}

/// What follows the tag in the system's entry.
std::optional<std::string_view> find_section(const Database& database, std::string_view system, std::string_view tag) {
    const auto entry = database.index.find(to_lower(system));
    if (entry == database.index.end()) return std::nullopt;
    std::string_view rest = std::string_view(database.text).substr(entry->second);
    for (Token token = next_token(rest); token.kind != Token::END; token = next_token(rest)) {
        if (token.is_tag(tag)) return rest;
        if (token.is_tag(DATAFILE_TAG_KEY)) break;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> load_history(std::span<const std::string_view> system_names, std::size_t size_limit) {
    load(state.history, history_filename.empty() ? "history.dat" : history_filename);
    load(state.info, kalpinfo_filename.empty() ? "kalpinfo.dat" : kalpinfo_filename);

    std::optional<std::string> text;
    const auto append = [&](const Database& database, std::string_view tag) {
        for (const std::string_view system : system_names) {
            if (const auto section = find_section(database, system, tag)) {
                if (!text) text.emplace();
                return copy_section(*section, *text, size_limit);
            }
        }
    };
    append(state.history, DATAFILE_TAG_BIO);
    append(state.info, DATAFILE_TAG_KALP);
    return text;
}

void datafile_cache_clear() { state = {}; }
