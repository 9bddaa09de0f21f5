// A sound device: the conversion and timing that go on top of its plugin.
#include "frontend/audio/dsp.h"

#include "frontend/config.h"
#include "frontend/sysdep.h"

#include <bit>
#include <utility>

namespace frontend {
namespace {

void append_sample(std::vector<u8>& bytes, int sample, bool sixteen_bit) {
    if (!sixteen_bit) {
        bytes.push_back(static_cast<u8>((sample >> 8) - 128));
        return;
    }
    for (const u8 byte : std::bit_cast<std::array<u8, 2>>(static_cast<s16>(sample))) bytes.push_back(byte);
}

void convert(Dsp& dsp, std::span<const s16> samples) {
    const auto [channels, sixteen_bit] = dsp.device.format;
    dsp.converted.clear();
    for (std::size_t at = 0; at + dsp.channels <= samples.size(); at += dsp.channels) {
        const int left = samples[at];
        const int right = samples[at + dsp.channels - 1];
        if (channels == 1) {
            append_sample(dsp.converted, (left + right) >> 1, sixteen_bit);
        } else {
            append_sample(dsp.converted, left, sixteen_bit);
            append_sample(dsp.converted, right, sixteen_bit);
        }
    }
}

} // namespace

std::optional<Dsp> sysdep_dsp_create(std::span<const DspPlugin> plugins, const DspRequest& request) {
    auto device = plugin_manager_create_instance("sysdep_dsp", plugins, config.sound.dsp_plugin, request);
    if (!device) return std::nullopt;
    if (device->buffer_size == 0) device->buffer_size = static_cast<int>(device->rate * request.buffer_seconds);

    const bool timer_based = config.sound.timer || !device->get_freespace;
    if (timer_based) std::fputs("info: dsp: using timer-based audio\n", stderr);
    return Dsp{.device = *device, .channels = request.format.channels, .timer_based = timer_based};
}

void sysdep_dsp_destroy(std::optional<Dsp>& dsp) {
    if (dsp && dsp->device.destroy) dsp->device.destroy();
    dsp.reset();
}

int sysdep_dsp_get_freespace(Dsp& dsp) {
    if (!dsp.timer_based) return dsp.device.get_freespace();

    constexpr s64 MILLION = 1'000'000;
    const s64 now = uclock();
    const s64 elapsed = now - std::exchange(dsp.last_time, now).value_or(now);
    // The free space would be the whole samples played since the last call, the part of a sample left over being
    // dropped; here that part is carried to the next call, as dropped it would leave the device up to a sample a
    // frame short of what it plays.
    const s64 millionths = elapsed * dsp.device.rate + dsp.millionths_owed;
    dsp.millionths_owed = millionths % MILLION;
    // After a stall longer than the device's buffer there is nothing to make up for.
    const s64 played = millionths / MILLION;
    return played <= dsp.device.buffer_size ? static_cast<int>(played) : 0;
}

int sysdep_dsp_write(Dsp& dsp, std::span<const s16> samples) {
    if (samples.empty()) return 0;
    if (dsp.device.format.sixteen_bit && dsp.device.format.channels == dsp.channels)
        return dsp.device.write({reinterpret_cast<const u8*>(samples.data()), samples.size_bytes()});

    convert(dsp, samples.first(std::min<std::size_t>(samples.size(), dsp.device.buffer_size * dsp.channels)));
    return dsp.device.write(dsp.converted);
}

} // namespace frontend
