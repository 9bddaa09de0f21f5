// The PNG reader.
#include "video/png.h"

#include "base/byte_reader.h"
#include "base/log.h"
#include "files/file.h"
#include "video/png_format.h"

#include <cstdlib>
#include <optional>

namespace {

using namespace png;

/// Deflate cannot pack more bytes than this into one.
constexpr u64 MAX_INFLATION = 1032;
constexpr u32 MAX_CHUNK_LENGTH = 0x7FFFFFFF;

struct Chunk {
    std::string type;
    std::span<const u8> data;

    bool is_ancillary() const { return type[0] & 0x20; }
};

bool png_verify_signature(ByteReader& file) {
    const std::string found{file.text(SIGNATURE.size())};
    if (!file.ok()) {
        logerror("Unable to read PNG signature (EOF)\n");
        return false;
    }
    if (found != SIGNATURE)
        logerror("PNG signature mismatch found: %s expected: %s\n", found.c_str(), SIGNATURE.data());
    return found == SIGNATURE;
}

/// A file that ends within a chunk's length, type or CRC is meant to be read on, each short field logged, until the
/// comparison of a CRC made of nothing fails it; here the first short field ends the read, with its own line, so that
/// the log tells where the file ended rather than of a checksum that was never there.
std::optional<Chunk> read_chunk(ByteReader& file) {
    const auto cut_short = [](const char* message) {
        logerror(message);
        return std::nullopt;
    };
    const u32 length = file.be32();
    if (!file.ok()) return cut_short("Unexpected EOF in PNG\n");
    Chunk chunk{std::string(file.text(4)), file.bytes(length)};
    if (!file.ok() || length > MAX_CHUNK_LENGTH) return cut_short("Unexpected EOF in PNG file\n");
    const u32 stored_crc = file.be32();
    if (!file.ok()) return cut_short("Unexpected EOF in PNG\n");

    if (const u32 crc = chunk_crc(chunk.type, chunk.data); crc != stored_crc) {
        logerror("CRC check failed while reading PNG chunk %s\n", chunk.type.c_str());
        logerror("Found: %08X  Expected: %08X\n", crc, stored_crc);
        return std::nullopt;
    }
    logerror("Reading PNG chunk %s\n", chunk.type.c_str());
    return chunk;
}

/// Hands `take` each chunk before IEND, with a reader of its fields, until it answers false. A chunk too short for its
/// fields fails the file, and so does an answer of false.
bool read_chunks(std::span<const u8> bytes, auto take) {
    ByteReader file(bytes);
    if (!png_verify_signature(file)) return false;
    while (const auto chunk = read_chunk(file)) {
        if (chunk->type == "IEND") return true;
        ByteReader fields(chunk->data);
        const bool go_on = take(*chunk, fields);
        if (!fields.ok()) {
            logerror("PNG chunk %s is too short\n", chunk->type.c_str());
            break;
        }
        if (!go_on) break;
    }
    return false;
}

void read_header(ByteReader& fields, PngInfo& info) {
    info.width = fields.be32();
    info.height = fields.be32();
    info.bit_depth = fields.byte();
    info.color_type = fields.byte();
    info.compression_method = fields.byte();
    info.filter_method = fields.byte();
    info.interlace_method = fields.byte();
    logerror("PNG IHDR information:\n");
    logerror("Width: %i, Height: %i\n", info.width, info.height);
    logerror("Bit depth %i, color type: %i\n", info.bit_depth, info.color_type);
    logerror("Compression method: %i, filter: %i, interlace: %i\n", info.compression_method, info.filter_method,
             info.interlace_method);
}

void read_resolution(ByteReader& fields, PngInfo& info) {
    info.x_pixels_per_unit = fields.be32();
    info.y_pixels_per_unit = fields.be32();
    info.resolution_unit = fields.byte();
    logerror("Pixel per unit, X axis: %i\n", info.x_pixels_per_unit);
    logerror("Pixel per unit, Y axis: %i\n", info.y_pixels_per_unit);
    logerror(info.resolution_unit ? "Unit is meter\n" : "Unit is unknown\n");
}

struct Text {
    std::string keyword, text;
};

Text read_text(ByteReader& fields) {
    const std::size_t keyword_length = as_text(ByteReader(fields).rest()).find('\0');
    return {std::string(fields.text(keyword_length)), std::string(as_text(fields.skip(1).rest()))};
}

void log_time(ByteReader& fields) {
    const u16 year = fields.be16();
    std::array<u8, 5> rest{};
    fields.read(rest);
    const auto [month, day, hour, minute, second] = rest;
    logerror("Image last-modification time: %i/%i/%i (%i:%i:%i) GMT\n", year, month, day, hour, minute, second);
}

void take_chunk(const Chunk& chunk, ByteReader& fields, PngInfo& info, std::vector<u8>& compressed) {
    if (chunk.type == "IHDR") {
        read_header(fields, info);
    } else if (chunk.type == "PLTE") {
        info.palette.assign(chunk.data.begin(), chunk.data.end());
        logerror("%i palette entries\n", int(info.palette_count()));
    } else if (chunk.type == "tRNS") {
        info.transparency.assign(chunk.data.begin(), chunk.data.end());
        logerror("%i transparent palette entries\n", int(info.transparency.size()));
    } else if (chunk.type == "IDAT") {
        compressed.insert(compressed.end(), chunk.data.begin(), chunk.data.end());
    } else if (chunk.type == "gAMA") {
        info.source_gamma = fields.be32() * 0.00001;
        logerror("Source gamma: %f\n", info.source_gamma);
    } else if (chunk.type == "pHYs") {
        read_resolution(fields, info);
    } else if (chunk.type == "tEXt") {
        const Text text = read_text(fields);
        logerror("Keyword: %s\n", text.keyword.c_str());
        logerror("Text: %s\n", text.text.c_str());
    } else if (chunk.type == "tIME") {
        log_time(fields);
    } else {
        logerror(chunk.is_ancillary() ? "Ignoring ancillary chunk %s\n" : "Ignoring critical chunk %s!\n",
                 chunk.type.c_str());
    }
}

/// 0 for a pair of colour type and depth that the format does not allow. Such a header is refused, as is an image
/// without rows or columns, though its rows could be unfiltered all the same: a caller takes the samples of each pixel
/// by its colour type, and an RGB image of 4 bits, expanded to a byte a pixel, would have each colour read from three
/// of those bytes, past the end of the image at its last pixel.
int bits_per_pixel(const PngInfo& info) {
    const int depth = info.bit_depth;
    if (!std::has_single_bit(info.bit_depth) || depth > 16) return 0;
    switch (info.color_type) {
    case PNG_GREY: return depth;
    case PNG_PALETTE: return depth <= 8 ? depth : 0;
    case PNG_GREY_ALPHA: return depth >= 8 ? 2 * depth : 0;
    case PNG_RGB: return depth >= 8 ? 3 * depth : 0;
    case PNG_RGB_ALPHA: return depth >= 8 ? 4 * depth : 0;
    default: return 0;
    }
}

bool derive_sizes(PngInfo& info) {
    const int pixel_bits = bits_per_pixel(info);
    if (info.width == 0 || info.height == 0 || pixel_bits == 0) {
        logerror("Missing or invalid PNG header\n");
        return false;
    }
    const u64 row_bytes = (u64{info.width} * pixel_bits + 7) / 8;
    if (std::max<u64>(row_bytes + 1, info.width) > UINT32_MAX / info.height) {
        logerror("PNG image is too large\n");
        return false;
    }
    info.bytes_per_pixel = u8(std::max(pixel_bits / 8, 1));
    info.row_bytes = u32(row_bytes);
    return true;
}

/// The rows, each after its filter type.
std::optional<std::vector<u8>> png_inflate_image(const PngInfo& info, std::span<const u8> compressed) {
    const uLongf size = (uLongf{info.row_bytes} + 1) * info.height;
    if (size <= compressed.size() * MAX_INFLATION) {
        std::vector<u8> filtered(size);
        if (info.interlace_method != 0) return filtered;
        uLongf inflated = size;
        const int result = uncompress(filtered.data(), &inflated, compressed.data(), compressed.size());
        if (result == Z_OK && inflated == size) return filtered;
    }
    logerror("Error while inflating image\n");
    return std::nullopt;
}

int predict(u8 filter, int left, int above, int above_left) {
    switch (filter) {
    case FILTER_SUB: return left;
    case FILTER_UP: return above;
    case FILTER_AVERAGE: return (left + above) / 2;
    case FILTER_PAETH: {
        const int estimate = left + above - above_left;
        const auto error = [&](int neighbour) { return std::abs(estimate - neighbour); };
        if (error(left) <= error(above) && error(left) <= error(above_left)) return left;
        return error(above) <= error(above_left) ? above : above_left;
    }
    default: return 0;
    }
}

void png_unfilter(PngInfo& info, std::span<const u8> filtered) {
    const std::size_t length = info.row_bytes, step = info.bytes_per_pixel;
    const std::vector<u8> blank_row(length);
    info.image.resize(length * info.height);

    const u8* above = blank_row.data();
    for (std::size_t y = 0; y < info.height; ++y) {
        const u8 filter = filtered[y * (length + 1)];
        const u8* source = &filtered[y * (length + 1) + 1];
        u8* row = &info.image[y * length];
        // Meant to be told for each byte of the row; told once for the row here, so that one damaged row of a wide
        // image does not fill the log with thousands of lines. Its bytes are copied as they stand.
        if (filter > FILTER_PAETH) logerror("Unknown filter type %i\n", filter);
        for (std::size_t i = 0; i < length; ++i) {
            const u8 left = i < step ? 0 : row[i - step];
            const u8 above_left = i < step ? 0 : above[i - step];
            row[i] = u8(source[i] + predict(filter, left, above[i], above_left));
        }
        above = row;
    }
}

std::optional<std::array<int, 4>> parse_screen_location(const std::string& text) {
    std::array<int, 4> location{};
    const char* next = text.c_str();
    for (int& number : location) {
        char* end = nullptr;
        number = int(std::strtol(next, &end, 0));
        if (end == next) return std::nullopt;
        next = end;
    }
    return location;
}

/// The signature and an IHDR chunk.
constexpr std::size_t HEADER_BYTES = 8 + 12 + 13;
/// What a file may hold besides its image data: the header, palette and texts, and the framing of the IDAT chunks.
constexpr u64 OTHER_CHUNKS = 16_MiB;

/// The longest that a file of an image within `limit` is taken to be, from the header at its start: its rows twice
/// over, as no writer packs them into much more than their own bytes (a stored block adds 5 to 65,535), and the other
/// chunks. A file is meant to be read whole before its header is looked at, so that one padded to a gigabyte behind a
/// small image, or whose texts run to as much, would be held whole; here only what its image allows is read. Where the
/// image is beyond the limit, nothing: the header alone is read, for the refusal. Where the file does not begin with a
/// header that can be weighed, the largest image that the limit admits sets the length.
std::optional<u64> longest_file(std::span<const u8> start, const PngLimit& limit) {
    ByteReader file(start);
    PngInfo header;
    const bool has_header = file.text(SIGNATURE.size()) == SIGNATURE && file.be32() == 13 && file.text(4) == "IHDR";
    header.width = file.be32();
    header.height = file.be32();
    header.bit_depth = file.byte();
    header.color_type = file.byte();
    u64 rows = 0;
    if (has_header && file.ok() && !limit.admits(header.width, header.height)) return std::nullopt;
    if (const int pixel_bits = bits_per_pixel(header); has_header && file.ok() && pixel_bits != 0) {
        const u64 row_bytes = (u64{header.width} * pixel_bits + 7) / 8 + 1;
        rows = header.height > PNG_LONGEST_FILE / row_bytes ? PNG_LONGEST_FILE : row_bytes * header.height;
    } else {
        const u64 pixels = std::min({limit.pixels, u64{limit.width} * limit.height, PNG_LONGEST_FILE});
        rows = pixels * 8 + std::min<u64>(limit.height, pixels);
    }
    return std::min(PNG_LONGEST_FILE, HEADER_BYTES + 2 * rows + OTHER_CHUNKS);
}

/// The file from its start to the end of its IEND chunk, found by the chunks' lengths as they come, or its first
/// `longest` bytes, or as far as it was read when a chunk would end beyond them: it is read in pieces that double in
/// length, so that little of what lies after IEND is read.
std::vector<u8> read_to_end(FileHandle& file, u64 longest) {
    std::vector<u8> bytes;
    u64 next_chunk = SIGNATURE.size();
    kalp_fseek(file, 0);
    for (u64 piece = 64_KiB;; piece *= 2) {
        const std::size_t had = bytes.size(), wanted = std::min(piece, longest);
        bytes.resize(wanted);
        bytes.resize(had + kalp_fread(file, std::span(bytes).subspan(had)));
        // IEND ends the file once its CRC has come too, which may lie in the next piece.
        while (next_chunk + 8 <= bytes.size()) {
            ByteReader head(slice(bytes, next_chunk, 8));
            const u64 chunk_end = next_chunk + 12 + u64{head.be32()};
            if (head.text(4) != "IEND")
                next_chunk = chunk_end;
            else if (chunk_end <= bytes.size())
                return bytes;
            else
                break;
        }
        if (bytes.size() < wanted) return bytes;
        if (wanted == longest || next_chunk > longest) {
            if (kalp_fsize(file) > longest)
                logerror("PNG file runs on past the %llu bytes that its image may take\n",
                         static_cast<unsigned long long>(longest));
            return bytes;
        }
    }
}

} // namespace

bool png_read(std::span<const u8> bytes, PngInfo& info, const PngLimit& limit) {
    PngInfo read;
    std::vector<u8> compressed;
    bool too_large = false;
    // Each header is weighed as it comes, so that nothing after one that is too large, its image data included, is
    // even copied.
    const auto take = [&](const Chunk& chunk, ByteReader& fields) {
        take_chunk(chunk, fields, read, compressed);
        too_large = chunk.type == "IHDR" && fields.ok() && !limit.admits(read.width, read.height);
        if (too_large)
            logerror("PNG image of %u x %u pixels is larger than its reader takes\n", read.width, read.height);
        return !too_large;
    };
    if (!read_chunks(bytes, take)) {
        if (too_large) info = {.width = read.width, .height = read.height};
        return false;
    }
    if (!derive_sizes(read)) return false;

    const auto filtered = png_inflate_image(read, compressed);
    if (!filtered) return false;
    png_unfilter(read, *filtered);
    info = std::move(read);
    return true;
}

bool png_read_file(FileHandle& file, PngInfo& info, const PngLimit& limit) {
    std::vector<u8> header(HEADER_BYTES);
    kalp_fseek(file, 0);
    header.resize(kalp_fread(file, header));
    const std::optional<u64> longest = longest_file(header, limit);
    return png_read(longest ? read_to_end(file, *longest) : header, info, limit);
}

bool png_read_info(FileHandle& file, PngInfo& info) {
    bool found = false;
    const auto take = [&](const Chunk& chunk, ByteReader& fields) {
        if (chunk.type == "IHDR") read_header(fields, info);
        if (chunk.type != "tEXt") return true;
        const Text text = read_text(fields);
        if (text.keyword != "Screen") return true;
        if (const auto location = parse_screen_location(text.text)) {
            info.screen_location = *location;
            found = true;
            const auto [a, b, c, d] = *location;
            logerror("Screen location found at %i, %i, %i, %i\n", a, b, c, d);
        } else {
            logerror("Invalid %s value %s\n", text.keyword.c_str(), text.text.c_str());
        }
        return true;
    };
    return read_chunks(read_to_end(file, PNG_LONGEST_FILE), take) && found;
}

void png_expand_buffer_8bit(PngInfo& info) {
    const int depth = info.bit_depth;
    const std::size_t pixel_count = std::size_t{info.width} * info.height;
    if (depth >= 8) return;

    std::vector<u8> pixels(pixel_count);
    for (std::size_t y = 0; y < info.height; ++y) {
        const u8* row = &info.image[y * info.row_bytes];
        for (std::size_t x = 0; x < info.width; ++x) {
            pixels[y * info.width + x] = bits(row[x * depth / 8], packed_shift(x, depth), depth);
        }
    }
    info.image = std::move(pixels);
}

void png_delete_unused_colors(PngInfo& info) {
    std::array<bool, 256> used{};
    for (const u8 pixel : info.image) used[pixel] = true;

    std::array<u8, 256> new_index{};
    std::vector<u8> palette, transparency;
    for (std::size_t i = 0; i < std::min(info.palette_count(), used.size()); ++i) {
        if (!used[i]) continue;
        new_index[i] = u8(palette.size() / 3);
        for (const u8 channel : slice(info.palette, 3 * i, 3)) palette.push_back(channel);
        if (i < info.transparency.size()) transparency.push_back(info.transparency[i]);
    }
    for (u8& pixel : info.image) pixel = new_index[pixel];

    const int dropped = int(info.palette_count() - palette.size() / 3);
    if (dropped > 0) logerror("%i unused pen(s) deleted\n", dropped);
    info.palette = std::move(palette);
    info.transparency = std::move(transparency);
}
