// Screen snapshots.
#pragma once

class Bitmap;
struct FileHandle;

/// The number that the next numbered snapshot tries first.
inline int snapno = 0;

/// Saves the screen as the user sees it, under the first free name in the snapshot folder.
bool save_screen_snapshot(const Bitmap& bitmap);

bool save_screen_snapshot_as(FileHandle& file, const Bitmap& bitmap);
