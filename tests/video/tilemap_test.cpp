// Tilemaps against a model that looks up one pixel at a time.
#include "core/regions.h"
#include "core/state.h"
#include "support/scratch.h"
#include "support/screen_machine.h"
#include "video/drawgfx.h"
#include "video/palette.h"
#include "video/tilemap.h"

#include <gtest/gtest.h>
#include <random>

namespace {

constexpr int TILE_WIDTH = 16, TILE_HEIGHT = 4, COLS = 4, ROWS = 8;
constexpr int LAYER_WIDTH = COLS * TILE_WIDTH, LAYER_HEIGHT = ROWS * TILE_HEIGHT;
constexpr int WIDTH = 45, HEIGHT = 27;
constexpr int KEY = 2;
constexpr u32 FRONT_MASKS[] = {0x01, 0xF0, 0xFF, 0x00}, BACK_MASKS[] = {0x00, 0x0F, 0x12, 0xFF};
constexpr Pen UNTOUCHED = 0x1234;

struct Tile {
    u8 pens[TILE_HEIGHT][TILE_WIDTH];
    u32 color_base, flags, category;
    std::vector<u8> data, mask; // as the tilemap reads them
};

std::array<Tile, COLS * ROWS> tiles;
int tiles_asked_for;

void get_tile_info(Offset offset) {
    const Tile& tile = tiles.at(offset);
    tile_info = {.pixel_data = tile.data,
                 .color_base = tile.color_base,
                 .flags = tile.flags,
                 .category = tile.category,
                 .opacity_mask = tile.mask};
    ++tiles_asked_for;
}

/// A machine and a layer with random settings, and what each of its pixels should become.
struct Trial {
    explicit Trial(u32 seed)
        : random(seed), depth(std::array{15, 16, 32}[pick(3)]), has_colortable(depth == 16 && pick(2)),
          orientation(pick(8)), machine(depth, [this](MachineDescription& description) { describe(description); }) {
        Machine->orientation = orientation;
        for (int i = 0; i < 256; ++i) palette_set_color(i, random() & 0xFFFFFF);
        for (Pen& pen : has_colortable ? Machine->pen_colortable : std::span<Pen>()) pen = pick(6);
        for (Tile& tile : tiles) invent(tile);
        layer = tilemap_create(get_tile_info, tilemap_scan_cols, kind, TILE_WIDTH, TILE_HEIGHT, COLS, ROWS);
        tilemap_set_transparent_pen(layer, KEY);
        tilemap_set_palette_offset(layer, palette_offset);
        for (int group = 0; group < 4; ++group)
            tilemap_set_transmask(layer, group, FRONT_MASKS[group], BACK_MASKS[group]);
        fillbitmap(screen(), UNTOUCHED);
        fillbitmap(priority_bitmap, 0x80);
        alpha_level_select(100);
    }

    int pick(int count) { return int(random() % count); }
    bool swapped() const { return orientation & ORIENTATION_SWAP_XY; }
    static Bitmap& screen() { return *Machine->screen_bitmap; }

    void describe(MachineDescription& description) const {
        description.set_screen(swapped() ? HEIGHT : WIDTH, swapped() ? WIDTH : HEIGHT);
        if (has_colortable) description.color_table_len = 256;
    }

    /// On a turned screen the graphics are stored turned too.
    void invent(Tile& tile) {
        tile = {.color_base = u32(pick(32) * 8), .flags = u32(pick(128)), .category = pick(4) == 0};
        tile.mask = random_bytes(TILE_WIDTH * TILE_HEIGHT / 8, random());
        const int plain_pen = pick(2) ? pick(4) : -1;
        for (int i = 0; i < TILE_WIDTH * TILE_HEIGHT; ++i) {
            u8& pen =
                swapped() ? tile.pens[i % TILE_HEIGHT][i / TILE_HEIGHT] : tile.pens[i / TILE_WIDTH][i % TILE_WIDTH];
            pen = u8(plain_pen < 0 ? pick(8) : plain_pen);
            if ((tile.flags & TILE_PACKED_4BPP) && i % 2)
                tile.data.back() |= pen << 4;
            else
                tile.data.push_back(pen);
        }
    }

    /// The value of a layer pixel, if the draw takes it.
    std::optional<u32> value_at(int x, int y) const {
        const Tile& tile = tiles[x / TILE_WIDTH * ROWS + y / TILE_HEIGHT];
        x = tile.flags & TILE_FLIP_X ? TILE_WIDTH - 1 - x % TILE_WIDTH : x % TILE_WIDTH;
        y = tile.flags & TILE_FLIP_Y ? TILE_HEIGHT - 1 - y % TILE_HEIGHT : y % TILE_HEIGHT;
        const int pen = tile.pens[y][x], number = swapped() ? x * TILE_HEIGHT + y : y * TILE_WIDTH + x;
        const u32 value = has_colortable ? Machine->pen_colortable[tile.color_base + pen] : tile.color_base + pen;
        const bool back = flags & TILEMAP_BACK, solid = tile.flags & TILE_IGNORE_TRANSPARENCY;
        bool opaque = true;
        if (kind == TILEMAP_TRANSPARENT) opaque = !back && (solid || pen != KEY);
        if (kind == TILEMAP_TRANSPARENT_COLOR) opaque = !back && value != KEY;
        if (kind == TILEMAP_BITMASK) opaque = !back && (solid || (tile.mask[number / 8] << number % 8 & 0x80));
        if (kind == TILEMAP_SPLIT_PEN_BIT) opaque = back != bool(pen & KEY);
        if (kind == TILEMAP_SPLIT) opaque = !((back ? BACK_MASKS : FRONT_MASKS)[tile.flags >> 5] >> pen & 1);
        if (tile.category != (flags & 15) || !(opaque || (flags & TILEMAP_IGNORE_TRANSPARENCY))) return std::nullopt;
        return value + palette_offset;
    }

    Pen pixel_for(u32 value) const {
        if (depth == 16) return value;
        const Pen pen = value < 256 ? Machine->pens[value] : 0;
        if (!(flags & TILEMAP_ALPHA)) return pen;
        return depth == 15 ? alpha_mix15(UNTOUCHED, pen) : alpha_mix32(UNTOUCHED, pen);
    }

    /// Compares both bitmaps, guard borders included. `value_of` takes a place in the driver's axes.
    void check(const std::function<std::optional<u32>(int x, int y)>& value_of, bool has_destination = true) const {
        Bitmap pixels(screen().width(), screen().height(), depth), priorities(pixels.width(), pixels.height(), 8);
        for (int i = 0; i < WIDTH * HEIGHT; ++i) {
            int x = i % WIDTH, y = i / WIDTH;
            const auto value = clip.contains(x, y) ? value_of(x, y) : std::nullopt;
            if (swapped()) std::swap(x, y);
            if (orientation & ORIENTATION_FLIP_X) x = pixels.width() - 1 - x;
            if (orientation & ORIENTATION_FLIP_Y) y = pixels.height() - 1 - y;
            plot_pixel(pixels, x, y, value && has_destination ? pixel_for(*value) : UNTOUCHED);
            plot_pixel(priorities, x, y, value ? 0x80 | priority : 0x80);
        }
        for (int y = -4; y < pixels.height() + 4; ++y) {
            for (int x = -8; x < pixels.width() + 8; ++x) {
                ASSERT_EQ(read_pixel(screen(), x, y), read_pixel(pixels, x, y)) << x << ", " << y;
                ASSERT_EQ(read_pixel(priority_bitmap, x, y), read_pixel(priorities, x, y)) << x << ", " << y;
            }
        }
    }

    std::mt19937 random;
    int depth;
    bool has_colortable;
    int orientation;
    ScreenMachine machine;
    TilemapKind kind = TilemapKind(1 << pick(6) >> 1);
    int palette_offset = pick(3) * 20;
    u32 flags = (pick(4) == 0) | (pick(16) << 4 & (pick(2) ? 0xF0 : 0xC0)), priority = pick(3);
    Rect clip = {pick(30) - 15, pick(50) + 20, pick(20) - 10, pick(30) + 12};
    Tilemap* layer = nullptr;
};

int wrapped(int value, int size) { return (value % size + size) % size; }

TEST(Tilemap, ScrolledDrawingMatchesTheModel) {
    for (u32 seed = 0; seed < 400 && !HasFailure(); ++seed) {
        SCOPED_TRACE(seed);
        Trial trial(seed);
        const int mode = trial.pick(3), dx = trial.pick(9), dy = trial.pick(9);
        std::vector<int> scroll_x(mode == 1 ? 2 << trial.pick(5) : 1), scroll_y(mode == 2 ? 2 << trial.pick(6) : 1);
        tilemap_set_scroll_rows(trial.layer, int(scroll_x.size()));
        tilemap_set_scroll_cols(trial.layer, int(scroll_y.size()));
        for (std::size_t i = 0; i < scroll_x.size(); ++i)
            tilemap_set_scrollx(trial.layer, int(i), scroll_x[i] = trial.pick(9) * 23 - 90);
        for (std::size_t i = 0; i < scroll_y.size(); ++i)
            tilemap_set_scrolly(trial.layer, int(i), scroll_y[i] = trial.pick(9) * 13 - 50);
        const u32 flip = trial.swapped() ? 3 * trial.pick(2) : trial.pick(4);
        tilemap_set_scrolldx(trial.layer, dx, -dx);
        tilemap_set_scrolldy(trial.layer, dy, -dy);
        tilemap_set_flip(ALL_TILEMAPS, flip);

        const bool has_destination = trial.pick(8) != 0;
        tilemap_draw(has_destination ? &trial.screen() : nullptr, &trial.clip, trial.layer, trial.flags,
                     trial.priority);
        const auto value_of = [&](int x, int y) {
            x = flip & TILEMAP_FLIP_X ? WIDTH - 1 - x + dx : x - dx;
            y = flip & TILEMAP_FLIP_Y ? HEIGHT - 1 - y + dy : y - dy;
            const std::size_t row_band = wrapped(y + scroll_y[0], LAYER_HEIGHT) * scroll_x.size() / LAYER_HEIGHT;
            const std::size_t column_band = wrapped(x + scroll_x[0], LAYER_WIDTH) * scroll_y.size() / LAYER_WIDTH;
            return trial.value_at(wrapped(x + scroll_x[row_band], LAYER_WIDTH),
                                  wrapped(y + scroll_y[column_band], LAYER_HEIGHT));
        };
        trial.check(value_of, has_destination);
    }
}

TEST(Tilemap, RotatedDrawingMatchesTheModel) {
    for (u32 seed = 0; seed < 200 && !HasFailure(); ++seed) {
        SCOPED_TRACE(seed);
        Trial trial(seed);
        trial.flags &= ~TILEMAP_ALPHA;
        const bool plain = trial.pick(4) == 0, wrap = trial.pick(2);
        const auto step = [&](int if_plain) { return plain ? if_plain : trial.pick(0x30000) - 0x10000; };
        const int xx = step(0x10000), xy = step(0), yx = step(0), yy = step(0x10000);
        const int start_x = trial.pick(40 << 16) - (10 << 16), start_y = trial.pick(20 << 16) - (5 << 16);
        tilemap_draw_roz(trial.screen(), &trial.clip, trial.layer, start_x, start_y, xx, xy, yx, yy, wrap, trial.flags,
                         trial.priority);
        trial.check([&](int x, int y) -> std::optional<u32> {
            const int column = (start_x + x * xx + y * yx) >> 16, line = (start_y + x * xy + y * yy) >> 16;
            if (!wrap && !Rect::sized(0, 0, LAYER_WIDTH, LAYER_HEIGHT).contains(column, line)) return std::nullopt;
            return trial.value_at(wrapped(column, LAYER_WIDTH), wrapped(line, LAYER_HEIGHT));
        });
    }
}

/// Tiles of 8 x 8 pixels of pen 0, whose colour base is their number, on a screen of 32 x 16 pixels.
struct NumberedTiles : testing::Test {
    NumberedTiles() {
        for (u32 i = 0; i < tiles.size(); ++i) tiles[i] = {.color_base = i};
    }

    int tiles_rendered_by_a_draw() {
        tiles_asked_for = 0;
        fillbitmap(screen, UNTOUCHED);
        tilemap_draw(&screen, nullptr, layer, 0, 0);
        return tiles_asked_for;
    }

    ScreenMachine machine;
    Bitmap& screen = *Machine->screen_bitmap;
    Tilemap* layer = tilemap_create(get_tile_info, tilemap_scan_rows, TILEMAP_OPAQUE, 8, 8, 8, 4);
};

TEST_F(NumberedTiles, OnlyDirtyTilesThatAreDrawnAreRendered) {
    EXPECT_EQ(tiles_rendered_by_a_draw(), 8);
    tiles[9].color_base = 99;
    tilemap_set_flip(layer, 0);
    tilemap_set_transmask(layer, 0, 0, 0);
    EXPECT_EQ(tiles_rendered_by_a_draw(), 0);
    EXPECT_EQ(read_pixel(screen, 8, 8), 9u);

    for (const Offset offset : {9u, 31u, 32u, ~0u}) tilemap_mark_tile_dirty(layer, offset);
    EXPECT_EQ(tiles_rendered_by_a_draw(), 1);
    EXPECT_EQ(read_pixel(screen, 8, 8), 99u);
    EXPECT_EQ(read_pixel(tilemap_get_pixmap(layer), 63, 31), 31u);

    ASSERT_TRUE(state_save_restore(state_save_capture()));
    EXPECT_EQ(tiles_rendered_by_a_draw(), 8);
}

TEST_F(NumberedTiles, BandsCanBeDisabledAndImpossibleRequestsAreIgnored) {
    for (const int count : {4, 0, -1, 33}) tilemap_set_scroll_rows(layer, count);
    for (const int band : {-1, 20, 32, 0}) tilemap_set_scrollx(layer, band, INT_MIN);
    tilemap_set_scrollx(layer, 1, INT_MAX);
    EXPECT_EQ(tiles_rendered_by_a_draw(), 5);
    EXPECT_EQ(read_pixel(screen, 0, 7), UNTOUCHED);
    EXPECT_EQ(read_pixel(screen, 0, 8), 15u);

    Bitmap bytes(32, 16, 8);
    tilemap_draw(bytes, NO_CLIP, layer);
    EXPECT_EQ(read_pixel(bytes, 0, 8), 0u);
    tilemap_set_enable(layer, false);
    tiles_rendered_by_a_draw();
    EXPECT_EQ(read_pixel(screen, 0, 8), UNTOUCHED);
}

TEST_F(NumberedTiles, TheViewerCountsInOrderOfCreation) {
    Tilemap* second = tilemap_create(get_tile_info, tilemap_scan_rows, TILEMAP_OPAQUE, 8, 8, 1, 1);
    tilemap_create(get_tile_info, tilemap_scan_rows, TILEMAP_OPAQUE, 8, 8, 2, 3);
    tilemap_dispose(second);
    int width = 0, height = 0;
    tilemap_nb_size(1, width, height);
    EXPECT_EQ(std::tuple(tilemap_count(), width, height), std::tuple(2, 16, 24));
    tilemap_nb_draw(screen, 0, 60, 32 + 24);
    EXPECT_EQ(read_pixel(screen, 3, 7), 31u);
    EXPECT_EQ(read_pixel(screen, 4, 8), 0u);
}

TEST(Tilemap, TakesTilesFromAPackedGraphicsSet) {
    // Elements of 4 x 2 pixels, in rows that are twice as long.
    static constexpr GfxDecodeLayout LAYOUT = {4, 2, 2, 4, {GFX_RAW}, {0}, {32}, 64};
    static constexpr GfxDecodeEntry LIST[] = {{REGION_GFX1, 0, &LAYOUT, 32, 4}};
    const ScreenMachine machine(16, [](MachineDescription& description) {
        new_memory_region(REGION_GFX1, 16)[8 + 4 + 1] = 0x75;
        description.gfx_decode_list = LIST;
    });
    const auto third_element = [](Offset) { set_tile_info(0, 3, 2); };
    const Bitmap& pixmap =
        tilemap_get_pixmap(tilemap_create(third_element, tilemap_scan_rows, TILEMAP_OPAQUE, 4, 2, 1, 1));
    EXPECT_EQ(read_pixel(pixmap, 2, 1), 32u + 2 * 16 + 5);
    EXPECT_EQ(read_pixel(pixmap, 3, 1), 32u + 2 * 16 + 7);
}

} // namespace
