// What a machine keeps (battery-backed memory, memory cards, the tracks written to a disk) goes to its file a little
// after the guest stops changing it, and not only as the run ends: a run that is killed, or that crashes, loses no
// more than its last seconds.
//
// Nothing is asked of the machine as it runs. Once a second of emulated time what each keeper shows is compared with
// what it showed at the look before; a change that has then stood for a second, or that has waited five, is written
// by the keeper's own save, the one that the end of the run makes: one to two seconds after the guest's last change.
// A look costs a compare of the memory, some megabytes at most, which once a second is little beside a frame. The
// guest's own time decides, so that a slow host splits no burst of writes, a run repeats its writes exactly, and a
// paused machine, which changes nothing, has what it changed written as it pauses.
#pragma once

#include "base/types.h"

#include <span>

struct Keeper {
    /// What tells a change: the memory that the file holds, or a count of the writes made to it. Empty when there is
    /// nothing to keep at the moment.
    std::span<const u8> (*contents)(int unit) = nullptr;
    /// Writes the file as the end of the run would. One whose write fails is left to the end of the run.
    void (*save)(int unit) = nullptr;
    int unit = 0; ///< for a keeper of several: a slot, a drive
};

/// Watches it until the run ends or it is forgotten; what it shows now is taken for what its file holds. One that is
/// watched already, by its save and unit, is watched afresh.
void autosave_watch(const Keeper& keeper);
void autosave_forget(void (*save)(int unit), int unit = 0);

/// At the end of every frame, with the emulated time.
void autosave_frame(double now);
/// Writes at once every change that waits: as the emulation stops for a while.
void autosave_now();
/// Forgets every keeper: as a run starts and ends.
void autosave_reset();
