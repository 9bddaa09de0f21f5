// The short message at the bottom of the screen.
#include "core/message.h"

#include "base/text.h"
#include "core/machine.h"

namespace {

// Both public functions format their text through one helper, which replaces the pending message
// and turns its seconds into frames.
constexpr int usual_seconds = 2;

[[gnu::format(printf, 2, 0)]] void show(int seconds, const char* format, std::va_list arguments) {
    // Before a machine description is set, the default frame rate of an empty one serves.
    const float frame_rate = Machine->description ? Machine->description->frame_rate : MachineDescription{}.frame_rate;
    // The cast drops the fraction: 2 seconds at 59.94 frames give 119.
    pending_message = {vstrprintf(format, arguments), static_cast<int>(seconds * frame_rate)};
}

} // namespace

void usrintf_showmessage(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    show(usual_seconds, format, arguments);
    va_end(arguments);
}

void usrintf_showmessage_secs(int seconds, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    show(seconds, format, arguments);
    va_end(arguments);
}
