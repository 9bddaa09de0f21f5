// The Kaypro's parts that its files share: the host's CP/M BIOS and the terminal at the console port.
#pragma once

#include "core/handlers.h"
#include "media/image.h"
#include "video/bitmap.h"

#include <span>
#include <string_view>

namespace kaypro {

// The CP/M 2.2 BIOS, done by the host behind a table of traps that output their function number to port 0x70.
constexpr int CPM_DRIVES = 4;
/// Sets up drives 0 to `ids.size() - 1` by their format ids (an empty id leaves a drive without a disk) and writes
/// the BIOS into memory. False for an unknown id or vectors that do not fit.
bool cpm_init(std::span<const std::string_view> ids);
/// Forgets the last run's drive, DMA address and boot address.
void cpm_start_run();
void cpm_exit();
u8 cpm_bios_command_r(Offset offset);
void cpm_bios_command_w(Offset offset, u8 data);
/// A drive's disk is the file of its image slot, for as long as that is mounted.
bool device_load_cpm_floppy(ImageSlot& image, FileHandle& file);

// The console: a queue of keys and a terminal.
u8 kaypro_const_r(Offset offset);
void kaypro_const_w(Offset offset, u8 data);
u8 kaypro_conin_r(Offset offset);
void kaypro_conin_w(Offset offset, u8 data);
u8 kaypro_conout_r(Offset offset);
void kaypro_conout_w(Offset offset, u8 data);
void kaypro_bell();

// The terminal's screen: 80 x 25 cells of 8 x 16 dots.
bool video_start_kaypro();
void video_update_kaypro(Bitmap& bitmap, const Rect& clip);

} // namespace kaypro
