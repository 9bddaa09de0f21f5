// What the host provides for files: search paths, open files, directories and path names.
#pragma once

#include "base/types.h"

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// The kinds of file. Each has its own search path and default extension.
enum FileType {
    FT_NONE, ///< a plain host name, relative to the working directory
    FT_ROM,
    FT_SOFTWARE,
    FT_DIFF,
    FT_SAMPLE,
    FT_ARTWORK,
    FT_NVRAM,
    FT_HISCORE,
    FT_HISCORE_DB,
    FT_CFG,
    FT_INPUT,
    FT_STATE,
    FT_MEMCARD,
    FT_SNAPSHOT,
    FT_SYSINFO,
    FT_CHEAT,
    FT_LANGUAGE,
    FT_CTRLR,
    FT_INI,
    FT_CRC,
    FT_COUNT
};

// Search paths

/// The search path of each file type: directories separated by ':', in which "$NAME" stands for an environment
/// variable. The path options point straight at these, and tests assign to them. An empty one is the working directory.
extern std::array<std::string, FT_COUNT> search_paths;

int osd_get_path_count(FileType type);

/// The host's name for `name` in one entry of a search path. An absolute name ignores the entry.
std::string osd_compose_path(FileType type, int path_index, std::string_view name);

enum class PathInfo {
    MISSING,
    FILE, ///< a regular file, or a block device
    DIRECTORY,
    OTHER,    ///< a pipe, a character device or a socket, which osd_fopen refuses
    LOOP,     ///< symbolic links that lead back to themselves, so that nothing can be opened through them
    TOO_LONG, ///< a name longer than the host's file system allows, which nothing can be opened by
};
PathInfo osd_get_path_info(FileType type, int path_index, std::string_view name);

/// True when anything has the name, as a new file ("wbx") could not be made there: a symbolic link too, even one that
/// leads nowhere, which osd_get_path_info gives as missing.
bool osd_name_taken(FileType type, int path_index, std::string_view name);

bool osd_create_directory(FileType type, int path_index, std::string_view name);

// Open files

struct HostFile;
void osd_fclose(HostFile* file);

struct HostFileCloser {
    void operator()(HostFile* file) const { osd_fclose(file); }
};
using HostFilePtr = std::unique_ptr<HostFile, HostFileCloser>;

enum class SeekFrom { START, CURRENT, END };

/// Opens with a stdio mode: "rb", "wb", "wbx", "r+b" or "w+b". The "w" modes create the directories that are missing.
/// Only a regular file or a block device is opened; anything else is refused with a message that says what it is.
/// "wb" writes a replacement: a new file beside the old one, which takes the old one's place only at osd_fcommit.
/// Closed without that, it is removed and the old file stays as it was. "wbx" makes a new file, and fails where
/// anything has the name already, a symbolic link included, whether or not it leads anywhere; it too is written beside
/// the name, and takes it only at osd_fcommit, where nothing has it by then. Closed without that, or where a write
/// failed, the new file is removed, and the name stays free.
HostFilePtr osd_fopen(FileType type, int path_index, std::string_view name, std::string_view mode);

/// Flushes and closes the file. A replacement takes the place of the old file, but only when every write and the
/// flush succeeded; otherwise it is removed. False when anything written is not in the file.
bool osd_fcommit(HostFilePtr file);

/// Whether the last osd_fcommit that failed did because something took the name of its new file ("wbx") after
/// osd_fopen found it free, as another run may: the file's writer may try another name.
bool osd_new_name_taken();

/// Keeps the file as it is now beside it, named as it is with ".bak" added: what a damaged file held then outlives the
/// file's next writing, which puts a new file in its place. The file is given that second name, which reads none of
/// it; only where the file system cannot do that is it copied, if it is no longer than 64 MiB. A file of that name is
/// never replaced, as it may be the user's own: the copy then takes the first free name of NAME.1.bak, NAME.2.bak and
/// so on. The copy's name, or nothing when it could not be made.
std::optional<std::string> osd_fbackup(const HostFile& file);

/// Why the file could not be written, for one opened only for reading; empty where nothing stands in the way.
std::string osd_fread_only_reason(const HostFile& file);

/// Why the first write that fell short did, as the host said then; empty while every write has been whole.
std::string osd_fwrite_failure(const HostFile& file);

/// Why the last replacement ("wb") or new file ("wbx") that failed could not be opened, written or take the old file's
/// place (osd_fopen, osd_fcommit), as the host said: "its file system is full", "its name is longer than the file
/// system allows". Each osd_fopen begins anew with none.
std::string osd_replacement_failure();

/// Why the last osd_fopen for reading ("rb") that failed could not open a file that is there, as the host said: "there
/// is no permission to read it", "its path is a loop of symbolic links". Empty where the name was not there, or was
/// refused as no file, which osd_fopen says itself. Each osd_fopen begins anew with none.
std::string osd_read_failure();

/// The host's reason for an error number that kept a file or a stream from being written, in words that say what the
/// user can do about it: "its file system is full".
std::string osd_write_error_reason(int error);

/// Closes a file that was created by this program and removes it, where it is not a replacement, which closing
/// removes anyway: a new file that could not be written leaves nothing behind. False when it could not be removed.
bool osd_fdiscard(HostFilePtr file);

/// Any position from 0 up is accepted, also beyond the end; a negative one is refused and changes nothing.
bool osd_fseek(HostFile& file, s64 offset, SeekFrom origin = SeekFrom::START);
u64 osd_ftell(const HostFile& file);
u64 osd_fsize(const HostFile& file);
bool osd_feof(const HostFile& file);
std::size_t osd_fread(HostFile& file, std::span<u8> buffer);

/// Writes are not buffered, so a short count is the only sign of failure that a caller has to look for.
std::size_t osd_fwrite(HostFile& file, std::span<const u8> data);

// Directories

struct DirectoryEntry {
    std::string name;
    bool is_directory = false;
};

struct HostDirectory {
    std::vector<DirectoryEntry> entries;
    std::size_t next = 0;
};

/// Lists, in the host's order, all subdirectories ("." and ".." too) and the files that match a pattern of '*' and '?'.
std::optional<HostDirectory> osd_dir_open(std::string_view path, std::string_view filter);
std::optional<DirectoryEntry> osd_dir_get_entry(HostDirectory& directory);

bool osd_change_directory(std::string_view path);

/// The working directory, followed by a separator.
std::string osd_get_cwd();

/// Drives, for hosts that have them.
int osd_num_devices();
void osd_change_device(std::string_view name);
std::string osd_get_device_name(int index);

/// Creates the directory if it is missing; says on standard error why it could not.
bool check_and_create_dir(std::string_view path);
std::optional<std::string> get_home_dir();
/// Keeps $HOME, which the search paths name, when it is set and names a folder, which is made where it alone is
/// missing; otherwise sets it from get_home_dir. False, with a message, when there is no home directory to be had.
bool settle_home_directory();

// Path names

/// The path up to and including its last separator; empty if it has none.
std::string osd_dirname(std::string_view path);
std::string osd_basename(std::string_view path);
const char* osd_path_separator();
bool osd_is_path_separator(char character);

/// True for names that no search path applies to: those that start with a separator, "./" or "../", and "." and "..".
bool osd_is_absolute_path(std::string_view path);

// Hooks for loading

/// Announces the next ROM, or with an empty name the end of loading. False asks to pass the ROM over.
bool osd_display_loading_rom_message(std::string_view name);

struct ImageSlot;

/// The host's own file selector; nothing when it has none.
std::optional<std::string> osd_select_file(ImageSlot* image);
void osd_image_load_status_changed(ImageSlot* image, bool is_final_unload);
void osd_begin_final_unloading();
