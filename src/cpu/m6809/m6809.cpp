// The Motorola 6809: what it does differently from the HD6309, and its entry in the table of processors.
#include "cpu/m6809/m6809.h"

#include "base/log.h"
#include "core/cpu.h"
#include "cpu/m6809/opcodes.h"
#include "cpu/m6809/register_codes.h"

int m6809_ICount = 0;

namespace m6809 {
namespace {

void m6809_illegal(Cpu& cpu) { logerror("M6809: illegal opcode at %04x\n", cpu.pc); }

/// A register that is not there, or is paired with one of the other size, reads as $FF.
struct Access {
    static bool exists(RegisterNumber which) {
        return which.number <= (which.is_word() ? RegisterNumber::PC : RegisterNumber::DP);
    }
    static u16 get(Cpu& cpu, RegisterPostbyte pair, RegisterNumber which) {
        return exists(which) && !pair.mixes_sizes() ? which.get(cpu) : 0xFF;
    }
    static void set(Cpu& cpu, RegisterPostbyte, RegisterNumber which, u16 value) {
        if (exists(which)) which.set(cpu, value);
    }
};

/// An undefined opcode costs 2 cycles after $10 and $11 as well: at no cost, memory full of such pairs would hold the
/// slice for ever.
constexpr Page<Model::m6809> undefined_page(m6809_illegal, {2});

constexpr Page<Model::m6809> make_page2() {
    auto page = common_page2(undefined_page);
    page.define(0x8F, Store<Y>::run<Immediate>, {4});
    page.define(0xCF, Store<S>::run<Immediate>, {4});
    return page;
}

constexpr auto page2 = make_page2();

constexpr auto page3 = common_page3(undefined_page);

constexpr Page<Model::m6809> make_page1() {
    auto page = common_page1(undefined_page);
    page.define(0x10, run_prefixed<page2>, {0});
    page.define(0x11, run_prefixed<page3>, {0});
    page.define(0x1D, extend_sign<FLAG_N | FLAG_Z | FLAG_V>, {2});
    page.define(0x1E, exchange<Access>, {8});
    page.define(0x1F, transfer<Access>, {6});
    page.define(0x87, Store<A>::run<Immediate>, {2});
    page.define(0x8F, Store<X>::run<Immediate>, {2});
    page.define(0xC7, Store<B>::run<Immediate>, {2});
    page.define(0xCD, Store<D>::run<Immediate>, {2});
    page.define(0xCF, Store<U>::run<Immediate>, {3});
    return page;
}

constexpr auto page1 = make_page1();

// clang-format off
constexpr u8 register_layout[] = {
    M6809_PC, M6809_S, M6809_CC, M6809_A, M6809_B, M6809_X, LAYOUT_NEW_LINE,
    M6809_Y, M6809_U, M6809_DP, M6809_NMI_STATE, M6809_IRQ_STATE, M6809_FIRQ_STATE,
};
// clang-format on

} // namespace
} // namespace m6809

using namespace m6809;

constinit const CpuCoreInterface m6809_interface = {
    .type = CPU_M6809,
    .name = "M6809",
    .family = "Motorola 6809",
    .version = "1.1",
    .source_file = "src/cpu/m6809/m6809",
    .context = CpuContext(&live),
    .icount = &m6809_ICount,
    .init = [] { init(StateSection("m6809", activecpu)); },
    .reset = reset,
    .execute = execute<page1>,
    .get_reg = get_reg,
    .set_reg = set_reg,
    .set_irq_line = m6809_set_irq_line,
    .irq_line_count = 2,
    .bus = big_endian_byte_bus(16),
    .max_inst_len = 4,
    .registers = register_texts,
    .flags_text = flags_text,
    .reg_layout = register_layout,
    .win_layout = usual_window_layout,
};
