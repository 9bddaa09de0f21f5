// Screen snapshots.
#pragma once

#include <string>

class Bitmap;
struct FileHandle;

/// The number that the next numbered snapshot tries first.
inline int snapno = 0;

/// Saves the screen as the user sees it, under the first free name in the snapshot folder.
bool save_screen_snapshot(const Bitmap& bitmap);

/// Called with each name that save_screen_snapshot found free, once the picture is written beside it and just before it
/// is given the name. A test may make a file of that name first, as another run would that keeps its pictures in the
/// same folder.
extern void (*snapshot_name_chosen)(const std::string& name);

bool save_screen_snapshot_as(FileHandle& file, const Bitmap& bitmap);
