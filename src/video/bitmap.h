// The drawing surface, and the calls that plot, read and fill its pixels. All of them clip.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "base/bits.h"
#include "base/rect.h"
#include "base/types.h"
#include "base/zeroed_bytes.h"

/// The clip rectangle of a call that is limited by its bitmap alone.
inline constexpr Rect NO_CLIP = {.min_x = -0x1000000, .max_x = 0x1000000, .min_y = -0x1000000, .max_y = 0x1000000};

/// The part of a box that lies inside `limit`, wherever the box is.
constexpr Rect visible_part(const Rect& limit, int x, int y, int width, int height) {
    if (x > limit.max_x || y > limit.max_y || width <= 0 || height <= 0) return {};
    const auto last = [](int first, int count, int most) { return int(std::min<s64>(s64(first) + count - 1, most)); };
    return {std::max(x, limit.min_x), last(x, width, limit.max_x), std::max(y, limit.min_y),
            last(y, height, limit.max_y)};
}

/// Whether two runs of `count` bytes differ. Every block of both is compared, without a branch: a row compared between
/// the drawing of others leaves a branch predictor too little to learn where a comparison that stops would stop. The
/// blocks are as wide as the host's vector registers are at least.
template <std::size_t count> bool bytes_differ(const u8* was, const u8* now) {
    using Block = u64 __attribute__((vector_size(16)));
    static_assert(count % sizeof(Block) == 0);
    Block differences{};
#pragma GCC unroll 64
    for (std::size_t at = 0; at < count; at += sizeof(Block)) {
        Block before, after;
        std::memcpy(&before, was + at, sizeof before);
        std::memcpy(&after, now + at, sizeof after);
        differences |= before ^ after;
    }
    return (differences[0] | differences[1]) != 0;
}

/// Where two runs of `count` bytes differ, which they must somewhere: from the first byte that differs to the last.
ColumnSpan differing_bytes(const u8* was, const u8* now, std::size_t count);

/// A picture of 8-bit (depth 8), 16-bit (depths 15 and 16) or 32-bit (depth 32) pixels, all 0 at first.
/// A guard border surrounds it, so that code working on rows may run a little past any edge.
///
/// A bitmap is meant to be one block that starts with a table of row pointers, rows -16 to height + 15, and to come
/// back as null when memory runs out. Here a row's place is worked out from its number, which is held to the stored
/// rows, so that no row, however far out, leaves the block; the block is owned by the bitmap, freed with it, and one
/// that cannot be had throws std::bad_alloc, as the program's containers do. Sizes beyond MAX_SIZE are refused as an
/// unknown depth is: their rows would no longer fit an int.
class Bitmap {
public:
    static constexpr int GUARD = 16;
    static constexpr int MAX_SIZE = 0xFFFF;

    Bitmap() = default;
    /// The sign of `depth` is ignored. An unknown depth or an impossible size is logged and gives an empty bitmap.
    Bitmap(int width, int height, int depth);
    /// A copy keeps no record of changes: its writers have promised nothing.
    Bitmap(const Bitmap& other) : shape_(other.shape_), storage_(other.storage_) {}
    Bitmap(Bitmap&& other) noexcept { swap(other); }
    Bitmap& operator=(Bitmap other) noexcept {
        swap(other);
        return *this;
    }
    ~Bitmap() = default;

    /// True for a bitmap without storage: it has no rows, and drawing into it does nothing.
    bool empty() const { return storage_.empty(); }
    int width() const { return shape_.width; }
    int height() const { return shape_.height; }
    int depth() const { return shape_.depth; }
    int bytes_per_pixel() const { return shape_.bytes_per_pixel; }
    /// The distance from one row to the next.
    int row_pixels() const { return shape_.row_pixels; }
    int row_bytes() const { return shape_.row_pixels * shape_.bytes_per_pixel; }

    Rect bounds() const { return Rect::sized(0, 0, width(), height()); }

    /// The picture with its guard border.
    Rect storage_bounds() const { return Rect::sized(-GUARD, -GUARD, shape_.row_pixels, shape_.rows); }

    /// True when (x, y) lies in the picture or its guard border.
    bool holds(int x, int y) const {
        return unsigned(x) + GUARD < unsigned(shape_.row_pixels) && unsigned(y) + GUARD < unsigned(shape_.rows);
    }

    /// The address of pixel (0, y); columns -GUARD to width() + GUARD - 1 may be used. Any `y` is safe: rows beyond
    /// the guard border are its outermost ones. `Pixel` must suit the depth; the default suits an indexed screen.
    /// Whoever takes a row to write may write anything: the record of changes no longer holds.
    template <typename Pixel = u16> Pixel* row(int y) {
        changes_hold_ = false;
        return reinterpret_cast<Pixel*>(storage_.data()) + row_start<Pixel>(y);
    }
    template <typename Pixel = u16> const Pixel* row(int y) const {
        return reinterpret_cast<const Pixel*>(storage_.data()) + row_start<Pixel>(y);
    }

    /// The address of pixel (0, 0), for code that has clipped its own coordinates.
    template <typename Pixel> Pixel* origin() {
        assert(sizeof(Pixel) == std::size_t(shape_.bytes_per_pixel));
        changes_hold_ = false;
        return reinterpret_cast<Pixel*>(storage_.data()) + GUARD * (std::ptrdiff_t(shape_.row_pixels) + 1);
    }

    // ---- The record of changes, which spares the display its comparison of each row with what it showed.

    /// From now on, records the pixels that `write_row` changes, starting with a record that does not hold. The
    /// record holds only while every writer records what it changes: any other write drops it (`row` and `origin`,
    /// through which every drawing call writes), until the display takes the record and a new one starts.
    void record_changes() {
        changed_rows_.assign(height(), {});
        changes_hold_ = false;
    }
    bool records_changes() const { return !changed_rows_.empty(); }

    /// Stores `count` pixels from column `x` of row `y` on, writing and recording only those that differ from what
    /// the row holds. Pixels that do not lie in the picture are written as through `row`.
    template <int count, typename Pixel> void write_row(int x, int y, const Pixel* pixels);

    /// For each row, the span of the pixels written with a new value since the record started; none when the record
    /// does not hold or there is none.
    std::optional<std::span<const ColumnSpan>> changes() const {
        if (!changes_hold_ || changed_rows_.empty()) return std::nullopt;
        return changed_rows_;
    }

    /// Starts a new record, which holds, once the display shows the picture as it is now.
    void restart_changes() {
        std::ranges::fill(changed_rows_, ColumnSpan{});
        changes_hold_ = true;
    }

private:
    struct Shape {
        int width = 0;
        int height = 0;
        int depth = 0;
        int bytes_per_pixel = 0;
        int row_pixels = 0; // these two include the guard border
        int rows = 0;
    };

    template <typename Pixel> std::ptrdiff_t row_start(int y) const {
        assert(sizeof(Pixel) == std::size_t(shape_.bytes_per_pixel));
        const std::ptrdiff_t stored_row = std::clamp(y, -GUARD, height() + GUARD - 1) + GUARD;
        return stored_row * shape_.row_pixels + GUARD;
    }

    /// Writes the pixels of a row from the first that differs to the last, and records them.
    void write_differing(u8* place, const u8* pixels, std::size_t bytes, int x, int y, int pixel_size);

    void swap(Bitmap& other) noexcept {
        std::swap(shape_, other.shape_);
        storage_.swap(other.storage_);
        changed_rows_.swap(other.changed_rows_);
        std::swap(changes_hold_, other.changes_hold_);
    }

    Shape shape_;
    ZeroedBytes storage_;
    std::vector<ColumnSpan> changed_rows_; ///< one for each row while the bitmap keeps a record
    bool changes_hold_ = false;
};

template <int count, typename Pixel> void Bitmap::write_row(int x, int y, const Pixel* pixels) {
    if (x < 0 || x + count > width() || y < 0 || y >= height()) {
        std::copy_n(pixels, count, row<Pixel>(y) + x);
        return;
    }
    u8* const place = storage_.data() + (row_start<Pixel>(y) + x) * sizeof(Pixel);
    constexpr std::size_t BYTES = count * sizeof(Pixel);
    const u8* const bytes = reinterpret_cast<const u8*>(pixels);
    if (bytes_differ<BYTES>(place, bytes)) write_differing(place, bytes, BYTES, x, y, sizeof(Pixel));
}

/// Calls `action` with a value of the bitmap's pixel type, which settles the depth outside a pixel loop:
/// `with_pixel_type(bitmap, [&]<typename Pixel>(Pixel) { Pixel* line = bitmap.row<Pixel>(y); ... });`
template <typename Action> auto with_pixel_type(const Bitmap& bitmap, Action action) {
    if (bitmap.bytes_per_pixel() == 2) return action(u16{});
    if (bitmap.bytes_per_pixel() == 4) return action(u32{});
    return action(u8{});
}

/// A bitmap at the depth of the running machine's screen.
Bitmap bitmap_alloc(int width, int height);

/// Stores as many low bits of `pen` as the bitmap holds. Does nothing beyond the guard border.
inline void plot_pixel(Bitmap& bitmap, int x, int y, Pen pen) {
    if (!bitmap.holds(x, y)) return;
    with_pixel_type(bitmap, [&]<typename Pixel>(Pixel) { bitmap.row<Pixel>(y)[x] = Pixel(pen); });
}

inline void plot_pixel2(Bitmap& first, Bitmap& second, int x, int y, Pen pen) {
    plot_pixel(first, x, y, pen);
    plot_pixel(second, x, y, pen);
}

/// Gives 0 beyond the guard border.
inline Pen read_pixel(const Bitmap& bitmap, int x, int y) {
    if (!bitmap.holds(x, y)) return 0;
    return with_pixel_type(bitmap, [&]<typename Pixel>(Pixel) -> Pen { return bitmap.row<Pixel>(y)[x]; });
}

/// `plot_pixel` for each pixel of a box.
void plot_box(Bitmap& bitmap, int x, int y, int width, int height, Pen pen);

/// Fills the part of the picture that lies inside `clip`.
void fillbitmap(Bitmap& bitmap, Pen pen, const Rect& clip = NO_CLIP);
