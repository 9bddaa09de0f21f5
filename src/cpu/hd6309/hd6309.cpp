// The Hitachi HD6309: what it adds to the opcodes of the 6809, and its entry in the table of processors.
#include "cpu/hd6309/hd6309.h"

#include "core/cpu.h"
#include "cpu/hd6309/instructions.h"
#include "cpu/m6809/opcodes.h"
#include "cpu/m6809/register_codes.h"

namespace hd6309 {
namespace {

using HitachiPage = Page<Model::hd6309>;

template <BitOperation operation> void bit_instruction(Cpu& cpu) { operate_on_bit(cpu, operation); }

template <int source_step, int destination_step> void block_move(Cpu& cpu) {
    move_block(cpu, source_step, destination_step);
}

/// The instructions that both E and F have. `row` is 0 for E and 1 for F.
template <class R> constexpr void define_accumulator(HitachiPage& page, int row) {
    const int inherent = 0x40 + 0x10 * row, immediate = 0x80 + 0x40 * row;
    page.define(inherent + 0x3, Modify<complement>::in_register<R>, {2});
    page.define(inherent + 0xA, Modify<decrement>::in_register<R>, {2});
    page.define(inherent + 0xC, Modify<increment>::in_register<R>, {2});
    page.define(inherent + 0xD, Modify<test>::in_register<R>, {2});
    page.define(inherent + 0xF, Modify<clear>::in_register<R>, {2});
    page.in_all_modes<Combine<subtract, R>>(immediate + 0x0, PREFIXED_BYTE);
    page.in_all_modes<Combine<compare, R>>(immediate + 0x1, PREFIXED_BYTE);
    page.load_and_store<R>(immediate + 0x6, PREFIXED_BYTE);
    page.in_all_modes<Combine<add, R>>(immediate + 0xB, PREFIXED_BYTE);
}

constexpr HitachiPage make_page2() {
    HitachiPage page = common_page2(HitachiPage(hd6309_illegal, {20}));
    page.define(0x30, combine_registers<add>, {4});
    page.define(0x31, combine_registers<add_with_carry>, {4});
    page.define(0x32, combine_registers<subtract>, {4});
    page.define(0x33, combine_registers<subtract_with_carry>, {4});
    page.define(0x34, combine_registers<and_bits>, {4});
    page.define(0x35, combine_registers<or_bits>, {4});
    page.define(0x36, combine_registers<exclusive_or>, {4});
    page.define(0x37, combine_registers<compare>, {4});
    page.define(0x38, push_w<S>, {6});
    page.define(0x39, pull_w<S>, {6});
    page.define(0x3A, push_w<U>, {6});
    page.define(0x3B, pull_w<U>, {6});

    // DECD, INCD, DECW and INCW set their flags as the 8-bit forms do, as on the chip: V where the count crosses from
    // $8000 or to $8000, and C left alone, rather than C from the borrow or carry and V as N XOR C.
    for_modify_columns([&]<class Form>(int column, Form) {
        page.define(0x40 + column, Form::template in_register<D>, {2, 1});
    });
    page.define(0x53, Modify<complement>::in_register<W>, {3, 2});
    page.define(0x54, Modify<shift_right>::in_register<W>, {3, 2});
    page.define(0x56, Modify<rotate_right>::in_register<W>, {3, 2});
    page.define(0x59, Modify<rotate_left>::in_register<W>, {3, 2});
    page.define(0x5A, Modify<decrement>::in_register<W>, {3, 2});
    page.define(0x5C, Modify<increment>::in_register<W>, {3, 2});
    page.define(0x5D, Modify<test>::in_register<W>, {3, 2});
    page.define(0x5F, Modify<clear>::in_register<W>, {3, 1});

    page.in_all_modes<Combine<subtract, W>>(0x80, PREFIXED_WORD_ARITHMETIC);
    page.in_all_modes<Combine<compare, W>>(0x81, PREFIXED_WORD_ARITHMETIC);
    page.in_all_modes<Combine<subtract_with_carry, D>>(0x82, PREFIXED_WORD_ARITHMETIC);
    page.in_all_modes<Combine<and_bits, D>>(0x84, PREFIXED_WORD_ARITHMETIC);
    page.in_all_modes<Combine<test_bits, D>>(0x85, PREFIXED_WORD_ARITHMETIC);
    page.load_and_store<W>(0x86, PREFIXED_WORD_MOVE);
    page.in_all_modes<Combine<exclusive_or, D>>(0x88, PREFIXED_WORD_ARITHMETIC);
    page.in_all_modes<Combine<add_with_carry, D>>(0x89, PREFIXED_WORD_ARITHMETIC);
    page.in_all_modes<Combine<or_bits, D>>(0x8A, PREFIXED_WORD_ARITHMETIC);
    page.in_all_modes<Combine<add, W>>(0x8B, PREFIXED_WORD_ARITHMETIC);

    constexpr Timing QUAD_MOVE = {{}, {8, 7}, {8, 8}, {9, 8}};
    page.in_memory_modes<LoadQ>(0xDC, QUAD_MOVE);
    page.in_memory_modes<StoreQ>(0xDD, QUAD_MOVE);
    return page;
}

constexpr auto page2 = make_page2();

constexpr HitachiPage make_page3() {
    HitachiPage page = common_page3(HitachiPage(hd6309_illegal, {20}));
    page.define(0x30, bit_instruction<BitOperation::band>, {7, 6});
    page.define(0x31, bit_instruction<BitOperation::biand>, {7, 6});
    page.define(0x32, bit_instruction<BitOperation::bor>, {7, 6});
    page.define(0x33, bit_instruction<BitOperation::bior>, {7, 6});
    page.define(0x34, bit_instruction<BitOperation::beor>, {7, 6});
    page.define(0x35, bit_instruction<BitOperation::bieor>, {7, 6});
    page.define(0x36, bit_instruction<BitOperation::ldbt>, {7, 6});
    page.define(0x37, bit_instruction<BitOperation::stbt>, {8, 7});
    page.define(0x38, block_move<+1, +1>, {3});
    page.define(0x39, block_move<-1, -1>, {3});
    page.define(0x3A, block_move<+1, 0>, {3});
    page.define(0x3B, block_move<0, +1>, {3});
    page.define(0x3C, test_mode_bits, {4});
    page.define(0x3D, load_mode_bits, {5});

    define_accumulator<E>(page, 0);
    define_accumulator<F>(page, 1);
    page.in_all_modes<WithOperand<u8, divide_d>>(0x8D, {{25, 25}, {27, 26}, {27, 27}, {28, 27}});
    page.in_all_modes<WithOperand<u16, divide_q>>(0x8E, {{34, 34}, {36, 35}, {36, 36}, {37, 36}});
    page.in_all_modes<WithOperand<u16, multiply_d>>(0x8F, {{28, 28}, {30, 29}, {30, 30}, {31, 30}});
    return page;
}

constexpr auto page3 = make_page3();

constexpr HitachiPage make_page1() {
    HitachiPage page = common_page1(HitachiPage(hd6309_illegal, {19}));
    page.in_modify_rows<MaskMemory<or_bits>>(0x1, {{}, {6}, {7}, {7}});
    page.in_modify_rows<MaskMemory<and_bits>>(0x2, {{}, {6}, {7}, {7}});
    page.in_modify_rows<MaskMemory<exclusive_or>>(0x5, {{}, {6}, {6}, {7}});
    page.in_modify_rows<MaskMemory<test_bits>>(0xB, {{}, {6}, {7}, {5}});
    page.define(0x10, run_prefixed<page2>, {0});
    page.define(0x11, run_prefixed<page3>, {0});
    page.define(0x14, extend_sign_of_w, {2, 1});
    page.define(0x1D, extend_sign<FLAG_N | FLAG_Z>, {2, 1});
    page.define(0x1E, exchange<Access>, {8, 5});
    page.define(0x1F, transfer<Access>, {6, 4});
    page.define(0xCD, LoadQ::run<Immediate>, {5});
    return page;
}

constexpr auto page1 = make_page1();

/// W is saved, as D is, so that a loaded state brings back all four accumulators. The items that the 6809 has come
/// first, in its order, and the HD6309's own after them; no routine runs after a load, as the mode register alone tells
/// each instruction its cycles.
void hd6309_init() {
    const StateSection section("hd6309", activecpu);
    init(section);
    section.add("W", live.w).add("V", live.v).add("MD", live.md);
}

/// A mode given from outside while the processor runs its slice, by a write of MD or a reset from a handler, paces the
/// instruction under way and those after it, as one that LDMD sets does.
void take_up_mode() {
    if (executingcpu == activecpu) page1_cycles = page1_cycle_tables[live.native()].data();
}

void hd6309_reset(RecordRef parameter) {
    reset(parameter);
    take_up_mode();
}

u32 hd6309_get_reg(int code) {
    switch (code) {
    case HD6309_E: return E::of(live);
    case HD6309_F: return F::of(live);
    case HD6309_V: return live.v;
    case HD6309_MD: return live.md;
    default: return get_reg(code);
    }
}

void hd6309_set_reg(int code, u32 value) {
    switch (code) {
    case HD6309_E: E::of(live) = low_byte(value); break;
    case HD6309_F: F::of(live) = low_byte(value); break;
    case HD6309_V: live.v = static_cast<u16>(value); break;
    case HD6309_MD:
        live.md = low_byte(value);
        take_up_mode();
        break;
    default: set_reg(code, value);
    }
}

std::string hd6309_flags_text() {
    std::string text = flags_text() + " (MD:";
    text += live.md & HD6309_MD_DIV0 ? 'E' : 'e';
    text += live.md & HD6309_MD_ILLEGAL ? 'F' : 'f';
    text += live.md & HD6309_MD_FIRQ_SAVE_ALL ? 'I' : 'i';
    text += live.md & HD6309_MD_NATIVE ? 'Z' : 'z';
    return text + ')';
}

constexpr RegisterText added_texts[] = {
    {HD6309_E, "E:%02X"}, {HD6309_F, "F:%02X"}, {HD6309_V, "V:%04X"}, {HD6309_MD, "MD:%02X"}};
constexpr auto all_texts = join(register_texts, added_texts);

// clang-format off
constexpr u8 register_layout[] = {
    M6809_A, M6809_B, HD6309_E, HD6309_F, HD6309_MD, M6809_CC, M6809_DP, LAYOUT_NEW_LINE,
    M6809_X, M6809_Y, M6809_S, M6809_U, HD6309_V, LAYOUT_NEW_LINE,
    M6809_PC, M6809_NMI_STATE, M6809_IRQ_STATE, M6809_FIRQ_STATE,
};
// clang-format on

} // namespace
} // namespace hd6309

using namespace hd6309;

constinit const CpuCoreInterface hd6309_interface = {
    .type = CPU_HD6309,
    .name = "HD6309",
    .family = "Hitachi 6309",
    .source_file = "src/cpu/hd6309/hd6309",
    .context = CpuContext(&live),
    .icount = &m6809_ICount,
    .init = hd6309_init,
    .reset = hd6309_reset,
    .execute = execute<page1>,
    .get_reg = hd6309_get_reg,
    .set_reg = hd6309_set_reg,
    .set_irq_line = m6809_set_irq_line,
    .irq_line_count = 2,
    .bus = big_endian_byte_bus(16),
    .max_inst_len = 4,
    .registers = all_texts,
    .flags_text = hd6309_flags_text,
    .reg_layout = register_layout,
    .win_layout = usual_window_layout,
};
