// The lines of the emulated screen as the display sees them: cut to the visible area, flipped and turned.
#pragma once

#include "frontend/blit/orientation.h"

#include <array>
#include <vector>

namespace frontend {

/// The pixels of a bitmap, which has a readable margin on every side.
struct SourceImage {
    const void* pixels = nullptr;
    int row_pixels = 0; ///< from one row to the next
    Size size;
    int depth = 16; ///< 16 for pens, 32 for colours
};

/// Room for the lines of a turned picture, kept from frame to frame.
template <typename Pixel> using LineBuffers = std::array<std::vector<Pixel>, 3>;

/// One frame's lines.
template <typename Pixel> class SourceLines {
public:
    SourceLines(const SourceImage& image, Orientation orientation, const Rect& visual, LineBuffers<Pixel>& buffers)
        : corner(static_cast<const Pixel*>(image.pixels)), upright(orientation.upright()), width(visual.width()),
          buffers(buffers) {
        const Size turned = orientation.turn(image.size);
        if (orientation.swap_xy)
            across = image.row_pixels;
        else
            down = image.row_pixels;
        if (orientation.flip_x) {
            corner += across * (turned.width - 1);
            across = -across;
        }
        if (orientation.flip_y) {
            corner += down * (turned.height - 1);
            down = -down;
        }
        corner += across * visual.min_x + down * visual.min_y;
    }

    /// Visible line `y`, counted from 0; the lines just above and below the visible ones may be asked for too.
    /// The pixels before and after a line can be read, and any three consecutive lines are valid together.
    const Pixel* operator[](int y) {
        const Pixel* first = corner + down * y;
        if (upright) return first;

        const int slot = (y + 1) % 3;
        std::vector<Pixel>& buffer = buffers[slot];
        if (held[slot] != y) {
            held[slot] = y;
            buffer.resize(width + 2);
            buffer.back() = 0;
            gather(buffer.data() + 1, first, across, width);
        }
        return buffer.data() + 1;
    }

private:
    static void gather(Pixel* line, const Pixel* first, std::ptrdiff_t step, int count) {
#pragma GCC unroll 8
        for (int x = 0; x < count; ++x) line[x] = first[step * x];
    }

    static constexpr int NO_LINE = -2;

    const Pixel* corner; ///< the top left visible pixel
    std::ptrdiff_t across = 1, down = 1;
    bool upright;
    int width;
    LineBuffers<Pixel>& buffers;
    std::array<int, 3> held{NO_LINE, NO_LINE, NO_LINE};
};

} // namespace frontend
