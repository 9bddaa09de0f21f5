// Directories and path names on a POSIX host: one tree, no drives, and '\' accepted beside '/'.
#include "host/files.h"

#include "frontend/startup.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool same_letter(char a, char b) { return std::toupper(static_cast<u8>(a)) == std::toupper(static_cast<u8>(b)); }

/// A '*' runs to the first occurrence of the character that follows it and is never reconsidered.
bool matches_filter(std::string_view pattern, std::string_view name) {
    for (; !pattern.empty(); pattern.remove_prefix(1)) {
        if (name.empty()) {
            return false;
        }
        if (pattern == "*") {
            return true;
        }
        if (pattern[0] == '*') {
            while (!name.empty() && !same_letter(name[0], pattern[1])) {
                name.remove_prefix(1);
            }
            while (name.size() > 1 && same_letter(name[1], pattern[1])) {
                name.remove_prefix(1);
            }
        } else if (pattern[0] == '?' || same_letter(pattern[0], name[0])) {
            name.remove_prefix(1);
        } else {
            return false;
        }
    }
    return name.empty();
}

std::size_t basename_start(std::string_view path) {
    const std::size_t separator = path.find_last_of("/\\");
    return separator == path.npos ? 0 : separator + 1;
}

/// Keeps errno as it was, for the message of a folder that could not be made.
bool is_directory(const std::string& path) {
    const int error = errno;
    struct stat status;
    const bool directory = stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    errno = error;
    return directory;
}

void report_system_error(const char* what, const std::string& path) {
    const int error = errno;
    std::fprintf(stderr, "%s %s", what, path.c_str());
    errno = error;
    std::perror(" ");
}

} // namespace

std::optional<HostDirectory> osd_dir_open(std::string_view path, std::string_view filter) {
    DIR* stream = opendir(std::string(path).c_str());
    if (!stream) {
        return std::nullopt;
    }
    HostDirectory directory;
    while (const dirent* entry = readdir(stream)) {
        struct stat status;
        if (fstatat(dirfd(stream), entry->d_name, &status, 0) != 0) {
            continue;
        }
        const bool is_directory = S_ISDIR(status.st_mode);
        if (is_directory || matches_filter(filter, entry->d_name)) {
            directory.entries.push_back({entry->d_name, is_directory});
        }
    }
    closedir(stream);
    return directory;
}

std::optional<DirectoryEntry> osd_dir_get_entry(HostDirectory& directory) {
    if (directory.next >= directory.entries.size()) {
        return std::nullopt;
    }
    return directory.entries[directory.next++];
}

bool osd_change_directory(std::string_view path) { return chdir(std::string(path).c_str()) == 0; }

std::string osd_get_cwd() {
    std::array<char, PATH_MAX> buffer;
    const char* path = getcwd(buffer.data(), buffer.size());
    return std::string(path ? path : ".") + '/';
}

int osd_num_devices() { return 0; }

void osd_change_device(std::string_view) {}

std::string osd_get_device_name(int) { return {}; }

bool check_and_create_dir(std::string_view path) {
    const std::string name(path);
    struct stat status;
    if (stat(name.c_str(), &status) == 0) {
        if (!S_ISDIR(status.st_mode)) {
            std::fprintf(stderr, "Error %s exists but isn't a dir\n", name.c_str());
        }
        return S_ISDIR(status.st_mode);
    }
    if (errno != ENOENT) {
        report_system_error("Error opening", name);
        return false;
    }
    // Another run started at the same moment may make the folder between the look and the making: a folder that is
    // there once it was to be made is what was wanted.
    if (frontend::make_directory(name.c_str()) != 0 && (errno != EEXIST || !is_directory(name))) {
        report_system_error("Error creating dir", name);
        return false;
    }
    return true;
}

int (*frontend::make_directory)(const char* path) = [](const char* path) { return mkdir(path, 0775); };

const passwd* (*frontend::password_entry)() = []() -> const passwd* { return getpwuid(getuid()); };

std::optional<std::string> get_home_dir() {
    const passwd* user = frontend::password_entry();
    if (!user) {
        std::fputs("Who are you? Not found in passwd database!!\n", stderr);
        return std::nullopt;
    }
    return user->pw_dir;
}

namespace {

/// A HOME that names a folder, or a missing one that can be made where its parent is. Its parents are never made:
/// a HOME that is wrong from its start would put the program's files where no one looks for them.
bool usable_home(const char* home) {
    if (!home || !*home) return false;
    struct stat status;
    const char* why = "it is not a folder";
    if (stat(home, &status) == 0) {
        if (S_ISDIR(status.st_mode)) return true;
    } else if (errno == ENOENT && frontend::make_directory(home) == 0) {
        return true;
    } else if (errno != EEXIST) {
        why = std::strerror(errno);
    } else if (is_directory(home)) {
        return true; // made by another run started at the same moment, between the look and the making
    }
    std::fprintf(stderr, "HOME is %s, which cannot be used: %s\n", home, why);
    return false;
}

} // namespace

/// The home directory would be taken from the password database alone, and start-up would fail without an entry
/// there, while the paths that name $HOME read the environment. Here HOME is taken first, and made where it alone is
/// missing, so that the folders the program writes to are the ones that its paths name; the database is asked only
/// when HOME is unset or cannot be used, and what it names then becomes HOME. A HOME that was set but could not be
/// used is followed by the folder that is used instead, where the user would otherwise look for the files in vain, or
/// by the database's want of one, which is then the cause, not a HOME that is unset.
bool settle_home_directory() {
    const char* given = std::getenv("HOME");
    if (usable_home(given)) return true;
    const std::optional<std::string> home = get_home_dir();
    if (!home) return false;
    const bool was_given = given && *given;
    if (home->empty()) {
        std::fputs(was_given ? "the passwd database names no home directory to use in its place\n"
                             : "HOME is not set, and the passwd database names no home directory\n",
                   stderr);
        return false;
    }
    if (was_given)
        std::fprintf(stderr, "the home directory that the passwd database names, %s, is used in its place\n",
                     home->c_str());
    return setenv("HOME", home->c_str(), 1) == 0;
}

std::string osd_dirname(std::string_view path) { return std::string(path.substr(0, basename_start(path))); }

std::string osd_basename(std::string_view path) { return std::string(path.substr(basename_start(path))); }

const char* osd_path_separator() { return "/"; }

bool osd_is_path_separator(char character) { return character == '/' || character == '\\'; }

bool osd_is_absolute_path(std::string_view path) {
    // A name that starts with "." would count as a path of its own, never looked for along a search path; here only
    // "." and ".." do, alone or before a separator, as ".name" is a hidden file's name, to be looked for like any
    // other.
    const std::size_t dots = std::min(path.find_first_not_of('.'), path.size());
    const bool ends_there = dots == path.size() || osd_is_path_separator(path[dots]);
    return !path.empty() && (osd_is_path_separator(path[0]) || (dots >= 1 && dots <= 2 && ends_there));
}
