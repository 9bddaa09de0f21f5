// Reading and writing PNG images, and MNG captures. Every failure leaves a line in the log.
#pragma once

#include "base/types.h"

#include <array>
#include <span>
#include <string_view>
#include <vector>

class Bitmap;
struct FileHandle;

enum PngColorType : u8 {
    PNG_GREY = 0,
    PNG_RGB = 2,
    PNG_PALETTE = 3,
    PNG_GREY_ALPHA = 4,
    PNG_RGB_ALPHA = 6,
};

struct PngInfo {
    u32 width = 0, height = 0;
    u32 x_pixels_per_unit = 0, y_pixels_per_unit = 0;
    std::array<int, 4> screen_location{}; ///< filled by png_read_info only
    double source_gamma = 0;
    u8 resolution_unit = 0; ///< 0 unknown, 1 metre
    u8 bit_depth = 0;
    u8 color_type = 0;
    u8 compression_method = 0, filter_method = 0, interlace_method = 0;

    std::vector<u8> palette;      ///< red, green and blue of each entry
    std::vector<u8> transparency; ///< the opacity of the first palette entries
    std::vector<u8> image;        ///< unfiltered rows; blank for an interlaced file
    u8 bytes_per_pixel = 0;       ///< at least 1
    u32 row_bytes = 0;
    /// Set by a failed read alone, of a file whose image data, palette and transparency run past this many bytes,
    /// the most that its image may take.
    u64 longest_kept = 0;

    std::size_t palette_count() const { return palette.size() / 3; }
};

/// The most of a file that the readers below take. A file in an archive that is longer is opened with this as its
/// limit, so that it is not inflated only to be cut short: an archive of a few megabytes may say that it holds
/// gigabytes.
inline constexpr u64 PNG_LONGEST_FILE = 1024_MiB;

/// The largest image that a caller takes. A file of a few kilobytes may claim gigabytes of pixels, so one beyond this
/// is refused from its header, before any of its pixels are inflated.
struct PngLimit {
    u32 width = UINT32_MAX, height = UINT32_MAX;
    u64 pixels = UINT64_MAX;

    bool admits(u32 image_width, u32 image_height) const {
        return image_width <= width && image_height <= height && u64{image_width} * image_height <= pixels;
    }
};

/// Reads a whole image, from its signature to its IEND chunk. On failure `info` is left as it was; but for an image
/// beyond `limit`, or one whose file holds more than its image may take, whose width and height it then holds, with
/// that length for the second and nothing else.
bool png_read(std::span<const u8> bytes, PngInfo& info, const PngLimit& limit = {});
bool png_read_file(FileHandle& file, PngInfo& info, const PngLimit& limit = {});

/// Reads only the header and the "Screen" text; true when there is a valid one.
bool png_read_info(FileHandle& file, PngInfo& info);

/// Gives each pixel of a 1-, 2- or 4-bit image a byte of its own. Values are not rescaled.
void png_expand_buffer_8bit(PngInfo& info);

/// Drops the palette entries that an image of one byte per pixel does not use, and renumbers its pixels.
void png_delete_unused_colors(PngInfo& info);

/// Queues a text chunk for the next image that is written.
void png_add_text(std::string_view keyword, std::string_view text);

/// Writes every pixel of a bitmap of the running machine, with the names of the program and the system.
bool png_write_bitmap(FileHandle& file, const Bitmap& bitmap);

bool mng_capture_start(FileHandle& file, const Bitmap& bitmap);
bool mng_capture_frame(FileHandle& file, const Bitmap& bitmap);
bool mng_capture_stop(FileHandle& file);
bool mng_capture_status();
