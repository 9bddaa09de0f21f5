// Types text into an emulated computer, as if someone pressed its keys.
#pragma once

#include "base/types.h"

#include <span>
#include <string_view>

/// Takes characters in place of the key matrix and returns how many it took.
using QueueCharsHandler = int (*)(std::span<const char32_t> text);
/// Whether the QueueCharsHandler can use a character.
using AcceptCharHandler = bool (*)(char32_t character);

/// Sets typing up for the running system, with its own routines if it has any. Follows input_port_allocate and the
/// start of the timers. Only computers can be typed into.
void inputx_init(QueueCharsHandler queue_chars = nullptr, AcceptCharHandler accept_char = nullptr);
/// Part of input_port_free.
void inputx_close();

/// In seconds. A key of the matrix is up for one delay, then down for another.
struct TypingPace {
    double key_delay = 0.05;
    double same_key_delay = key_delay; ///< how long a key stays up before it is pressed again
};

/// For firmware that would miss keys at the usual pace. Called at machine init or video start.
void inputx_set_pace(const TypingPace& pace);

bool inputx_can_post();
/// True when the character can be typed, as itself or as a plainer stand-in.
bool inputx_can_post_key(char32_t character);

/// Each queues what can be typed, up to 4095 pending characters. A line feed is typed as a carriage return.
void inputx_post(std::u32string_view text);
void inputx_postc(char32_t character);
void inputx_post_utf16(std::u16string_view text);
void inputx_post_utf8(std::string_view text);

/// Presses the keys of the character being typed.
void inputx_update(std::span<u16> port_values);
