// The table of costs, with a column for each chip.
#include "cpu/i86/cycles.h"

namespace i86 {
namespace {

// Keeps the cost in cycles of each Timing for six chips, and hands out the costs of one of them as
// a CycleTable. Each row sets the chips side by side, one member for each; cycles_of goes through
// the rows once, takes the member that belongs to the wanted chip and files it under the row's
// Timing. An instruction can therefore charge by Timing alone, as those for arithmetic do, and
// need not ask which chip it runs on. The rows are constant, and cycles_of keeps no state between
// calls.
struct Row {
    // Decides where the costs go in the finished table. The place of a row among the others does
    // not matter, so rows are grouped by kind of instruction and can be moved freely. Many
    // instructions have one row for bytes and one for words, because the width matters on some
    // chips only: ALU_WRITE is {3, 16} in both rows on the 8086, but {2, 16} and {2, 24} on the
    // V20. Others, such as NEG_NOT and TEST_IMMEDIATE, have a single row, which their instructions
    // charge for both widths.
    Timing timing;
    // Rows are filled by position, so this order must match the columns of the table; two swapped
    // columns would still compile. For an instruction with a ModRM operand, the first number is
    // the cost with a register, the second with memory, and a third with memory at an odd offset:
    // ALU_WRITE_16 on the V30 is {2, 16, 24}. Other groups use the pair in their own way, as their
    // headings say: JCC on the 8086 is {4, 16}, 4 when not taken and 16 when taken. A lone number
    // stands where there is nothing to tell apart.
    Cost i8086, i80186, i80286, v20, v30, v33;
};

// For words whose cost depends on the address but which have no register form. The even cost fills
// the first two places, so it holds wherever the address is not odd: even_odd(10, 14) gives {10,
// 10, 14}. Writing {10, 14} instead would mean 10 for a register and 14 for memory. In each row
// that uses this, the V20 has the V30's odd cost as its only one, since its bus is a byte wide and
// any word takes two accesses. The parameters are bytes: 300 would become 44.
constexpr Cost even_odd(u8 even, u8 odd) { return {even, even, odd}; }

// clang-format off
constexpr Row rows[] = {
    //                      8086        80186     80286     V20       V30               V33
    // Forming an address: without and with a displacement.
    {ADDRESS_DIRECT,        6,          6,        6,        0,        0,                0},
    {ADDRESS_ONE_REGISTER,  {5, 9},     {5, 9},   {5, 9},   0,        0,                0},
    {ADDRESS_FAST_PAIR,     {7, 11},    {7, 11},  {7, 11},  0,        0,                0},
    {ADDRESS_SLOW_PAIR,     {8, 12},    {8, 12},  {8, 12},  0,        0,                0},

    // Arithmetic.
    {ALU_WRITE_8,           {3, 16},    {3, 10},  {2, 7},   {2, 16},  {2, 13},          {2, 7}},
    {ALU_WRITE_16,          {3, 16},    {3, 10},  {2, 7},   {2, 24},  {2, 16, 24},      {2, 7, 11}},
    {ALU_READ_8,            {3, 9},     {3, 10},  {2, 7},   {2, 11},  {2, 10},          {2, 6}},
    {ALU_READ_16,           {3, 9},     {3, 10},  {2, 7},   {2, 15},  {2, 11, 15},      {2, 6, 8}},
    {ALU_ACCUMULATOR,       4,          4,        3,        4,        4,                2},
    {ALU_IMMEDIATE_8,       {4, 17},    {4, 16},  {3, 7},   {4, 18},  {4, 18},          {2, 7}},
    {ALU_IMMEDIATE_16,      {4, 17},    {4, 16},  {3, 7},   {4, 26},  {4, 18, 26},      {2, 7, 11}},
    {CMP_IMMEDIATE_8,       {4, 10},    {4, 10},  {3, 7},   {4, 13},  {4, 13},          {2, 6}},
    {CMP_IMMEDIATE_16,      {4, 10},    {4, 10},  {3, 7},   {4, 17},  {4, 13, 17},      {2, 6, 8}},
    {TEST_8,                {3, 9},     {3, 10},  {2, 7},   {2, 10},  {2, 10},          {2, 6}},
    {TEST_16,               {3, 9},     {3, 10},  {2, 7},   {2, 14},  {2, 10, 14},      {2, 6, 8}},
    {TEST_IMMEDIATE,        {4, 10},    {4, 10},  {3, 7},   {4, 11},  {4, 11},          {4, 11}},
    {INC_DEC_8,             {3, 15},    {3, 15},  {2, 7},   {2, 16},  {2, 16},          {2, 7}},
    {INC_DEC_16,            {2, 15},    {3, 15},  {2, 7},   {2, 24},  {2, 16},          {2, 7}},
    {NEG_NOT,               {3, 16},    {3, 10},  {2, 7},   {2, 16},  {2, 16},          {2, 16}},
    {MUL_8,                 {70, 76},   {26, 32}, {13, 16}, {30, 36}, {30, 36},         {30, 36}},
    {MUL_16,                {118, 128}, {35, 41}, {21, 24}, {30, 36}, {30, 36},         {30, 36}},
    {IMUL_8,                {80, 86},   {25, 31}, {13, 16}, {30, 36}, {30, 36},         {30, 36}},
    {IMUL_16,               {128, 138}, {34, 40}, {21, 24}, {30, 36}, {30, 36},         {30, 36}},
    {IMUL_IMMEDIATE_8,      0,          {22, 29}, {21, 24}, {31, 39}, {31, 39},         {31, 39}},
    {IMUL_IMMEDIATE_16,     0,          {25, 32}, {21, 24}, {38, 47}, {38, 47},         {38, 47}},
    {DIV_8,                 {80, 86},   {29, 35}, {14, 17}, {43, 53}, {43, 53},         {43, 53}},
    {DIV_16,                {144, 154}, {38, 44}, {22, 25}, {43, 53}, {43, 53},         {43, 53}},
    {IDIV_8,                {101, 107}, {44, 50}, {17, 20}, {43, 53}, {43, 53},         {43, 53}},
    {IDIV_16,               {165, 175}, {53, 59}, {25, 28}, {43, 53}, {43, 53},         {43, 53}},
    {SHIFT_ONCE_8,          {2, 15},    {2, 15},  {2, 7},   {6, 16},  {6, 16},          {2, 7}},
    {SHIFT_ONCE_16,         {2, 15},    {2, 15},  {2, 7},   {6, 24},  {6, 16},          {2, 7}},
    {SHIFT_BASE_8,          {8, 20},    {5, 17},  {5, 8},   {7, 19},  {7, 19},          {2, 6}},
    {SHIFT_BASE_16,         {8, 20},    {5, 17},  {5, 8},   {7, 27},  {7, 19},          {2, 6}},
    {SHIFT_EXTRA,           4,          1,        {0, 1},   0,        0,                0},
    {DAA_DAS,               4,          4,        3,        3,        3,                2},
    {AAA,                   4,          8,        3,        7,        7,                4},
    {AAS,                   4,          7,        3,        7,        7,                4},
    {AAM,                   83,         19,       16,       15,       15,               12},
    {AAD,                   60,         15,       14,       7,        7,                8},
    {CBW,                   2,          2,        2,        2,        2,                2},
    {CWD,                   5,          4,        2,        4,        4,                4},

    // Moves.
    {MOV_STORE_8,           {2, 9},     {2, 12},  {2, 3},   {2, 9},   {2, 9},           {2, 3}},
    {MOV_STORE_16,          {2, 9},     {2, 12},  {2, 3},   {2, 13},  {2, 9, 13},       {2, 3, 5}},
    {MOV_LOAD_8,            {2, 8},     {2, 9},   {2, 3},   {2, 11},  {2, 11},          {2, 5}},
    {MOV_LOAD_16,           {2, 8},     {2, 9},   {2, 3},   {2, 15},  {2, 11, 15},      {2, 5, 7}},
    {MOV_IMMEDIATE_8,       {4, 10},    {3, 12},  {2, 3},   {4, 11},  {4, 11},          {4, 11}},
    {MOV_IMMEDIATE_16,      {4, 10},    {4, 13},  {2, 3},   {4, 15},  {4, 15},          {4, 15}},
    {LOAD_IMMEDIATE_8,      4,          3,        2,        4,        4,                2},
    {LOAD_IMMEDIATE_16,     4,          4,        2,        4,        4,                2},
    {LOAD_DIRECT_8,         10,         8,        5,        10,       10,               5},
    {LOAD_DIRECT_16,        10,         8,        5,        14,       even_odd(10, 14), even_odd(5, 7)},
    {STORE_DIRECT_8,        10,         9,        3,        9,        9,                3},
    {STORE_DIRECT_16,       10,         9,        3,        13,       even_odd(9, 13),  even_odd(3, 5)},
    {LOAD_SEGMENT,          {2, 8},     {2, 11},  {2, 5},   {2, 15},  {2, 11, 15},      {2, 5, 7}},
    {STORE_SEGMENT,         {2, 9},     {2, 11},  {2, 3},   {2, 14},  {2, 10, 14},      {2, 3, 5}},
    {LOAD_FAR_POINTER,      24,         18,       7,        26,       even_odd(18, 26), even_odd(10, 14)},
    {XCHG_8,                {4, 17},    {4, 17},  {3, 5},   {3, 16},  {3, 18},          {3, 8}},
    {XCHG_16,               {4, 17},    {4, 17},  {3, 5},   {3, 24},  {3, 16, 24},      {3, 8, 12}},
    {XCHG_AX,               3,          3,        3,        3,        3,                3},
    {LEA,                   2,          6,        3,        4,        4,                2},
    {XLAT,                  11,         11,       5,        9,        9,                5},
    {LAHF,                  4,          2,        2,        3,        3,                2},
    {SAHF,                  4,          3,        2,        3,        3,                2},
    {IN_FIXED_8,            10,         10,       5,        9,        9,                5},
    {IN_FIXED_16,           14,         10,       5,        13,       even_odd(9, 13),  even_odd(5, 7)},
    {IN_DX_8,               8,          8,        5,        8,        8,                5},
    {IN_DX_16,              12,         8,        5,        12,       even_odd(8, 12),  even_odd(5, 7)},
    {OUT_FIXED_8,           10,         9,        3,        8,        8,                3},
    {OUT_FIXED_16,          14,         9,        3,        12,       even_odd(8, 12),  even_odd(3, 5)},
    {OUT_DX_8,              8,          7,        3,        8,        8,                3},
    {OUT_DX_16,             12,         7,        3,        12,       even_odd(8, 12),  even_odd(3, 5)},

    // The stack.
    {PUSH_REGISTER,         15,         10,       5,        12,       8,                3},
    {PUSH_OPERAND,          {15, 24},   {10, 16}, 5,        4,        4,                4},
    {PUSH_SEGMENT,          14,         9,        3,        12,       8,                3},
    {PUSH_CS,               14,         9,        3,        12,       8,                5},
    {PUSH_IMMEDIATE_8,      0,          14,       3,        11,       even_odd(7, 11),  even_odd(3, 5)},
    {PUSH_IMMEDIATE_16,     0,          14,       3,        12,       even_odd(8, 12),  5},
    {PUSHF,                 14,         9,        3,        12,       8,                3},
    {PUSHA,                 0,          68,       17,       67,       35,               20},
    {POP_REGISTER,          12,         10,       5,        12,       8,                5},
    {POP_OPERAND,           {12, 25},   {10, 20}, 5,        21,       21,               21},
    {POP_SEGMENT,           12,         8,        5,        12,       8,                5},
    {POP_DS,                14,         9,        3,        12,       8,                5},
    {POPF,                  12,         8,        5,        12,       8,                5},
    {POPA,                  0,          83,       19,       75,       43,               22},
    {ENTER_LEVEL_0,         0,          15,       11,       23,       23,               23},
    {ENTER_LEVEL_1,         0,          25,       15,       23,       23,               23},
    {ENTER_BASE,            0,          4,        12,       7,        7,                7},
    {ENTER_PER_LEVEL,       0,          16,       4,        16,       16,               16},
    {LEAVE,                 0,          8,        5,        8,        8,                8},

    // Transfers. A conditional one has its cost when not taken, and when taken.
    {JMP_SHORT,             15,         14,       7,        12,       12,               12},
    {JMP_NEAR,              15,         14,       7,        15,       15,               15},
    {JMP_FAR,               15,         14,       11,       27,       27,               27},
    {JMP_INDIRECT,          {11, 18},   {11, 17}, {7, 11},  13,       13,               13},
    {JMP_FAR_INDIRECT,      24,         26,       26,       15,       15,               15},
    {CALL_NEAR,             19,         15,       7,        24,       24,               24},
    {CALL_FAR,              28,         23,       13,       29,       even_odd(21, 29), even_odd(9, 13)},
    {CALL_INDIRECT,         {16, 21},   {13, 19}, {7, 11},  {16, 20}, {16, 20},         {16, 20}},
    {CALL_FAR_INDIRECT,     37,         38,       29,       {16, 26}, {16, 26},         {16, 26}},
    {RET_NEAR,              20,         16,       11,       19,       19,               10},
    {RET_NEAR_RELEASE,      24,         18,       11,       24,       24,               10},
    {RET_FAR,               32,         22,       15,       29,       29,               16},
    {RET_FAR_RELEASE,       31,         25,       15,       32,       32,               16},
    {JCC,                   {4, 16},    {4, 13},  {3, 7},   {4, 10},  {4, 10},          3},
    {JCXZ,                  {6, 18},    {5, 15},  {4, 8},   {5, 13},  {5, 13},          {3, 6}},
    {LOOP,                  {5, 17},    {6, 16},  {4, 8},   {5, 13},  {5, 13},          {3, 6}},
    {LOOPE,                 {6, 18},    {6, 16},  {4, 8},   {5, 14},  {5, 14},          {3, 6}},
    {LOOPNE,                {5, 17},    {6, 16},  {4, 8},   {5, 14},  {5, 14},          {3, 6}},
    {INTO,                  {4, 2},     {4, 3},   {3, 1},   {3, 52},  {3, 52},          {3, 26}},
    {INT_3,                 2,          0,        0,        50,       50,               24},
    {INT_IMMEDIATE,         0,          2,        2,        50,       50,               24},
    {INTERRUPT_ENTRY,       51,         45,       23,       0,        0,                0},
    {IRET,                  32,         28,       17,       39,       39,               19},
    {BOUND,                 0,          33,       13,       20,       20,               20},

    // Strings. A repeat has its cost to start, and that of each element; the V series charges the single instruction's.
    {MOVS_8,                18,         14,       5,        8,        8,                6},
    {MOVS_16,               18,         14,       5,        16,       16,               10},
    {CMPS_8,                22,         22,       13,       14,       14,               14},
    {CMPS_16,               22,         22,       13,       14,       14,               14},
    {STOS_8,                11,         10,       4,        4,        4,                3},
    {STOS_16,               11,         10,       4,        8,        even_odd(4, 8),   even_odd(3, 5)},
    {LODS_8,                12,         12,       5,        4,        4,                3},
    {LODS_16,               12,         12,       5,        8,        even_odd(4, 8),   even_odd(3, 5)},
    {SCAS_8,                15,         15,       9,        4,        4,                3},
    {SCAS_16,               15,         15,       9,        8,        even_odd(4, 8),   even_odd(3, 5)},
    {INS_OUTS_8,            0,          14,       5,        8,        8,                8},
    {INS_OUTS_16,           0,          14,       5,        18,       10,               8},
    {REP_MOVS,              {9, 17},    {8, 8},   {5, 4},   2,        2,                2},
    {REP_CMPS,              {9, 21},    {5, 22},  {5, 12},  2,        2,                2},
    {REP_STOS,              {9, 10},    {6, 9},   {4, 3},   2,        2,                2},
    {REP_LODS,              {9, 11},    {6, 11},  {5, 4},   2,        2,                2},
    {REP_SCAS,              {9, 14},    {5, 15},  {5, 8},   2,        2,                2},
    {REP_INS_OUTS,          0,          {8, 8},   {5, 4},   2,        2,                2},

    // Control. What has no timing of its own costs one cycle, so that every slice ends.
    {SEGMENT_OVERRIDE,      2,          2,        2,        2,        2,                2},
    {FLAG_OPERATION,        2,          2,        2,        2,        2,                2},
    {NOP,                   2,          2,        3,        3,        3,                3},
    {ESCAPE_LOCK,           2,          2,        3,        2,        2,                2},
    {WAIT,                  3,          6,        3,        1,        1,                1},
    {UNDEFINED,             10,         10,       0,        10,       10,               10},
    {UNTIMED,               1,          1,        1,        1,        1,                1},

    // The V series' own. A decimal string has its cost to finish, and that of each byte.
    {SETALC,                0,          0,        0,        3,        3,                3},
    {TEST1_CL,              0,          0,        0,        3,        3,                4},
    {TEST1_IMMEDIATE,       0,          0,        0,        4,        4,                4},
    {CLR1_CL,               0,          0,        0,        5,        5,                4},
    {CLR1_IMMEDIATE,        0,          0,        0,        6,        6,                4},
    {SET1_NOT1_CL,          0,          0,        0,        4,        4,                4},
    {SET1_NOT1_IMMEDIATE,   0,          0,        0,        5,        5,                4},
    {ADD4S_SUB4S,           0,          0,        0,        {7, 19},  {7, 19},          {2, 18}},
    {CMP4S,                 0,          0,        0,        {7, 19},  {7, 19},          {2, 14}},
    {ROL4,                  0,          0,        0,        {13, 28}, {13, 28},         {9, 15}},
    {ROR4,                  0,          0,        0,        {17, 32}, {17, 32},         {13, 19}},
};
// clang-format on
static_assert(std::size(rows) == TIMING_COUNT);

} // namespace

// Returns a complete table by value, so a change of chip needs a new call, and a table made
// earlier keeps the costs of its own chip. Zeros are copied like other costs. For the address rows
// of the V series they mean that forming an address adds nothing: register_address still charges,
// but the cost of the instruction stands alone. For an instruction that a chip does not have, such
// as IMUL with an immediate on the 8086, zero only fills the place, as add_arithmetic does not
// enter its opcodes there.
CycleTable cycles_of(Chip chip) {
    // The chip's number picks the pointer, so this list must follow the order of the enumerators
    // of Chip, counted from zero. The order of the members in Row plays no part here, since each
    // is named. The index is not checked: a chip added to the enumeration needs a member in Row, a
    // cost in each row and a pointer at its own position here, or the look-up would run past the
    // end of the array or give it the costs of another chip.
    constexpr Cost Row::*columns[] = {&Row::i8086, &Row::i80186, &Row::i80286, &Row::v20, &Row::v30, &Row::v33};
    // Filled only by the loop below, so an entry is set just when some row names its Timing. The
    // assertion under the rows makes a forgotten or surplus row fail to compile, but it compares
    // numbers only: if one Timing had two rows and another had none, the count would still be
    // right. The later of the two rows would then win, and the entry without a row would keep what
    // it had before the loop. A new Timing therefore needs exactly one row of its own.
    CycleTable table;
    // The subscript binds before `.*`, so the pointer is chosen first and then applied to the row.
    // For the 8086 this files {5, 9} under ADDRESS_ONE_REGISTER and {3, 16} under ALU_WRITE_16.
    // ADD [BX],AX at an even offset then costs 5 for the address and 16 for the operation, 21 in
    // all; with a displacement it is 9 and 16, or 25. For the V30 the same entries are 0 and {2,
    // 16, 24}, so the instruction costs 16 at an even offset and 24 at an odd one, with or without
    // a displacement.
    for (const Row& row : rows) table[row.timing] = row.*columns[static_cast<int>(chip)];
    return table;
}

} // namespace i86
