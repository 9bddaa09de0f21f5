// Four one-value mailboxes through which one processor hands sound commands to another. A written value arrives once
// the writer's time slice has been cut short, so that the reader never sees it ahead of its time.
#pragma once

#include "core/handlers.h"

void soundlatch_start();
/// What the clear handlers of all four latches store.
void soundlatch_setclearedvalue(u16 value);

// `which` counts from 0.
u8 soundlatch_read(int which, Offset);
u16 soundlatch_read_word(int which, Offset, u16 mask);
void soundlatch_write(int which, Offset, u8 data);
void soundlatch_write_word(int which, Offset, u16 data, u16 mask);
void soundlatch_clear(int which, Offset, u8);

inline constexpr auto soundlatch_r = bound<soundlatch_read, 0>;
inline constexpr auto soundlatch_word_r = bound<soundlatch_read_word, 0>;
inline constexpr auto soundlatch_w = bound<soundlatch_write, 0>;
inline constexpr auto soundlatch_word_w = bound<soundlatch_write_word, 0>;
inline constexpr auto soundlatch_clear_w = bound<soundlatch_clear, 0>;

inline constexpr auto soundlatch2_r = bound<soundlatch_read, 1>;
inline constexpr auto soundlatch2_word_r = bound<soundlatch_read_word, 1>;
inline constexpr auto soundlatch2_w = bound<soundlatch_write, 1>;
inline constexpr auto soundlatch2_word_w = bound<soundlatch_write_word, 1>;
inline constexpr auto soundlatch2_clear_w = bound<soundlatch_clear, 1>;

inline constexpr auto soundlatch3_r = bound<soundlatch_read, 2>;
inline constexpr auto soundlatch3_word_r = bound<soundlatch_read_word, 2>;
inline constexpr auto soundlatch3_w = bound<soundlatch_write, 2>;
inline constexpr auto soundlatch3_word_w = bound<soundlatch_write_word, 2>;
inline constexpr auto soundlatch3_clear_w = bound<soundlatch_clear, 2>;

inline constexpr auto soundlatch4_r = bound<soundlatch_read, 3>;
inline constexpr auto soundlatch4_word_r = bound<soundlatch_read_word, 3>;
inline constexpr auto soundlatch4_w = bound<soundlatch_write, 3>;
inline constexpr auto soundlatch4_word_w = bound<soundlatch_write_word, 3>;
inline constexpr auto soundlatch4_clear_w = bound<soundlatch_clear, 3>;
