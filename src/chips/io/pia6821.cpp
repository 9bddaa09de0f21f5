// The Motorola 6821 peripheral interface adapter.
#include "chips/io/pia6821.h"

#include "base/bits.h"
#include "core/state.h"

#include <algorithm>
#include <array>

namespace {

// Emulates a set of two-sided parallel port chips, with both halves of a chip run by the same code
// on a `Side`. An access is decoded to a side and to its control or data register. Edges on the
// control inputs, pushed in by the setters or found by polling in a control read, set flags; flags
// and enables together give the interrupt level, and a port read clears the flags. The wiring set
// by pia_config outlives a reset, and after a state is loaded the interrupt levels are worked out
// again and the outputs driven anew.
enum Control : u8 {
    C1_IRQ_ENABLE = 0x01,
    C1_RISING = 0x02,
    DATA_SELECT = 0x04,
    C2_IRQ_ENABLE = 0x08, // while C2 is an input
    C2_RISING = 0x10,
    C2_LEVEL = 0x08, // while it is an output; a strobe with this bit ends by itself
    C2_MANUAL = 0x10,
    C2_OUTPUT = 0x20,
    C2_FLAG = 0x40,
    C1_FLAG = 0x80,
};

// pia_config fills this by position, so the order of the members matters: the two write handlers
// share a type and would swap without an error.
struct Wiring {
    PiaInput port, c1, c2;
    WriteHandler8 port_out = nullptr;
    WriteHandler8 c2_out = nullptr;
    LineCallback irq = nullptr;
};

/// One half of the chip.
struct Side {
    Wiring wiring;
    u8 in = 0;
    u8 in_c1 = 0, in_c2 = 0; // any value but 0 and 1 differs from the first level that comes
    u8 out = 0;
    u8 ddr = 0;
    u8 control = 0;
    bool out_c2 = false;
    bool c1_flag = false, c2_flag = false;
    bool irq = false;

    // True for C2 as an output that is not set by hand: control 0x24 and 0x2C strobe, 0x34 and
    // 0x3C set the level directly.
    bool strobes() const { return (control & (C2_OUTPUT | C2_MANUAL)) == C2_OUTPUT; }
};

struct Pia6821Chip {
    Side a, b;
    PiaAddressing addressing = PIA_STANDARD_ORDERING;
};

struct {
    std::array<Pia6821Chip, MAX_PIA> chips;
    int saved_chips = 0;
} pias;

// A number out of range wraps, 9 to chip 1, which works only while MAX_PIA is a power of two.
Pia6821Chip& chip_at(int which) { return pias.chips[which & (MAX_PIA - 1)]; }

Side reset_side(const Wiring& wiring, u8 idle) {
    return {.wiring = wiring,
            .in = wiring.port.constant.value_or(idle),
            .in_c1 = wiring.c1.constant.value_or(idle),
            .in_c2 = wiring.c2.constant.value_or(idle)};
}

void reset(Pia6821Chip& chip) {
    chip.a = reset_side(chip.a.wiring, 0xFF);
    chip.b = reset_side(chip.b.wiring, 0x00);
}

bool shared_line_level(LineCallback line) {
    return std::ranges::any_of(pias.chips, [line](const Pia6821Chip& chip) {
        return (chip.a.irq && chip.a.wiring.irq == line) || (chip.b.irq && chip.b.wiring.irq == line);
    });
}

void update_interrupt(Side& side) {
    const bool irq = (side.c1_flag && side.control & C1_IRQ_ENABLE) || (side.c2_flag && side.control & C2_IRQ_ENABLE);
    if (irq == side.irq) return;
    // Stored before the callback, as shared_line_level reads it from every side. If another side
    // on the same callback still asserts, the callback gets true although this one has let go.
    side.irq = irq;
    if (side.wiring.irq) side.wiring.irq(shared_line_level(side.wiring.irq));
}

void publish_port(const Side& side) {
    if (side.ddr) drive_pins(side.wiring.port_out, side.out & side.ddr);
}

void set_c2_output(Side& side, bool level) {
    if (level == side.out_c2) return;
    side.out_c2 = level;
    drive_pins(side.wiring.c2_out, level);
}

void strobe_c2(Side& side) {
    if (!side.strobes()) return;
    // With C2_LEVEL set, C2 falls and rises within this call. Without it, C2 stays low until
    // set_c1_input sees the active edge.
    set_c2_output(side, false);
    if (side.control & C2_LEVEL) set_c2_output(side, true);
}

void set_c1_input(Side& side, bool level) {
    // With C1_RISING set, a step from 0 to 1 is active and one from 1 to 0 only updates the stored
    // level.
    const bool active = side.in_c1 != level && level == bool(side.control & C1_RISING);
    side.in_c1 = level;
    if (!active) return;
    // Set even while the interrupt is disabled, so that a later control write that enables it
    // raises the request at once.
    side.c1_flag = true;
    update_interrupt(side);
    if (side.strobes() && !(side.control & C2_LEVEL)) set_c2_output(side, true);
}

void set_c2_input(Side& side, bool level) {
    const bool active = side.in_c2 != level && level == bool(side.control & C2_RISING);
    side.in_c2 = level;
    if (!active || side.control & C2_OUTPUT) return;
    side.c2_flag = true;
    update_interrupt(side);
}

u8 read_port(Side& side) {
    if (side.wiring.port.read) side.in = side.wiring.port.read(0);
    // With out 0xA5, in 0x3C and ddr 0xF0 this gives 0xA0 | 0x0C = 0xAC. It is taken before the
    // interrupt callback runs, which might change the inputs.
    const u8 value = port_levels(side.out, side.in, side.ddr);
    side.c1_flag = side.c2_flag = false;
    update_interrupt(side);
    return value;
}

// The two kinds of read are kept apart, so that a program polling a control register, as many do, runs only the
// little that such a read needs.

/// What a line that is read at each access shows; a level that the chip saw last changes nothing.
[[gnu::always_inline]] inline void read_line(const PiaInput& input, u8 seen, auto set_input) {
    if (!input.read) return;
    const bool level = input.read(0);
    if (level != seen) set_input(level);
}

[[gnu::always_inline]] inline u8 control_of(Side& side) {
    // Both lines are polled before the flags are looked at, so an edge found by this read already
    // shows in its result.
    read_line(side.wiring.c1, side.in_c1, [&side](bool level) { set_c1_input(side, level); });
    read_line(side.wiring.c2, side.in_c2, [&side](bool level) { set_c2_input(side, level); });
    // The register keeps no flags of its own: they join it as it is read.
    const bool c2_flag = side.c2_flag && !(side.control & C2_OUTPUT);
    return side.control | (side.c1_flag ? C1_FLAG : 0) | (c2_flag ? C2_FLAG : 0);
}

[[gnu::noinline]] u8 read_control(Side& side) { return control_of(side); }

[[gnu::noinline]] u8 read_data(Side& side, bool side_b) {
    // Reading the direction register clears no flags and gives no strobe.
    if (!(side.control & DATA_SELECT)) return side.ddr;
    const u8 value = read_port(side);
    // Side A strobes on a read and side B on a write. The value is already taken, so what the
    // strobe sets off affects later reads only.
    if (!side_b) strobe_c2(side);
    return value;
}

void write_control(Side& side, u8 data) {
    if (data & C2_OUTPUT) set_c2_output(side, data & C2_LEVEL);
    side.control = data & ~(C1_FLAG | C2_FLAG);
    update_interrupt(side);
}

struct Register {
    Side& side;
    bool side_b;
    bool control;
};

Register decode(int which, Offset offset) {
    Pia6821Chip& chip = chip_at(which);
    const bool alternate = chip.addressing == PIA_ALTERNATE_ORDERING;
    // Offset 2 is data of side B in the standard ordering and control of side A in the alternate
    // one. Higher offset bits are ignored.
    const bool side_b = bit(offset, alternate ? 0 : 1);
    return {side_b ? chip.b : chip.a, side_b, bit(offset, alternate ? 1 : 0)};
}

/// Which inputs have been given a value is not kept, in a state or at all: nothing reads it.
void register_side(int which, Side& side, const std::string& letter) {
    StateSection("6821pia", which)
        .add("in_" + letter, side.in)
        .add("in_c" + letter + "1", side.in_c1)
        .add("in_c" + letter + "2", side.in_c2)
        .add("out_" + letter, side.out)
        .add("out_c" + letter + "2", side.out_c2)
        .add("ddr_" + letter, side.ddr)
        .add("ctl_" + letter, side.control)
        .add("irq_" + letter + "1", side.c1_flag)
        .add("irq_" + letter + "2", side.c2_flag);
}

void postload() {
    for (Pia6821Chip& chip : std::span(pias.chips).first(pias.saved_chips)) {
        for (Side* side : {&chip.a, &chip.b}) side->control &= ~(C1_FLAG | C2_FLAG);
        // `irq` is not in the state, so it is derived here from the loaded flags and enables.
        for (Side* side : {&chip.a, &chip.b}) update_interrupt(*side);
        for (Side* side : {&chip.a, &chip.b}) publish_port(*side);
        // Driven directly, since set_c2_output would see the loaded level as unchanged and stay
        // silent.
        for (Side* side : {&chip.a, &chip.b}) drive_pins(side->wiring.c2_out, side->out_c2);
    }
}

} // namespace

void pia_config(int which, PiaAddressing addressing, const Pia6821Interface& pins) {
    // Without this test chip_at would wrap the number and rewire another chip.
    if (which < 0 || which >= MAX_PIA) return;
    Pia6821Chip& chip = chip_at(which);
    chip.addressing = addressing;
    chip.a.wiring = {pins.in_a_func,  pins.in_ca1_func,  pins.in_ca2_func,
                     pins.out_a_func, pins.out_ca2_func, pins.irq_a_func};
    chip.b.wiring = {pins.in_b_func,  pins.in_cb1_func,  pins.in_cb2_func,
                     pins.out_b_func, pins.out_cb2_func, pins.irq_b_func};
    // Comes after the wiring, from which the reset takes the constant inputs.
    reset(chip);
}

void pia_unconfig() { pias.chips = {}; }

void pia_reset() {
    for (Pia6821Chip& chip : pias.chips) reset(chip);
}

void pia_init(int count) {
    pias.saved_chips = std::clamp(count, 0, MAX_PIA);
    for (int which = 0; which < pias.saved_chips; ++which) {
        register_side(which, chip_at(which).a, "a");
        register_side(which, chip_at(which).b, "b");
    }
    state_save_register_func_postload(postload);
}

u8 pia_read(int which, Offset offset) {
    const auto [side, side_b, control] = decode(which, offset);
    if (control) return read_control(side);
    return read_data(side, side_b);
}

template <int which, bool side_b> u8 pia_control_r(Offset) {
    Pia6821Chip& chip = pias.chips[which];
    return control_of(side_b ? chip.b : chip.a);
}

// The template's body is visible only here, so each chip and side that a map uses needs its line.
template u8 pia_control_r<0, false>(Offset);
template u8 pia_control_r<0, true>(Offset);
template u8 pia_control_r<1, false>(Offset);
template u8 pia_control_r<1, true>(Offset);

void pia_write(int which, Offset offset, u8 data) {
    const auto [side, side_b, control] = decode(which, offset);
    if (control) {
        write_control(side, data);
    } else if (side.control & DATA_SELECT) {
        side.out = data;
        publish_port(side);
        // The strobe follows the data, so its handler finds the new value already on the port.
        if (side_b) strobe_c2(side);
    } else if (data != side.ddr) {
        side.ddr = data;
        // New directions alone can change the pins: with 0xFF in `out`, going from ddr 0x00 to
        // 0x0F drives 0x0F.
        publish_port(side);
    }
}

void pia_set_input_a(int which, u8 data) { chip_at(which).a.in = data; }
void pia_set_input_b(int which, u8 data) { chip_at(which).b.in = data; }
void pia_set_input_ca1(int which, bool level) { set_c1_input(chip_at(which).a, level); }
void pia_set_input_ca2(int which, bool level) { set_c2_input(chip_at(which).a, level); }
void pia_set_input_cb1(int which, bool level) { set_c1_input(chip_at(which).b, level); }
void pia_set_input_cb2(int which, bool level) { set_c2_input(chip_at(which).b, level); }

u8 pia_get_input_a(int which) { return chip_at(which).a.in; }
u8 pia_get_input_b(int which) { return chip_at(which).b.in; }
// Not always 0 or 1: after a reset, side A gives 0xFF here if no constant is wired.
u8 pia_get_input_ca1(int which) { return chip_at(which).a.in_c1; }
u8 pia_get_input_ca2(int which) { return chip_at(which).a.in_c2; }
u8 pia_get_input_cb1(int which) { return chip_at(which).b.in_c1; }
u8 pia_get_input_cb2(int which) { return chip_at(which).b.in_c2; }

// Unlike read_port, this polls no handler and leaves the flags alone.
u8 pia_get_port_b(int which) {
    const Side& side = chip_at(which).b;
    return port_levels(side.out, side.in, side.ddr);
}
