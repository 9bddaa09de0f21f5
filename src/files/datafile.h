// The history and info databases: text files that describe the systems. An entry is a line "$info=name,name", then
// sections, each a tag, a blank line and its text.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

inline constexpr std::string_view DATAFILE_TAG_KEY = "$info";
inline constexpr std::string_view DATAFILE_TAG_BIO = "$bio";
inline constexpr std::string_view DATAFILE_TAG_KALP = "$kalp";

/// Set by the front end's options. When empty, "history.dat" and "kalpinfo.dat" are used.
inline std::string history_filename;
inline std::string kalpinfo_filename;

/// A system's history followed by its technical notes, each taken from the first of the names that has one. Words are
/// separated by blanks and paragraphs by a line feed. The text stays below `size_limit`, and says so if it was cut.
std::optional<std::string> load_history(std::span<const std::string_view> system_names, std::size_t size_limit);

/// Each database is read and indexed once; this makes the next use read it again.
void datafile_cache_clear();
