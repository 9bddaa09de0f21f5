// The 65C816 against its vectors.
#include "cpu/g65816/g65816.h"
#include "cpu/vectors/processor.h"

namespace {

/// E and P come first, since they decide the widths of the others.
constexpr VectorRegister registers[] = {
    {"e", G65816_E}, {"p", G65816_P}, {"pc", G65816_PC},  {"s", G65816_S},    {"a", G65816_A},
    {"x", G65816_X}, {"y", G65816_Y}, {"dbr", G65816_DB}, {"pbr", G65816_PB}, {"d", G65816_D},
};

const AddProcessor processor({.name = "w65816", .type = CPU_G65816, .registers = registers});

} // namespace
