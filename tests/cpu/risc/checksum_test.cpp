// The CRC programs of the processors that have no C compiler here.
#include "support/word_programs.h"

#include <gtest/gtest.h>

namespace {

class ChecksumProgram : public testing::TestWithParam<CpuType> {};

TEST_P(ChecksumProgram, GivesThePublishedCheckValue) {
    BenchMachine bench(GetParam());
    if (!load_checksum_program(bench)) GTEST_SKIP() << "the assembler is not installed";
    bench.execute(30'000);
    EXPECT_TRUE(has_right_checksum(bench));
}

INSTANTIATE_TEST_SUITE_P(, ChecksumProgram,
                         testing::Values(CPU_ARM, CPU_SH2, CPU_JAGUAR_GPU, CPU_JAGUAR_DSP, CPU_TI990_10, CPU_TMS9900,
                                         CPU_TMS9980A, CPU_TMS9995));

} // namespace
