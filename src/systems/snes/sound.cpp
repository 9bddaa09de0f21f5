// The sound processor's map, timers and DSP registers, and the stand-in that answers the main processor.
#include "systems/snes/sound.h"

#include "base/log.h"
#include "base/spans.h"
#include "core/cpu.h"
#include "core/machine.h"
#include "core/memory.h"
#include "core/random.h"
#include "core/regions.h"
#include "core/timer.h"
#include "cpu/g65816/g65816.h"
#include "sound/streams.h"
#include "systems/snes/registers.h"

#include <utility>

namespace snes {
namespace {

// Holds two halves that share no state. In the first, the sound processor runs its own program:
// spc_io_r() and spc_io_w() serve its registers, which drive three timers, the bank that shows the
// boot program and a DSP that only stores what it is given. In the second, fakespc_port_r() and
// fakespc_port_w() answer the main processor from a fixed cycle of replies. snes_sh_start() must
// run before the first half is used, since it finds the RAM, and start_fake_apu() resets the
// second.
constexpr int TOP_OF_MEMORY = 2; ///< a bank
constexpr int PORT_COUNT = 4, TIMER_COUNT = 3;
constexpr double timer_periods[TIMER_COUNT] = {time_in_usec(125), time_in_usec(125), time_in_usec(15.6)};

enum SpcRegister : Offset {
    FIRST_REGISTER = 0xF0,
    CONTROL = 0xF1,
    DSP_ADDRESS = 0xF2,
    DSP_DATA = 0xF3,
    PORTS = 0xF4,
    TIMER_TARGETS = 0xFA,
    TIMER_COUNTERS = 0xFD,
};

// `count` is the hidden count towards the target. The counter that programs read lies in the RAM,
// at TIMER_COUNTERS.
struct SpcTimer {
    Timer ticker;
    bool enabled = false;
    u16 count = 0;
};

struct SnesDsp {
    std::array<u8, 0x80> registers{}; ///< a row of sixteen for each voice, whose last columns are shared by all
    u8 keyed_voices = 0;
};

// The ports are kept in two sets because one address serves both directions: the sound processor
// reads `port_in` and writes `port_out`.
struct SoundUnit {
    std::span<u8> ram;
    std::array<u8, BOOT_PROGRAM_SIZE> boot_program{};
    std::array<u8, PORT_COUNT> port_in{}, port_out{};
    std::array<SpcTimer, TIMER_COUNT> timers;
    SnesDsp dsp;
} spc;

// ---- The DSP.

bool is_dsp_register(u8 number) {
    constexpr u8 LAST_OF_VOICE = 0x09, ENDX = 0x7C, UNUSED = 0x1D;
    const u8 column = number & 0x0F;
    const bool is_shared = (column == 0x0C || column == 0x0D) && number != ENDX && number != UNUSED;
    // The number comes from a byte of RAM and can be as high as 0xFF, so the size check also keeps
    // snes_dsp_io_w() inside the array.
    return number < spc.dsp.registers.size() && (column <= LAST_OF_VOICE || is_shared);
}

void snes_dsp_io_w(u8 number, u8 data) {
    constexpr u8 PITCHH = 0x03, KON = 0x4C, KOF = 0x5C, EDL = 0x7D;
    if (!is_dsp_register(number)) return logerror("DSP: write to unknown offset %X. Data = %X\n", number, data);
    if (number == KON || number == KOF) set_bits(spc.dsp.keyed_voices, data, number == KON);
    // The high byte of a pitch keeps six bits in every voice's row: 0xFF written to 0x23 is stored
    // as 0x3F.
    spc.dsp.registers[number] = data & ((number & 0x0F) == PITCHH ? 0x3F : number == EDL ? 0x0F : 0xFF);
}

void snes_sh_update(int, StreamOutputs outputs) {
    for (const std::span<s16> samples : outputs) std::ranges::fill(samples, s16{0});
}

// ---- The sound processor's own registers.

void spc_timer_tick(int number) {
    // With a target of 80, timer 0 gets here every 125 microseconds and moves its counter on every
    // 10 milliseconds.
    if (++spc.timers[number].count < spc.ram[TIMER_TARGETS + number]) return;
    spc.timers[number].count = 0;
    u8& counter = spc.ram[TIMER_COUNTERS + number];
    // Four bits only: a program that lets 16 steps pass between reads sees the same value as for
    // none.
    counter = (counter + 1) & 0x0F;
}

void enable_timer(int number, bool enable) {
    SpcTimer& timer = spc.timers[number];
    // A write to CONTROL passes through here for all three timers, so one whose bit stays the same
    // must keep its count and phase.
    if (std::exchange(timer.enabled, enable) == enable) return;
    if (enable) {
        timer.count = spc.ram[TIMER_COUNTERS + number] = 0;
        timer_adjust(timer.ticker, timer_periods[number], number, timer_periods[number]);
    } else {
        timer_enable(timer.ticker, false);
    }
}

/// Writes always reach the RAM beneath it.
void show_boot_program(bool show) {
    // Both choices are 64 bytes long, as the bank needs: the slice runs from 0xFFC0 to the end of
    // the RAM.
    cpu_setbank(TOP_OF_MEMORY, show ? spc.boot_program : slice(spc.ram, BOOT_PROGRAM));
}

// For example, 0x31 starts timer 0, stops the other two, clears both pairs of ports and shows the
// RAM at the top.
void write_control(u8 data) {
    for (int number = 0; number < TIMER_COUNT; ++number) enable_timer(number, bit(data, number));
    for (int port = 0; port < PORT_COUNT; ++port)
        if (bit(data, 4 + port / 2)) spc.port_in[port] = spc.port_out[port] = 0;
    show_boot_program(bit(data, 7));
}

bool is_port(Offset address) { return is_between(address, PORTS, PORTS + PORT_COUNT - 1); }

u8 spc_io_r(Offset offset) {
    const Offset address = FIRST_REGISTER + offset;
    // Reading a counter also sets it to zero, so a program gets the steps since its last read.
    if (address >= TIMER_COUNTERS) return std::exchange(spc.ram[address], 0) & 0x0F;
    if (is_port(address)) return spc.port_in[address - PORTS];
    return address == DSP_ADDRESS ? spc.ram[address] : OPEN_BUS;
}

void spc_io_w(Offset offset, u8 data) {
    const Offset address = FIRST_REGISTER + offset;
    if (address >= TIMER_COUNTERS) return;
    if (address == CONTROL) write_control(data);
    if (address == DSP_DATA) snes_dsp_io_w(spc.ram[DSP_ADDRESS], data);
    if (is_port(address)) spc.port_out[address - PORTS] = data;
    // The RAM is where the other code finds these bytes: spc_timer_tick() reads its targets there,
    // and a write to DSP_DATA takes its register number from DSP_ADDRESS.
    spc.ram[address] = data;
}

// clang-format off
constexpr ReadRange8 read_map[] = {
    {0x0000, 0x00EF, HANDLER_RAM},
    {0x00F0, 0x00FF, spc_io_r},
    {0x0100, 0xFFBF, HANDLER_RAM},
    {0xFFC0, 0xFFFF, bank_handler(TOP_OF_MEMORY)},
};

constexpr WriteRange8 write_map[] = {
    {0x0000, 0x00EF, HANDLER_RAM},
    {0x00F0, 0x00FF, spc_io_w},
    {0x0100, 0xFFFF, HANDLER_RAM},
};
// clang-format on

// ---- The stand-in.

constexpr u8 READY_LOW = 0xAA, READY_HIGH = 0xBB; ///< how the boot program greets

enum class Answer { ECHO, A_LOW, A_HIGH, X_LOW, X_HIGH, Y_LOW, Y_HIGH, GREETING_LOW, GREETING_HIGH, RANDOM };
using enum Answer;

constexpr Answer first_pair_answers[] = {ECHO,   A_LOW,        A_HIGH,        X_LOW,  X_HIGH, Y_LOW,
                                         Y_HIGH, GREETING_LOW, GREETING_HIGH, RANDOM, RANDOM};
constexpr Answer second_pair_answers[] = {ECHO, A_LOW, A_HIGH, X_LOW, X_HIGH, X_LOW, X_HIGH, RANDOM, RANDOM};
constexpr std::span<const Answer> answers_of_pair[] = {first_pair_answers, second_pair_answers};

struct FakeApu {
    std::array<u8, PORT_COUNT> ports = {READY_LOW, READY_HIGH, 0, 0};
    // Both ports of a pair move the same position on. The first pair has 11 answers, an odd
    // number, so reading ports 0 and 1 in turn gives ECHO and A_LOW at first, but A_LOW and A_HIGH
    // on the seventh round.
    std::array<u8, PORT_COUNT / 2> next_answer{}; ///< for each pair of ports
} fake_apu;

} // namespace

constinit const ReadMap spc_readmem = read_map;
constinit const WriteMap spc_writemem = write_map;

bool snes_sh_start(const SoundSlot&) {
    spc = {.ram = memory_region(REGION_CPU2)};
    // Copied before the program runs, since its writes to these addresses change the RAM and would
    // spoil the only other copy.
    copy_bytes(spc.boot_program, slice(spc.ram, BOOT_PROGRAM));
    show_boot_program(true);
    if (Machine->sample_rate == 0) return true;

    stream_init_multi({{"SNES", mixer_level(50, MIXER_PAN_LEFT)}, {"SNES", mixer_level(50, MIXER_PAN_RIGHT)}},
                      Machine->sample_rate, 0, snes_sh_update);
    for (SpcTimer& timer : spc.timers) timer.ticker = timer_alloc(spc_timer_tick, TimerLife::run);
    return true;
}

void start_fake_apu() { fake_apu = {}; }

// `port` must be 0 to 3. Each read has a side effect, as it uses up an answer; a loop that waits
// for one of them on a single port meets it within a full cycle.
u8 fakespc_port_r(int port) {
    const std::span<const Answer> answers = answers_of_pair[port / 2];
    u8& next = fake_apu.next_answer[port / 2];
    switch (answers[std::exchange(next, (next + 1) % answers.size())]) {
    case ECHO: return fake_apu.ports[port];
    // The registers are those of the processor that is running, so this must be called during the
    // main processor's own read.
    case A_LOW: return low_byte(activecpu_get_reg(G65816_A));
    case A_HIGH: return high_byte(activecpu_get_reg(G65816_A));
    case X_LOW: return low_byte(activecpu_get_reg(G65816_X));
    case X_HIGH: return high_byte(activecpu_get_reg(G65816_X));
    case Y_LOW: return low_byte(activecpu_get_reg(G65816_Y));
    case Y_HIGH: return high_byte(activecpu_get_reg(G65816_Y));
    case GREETING_LOW: return READY_LOW;
    case GREETING_HIGH: return READY_HIGH;
    default: return low_byte(kalp_rand());
    }
}

void fakespc_port_w(int port, u8 data) {
    if (port == 0) {
        // The echoes of ports 2 and 3 change with each write to port 0, going from 255 round to 0.
        ++fake_apu.ports[2];
        ++fake_apu.ports[3];
    }
    fake_apu.ports[port] = data;
}

} // namespace snes
