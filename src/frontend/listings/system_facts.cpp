// The one question about a system that needs a chip's own record.
#include "frontend/listings/system_facts.h"

#include "chips/sound/samples.h"

std::vector<listings::SampleList> listings::sample_lists(const MachineDescription& machine) {
    std::vector<SampleList> lists;
    for (const SoundSlot& sound : machine.sounds)
        if (const auto* player = sound.interface.as<SamplesInterface>()) lists.push_back({player->names});
    return lists;
}
