// Why a test skips.
#include "support/skip_reason.h"

#include <utility>

namespace {

std::string last_missing;

} // namespace

void note_missing(std::string why) { last_missing = std::move(why); }

std::string skip_reason() {
    // Emptying the note as it is read keeps a later skip from repeating an old reason.
    std::string why = std::exchange(last_missing, "");
    return why.empty() ? "something that the test needs is missing" : why;
}
