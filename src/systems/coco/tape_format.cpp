// "cas" tapes. A file lacks the gaps and leaders that the firmware counts on, so its blocks are found and given them.
#include "base/bits.h"
#include "media/cassette_synthesis.h"
#include "systems/coco/formats.h"

#include <numeric>

namespace coco {
namespace {

constexpr CassetteModulation coco_cas_modulation = {
    .shape = CassetteModulation::SINE, .zero = {600, 1200, 1500}, .one = {1500, 2400, 3000}};

constexpr u8 LEADER = 0x55, SYNC = 0x3C;
constexpr u8 NAME_BLOCK = 0x00, END_BLOCK = 0xFF;
constexpr std::size_t LEADER_LENGTH = 128;
constexpr double GAP_SECONDS = 1;

/// The type, length, data and checksum that follow the next sync byte, at whichever bit that begins. `rest` moves past
/// them. Nothing if the block is damaged or the file ends first.
std::optional<std::vector<u8>> coco_cas_nextblock(std::span<const u8>& rest) {
    std::vector<u8> block;
    std::optional<int> shift;
    u8 previous = 0;
    for (std::size_t at = 0; at < rest.size(); previous = rest[at++]) {
        const u16 window = make_word(rest[at], previous);
        if (!shift) {
            for (int step = 1; step <= 8 && !shift; ++step)
                if (low_byte(window >> step) == SYNC) shift = step;
            continue;
        }
        block.push_back(low_byte(window >> *shift));
        if (block.size() < 2 || block.size() < block[1] + 3u) continue;
        if (low_byte(std::accumulate(block.begin(), block.end() - 1, 0u)) != block.back()) break;
        rest = rest.subspan(at + 1);
        return block;
    }
    return std::nullopt;
}

bool coco_cas_load(CassetteImage& tape, std::span<const u8> file) {
    double time = GAP_SECONDS;
    const auto put = [&](std::span<const u8> bytes) {
        return cassette_put_modulated_data(tape, time, bytes, coco_cas_modulation);
    };
    cassette_put_sample(tape, 0, 0, GAP_SECONDS, 0);

    u8 previous_type = NAME_BLOCK;
    while (const auto block = coco_cas_nextblock(file)) {
        if (previous_type == NAME_BLOCK || previous_type == END_BLOCK) {
            time += GAP_SECONDS;
            if (!cassette_put_modulated_filler(tape, time, LEADER, LEADER_LENGTH, coco_cas_modulation)) return false;
        }
        if (!put(std::array{LEADER, SYNC}) || !put(*block) || !put(std::array{LEADER})) return false;
        previous_type = block->front();
    }
    return put(file);
}

} // namespace

/// The file's length sets no limit of the format's own: what lies before a block's sync byte is passed over, so that a
/// file of any length may make a short tape, and only the general limit holds.
constexpr CassetteFormat coco_cas_format = {
    .extensions = "cas",
    .identify = [](std::span<const u8>) { return std::optional(cassette_modulation_identify(coco_cas_modulation)); },
    .load = coco_cas_load,
};

} // namespace coco
