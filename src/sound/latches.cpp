// The sound latches.
#include "sound/latches.h"

#include "base/bits.h"
#include "base/log.h"
#include "core/timer.h"

#include <array>

namespace {

struct Latch {
    u16 value = 0;
    u16 last_word_written = 0;
    bool was_read = false;
};

struct Latches {
    std::array<Latch, 4> latch;
    u16 cleared_value = 0;
} latches;

/// The parameter holds the latch's number above the value.
void store(int parameter) {
    static constexpr const char* numbers[] = {"", " 2", " 3", " 4"};
    const int which = bits(parameter, 16, 2);
    const auto value = static_cast<u16>(parameter);
    Latch& latch = latches.latch[which];
    if (!latch.was_read && value != latch.value)
        logerror("Warning: sound latch%s written before being read. Previous: %02x, new: %02x\n", numbers[which],
                 latch.value, value);
    latch.value = value;
    latch.was_read = false;
}

void store_soon(int which, u16 value) { timer_set(TIME_NOW, which << 16 | value, store); }

} // namespace

// The latches are to live for the whole program, through every machine reset. The sound starts once a run, and a
// process runs one machine, so this is the program's start; where one process runs many machines, as the tests do,
// each begins with the latches as a new program finds them.
void soundlatch_start() { latches = {}; }

void soundlatch_setclearedvalue(u16 value) { latches.cleared_value = value; }

u8 soundlatch_read(int which, Offset offset) { return low_byte(soundlatch_read_word(which, offset, 0)); }

u16 soundlatch_read_word(int which, Offset, u16) {
    latches.latch[which].was_read = true;
    return latches.latch[which].value;
}

void soundlatch_write(int which, Offset, u8 data) { store_soon(which, data); }

void soundlatch_write_word(int which, Offset, u16 data, u16 mask) {
    u16& word = latches.latch[which].last_word_written;
    combine_data(word, data, mask);
    store_soon(which, word);
}

void soundlatch_clear(int which, Offset, u8) { latches.latch[which].value = latches.cleared_value; }
