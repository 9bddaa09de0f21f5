// The General Instrument CP1600: eight 16-bit registers, word addresses and opcodes of ten bits.
#include "cpu/cp1600/cp1600.h"

#include "base/log.h"
#include "base/text.h"
#include "core/cpu.h"
#include "core/interrupts.h"
#include "cpu/register_helpers.h"

#include <utility>

// Cycles left in the slice. The last instruction runs to its end, so this can finish below zero.
int cp1600_icount = 0;

namespace {

constexpr u8 SIGN = 0x80, ZERO = 0x40, OVERFLOW = 0x20, CARRY = 0x10;
constexpr int SP = 6, PC = 7;
constexpr u16 OPCODE_BITS = 0x3FF;
constexpr int INTERRUPT_CYCLES = 9;
/// For a word that is no instruction, as for a NOP, and for an SDBD before one that has no double-byte form, as for
/// two. Free, they would let memory full of such words hold the processor in one slice for ever.
constexpr int PASSED_OVER_CYCLES = 6;

struct Cp1600Context {
    std::array<u16, 8> regs{};
    u8 status = 0;
    bool int_enable = false;
    bool defer_interrupts = false; ///< the last instruction may not be followed by one
    u8 requests = 0;               ///< a bit for each line
};

constinit Cp1600Context cpu;

void spend(int cycles) { cp1600_icount -= cycles; }
// The hold covers one instruction: `cp1600_execute` clears it before the next, and the requests
// stay latched meanwhile.
void spend_uninterruptible(int cycles) {
    cpu.defer_interrupts = true;
    spend(cycles);
}

// The bus counts bytes, hence the doubling. It is done in int, so word 0xFFFF becomes byte 0x1FFFE
// and does not wrap.
u16 read(u16 address) { return Bus16be::read<u16>(2 * address); }
void write(u16 address, u16 value) { Bus16be::write<u16>(2 * address, value); }
// PC is already past the word while the instruction runs; links, branches and pushed return
// addresses rely on that.
u16 fetch() { return read(cpu.regs[PC]++); }

void log_illegal() { logerror("cp1600 illegal opcode at 0x%04x\n", cpu.regs[PC]); }

// Operations

bool flag(u8 mask) { return cpu.status & mask; }

// Swaps and right shifts pass 7 to take S from the low byte. C and O are left alone.
u16 set_sz(u16 value, int sign_bit = 15) {
    cpu.status = (cpu.status & ~(SIGN | ZERO)) | flag_if(bit(value, sign_bit), SIGN) | flag_if(value == 0, ZERO);
    return value;
}

// O is set when both operands differ in sign from the sum: 0x7FFF + 1 gives 0x8000, with S and O
// set and C clear.
u16 add(u16 left, u16 right, bool carry = false) {
    const u32 sum = left + right + carry;
    cpu.status = (cpu.status & ~(CARRY | OVERFLOW)) | flag_if(bit(sum, 16), CARRY) |
                 flag_if(bit((left ^ sum) & (right ^ sum), 15), OVERFLOW);
    return set_sz(sum);
}

// Adds the complement and one, so C means that there was no borrow: 5 - 3 sets C, while 3 - 5
// gives 0xFFFE and clears it.
u16 subtract(u16 left, u16 right) { return add(left, ~right, true); }

/// Bits 8 to 6 of an opcode, whether its operand is a register or in memory.
enum Operation { STORE = 1, MOVE, ADD, SUBTRACT, COMPARE, AND, XOR };

// The operand has been read, and its pointer stepped, before the register is looked at. An ADD
// through R4 into R4 therefore adds to the stepped value. MOVE sets no flags here, and COMPARE
// keeps only the flags.
void combine(u16 opcode, u16 operand) {
    u16& reg = cpu.regs[opcode & 7];
    switch (bits(opcode, 6, 3)) {
    case MOVE: reg = operand; break;
    case ADD: reg = add(reg, operand); break;
    case SUBTRACT: reg = subtract(reg, operand); break;
    case COMPARE: subtract(reg, operand); break;
    case AND: reg = set_sz(reg & operand); break;
    case XOR: reg = set_sz(reg ^ operand); break;
    }
}

// Addressing. The mode is the register that holds the address; R4 to R7 step as they are used.

constexpr int DIRECT = 0, FIRST_STEPPING = 4;

int mode_of(u16 opcode) { return bits(opcode, 3, 3); }

u16 read_through(int mode) {
    u16& pointer = cpu.regs[mode];
    // The stack grows upwards: a store through R6 steps after writing, so a read steps back first.
    // Through R7 this reads the word after the opcode, an immediate operand.
    return read(mode == SP ? --pointer : mode >= FIRST_STEPPING ? pointer++ : pointer);
}

void with_register(u16 opcode) {
    const u16 operand = cpu.regs[mode_of(opcode)];
    const bool is_move = bits(opcode, 6, 3) == MOVE;
    // Only a move between registers sets S and Z; a load from memory goes to `combine` without
    // them.
    combine(opcode, is_move ? set_sz(operand) : operand);
    spend(is_move && (opcode & 7) >= SP ? 7 : 6);
}

void with_memory(u16 opcode) {
    const int mode = mode_of(opcode);
    combine(opcode, mode == DIRECT ? read(fetch()) : read_through(mode));
    spend(mode == DIRECT ? 10 : mode == SP ? 11 : 8);
}

/// SDBD and the instruction after it. Mode 0 goes through R0 here.
void with_double_byte() {
    const u16 opcode = fetch() & OPCODE_BITS;
    // Below 0x280 are the opcodes that do not read memory. The word has been fetched by now, so it
    // is passed over and not run.
    if (opcode < 0x280) {
        log_illegal();
        return spend(2 * PASSED_OVER_CYCLES);
    }
    const int mode = mode_of(opcode);
    // The low byte comes first, and in a statement of its own, because the order in which
    // arguments are evaluated is not fixed. With R4 at words 0x34 and 0x12 the operand is 0x1234
    // and R4 moves on by two. R1 to R3 do not step, so both halves come from the same word.
    const u8 low = low_byte(read_through(mode));
    combine(opcode, make_word(low_byte(read_through(mode)), low));
    spend(mode == SP ? 17 : 14);
}

void store(u16 opcode) {
    const int mode = mode_of(opcode);
    const u16 address = mode == DIRECT ? fetch() : cpu.regs[mode];
    write(address, cpu.regs[opcode & 7]);
    // Stepping comes after the write, so storing R4 through R4 writes its old value.
    if (mode >= FIRST_STEPPING) ++cpu.regs[mode];
    spend_uninterruptible(mode == DIRECT ? 11 : 9);
}

// The other instructions

/// A shift by two places links through O as well as C.
void shift(u16 opcode) {
    enum { SWAP, SLL, RLC, SLLC, SLR, SAR, RRC, SARC };
    u16& reg = cpu.regs[opcode & 3];
    const int kind = bits(opcode, 3, 3);
    const bool twice = bit(opcode, 2), left = kind >= SLL && kind <= SLLC;
    const int places = twice ? 2 : 1;
    const bool carry = flag(CARRY), overflow = flag(OVERFLOW);

    // The plain shift, which serves SLL, SLLC and SLR as it is; the switch replaces it or fills
    // the vacated bits. RLC by two of 0x8001 with C clear and O set gives 0x0005, then C set and O
    // clear.
    u16 result = left ? reg << places : reg >> places;
    switch (kind) {
    case SWAP: result = twice ? make_word(low_byte(reg), low_byte(reg)) : swap_bytes(reg); break;
    case RLC: result |= twice ? carry << 1 | overflow : carry; break;
    case RRC: result |= twice ? overflow << 15 | carry << 14 : carry << 15; break;
    case SAR:
    case SARC: result = static_cast<s16>(reg) >> places; break;
    }
    // Bit 1 marks RLC, SLLC, RRC and SARC, which shift out into the flags. The bits must be taken
    // before `reg` receives the result.
    if (bit(kind, 1)) {
        set_bits(cpu.status, CARRY, bit(reg, left ? 15 : 0));
        if (twice) set_bits(cpu.status, OVERFLOW, bit(reg, left ? 14 : 1));
    }
    reg = set_sz(result, left ? 15 : 7);
    spend_uninterruptible(twice && kind != SARC ? 8 : 6);
}

// After a comparison, 5 means less and 6 less or equal, both signed. Comparing 3 with 5 leaves S
// set and O clear, so both hold.
bool holds(int condition) {
    switch (condition) {
    case 0: return true;
    case 1: return flag(CARRY);
    case 2: return flag(OVERFLOW);
    case 3: return !flag(SIGN);
    case 4: return flag(ZERO);
    case 5: return flag(SIGN) != flag(OVERFLOW);
    case 6: return flag(ZERO) || flag(SIGN) != flag(OVERFLOW);
    default: return flag(CARRY) != flag(SIGN);
    }
}

/// Nothing drives the external conditions, so branches on them are never taken.
void branch(u16 opcode) {
    const bool backward = bit(opcode, 5), external = bit(opcode, 4), negated = bit(opcode, 3);
    // Fetched before the test, so that a branch not taken still passes its second word.
    const u16 distance = fetch();
    if (external || holds(opcode & 7) == negated) return spend(7);
    // Counted from the word after the distance. For a branch at 0x1000 PC is 0x1002 here: a
    // distance of 1 leads forward to 0x1003, or backward, by ~1 = -2, to 0x1000.
    cpu.regs[PC] += backward ? ~distance : distance;
    spend(9);
}

void jump() {
    enum { KEEP, ENABLE, DISABLE, ILLEGAL };
    const u16 first = fetch(), second = fetch();
    const int interrupts = first & 3;
    spend(12);
    if (interrupts == ILLEGAL) return log_illegal();
    if (interrupts != KEEP) cpu.int_enable = interrupts == ENABLE;
    cpu.regs[4 + bits(first, 8, 2)] = cpu.regs[PC]; // with R7 as the link it is a plain jump
    // The first word gives the upper six bits and the second the lower ten: 0x304 and 0x123 lead
    // to 0x0523. The link must be saved before PC is replaced.
    cpu.regs[PC] = bits(first, 2, 6) << 10 | bits(second, 0, 10);
}

void control(u16 opcode) {
    enum { HLT, SDBD, EIS, DIS, JUMP, TCI, CLRC, SETC };
    switch (opcode) {
    case HLT: return spend(4);
    case SDBD: return with_double_byte();
    case JUMP: return jump();
    case EIS:
    case DIS: cpu.int_enable = opcode == EIS; break;
    case CLRC:
    case SETC: set_bits(cpu.status, CARRY, opcode == SETC); break;
    }
    // The hold lets the instruction after an EIS run before any waiting request is taken.
    spend_uninterruptible(opcode == SETC ? 6 : 4);
}

void single_register(u16 opcode) {
    enum { CONTROL, INCR, DECR, COMR, NEGR, ADCR, GSWD, RSWD };
    u16& reg = cpu.regs[opcode & 7];
    switch (opcode >> 3) {
    case CONTROL: return control(opcode);
    case INCR: reg = set_sz(reg + 1); break;
    case DECR: reg = set_sz(reg - 1); break;
    case COMR: reg = set_sz(~reg); break;
    // C ends up set only for 0, and O only for 0x8000, which is its own negative.
    case NEGR: reg = subtract(0, reg); break;
    case ADCR: reg = add(reg, 0, flag(CARRY)); break;
    case GSWD: // NOP and SIN stand in the places of R4 to R7
        // The flags go into both bytes, so S and C give 0x9090; RSWD takes them back from the low
        // byte.
        if (!bit(opcode, 2)) reg = make_word(cpu.status, cpu.status);
        break;
    case RSWD: cpu.status = low_byte(reg); break;
    }
    spend(6);
}

// A word above 0x3FF gives 16 or more here and falls to the default, as a word that is no
// instruction.
void run_instruction(u16 opcode) {
    // clang-format off
    switch (opcode >> 6) {
    case 0x0: return single_register(opcode);
    case 0x1: return shift(opcode);
    case 0x2: case 0x3: case 0x4: case 0x5: case 0x6: case 0x7: return with_register(opcode);
    case 0x8: return branch(opcode);
    case 0x9: return store(opcode);
    case 0xA: case 0xB: case 0xC: case 0xD: case 0xE: case 0xF: return with_memory(opcode);
    default: return spend(PASSED_OVER_CYCLES);
    }
    // clang-format on
}

// The entry in the table of processors

void take_request(int line) {
    if (!bit(cpu.requests, line)) return;
    // A reset saves no return address and costs no cycles.
    if (line != CP1600_RESET) {
        write(cpu.regs[SP]++, cpu.regs[PC]);
        spend(INTERRUPT_CYCLES);
    }
    // Taking a request clears it, so the line must be asserted anew for another. The
    // acknowledgement supplies the new PC.
    set_bits(cpu.requests, 1 << line, false);
    cpu.regs[PC] = static_cast<u16>(activecpu_acknowledge_irq(line));
}

[[gnu::noinline]] void check_interrupts() {
    // Each request taken replaces PC, so the last one runs first. INTRM pushes the address that
    // INTR has just loaded and returns to it; a reset comes last and overrides both. INTR does not
    // heed `int_enable`.
    take_request(CP1600_INT_INTR);
    if (cpu.int_enable) take_request(CP1600_INT_INTRM);
    take_request(CP1600_RESET);
}

[[gnu::flatten]] int cp1600_execute(int cycles) {
    cp1600_icount = cycles;
    // Taken before the first fetch, since a reset supplies the address to start from.
    take_request(CP1600_RESET);
    do {
        cpu.defer_interrupts = false;
        run_instruction(fetch());
        if (cpu.requests && !cpu.defer_interrupts) [[unlikely]]
            check_interrupts();
    } while (cp1600_icount > 0);
    return cycles - cp1600_icount;
}

/// A reset stays latched until it is taken, so that a pulse will do.
void cp1600_set_irq_line(int line, bool asserted) {
    // The two interrupt requests follow their lines and can be withdrawn before they are taken.
    // Other lines are ignored.
    if (line == CP1600_INT_INTRM || line == CP1600_INT_INTR || (line == CP1600_RESET && asserted))
        set_bits(cpu.requests, 1 << line, asserted);
}

u16* find_register(int code) {
    if (code == REG_PC) return &cpu.regs[PC];
    if (code == REG_SP) return &cpu.regs[SP];
    // Null for any other code, which then reads as 0 and ignores writes.
    return code >= CP1600_R0 && code <= CP1600_R7 ? &cpu.regs[code - CP1600_R0] : nullptr;
}

u32 cp1600_get_reg(int code) {
    const u16* reg = find_register(code);
    return reg ? *reg : 0;
}

void cp1600_set_reg(int code, u32 value) {
    if (u16* reg = find_register(code)) *reg = static_cast<u16>(value);
}

int cp1600_dasm(std::string& text, Offset pc) {
    // Shows one word as a number, so operand words appear as entries of their own.
    text = strprintf("$%04X", read(pc));
    return 1;
}

constexpr RegisterText register_texts[] = {
    {CP1600_R0, "R0:%04X"}, {CP1600_R1, "R1:%04X"}, {CP1600_R2, "R2:%04X"}, {CP1600_R3, "R3:%04X"},
    {CP1600_R4, "R4:%04X"}, {CP1600_R5, "R5:%04X"}, {CP1600_R6, "R6:%04X"}, {CP1600_R7, "R7:%04X"},
};

constexpr u8 register_layout[] = {CP1600_R0, CP1600_R1, CP1600_R2, CP1600_R3, LAYOUT_NEW_LINE,
                                  CP1600_R4, CP1600_R5, CP1600_R6, CP1600_R7};

constexpr u8 window_layout[] = {0, 0, 80, 2, 0, 3, 24, 19, 25, 3, 55, 9, 25, 13, 55, 9, 0, 23, 80, 1};

} // namespace

// Reset only pulses the line: the registers keep their values, and PC is loaded when
// `cp1600_execute` next takes the request. The 17 address bits count bytes, for 64K words.
constinit const CpuCoreInterface cp1600_interface = {
    .type = CPU_CP1600,
    .name = "CP1600",
    .family = "????",
    .source_file = "dorv/cpu/cp1600/cp1600",
    .context = CpuContext(&cpu),
    .icount = &cp1600_icount,
    .init = [] { cpu = {}; },
    .reset = [](RecordRef) { cpu_set_irq_line(activecpu, CP1600_RESET, PULSE_LINE); },
    .execute = cp1600_execute,
    .get_reg = cp1600_get_reg,
    .set_reg = cp1600_set_reg,
    .set_irq_line = cp1600_set_irq_line,
    .irq_line_count = 4,
    .bus = cpu_bus<Bus16be>(17),
    .address_shift = -1,
    .align_unit = 2,
    .max_inst_len = 3,
    .registers = register_texts,
    .flags_text = [] { return flag_letters(cpu.status >> 4, "SZVC"); },
    .reg_layout = register_layout,
    .win_layout = window_layout,
    .dasm = cp1600_dasm,
};
