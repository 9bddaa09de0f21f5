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

/// How much of a chunk's data is kept: the image data, palette and transparency whole, as the image is made of them,
/// and the first bytes of any other chunk, which its fields lie within.
constexpr u32 KEPT_FIELDS = 4096;
/// The piece of a chunk's data beyond those bytes that is read at a time, for its CRC alone.
constexpr std::size_t PASSED_PIECE = 64_KiB;

struct ChunkHead {
    u32 length = 0;
    std::string type;

    bool is_ancillary() const { return type[0] & 0x20; }
    bool is_kept_whole() const { return type == "IDAT" || type == "PLTE" || type == "tRNS"; }
};

struct Chunk {
    ChunkHead head;
    std::span<const u8> data; ///< as much of it as is kept
};

bool png_verify_signature(std::span<const u8> start) {
    ByteReader file(start);
    const std::string found{file.text(SIGNATURE.size())};
    if (!file.ok()) {
        logerror("Unable to read PNG signature (EOF)\n");
        return false;
    }
    if (found != SIGNATURE)
        logerror("PNG signature mismatch found: %s expected: %s\n", found.c_str(), SIGNATURE.data());
    return found == SIGNATURE;
}

/// A file's chunks, read through once from its start. A chunk's data is meant to be read whole into a buffer of its
/// own before its CRC is compared; here only what is kept of it is held (`KEPT_FIELDS`), and the rest is read through
/// in pieces for the CRC, so that a text or other chunk of many megabytes costs one piece of memory. One that would run
/// past the file's end is refused from its length, unread.
class ChunkReader {
public:
    explicit ChunkReader(FileHandle& file) : file(file), file_size(kalp_fsize(file)) { kalp_fseek(file, 0); }

    bool begin() {
        std::array<u8, SIGNATURE.size()> start{};
        return png_verify_signature(std::span(start).first(read(start)));
    }

    /// A file that ends within a chunk's length, type or CRC is meant to be read on, each short field logged, until the
    /// comparison of a CRC made of nothing fails it; here the first short field ends the read, with its own line, so
    /// that the log tells where the file ended rather than of a checksum that was never there.
    std::optional<ChunkHead> next() {
        std::array<u8, 8> fields{};
        const std::size_t got = read(fields);
        ByteReader head{std::span(fields).first(got)};
        ChunkHead chunk{.length = head.be32()};
        if (!head.ok()) return cut_short("Unexpected EOF in PNG\n");
        chunk.type = head.text(4);
        if (!head.ok() || chunk.length > MAX_CHUNK_LENGTH || position + chunk.length > file_size)
            return cut_short("Unexpected EOF in PNG file\n");
        return chunk;
    }

    /// Appends the first `kept` bytes of the data of the chunk that `next` gave to `held`, reads through the rest, and
    /// checks the CRC. The log tells of a file cut short or of a CRC that differs.
    bool read_data(const ChunkHead& chunk, std::vector<u8>& held, u32 kept) {
        const std::size_t start = held.size();
        held.resize(start + kept);
        const std::span<u8> fields = std::span(held).subspan(start);
        bool whole = read(fields) == kept;
        u32 crc = chunk_crc(chunk.type, fields);
        std::vector<u8> piece(std::min<std::size_t>(chunk.length - kept, PASSED_PIECE));
        for (u32 left = chunk.length - kept; whole && left > 0;) {
            const std::span<u8> part = std::span(piece).first(std::min<std::size_t>(left, piece.size()));
            whole = read(part) == part.size();
            crc = u32(crc32_z(crc, part.data(), part.size()));
            left -= u32(part.size());
        }
        std::array<u8, 4> stored{};
        if (!whole || read(stored) < stored.size()) {
            logerror(whole ? "Unexpected EOF in PNG\n" : "Unexpected EOF in PNG file\n");
            return false;
        }
        if (const u32 stored_crc = load_be<u32>(stored.data()); crc != stored_crc) {
            logerror("CRC check failed while reading PNG chunk %s\n", chunk.type.c_str());
            logerror("Found: %08X  Expected: %08X\n", crc, stored_crc);
            return false;
        }
        logerror("Reading PNG chunk %s\n", chunk.type.c_str());
        return true;
    }

private:
    FileHandle& file;
    u64 file_size;
    u64 position = 0;

    std::size_t read(std::span<u8> bytes) {
        const std::size_t got = kalp_fread(file, bytes);
        position += got;
        return got;
    }

    static std::nullopt_t cut_short(const char* message) {
        logerror(message);
        return std::nullopt;
    }
};

/// Where a chunk's data goes: the bytes kept of it are appended to `held`. A chunk given no place fails the file.
struct Place {
    std::vector<u8>* held = nullptr;
    u32 kept = 0;
};

/// Hands `take` each chunk before IEND, with a reader of the bytes kept of it, until it answers false; `place` says
/// where those bytes go. A chunk too short for its fields fails the file, and so does an answer of false.
///
/// The order of the chunks is meant to go unchecked, a header being taken wherever it comes; here a file whose first
/// chunk is not its header is refused from that chunk's length and type, before any of its data is weighed, held or
/// read. Any writer puts the header first, and a file that began with image data of a gigabyte would otherwise be
/// weighed against the largest image that the caller takes, with no header yet to size it, and held whole before
/// anything refused it.
bool read_chunks(FileHandle& file, auto place, auto take) {
    ChunkReader reader(file);
    if (!reader.begin()) return false;
    std::vector<u8> scratch;
    for (bool first = true; const auto head = reader.next(); first = false) {
        if (first && head->type != "IHDR") {
            logerror("PNG file begins with chunk %s, not with its IHDR header\n", head->type.c_str());
            break;
        }
        if (head->type == "IEND") return reader.read_data(*head, scratch, 0);
        Place where = place(*head);
        if (!where.held) break;
        const std::size_t start = where.held->size();
        if (!reader.read_data(*head, *where.held, where.kept)) break;
        const Chunk chunk{*head, std::span(*where.held).subspan(start)};
        ByteReader fields(chunk.data);
        const bool go_on = take(chunk, fields);
        if (!fields.ok()) {
            logerror("PNG chunk %s is too short\n", head->type.c_str());
            break;
        }
        if (!go_on) break;
    }
    return false;
}

/// The chunk's first bytes, in `scratch`, for a chunk that is not kept whole.
Place fields_of(const ChunkHead& chunk, std::vector<u8>& scratch) {
    scratch.clear();
    return {&scratch, std::min(chunk.length, KEPT_FIELDS)};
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

/// The keyword must end within the bytes kept of the chunk. The text is meant to be logged whole; here as much of it
/// as is kept, which is all of any but a text of kilobytes.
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

/// The image data is kept where `place` put it, and needs nothing more.
void take_chunk(const Chunk& chunk, ByteReader& fields, PngInfo& info) {
    const std::string& type = chunk.head.type;
    if (type == "IHDR") {
        read_header(fields, info);
    } else if (type == "PLTE") {
        info.palette.assign(chunk.data.begin(), chunk.data.end());
        logerror("%i palette entries\n", int(info.palette_count()));
    } else if (type == "tRNS") {
        info.transparency.assign(chunk.data.begin(), chunk.data.end());
        logerror("%i transparent palette entries\n", int(info.transparency.size()));
    } else if (type == "gAMA") {
        info.source_gamma = fields.be32() * 0.00001;
        logerror("Source gamma: %f\n", info.source_gamma);
    } else if (type == "pHYs") {
        read_resolution(fields, info);
    } else if (type == "tEXt") {
        const Text text = read_text(fields);
        logerror("Keyword: %s\n", text.keyword.c_str());
        logerror("Text: %s\n", text.text.c_str());
    } else if (type == "tIME") {
        log_time(fields);
    } else if (type != "IDAT") {
        logerror(chunk.head.is_ancillary() ? "Ignoring ancillary chunk %s\n" : "Ignoring critical chunk %s!\n",
                 type.c_str());
    }
}

/// 0 for a pair of colour type and depth that the format does not allow. Such a header is refused as it is read, as is
/// an image without rows or columns, though its rows could be unfiltered all the same: a caller takes the samples of
/// each pixel by its colour type, and an RGB image of 4 bits, expanded to a byte a pixel, would have each colour read
/// from three of those bytes, past the end of the image at its last pixel.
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
/// What a file may hold besides its image data: the header, palette and transparency, and what a writer adds.
constexpr u64 OTHER_CHUNKS = 16_MiB;

/// The most of a file's chunks that are kept whole, its image data, palette and transparency, for an image whose header
/// is `header`, which comes before them all: its rows twice over, as no writer packs them into much more than their own
/// bytes (a stored block adds 5 to 65,535), and the other chunks. The chunks are meant to be kept however long they
/// run, so that a file whose image data ran on for a gigabyte behind a small image would be held whole; here one that
/// would hold more than this is refused.
u64 longest_kept(const PngInfo& header) {
    const u64 row_bytes = header.row_bytes + u64{1};
    const u64 rows = header.height > PNG_LONGEST_FILE / row_bytes ? PNG_LONGEST_FILE : row_bytes * header.height;
    return std::min(PNG_LONGEST_FILE, HEADER_BYTES + 2 * rows + OTHER_CHUNKS);
}

} // namespace

bool png_read(std::span<const u8> bytes, PngInfo& info, const PngLimit& limit) {
    return png_read_file(*kalp_fopen_memory(bytes), info, limit);
}

bool png_read_file(FileHandle& file, PngInfo& info, const PngLimit& limit) {
    PngInfo read;
    std::vector<u8> compressed, scratch;
    bool has_header = false, too_large = false;
    u64 kept = 0, longest = 0;
    // Each chunk that is kept whole is weighed before it is read.
    const auto place = [&](const ChunkHead& chunk) -> Place {
        if (!chunk.is_kept_whole()) return fields_of(chunk, scratch);
        longest = longest_kept(read);
        kept += chunk.length;
        if (kept > longest) {
            logerror("PNG file holds more than the %llu bytes of image data, palette and transparency that its image "
                     "may take\n",
                     static_cast<unsigned long long>(longest));
            return {};
        }
        if (chunk.type == "IDAT") return {&compressed, chunk.length};
        scratch.clear();
        return {&scratch, chunk.length};
    };
    // Each header is weighed as it comes, so that nothing after one that is too large, or that no image can have, is
    // even read.
    const auto take = [&](const Chunk& chunk, ByteReader& fields) {
        take_chunk(chunk, fields, read);
        if (chunk.head.type != "IHDR" || !fields.ok()) return true;
        too_large = !limit.admits(read.width, read.height);
        if (too_large)
            logerror("PNG image of %u x %u pixels is larger than its reader takes\n", read.width, read.height);
        has_header = !too_large && derive_sizes(read);
        return has_header;
    };
    if (!read_chunks(file, place, take)) {
        if (too_large) info = {.width = read.width, .height = read.height};
        if (kept > longest) info = {.width = read.width, .height = read.height, .longest_kept = longest};
        return false;
    }
    if (!has_header) {
        logerror("Missing or invalid PNG header\n");
        return false;
    }

    const auto filtered = png_inflate_image(read, compressed);
    if (!filtered) return false;
    png_unfilter(read, *filtered);
    info = std::move(read);
    return true;
}

bool png_read_info(FileHandle& file, PngInfo& info) {
    bool found = false;
    std::vector<u8> scratch;
    const auto place = [&](const ChunkHead& chunk) { return fields_of(chunk, scratch); };
    const auto take = [&](const Chunk& chunk, ByteReader& fields) {
        if (chunk.head.type == "IHDR") read_header(fields, info);
        if (chunk.head.type != "tEXt") return true;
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
    return read_chunks(file, place, take) && found;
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
