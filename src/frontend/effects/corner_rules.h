// How hq2x and lq2x mix each corner of an enlarged pixel, by which of the pixels around it are distant in colour.
#pragma once

#include "base/types.h"

#include <array>

namespace frontend {

/// Relative to the pixel that is enlarged.
struct Place {
    int right = 0, down = 0;
    constexpr bool operator==(const Place&) const = default;
};

struct PlacePair {
    Place a, b;
};

/// A pattern has a bit for each of these pairs that is distant: the centre with its neighbours, in reading order, and
/// the two neighbours that meet at each corner.
inline constexpr PlacePair compared_pairs[] = {
    {{}, {-1, -1}}, {{}, {0, -1}}, {{}, {1, -1}},      {{}, {-1, 0}},     {{}, {1, 0}},      {{}, {-1, 1}},
    {{}, {0, 1}},   {{}, {1, 1}},  {{0, -1}, {-1, 0}}, {{0, -1}, {1, 0}}, {{0, 1}, {-1, 0}}, {{0, 1}, {1, 0}},
};

inline constexpr Place corners[] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};

/// Sixteenths of the centre and of the three neighbours that touch a corner.
struct Mix {
    u8 centre, diagonal, vertical, horizontal;
};

using CornerMixes = std::array<std::array<Mix, std::size(corners)>, 1 << std::size(compared_pairs)>;

/// By pattern and corner, worked out by the compiler. With `exact` (for lq2x, where alike means equal), a neighbour
/// that is alike is counted as the centre, so that a corner mixed of nothing else has all sixteen sixteenths there.
const CornerMixes& corner_mixes(bool exact);

} // namespace frontend
