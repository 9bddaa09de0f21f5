// PNG files, through the reader and into an artwork image.
#include "fuzz.h"

#include "files/file.h"
#include "support/png_file.h"
#include "support/scratch.h"
#include "video/artwork/piece.h"
#include "video/png.h"
#include "video/png_format.h"

namespace {

/// Lets damaged chunks get past the CRC check.
std::vector<u8> with_valid_crcs(std::span<const u8> input) {
    std::vector<u8> file(input.begin(), input.end());
    // A chunk takes 12 bytes besides its data: after the signature's 8, a 13-byte IHDR has its CRC
    // at 29, and the next chunk starts at 33.
    for (std::size_t at = png::SIGNATURE.size(); at + 12 <= file.size();) {
        const std::size_t length = load_be<u32>(&file[at]);
        // The loop's condition keeps this subtraction from wrapping. A length that runs past the
        // end stops the walk, and the rest stays as it came.
        if (length > file.size() - at - 12) break;
        store_be<u32>(&file[at + 8 + length], png::chunk_crc(as_text({&file[at + 4], 4}), {&file[at + 8], length}));
        at += 12 + length;
    }
    return file;
}

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    // The length is given because the text holds a NUL after the keyword, where a plain C string
    // would end.
    const std::string_view screen("Screen\0001 2 3 4", 14);
    const std::vector<PngChunk> chunks = {
        {"PLTE", random_bytes(12, 1)}, {"tRNS", {0, 128}},           {"gAMA", random_bytes(4, 2)},
        {"pHYs", random_bytes(9, 3)},  {"tIME", random_bytes(7, 4)}, {"tEXt", {screen.begin(), screen.end()}},
    };
    // Each row opens with its filter byte: five 2-bit pixels add two more, so the palette image's
    // six bytes are two rows, with filters 1 and 4.
    return {
        rgba_png(2, 2, {0x80FF0000, 0xFF00FF00}),
        PngFile{
            .width = 5, .height = 2, .bit_depth = 2, .color_type = 3, .chunks = chunks, .rows = {1, 27, 64, 4, 9, 7}}
            .bytes(),
        PngFile{.width = 1, .height = 2, .bit_depth = 16, .rows = {3, 1, 2, 2, 3, 4}}.bytes(),
    };
}

void fuzz_one(std::span<const u8> input) {
    static const ScratchFolder folder;
    PngInfo info;
    // The bytes are read first as they came, so that CRC mismatches are still met before the copy
    // below mends them.
    png_read(input, info);

    const std::vector<u8> file = with_valid_crcs(input);
    png_read_info(*kalp_fopen_memory(file), info);
    search_paths[FT_ARTWORK].clear();
    write_file("bench/image.png", file);
    artwork::ArtworkPiece piece{.file_name = "image.png", .alpha_file_name = "image.png", .place = {0, 2, 0, 2}};
    artwork::load_images(piece, "bench");
    artwork::prepare_piece(piece);
}
