// The Vectrex's vector generator: a DAC, a multiplexer with its sample-and-hold values, two integrators that move
// the beam, and a blanking line fed by the VIA's shift register. Each change of the VIA's outputs closes the segment
// drawn since the last one; the segments of the last 0.05 s are drawn, the older half of them fading.
#include "base/log.h"
#include "chips/sound/dac.h"
#include "core/machine.h"
#include "core/scheduler.h"
#include "core/timer.h"
#include "systems/vectrex/machine.h"
#include "video/vector.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace vectrex {
namespace {

constexpr int RING_SIZE = 5000;
constexpr double RAMP_DELAY = 6.333e-6, INTEGRATION = 1.35e9, SHOWN = 0.05, FADE = 0.025;
constexpr int PATTERN_STEP = 1800, ZERO_OFFSET = 900;
enum Channel { Y_INPUT, ZERO, BRIGHTNESS, SOUND };
constexpr u8 MUX_DISABLED = 0x01, RAMP_OFF = 0x80;

struct Point {
    s32 x = 0, y = 0;
    u32 color = 0;
    int intensity = 0;
    double time = 0;
};

struct Generator {
    u8 port_b = 0, port_a = 0;
    int dac = 0;
    std::array<int, 4> held{};
    s32 x = 0, y = 0;
    s32 cx = 0, cy = 0, mx = 0;
    double ramp_start = 0;
    u8 pattern = 0;
    bool dot_pending = false;
    s32 dot_x = 0, dot_y = 0;
    int dot_brightness = 0;
    double dot_start = 0;
    double brightness_factor = 2.0;
    std::vector<Point> ring = std::vector<Point>(RING_SIZE);
    int newest = 0;
    u32 beam_color = 0xFFFFFF;
    bool stereo = false;
    int imager_status = 0;
} beam;

double now() { return timer_get_time(); }

int lit_brightness() { return beam.held[BRIGHTNESS] > 0 ? int(beam.held[BRIGHTNESS] * beam.brightness_factor) : 0; }

/// The integrators saturate rather than wrap, however long a ramp runs: a beam that ran past the edge of the count
/// would otherwise come back on the far side of the screen and draw a line across it.
s32 saturated(s64 value) {
    return s32(std::clamp<s64>(value, std::numeric_limits<s32>::min(), std::numeric_limits<s32>::max()));
}

void vectrex_add_point(s32 x, s32 y, u32 color, int intensity) {
    beam.newest = (beam.newest + 1) % RING_SIZE;
    beam.ring[beam.newest] = {x, y, color, intensity, now()};
}

/// The imager's separate images: turned by 90 degrees, the right eye's moved down by the centre's height.
void vectrex_add_point_stereo(s32 x, s32 y, u32 color, int intensity) {
    constexpr double k = 0.7071067811865476;
    const s64 turned_y = s64(std::llround((beam.mx - s64(x)) * k)) + (beam.imager_status == 2 ? beam.cy : 0);
    vectrex_add_point(saturated(std::llround(y * k)), saturated(turned_y), color, intensity);
}

void add_point(s32 x, s32 y, u32 color, int intensity) {
    if (beam.stereo) {
        vectrex_add_point_stereo(x, y, color, intensity);
    } else {
        vectrex_add_point(x, y, color, intensity);
    }
}

/// A dot lights for as long as the beam stays.
void end_dot() {
    if (beam.dot_pending) {
        const int intensity = std::min(255, int((now() - beam.dot_start) * beam.dot_brightness * 30000));
        add_point(beam.dot_x, beam.dot_y, beam.beam_color, intensity);
    }
    beam.dot_pending = false;
}

void vectrex_draw_ramp(double elapsed) {
    const int z = lit_brightness();
    const s64 d = s64(elapsed * INTEGRATION);
    // A dot the ramp would light over anyway is dropped: held pending, it would end later with a line back to it.
    if (!(beam.pattern & 0x80) || z == 0) end_dot();
    beam.dot_pending = false;
    beam.x = saturated(beam.x + s64(beam.dac - beam.held[ZERO]) * d);
    beam.y = saturated(beam.y - d * (beam.held[ZERO] + beam.held[Y_INPUT]));
    add_point(beam.x, beam.y, beam.beam_color, beam.pattern & 1 ? z : 0);
}

/// Eight steps, one a bit from bit 7 down; a point ends each run of equal bits.
void vectrex_draw_pattern(u8 value) {
    const int z = lit_brightness();
    const s64 dx = s64(beam.dac - beam.held[ZERO]) * PATTERN_STEP,
              dy = s64(beam.held[Y_INPUT] + beam.held[ZERO]) * PATTERN_STEP;
    if (!(value & 0x80) || z == 0) end_dot();
    for (int b = 7; b >= 0; --b) {
        beam.x = saturated(beam.x + dx);
        beam.y = saturated(beam.y - dy);
        const bool lit = value >> b & 1;
        if (b == 0 || bool(value >> (b - 1) & 1) != lit) add_point(beam.x, beam.y, beam.beam_color, lit ? z : 0);
    }
}

void vectrex_start_dot() {
    beam.dot_x = beam.x;
    beam.dot_y = beam.y;
    beam.dot_brightness = lit_brightness();
    beam.dot_start = now();
    beam.dot_pending = true;
}

void integrate_to_now_plus_delay() {
    const double then = now() + RAMP_DELAY;
    vectrex_draw_ramp(then - beam.ramp_start);
    beam.ramp_start = then;
}

} // namespace

void vectrex_sample_hold_w(int channel, s8 value) {
    beam.held[channel & 3] = value;
    if ((channel & 3) == SOUND) DAC_data_w(0, u8(value + 128));
}

void vectrex_zero_integrators() {
    end_dot();
    beam.x = saturated(beam.cx - s64(ZERO_OFFSET) * beam.held[ZERO]);
    beam.y = saturated(beam.cy + s64(ZERO_OFFSET) * beam.held[ZERO]);
    add_point(beam.x, beam.y, beam.beam_color, 0);
}

/// Ramp changes reach the integrators 6.333 us late.
void vectrex_via_pb_w(u8 data, u8 previous) {
    if (data & RAMP_OFF) {
        if (!(previous & RAMP_OFF)) vectrex_draw_ramp(now() - beam.ramp_start + RAMP_DELAY);
    } else {
        if (previous & RAMP_OFF) beam.ramp_start = now() + RAMP_DELAY;
        if (!(data & MUX_DISABLED) && (previous & MUX_DISABLED)) integrate_to_now_plus_delay();
    }
    if (!(data & MUX_DISABLED) && (previous & MUX_DISABLED)) vectrex_sample_hold_w((data >> 1) & 3, s8(beam.port_a));
    beam.port_b = data;
}

void vectrex_via_pa_w(u8 data) {
    if (!(beam.port_b & RAMP_OFF)) integrate_to_now_plus_delay();
    beam.dac = s8(data);
    beam.port_a = data;
    if (!(beam.port_b & MUX_DISABLED)) vectrex_sample_hold_w((beam.port_b >> 1) & 3, s8(data));
}

void vectrex_via_sr_w(u8 data) {
    if (!(beam.port_b & RAMP_OFF)) {
        vectrex_draw_ramp(now() - beam.ramp_start);
        vectrex_draw_pattern(data);
        beam.ramp_start = now() + time_in_cycles(16, 0);
    } else if (data & 1) {
        vectrex_start_dot();
    }
    beam.pattern = data;
}

void vectrex_set_beam_color(u32 color) { beam.beam_color = color; }
void vectrex_set_stereo(bool stereo) { beam.stereo = stereo; }
int vectrex_imager_status() { return beam.imager_status; }
void vectrex_set_imager_status(int status) { beam.imager_status = status; }

bool vector_generator_start(bool) {
    beam = {};
    const Rect& area = Machine->visible_area;
    beam.cx = ((area.max_x - area.min_x) / 2) << 16;
    beam.cy = ((area.max_y - area.min_y) / 2 - 10) << 16;
    beam.mx = area.max_x << 16;
    beam.brightness_factor = translucency ? 1.5 : 2.0;
    return true;
}

void video_update_vectrex(Bitmap& bitmap, const Rect& clip) {
    vectrex_configuration();
    const double shown_from = std::max(0.0, now() - SHOWN);
    int oldest = beam.newest;
    for (int walked = 0; walked < RING_SIZE - 1; ++walked) {
        if (beam.ring[oldest].time <= shown_from) break;
        oldest = (oldest + RING_SIZE - 1) % RING_SIZE;
    }
    vector_add_point(beam.ring[oldest].x, beam.ring[oldest].y, beam.ring[oldest].color, 0);
    for (int i = (oldest + 1) % RING_SIZE; i != (beam.newest + 1) % RING_SIZE; i = (i + 1) % RING_SIZE) {
        const Point& point = beam.ring[i];
        const double share = std::min(1.0, (point.time - shown_from) / FADE);
        vector_add_point(point.x, point.y, point.color, int(point.intensity * share));
    }
    video_update_vector(bitmap, clip);
    vector_clear_list();
}

} // namespace vectrex
