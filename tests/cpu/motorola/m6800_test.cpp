// The 6800 family beyond its arithmetic on bytes: what the types add, interrupts, and the 6803's ports and timer.
#include "core/cpu.h"
#include "core/state.h"
#include "cpu/m6800/m6800.h"
#include "program_bench.h"
#include "support/log_capture.h"

namespace {

using testing::ElementsAre;

// These are codes for set_reg and reg, not values, so a row such as {A, 0xD0} pairs a register
// code with its content.
constexpr int A = M6800_A, B = M6800_B, X = M6800_X, S = M6800_S, CC = M6800_CC;
// Vector addresses. A test compares the program counter with handler_of(vector), never with the
// vector itself.
constexpr u16 TRAP = 0xFFEE, OVERFLOW = 0xFFF2, COMPARE = 0xFFF4, CAPTURE = 0xFFF6, IRQ = 0xFFF8, NMI = 0xFFFC;
constexpr u8 NOP = 0x01, CLI = 0x0E, SEI = 0x0F, SLP = 0x1A, RTI = 0x3B, WAI = 0x3E;

// clang-format off
TEST(M6800, RunsTheInstructionsOfEachType) {
    check_instructions(CPU_M6800, {
        {"TPA", {0x07}, {}, {{A, 0xD0}}, 2},
        {"TSX", {0x30}, {}, {{X, STACK + 1}}, 4},
        {"TXS", {0x35}, {}, {{S, 0xFFFF}}, 4},
        {"SBA", {0x10}, {{A, 1}, {B, 2}}, {{A, 0xFF}, {CC, 0x19}}, 2},
        {"LDAA indexed wraps", {0xA6, 0xFF}, {{X, 0xFF02}, {byte_at(1), 7}}, {{A, 7}}, 5},
        {"CPX leaves C", {0x8C, 0x10, 0x00}, {{X, 0x0FFF}}, {{CC, 0x18}}, 3},
        {"JSR", {0xBD, 0x12, 0x34}, {}, {{REG_PC, 0x1234}, {byte_at(STACK), 3}, {S, STACK - 2}}, 9},
        {"SWI", {0x3F}, {{CC, 1}}, {{REG_PC, handler_of(0xFFFA)}, {byte_at(STACK - 6), 1}, {CC, 0x11}}, 12},
        {"no LDD", {0xCC}, {}, {}, 2},
    });
    // Flags from 16-bit results: LSRD turns $0101 into $0080 and shifts a 1 into C, and V is N xor
    // C, hence $13. MUL gives 15 * 9 = 135 and copies bit 7 of B into C, but leaves the preset Z
    // alone.
    check_instructions(CPU_M6803, {
        {"CPX", {0x8C, 0x10, 0x00}, {{X, 0x0FFF}}, {{CC, 0x19}}, 4},
        {"LSRD", {0x04}, {{A, 1}, {B, 1}}, {{A, 0}, {B, 0x80}, {CC, 0x13}}, 3},
        {"SUBD", {0x83, 0, 1}, {}, {{A, 0xFF}, {B, 0xFF}, {CC, 0x19}}, 4},
        {"MUL leaves Z", {0x3D}, {{A, 15}, {B, 9}, {CC, 0x14}}, {{B, 135}, {CC, 0x15}}, 10},
        {"PSHX", {0x3C}, {{X, 0x0102}}, {{byte_at(STACK - 1), 1}, {byte_at(STACK), 2}}, 4},
        {"no XGDX", {0x18}, {{X, 1}}, {{X, 1}}, 2},
    });
    // An undefined opcode enters the TRAP vector here instead of being passed over. The low byte
    // on the stack is 1, so the return address lies just past the opcode.
    check_instructions(CPU_HD63701, {
        {"XGDX", {0x18}, {{X, 0x0102}, {B, 3}}, {{A, 1}, {B, 2}, {X, 3}}, 2},
        {"AIM direct", {0x71, 0x0F, 0x20}, {{byte_at(0x20), 0xF5}}, {{byte_at(0x20), 5}}, 6},
        {"OIM indexed", {0x62, 0x0F, 0x20}, {{X, 0x100}}, {{byte_at(0x120), 0x0F}}, 7},
        {"undefined", {0x00}, {}, {{REG_PC, handler_of(TRAP)}, {byte_at(STACK), 1}}, 14},
    });
    // ADX immediate adds a byte and takes its flags from the low half: $FF + 1 carries out of bit
    // 3 and bit 7 and leaves $00, so H, Z and C make $25 although X becomes $100. The extended
    // form adds a word: $01 at $2000 is its high byte, so $FF + $0100 = $1FF.
    check_instructions(CPU_NSC8105, {
        {"BSR at $4E", {0x4E, 0x10}, {}, {{REG_PC, START + 0x12}, {byte_at(STACK), 2}}, 8},
        {"LDAA # at $45", {0x45, 0x80}, {}, {{A, 0x80}, {CC, 0x18}}, 2},
        {"TAP at $05", {0x05}, {{A, 0xC1}}, {{CC, 0xC1}}, 2},
        {"INCB at $9C", {0x9C}, {{B, 0x7F}}, {{B, 0x80}, {CC, 0x1A}}, 2},
        {"ADX immediate", {0xEC, 1}, {{X, 0xFF}, {CC, 0}}, {{X, 0x100}, {CC, 0x25}}, 5},
        {"ADX extended", {0xFC, 0x20, 0}, {{X, 0xFF}, {byte_at(0x2000), 1}}, {{X, 0x1FF}}, 4},
    });
}
// clang-format on

/// The 6808 is a 6800, and the NSC8105 one with bits 0 and 1 and bits 6 and 7 of its opcodes exchanged. The 6803
/// runs the 6800's instructions alike but in its own time, and its CPX sets C; the HD63701 runs the 6803's alike.
TEST(M6800, RunsTheInstructionsOfItsRelativesAlike) {
    // The same seed yields the same operands and the same start on every type, so two outcomes can
    // be compared directly. The first operand byte stays within $20 to $27, which puts an extended
    // address in $2000 to $27FF.
    const auto run = [](CpuType type, u8 opcode, unsigned seed) {
        std::mt19937 random(seed);
        const std::vector<u8> code = {opcode, static_cast<u8>(0x20 + random() % 8), static_cast<u8>(random()), 0};
        return RandomStart::run(type, code, {{A, 0xFF}, {B, 0xFF}, {X, 0xFF, RandomStart::SCRATCH}, {CC, 0x3F, 0xC0}},
                                {A, B, X, S, CC, REG_PC}, seed);
    };
    // Takes its outcome by value, so the caller's copy keeps its cycles for comparisons that
    // include time.
    const auto untimed = [](RandomStart::Outcome outcome) {
        outcome.cycles = 0;
        return outcome;
    };
    for (int opcode = 0; opcode < 256; ++opcode) {
        SCOPED_TRACE(opcode);
        const int row = opcode >> 4, column = opcode & 15;
        // LSRD, ASLD, PULX, ABX, PSHX, MUL, SUBD, ADDD, LDD and STD sit in these places. They are
        // left out only of the comparison with the 6800; the one with the HD63701 still covers
        // them.
        const bool added_by_6803 = (row == 0 && (column == 4 || column == 5)) ||
                                   (row == 3 && (column == 8 || column == 0xA || column == 0xC || column == 0xD)) ||
                                   (row >= 8 && column == 3) || (row >= 0xC && (column == 0xC || column == 0xD));
        // Bits 2 to 5 stay, bits 0 and 6 move up and bits 1 and 7 move down. BSR, $8D, gives $0C |
        // $02 | $40 = $4E.
        const int nsc8105_opcode = (opcode & 0x3C) | (opcode & 0x41) << 1 | (opcode & 0x82) >> 1;
        for (unsigned seed = 1; seed <= 4; ++seed) {
            const auto m6800 = run(CPU_M6800, opcode, seed);
            EXPECT_TRUE(run(CPU_M6808, opcode, seed) == m6800);
            // The exchange maps $EC and $FC onto themselves, and there the NSC8105 has its own
            // ADX.
            if (opcode != 0xEC && opcode != 0xFC) {
                EXPECT_TRUE(run(CPU_NSC8105, nsc8105_opcode, seed) == m6800);
            }

            // Opened after the 6800 types have run, so that only what the 6803 logs decides
            // whether the opcode is defined on it.
            const LogCapture log;
            auto m6803 = untimed(run(CPU_M6803, opcode, seed));
            if (log.text().find("illegal opcode") == std::string::npos) {
                EXPECT_TRUE(untimed(run(CPU_HD63701, opcode, seed)) == m6803); // defined on the 6803
            }
            if (added_by_6803) continue;
            auto like_6800 = untimed(m6800);
            // Index 4 is CC in the list of registers that run asks for. All of CC is blanked on
            // both sides, so this comparison says nothing of CPX's other flags. It alters m6803
            // and must therefore follow the comparison with the HD63701.
            if (row >= 8 && column == 0xC) like_6800.registers[4] = m6803.registers[4] = 0; // CPX and its C
            EXPECT_TRUE(m6803 == like_6800);
        }
    }
}

TEST(M6800, TakesAnInterruptOneInstructionAfterCli) {
    ProgramBench bench(CPU_M6800, {CLI, SEI, NOP, CLI, NOP});
    bench.poke(handler_of(IRQ), {RTI});
    for (const auto [code, value] : {Fact{A, 1}, {B, 2}, {X, 0x0304}}) bench.set_reg(code, value);
    bench.execute();
    bench.set_irq_line(M6800_IRQ_LINE, HOLD_LINE);
    // SEI, NOP and CLI at 2 cycles each. The first CLI lets one more instruction run, and as that
    // is SEI, the mask is back before the request can be taken.
    EXPECT_EQ(bench.step(3), 6);
    // The NOP after the second CLI still runs, then the entry costs 12 cycles.
    EXPECT_EQ(bench.execute(), 2 + 12);
    EXPECT_EQ(bench.pc(), handler_of(IRQ));
    // From the lowest address up: CC, B, A, X and the return address, which points past the last
    // NOP.
    EXPECT_THAT(bench.peek(bench.sp() + 1, 7), ElementsAre(0, 2, 1, 3, 4, high_byte(START), 5));
    bench.execute();
    EXPECT_EQ(bench.pc(), START + 5u);
    EXPECT_EQ(bench.reg(X), 0x0304u);
}

TEST(M6800, AnswersForItsRegistersByCode) {
    ProgramBench bench(CPU_M6800, {});
    bench.set_reg(CC, 0xD5);
    bench.set_reg(X, 0x1234);
    // $D5 is 1101 0101: bits 7 and 6 have no name and print as question marks, and I, Z and C are
    // set.
    EXPECT_EQ(cpunum_flags(0), "??.I.Z.C");
    EXPECT_EQ(cpunum_dump_state(0),
              "CPU #0 [M6800]\nPC:0400 S:8000 CC:D5 A:00 B:00 X:1234 \nNMI:0 IRQ:0 \n0400: $00\n\n");
    EXPECT_EQ(bench.reg(7), 0u);

    check_stack_words(bench, S);

    // The codes of the line states drive the lines.
    bench.set_reg(M6800_IRQ_STATE, 1);
    EXPECT_EQ(bench.pc(), START);
    bench.set_reg(M6800_NMI_STATE, 1);
    EXPECT_EQ(bench.pc(), handler_of(NMI));
    bench.set_reg(CC, 0);
    bench.set_reg(M6800_IRQ_STATE, 0);
    bench.set_reg(M6800_IRQ_STATE, 1);
    EXPECT_EQ(bench.pc(), handler_of(IRQ));
    // Two frames of seven bytes, one for each interrupt, below the $2000 where check_stack_words
    // leaves S.
    EXPECT_EQ(bench.sp(), 0x2000u - 14);
}

TEST(M6800, StacksOnceForAWaitEvenAcrossASavedState) {
    for (const u8 wait : {WAI, SLP}) {
        ProgramBench bench(CPU_HD63701, {wait});
        bench.poke(handler_of(NMI), {NOP});
        bench.execute(100);
        const std::vector<u8> state = state_save_capture();
        // The reset ends the wait, so that only the restored state can bring it back.
        bench.reset();
        ASSERT_TRUE(state_save_restore(state));

        bench.set_irq_line(M6800_IRQ_LINE, ASSERT_LINE);
        // The request is masked and wakes neither instruction: the whole slice passes with the
        // program counter just after the wait.
        EXPECT_EQ(bench.execute(200'000), 200'000);
        EXPECT_EQ(bench.pc(), START + 1u);
        bench.set_irq_line(IRQ_LINE_NMI, ASSERT_LINE);
        // The handler's NOP takes 1 cycle. WAI has already pushed the registers and pays 4 for the
        // entry, while SLP has pushed nothing and pays the full 12. Either way one frame lies on
        // the stack; if the state lost the wait, WAI would push a second.
        EXPECT_EQ(bench.execute(), 1 + (wait == WAI ? 4 : 12));
        EXPECT_EQ(bench.sp(), STACK - 7u);
    }
}

// The 6803's own registers

constexpr u8 TCSR = 0x08;

// Holds the last byte that port_w received.
u8 driven_lines;

constexpr ReadRange8 read_map[] = {{0x00, 0x1F, m6803_internal_registers_r}, {0x20, 0xFFFF, HANDLER_RAM}};
constexpr WriteRange8 write_map[] = {{0x00, 0x1F, m6803_internal_registers_w}, {0x20, 0xFFFF, HANDLER_RAM}};

u8 port_r(Offset) { return 0xA5; }
void port_w(Offset, u8 data) { driven_lines = data; }

constexpr ReadRange8 port_read_map[] = {{M6803_PORT2, M6803_PORT2, port_r}};
constexpr WriteRange8 port_write_map[] = {{M6803_PORT2, M6803_PORT2, port_w}};

// A 6803 with its internal registers at $00 to $1F, RAM above them and only port 2 wired to the
// handlers.
struct M6803Bench : ProgramBench {
    explicit M6803Bench(const std::vector<u8>& program)
        : ProgramBench(CPU_M6803, program, [](MachineDescription& machine) {
              machine.cpus[0].read_map = read_map;
              machine.cpus[0].write_map = write_map;
              machine.cpus[0].port_read_map = port_read_map;
              machine.cpus[0].port_write_map = port_write_map;
          }) {}
};

TEST(M6803, DrivesOnlyTheOutputsOfAPort) {
    M6803Bench bench({});
    bench.poke(0x01, {0x0F});
    bench.poke(0x03, {0x3C});
    // The direction register makes bits 0 to 3 outputs. They come from the written $3C and the
    // upper four from the input $A5: $0C | $A0 = $AC.
    EXPECT_EQ(driven_lines, 0xAC);
    EXPECT_EQ(bench.peek(0x03), 0xAC);
    EXPECT_EQ(bench.peek(0x01), 0x0F);
}

TEST(M6803, InterruptsAtTheRateThatTheCompareHandlerSets) {
    M6803Bench bench({
        0xCC, 0x03, 0xE8, 0xDD, 0x0B, // LDD #1000; STD compare
        0x86, 0x08, 0x97, TCSR, CLI,  // enable the compare interrupt
        0x20, 0xFE,                   // BRA *
    });
    bench.poke(handler_of(COMPARE), {
                                        0x96, TCSR, 0xDC, 0x0B,       // LDAA TCSR; LDD compare
                                        0xC3, 0x03, 0xE8, 0xDD, 0x0B, // ADDD #1000; STD compare
                                        0x7C, 0x00, 0x80, RTI,        // INC $80
                                    });
    // The handler adds 1000 to the old compare value, not to the counter, so its own delay does
    // not build up, and the sum wraps at 16 bits as the counter does. Matches at 1000, 2000 and so
    // on up to 200,000 make 200, which still fits the byte at $80. The extra 500 cycles let the
    // last handler finish well before the next match.
    for (int cycles = 0; cycles < 200'500;) cycles += bench.execute(100);
    EXPECT_EQ(bench.peek(0x80), 200);
}

TEST(M6803, ClearsAnEventOnlyAfterTheProgramHasSeenIt) {
    M6803Bench bench({0x20, 0xFE});
    bench.poke(0x09, {0}); // presets the counter to $FFF8
    // Ten cycles take the counter from $FFF8 past $FFFF, which raises both the compare event, $40,
    // and the overflow event, $20.
    bench.execute(10);
    bench.poke(TCSR, {0x00});
    bench.peek(0x09);
    bench.poke(0x0B, {0xFF});
    // The accesses above would clear both events had TCSR been read first, but it had only been
    // written. This read is the one that counts as seeing them.
    EXPECT_EQ(bench.peek(TCSR), 0x60);

    // Reading the counter's low byte or the compare register clears nothing; writing the compare
    // register clears its event, and reading the counter's high byte clears the overflow.
    bench.peek(0x0A, 3);
    EXPECT_EQ(bench.peek(TCSR), 0x60);
    bench.poke(0x0B, {0xFF});
    EXPECT_EQ(bench.peek(TCSR), 0x20);

    bench.set_reg(CC, 0);
    // Bit 2 enables the overflow interrupt, which is taken at once as the event is still pending.
    // The two top bits of $C4 do not stick, as the last read shows.
    bench.poke(TCSR, {0xC4});
    EXPECT_EQ(bench.pc(), handler_of(OVERFLOW));
    bench.peek(0x09);
    EXPECT_EQ(bench.peek(TCSR), 0x04);
}

TEST(M6803, CapturesTheCounterOnTheChosenEdge) {
    M6803Bench bench({NOP, NOP, NOP});
    bench.set_reg(CC, 0);
    // Enables the capture interrupt and, with bit 1 clear, chooses the falling edge. The rise
    // below must do nothing: had it captured, the value would be 0 and not the 6 cycles of the
    // three NOPs.
    bench.poke(TCSR, {0x10});
    bench.set_irq_line(M6800_TIN_LINE, ASSERT_LINE);
    bench.step(3);
    bench.set_irq_line(M6800_TIN_LINE, CLEAR_LINE);
    EXPECT_EQ(bench.pc(), handler_of(CAPTURE));
    EXPECT_THAT(bench.peek(0x0D, 2), ElementsAre(0, 6));
}

TEST(M6803, EntersOneInterruptWhenItsStackRunsThroughTheTimer) {
    M6803Bench bench({0x20, 0xFE});
    // Longer than the counter's 65,536 cycles, so an overflow is pending.
    bench.execute(70'000);
    bench.set_reg(REG_PC, 0x0404); // either byte enables the overflow interrupt
    bench.set_reg(S, TCSR);
    bench.set_reg(CC, 0);
    bench.poke(TCSR, {0x04});
    // The first push of the entry writes $04 to TCSR itself, enabling the pending interrupt anew
    // in the middle of the entry. A second entry there would leave S another seven bytes lower.
    EXPECT_EQ(bench.sp(), TCSR - 7u);
}

} // namespace
