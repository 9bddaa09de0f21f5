// Snapshots and quickloads: the file waits in its slot until the machine has had time to start.
#include "media/snapquick.h"

#include "core/timer.h"
#include "media/slot.h"

namespace {

struct Settings {
    ImageLoader load;
    double delay;
};

struct PendingLoad {
    Timer timer;
    std::span<const u8> file;
};

struct {
    bool at_once = false;
} loads;

const Settings& settings_of(const ImageSlot& image) {
    return std::any_cast<const Settings&>(image_device(image)->settings);
}

void load_now(int slot_index) {
    ImageSlot& image = image_from_absolute_index(slot_index);
    if (!settings_of(image).load(image, image_state<PendingLoad>(image).file)) media::explain_refusal(image);
    image_unload(image);
}

/// The device would keep the files that wait in a list of its own, and fail an empty one without a word of why; here
/// each waits in its slot, and the refusal says that the file is empty.
bool queue_load(ImageSlot& image, std::span<const u8> file) {
    if (file.empty()) return image_refuse(image, "the file is empty");
    auto& pending = image_state<PendingLoad>(image);
    pending = {timer_alloc(load_now, TimerLife::run), file};
    timer_adjust(pending.timer, loads.at_once ? 0 : settings_of(image).delay, image_absolute_index(image));
    return true;
}

void cancel_load(ImageSlot& image) { timer_remove(image_state<PendingLoad>(image).timer); }

} // namespace

void snapquick_take_at_once(bool at_once) { loads.at_once = at_once; }

DeviceDescriptor snapquick_specify(DeviceType type, std::string_view extensions, ImageLoader load, double delay) {
    return {.type = type,
            .extensions = std::string(extensions),
            .load = queue_load,
            .unload = cancel_load,
            .settings = Settings{load, delay}};
}
