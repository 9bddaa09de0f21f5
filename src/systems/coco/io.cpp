// What is wired to the two PIAs: keyboard, joysticks, sound, cassette, printer and the MC6847's pins.
#include "systems/coco/io.h"

#include "base/bits.h"
#include "chips/io/pia6821.h"
#include "chips/sound/dac.h"
#include "chips/video/m6847.h"
#include "core/timer.h"
#include "input/port_list.h"
#include "input/ports.h"
#include "media/cassette.h"
#include "media/printer.h"
#include "media/ram.h"
#include "systems/coco/cartridge.h"
#include "systems/coco/inputs.h"
#include "systems/coco/machine.h"

#include <utility>

namespace coco {
namespace {

// Supplies the callbacks through which the PIAs reach the input ports, the sound, the cassette and
// the printer. Output callbacks keep the strobe, the DAC level and the multiplexer in io; input
// callbacks work out rows and the joystick comparator from them, so what a program reads depends
// on what it wrote before. start_ports installs the callbacks and clears io at every reset, while
// the ramp state is cleared by init_ports alone.
constexpr int KEYBOARD_ROWS = 7;

/// The lines of the analogue multiplexer. The two selects choose a joystick axis and a source of sound alike.
enum Multiplexer : u8 {
    SEL1 = 0x01,
    SEL2 = 0x02,
    SOUND_ENABLE = 0x04,
    // Sources are compared with the whole value, so at most one of the three is heard; with both
    // selects high, none is.
    HEAR_DAC = SOUND_ENABLE,
    HEAR_CASSETTE = SOUND_ENABLE | SEL1,
    HEAR_CARTRIDGE = SOUND_ENABLE | SEL2,
};

struct {
    u8 strobe = 0;
    u8 multiplexer = 0;
    u8 dac = 0; // in the upper six bits
    bool sound_bit = false;
    // Empty after a reset, so that the first set_autocenter acts whichever value it gets.
    std::optional<bool> autocenter;
} io;

/// The high-resolution interface times a ramp for each axis of the right joystick. A reset does not reach it.
struct {
    bool line = true;
    // In seconds of timer time; 0 means that the ramp is over.
    std::array<double, 2> end_times{};
} ramp;

// ---- Keyboard and joysticks.

int joystick_type() { return readinputport(CONFIG_PORT) & JOYSTICK_TYPE; }
double axis_position(int axis) { return readinputport(FIRST_AXIS_PORT + axis) / 255.0; }

// Only a change of level counts. A fall starts both ramps, and a rise ends them. With the stick
// centred at 128 of 255, a ramp lasts about 1655 cycles for the CoCoMax type and 2680 for the
// other.
void drive_ramp(bool level) {
    if (std::exchange(ramp.line, level) == level) return;
    for (int axis = 0; axis < 2; ++axis) {
        const double position = axis_position(axis);
        const double cycles = joystick_type() == JOYSTICK_COCOMAX ? 400 + 2500 * position : 592 + 4160 * position;
        ramp.end_times[axis] = level ? 0 : timer_get_time() + cycles / CPU_CLOCK;
    }
}

bool joystick_comparator() {
    const int axis = io.multiplexer & (SEL1 | SEL2);
    if (!(axis & SEL2) && joystick_type() != JOYSTICK_NORMAL) return timer_get_time() >= ramp.end_times[axis];
    // Compares six-bit levels. A centred axis gives int(31.1) = 31, so DAC levels 0 to 31 answer
    // true and 32 and up false. At position 0 the limit is -1, and even level 0 answers false.
    return io.dac >> 2 <= int(axis_position(axis) * 64 - 1);
}

// The fire buttons pull down rows 0 to 3 whatever the strobe is.
u8 keyboard_rows() { return scan_keyboard(io.strobe, KEYBOARD_ROWS) & ~readinputport(BUTTON_PORT); }
u8 coco_keyboard_r(Offset) { return u8(joystick_comparator() << 7 | keyboard_rows()); }

void coco_pia0_pa_w(Offset, u8 data) {
    if (joystick_type() == JOYSTICK_COCOMAX) drive_ramp(bit(data, 2));
}

void coco_pia0_pb_w(Offset, u8 data) { io.strobe = data; }

// Runs 60 times a second, so it walks the ports only when the switch has changed.
void set_autocenter(bool on) {
    if (std::exchange(io.autocenter, on) == on) return;
    for (InputPort& entry : input_ports())
        if (is_analog_type(entry.type)) set_bits(entry.type, IPF_CENTER, on);
}

// ---- Sound, cassette and printer.

void dragon_sound_update() {
    if (!(io.multiplexer & SOUND_ENABLE)) return;
    // The peak is 127 + 252 / 2 = 253, which fits the byte. The one-bit sound is mixed in with any
    // source selected, the DAC with its own alone.
    DAC_data_w(0, u8(127 * io.sound_bit + (io.multiplexer == HEAR_DAC ? io.dac / 2 : 0)));
}

void route_cassette_sound() {
    const CassetteState speaker = io.multiplexer == HEAR_CASSETTE ? 0 : CASSETTE_SPEAKER_MUTED;
    cassette_change_state(cassette_slot(), speaker, CASSETTE_SPEAKER_MUTED);
}

// A PIA callback receives only a level, so each line has its own instance.
template <Multiplexer line> void multiplexer_w(Offset, u8 level) {
    set_bits(io.multiplexer, line, level);
    enable_cartridge_sound(io.multiplexer == HEAR_CARTRIDGE);
    route_cassette_sound();
}

u8 coco_pia1_pa_r(Offset) { return cassette_input(cassette_slot()) >= 0; }

void coco_pia1_pa_w(Offset, u8 data) {
    io.dac = data & 0xFC;
    dragon_sound_update();
    if (joystick_type() == JOYSTICK_HIRES) // that interface plugs into the cassette socket
        drive_ramp(io.dac >= 128);
    else
        cassette_output(cassette_slot(), (io.dac - 128) / 128.0);
    device_output(printer_slot(), bit(data, 1));
}

void coco_pia1_ca2_w(Offset, u8 level) { cassette_set_motor(cassette_slot(), level); }

constexpr u8 ram_sense(bool level) { return level ? 0x04 : 0; }

} // namespace

// From 32K up, the jumper follows strobe bit 7, and a program sees the bit change with its own
// writes. With 16K it reads a steady 0x04, below that 0.
u8 coco_pia1_pb_r(Offset) { return ram_sense(dorv_ram_size >= 32_KiB ? bit(io.strobe, 7) : dorv_ram_size >= 16_KiB); }
u8 coco2_pia1_pb_r(Offset) { return ram_sense(dorv_ram_size > 16_KiB ? bit(io.strobe, 6) : dorv_ram_size > 4_KiB); }

// Bit 4 drives two pins, GM0 and INT/EXT.
void dragon_pia1_pb_w(Offset, u8 data) {
    m6847_ag_w(0, bit(data, 7));
    m6847_gm2_w(0, bit(data, 6));
    m6847_gm1_w(0, bit(data, 5));
    m6847_gm0_w(0, bit(data, 4));
    m6847_intext_w(0, bit(data, 4));
    m6847_css_w(0, bit(data, 3));
    io.sound_bit = bit(data, 1);
    dragon_sound_update();
}

void dragon64_pia1_pb_w(Offset, u8 data) {
    dragon_pia1_pb_w(0, data);
    dragon64_select_rom(bit(data, 2));
}

void coco3_pia1_pb_w(Offset, u8 data) {
    dragon_pia1_pb_w(0, data);
    // Model COCO3 gives the SAM no row height callback, so the height is set here, after the mode
    // pins.
    m6847_set_cannonical_row_height();
}

void init_ports() { ramp = {}; }

void start_ports(const PortWiring& wiring) {
    const Pia6821Interface pia0 = {
        .in_a_func = coco_keyboard_r,
        .in_b_func = wiring.pia0_port_b_in,
        .in_ca1_func = [](Offset) -> u8 { return m6847_hs_r(); },
        .in_cb1_func = [](Offset) -> u8 { return m6847_fs_r(); },
        .out_a_func = coco_pia0_pa_w,
        .out_b_func = coco_pia0_pb_w,
        .out_ca2_func = multiplexer_w<SEL1>,
        .out_cb2_func = multiplexer_w<SEL2>,
        .irq_a_func = coco_pia0_irq,
        .irq_b_func = coco_pia0_irq,
    };
    const Pia6821Interface pia1 = {
        .in_a_func = coco_pia1_pa_r,
        .in_b_func = wiring.pia1_port_b_in,
        .in_cb1_func = cart_line_r,
        .out_a_func = coco_pia1_pa_w,
        .out_b_func = wiring.pia1_port_b_out,
        .out_ca2_func = coco_pia1_ca2_w,
        .out_cb2_func = multiplexer_w<SOUND_ENABLE>,
        .irq_a_func = coco_pia1_firq,
        .irq_b_func = coco_pia1_firq,
    };
    pia_config(0, PIA_STANDARD_ORDERING, pia0);
    pia_config(1, PIA_STANDARD_ORDERING, pia1);

    // A PIA's outputs fall at a reset without a word.
    io = {};
    // The motor and the speaker are states of the cassette, which clearing io does not change.
    coco_pia1_ca2_w(0, false);
    route_cassette_sound();
    timer_pulse(time_in_hz(60), 0, [](int) { set_autocenter(readinputport(CONFIG_PORT) & AUTOCENTER); });
}

void stop_ports() { set_autocenter(false); }

bool any_key_strobed() { return keyboard_rows() != low_mask(KEYBOARD_ROWS); }

// The pulses are run lengths in bit times, the first one low, and the lowest bit comes first. For
// 'A', {1, 1, 5, 1, 1, 2} builds frame 0x282; shifting out the start bit leaves 0x141, and the low
// byte drops the pause: 0x41. A long last pulse is cut off at ten bits.
bool coco_bitbanger_filter(ImageSlot& printer, std::span<const int> pulses, int total) {
    constexpr int FRAME_BITS = 10;
    if (total <= FRAME_BITS) return false;

    u32 frame = 0;
    int position = 0;
    bool level = false;
    for (const int length : pulses) {
        for (int unit = 0; unit < length && position < FRAME_BITS; ++unit) frame |= level << position++;
        level = !level;
    }
    printer_output(printer, low_byte(frame >> 1));
    return true;
}

} // namespace coco
