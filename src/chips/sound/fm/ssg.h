// The SSG sections of the OPN chips that have one.
#pragma once

#include "chips/sound/ay8910.h"

namespace fm {

/// For a record whose chips each have an `ssg` wiring.
bool start_ssg_sections(const SoundSlot& slot, const auto& record) {
    Ay8910Interface sections = {.clock = record.clock};
    for (const auto& chip : record.chips) sections.chips.push_back(chip.ssg);
    return AY8910_sh_start_ym(slot, sections);
}

} // namespace fm
