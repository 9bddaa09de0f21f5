// The PDP-1's control unit: its memory cycles, the instructions that run in them, sequence breaks and read-in mode.
#include "cpu/pdp1/context.h"

#include <utility>

namespace pdp1 {
namespace {

constexpr int MEMORY_CYCLE = 5;

void store(u32 word) {
    cpu.mb = word;
    Bus32be::write<u32>(4 * cpu.ma, word);
}

u32 in_field_of(u32 origin, u32 address) { return (origin & cpu.field_mask) | (address & WITHIN_FIELD); }
u32 address_in_mb(u32 origin) { return cpu.ext_address ? cpu.mb & cpu.address_mask() : in_field_of(origin, cpu.mb); }
u32 return_word() { return cpu.ov << 17 | cpu.exd << 16 | cpu.pc; }

void stop() {
    cpu.run = false;
    cpu.attention = true;
}

// Instructions

/// 1 to 6 name one flag or switch, 7 all of them.
u32 selected_by(int number) { return number == 7 ? ALL_SIX : numbered_bit(number) & ALL_SIX; }
bool are_clear(u32 six, int number) { return number != 0 && !(six & selected_by(number)); }

void skip_group() {
    const u32 word = cpu.mb;
    const bool holds = (word & 0100 && cpu.ac == 0) || (word & 0200 && !is_negative(cpu.ac)) ||
                       (word & 0400 && is_negative(cpu.ac)) || (word & 01000 && !cpu.ov) ||
                       (word & 02000 && !is_negative(cpu.io)) || are_clear(cpu.flags, word & 7) ||
                       are_clear(cpu.ss, bits(word, 3, 3));
    if (holds != static_cast<bool>(word & INDIRECT)) skip();
    if (word & 01000) cpu.ov = false;
}

void operate_group() {
    const u32 word = cpu.mb;
    if (word & 0200) cpu.ac = 0;
    if (word & 04000) cpu.io = 0;
    if (word & 02000) cpu.ac |= cpu.tw;
    if (word & 0100) cpu.ac |= return_word();
    set_bits(cpu.flags, selected_by(word & 7), word & 010);
    if (word & 01000) cpu.ac = complement(cpu.ac);
    if (word & 0400) stop();
}

/// False if the code is not one of the sequence break system's.
bool control_breaks(int device) {
    enum { DISABLE_CHANNEL = 050, ENABLE_CHANNEL, REQUEST_BREAK, DISABLE_ALL, LEAVE_MODE, ENTER_MODE, CLEAR_SYSTEM };
    if (device < (cpu.options.sixteen_channel_sbs ? DISABLE_CHANNEL : LEAVE_MODE) || device > CLEAR_SYSTEM)
        return false;

    const u16 channel = 1 << bits(cpu.mb, 6, 4);
    switch (device) {
    case DISABLE_CHANNEL: cpu.enabled &= ~channel; break;
    case ENABLE_CHANNEL: cpu.enabled |= channel; break;
    case REQUEST_BREAK: cpu.requested |= channel; break;
    case DISABLE_ALL: cpu.enabled = 0; break;
    case LEAVE_MODE: cpu.sbm = false; break;
    case ENTER_MODE: cpu.sbm = true; break;
    case CLEAR_SYSTEM: cpu.in_progress = 0; break;
    }
    update_breaks();
    return true;
}

void call_device(bool completion) {
    constexpr int MEMORY_EXTENSION = 074;
    const int device = cpu.mb & 077;
    if (control_breaks(device)) return;
    if (device == MEMORY_EXTENSION && cpu.field_mask) {
        cpu.exd = bit(cpu.mb, 11);
    } else if (const Pdp1IotHandler handler = cpu.options.iot[device]) {
        handler(device, completion, cpu.mb, cpu.io, cpu.ac);
        cpu.io &= WORD;
    }
}

/// One that waits is fetched over and over until its device has finished, but calls it only the first time.
[[gnu::noinline]] void in_out_transfer() {
    cpu.attention = true;
    if (!(cpu.mb & INDIRECT)) return call_device(bit(cpu.mb, 11));
    if (cpu.ioc) {
        call_device(!bit(cpu.mb, 11));
        cpu.ioh = !std::exchange(cpu.ios, false);
    }
    cpu.ioc = !cpu.ioh;
    if (cpu.ioh) cpu.pc = stepped(cpu.pc, -1);
}

/// CAL, or with the indirect bit JDA.
void deposit_and_call() {
    cpu.ma = in_field_of(cpu.pc, cpu.mb & INDIRECT ? cpu.mb : 0100);
    store(cpu.ac);
    cpu.ac = return_word();
    cpu.pc = cpu.ma = stepped(cpu.ma, 1);
}

void index_word() {
    const u32 sum = load() + 1;
    cpu.ac = sum >= WORD ? (sum + 1) & WORD : sum;
    store(cpu.ac);
}

void skip_if(bool condition) {
    if (condition) skip();
}

/// Those that have no cycle of their own, once CYC is clear.
void execute_at_once() {
    switch (cpu.ir) {
    case JSP: cpu.ac = return_word(); [[fallthrough]];
    case JMP: cpu.pc = address_in_mb(cpu.ma); break;
    case SKP: skip_group(); break;
    case SFT: shift(); break;
    case LAW: cpu.ac = cpu.mb & INDIRECT ? complement(cpu.mb & WITHIN_FIELD) : cpu.mb & WITHIN_FIELD; break;
    case IOT: in_out_transfer(); break;
    case OPR: operate_group(); break;
    default: stop();
    }
}

// Cycles

// A bit for each operation.
constexpr u32 span_of(Operation first, Operation last) { return low_mask(last + 1) & ~low_mask(first); }
constexpr u32 HAS_OPERAND = span_of(AND, XCT) | span_of(LAC, DZM) | span_of(ADD, DIV);
constexpr u32 HAS_EXECUTE_CYCLE = HAS_OPERAND | 1 << CAL;
constexpr u32 ALLOWS_INDIRECTION = HAS_OPERAND | span_of(JMP, JSP);

/// The cycle that comes next. CYC and DF say the same, but the loop keeps this in a register.
enum class Cycle { FETCH, DEFER, EXECUTE };

Cycle next_cycle() { return !cpu.cyc ? Cycle::FETCH : cpu.defer ? Cycle::DEFER : Cycle::EXECUTE; }

/// Begins the instruction in MB, with CYC clear. One that has an execute cycle next leaves the caller to set CYC.
Cycle decode() {
    cpu.ir = cpu.mb >> 13;
    if (cpu.mb & INDIRECT && bit(ALLOWS_INDIRECTION, cpu.ir)) {
        cpu.cyc = cpu.defer = true;
        return Cycle::DEFER;
    }
    if (bit(HAS_EXECUTE_CYCLE, cpu.ir)) return Cycle::EXECUTE;
    execute_at_once();
    return Cycle::FETCH;
}

/// A break ends with a jump through the return word of its channel, from the first field: JMP I 1, which is 0610001,
/// with the channel in bits 5 to 2. A word with operation 014 there, as in 0310001, is no jump and could never end one.
void notice_break_return() {
    constexpr u32 JUMP_THROUGH_1 = 0610001, CHANNEL_BITS = 074;
    const int channel = (cpu.mb & CHANNEL_BITS) >> 2;
    if ((cpu.mb & ~CHANNEL_BITS) != JUMP_THROUGH_1 || !cpu.sbm || cpu.ma > WITHIN_FIELD) return;
    if (channel != 0 && !cpu.options.sixteen_channel_sbs) return;

    cpu.in_progress &= ~(1 << channel);
    update_breaks();
    cpu.exd = cpu.field_mask != 0;
    cpu.restore_pending = true;
}

Cycle fetch_cycle() {
    cpu.ma = cpu.pc;
    skip();
    cpu.mb = cpu_fetch_op32(4 * cpu.ma) & WORD;
    const Cycle next = decode();
    if (next == Cycle::DEFER && cpu.ir >= JMP) {
        cpu.break_hold = cpu.attention = true;
        notice_break_return();
    }
    return next;
}

[[gnu::noinline]] Cycle defer_cycle() {
    cpu.ma = in_field_of(cpu.pc, cpu.mb);
    load();
    cpu.ext_address = cpu.exd;
    cpu.defer = !cpu.exd && cpu.mb & INDIRECT;
    if (cpu.defer) return Cycle::DEFER;
    if (bit(HAS_EXECUTE_CYCLE, cpu.ir)) return Cycle::EXECUTE;

    cpu.cyc = false;
    execute_at_once();
    cpu.ext_address = false;
    if (std::exchange(cpu.restore_pending, false)) {
        cpu.exd = cpu.field_mask && bit(cpu.mb, 16);
        cpu.ov = bit(cpu.mb, 17);
    }
    return Cycle::FETCH;
}

/// The instruction's own cycle, once MA holds its operand's address and CYC is clear.
Cycle execute() {
    // clang-format off
    switch (cpu.ir & 037) {
    case AND: cpu.ac &= load(); break;
    case IOR: cpu.ac |= load(); break;
    case XOR: cpu.ac ^= load(); break;
    case XCT: {
        load();
        const Cycle next = decode();
        cpu.cyc = next != Cycle::FETCH;
        return next;
    }
    case CAL: deposit_and_call(); break;
    case LAC: cpu.ac = load(); break;
    case LIO: cpu.io = load(); break;
    case DAC: store(cpu.ac); break;
    case DAP: store((load() & ~WITHIN_FIELD) | (cpu.ac & WITHIN_FIELD)); break;
    case DIP: store((cpu.ac & ~WITHIN_FIELD) | (load() & WITHIN_FIELD)); break;
    case DIO: store(cpu.io); break;
    case DZM: store(0); break;
    case ADD: add(); break;
    case SUB: subtract(); break;
    case IDX: index_word(); break;
    case ISP: index_word(); skip_if(!is_negative(cpu.ac)); break;
    case SAD: skip_if(load() != cpu.ac); break;
    case SAS: skip_if(load() == cpu.ac); break;
    case MUL: multiply(); break;
    case DIV: divide(); break;
    case JMP: case JSP: case SKP: case SFT: case LAW: case IOT: case OPR: execute_at_once(); break; // IR from the console
    default: stop();
    }
    // clang-format on
    return Cycle::FETCH;
}

Cycle execute_cycle() {
    cpu.ma = address_in_mb(cpu.pc);
    cpu.ext_address = cpu.cyc = false;
    return execute();
}

/// The execute cycle that follows the fetch at once, which found CYC clear. Only a defer cycle sets ext_address, and
/// the cycle after it clears it again, so here the address is always within the field.
Cycle execute_fetched() {
    cpu.ma = in_field_of(cpu.pc, cpu.mb);
    return execute();
}

/// True if another can follow without a look at the console, the devices and the breaks.
bool end_cycle() {
    pdp1_ICount -= MEMORY_CYCLE;
    return pdp1_ICount > 0 && !cpu.attention;
}

/// Whole instructions, each from its fetch to the next. False once the cycles run out or call for a look outside;
/// true when an instruction stands between its cycles, which `cycle` then names.
bool run_instructions(Cycle& cycle) {
    while (true) {
        cycle = fetch_cycle();
        if (cycle == Cycle::EXECUTE) {
            if (!end_cycle()) {
                cpu.cyc = true;
                return false;
            }
            cycle = execute_fetched();
        }
        if (cycle != Cycle::FETCH) return end_cycle();
        if (!end_cycle()) return false;
    }
}

/// A defer cycle, or the execute cycle of an instruction that stopped before it.
bool run_cycle(Cycle& cycle) {
    cycle = cycle == Cycle::EXECUTE ? execute_cycle() : defer_cycle();
    return end_cycle();
}

[[gnu::noinline, gnu::flatten]] void instruction_cycles() {
    cpu.break_hold = false;
    cpu.attention = cpu.single_step || cpu.single_instruction || cpu.due;
    Cycle cycle = next_cycle();
    bool going_on = true;
    while (going_on) going_on = cycle == Cycle::FETCH ? run_instructions(cycle) : run_cycle(cycle);
    if (cpu.single_instruction && !cpu.cyc) cpu.run = false;
}

/// An instruction that is under way is abandoned, and begun again after the break.
void begin_break() {
    const int channel = std::countr_zero(cpu.due);
    cpu.in_progress |= 1 << channel;
    cpu.requested &= ~(1 << channel);
    update_breaks();

    if (cpu.cyc) cpu.pc = stepped(cpu.pc, -1);
    cpu.ma = 4 * channel;
    store(std::exchange(cpu.ac, return_word()));
    cpu.ov = cpu.exd = cpu.ext_address = cpu.cyc = cpu.defer = false;
}

/// Three of them store AC, the return word and IO in the channel's four words. Its routine starts in the last.
[[gnu::noinline]] void break_cycle() {
    if (cpu.break_cycle == 0) {
        begin_break();
        cpu.break_cycle = 2;
    } else if (cpu.break_cycle == 2) {
        store(cpu.ac);
        cpu.break_cycle = 3;
    } else {
        store(cpu.io);
        cpu.pc = stepped(cpu.ma, 1);
        cpu.break_cycle = 0;
    }
    cpu.ma = stepped(cpu.ma, 1);
    end_cycle();
}

/// A tape holds pairs of a deposit instruction and its word, and ends with a jump. Only the reader takes time.
[[gnu::noinline]] void read_in_step() {
    enum { ASK_FOR_INSTRUCTION, AWAIT_INSTRUCTION, ASK_FOR_DATA, AWAIT_DATA };
    if (cpu.rim_step == ASK_FOR_INSTRUCTION || cpu.rim_step == ASK_FOR_DATA) {
        if (cpu.options.read_word) cpu.options.read_word();
        ++cpu.rim_step;
    } else if (!std::exchange(cpu.ios, false)) {
        pdp1_ICount = 0;
    } else if (cpu.rim_step == AWAIT_DATA) {
        cpu.ma = in_field_of(cpu.pc, cpu.mb);
        store(cpu.io);
        cpu.rim_step = ASK_FOR_INSTRUCTION;
    } else {
        cpu.mb = cpu.io;
        cpu.ir = cpu.io >> 13;
        cpu.rim = cpu.ir == DAC || cpu.ir == DIO;
        cpu.rim_step = cpu.rim ? ASK_FOR_DATA : ASK_FOR_INSTRUCTION;
        if (cpu.ir == JMP) {
            cpu.pc = in_field_of(cpu.ma, cpu.io);
            cpu.run = true;
        }
    }
}

} // namespace

/// A channel whose routine is running shuts out itself and all with higher numbers.
void update_breaks() {
    cpu.attention = true;
    const u32 allowed = low_mask(std::countr_zero(cpu.in_progress));
    cpu.due = cpu.sbm ? ((cpu.lines & cpu.enabled) | cpu.requested) & allowed : 0;
}

int pdp1_execute(int cycles) {
    pdp1_ICount = cycles;
    do {
        if (cpu.ioh && cpu.ios) cpu.ioh = cpu.ios = false;
        if (cpu.rim) {
            read_in_step();
        } else if (!cpu.run) {
            pdp1_ICount = 0;
        } else {
            if (cpu.break_cycle != 0 || (cpu.due && !cpu.break_hold)) [[unlikely]]
                break_cycle();
            else
                instruction_cycles();
            if (cpu.single_step) cpu.run = false;
        }
    } while (pdp1_ICount > 0);
    return cycles - pdp1_ICount;
}

} // namespace pdp1
