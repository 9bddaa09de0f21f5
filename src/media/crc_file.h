// The databases of known software: text files of "[section]" headers and "key=value" lines.
#pragma once

#include "base/types.h"
#include "files/file.h"

/// A database that is open for reading or for writing.
struct CrcFile {
    struct Entry {
        std::string key;
        std::string text;
        std::vector<u32> numbers; ///< when the value is nothing but hexadecimal numbers
    };

    FilePtr file;
    std::string header;         ///< of the current section
    std::vector<Entry> entries; ///< of the current section, when reading
};

std::optional<CrcFile> crcfile_open(std::string_view system, std::string_view name, FileType type);
std::optional<CrcFile> crcfile_create(std::string_view system, std::string_view name, FileType type);
/// A created file takes the place of the old one only here; false when it could not be written.
bool crcfile_close(CrcFile file);

// A section's instance is 0 unless there are several of its name. A missing key gives an empty value. A value comes
// back whole, and numbers as 32 bits whatever their width, where it would be copied into the caller's buffer, cut to
// its size, or into an array of the width that the loader names.

std::string crcfile_load_string(CrcFile& file, std::string_view section, int instance, std::string_view key);
std::vector<u32> crcfile_load_numbers(CrcFile& file, std::string_view section, int instance, std::string_view key);

bool crcfile_save_string(CrcFile& file, std::string_view section, int instance, std::string_view key,
                         std::string_view text);
/// `width` is 1, 2 or 4 bytes.
bool crcfile_save_numbers(CrcFile& file, std::string_view section, int instance, std::string_view key,
                          std::span<const u32> numbers, int width);
