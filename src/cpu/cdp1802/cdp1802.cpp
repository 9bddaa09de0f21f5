// The RCA CDP1802: sixteen address registers, of which P names the program counter and X the data pointer.
#include "cpu/cdp1802/cdp1802.h"

#include "base/log.h"
#include "core/page_cache.h"
#include "cpu/byte_bus.h"
#include "cpu/opcode_text.h"

int cdp1802_icount = 0;

namespace {

constexpr Cdp1802Config no_config;

struct Cdp1802Context {
    const Cdp1802Config* config = &no_config;
    std::array<u16, 16> r{};
    u8 p = 0, x = 0;
    u8 d = 0, b = 0, t = 0;
    u16 prev_pc = 0;
    u32 df = 0;        ///< set when not 0; a carry is left in the bit where it arose
    u32 ie = 0, q = 0; ///< set when not 0; only the registers' codes store other values than 1
    bool idle = false;
    u32 aux = 0;
};

constinit Cdp1802Context cpu;

u16& pc() { return cpu.r[cpu.p]; }
u16& data_pointer() { return cpu.r[cpu.x]; }
u8 packed_x_and_p() { return cpu.x << 4 | cpu.p; }

void select_pc(int number) {
    cpu.p = number;
    cpu_change_pc(pc());
}

// Arithmetic and logic

/// Bit 3 of the opcode chooses the next byte of the program over the one at R(X).
u8 operand(int n) { return cached_read(bit(n, 3) ? pc()++ : data_pointer()); }

void add(u8 value, bool carry) {
    const int sum = cpu.d + value + carry;
    cpu.d = low_byte(sum);
    cpu.df = sum & 0x100;
}

void subtract(u8 left, u8 right, bool borrow) {
    const int difference = left - right - borrow;
    cpu.d = low_byte(difference);
    cpu.df = difference >= 0;
}

void shift(bool left, bool entering) {
    cpu.df = cpu.d & (left ? 0x80 : 0x01);
    cpu.d = left ? cpu.d << 1 | entering : cpu.d >> 1 | (entering ? 0x80 : 0);
}

/// Rows 7 and F share these; in row 7 DF takes part.
void calculate(int n, bool with_df) {
    const bool carry = with_df && cpu.df, borrow = with_df && !cpu.df;
    switch (n & 7) {
    case 0: cpu.d = operand(n); break;
    case 1: cpu.d |= operand(n); break;
    case 2: cpu.d &= operand(n); break;
    case 3: cpu.d ^= operand(n); break;
    case 4: add(operand(n), carry); break;
    case 5: subtract(operand(n), cpu.d, borrow); break;
    case 6: shift(bit(n, 3), carry); break;
    case 7: subtract(cpu.d, operand(n), borrow); break;
    }
}

// Branches and skips

bool holds(int condition) {
    switch (condition) {
    case 0: return true;
    case 1: return cpu.q;
    case 2: return cpu.d == 0;
    case 3: return cpu.df;
    default: return cpu.config->ef && bit(cpu.config->ef(), condition - 4);
    }
}

/// The target replaces the low byte of R(P) once R(P) has passed the operand, so an operand at the end of a page
/// leads into the next one.
void short_branch(int n) {
    const u8 target = cpu_fetch_arg(pc()++);
    if (holds(n & 7) != bit(n, 3)) set_low_byte(pc(), target);
}

void long_branch_or_skip(int n) {
    constexpr int NOP = 0x4, LSIE = 0xC;
    if (n > NOP) --cdp1802_icount;

    if (bit(n, 2)) {
        if (n == LSIE ? cpu.ie : holds(n & 3) == bit(n, 3)) pc() += 2;
    } else {
        const u8 high = cpu_fetch_arg(pc()++), low = cpu_fetch_arg(pc()++);
        if (holds(n & 3) != bit(n, 3)) pc() = make_word(high, low);
    }
}

// Input, output and control

/// Port 0 is none: its output is IRX, and its input does nothing.
void transfer(int n) {
    const int port = n & 7;
    if (n == 0) {
        ++data_pointer();
    } else if (!bit(n, 3)) {
        const u8 data = cached_read(data_pointer()++);
        if (cpu.config->out) cpu.config->out(data, port);
    } else if (port != 0) {
        cpu.d = cpu.config->in ? cpu.config->in(port) : 0;
        cached_write(data_pointer(), cpu.d);
    }
}

void restore_x_and_p(bool enable) {
    const u8 packed = cached_read(data_pointer()++);
    cpu.x = packed >> 4;
    cpu.ie = enable;
    select_pc(packed & 15);
}

void mark() {
    cpu.t = packed_x_and_p();
    cached_write(cpu.r[2]--, cpu.t);
    cpu.x = cpu.p;
    logerror("cpu cdp1802 unsure mark(0x79) at %.4x PC=%x\n", 0x79, cpu.prev_pc);
}

void set_q(bool state) {
    cpu.q = state;
    if (cpu.config->q) cpu.config->q(state);
}

void control(int n) {
    switch (n) {
    case 0x0: restore_x_and_p(true); break;                 // RET
    case 0x1: restore_x_and_p(false); break;                // DIS
    case 0x2: cpu.d = cached_read(data_pointer()++); break; // LDXA
    case 0x3: cached_write(data_pointer()--, cpu.d); break; // STXD
    case 0x8: cached_write(data_pointer(), cpu.t); break;   // SAV
    case 0x9: mark(); break;
    case 0xA: set_q(false); break;
    case 0xB: set_q(true); break;
    default: calculate(n, true);
    }
}

void run_instruction(u8 opcode) {
    const int n = opcode & 15;
    u16& reg = cpu.r[n];
    switch (opcode >> 4) {
    case 0x0:
        if (n == 0)
            cpu.idle = true;
        else
            cpu.d = cached_read(reg);
        break;
    case 0x1: ++reg; break;
    case 0x2: --reg; break;
    case 0x3: short_branch(n); break;
    case 0x4: cpu.d = cached_read(reg++); break;
    case 0x5: cached_write(reg, cpu.d); break;
    case 0x6: transfer(n); break;
    case 0x7: control(n); break;
    case 0x8: cpu.d = low_byte(reg); break;
    case 0x9: cpu.d = high_byte(reg); break;
    case 0xA: set_low_byte(reg, cpu.d); break;
    case 0xB: set_high_byte(reg, cpu.d); break;
    case 0xC: long_branch_or_skip(n); break;
    case 0xD: select_pc(n); break;
    case 0xE: cpu.x = n; break;
    case 0xF: calculate(n, false); break;
    }
    cdp1802_icount -= 2;
}

u16 begin_dma_cycle() {
    cpu.idle = false;
    --cdp1802_icount;
    return cpu.r[0]++;
}

// The entry in the table of processors

[[gnu::flatten]] int cdp1802_execute(int cycles) {
    cdp1802_icount = cycles;
    cpu_change_pc(pc());
    do {
        const int before = cdp1802_icount;
        cpu.prev_pc = pc();
        if (cpu.idle)
            --cdp1802_icount;
        else
            run_instruction(cpu_fetch_op(pc()++));
        if (cpu.config->dma) cpu.config->dma(before - cdp1802_icount);
    } while (cdp1802_icount > 0);
    return cycles - cdp1802_icount;
}

void cdp1802_reset(RecordRef parameter) {
    if (const auto* config = parameter.as<Cdp1802Config>()) cpu.config = config;
    cpu.q = cpu.idle = false;
    cpu.ie = true;
    cpu.df = 0;
    cpu.r[0] = 0;
    select_pc(0);
}

/// Any line interrupts. The line falling does nothing, not even wake the processor: taken as a request of its own,
/// it would answer a single assert and clear twice.
void cdp1802_set_irq_line(int, bool asserted) {
    if (!asserted) return;
    cpu.idle = false;
    if (!cpu.ie) return;
    cpu.ie = false;
    cpu.t = packed_x_and_p();
    cpu.x = 2;
    select_pc(1);
}

bool is_address_register(int code) { return code >= CDP1802_R0 && code < CDP1802_DF; }

u32 cdp1802_get_reg(int code) {
    switch (code) {
    case REG_PC: return pc();
    case REG_PREVIOUSPC: return cpu.prev_pc;
    case CDP1802_P: return cpu.p;
    case CDP1802_X: return cpu.x;
    case CDP1802_D: return cpu.d;
    case CDP1802_B: return cpu.b;
    case CDP1802_T: return cpu.t;
    case CDP1802_DF: return cpu.df;
    case CDP1802_IE: return cpu.ie;
    case CDP1802_Q: return cpu.q;
    case CDP1802_AUX: return cpu.aux;
    default: return is_address_register(code) ? cpu.r[code - CDP1802_R0] : 0;
    }
}

void cdp1802_set_reg(int code, u32 value) {
    switch (code) {
    case REG_PC: pc() = value; break;
    case REG_PREVIOUSPC: cpu.prev_pc = value; break;
    case CDP1802_P: cpu.p = value & 15; break;
    case CDP1802_X: cpu.x = value & 15; break;
    case CDP1802_D: cpu.d = value; break;
    case CDP1802_B: cpu.b = value; break;
    case CDP1802_T: cpu.t = value; break;
    case CDP1802_DF: cpu.df = value; break;
    case CDP1802_IE: cpu.ie = value; break;
    case CDP1802_Q: cpu.q = value; break;
    case CDP1802_AUX: cpu.aux = value; break;
    default:
        if (is_address_register(code)) cpu.r[code - CDP1802_R0] = value;
    }
}

constexpr RegisterText register_texts[] = {
    {CDP1802_P, "P:%x"},   {CDP1802_X, "X:%x"},   {CDP1802_D, "D:%.2x"}, {CDP1802_B, "B:%.2x"},
    {CDP1802_T, "T:%.2x"}, {CDP1802_DF, "DF:%x"}, {CDP1802_IE, "IE:%x"}, {CDP1802_Q, "Q:%x"},
};

std::string address_register_text(int code) {
    return is_address_register(code) ? strprintf("R%x:%.4x", code - CDP1802_R0, cdp1802_get_reg(code)) : "";
}

std::string flags_text() { return strprintf("%s%s%s", cpu.df ? "DF" : "..", cpu.ie ? "IE" : "..", cpu.q ? "Q" : "."); }

// clang-format off
constexpr u8 register_layout[] = {
    6, 7, 8, 9, 10, 11, 12, 13, LAYOUT_NEW_LINE,     // R0 to R7
    14, 15, 16, 17, 18, 19, 20, 21, LAYOUT_NEW_LINE, // R8 to RF
    CDP1802_P, CDP1802_X, CDP1802_D, CDP1802_B, CDP1802_T,
};
// clang-format on

constexpr u8 window_layout[] = {17, 0, 63, 3, 0, 0, 16, 22, 17, 4, 63, 9, 17, 14, 63, 8, 0, 23, 80, 1};

} // namespace

u8 cdp1802_dma_read() { return cached_read(begin_dma_cycle()); }
void cdp1802_dma_write(u8 data) { cached_write(begin_dma_cycle(), data); }

constinit const CpuCoreInterface cdp1802_interface = {
    .type = CPU_CDP1802,
    .name = "CDP1802",
    .family = "CDP1802",
    .version = "1.0alpha",
    .source_file = "dorv/cpu/cdp1802/cdp1802",
    .context = CpuContext(&cpu),
    .icount = &cdp1802_icount,
    .init = [] { cpu = {}; },
    .reset = cdp1802_reset,
    .execute = cdp1802_execute,
    .get_reg = cdp1802_get_reg,
    .set_reg = cdp1802_set_reg,
    .set_irq_line = cdp1802_set_irq_line,
    .bus = big_endian_byte_bus(16),
    .max_inst_len = 3,
    .registers = register_texts,
    .register_text = address_register_text,
    .flags_text = flags_text,
    .reg_layout = register_layout,
    .win_layout = window_layout,
    .dasm = unpadded_opcode_text,
};
