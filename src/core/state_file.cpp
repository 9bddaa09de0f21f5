// Requests to save or load a state, which wait until no CPU is in the middle of a slice.
#include "base/text.h"
#include "core/cpu_internal.h"
#include "core/hooks.h"
#include "core/machine.h"
#include "core/message.h"
#include "core/scheduler.h"
#include "core/state.h"
#include "files/file.h"

namespace {

struct {
    LoadSave kind = LOADSAVE_NONE;
    std::string name;
    char slot = 0; ///< whose file is named once the request is carried out, when the images are in
} request;

/// A slot of a machine with an image belongs to the image, as its battery does: another game's state is not kept
/// in the same file.
std::string slot_file(char slot) {
    const char* system = Machine->driver->name;
    const std::string image = run_hooks.state_image_name();
    return image.empty() ? strprintf("%s-%c", system, slot) : strprintf("%s/%s-%c.sta", system, image.c_str(), slot);
}

void save_state() {
    const std::vector<u8> contents = state_save_capture();
    if (!kalp_fsave(Machine->driver->name, request.name, FT_STATE, contents)) {
        const std::string reason = kalp_save_failure();
        usrintf_showmessage("Error: Failed to save state%s%s", reason.empty() ? "" : ": ", reason.c_str());
    }
}

/// The file is meant to be read whole before it is looked at. Here no more of it is read than a state of this machine
/// can hold, so that a file of gigabytes is refused by its length, told as it is, without the emulation standing still
/// while it is read.
void load_state() {
    const FilePtr file = kalp_fopen(Machine->driver->name, request.name, FT_STATE);
    if (!file) return usrintf_showmessage("Error: Failed to load state");
    const u64 length = kalp_fsize(*file);
    state_save_restore(kalp_fread_all(*file, state_save_longest_file()), length);
}

} // namespace

void cpu_loadsave_schedule_file(LoadSave kind, std::string name) {
    request = {kind, std::move(name)};
    cpu_loadsave_waiting(kind != LOADSAVE_NONE);
}

void cpu_loadsave_reset() {
    request = {};
    cpu_loadsave_waiting(false);
}

void cpu_loadsave_schedule(LoadSave kind, char slot) {
    cpu_loadsave_schedule_file(kind, "");
    request.slot = slot;
}

void cpu_loadsave_update() {
    if (request.kind == LOADSAVE_NONE) return;
    if (request.slot) request.name = slot_file(request.slot);
    request.kind == LOADSAVE_SAVE ? save_state() : load_state();
    cpu_loadsave_reset();
}
