// Questions about the running machine.
#include "core/machine.h"

#include "host/options.h"

bool kalp_highscore_enabled() { return !options.record_file && !options.playback_file && !he_did_cheat; }
