// The APEXC. Its memory is a drum with tracks of 32 words, so most of its time is spent waiting for a word to come
// round. Every instruction names an operand, X, and the next instruction, Y.
#include "cpu/apexc/apexc.h"

#include "base/text.h"

#include <algorithm>

int apexc_ICount = 0;

namespace {

// The parts of an address. Those in the upper half lead to the group of tracks that the working store selects.
constexpr u32 WORD = 0x01F, TRACK = 0x3E0, UPPER_HALF = 0x200;
constexpr int WORDS_PER_TRACK = 32, HEAD_CHANGE_TIME = 6;
constexpr Offset TAPE_PORT = 0;

// clang-format off
enum Function {
    STOP, TAPE_INPUT, TAPE_OUTPUT, BRANCH_IF_NEGATIVE, ROTATE, SHIFT, NO_OPERATION, MULTIPLY,
    LOAD, LOAD_NEGATED, ADD, SUBTRACT, LOAD_R, STORE_R, STORE_A, SELECT_STORE,
};
// clang-format on

struct ApexcContext {
    u32 a = 0, r = 0;
    u32 cr = 0;           ///< the instruction to run next
    u32 ml = 0;           ///< the address last set
    u32 ws = 1;           ///< the working store
    u32 current_word = 0; ///< which is under the heads, in its low five bits
    bool running = true;
};

constinit ApexcContext cpu;

// The drum

void pass(int word_times) {
    apexc_ICount -= word_times;
    cpu.current_word += word_times;
}

u32 effective(u32 address) { return address & UPPER_HALF ? cpu.ws << 9 | (address & ~UPPER_HALF) : address; }

/// Lets the drum turn until the word has passed the heads, and returns its place on the bus.
Offset wait_for(u32 address) {
    apexc_ICount -= static_cast<int>((address - cpu.current_word) & WORD) + 1;
    cpu.current_word = address + 1;
    return 4 * effective(address);
}

u32 read(u32 address) { return Bus32be::read<u32>(wait_for(address)); }

/// A count below 32 spares that many high bits; one above spares as many low bits as it exceeds 32 by.
void write(u32 value, int count) {
    const Offset place = wait_for(cpu.ml);
    if (count % 32 == 0) [[likely]]
        return Bus32be::write<u32>(place, value);
    const u32 mask = count < 32 ? ~u32{0} >> count : ~u32{0} << (count - 32);
    Bus32be::write<u32>(place, (Bus32be::read<u32>(place) & ~mask) | (value & mask));
}

/// The heads change while the function finishes.
void set_location(u32 address, int busy_time = 0) {
    if ((address ^ cpu.ml) & TRACK) busy_time = std::max(busy_time, HEAD_CHANGE_TIME);
    if (busy_time) pass(busy_time);
    cpu.ml = address;
}

// Functions

/// The rest of the slice passes while the machine stands still.
void end_slice_if_stopped() {
    if (!cpu.running) apexc_ICount = std::min(apexc_ICount, 0);
}

u64 double_word() { return u64{cpu.a} << 32 | cpu.r; }

void set_double_word(u64 value) {
    cpu.a = static_cast<u32>(value >> 32);
    cpu.r = static_cast<u32>(value);
}

void shift_right(int places) { set_double_word(static_cast<s64>(double_word()) >> places); }

/// Booth's method. Each step takes whichever word of the track is passing, so a program fills the track with the
/// multiplicand.
void multiply(u32 track, int count) {
    cpu.a = 0;
    for (bool previous = false;; ++count) {
        const bool present = bit(cpu.r, 0);
        const u32 passing = track | (cpu.current_word & WORD);
        if (present == previous)
            pass(1);
        else
            cpu.a += present ? -read(passing) : read(passing);
        if (count >= 32) return;
        previous = present;
        shift_right(1);
    }
}

// The fields of the instruction in CR
u32 field_x() { return bits(cpu.cr, 22, 10); }
u32 field_y() { return bits(cpu.cr, 12, 10); }
int field_count() { return static_cast<int>(bits(cpu.cr, 1, 6)); }

void go_on_at(u32 address, int busy_time = 0) {
    set_location(address, busy_time);
    cpu.cr = cpu_fetch_op32(wait_for(address));
}

/// Works on the word at X, or as a vector instruction on every word of its track.
void with_operand(int busy_time, auto operation) {
    const u32 order = cpu.cr, x = bits(order, 22, 10);
    set_location(x);
    operation();
    if (bit(order, 0)) [[unlikely]] {
        for (int word = 1; word < WORDS_PER_TRACK; ++word) {
            cpu.ml = (x & TRACK) | ((x + word) & WORD);
            operation();
        }
    }
    go_on_at(bits(order, 12, 10), busy_time);
}

void store_r() {
    write(cpu.r, field_count());
    cpu.r = static_cast<s32>(cpu.r) >> 31;
}

/// Returns the least time that must pass before the next instruction is sought.
[[gnu::noinline]] int without_operand(Function function) {
    const int count = field_count(), places = (64 - count) & 63, shift_time = count >= 32 ? 1 : 2;
    switch (function) {
    case STOP: cpu.running = false; return 0;
    case TAPE_INPUT: cpu.r |= Bus32be::read_port<u32>(TAPE_PORT) << 27; return WORDS_PER_TRACK;
    case TAPE_OUTPUT: Bus32be::write_port<u32>(TAPE_PORT, cpu.r >> 27); return WORDS_PER_TRACK;
    case ROTATE: set_double_word(std::rotr(double_word(), places)); return shift_time;
    case SHIFT: shift_right(places); return shift_time;
    case MULTIPLY: multiply(field_x() & TRACK, count); return 0;
    case SELECT_STORE:
        cpu.ws = bits(field_x(), 5, 4);
        pass(WORDS_PER_TRACK);
        return 0;
    default: return 0;
    }
}

void run_instruction() {
    switch (const auto function = static_cast<Function>(bits(cpu.cr, 8, 4))) {
    case BRANCH_IF_NEGATIVE: return go_on_at(bit(cpu.a, 31) ? field_x() : field_y());
    case LOAD: return with_operand(0, [] { cpu.a = read(cpu.ml); });
    case LOAD_NEGATED: return with_operand(0, [] { cpu.a = -read(cpu.ml); });
    case ADD: return with_operand(0, [] { cpu.a += read(cpu.ml); });
    case SUBTRACT: return with_operand(0, [] { cpu.a -= read(cpu.ml); });
    case LOAD_R: return with_operand(0, [] { cpu.r = read(cpu.ml); });
    case STORE_R: return with_operand(1, [] { store_r(); });
    case STORE_A: return with_operand(1, [] { write(cpu.a, field_count()); });
    default: go_on_at(field_y(), without_operand(function)); end_slice_if_stopped();
    }
}

// The entry in the table of processors

[[gnu::flatten]] int apexc_execute(int cycles) {
    apexc_ICount = cycles;
    if (cpu.running) {
        do run_instruction();
        while (apexc_ICount > 0);
    }
    apexc_ICount = std::min(apexc_ICount, 0);
    return cycles - apexc_ICount;
}

u32 apexc_get_reg(int code) {
    switch (code) {
    case APEXC_CR: return cpu.cr;
    case APEXC_A: return cpu.a;
    case APEXC_R: return cpu.r;
    case APEXC_ML: return cpu.ml;
    case APEXC_WS: return cpu.ws;
    case APEXC_STATE: return cpu.running;
    case REG_PC:
    case APEXC_ML_FULL: return effective(cpu.ml);
    default: return 0;
    }
}

void apexc_set_reg(int code, u32 value) {
    switch (code) {
    case APEXC_CR: cpu.cr = value; break;
    case APEXC_A: cpu.a = value; break;
    case APEXC_R: cpu.r = value; break;
    case APEXC_ML: cpu.ml = value & (TRACK | WORD); break;
    case APEXC_WS: cpu.ws = value & 15; break;
    case APEXC_STATE:
        cpu.running = value;
        end_slice_if_stopped();
        break;
    case REG_PC:
        cpu.ml = bits(value, 0, 9);
        if (const u32 store = bits(value, 9, 4)) {
            cpu.ml |= UPPER_HALF;
            cpu.ws = store;
        }
        break;
    }
}

int apexc_dasm(std::string& text, Offset pc) {
    text = strprintf("$%08X", cpu_fetch_op(pc));
    return 1;
}

constexpr RegisterText register_texts[] = {
    {APEXC_CR, "CR:%08X"}, {APEXC_A, "A :%08X"},  {APEXC_R, "R :%08X"},
    {APEXC_ML, "ML:%03X"}, {APEXC_WS, "WS:%01X"}, {APEXC_STATE, "CPU state:%01X"},
};

constexpr u8 register_layout[] = {APEXC_CR, LAYOUT_NEW_LINE, APEXC_A,         APEXC_R,    LAYOUT_NEW_LINE,
                                  APEXC_ML, APEXC_WS,        LAYOUT_NEW_LINE, APEXC_STATE};

constexpr u8 window_layout[] = {48, 0, 32, 13, 0, 0, 47, 13, 0, 14, 47, 8, 48, 14, 32, 8, 0, 23, 80, 1};

} // namespace

constinit const CpuCoreInterface apexc_interface = {
    .type = CPU_APEXC,
    .name = "APEXC",
    .family = "APEC",
    .source_file = "dorv/cpu/apexc/apexc",
    .context = CpuContext(&cpu),
    .icount = &apexc_ICount,
    .init = [] { cpu = {}; },
    // An empty CR is a stop that leads to word 0.
    .reset = [](RecordRef) { cpu = {.a = cpu.a, .r = cpu.r, .ml = cpu.ml}; },
    .execute = apexc_execute,
    .get_reg = apexc_get_reg,
    .set_reg = apexc_set_reg,
    .set_irq_line = [](int, bool) {},
    .irq_line_count = 0,
    .bus = cpu_bus<Bus32be>(18),
    .registers = register_texts,
    .flags_text = []() -> std::string { return cpu.running ? "R" : "S"; },
    .reg_layout = register_layout,
    .win_layout = window_layout,
    .dasm = apexc_dasm,
};
