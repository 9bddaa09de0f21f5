// What several listings ask about a system.
#pragma once

#include "core/driver.h"

namespace listings {

/// True for a system whose parent is a real one.
inline bool is_clone(const SystemDriver& system) { return system.parent && !(system.parent->flags & NOT_A_DRIVER); }

inline bool is_vector(const MachineDescription& machine) { return machine.video_flags & VIDEO_TYPE_VECTOR; }

/// The file names of one sample player.
struct SampleList {
    std::span<const char* const> entries; ///< as declared: a first one of the form "*name" names a shared set

    bool is_shared() const { return !entries.empty() && entries[0][0] == '*'; }
    const char* shared_set() const { return is_shared() ? entries[0] + 1 : ""; }
    std::span<const char* const> names() const { return entries.subspan(is_shared() ? 1 : 0); }
};

/// One for each sample player of the machine, even an empty one.
std::vector<SampleList> sample_lists(const MachineDescription& machine);

} // namespace listings
