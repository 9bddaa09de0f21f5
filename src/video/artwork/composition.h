// Puts the emulated screen and the artwork together in one 32-bit picture.
#pragma once

#include "video/artwork/piece.h"

namespace artwork {

struct Composition {
    std::vector<ArtworkPiece> pieces; ///< from back to front
    Rect screen;                      ///< the place of the emulated screen
    int resolution = 1;               ///< display pixels to each of its pixels: 1 or 2

    // The pieces of each group, merged. They change only where they are marked dirty.
    Bitmap backdrop, overlay, overlay_tint, bezel;
    std::array<Rect, GROUP_COUNT> dirty{};

    Bitmap picture;
    std::vector<u32> color_lookup; ///< the colour of each 16-bit pixel value

    void mark_dirty(const Rect& area) {
        for (Rect& rect : dirty) rect = rect | area;
    }
};

/// Merges the dirty parts of the layers anew and repaints the picture there. False when nothing was dirty.
bool refresh_layers(Composition& composition);

/// Paints the frame's visible area, or just its listed vector pixels, into the picture.
void render_screen(Composition& composition, const DisplayUpdate& frame, bool with_artwork);

} // namespace artwork
