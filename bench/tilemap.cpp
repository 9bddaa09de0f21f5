// Tilemap drawing and tile rendering.
#include "benchmark.h"

#include "support/scratch.h"
#include "support/screen_machine.h"
#include "video/bitmap.h"
#include "video/tilemap.h"

namespace {

// Times tilemap_draw on a layer of 64 x 32 random tiles under different settings. Each benchmark
// carries a Scene, from which draw_frames builds a machine and a layer before counting, then
// scrolls and draws 16 frames while counting. It returns the screen pixels covered, the
// benchmark's unit.
constexpr int WIDTH = 320, HEIGHT = 224, FRAMES = 16;
constexpr int TILE_BYTES = 64;

/// A quarter of the tiles are blank, a quarter solid and the others mixed.
const std::vector<u8> tiles = [] {
    std::vector<u8> pens = random_bytes(256 * TILE_BYTES, 1);
    for (std::size_t i = 0; i < pens.size(); ++i) {
        const std::size_t sort = i / TILE_BYTES % 4;
        // Pen 0 is the transparent one. A random 23 becomes 7 in a mixed tile but 8 in a solid
        // one, whose pens run from 1 to 8.
        pens[i] = sort == 0 ? 0 : pens[i] % 8 + (sort == 1);
    }
    return pens;
}();
const std::vector<u8> names = random_bytes(64 * 32, 2);

// A name is at most 255, so the last tile starts at byte 16,320 and still has its 64 bytes.
void get_tile_info(Offset offset) { tile_info.pixel_data = std::span(tiles).subspan(names[offset] * TILE_BYTES); }

struct Scene {
    int depth = 16;
    TilemapKind kind = TILEMAP_OPAQUE;
    u32 priority = 0;
    int bands = 1;
    bool dirty = false;
};

u64 draw_frames(const Scene& scene) {
    const ScreenMachine machine(scene.depth,
                                [](MachineDescription& description) { description.set_screen(WIDTH, HEIGHT); });
    Tilemap* layer = tilemap_create(get_tile_info, tilemap_scan_rows, scene.kind, 8, 8, 64, 32);
    tilemap_set_transparent_pen(layer, 0);
    tilemap_set_scroll_rows(layer, scene.bands);
    // Asked for ahead of start_counting, so that what this call costs stays out of the result.
    tilemap_get_pixmap(layer);

    start_counting();
    for (int frame = 0; frame < FRAMES; ++frame) {
        if (scene.dirty) tilemap_mark_all_tiles_dirty(layer);
        for (int band = 0; band < scene.bands; ++band) tilemap_set_scrollx(layer, band, 37 * frame + band);
        tilemap_set_scrolly(layer, 0, 11 * frame);
        tilemap_draw(*Machine->screen_bitmap, Machine->visible_area, layer, 0, scene.priority);
    }
    stop_counting();
    return u64{WIDTH} * HEIGHT * FRAMES;
}

Benchmark scene(const std::string& name, double budget, const Scene& scene) {
    // The scene is captured by value, because the caller's temporary is gone when the benchmark
    // runs.
    return {"tilemap/" + name, "pixel", budget, [scene] { return draw_frames(scene); }};
}

} // namespace

std::vector<Benchmark> benchmarks() {
    return {
        scene("scrolled", 1.05, {}),
        scene("scrolled-priority", 1.98, {.priority = 1}),
        scene("scrolled-by-lines", 3.69, {.bands = 256}),
        scene("scrolled-transparent", 4, {.kind = TILEMAP_TRANSPARENT}),
        scene("scrolled-32-bit", 4, {.depth = 32}),
        scene("all-dirty", 27.9, {.kind = TILEMAP_TRANSPARENT, .dirty = true}),
    };
}
