// Testing, naming, parsing and recording sequences of control codes.
#include "input/sequences.h"

#include "base/text.h"
#include "host/clock.h"
#include "input/codes.h"
#include "input/defaults.h"
#include "input/keywords.h"

#include <algorithm>

namespace {

/// A recording ends this long after its last key.
constexpr s64 RECORDING_PAUSE_MILLISECONDS = 666;

struct Recording {
    ControlSequence codes;
    s64 last_press = 0; ///< In host cycles.
} recording;

/// Every group needs a code that is not negated, and every operator a code after it.
bool is_valid(const ControlSequence& sequence) {
    bool group_has_positive = false;
    ControlCode previous = CODE_OR;
    const auto group_is_complete = [&] { return group_has_positive && previous != CODE_NOT; };

    for (const ControlCode code : sequence.used()) {
        if (code == CODE_OR) {
            if (!group_is_complete()) return false;
            group_has_positive = false;
        } else if (code == CODE_NOT) {
            if (previous == CODE_NOT) return false;
        } else if (previous != CODE_NOT) {
            group_has_positive = true;
        }
        previous = code;
    }
    return group_is_complete();
}

ControlCode code_of_keyword(std::string_view word) {
    for (const auto table : {input_keywords(), osd_input_keywords}) {
        for (const InputKeywordEntry& keyword : table) {
            if (keyword.name != word) continue;
            if (keyword.kind == KeywordKind::CODE) return keyword.value;
            if (keyword.kind == KeywordKind::HOST_KEY) return keyoscode_to_code(keyword.value);
            if (keyword.kind == KeywordKind::HOST_JOYSTICK) return joyoscode_to_code(keyword.value);
        }
    }
    return CODE_NONE;
}

bool recording_is_over() {
    if (recording.codes.size() == ControlSequence::CAPACITY) return true;
    const s64 pause = osd_cycles_per_second() * RECORDING_PAUSE_MILLISECONDS / 1000;
    return !recording.codes.empty() && osd_cycles() - recording.last_press > pause;
}

void store_recording(ControlSequence& sequence, bool replace) {
    if (replace || sequence.size() + 1 + recording.codes.size() > ControlSequence::CAPACITY) sequence = {};
    if (!sequence.empty()) sequence.append(CODE_OR);
    for (const ControlCode code : recording.codes.used()) sequence.append(code);
    if (!is_valid(sequence)) sequence = {};
}

void record_press(ControlCode code) {
    // A key pressed twice running stands for "not" that key.
    const size_t count = recording.codes.size();
    if (count > 0 && recording.codes.codes[count - 1] == code) recording.codes.codes[count - 1] = CODE_NOT;
    recording.codes.append(code);
    recording.last_press = osd_cycles();
}

} // namespace

bool seq_pressed(const ControlSequence& sequence) {
    // Most sequences are one code, or none, which every frame asks about for each input.
    if (const ControlCode only = sequence.first();
        sequence.codes[1] == CODE_NONE && only != CODE_NOT && only != CODE_OR)
        return only != CODE_NONE && code_pressed_unconsumed(only);

    bool group_holds = true;
    bool group_has_codes = false;
    bool negate = false;
    for (const ControlCode code : sequence.codes) {
        if (code == CODE_NONE) break;
        if (code == CODE_NOT) {
            negate = !negate;
        } else if (code == CODE_OR) {
            if (group_holds && group_has_codes) return true;
            group_holds = true;
            group_has_codes = false;
        } else {
            group_holds = group_holds && code_pressed_unconsumed(code) != negate;
            group_has_codes = true;
            negate = false;
        }
    }
    return group_holds && group_has_codes;
}

std::string seq_name(const ControlSequence& sequence) {
    const auto codes = sequence.used();
    std::string name;
    for (size_t i = 0; i < codes.size(); ++i) {
        // An alternative that the host lacks is not worth showing, nor an "or" in the last place, which nothing can
        // follow. One before the end of a shorter sequence is shown as it is evaluated.
        if (codes[i] == CODE_OR && i + 1 == ControlSequence::CAPACITY) continue;
        if (codes[i] == CODE_OR && i + 1 < codes.size() && code_name(codes[i + 1]) == UNAVAILABLE_CODE_NAME) {
            ++i;
            continue;
        }
        if (!name.empty()) name += ' ';
        name += code_name(codes[i]);
    }
    return name.empty() ? code_name(CODE_NONE) : name;
}

void seq_set_string(ControlSequence& sequence, std::string_view text) {
    std::string words(text);
    std::ranges::replace_if(
        words, [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
    sequence = {};
    for (const std::string_view word : split(words, ' ')) sequence.append(code_of_keyword(word));
}

void seq_read_async_start() {
    recording = {};
    code_consume_all();
}

SequenceRecording seq_read_async(ControlSequence& sequence, bool replace) {
    if (input_ui_pressed(UI_CANCEL)) return SequenceRecording::CANCELLED;
    if (recording_is_over()) {
        store_recording(sequence, replace);
        return SequenceRecording::FINISHED;
    }
    if (const ControlCode code = code_read_async(); code != CODE_NONE) record_press(code);
    return SequenceRecording::IN_PROGRESS;
}
