// The TI-85 and TI-86 link: the host files of variables, backups and screens, the packets that carry them as bits,
// and the host at the other end of port 7.
#pragma once

#include "base/types.h"

#include <span>
#include <string_view>
#include <vector>

struct DeviceConfigBlock;

namespace ti85 {

/// Where an entry of a link file lies.
struct TiFileEntry {
    u16 head_size = 0; ///< the name's length and four
    u16 data_size = 0;
    u8 type = 0;
    u8 name_size = 0;
    u32 offset = 0; ///< of the entry; of a backup part, of its data
};

/// The packets of one variable as bit streams: a byte for each bit, the lowest bit of each byte first.
struct TiLinkVariable {
    std::vector<u8> header, ok, data;
};

/// A whole file made ready to send.
struct TiLinkTransfer {
    std::vector<TiLinkVariable> variables;
    std::vector<u8> end;
    bool backup = false;
};

constexpr std::size_t LINK_FILE_HEADER = 55;
constexpr u8 BACKUP_MARK = 0x1D;

u16 ti85_calculate_checksum(std::span<const u8> data);

/// The entries of a variable file, or nothing when one of them reaches past the file.
std::vector<TiFileEntry> ti85_variables_read(std::span<const u8> file);
/// The three parts of a backup, or nothing when they reach past the file.
std::vector<TiFileEntry> ti85_backup_entries_read(std::span<const u8> file);

std::vector<u8> ti85_convert_data_to_stream(std::span<const u8> data);
void ti85_convert_stream_to_data(std::span<const u8> bits, std::span<u8> data);

/// False, with the reason, for a file of the other model, a cut one or one without entries. The system's name picks
/// the model.
bool ti85_convert_file_data_to_serial_stream(std::span<const u8> file, TiLinkTransfer& transfer,
                                             std::string_view system, const char*& why);

/// The 55 bytes that every file written by the host begins with; the data length is filled in later.
std::vector<u8> link_file_header();
/// Sets the data length and the checksum of a file built from `link_file_header` and its data, checksum included.
void seal_link_file(std::span<u8> file, std::size_t checksum_from);

/// A group of variables with none in it yet.
std::vector<u8> new_group_file();
/// Puts an entry at the group's end. False, and the group unchanged, when its length would no longer fit its field.
bool group_file_append(std::vector<u8>& group, std::span<const u8> entry);
/// A picture of the first 1008 of the screen's 1024 bytes.
std::vector<u8> screen_file(std::span<const u8> screen);

/// The serial device of the link port, for files of `extensions`.
void add_link_device(DeviceConfigBlock& config, const char* extensions);

void ti85_link_reset();
void ti85_link_release();
u8 ti85_link_read();
void ti85_link_write(u8 data);

} // namespace ti85
