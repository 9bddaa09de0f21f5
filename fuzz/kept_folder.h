// For the targets whose machine reads no file that a run leaves: one folder for the whole search that each input is
// played in, instead of one made and removed for each input. The current directory goes back as each input ends, so
// that the fuzzer's own files, which it may name from there, keep their places.
#pragma once

#include "support/scratch.h"

#include <filesystem>
#include <system_error>

namespace fuzz {

/// The folder is the current directory, and $HOME, while this lives.
class InKeptFolder {
public:
    InKeptFolder() : previous(std::filesystem::current_path()) { std::filesystem::current_path(folder().path()); }
    ~InKeptFolder() {
        std::error_code ignored;
        std::filesystem::current_path(previous, ignored);
    }
    InKeptFolder(const InKeptFolder&) = delete;
    InKeptFolder& operator=(const InKeptFolder&) = delete;

private:
    static const ScratchFolder& folder() {
        static const ScratchFolder kept;
        return kept;
    }

    std::filesystem::path previous;
};

} // namespace fuzz
