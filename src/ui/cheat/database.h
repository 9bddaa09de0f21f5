// The cheat databases: text files with a line for each action, for any number of systems and programs.
#pragma once

#include "ui/cheat/records.h"

#include <string_view>

struct FileHandle;

namespace cheat {

/// Notes the CRCs of the mounted images. Only lines with one of those, or with 0, are taken.
void InitDorvCheats();

/// Replaces the list of cheats by what the files of the `cheat_file` option hold.
void ReadCheatDatabases();
void LoadCheatFile(FileHandle& file);

bool database_found();

/// Appends to the first database. A failure is shown to the user.
bool AppendCheatToDatabase(CheatRecord& cheat);
/// Appends every changed cheat to the first database at once, as they are saved when the cheats stop, and marks them
/// saved. A failure is shown to the user, and leaves them all changed.
bool AppendChangedCheatsToDatabase();

} // namespace cheat
