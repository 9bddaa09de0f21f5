// The short message at the bottom of the screen. Anyone may set it; the user interface draws it and counts it down.
#pragma once

#include <string>

struct PendingMessage {
    std::string text;
    int frames = 0; ///< for which it is still shown
};

inline PendingMessage pending_message;

/// Shows a printf-style message for two seconds, in place of any other.
[[gnu::format(printf, 1, 2)]] void usrintf_showmessage(const char* format, ...);
[[gnu::format(printf, 2, 3)]] void usrintf_showmessage_secs(int seconds, const char* format, ...);
