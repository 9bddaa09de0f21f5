// Image slots: finding them, and what they tell of the files they hold.
#include "media/image.h"

#include "base/log.h"
#include "base/text.h"
#include "core/driver.h"
#include "core/message.h"
#include "core/timer.h"
#include "host/options.h"
#include "media/crc_file.h"
#include "media/slot.h"
#include "media/utilities.h"

#include <algorithm>

#include <zlib.h>

media::Run media::run;

using media::run;
using media::SLOTS_PER_TYPE;
using media::SoftwareInfo;

namespace {

void tell_user(const ImageSlot& image, const std::string& text) {
    dorv_printf("%s: %s\n", printable(image.mount.name).c_str(), printable(text).c_str());
    if (timer_get_time() > 0) usrintf_showmessage_secs(5, "%s: %s", image_basename(image).c_str(), text.c_str());
}

/// Tells of a file that ends before the length that it had as it was opened, as one in a folder that is cut short
/// while it is mounted does: the CRC of what was read is not that of the file, and none is taken.
std::nullopt_t tell_cut_short(const ImageSlot& image, u64 read, u64 size) {
    image_complain(image, "the file ended after %llu of its %llu bytes as it was read for its CRC, which is not taken",
                   static_cast<unsigned long long>(read), static_cast<unsigned long long>(size));
    return std::nullopt;
}

/// The CRC `crc` continued over the file from `start` to its end, `size`. In pieces, for an image of many megabytes; a
/// small one takes a piece of its own size. The file is read through once, when the CRC is first asked for. Nothing
/// where it ends before `size`.
std::optional<u32> continue_crc(const ImageSlot& image, FileHandle& file, u64 start, u64 size, u32 crc) {
    std::vector<u8> piece(std::clamp<u64>(size - std::min(start, size), 1, 64_KiB));
    kalp_fseek(file, static_cast<s64>(start));
    u64 read = start;
    while (read < size) {
        const std::size_t count = kalp_fread(file, std::span(piece).first(std::min<u64>(piece.size(), size - read)));
        if (count == 0) return tell_cut_short(image, read, size);
        crc = crc32(crc, piece.data(), count);
        read += count;
    }
    return crc;
}

/// The first bytes of the file that its device was given: from the slot's memory where they were read into it, and
/// otherwise from the file, which holds them, as they are now. An archive's member that a later read inflated
/// further may have moved them, so nothing that the device was given is kept for them. Nothing where the file no
/// longer holds them all, as one whose stream a later read found damaged does not.
std::optional<std::span<const u8>> given_bytes(const ImageSlot& image) {
    const u64 given = *image.mount.given;
    if (image.mount.given_block.size() == given) return image.mount.given_block;
    const FileHandle& file = *image.mount.file;
    if (file.data.size() < given) return tell_cut_short(image, file.data.size(), kalp_fsize(file));
    return std::span<const u8>(file.data).first(given);
}

/// From the bytes that the device was given, which are only read while its CRC is asked for, and of a file longer than
/// those from the rest of it too; otherwise from the file. The file's position is left alone, since its device may be
/// using it. Nothing where the file could not be read to the length that it had as it opened.
std::optional<u32> compute_crc(ImageSlot& image) {
    FileHandle& file = *image.mount.file;
    const u64 position = kalp_ftell(file), size = kalp_fsize(file);
    std::optional<u32> crc;
    if (image.mount.given) {
        const auto bytes = given_bytes(image);
        if (!bytes) return std::nullopt;
        crc = image.device->partialcrc ? image.device->partialcrc(*bytes) : crc32_z(0, bytes->data(), bytes->size());
        // A device with a reach was given only the start of a longer file; its partial CRC, where it has one, is a
        // plain CRC of what follows a header, and goes on over the rest as one.
        if (bytes->size() == size) return crc;
        if (const std::optional<u32> whole = kalp_farchive_crc(file)) {
            // An archive's member that is not held whole gives the CRC of the rest from the CRC of the whole, which
            // was taken of its bytes as it was read through as it opened, and the start's own, where the rest would
            // be inflated and held for it.
            const u64 rest = size - bytes->size();
            const auto start_crc = static_cast<u32>(crc32_z(0, bytes->data(), bytes->size()));
            const auto rest_crc =
                static_cast<u32>(*whole ^ crc32_combine64(start_crc, 0, static_cast<z_off64_t>(rest)));
            crc = static_cast<u32>(crc32_combine64(*crc, rest_crc, static_cast<z_off64_t>(rest)));
        } else {
            crc = continue_crc(image, file, bytes->size(), size, *crc);
        }
        // A device that logs its partial CRC logged that of its first bytes alone.
        if (crc)
            logerror("CRC of the file's %llu bytes, as its device takes it: %08x\n",
                     static_cast<unsigned long long>(size), *crc);
    } else if (image.device->partialcrc) {
        // Only a device that works on the open file comes here: each device of a partial CRC that is given the file's
        // bytes has its CRC taken from those above. Such a file was held to the longest that the device's formats
        // allow as it was mounted; where they set no limit, the general limit on any file holds the read.
        const std::vector<u8> bytes = kalp_fread_all(file);
        if (bytes.size() == std::min<u64>(size, LONGEST_WHOLE_FILE))
            crc = image.device->partialcrc(bytes);
        else
            tell_cut_short(image, bytes.size(), size);
    } else if (const std::optional<u32> known = kalp_farchive_crc(file)) {
        // An archive's member that is not held whole has its CRC from the archive, or from its bytes where they
        // disagree with the archive's, where it would be inflated whole.
        crc = *known;
    } else {
        crc = continue_crc(image, file, 0, size, 0);
    }
    kalp_fseek(file, static_cast<s64>(position));
    return crc;
}

const SystemDriver* next_relative(const SystemDriver& system) {
    for (const SystemDriver* relative : {system.parent, system.compatible_parent})
        if (relative && !(relative->flags & NOT_A_DRIVER)) return relative;
    return nullptr;
}

/// Taken once for each image that asks for it; nothing where it could not be.
std::optional<u32> crc_of(ImageSlot& image) {
    if (!image.mount.crc && !image.mount.crc_failed) {
        image.mount.crc = compute_crc(image);
        image.mount.crc_failed = !image.mount.crc;
    }
    return image.mount.crc;
}

/// The CRC is taken only once a database is found, as most systems have none. The line is taken whole, where it would
/// be read into 1024 bytes and cut there.
std::string database_line(ImageSlot& image) {
    constexpr int MAX_RELATIVES = 16; // two systems may each run the other's software
    const SystemDriver* system = run.driver;
    for (int tried = 0; system && tried < MAX_RELATIVES; ++tried, system = next_relative(*system)) {
        auto database = crcfile_open(system->name, system->name, FT_CRC);
        if (!database) continue;
        const std::optional<u32> crc = crc_of(image);
        if (!crc) return {};
        const std::string key = strprintf("%08x", *crc);
        std::string line = crcfile_load_string(*database, system->name, 0, key);
        if (line.empty()) continue;
        logerror("found CRC %s= %s\n", key.c_str(), line.c_str());
        return line;
    }
    return {};
}

SoftwareInfo look_up(ImageSlot& image) {
    const std::string line = database_line(image);
    std::vector<std::string_view> fields = split(line, '|');
    std::erase(fields, "");
    fields.resize(5);
    const auto trimmed = [&](int field) { return std::string(trim(fields[field])); };
    return {trimmed(0), trimmed(1), trimmed(2), trimmed(3), std::string(fields[4])};
}

bool is_identifiable(const ImageSlot& image) { return image.mount.file && !image.mount.writable; }

const SoftwareInfo& software_info(ImageSlot& image) {
    static const SoftwareInfo unknown;
    if (!is_identifiable(image)) return unknown;
    if (!image.mount.software) image.mount.software = look_up(image);
    return *image.mount.software;
}

std::string battery_file_name(const ImageSlot& image) { return strip_extension(image_basename(image)); }

/// One in an archive is inflated no further than the memory that it fills is read.
FilePtr open_battery_file(const ImageSlot& image) {
    const std::string name = battery_file_name(image);
    return name.empty() ? nullptr : kalp_fopen(run.driver->name, name, FT_NVRAM);
}

} // namespace

void dorv_printf(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    const std::string text = vstrprintf(format, arguments);
    va_end(arguments);
    if (options.printf_output)
        options.printf_output(text);
    else
        std::fputs(text.c_str(), stdout);
}

bool image_refuse(ImageSlot& image, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    tell_user(image, vstrprintf(format, arguments));
    va_end(arguments);
    image.mount.explained = true;
    return false;
}

void image_complain(const ImageSlot& image, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    tell_user(image, vstrprintf(format, arguments));
    va_end(arguments);
}

void image_write_failed(ImageSlot& image, std::string_view own_reason) {
    if (!image.mount.write_failed) {
        std::string reason(own_reason);
        if (reason.empty() && image.mount.file) reason = kalp_fwrite_failure(*image.mount.file);
        tell_user(image, reason.empty() ? "the file could not be written" : "the file could not be written: " + reason);
    }
    image.mount.write_failed = true;
}

ImageSlot& image_from_devtype_and_index(DeviceType type, int index) {
    return run.slots[type * SLOTS_PER_TYPE + std::min<unsigned>(index, MAX_DEVICE_SLOTS)];
}

ImageSlot& image_from_device_and_index(const DeviceDescriptor& device, int index) {
    return image_from_devtype_and_index(device.type, index);
}

ImageSlot& image_from_absolute_index(int index) {
    if (index < 0 || index >= DEVICE_TYPE_COUNT * MAX_DEVICE_SLOTS) return run.slots.back();
    return image_from_devtype_and_index(static_cast<DeviceType>(index / MAX_DEVICE_SLOTS), index % MAX_DEVICE_SLOTS);
}

DeviceType image_devtype(const ImageSlot& image) {
    return static_cast<DeviceType>(media::slot_position(image) / SLOTS_PER_TYPE);
}
int image_index_in_device(const ImageSlot& image) {
    return static_cast<int>(media::slot_position(image) % SLOTS_PER_TYPE);
}

int image_absolute_index(const ImageSlot& image) {
    const int index = image_index_in_device(image);
    return index < MAX_DEVICE_SLOTS ? image_devtype(image) * MAX_DEVICE_SLOTS + index : -1;
}

const DeviceDescriptor* image_device(const ImageSlot& image) { return image.device; }

bool image_slotexists(const ImageSlot& image) {
    return image.device && image_index_in_device(image) < image.device->count;
}

void image_set_open_mode_callback(ImageSlot& image, ImageOpenMode (*choose)(const ImageSlot&)) {
    image.open_mode_callback = choose;
}

ImageOpenMode image_get_open_mode(const ImageSlot& image) {
    if (image.open_mode_callback) return image.open_mode_callback(image);
    return image.device ? image.device->open_mode : IMAGE_READ;
}

ImageOpenMode image_open_reader_then_punches(const ImageSlot& image) {
    return image_index_in_device(image) == 0 ? IMAGE_READ : IMAGE_WRITE;
}

bool image_exists(const ImageSlot& image) { return !image.mount.name.empty(); }
FileHandle* image_fp(const ImageSlot& image) { return image.mount.file.get(); }
bool image_is_writable(const ImageSlot& image) { return image.mount.writable; }
bool image_has_been_created(const ImageSlot& image) { return image.mount.created; }
void image_make_readonly(ImageSlot& image) { image.mount.writable = false; }

u32 image_length(const ImageSlot& image) {
    return image.mount.file ? std::min<u64>(kalp_fsize(*image.mount.file), UINT32_MAX) : 0;
}

const std::string& image_filename(const ImageSlot& image) { return image.mount.name; }
std::string image_basename(const ImageSlot& image) { return osd_basename(image.mount.name); }

std::string image_filetype(const ImageSlot& image) { return name_extension(image.mount.name); }

/// The extension of the file's own name, where the text after the last dot of the whole name would take a dot in a
/// folder's name for one: "old.disks/game" has none.
std::string name_extension(std::string_view name) {
    const std::string base = osd_basename(name);
    const std::size_t dot = base.rfind('.');
    return dot == base.npos ? "" : base.substr(dot + 1);
}

std::string image_filedir(const ImageSlot& image) {
    std::string path = image.mount.name;
    for (std::size_t cut; (cut = path.find_last_of("\\/:")) != path.npos;) {
        path.resize(cut);
        if (osd_get_path_info(FT_SOFTWARE, 0, path) == PathInfo::DIRECTORY) break;
    }
    return path;
}

u32 image_crc(ImageSlot& image) { return is_identifiable(image) ? crc_of(image).value_or(0) : 0; }
const std::string& image_longname(ImageSlot& image) { return software_info(image).longname; }
const std::string& image_manufacturer(ImageSlot& image) { return software_info(image).manufacturer; }
const std::string& image_year(ImageSlot& image) { return software_info(image).year; }
const std::string& image_playable(ImageSlot& image) { return software_info(image).playable; }
const std::string& image_extrainfo(ImageSlot& image) { return software_info(image).extrainfo; }

bool image_battery_load(const ImageSlot& image, std::span<u8> memory) {
    if (image_battery_read(image, memory)) return true;
    // One block: a range's fill would check each byte under the address sanitizer.
    std::fill(memory.begin(), memory.end(), u8{0});
    return false;
}

bool image_battery_read(const ImageSlot& image, std::span<u8> memory) {
    if (memory.empty()) return false;
    const FilePtr file = open_battery_file(image);
    if (!file) {
        if (const std::optional<u32> length = kalp_fshort_member())
            image_complain(image,
                           "its battery file is not read: the archive's member is shorter than the archive says "
                           "(%u bytes)",
                           *length);
        return false;
    }
    // A member of an archive is inflated only as far as the memory reaches, however long its archive says it is.
    const std::span<u8> beyond_file = memory.subspan(kalp_fread(*file, memory));
    std::fill(beyond_file.begin(), beyond_file.end(), u8{0});
    // One whose stored bytes are found to end as the memory is read, before the length that its archive gives, is not
    // taken, as one that is known to be so as it opens is not: what it gave may not be what the battery held.
    if (const std::string why = kalp_fread_failure(*file); !why.empty()) {
        image_complain(image, "its battery file is not read: %s", why.c_str());
        std::fill(memory.begin(), memory.end(), u8{0});
        return false;
    }
    if (const u64 size = kalp_fsize(*file); size != memory.size() && file->kind == FILE_ZIPPED) {
        // The battery is next written beside the archive, which is never written over: nothing is lost, so no copy is
        // kept, and none failed.
        image_complain(image,
                       "its battery file holds %llu bytes, where the memory it fills has %zu; the archive that holds "
                       "it is not written over",
                       static_cast<unsigned long long>(size), memory.size());
    } else if (size != memory.size()) {
        // The rest would be lost when the battery is next written.
        const std::optional<std::string> copy = kalp_fbackup(*file);
        image_complain(image, "its battery file holds %llu bytes, where the memory it fills has %zu; %s%s",
                       static_cast<unsigned long long>(size), memory.size(),
                       copy ? "the file is kept as it was in " : "no copy of it could be kept",
                       copy ? osd_basename(*copy).c_str() : "");
    }
    return true;
}

bool image_battery_save(ImageSlot& image, std::span<const u8> memory) {
    if (memory.empty() || !image_exists(image)) return false;
    const std::string name = battery_file_name(image);
    if (!name.empty() && kalp_fsave(run.driver->name, name, FT_NVRAM, memory)) return true;
    image_battery_save_failed(image);
    return false;
}

void image_battery_save_failed(ImageSlot& image) {
    if (!image.mount.battery_failed) {
        const std::string reason = kalp_save_failure();
        image_complain(image, "its battery file could not be written%s%s", reason.empty() ? "" : ": ", reason.c_str());
    }
    image.mount.battery_failed = true;
}

std::span<u8> image_malloc(ImageSlot& image, std::size_t size, u8 fill) {
    const std::span<u8> block = media::image_block(image, size);
    // One block: a range's fill would check each byte under the address sanitizer.
    std::fill(block.begin(), block.end(), fill);
    return block;
}

TagPool& image_tags(ImageSlot& image) { return image.tags; }

std::string image_state_name() {
    for (const ImageSlot* image : run.slots_in_use)
        if (image_exists(*image)) return battery_file_name(*image);
    return {};
}

u32 image_state_crc() {
    u32 crc = 0;
    for (ImageSlot* image : run.slots_in_use) {
        if (!image_exists(*image) || !is_identifiable(*image)) continue;
        u8 bytes[4];
        const u32 image_crc = crc_of(*image).value_or(0);
        for (int place = 0; place < 4; ++place) bytes[place] = static_cast<u8>(image_crc >> 8 * place);
        crc = crc32(crc, bytes, sizeof bytes);
    }
    return crc;
}
