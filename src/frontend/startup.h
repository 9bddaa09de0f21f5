// The program, from its arguments to its exit code.
#pragma once

#include "core/driver.h"

#include <span>
#include <string>

struct passwd;

namespace frontend {

/// The exit code of a run that ended in order but could not write everything it saves; the old files are kept. A run
/// would end with 0 whenever it ended in order; a save that was lost is told this way too, so that a script learns
/// of it as well as the one who reads the messages.
inline constexpr int EXIT_UNSAVED = 3;

/// Reads the options, then answers a command or runs one of `systems`. `arguments` do not include the program's name.
int hoxel_main(std::span<const std::string> arguments, DriverList systems = drivers);

/// The version line, which is also the title of the window.
std::string title();

/// How the home directory is looked up in the password database: this user's entry, or none. A test may put a
/// database of its own in its place.
extern const passwd* (*password_entry)();

/// How check_and_create_dir, and the start for a HOME that alone is missing, make a folder: mkdir with rwxrwxr-x, less
/// the umask. A test may make the folder first, as another run started at the same moment would.
extern int (*make_directory)(const char* path);

} // namespace frontend
