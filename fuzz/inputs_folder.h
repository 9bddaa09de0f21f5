// For the targets whose machines keep no file from run to run: one folder for all the inputs of a search, instead of
// one made and removed for each, which cost a tenth of an input's time and more.
#pragma once

#include "support/scratch.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzz {

/// While it lives, the search's folder is the current directory and $HOME, as a ScratchFolder would be for one input.
/// The folder is made for the first and removed at exit, so what an input leaves there lasts: only for a machine that
/// keeps no file from run to run (no battery or flash, and its settings written only as the program ends), whose
/// inputs write their own files anew. Between inputs the directory is the one that the search was started in, where
/// its corpus and findings are written.
class InputsFolder {
public:
    InputsFolder() : previous(std::filesystem::current_path()) {
        // The C library keeps every value that setenv is given; these are lent instead, and last.
        static std::string outside = std::getenv("HOME") ? std::string("HOME=") + std::getenv("HOME") : "";
        static const ScratchFolder folder;
        static std::string inside = "HOME=" + folder.path();
        outside_home = &outside;
        putenv(inside.data());
        std::filesystem::current_path(folder.path());
    }
    ~InputsFolder() {
        std::error_code ignored;
        std::filesystem::current_path(previous, ignored);
        if (outside_home->empty())
            unsetenv("HOME");
        else
            putenv(outside_home->data());
    }
    InputsFolder(const InputsFolder&) = delete;
    InputsFolder& operator=(const InputsFolder&) = delete;

private:
    std::filesystem::path previous;
    std::string* outside_home = nullptr;
};

} // namespace fuzz
