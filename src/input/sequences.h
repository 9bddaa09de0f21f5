// Sequences: control codes joined with "not" and "or" into one condition.
#pragma once

#include "host/control_codes.h"

#include <array>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

/// Groups of codes that must all be held, separated by CODE_OR. A plain value: `{KEYCODE_LALT, KEYCODE_ENTER}`.
struct ControlSequence {
    static constexpr size_t CAPACITY = 16;

    /// The places after the last code hold CODE_NONE.
    std::array<ControlCode, CAPACITY> codes{};

    constexpr ControlSequence() { codes.fill(CODE_NONE); }
    constexpr ControlSequence(std::initializer_list<ControlCode> list) : ControlSequence() {
        for (const ControlCode code : list) append(code);
    }

    constexpr size_t size() const {
        size_t count = 0;
        while (count < CAPACITY && codes[count] != CODE_NONE) ++count;
        return count;
    }
    constexpr bool empty() const { return first() == CODE_NONE; }
    constexpr ControlCode first() const { return codes[0]; }
    constexpr std::span<const ControlCode> used() const { return std::span(codes).first(size()); }

    /// Does nothing when the sequence is full.
    constexpr void append(ControlCode code) {
        if (const size_t count = size(); count < CAPACITY) codes[count] = code;
    }

    constexpr bool operator==(const ControlSequence&) const = default;
};

inline constexpr ControlSequence NO_KEYS;

bool seq_pressed(const ControlSequence& sequence);

/// As the menus show it: "F11 not LSHIFT", "None".
std::string seq_name(const ControlSequence& sequence);

/// Parses keywords such as "KEYCODE_A | JOYCODE_1_BUTTON1". Unknown words are ignored.
void seq_set_string(ControlSequence& sequence, std::string_view text);

enum class SequenceRecording { IN_PROGRESS, FINISHED, CANCELLED };

/// Starts recording what the user presses. Inputs that are already held are ignored until pressed again.
void seq_read_async_start();
/// One frame of recording. What was recorded replaces `sequence` or is added to it as an alternative; a result that
/// could never be pressed leaves it empty.
SequenceRecording seq_read_async(ControlSequence& sequence, bool replace);
