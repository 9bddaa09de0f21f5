// For firmware that a kept run reads only as the program starts: one copy for the whole search, which each input's
// folder links to, or which the run's firmware path names, instead of a copy written into every one of them and
// removed with it.
#pragma once

#include "brief_run.h"
#include "support/scratch.h"

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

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

    /// The copy of `bytes` for `name`, written the first time that name is asked for and again whenever its time of
    /// writing is not the one it was given: the program writes a file through its links, and an input whose machine
    /// wrote its firmware would otherwise hand that on to every input after it. Empty if it cannot be written.
    std::string copy(const std::string& name, std::span<const u8> bytes) {
        return keep(name, std::to_string(copies.size()), bytes);
    }

    /// As copy, with the copy at `place` in the folder, which may lead through folders of its own, and written only
    /// the first time: for a run that reads it only as it starts, before which keep_all() writes it again if needed.
    std::string copy_at(const std::string& place, std::span<const u8> bytes) {
        if (folder.empty()) return {};
        const auto kept = copies.find(place);
        return kept != copies.end() ? kept->second.path : keep(place, place, bytes);
    }

    /// Writes again every copy whose time of writing is not the one it was given.
    void keep_all() {
        for (auto& [name, copy] : copies) keep(name, {}, copy.bytes);
    }

    const std::string& path() const { return folder; }

private:
    struct Copy {
        std::string path;
        std::filesystem::file_time_type written{};
        std::vector<u8> bytes;
    };

    std::string keep(const std::string& name, const std::string& place, std::span<const u8> bytes) {
        if (folder.empty()) return {};
        auto entry = copies.find(name);
        const bool fresh = entry == copies.end();
        if (fresh) entry = copies.emplace(name, Copy{folder + "/" + place, {}, {bytes.begin(), bytes.end()}}).first;
        Copy& copy = entry->second;
        std::error_code failed;
        if (fresh || std::filesystem::last_write_time(copy.path, failed) != copy.written || failed) {
            write_file(copy.path, bytes);
            // Long before any write that could follow, which a clock's coarse ticks could not hide.
            std::filesystem::last_write_time(copy.path, stamp, failed);
            copy.written = std::filesystem::last_write_time(copy.path, failed);
        }
        return copy.path;
    }

    std::string folder;
    std::map<std::string, Copy> copies;
    const std::filesystem::file_time_type stamp =
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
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

/// The folder of a search's firmware, for a run whose -biospath names it, so that no input's folder needs links to
/// it: each place in it, the system's folder and the file's name, holds its bytes, and is kept as the copies above
/// are before each start of the program, the only time that a run reads it, rather than looked at for every input.
/// The same place must always be given the same bytes.
inline std::string lasting_firmware(std::initializer_list<std::pair<std::string, std::span<const u8>>> files) {
    static LastingFolder lasting;
    [[maybe_unused]] static const bool kept_at_each_start =
        (before_each_start.push_back([] { lasting.keep_all(); }), true);
    for (const auto& [place, bytes] : files)
        if (lasting.copy_at(place, bytes).empty()) throw std::runtime_error("cannot keep the firmware " + place);
    return lasting.path();
}

} // namespace fuzz
