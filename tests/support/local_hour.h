// Moves the host's time zone so that its local clock shows a chosen hour, for clocks that start from it.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

class LocalHour {
public:
    /// The zone is put that many whole hours east of UTC that the local hour is `hour` at this moment.
    explicit LocalHour(int hour) {
        if (const char* zone = std::getenv("TZ")) saved_ = zone;
        const std::time_t now = std::time(nullptr);
        std::tm utc{};
        gmtime_r(&now, &utc);
        const int east = ((hour - utc.tm_hour) % 24 + 24) % 24;
        setenv("TZ", ("ZZZ-" + std::to_string(east)).c_str(), 1); // a POSIX zone names its offset west of UTC
        tzset();
    }
    ~LocalHour() {
        saved_ ? setenv("TZ", saved_->c_str(), 1) : unsetenv("TZ");
        tzset();
    }
    LocalHour(const LocalHour&) = delete;
    LocalHour& operator=(const LocalHour&) = delete;

private:
    std::optional<std::string> saved_;
};
