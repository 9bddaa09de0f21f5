// The signals that end a session: a closed terminal or a dropped connection, Ctrl+C, Ctrl+\, a plain kill, the two
// that users send by hand and the one of a spent processor time limit.
#include "frontend/quit.h"

#include <array>
#include <csignal>
#include <string_view>

#include <unistd.h>

namespace frontend {
namespace {

// A crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) keeps its own action: a broken process can save nothing that
// could be trusted, and what the machine keeps has been going to its files as the run went.
constexpr std::array ENDING_SIGNALS = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGXCPU};

volatile std::sig_atomic_t caught = 0; ///< how many came in this run
std::array<struct sigaction, ENDING_SIGNALS.size()> previous_actions;
sigset_t mask_before_catching;

sigset_t ending_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : ENDING_SIGNALS) sigaddset(&set, signal);
    return set;
}

void say(std::string_view text) {
    // Nothing more can be done about a message that does not get through.
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
}

/// The first ends the run in order. A second, as Ctrl+C pressed again while that saves, waits for it; a third ends
/// the program at once, should the orderly end hang. The set is held back while this runs, so it is never re-entered.
extern "C" void take_ending_signal(int signal) {
    const int count = caught + 1;
    caught = count;
    if (count == 2) say("Saving before the end: a third signal ends the program at once, unsaved\n");
    if (count < 3) return;
    say("Ending at once: what was not yet saved is lost\n");
    struct sigaction own = {};
    own.sa_handler = SIG_DFL;
    sigemptyset(&own.sa_mask);
    sigaction(signal, &own, nullptr);
    raise(signal); // held back until this returns, and then taken as the signal's own action
}

} // namespace

void catch_ending_signals() {
    caught = 0;
    struct sigaction action = {};
    action.sa_handler = take_ending_signal;
    action.sa_mask = ending_signals();
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < ENDING_SIGNALS.size(); ++i) sigaction(ENDING_SIGNALS[i], &action, &previous_actions[i]);
    // One that was held back is taken now.
    const sigset_t set = ending_signals();
    pthread_sigmask(SIG_UNBLOCK, &set, &mask_before_catching);
}

void release_ending_signals() {
    // Held back again, if they were, before their own actions return.
    pthread_sigmask(SIG_SETMASK, &mask_before_catching, nullptr);
    for (std::size_t i = 0; i < ENDING_SIGNALS.size(); ++i) sigaction(ENDING_SIGNALS[i], &previous_actions[i], nullptr);
}

EndingSignalsHeld::EndingSignalsHeld() {
    const sigset_t set = ending_signals();
    pthread_sigmask(SIG_BLOCK, &set, &previous);
}

EndingSignalsHeld::~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }

bool ending_signal_caught() { return caught != 0; }

WriteSignalsIgnored::WriteSignalsIgnored()
    : previous_file_size(std::signal(SIGXFSZ, SIG_IGN)), previous_pipe(std::signal(SIGPIPE, SIG_IGN)) {}

WriteSignalsIgnored::~WriteSignalsIgnored() {
    std::signal(SIGXFSZ, previous_file_size);
    std::signal(SIGPIPE, previous_pipe);
}

} // namespace frontend
