// Atari's digital and analog vector generators: display processors that run a program from vector memory.
// A start runs the whole program at once; the generator is then busy for as long as the real one would draw.
#pragma once

#include "video/vector.h"

enum class VectorGenerator { DVG = 1, REDBARON, BZONE, AVG, TEMPEST, MHAVOC, ALPHAONE, STARWARS, QUANTUM, SPARE };

/// All the memory that the generator can address, ROM included. A memory map's `base` fills it in.
inline std::span<u8> vectorram;

/// How many runs there have been.
inline int vector_updates = 0;

/// Sets the generator up and starts the vector renderer.
bool avgdvg_init(VectorGenerator type);

template <VectorGenerator type> bool video_start_generator() { return avgdvg_init(type); }
inline constexpr auto video_start_dvg = video_start_generator<VectorGenerator::DVG>;
inline constexpr auto video_start_avg = video_start_generator<VectorGenerator::AVG>;
inline constexpr auto video_start_avg_redbaron = video_start_generator<VectorGenerator::REDBARON>;
inline constexpr auto video_start_avg_bzone = video_start_generator<VectorGenerator::BZONE>;
inline constexpr auto video_start_avg_tempest = video_start_generator<VectorGenerator::TEMPEST>;
inline constexpr auto video_start_avg_mhavoc = video_start_generator<VectorGenerator::MHAVOC>;
inline constexpr auto video_start_avg_alphaone = video_start_generator<VectorGenerator::ALPHAONE>;
inline constexpr auto video_start_avg_starwars = video_start_generator<VectorGenerator::STARWARS>;
inline constexpr auto video_start_avg_quantum = video_start_generator<VectorGenerator::QUANTUM>;

/// Starts a run, unless the generator is busy.
void avgdvg_go_w(Offset offset, u8 data);
void avgdvg_go_word_w(Offset offset, u16 data, u16 mem_mask);

void avgdvg_reset_w(Offset offset, u8 data);
void avgdvg_reset_word_w(Offset offset, u16 data, u16 mem_mask);

bool avgdvg_done();

/// Only `avgdvg_init` turns a flip off again.
void avg_set_flip_x(bool flip);
void avg_set_flip_y(bool flip);
void avg_apply_flipping_and_swapping(s32& x, s32& y);

/// The renderer's calls, for a position that is still to be flipped and swapped.
void avg_add_point(s32 x, s32 y, u32 color, int intensity);
void avg_add_point_callback(s32 x, s32 y, VectorColorCallback color_callback, int intensity);

// The generator's own 32 colours.
void palette_init_avg_white(std::span<u16> color_table, std::span<const u8> color_prom);
void palette_init_avg_multi(std::span<u16> color_table, std::span<const u8> color_prom);
void tempest_colorram_w(Offset offset, u8 data);
void mhavoc_colorram_w(Offset offset, u8 data);
void quantum_colorram_w(Offset offset, u16 data, u16 mem_mask);
