// PNG files put together by hand.
#pragma once

#include "base/byte_writer.h"

#include <algorithm>
#include <iterator>

#include <zlib.h>

struct PngChunk {
    std::string type;
    std::vector<u8> data;
};

/// A chunk as it lies in a file: its length, type, data and CRC.
inline std::vector<u8> png_chunk(const PngChunk& chunk) {
    const auto checked = ByteWriter().text(chunk.type).bytes(chunk.data).data;
    return ByteWriter()
        .be32(u32(chunk.data.size()))
        .bytes(checked)
        .be32(u32(crc32_z(0, checked.data(), checked.size())))
        .data;
}

struct PngFile {
    u32 width = 1, height = 1;
    u8 bit_depth = 8, color_type = 0, interlace = 0;
    std::vector<PngChunk> chunks; ///< between the header and the image
    std::vector<u8> rows;         ///< each begins with its filter type

    std::vector<u8> bytes() const {
        ByteWriter file;
        file.text("\x89PNG\r\n\x1A\n");
        const auto add = [&](const PngChunk& chunk) { file.bytes(png_chunk(chunk)); };
        add({"IHDR",
             ByteWriter().be32(width).be32(height).byte(bit_depth).byte(color_type).be16(0).byte(interlace).data});
        for (const PngChunk& chunk : chunks) add(chunk);

        uLongf length = compressBound(rows.size());
        std::vector<u8> compressed(length);
        compress(compressed.data(), &length, rows.data(), rows.size());
        add({"IDAT", {compressed.data(), compressed.data() + length / 2}});
        add({"IDAT", {compressed.data() + length / 2, compressed.data() + length}});
        add({"IEND"});
        return file.data;
    }
};

/// An image of 0xAARRGGBB pixels, which repeats them until it is full.
inline std::vector<u8> rgba_png(u32 width, u32 height, const std::vector<u32>& pixels) {
    ByteWriter rows;
    for (u32 i = 0; i < width * height; ++i) {
        if (i % width == 0) rows.byte(0);
        rows.be32(std::rotl(pixels[i % pixels.size()], 8));
    }
    return PngFile{.width = width, .height = height, .color_type = 6, .rows = rows.data}.bytes();
}

/// A file with `chunks` put in before its IEND chunk, which is its last 12 bytes.
inline std::vector<u8> png_before_end(std::vector<u8> file, const std::vector<PngChunk>& chunks) {
    std::vector<u8> end(file.end() - 12, file.end());
    file.resize(file.size() - 12);
    for (const PngChunk& chunk : chunks) std::ranges::copy(png_chunk(chunk), std::back_inserter(file));
    file.insert(file.end(), end.begin(), end.end());
    return file;
}
