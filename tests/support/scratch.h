// Temporary folders and whole files, for tests.
#pragma once

#include "base/types.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

/// A new, empty folder that is the current directory and $HOME while it lives, and is then removed.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return folder; }

private:
    std::string folder, previous_folder, previous_home;
    std::string home_variable; ///< lent to the environment while the folder lives
};

/// Creates the file, and the folders that lead to it.
void write_file(const std::string& path, std::span<const u8> bytes);
void write_file(const std::string& path, std::string_view text);

/// Empty when there is no such file.
std::vector<u8> read_file(const std::string& path);
std::string read_text_file(const std::string& path);

bool file_exists(const std::string& path);

struct ShellResult {
    int exit_code;
    std::string output; ///< standard output and standard error
};

/// Runs an outside tool.
ShellResult shell(const std::string& command);

/// The text as one word of a command for shell(), whatever spaces or quotes it holds.
std::string shell_word(std::string_view text);

/// The same bytes for the same seed.
std::vector<u8> random_bytes(std::size_t count, u32 seed);
