// What every processor core must stand: any bytes as its program, and the C workload if it has a compiler.
#include "core/cpu.h"
#include "core/cpu_interface.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "support/damaged_state.h"
#include "support/word_programs.h"
#include "support/workload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

TEST(CpuTable, HasACoreForEachOfThe55Types) {
    for (int type = 0; type < 55; ++type) EXPECT_EQ(cpuintrf.at(type)->type, type);
}

std::vector<CpuType> processor_types() {
    std::vector<CpuType> types;
    for (int type = CPU_DUMMY + 1; type < CPU_COUNT; ++type) types.push_back(static_cast<CpuType>(type));
    return types;
}

std::string name_of_type(const testing::TestParamInfo<CpuType>& info) {
    std::string name = get_cpu_interface(info.param).name;
    std::erase_if(name, [](unsigned char letter) { return !std::isalnum(letter); });
    return name + "_" + std::to_string(info.param);
}

/// A small memory, mirrored over all addresses, keeps the processor among the bytes of the test wherever it jumps.
void mirror_memory(MachineDescription& machine) {
    CpuSlot& cpu = machine.cpus[0];
    cpu.address_bits = std::min(get_cpu_interface(cpu.cpu_type).bus.address_bits, 16);
    new_memory_region(REGION_CPU1, 1u << cpu.address_bits);
}

class AnyProgram : public testing::TestWithParam<CpuType> {
protected:
    const CpuCoreInterface& core = get_cpu_interface(GetParam());
    BenchMachine bench{GetParam(), mirror_memory};
    std::mt19937 random{GetParam()};

    std::span<u8> memory() const {
        const std::span<u8> block = memory_find_base(0, 0);
        return block.first(
            std::min<std::size_t>(block.size(), std::size_t{1} << bench.description.cpus[0].address_bits));
    }

    void reset() {
        bench.reset();
        if (core.type == CPU_JAGUAR_GPU || core.type == CPU_JAGUAR_DSP) start_jaguar(0);
    }

    /// A program that arms an on-chip timer has the scheduler take the rest of the slice away.
    bool finishes_slice(int cycles) {
        const bool has_timers = core.type == CPU_SH2 || core.type == CPU_TMS9995;
        return bench.execute(cycles) >= cycles || (has_timers && *core.icount <= 0);
    }

    void change_a_line() {
        const int choice = static_cast<int>(random() % (core.irq_line_count + 1));
        const int line = choice == core.irq_line_count ? IRQ_LINE_NMI : choice;
        cpu_irq_line_vector_w(0, line, static_cast<int>(random() % 4 ? random() % 256 : random() >> 8));
        bench.set_irq_line(line, static_cast<IrqLineState>(random() % 4));
    }

    void show_state() const {
        const CpuScope scope(0);
        std::string text;
        EXPECT_GT(activecpu_dasm(text, activecpu_get_pc()), 0);
        EXPECT_NE(activecpu_dump_state(), "");
        activecpu_flags();
    }
};

TEST_P(AnyProgram, SurvivesRandomBytesAndInterrupts) {
    constexpr int PROGRAMS = 100, SLICES = 500, CYCLES_PER_SLICE = 200; // ten million in all
    for (int program = 0; program < PROGRAMS; ++program) {
        std::ranges::generate(memory(), [this] { return static_cast<u8>(random()); });
        reset();
        for (int slice = 0; slice < SLICES; ++slice) {
            ASSERT_TRUE(finishes_slice(CYCLES_PER_SLICE));
            if (random() % 2) change_a_line();
            // Random code soon ends up in a short loop or a halt.
            if (random() % 4 == 0) bench.set_reg(REG_PC, random() & low_mask(core.address_bits));
        }
        show_state();
    }
}

// Prefixes, and instructions that run the next one themselves, must neither recurse nor outlast the slice.
TEST_P(AnyProgram, EndsItsSlicesInMemoryFullOfOneByte) {
    for (int byte = 0; byte < 256; ++byte) {
        std::ranges::fill(memory(), byte);
        reset();
        for (int slice = 0; slice < 3; ++slice) ASSERT_TRUE(finishes_slice(1000)) << "byte " << byte;
    }
}

TEST_P(AnyProgram, RunsOnFromAnyState) {
    for (int round = 0; round < 40; ++round) {
        reset();
        ASSERT_TRUE(load_damaged_state(random, 1 + round % 4));
        for (int slice = 0; slice < 10; ++slice) {
            bench.execute(200);
            change_a_line();
        }
        show_state();
    }
}

INSTANTIATE_TEST_SUITE_P(, AnyProgram, testing::ValuesIn(processor_types()), name_of_type);

class CompiledProgram : public testing::TestWithParam<Workload> {};

TEST_P(CompiledProgram, GivesTheResultOfTheHost) {
    BenchMachine bench(GetParam().type);
    if (!load_workload(bench, GetParam())) GTEST_SKIP() << "the compiler is not installed";
    EXPECT_EQ(run_workload(bench, GetParam(), 1000).result, expected_workload_result());
}

INSTANTIATE_TEST_SUITE_P(, CompiledProgram, testing::ValuesIn(workloads().begin(), workloads().end()),
                         [](const testing::TestParamInfo<Workload>& row) { return row.param.name; });

} // namespace
