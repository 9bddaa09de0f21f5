// What the instructions of the 8086 family cost.
#pragma once

#include "base/types.h"

#include <array>

namespace i86 {

/// The rows of the table of costs. A row for words follows that for bytes.
// clang-format off
enum Timing : u8 {
    ADDRESS_DIRECT, ADDRESS_ONE_REGISTER, ADDRESS_FAST_PAIR, ADDRESS_SLOW_PAIR,

    ALU_WRITE_8, ALU_WRITE_16, ALU_READ_8, ALU_READ_16, ALU_ACCUMULATOR, ALU_IMMEDIATE_8, ALU_IMMEDIATE_16,
    CMP_IMMEDIATE_8, CMP_IMMEDIATE_16, TEST_8, TEST_16, TEST_IMMEDIATE, INC_DEC_8, INC_DEC_16, NEG_NOT, MUL_8,
    MUL_16, IMUL_8, IMUL_16, IMUL_IMMEDIATE_8, IMUL_IMMEDIATE_16, DIV_8, DIV_16, IDIV_8, IDIV_16, SHIFT_ONCE_8,
    SHIFT_ONCE_16, SHIFT_BASE_8, SHIFT_BASE_16, SHIFT_EXTRA, DAA_DAS, AAA, AAS, AAM, AAD, CBW, CWD,

    MOV_STORE_8, MOV_STORE_16, MOV_LOAD_8, MOV_LOAD_16, MOV_IMMEDIATE_8, MOV_IMMEDIATE_16, LOAD_IMMEDIATE_8,
    LOAD_IMMEDIATE_16, LOAD_DIRECT_8, LOAD_DIRECT_16, STORE_DIRECT_8, STORE_DIRECT_16, LOAD_SEGMENT, STORE_SEGMENT,
    LOAD_FAR_POINTER, XCHG_8, XCHG_16, XCHG_AX, LEA, XLAT, LAHF, SAHF, IN_FIXED_8, IN_FIXED_16, IN_DX_8, IN_DX_16,
    OUT_FIXED_8, OUT_FIXED_16, OUT_DX_8, OUT_DX_16,

    PUSH_REGISTER, PUSH_OPERAND, PUSH_SEGMENT, PUSH_CS, PUSH_IMMEDIATE_8, PUSH_IMMEDIATE_16, PUSHF, PUSHA,
    POP_REGISTER, POP_OPERAND, POP_SEGMENT, POP_DS, POPF, POPA, ENTER_LEVEL_0, ENTER_LEVEL_1, ENTER_BASE,
    ENTER_PER_LEVEL, LEAVE,

    JMP_SHORT, JMP_NEAR, JMP_FAR, JMP_INDIRECT, JMP_FAR_INDIRECT, CALL_NEAR, CALL_FAR, CALL_INDIRECT,
    CALL_FAR_INDIRECT, RET_NEAR, RET_NEAR_RELEASE, RET_FAR, RET_FAR_RELEASE, JCC, JCXZ, LOOP, LOOPE, LOOPNE, INTO,
    INT_3, INT_IMMEDIATE, INTERRUPT_ENTRY, IRET, BOUND,

    MOVS_8, MOVS_16, CMPS_8, CMPS_16, STOS_8, STOS_16, LODS_8, LODS_16, SCAS_8, SCAS_16, INS_OUTS_8, INS_OUTS_16,
    REP_MOVS, REP_CMPS, REP_STOS, REP_LODS, REP_SCAS, REP_INS_OUTS,

    SEGMENT_OVERRIDE, FLAG_OPERATION, NOP, ESCAPE_LOCK, WAIT, UNDEFINED, UNTIMED,

    SETALC, TEST1_CL, TEST1_IMMEDIATE, CLR1_CL, CLR1_IMMEDIATE, SET1_NOT1_CL, SET1_NOT1_IMMEDIATE, ADD4S_SUB4S,
    CMP4S, ROL4, ROR4,

    TIMING_COUNT
};
// clang-format on

template <class T> constexpr Timing sized(Timing for_bytes) { return Timing(for_bytes + sizeof(T) - 1); }

/// Unless its row says otherwise: the cycles with a register operand, with one in memory, and with one at an odd
/// address.
struct Cost {
    constexpr Cost(u8 always = 0) : Cost(always, always) {}
    constexpr Cost(u8 in_register, u8 in_memory) : Cost(in_register, in_memory, in_memory) {}
    constexpr Cost(u8 in_register, u8 even, u8 odd) : first(in_register), second{even, odd} {}

    u8 first;
    u8 second[2];
};

/// The columns of the table.
enum class Chip : u8 { i8086, i80186, i80286, v20, v30, v33 };

using CycleTable = std::array<Cost, TIMING_COUNT>;

CycleTable cycles_of(Chip chip);

} // namespace i86
