// The GPU's textured primitives: texture pages, colour look-up tables and the texture window, textured and
// gouraud-textured polygons, and sprites.
#include "base/bits.h"
#include "systems/psx/gpu_draw.h"

namespace psx {
namespace {

/// A draw-mode value decoded for one primitive.
struct PsxTexturePage {
    u32 x_base = 0, y_base = 0; ///< VRAM column and row of the first texel, window offsets included
    u32 depth = 0;              ///< 0 4-bit, 1 8-bit through the CLUT, 2 15-bit direct, 3 nothing
    u32 semi_mode = 0;
    bool interleaved = false; ///< the block layout of the first GPU type's indexed textures
};

PsxTexturePage psx_texpage_decode(u32 value, u32 unhandled_mask) {
    const PsxGpuState& gpu = psx_gpu;
    if (value & unhandled_mask) psx_gpu_log(1, "not handled: draw mode %08x\n", value & unhandled_mask);
    PsxTexturePage page{.x_base = 64 * (value & 15)};
    if (gpu.m_n_gputype == 1) {
        page.y_base = 256 * (value >> 5 & 3);
        page.semi_mode = value >> 7 & 3;
        page.depth = value >> 9 & 3;
        page.interleaved = value >> 13 & 1;
    } else {
        page.y_base = 256 * (value >> 4 & 1) + 512 * (value >> 11 & 1);
        page.semi_mode = value >> 5 & 3;
        page.depth = value >> 7 & 3;
    }
    if (page.depth == 3) {
        psx_gpu_log(1, "not handled: tp == 3\n");
        return page;
    }
    if (page.depth == 2 && page.interleaved) {
        psx_gpu_log(1, "not handled: interleaved 15 bit texture\n");
        page.interleaved = false;
    }
    // The window's offsets count texels; a VRAM pixel holds four, two or one of them.
    const u32 shift = 2 - page.depth;
    page.x_base += gpu.m_n_twx >> shift;
    page.y_base += gpu.m_n_twy >> shift;
    return page;
}

/// What a texel fetch needs. Addresses are taken modulo the size of VRAM, whose lines lie one after the other: a
/// page or CLUT that runs past column 1023 goes on into the next line, and past the last line into the first. As
/// the size divides 1024 lines, that also takes rows modulo 1024 and then modulo the VRAM's height.
struct Texture {
    const u16* vram;
    u32 mask;                  ///< VRAM size - 1
    u32 base;                  ///< linear address of the page's first texel
    u32 clut;                  ///< linear address of its first entry
    u32 width_mod, height_mod; ///< the window's size along u and v
};

Texture texture_of(const PsxTexturePage& page, u32 clut_field) {
    const PsxGpuState& gpu = psx_gpu;
    return {
        .vram = gpu.m_p_vram.data(),
        .mask = gpu.m_n_vram_size - 1,
        .base = (page.y_base << 10) + page.x_base,
        .clut = ((clut_field >> 6 & 1023) << 10) + (clut_field & 0x3F) * 16,
        // Never 0 once the GPU has been reset; a 0 would be taken as 1, not divided by.
        .width_mod = std::max(gpu.m_n_twh, 1u),
        .height_mod = std::max(gpu.m_n_twv, 1u),
    };
}

bool window_active() {
    const PsxGpuState& gpu = psx_gpu;
    return gpu.m_n_twh != 256 || gpu.m_n_twv != 256 || gpu.m_n_twx != 0 || gpu.m_n_twy != 0;
}

template <int depth, bool window, bool interleaved> u16 texel_fetch(const Texture& texture, u32 u, u32 v) {
    if constexpr (window) {
        u %= texture.width_mod;
        v %= texture.height_mod;
    }
    const auto at = [&](u32 row, u32 column) {
        return texture.vram[(texture.base + (row << 10) + column) & texture.mask];
    };
    const auto clut = [&](u32 index) { return texture.vram[(texture.clut + index) & texture.mask]; };
    if constexpr (depth == 2) {
        return at(v, u);
    } else if constexpr (interleaved && depth == 0) {
        const u16 word = at((v & ~15u) + (u >> 4 & 15), ((v & 15) << 2) + (u >> 2 & 3));
        return clut(word >> 4 * (u & 3) & 0xF);
    } else if constexpr (interleaved) {
        const u16 word = at((v & ~7u) + (u >> 5 & 7), ((v & 7) << 3) + ((u >> 4 & 1) << 6) + (u >> 1 & 7));
        return clut(word >> 8 * (u & 1) & 0xFF);
    } else if constexpr (depth == 0) {
        return clut(at(v, u >> 2) >> 4 * (u & 3) & 0xF);
    } else {
        return clut(at(v, u >> 1) >> 8 * (u & 1) & 0xFF);
    }
}

/// Texel 0 leaves the pixel; a texel with bit 15 blends when the primitive asked for it; any other is modulated by
/// the colour. What is written has bit 15 clear. A `plain` colour is 128 in each channel, which leaves a texel's
/// channels as they are.
template <bool semi, bool plain>
void texel_shade(const PsxGpuTables& t, const BlendTables& blend, u16& pixel, u16 texel, u32 red, u32 green, u32 blue) {
    if (texel == 0) return;
    if (plain && !(semi && (texel & 0x8000))) {
        pixel = texel & 0x7FFF;
        return;
    }
    const Shade shade{t.m_p_n_texel_r[texel] | red, t.m_p_n_texel_g[texel] | green, t.m_p_n_texel_b[texel] | blue};
    if (semi && (texel & 0x8000))
        pixel = blended_pixel(blend, shade, pixel);
    else
        pixel = opaque_pixel(t, shade);
}

struct LoopChoice {
    bool window, semi, plain;
};

template <int depth, bool interleaved, typename Body> void choose_flags(const LoopChoice& choice, Body& body) {
    const auto [window, semi, plain] = choice;
    if (window && semi && plain) body.template operator()<depth, true, interleaved, true, true>();
    if (window && semi && !plain) body.template operator()<depth, true, interleaved, true, false>();
    if (window && !semi && plain) body.template operator()<depth, true, interleaved, false, true>();
    if (window && !semi && !plain) body.template operator()<depth, true, interleaved, false, false>();
    if (!window && semi && plain) body.template operator()<depth, false, interleaved, true, true>();
    if (!window && semi && !plain) body.template operator()<depth, false, interleaved, true, false>();
    if (!window && !semi && plain) body.template operator()<depth, false, interleaved, false, true>();
    if (!window && !semi && !plain) body.template operator()<depth, false, interleaved, false, false>();
}

/// Calls `body.operator()<depth, window, interleaved, semi, plain>()` for the loop that a primitive's constants
/// choose.
template <typename Body> void choose_loop(const PsxTexturePage& page, bool semi, bool plain, Body&& body) {
    const LoopChoice choice{window_active(), semi, plain};
    switch (page.depth) {
    case 0:
        if (page.interleaved)
            choose_flags<0, true>(choice, body);
        else
            choose_flags<0, false>(choice, body);
        break;
    case 1:
        if (page.interleaved)
            choose_flags<1, true>(choice, body);
        else
            choose_flags<1, false>(choice, body);
        break;
    case 2: choose_flags<2, false>(choice, body); break;
    default: break; // reserved: nothing is drawn, so the rows that would write nothing are not walked either
    }
}

/// 0-255 from a 16.16 texture coordinate or colour.
constexpr u32 channel(s32 fixed) { return u32(fixed) >> 16 & 0xFF; }

/// Both kinds of textured polygon: the flat one's corners carry u and v, the gouraud one's red, green, blue, u, v.
template <bool gouraud> void textured_polygon(int points) {
    PsxGpuState& gpu = psx_gpu;
    const std::array<u32, 16>& packet = gpu.m_packet;
    const int stride = gouraud ? 3 : 2, first_vertex = 1, first_texture = 2;
    const u32 command = packet[0];

    const u32 clut_field = packet[first_texture] >> 16;
    const u32 page_field = packet[first_texture + stride] >> 16;
    if (page_field != gpu.m_n_drawmode) {
        gpu.m_n_drawmode = page_field;
        const u32 mirrored = gpu.m_n_gputype == 1 ? low_mask(13) : low_mask(11);
        gpu.m_n_gpustatus = (gpu.m_n_gpustatus & ~mirrored) | (page_field & mirrored);
    }
    const PsxTexturePage page = psx_texpage_decode(page_field, gpu.m_n_gputype == 1 ? 0xD810 : 0xF600);
    const bool semi = command & COMMAND_SEMI_TRANSPARENT, raw = command & COMMAND_RAW_TEXTURE;
    const BlendTables blend = semi ? blend_tables(page.semi_mode) : BlendTables{};

    constexpr int N = gouraud ? 5 : 2, U = N - 2, V = N - 1;
    std::array<Corner<N>, 4> corners = offset_corners<N>(points, first_vertex, stride);
    for (int i = 0; i < points; ++i) {
        const u32 texture_word = packet[first_texture + i * stride];
        corners[i].values[U] = s32(texture_word & 0xFF);
        corners[i].values[V] = s32(texture_word >> 8 & 0xFF);
        if constexpr (gouraud) {
            const u32 color = raw ? 0x808080 : packet[i * stride];
            corners[i].values[0] = s32(word_red(color));
            corners[i].values[1] = s32(word_green(color));
            corners[i].values[2] = s32(word_blue(color));
        }
    }
    const u32 flat_color = raw ? 0x808080 : command;
    const Texture texture = texture_of(page, clut_field);
    const PsxGpuTables& t = *gpu.tables;

    const bool plain = raw || (!gouraud && (command & 0xFFFFFF) == 0x808080);
    choose_loop(page, semi, plain, [&]<int depth, bool window, bool interleaved, bool blended, bool unmodulated>() {
        walk_polygon<N>(corners, points, [&](const Span<N>& span) {
            std::array<s32, N> value = span.start;
            u16* const first = span.row + span.x;
            for (u16* pixel = first; pixel != first + span.count; ++pixel) {
                const u16 texel =
                    texel_fetch<depth, window, interleaved>(texture, channel(value[U]), channel(value[V]));
                if constexpr (gouraud)
                    texel_shade<blended, unmodulated>(t, blend, *pixel, texel, channel(value[0]), channel(value[1]),
                                                      channel(value[2]));
                else
                    texel_shade<blended, unmodulated>(t, blend, *pixel, texel, word_red(flat_color),
                                                      word_green(flat_color), word_blue(flat_color));
                for (int k = 0; k < N; ++k) value[k] = wrapping_add(value[k], span.step[k]);
            }
        });
    });
}

/// The rows of a sprite, cut to the drawing area on the left and right, which all have the same span.
struct SpriteRows {
    Texture texture;
    BlendTables blend;
    u32 red, green, blue;
    s32 top, height, x, count;
    u32 u_start, v_start;

    template <int depth, bool window, bool interleaved, bool blended, bool plain> void operator()() const {
        const PsxGpuState& gpu = psx_gpu;
        const PsxGpuTables& t = *gpu.tables;
        for (s32 r = 0; r < height; ++r) {
            const s32 y = s16(u32(top + r));
            if (y < s32(gpu.m_n_drawarea_y1) || y > s32(gpu.m_n_drawarea_y2)) continue;
            const u32 v = (v_start + u32(r)) & 255;
            u16* const first = gpu.m_p_p_vram[y] + x;
            u32 u = u_start;
            for (u16* pixel = first; pixel != first + count; ++pixel, u = (u + 1) & 255)
                texel_shade<blended, plain>(t, blend, *pixel, texel_fetch<depth, window, interleaved>(texture, u, v),
                                            red, green, blue);
        }
    }
};

/// Every sprite: texels copied one to one from (U, V) at the top left corner, which both wrap at 256.
void sprite(int width, int height, bool honour_raw) {
    const PsxGpuState& gpu = psx_gpu;
    const std::array<u32, 16>& packet = gpu.m_packet;
    const u32 command = packet[0];
    const PsxTexturePage page = psx_texpage_decode(gpu.m_n_drawmode, gpu.m_n_gputype == 1 ? ~0x27EFu : ~0x9FFu);
    const bool semi = command & COMMAND_SEMI_TRANSPARENT;
    const u32 color = honour_raw && (command & COMMAND_RAW_TEXTURE) ? 0x808080 : command;
    if (width <= 0 || height <= 0) return;

    // The span is cut in 32 bits, so that a sprite far to the left draws nothing: with the count in 16 bits, as first
    // described, one far enough left of the drawing area would wrap to a long run of pixels inside it.
    SpriteRows rows{
        .texture = texture_of(page, packet[2] >> 16),
        .blend = semi ? blend_tables(page.semi_mode) : BlendTables{},
        .red = word_red(color),
        .green = word_green(color),
        .blue = word_blue(color),
        .top = s16(u32(word_y(packet[1])) + u32(gpu.m_n_drawoffset_y)),
        .height = height,
        .x = s16(u32(word_x(packet[1])) + u32(gpu.m_n_drawoffset_x)),
        .count = width,
        .u_start = packet[2] & 0xFF,
        .v_start = packet[2] >> 8 & 0xFF,
    };
    if (s32(gpu.m_n_drawarea_x1) > rows.x) {
        const s32 cut = s32(gpu.m_n_drawarea_x1) - rows.x;
        rows.u_start = (rows.u_start + u32(cut)) & 255;
        rows.count -= cut;
        rows.x = s32(gpu.m_n_drawarea_x1);
    }
    rows.count = std::min(rows.count, s32(gpu.m_n_drawarea_x2) - rows.x + 1);
    if (rows.count > 0) choose_loop(page, semi, (color & 0xFFFFFF) == 0x808080, rows);
}

} // namespace

void psx_textured_polygon(int points) { textured_polygon<false>(points); }
void psx_gouraud_textured_polygon(int points) { textured_polygon<true>(points); }

void psx_sprite() {
    const u32 size = psx_gpu.m_packet[3];
    sprite(s16(size & 0xFFFF), s32(size >> 16), true);
}
void psx_sprite_8x8() { sprite(8, 8, false); }
void psx_sprite_16x16() { sprite(16, 16, false); }

} // namespace psx
