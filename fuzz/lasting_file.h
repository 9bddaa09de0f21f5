// For firmware that a kept run reads only as the program starts: one copy for the whole search, which each input's
// folder links to, instead of a copy written into every one of them and removed with it.
#pragma once

#include "support/scratch.h"

#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <system_error>
#include <unistd.h>

namespace fuzz {

/// The folder of the copies, made at the first and removed at exit.
class LastingFolder {
public:
    LastingFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "hoxel-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data())) folder = pattern;
    }
    ~LastingFolder() {
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
    LastingFolder(const LastingFolder&) = delete;
    LastingFolder& operator=(const LastingFolder&) = delete;

    /// The copy of `bytes` for `name`, written the first time that name is asked for; empty if it cannot be.
    std::string copy(const std::string& name, std::span<const u8> bytes) {
        if (folder.empty()) return {};
        auto [place, fresh] = copies.try_emplace(name, folder + "/" + std::to_string(copies.size()));
        if (fresh) write_file(place->second, bytes);
        return place->second;
    }

private:
    std::string folder;
    std::map<std::string, std::string> copies;
};

/// `path`, in the current folder, links to the one copy of `bytes`; a file of its own where no link can be made.
/// The same path must always be given the same bytes.
inline void link_lasting_file(const std::string& path, std::span<const u8> bytes) {
    static LastingFolder lasting;
    const std::string copy = lasting.copy(path, bytes);
    std::error_code failed;
    if (!copy.empty()) {
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        if (!folder.empty()) std::filesystem::create_directories(folder, failed);
        if (!failed) std::filesystem::create_symlink(copy, path, failed);
        if (!failed) return;
    }
    write_file(path, bytes);
}

} // namespace fuzz
