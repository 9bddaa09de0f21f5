// Draws the border from the frame's list of colour changes, each where the beam was when it happened.
#include "systems/spectrum/border.h"

#include "base/log.h"
#include "chips/video/pattern.h"
#include "core/frame_timing.h"
#include "core/machine.h"
#include "core/scheduler.h"
#include "media/event_list.h"

namespace spectrum {
namespace {

constexpr int BORDER_EVENT = 0xFE; // the only kind that these machines record
constexpr int MAX_EVENTS = 30'000;

u16 last_color = 0;
int drawn_color = -1; ///< that the whole border was last filled with; -1 after a frame of several colours

int line_start_cycle() { return static_cast<int>(cpu_getscanline() * cpu_getscanlineperiod() * sec_to_cycles[0]); }

void begin_next_frame() {
    if (EventList_NumEvents() > 0) last_color = EventList_Items().back().data;
    EventList_Reset();
    EventList_SetOffsetStartTime(line_start_cycle());
}

/// Eight pixels a store where it can, which a plain fill of a length known only here would not be.
void fill_pixels(u16* pixel, u16* end, u16 color) {
    const WidePen pens = widen(color);
    for (; end - pixel >= std::ssize(pens); pixel += pens.size()) std::memcpy(pixel, pens.data(), sizeof pens);
    std::fill(pixel, end, color);
}

/// Follows the beam through a frame's changes.
class Replay {
public:
    explicit Replay(std::span<const EventListItem> changes) : pending(changes) {}

    /// Takes the changes up to and including `cycle` without drawing.
    void skip_to(int cycle) {
        while (change_before(cycle + 1)) take_change();
    }

    /// Draws the pixels that the beam passes in the `cycles` from `start`.
    void sweep(u16* pixels, int width, int start, int cycles) {
        int from = 0;
        while (change_before(start + cycles)) {
            const int x = std::max(width * (pending.front().time - start) / cycles, 0);
            if (x > from) fill_pixels(pixels + from, pixels + x, color);
            from = x;
            take_change();
        }
        fill_pixels(pixels + from, pixels + width, color);
    }

private:
    bool change_before(int cycle) const { return !pending.empty() && pending.front().time < cycle; }

    void take_change() {
        color = pending.front().data;
        pending = pending.subspan(1);
    }

    std::span<const EventListItem> pending;
    u16 color = last_color;
};

void replay_changes(Bitmap& bitmap, const BorderGeometry& geometry) {
    const auto& [lines, pixels, cycles, retrace_cycles, first_line_cycle] = geometry;
    Replay replay(EventList_Items());
    for (int y = 0; y < lines.total(); ++y) {
        const int start = first_line_cycle + y * (cycles.total() + retrace_cycles);
        u16* const row = bitmap.row(y);
        replay.skip_to(start);
        if (y < lines.before || y >= lines.display_end()) {
            replay.sweep(row, pixels.total(), start, cycles.total());
            continue;
        }
        replay.sweep(row, pixels.before, start, cycles.before);
        replay.skip_to(start + cycles.display_end());
        replay.sweep(row + pixels.display_end(), pixels.after, start + cycles.display_end(), cycles.after);
    }
}

void fill_border(Bitmap& bitmap, const Stretches& lines, const Stretches& pixels, Pen pen) {
    fillbitmap(bitmap, pen, Rect::sized(0, 0, pixels.total(), lines.before));
    fillbitmap(bitmap, pen, Rect::sized(0, lines.before, pixels.before, lines.display));
    fillbitmap(bitmap, pen, Rect::sized(pixels.display_end(), lines.before, pixels.after, lines.display));
    fillbitmap(bitmap, pen, Rect::sized(0, lines.display_end(), pixels.total(), lines.after));
}

void log_changes() {
    const auto frame_cycles = static_cast<long>(sec_to_cycles[0] / Machine->description->frame_rate);
    logerror("Event count = %d, curr cycle = %ld, total cycles = %ld \n", EventList_NumEvents(),
             long{line_start_cycle()}, frame_cycles);
    int index = 0;
    for (const EventListItem& item : EventList_Items())
        logerror("Event no %05d, ID = %04x, data = %04x, time = %ld\n", index++, item.type, item.data, long{item.time});
}

} // namespace

void border_start() {
    last_color = 0;
    drawn_color = -1;
    EventList_Initialise(MAX_EVENTS);
}

void record_border_color(u8 color) { EventList_AddItemOffset(BORDER_EVENT, color, line_start_cycle()); }

void set_last_border_color(u8 color) {
    EventList_Reset();
    last_color = color;
}

void draw_border(Bitmap& bitmap, const BorderGeometry& geometry) {
    const int changes = EventList_NumEvents();
    if (changes > 0 && logging()) log_changes();
    if (changes > 1) replay_changes(bitmap, geometry);
    begin_next_frame();
    if (changes > 1) {
        drawn_color = -1;
        return logerror("Multi coloured border drawn (last colour = %d)\n", last_color);
    }
    // Every model fills the whole border each frame, whether or not its colour changed.
    fill_border(bitmap, geometry.lines, geometry.pixels, last_color);
    logerror("Setting border colour to %d (Last = %d, Full Refresh = %d)\n", last_color, drawn_color, 1);
    drawn_color = last_color;
}

void border_end_of_frame() {
    if (EventList_NumEvents() == 0) return;
    begin_next_frame();
    logerror("Event log reset in callback fn.\n");
}

} // namespace spectrum
