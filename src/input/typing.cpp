// Types text into an emulated computer, through its key matrix or its own routine.
#include "input/typing.h"

#include "core/machine.h"
#include "core/timer.h"
#include "input/port_list.h"
#include "input/ports.h"
#include "input/unicode.h"

#include <deque>

namespace {

constexpr size_t QUEUE_CAPACITY = 4095;
constexpr size_t MATRIX_CHARACTERS = 128;

// Seconds. A line takes the computer longer to digest than a key.
constexpr double RETURN_DELAY = 0.2;
constexpr double HANDLER_DELAY = 0.01;

struct MatrixKey {
    int port = 0;
    u16 mask = 0; ///< 0 for no key.
    u16 pressed_value = 0;

    bool operator==(const MatrixKey&) const = default;
};

struct KeyStroke {
    MatrixKey shift;
    MatrixKey key;
};

struct TypingState {
    QueueCharsHandler queue_chars = nullptr;
    AcceptCharHandler accept_char = nullptr;
    std::array<KeyStroke, MATRIX_CHARACTERS> strokes{};
    bool available = false;
    std::deque<char32_t> queue;
    bool keys_down = false;
    MatrixKey last_key;
    TypingPace pace;
    Timer timer;
} state;

/// Enters what every key types at `level`: 0 alone, 1 and 2 with that shift key.
void learn_keys(int level, MatrixKey shift) {
    int port = -1;
    for (const InputPort& entry : input_ports_default()) {
        if (entry.type == PORT_START && ++port == MAX_INPUT_PORTS) break;
        const char32_t character = entry.text[level];
        if (character == 0) continue;

        state.available = true;
        // A pressed key takes the opposite of its rest value under its mask, where only a key at rest as 0 (pressed, it
        // sets its bits) or as 0xFFFF (it clears them) would be pressed and any other left alone: a key rests as its
        // own bits or its port do, so an active-low key rests at its mask and would never be typed.
        const MatrixKey key = {port, entry.mask, u16(~entry.default_value & entry.mask)};
        if (character < MATRIX_CHARACTERS) state.strokes[character] = {shift, key};
        if (level == 0 && character == TYPED_SHIFT_1) learn_keys(1, key);
        if (level == 0 && character == TYPED_SHIFT_2) learn_keys(2, key);
    }
}

bool can_type_directly(char32_t character) {
    if (state.queue_chars) return !state.accept_char || state.accept_char(character);
    return character < MATRIX_CHARACTERS && state.strokes[character].key.mask != 0;
}

/// What to type for a character: itself, or its stand-in, or that one's (é, e, E). Empty when there is no way. A
/// stand-in's characters may have stand-ins in turn, where only those typed directly would count: a keyboard of
/// capitals types é as E only so.
std::u32string spelling(char32_t character) {
    if (can_type_directly(character)) return {character};
    std::u32string text;
    for (const char32_t plainer : plainer_text(character)) {
        const std::u32string part = spelling(plainer);
        if (part.empty()) return {};
        text += part;
    }
    return text;
}

double key_delay(char32_t character) {
    if (character == U'\r') return RETURN_DELAY;
    const bool comes_again = !state.keys_down && state.strokes[character].key == state.last_key;
    return comes_again ? state.pace.same_key_delay : state.pace.key_delay;
}

void schedule_next_step() {
    if (state.queue.empty()) return;
    timer_adjust(state.timer, state.queue_chars ? HANDLER_DELAY : key_delay(state.queue.front()));
}

void type_step(int) {
    if (state.queue_chars) {
        while (!state.queue.empty() && state.queue_chars({&state.queue.front(), 1}) != 0) state.queue.pop_front();
    } else if (!state.queue.empty()) {
        state.last_key = state.strokes[state.queue.front()].key;
        if (state.keys_down) state.queue.pop_front();
        state.keys_down = !state.keys_down;
    }
    schedule_next_step();
}

} // namespace

void inputx_init(QueueCharsHandler queue_chars, AcceptCharHandler accept_char) {
    state = {};
    if (!(Machine->driver->flags & GAME_COMPUTER)) return;

    state.queue_chars = queue_chars;
    state.accept_char = accept_char;
    state.available = queue_chars != nullptr;
    if (!queue_chars) learn_keys(0, {});
    if (state.available) state.timer = timer_alloc(type_step, TimerLife::run);
}

void inputx_set_pace(const TypingPace& pace) { state.pace = pace; }

void inputx_close() { state = {}; }

bool inputx_can_post() { return state.available; }

bool inputx_can_post_key(char32_t character) { return state.available && !spelling(character).empty(); }

void inputx_post(std::u32string_view text) {
    if (!state.available) return;
    const bool was_idle = state.queue.empty();
    char32_t previous = 0;
    for (const char32_t character : text) {
        const bool ends_crlf = character == U'\n' && previous == U'\r';
        previous = character;
        if (ends_crlf) continue;

        const std::u32string keys = spelling(character == U'\n' ? U'\r' : character);
        // A stand-in goes in whole or not at all, where its characters would go in until the buffer is full.
        if (state.queue.size() + keys.size() > QUEUE_CAPACITY) break;
        state.queue.insert(state.queue.end(), keys.begin(), keys.end());
    }
    if (was_idle) schedule_next_step();
}

void inputx_postc(char32_t character) { inputx_post({&character, 1}); }

void inputx_post_utf16(std::u16string_view text) { inputx_post(decode_utf16(text)); }

void inputx_post_utf8(std::string_view text) { inputx_post(decode_utf8(text)); }

void inputx_update(std::span<u16> port_values) {
    if (!state.keys_down) return;
    const KeyStroke& stroke = state.strokes[state.queue.front()];
    for (const MatrixKey& key : {stroke.shift, stroke.key}) {
        port_values[key.port] = (port_values[key.port] & ~key.mask) | key.pressed_value;
    }
}
