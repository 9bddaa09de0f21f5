// The Atom's board: the 8255 with the keyboard, the screen mode, the tape and the speaker; the 6522 with the printer;
// the 8271 with its two drives; the 2,400 Hz tone for the tape; the Eprom Box's window; and the random bytes that the
// firmware finds at start.
#include "base/bits.h"
#include "base/byte_reader.h"
#include "chips/disk/i8271.h"
#include "chips/io/ppi8255.h"
#include "chips/io/via6522.h"
#include "chips/sound/speaker.h"
#include "chips/video/m6847.h"
#include "core/bus.h"
#include "core/cpu.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/random.h"
#include "core/regions.h"
#include "core/timer.h"
#include "cpu/m6502/m6502.h"
#include "input/ports.h"
#include "media/basicdsk_device.h"
#include "media/cassette.h"
#include "media/device.h"
#include "systems/atom/atom.h"

namespace atom {
namespace {

constexpr double TONE_FLIPS_HZ = 4800; // a 2,400 Hz square wave
constexpr Offset EPROMS = 0x10000, EPROM_SIZE = 0x1000;
constexpr int EPROM_COUNT = 9;
constexpr Offset SEED = 0x0008;
constexpr int SEED_SIZE = 4;
constexpr int KEYBOARD_ROWS = 10;
/// The tape's level, as a 16-bit sample, from which the input reads high.
constexpr double TAPE_HIGH = 256.0 / 32768;

enum PortC : u8 {
    TAPE_ENABLE = 0x01,
    TAPE_TONE_OFF = 0x02,
    SPEAKER = 0x04,
    CSS = 0x08,
    TONE = 0x10,
    TAPE_IN = 0x20,
    REPEAT = 0x40,
    BLANK = 0x80
};

struct Board {
    u8 port_a = 0xFF, port_b = 0xFF, port_c = 0xFF;
    bool tone = false;
    u8 printer_data = 0;
    u8 strobe = 0;
    int previous_disc_interrupt = 0;
    int eprom = 0;
};

Board board;

/// Bits 7-4 of port A as last put on the video pins, which start low. A reset leaves the pins as they are, so this
/// outlives it too.
u8 video_pins = 0;

// ---- The 8255.

u8 porta_r(Offset) { return board.port_a; }

/// Bits 7-4 choose the screen's mode and bits 3-0 the keyboard row. The pins are compared with what they show, not
/// with the latch, so that the first mode written after a reset takes effect although the latch starts at 0xFF.
void porta_w(Offset, u8 data) {
    const u8 mode = data & 0xF0;
    if (mode != video_pins) {
        m6847_gm2_w(0, bit(data, 7));
        m6847_gm1_w(0, bit(data, 6));
        m6847_gm0_w(0, bit(data, 5));
        m6847_ag_w(0, bit(data, 4));
        m6847_set_cannonical_row_height();
        video_pins = mode;
    }
    board.port_a = data;
}

/// The selected row's keys in bits 0-5, Ctrl and Shift in 6 and 7. Rows 10-15 have no keys, and no key is held in
/// them. The board is documented to read them from the input ports after the ten rows': rows 10 and 11 would read the
/// low bits of the Ctrl and Rept ports, which no key drives, and rows 12 to 15 ports that the machine does not have.
/// All of those read 0, as if every key of the row were held.
u8 portb_r(Offset) {
    const int row = board.port_a & 15;
    const u8 keys = row < KEYBOARD_ROWS ? u8(readinputport(row + 1)) : 0xFF;
    return (keys & 0x3F) | (readinputport(MODIFIER_PORT) & 0xC0);
}

void portb_w(Offset, u8 data) { board.port_b = data; }

u8 portc_r(Offset) {
    u8 value = board.port_c & 0x0F;
    if (board.tone) value |= TONE;
    if (cassette_input(cassette_slot()) >= TAPE_HIGH) value |= TAPE_IN;
    value |= readinputport(REPEAT_PORT) & REPEAT;
    value |= readinputport(BLANK_PORT) & BLANK;
    board.port_c = value;
    return value;
}

void tape_output() {
    const bool high = (board.port_c & TAPE_ENABLE) && (!(board.port_c & TAPE_TONE_OFF) || board.tone);
    cassette_output(cassette_slot(), high ? 1.0 : -1.0);
}

void portc_w(Offset, u8 data) {
    board.port_c = data;
    speaker_level_w(0, bit(data, 2));
    m6847_css_w(0, data & CSS);
    tape_output();
}

constexpr Ppi8255Interface ppi = {
    .portAread = porta_r,
    .portBread = portb_r,
    .portCread = portc_r,
    .portAwrite = porta_w,
    .portBwrite = portb_w,
    .portCwrite = portc_w,
};

void flip_tone(int) {
    board.tone = !board.tone;
    tape_output();
}

// ---- The 6522 and the printer.

u8 via_in_a(Offset) {
    u8 value = board.printer_data;
    if (device_status(printer_slot()) == 0) value |= 0x80;
    return value;
}

void via_out_a(Offset, u8 data) { board.printer_data = data & 0x7F; }

void via_out_ca2(Offset, u8 data) {
    if ((data & 1) && !(board.strobe & 1)) device_output(printer_slot(), board.printer_data);
    board.strobe = data;
}

void via_irq(bool state) { cpu_set_irq_line(0, M6502_IRQ_LINE, state ? ASSERT_LINE : CLEAR_LINE); }

constexpr Via6522Interface via = {
    .in_a_func = via_in_a,
    .out_a_func = via_out_a,
    .out_ca2_func = via_out_ca2,
    .irq_func = via_irq,
};

// ---- The 8271, whose interrupt request pulses the NMI when it turns on.

void disc_interrupt(int state) {
    if (state != board.previous_disc_interrupt && state != 0) cpu_set_irq_line(0, IRQ_LINE_NMI, PULSE_LINE);
    board.previous_disc_interrupt = state;
}

constexpr I8271Interface disc = {.interrupt = disc_interrupt};

// ---- Start.

/// At the first fetch after a reset, four random bytes for the firmware's generator.
std::optional<Offset> seed_random(Offset address) {
    memory_set_opbase_handler(0, nullptr);
    const std::span<u8> memory = memory_region(REGION_CPU1);
    for (int i = 0; i < SEED_SIZE; ++i) memory[SEED + i] = u8(kalp_rand());
    return address;
}

void select_eprom(int eprom) {
    board.eprom = eprom;
    // Selections 9-15 have no EPROM and show the ninth, so that nothing is read beyond the region.
    const Offset at = EPROMS + Offset(std::min(eprom, EPROM_COUNT - 1)) * EPROM_SIZE;
    cpu_setbank(1, memory_region(REGION_CPU1), at);
}

void character(u8 code) {
    m6847_inv_w(0, bit(code, 7));
    m6847_as_w(0, bit(code, 6));
    m6847_intext_w(0, bit(code, 6));
}

} // namespace

u8 atom_via_r(Offset offset) { return via_0_r(offset & 15); }
void atom_via_w(Offset offset, u8 data) { via_0_w(offset & 15, data); }

/// The 8271's four registers, then its data register.
u8 atom_disc_r(Offset offset) {
    if (offset < 4) return i8271_r(offset);
    return offset == 4 ? i8271_data_r(0) : 0xFF;
}

void atom_disc_w(Offset offset, u8 data) {
    if (offset < 4) return i8271_w(offset, data);
    if (offset == 4) i8271_data_w(0, data);
}

u8 atom_eprom_box_r(Offset) { return u8(board.eprom); }
void atom_eprom_box_w(Offset, u8 data) { select_eprom(data & 15); }

/// The printer's data and strobe and the disc's interrupt level outlive a reset, which sets the 8255's latches and
/// the tone afresh (and the Eprom Box its first EPROM).
void machine_init_atom() {
    ppi8255_init(ppi);
    board.port_a = board.port_b = board.port_c = 0xFF;
    board.tone = false;
    i8271_init(disc);
    via_config(0, via);
    via_set_clock(0, 1'000'000);
    via_reset();
    timer_pulse(time_in_hz(TONE_FLIPS_HZ), 0, flip_tone);
    memory_set_opbase_handler(0, seed_random);
}

void machine_init_atomeb() {
    machine_init_atom();
    select_eprom(0);
}

bool video_start_atom() {
    board = {};
    video_pins = 0;
    return video_start_m6847({
        .type = M6847_ORIGINAL_PAL,
        .ram = memory_region(REGION_CPU1).first(64_KiB),
        .character_callback = character,
        .initial_video_offset = 0x8000,
    });
}

// ---- Discs: 80 tracks of 10 sectors of 256 bytes on one side, numbered from 0, with nothing before them; a short
// image holds the first tracks.

bool device_load_atom_floppy(ImageSlot& drive, FileHandle& file) {
    return basicdsk_load_sectors(drive, file, {.tracks = 80, .heads = 1, .sectors = 10, .sector_length = 256});
}

// ---- Quickloads: a 16-byte name, the load and start addresses and the length, high bytes first, then the data.

bool quickload_load_atom(ImageSlot& image, std::span<const u8> file) {
    ByteReader reader(file);
    reader.skip(16);
    const u16 load = reader.be16();
    const u16 start = reader.be16();
    const u16 length = reader.be16();
    if (!reader.ok()) return image_refuse(image, "shorter than its 22-byte header");
    // The machine's loader would write what a file cut short holds and start it, a program that is not all there:
    // such a file is refused.
    if (reader.remaining() < length) return image_refuse(image, "holds fewer bytes than its header says");
    // Every byte goes through the memory map, so that bytes in the I/O space reach the chips.
    const std::span<const u8> data = reader.bytes(length);
    Offset address = load;
    for (const u8 byte : data) cpu_writemem16(address++ & 0xFFFF, byte);
    cpunum_set_reg(0, M6502_PC, start);
    return true;
}

} // namespace atom
