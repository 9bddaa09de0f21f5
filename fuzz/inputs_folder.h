// For the targets whose machines keep no file from run to run: one folder for all the inputs of a search, instead of
// one made and removed for each, which cost a tenth of an input's time and more.
#pragma once

#include "support/scratch.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fuzz {

/// A file of the search's folder that each input writes over, through a descriptor kept from the first. Opened with
/// truncation and closed again for each input, a file gave its pages back and took them again, which cost more than
/// a twentieth of an input. What the file is when the next input comes is asked of the descriptor: it is shortened
/// only when that input is shorter, and opened again by its name when a run put another file in its place.
class InputFile {
public:
    explicit InputFile(std::string name) : name(std::move(name)) {}
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile() {
        if (descriptor >= 0) close(descriptor);
    }

    void write(std::span<const u8> bytes) {
        struct stat status {};
        if (descriptor >= 0 && (fstat(descriptor, &status) != 0 || status.st_nlink == 0)) {
            close(descriptor);
            descriptor = -1;
        }
        if (descriptor < 0) {
            descriptor = open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (descriptor < 0 || fstat(descriptor, &status) != 0) fail();
        }
        if (std::size_t(status.st_size) > bytes.size() && ftruncate(descriptor, off_t(bytes.size())) != 0) fail();
        for (std::size_t written = 0; written < bytes.size();) {
            const ssize_t count = pwrite(descriptor, bytes.data() + written, bytes.size() - written, off_t(written));
            if (count <= 0) fail();
            written += std::size_t(count);
        }
    }

private:
    [[noreturn]] void fail() const { throw std::system_error(errno, std::generic_category(), "cannot write " + name); }

    const std::string name;
    int descriptor = -1;
};

/// While it lives, the search's folder is the current directory and $HOME, as a ScratchFolder would be for one input.
/// The folder is made for the first and removed at exit, so what an input leaves there lasts: only for a machine that
/// keeps no file from run to run (no battery or flash, and its settings written only as the program ends), whose
/// inputs write their own files anew. Between inputs the directory is the one that the search was started in, where
/// its corpus and findings are written: it is held open rather than named, as its name cost an allocation of a page
/// at each input, which under the sanitizer is always a fresh one, and a fault to fill it.
class InputsFolder {
public:
    InputsFolder() : previous(open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)) {
        // The C library keeps every value that setenv is given; these are lent instead, and last.
        static std::string outside = std::getenv("HOME") ? std::string("HOME=") + std::getenv("HOME") : "";
        static const ScratchFolder folder;
        static std::string inside = "HOME=" + folder.path();
        outside_home = &outside;
        putenv(inside.data());
        if (previous < 0 || chdir(folder.path().c_str()) != 0) {
            const int error = errno;
            if (previous >= 0) close(previous);
            throw std::system_error(error, std::generic_category(), "cannot enter " + folder.path());
        }
    }
    ~InputsFolder() {
        if (previous >= 0) {
            [[maybe_unused]] const int ignored = fchdir(previous);
            close(previous);
        }
        if (outside_home->empty())
            unsetenv("HOME");
        else
            putenv(outside_home->data());
    }
    InputsFolder(const InputsFolder&) = delete;
    InputsFolder& operator=(const InputsFolder&) = delete;

    /// Writes the input's file `name` in the folder, over what the input before wrote there.
    void write_input(std::string_view name, std::span<const u8> bytes) const {
        static std::map<std::string, InputFile, std::less<>> files;
        auto file = files.find(name);
        if (file == files.end()) file = files.try_emplace(std::string(name), std::string(name)).first;
        file->second.write(bytes);
    }

private:
    int previous;
    std::string* outside_home = nullptr;
};

/// Removes every file in the folder that `folder` holds open, and in the folders within it, which stay; then closes
/// it. Files are removed as they are read: each is one that this walk has passed, so no other is missed.
inline void remove_files_in(int folder) {
    alignas(dirent64) char entries[4096];
    for (ssize_t length; (length = getdents64(folder, entries, sizeof entries)) > 0;) {
        for (ssize_t at = 0; at < length;) {
            const dirent64& entry = *reinterpret_cast<const dirent64*>(entries + at);
            at += entry.d_reclen;
            const std::string_view name = entry.d_name;
            if (name == "." || name == "..") continue;
            bool inner_folder = entry.d_type == DT_DIR;
            if (struct stat status{};
                entry.d_type == DT_UNKNOWN && fstatat(folder, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) == 0)
                inner_folder = S_ISDIR(status.st_mode);
            if (!inner_folder) {
                unlinkat(folder, entry.d_name, 0);
            } else if (const int inner = openat(folder, entry.d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                       inner >= 0) {
                remove_files_in(inner);
            }
        }
    }
    close(folder);
}

/// As InputsFolder, for a machine that keeps a file from run to run (a battery or a flash file, written as it stops
/// and read again as it starts): the files in the program's folders for what machines keep are removed as each input
/// ends, whatever their names and however deep, so that no input finds one that another left, as in a folder of its
/// own. Those folders stay, as the program would make them again for the next input, and so does what the input wrote
/// itself, which the next writes anew.
class ClearedInputsFolder {
public:
    ClearedInputsFolder() = default;
    ~ClearedInputsFolder() {
        for (const char* kept : {".hoxel/nvram", ".hoxel/memcard", ".hoxel/diff", ".hoxel/hi"})
            if (const int descriptor = open(kept, O_RDONLY | O_DIRECTORY | O_CLOEXEC); descriptor >= 0)
                remove_files_in(descriptor);
    }
    ClearedInputsFolder(const ClearedInputsFolder&) = delete;
    ClearedInputsFolder& operator=(const ClearedInputsFolder&) = delete;

    void write_input(std::string_view name, std::span<const u8> bytes) const { folder.write_input(name, bytes); }

private:
    InputsFolder folder;
};

} // namespace fuzz
