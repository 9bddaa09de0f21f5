// The signals that end a session: a closed terminal or a dropped connection, Ctrl+C, Ctrl+\ and a plain kill.
#include "frontend/quit.h"

#include <array>
#include <csignal>

namespace frontend {
namespace {

constexpr std::array ENDING_SIGNALS = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

volatile std::sig_atomic_t caught = 0;
std::array<struct sigaction, ENDING_SIGNALS.size()> previous_actions;
sigset_t mask_before_catching;

sigset_t ending_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : ENDING_SIGNALS) sigaddset(&set, signal);
    return set;
}

extern "C" void take_ending_signal(int) { caught = 1; }

} // namespace

void catch_ending_signals() {
    caught = 0;
    struct sigaction action = {};
    action.sa_handler = take_ending_signal;
    sigemptyset(&action.sa_mask);
    // A second signal of the same kind ends the program at once, should the orderly end hang.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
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
