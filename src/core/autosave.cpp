// Writes what a machine keeps a little after the guest stops changing it.
#include "core/autosave.h"

#include "files/file.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr double LOOK_PERIOD = 1.0; ///< seconds of emulated time between looks
constexpr double QUIET = 1.0;       ///< a change that stood this long is written
constexpr double LONGEST = 5.0;     ///< and one that keeps changing, a clock's, this often
constexpr double NONE = -1;

struct Watched {
    Keeper keeper;
    std::vector<u8> seen;        ///< at the last look
    double changed_at = NONE;    ///< the last look that found a change
    double waiting_since = NONE; ///< the first change that is not yet written
    bool failed = false;         ///< left to the end of the run, which tells of it

    bool waits() const { return waiting_since != NONE && !failed; }
};

struct Autosaves {
    std::vector<Watched> watched;
    double last_look = 0;
} autosaves;

auto find(void (*save)(int), int unit) {
    return std::ranges::find_if(autosaves.watched, [&](const Watched& watched) {
        return watched.keeper.save == save && watched.keeper.unit == unit;
    });
}

/// The save may watch or forget keepers, as the unload of an image does: the one written is found again.
void write(std::size_t index) {
    const Keeper keeper = autosaves.watched[index].keeper;
    const int failures = kalp_failed_writes();
    keeper.save(keeper.unit);
    if (const auto found = find(keeper.save, keeper.unit); found != autosaves.watched.end()) {
        found->failed = kalp_failed_writes() != failures;
        found->waiting_since = NONE;
    }
}

/// Makes `seen` what `contents` shows; false when it was so already. Only the pieces that differ are copied, so that a
/// large memory of which a few bytes change, as a clock's do, costs little more than the compare.
bool take(std::vector<u8>& seen, std::span<const u8> contents) {
    if (seen.size() != contents.size()) {
        seen.assign(contents.begin(), contents.end());
        return true;
    }
    constexpr std::size_t PIECE = 1024;
    bool changed = false;
    for (std::size_t at = 0; at < contents.size(); at += PIECE) {
        const std::size_t length = std::min(PIECE, contents.size() - at);
        if (std::memcmp(seen.data() + at, contents.data() + at, length) == 0) continue;
        std::memcpy(seen.data() + at, contents.data() + at, length);
        changed = true;
    }
    return changed;
}

/// Notes a change since the last look.
void look_at(Watched& watched, double now) {
    if (!take(watched.seen, watched.keeper.contents(watched.keeper.unit))) return;
    watched.changed_at = now;
    if (watched.waiting_since == NONE) watched.waiting_since = now;
}

} // namespace

void autosave_watch(const Keeper& keeper) {
    autosave_forget(keeper.save, keeper.unit);
    const std::span<const u8> contents = keeper.contents(keeper.unit);
    autosaves.watched.push_back({.keeper = keeper, .seen = {contents.begin(), contents.end()}});
}

void autosave_forget(void (*save)(int), int unit) {
    if (const auto found = find(save, unit); found != autosaves.watched.end()) autosaves.watched.erase(found);
}

void autosave_frame(double now) {
    if (now < autosaves.last_look) autosaves.last_look = now; // the machine's time began again
    if (now - autosaves.last_look < LOOK_PERIOD) return;
    autosaves.last_look = now;
    for (std::size_t index = 0; index < autosaves.watched.size(); ++index) {
        Watched& watched = autosaves.watched[index];
        look_at(watched, now);
        if (watched.waits() && (now - watched.changed_at >= QUIET || now - watched.waiting_since >= LONGEST))
            write(index);
    }
}

void autosave_now() {
    for (std::size_t index = 0; index < autosaves.watched.size(); ++index) {
        Watched& watched = autosaves.watched[index];
        look_at(watched, autosaves.last_look);
        if (watched.waits()) write(index);
    }
}

void autosave_reset() { autosaves = {}; }
