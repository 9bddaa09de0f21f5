// The Intel 8255 programmable peripheral interface.
#include "chips/io/ppi8255.h"

#include "base/bits.h"

#include <algorithm>
#include <array>

namespace {

enum Port { PORT_A, PORT_B, PORT_C, CONTROL };

// Bit 7 of a control word tells a mode word from a change to one bit of port C. `MODE_BITS` picks
// out bits 6, 5 and 2, the two groups' modes, for the log. `ALL_INPUTS` is 80 + 10 + 08 + 02 + 01,
// so mode 0 for both groups and every port an input.
enum ModeWord : u8 {
    C_LOWER_INPUT = 0x01,
    B_INPUT = 0x02,
    B_MODE_1 = 0x04,
    C_UPPER_INPUT = 0x08,
    A_INPUT = 0x10,
    MODE_BITS = 0x64,
    MODE_SET = 0x80,
    ALL_INPUTS = 0x9B,
};

/// Port C in mode 2. The interrupt enables are read and written in the places of the two inputs.
enum Handshake : u8 {
    GROUP_B_BITS = 0x07,
    INTRA = 0x08,
    STBA = 0x10,
    IBFA = 0x20,
    ACKA = 0x40,
    OBFA = 0x80,
};

// `in_mask` has a 1 for each input bit, and `latch` keeps what was written even where the mask
// hides it. In mode 2 the latch of port C also holds the current levels of the five handshake
// lines, so `update_intra` and `read_port_c` take them from there, while `inte` holds the
// interrupt enables apart, in the bits of `STBA` and `ACKA`.
struct Ppi8255Chip {
    int number = 0;
    Ppi8255Interface ports;
    Ppi8255Mode2Interface handshake;
    int group_a_mode = 0;
    std::array<u8, 3> in_mask{};
    std::array<u8, 3> latch{};
    u8 inte = 0;
};

struct {
    std::array<Ppi8255Chip, MAX_8255> chips;
    int count = 0;
} ppis;

// The mask keeps the index inside the array only while `MAX_8255` is a power of two. It does not
// check that the chip was set up: 9 gives chip 1. The register accesses call `is_mapped` first for
// that reason.
Ppi8255Chip& chip_at(int which) { return ppis.chips[which & (MAX_8255 - 1)]; }

// The ports are read in loops that scan keyboards, so the checks of each access stay in line and only their
// complaints are made apart.

[[gnu::cold, gnu::noinline]] bool refuse_chip() {
    logerror("Attempting to access an unmapped 8255 chip.  PC: %04X\n", logged_pc());
    return false;
}

[[gnu::cold, gnu::noinline]] bool refuse_register() {
    logerror("Attempting to access an invalid 8255 register.  PC: %04X\n", logged_pc());
    return false;
}

bool is_mapped(int which) { return (which >= 0 && which < ppis.count) || refuse_chip(); }

bool is_register(Offset offset) { return offset <= CONTROL || refuse_register(); }

// Inputs show as 1: a latch of 35 with the lower half as input (mask 0F) gives 3F.
u8 output_value(const Ppi8255Chip& chip, Port port) { return chip.latch[port] | chip.in_mask[port]; }

void publish(const Ppi8255Chip& chip, Port port, WriteHandler8 handler) {
    if (drive_pins(handler, output_value(chip, port))) return;
    logerror("8255 chip %d: Port %c is being written to but has no handler.  PC: %08X - %02X\n", chip.number,
             'A' + port, logged_pc(), output_value(chip, port));
}

// The latch changes before the handler runs, so a handler that reads port C already sees the new
// level.
void set_handshake(Ppi8255Chip& chip, Handshake line, bool level, WriteHandler8 handler, const char* name) {
    set_bits(chip.latch[PORT_C], line, level);
    if (handler) logerror("8255 ppi output %s: %d\n", name, level);
    drive_pins(handler, level);
}

void set_obfa(Ppi8255Chip& chip, bool level) { set_handshake(chip, OBFA, level, chip.handshake.obfa, "obfa"); }
void set_ibfa(Ppi8255Chip& chip, bool level) { set_handshake(chip, IBFA, level, chip.handshake.ibfa, "ibfa"); }

// A request needs a buffer flag, its enable and the strobe back at high, all at once. With `inte`
// at 10, lines of 20 (byte in, strobe still low) give no request, and 30 (strobe released) does.
// It must run after each change to the lines or the enables, as the level is worked out only here.
void update_intra(Ppi8255Chip& chip) {
    const u8 lines = chip.latch[PORT_C];
    const bool byte_arrived = lines & IBFA && lines & chip.inte & STBA;
    const bool byte_taken = lines & OBFA && lines & chip.inte & ACKA;
    set_handshake(chip, INTRA, byte_arrived || byte_taken, chip.handshake.intra, "intra");
}

u8 read_unhandled(const Ppi8255Chip& chip, Port port) {
    logerror("8255 chip %d: Port %c is being read but has no handler.  PC: %04X\n", chip.number, 'A' + port,
             logged_pc());
    return 0xFF;
}

// An output port reads back its latch without a call to the handler. The mask of ports A and B is
// 00 or FF, so there is no mix of both to work out.
u8 read_plain(const Ppi8255Chip& chip, Port port, ReadHandler8 handler) {
    if (!chip.in_mask[port]) return chip.latch[port];
    return handler ? handler(0) : read_unhandled(chip, port);
}

u8 read_port_a(Ppi8255Chip& chip) {
    if (chip.group_a_mode == 0) return read_plain(chip, PORT_A, chip.ports.portAread);
    if (chip.group_a_mode == 1) return read_unhandled(chip, PORT_A);
    // The byte is taken before the handlers run, since one that strobes the next byte in at once
    // would replace the latch.
    const u8 value = chip.latch[PORT_A];
    set_ibfa(chip, false);
    update_intra(chip);
    logerror("8255 chip %d: Read latched data from port A %02x\n", chip.number, value);
    return value;
}

u8 read_port_c(const Ppi8255Chip& chip) {
    if (chip.group_a_mode == 1) return read_unhandled(chip, PORT_C);
    const u8 input = chip.ports.portCread ? chip.ports.portCread(0) : 0;
    // Output bits come from the latch and input bits from the handler, or 0 where there is none.
    const u8 levels = port_levels(chip.latch[PORT_C], input, ~chip.in_mask[PORT_C]);
    if (chip.group_a_mode == 0) return levels;
    // The three parts do not overlap and fill the byte: A8 for the outputs and the request, 50 for
    // the enables and 07 for group B.
    const u8 value = (chip.latch[PORT_C] & (OBFA | IBFA | INTRA)) | chip.inte | (levels & GROUP_B_BITS);
    logerror("port c data: %02x\n", value);
    return value;
}

void write_port_a(Ppi8255Chip& chip, u8 data) {
    chip.latch[PORT_A] = data;
    if (chip.group_a_mode == 0) return publish(chip, PORT_A, chip.ports.portAwrite);
    if (chip.group_a_mode == 1) return logerror("mode not supported by emulation\n");
    logerror("8255 chip %d: Write to port A latch %02x\n", chip.number, data);
    // The byte goes out before /OBF falls, so a peripheral that reacts to the flag finds the data
    // there.
    drive_pins(chip.ports.portAwrite, data);
    set_obfa(chip, false);
    update_intra(chip);
}

/// In mode 2 the documented behaviour ORs the written bits into group B's three, so that only a bit reset could lower
/// one of its outputs again; here a write replaces them, as a port's write does, since a write that cannot clear an
/// output is plainly wrong and a program that writes 0 to turn a line off would leave it on.
void write_port_c(Ppi8255Chip& chip, u8 data) {
    if (chip.group_a_mode == 1) return;
    chip.latch[PORT_C] = port_levels(data, chip.latch[PORT_C], chip.group_a_mode == 2 ? GROUP_B_BITS : 0xFF);
    publish(chip, PORT_C, chip.ports.portCwrite);
}

/// The bit changes the pins as a write to port C would, and the peripheral behind them hears of it as of such a write:
/// machines that strobe a keyboard, a printer or a drive with single bits of port C would otherwise never see the
/// strobe.
void change_port_c_bit(Ppi8255Chip& chip, u8 word) {
    u8 value = chip.latch[PORT_C];
    // Bits 1 to 3 of the word number the bit and bit 0 is its new level: 0D is 110 and 1, which
    // sets bit 6.
    set_bits(value, 1 << bits(word, 1, 3), bit(word, 0));
    if (chip.group_a_mode == 2) {
        chip.inte = value & (ACKA | STBA);
        // Bits 4 and 6 of the latch are the levels that the peripheral drives, so they are kept;
        // the CPU's write there concerns the enables.
        chip.latch[PORT_C] = port_levels(chip.latch[PORT_C], value, ACKA | STBA);
        update_intra(chip);
    } else {
        chip.latch[PORT_C] = value;
    }
    if (chip.group_a_mode != 1) drive_pins(chip.ports.portCwrite, output_value(chip, PORT_C));
}

/// False for mode 1, which leaves directions and latches as they were.
bool set_mode(Ppi8255Chip& chip, u8 word) {
    // Both 10 and 11 mean mode 2, hence the limit. The mode is stored before the refusal below, so
    // after a word that asks for mode 1 in group A, ports A and C refuse accesses until another
    // mode is set.
    chip.group_a_mode = std::min<int>(bits(word, 5, 2), 2);
    logerror("8255 chip %d: group A mode %d\n", chip.number, chip.group_a_mode);
    logerror("8255 chip %d: group B mode %d\n", chip.number, (word & B_MODE_1) != 0);
    if (chip.group_a_mode == 1 || word & B_MODE_1) {
        logerror("8255 chip %d: Setting an unsupported mode %02X.  PC: %04X\n", chip.number, word & MODE_BITS,
                 logged_pc());
        return false;
    }
    chip.in_mask[PORT_A] = word & A_INPUT ? 0xFF : 0;
    chip.in_mask[PORT_B] = word & B_INPUT ? 0xFF : 0;
    chip.in_mask[PORT_C] = (word & C_UPPER_INPUT ? 0xF0 : 0) | (word & C_LOWER_INPUT ? 0x0F : 0);
    for (const Port port : {PORT_A, PORT_B})
        logerror("8255 chip %d: port %c %s\n", chip.number, 'A' + port, chip.in_mask[port] ? "input" : "output");
    // A mode word clears the outputs, so `write_control` then shows 00 on output ports and FF on
    // input ports.
    chip.latch = {};
    return true;
}

void write_control(Ppi8255Chip& chip, u8 word) {
    if (!(word & MODE_SET)) return change_port_c_bit(chip, word);
    if (!set_mode(chip, word)) return;
    // These calls bypass `publish`, so a port without a handler is not logged on each mode change.
    drive_pins(chip.ports.portAwrite, output_value(chip, PORT_A));
    drive_pins(chip.ports.portBwrite, output_value(chip, PORT_B));
    if (chip.group_a_mode == 0) {
        drive_pins(chip.ports.portCwrite, output_value(chip, PORT_C));
        return;
    }
    chip.inte = 0;
    set_obfa(chip, false);
    set_ibfa(chip, false);
    update_intra(chip);
}

} // namespace

void ppi8255_init(std::span<const Ppi8255Interface> chips) {
    ppis = {};
    ppis.count = std::min<int>(chips.size(), MAX_8255);
    for (int which = 0; which < ppis.count; ++which) {
        chip_at(which) = {.number = which, .ports = chips[which]};
        // The mode is set directly, not through `write_control`, which would call the handlers. It
        // has to follow the assignment, which replaces the whole chip.
        set_mode(chip_at(which), ALL_INPUTS);
    }
}

void ppi8255_set_mode2_interface(int which, const Ppi8255Mode2Interface& interface) {
    chip_at(which).handshake = interface;
}

Ppi8255Interface& ppi8255_ports(int which) { return chip_at(which).ports; }

u8 ppi8255_r(int which, Offset offset) {
    if (!is_mapped(which) || !is_register(offset)) return 0xFF;
    Ppi8255Chip& chip = chip_at(which);
    switch (offset) {
    case PORT_A: return read_port_a(chip);
    case PORT_B: return read_plain(chip, PORT_B, chip.ports.portBread);
    case PORT_C: return read_port_c(chip);
    default: return 0xFF;
    }
}

void ppi8255_w(int which, Offset offset, u8 data) {
    if (!is_mapped(which) || !is_register(offset)) return;
    Ppi8255Chip& chip = chip_at(which);
    switch (offset) {
    case PORT_A: return write_port_a(chip, data);
    case PORT_B: chip.latch[PORT_B] = data; return publish(chip, PORT_B, chip.ports.portBwrite);
    case PORT_C: return write_port_c(chip, data);
    default: return write_control(chip, data);
    }
}

// For an input port this is the last value written, not the pins. In mode 2, port C gives the
// handshake levels.
u8 ppi8255_peek(int which, int port) {
    if (!is_mapped(which)) return 0xFF;
    if (port >= PORT_A && port <= PORT_C) return chip_at(which).latch[port];
    logerror("Attempting to access an invalid 8255 port.  PC: %04X\n", logged_pc());
    return 0xFF;
}

void ppi8255_set_input_acka(int which, bool level) {
    Ppi8255Chip& chip = chip_at(which);
    if (chip.group_a_mode != 2) return;
    logerror("8255 ppi input acka: %d\n", level);
    set_bits(chip.latch[PORT_C], ACKA, level);
    // The low level marks the byte as taken, but the request waits for the line to go high again:
    // with the enable at 40, lines of 80 give none and C0 raises it.
    if (!level) set_obfa(chip, true);
    update_intra(chip);
}

void ppi8255_set_input_stba(int which, bool level) {
    Ppi8255Chip& chip = chip_at(which);
    if (chip.group_a_mode != 2) return;
    logerror("8255 ppi input stba: %d\n", level);
    set_bits(chip.latch[PORT_C], STBA, level);
    if (!level) {
        // The byte is latched before IBF rises, so a handler that reads port A on that signal gets
        // the new one. The level counts, not the edge: a second call with low fetches again.
        // Without a read handler the latch stays as it was.
        if (chip.ports.portAread) chip.latch[PORT_A] = chip.ports.portAread(0);
        logerror("8255 chip %d: Received /STBA, just latched data into port A %02x\n", which, chip.latch[PORT_A]);
        set_ibfa(chip, true);
    }
    update_intra(chip);
}
