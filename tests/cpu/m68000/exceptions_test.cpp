// Exceptions, interrupts and the stopped state of both cores, and how they look from outside.
#include "cpu/m68000/bench.h"

#include "core/interrupts.h"
#include "core/memory.h"
#include "core/state.h"

namespace {

// Each frame is written as it lies in memory from the interrupt stack pointer up: SR, PC high, PC
// low, and on the generic core as a 68010 or 68020 a word of format and vector. Format 2 adds the
// address of the instruction that trapped, so a 68020's DIVU by zero stacks $2014, 0 and START
// after a PC of START + 4.
TEST(M68k, StacksEachModelsFrameFromUserState) {
    struct Case {
        const char* cause;
        Model model;
        Words code;
        int vector;
        Words frame;
    };
    const Case cases[] = {
        {"trap #15", M68010, {0x4E4F}, 47, {0, 0, START + 2}},
        {"trap #15", GENERIC_68010, {0x4E4F}, 47, {0, 0, START + 2, 4 * 47}},
        {"trap #15", M68020, {0x4E4F}, 47, {0, 0, START + 2, 4 * 47}},
        {"stop", M68000, {STOP, 0x2700}, 8, {0, 0, START}},
        {"move from sr", M68010, {0x40C0}, 8, {0, 0, START}},
        {"rtd", M68000, {0x4E74, 0}, 4, {0, 0, START}},
        {"jump to an odd address", M68000, {0x4EF8, DATA + 1}, 3, {0, 0, DATA - 1}},
        {"bra.s -1", M68000, {0x60FF}, 3, {0, 0, START - 1}},
        {"divu #0", GENERIC_68000, {0x80FC, 0}, 5, {0, 0, START + 4}},
        {"divu #0", M68020, {0x80FC, 0}, 5, {0, 0, START + 4, 0x2000 + 4 * 5, 0, START}},
        {"divu.l #0", M68020, {0x4C7C, 0x0001, 0, 0}, 5, {0, 0, START + 8, 0x2000 + 4 * 5, 0, START}},
        {"bfset d0", GENERIC_68010, {0xEEC0, 0}, 4, {0, 0, START, 4 * 4}},
        {"trapne.w", M68020, {0x56FA, 0}, 7, {0, 0, START + 4, 0x2000 + 4 * 7, 0, START}},
        {"chk2.b", M68020, {0x00F8, 0x0800, START + 4}, 6, {1, 0, START + 6, 0x2000 + 4 * 6, 0, START}},
        {"coprocessor", M68020, {0xF200, 0}, 11, {0, 0, START, 4 * 11}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.cause);
        M68kBench bench(each.model, each.code);
        // An SR of 0 means user state, so the frame's first word is 0, except for CHK2, which sets
        // carry before it traps.
        bench.set_reg(M68K_SR, 0);
        bench.set_reg(M68K_D0, 0x10); // outside the $20 to $04 that CHK2 reads from its own address word
        bench.execute();
        EXPECT_EQ(bench.pc(), handler_of(each.vector));
        EXPECT_EQ(bench.stacked(), each.frame);

        bench.put(bench.pc(), {RTE});
        // An address error stacks an odd PC here, the target less 2: the jump to $3001 leaves
        // $2FFF. RTE could not go on from there.
        if (each.vector == 3) continue;
        bench.execute();
        EXPECT_EQ(bench.pc(), each.frame[2]);
        EXPECT_EQ(bench.reg(M68K_A7), USER_STACK);
        EXPECT_EQ(bench.reg(M68K_ISP), STACK);
    }
}

TEST(M68k, ADivisionByZeroClearsCarryAndLeavesTheRestBeforeItsTrap) {
    const std::pair<Model, Words> cases[] = {
        {M68000, {0x80FC, 0}},              // DIVU.W #0,D0
        {M68000, {0x81FC, 0}},              // DIVS.W #0,D0
        {M68EC020, {0x80FC, 0}},            // DIVU.W #0,D0
        {M68EC020, {0x4C7C, 0x0001, 0, 0}}, // DIVU.L #0,D0:D1
        {M68EC020, {0x4C7C, 0x0801, 0, 0}}, // DIVS.L #0,D0:D1
    };
    for (const auto& [model, code] : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << code[0] << ' ' << code[1]);
        M68kBench bench(model, code);
        bench.set_reg(M68K_SR, 0x2700 | 0x1F);
        bench.set_reg(M68K_D0, 0x12345678);
        bench.set_reg(M68K_D1, 0x9ABCDEF0);
        bench.execute();
        EXPECT_EQ(bench.pc(), handler_of(5));
        EXPECT_EQ(bench.stacked().at(0), 0x2700 | 0x1E) << "X, N, Z and V as they were, C clear";
        EXPECT_EQ(bench.reg(M68K_D0), 0x12345678);
        EXPECT_EQ(bench.reg(M68K_D1), 0x9ABCDEF0);
    }
}

TEST(M68k, MovesItsVectorsButRefusesOtherControlRegisters) {
    M68kBench bench(M68010, {0x4E7B, 0x0801, 0x4E7B, 0x1803}); // MOVEC D0,VBR; MOVEC D1,MSP
    bench.set_reg(M68K_D0, 8);
    bench.execute();
    bench.execute();
    // 8 in VBR shifts the table by two entries: the illegal instruction's vector 4 is read from 8
    // + 4 * 4 = 24, where entry 6 lies. The second MOVEC is the one that traps, since a 68010 has
    // no MSP.
    EXPECT_EQ(bench.pc(), handler_of(4 + 2));
}

TEST(M68k, KeepsOnlyTheStatusBitsThatTheModelHas) {
    // $A71F is T1, S, the three mask bits and the five flags; the 68020 adds T0 ($4000) and M
    // ($1000), which makes $F71F.
    for (const auto& [model, bits] : {std::pair{M68000, 0xA71F}, {GENERIC_68010, 0xA71F}, {M68020, 0xF71F}}) {
        M68kBench bench(model, {MOVE_TO_SR, 0xFFFF});
        bench.execute();
        EXPECT_EQ(bench.sr(), bits);
    }
}

TEST(M68k, TheGenericCoreAnswersNoCodePastItsRegisters) {
    M68kBench bench(M68020, {MOVE_TO_SR, 0xFFFF});
    for (const int code : {M68K_A7 + 1, M68K_A7 + 2}) {
        EXPECT_EQ(bench.reg(code), 0u) << code;
        bench.set_reg(code, 1);
    }
    bench.execute();
    EXPECT_EQ(bench.sr(), 0xF71F) << "still a 68020";
}

TEST(M68k, StaysStoppedUntilAnInterruptIsTaken) {
    for (const Model model : {M68000, M68020}) {
        M68kBench bench(model, {STOP, 0x2300, NOP});
        bench.execute(100);
        bench.set_irq_line(3, ASSERT_LINE);
        EXPECT_EQ(bench.execute(100), 100);
        bench.set_irq_line(3, CLEAR_LINE);
        EXPECT_EQ(bench.execute(100), 100);
        EXPECT_EQ(bench.pc(), START + 4);

        bench.put(handler_of(28), {NOP});
        bench.set_irq_line(4, HOLD_LINE);
        EXPECT_EQ(bench.pc(), handler_of(28));
        EXPECT_EQ(bench.sr(), 0x2400);
        EXPECT_EQ(bench.words(bench.reg(REG_SP), 3), Words({0x2300, 0, START + 4}));
        // A 68000 charges the 4 cycles of the handler's NOP alone; a 68020 also owes 30 for having
        // entered the interrupt.
        EXPECT_EQ(bench.execute(), model.type == CPU_M68000 ? 4 : 30 + 2);
    }
}

TEST(M68k, TakesAMaskedInterruptOnceTheMaskFalls) {
    for (const Model model : {M68000, M68020}) {
        for (const u16 opcode : {MOVE_TO_SR, STOP}) {
            M68kBench bench(model, {opcode, 0x2400, NOP});
            bench.put(handler_of(64), {0x60FE});
            cpu_irq_line_vector_w(0, 5, 64);
            bench.set_irq_line(5, ASSERT_LINE);
            EXPECT_EQ(bench.pc(), START);
            bench.execute(100);
            EXPECT_EQ(bench.pc(), handler_of(64));
            EXPECT_EQ(bench.words(bench.reg(REG_SP), 3), Words({0x2400, 0, START + 4}));
        }
    }
}

TEST(M68k, TakesLevelSevenAtEveryAssertionOrAtItsEdge) {
    // Both lines stand for level 7, which the mask of 7 does not hold back. The dedicated core
    // enters it twice, for two frames of three words; the generic one sees a single edge and
    // stacks one frame of four.
    for (const auto& [model, stacked_words] : {std::pair{M68000, 2 * 3}, {M68020, 4}}) {
        M68kBench bench(model, {});
        bench.set_irq_line(IRQ_LINE_NMI, ASSERT_LINE);
        bench.set_irq_line(7, ASSERT_LINE);
        EXPECT_EQ(bench.pc(), handler_of(31));
        EXPECT_EQ(bench.stacked().size(), stacked_words);
    }
}

TEST(M68k, HaltsWhenTheAddressErrorsOwnVectorIsOdd) {
    M68kBench bench(M68000, {0x4E40}); // TRAP #0
    bench.put(4 * 32, {0, 0x5001});
    bench.put(4 * 3, {0, 0x6001});
    // TRAP #0 jumps to the odd $5001, and the address error that follows finds the odd $6001 in
    // its own vector, so the processor halts.
    EXPECT_GE(bench.execute(1000), 1000);
    bench.set_irq_line(7, ASSERT_LINE);
    EXPECT_EQ(bench.execute(1000), 1000);
    // The newest frame comes first: the address error's with $5001 less 2, then the trap's. Level
    // 7 has added nothing.
    EXPECT_EQ(bench.stacked(), Words({0x2700, 0, 0x4FFF, 0x2700, 0, START + 2}));

    bench.put(START, {NOP});
    bench.reset();
    EXPECT_EQ(bench.execute(), 4);
}

TEST(M68020, LeavesTheMasterStackForAnInterruptAndReturnsToIt) {
    M68kBench bench(M68020, {});
    bench.set_reg(M68K_MSP, DATA);
    bench.set_reg(M68K_SR, 0x1000);
    bench.put(4 * 25, {0, 0}); // an empty vector stands for vector 15
    bench.put(handler_of(15), {RTE});
    bench.set_irq_line(1, HOLD_LINE);
    EXPECT_EQ(bench.sr(), 0x2100);
    // The real frame goes to the master stack as format 0. The one on the interrupt stack is a
    // throwaway frame of format 1, whose SR of $3000 has S and M set. Both name vector 25, though
    // the handler of 15 runs.
    EXPECT_EQ(bench.words(DATA - 8, 4), Words({0x1000, 0, START, 4 * 25}));
    EXPECT_EQ(bench.stacked(), Words({0x3000, 0, START, 0x1000 + 4 * 25}));

    // One RTE undoes both frames: the throwaway one brings back M and with it the master stack,
    // from which the real frame then restores user state.
    bench.execute();
    EXPECT_EQ(bench.pc(), START);
    EXPECT_EQ(bench.reg(M68K_MSP), DATA);
    EXPECT_EQ(bench.reg(M68K_ISP), STACK);
    EXPECT_EQ(bench.reg(M68K_SP), USER_STACK);
}

TEST(M68020, SurvivesBadFrames) {
    M68kBench bench(M68020, {RTE});
    // RTE refuses format 8 and leaves the frame where it is, so the format error's own frame lies
    // just below it, from STACK - 8 up to STACK.
    bench.put(STACK, {0x2700, 0, DATA, 0x8000});
    bench.execute();
    EXPECT_EQ(bench.pc(), handler_of(14));
    EXPECT_EQ(bench.stacked(), Words({0x2700, 0, START, 4 * 14}));

    // Throwaway frames all the way round, with the instruction among them.
    for (u32 address = 0; address < 64_KiB; address += 8) bench.put(address, {0x2700, RTE, 0, 0x1000});
    // Each group reads as an SR of $2700, a PC and format 1, so one throwaway frame leads to the
    // next without end, and the slice must still finish. START + 2 is where a group holds its RTE.
    bench.set_reg(REG_PC, START + 2);
    EXPECT_GE(bench.execute(1000), 1000);
}

TEST(M68k, RunsWhatTheResetCallbackLeavesAfterTheInstruction) {
    for (const Model model : {M68000, M68020}) {
        M68kBench bench(model, {NOP, 0x4E70, NOP});
        // The byte turns NOP's $4E71 into $7071, so the word after RESET must not be run as it
        // stood before the callback.
        cpu_set_m68k_reset(0, [] { cpunum_write_byte(0, START + 4, 0x70); }); // MOVEQ #$71,D0
        bench.reset();
        for (int step = 0; step < 3; ++step) bench.execute();
        EXPECT_EQ(bench.reg(M68K_D0), 0x71);
    }
}

TEST(M68k, AsksAMemoryUnitAgainWhenItEntersSupervisorState) {
    static constexpr u16 user_code[] = {0x4E40, 0x7001}, system_code[] = {NOP, 0x7002}; // TRAP #0, MOVEQ
    M68kBench bench(M68000, {});
    // The trap's handler is at START + 2, where the user code holds MOVEQ #1 and the system code
    // MOVEQ #2, so D0 tells which window was in force. A slice of 40 leaves time for it after the
    // trap's 38 cycles.
    bench.put(4 * 32, {0, START + 2});
    bench.set_reg(M68K_SR, 0);
    memory_set_opbase_handler(0, [](Offset) -> std::optional<Offset> {
        const u16* code = activecpu_get_reg(M68K_SR) & M68K_SR_SUPERVISOR ? system_code : user_code;
        memory_set_opcode_window(START, {reinterpret_cast<const u8*>(code), sizeof user_code});
        return {};
    });
    bench.execute(40);
    EXPECT_EQ(bench.reg(M68K_D0), 2);
}

TEST(M68k, ComesBackFromASavedStateAsItWas) {
    for (const Model model : {M68000, M68020}) {
        // STOP loads $0515: user state, mask 5 and the flags X, Z and C. Level 2, asserted below,
        // is thus held back and has to come through the saved state as pending.
        M68kBench bench(model, {STOP, 0x0515, NOP});
        bench.set_reg(M68K_D7, 0x12345678);
        bench.execute();
        bench.set_irq_line(2, ASSERT_LINE);
        const std::string dump = cpunum_dump_state(0);
        const std::vector<u8> file = state_save_capture();

        bench.set_irq_line(6, PULSE_LINE);
        bench.set_reg(M68K_D7, 0);
        ASSERT_TRUE(state_save_restore(file));
        EXPECT_EQ(bench.execute(100), 100);
        EXPECT_EQ(cpunum_dump_state(0), dump);

        bench.set_reg(M68K_SR, 0);
        bench.execute();
        // With the mask lowered, the restored level 2 is entered at last: S set and a mask of 2.
        EXPECT_EQ(bench.sr() & 0xFF00, 0x2200);
    }
}

TEST(M68k, ShowsItsRegistersAndOpcodes) {
    for (const auto& [model, pc_text] : {std::pair{M68000, "PC:002000"}, {M68EC020, "PC :00002000"}}) {
        M68kBench bench(model, {NOP, STOP});
        bench.put(STACK + 4, {0x1234, 0x5678});
        bench.set_reg(M68K_SR, 0x2704);
        EXPECT_EQ(bench.reg(REG_SP_CONTENTS - 1), 0x12345678);

        const CpuScope scope(0);
        EXPECT_EQ(activecpu_dump_reg(M68K_PC), pc_text);
        EXPECT_EQ(activecpu_flags(), "..S..III.....Z..");
        std::string text;
        EXPECT_EQ(activecpu_dasm(text, START + 2), 2);
        EXPECT_EQ(text, "$4E72");
    }
}

} // namespace
