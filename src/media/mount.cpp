// Mounting and unmounting: opens an image file as its device wishes, and hands it over.
#include "base/byte_reader.h"
#include "base/log.h"
#include "core/driver.h"
#include "core/memory.h"
#include "core/scheduler.h"
#include "core/timer.h"
#include "files/zip.h"
#include "media/slot.h"

#include <algorithm>

using media::run;

namespace {

using enum FileMode;

/// The longest file that a device may take whole, where any whose length fits in 32 bits would be read: it is held in
/// memory for as long as it is mounted.
constexpr u64 MAX_WHOLE_FILE = LONGEST_WHOLE_FILE;
/// The most blocks that a slot keeps of the images taken out, and the most by which one may be larger than what it is
/// taken for: a small image after a large one does not keep the large one's memory.
constexpr std::size_t MAX_SPARE_BLOCKS = 8, MAX_SPARE_WASTE = 64_KiB;

/// The slot's spare memory, which lies beside it.
std::vector<std::vector<u8>>& spare_memory_of(const ImageSlot& image) {
    return run.spare_memory.at(media::slot_position(image));
}

/// What image_create was asked for; a plain load that ends up creating its file takes the defaults.
struct Creation {
    bool requested = false;
    int format = 0;
    ResolvedOptions* options = nullptr;
};

std::vector<FileMode> modes_to_try(ImageOpenMode open_mode, bool creating) {
    switch (open_mode) {
    case IMAGE_WRITE: return {WRITE};
    case IMAGE_RW_CREATE: return {READ_WRITE_CREATE};
    case IMAGE_RW_OR_READ_OR_CREATE:
        if (creating) return {READ_WRITE_CREATE};
        return {READ_WRITE, READ, READ_WRITE_CREATE};
    default: break;
    }
    if (creating) return {};
    switch (open_mode) {
    case IMAGE_RW: return {READ_WRITE};
    case IMAGE_RW_OR_READ: return {READ_WRITE, READ};
    case IMAGE_READ_OR_WRITE: return {READ, WRITE};
    default: return {READ};
    }
}

/// What the name is where it is first found along the search path.
PathInfo find_on_disk(const std::string& name) {
    const std::string path = osd_is_absolute_path(name) ? name : run.driver->name + (osd_path_separator() + name);
    for (int entry = 0; entry < osd_get_path_count(FT_SOFTWARE); ++entry)
        if (const PathInfo info = osd_get_path_info(FT_SOFTWARE, entry, path); info != PathInfo::MISSING) return info;
    return PathInfo::MISSING;
}

/// Nothing unless the file is a zip archive, whose first `count` bytes `start(count)` gives, or fewer where it is
/// shorter. Only an archive is read beyond its first header, which holds the length of the member's name after it.
template <typename Start> std::optional<std::string> first_zip_member(Start start) {
    constexpr int NAME_LENGTH_OFFSET = 26, NAME_OFFSET = 30;
    ByteReader header(start(NAME_OFFSET));
    if (!header.match("PK\x03\x04")) return std::nullopt;
    const u16 length = header.seek(NAME_LENGTH_OFFSET).le16();
    return std::string(ByteReader(start(NAME_OFFSET + length)).seek(NAME_OFFSET).text(length));
}

/// Whether the device is given the bytes of a file that it opens, rather than only the file.
bool takes_bytes(const ImageSlot& image) { return image.device->verify || image.device->load; }

/// The longest file of the name that the device's formats allow, 0 where they set no limit.
u64 formats_limit(const ImageSlot& image, std::string_view name) {
    const DeviceDescriptor& device = *image.device;
    return device.max_size_for ? device.max_size_for(device, name_extension(name)) : device.max_size;
}

/// The longest file of the name that the device may be given whole: what its formats allow, or the general limit.
u64 longest_file(const ImageSlot& image, std::string_view name) {
    const u64 limit = formats_limit(image, name);
    return limit ? std::min(limit, MAX_WHOLE_FILE) : MAX_WHOLE_FILE;
}

/// How many of the bytes of a file of the name, of `size` bytes, the device is given: all of them, or as many as its
/// reach where the file is longer.
u64 bytes_given(const ImageSlot& image, std::string_view name, u64 size) {
    const DeviceDescriptor& device = *image.device;
    const u64 reach = device.reach_for ? device.reach_for(device, name_extension(name)) : device.reach;
    return reach ? std::min(size, reach) : size;
}

/// What image_fopen read of a file, where it read it whole, or as far as its device reads.
struct WholeFile {
    bool read = false;
    std::span<u8> bytes;
};

/// Whether the file is held in memory as it was opened, as an archive's member is, with all of its bytes.
bool held_whole(const FileHandle& file) { return file.kind != FILE_HOST && file.kind != FILE_BUFFER && !file.unread; }

/// Whether a file's first bytes are read from what it holds itself: an archive's member, and a file held whole.
bool start_held(const FileHandle& file) { return file.kind == FILE_ZIPPED || held_whole(file); }

/// The file's first `count` bytes, as many of them as could be read: of an archive's member, those that it is
/// inflated to, and no more; of a file that is held whole, those that it holds, where a copy would hold it twice; and
/// of any other, those read into the slot's memory. Nothing after them is read.
std::span<u8> read_start(ImageSlot& image, FileHandle& file, u64 count) {
    if (file.kind == FILE_ZIPPED) return kalp_fheld(file, count);
    if (held_whole(file)) return std::span(file.data).first(std::min<u64>(count, file.data.size()));
    const std::span<u8> block = media::image_block(image, count);
    kalp_fseek(file, 0);
    return block.first(kalp_fread(file, block));
}

/// A bank that a loader left showing the bytes of a file that is held whole shows nothing once the file is closed.
void forget_held_file(const ImageSlot& image) {
    if (image.mount.file && held_whole(*image.mount.file)) memory_forget(image.mount.file->data);
}

/// Keeps the block among the slot's spares, which run from the largest to the smallest: the largest are kept.
void keep_spare(const ImageSlot& image, std::vector<u8> block) {
    if (block.capacity() == 0) return;
    std::vector<std::vector<u8>>& spares = spare_memory_of(image);
    const auto place =
        std::ranges::upper_bound(spares, block.capacity(), std::ranges::greater{}, &std::vector<u8>::capacity);
    spares.insert(place, std::move(block));
    if (spares.size() > MAX_SPARE_BLOCKS) spares.pop_back();
}

/// The slot's last block goes back among its spares, unseen.
void give_back_last_block(ImageSlot& image) {
    keep_spare(image, std::move(image.mount.memory.back()));
    image.mount.memory.pop_back();
}

/// An archive stands for its first member. A file of a folder whose device is given its bytes is read here, once for
/// both the look at its start and the device, where it is no longer than the device takes: whole, or as far as the
/// device reads, and `whole` is then what was read of it. A longer one, and an archive's member, are read only as far
/// as an archive's first header reaches; a member is then inflated as far as its device is given, and read through to
/// its end, a piece at a time and keeping nothing more, before its device sees any of it. A member whose stored bytes
/// could not give its length, or that is found cut short as it is read through, opens nothing: `short_member` is then
/// its name and the length that the archive gives it.
bool image_fopen(ImageSlot& image, FileMode mode, WholeFile& whole,
                 std::optional<std::pair<std::string, u32>>& short_member) {
    media::Mount& mount = image.mount;
    const bool creating = mode == WRITE || mode == READ_WRITE_CREATE;
    logerror("image_fopen: trying %s for system %s\n", mount.name.c_str(), run.driver->name);
    // A member that is longer than the device takes is not read at all: give_to_device refuses it by its length.
    FilePtr file = kalp_fopen(run.driver->name, mount.name, FT_SOFTWARE, mode, longest_file(image, mount.name));
    if (!file) {
        if (const auto length = kalp_fshort_member()) short_member.emplace(mount.name, *length);
        return false;
    }

    if (!creating) {
        std::optional<std::string> member;
        std::vector<u8> start;
        const auto read_first = [&](std::size_t count) {
            return std::span<const u8>(start = kalp_fread_all(*file, count));
        };
        if (const u64 size = kalp_fsize(*file);
            takes_bytes(image) && file->kind != FILE_ZIPPED && size <= longest_file(image, mount.name)) {
            whole = {true, read_start(image, *file, bytes_given(image, mount.name, size))};
            const std::span<const u8> bytes = whole.bytes;
            // A device that reads less of a file than an archive's first header holds has the header read for it.
            member = first_zip_member([&](std::size_t count) {
                return count <= bytes.size() || bytes.size() == size ? bytes.first(std::min(count, bytes.size()))
                                                                     : read_first(count);
            });
        } else {
            member = first_zip_member(read_first);
        }
        std::string name = mount.name;
        if (member) {
            // The archive's bytes go back, unless it is itself a member that is held whole.
            if (std::exchange(whole, {}).read && !held_whole(*file)) give_back_last_block(image);
            name += osd_path_separator() + *member;
            file = member->empty() ? nullptr
                                   : kalp_fopen(run.driver->name, name, FT_SOFTWARE, mode, longest_file(image, name));
            if (!file) {
                if (const auto length = kalp_fshort_member(); length && !member->empty())
                    short_member.emplace(name, *length);
                return false;
            }
        }
        // An archive's member is read through to its end before its device sees any of it, as it is inflated only as
        // far as the device reads: one that is cut short or damaged further on would be taken. The start that a device
        // is given is inflated first, and the check goes on from there, so that its stored bytes are read once. The
        // search is meant to go on along the search path past a member that cannot be read; one that is found cut
        // short or damaged only here is refused, as the search took it by its directory entry, and a member of the
        // same name further along the path is not tried.
        if (file->kind == FILE_ZIPPED && takes_bytes(image))
            kalp_fheld(*file, bytes_given(image, name, kalp_fsize(*file)));
        if (!kalp_fcheck_member(*file)) {
            if (file->cut_short) short_member.emplace(name, static_cast<u32>(kalp_fsize(*file)));
            return false;
        }
        mount.name = std::move(name);
        kalp_fseek(*file, 0);
        logerror("image_fopen: found image %s for system %s\n", mount.name.c_str(), run.driver->name);
    }
    mount.file = std::move(file);
    mount.writable = mode != READ;
    mount.created = creating;
    return true;
}

/// Says where a name that is not a path was looked for.
bool refuse_missing(ImageSlot& image) {
    const std::string& name = image.mount.name;
    if (osd_is_absolute_path(name)) return image_refuse(image, "no such file");
    std::string places;
    for (const std::string& place : kalp_search_places(run.driver->name, name, FT_SOFTWARE))
        places += (places.empty() ? "" : ", ") + place;
    return image_refuse(image, "no such file (looked for as %s)", places.c_str());
}

bool open_image(ImageSlot& image, bool creating, WholeFile& whole) {
    const ImageOpenMode open_mode = image_get_open_mode(image);
    const std::vector<FileMode> modes = modes_to_try(open_mode, creating);
    if (modes.empty()) return image_refuse(image, "this device cannot create files");

    unzip_cache_clear(); // the user may have changed an archive, or the directory, since the last mount
    // Whether the file is there changes what is tried only by a mode that could create or replace it; otherwise it is
    // looked for only to say why the file was not opened.
    std::optional<PathInfo> found;
    const auto look = [&] { return found ? *found : *(found = find_on_disk(image.mount.name)); };
    std::optional<std::pair<std::string, u32>> short_member;
    const bool exists =
        std::ranges::any_of(modes, [](FileMode mode) { return mode == WRITE || mode == READ_WRITE_CREATE; }) &&
        look() != PathInfo::MISSING;
    for (FileMode mode : modes) {
        // A mode that may create a file opens one that is there as it stands, and only a device that does nothing but
        // write may replace one, where the modes tried in turn would make a file anew, empty, when the read-write and
        // read tries could not open it: a file that is only locked or protected would lose what it holds.
        if (exists && mode == READ_WRITE_CREATE) mode = READ_WRITE;
        if (exists && mode == WRITE && open_mode != IMAGE_WRITE) continue;
        if (image_fopen(image, mode, whole, short_member)) {
            // The user is told why the guest will find the disk protected, where its device would have written it.
            if (mode == READ && mode != modes.front())
                if (const std::string reason = kalp_fread_only_reason(*image.mount.file); !reason.empty())
                    image_complain(image, "the guest may not write it, as %s", reason.c_str());
            return true;
        }
        // What is no file is said to be so by the first try, and no other can open it.
        if (look() != PathInfo::FILE && look() != PathInfo::MISSING) break;
    }
    // A member that is cut short is found, and is told of as such, where the archive would only be a file that could
    // not be opened.
    if (short_member) {
        image.mount.name = short_member->first;
        return image_refuse(image, "the archive's member is shorter than the archive says (%u bytes)",
                            short_member->second);
    }
    if (look() == PathInfo::LOOP) return image_refuse(image, "its symbolic links lead round in a loop");
    if (look() == PathInfo::TOO_LONG) return image_refuse(image, "its name is longer than the file system allows");
    if (look() != PathInfo::MISSING) return image_refuse(image, "the file could not be opened");
    const bool could_create = modes.back() == WRITE || modes.back() == READ_WRITE_CREATE;
    return could_create ? image_refuse(image, "the file could not be created") : refuse_missing(image);
}

/// Tells of a file that could not be read as far as its length, with the reason where it is known.
bool refuse_unread(ImageSlot& image, const FileHandle& file) {
    const std::string why = kalp_fread_failure(file);
    return image_refuse(image, "%s", why.empty() ? "the file could not be read" : why.c_str());
}

/// `whole` is what image_fopen read of the file.
bool give_to_device(ImageSlot& image, const Creation& creation, const WholeFile& whole) {
    const DeviceDescriptor& device = *image.device;
    FileHandle& file = *image.mount.file;
    if (image.mount.created && device.create) return device.create(image, file, creation.format, creation.options);

    // A device that works on the open file is held to the longest that its formats allow too, before it reads any; an
    // archive's member, which is held in memory, also to what may be held.
    const u64 size = image.mount.created ? 0 : kalp_fsize(file);
    const bool held = takes_bytes(image) || file.kind == FILE_ZIPPED;
    const std::string& name = image.mount.name;
    if (const u64 limit = held ? longest_file(image, name) : formats_limit(image, name); limit && size > limit)
        return image_refuse(image, "the file is too large (%llu bytes, where this device takes at most %llu)",
                            static_cast<unsigned long long>(size), static_cast<unsigned long long>(limit));
    std::span<u8> contents;
    if (!image.mount.created && takes_bytes(image)) {
        const u64 count = bytes_given(image, name, size);
        contents = whole.read ? whole.bytes : read_start(image, file, count);
        if (contents.size() != count) return refuse_unread(image, file);
        kalp_fseek(file, 0);
        if (device.verify && !device.verify(contents)) return false;
    }
    if (device.load_file && !device.load_file(image, file)) return false;
    if (!device.load) return true;
    if (!image.mount.created) {
        image.mount.given = contents.size();
        if (!start_held(file)) image.mount.given_block = contents;
    }
    return device.load(image, contents);
}

/// The slot forgets its image, and keeps the memory that went with it for the next: a bank that a loader left showing
/// it, refused or not, shows nothing from now on.
void empty_slot(ImageSlot& image) {
    forget_held_file(image);
    for (std::vector<u8>& block : image.mount.memory) {
        memory_forget(block);
        keep_spare(image, std::move(block));
    }
    image.mount = {};
}

bool mount_image(ImageSlot& image, std::string name, const Creation& creation) {
    image_unload(image);
    if (name.empty()) return true;
    image.mount.name = std::move(name);
    osd_image_load_status_changed(&image, false);

    if (!image_slotexists(image)) {
        image_refuse(image, "the system has no such device");
    } else {
        WholeFile whole;
        image.mount.loaded = open_image(image, creation.requested, whole) && give_to_device(image, creation, whole);
    }

    if (!image.mount.loaded) {
        media::explain_refusal(image);
        // A file that was made for the image goes with it, where it would be left behind: a new disk that could not be
        // written is no empty file.
        if (image.mount.created) kalp_fdiscard(std::move(image.mount.file));
        empty_slot(image);
        osd_image_load_status_changed(&image, false);
        return false;
    }
    // Only an image that its device takes resets the machine, where the reset would be asked for before the file is
    // opened, and so for one that is refused too: the user is told of the refusal, and a computer runs on with what it
    // has in memory.
    if ((image.device->flags & DEVICE_RESET_ON_LOAD) && timer_get_time() > 0) machine_reset();
    return true;
}

void unmount_image(ImageSlot& image, bool final) {
    if (!image.mount.loaded) return;
    image.mount.loaded = false;
    if (image.device->unload) image.device->unload(image);
    forget_held_file(image);
    // A file that was written whole takes the place of the old one only now. One that was made for the image and
    // never took a byte of what was written to it is removed.
    if (image.mount.file && image.mount.created && image.mount.write_failed && kalp_fsize(*image.mount.file) == 0)
        kalp_fdiscard(std::move(image.mount.file));
    else if (image.mount.file && !kalp_fcommit(std::move(image.mount.file)))
        image_write_failed(image);
    empty_slot(image);
    osd_image_load_status_changed(&image, final);
}

} // namespace

std::span<u8> media::image_block(ImageSlot& image, std::size_t size) {
    std::vector<std::vector<u8>>& spares = spare_memory_of(image);
    // The spares run from the largest to the smallest: the last that holds the size is the smallest that does.
    const auto fits = std::ranges::find_if(spares.rbegin(), spares.rend(), [size](const std::vector<u8>& block) {
        return block.capacity() >= size && block.capacity() - size <= MAX_SPARE_WASTE;
    });
    std::vector<u8> block;
    if (fits != spares.rend()) {
        block = std::move(*fits);
        spares.erase(std::next(fits).base());
    } else if (!spares.empty() && size > 0) {
        // One is given back as one is made, so that changing the image frees as many blocks as it makes: the largest,
        // which would be held longest.
        spares.erase(spares.begin());
    }
    block.resize(size);
    return image.mount.memory.emplace_back(std::move(block));
}

void media::explain_refusal(ImageSlot& image) {
    if (!image.mount.explained)
        image_refuse(image, "not a valid %s image for this system", device_typename(image_devtype(image)));
}

bool image_load(ImageSlot& image, std::string name) { return mount_image(image, std::move(name), {}); }

bool image_found(const ImageSlot& image, const std::string& name) {
    if (find_on_disk(name) != PathInfo::MISSING) return true;
    if (!image.device) return false;
    const std::vector<FileMode> modes = modes_to_try(image_get_open_mode(image), false);
    if (std::ranges::any_of(modes, [](FileMode mode) { return mode == WRITE || mode == READ_WRITE_CREATE; }))
        return true;
    // An archive stands in the name before its member.
    for (std::size_t end = name.find_last_of("/\\"); end != name.npos && end > 0;
         end = name.find_last_of("/\\", end - 1))
        if (find_on_disk(name.substr(0, end)) == PathInfo::FILE) return true;
    return false;
}

bool image_create(ImageSlot& image, std::string name, int format, ResolvedOptions* create_options) {
    return mount_image(image, std::move(name), {.requested = true, .format = format, .options = create_options});
}

void image_unload(ImageSlot& image) { unmount_image(image, false); }

void image_unload_all(bool early) {
    if (!early) osd_begin_final_unloading();
    for (ImageSlot* image : run.slots_in_use)
        if (early == ((image->device->flags & DEVICE_LOAD_EARLY) != 0)) unmount_image(*image, true);
}
