// The profiler.
#include "ui/profiler.h"

#include "base/log.h"
#include "base/text.h"
#include "core/machine.h"
#include "host/clock.h"
#include "ui/draw.h"

#include <numeric>

namespace {

constexpr int HISTORY_FRAMES = 6;
constexpr size_t DEEPEST_NESTING = 10;

// In the order of ProfilerSection, which indexes this table. Each name is padded to seven
// characters, so that the percentages line up.
constexpr const char* section_names[PROFILER_SECTION_COUNT] = {
    "CPU 1  ", "CPU 2  ", "CPU 3  ", "CPU 4  ", "CPU 5  ", "CPU 6  ", "CPU 7  ", "CPU 8  ", "Mem rd ", "Mem wr ",
    "Video  ", "drawgfx", "copybmp", "tmdraw ", "tmdrroz", "tmupdat", "Artwork", "Blit   ", "Sound  ", "Mixer  ",
    "Callbck", "Hiscore", "Input  ", "Extra  ", "User1  ", "User2  ", "User3  ", "User4  ", "Profilr", "Idle   ",
};

struct Totals {
    std::array<u64, PROFILER_SECTION_COUNT> ticks{};
    int cpu_switches = 0;
};

struct Profiler {
    bool active = false;
    std::array<Totals, HISTORY_FRAMES> history{};
    int frame = 0;
    std::vector<ProfilerSection> open_sections;
    u64 last_mark = 0;
    std::array<int, PROFILER_SECTION_COUNT> frames_listed{}; ///< A section stays for a second after its time stops.
} profiler;

Totals sum_of_history() {
    Totals sum;
    for (const Totals& frame : profiler.history) {
        for (int section = 0; section < PROFILER_SECTION_COUNT; ++section) sum.ticks[section] += frame.ticks[section];
        sum.cpu_switches += frame.cpu_switches;
    }
    return sum;
}

// Rounds to the nearest percent: 2 of 3 gives (200 + 1) / 3 = 67. `whole` must not be 0.
std::string share(u64 part, u64 whole) { return strprintf("%3d%%", int((part * 100 + whole / 2) / whole)); }

} // namespace

// Assigning a new struct also drops the old history, the open sections and the countdowns of the
// list.
void profiler_start() { profiler = {.active = true}; }

void profiler_stop() { profiler.active = false; }

void profiler_mark(ProfilerSection section) {
    if (!profiler.active) return;
    std::vector<ProfilerSection>& open = profiler.open_sections;
    Totals& totals = profiler.history[profiler.frame];
    const bool entering = section != PROFILER_END;

    // The CPU sections are the first in the enumeration, so one comparison finds them.
    if (entering && section <= PROFILER_CPU8) ++totals.cpu_switches;
    if (entering && open.size() == DEEPEST_NESTING) return logerror("Profiler error: FILO buffer overflow\n");
    if (!entering && open.empty()) return logerror("Profiler error: FILO buffer underflow\n");

    const u64 now = osd_profiling_ticks();
    // The time since the last mark goes to the section that was innermost until now. If CPU 1 is
    // entered at 100, drawgfx at 130 and left at 150, CPU 1 gets 30, drawgfx gets 20, and CPU 1
    // runs on from 150. Time outside all sections is not counted.
    if (!open.empty()) totals.ticks[open.back()] += now - profiler.last_mark;
    profiler.last_mark = now;
    if (entering) {
        open.push_back(section);
    } else {
        open.pop_back();
    }
}

void profiler_show(Bitmap& bitmap) {
    if (!profiler.active) return;
    const Totals sum = sum_of_history();
    // Stops short of the profiler's own time and of idle time, which must therefore stay last in
    // the enumeration.
    const u64 emulation = std::accumulate(sum.ticks.begin(), sum.ticks.begin() + PROFILER_PROFILER, u64{0});
    const u64 total = std::accumulate(sum.ticks.begin(), sum.ticks.end(), u64{0});
    // Guards both divisions in share(), as `total` is at least as large as `emulation`.
    if (emulation == 0) return;

    int y = 0;
    for (int section = 0; section < PROFILER_SECTION_COUNT; ++section) {
        const u64 ticks = sum.ticks[section];
        int& frames_listed = profiler.frames_listed[section];
        if (ticks == 0 && frames_listed <= 0) continue;
        // At 60 frames a second the countdown is set to 59 while there is time to show. Once the
        // section's sum is 0, it stays listed for 59 frames more.
        frames_listed = (ticks != 0 ? int(Machine->description->frame_rate) : frames_listed) - 1;

        std::string line = section_names[section] + share(ticks, total);
        if (section < PROFILER_PROFILER) line += share(ticks, emulation);
        ui_text(bitmap, line, 0, y);
        y += uirotcharheight;
    }
    ui_text(bitmap, strprintf("CPU switches%4d", sum.cpu_switches / HISTORY_FRAMES), 0, y);

    // The next slot holds the oldest frame. It is cleared before profiler_mark() adds to it, so
    // the sum covers the five frames before and the current one.
    profiler.frame = (profiler.frame + 1) % HISTORY_FRAMES;
    profiler.history[profiler.frame] = {};
}
