// The PDP-1 from outside: reset, the break lines, the console's registers and its entry in the table of processors.
#include "base/text.h"
#include "cpu/pdp1/context.h"

// Resets the processor, takes its break lines and gives the console numbered access to the
// registers, while the cycles themselves run in `pdp1_execute`. Both sides work on the shared
// `cpu`, so a change made here may have to reach a loop that is in the middle of running. For
// that, the setters raise `attention`, directly or through `update_breaks`, and the loop then
// stops at the end of its cycle to look around. A register code is tried as a word, then as a
// switch, then against the few fields that are left.
int pdp1_ICount = 0;

using namespace pdp1;

namespace {

// Serves both the reset and the console's pulse, which leaves AC, IO, the switches and the levels
// of the break lines alone. IOC must come out true, because a waiting in-out transfer calls its
// device only while it is set. Without the sixteen channels no instruction can enable one, so
// channel 0 starts enabled. `update_breaks` comes after the clearing, since it derives `due` from
// those fields.
void start_clear() {
    cpu.pc = cpu.ir = 0;
    cpu.run = cpu.cyc = cpu.defer = cpu.ov = cpu.rim = false;
    cpu.exd = cpu.ext_address = false;
    cpu.ioh = cpu.ios = false;
    cpu.ioc = true;
    cpu.rim_step = cpu.break_cycle = 0;
    cpu.sbm = cpu.restore_pending = cpu.break_hold = false;
    cpu.enabled = cpu.options.sixteen_channel_sbs ? 0 : 1;
    cpu.requested = cpu.in_progress = 0;
    update_breaks();
    if (cpu.options.io_start_clear) cpu.options.io_start_clear();
}

// The options are copied before `start_clear`, which reads them for the channels and the device
// routine. The field mask holds the address bits above the 12 within a field: 070000 adds three
// for 15 bits, 0170000 four for 16.
void pdp1_reset(RecordRef parameter) {
    cpu = {};
    if (const auto* options = parameter.as<Pdp1ResetParam>()) cpu.options = *options;
    if (cpu.options.extend_mode == 1) cpu.field_mask = 070000;
    if (cpu.options.extend_mode == 2) cpu.field_mask = 0170000;
    start_clear();
}

// Acts on changes alone. A rising line on an enabled channel also latches a request, which
// outlasts the line: after a short pulse on enabled channel 3, bit 3 of `lines` is clear again,
// but bit 3 of `requested` stays until its break begins.
void pdp1_set_irq_line(int line, bool asserted) {
    const int channels = cpu.options.sixteen_channel_sbs ? 16 : 1;
    if (line < 0 || line >= channels || bit(cpu.lines, line) == asserted) return;
    set_bits(cpu.lines, 1 << line, asserted);
    if (asserted) cpu.requested |= cpu.enabled & 1 << line;
    update_breaks();
}

/// A register, or one bit of it.
struct Word {
    // Null when the code names no word. The mask is then 0, which does not count as one bit.
    u32* value = nullptr;
    u32 mask = 0;

    bool is_one_bit() const { return std::has_single_bit(mask); }
};

// Relies on the order of `Pdp1Register`: PDP1_PF3 less PDP1_PF is 3, the number of the flag.
Word find_word(int code) {
    if (code >= PDP1_PF1 && code <= PDP1_PF6) return {&cpu.flags, numbered_bit(code - PDP1_PF)};
    if (code >= PDP1_SS1 && code <= PDP1_SS6) return {&cpu.ss, numbered_bit(code - PDP1_SS)};
    switch (code) {
    case REG_PC:
    case PDP1_PC: return {&cpu.pc, cpu.address_mask()};
    case PDP1_IR: return {&cpu.ir, 037};
    case PDP1_MB: return {&cpu.mb, WORD};
    case PDP1_MA: return {&cpu.ma, cpu.address_mask()};
    case PDP1_AC: return {&cpu.ac, WORD};
    case PDP1_IO: return {&cpu.io, WORD};
    case PDP1_PF: return {&cpu.flags, ALL_SIX};
    case PDP1_TA: return {&cpu.ta, 0177777};
    case PDP1_TW: return {&cpu.tw, WORD};
    case PDP1_SS: return {&cpu.ss, ALL_SIX};
    default: return {};
    }
}

/// The flip-flops that the console can set and clear as it likes.
bool* find_switch(int code) {
    switch (code) {
    case PDP1_SNGLSTEP: return &cpu.single_step;
    case PDP1_SNGLINST: return &cpu.single_instruction;
    case PDP1_EXS: return &cpu.extend_switch;
    case PDP1_RUN: return &cpu.run;
    case PDP1_OV: return &cpu.ov;
    case PDP1_RIM: return &cpu.rim;
    case PDP1_SBM: return &cpu.sbm;
    default: return nullptr;
    }
}

constexpr RegisterText register_texts[] = {
    {PDP1_PC, "PC:0%06o"},      {PDP1_IR, "IR:0%02o"}, {PDP1_MB, "MB:0%06o"},          {PDP1_MA, "MA:0%06o"},
    {PDP1_AC, "AC:0%06o"},      {PDP1_IO, "IO:0%06o"}, {PDP1_PF, "FLAGS:0%02o"},       {PDP1_TA, "TA:0%06o"},
    {PDP1_TW, "TW:0%06o"},      {PDP1_SS, "SS:0%02o"}, {PDP1_SNGLSTEP, "SNGLSTEP:%X"}, {PDP1_SNGLINST, "SNGLINST:%X"},
    {PDP1_EXS, "EXS:%X"},       {PDP1_RUN, "RUN:%X"},  {PDP1_CYC, "CYC:%X"},           {PDP1_DF, "DF:%X"},
    {PDP1_BRKCTR, "BRKCTR:%X"}, {PDP1_OV, "OV:%X"},    {PDP1_RIM, "RIM:%X"},           {PDP1_SBM, "SBM:%X"},
    {PDP1_EXD, "EXD:%X"},       {PDP1_IOC, "IOC:%X"},  {PDP1_IOH, "IOH:%X"},           {PDP1_IOS, "IOS:%X"},
};

std::string numbered_bit_text(int code) {
    if (!find_word(code).is_one_bit()) return "";
    return code < PDP1_SS ? strprintf("FLAG%d:%X", code - PDP1_PF, pdp1_get_reg(code))
                          : strprintf("SENSE%d:%X", code - PDP1_SS, pdp1_get_reg(code));
}

int pdp1_dasm(std::string& text, Offset pc) {
    text = strprintf("0%06o", read(pc));
    return 1;
}

// clang-format off
constexpr u8 register_layout[] = {
    PDP1_PC, PDP1_IR, PDP1_MB, PDP1_MA, PDP1_AC, PDP1_IO, PDP1_PF, LAYOUT_NEW_LINE,
    PDP1_TW, PDP1_TA, PDP1_SS, PDP1_SNGLSTEP, PDP1_SNGLINST, LAYOUT_NEW_LINE,
    PDP1_RUN, PDP1_CYC, PDP1_DF, PDP1_OV, PDP1_RIM, PDP1_EXD,
};
// clang-format on

constexpr u8 window_layout[] = {0, 0, 80, 4, 0, 5, 24, 17, 25, 5, 55, 8, 25, 14, 55, 8, 0, 23, 80, 1};

} // namespace

// Shifting by the zeros below the mask brings a single flag or sense switch down to 0 or 1.
u32 pdp1_get_reg(int code) {
    if (const Word word = find_word(code); word.value) return (*word.value & word.mask) >> std::countr_zero(word.mask);
    if (const bool* state = find_switch(code)) return *state;
    switch (code) {
    case PDP1_CYC: return cpu.cyc;
    case PDP1_DF: return cpu.defer;
    case PDP1_BRKCTR: return cpu.break_cycle;
    case PDP1_EXD: return cpu.exd;
    case PDP1_IOC: return cpu.ioc;
    case PDP1_IOH: return cpu.ioh;
    case PDP1_IOS: return cpu.ios;
    default: return 0;
    }
}

// A device routine may write here during an instruction, and the inner loop tests neither RUN nor
// IOS, hence `attention`. A single flag takes the truth of the value, so 2 sets it, while a whole
// register takes the value cut to its width.
void pdp1_set_reg(int code, u32 value) {
    cpu.attention = true;
    if (const Word word = find_word(code); word.value && word.is_one_bit())
        set_bits(*word.value, word.mask, value);
    else if (word.value)
        *word.value = value & word.mask;
    // Must precede the switch below, where `update_breaks` reads the new SBM.
    if (bool* state = find_switch(code)) *state = value;
    switch (code) {
    case PDP1_SBM: update_breaks(); break;
    case PDP1_EXD: cpu.exd = value && cpu.field_mask; break;
    case PDP1_START_CLEAR: start_clear(); break;
    case PDP1_IO_COMPLETE: cpu.ios = true; break;
    }
}

// Word addresses of up to 16 bits, times four, need the 18 address bits of the bus.
constinit const CpuCoreInterface pdp1_interface = {
    .type = CPU_PDP1,
    .name = "PDP1",
    .family = "DEC PDP-1",
    .version = "2.0",
    .source_file = "dorv/cpu/pdp1/pdp1",
    .context = CpuContext(&cpu),
    .icount = &pdp1_ICount,
    .init = [] { cpu = {}; },
    .reset = pdp1_reset,
    .execute = pdp1_execute,
    .get_reg = pdp1_get_reg,
    .set_reg = pdp1_set_reg,
    .set_irq_line = pdp1_set_irq_line,
    .irq_line_count = 0,
    .bus = cpu_bus<Bus32be>(18),
    .max_inst_len = 3,
    .registers = register_texts,
    .register_text = numbered_bit_text,
    .flags_text = [] { return flag_letters(cpu.flags, "123456") + '-' + flag_letters(cpu.ss, "123456"); },
    .reg_layout = register_layout,
    .win_layout = window_layout,
    .dasm = pdp1_dasm,
};
