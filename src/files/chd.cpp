// Creating and opening compressed hard disks.
//
// Where these calls are meant to work otherwise, and why they do not:
// - The host is meant to give five callbacks (open, close, read, write, length) and an open disk is meant to carry a
//   marker that each call checks. Here the host gives only the open, as every file is then a typed file that reads,
//   writes, measures and closes itself, and a disk is a typed pointer that no call can be given in place of another.
// - A parent is meant to be refused only when its checksums contradict the child's; here one whose hunks are of
//   another size is refused too, as every reference to it would read a hunk of the wrong length.
// - Progress is meant to be reported through a printf-style callback; here the text is formatted first and handed
//   over whole.
#include "files/chd_format.h"

#include <limits>

using namespace chd;

namespace {

struct State {
    ChdInterface interface;
    ChdError last_error = ChdError::NONE;
} state;

ChdError check_name(std::string_view name) {
    if (!state.interface.open) return ChdError::NO_INTERFACE;
    return name.empty() ? ChdError::FILE_NOT_FOUND : ChdError::NONE;
}

/// A digest of zeros is unknown and contradicts nothing.
template <typename Digest> bool contradict(const Digest& a, const Digest& b) {
    return a != Digest{} && b != Digest{} && a != b;
}

ChdError check_parent(const ChdHeader& child, const ChdFile* parent) {
    if (!parent) return child.flags & CHD_HAS_PARENT ? ChdError::REQUIRES_PARENT : ChdError::NONE;
    const ChdHeader& header = parent->header;
    if (contradict(child.parent_md5, header.md5) || contradict(child.parent_sha1, header.sha1) ||
        child.hunk_bytes != header.hunk_bytes)
        return ChdError::INVALID_PARENT;
    return ChdError::NONE;
}

ChdError load(ChdFile& disk, bool writeable) {
    const ChdHeader& header = disk.header;
    if (const ChdError error = read_header(*disk.file, disk.header); error != ChdError::NONE) return error;
    if (writeable && !(header.flags & CHD_WRITEABLE)) return ChdError::FILE_NOT_WRITEABLE;
    if (writeable && header.version != CURRENT_VERSION) return ChdError::UNSUPPORTED_VERSION;
    if (const ChdError error = check_parent(header, disk.parent); error != ChdError::NONE) return error;
    disk.cache.data.resize(header.hunk_bytes);
    disk.comparison.data.resize(header.hunk_bytes);
    disk.compressed.resize(header.hunk_bytes);
    return read_map(disk);
}

ChdError create(std::string_view name, ChdHeader header, ChdFile* parent) {
    if (const ChdError error = check_name(name); error != ChdError::NONE) return error;
    if (header.compression > ChdCompression::ZLIB_PLUS) return ChdError::INVALID_PARAMETER;
    if (parent) {
        if (parent->header.version != CURRENT_VERSION) return ChdError::UNSUPPORTED_VERSION;
        header.flags |= CHD_HAS_PARENT;
        header.logical_bytes = parent->header.logical_bytes;
        header.hunk_bytes = parent->header.hunk_bytes;
        header.parent_md5 = parent->header.md5;
        header.parent_sha1 = parent->header.sha1;
    }
    if (header.logical_bytes == 0 || header.hunk_bytes == 0) return ChdError::INVALID_PARAMETER;
    const u64 hunks = (header.logical_bytes - 1) / header.hunk_bytes + 1;
    if (parent && hunks > parent->map.size()) return ChdError::INVALID_PARENT;
    if (hunks > std::numeric_limits<u32>::max()) return ChdError::INVALID_PARAMETER;
    header.total_hunks = hunks;
    if (const ChdError error = validate_header(header); error != ChdError::NONE) return error;

    FilePtr file = state.interface.open(name, FileMode::WRITE);
    if (!file) return ChdError::CANT_CREATE_FILE;
    ChdError error = write_header(*file, header);
    if (error == ChdError::NONE) error = write_new_map(*file, header.total_hunks, parent);
    if (error == ChdError::NONE && parent) error = copy_metadata(*parent, *file, header);
    if (error == ChdError::NONE && !kalp_fcommit(std::move(file))) error = ChdError::WRITE_ERROR;
    return error;
}

bool same_layout(const ChdHeader& a, const ChdHeader& b) {
    return a.length == b.length && a.version == b.version && a.compression == b.compression &&
           a.hunk_bytes == b.hunk_bytes && a.total_hunks == b.total_hunks && a.metadata_offset == b.metadata_offset &&
           a.hunk_sectors == b.hunk_sectors;
}

ChdError replace_header(std::string_view name, const ChdHeader& header) {
    if (!state.interface.open) return ChdError::NO_INTERFACE;
    if (name.empty()) return ChdError::INVALID_PARAMETER;
    if (const ChdError error = validate_header(header); error != ChdError::NONE) return error;
    const FilePtr file = state.interface.open(name, FileMode::READ_WRITE);
    if (!file) return ChdError::FILE_NOT_FOUND;
    ChdHeader old_header;
    if (const ChdError error = read_header(*file, old_header); error != ChdError::NONE) return error;
    return same_layout(header, old_header) ? write_header(*file, header) : ChdError::INVALID_PARAMETER;
}

} // namespace

ChdError chd::record(ChdError error) { return state.last_error = error; }

ChdError chd_get_last_error() { return state.last_error; }

void chd_set_interface(const ChdInterface& interface) { state.interface = interface; }

ChdInterface chd_save_interface() { return state.interface; }

ChdError chd_create(std::string_view name, u64 logical_bytes, u32 hunk_bytes, ChdCompression compression,
                    ChdFile* parent) {
    const ChdHeader header{
        .length = HEADER_SIZE,
        .version = CURRENT_VERSION,
        .flags = CHD_WRITEABLE,
        .compression = compression,
        .hunk_bytes = hunk_bytes,
        .logical_bytes = logical_bytes,
    };
    return record(create(name, header, parent));
}

ChdPtr chd_open(std::string_view name, bool writeable, ChdFile* parent) {
    if (record(check_name(name)) != ChdError::NONE) return nullptr;
    FilePtr file = state.interface.open(name, writeable ? FileMode::READ_WRITE : FileMode::READ);
    if (!file) {
        record(ChdError::FILE_NOT_FOUND);
        return nullptr;
    }
    ChdPtr disk = chd_open(*file, writeable, parent);
    if (disk) disk->owned_file = std::move(file);
    return disk;
}

ChdPtr chd_open(FileHandle& file, bool writeable, ChdFile* parent) {
    ChdPtr disk(std::make_unique<ChdFile>().release());
    disk->file = &file;
    disk->parent = parent;
    return record(load(*disk, writeable)) == ChdError::NONE ? std::move(disk) : nullptr;
}

void chd_close(ChdFile* disk) { std::default_delete<ChdFile>()(disk); }

const ChdHeader& chd_get_header(const ChdFile& disk) { return disk.header; }

HashString chd_get_hash(const ChdFile& disk) {
    HashString hash;
    if (disk.header.md5 != Md5Digest{}) hash_data_insert_binary_checksum(hash, HASH_MD5, disk.header.md5);
    if (disk.header.sha1 != Sha1Digest{}) hash_data_insert_binary_checksum(hash, HASH_SHA1, disk.header.sha1);
    return hash;
}

ChdError chd_set_header(std::string_view name, const ChdHeader& header) { return record(replace_header(name, header)); }
