// The Macintosh's screen and sound, both read from RAM: a 512 x 342 bitmap at one of two places near the top of the
// RAM, and a byte a scanline from one of two sound buffers, played at 370 lines times 60 frames a second.
#include "systems/mac/mac.h"

#include "chips/video/videomap.h"
#include "core/machine.h"
#include "core/regions.h"
#include "sound/mixer.h"
#include "sound/sound.h"
#include "sound/streams.h"
#include "video/palette.h"

#include <utility>

namespace mac {
namespace {

constexpr u32 MAIN_SCREEN = 0x5900, ALTERNATE_SCREEN = 0xD900;
constexpr u32 MAIN_SOUND = 0x300, ALTERNATE_SOUND = 0x5F00;
constexpr int BYTES_PER_ROW = SCREEN_WIDTH / 8;
constexpr int SAMPLE_RATE = SCANLINES * 60;
constexpr int QUEUE = 128;
constexpr int VOLUME_STEP = 14;

struct Video {
    int screen_buffer = 1;
    bool sound_on = false;
    int sound_buffer = 0; ///< none chosen yet: the samples are silent
    bool sound_chosen = false;
    std::array<u8, QUEUE> queue{};
    int count = 0, read = 0, write = 0;
    int channel = NO_STREAM;
} video;

// The frame starts at the alternate screen and each line reaches the main one from there, so that a change of screen
// takes effect on the scanline where the beam is, as a change of a line's layout does.
void frame_info(VideomapFrameInfo& info) {
    info.video_ram_offset = mac_state.ram_size - ALTERNATE_SCREEN;
    info.first_display_line = 0;
    info.display_line_count = VISIBLE_LINES;
    info.bytes_per_row = BYTES_PER_ROW;
}

void line_info(VideomapLineInfo& info) {
    info.start_offset = video.screen_buffer ? int(ALTERNATE_SCREEN - MAIN_SCREEN) : 0;
    info.display_width = SCREEN_WIDTH;
    info.scanlines_per_row = 1;
    info.units_per_line = SCREEN_WIDTH;
    info.bits_per_unit = 1;
}

void generate(int, std::span<s16> samples) {
    std::size_t n = 0;
    s16 last = 0;
    if (Machine->sample_rate != 0) {
        for (; n < samples.size() && video.count > 0; ++n) {
            const u8 sample = video.queue[video.read];
            video.read = (video.read + 1) % QUEUE;
            --video.count;
            last = s16(u16(sample << 8) ^ 0x8000);
            samples[n] = last;
        }
    }
    for (; n < samples.size(); ++n) samples[n] = last;
}

} // namespace

void palette_init_mac(std::span<u16> color_table, std::span<const u8>) {
    palette_set_color(0, 255, 255, 255);
    palette_set_color(1, 0, 0, 0);
    for (std::size_t i = 0; i < color_table.size(); ++i) color_table[i] = u16(i);
}

bool video_start_mac() {
    video.screen_buffer = 1;
    return videomap_init({
        .callbacks = {.swapped_words = true, .frame_info = frame_info, .line_info = line_info},
        .video_ram = memory_region(REGION_CPU1).first(mac_state.ram_size),
    });
}

void mac_set_screen_buffer(int which) {
    if (std::exchange(video.screen_buffer, which) != which) videomap_invalidate_lineinfo();
}

bool mac_sh_start(const SoundSlot&) {
    video = {.screen_buffer = video.screen_buffer};
    video.channel = stream_init("Mac Sound", 100, SAMPLE_RATE, 0, generate);
    return true;
}

void mac_sh_data_w(int line) {
    if (video.count == QUEUE) stream_update(video.channel, 0);
    if (video.count == QUEUE) return;
    u8 sample = 0;
    if (video.sound_on && video.sound_chosen) {
        const u32 buffer = mac_state.ram_size - (video.sound_buffer ? MAIN_SOUND : ALTERNATE_SOUND);
        sample = ram_byte(buffer + 2 * u32(line));
    }
    video.queue[video.write] = sample;
    video.write = (video.write + 1) % QUEUE;
    ++video.count;
}

void mac_set_sound_buffer(int which) {
    video.sound_buffer = which;
    video.sound_chosen = true;
}

void mac_enable_sound(bool on) { video.sound_on = on; }

void mac_set_volume(int volume) {
    stream_update(video.channel, 0);
    mixer_set_volume(video.channel, volume * VOLUME_STEP);
}

} // namespace mac
