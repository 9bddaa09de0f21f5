// Ending a run from the host's side.
#pragma once

#include <csignal>

namespace frontend {

enum class QuitReason { NONE, NORMAL, FAILURE };

/// Why the run is to end.
inline QuitReason quit_reason = QuitReason::NONE;

/// Has the run end in order, with everything saved.
inline void request_quit(QuitReason reason = QuitReason::NORMAL) {
    if (reason > quit_reason) quit_reason = reason;
}

/// From now on SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2 and SIGXCPU end the run in order, as closing the
/// window does; a second waits for the end, and a third ends the program at once. Until release_ending_signals.
void catch_ending_signals();
void release_ending_signals();
bool ending_signal_caught();

/// While it lives, those signals wait, but between catch_ending_signals and release_ending_signals: one that comes as
/// the run's files are opened before it starts, or put in place after it ends (a recording's temporary file), then
/// ends the run in order once it starts, or the program once they are in place.
class EndingSignalsHeld {
public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t previous;
};

/// While it lives, a write that cannot be made fails and is told as any other, instead of ending the program with
/// nothing saved and a temporary file left behind: one beyond the file size limit (SIGXFSZ), as on a full disk, and
/// one to a pipe whose reader is gone (SIGPIPE), as standard output is when a closed terminal has taken the rest of
/// its pipeline with it.
class WriteSignalsIgnored {
public:
    WriteSignalsIgnored();
    ~WriteSignalsIgnored();
    WriteSignalsIgnored(const WriteSignalsIgnored&) = delete;
    WriteSignalsIgnored& operator=(const WriteSignalsIgnored&) = delete;

private:
    void (*previous_file_size)(int);
    void (*previous_pipe)(int);
};

} // namespace frontend
