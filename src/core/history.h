// What the history and info databases say about a system.
#pragma once

#include "core/driver.h"
#include "files/datafile.h"

/// The system's own texts or else its nearest ancestor's, shorter than `size_limit`; nothing when there are none.
inline std::optional<std::string> load_driver_history(const SystemDriver& driver, std::size_t size_limit) {
    std::vector<std::string_view> names;
    for (const SystemDriver* system = &driver; system; system = system->parent)
        if (!(system->flags & NOT_A_DRIVER)) names.push_back(system->name);
    return load_history(names, size_limit);
}
