// Requests to save or load a state, which wait until no CPU is in the middle of a slice.
#include "base/text.h"
#include "core/cpu_internal.h"
#include "core/machine.h"
#include "core/message.h"
#include "core/scheduler.h"
#include "core/state.h"
#include "files/file.h"

namespace {

struct {
    LoadSave kind = LOADSAVE_NONE;
    std::string name;
} request;

void save_state() {
    const std::vector<u8> contents = state_save_capture();
    if (!kalp_fsave(Machine->driver->name, request.name, FT_STATE, contents))
        usrintf_showmessage("Error: Failed to save state");
}

void load_state() {
    if (const FilePtr file = kalp_fopen(Machine->driver->name, request.name, FT_STATE))
        state_save_restore(kalp_fread_all(*file));
    else
        usrintf_showmessage("Error: Failed to load state");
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
    cpu_loadsave_schedule_file(kind, strprintf("%s-%c", Machine->driver->name, slot));
}

void cpu_loadsave_update() {
    if (request.kind == LOADSAVE_NONE) return;
    request.kind == LOADSAVE_SAVE ? save_state() : load_state();
    cpu_loadsave_reset();
}
