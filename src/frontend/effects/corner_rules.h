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
///
/// The interpolators are described as a choice among 256 rule sets by the centre's eight neighbours, each a body of
/// its own that tests only the neighbour pairs that its corners need and mixes them by fixed blends of quarters,
/// eighths or sixteenths formed with shifts and adds. Here the four pairs are tested for every pixel along with the
/// neighbours, a line at a time, which the compiler turns into vector instructions; the pattern of twelve bits picks
/// a row of this table, made once by the compiler from the same rules; and each corner is the sum of its pixels
/// multiplied by their sixteenths, divided by 16. A blend of quarters or eighths held as sixteenths has each weight
/// four or two times as large, so its floor by channel is the same: every pixel comes out as the blends give it, and
/// a table of rules is far shorter and easier to check than 256 bodies written out.
const CornerMixes& corner_mixes(bool exact);

} // namespace frontend
