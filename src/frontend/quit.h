// Ending a run from the host's side.
#pragma once

namespace frontend {

enum class QuitReason { NONE, NORMAL, FAILURE };

/// Why the run is to end.
inline QuitReason quit_reason = QuitReason::NONE;

/// Has the run end in order, with everything saved.
inline void request_quit(QuitReason reason = QuitReason::NORMAL) {
    if (reason > quit_reason) quit_reason = reason;
}

/// From now on SIGHUP, SIGINT, SIGQUIT and SIGTERM end the run in order, as closing the window does.
/// Until release_ending_signals.
void catch_ending_signals();
void release_ending_signals();
bool ending_signal_caught();

} // namespace frontend
