// What a CPU did during a frame, and when, for video code that draws the frame afterwards.
#pragma once

#include <span>

struct EventListItem {
    int type = 0;
    int data = 0;
    int time = 0; ///< in CPU cycles within the frame
};

/// Events beyond `capacity` are dropped.
void EventList_Initialise(int capacity);
void EventList_Reset();
void EventList_AddItem(int type, int data, int time);

void EventList_SetOffsetStartTime(int time);
/// Measures `time` from the start time, and takes an earlier one to have wrapped at the end of the frame.
void EventList_AddItemOffset(int type, int data, int time);

/// In the order in which they were added.
std::span<const EventListItem> EventList_Items();
inline int EventList_NumEvents() { return static_cast<int>(EventList_Items().size()); }
