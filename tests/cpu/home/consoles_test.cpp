// The processors of early consoles: S2650, CP1600, CDP1802 and F8.
#include "bench.h"
#include "core/interrupts.h"
#include "cpu/cdp1802/cdp1802.h"
#include "cpu/cp1600/cp1600.h"
#include "cpu/f8/f8.h"
#include "cpu/s2650/s2650.h"
#include "support/cost_grid.h"

#include <gtest/gtest.h>

namespace {

// Runs short hand-assembled programs on emulated S2650, CDP1802, CP1600 and F8 cores and compares
// registers, memory and cycle counts with known results. A test usually builds a fresh bench with
// its code at address 0, pokes extra bytes and presets registers, then calls execute() or steps()
// and reads the state back. The cost helpers do this once per opcode, so a loop can compare a
// core's timing with a rule or table. The tests of interrupts and control flow depend on their
// order of calls, since later expectations continue from the state that earlier steps left.
TEST(SumPrograms, AddUpToOneHundred) {
    for (const SumProgram& program : sum_programs()) {
        // A new bench for each program keeps one sum's registers and memory from leaking into the
        // next. The expected sum is 100 * 101 / 2 = 5050.
        ProgramOnBench bench(program.type, program.code);
        EXPECT_EQ(run_sum_pass(bench).sum, 100u * 101 / 2) << program.name;
    }
}

/// From a reset, with zeros for operands, so that no operand is indirect.
int cost_of_word(CpuType type, u32 opcode) {
    // The two zeros follow the opcode as operand bytes or words. Opcodes that need fewer simply
    // don't reach them, because one execute() runs a single instruction and returns its cost.
    ProgramOnBench bench(type, {opcode, 0, 0});
    return bench.execute();
}

int cost_of(CpuType type, u8 opcode) { return cost_of_word(type, opcode); }

TEST(S2650, EachOpcodeCostsItsCycles) {
    for (int opcode = 0; opcode < 256; ++opcode) {
        // Masking the two lowest bits gives the group of four opcodes that differ in the register
        // they name. 0x35 thus falls in group 0x34 and costs 3, while 0x84, also with a low digit
        // below 8, costs 2.
        const int low = opcode % 16, high = opcode / 16, group = opcode & 0xFC;
        const bool slower = group == 0x34 || group == 0x54 || group == 0xD4 || group == 0xF4;
        // Low digits 8 to 11 cost 3. From 12 up the parity of the high digit decides: 0x0C has
        // high digit 0 and costs 4, 0x1C has high digit 1 and costs 3.
        const int expected = low < 8 ? (slower ? 3 : 2) : low < 12 ? 3 : high % 2 ? 3 : 4;
        EXPECT_EQ(cost_of(CPU_S2650, opcode), expected) << std::hex << opcode;
    }
}

TEST(Cdp1802, EachOpcodeCostsTwoCyclesAndALongSkipOrConditionalBranchThree) {
    for (int opcode = 0; opcode < 256; ++opcode)
        EXPECT_EQ(cost_of(CPU_CDP1802, opcode), opcode >= 0xC5 && opcode <= 0xCF ? 3 : 2) << std::hex << opcode;
}

TEST(S2650, SumsSetTrueOverflowAndDigitCarry) {
    constexpr u32 ADDI = 0x84, SUBI = 0xA4, C = 0x01, OVF = 0x04, WC = 0x08, IDC = 0x20, PLUS = 0x40, MINUS = 0x80;
    // Each row holds opcode, R0, operand, PS before, R0 after and PS after. For subtraction C and
    // IDC set mean that no borrow occurred. With WC set the carry takes part: 0x01 + 0x0F + 1 =
    // 0x11, and with C clear 0x21 - 0x0F - 1 = 0x11. In that last row the low digit borrows, so
    // IDC stays clear while C is set.
    const std::array<u32, 6> cases[] = {
        {ADDI, 0x01, 0x7F, 0, 0x80, MINUS | IDC | OVF},    {ADDI, 0xFF, 0x01, 0, 0x00, IDC | C},
        {ADDI, 0x01, 0x0F, WC | C, 0x11, PLUS | WC | IDC}, {SUBI, 0x00, 0x01, 0, 0xFF, MINUS},
        {SUBI, 0x80, 0x01, 0, 0x7F, PLUS | OVF | C},       {SUBI, 0x21, 0x0F, WC, 0x11, PLUS | WC | C},
    };
    for (const auto& [opcode, left, right, before, result, after] : cases) {
        ProgramOnBench bench(CPU_S2650, {opcode, right});
        bench.set_reg(S2650_R0, left);
        bench.set_reg(S2650_PS, before);
        bench.execute();
        EXPECT_EQ(bench.reg(S2650_R0), result);
        EXPECT_EQ(bench.reg(S2650_PS), after) << left << ", " << right;
    }
}

TEST(S2650, IndexesAfterAPointerThatWrapsInItsPage) {
    // The operand bytes 0xBF 0xFF hold the indirect bit, the increment mode and the address
    // 0x1FFF. The pointer's high byte is there, but its low byte comes from address 0, the start
    // of the same 8K page, which is why a data byte stands before the code. The pointer is 0x3042,
    // and R1 goes from 0 to 1 before it is added, giving 0x3043.
    ProgramOnBench bench(CPU_S2650, {0x42, 0x0D, 0xBF, 0xFF, 0x77, 0x10}); // data; LODA,R1 *1FFF,+; PPSL RS
    bench.poke(0x1FFF, {0x30});
    bench.poke(0x3043, {0x99});
    // Execution has to start past the data byte at 0.
    bench.set_reg(REG_PC, 1);
    // The absolute load costs 4 cycles and the indirection adds 2.
    EXPECT_EQ(bench.execute(), 6);
    EXPECT_EQ(bench.reg(S2650_R0), 0x99u);
    // PPSL switches the register bank. R1 then names the other bank's register, still 0, and the
    // incremented index is found under R1A.
    bench.execute();
    EXPECT_EQ(bench.reg(S2650_R1), 0u);
    EXPECT_EQ(bench.reg(S2650_R1A), 1u);
}

TEST(S2650, LpsuLeavesSenseAloneAndLetsAWaitingInterruptIn) {
    ProgramOnBench bench(CPU_S2650, {0x76, 0x20, 0x04, 0x80, 0x92, 0x40, 0xC0}); // PPSU II; LODI,R0 S; LPSU; HALT
    bench.poke(0x10, {0x23, 0x00});
    bench.poke(0x2300, {0x37}); // RETE
    // The first two instructions set the interrupt inhibit and load R0 with the sense bit alone,
    // so the LPSU at address 4 will clear the inhibit.
    bench.steps(2);
    // Bit 7 of the vector 0x90 asks for indirection, so the handler's address is read from 0x10
    // and 0x11, giving 0x2300.
    cpu_irq_line_vector_w(0, S2650_IRQ_LINE, 0x90);
    bench.set_irq_line(S2650_IRQ_LINE, HOLD_LINE);
    // The held request must not move the program counter while interrupts are inhibited.
    EXPECT_EQ(bench.reg(REG_PC), 4u);
    bench.execute();
    EXPECT_EQ(bench.reg(REG_PC), 0x2300u);
    // R0 had bit 7 set when LPSU copied it, yet the sense input must still read 0.
    EXPECT_EQ(bench.reg(S2650_SI), 0u);

    // RETE returns to the HALT at 5, which uses up the rest of the slice without moving the
    // program counter.
    EXPECT_EQ(bench.execute(100), 100);
    EXPECT_EQ(bench.reg(REG_PC), 5u);
    // A request ends the halt. The return address is the one after HALT, so the handler comes back
    // to 6 and not to 5.
    bench.set_irq_line(S2650_IRQ_LINE, HOLD_LINE);
    bench.execute();
    EXPECT_EQ(bench.reg(REG_PC), 6u);
}

TEST(S2650, RotatesComparesTestsAndAdjustsDecimals) {
    constexpr u32 C = 0x01, COM = 0x02, OVF = 0x04, WC = 0x08, IDC = 0x20, PLUS = 0x40, MINUS = 0x80;
    const struct {
        const char* name;
        // PSL is compared whole, so a row also pins the flags an instruction must leave alone. A
        // rotate through C copies bit 5 of the result to IDC: 0x90 with C set becomes 0x21, with C
        // from the old bit 7 and OVF because the sign changed. DAR adds 10 to each digit whose
        // carry is clear, so 0xE3 becomes 0x8D. TPSL tests the old condition bits before it
        // replaces them, and SPSL stores PSL before setting the condition from the value.
        u32 opcode, operand, r0, psl, new_r0, new_psl;
    } cases[] = {
        {"rrr alone", 0x50, 0, 0x01, 0, 0x80, MINUS | OVF},
        {"rrr through c", 0x50, 0, 0x01, WC, 0x00, WC | C},
        {"rrl through c", 0xD0, 0, 0x90, WC | C, 0x21, PLUS | IDC | WC | OVF | C},
        {"rrl alone", 0xD0, 0, 0x40, C, 0x80, MINUS | OVF | C},
        {"dar, neither carry", 0x94, 0, 0xE3, 0, 0x8D, 0},
        {"dar, both carries", 0x94, 0, 0x47, C | IDC, 0x47, C | IDC},
        {"comi unsigned", 0xE4, 0x01, 0x80, COM, 0x80, PLUS | COM},
        {"comi signed", 0xE4, 0x01, 0x80, 0, 0x80, MINUS},
        {"comi equal", 0xE4, 0x33, 0x33, MINUS | C, 0x33, C},
        {"tmi, all set", 0xF4, 0x30, 0xF0, PLUS, 0xF0, 0},
        {"tmi, one clear", 0xF4, 0x31, 0xF0, 0, 0xF0, MINUS},
        {"tpsl with the condition", 0xB5, 0x41, 0, PLUS | C, 0, C},
        {"tpsl, one clear", 0xB5, 0x80, 0, PLUS | C, 0, MINUS | C},
        {"spsl", 0x13, 0, 0, WC | C, WC | C, PLUS | WC | C},
    };
    for (const auto& row : cases) {
        ProgramOnBench bench(CPU_S2650, {row.opcode, row.operand});
        bench.set_reg(S2650_R0, row.r0);
        bench.set_reg(S2650_PS, row.psl);
        bench.execute();
        EXPECT_EQ(bench.reg(S2650_R0), row.new_r0) << row.name;
        EXPECT_EQ(bench.reg(S2650_PS), row.new_psl) << row.name;
    }
}

TEST(Cdp1802, AddsSubtractsAndShiftsWithDf) {
    const struct {
        const char* name;
        // DF set after a subtraction means no borrow. The SD forms take D from the operand, so
        // 0x05 - 0x07 gives 0xFE with DF clear; the SM forms take the operand from D, so the same
        // values give 0x02 with DF set. Forms with borrow subtract one more when DF was clear:
        // 0x05 - 0x07 - 1 is 0xFD.
        u32 opcode, operand, d;
        bool df;
        u32 new_d;
        bool new_df;
    } cases[] = {
        {"adi", 0xFC, 0x80, 0x90, false, 0x10, true},        {"adci", 0x7C, 0x0F, 0xF0, true, 0x00, true},
        {"sdi, below", 0xFD, 0x05, 0x07, true, 0xFE, false}, {"sdi", 0xFD, 0x07, 0x05, false, 0x02, true},
        {"smi", 0xFF, 0x05, 0x07, false, 0x02, true},        {"smbi", 0x7F, 0x07, 0x07, false, 0xFF, false},
        {"sdbi", 0x7D, 0x07, 0x07, true, 0x00, true},        {"shr", 0xF6, 0, 0x81, false, 0x40, true},
        {"shrc", 0x76, 0, 0x02, true, 0x81, false},          {"shl", 0xFE, 0, 0x81, false, 0x02, true},
        {"shlc", 0x7E, 0, 0x40, true, 0x81, false},          {"xri", 0xFB, 0xFF, 0x0F, true, 0xF0, true},
        {"sd", 0xF5, 0x05, 0x07, true, 0xFE, false},         {"sm", 0xF7, 0x05, 0x07, false, 0x02, true},
        {"adc", 0x74, 0x05, 0x07, true, 0x0D, false},        {"sdb", 0x75, 0x05, 0x07, false, 0xFD, false},
        {"smb", 0x77, 0x05, 0x07, true, 0x02, true},         {"ldx", 0xF0, 0x05, 0x07, true, 0x05, true},
    };
    for (const auto& row : cases) {
        ProgramOnBench bench(CPU_CDP1802, {row.opcode, row.operand});
        bench.poke(0x10, {static_cast<u8>(row.operand)}); // for the forms that take M(R(X))
        // X selects R2 and not R0, because P is 0 after a reset and R0 is therefore the program
        // counter.
        bench.set_reg(CDP1802_X, 2);
        bench.set_reg(CDP1802_R0 + 2, 0x10);
        bench.set_reg(CDP1802_D, row.d);
        bench.set_reg(CDP1802_DF, row.df);
        bench.execute();
        EXPECT_EQ(bench.reg(CDP1802_D), row.new_d) << row.name;
        EXPECT_EQ(bench.reg(CDP1802_DF) != 0, row.new_df) << row.name;
    }
}

TEST(Cdp1802, MovesThroughX) {
    // LDXA; STXD; STXD; SAV; MARK
    ProgramOnBench bench(CPU_CDP1802, {0x72, 0x73, 0x73, 0x78, 0x79});
    bench.poke(0x20, {0x44});
    bench.set_reg(CDP1802_X, 2);
    bench.set_reg(CDP1802_R0 + 2, 0x20);
    bench.set_reg(CDP1802_T, 0x5A);
    // LDXA reads 0x44 and moves R2 up to 0x21. The two STXD write it at 0x21 and 0x20, going down
    // each time, and SAV writes T at 0x1F without moving R2.
    bench.steps(4);
    EXPECT_EQ(bench.reg(CDP1802_D), 0x44u);
    EXPECT_EQ(bench.peek(0x1F, 3), (std::vector<u8>{0x5A, 0x44, 0x44}));
    EXPECT_EQ(bench.reg(CDP1802_R0 + 2), 0x1Fu);
    bench.execute();
    EXPECT_EQ(bench.reg(CDP1802_T), 0x20u); // X 2 and P 0, saved at R2, which then points below it
    EXPECT_EQ(bench.peek(0x1F), 0x20u);
    EXPECT_EQ(bench.reg(CDP1802_R0 + 2), 0x1Eu);
    // MARK also copies P into X, which is why X no longer selects R2.
    EXPECT_EQ(bench.reg(CDP1802_X), 0u);
}

TEST(Cp1600, StartsAtTheResetVectorAndDefersInterrupts) {
    BenchMachine bench(CPU_CP1600, [](MachineDescription& machine) {
        // The start address has to be set during machine initialisation, before the processor
        // takes it at its reset.
        machine.machine_init = [] { cpu_irq_line_vector_w(0, CP1600_RESET, 0x1000); };
    });
    // After SDBD the immediate is built from the low bytes of two words, low half first: 0x1234
    // and 0x0056 give 0x5634. The branch then holds the processor at 0x1004 for the rest of the
    // run.
    poke_bus_words(bench, 0x1000, {0x001, 0x2BE, 0x1234, 0x0056, 0x220, 1}); // SDBD; MVII to R6; B to itself
    bench.run_for(0.001);
    EXPECT_EQ(bench.reg(REG_SP), 0x5634u);

    // These words replace the loop the processor is standing on, so the next instruction it
    // fetches is EIS.
    poke_bus_words(bench, 0x1004, {0x002, 0x240, 0x100, 0x034}); // EIS; MVO; NOP
    poke_bus_words(bench, 0x2000, {0x2B7});                      // PULR R7
    cpu_irq_line_vector_w(0, CP1600_INT_INTRM, 0x2000);
    bench.set_irq_line(CP1600_INT_INTRM, ASSERT_LINE);
    // The line is already asserted, but neither EIS (4) nor MVO (11) may be followed by an
    // interrupt. It is taken after NOP, whose 6 cycles are returned together with 9 for the entry.
    for (const int cycles : {4, 11, 6 + 9}) EXPECT_EQ(bench.execute(), cycles);
    EXPECT_EQ(bench.reg(REG_PC), 0x2000u);
    EXPECT_EQ(bench.execute(), 11);
    // The pushed address was the word after NOP, and PULR R7 pops it into the program counter.
    EXPECT_EQ(bench.reg(REG_PC), 0x1008u);
}

/// With the flags clear, as after a reset, and zeros for further words.
int cp1600_cost(int opcode) {
    // Bits 3 to 5 choose the addressing mode of the opcodes from 0x240 up: mode 0 takes an address
    // from the next word, and mode 6 goes through the stack pointer.
    const int mode = bits(opcode, 3, 3);
    if (opcode == 0x004) return 12;
    if (opcode < 0x008) return opcode == 0x007 ? 6 : 4;
    if (opcode < 0x040) return 6;
    // Bit 2 makes a shift go two places, which costs 2 cycles more. From 0x078 up it no longer
    // adds to the cost.
    if (opcode < 0x080) return bit(opcode, 2) && opcode < 0x078 ? 8 : 6;
    if (opcode < 0x0C0) return opcode % 8 >= 6 ? 7 : 6;
    if (opcode < 0x200) return 6;
    if (opcode < 0x240) {
        constexpr u16 taken_with_clear_flags = 1 << 0 | 1 << 3 | 0xF600; // B, BPL, BNC, BNOV, BNEQ, BGE, BGT, BESC
        // The low four bits are the condition and bit 5 the direction, which does not affect the
        // cost. Bit 4 marks a branch on an external condition, expected not to be taken. For 0x229
        // the condition is 9, whose mask bit is set, so it costs 9; 0x221 has condition 1 and
        // costs 7.
        return !bit(opcode, 4) && bit(taken_with_clear_flags, opcode % 16) ? 9 : 7;
    }
    if (opcode < 0x280) return mode == 0 ? 11 : 9;
    return mode == 0 ? 10 : mode == 6 ? 11 : 8;
}

TEST(Cp1600, EachOpcodeCostsItsCycles) {
    for (int opcode = 0; opcode < 0x400; ++opcode) {
        if (opcode == 0x001) continue; // SDBD runs with the next instruction
        EXPECT_EQ(cost_of_word(CPU_CP1600, opcode), cp1600_cost(opcode)) << std::hex << opcode;
    }
}

TEST(Cp1600, ChargesForAnIllegalDoubleByteAndAWordItPassesOver) {
    for (const std::array<u32, 2> pair : {std::array<u32, 2>{0x001, 0x240}, std::array<u32, 2>{0x001, 0xFC00}}) {
        std::vector<u32> code;
        // 0x8000 pairs fill all 0x10000 words, so the processor meets the same pair wherever it
        // goes.
        for (int copy = 0; copy < 0x8000; ++copy) code.insert(code.end(), pair.begin(), pair.end());
        ProgramOnBench bench(CPU_CP1600, code);
        EXPECT_GE(bench.execute(1000), 1000);
        // Had a word been passed over without a charge, the program counter would have run far
        // ahead within the 1000 cycles.
        EXPECT_LT(bench.reg(REG_PC), 1000u);
    }
}

TEST(Cp1600, ShiftsAndSingleRegisterInstructions) {
    constexpr u32 S = 0x80, Z = 0x40, O = 0x20, C = 0x10;
    // Rows hold opcode, R0, flags before, R0 after and flags after. Double rotates use O as a
    // second carry: RLC 2 of 0x4000 with C set moves C into bit 1, O into bit 0 and the old bit 14
    // into O, giving 0x0002. Right shifts take S from bit 7, so 0x8000 from RRC 2 leaves S clear.
    const std::array<u32, 5> cases[] = {
        {0x020, 0x0000, 0, 0x0000, Z | C},                                    // NEGR
        {0x020, 0x8000, 0, 0x8000, S | O}, {0x028, 0x7FFF, C, 0x8000, S | O}, // ADCR
        {0x044, 0x1280, 0, 0x8080, S},                                        // SWAP 2
        {0x054, 0x4000, C, 0x0002, O},                                        // RLC 2
        {0x060, 0x0101, 0, 0x0080, S},                                        // SLR
        {0x074, 0x0001, O, 0x8000, C},                                        // RRC 2
        {0x07C, 0x8002, C, 0xE000, O},                                        // SARC 2
    };
    for (const auto& [opcode, value, before, result, after] : cases) {
        ProgramOnBench bench(CPU_CP1600, {0x2B8, value, 0x2B9, before, 0x039, opcode, 0x031}); // through RSWD and GSWD
        bench.steps(5);
        EXPECT_EQ(bench.reg(CP1600_R0), result) << opcode;
        // GSWD puts the flags in both bytes of the register, hence the factor 0x101: O alone reads
        // back as 0x2020.
        EXPECT_EQ(bench.reg(CP1600_R1), after * 0x101) << opcode;
    }
}

TEST(Cdp1802, OnlyAnAssertInterruptsAndRetComesBack) {
    ProgramOnBench bench(CPU_CDP1802, {0xE5, 0x00, 0xC4}); // SEX 5; IDL
    bench.poke(0x100, {0x78, 0x70});                       // SAV; RET
    // An interrupt makes R1 the program counter and R2 the register used through X, so both must
    // be set up beforehand.
    bench.set_reg(CDP1802_R0 + 1, 0x100);
    bench.set_reg(CDP1802_R0 + 2, 0x200);
    // SEX and IDL take 2 cycles each, and after that every step in the idle state takes 1.
    EXPECT_EQ(bench.steps(4), 2 + 2 + 1 + 1);
    bench.set_irq_line(CDP1802_IRQ, CLEAR_LINE);
    EXPECT_EQ(bench.reg(REG_PC), 2u);
    bench.set_irq_line(CDP1802_IRQ, PULSE_LINE);
    EXPECT_EQ(bench.reg(REG_PC), 0x100u);
    // SAV stores T, which holds the old X and P as 0x50, at R2. RET reads it back, so R0 is the
    // program counter again, and the third step runs the instruction after IDL.
    bench.steps(3);
    EXPECT_EQ(bench.reg(REG_PC), 3u);
    EXPECT_EQ(bench.reg(CDP1802_X), 5u);
    bench.reset();
    EXPECT_EQ(bench.reg(CDP1802_X), 5u); // a reset leaves X as it was
    EXPECT_EQ(bench.reg(CDP1802_P), 0u);
}

TEST(Cdp1802, BranchesSkipsAndDma) {
    // The callbacks are plain function pointers and cannot capture, so the record is static and
    // has to be cleared before use.
    static std::vector<int> reported;
    static constexpr Cdp1802Config config = {
        .dma = [](int cycles) { reported.push_back(cycles + cdp1802_dma_read()); },
        .ef = [] { return 4; },
    };
    reported.clear();
    ProgramOnBench bench(CPU_CDP1802, {10, 20, 30}, &config);
    bench.poke(0x12FE, {0x36, 0x40});             // B3, with its operand at the end of the page: on into the next
    bench.poke(0x1340, {0xC6, 0xCE, 0x00, 0x00}); // LSNZ; LSZ
    // With P at 3, R0 is free to be the DMA pointer that walks over the bytes 10, 20 and 30.
    bench.set_reg(CDP1802_P, 3);
    bench.set_reg(REG_PC, 0x12FE);
    // EF3 is bit 2 of the 4 that ef returns, so B3 branches to 0x1340. D is 0: LSNZ goes on to
    // 0x1341 and LSZ skips two bytes to 0x1344. The instructions take 2 + 3 + 3 cycles, and the
    // three DMA bytes one each.
    EXPECT_EQ(bench.execute(11), 11);
    EXPECT_EQ(bench.reg(REG_PC), 0x1344u);
    // Each entry is the instruction's cycles plus the byte read: 2 + 10, 3 + 20 and 3 + 30.
    EXPECT_EQ(reported, (std::vector{12, 23, 33}));
}

TEST(F8, AddsInDecimalWithTheBiasInA) {
    ProgramOnBench bench(CPU_F8, {0xD0}); // ASD 0
    for (u32 pair = 0; pair < 10'000; ++pair) {
        const u32 left = pair / 100, right = pair % 100;
        bench.set_reg(REG_PC, 0);
        bench.set_reg(F8_A, to_bcd(left) + 0x66);
        bench.set_reg(F8_R0, to_bcd(right));
        bench.execute();
        // The carry, bit 1 of W, serves as the hundreds digit: 99 + 99 must give 0x198. The
        // assertion ends the test at the first wrong pair instead of reporting thousands.
        ASSERT_EQ(bit(bench.reg(F8_W), 1) << 8 | bench.reg(F8_A), to_bcd(left + right)) << pair;
    }
    // The flags come from the corrected sum: 15 + 27 is 0x1B + 0x27, which does not overflow.
    bench.set_reg(REG_PC, 0);
    // The biased sum 0x7B + 0x27 = 0xA2 would change sign, so overflow taken before the correction
    // would show up here.
    bench.set_reg(F8_A, 0x15 + 0x66);
    bench.set_reg(F8_R0, 0x27);
    bench.execute();
    EXPECT_EQ(bench.reg(F8_A), 0x42u);
    EXPECT_EQ(bench.reg(F8_W), 0x01u); // positive only
}

TEST(F8, CiAndCmNegateZeroDifferently) {
    for (const u32 operand : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
        // A is 0 from the reset. CI adds its negation as 0x100, which carries and overflows for
        // any operand, while CM adds it as an eight-bit 0 and can do neither.
        ProgramOnBench bench(CPU_F8, {0x25, operand, 0x8D}); // CI; CM, with DC0 at the CI's operand
        bench.set_reg(F8_DC0, 1);
        bench.execute();
        EXPECT_EQ(bench.reg(F8_W) & 0x0A, 0x0Au) << operand; // carry and overflow
        bench.execute();
        EXPECT_EQ(bench.reg(F8_W) & 0x0A, 0u) << operand;
    }
}

TEST(F8, EachOpcodeCostsItsBusSteps) {
    // By high digit, then low digit, with the next opcode's fetch; from a reset W and IS are 0, so BT never branches,
    // and BF and BR7 always do.
    // clang-format off
    constexpr const char* COSTS[16] = {
        "10 10 10 10 10 10 10 10 22 22 10 10 22 22 22 22", "22 22 10 10 10 10 16 16 10 10 16 16 14 16 10 10",
        "20 20 20 20 20 20 26 26 36 32 42 10 14 10 10 10", "10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10",
        "10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10", "10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10",
        "10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10", "10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10",
        "26 26 26 26 26 26 26 26 16 16 16 16 16 16 16 16", "22 22 22 22 22 22 22 22 22 22 22 22 22 22 22 22",
        "16 16 10 10 22 22 22 22 22 22 22 22 22 22 22 22", "16 16 10 10 22 22 22 22 22 22 22 22 22 22 22 22",
        "10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10", "16 16 16 16 16 16 16 16 16 16 16 16 16 16 16 10",
        "10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10", "10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10",
    };
    // clang-format on
    for (int opcode = 0; opcode < 256; ++opcode) {
        EXPECT_EQ(cost_of(CPU_F8, opcode), cost_number(cost_entry(COSTS, opcode))) << std::hex << opcode;
    }
}

TEST(F8, ComparesWithZeroAndCountsBusCycles) {
    ProgramOnBench bench(CPU_F8,
                         {0x8D, 0x25, 5, 0x28, 0x00, 0x08, 0x82, 0x7F, 0x80, 0x00, 0x1C}); // CM; CI; PI; BT; POP
    // DC0 starts at 0, so CM reads its own opcode, 0x8D, as the operand.
    EXPECT_EQ(bench.execute(), 16);
    EXPECT_EQ(bench.reg(F8_W), 0x00u); // 0x8D against minus zero, which is 0 in eight bits: no flag
    EXPECT_EQ(bench.execute(), 20);
    EXPECT_EQ(bench.reg(F8_W), 0x0Bu); // positive, carry and overflow: in nine bits it is 0x100
    // PI calls address 8, where BT with an empty mask falls through to POP. That returns to 6,
    // where BT finds carry still set and jumps relative to its offset byte at 7.
    for (const int cycles : {36, 26, 14, 22}) EXPECT_EQ(bench.execute(), cycles);
    EXPECT_EQ(bench.reg(REG_PC), 7u + 0x7F);
}

TEST(F8, NoInterruptFollowsEiOrPk) {
    ProgramOnBench bench(CPU_F8, {0x1B, 0x0C});
    bench.poke(0x40, {0x08}); // LR K,P
    bench.set_reg(F8_KL, 0x40);
    cpu_set_irq_callback(0, [](int) { return 0x1234; });
    bench.set_irq_line(F8_INT_INTR, ASSERT_LINE);
    // The asserted request waits through EI and PK and is taken after LR K,P. The final 18 is the
    // cost of the interrupt entry.
    EXPECT_EQ(bench.steps(3), 16 + 22 + 22 + 18);
    // PK left the return address 2 in PC1, and LR K,P copied it to K before the interrupt put 0x41
    // there.
    EXPECT_EQ(bench.reg(F8_KL), 2u);
    EXPECT_EQ(bench.reg(F8_PC1), 0x41u);
    EXPECT_EQ(bench.reg(REG_PC), 0x1234u);
}

} // namespace
