// Reading and writing an open typed file, whether it is on the host or in memory.
//
// Where this layer is meant to work otherwise, and why it does not:
// - A line is meant to come back with a carriage return in place of whatever ended it, in a caller's buffer of n
//   bytes that is left without its terminator when full. Here it comes back as a string without its end, and a
//   longer one in pieces of the caller's limit: the callers want the text, and no buffer can be overrun.
// - Formatted writes are meant to be cut at 512 bytes; here they are written whole, as the text is a string.
// - A checksum-only handle (no bytes, only a length and a CRC) is meant to be a kind of its own; kalp_fchecksum gives
//   its result as a value instead, so that no handle exists that reads nothing. A growing buffer in memory is a kind
//   that the layer adds, for handlers that are asked what they would write.
// - Stepping back over a byte of a host file is meant to do nothing once the host file is at its end, which would
//   lose the last byte of a file after a carriage return; here a host file is stepped back unless its last read ran
//   short, as a file in memory is.
// - A seek to a negative position is meant to succeed; here it is refused and changes nothing, as no read or write
//   could follow it.
#include "files/file.h"

#include "base/log.h"
#include "base/spans.h"
#include "base/text.h"
#include "files/zip.h"

#include <algorithm>
#include <cstdio>

namespace {

void swap_pairs(std::span<u8> bytes) {
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        std::swap(bytes[i], bytes[i + 1]);
    }
}

int failed_writes = 0;
std::string save_failure;

/// The least that a read inflates of an archive's member beyond what it holds, so that a reader that takes a byte at a
/// time does not call the inflater for each.
constexpr u64 INFLATE_STEP = 64_KiB;

/// A stream that is found damaged gives nothing more, and what it gave is let go, as that may be what the damage made;
/// one that is cut short keeps what it gave, which is the member's start. `size` is the member's length.
void end_member(FileHandle& file, MemberProgress progress, u64 size) {
    if (progress == MemberProgress::DAMAGED) file.data = {};
    file.unread = size - file.data.size();
    if (progress == MemberProgress::MORE) return;
    file.cut_short = progress == MemberProgress::CUT_SHORT;
    file.damaged = progress == MemberProgress::DAMAGED;
    file.member.reset();
}

/// Inflates an archive's member until it holds its first `length` bytes, or as many as it has.
void inflate_to(FileHandle& file, u64 length) {
    if (!file.member || length <= file.data.size()) return;
    const u64 size = file.data.size() + file.unread;
    MemberProgress progress = MemberProgress::DAMAGED;
    try {
        progress = inflate_further(*file.member, file.data, length);
    } catch (const std::bad_alloc&) {
        logerror("an archive's member of %llu bytes could not be held to %llu of them\n",
                 static_cast<unsigned long long>(size), static_cast<unsigned long long>(length));
    }
    end_member(file, progress, size);
}

/// Writes to a held file, and copies what reached it; a file that grows beyond what may be held is read from the
/// file again from then on.
std::size_t write_held(FileHandle& file, std::span<const u8> data) {
    const u64 offset = osd_ftell(*file.file);
    const std::size_t count = osd_fwrite(*file.file, data);
    if (count == 0) return 0;
    if (offset + count > file.hold_limit) {
        file.hold_limit = 0;
        file.data = {};
    } else {
        file.data.resize(std::max<u64>(file.data.size(), offset + count));
        std::copy_n(data.begin(), count, file.data.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    return count;
}

/// Closes a file opened for writing, keeping it where every byte was written. `taken` tells of a new file whose name
/// something took after it was opened, which is not counted as a failure where `may_take_another_name`.
bool commit(FilePtr file, bool may_take_another_name, bool& taken) {
    // A write that fell short tells why itself; a file that could not be opened or take its place, the host's last.
    std::string reason = file ? kalp_fwrite_failure(*file) : std::string();
    const bool on_host = file && file->kind == FILE_HOST;
    const bool written = file && (!on_host || osd_fcommit(std::move(file->file)));
    taken = !written && on_host && reason.empty() && osd_new_name_taken();
    if (written || (taken && may_take_another_name)) return written;
    ++failed_writes;
    save_failure = !reason.empty() || (file && !on_host) ? std::move(reason) : osd_replacement_failure();
    return false;
}

/// How much a file in memory holds for a read that ends at `end`: an archive's member is inflated as far as that, and
/// a step further.
u64 held_after_read(FileHandle& file, u64 end) {
    if (end > file.data.size()) inflate_to(file, std::max(end, file.data.size() + INFLATE_STEP));
    return file.data.size();
}

} // namespace

bool kalp_fcommit(FilePtr file) {
    bool taken = false;
    return commit(std::move(file), false, taken);
}

bool kalp_fcommit_new(FilePtr file, bool& taken) { return commit(std::move(file), true, taken); }

bool kalp_fsave(std::string_view system, std::string_view file, FileType type, std::span<const u8> contents) {
    FilePtr handle = kalp_fopen(system, file, type, FileMode::WRITE);
    if (handle) kalp_fwrite(*handle, contents);
    return kalp_fcommit(std::move(handle));
}

std::string kalp_save_failure() { return save_failure; }

std::optional<std::string> kalp_fbackup(const FileHandle& file) {
    std::optional<std::string> copy;
    if (file.kind == FILE_HOST) copy = osd_fbackup(*file.file);
    if (!copy) ++failed_writes;
    return copy;
}

std::string kalp_fread_only_reason(const FileHandle& file) {
    if (file.kind == FILE_ZIPPED) return "it is inside an archive";
    return file.kind == FILE_HOST ? osd_fread_only_reason(*file.file) : std::string();
}

std::string kalp_fread_failure(const FileHandle& file) {
    if (!file.cut_short) return {};
    return strprintf("the archive's member is shorter than the archive says (%llu bytes)",
                     static_cast<unsigned long long>(kalp_fsize(file)));
}

std::string kalp_fwrite_failure(const FileHandle& file) {
    return file.kind == FILE_HOST ? osd_fwrite_failure(*file.file) : std::string();
}

bool kalp_fdiscard(FilePtr file) { return !file || file->kind != FILE_HOST || osd_fdiscard(std::move(file->file)); }

int kalp_failed_writes() { return failed_writes; }

void kalp_count_failed_write() { ++failed_writes; }

FilePtr kalp_fopen_memory(std::span<const u8> contents) {
    auto file = std::make_unique<FileHandle>();
    file->data.assign(contents.begin(), contents.end());
    return file;
}

bool kalp_fhold(FileHandle& file, u64 limit) {
    if (file.kind == FILE_ZIPPED) {
        if (kalp_fsize(file) <= limit) inflate_to(file, limit);
        return file.unread == 0;
    }
    if (file.kind != FILE_HOST || file.hold_limit) return file.hold_limit != 0;
    HostFile& host = *file.file;
    const u64 size = osd_fsize(host), position = osd_ftell(host);
    if (limit == 0 || size > limit) return false;
    std::vector<u8> bytes(size);
    const bool whole = osd_fseek(host, 0) && osd_fread(host, bytes) == size;
    osd_fseek(host, static_cast<s64>(position));
    if (!whole) return false;
    file.data = std::move(bytes);
    file.hold_limit = limit;
    return true;
}

bool kalp_fcheck_member(FileHandle& file) {
    if (file.member) {
        const u64 size = file.data.size() + file.unread;
        MemberCheck check;
        try {
            check = check_to_end(*file.member, file.data.size());
        } catch (const std::bad_alloc&) {
            logerror("an archive's member of %llu bytes could not be read through\n",
                     static_cast<unsigned long long>(size));
        }
        if (check.how == MemberProgress::WHOLE)
            file.unread_crc = check.crc;
        else
            end_member(file, check.how, size);
    }
    return !file.cut_short && !file.damaged;
}

std::span<u8> kalp_fheld(FileHandle& file, u64 length) {
    if (file.kind == FILE_HOST && !file.hold_limit) return {};
    inflate_to(file, length);
    return std::span(file.data).first(std::min<u64>(length, file.data.size()));
}

bool kalp_fseek(FileHandle& file, s64 offset, SeekFrom origin) {
    u64 target = static_cast<u64>(offset);
    if (origin != SeekFrom::START) {
        target += origin == SeekFrom::CURRENT ? kalp_ftell(file) : kalp_fsize(file);
    }
    if (static_cast<s64>(target) < 0) {
        return false;
    }
    file.eof = false;
    if (file.kind == FILE_HOST) {
        return osd_fseek(*file.file, static_cast<s64>(target));
    }
    file.offset = target;
    return true;
}

u64 kalp_ftell(const FileHandle& file) { return file.kind == FILE_HOST ? osd_ftell(*file.file) : file.offset; }

u64 kalp_fsize(const FileHandle& file) {
    return file.kind == FILE_HOST ? osd_fsize(*file.file) : file.data.size() + file.unread;
}

bool kalp_fwithin(const FileHandle& file, u64 limit, std::string_view description) {
    return kalp_size_within(kalp_fsize(file), limit, description);
}

bool kalp_fmember_within(const FileHandle& file, u64 limit, std::string_view description) {
    return file.kind != FILE_ZIPPED || kalp_fwithin(file, limit, description);
}

bool kalp_size_within(u64 size, u64 limit, std::string_view description) {
    if (size <= limit) return true;
    std::fprintf(stderr, "error: %s holds %llu bytes, more than the %llu that one may hold, ignoring it\n",
                 printable(description).c_str(), static_cast<unsigned long long>(size),
                 static_cast<unsigned long long>(limit));
    return false;
}

bool kalp_feof(const FileHandle& file) { return file.kind == FILE_HOST ? osd_feof(*file.file) : file.eof; }

std::size_t kalp_fread(FileHandle& file, std::span<u8> buffer) {
    std::size_t count = 0;
    if (file.kind == FILE_HOST && !file.hold_limit) {
        count = osd_fread(*file.file, buffer);
    } else if (const u64 offset = kalp_ftell(file); offset < held_after_read(file, offset + buffer.size())) {
        count = std::min<u64>(buffer.size(), file.data.size() - offset);
        std::copy_n(&file.data[offset], count, buffer.begin());
        if (file.kind == FILE_HOST)
            osd_fseek(*file.file, static_cast<s64>(offset + count));
        else
            file.offset += count;
    }
    if (count < buffer.size()) {
        file.eof = true;
    }
    return count;
}

bool kalp_fread_at(FileHandle& file, u64 offset, std::span<u8> buffer) {
    return kalp_fseek(file, static_cast<s64>(offset)) && kalp_fread(file, buffer) == buffer.size();
}

std::vector<u8> kalp_fread_all(FileHandle& file, std::size_t limit) {
    // A file in memory holds no more than its data, however long it says that it is; an archive's member is inflated
    // as far as it is read.
    const u64 held = file.kind == FILE_HOST || file.member ? kalp_fsize(file) : file.data.size();
    inflate_to(file, std::min<u64>(held, limit));
    std::vector<u8> contents(std::min<u64>(held, limit));
    kalp_fseek(file, 0);
    contents.resize(kalp_fread(file, contents));
    return contents;
}

std::size_t kalp_fread_swap(FileHandle& file, std::span<u8> buffer) {
    const std::size_t count = kalp_fread(file, buffer);
    swap_pairs(buffer.first(count));
    return count;
}

int kalp_fgetc(FileHandle& file) {
    u8 byte = 0;
    return kalp_fread(file, {&byte, 1}) == 1 ? byte : -1;
}

int kalp_ungetc(int character, FileHandle& file) {
    if (file.eof) {
        file.eof = false;
        return -1;
    }
    return kalp_fseek(file, -1, SeekFrom::CURRENT) ? character : -1;
}

bool kalp_fgets(FileHandle& file, std::string& line, std::size_t limit) {
    line.clear();
    while (line.size() < limit) {
        const int character = kalp_fgetc(file);
        if (character < 0) {
            break;
        }
        if (character == '\r') {
            if (const int next = kalp_fgetc(file); next != '\n') {
                kalp_ungetc(next, file);
            }
            return true;
        }
        if (character == '\n') {
            return true;
        }
        line += static_cast<char>(character);
    }
    return !line.empty();
}

HashString kalp_fhash(const FileHandle& file) {
    HashString hash;
    if (file.unread) {
        if (file.unread_crc) hash_data_insert_crc(hash, *file.unread_crc);
    } else if (file.kind != FILE_HOST) {
        hash = hash_compute(file.data, file.hash_functions);
    }
    return hash;
}

std::optional<u32> kalp_farchive_crc(const FileHandle& file) {
    return file.kind == FILE_ZIPPED && file.unread ? file.unread_crc : std::nullopt;
}

std::size_t kalp_fwrite(FileHandle& file, std::span<const u8> data) {
    if (file.kind == FILE_HOST && file.hold_limit) return write_held(file, data);
    if (file.kind == FILE_HOST) return osd_fwrite(*file.file, data);
    if (file.kind != FILE_BUFFER) return 0;
    file.data.resize(std::max<u64>(file.data.size(), file.offset + data.size()));
    file.offset += copy_bytes(slice(file.data, file.offset), data);
    return data.size();
}

bool kalp_fwrite_at(FileHandle& file, u64 offset, std::span<const u8> data) {
    return kalp_fseek(file, static_cast<s64>(offset)) && kalp_fwrite(file, data) == data.size();
}

std::size_t kalp_fwrite_swap(FileHandle& file, std::span<const u8> data) {
    std::vector<u8> swapped(data.begin(), data.end());
    swap_pairs(swapped);
    return kalp_fwrite(file, swapped);
}

std::size_t kalp_fputs(FileHandle& file, std::string_view text) { return kalp_fwrite(file, as_bytes(text)); }

std::size_t kalp_vfprintf(FileHandle& file, const char* format, std::va_list arguments) {
    return kalp_fputs(file, vstrprintf(format, arguments));
}

std::size_t kalp_fprintf(FileHandle& file, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    const std::size_t count = kalp_vfprintf(file, format, arguments);
    va_end(arguments);
    return count;
}
