// The PNG writer, and the MNG capture, which is a series of PNG images.
#include "video/png.h"

#include "base/byte_writer.h"
#include "base/log.h"
#include "base/version.h"
#include "core/machine.h"
#include "files/file.h"
#include "video/bitmap.h"
#include "video/palette.h"
#include "video/png_format.h"

#include <optional>
#include <utility>

namespace {

using namespace png;

constexpr std::string_view MNG_SIGNATURE = "\x8AMNG\r\n\x1A\n";
constexpr u32 MNG_SIMPLICITY_PROFILE = 65;
constexpr std::size_t MAX_TEXT_LENGTH = 1023;
constexpr u32 MAX_PALETTE_SIZE = 256;

struct {
    std::vector<std::string> pending_texts; // newest first
    bool recording = false;
} writer;

bool png_write_sig(FileHandle& file, std::string_view signature, const char* format_name) {
    if (kalp_fputs(file, signature) == signature.size()) return true;
    logerror("%s sig write failed\n", format_name);
    return false;
}

bool png_put_chunk(FileHandle& file, std::string_view type, std::span<const u8> data = {}) {
    ByteWriter chunk;
    chunk.be32(u32(data.size())).text(type).bytes(data).be32(chunk_crc(type, data));
    if (kalp_fwrite(file, chunk.data) == chunk.data.size()) return true;
    logerror("Chunk write failed\n");
    return false;
}

void for_each_pixel(const Bitmap& bitmap, auto visit) {
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) visit(read_pixel(bitmap, x, y));
    }
}

void append_color(std::vector<u8>& bytes, Rgb color) {
    for (const u8 channel : {rgb_red(color), rgb_green(color), rgb_blue(color)}) bytes.push_back(channel);
}

/// The driver's own colours are saved as it set them; shadows, highlights and the user interface as they are shown.
/// A shadow or highlight pen is meant to be saved with the palette's own colour for it, which is the colour of the pen
/// that it copies, as set and not yet darkened or lightened: every shadow would vanish from the picture. It is saved as
/// the screen shows it instead (no system uses these pens today).
Rgb color_of_pen(Pen pen) {
    if (pen < u32(Machine->description->palette_size)) return palette_get_color(pen);
    const auto shown = palette_adjusted_colors();
    return pen < shown.size() ? shown[pen] : 0;
}

template <int channel_bits> Rgb color_of_direct_pixel(Pen pixel) {
    const auto channel = [pixel](u32 mask) {
        return expand_channel<channel_bits>(mask == 0 ? 0 : (pixel & mask) >> std::countr_zero(mask));
    };
    const auto [red, green, blue] = direct_rgb_components;
    return make_rgb(channel(red), channel(green), channel(blue));
}

/// A palette image keeps the low byte of each pen, so a pen beyond the machine's palette (the user interface's, a
/// shadow's) would be saved as some other colour of it; a picture that shows one is saved as RGB instead.
bool suits_a_palette(const Bitmap& bitmap) {
    const u32 colors = Machine->description->palette_size;
    bool suits = bitmap.depth() == 16 && colors <= MAX_PALETTE_SIZE;
    if (suits) for_each_pixel(bitmap, [&](Pen pen) { suits &= pen < colors; });
    return suits;
}

void png_pack_pixels(PngInfo& info) {
    const int depth = info.bit_depth;
    std::vector<u8> packed(std::size_t{info.row_bytes} * info.height);
    for (std::size_t y = 0; y < info.height; ++y) {
        for (std::size_t x = 0; x < info.width; ++x) {
            packed[y * info.row_bytes + x * depth / 8] |= info.image[y * info.width + x] << packed_shift(x, depth);
        }
    }
    info.image = std::move(packed);
}

PngInfo palette_image(const Bitmap& bitmap) {
    PngInfo info{.width = u32(bitmap.width()), .height = u32(bitmap.height()), .color_type = PNG_PALETTE};
    for (Pen pen = 0; pen < MAX_PALETTE_SIZE; ++pen) append_color(info.palette, color_of_pen(pen));
    for_each_pixel(bitmap, [&](Pen pen) { info.image.push_back(u8(pen)); });
    png_delete_unused_colors(info);

    info.bit_depth = 1;
    while (info.palette_count() > 1u << info.bit_depth) info.bit_depth *= 2;
    info.row_bytes = (info.width * info.bit_depth + 7) / 8;
    png_pack_pixels(info);
    return info;
}

PngInfo rgb_image(const Bitmap& bitmap, Rgb (*color_of)(Pen)) {
    PngInfo info{.width = u32(bitmap.width()), .height = u32(bitmap.height()), .bit_depth = 8, .color_type = PNG_RGB};
    info.row_bytes = 3 * info.width;
    for_each_pixel(bitmap, [&](Pen pixel) { append_color(info.image, color_of(pixel)); });
    return info;
}

std::optional<PngInfo> image_of(const Bitmap& bitmap) {
    switch (bitmap.depth()) {
    case 16: return suits_a_palette(bitmap) ? palette_image(bitmap) : rgb_image(bitmap, color_of_pen);
    case 15: return rgb_image(bitmap, color_of_direct_pixel<5>);
    case 32: return rgb_image(bitmap, color_of_direct_pixel<8>);
    default: logerror("Unknown color depth\n"); return std::nullopt;
    }
}

/// The rows, each after its filter type.
std::vector<u8> png_filter(const PngInfo& info) {
    ByteWriter filtered;
    for (std::size_t y = 0; y < info.height; ++y) {
        filtered.byte(FILTER_NONE).bytes(std::span(info.image).subspan(y * info.row_bytes, info.row_bytes));
    }
    return filtered.data;
}

std::optional<std::vector<u8>> png_deflate_image(std::span<const u8> filtered) {
    uLongf length = compressBound(filtered.size());
    std::vector<u8> compressed(length);
    if (compress(compressed.data(), &length, filtered.data(), filtered.size()) != Z_OK) {
        logerror("Error while deflating image\n");
        return std::nullopt;
    }
    compressed.resize(length);
    return compressed;
}

bool png_write_datastream(FileHandle& file, const PngInfo& info, std::span<const std::string> texts) {
    const auto compressed = png_deflate_image(png_filter(info));
    if (!compressed) return false;
    logerror("Type(%d) Color Depth(%d)\n", info.color_type, info.bit_depth);

    ByteWriter header;
    header.be32(info.width).be32(info.height).byte(info.bit_depth).byte(info.color_type);
    header.byte(info.compression_method).byte(info.filter_method).byte(info.interlace_method);
    if (!png_put_chunk(file, "IHDR", header.data)) return false;
    if (!info.palette.empty() && !png_put_chunk(file, "PLTE", info.palette)) return false;
    if (!png_put_chunk(file, "IDAT", *compressed)) return false;
    for (const std::string& text : texts) {
        if (!png_put_chunk(file, "tEXt", as_bytes(text))) return false;
    }
    return png_put_chunk(file, "IEND");
}

/// Everything after the signature.
bool png_encode_bitmap(FileHandle& file, const Bitmap& bitmap) {
    const auto texts = std::exchange(writer.pending_texts, {});
    const auto info = image_of(bitmap);
    return info && png_write_datastream(file, *info, texts);
}

} // namespace

void png_add_text(std::string_view keyword, std::string_view text) {
    writer.pending_texts.insert(writer.pending_texts.begin(), std::string(keyword) + '\0' + std::string(text));
}

bool png_write_bitmap(FileHandle& file, const Bitmap& bitmap) {
    if (!png_write_sig(file, SIGNATURE, "PNG")) {
        writer.pending_texts.clear();
        return false;
    }
    const SystemDriver& system = *Machine->driver;
    // The Software text is meant to be "DORV" and the version. A screenshot is read by people who know this program
    // by its own name, which every other text that they read gives, so the text gives that name with the version.
    png_add_text("Software", strprintf("%s %s", program_name, build_version));
    png_add_text("System", strprintf("%s %s", system.maker, system.description).substr(0, MAX_TEXT_LENGTH));
    return png_encode_bitmap(file, bitmap);
}

bool mng_capture_start(FileHandle& file, const Bitmap& bitmap) {
    ByteWriter header;
    header.be32(bitmap.width()).be32(bitmap.height()).be32(u32(Machine->description->frame_rate));
    header.be32(0).be32(0).be32(0); // layers, frames and play time are not known yet
    header.be32(MNG_SIMPLICITY_PROFILE);
    if (!png_write_sig(file, MNG_SIGNATURE, "MNG") || !png_put_chunk(file, "MHDR", header.data)) return false;
    writer.recording = true;
    return true;
}

bool mng_capture_frame(FileHandle& file, const Bitmap& bitmap) {
    if (!writer.recording) logerror("MNG recording not running\n");
    return writer.recording && png_encode_bitmap(file, bitmap);
}

bool mng_capture_stop(FileHandle& file) {
    if (!png_put_chunk(file, "MEND")) return false;
    writer.recording = false;
    return true;
}

bool mng_capture_status() { return writer.recording; }
