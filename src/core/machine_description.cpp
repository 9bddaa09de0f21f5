// Editing a machine description.
#include "base/log.h"
#include "core/machine.h"

#include <algorithm>

namespace {

// Calls that fail for the same slot type share this one static slot. It is reset to defaults each
// time, so patches from an earlier failure don't carry over.
template <typename Slot> Slot& spare_slot() {
    static Slot spare;
    return spare = {};
}

// Untagged slots are passed over before the comparison, since a null tag can't become a string
// view. Of duplicate tags, the first wins.
template <typename Slots> auto find_tag(Slots& slots, std::string_view tag) {
    return std::ranges::find_if(slots, [&](const auto& slot) { return slot.tag && slot.tag == tag; });
}

// Reserving the full limit up front means growth never reallocates. With a limit of 5, the fifth
// slot goes in at size 4; a sixth is logged and gets the spare.
template <typename Slot>
Slot& add(std::vector<Slot>& slots, const Slot& slot, std::size_t limit, const char* complaint) {
    slots.reserve(limit); // a slot that was handed out stays where it is
    if (slots.size() < limit) return slots.emplace_back(slot);
    logerror(complaint);
    return spare_slot<Slot>();
}

template <typename Slot> auto find_or_log(std::vector<Slot>& slots, std::string_view tag, const char* kind) {
    const auto found = find_tag(slots, tag);
    // The view need not end in a zero, which `%s` relies on, hence the copy.
    if (found == slots.end()) logerror("Can't find %s '%s'!\n", kind, std::string(tag).c_str());
    return found;
}

template <typename Slot> Slot& find(std::vector<Slot>& slots, std::string_view tag, const char* kind) {
    const auto found = find_or_log(slots, tag, kind);
    return found != slots.end() ? *found : spare_slot<Slot>();
}

// Erasing moves later slots down, so references to them obtained earlier then name a different
// slot or none.
template <typename Slot> void remove(std::vector<Slot>& slots, std::string_view tag, const char* kind) {
    if (const auto found = find_or_log(slots, tag, kind); found != slots.end()) slots.erase(found);
}

} // namespace

constinit const SystemDriver driver_0 = {
    .source_file = "core/driver",
    .parent = nullptr,
    .name = "root",
    .compatible_parent = nullptr,
    .flags = NOT_A_DRIVER,
};

// A null constructor leaves the defaults, with no CPUs or sounds.
MachineDescription expand_machine_driver(MachineConstructor constructor) {
    MachineDescription machine;
    if (constructor) constructor(machine);
    return machine;
}

CpuSlot& machine_add_cpu(MachineDescription& machine, const CpuSlot& cpu) {
    return add(machine.cpus, cpu, MAX_CPU, "Out of CPU's!\n");
}
CpuSlot& machine_find_cpu(MachineDescription& machine, std::string_view tag) { return find(machine.cpus, tag, "CPU"); }
void machine_remove_cpu(MachineDescription& machine, std::string_view tag) { remove(machine.cpus, tag, "CPU"); }

SoundSlot& machine_add_sound(MachineDescription& machine, const SoundSlot& sound) {
    return add(machine.sounds, sound, MAX_SOUND, "Out of sounds!\n");
}
SoundSlot& machine_find_sound(MachineDescription& machine, std::string_view tag) {
    return find(machine.sounds, tag, "sound");
}
void machine_remove_sound(MachineDescription& machine, std::string_view tag) { remove(machine.sounds, tag, "sound"); }

// The slot's position is the CPU number that `memory_init` uses, so the third slot gives 2.
// `Machine->description` must already be set; a missing tag isn't logged.
int kalp_find_cpu_index(std::string_view tag) {
    const std::vector<CpuSlot>& cpus = Machine->description->cpus;
    const auto found = find_tag(cpus, tag);
    return found != cpus.end() ? static_cast<int>(found - cpus.begin()) : -1;
}
