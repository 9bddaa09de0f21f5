// What the single-instruction vectors cannot show of the Z80: interrupts, the daisy chain, idle loops and slices.
#include "cpu/z80/z80.h"

#include "base/log.h"
#include "core/cpu.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/regions.h"
#include "core/state.h"
#include "support/bench_machine.h"

#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;

// Runs short machine-code programs on a bench machine and checks what the CPU leaves behind:
// registers, memory, the cycles used and the callbacks it made. One bench type places a program at
// START with its stack at STACK, in interrupt mode 1; a second builds on it with a daisy chain, in
// mode 2. The tests set interrupt lines between slices and call execute, which returns the cycles
// really spent. Several compare slices of one cycle with long ones, where loops and repeats may be
// run in bulk. Handlers and chain callbacks capture nothing, so they report through static data
// that is cleared before a run.
constexpr u8 NOP = 0x00, INC_A = 0x3C, HALT = 0x76, DI = 0xF3, EI = 0xFB;
constexpr u16 START = 0x1000, STACK = 0x8000;

struct Z80Bench : BenchMachine {
    explicit Z80Bench(std::initializer_list<u8> program, const Setup& patch = {}) : BenchMachine(CPU_Z80, patch) {
        poke(START, program);
        set_reg(REG_PC, START);
        set_reg(REG_SP, STACK);
        set_reg(Z80_IM, 1);
    }

    u32 pc() const { return reg(REG_PC); }
    // The word at the top of the stack. Right after an interrupt is taken this is the return
    // address; with nothing pushed it is 0, as the memory at STACK is untouched.
    u32 pushed() const { return reg(REG_SP_CONTENTS); }
};

TEST(Z80, ShowsItsRegistersAfterReset) {
    const BenchMachine bench(CPU_Z80);
    // The activecpu functions work on whichever CPU is active, and none is between slices, so the
    // scope makes CPU 0 active for the checks.
    const CpuScope scope(0);
    EXPECT_EQ(activecpu_dump_reg(Z80_AF), "AF:0040");
    EXPECT_EQ(activecpu_dump_reg(Z80_IY), "IY:FFFF");
    EXPECT_EQ(activecpu_dump_reg(Z80_DC0), "");
    EXPECT_EQ(activecpu_flags(), ".Z......");
}

TEST(Z80, StackEntriesEndAtTheTopOfMemory) {
    Z80Bench bench({});
    bench.set_reg(REG_SP, 0xFFFD);
    bench.set_reg(REG_SP_CONTENTS, 0x1234);
    // One entry above the top of the stack, at FFFF. Its high byte would lie beyond the address
    // space, so the whole word is dropped and FFFF stays 0.
    bench.set_reg(REG_SP_CONTENTS - 1, 0x5678);
    EXPECT_THAT(bench.peek(0xFFFD, 4), ElementsAre(0x34, 0x12, 0, 0));
}

TEST(Z80, EntersAnInterruptByItsMode) {
    struct Case {
        int mode, vector;
        u32 handler;
        bool pushes;
        int cycles;
    };
    for (const Case& each :
         {Case{0, 0xFF, 0x0038, true, 13}, Case{0, 0xD7, 0x0010, true, 13}, Case{0, 0xCD1234, 0x1234, true, 19},
          Case{0, 0xC31234, 0x1234, false, 12}, Case{1, 0xC31234, 0x0038, true, 13}, Case{2, 0x34, 0x4321, true, 17}}) {
        SCOPED_TRACE(testing::Message() << "mode " << each.mode << ", vector " << each.vector);
        Z80Bench bench({EI, HALT});
        bench.poke(0x2034, {0x21, 0x43});
        bench.set_reg(Z80_I, 0x20);
        bench.set_reg(Z80_IM, each.mode);
        EXPECT_EQ(bench.execute(1000), 1000);
        // 1000 cycles are 250 fetches of 4 cycles, one for EI and 249 for the HALT, which goes on
        // refreshing while it idles. R counts in seven bits, so 250 shows as 122.
        EXPECT_EQ(bench.reg(Z80_R), 250 % 128);

        cpu_irq_line_vector_w(0, 0, each.vector);
        bench.set_irq_line(0, HOLD_LINE);
        // The interrupt is taken as the line is set, with no slice run in between.
        EXPECT_EQ(bench.pc(), each.handler);
        // The return address is past the HALT, so the handler does not return into it.
        EXPECT_EQ(bench.pushed(), each.pushes ? START + 2 : 0);
        EXPECT_EQ(bench.reg(REG_PREVIOUSPC), 0xFFFF);
        // A held line drops when the interrupt is acknowledged, so the request is gone along with
        // both enable flags and the halt.
        EXPECT_EQ(bench.reg(Z80_IFF1) | bench.reg(Z80_IFF2) | bench.reg(Z80_HALT) | bench.reg(Z80_IRQ_STATE), 0);
        // The cost of entry is charged to the next slice, on top of the 4 cycles of the NOP that
        // blank memory holds at the handler.
        EXPECT_EQ(bench.execute(), each.cycles + 4);
    }
}

// An EI holds interrupts off until the instruction after it is done, and a run of EIs prolongs
// this, so the first INC A still runs and the second does not: A is 1 and the return address is
// START + 4.
TEST(Z80, EiShieldsOneInstructionHoweverTheSlicesFall) {
    // With 4 cycles an instruction, and a started instruction always finished, these first slices
    // end after one, two, three and four instructions, so the line changes at each boundary up to
    // the end of the first INC A.
    for (const int slice : {1, 5, 9, 13}) {
        for (const bool asserted_early : {true, false}) {
            Z80Bench bench({EI, EI, EI, INC_A, INC_A});
            bench.poke(0x0038, {HALT});
            if (asserted_early) bench.set_irq_line(0, ASSERT_LINE);
            bench.execute(slice);
            // The line does not stay up after a pulse, so a request that comes under the shield
            // has to be remembered until the shield ends.
            if (!asserted_early) bench.set_irq_line(0, PULSE_LINE);
            for (int i = 0; i < 5; ++i) bench.execute(slice);
            EXPECT_EQ(bench.pushed(), START + 4) << slice;
            EXPECT_EQ(bench.reg(Z80_AF) >> 8, 1) << slice;
        }
    }
}

// DI is the instruction that EI shields, and interrupts are off again by the time it is done. The
// CPU stays on the HALT, whose own address PC shows.
TEST(Z80, AWaitingInterruptIsNotTakenAfterEiDi) {
    Z80Bench bench({EI, DI, HALT});
    bench.set_irq_line(0, ASSERT_LINE);
    bench.execute(100);
    EXPECT_EQ(bench.pc(), START + 2);
}

TEST(Z80, HaltDoesNotIdleWhileAnInterruptWaits) {
    Z80Bench bench({EI, HALT});
    bench.set_irq_line(0, ASSERT_LINE);
    // EI, HALT and ten NOPs at 0038 make up the 48 cycles. The 13 cycles of entry do not shorten
    // the slice, and a HALT that idled the slice away would leave none for the handler.
    bench.execute(48);
    EXPECT_EQ(bench.pushed(), START + 2);
    EXPECT_EQ(bench.pc(), 0x0038 + 10);
}

TEST(Z80, NmiIsAnEdgeAndRetnLetsTheWaitingInterruptIn) {
    Z80Bench bench({EI, NOP});
    bench.poke(0x0066, {0xED, 0x45}); // RETN
    bench.execute(8);
    bench.set_irq_line(IRQ_LINE_NMI, ASSERT_LINE);
    // The line is already up, so this is no new edge: SP below shows a single push.
    bench.set_irq_line(IRQ_LINE_NMI, ASSERT_LINE);
    // The NMI has switched interrupts off, so this request waits and PC stays at 0066.
    bench.set_irq_line(0, ASSERT_LINE);
    EXPECT_EQ(bench.pc(), 0x0066);
    EXPECT_EQ(bench.reg(REG_SP), STACK - 2);
    // Entry to the NMI, RETN, then entry to the interrupt. RETN brings back the enable flag that
    // stood before the NMI, and the waiting request gets in at once.
    EXPECT_EQ(bench.execute(), 11 + 8 + 13);
    EXPECT_EQ(bench.pc(), 0x0038);
    EXPECT_EQ(bench.pushed(), START + 2);
}

std::vector<std::string> chain_events;

// The acknowledge result is the mode 2 vector. Device 2 gives 4, and the word at address 4 is
// 4200, its handler.
constexpr Z80DaisyChainEntry device(int number) {
    return {.reset = [](int param) { chain_events.push_back("reset " + std::to_string(param)); },
            .acknowledge = [](int param) { return 2 * param; },
            .reti_notify = [](int param) { chain_events.push_back("reti " + std::to_string(param)); },
            .param = number};
}
// One device more than a chain takes: the fifth is neither reset nor served, which the tests rely
// on.
constexpr Z80DaisyChainEntry five_devices[] = {device(0), device(1), device(2), device(3), device(4)};
constexpr Z80DaisyChain chain = five_devices;

struct ChainBench : Z80Bench {
    explicit ChainBench(std::initializer_list<u8> program)
        : Z80Bench(program, [](MachineDescription& machine) {
              // Cleared while the machine is still being described, because the resets that follow
              // belong to the events a test expects.
              chain_events.clear();
              machine.cpus[0].reset_param = &chain;
          }) {
        set_reg(Z80_IM, 2);
        poke(0, {0x00, 0x40, 0x00, 0x41, 0x00, 0x42, 0x00, 0x43}); // the handler of device n is at 4n00
    }

    // Plays the part of a device whose state changed. The state travels as a vector and must be in
    // place before the line goes up, since that can start the interrupt at once. The line is
    // asserted even for state 0; the chain decides whether anything is to be served.
    void report(int number, int state) {
        cpu_irq_line_vector_w(0, 0, z80_daisy_vector(number, state));
        set_irq_line(0, ASSERT_LINE);
    }
};

TEST(Z80DaisyChain, ServesTheLastRequestAndMasksThoseBeforeIt) {
    ChainBench bench({EI, NOP});
    bench.poke(0x4200, {EI, NOP, 0xED, 0x4D}); // RETI
    bench.report(0, Z80_INT_REQUEST);
    bench.report(2, Z80_INT_REQUEST);
    bench.execute(8);
    EXPECT_EQ(bench.pc(), 0x4200);

    // The test reports this itself, as a device would on being acknowledged. From here device 2
    // holds back the devices before it.
    bench.report(2, Z80_INT_IN_SERVICE);
    bench.report(1, Z80_INT_REQUEST);
    bench.report(4, Z80_INT_REQUEST); // not on the chain
    // EI, NOP and RETI. Interrupts are on again and devices 0 and 1 still wait, yet the program
    // resumes at START + 2, because device 2 is in service until it reports otherwise.
    bench.execute(16);
    EXPECT_EQ(bench.pc(), START + 2);
    EXPECT_THAT(chain_events, ElementsAre("reset 0", "reset 1", "reset 2", "reset 3", "reti 2"));

    // Device 2 is idle now, and of the two still waiting the later one, device 1, goes first.
    bench.report(2, 0);
    EXPECT_EQ(bench.pc(), 0x4100);
}

// An asserted line is not enough to end the HALT: the chain must have a request to serve. If it
// woke, PC would move on to the INC A.
TEST(Z80DaisyChain, HaltHoldsWhileNoDeviceIsRequesting) {
    ChainBench bench({EI, HALT, INC_A});
    bench.report(1, Z80_INT_IN_SERVICE); // leaves the line asserted
    bench.execute(100);
    EXPECT_EQ(bench.pc(), START + 1);
    EXPECT_EQ(bench.reg(Z80_HALT), 1);
}

TEST(Z80, SkippingAnIdleLoopChangesNothingThatCanBeSeen) {
    const std::vector<std::vector<u8>> loops = {
        {0x18, 0xFE},                         // JR to itself
        {0xC3, 0x00, 0x10},                   // JP to itself
        {NOP, 0x18, 0xFD},                    // NOP and JR
        {0x31, 0x00, 0x80, 0xC3, 0x00, 0x10}, // LD SP and JP
    };
    for (const std::vector<u8>& loop : loops) {
        // Runs until at least 1001 cycles are spent and returns what can be seen. JR to itself
        // takes 12 cycles, so it stops after 84 passes, at 1008, with R at 84; a skip has to land
        // on the same numbers.
        const auto run = [&](int slice) {
            Z80Bench bench({});
            bench.poke(START, loop);
            int cycles = 0;
            while (cycles < 1001) cycles += bench.execute(slice);
            return std::tuple(cycles, bench.pc(), bench.reg(Z80_R));
        };
        EXPECT_EQ(run(1001), run(1));
    }
}

TEST(Z80, CountsADelayLoopDownWithoutTheCostOfItsDec) {
    const std::vector<std::tuple<std::vector<u8>, int, int>> loops = {
        {{0x0B, 0x78, 0xB1, 0x20, 0xFB}, Z80_BC, 4 + 4 + 12},       // DEC BC; LD A,B; OR C; JR NZ
        {{0x1B, 0x7B, 0xB2, 0xC2, 0x00, 0x10}, Z80_DE, 4 + 4 + 10}, // DEC DE; LD A,E; OR D; JP NZ
        {{0x2B, 0x7C, 0xB5, 0x20, 0xFB}, Z80_HL, 4 + 4 + 12},       // DEC HL; LD A,H; OR L; JR NZ
    };
    for (const auto& [loop, counter, pass_cycles] : loops) {
        Z80Bench bench({});
        bench.poke(START, loop);
        bench.set_reg(counter, 500);
        // The first DEC pays its 6 cycles and leaves 499; a hundred passes at the price of the
        // other three instructions then leave 399. If each DEC were charged, 2007 cycles would
        // bring BC down only to 422.
        bench.execute(6 + 100 * pass_cycles + 1);
        EXPECT_EQ(bench.reg(counter), 500 - 1 - 100);
        bench.execute(500 * pass_cycles);
        EXPECT_EQ(bench.reg(counter), 0);
        // The count has run out and the CPU has gone on into the blank memory behind the loop.
        EXPECT_GT(bench.pc(), START + loop.size());
    }
}

TEST(Z80, RepeatingInstructionsRunInPlaceAsTheyWouldPassByPass) {
    // Slices of one cycle run one round at a time; in longer ones the rounds repeat within the instruction. The last
    // slice is cut short, so that every run ends at the first instruction boundary after the same cycle.
    const auto nops_then = [](std::initializer_list<u8> code) {
        // The padding puts the code at START + 20 hex, so that a copy can run over the instruction
        // from either side.
        std::vector<u8> bytes(0x20, NOP);
        bytes.insert(bytes.end(), code);
        return bytes;
    };
    static std::vector<u8> seen;
    static std::array<u8, 0x2000> banked;
    // The code's memory is the machine's own, or a bank's, as the instruction's bytes are fetched and written.
    static constexpr ReadRange8 read_map[] = {{0x0000, 0xFFFF, HANDLER_RAM}};
    // The handler's range stands before the one for all memory, and so takes precedence. A copy of
    // 200 hex bytes to 5F80 puts 80 in memory, 100 in the handler and 80 in memory again.
    static constexpr WriteRange8 write_map[] = {{0x6000, 0x60FF, [](Offset, u8 data) { seen.push_back(data); }},
                                                {0x0000, 0xFFFF, HANDLER_RAM}};
    // The bank covers the code but not the data at 4000 and 7000.
    static constexpr ReadRange8 banked_read_map[] = {{0x0000, 0x1FFF, HANDLER_BANK1}, {0x0000, 0xFFFF, HANDLER_RAM}};
    static constexpr WriteRange8 banked_write_map[] = {{0x6000, 0x60FF, [](Offset, u8 data) { seen.push_back(data); }},
                                                       {0x0000, 0x1FFF, HANDLER_BANK1},
                                                       {0x0000, 0xFFFF, HANDLER_RAM}};
    const struct {
        const char* name;
        std::vector<u8> code;
        u16 bc, de, hl;
        std::vector<u8> source = {}; ///< at 7000
    } cases[] = {
        {"LDIR", {0xED, 0xB0, HALT}, 300, 0x5000, 0x4000},
        {"LDDR", {0xED, 0xB8, HALT}, 300, 0x5000, 0x4000},
        {"LDIR spreading a byte", {0xED, 0xB0, HALT}, 0x1F0, 0x4001, 0x4000},
        {"LDIR into a handler and out", {0xED, 0xB0, HALT}, 0x200, 0x5F80, 0x4000},
        {"LDIR over its own first byte", nops_then({0xED, 0xB0, INC_A, HALT}), 0x40, START, 0x7000},
        {"LDDR over its own second byte", nops_then({0xED, 0xB8, INC_A, HALT}), 0x40, START + 0x30, 0x7030,
         nops_then({0xED, NOP, INC_A, HALT})},
        // A round that writes over the byte of the instruction that it leaves behind it: the next round fetches what
        // was written, and the rest of the count is never copied.
        {"LDIR over its own second byte", nops_then({0xED, 0xB0, INC_A, HALT}), 0x40, START + 0x21, 0x7000},
        {"LDDR over its own first byte", nops_then({0xED, 0xB8, INC_A, HALT}), 0x40, START + 0x20, 0x7030},
        {"DJNZ to itself", {0x10, 0xFE, HALT}, 0xC800},
        {"DJNZ to itself, once", {0x10, 0xFE, HALT}, 0x0100},
        {"DJNZ to itself, from 0", {0x10, 0xFE, HALT}, 0x0000},
    };
    for (const auto& each : cases) {
        for (const bool in_bank : {false, true}) {
            SCOPED_TRACE(testing::Message() << each.name << (in_bank ? ", in a bank" : ""));
            const auto run = [&](int slice) {
                seen.clear();
                banked = {};
                Z80Bench bench({},
                               in_bank ? with_maps(banked_read_map, banked_write_map) : with_maps(read_map, write_map));
                // The bank must be set before the code is poked, because START then lies in it.
                cpu_setbank(1, banked);
                bench.poke(START, each.code);
                bench.poke(0x7000, each.source);
                // Covers the source bytes above and below 4000 for both directions of copy.
                // Neighbours differ and the pattern takes 256 bytes to repeat, so a misplaced byte
                // shows.
                for (int i = 0; i < 0x400; ++i) bench.poke(0x3E00 + i, {u8(i * 7 + 3)});
                bench.set_reg(Z80_BC, each.bc);
                bench.set_reg(Z80_DE, each.de);
                bench.set_reg(Z80_HL, each.hl);
                int cycles = 0;
                while (cycles < 12'000) cycles += bench.execute(std::min(slice, 12'000 - cycles));
                return std::tuple(cycles, bench.pc(), bench.reg(Z80_R), bench.reg(Z80_AF), bench.reg(Z80_BC),
                                  bench.reg(Z80_DE), bench.reg(Z80_HL), bench.peek(0x0F00, 0x5400), seen);
            };
            const auto one_by_one = run(1);
            // Without this, runs that all stuck at the same place would pass as equal.
            EXPECT_EQ(std::get<1>(one_by_one), START + each.code.size() - 1) << "reached the HALT";
            for (const int slice : {12'000, 1'001, 37}) EXPECT_EQ(run(slice), one_by_one) << "in slices of " << slice;
        }
    }
}

TEST(Z80, ARepeatEndsItsSliceWithTheFirstRoundThatReachesTheEnd) {
    const struct {
        const char* name;
        std::initializer_list<u8> code;
        int round_cycles, refreshes;
    } cases[] = {{"LDIR", {0xED, 0xB0}, 21, 2}, {"DJNZ to itself", {0x10, 0xFE}, 13, 1}};
    for (const auto& each : cases) {
        for (const int rounds : {1, 2, 40}) {
            // Up to one cycle less than a round, the shortfall must not change the result: 2
            // rounds of LDIR less 20 are 22 cycles, which still take both rounds, 42 cycles.
            for (const int short_by : {0, 1, each.round_cycles - 1}) {
                SCOPED_TRACE(testing::Message() << each.name << ", " << rounds << " rounds less " << short_by);
                Z80Bench bench(each.code);
                // B and BC are both far above 40, so neither repeat runs out by itself.
                bench.set_reg(Z80_BC, 0xC8C8);
                bench.set_reg(Z80_DE, 0x5000);
                bench.set_reg(Z80_HL, 0x4000);
                EXPECT_EQ(bench.execute(rounds * each.round_cycles - short_by), rounds * each.round_cycles);
                EXPECT_EQ(bench.reg(Z80_R), rounds * each.refreshes);
            }
        }
    }
}

// The shield of EI covers a single round, so the repeat may not run on in bulk. The address pushed
// is that of the LDIR itself, which would then resume with the 99 bytes left.
TEST(Z80, AnInterruptWaitingForEiComesAfterOneRoundOfARepeat) {
    Z80Bench bench({EI, 0xED, 0xB0}); // LDIR
    bench.poke(0x0038, {HALT});
    bench.set_reg(Z80_BC, 100);
    bench.set_reg(Z80_DE, 0x5000);
    bench.set_reg(Z80_HL, 0x4000);
    bench.set_irq_line(0, ASSERT_LINE);
    bench.execute(1000);
    EXPECT_EQ(bench.pushed(), START + 1);
    EXPECT_EQ(bench.reg(Z80_BC), 99);
}

TEST(Z80, OnlyTheLastOfSeveralPrefixesCounts) {
    // The short slice may end between prefixes, the long one holds the whole sequence. A prefix
    // that is overruled costs 4 cycles and leaves IX alone.
    for (const int slice : {1, 22}) {
        Z80Bench bench({0xDD, 0xDD, 0xFD, 0x21, 0x34, 0x12}); // LD IY,1234
        int cycles = 0;
        while (bench.pc() < START + 6) cycles += bench.execute(slice);
        EXPECT_EQ(cycles, 4 + 4 + 14);
        EXPECT_EQ(bench.reg(Z80_R), 1 + 1 + 3);
        EXPECT_EQ(bench.reg(Z80_IY), 0x1234);
        EXPECT_EQ(bench.reg(Z80_IX), 0xFFFF);
    }
}

TEST(Z80, LogsUndefinedOpcodes) {
    Z80Bench bench({0xDD, INC_A, 0xED, 0x77});
    std::array<char, 100> text{};
    log_file = fmemopen(text.data(), text.size(), "w");
    bench.execute(4 + 8);
    // Closing flushes the text into the buffer, and the exchange keeps later log calls away from a
    // closed stream.
    std::fclose(std::exchange(log_file, nullptr));
    EXPECT_STREQ(text.data(), "Z80 #0 ill. opcode $3c $ed\nZ80 #0 ill. opcode $ed $77\n");
}

TEST(Z80, DataAndCodeFollowABankSwitchAtOnce) {
    static std::array<u8, 0x100> first, second;
    static constexpr ReadRange8 read_map[] = {{0x2000, 0x20FF, HANDLER_BANK1}, {0x0000, 0xFFFF, HANDLER_RAM}};
    static constexpr WriteRange8 write_map[] = {{0x2000, 0x20FF, HANDLER_BANK1},
                                                {0x3080, 0x3080, [](Offset, u8) { cpu_setbank(1, second); }},
                                                {0x0000, 0xFFFF, HANDLER_RAM}};
    for (const CpuType type : {CPU_Z80, CPU_Z180}) {
        // Assigned anew for each CPU type, since the run before has counted in the last byte. The
        // store to 3000 is to plain memory beside the handler at 3080, which makes the switch.
        first = {0x34, 0x32, 0x00, 0x30, 0x32, 0x80, 0x30}; // INC (HL); LD (3000),A; LD (3080),A
        // The switching store ends at offset 6, so the next fetch must come from offset 7 of this
        // bank. HL still points at 20FF, which is now this bank's last byte.
        second = {0, 0, 0, 0, 0, 0, 0, 0x34, 0x34, HALT};   // INC (HL) twice
        BenchMachine bench(type, with_maps(read_map, write_map));
        cpu_setbank(1, first);
        bench.set_reg(REG_PC, 0x2000);
        bench.set_reg(Z80_HL, 0x20FF);
        bench.execute(100);
        EXPECT_EQ(first.back(), 1);
        EXPECT_EQ(second.back(), 2);
    }
}

TEST(Z80, TwoOfThemKeepToTheirOwnMemory) {
    BenchMachine bench(CPU_Z80, [](MachineDescription& machine) {
        machine_add_cpu(machine, CpuSlot(machine.cpus[0])).tag = "second";
        new_memory_region(REGION_CPU2, 64_KiB);
    });
    for (int cpu = 0; cpu < 2; ++cpu) {
        // The programs differ in the value loaded, and both store to 4000, so shared memory would
        // show the same number twice.
        const u8 program[] = {0x3E, u8(10 + cpu), 0x32, 0x00, 0x40, HALT}; // LD A,n; LD (4000),A
        std::ranges::copy(program, memory_find_base(cpu, 0).begin());
    }
    bench.run_for(0.001);
    EXPECT_EQ(memory_find_base(0, 0x4000)[0], 10);
    EXPECT_EQ(memory_find_base(1, 0x4000)[0], 11);
}

TEST(Z80, AMachinesCycleTableLastsForItsRun) {
    std::vector<u8> slower;
    {
        Z80Bench bench({NOP});
        for (const u8 cycles : z80_get_cycle_table(Z80_TABLE_OP)) slower.push_back(cycles + 1);
        z80_set_cycle_table(Z80_TABLE_OP, slower);
        EXPECT_EQ(bench.execute(), 5);
        EXPECT_TRUE(z80_get_cycle_table(Z80_TABLE_EX).empty());
    }
    // The first machine is gone by now, and a new one starts from the standard 4 cycles for a NOP.
    EXPECT_EQ(Z80Bench({NOP}).execute(), 4);
}

TEST(Z80, FetchWaitStatesLengthenEachTableInItsOwnPlace) {
    // The unprefixed and the DD or FD opcodes take one cycle more, the CB, ED and DD CB ones two more; each prefix
    // byte also pays its own entry, of the unprefixed table or, for the CB after DD, of the DD table.
    const struct {
        std::initializer_list<u8> code;
        int plain, held;
    } cases[] = {
        {{NOP}, 4, 5},
        {{0xCB, 0x00}, 8, 1 + 8 + 2},                   // RLC B
        {{0xED, 0x44}, 8, 1 + 8 + 2},                   // NEG
        {{0xDD, 0x23}, 10, 1 + 10 + 1},                 // INC IX
        {{0xDD, 0xCB, 0x00, 0x06}, 23, 1 + 1 + 23 + 2}, // RLC (IX+0)
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(testing::Message() << "opcode " << int(*each.code.begin()));
        {
            // The plain machine is taken down before the slowed one is built, so both counts start
            // from a fresh CPU.
            Z80Bench bench(each.code);
            EXPECT_EQ(bench.execute(), each.plain);
        }
        Z80Bench bench(each.code);
        Z80CycleTables tables{};
        z80_add_fetch_wait_states(tables);
        EXPECT_EQ(bench.execute(), each.held);
    }
}

TEST(Z80, ItsCycleTablesAreReachedThroughTheActiveAndTheNumberedCpu) {
    Z80Bench bench({NOP});
    std::vector<u8> slower;
    for (const u8 cycles : cpunum_get_cycle_table(0, Z80_TABLE_OP)) slower.push_back(cycles + 2);
    {
        const CpuScope scope(0);
        activecpu_set_cycle_tbl(Z80_TABLE_OP, slower);
        EXPECT_EQ(activecpu_get_cycle_table(Z80_TABLE_OP)[NOP], 6);
    }
    // The table set through the active CPU is the one that execution uses: 4 cycles for the NOP
    // and the 2 added.
    EXPECT_EQ(bench.execute(), 6);
    EXPECT_TRUE(activecpu_get_cycle_table(Z80_TABLE_OP).empty()) << "no CPU is active between slices";
}

TEST(Z80, AStateSavedJustAfterEiStillOwesItsInterrupt) {
    Z80Bench bench({EI, INC_A});
    bench.set_irq_line(0, ASSERT_LINE);
    // Runs just the EI, so the state is captured while the interrupt is still held off.
    bench.execute();
    const std::vector<u8> state = state_save_capture();
    // Takes the CPU away from the program, so what follows rests on the restored state: INC A
    // runs, then the interrupt is taken with START + 2 as its return address.
    bench.reset();
    ASSERT_TRUE(state_save_restore(state));
    bench.execute();
    EXPECT_EQ(bench.pc(), 0x0038);
    EXPECT_EQ(bench.pushed(), START + 2);
}

} // namespace
