// The processors of the PDP-1 and the APEXC.
#include "bench.h"
#include "cpu/apexc/apexc.h"
#include "cpu/pdp1/pdp1.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Runs hand-coded words on the PDP-1 and APEXC cores and checks registers, memory and elapsed
// time. PDP-1 words are written in octal, and its table tests put an instruction at 0 and its
// operand at 1, then finish exactly one instruction with the single-instruction switch. The reset
// options decide whether the multiply and divide opcodes run whole or as single steps, so these
// shared settings are replaced where steps are tested. Later tests follow longer sequences, such
// as sequence breaks, read-in and execution in tiny slices, where the order of calls matters. The
// last ones cover the APEXC's arithmetic, drum timing and masked stores.
constexpr Pdp1ResetParam all_options = {
    .extend_mode = 2, .hw_multiply = true, .hw_divide = true, .sixteen_channel_sbs = true};

// Inverts the magnitude within 18 bits, so -5 becomes 0777772. Zero gives plain 0 and never the
// minus zero 0777777. The magnitude has to stay below 0400000 to leave the sign bit free.
u32 ones_complement(int number) { return number < 0 ? -number ^ 0777777 : number; }

TEST(Pdp1, MultipliesAndDividesLikeTheHost) {
    ProgramOnBench bench(CPU_PDP1, {}, &all_options);
    std::mt19937 random(1);
    // Magnitudes from 1 to 30000 keep the product within an int, never give a zero divisor, and
    // keep four times the number, at most 120000, within 17 bits. The fixed seed makes every run
    // use the same numbers.
    const auto number = [&] { return static_cast<int>(random() % 30'000 + 1) * (random() % 2 ? 1 : -1); };
    for (int round = 0; round < 500; ++round) {
        const int left = number(), right = number(), divisor = 4 * number();
        const int quotient = left * right / divisor;
        load_program(bench, {0200004, 0540005, 0560006, 0760400, // lac; mul; div; hlt
                             ones_complement(left), ones_complement(right), ones_complement(divisor)});
        // lac, mul and div take two steps each, so the run ends before the halt.
        bench.steps(6);
        // A division that succeeds skips the next word, leaving the program counter at 4. One
        // whose quotient needs more than 17 bits goes on to 3 and has no result to compare, so the
        // round ends there.
        const bool fits = std::abs(quotient) < 0400000;
        ASSERT_EQ(bench.reg(REG_PC), fits ? 4u : 3u);
        if (!fits) continue;
        ASSERT_EQ(bench.reg(PDP1_AC), ones_complement(quotient));
        // The remainder has the sign of the dividend, just as the host's % gives it.
        ASSERT_EQ(bench.reg(PDP1_IO), ones_complement(left * right % divisor));
    }
}

TEST(Pdp1, SingleInstructions) {
    const struct {
        // A shift moves one place for each 1 among its low nine bits, so 0663777 rotates by 9 and
        // 0675003 by 2. Products and dividends stand one place up in IO: 3 * 2 is stored as 014,
        // and 0144 is read as 50, which divided by 7 gives 7 and remainder 1. The last division
        // fails because AC, 5, is not below the divisor 3, and both registers keep their values.
        u32 word, ac, io, operand, new_ac, new_io;
        int time;
    } cases[] = {
        {0400001, 0777776, 0, 1, 0, 0, 10},                  // add leaves no minus zero
        {0440001, 0, 0, 0777777, 1, 0, 10},                  // idx
        {0100001, 0, 0, 0710005, 0777772, 0, 10},            // xct of law i 5
        {0665001, 0600001, 0, 0, 0400003, 0, 5},             // sal 1
        {0675003, 0400000, 0, 0, 0700000, 0, 5},             // sar 2
        {0663777, 0123456, 0701234, 0, 0456701, 0234123, 5}, // rcl 9
        {0540001, 3, 0, 2, 0, 014, 16},                      // mul
        {0560001, 0, 0144, 7, 7, 1, 40},                     // div
        {0560001, 5, 0, 3, 5, 0, 13},                        // which fails
    };
    for (const auto& row : cases) {
        ProgramOnBench bench(CPU_PDP1, {row.word, row.operand}, &all_options);
        bench.set_reg(PDP1_AC, row.ac);
        bench.set_reg(PDP1_IO, row.io);
        bench.set_reg(PDP1_SNGLINST, 1);
        int time = bench.execute();
        // An instruction that reaches memory can return between its cycles; a nonzero PDP1_CYC
        // says that it has more to do.
        if (bench.reg(PDP1_CYC)) time += bench.execute();
        EXPECT_EQ(bench.reg(PDP1_AC), row.new_ac) << std::oct << row.word;
        EXPECT_EQ(bench.reg(PDP1_IO), row.new_io) << std::oct << row.word;
        // A slice that is overrun drops the fraction of a microsecond.
        EXPECT_EQ(time, row.time - (row.time > 10)) << std::oct << row.word;
        EXPECT_EQ(bench.reg(PDP1_RUN), 0u);
    }
}

// Each row's word runs at 0 with its operand at 1, and the word at `where` is looked at afterwards.
TEST(Pdp1, OperatesSkipsShiftsAndCalls) {
    // Without the hardware options the words 054 and 056 mean one multiply step and one divide
    // step.
    constexpr Pdp1ResetParam no_options{};
    const struct {
        // A return word carries the overflow flag in its top bit: jda 200 with ov set stores AC at
        // 0200, puts 0400001 in AC and goes on at 0201. A multiply step adds the operand if IO is
        // odd and then shifts right: AC 0 and IO 1 with 5 become 2 and 0400000. A divide step
        // shifts left, puts the inverse of the old sign in IO's low bit, and by that bit subtracts
        // the operand or adds it plus one, giving 0777774 and 4 in the two dis rows.
        u32 word, ac, io, operand, flags, switches;
        bool ov, steps;
        u32 new_ac, new_io, new_pc, new_flags;
        bool new_ov;
        u32 where, stored;
    } cases[] = {
        {0420001, 5, 0, 5, 0, 0, false, false, 0, 0, 1, 0, false, 1, 5},                         // sub of itself
        {0400001, 0377777, 0, 1, 0, 0, false, false, 0400000, 0, 1, 0, true, 1, 1},              // add overflows
        {0641000, 0, 0, 0, 0, 0, true, false, 0, 0, 1, 0, false, 1, 0},                          // szo, ov set
        {0641000, 0, 0, 0, 0, 0, false, false, 0, 0, 2, 0, false, 1, 0},                         // szo, ov clear
        {0640500, 0, 0, 0, 0, 0, false, false, 0, 0, 2, 0, false, 1, 0},                         // sza or spa
        {0640500, 0400001, 0, 0, 0, 0, false, false, 0400001, 0, 2, 0, false, 1, 0},             // ... negative
        {0640500, 1, 0, 0, 0, 0, false, false, 1, 0, 1, 0, false, 1, 0},                         // ... positive
        {0650100, 1, 0, 0, 0, 0, false, false, 1, 0, 2, 0, false, 1, 0},                         // not zero
        {0642000, 0, 0400000, 0, 0, 0, false, false, 0, 0400000, 1, 0, false, 1, 0},             // spi
        {0640003, 0, 0, 0, 067, 0, false, false, 0, 0, 2, 067, false, 1, 0},                     // flag 3 clear
        {0640003, 0, 0, 0, 077, 0, false, false, 0, 0, 1, 077, false, 1, 0},                     // flag 3 set
        {0640007, 0, 0, 0, 001, 0, false, false, 0, 0, 1, 001, false, 1, 0},                     // not all flags clear
        {0640070, 0, 0, 0, 0, 0, false, false, 0, 0, 2, 0, false, 1, 0},                         // all switches clear
        {0640020, 0, 0, 0, 0, 020, false, false, 0, 0, 1, 0, false, 1, 0},                       // switch 2 set
        {0760207, 0123, 0, 0, 077, 0, false, false, 0, 0, 1, 0, false, 1, 0},                    // cla, clear all flags
        {0760013, 0, 0, 0, 0, 0, false, false, 0, 0, 1, 010, false, 1, 0},                       // set flag 3
        {0765200, 0123, 0456, 0, 0, 0, false, false, 0777777, 0, 1, 0, false, 1, 0},             // cla cli cma
        {0760300, 0, 0, 0, 0, 0, true, false, 0400001, 0, 1, 0, true, 1, 0},                     // cla lap, PC after
        {0671001, 1, 0, 0, 0, 0, false, false, 0400000, 0, 1, 0, false, 1, 0},                   // rar 1
        {0662001, 0, 0400000, 0, 0, 0, false, false, 0, 1, 1, 0, false, 1, 0},                   // ril 1
        {0661777, 1, 0, 0, 0, 0, false, false, 01000, 0, 1, 0, false, 1, 0},                     // ral 9
        {0661000, 1, 0, 0, 0, 0, false, false, 1, 0, 1, 0, false, 1, 0},                         // ral with no count
        {0665001, 0200000, 0, 0, 0, 0, false, false, 0, 0, 1, 0, false, 1, 0},                   // sal drops bit 16
        {0677001, 0400001, 0, 0, 0, 0, false, false, 0600000, 0400000, 1, 0, false, 1, 0},       // scr 1
        {0673001, 1, 1, 0, 0, 0, false, false, 0400000, 0400000, 1, 0, false, 1, 0},             // rcr 1
        {0667001, 0200000, 0400000, 0, 0, 0, false, false, 1, 0, 1, 0, false, 1, 0},             // scl 1
        {0170200, 5, 0, 0, 0, 0, true, false, 0400001, 0, 0201, 0, true, 0200, 5},               // jda 200
        {0160000, 7, 0, 0, 0, 0, false, false, 1, 0, 0101, 0, false, 0100, 7},                   // cal
        {0460001, 0, 0, 0777776, 0, 0, false, false, 0, 0, 2, 0, false, 1, 0},                   // isp to 0 skips
        {0460001, 0, 0, 0377777, 0, 0, false, false, 0400000, 0, 1, 0, false, 1, 0400000},       // ... to minus not
        {0500001, 5, 0, 5, 0, 0, false, false, 5, 0, 1, 0, false, 1, 5},                         // sad, equal
        {0520001, 5, 0, 5, 0, 0, false, false, 5, 0, 2, 0, false, 1, 5},                         // sas, equal
        {0260001, 0777001, 0, 0123456, 0, 0, false, false, 0777001, 0, 1, 0, false, 1, 0127001}, // dap
        {0300001, 0654321, 0, 0123456, 0, 0, false, false, 0654321, 0, 1, 0, false, 1, 0653456}, // dip
        {0540001, 0, 1, 5, 0, 0, false, true, 2, 0400000, 1, 0, false, 1, 5},                    // mus adds
        {0540001, 4, 2, 5, 0, 0, false, true, 2, 1, 1, 0, false, 1, 5},                          // mus only shifts
        {0560001, 0, 0, 3, 0, 0, false, true, 0777774, 1, 1, 0, false, 1, 3},                    // dis
        {0560001, 0400000, 0, 3, 0, 0, false, true, 4, 0, 1, 0, false, 1, 3},                    // dis adds back
    };
    for (const auto& row : cases) {
        ProgramOnBench bench(CPU_PDP1, {row.word, row.operand}, row.steps ? &no_options : &all_options);
        bench.set_reg(PDP1_AC, row.ac);
        bench.set_reg(PDP1_IO, row.io);
        bench.set_reg(PDP1_PF, row.flags);
        bench.set_reg(PDP1_SS, row.switches);
        bench.set_reg(PDP1_OV, row.ov);
        // The processor stops after this instruction, so the word after it cannot disturb the
        // results.
        bench.set_reg(PDP1_SNGLINST, 1);
        bench.execute();
        if (bench.reg(PDP1_CYC)) bench.execute();
        EXPECT_EQ(bench.reg(PDP1_AC), row.new_ac) << std::oct << row.word;
        EXPECT_EQ(bench.reg(PDP1_IO), row.new_io) << std::oct << row.word;
        EXPECT_EQ(bench.reg(REG_PC), row.new_pc) << std::oct << row.word;
        EXPECT_EQ(bench.reg(PDP1_PF), row.new_flags) << std::oct << row.word;
        EXPECT_EQ(bench.reg(PDP1_OV), row.new_ov) << std::oct << row.word;
        // Rows that write nothing still check that the word at 1 is unchanged.
        EXPECT_EQ(peek_bus_word(bench, row.where), row.stored) << std::oct << row.word;
    }
}

TEST(Pdp1, StopsOnAWordWithNoInstruction) {
    ProgramOnBench bench(CPU_PDP1, {0, 0200000});
    // The whole slice is used up even though the processor stops on the first word, and the lac
    // behind it is not run.
    EXPECT_EQ(bench.execute(100), 100);
    EXPECT_EQ(bench.reg(REG_PC), 1u);
    EXPECT_EQ(bench.reg(PDP1_RUN), 0u);
}

// A break stores AC, the return word and IO in three cycles, but not between an indirect jump's fetch and its defer.
TEST(Pdp1, TakesABreakOnlyAfterAnIndirectJumpHasJumped) {
    ProgramOnBench bench(CPU_PDP1, {});
    poke_bus_words(bench, 0100, {0610200});
    poke_bus_words(bench, 0200, {0300});
    bench.set_reg(REG_PC, 0100);
    bench.set_reg(PDP1_AC, 5);
    bench.set_reg(PDP1_IO, 7);
    bench.set_reg(PDP1_OV, 1);
    // Sequence breaks are accepted only in this mode.
    bench.set_reg(PDP1_SBM, 1);
    // Five microseconds are one memory cycle, here the fetch of jmp i 200. The request then
    // arrives with the jump's defer cycle still to come.
    EXPECT_EQ(bench.execute(5), 5);
    bench.set_irq_line(0, ASSERT_LINE);
    EXPECT_EQ(bench.execute(5), 5);
    // Had the break been taken at once, the return word would have missed the target 0300 that the
    // defer cycle fetches.
    EXPECT_EQ(bench.reg(REG_PC), 0300u);
    EXPECT_EQ(bench.execute(15), 15);
    EXPECT_EQ(peek_bus_word(bench, 0), 5u);
    // The return word is 0300 with the overflow flag in the top bit. The flag itself is then
    // cleared for the break routine.
    EXPECT_EQ(peek_bus_word(bench, 1), 0400300u);
    EXPECT_EQ(peek_bus_word(bench, 2), 7u);
    EXPECT_EQ(bench.reg(REG_PC), 3u);
    EXPECT_EQ(bench.reg(PDP1_OV), 0u);
}

TEST(Pdp1, LeavesReadInOnAWordThatIsNeitherADepositNorAJump) {
    ProgramOnBench bench(CPU_PDP1, {});
    bench.set_reg(PDP1_START_CLEAR, 0);
    bench.set_reg(PDP1_RIM, 1);
    // Gives the processor time to ask for its first read-in word. The test then plays the tape
    // reader: it puts the word in IO first and reports it by writing 0 to PDP1_IO_COMPLETE.
    bench.execute(100);
    bench.set_reg(PDP1_IO, 0200000); // lac
    bench.set_reg(PDP1_IO_COMPLETE, 0);
    bench.execute(100);
    EXPECT_EQ(bench.reg(PDP1_RIM), 0u);
    EXPECT_EQ(bench.reg(PDP1_RUN), 0u);
    // The rejected lac was not run and nothing was started, so the program counter stays at 0.
    EXPECT_EQ(bench.reg(REG_PC), 0u);
}

// An instruction can stop between its cycles when the slice ends, and must go on from there.
TEST(Pdp1, RunsAlikeInSlicesOfOneCycle) {
    std::vector<u32> memory(0400);
    // Copies into storage that already has its full size and does not grow it, so each block must
    // end below 0400.
    const auto put = [&](u32 address, std::initializer_list<u32> words) {
        std::copy(words.begin(), words.end(), memory.begin() + address);
    };
    // The words are chosen to chain several kinds of cycle. The xct at 2 finds 0210204 at 0203, a
    // lac i whose pointer at 0204 leads to 0205, so one instruction needs two fetches, a defer and
    // a read before AC holds 0123.
    put(0, {0200200, 0100201, 0100203, 0250206, 0100207, 0170220}); // lac; xct of add, lac i, dac i, xct of dio; jda
    put(0100, {0040202, 0060200, 0020205, 0260240, 0300241, 0340242, 0220205, 0520205, 0760400});
    put(0200, {017, 0400202, 3, 0210204, 0205, 0123, 0210, 0100211, 0, 0240212, 0, 5, 0777775, 0224, 0, 0}); // data
    put(0216, {0610217, 0234});
    put(0221, {0440213, 0460214, 0610215, 0500200, 0760400, 0710007, 0420200, 0620232, 0760400, 0100216, 0760400});
    put(0234, {0540202, 0560202, 0160000}); // mus; dis; cal

    // The registers and memory once the program has halted.
    const auto state = [&](const ProgramOnBench& bench) {
        std::vector<u32> words;
        // Includes the internal registers and the cycle state, so a difference shows up even when
        // AC and memory agree.
        for (const int code : {PDP1_PC, PDP1_IR, PDP1_MB, PDP1_MA, PDP1_AC, PDP1_IO, PDP1_OV, PDP1_RUN, PDP1_CYC})
            words.push_back(bench.reg(code));
        for (u32 address = 0; address < memory.size(); ++address) words.push_back(peek_bus_word(bench, address));
        return words;
    };
    std::vector<u32> in_one_slice;
    {
        ProgramOnBench bench(CPU_PDP1, memory);
        // The program is exactly 54 memory cycles of 5 microseconds long, the halt at 0110
        // included.
        EXPECT_EQ(bench.execute(54 * 5), 54 * 5);
        EXPECT_EQ(bench.reg(REG_PC), 0111u);
        in_one_slice = state(bench);
    }
    ProgramOnBench bench(CPU_PDP1, memory);
    // A slice of 1 still runs one whole memory cycle and so returns 5. Every cycle boundary thus
    // becomes a point where the core has to save its place and resume.
    for (int cycle = 0; cycle < 54; ++cycle) ASSERT_EQ(bench.execute(1), 5) << cycle;
    EXPECT_EQ(state(bench), in_one_slice);
}

TEST(Pdp1, ServesASecondBreakAfterTheFirstReturns) {
    // Words 0 to 2 are filled by the break itself, and its routine starts at 3. idx leaves the
    // count in AC, so lac 0 must restore the interrupted value before the jump through word 1
    // returns.
    ProgramOnBench bench(CPU_PDP1, {0, 0, 0, 0440020, 0200000, 0610001}); // idx 20; lac 0; jmp i 1
    poke_bus_words(bench, 0100, {0720055, 0600101});                      // esm; jmp .
    bench.set_reg(REG_PC, 0100);
    bench.set_reg(PDP1_AC, 5);
    bench.set_reg(PDP1_OV, 1);
    for (u32 count = 1; count <= 2; ++count) {
        bench.set_irq_line(0, PULSE_LINE);
        bench.execute(200);
        // The second count is reached only if the jump through the return word also ended the
        // first break.
        EXPECT_EQ(peek_bus_word(bench, 020), count);
        // The break clears the overflow flag, so finding it in the second return word shows that
        // the first return restored it.
        EXPECT_EQ(peek_bus_word(bench, 1), 0400101u);
        EXPECT_EQ(bench.reg(PDP1_AC), 5u);
    }
}

TEST(Pdp1, ReadsInATapeAndWaitsForADevice) {
    // The device function captures nothing, so its counter is static and is set to 0 before the
    // run. Calls with completion false add nothing to it.
    static int calls;
    static constexpr Pdp1ResetParam devices = {
        .iot = {nullptr, [](int, bool completion, u32, u32&, u32) { calls += completion; }}};
    calls = 0;
    ProgramOnBench bench(CPU_PDP1, {}, &devices);
    bench.set_reg(PDP1_START_CLEAR, 0);
    bench.set_reg(PDP1_RIM, 1);
    // The dio makes read-in store the next word at 010, and the jmp ends read-in and starts there,
    // so the order of the three words is fixed.
    for (const u32 word : {0320010, 0730001, 0600010}) { // dio 10: an iot that waits; jmp 10
        bench.execute(100);
        bench.set_reg(PDP1_IO, word);
        bench.set_reg(PDP1_IO_COMPLETE, 0);
    }
    bench.execute(100);
    // The program counter stays on the waiting iot until the device reports completion.
    EXPECT_EQ(bench.reg(REG_PC), 010u);
    bench.set_reg(PDP1_IO_COMPLETE, 0);
    bench.execute();
    EXPECT_EQ(bench.reg(REG_PC), 011u);
    EXPECT_EQ(calls, 1);
}

// Both stop at the first chance, so the test of all cores sees little of them.
TEST(EarlyComputers, SurviveRandomWordsWhenKeptRunning) {
    std::mt19937 random(2);
    for (const CpuType type : {CPU_PDP1, CPU_APEXC}) {
        std::vector<u32> words(0x10000);
        for (u32& word : words) word = random();
        ProgramOnBench bench(type, words, &all_options);
        for (int slice = 0; slice < 100'000; ++slice) {
            // Random words soon stop either processor, so it is started again before each slice.
            bench.set_reg(type == CPU_PDP1 ? int{PDP1_RUN} : int{APEXC_STATE}, 1);
            if (slice % 8 == 0) bench.set_reg(REG_PC, random());
            if (slice % 16 == 0) bench.set_irq_line(random() % 16, PULSE_LINE);
            // A slice must always be used up in full, even if the processor stops inside it.
            ASSERT_GE(bench.execute(100), 100);
        }
    }
}

TEST(Apexc, MultipliesByATrackFilledWithAVectorStore) {
    constexpr u32 VECTOR = 1;
    // The store is aimed at 70 and the multiplication reads 64. Both lie in the 32 words from 64
    // to 95, so the factor is there only if the vector store filled the whole track.
    ProgramOnBench bench(CPU_APEXC, {apexc_order(14, 70, 1) | VECTOR, apexc_order(7, 64, 2, 1)});
    bench.set_reg(APEXC_A, -1234);
    bench.set_reg(APEXC_R, 5678);
    bench.execute(1000);
    // As fractions of 31 bits, the product stands one place up.
    EXPECT_EQ(static_cast<s64>(u64{bench.reg(APEXC_A)} << 32 | bench.reg(APEXC_R)) >> 1, -1234 * 5678);
    EXPECT_EQ(bench.reg(APEXC_STATE), 0u);
}

TEST(Apexc, WaitsForTheDrum) {
    const std::array<u32, 3> cases[] = {
        {0, 1, 2},        // each word is next under the heads
        {1, 0, 33},       // the instruction has just gone by
        {32 + 6, 13, 14}, // two head changes that just fit
        {32 + 5, 13, 46},
    };
    // The drum passes 32 words per turn, so reaching word y takes y + 1 word times, or 32 more if
    // it was missed: 13 + 1 = 14 becomes 46 when the head changes take one word time too long.
    for (const auto& [x, y, word_times] : cases) {
        ProgramOnBench bench(CPU_APEXC, {apexc_order(8, x, y)});
        EXPECT_EQ(static_cast<u32>(bench.execute()), word_times) << x;
    }
}

TEST(Apexc, StoresUnderAMaskInTheWorkingStore) {
    // The first order selects the working store block that makes 0x234 stand for 0x1234. The two
    // stores then write different bits of that same word, first from R and then from A.
    ProgramOnBench bench(CPU_APEXC,
                         {apexc_order(15, 9 << 5, 1), apexc_order(13, 0x234, 2, 56), apexc_order(14, 0x234, 3, 24)});
    bench.set_reg(APEXC_A, 0x11111111);
    bench.set_reg(APEXC_R, 0x99999999);
    bench.execute(1000);
    // The top byte comes from R and the bottom byte from A, while the bits between them keep their
    // 0. A store that ignored its mask would wipe out the other's byte or fill the middle.
    EXPECT_EQ(peek_bus_word(bench, 0x1234), 0x99000011u);
    EXPECT_EQ(bench.reg(APEXC_R), 0xFFFFFFFFu);
}

} // namespace
