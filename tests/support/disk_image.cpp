// Compressed hard disks, for tests.
#include "support/disk_image.h"

#include "base/log.h"
#include "base/text.h"
#include "support/scratch.h"

void use_plain_disk_names() {
    chd_set_interface({[](std::string_view name, FileMode mode) {
        // A relative name gets "./" in front, so "a.chd" is opened as "./a.chd"; an absolute one
        // is passed on as it is.
        return kalp_fopen("", osd_is_absolute_path(name) ? name : "./" + std::string(name), FT_SOFTWARE, mode);
    }});
}

void write_disk_image(const std::string& path, std::span<const u8> data, u32 hunk_bytes, ChdCompression compression) {
    use_plain_disk_names();
    const std::string source = path + ".raw";
    write_file(source, data);
    chd_create(path, data.size(), hunk_bytes, compression);
    const ChdPtr disk = chd_open(path, true);
    // A cylinder is 2 x 4 x 512 = 4096 bytes, so 1 MiB gives 256 cylinders, and a last part of a
    // cylinder is not counted. The closing zero is stored as part of the metadata.
    const std::string geometry = strprintf(CHD_GEOMETRY_FORMAT, static_cast<int>(data.size() / 4096), 2, 4, 512) + '\0';
    if (!disk || chd_set_metadata(*disk, CHD_TAG_GEOMETRY, 0, as_bytes(geometry)) != ChdError::NONE ||
        chd_compress(*disk, source, 0) != ChdError::NONE)
        fatal_error("cannot make the disk %s\n", path.c_str());
    std::remove(source.c_str());
}
