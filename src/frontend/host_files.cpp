// Search paths and open files on a POSIX host.
//
// Where the host side is meant to work otherwise, and why it does not:
// - Open files are meant to live in a table of 16, with a cache of 256 bytes that reads of 128 or more pass by, and
//   positions of 32 bits. Here a file is a handle of its own, with no limit on how many are open, a cache of 4 KiB
//   that reads of 2 KiB or more pass by, and positions of 64 bits, as disk images pass 4 GiB.
// - A composed path is meant to be cut at 1024 bytes, and a failed allocation while paths are read is meant to end the
//   process with "Out of memory!"; here a path is a string of any length, and an allocation that fails throws.
// - A "wb" open is meant to open the file itself; here it writes a replacement beside it, which takes its place only
//   when every byte is written, so that a save that fails leaves the old file whole. The replacement is locked while it
//   is written, and one that a killed run left is removed by the next write of its kind in that folder. Only a regular
//   file, or a block device for reading, is opened; anything else is refused with what it is.
// - A new file ("wbx") is meant to be made under its own name at once; here it too is written beside it first, and
//   takes the name only once it is whole, so that a run killed while it writes leaves no part of a file under it. On a
//   file system that can neither rename without replacing nor keep a second name, the name is made at the end and the
//   whole file copied into it, and only there may a kill during that copy leave part of a file under the name.
#include "host/files.h"

#include "base/text.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

static_assert(sizeof(off_t) == 8, "disk images need 64-bit file offsets");

std::array<std::string, FT_COUNT> search_paths;

/// An open host file. The host would keep 16 of them in a fixed table, refusing a 17th open, with 32-bit positions
/// and a cache of 256 bytes that reads of 128 bytes or more pass by. Here each file is an object of its own, so that
/// as many may be open as the system allows; positions have 64 bits, as a hard disk's image may be longer than 4 GiB;
/// and the cache holds a page, passed by from 2 KiB, as the ROMs and images read through it are read in pieces of a
/// few KiB as often as in bytes.
struct HostFile {
    int descriptor = -1;
    u64 length = 0;
    u64 position = 0;
    bool failed = false; ///< a write fell short
    int write_error = 0; ///< the host's reason for the first that did
    std::string path;    ///< as it was opened

    // A replacement is written under a name of its own, and renamed to the name of the file it replaces. A new file
    // ("wbx") is written so too, and given the name that it was opened by only where nothing has that name by then.
    std::string replaced;
    std::string temporary;
    bool new_name = false;

    // Small reads are served from here.
    u64 cache_start = 0;
    std::size_t cache_count = 0;
    std::array<u8, 4096> cache;
};

namespace {

constexpr std::size_t DIRECT_READ_SIZE = 2048;
constexpr std::size_t ZERO_PIECE = 4096;
constexpr u64 LAST_POSITION = std::numeric_limits<s64>::max();

/// Why the last replacement that failed could not be made or take its place, as the host said.
std::string last_replacement_failure;

/// Whether the last osd_fcommit that failed was that of a new file whose name something took after osd_fopen.
bool new_name_taken = false;

/// The host's reason for an error that kept a file from being written, in words that say what the user can do about it.
std::string host_reason(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT: return "its file system is full";
    case EFBIG: return "it would be longer than this process may write";
    case EROFS: return "it lies on a file system that is mounted read only";
    case EACCES:
    case EPERM: return "there is no permission to write it";
    case ENAMETOOLONG: return "its name is longer than the file system allows";
    case ELOOP: return "its path is a loop of symbolic links";
    case 0: return "the host wrote less than it was given";
    default: return std::strerror(error);
    }
}

/// Why the last read open that failed could not open a file that is there, as the host said.
std::string last_read_failure;

/// The host's reason for an error that kept a file from being opened for reading; empty for a file that is not there,
/// which a search expects of most of the places it looks in.
std::string read_reason(int error, const std::string& path) {
    struct stat status;
    switch (error) {
    case ENOENT:
    case ENOTDIR: return {};
    case EACCES:
    case EPERM:
        // The file's own mode, or a folder on the way to it that may not be searched.
        return stat(path.c_str(), &status) == 0 ? "there is no permission to read it"
                                                : "there is no permission to look in a folder on its path";
    default: return host_reason(error);
    }
}

/// Keeps the host's reason for a replacement that failed; false, for the caller to return.
bool replacement_failed(int error) {
    last_replacement_failure = host_reason(error);
    return false;
}

bool is_variable_character(char character) {
    return std::isalnum(static_cast<u8>(character)) || character == '_' || character == '-';
}

std::string expand_variables(std::string_view text) {
    std::string result;
    for (auto next = text.begin(); next != text.end();) {
        const char character = *next++;
        const auto name_end = character == '$' ? std::find_if_not(next, text.end(), is_variable_character) : next;
        if (name_end == next) {
            result += character;
        } else if (const char* value = std::getenv(std::string(next, name_end).c_str())) {
            result += value;
        }
        next = name_end;
    }
    return result;
}

std::string path_entry(FileType type, int index) {
    std::string_view rest = search_paths[type];
    for (; index > 0; --index) {
        const std::size_t colon = rest.find(':');
        if (colon == rest.npos) {
            return {};
        }
        rest.remove_prefix(colon + 1);
    }
    return expand_variables(rest.substr(0, rest.find(':')));
}

/// The length of the folder that `path` lies in, without the separators that end it; 0 where it names none.
std::size_t folder_length(std::string_view path) {
    std::size_t end = path.find_last_of('/');
    if (end == path.npos) return 0;
    while (end > 0 && path[end - 1] == '/') --end;
    return end;
}

/// Makes the folder `path`, and those it lies in where they are missing: the deepest is tried first, as most of a
/// long path is there already. False where one of them cannot be made, or the folder is there.
bool make_folders(const std::string& path) {
    if (mkdir(path.c_str(), 0775) == 0) return true;
    if (errno != ENOENT) return false;
    const std::size_t parent = folder_length(path);
    return parent > 0 && make_folders(path.substr(0, parent)) && mkdir(path.c_str(), 0775) == 0;
}

/// Where the folders cannot be made so, each is looked at from the top, which says what stands in the way.
void create_parent_directories(std::string_view path) {
    const std::size_t folder = folder_length(path);
    if (folder == 0 || make_folders(std::string(path.substr(0, folder)))) return;
    for (std::size_t end = 1; end < path.size(); ++end) {
        if (path[end] == '/' && path[end - 1] != '/' && !check_and_create_dir(path.substr(0, end))) {
            return;
        }
    }
}

int open_flags(std::string_view mode) {
    const bool create = mode.starts_with('w');
    const int one_way = create ? O_WRONLY : O_RDONLY;
    const int access = mode.find('+') != mode.npos ? O_RDWR : one_way;
    return access | O_CLOEXEC | (create ? O_CREAT | O_TRUNC : 0);
}

/// Why a file of this kind is not opened, or null for a regular file. A block device is accepted for reading,
/// as a hard disk may be one, but is never replaced.
const char* unsuitable_kind(mode_t mode, bool replacing) {
    if (S_ISREG(mode) || (S_ISBLK(mode) && !replacing)) return nullptr;
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

bool refuse_if_unsuitable(const struct stat& status, const std::string& path, bool replacing) {
    const char* kind = unsuitable_kind(status.st_mode, replacing);
    if (kind) std::fprintf(stderr, "%s is %s, not a file\n", printable(path).c_str(), kind);
    if (kind && replacing) last_replacement_failure = std::string("it is ") + kind;
    return kind != nullptr;
}

HostFilePtr adopt(int descriptor) {
    HostFilePtr file(std::make_unique<HostFile>().release());
    file->descriptor = descriptor;
    return file;
}

/// Whether the six characters that end a temporary file's name are of the kind that temporary_suffix makes: letters
/// and digits, with a digit, a capital and a small letter among them. A word or a date that a user ends a name with
/// has not all three.
bool is_temporary_suffix(std::string_view suffix) {
    bool digit = false, capital = false, small = false;
    for (const char letter : suffix) {
        const bool is_digit = letter >= '0' && letter <= '9', is_capital = letter >= 'A' && letter <= 'Z',
                   is_small = letter >= 'a' && letter <= 'z';
        if (!is_digit && !is_capital && !is_small) return false;
        digit |= is_digit;
        capital |= is_capital;
        small |= is_small;
    }
    return digit && capital && small;
}

/// Six letters or digits for the name of a temporary file, another at each call: from the process and the time at the
/// first call, and a count. A name that is taken nonetheless is passed over where the file is made.
std::string temporary_suffix() {
    constexpr std::string_view LETTERS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    static const u64 start = (u64(getpid()) << 32) ^ u64(std::chrono::steady_clock::now().time_since_epoch().count());
    static std::atomic<u64> count = 0;
    std::string suffix(6, '0');
    // More than half of the suffixes have a letter of each kind; the others are passed over.
    do {
        // The mixing of splitmix64, so that names made one after another differ in every letter.
        u64 bits = start + ++count * 0x9E3779B97F4A7C15;
        bits = (bits ^ bits >> 30) * 0xBF58476D1CE4E5B9;
        bits = (bits ^ bits >> 27) * 0x94D049BB133111EB;
        bits ^= bits >> 31;
        for (char& letter : suffix) {
            letter = LETTERS[bits % LETTERS.size()];
            bits /= LETTERS.size();
        }
    } while (!is_temporary_suffix(suffix));
    return suffix;
}

/// The start of `name`, cut so that `extra` more bytes make it no longer than `name`, where it is long enough for
/// that to matter: a file beside it whose name is made from it then fits wherever the file itself does. A character
/// of several bytes is kept whole or left out.
std::string_view fitting_start(std::string_view name, std::size_t extra) {
    constexpr std::size_t SHORTEST_LIMIT = 32; // below the limit of a name on any file system that is still in use
    const std::size_t room = std::max(name.size(), SHORTEST_LIMIT);
    if (name.size() + extra <= room) return name;
    std::size_t length = room > extra ? room - extra : 0;
    while (length > 0 && (static_cast<u8>(name[length]) & 0xC0) == 0x80) --length;
    return name.substr(0, length);
}

constexpr std::size_t SUFFIX_LENGTH = 6;
constexpr std::size_t MARKS = 2 + SUFFIX_LENGTH; // a dot before the name and one before the suffix, and the suffix

/// The name of a file whose temporaries are named from `name`, as far as it goes into theirs.
std::string_view temporary_stem(std::string_view name) { return fitting_start(name, MARKS); }

/// Waits for the lock of a temporary file, which a later run that finds it left takes before it removes it. A file
/// system that keeps no locks gives none, and such a file is then never removed by another run.
void lock_temporary(int descriptor) {
    while (flock(descriptor, LOCK_EX) != 0 && errno == EINTR) {
    }
}

/// A new file in the same directory, so that renaming it cannot cross file systems. It is made with `mode` less
/// what the umask takes away, as any new file is. It is locked for as long as it is open, which tells another run
/// that its writer is still there.
int create_temporary(const std::string& path, std::string& temporary, mode_t mode) {
    constexpr int MOST_TRIES = 100;
    const std::string stem = osd_dirname(path) + '.' + std::string(temporary_stem(osd_basename(path))) + '.';
    for (int tries = 0; tries < MOST_TRIES; ++tries) {
        temporary = stem + temporary_suffix();
        const int descriptor = open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (descriptor < 0 && errno == EEXIST) continue;
        if (descriptor < 0) return descriptor;
        // Another run may have taken it for one that was left, between its making and its lock, and removed it.
        lock_temporary(descriptor);
        struct stat status;
        if (fstat(descriptor, &status) == 0 && status.st_nlink > 0) return descriptor;
        close(descriptor);
    }
    return -1;
}

/// Whether `name` is that of a temporary file of this program's own making for a file whose name ends in
/// `.extension`, or for the file `own_stem` itself.
bool is_temporary_name(std::string_view name, std::string_view extension, std::string_view own_stem) {
    if (name.size() < MARKS + 1 || name[0] != '.' || name[name.size() - SUFFIX_LENGTH - 1] != '.') return false;
    if (!is_temporary_suffix(name.substr(name.size() - SUFFIX_LENGTH))) return false;
    const std::string_view stem = name.substr(1, name.size() - MARKS);
    const bool of_the_kind = !extension.empty() && stem.size() > extension.size() + 1 && stem.ends_with(extension) &&
                             stem[stem.size() - extension.size() - 1] == '.';
    return of_the_kind || stem == own_stem;
}

/// Removes the temporary file `path` if its writer is gone: it is a regular file of this user's that no one holds the
/// lock of. The lock belongs to the writer's open file, so one that another running instance writes, even in this
/// process, is never taken. A symbolic link is never followed.
void remove_if_left(const std::string& path) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) return;
    struct stat opened, named;
    if (fstat(descriptor, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == geteuid() &&
        flock(descriptor, LOCK_EX | LOCK_NB) == 0 && lstat(path.c_str(), &named) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
        unlink(path.c_str());
    }
    close(descriptor);
}

/// Removes what killed runs left of their writing beside `path`: the temporary files of this program's making for
/// files of its kind, whose writers are gone.
void remove_left_temporaries(const std::string& path) {
    const std::string folder = osd_dirname(path), name = osd_basename(path);
    const std::size_t dot = name.rfind('.');
    const std::string_view extension = dot == 0 || dot == name.npos ? "" : std::string_view(name).substr(dot + 1);
    DIR* stream = opendir(folder.empty() ? "." : folder.c_str());
    if (!stream) return;
    std::vector<std::string> left;
    while (const dirent* entry = readdir(stream)) {
        if (is_temporary_name(entry->d_name, extension, temporary_stem(name))) left.push_back(folder + entry->d_name);
    }
    closedir(stream);
    for (const std::string& temporary : left) remove_if_left(temporary);
}

/// The file that a chain of symbolic links ends in, which need not exist yet, and its status if it does. A
/// replacement takes its place, so that the links stay links. A chain that never ends is left to fail where it is
/// opened.
std::string end_of_links(std::string path, struct stat& status, bool& exists) {
    constexpr int MOST_LINKS = 40;
    for (int step = 0; step < MOST_LINKS; ++step) {
        if (lstat(path.c_str(), &status) != 0) {
            exists = false;
            return path;
        }
        if (!S_ISLNK(status.st_mode)) {
            exists = true;
            return path;
        }
        std::string target(static_cast<std::size_t>(status.st_size) + 1, '\0');
        const ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<std::size_t>(length) >= target.size()) break;
        target.resize(length);
        path = target.starts_with('/') ? std::move(target) : osd_dirname(path).append(target);
    }
    exists = stat(path.c_str(), &status) == 0;
    return path;
}

/// Whether two paths are one name in one folder, however their folders are spelt.
bool same_entry(const std::string& path, const std::string& other) {
    if (osd_basename(path) != osd_basename(other)) return false;
    const auto folder = [](const std::string& of) {
        std::string name = osd_dirname(of);
        return name.empty() ? std::string(".") : name;
    };
    struct stat one, two;
    return stat(folder(path).c_str(), &one) == 0 && stat(folder(other).c_str(), &two) == 0 &&
           one.st_dev == two.st_dev && one.st_ino == two.st_ino;
}

/// NAME.bak beside the file, or where a file of that name is there already, which may be the user's own, the first of
/// NAME.1.bak, NAME.2.bak and so on that is free; empty when none of them is. `kept` tells of a name that is a second
/// name of the file itself, which a run that ended before it wrote the new file left: the file is kept there already.
/// A long name is cut to make room for the suffix, so that a name may come out as the file's own, where the file's
/// name is long and ends in ".bak", or as that of the file that its links end in: the new file takes that name, and
/// it is passed over.
std::string free_backup_name(const std::string& path, const struct stat& file, bool& kept) {
    constexpr int MOST_NUMBERS = 999;
    const std::string folder = osd_dirname(path), name = osd_basename(path);
    struct stat end_status;
    bool end_exists = false;
    const std::string written = end_of_links(path, end_status, end_exists);
    for (int number = 0; number <= MOST_NUMBERS; ++number) {
        const std::string suffix = (number == 0 ? std::string() : '.' + std::to_string(number)) + ".bak";
        std::string backup = folder;
        backup.append(fitting_start(name, suffix.size())).append(suffix);
        if (same_entry(backup, path) || same_entry(backup, written)) continue;
        struct stat status;
        // A symbolic link, even one that leads nowhere, is a name that is taken.
        const bool taken = lstat(backup.c_str(), &status) == 0;
        kept = taken && S_ISREG(status.st_mode) && status.st_dev == file.st_dev && status.st_ino == file.st_ino;
        if (kept || (!taken && errno == ENOENT)) return backup;
    }
    return {};
}

/// The kinds of file that this program alone writes, in folders of its own: what a killed run left of their writing is
/// removed by the next run that writes one of them there.
bool in_folders_of_its_own(FileType type) {
    switch (type) {
    case FT_NVRAM:
    case FT_HISCORE:
    case FT_CFG:
    case FT_INPUT:
    case FT_STATE:
    case FT_MEMCARD:
    case FT_SNAPSHOT: return true;
    default: return false;
    }
}

/// Makes the temporary file beside `path`, and the folders that it lies in where they are missing; -1 where it cannot
/// be made, with the host's reason in errno.
int create_temporary_making_folders(const std::string& path, std::string& temporary, mode_t mode) {
    const int descriptor = create_temporary(path, temporary, mode);
    if (descriptor >= 0 || errno != ENOENT) return descriptor;
    create_parent_directories(path);
    return create_temporary(path, temporary, mode);
}

HostFilePtr open_replacement(const std::string& link, bool remove_left = false) {
    struct stat status;
    bool exists = false;
    const std::string path = end_of_links(link, status, exists);
    if (exists && refuse_if_unsuitable(status, path, true)) return nullptr;
    if (remove_left) remove_left_temporaries(path);
    const mode_t mode = exists ? status.st_mode & 07777 : 0666;
    std::string temporary;
    const int descriptor = create_temporary_making_folders(path, temporary, mode);
    if (descriptor < 0) {
        replacement_failed(errno);
        return nullptr;
    }

    HostFilePtr file = adopt(descriptor);
    file->temporary = std::move(temporary);
    file->replaced = file->path = path;
    // The old file's permissions are kept whole, where the umask may have taken some of them away.
    if (exists) fchmod(descriptor, mode);
    return file;
}

/// A new file for the name `path`, which nothing may have, a symbolic link included, whether or not it leads anywhere:
/// no file is ever written through one. It is written under a temporary name beside it, as a replacement is, and takes
/// its own name at osd_fcommit.
HostFilePtr open_new(const std::string& path, bool remove_left) {
    struct stat status;
    const bool taken = lstat(path.c_str(), &status) == 0;
    if (taken || errno != ENOENT) {
        replacement_failed(taken ? EEXIST : errno);
        return nullptr;
    }
    if (remove_left) remove_left_temporaries(path);
    std::string temporary;
    const int descriptor = create_temporary_making_folders(path, temporary, 0666);
    if (descriptor < 0) {
        replacement_failed(errno);
        return nullptr;
    }
    HostFilePtr file = adopt(descriptor);
    file->temporary = std::move(temporary);
    file->path = path;
    file->new_name = true;
    return file;
}

/// Whether a second name failed because the file system keeps only one name of a file, as some network, user-space
/// and FAT file systems do, not because of the name.
bool keeps_one_name(int error) { return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK; }

/// Writes all of `bytes` to `descriptor`; false, with the host's reason in errno, where a write fails.
bool write_all(int descriptor, std::span<const u8> bytes) {
    while (!bytes.empty()) {
        const ssize_t count = write(descriptor, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            if (count == 0) errno = EIO;
            return false;
        }
        bytes = bytes.subspan(count);
    }
    return true;
}

/// Copies the whole file `source` into `target` and stores it there; false, with the host's reason in errno.
bool copy_into(int source, int target) {
    std::vector<u8> piece(64_KiB);
    for (off_t offset = 0;;) {
        const ssize_t count = pread(source, piece.data(), piece.size(), offset);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return false;
        if (count == 0) return fdatasync(target) == 0;
        if (!write_all(target, std::span(piece).first(count))) return false;
        offset += count;
    }
}

/// Where the file system can neither rename so that nothing is replaced nor give a file a second name, the free name
/// is made anew, as a file that nothing may have, a symbolic link included, and the whole temporary file is copied into
/// it and stored before the temporary one is taken away. Only here can a run killed during the copy leave part of a
/// file under the name; the temporary file that it leaves beside it is whole. Where the copy fails, the name is freed
/// again.
bool copy_to_free_name(const std::string& temporary, const std::string& path) {
    const int source = open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (source < 0) return false;
    const int target = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    bool copied = target >= 0 && copy_into(source, target);
    int error = errno;
    if (target >= 0 && close(target) != 0 && copied) {
        copied = false;
        error = errno;
    }
    close(source);
    if (copied) return true;
    if (target >= 0) unlink(path.c_str());
    errno = error;
    return false;
}

/// Gives the whole temporary file `temporary` the name `path` where nothing has it, a symbolic link included, in one
/// step that no other run can come between: a rename that replaces nothing, or where the file system cannot rename so,
/// a second name, after which the temporary one is taken away, or where it keeps no second names either, a copy.
/// False, with the host's reason in errno (EEXIST where the name was taken meanwhile), where it keeps only its
/// temporary name.
bool give_free_name(const std::string& temporary, const std::string& path) {
    if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (link(temporary.c_str(), path.c_str()) != 0 && (!keeps_one_name(errno) || !copy_to_free_name(temporary, path)))
        return false;
    unlink(temporary.c_str());
    return true;
}

/// Gives the file the name `backup` too, where the file system keeps several names of a file: it is kept whole without
/// a byte of it being read or stored again, and the file that is later written in its place takes the other name
/// alone. The name is given to the file that the links of its path end in, and is taken back unless that is still the
/// open file. 0, or the host's reason why not: EEXIST where the name was taken meanwhile.
int link_backup(const std::string& path, const std::string& backup, const struct stat& file) {
    if (linkat(AT_FDCWD, path.c_str(), AT_FDCWD, backup.c_str(), AT_SYMLINK_FOLLOW) != 0) return errno;
    struct stat linked;
    if (lstat(backup.c_str(), &linked) == 0 && linked.st_dev == file.st_dev && linked.st_ino == file.st_ino) return 0;
    unlink(backup.c_str());
    return ESTALE;
}

/// A copy of the file under the name `backup`, where it cannot have a second name. Only a file of a length that the
/// program itself might have written is copied: a longer one would take as long again to read, and as much room.
bool copy_backup(const HostFile& file, const std::string& backup) {
    constexpr u64 LONGEST_COPY = 64_MiB;
    if (file.length > LONGEST_COPY) return false;
    HostFilePtr copy = open_replacement(backup);
    if (!copy) return false;
    std::vector<u8> piece(64_KiB);
    for (u64 offset = 0; offset < file.length;) {
        const ssize_t count = pread(file.descriptor, piece.data(), std::min<u64>(piece.size(), file.length - offset),
                                    static_cast<off_t>(offset));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0 || osd_fwrite(*copy, std::span(piece).first(count)) != static_cast<std::size_t>(count))
            return false;
        offset += count;
    }
    return osd_fcommit(std::move(copy));
}

/// Repeats pread or pwrite at the file's position until all is done or nothing more moves.
template <auto call, typename Byte> std::size_t transfer(const HostFile& file, std::span<Byte> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto offset = static_cast<off_t>(file.position + done);
        const ssize_t count = call(file.descriptor, bytes.data() + done, bytes.size() - done, offset);
        if (count > 0) {
            done += count;
        } else if (count == 0 || errno != EINTR) {
            break;
        }
    }
    return done;
}

/// How many bytes at the end of `data` are zeros, counted in whole pieces of a page from its start.
std::size_t zero_tail(std::span<const u8> data) {
    static constexpr std::array<u8, ZERO_PIECE> zeros{};
    std::size_t kept = data.size(), piece = data.size() % ZERO_PIECE;
    for (; kept > 0; kept -= piece, piece = ZERO_PIECE) {
        if (piece == 0) piece = ZERO_PIECE;
        if (std::memcmp(data.data() + kept - piece, zeros.data(), piece) != 0) break;
    }
    return data.size() - kept;
}

std::size_t read_from_cache(HostFile& file, std::span<u8> buffer) {
    const u64 offset = file.position - file.cache_start;
    if (offset >= file.cache_count) {
        return 0;
    }
    const std::size_t count = std::min<u64>(buffer.size(), file.cache_count - offset);
    std::copy_n(file.cache.begin() + offset, count, buffer.begin());
    file.position += count;
    return count;
}

} // namespace

int osd_get_path_count(FileType type) { return 1 + static_cast<int>(std::ranges::count(search_paths[type], ':')); }

std::string osd_compose_path(FileType type, int path_index, std::string_view name) {
    std::string path = osd_is_absolute_path(name) ? std::string() : path_entry(type, path_index);
    if (!path.empty() && !osd_is_path_separator(path.back())) {
        path += '/';
    }
    path += name;
    // Found by the string, which has the C library look: a long name would otherwise be compared a byte at a time.
    for (std::size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 1)) path[at] = '/';
    return path;
}

/// A path is meant to be missing, a directory or a file, and nothing else. Here what osd_fopen would refuse, and links
/// that lead round in a loop, are told apart, so that the user hears why the name cannot be opened.
PathInfo osd_get_path_info(FileType type, int path_index, std::string_view name) {
    struct stat status;
    if (stat(osd_compose_path(type, path_index, name).c_str(), &status) != 0) {
        return errno == ELOOP ? PathInfo::LOOP : errno == ENAMETOOLONG ? PathInfo::TOO_LONG : PathInfo::MISSING;
    }
    if (S_ISDIR(status.st_mode)) return PathInfo::DIRECTORY;
    return S_ISREG(status.st_mode) || S_ISBLK(status.st_mode) ? PathInfo::FILE : PathInfo::OTHER;
}

bool osd_name_taken(FileType type, int path_index, std::string_view name) {
    struct stat status;
    return lstat(osd_compose_path(type, path_index, name).c_str(), &status) == 0;
}

bool osd_create_directory(FileType type, int path_index, std::string_view name) {
    const std::string path = osd_compose_path(type, path_index, name);
    if (make_folders(path)) return true;
    create_parent_directories(path);
    return check_and_create_dir(path);
}

HostFilePtr osd_fopen(FileType type, int path_index, std::string_view name, std::string_view mode) {
    const std::string path = osd_compose_path(type, path_index, name);
    last_replacement_failure.clear();
    last_read_failure.clear();
    if (mode == "wb") return open_replacement(path, in_folders_of_its_own(type));
    if (mode == "wbx") return open_new(path, in_folders_of_its_own(type));

    // Without O_NONBLOCK, opening a named pipe waits for its other end.
    const int flags = open_flags(mode) | O_NONBLOCK;
    int descriptor = open(path.c_str(), flags, 0666);
    if (descriptor < 0 && errno == ENOENT && (flags & O_CREAT)) {
        create_parent_directories(path);
        descriptor = open(path.c_str(), flags, 0666);
    }
    if (descriptor < 0) {
        struct stat status;
        // A folder cannot be opened for writing, and a pipe without a reader not at all.
        if ((errno == EISDIR || errno == ENXIO) && stat(path.c_str(), &status) == 0)
            refuse_if_unsuitable(status, path, false);
        else if (mode == "rb")
            last_read_failure = read_reason(errno, path);
        return nullptr;
    }

    HostFilePtr file = adopt(descriptor);
    file->path = path;
    struct stat status;
    if (fstat(descriptor, &status) != 0 || refuse_if_unsuitable(status, path, false)) {
        return nullptr;
    }
    // A regular file reads and writes alike without waiting, and its status gives its length; a block device is
    // made to wait again, and measured by seeking, which its status does not do.
    if (S_ISREG(status.st_mode)) {
        file->length = std::max<off_t>(status.st_size, 0);
    } else {
        fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
        file->length = std::max<off_t>(lseek(descriptor, 0, SEEK_END), 0);
    }
    return file;
}

void osd_fclose(HostFile* file) {
    const std::unique_ptr<HostFile> owned(file);
    // A temporary file goes while its lock is held, so that no other run takes it for one that was left.
    if (!owned->temporary.empty()) unlink(owned->temporary.c_str());
    if (owned->descriptor >= 0) close(owned->descriptor);
}

bool osd_fcommit(HostFilePtr file) {
    if (!file) return false;
    new_name_taken = false;
    if (file->temporary.empty()) return !file->failed;
    // A new file, like a replacement, is kept only once all of it is known to be stored.
    if (file->failed) return replacement_failed(file->write_error);
    if (fdatasync(file->descriptor) != 0) return replacement_failed(errno);
    // The temporary file's lock outlasts the close, which may still report an error, on a second descriptor: the file
    // is to be whole in its place before another run may take it for one that was left.
    const int lock_holder = fcntl(file->descriptor, F_DUPFD_CLOEXEC, 0);
    if (close(std::exchange(file->descriptor, lock_holder)) != 0) return replacement_failed(errno);
    const bool named = file->new_name ? give_free_name(file->temporary, file->path)
                                      : rename(file->temporary.c_str(), file->replaced.c_str()) == 0;
    if (!named) {
        new_name_taken = file->new_name && errno == EEXIST;
        return replacement_failed(errno);
    }
    file->temporary.clear();
    return true;
}

std::optional<std::string> osd_fbackup(const HostFile& file) {
    struct stat status;
    if (file.path.empty() || fstat(file.descriptor, &status) != 0) return std::nullopt;
    // A name that another program takes between the look and the link is passed over as well.
    constexpr int MOST_TRIES = 10;
    for (int tries = 0; tries < MOST_TRIES; ++tries) {
        bool kept = false;
        const std::string backup = free_backup_name(file.path, status, kept);
        if (backup.empty()) return std::nullopt;
        const int error = kept ? 0 : link_backup(file.path, backup, status);
        if (error == 0) return backup;
        if (error != EEXIST) return copy_backup(file, backup) ? std::optional(backup) : std::nullopt;
    }
    return std::nullopt;
}

std::string osd_fread_only_reason(const HostFile& file) {
    if (file.path.empty() || access(file.path.c_str(), W_OK) == 0) return {};
    return host_reason(errno);
}

std::string osd_fwrite_failure(const HostFile& file) { return file.failed ? host_reason(file.write_error) : ""; }

std::string osd_replacement_failure() { return last_replacement_failure; }

bool osd_new_name_taken() { return new_name_taken; }

std::string osd_read_failure() { return last_read_failure; }

std::string osd_write_error_reason(int error) { return host_reason(error); }

bool osd_fdiscard(HostFilePtr file) {
    if (!file) return true;
    const bool removed_as_it_closes = !file->temporary.empty();
    const std::string path = file->path;
    file.reset();
    return removed_as_it_closes || path.empty() || unlink(path.c_str()) == 0;
}

bool osd_fseek(HostFile& file, s64 offset, SeekFrom origin) {
    u64 position = static_cast<u64>(offset);
    if (origin != SeekFrom::START) {
        position += origin == SeekFrom::CURRENT ? file.position : file.length;
    }
    if (position > LAST_POSITION) {
        return false;
    }
    file.position = position;
    return true;
}

u64 osd_ftell(const HostFile& file) { return file.position; }

u64 osd_fsize(const HostFile& file) { return file.length; }

bool osd_feof(const HostFile& file) { return file.position >= file.length; }

std::size_t osd_fread(HostFile& file, std::span<u8> buffer) {
    const std::size_t cached = read_from_cache(file, buffer);
    // Nothing is asked of the system beyond the end, where it would only answer that there is nothing more.
    const std::span<u8> rest = buffer.subspan(cached).first(
        std::min<u64>(buffer.size() - cached, file.length - std::min(file.position, file.length)));
    if (rest.empty()) {
        return cached;
    }
    if (rest.size() >= DIRECT_READ_SIZE) {
        const std::size_t count = transfer<pread>(file, rest);
        file.position += count;
        return cached + count;
    }
    file.cache_start = file.position;
    file.cache_count = transfer<pread>(
        file, std::span<u8>(file.cache).first(std::min<u64>(file.cache.size(), file.length - file.position)));
    return cached + read_from_cache(file, rest);
}

std::size_t osd_fwrite(HostFile& file, std::span<const u8> data) {
    file.cache_count = 0;
    // The zeros that end what a new file is given lengthen it without being stored: it holds them as a hole, which
    // reads back as zeros, so that a battery file of a large save RAM that a game has hardly used takes little room.
    const std::size_t zeros = !file.temporary.empty() && file.position >= file.length ? zero_tail(data) : 0;
    std::size_t count = transfer<pwrite>(file, data.first(data.size() - zeros));
    if (zeros && count == data.size() - zeros) {
        if (ftruncate(file.descriptor, static_cast<off_t>(file.position + data.size())) == 0) {
            count = data.size();
        } else {
            file.position += count;
            const std::size_t rest = transfer<pwrite>(file, data.subspan(count));
            file.position -= count;
            count += rest;
        }
    }
    if (count < data.size()) {
        if (!file.failed) file.write_error = errno;
        file.failed = true;
    }
    file.position += count;
    if (count > 0) {
        file.length = std::max(file.length, file.position);
    }
    return count;
}
