// The one table of excuses. Each is as narrow as the difference that it allows.
#include "cpu/vectors/excuses.h"

namespace {

bool repeats(const VectorCase& vector) { return vector.after("pc") == vector.before("pc"); }

constexpr const char* Z80_INDEX_GROUPS =
    "[df]d_[0-3f]9 [df]d_2[1-6a-e] [df]d_3[4-6] [df]d_[457-9ab][c-e] [df]d_[4589ab][4-6] [df]d_6? [df]d_7[0-57] "
    "[df]d_e[1359] [df]d_cb_*";

const Excuse table[] = {
    // Z80
    {"z80", Z80_INDEX_GROUPS, "r", 0x7F, "an index instruction is given three refresh cycles; the chip makes two", +1},
    {"z80", "3[7f] [df]d_3[7f]", "f", 0x28,
     "undocumented flags 5 and 3 of SCF and CCF: the chip mixes in the old ones unless the last instruction set flags"},
    {"z80", "cb_[4-7][0-57-9a-df]", "f", 0x28,
     "undocumented flags 5 and 3 of BIT: the chip copies them from the whole register, not from the tested bit"},
    {"z80", "cb_[4-7][6e]", "f", 0x28,
     "undocumented flags 5 and 3 of BIT n,(HL): the chip copies them from an internal address latch"},
    {"z80", "ed_b[0-38-9ab]", "f", 0x28,
     "undocumented flags 5 and 3 between the rounds of a block instruction: the chip copies them from PC", 0, repeats},
    {"z80", "ed_b[23ab]", "f", 0x14,
     "undocumented H and P/V between the rounds of block input and output: the chip counts B once more", 0, repeats},
    {"z80", "ed_[4-7]d", "iff1", 1, "the chip's RETI copies IFF2 into IFF1 like RETN, which Zilog's manual denies"},

    // Game Boy
    {"sm83", "fb", "ime", 1, "EI enables at once; the chip does so one instruction later"},
};

} // namespace

std::span<const Excuse> excuses() { return table; }
