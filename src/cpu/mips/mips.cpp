// The MIPS processor's exceptions, its reset and its entry in the table of processors.
#include "base/tables.h"
#include "base/text.h"
#include "core/cpu.h"
#include "core/state.h"
#include "cpu/mips/processor.h"

// Gives the processor its reset, its interrupt lines, its exceptions and register access by code,
// and gathers them with the execute loop in one interface. All of it works on the single global
// `cpu`. An interrupt line sets a bit in the cause register; outside the processor's own run,
// `cop0_write` then weighs cause against status and may call `take_exception`. Reset, exceptions
// and a PC set from outside all end in `jump_to`, which drops any waiting load or branch.
int mips_ICount;

namespace mips {

MipsContext cpu;

namespace {

constexpr u32 RESET_VECTOR = 0xBFC00000, BOOT_EXCEPTION_VECTOR = 0xBFC00180, EXCEPTION_VECTOR = 0x80000080;
constexpr u32 CAUSE_IN_SLOT = 1u << 31, CAUSE_CODE = 0x7C, CAUSE_REQUESTS = 0xFF00, CAUSE_LINE_0 = 0x400;

void init() {
    cpu = {};
    const StateSection state("psxcpu", activecpu);
    state.add("op", cpu.op).add("pc", cpu.pc).add("delayv", cpu.delayv).add("delayr", cpu.delayr);
    state.add("hi", cpu.hi).add("lo", cpu.lo).add("r", cpu.r);
    state.add("cp0r", cpu.cp0r).add("cp2cr", cpu.cp2cr).add("cp2dr", cpu.cp2dr);
}

void reset(RecordRef) {
    // Clears bits 0, 1, 17 and 21, so the processor starts in kernel mode with interrupts off; the
    // other bits keep their values, and exceptions go to the boot vector.
    cpu.cp0r[SR] = (cpu.cp0r[SR] & 0xFFDDFFFC) | SR_BOOT_VECTORS;
    cpu.cp0r[RANDOM] = 63;
    cpu.cp0r[PRID] = 0x200;
    jump_to(RESET_VECTOR);
}

/// A line that changes while this processor runs is looked at when the instruction ends, not in its middle.
void set_irq_line(int line, bool asserted) {
    if (line < 0 || line > 5) return;
    // The bit follows the level of the line, so lowering it withdraws a request not yet taken.
    set_bits(cpu.cp0r[CAUSE], CAUSE_LINE_0 << line, asserted);
    // Only a rise is noted, and a later fall in the same instruction doesn't erase it. Otherwise
    // the cause is written back unchanged, just for the interrupt check in `cop0_write`.
    if (executingcpu == activecpu)
        cpu.line_rose |= asserted;
    else
        cop0_write(CAUSE, cpu.cp0r[CAUSE]);
    if (asserted) activecpu_acknowledge_irq(line);
}

u32* find_register(int code) {
    const auto within = [code](int first, int last) { return code >= first && code <= last; };
    if (within(MIPS_R0, MIPS_CP0R0 - 1)) return &cpu.r[code - MIPS_R0];
    if (within(MIPS_CP0R0, MIPS_CP2DR0 - 1)) return &cpu.cp0r[code - MIPS_CP0R0];
    if (within(MIPS_CP2DR0, MIPS_CP2CR0 - 1)) return &cpu.cp2dr[code - MIPS_CP2DR0];
    if (within(MIPS_CP2CR0, MIPS_CP2CR25)) return &cpu.cp2cr[code - MIPS_CP2CR0];
    // These codes start at 136 while the array goes on at 26; codes 128 to 135 belong to no
    // register and give null.
    if (within(MIPS_CP2CR26, MIPS_CP2CR31)) return &cpu.cp2cr[code - MIPS_CP2CR26 + 26];
    switch (code) {
    case REG_PC:
    case MIPS_PC: return &cpu.pc;
    case MIPS_DELAYV: return &cpu.delayv;
    case MIPS_DELAYR: return &cpu.delayr;
    case MIPS_HI: return &cpu.hi;
    case MIPS_LO: return &cpu.lo;
    default: return nullptr;
    }
}

u32 get_reg(int code) {
    const u32* found = find_register(code);
    return found ? *found : 0;
}

void set_reg(int code, u32 value) {
    u32* found = find_register(code);
    // A `delayr` up to 31 names a register and 32 marks a branch; nothing larger has a meaning.
    if (!found || (code == MIPS_DELAYR && value > DELAYED_BRANCH)) return;
    // This clears `delayv` and `delayr`, so a caller restoring all three must set PC first.
    if (found == &cpu.pc) return jump_to(value);
    // Writing status or cause this way can raise an exception at once and so move PC.
    if (code >= MIPS_CP0R0 && code < MIPS_CP2DR0) return cop0_write(code - MIPS_CP0R0, value);
    *found = value;
}

/// By code, without the gap.
// clang-format off
constexpr const char* register_names[] = {
    "", "pc", "delay", "", "hi", "lo",
    "zero", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7",
    "s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7", "t8", "t9", "k0", "k1", "gp", "sp", "fp", "ra",

    "Index", "Random", "EntryLo", "cp0r3", "Context", "cp0r5", "cp0r6", "cp0r7",
    "BadVAddr", "cp0r9", "EntryHi", "cp0r11", "SR", "Cause", "EPC", "PRId",
    "cp0r16", "cp0r17", "cp0r18", "cp0r19", "cp0r20", "cp0r21", "cp0r22", "cp0r23",
    "cp0r24", "cp0r25", "cp0r26", "cp0r27", "cp0r28", "cp0r29", "cp0r30", "cp0r31",

    "vxy0", "vz0", "vxy1", "vz1", "vxy2", "vz2", "rgb", "otz", "ir0", "ir1", "ir2", "ir3",
    "sxy0", "sxy1", "sxy2", "sxyp", "sz0", "sz1", "sz2", "sz3", "rgb0", "rgb1", "rgb2", "res1",
    "mac0", "mac1", "mac2", "mac3", "irgb", "orgb", "lzcs", "lzcr",

    "r11r12", "r13r21", "r22r23", "r31r32", "r33", "trx", "try", "trz",
    "l11l12", "l13l21", "l22l23", "l31l32", "l33", "rbk", "gbk", "bbk",
    "lr1lr2", "lr31g1", "lg2lg3", "lb1lb2", "lb3", "rfc", "gfc", "bfc",
    "ofx", "ofy", "h", "dqa", "dqb", "zsf3", "zsf4", "flag",
};
// clang-format on

std::string register_text(int code) {
    if (code <= 0 || !find_register(code)) return "";
    if (code == MIPS_DELAYR) {
        // Both 0 and `DELAYED_BRANCH` give 0 here and are shown as "pc"; 8 gives "delay t0:08".
        const u32 number = cpu.delayr % 32;
        return strprintf("delay %s:%02x", register_names[number ? MIPS_R0 + number : u32{MIPS_PC}], cpu.delayr);
    }
    // The names have no hole where the codes do: the gap is 136 - 127 - 1 = 8, so code 136 reads
    // name 128, "h".
    const int gap = code >= MIPS_CP2CR26 ? MIPS_CP2CR26 - MIPS_CP2CR25 - 1 : 0;
    return strprintf("%-8s:%08x", register_names[code - gap], get_reg(code));
}

int dasm(std::string& text, Offset pc) {
    text = strprintf("$%08x", cpu_fetch_op32(pc & ~3u));
    return 4;
}

/// An empty line, and then two registers to a line.
template <int first, int count> constexpr auto in_pairs() {
    // For 32 registers this makes 49 entries, with a new line at 0, 3 and so on to 48. Entries 1
    // and 2 are the first two registers, 4 and 5 the next two.
    return tabulate<u8, 1 + count / 2 * 3>(
        [](int at) { return at % 3 ? first + at / 3 * 2 + at % 3 - 1 : LAYOUT_NEW_LINE; });
}

constexpr u8 first_lines[] = {MIPS_PC,         LAYOUT_NEW_LINE, MIPS_DELAYV, MIPS_DELAYR,
                              LAYOUT_NEW_LINE, MIPS_HI,         MIPS_LO,     LAYOUT_NEW_LINE};
// The control registers stop at 26 because `in_pairs` counts codes upwards, and the next ones lie
// beyond the gap.
constexpr auto register_layout = join(first_lines, in_pairs<MIPS_R0, 32>(), in_pairs<MIPS_CP0R0, 32>(),
                                      in_pairs<MIPS_CP2DR0, 32>(), in_pairs<MIPS_CP2CR0, 26>());
constexpr u8 window_layout[] = {45, 0, 35, 13, 0, 0, 44, 13, 0, 14, 44, 8, 45, 14, 35, 8, 0, 23, 80, 1};

} // namespace

/// Status, cause and EPC are written directly, without the checks of `cop0_write`: with them, an exception raised for
/// a PC out of reach would find that PC again as it entered and recurse without end.
void take_exception(Exception code) {
    u32& status = cpu.cp0r[SR];
    u32& cause = cpu.cp0r[CAUSE];
    // The low six bits are a stack of three mode and interrupt-enable pairs. Shifting in zeros
    // enters kernel mode with interrupts off: 0b000011 becomes 0b001100, and the oldest pair is
    // lost.
    status = (status & ~0x3F) | (status << 2 & 0x3F);
    cause = (cause & ~CAUSE_CODE) | static_cast<u32>(code) << 2;
    set_bits(cause, CAUSE_IN_SLOT, branch_pending());
    // In a delay slot EPC names the branch, so that returning runs it again; resuming at the slot
    // would lose the jump. Both this and the cause bit must be read before `commit_load` clears
    // `delayr`.
    cpu.cp0r[EPC] = branch_pending() ? cpu.pc - 4 : cpu.pc;
    // A load still on its way reaches its register here, since `jump_to` would discard it.
    commit_load();
    jump_to(status & SR_BOOT_VECTORS ? BOOT_EXCEPTION_VECTOR : EXCEPTION_VECTOR);
}

void take_address_error(Exception code, u32 address) {
    cpu.cp0r[BAD_VADDR] = address;
    take_exception(code);
}

void cop0_write(u32 number, u32 value) {
    cpu.cp0r[number] = value;
    if (number != SR && number != CAUSE) return;
    // The mask bits of status line up with the request bits of cause. Status 0x401 with cause
    // 0x400 interrupts; status 0x400 leaves the request waiting until bit 0 is set.
    if ((cpu.cp0r[SR] & SR_INTERRUPTS_ON) && (cpu.cp0r[SR] & cpu.cp0r[CAUSE] & CAUSE_REQUESTS))
        take_exception(Exception::interrupt);
    else if (!branch_pending() && is_bad_address(cpu.pc, 4))
        take_address_error(Exception::load_address, cpu.pc);
}

} // namespace mips

constinit const CpuCoreInterface mips_interface = {
    .type = CPU_MIPS,
    .name = "PSX CPU",
    .family = "mipscpu",
    .version = "1.4",
    .source_file = "src/cpu/mips/psx",
    .context = CpuContext(&mips::cpu),
    .icount = &mips_ICount,
    .init = mips::init,
    .reset = mips::reset,
    .execute = mips::execute,
    .get_reg = mips::get_reg,
    .set_reg = mips::set_reg,
    .set_irq_line = mips::set_irq_line,
    .bus = cpu_bus<Bus32le>(32),
    .align_unit = 4,
    .max_inst_len = 4,
    .register_text = mips::register_text,
    .reg_layout = mips::register_layout,
    .win_layout = mips::window_layout,
    .dasm = mips::dasm,
};
