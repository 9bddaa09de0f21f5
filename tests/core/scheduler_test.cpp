// Time as CPUs, timers, interrupts and frames share it.
#include "core/frame_timing.h"
#include "core/hooks.h"
#include "core/interrupts.h"
#include "core/random.h"
#include "core/scheduler.h"
#include "core/timer.h"
#include "scripted_cpu.h"
#include "support/bench_machine.h"
#include "support/log_capture.h"

#include <gmock/gmock.h>

#include <array>
#include <cmath>
#include <limits>

namespace {

using testing::ElementsAre;

// State shared by the tests and their callbacks. The callbacks capture nothing, so whatever they
// report has to go through a global or a static, and it outlives a test. The fixture empties this
// list in its constructor; a test outside the fixture that reads it has to clear it itself.
std::vector<int> fired;
void record(int param) { fired.push_back(param); }

class TwoCpus : public testing::Test {
protected:
    // Used as the tolerance for cycle counts: a CPU stops only between instructions, so its total
    // can differ from time multiplied by clock by about one instruction.
    static constexpr int instruction = ScriptedCore::cycles_per_instruction;

    TwoCpus() { fired.clear(); }

    static void construct(MachineDescription& machine) {
        // With 2 and 3 blanking interrupts a frame, the common ticks are sixths of a frame: the
        // first CPU's fall on ticks 3 and 6, the second's on 2, 4 and 6. Only the first has a
        // routine here, so interrupts in the tests below come from it unless a test adds others.
        machine_add_cpu(machine, {.cpu_type = ScriptedCore::type,
                                  .clock_hz = 1'000'000,
                                  .vblank_routine = irq0_line_hold,
                                  .vblanks_per_frame = 2});
        machine_add_cpu(machine, {.cpu_type = ScriptedCore::type, .clock_hz = 3'500'000, .vblanks_per_frame = 3});
        // At 60 frames a second this leaves 16666.7 - 2500 = 14166.7 us for the 200 visible lines,
        // about 70.8 us a line.
        machine.vblank_duration_us = 2500;
        machine.set_screen(256, 200);
    }

    // Declared before the machine because members are built in order and destroyed in reverse: the
    // core is there before the machine is constructed and outlives it.
    ScriptedCore core;
    BenchMachine machine{construct};
};

TEST_F(TwoCpus, KeepTheirClocksAndTheirOwnRegisters) {
    timer_pulse(time_in_hz(1000), 0, record);
    machine.run_for(10);
    EXPECT_NEAR(cpunum_gettotalcycles64(0), 10e6, instruction);
    EXPECT_NEAR(cpunum_gettotalcycles64(1), 35e6, instruction);
    EXPECT_NEAR(cpunum_get_reg(0, ScriptedCore::REG_COUNT), 10e6 / instruction, 1);
    EXPECT_NEAR(cpunum_get_reg(1, ScriptedCore::REG_COUNT), 35e6 / instruction, 1);
    // 1000 pulses a second for 10 seconds. A pulse lost or doubled at a slice boundary would
    // change this exact count.
    EXPECT_EQ(fired.size(), 10'000u);
    EXPECT_NEAR(timer_get_time(), 10, 1e-8);
    // Two holds a frame, 60 frames a second, 10 seconds: 1200, all from the first CPU.
    EXPECT_EQ(ScriptedCore::vectors_taken.size(), 2 * 600u) << "one interrupt for each hold";
}

TEST_F(TwoCpus, SpinningLosesInstructionsAndYieldingMakesUpForThem) {
    ScriptedCore::on_instruction = [] {
        if (activecpu_get_reg(ScriptedCore::REG_COUNT) == 1)
            activecpu ? cpu_yielduntil_time(0.5) : cpu_spinuntil_time(0.5);
    };
    machine.run_for(0.25);
    // Spinning burns cycles: the total keeps pace with the clock although no instruction runs.
    // Yielding does not, so CPU 1 still stands at the 4 cycles of its one instruction.
    EXPECT_NEAR(cpunum_gettotalcycles(0), 250'000, instruction);
    EXPECT_EQ(cpunum_gettotalcycles(1), u32{instruction});
    machine.run_for(0.75);
    // After a whole second CPU 0 has run only the second half's work, 125,000 instructions. CPU 1
    // has caught up on everything it put off and reaches the full 875,000.
    EXPECT_NEAR(cpunum_get_reg(0, ScriptedCore::REG_COUNT), 0.5e6 / instruction, 2);
    EXPECT_NEAR(cpunum_get_reg(1, ScriptedCore::REG_COUNT), 3.5e6 / instruction, 2);
}

TEST_F(TwoCpus, AnInterruptFromOneReachesTheOtherAtOnceWithItsWholeVector) {
    static double taken_at;
    // CPU 0's own blanking holds come every 8.3 ms, within the 10 ms run, and would add vectors to
    // the list checked below.
    cpu_interrupt_enable(0, false);
    ScriptedCore::on_instruction = [] {
        // The equality can be met because instructions take 4 cycles and 1000 is a multiple of 4;
        // a value between instruction ends would never be seen.
        if (activecpu == 0 && activecpu_gettotalcycles() == 1000)
            cpu_set_irq_line_and_vector(1, 0, HOLD_LINE, 0xCD1234); // three bytes of a Z80's mode 0
        if (activecpu == 0 && activecpu_gettotalcycles() == 2000)
            cpu_set_irq_line_and_vector(1, 0, HOLD_LINE, -1); // a 68000's autovector
        // Overwritten at each of CPU 1's instructions until a vector has been taken, so it ends as
        // the time of the last instruction before that. Cycle 1000 at 1 MHz is 1000 us, and the 10
        // us allowed is far less than a frame.
        if (activecpu == 1 && ScriptedCore::vectors_taken.empty()) taken_at = timer_get_time();
    };
    machine.run_for(0.01);
    EXPECT_THAT(ScriptedCore::vectors_taken, ElementsAre(0xCD1234, -1));
    EXPECT_NEAR(taken_at, 1000e-6, 10e-6);
}

TEST_F(TwoCpus, TheResetLineHoldsACpuAndResetsItOnRelease) {
    cpunum_set_reset_line(0, ASSERT_LINE);
    machine.run_for(0.1);
    EXPECT_EQ(machine.reg(ScriptedCore::REG_COUNT), 0u);
    // Zeroed while the line is still asserted, so the count below holds only the reset made by the
    // release.
    ScriptedCore::resets = 0;
    cpunum_set_reset_line(0, CLEAR_LINE);
    machine.run_for(0.001);
    EXPECT_EQ(ScriptedCore::resets, 1);
    // The 0.1 s under reset spans six frames, in which a running CPU 0 would have been given a
    // dozen holds. They must be dropped, not kept pending for after the release.
    EXPECT_THAT(ScriptedCore::vectors_taken, ElementsAre()) << "no vertical blank was delivered meanwhile";
    // Only the last millisecond counts: 1000 cycles, or 250 instructions.
    EXPECT_NEAR(machine.reg(ScriptedCore::REG_COUNT), 1000.0 / instruction, 1);
}

TEST_F(TwoCpus, APassThatBeginsWithAResetRunsAsTheFirstWhenEverTheResetComes) {
    // What each CPU has run at each of a pulse's firings: periods of whole cycles, whose ends a slice must reach on the
    // cycle whatever time it is.
    static std::vector<std::pair<u64, u64>> seen;
    const auto pass = [&] {
        seen.clear();
        timer_pulse(5e-6, 0, [](int) { seen.emplace_back(cpunum_gettotalcycles64(0), cpunum_gettotalcycles64(1)); });
        // 400 periods of 5 us and half a period more, so the end of the run is well clear of a
        // firing and rounding cannot add or drop one.
        machine.run_for(0.0020025);
        return seen;
    };
    // The reference pass also starts from a reset, so it begins in the same state as those
    // compared with it.
    machine.reset();
    const std::vector<std::pair<u64, u64>> first = pass();
    ASSERT_EQ(first.size(), 400u);
    EXPECT_NEAR(double(first.back().first), 2000, instruction);
    // The growing, uneven waits put each reset at a different absolute time, where sums of doubles
    // round differently. The comparison is exact: one cycle's difference at any of the 400 firings
    // fails. It also requires the reset to drop the pulse of the pass before, which would
    // otherwise add firings of its own.
    for (int before = 1; before <= 30; ++before) {
        machine.run_for(before * 0.0123456789);
        machine.reset();
        EXPECT_EQ(pass(), first) << "after a reset at " << timer_get_time() - 0.0020025 << " s";
    }
}

TEST_F(TwoCpus, TheBeamCrossesTheVisibleLinesAndThenBlanks) {
    const double line = (1 / 60.0 - 2500e-6) / 200;
    machine.run_for(1 / 60.0 + 100.5 * line);
    EXPECT_EQ(cpu_getcurrentframe(), 1);
    EXPECT_EQ(cpu_getscanline(), 100);
    EXPECT_NEAR(cpu_gethorzbeampos(), 128, 1);
    EXPECT_FALSE(cpu_getvblank());
    EXPECT_NEAR(cpu_getscanlinetime(100), 1 / 60.0 - line / 2, 1e-9);
    machine.run_for(cpu_getscanlinetime(201));
    EXPECT_TRUE(cpu_getvblank());
}

TEST_F(TwoCpus, ATimerSetForALineFindsTheBeamAtItsStart) {
    // Records only misses, so an empty list is the expected result. Rounding that put the timer a
    // hair early would show the previous line's last column instead of column 0.
    const TimerCallback record_if_elsewhere = [](int line) {
        if (cpu_getscanline() != line || cpu_gethorzbeampos() != 0) record(line);
    };
    for (int step = 0; step < 1000; ++step) {
        const int line = 1 + step % 199;
        const double wait = cpu_getscanlinetime(line);
        timer_set(wait, line, record_if_elsewhere);
        machine.run_for(wait);
    }
    EXPECT_THAT(fired, ElementsAre());
}

TEST_F(TwoCpus, EachGetsItsOwnNumberOfBlankingAndPeriodicInterrupts) {
    static int periodic_calls[2];
    for (CpuSlot& cpu : machine.description.cpus) {
        // Packs the CPU and its count of interrupts still to come in the frame into one number: 12
        // is CPU 1 with two left, 1 is CPU 0 with one left.
        cpu.vblank_routine = [] { record(10 * activecpu + cpu_getiloops()); };
        cpu.periodic_routine = [] { ++periodic_calls[activecpu]; };
    }
    // The same field holds either a rate or a period, told apart by size: 600 a second gives 10
    // calls in a frame, while 1,000,000 ns is 1 ms and gives 16 in 16.7 ms.
    machine.description.cpus[0].periodic_rate = 600;       // a second
    machine.description.cpus[1].periodic_rate = 1'000'000; // nanoseconds
    std::ranges::fill(periodic_calls, 0);
    machine.reset();
    // The extra microsecond takes in the interrupts due exactly at the end of the frame.
    machine.run_for(1 / 60.0 + 1e-6);
    // By ticks: 12 at the second, 1 at the third, 11 at the fourth, then 0 and 10 at the sixth,
    // where both are due and the lower CPU goes first.
    EXPECT_THAT(fired, ElementsAre(12, 1, 11, 0, 10));
    EXPECT_THAT(periodic_calls, ElementsAre(10, 16));
}

TEST_F(TwoCpus, EachCountsTheCyclesLeftUntilItsNextBlankingInterrupt) {
    // The second is interrupted at every one of the frame's six ticks, the first at every third.
    machine.description.cpus[1].vblanks_per_frame = 6;
    static std::array<bool, 2> interrupted;
    static std::array<int, 2> previous;
    static std::array<std::vector<int>, 2> first_after;
    static bool only_falls;
    interrupted = {};
    // The largest value makes the first instruction count as a fall, whatever the count starts
    // from.
    previous.fill(std::numeric_limits<int>::max());
    first_after = {};
    only_falls = true;
    for (CpuSlot& cpu : machine.description.cpus) cpu.vblank_routine = [] { interrupted[activecpu] = true; };
    ScriptedCore::on_instruction = [] {
        const int cpu = activecpu, left = activecpu_geticount();
        // The count jumps back up at an interrupt, so the first instruction after one is collected
        // for the range check and left out of the check that it falls.
        if (interrupted[cpu])
            first_after[cpu].push_back(left);
        else if (left > previous[cpu])
            only_falls = false;
        interrupted[cpu] = false;
        previous[cpu] = left;
    };
    machine.reset();
    machine.run_for(0.1);

    // Each has run one instruction of its period, and at most one more of the slice before.
    const double periods[] = {1e6 / 120, 3.5e6 / 360};
    for (int cpu = 0; cpu < 2; ++cpu) {
        // In 0.1 s there are 12 and 36 periods. The interrupt at the very end may have no
        // instruction after it, hence one fewer of each.
        EXPECT_GE(first_after[cpu].size(), cpu == 0 ? 11u : 35u);
        // For CPU 0 the period is 8333.3 cycles; one or two instructions leave 8329.3 or 8325.3,
        // and the window of 8327.3 plus or minus 4 holds both.
        for (const int left : first_after[cpu]) EXPECT_NEAR(left, periods[cpu] - 1.5 * instruction, instruction);
    }
    EXPECT_TRUE(only_falls) << "between its interrupts a CPU's count of what is left only falls";
}

TEST_F(TwoCpus, TheMachineMayAnswerTheAcknowledgeAndTakeInterruptsBack) {
    // Makes the change with CPU 1 active, since these calls act on the active CPU, and closes the
    // scope before the machine runs. The nine runs of 100 us below add up to 0.9 ms, well short of
    // CPU 0's first blanking hold at 8.3 ms, so the vectors seen are CPU 1's alone.
    const auto taken_after = [&](auto change) {
        ScriptedCore::vectors_taken.clear();
        {
            const CpuScope scope(1);
            change();
        }
        machine.run_for(100e-6);
        return ScriptedCore::vectors_taken;
    };
    cpu_irq_line_vector_w(1, 0, 0x42);
    EXPECT_THAT(taken_after(irq0_line_hold), ElementsAre(0x42));
    EXPECT_THAT(taken_after(irq0_line_pulse), ElementsAre()) << "gone before this core looks";
    // The callback's answer takes the place of the 0x42 set above, and stays in force for the rest
    // of the test.
    cpu_set_irq_callback(1, [](int) { return -1; });
    EXPECT_THAT(taken_after(irq0_line_hold), ElementsAre(-1));

    // An asserted line is not released by the acknowledge, so it is taken again and again. Writing
    // the vector takes the pending interrupt back, and so does disabling interrupts, which is why
    // the line is asserted anew between the two.
    EXPECT_GT(taken_after(irq0_line_assert).size(), 1u);
    EXPECT_THAT(taken_after([] { interrupt_vector_w(0, 0x43); }), ElementsAre());
    EXPECT_GT(taken_after(irq0_line_assert).size(), 1u);
    EXPECT_THAT(taken_after([] { interrupt_enable_w(0, 0); }), ElementsAre());
    // Interrupts are still disabled here: the hold is ignored, and is not delivered when they are
    // enabled again below, where only the new hold is taken.
    EXPECT_THAT(taken_after(irq0_line_hold), ElementsAre());

    EXPECT_THAT(taken_after([] {
                    interrupt_enable_w(0, 0x80);
                    EXPECT_EQ(interrupt_enable_r(0), 0x80) << "the latch reads back what was written";
                    irq0_line_hold();
                }),
                ElementsAre(-1));
}

TEST_F(TwoCpus, WhatBeginsAndEndsWithinOneSliceIsNotLost) {
    ScriptedCore::resets = 0;
    ScriptedCore::on_instruction = [] {
        if (activecpu != 0 || activecpu_get_reg(ScriptedCore::REG_COUNT) != 1) return;
        // The trigger comes in the same slice as the wait for it, and the reset line goes up and
        // down before CPU 1 has a turn to see it. Had the trigger been lost, CPU 0 would stay at
        // one instruction instead of about 250.
        cpu_spinuntil_trigger(7);
        cpu_trigger(7);
        cpunum_set_reset_line(1, ASSERT_LINE);
        cpunum_set_reset_line(1, CLEAR_LINE);
    };
    machine.run_for(0.001);
    EXPECT_NEAR(machine.reg(ScriptedCore::REG_COUNT), 1000.0 / instruction, 1);
    EXPECT_EQ(ScriptedCore::resets, 1);
}

TEST_F(TwoCpus, ABoostMakesThemTakeTurnsFinelyForAWhile) {
    ScriptedCore::on_instruction = [] {
        // Adds an entry only when the other CPU takes over, so the length of the list is the
        // number of turns.
        if (fired.empty() || fired.back() != activecpu) record(activecpu);
    };
    cpu_boost_interleave(20e-6, 0.001);
    machine.run_for(0.002);
    // 1 ms in slices of 20 us makes 50 turns for each CPU. The unboosted millisecond after it may
    // add only the few turns the tolerance allows.
    EXPECT_NEAR(fired.size(), 2 * 50, 6);
}

/// The finest boost is one cycle of the second-fastest CPU, and of the first where no other has a clock worth taking:
/// a second at most.
TEST(Boost, OfAMachineWhoseOtherCpusHaveNoClockIsOneCycleOfTheFirst) {
    static int slices;
    for (const int other_hz : {0, 1}) {
        SCOPED_TRACE(other_hz);
        ScriptedCore core;
        // The description callback captures nothing, so the clock reaches it through a static.
        static int hz;
        hz = other_hz;
        BenchMachine machine([](MachineDescription& description) {
            for (const int clock : {1'000'000, hz})
                machine_add_cpu(description, {.cpu_type = ScriptedCore::type, .clock_hz = clock});
        });
        slices = 0;
        ScriptedCore::on_instruction = [] {
            // True only at the first instruction of a slice. A slice of one cycle still runs a
            // whole instruction of 4, so 1 ms gives at most about 250 slices.
            if (activecpu == 0 && cycles_currently_ran() == ScriptedCore::cycles_per_instruction) ++slices;
        };
        cpu_boost_interleave(0, 0.001);
        machine.run_for(0.001);
        EXPECT_GT(slices, 200) << "a slice for each instruction of four cycles";
    }
}

TEST_F(TwoCpus, AnArmedWatchdogResetsTheMachineAfterThreeSeconds) {
    machine.description.machine_init = [] { watchdog_reset_w(0, 0); };
    // The recorded frame is 180, or 3 seconds at 60 frames. Quitting here also ends cpu_run, which
    // would otherwise go on after the reset.
    machine.description.machine_stop = [] {
        record(cpu_getcurrentframe());
        machine_quit();
    };
    cpu_run();
    EXPECT_THAT(fired, ElementsAre(180));
}

TEST_F(TwoCpus, ShareOneCoreAndKeepTheOtherRegistersInTheirBuffer) {
    cpunum_set_reg(1, ScriptedCore::REG_COUNT, 0x1234);
    // Keeps CPU 0's registers in the one core while the others are looked at. Dumping CPU 1's
    // register has to switch it in and then restore CPU 0, which the second check of an empty span
    // confirms.
    const CpuScope scope(0);
    EXPECT_THAT(cpunum_get_context_ptr(0), ElementsAre()) << "live in the core";
    const std::span<const u8> saved = cpunum_get_context_ptr(1);
    ASSERT_GE(saved.size(), 4u);
    EXPECT_EQ(load_le<u32>(saved.data()), 0x1234u);
    EXPECT_EQ(cpunum_dump_reg(1, ScriptedCore::REG_COUNT), "N:1234");
    EXPECT_THAT(cpunum_get_context_ptr(0), ElementsAre()) << "and back again";
    EXPECT_THAT(cpunum_get_context_ptr(5), ElementsAre());
}

TEST_F(TwoCpus, ADumpShowsRegistersAndTheNextOpcode) {
    machine.set_reg(ScriptedCore::REG_COUNT, 0x2A);
    EXPECT_EQ(cpunum_dump_state(0), "CPU #0 [Scripted]\nN:002A \n0000: $00\n\n");
}

TEST_F(TwoCpus, CallsThatWantAnActiveCpuNameThemselvesAndAnswerNothingWithoutOne) {
    ASSERT_EQ(activecpu, -1);
    const LogCapture log;
    // Filled beforehand so that the check below can tell a cleared string from an untouched one.
    std::string text = "stale";
    EXPECT_EQ(activecpu_flags(), "");
    EXPECT_EQ(activecpu_dump_reg(ScriptedCore::REG_COUNT), "");
    EXPECT_EQ(activecpu_dasm(text, 0), 1);
    EXPECT_EQ(text, "");
    EXPECT_EQ(log.text(), "activecpu_flags() called with no active cpu!\n"
                          "activecpu_dump_reg() called with no active cpu!\n"
                          "activecpu_dasm() called with no active cpu!\n");
}

TEST_F(TwoCpus, CallsForACpuTheMachineLacksNameThemselvesAndAnswerZero) {
    const LogCapture log;
    // Indices 2 and -1 lie just outside the valid 0 and 1, so both ends of the range check are
    // covered.
    EXPECT_EQ(cpunum_address_bits(2), 0);
    EXPECT_EQ(cpunum_address_mask(2), 0u);
    EXPECT_EQ(cpunum_databus_width(-1), 0);
    EXPECT_EQ(cpunum_get_reg(2, ScriptedCore::REG_COUNT), 0u);
    EXPECT_EQ(log.text(), "cpunum_address_bits() called for invalid cpu num!\n"
                          "cpunum_address_mask() called for invalid cpu num!\n"
                          "cpunum_databus_width() called for invalid cpu num!\n"
                          "cpunum_get_reg() called for invalid cpu num!\n");
}

/// The frame's slices end where its pulse does: while one CPU runs and the other spins until a trigger of its own they
/// are left out, and when it wakes they are back at the pulse's own times; a CPU that spins until the slices' trigger
/// keeps them.
TEST(Slices, AreLeftOutWhileOneCpuRunsAndTheOtherSpinsUntilATriggerOfItsOwn) {
    // 1000 slices in each of 60 frames a second, about 16.7 us apart.
    constexpr double period = 1 / 60'000.0;
    static std::vector<double> turns; // the start of each slice in which CPU 0 ran
    static bool on_slices;
    for (const bool waits_on_slices : {false, true}) {
        SCOPED_TRACE(waits_on_slices ? "spins until the slices' trigger" : "spins until its own");
        ScriptedCore core;
        BenchMachine machine([](MachineDescription& description) {
            for (const int hz : {1'000'000, 3'500'000})
                machine_add_cpu(description, {.cpu_type = ScriptedCore::type, .clock_hz = hz});
            description.slices_per_frame = 1000;
        });
        turns.clear();
        on_slices = waits_on_slices;
        ScriptedCore::on_instruction = [] {
            if (activecpu == 0) {
                if (cycles_currently_ran() == ScriptedCore::cycles_per_instruction)
                    turns.push_back(timer_get_time() - cpunum_get_localtime(0));
            } else if (timer_get_time() < 0.1) {
                on_slices ? cpu_spin() : cpu_spinuntil_trigger(9);
            }
        };
        cpu_triggertime(0.1, 9);
        machine.run_for(0.2);

        const auto in = [](double from, double to) {
            // Half open, so a slice that starts exactly at 0.1 s is counted in the second half
            // only.
            return std::ranges::count_if(turns, [=](double t) { return t >= from && t < to; });
        };
        // A start lies on the pulse when it is a whole number of periods from zero, to within a
        // millionth of a period. Slices resumed at the moment of waking, out of step with the
        // pulse, would miss it.
        const auto at_pulses = std::ranges::count_if(
            turns, [=](double t) { return t >= 0.1 && std::abs(t / period - std::round(t / period)) < 1e-6; });
        // A tenth of a second holds 6000 slices. With them left out only a few breaks remain, such
        // as those at the six frame ends.
        EXPECT_NEAR(in(0, 0.1), waits_on_slices ? 6000 : 10, 10);
        EXPECT_NEAR(in(0.1, 0.2), 6000, 10);
        EXPECT_GE(at_pulses, 5990);
        // The time spent spinning is counted too: 0.2 s at 3.5 MHz is 700,000 cycles.
        EXPECT_NEAR(cpunum_gettotalcycles64(1), 700'000, 2 * ScriptedCore::cycles_per_instruction);
    }
}

TEST(Description, AnEmptyCpuSlotEndsTheList) {
    ScriptedCore core;
    BenchMachine machine([](MachineDescription& description) {
        for (const CpuType type : {ScriptedCore::type, CPU_DUMMY, ScriptedCore::type})
            machine_add_cpu(description, {.cpu_type = type,
                                          .clock_hz = 1'000'000,
                                          .vblank_routine = [] { record(activecpu); },
                                          .vblanks_per_frame = 2});
    });
    fired.clear();
    // The extra half period keeps the end away from an interrupt, so exactly 60 fall inside. The
    // third slot, behind the empty one, must add neither a CPU nor interrupts.
    machine.run_for(0.5 + 1 / 240.0); // half a second and half a blanking period
    EXPECT_EQ(get_cpu_count(), 1);
    EXPECT_NEAR(cpunum_gettotalcycles(0), 504'167, ScriptedCore::cycles_per_instruction);
    EXPECT_THAT(fired, testing::Each(0));
    EXPECT_EQ(fired.size(), 60u);
}

TEST(Timers, FireInOrderAndKeepTheOrderOfArmingWhenTimesAreEqual) {
    BenchMachine machine;
    fired.clear();
    timer_set(0.002, 3, record);
    // Half a nanosecond later than the next timer but armed before it. So small a difference
    // counts as equal, and 1 fires before 2.
    timer_set(0.001 + 0.5e-9, 1, record);
    timer_set(0.001, 2, record);
    const Timer once = timer_alloc(record), stopped = timer_alloc(record), confused = timer_alloc(record);
    timer_adjust(once, 0.003, 4);
    timer_adjust(stopped, 0.001, -1, 0.001);
    // A time that is not a number must neither fire nor upset the order of the other timers.
    timer_adjust(confused, NAN, -2, NAN);
    // Returns whether the timer was enabled before the call: true here, and false at the end for
    // the single shot that has already fired.
    EXPECT_TRUE(timer_enable(stopped, false));
    machine.run_for(0.1);
    EXPECT_THAT(fired, ElementsAre(1, 2, 3, 4));
    EXPECT_FALSE(timer_enable(once, false));
}

TEST(Timers, HandlesThatOutliveTheirTimerAreHarmless) {
    BenchMachine machine;
    fired.clear();
    static Timer self;
    // Removes itself while its own callback is running. It was set to repeat, so the scheduler
    // must not arm it again afterwards.
    self = timer_alloc([](int) { timer_remove(self); });
    timer_adjust(self, 0.001, 0, 0.001);
    machine.run_for(0.01);
    EXPECT_FALSE(self);

    const Timer of_pass = timer_alloc(record), of_run = timer_alloc(record, TimerLife::run);
    // Ends timers of the default life but not the one allocated for the run. The loop after it
    // takes every free slot, so a stale handle now names a slot with a new owner and must still be
    // refused.
    machine.reset();
    while (timer_alloc(record)) continue; // whichever slot the handles name is in use again
    timer_adjust(of_pass, 0, 1);
    timer_adjust(self, 0, 2);
    timer_adjust(of_run, 0, 3);
    // Lets the timers that are due fire without running any CPU. Only 3 comes through, as the
    // other two handles no longer name a live timer.
    timer_adjust_global_time(0);
    EXPECT_THAT(fired, ElementsAre(3));
}

TEST(Timers, ARestartedStopwatchCountsFromItsRestartAndNeverFires) {
    BenchMachine machine;
    fired.clear();
    const Timer stopwatch = timer_alloc(record);
    machine.run_for(0.01);
    EXPECT_NEAR(timer_timeelapsed(stopwatch), 0.01, 1e-6);
    timer_restart_stopwatch(stopwatch);
    EXPECT_EQ(timer_timeelapsed(stopwatch), 0);
    machine.run_for(0.005);
    EXPECT_NEAR(timer_timeelapsed(stopwatch), 0.005, 1e-6);
    // Allocated but never given a time, the timer counts as due in the far future, while its start
    // still serves to measure elapsed time.
    EXPECT_GT(timer_timeleft(stopwatch), 1e6);
    EXPECT_THAT(fired, testing::IsEmpty());
}

// Armed at once, armed by the CPU at its tenth instruction, or left unarmed and polled after each
// instruction.
enum class Arming { from_start, later, never };

/// After how many of CPU 0's instructions a timer set for `duration` fires, armed from the start or only at the tenth
/// instruction; or, left disarmed, after how many it is first seen to be reached. A second CPU takes its turns too.
u32 instructions_until(double duration, Arming arming) {
    ScriptedCore core;
    BenchMachine machine{ScriptedCore::type, [](MachineDescription& description) {
                             machine_add_cpu(description, {.cpu_type = ScriptedCore::type, .clock_hz = 3'500'000});
                         }};
    static Timer timer;
    static Arming how;
    static u32 count;
    how = arming;
    count = 0;
    // Keeps the first count only; zero means that nothing has been seen yet, which is why it is
    // zeroed on each call.
    timer = timer_alloc([](int) { count = count ? count : cpunum_get_reg(0, ScriptedCore::REG_COUNT); });
    arming == Arming::from_start ? timer_adjust(timer, duration) : timer_adjust_disarmed(timer, duration);
    ScriptedCore::on_instruction = [] {
        if (activecpu != 0) return;
        const u32 ran = activecpu_get_reg(ScriptedCore::REG_COUNT);
        if (how == Arming::later && ran == 10) timer_rearm(timer);
        if (how == Arming::never && !count && timer_reached(timer)) count = ran;
    };
    EXPECT_FALSE(timer_reached(timer));
    machine.run_for(2 * duration);
    EXPECT_TRUE(timer_reached(timer));
    return count;
}

TEST(Timers, ADisarmedTimerIsReachedAfterTheInstructionAfterWhichItWouldHaveFired) {
    // The instructions of 4 cycles at 1 MHz end on multiples of 4 us, so each of these times falls just after the end
    // of one: a slice that runs the whole cycles up to it ends there, before the time itself.
    for (const double duration : {1236.3e-6, 10'000.5e-6, 123'456.7e-6}) {
        SCOPED_TRACE(duration);
        const u32 fires = instructions_until(duration, Arming::from_start);
        // For 1236.3 us the cast drops the fraction and 1236 / 4 gives 309 instructions, the last
        // of which ends 0.3 us before the timer's time. Rearming at instruction 10, after 40 us,
        // comes well before any of the three times.
        EXPECT_EQ(fires, static_cast<u32>(duration * 1e6) / 4);
        EXPECT_EQ(instructions_until(duration, Arming::later), fires);
        EXPECT_EQ(instructions_until(duration, Arming::never), fires);
    }
}

TEST(Description, DerivedMachinesPatchByTag) {
    MachineDescription machine;
    for (const char* tag : {"a", "b", "c"}) machine_add_cpu(machine, {.tag = tag, .cpu_type = CPU_Z80});
    machine_remove_cpu(machine, "b");
    // A tag that is not found yields a slot outside the list, so the write is lost and "a" keeps
    // its clock of 0.
    machine_find_cpu(machine, "b").clock_hz = 1;
    machine_find_cpu(machine, "c").clock_hz = 2;
    ASSERT_EQ(machine.cpus.size(), 2u);
    EXPECT_EQ(machine.cpus[0].clock_hz, 0);
    EXPECT_EQ(machine.cpus[1].clock_hz, 2);
    // Two CPUs are there already, so the last two additions find the list full and are dropped.
    for (int more = 0; more < MAX_CPU; ++more) machine_add_cpu(machine, {});
    EXPECT_EQ(std::ssize(machine.cpus), MAX_CPU);
}

TEST(Random, IsTheReferenceMersenneTwister) {
    kalp_srand(DEFAULT_RANDOM_SEED);
    // Skips 9999 values, so the next is the 10,000th, for which the C++ standard gives this value
    // for a default-seeded std::mt19937.
    for (int skipped = 1; skipped < 10'000; ++skipped) kalp_rand();
    EXPECT_EQ(kalp_rand(), 4123659995u);
}

} // namespace
