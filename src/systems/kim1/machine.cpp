// The KIM-1's two 6530s, its keypad and LEDs on the second one's ports, its tape output and its tapes.
//
// The 6530's timer is kept as the monitor sees it: it runs free, and a write of n restarts it to expire at once and
// then every 65536 / ((n + 1) x rate) seconds, each expiry setting the status bit and, when enabled, the interrupt.
#include "systems/kim1/machine.h"

#include "base/bits.h"
#include "base/byte_reader.h"
#include "base/log.h"
#include "chips/io/pins.h"
#include "chips/sound/dac.h"
#include "core/cpu.h"
#include "core/interrupts.h"
#include "core/regions.h"
#include "core/timer.h"
#include "input/ports.h"
#include "media/image.h"
#include "media/led_keypad.h"

#include <array>

namespace kim1 {
namespace {

enum Chip { RRIOT_003, RRIOT_002 };

enum Register : Offset { DRA, DDRA, DRB, DDRB, TIMER_1, TIMER_8, TIMER_64, TIMER_1024_OR_STATUS };
constexpr Offset IRQ_VARIANT = 0x08;
constexpr u8 TIMER_EXPIRED = 0x80;
constexpr double TIMER_RATES[] = {1'000'000, 125'000, 15'625, 976.5625};

struct M6530State {
    u8 in_a = 0xFF, out_a = 0, ddr_a = 0;
    u8 in_b = 0xFF, out_b = 0, ddr_b = 0;
    bool interrupt_enable = false;
    u8 status = 0;
    double rate = TIMER_RATES[0];
    double period = 0;
    Timer timer;

    u8 port_a() const { return u8((out_a & ddr_a) | (in_a & ~ddr_a)); }
    u8 port_b() const { return u8((out_b & ddr_b) | (in_b & ~ddr_b)); }
    u8 driven_b() const { return out_b & ddr_b; }
};

struct Board {
    std::array<M6530State, 2> chips;
    std::array<LedDigit, LED_DIGITS> digits;
};

Board board;

constexpr char KEY_CHARACTERS[] = "0123456789ABCDEFad+gp";

// ---- The second chip's ports.

/// Lines 1-4 of port B choose a keypad row, or a digit from select 4 on.
u8 select_of(const M6530State& chip) { return (chip.driven_b() >> 1) & 0x0F; }

void scan_keypad(M6530State& chip) {
    const u8 select = select_of(chip);
    if (select > 2) {
        chip.in_a = 0xFF;
        if (select > 3) logerror("read DRA(%d) $ff\n", select);
        return;
    }
    chip.in_a = u8(readinputport(select));
    std::array<char, 7> shown;
    for (int b = 6; b >= 0; --b) {
        const int key = select * 7 + 6 - b;
        shown[6 - b] = bit(chip.in_a, b) ? '.' : KEY_CHARACTERS[key];
    }
    logerror("read keybd(%d): %c%c%c%c%c%c%c\n", select, shown[0], shown[1], shown[2], shown[3], shown[4], shown[5],
             shown[6]);
}

void write_display(const M6530State& chip, u8 data) {
    const u8 select = chip.driven_b() >> 1;
    if (select < 4 || select > 9 || !bit(data, 7)) return;
    std::array<char, 7> shown;
    for (int s = 0; s < 7; ++s) shown[s] = bit(data, s) ? char('a' + s) : '.';
    logerror("write 7seg(%d): %c%c%c%c%c%c%c\n", select - 3, shown[0], shown[1], shown[2], shown[3], shown[4], shown[5],
             shown[6]);
    board.digits[select - 4] = {.segments = u8(data & 0x7F), .brightness = LED_FULL_BRIGHTNESS};
}

void write_cassette(const M6530State& chip) {
    if ((chip.driven_b() & 0x3F) != 0x27) return;
    logerror("write cassette port: %d\n", bit(chip.driven_b(), 7));
    DAC_signed_data_w(0, bit(chip.driven_b(), 7) ? 0xFF : 0x00);
}

// ---- Timer.

void m6530_timer_callback(int which) {
    M6530State& chip = board.chips[which];
    logerror("m6530(%d) timer expired\n", which);
    chip.status |= TIMER_EXPIRED;
    if (chip.interrupt_enable) cpu_set_irq_line(0, 0, HOLD_LINE);
}

void m6530_timer_adjust(int which, u8 count) {
    M6530State& chip = board.chips[which];
    chip.period = 65536 / ((count + 1) * chip.rate);
    timer_adjust(chip.timer, TIME_NOW, which, chip.period);
}

/// The timer runs free: once an expiry has come, the count is already in the next period, though the scheduler may
/// run that expiry only after the instruction that reads it.
double time_left(const M6530State& chip) {
    const double left = timer_timeleft(chip.timer);
    return left < 0 ? left + chip.period : left;
}

const char* irq_suffix(Offset offset) { return offset & IRQ_VARIANT ? " (IRQ)" : ""; }

// ---- Registers.

u8 m6530_r(int which, Offset offset) {
    M6530State& chip = board.chips[which];
    offset &= 0x3F;
    if (offset >= 0x10) return 0xFF;
    u8 data = 0;
    switch (Register(offset & 7)) {
    case DRA:
        if (which == RRIOT_002) scan_keypad(chip);
        data = chip.port_a();
        logerror("m6530(%d) DRA   read : $%02x\n", which, data);
        break;
    case DDRA:
        data = chip.ddr_a;
        logerror("m6530(%d) DDRA  read : $%02x\n", which, data);
        break;
    case DRB:
        data = chip.port_b();
        logerror("m6530(%d) DRB   read : $%02x\n", which, data);
        break;
    case DDRB:
        data = chip.ddr_b;
        logerror("m6530(%d) DDRB  read : $%02x\n", which, data);
        break;
    case TIMER_1:
    case TIMER_8:
    case TIMER_64:
        data = u8(whole_cycles(time_left(chip), 256 * chip.rate));
        chip.interrupt_enable = offset & IRQ_VARIANT;
        logerror("m6530(%d) TIMR  read : $%02x%s\n", which, data, irq_suffix(offset));
        break;
    case TIMER_1024_OR_STATUS:
        data = chip.status;
        chip.status &= ~TIMER_EXPIRED;
        chip.interrupt_enable = offset & IRQ_VARIANT;
        logerror("m6530(%d) STAT  read : $%02x%s\n", which, data, irq_suffix(offset));
        break;
    }
    return data;
}

void m6530_w(int which, Offset offset, u8 data) {
    M6530State& chip = board.chips[which];
    offset &= 0x3F;
    if (offset >= 0x10) return;
    switch (const Register reg = Register(offset & 7)) {
    case DRA:
        logerror("m6530(%d) DRA  write: $%02x\n", which, data);
        chip.out_a = data;
        if (which == RRIOT_002) write_display(chip, data);
        break;
    case DDRA:
        logerror("m6530(%d) DDRA  write: $%02x\n", which, data);
        chip.ddr_a = data;
        break;
    case DRB:
        logerror("m6530(%d) DRB   write: $%02x\n", which, data);
        chip.out_b = data;
        if (which == RRIOT_002) write_cassette(chip);
        break;
    case DDRB:
        logerror("m6530(%d) DDRB  write: $%02x\n", which, data);
        chip.ddr_b = data;
        break;
    default: {
        static constexpr const char* NAMES[] = {"TMR1 ", "TMR8 ", "TMR64", "TMR1K"};
        const int prescale = reg - TIMER_1;
        logerror("m6530(%d) %s write: $%02x%s\n", which, NAMES[prescale], data, irq_suffix(offset));
        chip.rate = TIMER_RATES[prescale];
        chip.status &= ~TIMER_EXPIRED;
        chip.interrupt_enable = offset & IRQ_VARIANT;
        m6530_timer_adjust(which, data);
    }
    }
}

template <int which> u8 m6530_r(Offset offset) { return m6530_r(which, offset); }
template <int which> void m6530_w(Offset offset, u8 data) { m6530_w(which, offset, data); }

constexpr ReadRange8 reads[] = {
    {0x0000, 0x03FF, HANDLER_RAM}, {0x1700, 0x173F, m6530_r<RRIOT_003>}, {0x1740, 0x177F, m6530_r<RRIOT_002>},
    {0x1780, 0x17FF, HANDLER_RAM}, {0x1800, 0x1FFF, HANDLER_ROM},
};

constexpr WriteRange8 writes[] = {
    {0x0000, 0x03FF, HANDLER_RAM}, {0x1700, 0x173F, m6530_w<RRIOT_003>}, {0x1740, 0x177F, m6530_w<RRIOT_002>},
    {0x1780, 0x17FF, HANDLER_RAM}, {0x1800, 0x1FFF, HANDLER_ROM},
};

/// The monitor sends NMI and IRQ through these RAM vectors; unset, they lead to the start of its second ROM.
void patch_vector(std::span<u8> memory, Offset at) {
    if (memory[at] == 0 && memory[at + 1] == 0) memory[at + 1] = 0x1C;
}

constexpr KeyLegend LEGENDS[PANEL_KEYS] = {
    {"0"}, {"1"}, {"2"}, {"3"}, {"4"},  {"5"},  {"6"}, {"7"},  {"8"},  {"9"},  {"A"},  {"B"},
    {"C"}, {"D"}, {"E"}, {"F"}, {"AD"}, {"DA"}, {"+"}, {"GO"}, {"PC"}, {"ST"}, {"RS"}, {.is_switch = true},
};

} // namespace

constinit const ReadMap kim1_reads = reads;
constinit const WriteMap kim1_writes = writes;

void init_kim1() {
    build_led_glyphs();
    build_key_glyphs(LEGENDS, {});
}

void machine_init_kim1() {
    const std::span<u8> memory = memory_region(REGION_CPU1);
    if (memory.size() >= 64_KiB) {
        patch_vector(memory, 0x17FA);
        patch_vector(memory, 0x17FE);
    }
    board.chips = {};
    for (int which = 0; which < 2; ++which) {
        board.chips[which].timer = timer_alloc(m6530_timer_callback);
        m6530_timer_adjust(which, 0xFF);
    }
}

void kim1_interrupt() {
    for (LedDigit& digit : board.digits)
        if (digit.brightness) --digit.brightness;
}

void palette_init_kim1(std::span<u16> color_table, std::span<const u8>) { palette_init_led_keypad(color_table); }

void video_update_kim1(Bitmap& bitmap, const Rect& clip) {
    std::array<bool, PANEL_KEYS> held;
    for (int key = 0; key < PANEL_KEYS; ++key) held[key] = !bit(readinputport(key / 7), 6 - key % 7);
    draw_led_keypad(bitmap, clip, board.digits, held, true);
}

bool device_load_kim1_cassette(ImageSlot& image, std::span<const u8> file) {
    ByteReader reader(file);
    if (!reader.match("KIM1")) {
        logerror("kim1_rom_load: magic '%s' not found\n", "KIM1");
        return image_refuse(image, "not a KIM-1 tape: magic 'KIM1' not found");
    }
    u16 address = reader.le16();
    const u16 count = reader.le16();
    const u8 extra = reader.byte();
    if (!reader.ok()) return image_refuse(image, "the tape's header is cut short");
    logerror("kim1_rom_load: $%04X $%04X $%02X\n", address, count, extra);
    // The loader takes the bytes that the header counts and leaves any after them. One that holds fewer is cut short:
    // the board's loader would store what there is and start half a program, so nothing of it is loaded.
    if (reader.remaining() < count) return image_refuse(image, "the tape holds fewer bytes than its header says");
    const std::span<u8> memory = memory_region(REGION_CPU1);
    if (memory.size() < 64_KiB) return image_refuse(image, "no memory to load into");
    for (const u8 value : reader.bytes(count)) memory[address++] = value;
    return true;
}

} // namespace kim1
