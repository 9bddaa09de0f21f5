// What the program calls itself.
#pragma once

inline constexpr char program_name[] = "hoxel";
extern const char build_version[];
