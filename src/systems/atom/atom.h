// The Atom's board, shared by its machine and its records.
#pragma once

#include "base/types.h"
#include "media/image.h"

#include <span>

namespace atom {

/// The input ports: 0 holds the vertical blank, 1-10 the keyboard rows, 11 Ctrl and Shift, 12 Rept.
constexpr int BLANK_PORT = 0, MODIFIER_PORT = 11, REPEAT_PORT = 12;

u8 atom_via_r(Offset offset);
void atom_via_w(Offset offset, u8 data);
u8 atom_disc_r(Offset offset);
void atom_disc_w(Offset offset, u8 data);
u8 atom_eprom_box_r(Offset offset);
void atom_eprom_box_w(Offset offset, u8 data);

void machine_init_atom();
void machine_init_atomeb();
bool video_start_atom();

bool quickload_load_atom(ImageSlot& image, std::span<const u8> file);
/// The most of an "atm" file that is read: its header of 22 bytes and the most that its 16-bit length counts. Bytes
/// after those are never read, so that a longer file is read only this far.
inline constexpr u32 ATOM_LONGEST_PROGRAM = 22 + 0xFFFF;
bool device_load_atom_floppy(ImageSlot& drive, FileHandle& file);

} // namespace atom
