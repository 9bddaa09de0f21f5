// The SPC700 against its vectors.
#include "cpu/spc700/spc700.h"
#include "cpu/vectors/processor.h"

namespace {

// Ties the register names of the vectors to the SPC700 core, with sp as the low byte of SPC700_S.
constexpr VectorRegister registers[] = {
    {"pc", SPC700_PC}, {"sp", SPC700_S, 0xFF}, {"psw", SPC700_P}, {"a", SPC700_A}, {"x", SPC700_X}, {"y", SPC700_Y},
};

const AddProcessor processor({.name = "spc700", .type = CPU_SPC700, .registers = registers});

} // namespace
