// Memory and timers that live as long as the level they were made in: the run, or one pass from reset to reset.
#pragma once

#include "base/types.h"

#include <memory>
#include <span>

void begin_resource_tracking();
void end_resource_tracking();
int get_tracking_level();

/// A level for the length of a scope.
struct TrackingScope {
    TrackingScope() { begin_resource_tracking(); }
    ~TrackingScope() { end_resource_tracking(); }
    TrackingScope(const TrackingScope&) = delete;
    TrackingScope& operator=(const TrackingScope&) = delete;
};

/// Zeroed memory. When it is freed, the banks and save-state items that point into it go with it.
std::span<u8> auto_malloc(std::size_t size);

void keep_until_level_ends(std::shared_ptr<void> object);

/// Any object, as for a bitmap: `auto_make<Bitmap>(width, height)`.
template <typename T, typename... Arguments> T& auto_make(Arguments&&... arguments) {
    const auto object = std::make_shared<T>(std::forward<Arguments>(arguments)...);
    keep_until_level_ends(object);
    return *object;
}
