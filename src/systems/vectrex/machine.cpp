// The Vectrex's memory and its VIA: the RAM and its mirror, the joystick comparator, the sound chip behind port A,
// the cartridge with its header, the 3D imager's wheel, and the Spectrum I+ with its RAM, buttons and LEDs.
#include "systems/vectrex/machine.h"

#include "base/bits.h"
#include "base/log.h"
#include "base/spans.h"
#include "chips/io/via6522.h"
#include "chips/sound/ay8910.h"
#include "core/interrupts.h"
#include "core/regions.h"
#include "core/timer.h"
#include "input/ports.h"
#include "media/device_artwork.h"
#include "video/vector.h"

#include <algorithm>
#include <string_view>

namespace vectrex {
namespace {

constexpr Offset RAM = 0xC800;
constexpr u32 RAM_SIZE = 1_KiB, CARTRIDGE_SIZE = 32_KiB;

struct Imager {
    Timer timer{};
    double frequency = 1.0; ///< turns a second
    std::array<double, 3> wheel = {0, 0.16666666, 0.33333333};
    std::array<std::array<u32, 3>, 2> eye_colors = {{{0xFFFFFF, 0xFFFFFF, 0xFFFFFF}, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF}}};
    bool index_pulse = false;
    bool motor_bit = false;
    double last_falling = 0, low_time = 0;
    bool mine_storm_wheel = false;
    bool spectrum = false; ///< the Spectrum I+ has no imager
} imager;

u8 vectrex_mirrorram_r(Offset offset) { return memory_region(REGION_CPU1)[RAM + (offset % RAM_SIZE)]; }
void vectrex_mirrorram_w(Offset offset, u8 data) { memory_region(REGION_CPU1)[RAM + (offset % RAM_SIZE)] = data; }

struct Outputs {
    u8 port_b = 0, port_a = 0;
} via_out;

void v_via_irq(bool state) { cpu_set_irq_line(0, 0, line_state(state)); }

/// With BDIR low and BC1 high port B asks the sound chip for a read; bit 7 then carries the imager's index pulse.
u8 v_via_pa_r(Offset) {
    if ((via_out.port_b & 0x18) == 0x08) {
        via_out.port_a = AY8910_read_port_0_r(0);
        if (imager.index_pulse) via_out.port_a &= 0x7F;
        imager.index_pulse = false;
    }
    return via_out.port_a;
}

/// The comparator tells whether the selected stick axis lies above the DAC's value.
u8 v_via_pb_r(Offset) {
    const int channel = bits(via_out.port_b, 1, 2);
    const u8 sticks = u8(readinputport(STICKS));
    const bool positive = bit(sticks, 2 * channel), negative = bit(sticks, 2 * channel + 1);
    const bool above = via_out.port_a & 0x80 ? !negative : positive;
    set_bits(via_out.port_b, u8(0x20), above);
    return via_out.port_b;
}

u8 s1_via_pb_r(Offset) {
    u8 value = via_out.port_b;
    set_bits(value, u8(0x40), readinputport(STICKS) & 1);
    return value;
}

void v_via_pa_w(Offset, u8 data) {
    via_out.port_a = data;
    vectrex_via_pa_w(data);
}

void v_via_pb_w(Offset, u8 data) {
    const u8 previous = via_out.port_b;
    vectrex_via_pb_w(data, previous);
    if (data & 0x10) {
        if (data & 0x08) {
            AY8910_control_port_0_w(0, via_out.port_a);
        } else {
            AY8910_write_port_0_w(0, via_out.port_a);
        }
    }
    via_out.port_b = data;
}

void v_via_ca2_w(Offset, u8 data) {
    if ((data & 0xFF) == 0) vectrex_zero_integrators();
}

constexpr Via6522Interface vectrex_via = {
    .in_a_func = v_via_pa_r,
    .in_b_func = v_via_pb_r,
    .out_a_func = v_via_pa_w,
    .out_b_func = v_via_pb_w,
    .out_ca2_func = v_via_ca2_w,
    .irq_func = v_via_irq,
    .out_shift_func = vectrex_via_sr_w,
};

constexpr Via6522Interface spectrum_via = {
    .in_a_func = v_via_pa_r,
    .in_b_func = s1_via_pb_r,
    .out_a_func = v_via_pa_w,
    .out_b_func = v_via_pb_w,
    .out_ca2_func = v_via_ca2_w,
    .irq_func = v_via_irq,
    .out_shift_func = vectrex_via_sr_w,
};

void raaspec_led_w(Offset, u8 data) {
    logerror("Spectrum I+ LED: %i%i%i%i%i%i%i%i\n", bit(data, 7), bit(data, 6), bit(data, 5), bit(data, 4),
             bit(data, 3), bit(data, 2), bit(data, 1), bit(data, 0));
}

// ---- The imager: a wheel of colour filters and shutters before the eyes, turning in step with the program.

void vectrex_imager_right_eye(int eye);

void imager_color(int color) { vectrex_set_beam_color(u32(color)); }

void vectrex_imager_right_eye(int eye) {
    if (vectrex_imager_status() == 0) return;
    vectrex_set_imager_status(eye);
    const double period = 1.0 / imager.frequency;
    const std::array<u32, 3>& colors = imager.eye_colors[eye == 2 ? 1 : 0];
    timer_set(period * imager.wheel[0], int(colors[2]), imager_color);
    timer_set(period * imager.wheel[1], int(colors[1]), imager_color);
    timer_set(period * imager.wheel[2], int(colors[0]), imager_color);
    if (eye == 2) {
        timer_set(0.5 * period, 1, vectrex_imager_right_eye);
        via_0_ca1_w(0, 1);
        via_0_ca1_w(0, 0);
        imager.index_pulse = true;
    }
}

bool start_common(bool spectrum) {
    imager.spectrum = spectrum;
    via_out = {};
    if (!vector_generator_start(spectrum)) return false;
    via_config(0, spectrum ? spectrum_via : vectrex_via);
    via_reset();
    return video_start_vector();
}

} // namespace

namespace {

constexpr ReadRange8 read_map[] = {
    {0x0000, 0x7FFF, HANDLER_ROM}, {0xC800, 0xCBFF, HANDLER_RAM}, {0xCC00, 0xCFFF, vectrex_mirrorram_r},
    {0xD000, 0xD7FF, via_0_r},     {0xE000, 0xFFFF, HANDLER_ROM},
};

constexpr WriteRange8 write_map[] = {
    {0x0000, 0x7FFF, HANDLER_ROM}, {0xC800, 0xCBFF, HANDLER_RAM}, {0xCC00, 0xCFFF, vectrex_mirrorram_w},
    {0xD000, 0xD7FF, via_0_w},     {0xE000, 0xFFFF, HANDLER_ROM},
};

constexpr ReadRange8 spectrum_read_map[] = {
    {0x0000, 0x7FFF, HANDLER_ROM},         {0x8000, 0x87FF, HANDLER_RAM}, {0xC800, 0xCBFF, HANDLER_RAM},
    {0xCC00, 0xCFFF, vectrex_mirrorram_r}, {0xD000, 0xD7FF, via_0_r},     {0xE000, 0xFFFF, HANDLER_ROM},
};

constexpr WriteRange8 spectrum_write_map[] = {
    {0x0000, 0x7FFF, HANDLER_ROM}, {0x8000, 0x87FF, HANDLER_RAM},         {0xA000, 0xA000, raaspec_led_w},
    {0xC800, 0xCBFF, HANDLER_RAM}, {0xCC00, 0xCFFF, vectrex_mirrorram_w}, {0xD000, 0xD7FF, via_0_w},
    {0xE000, 0xFFFF, HANDLER_ROM},
};

} // namespace

const ReadMap vectrex_readmem = read_map, raaspec_readmem = spectrum_read_map;
const WriteMap vectrex_writemem = write_map, raaspec_writemem = spectrum_write_map;

void vectrex_configuration() {
    const u8 settings = u8(readinputport(IMAGER_SETTINGS));
    if (imager.spectrum || !(settings & 0x01)) {
        vectrex_set_stereo(false);
        vectrex_set_beam_color(0xFFFFFF);
        for (auto& eye : imager.eye_colors) eye.fill(0xFFFFFF);
        return;
    }
    if (vectrex_imager_status() == 0) vectrex_set_imager_status(1);
    vectrex_set_stereo(settings & 0x02);
    for (int eye = 0; eye < 2; ++eye) {
        std::array<u32, 3>& colors = imager.eye_colors[eye];
        switch (bits(settings, 2 + 3 * eye, 3)) {
        case 0: colors.fill(0); break;
        case 1: colors.fill(0x800000); break;
        case 2: colors.fill(0x00FF00); break;
        case 3: colors.fill(0x0000FF); break;
        case 4:
            colors = imager.mine_storm_wheel ? std::array<u32, 3>{0x00FF00, 0xFF0000, 0x0000FF}
                                             : std::array<u32, 3>{0xFF0000, 0x00FF00, 0x0000FF};
            break;
        default: break;
        }
    }
}

/// Bit 6 drives the wheel's motor: the longer it stays low in each turn, the faster the wheel runs.
void vectrex_psg_port_w(Offset, u8 data) {
    if (imager.spectrum) return; // nothing turns there
    const bool motor = data & 0x40;
    const double time = timer_get_time();
    if (motor && !imager.motor_bit) imager.low_time = time - imager.last_falling;
    if (!motor && imager.motor_bit) {
        const double elapsed = time - imager.last_falling;
        imager.last_falling = time;
        if (elapsed < 1.0) {
            imager.frequency +=
                (50 - 1.55 * imager.frequency) * 0.2 * imager.low_time - 0.04 * imager.frequency * elapsed;
            if (imager.frequency > 1.0) {
                const double period = 1.0 / imager.frequency;
                timer_adjust(imager.timer, std::min(timer_timeleft(imager.timer), period), 2, period);
            }
        }
    }
    imager.motor_bit = motor;
}

bool video_start_vectrex() {
    const std::array<double, 3> wheel = imager.wheel;
    const bool mine_storm = imager.mine_storm_wheel;
    imager = {.wheel = wheel, .mine_storm_wheel = mine_storm};
    if (!start_common(false)) return false;
    imager.timer = timer_alloc(vectrex_imager_right_eye);
    timer_adjust(imager.timer, 1.0, 2, 1.0);
    return true;
}

bool video_start_raaspec() {
    imager = {};
    if (!start_common(true)) return false;
    raaspec_led_w(0, 0xFF);
    return true;
}

/// The header begins "g GCE"; the title at byte 17 chooses the imager's wheel. A refused file changes nothing: it is
/// checked before the cartridge's space is filled with 0x01, so that the cartridge already there stays whole. A file
/// longer than the 32 KiB the console maps is refused rather than cut to its first 32 KiB: it is no cartridge that
/// could run whole here.
bool device_load_vectrex_cart(ImageSlot& image, std::span<const u8> file) {
    if (file.size() < 5 || std::string_view(reinterpret_cast<const char*>(file.data()), 5) != "g GCE") {
        logerror("Invalid image!\n");
        return image_refuse(image, "not a cartridge: it does not begin with g GCE");
    }
    if (file.size() > CARTRIDGE_SIZE) return image_refuse(image, "too large: a cartridge holds at most 32 KiB");
    if (image_index_in_device(image) == 0) artwork_use_device_art(image, "mine");
    const std::span<u8> region = memory_region(REGION_CPU1).first(CARTRIDGE_SIZE);
    std::ranges::fill(region, 0x01);
    copy_bytes(region, file);
    const std::string_view title(reinterpret_cast<const char*>(region.data() + 17), 13);
    imager.mine_storm_wheel = title == "3D MINE STORM";
    imager.wheel = imager.mine_storm_wheel ? std::array{0.0, 0.1692, 0.2086} : std::array{0.0, 0.1631, 0.3305};
    return true;
}

} // namespace vectrex
