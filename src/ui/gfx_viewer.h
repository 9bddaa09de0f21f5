// The viewer for a machine's palette, colour table, graphics sets and tilemaps.
#pragma once

class Bitmap;

/// Takes over the screen until the user leaves.
void run_graphics_viewer(Bitmap& bitmap);
