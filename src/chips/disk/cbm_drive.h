// The Commodore floppy drives as their computers see them, without a processor of their own: two drive slots on
// the serial bus, the IEEE-488 bus or the C1551's parallel port, each with a D64 image. A drive answers whole
// commands (open, close, the "$" directory, files by name with wildcards and "U1:" block reads) and plays its side
// of the bus handshake a step at a time, whenever the computer touches a line. Nothing is written to the images.
#pragma once

#include "media/image.h"

#include <span>
#include <string>

enum CbmDriveInterface : u8 { CBM_NO_DRIVE, CBM_C1551, CBM_SERIAL, CBM_IEEE };

/// Once a run, at the machine's start, before the drives are configured: the buses idle, no drive attached, and the
/// images loaded already in their slots.
void cbm_drive_open();
/// Attaches slot 0 or 1 to a bus under a device number; the same interface again changes nothing.
void cbm_drive_config(int slot, CbmDriveInterface interface, int device);
/// "Image File NAME open", "... loading N" or "... saving N" while the slot has an image and is busy.
std::string cbm_drive_status(int slot);

/// The longest D64 there is: 42 tracks, 802 sectors, with a byte of errors for each.
constexpr u64 CBM_D64_LONGEST_FILE = 802 * 257;

/// The floppy device of the machines that have these drives. A longer file than any D64 is refused before it is read.
DeviceDescriptor cbm_drive_floppy_specify();
/// Turns down, with a message, a file that is no D64 at all: an empty one, or one longer than the longest D64. A short
/// one is taken, and reads as nothing past its end.
bool cbm_drive_refuses(ImageSlot& image, std::span<const u8> file);

// The serial bus: every line is wired-AND, 1 released.
void cbm_serial_reset_write(bool level);
void cbm_serial_data_write(bool level);
void cbm_serial_clock_write(bool level);
void cbm_serial_atn_write(bool level);
bool cbm_serial_data_read();
bool cbm_serial_clock_read();
bool cbm_serial_atn_read();

// The IEEE-488 bus, side 0 the computer and side 1 the drive in slot 0. The data lines carry the inverted byte.
void cbm_ieee_open();
enum CbmIeeeLine : u8 { IEEE_DAV, IEEE_NRFD, IEEE_NDAC, IEEE_ATN, IEEE_EOI, IEEE_SRQ };
void cbm_ieee_line_w(int side, CbmIeeeLine line, bool level);
bool cbm_ieee_line_r(CbmIeeeLine line);
void cbm_ieee_data_w(int side, u8 data);
u8 cbm_ieee_data_r();

// The C1551's parallel port, for slot 0 or 1.
void c1551_write_data(int slot, u8 data);
u8 c1551_read_data(int slot);
/// Bit 6 is the computer's handshake.
void c1551_write_handshake(int slot, u8 data);
/// 0x80 while the drive's handshake is up.
u8 c1551_read_handshake(int slot);
/// 3 after the last byte or while the channel has nothing; else 0.
u8 c1551_read_status(int slot);
