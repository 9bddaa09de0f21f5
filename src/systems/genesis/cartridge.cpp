// Recognises a Mega Drive cartridge file's layout, and puts its bytes into the 68000's order.
#include "systems/genesis/cartridge.h"

#include "base/bits.h"
#include "base/log.h"
#include "base/text.h"
#include "files/hash.h"
#include "media/image.h"

namespace genesis {
namespace {

using namespace std::string_view_literals;

constexpr u32 COPIER_HEADER_SIZE = 512, BLOCK_SIZE = 16_KiB;

struct Signature {
    u32 offset;
    std::string_view text;
};

// Cartridges whose header lacks the maker's name are known by some other text.

// clang-format off
constexpr Signature raw_signatures[] = {
    {0x0100, "SEGA"},
    {0x01E0, "QUIZ (G-3051"},
    {0x0101, "SEGA"},
    {0x01E0, "WORLD PRO-B"},
    {0x0120, "DEVILISH MAH"},
    {0xE40A, "SEGA"},
    {0x0120, " OMEGA RAC"},
    {0x4E18, "BUDOKAN."},
    {0x0588, " CDX PRO"},
    {0x0120, "Ishido - "},
    {0x0118, "(C)ACLD 1991"},
    {0x2C70, "DREAMWORK"},
    {0x000F, "\x1C\x00\x0A\x5C"sv},
    {0x397F, "TETRIS"},
};

/// Every other letter of such texts, counted from the end of the copier's header.
constexpr Signature interleaved_signatures[] = {
    {0x00F0, "UZ(-01  "},
    {0x00F0, "OL R-AEAL"},
    {0x00F3, "optrEtranet"},
    {0x0100, "<\0\0<"sv},
    {0x0090, "OEARC   "},
    {0x6708, " NTEBDKN"},
    {0x02C0, "so fCXP"},
    {0x0090, "sio-Wyo "},
    {0x0088, "SS  CAL "},
    {0x3648, "SG NEPIE"},
    {0x0007, "\x1C\x0A\xB8\x0A"},
    {0x1CBE, "@TTI>"},
};
// clang-format on

bool holds(std::span<const u8> data, const Signature& signature) {
    return as_text(slice(data, signature.offset, signature.text.size())) == signature.text;
}

bool holds_any(std::span<const u8> data, std::span<const Signature> signatures) {
    return std::ranges::any_of(signatures, [&](const Signature& signature) { return holds(data, signature); });
}

bool is_raw(std::span<const u8> file) { return holds_any(file, raw_signatures); }

/// A copier's header, then blocks that each hold their odd bytes before their even ones.
bool is_interleaved(std::span<const u8> file) {
    const std::span<const u8> blocks = slice(file, COPIER_HEADER_SIZE);
    const auto header_begins = [&](std::string_view even, std::string_view odd) {
        return holds(blocks, {0x2080, even}) && holds(blocks, {0x0080, odd});
    };
    return header_begins("SG", "EA") || header_begins(" E", "SG") || holds_any(blocks, interleaved_signatures);
}

/// All odd bytes before all even ones: what shows is half of "SEGA MEGA DRIVE" or "SEGA GENESIS".
bool is_split(std::span<const u8> file) { return holds(file, {0x80, "EAM"}) || holds(file, {0x80, "EAG"}); }

/// Merges the odd and the even half of each block. A last block that is cut short is taken to go on with zeros.
std::vector<u8> merge_halves(std::span<const u8> data, std::size_t block_size) {
    const std::size_t half = block_size / 2;
    const auto byte = [&](std::size_t offset) { return offset < data.size() ? data[offset] : u8{0}; };
    std::vector<u8> merged;
    merged.reserve(data.size() + BLOCK_SIZE);
    for (std::size_t block = 0; block < data.size(); block += block_size)
        for (std::size_t i = block; i < block + half; ++i) {
            merged.push_back(byte(half + i));
            merged.push_back(byte(i));
        }
    return merged;
}

std::vector<u8> from_interleaved(std::span<const u8> file) {
    return merge_halves(slice(file, COPIER_HEADER_SIZE), BLOCK_SIZE);
}

std::vector<u8> from_split(std::span<const u8> file) { return merge_halves(file, file.size()); }

/// In regions made anew: beyond this cartridge's end, nothing is left of one that was mounted before it.
void install(std::span<const u8> raw) {
    const std::span<u8> region = new_memory_region(REGION_CPU1, MAIN_REGION_SIZE);
    const std::size_t word_count = (copy_bytes(region, raw) + 1) / 2;
    for (u16& word : slice(words_of<u16>(region), 0, word_count)) word = swap_bytes(word);
    new_memory_region(REGION_CPU2, 64_KiB);
}

/// A file of less than one block has no checksum unless it is raw.
u32 crc_of_merged(std::vector<u8> merged, std::size_t size) {
    merged.resize(size);
    return size < BLOCK_SIZE ? 0 : compute_crc32(merged);
}

} // namespace

// The console's loader puts both refusals below in the log only, and the user learns no more than that the load failed;
// here the user is told why, as for every other file that a system refuses, and the log keeps its line.
bool device_load_genesis_cart(ImageSlot& image, std::span<const u8> file) {
    constexpr u32 SHORTEST_FILE = 0x600;
    logerror("ROM load/init regions\n");
    file = slice(file, 0, COPIER_HEADER_SIZE + CARTRIDGE_SPACE);
    logerror("image length = 0x%zx\n", file.size());
    if (file.size() < SHORTEST_FILE) return image_refuse(image, "the file is too short for a cartridge");

    if (is_interleaved(file)) {
        install(from_interleaved(file));
    } else if (is_split(file)) {
        install(from_split(file));
    } else if (is_raw(file)) {
        install(file);
    } else {
        logerror("Invalid Image!\n");
        return image_refuse(image, "Invalid Image!");
    }
    return true;
}

u32 genesis_partialcrc(std::span<const u8> file) {
    constexpr u32 SHORTEST_FILE = 1700, SHORTEST_INTERLEAVED_FILE = 10021;
    if (file.size() < SHORTEST_FILE) return 0;

    u32 crc = 0;
    if (file.size() >= SHORTEST_INTERLEAVED_FILE && is_interleaved(file))
        crc = crc_of_merged(from_interleaved(file), file.size() - COPIER_HEADER_SIZE);
    else if (is_raw(file))
        crc = compute_crc32(file);
    else if (is_split(file))
        crc = crc_of_merged(from_split(file), file.size());
    logerror("Genesis Partial CRC: %08x %zu\n", crc, file.size());
    return crc;
}

} // namespace genesis
