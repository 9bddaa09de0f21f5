// The tables that darken or brighten a pixel. On an indexed screen they lead to the palette's copies of each colour;
// on a direct-colour screen they hold the changed form of every 5-5-5 colour.
#include "video/shadow_tables.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

#include "core/machine_description.h"
#include "video/palette.h"

namespace coloring {
namespace {

constexpr u32 INDEXED_ENTRIES = 0x10000;
constexpr u32 DIRECT_ENTRIES = 0x8000;
constexpr u32 CHANNEL_MAX = 31;
constexpr double DEFAULT_SHADOW_FACTOR = 0.6;
constexpr double MAX_FACTOR = 1024;

enum SlotNumber { SHADOW, HIGHLIGHT, SLOT_COUNT = 4 };

struct Deltas {
    std::array<int, 3> channels;
    bool wrap;

    bool operator==(const Deltas&) const = default;
};

/// A table is rebuilt only when what it was made from changes.
struct Slot {
    std::vector<u32> table;
    std::optional<double> factor;
    std::optional<Deltas> deltas;
};

struct ShadowTables {
    ColorMode mode = ColorMode::indexed;
    u8 highlight_method = 0;
    std::array<Slot, SLOT_COUNT> slots;
} shadows;

template <typename Change> void fill_direct_table(Slot& slot, Change change) {
    for (u32 color = 0; color < DIRECT_ENTRIES; ++color) {
        const auto [red, green, blue] = change(Channels{color >> 10, color >> 5 & CHANNEL_MAX, color & CHANNEL_MAX});
        slot.table[color] =
            shadows.mode == ColorMode::direct15 ? red << 10 | green << 5 | blue : red << 19 | green << 11 | blue << 3;
    }
}

void set_factor(SlotNumber number, double requested) {
    Slot& slot = shadows.slots[number];
    const double factor = requested > 0 ? std::min(requested, MAX_FACTOR) : 0;
    if (slot.table.empty() || std::exchange(slot.factor, factor) == factor) return;
    slot.deltas.reset();
    if (shadows.mode == ColorMode::indexed) {
        return number == SHADOW ? palette_set_shadow_factor(factor) : palette_set_highlight_factor(factor);
    }
    fill_direct_table(slot, [factor](Channels color) {
        const u8 method = shadows.highlight_method;
        // The constant comes from the factor itself, not from its fixed-point form, which is a little smaller.
        if (factor > 1 && method > 1) return lift_channels(color, CHANNEL_MAX, u32(factor * CHANNEL_MAX - CHANNEL_MAX));
        return scale_channels(color, CHANNEL_MAX, u32(factor * 0x10000), 16, method == 1);
    });
}

/// Makes the two slots of one kind. On an indexed screen the copies of the colours begin at `first_copy`.
void make_slots(SlotNumber kind, double factor, u32 color_count, u32 first_copy) {
    Slot& slot = shadows.slots[kind];
    if (shadows.mode == ColorMode::indexed) {
        slot.table.resize(INDEXED_ENTRIES);
        std::iota(slot.table.begin(), slot.table.end(), 0);
        std::iota(slot.table.begin(), slot.table.begin() + color_count, first_copy);
    } else {
        slot.table.resize(DIRECT_ENTRIES);
        fill_direct_table(slot, [](Channels color) { return color; });
    }
    shadows.slots[kind + 2] = slot;
    set_factor(kind, factor);
}

} // namespace

Channels scale_channels(Channels channels, u32 most, u32 factor, int fraction_bits, bool spread_excess) {
    const u64 one = u64(1) << fraction_bits;
    u64 added = 0;
    if (factor > one && spread_excess) {
        for (const u64 channel : channels) added += std::max(channel * factor, most * one) - most * one;
        added /= 4;
    }
    for (u32& channel : channels) channel = u32(std::min<u64>((channel * factor + added) >> fraction_bits, most));
    return channels;
}

Channels lift_channels(Channels channels, u32 most, u32 lift) {
    for (u32& channel : channels) channel = std::min(channel + lift, most);
    return channels;
}

void shadow_tables_start(ColorMode mode, u32 video_flags, u32 color_count) {
    shadows = {.mode = mode};
    const bool has_shadows = video_flags & VIDEO_SHADOW_COLORS;
    if (has_shadows) make_slots(SHADOW, DEFAULT_SHADOW_FACTOR, color_count, color_count);
    if (video_flags & VIDEO_HIGHLIGHT_COLORS) {
        make_slots(HIGHLIGHT, 1 / DEFAULT_SHADOW_FACTOR, color_count, has_shadows ? 2 * color_count : color_count);
    }
    palette_set_shadow_mode(SHADOW);
}

void shadow_tables_stop() {
    shadows = {};
    palette_shadow_table = {};
}

u8 highlight_method() { return shadows.highlight_method; }

} // namespace coloring

using namespace coloring;

void palette_set_highlight_method(int method) { shadows.highlight_method = u8(method); }

void palette_set_shadow_mode(unsigned slot) {
    if (slot < SLOT_COUNT) palette_shadow_table = shadows.slots[slot].table;
}

void palette_set_shadow_factor32(double factor) { set_factor(SHADOW, factor); }
void palette_set_highlight_factor32(double factor) { set_factor(HIGHLIGHT, factor); }

// The documented tables keep one last no-clip flag for all four slots, and start each slot with last deltas of -1:
// a slot asked again for its deltas with the other flag, after a call for another slot had set that flag, would keep
// the table of its old flag, and a first call whose deltas come to -1 once narrowed would make no table at all. Here
// each slot remembers its own deltas and flag, and has none until its first call, so that the table is always the one
// asked for.
void palette_set_shadow_dRGB32(unsigned slot_number, int red, int green, int blue, bool no_clip) {
    if (slot_number >= SLOT_COUNT || shadows.mode == ColorMode::indexed) return;
    Slot& slot = shadows.slots[slot_number];
    const auto narrow = [](int delta) { return std::clamp(delta, -255, 255) >> 3; };
    const Deltas deltas = {{narrow(red), narrow(green), narrow(blue)}, no_clip};
    if (slot.table.empty() || std::exchange(slot.deltas, deltas) == deltas) return;
    slot.factor.reset();
    fill_direct_table(slot, [&](Channels color) {
        for (int i = 0; i < 3; ++i) {
            const int sum = int(color[i]) + deltas.channels[i];
            color[i] = no_clip ? sum & CHANNEL_MAX : std::clamp<int>(sum, 0, CHANNEL_MAX);
        }
        return color;
    });
}
