// The DAI's machine: 48 KiB of RAM, a fixed ROM and four ROM pages, the discrete-devices port with the page, the tape
// and the volumes, and a TMS5501 that scans the keyboard, counts time and hands the 8080 its interrupts.
#include "base/log.h"
#include "chips/io/pit8253.h"
#include "chips/io/ppi8255.h"
#include "chips/io/tms5501.h"
#include "core/cpu.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/random.h"
#include "core/regions.h"
#include "core/timer.h"
#include "cpu/i8085/i8085.h"
#include "input/ports.h"
#include "media/cassette.h"
#include "media/ram.h"
#include "systems/dai/dai.h"

namespace dai {
namespace {

constexpr std::size_t PAGES_AT = 0x10000, PAGE_SIZE = 4_KiB;
constexpr int RAM_BANK = 1, PAGE_BANK = 2;
constexpr int KEY_ROWS = 8, SIGNALS_PORT = 8;
constexpr u8 VBLANK = 0x04, ALWAYS_SET = 0x08, RANDOM_BIT = 0x40, TAPE_BIT = 0x80;
constexpr u8 TAPE_STOPPED = 0x10, TAPE_LOW = 0x01;
/// The deck reports levels from -32768 to 32767; above this one the tape bit reads 1.
constexpr double TAPE_THRESHOLD = 255.0 / 32768;

/// Kept across resets.
struct State {
    u8 row_select = 0;
};

State state;

void show_page(int page) {
    cpu_setbank(PAGE_BANK, memory_region(REGION_CPU1), PAGES_AT + std::size_t(page) * PAGE_SIZE);
}

/// The vertical blank reaches the TMS5501's input 7 whenever the program moves on to another range of memory.
std::optional<Offset> dai_opbase(Offset address) {
    tms5501_set_pio_bit_7(0, readinputport(SIGNALS_PORT) & VBLANK);
    return address;
}

void dai_keyboard_w(u8 data) { state.row_select = data; }

u8 dai_keyboard_r() {
    u8 keys = 0;
    for (int row = 0; row < KEY_ROWS; ++row)
        if (state.row_select >> row & 1) keys |= u8(readinputport(row));
    return keys;
}

/// A request stays on the line until the processor takes it. The chip reports "none pending" at its next check,
/// which can come before the processor has seen the line, so that report does not withdraw it: a vertical blank
/// raised while the program runs would otherwise be lost about every other time.
void dai_interrupt(int level, u8 vector) {
    if (level) cpu_set_irq_line_and_vector(0, I8085_INTR_LINE, HOLD_LINE, vector);
}

} // namespace

void dai_power_on() { state = {}; }

u8 amd9511_r(Offset) { return 0xFF; }
void amd9511_w(Offset, u8) {}

/// Bit 7 is the tape's level, which the deck reports.
u8 dai_io_discrete_devices_r(Offset offset) {
    if (offset & 0x0F) {
        logerror("Discrete devices read unemulated port: %04x %02x\n", offset, 0xFF);
        return 0xFF;
    }
    u8 data = u8(readinputport(SIGNALS_PORT)) | ALWAYS_SET;
    if (kalp_rand() & 1) data |= RANDOM_BIT;
    if (cassette_input(cassette_slot()) > TAPE_THRESHOLD) data |= TAPE_BIT;
    return data;
}

void dai_io_discrete_devices_w(Offset offset, u8 data) {
    switch (offset & 0x0F) {
    case 4:
        dai_set_volumes(0, data);
        logerror("Osc. 0 volume: %02x\n", data & 0x0F);
        logerror("Osc. 1 volume: %02x\n", data >> 4);
        break;
    case 5:
        dai_set_volumes(1, data);
        logerror("Osc. 2 volume: %02x\n", data & 0x0F);
        logerror("Osc. noise generator volume: %02x\n", data >> 4);
        break;
    case 6:
        cassette_change_state(cassette_slot(), data & TAPE_STOPPED ? CASSETTE_STOPPED : CASSETTE_PLAY,
                              CASSETTE_MODE_MASK);
        cassette_output(cassette_slot(), data & TAPE_LOW ? -1.0 : 1.0);
        show_page(data >> 6);
        break;
    default: logerror("Writing to discrete port: %04x, %02x\n", offset, data); break;
    }
}

void machine_init_dai() {
    memory_set_opbase_handler(0, dai_opbase);
    cpu_setbank(RAM_BANK, dorv_ram);
    show_page(0);
    memory_set_bankhandler_w(PAGE_BANK, 0, HANDLER_ROM);
    tms5501_init(0, {.input = dai_keyboard_r, .output = dai_keyboard_w, .interrupt = dai_interrupt, .clock = CLOCK});
    ppi8255_init(Ppi8255Interface{});
    Pit8253Config counters{};
    for (Pit8253Counter& counter : counters) counter.clockin = CLOCK;
    counters[0].frequency_callback = [](double) { dai_sh_change_clock(0); };
    counters[1].frequency_callback = [](double) { dai_sh_change_clock(1); };
    counters[2].frequency_callback = [](double) { dai_sh_change_clock(2); };
    pit8253_config(0, counters);
    dai_sound_reset();
    timer_set(TIME_NOW, 0, [](int) { cpunum_set_reg(0, REG_PC, 0xC000); });
}

} // namespace dai
