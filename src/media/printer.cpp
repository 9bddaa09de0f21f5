// The plain printer, and the bit-banger that finds the pulse unit of a line toggled by software.
#include "media/printer.h"

#include "core/timer.h"
#include "files/file.h"

#include <algorithm>
#include <cmath>

namespace {

// The bit-banger times the changes of its line, keeps the latest pulse lengths and, once there are
// enough, looks for a unit that they are near multiples of, to hand the counts to the configured
// decoder. A timer that each change restarts ends the train when the line falls silent. The plain
// printer writes its bytes straight to the image's file; the bit-banger takes over its descriptor
// and replaces the init and output routines.
struct Bitbanger {
    BitbangerConfig config;
    std::vector<double> pulses;
    double last_change = 0;
    bool level = false;
    bool idle = true; // no change for longer than the threshold
    Timer timer;
};

/// The pulses in whole units. The last one may run into a pause, so it need not fit.
std::optional<std::vector<int>> count_units(const Bitbanger& line, double unit) {
    constexpr double MAX_UNITS = 1e6;
    const double tolerance = line.config.pulse_tolerance;
    std::vector<int> counts;
    for (const double& pulse : line.pulses) {
        // Adding the tolerance turns a window around each whole number into one above it. With
        // 0.1, 2.95 units become 3.05 and count as 3, while 2.85 become 2.95, whose fraction is
        // not below 0.2, and fail.
        const double units = pulse / unit + tolerance;
        // Checked before the cast, as converting a double beyond the range of int is undefined;
        // the negated form also turns away a NaN.
        if (!(units < MAX_UNITS)) return std::nullopt;
        // The last pulse is known by its address, so the loop variable must stay a reference.
        if (&pulse != &line.pulses.back() && units - std::floor(units) >= 2 * tolerance) return std::nullopt;
        counts.push_back(static_cast<int>(units));
    }
    return counts;
}

void analyse_train(ImageSlot& printer, Bitbanger& line) {
    const double shortest = std::min(line.config.pulse_threshold, std::ranges::min(line.pulses));
    // Pulses of 200, 300 and 200 microseconds fail with a unit of 200, since 300 is 1.5 units, and
    // fit at divisor 2 as 2, 3 and 2, total 7. A pulse of zero length stops the search, as no unit
    // can be drawn from it.
    for (int divisor = 1; divisor <= line.config.maximum_pulses && shortest > 0; ++divisor) {
        const auto counts = count_units(line, shortest / divisor);
        if (!counts) continue;
        int total = 0;
        for (const int count : *counts) total += count;
        // The first unit that fits settles the matter: if the decoder declines, no finer one is
        // tried, and the pulses stay for the next attempt.
        if (line.config.decode(printer, *counts, total)) line.pulses.clear();
        return;
    }
}

void end_pulse(ImageSlot& printer, Bitbanger& line) {
    line.pulses.push_back(timer_get_time() - line.last_change);
    if (std::ssize(line.pulses) > line.config.maximum_pulses) line.pulses.erase(line.pulses.begin());
    if (std::ssize(line.pulses) >= line.config.minimum_pulses) analyse_train(printer, line);
}

void line_fell_silent(int slot_index) {
    ImageSlot& printer = image_from_absolute_index(slot_index);
    auto& line = image_state<Bitbanger>(printer);
    // The silence itself closes the last pulse, which must be analysed before the list is cleared.
    end_pulse(printer, line);
    line.idle = true;
    line.pulses.clear();
}

void bitbanger_init(ImageSlot& printer) {
    const auto& config = std::any_cast<const BitbangerConfig&>(image_device(printer)->settings);
    image_state<Bitbanger>(printer) = {
        .config = config, .level = config.initial_value, .timer = timer_alloc(line_fell_silent, TimerLife::run)};
}

void bitbanger_output(ImageSlot& printer, int value) {
    auto& line = image_state<Bitbanger>(printer);
    if (!image_slotexists(printer) || line.level == (value != 0)) return;
    // The level is still the old one here, so a new list starts only with a pulse spent at the
    // initial level. After idling, the time since the last change is a pause and is not recorded.
    if (!line.idle && (!line.pulses.empty() || line.level == line.config.initial_value)) end_pulse(printer, line);
    line.level = value != 0;
    line.last_change = timer_get_time();
    line.idle = false;
    timer_adjust(line.timer, line.config.pulse_threshold, image_absolute_index(printer));
}

} // namespace

bool printer_status(const ImageSlot& image) { return image_exists(image); }

bool printer_output(ImageSlot& image, u8 byte) {
    FileHandle* file = image_fp(image);
    if (!file) return false;
    const bool written = kalp_fwrite(*file, {&byte, 1}) == 1;
    // Only a failed write is reported to the image; a missing file just returns false.
    if (!written) image_write_failed(image);
    return written;
}

DeviceDescriptor printer_specify(int count) {
    return {.type = DEVICE_PRINTER,
            .count = count,
            .extensions = "prn",
            .open_mode = IMAGE_WRITE,
            .status = [](ImageSlot& image, std::optional<int>) -> int { return printer_status(image); },
            .output = [](ImageSlot& image, int value) { printer_output(image, static_cast<u8>(value)); }};
}

DeviceDescriptor bitbanger_specify(const BitbangerConfig& config, int count) {
    DeviceDescriptor device = printer_specify(count);
    device.init = bitbanger_init;
    device.output = bitbanger_output;
    device.settings = config;
    return device;
}
