// The one table of excuses. Each is as narrow as the difference that it allows.
#include "cpu/vectors/excuses.h"

#include <algorithm>
#include <bit>
#include <string>

namespace {

bool repeats(const VectorCase& vector) { return vector.after("pc") == vector.before("pc"); }

bool in_decimal_mode(const VectorCase& vector) { return vector.before("p") & 0x08; }

/// The mask of a HuC6280's TMA, which follows the opcode, has no bit or several.
bool selects_no_single_page(const VectorCase& vector) {
    const u16 operand = vector.before("pc") + 1;
    const Offset address = vector.before("mpr" + std::to_string(operand >> 13)) << 13 | (operand & 0x1FFF);
    const auto mask = std::ranges::find(vector.memory, address, &AddressedByte::address);
    return mask != vector.memory.end() && !std::has_single_bit(mask->value);
}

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

    // HuC6280
    {"huc6280", "08", "memory", 0x10, "B is kept as a bit of P; the chip has none, and PHP always pushes it set"},
    {"huc6280", "28 40", "p", 0x10, "B is kept as a bit of P; the chip has none for PLP and RTI to load"},
    {"huc6280", "[67ef][159d] [7f]2", "p", 0x40, "V has no meaning in decimal arithmetic; the chip leaves it alone", 0,
     in_decimal_mode},
    {"huc6280", "43", "a", 0xFF,
     "TMA is defined for one page; for several the chip ORs them, for none it reads a latch", 0,
     selects_no_single_page},
};

} // namespace

std::span<const Excuse> excuses() { return table; }
