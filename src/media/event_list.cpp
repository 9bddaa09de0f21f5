// The list of a frame's timed events.
#include "media/event_list.h"

#include "core/machine.h"

namespace {

// Gathers events into one shared list, which drops everything until it is initialised, as its
// capacity starts at zero.
struct EventList {
    std::vector<EventListItem> items;
    int capacity = 0;
    int start_time = 0;
} list;

// Counts by the first CPU's clock, with any fraction of a cycle cut off.
int cycles_per_frame() {
    const MachineDescription& machine = *Machine->description;
    return static_cast<int>(static_cast<double>(machine.cpus.front().clock_hz) / machine.frame_rate);
}

} // namespace

void EventList_Initialise(int capacity) {
    list = {.capacity = capacity};
    list.items.reserve(capacity);
}

// Keeps the capacity and the start time.
void EventList_Reset() { list.items.clear(); }

void EventList_AddItem(int type, int data, int time) {
    if (std::ssize(list.items) < list.capacity) list.items.push_back({type, data, time});
}

void EventList_SetOffsetStartTime(int time) { list.start_time = time; }

void EventList_AddItemOffset(int type, int data, int time) {
    time -= list.start_time;
    // With a start time of 100 and 1000 cycles a frame, time 40 becomes 940; time 100 becomes 0 in
    // an empty list, but 1000 after other events.
    if (time < 0 || (time == 0 && !list.items.empty())) time += cycles_per_frame();
    EventList_AddItem(type, data, time);
}

std::span<const EventListItem> EventList_Items() { return list.items; }
