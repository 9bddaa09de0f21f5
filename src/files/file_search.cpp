// Finding a typed file: along its search path, first in the system's directory and then in the system's archive.
#include "files/file.h"

#include "base/log.h"
#include "base/text.h"
#include "files/zip.h"
#include "host/options.h"

#include <cstdio>
#include <limits>

namespace {

enum OpenFlags : unsigned {
    OPEN_READ = 0x01,
    OPEN_WRITE = 0x02,       ///< also keeps the search out of archives
    OPEN_HASH = 0x04,        ///< a file in a directory is loaded whole
    OPEN_ABSOLUTE = 0x40,    ///< an absolute file name is accepted
    OPEN_ZIP_PATH = 0x80,    ///< the name may run through an archive
    OPEN_CREATE_DIR = 0x100, ///< the folders that a write needs are made where they are missing
    OPEN_MUST_EXIST = 0x200,
    /// A write makes a new file where its name is free, never in another's place nor through a symbolic link: the
    /// folder it goes to may be one that came with an archive, whose links may lead anywhere.
    OPEN_NEW = 0x400,
};

constexpr unsigned REFUSED = 0;
constexpr unsigned OPEN_UPDATE = OPEN_READ | OPEN_WRITE;

enum class Names { SYSTEM_AND_FILE, SYSTEM, FILE };

struct TypeRules {
    std::string_view extension;
    Names names;
    unsigned read_flags;
    unsigned write_flags;
};

// The high-score and history databases and the cheat file take absolute names too: their options' defaults, such as
// ./hiscore.dat, begin with a '.', which makes them absolute, so without that not even a default would open.
// clang-format off
constexpr TypeRules TYPE_RULES[FT_COUNT] = {
    {"",    Names::FILE,            REFUSED,                                   REFUSED},                     // FT_NONE
    {"",    Names::SYSTEM_AND_FILE, OPEN_READ | OPEN_HASH,                     REFUSED},                     // FT_ROM
    {"",    Names::SYSTEM_AND_FILE, OPEN_READ | OPEN_ABSOLUTE | OPEN_ZIP_PATH, OPEN_WRITE | OPEN_ABSOLUTE},  // FT_SOFTWARE
    {"dif", Names::SYSTEM_AND_FILE, OPEN_UPDATE,                               OPEN_UPDATE},                 // FT_DIFF
    {"wav", Names::SYSTEM_AND_FILE, OPEN_READ,                                 REFUSED},                     // FT_SAMPLE
    {"png", Names::SYSTEM_AND_FILE, OPEN_READ,                                 REFUSED},                     // FT_ARTWORK
    {"nv",  Names::SYSTEM_AND_FILE, OPEN_READ,                                 OPEN_WRITE | OPEN_CREATE_DIR},// FT_NVRAM
    {"hi",  Names::SYSTEM,          OPEN_READ,                                 OPEN_WRITE},                  // FT_HISCORE
    {"",    Names::FILE,            OPEN_READ | OPEN_ABSOLUTE,                 REFUSED},                     // FT_HISCORE_DB
    {"cfg", Names::SYSTEM,          OPEN_READ,                                 OPEN_WRITE},                  // FT_CFG
    {"inp", Names::SYSTEM,          OPEN_READ,                                 OPEN_WRITE},                  // FT_INPUT
    {"sta", Names::FILE,            OPEN_READ | OPEN_ABSOLUTE,                 OPEN_WRITE | OPEN_ABSOLUTE},  // FT_STATE
    {"mem", Names::FILE,            OPEN_READ,                                 OPEN_WRITE},                  // FT_MEMCARD
    {"png", Names::FILE,            REFUSED,                                   OPEN_WRITE | OPEN_NEW},       // FT_SNAPSHOT
    {"",    Names::FILE,            OPEN_READ | OPEN_ABSOLUTE,                 REFUSED},                     // FT_SYSINFO
    {"",    Names::FILE,            OPEN_READ | OPEN_ABSOLUTE,                 OPEN_UPDATE | OPEN_ABSOLUTE}, // FT_CHEAT
    {"lng", Names::FILE,            OPEN_READ,                                 REFUSED},                     // FT_LANGUAGE
    {"ini", Names::SYSTEM_AND_FILE, OPEN_READ,                                 OPEN_WRITE},                  // FT_CTRLR
    {"ini", Names::SYSTEM,          OPEN_READ,                                 OPEN_WRITE},                  // FT_INI
    {"crc", Names::SYSTEM,          OPEN_READ,                                 OPEN_WRITE},                  // FT_CRC
};
// clang-format on

/// One file being looked for, and the entry of the search path that the search has reached.
struct Search {
    FileType type;
    std::string_view system;
    std::string_view file;
    std::string_view expected_hash;
    unsigned flags;
    u64 limit; ///< the longest archive member that is read
    Inflate inflate = Inflate::AS_READ;
    int path_index = 0;

    PathInfo info(std::string_view name) const { return osd_get_path_info(type, path_index, name); }
    HostFilePtr open(std::string_view name, const char* mode) const { return osd_fopen(type, path_index, name, mode); }
};

std::string make_search_name(std::string_view system, std::string_view file, std::string_view extension) {
    if (osd_is_absolute_path(file)) {
        return std::string(file);
    }
    std::string name(system);
    if (!system.empty() && !file.empty()) {
        name += '/';
    }
    name += file;
    // The dot of a hidden file's name does not begin an extension.
    if (!extension.empty() && file.find('.', 1) == file.npos) {
        name += '.';
        name += extension;
    }
    return name;
}

FilePtr in_memory(FileKind kind, std::vector<u8> data, unsigned hash_functions) {
    auto handle = std::make_unique<FileHandle>();
    handle->kind = kind;
    handle->data = std::move(data);
    handle->hash_functions = hash_functions;
    return handle;
}

/// The length that the archive gives of the member that the open under way found cut short, for kalp_fshort_member.
std::optional<u32> short_member;

/// A member that is inflated as it is read, or that was too long to be read whole, stands there at its whole length
/// with what was inflated of it. One that is cut short opens nothing, and the search goes on; it is noted, for the
/// reader to be told why where nothing else is found.
FilePtr in_memory(ZippedMember member, unsigned hash_functions) {
    if (member.cut_short) {
        short_member = member.size;
        return nullptr;
    }
    FilePtr handle = in_memory(FILE_ZIPPED, std::move(member.data), hash_functions);
    handle->unread = member.size - handle->data.size();
    handle->unread_crc = member.crc;
    handle->member = std::move(member.rest);
    return handle;
}

/// A file that is to be hashed is meant to be read whole, whatever its length; here one that is longer than its reader
/// takes is read only as far as that, and has no checksums, as a file of gigabytes would otherwise be held whole and
/// read through only to be found too long. It keeps its whole length, so that it is still said to be of the wrong
/// length, and its first bytes, which a reader that takes it anyway gets as it would have.
FilePtr load_whole_file(const Search& search, std::string_view name) {
    const HostFilePtr file = search.open(name, "rb");
    if (!file) {
        // A file that is there but cannot be read is told of with the host's reason, as one that is no file is, where
        // the report would only find it missing.
        if (const std::string why = osd_read_failure(); !why.empty())
            std::fprintf(stderr, "%s could not be read: %s\n",
                         printable(osd_compose_path(search.type, search.path_index, name)).c_str(), why.c_str());
        return nullptr;
    }
    if (osd_fsize(*file) > std::numeric_limits<u32>::max()) {
        return nullptr;
    }
    const u64 size = osd_fsize(*file);
    std::vector<u8> data(std::min(size, search.limit));
    if (osd_fread(*file, data) != data.size()) {
        return nullptr;
    }
    FilePtr handle = in_memory(FILE_RAM, std::move(data), 0);
    handle->unread = size - handle->data.size();
    return handle;
}

FilePtr open_host_file(const Search& search, std::string_view name) {
    HostFilePtr file;
    if ((search.flags & OPEN_UPDATE) != OPEN_UPDATE) {
        const char* write_mode = search.flags & OPEN_NEW ? "wbx" : "wb";
        file = search.open(name, search.flags & OPEN_WRITE ? write_mode : "rb");
    } else if (search.info(name) != PathInfo::MISSING) {
        file = search.open(name, "r+b");
    } else if (!(search.flags & OPEN_MUST_EXIST)) {
        file = search.open(name, "w+b");
    }
    if (!file) {
        return nullptr;
    }
    auto handle = std::make_unique<FileHandle>();
    handle->kind = FILE_HOST;
    handle->file = std::move(file);
    return handle;
}

/// Takes "folder/archive.zip/member" apart at the first part of the name that is a file. Each part before it must be a
/// folder, so the member's own name, which the archive gives and may be long, is never walked.
FilePtr open_through_archive(const Search& search, std::string_view name) {
    for (std::size_t end = 1; end < name.size(); ++end) {
        if (!osd_is_path_separator(name[end])) continue;
        const std::string_view archive = name.substr(0, end);
        const PathInfo info = search.info(archive);
        if (info == PathInfo::MISSING || info == PathInfo::TOO_LONG) return nullptr;
        if (info == PathInfo::DIRECTORY) continue;
        std::string_view member = name.substr(end);
        while (!member.empty() && osd_is_path_separator(member[0])) member.remove_prefix(1);
        auto data = load_zipped_file(search.type, search.path_index, archive, member, search.limit, search.inflate);
        return data ? in_memory(std::move(*data), 0) : nullptr;
    }
    return nullptr;
}

/// Whether the system's folder is looked at before its file is opened. A search that only reads opens the file at
/// once, which fails where the folder is missing as the look would; so does a write that makes the folders it needs,
/// as the file's open makes them where they are missing. A write that makes none, an update that may make its file,
/// and a name that may run through an archive look first.
bool looks_for_folder(unsigned flags) { return !(flags & OPEN_CREATE_DIR) && (flags & (OPEN_WRITE | OPEN_ZIP_PATH)); }

FilePtr open_in_directory(const Search& search) {
    if (!search.system.empty() && !osd_is_absolute_path(search.file) && looks_for_folder(search.flags) &&
        search.info(search.system) != PathInfo::DIRECTORY) {
        return nullptr;
    }
    const std::string name = make_search_name(search.system, search.file, TYPE_RULES[search.type].extension);
    FilePtr handle = search.flags & OPEN_HASH ? load_whole_file(search, name) : open_host_file(search, name);
    if (!handle && (search.flags & OPEN_ZIP_PATH)) {
        handle = open_through_archive(search, name);
    }
    return handle;
}

/// The name of the system's archive, if this entry of the path has one that the search may use. A search without a
/// system, as for the files named after a system rather than kept in its folder, is documented to look in an archive
/// named just ".zip". Such a hidden file is no system's archive, and would answer for the settings, the databases and
/// every other file that is searched without a system; here such a search looks in no archive.
std::optional<std::string> system_archive(const Search& search) {
    if ((search.flags & OPEN_WRITE) || search.system.empty() || osd_is_absolute_path(search.file)) {
        return std::nullopt;
    }
    std::string archive = make_search_name(search.system, "", "zip");
    // The archive is meant to be tried only where it is a plain file; links that lead round in a loop are tried too, so
    // that the archive's reader tells of them, where the search would pass such an archive over without a word.
    if (const PathInfo info = search.info(archive); info != PathInfo::FILE && info != PathInfo::LOOP) {
        return std::nullopt;
    }
    return archive;
}

FilePtr open_in_archive(const Search& search) {
    const auto archive = system_archive(search);
    if (!archive) {
        return nullptr;
    }
    const std::string member = make_search_name("", search.file, TYPE_RULES[search.type].extension);
    const std::optional<u32> crc = hash_data_extract_crc(search.expected_hash);
    auto data = load_zipped_file(search.type, search.path_index, *archive, member, search.limit, search.inflate);
    if ((!data || data->cut_short) && crc) {
        auto by_crc = load_zipped_file(search.type, search.path_index, *archive, strprintf("%08x", *crc), search.limit,
                                       search.inflate);
        if (by_crc) data = std::move(by_crc);
    }
    if (!data) {
        return nullptr;
    }
    const unsigned functions = options.crc_only && crc ? HASH_CRC : hash_data_used_functions(search.expected_hash);
    return in_memory(std::move(*data), functions);
}

FilePtr generic_fopen(Search search) {
    short_member.reset();
    const bool absolute = osd_is_absolute_path(search.file);
    if (absolute && !(search.flags & OPEN_ABSOLUTE)) {
        return nullptr;
    }
    const int path_count = absolute ? 1 : osd_get_path_count(search.type);
    for (; search.path_index < path_count; ++search.path_index) {
        FilePtr handle = open_in_directory(search);
        if (!handle) {
            handle = open_in_archive(search);
        }
        if (handle) {
            short_member.reset();
            return handle;
        }
    }
    return nullptr;
}

} // namespace

FilePtr kalp_fopen(std::string_view system, std::string_view file, FileType type, FileMode mode, u64 limit) {
    // The direction is meant to be checked before the type's range; here the range comes first, as a type outside it
    // has no rules to check the direction against. High scores are meant to open nothing while they are off; that is
    // decided where they are loaded and saved, which never asks for the file then.
    if (type <= FT_NONE || type >= FT_COUNT) {
        logerror("kalp_fopen(): unknown filetype %02x\n", type);
        return nullptr;
    }
    const TypeRules& rules = TYPE_RULES[type];
    unsigned flags = mode == FileMode::READ ? rules.read_flags : rules.write_flags;
    if (flags == REFUSED) {
        logerror("kalp_fopen: type %02x %s not supported\n", type, mode == FileMode::READ ? "read" : "write");
        return nullptr;
    }
    if (type == FT_SOFTWARE && mode == FileMode::READ_WRITE) {
        flags |= OPEN_READ | OPEN_MUST_EXIST;
    } else if (type == FT_SOFTWARE && mode == FileMode::READ_WRITE_CREATE) {
        flags |= OPEN_READ;
    }

    if (rules.names == Names::SYSTEM || (type == FT_NVRAM && file.empty())) {
        return generic_fopen({type, "", system, "", flags, limit});
    }
    return generic_fopen({type, rules.names == Names::FILE ? "" : system, file, "", flags, limit});
}

std::optional<u32> kalp_fshort_member() { return short_member; }

std::vector<std::string> kalp_search_places(std::string_view system, std::string_view file, FileType type) {
    if (osd_is_absolute_path(file)) return {std::string(file)};
    std::vector<std::string> places;
    for (int entry = 0; entry < osd_get_path_count(type); ++entry) {
        const std::string folder = make_search_name(system, file, TYPE_RULES[type].extension);
        places.push_back(osd_compose_path(type, entry, file.empty() ? folder + '/' : folder));
        if (!system.empty()) places.push_back(osd_compose_path(type, entry, make_search_name(system, "", "zip")));
    }
    return places;
}

FilePtr kalp_fopen_rom(std::string_view system, std::string_view file, std::string_view expected_hash, u64 limit) {
    return generic_fopen({FT_ROM, system, file, expected_hash, OPEN_READ | OPEN_HASH, limit, Inflate::WHOLE});
}

std::optional<FileChecksum> kalp_fchecksum(std::string_view system, std::string_view file,
                                           std::string_view expected_hash, u64 limit) {
    if (osd_is_absolute_path(file)) {
        return std::nullopt;
    }
    const u32 expected_crc = hash_data_extract_crc(expected_hash).value_or(0);
    Search search{FT_ROM, system, file, expected_hash, OPEN_READ | OPEN_HASH, limit};
    for (; search.path_index < osd_get_path_count(FT_ROM); ++search.path_index) {
        if (const FilePtr handle = open_in_directory(search)) {
            return FileChecksum{static_cast<u32>(kalp_fsize(*handle)), kalp_fhash(*handle)};
        }
        const auto archive = system_archive(search);
        if (!archive) {
            continue;
        }
        if (const auto entry = checksum_zipped_file(FT_ROM, search.path_index, *archive, file, expected_crc)) {
            FileChecksum checksum{entry->uncompressed_size, {}};
            hash_data_insert_crc(checksum.hash, entry->crc);
            return checksum;
        }
    }
    return std::nullopt;
}

bool kalp_faccess(std::string_view name, FileType type) {
    const std::string_view extension = TYPE_RULES[type].extension;
    // The type's extension takes the place of the name's own, even where the name is absolute.
    const std::string forms[] = {
        std::string(name),
        std::string(name) + ".zip",
        extension.empty() ? std::string(name)
                          : std::string(name.substr(0, name.find('.'))) + '.' + std::string(extension),
    };
    const bool new_files = TYPE_RULES[type].write_flags & OPEN_NEW;
    const auto taken = [&](int path_index, const std::string& form) {
        if (new_files) return osd_name_taken(type, path_index, form);
        const PathInfo info = osd_get_path_info(type, path_index, form);
        return info != PathInfo::MISSING && info != PathInfo::TOO_LONG;
    };
    for (int path_index = 0; path_index < osd_get_path_count(type); ++path_index) {
        for (const std::string& form : forms) {
            if (taken(path_index, form)) return true;
        }
    }
    return false;
}
