// The CRC-32 programs of the 8-bit processors without a C compiler.
#include "support/crc_programs.h"

#include "base/bits.h"
#include "cpu/i8039/i8039.h"
#include "support/guests.h"

namespace {

constexpr Offset CRC = 0x40, TEXT = 0x100;
constexpr int INSTRUCTION_LIMIT = 10'000;

// clang-format off
constexpr u8 m6809_program[] = {
    0x10, 0xCE, 0x01, 0x00, // start  LDS #$100
    0x8E, 0x01, 0x00,       //        LDX #text
    0xCE, 0x00, 0x40,       //        LDU #crc
    0xCC, 0xFF, 0xFF,       //        LDD #$FFFF
    0xED, 0xC4, 0xED, 0x42, //        STD ,U; STD 2,U
    0xA6, 0x80,             // next   LDA ,X+
    0x8D, 0x0F,             //        BSR update
    0x8C, 0x01, 0x09,       //        CMPX #text+9
    0x26, 0xF7,             //        BNE next
    0xC6, 0x03,             //        LDB #3
    0x63, 0xC5,             // invert COM B,U
    0x5A, 0x2A, 0xFB,       //        DECB; BPL invert
    0x7E, 0x02, 0x00,       //        JMP start
    0x34, 0x10,             // update PSHS X
    0x98, 0x43, 0x97, 0x43, //        EORA <crc+3; STA <crc+3
    0x8E, 0x00, 0x08,       //        LDX #8
    0xEC, 0xC4, 0x44, 0x56, // shift  LDD ,U; LSRA; RORB
    0x06, 0x42, 0x66, 0x43, //        ROR <crc+2; ROR 3,U
    0xED, 0xC4,             //        STD ,U
    0x24, 0x0E,             //        BCC even
    0x88, 0xED, 0xC8, 0xB8, //        EORA #$ED; EORB #$B8
    0xED, 0xC4, 0xDC, 0x42, //        STD ,U; LDD <crc+2
    0x88, 0x83, 0xC8, 0x20, //        EORA #$83; EORB #$20
    0xDD, 0x42,             //        STD <crc+2
    0x30, 0x1F, 0x26, 0xE2, // even   LEAX -1,X; BNE shift
    0x35, 0x90,             //        PULS X,PC
};

constexpr u8 m6805_program[] = {
    0x9C,                               // start  RSP
    0xA6, 0xFF, 0xAE, 0x03,             //        LDA #$FF; LDX #3
    0xE7, 0x40, 0x5A, 0x2A, 0xFB,       // fill   STA crc,X; DECX; BPL fill
    0x5F,                               //        CLRX
    0xD6, 0x01, 0x00,                   // next   LDA text,X
    0xAD, 0x0F,                         //        BSR update
    0x5C, 0xA3, 0x09, 0x26, 0xF6,       //        INCX; CPX #9; BNE next
    0xAE, 0x03,                         //        LDX #3
    0x63, 0x40, 0x5A, 0x2A, 0xFB,       // invert COM crc,X; DECX; BPL invert
    0xCC, 0x02, 0x00,                   //        JMP start
    0xBF, 0x44,                         // update STX crc+4
    0xB8, 0x43, 0xB7, 0x43,             //        EOR crc+3; STA crc+3
    0xAE, 0x08,                         //        LDX #8
    0x34, 0x40, 0x36, 0x41,             // shift  LSR crc; ROR crc+1
    0x36, 0x42, 0x36, 0x43,             //        ROR crc+2; ROR crc+3
    0x24, 0x18,                         //        BCC even
    0xB6, 0x40, 0xA8, 0xED, 0xB7, 0x40, //        LDA crc; EOR #$ED; STA crc
    0xB6, 0x41, 0xA8, 0xB8, 0xB7, 0x41, //        and so on
    0xB6, 0x42, 0xA8, 0x83, 0xB7, 0x42,
    0xB6, 0x43, 0xA8, 0x20, 0xB7, 0x43,
    0x5A, 0x26, 0xDB,                   // even   DECX; BNE shift
    0xBE, 0x44, 0x81,                   //        LDX crc+4; RTS
};

constexpr u8 i8080_program[] = {
    0x31, 0x00, 0x01, 0x21, 0x00, 0x01,             // start  LXI SP,100; LXI H,text
    0x01, 0xFF, 0xFF, 0x11, 0xFF, 0xFF,             //        LXI B,FFFF; LXI D,FFFF
    0x7E, 0xCD, 0x2C, 0x02,                         // next   MOV A,M; CALL update
    0x23, 0x7D, 0xFE, 0x09, 0xC2, 0x0C, 0x02,       //        INX H; MOV A,L; CPI 9; JNZ next
    0x21, 0x40, 0x00,                               //        LXI H,crc
    0x78, 0x2F, 0x77, 0x23, 0x79, 0x2F, 0x77, 0x23, //        MOV A,B; CMA; MOV M,A; INX H
    0x7A, 0x2F, 0x77, 0x23, 0x7B, 0x2F, 0x77,       //        and so on
    0xC3, 0x00, 0x02,                               //        JMP start
    0xE5, 0xAB, 0x5F, 0x2E, 0x08,                   // update PUSH H; XRA E; MOV E,A; MVI L,8
    0xB7, 0x78, 0x1F, 0x47, 0x79, 0x1F, 0x4F,       // shift  ORA A; MOV A,B; RAR; MOV B,A
    0x7A, 0x1F, 0x57, 0x7B, 0x1F, 0x5F,             //        and so on
    0xD2, 0x51, 0x02,                               //        JNC even
    0x78, 0xEE, 0xED, 0x47, 0x79, 0xEE, 0xB8, 0x4F, //        MOV A,B; XRI ED; MOV B,A
    0x7A, 0xEE, 0x83, 0x57, 0x7B, 0xEE, 0x20, 0x5F, //        and so on
    0x2D, 0xC2, 0x31, 0x02, 0xE1, 0xC9,             // even   DCR L; JNZ shift; POP H; RET
};

/// It can write no memory, so the result stays in R4 to R7.
constexpr u8 i8048_program[] = {
    0xBC, 0xFF, 0xBD, 0xFF, 0xBE, 0xFF, 0xBF, 0xFF, // start  MOV R4,#FF and so on
    0xBA, 0x45, 0xBB, 0x09,                         //        MOV R2,#text; MOV R3,#9
    0xFA, 0xA3, 0x54, 0x1F,                         // next   MOV A,R2; MOVP A,@A; CALL update
    0x1A, 0xEB, 0x0C,                               //        INC R2; DJNZ R3,next
    0xB8, 0x04, 0xB9, 0x04,                         //        MOV R0,#4; MOV R1,#4
    0xF0, 0x37, 0xA0, 0x18, 0xE9, 0x17,             // invert MOV A,@R0; CPL A; MOV @R0,A; INC R0; DJNZ R1,invert
    0x44, 0x00,                                     //        JMP start
    0xDF, 0xAF, 0xB9, 0x08,                         // update XRL A,R7; MOV R7,A; MOV R1,#8
    0x97, 0xFC, 0x67, 0xAC, 0xFD, 0x67, 0xAD,       // shift  CLR C; MOV A,R4; RRC A; MOV R4,A
    0xFE, 0x67, 0xAE, 0xFF, 0x67, 0xAF,             //        and so on
    0xE6, 0x42,                                     //        JNC even
    0xFC, 0xD3, 0xED, 0xAC, 0xFD, 0xD3, 0xB8, 0xAD, //        MOV A,R4; XRL A,#ED; MOV R4,A
    0xFE, 0xD3, 0x83, 0xAE, 0xFF, 0xD3, 0x20, 0xAF, //        and so on
    0xE9, 0x23, 0x83,                               // even   DJNZ R1,shift; RET
    '1', '2', '3', '4', '5', '6', '7', '8', '9',    // text
};

constexpr u8 spc700_program[] = {
    0xCD, 0xEF, 0xBD, 0xE8, 0xFF, 0xFD, // start  MOV X,#EF; MOV SP,X; MOV A,#FF; MOV Y,A
    0xDA, 0x40, 0xDA, 0x42, 0xCD, 0x00, //        MOVW crc,YA; MOVW crc+2,YA; MOV X,#0
    0xF5, 0x00, 0x01, 0x3F, 0x25, 0x02, // next   MOV A,!text+X; CALL update
    0x3D, 0xC8, 0x09, 0xD0, 0xF5,       //        INC X; CMP X,#9; BNE next
    0xCD, 0x03,                         //        MOV X,#3
    0xF4, 0x40, 0x48, 0xFF, 0xD4, 0x40, // invert MOV A,crc+X; EOR A,#FF; MOV crc+X,A
    0x1D, 0x10, 0xF7, 0x5F, 0x00, 0x02, //        DEC X; BPL invert; JMP start
    0x44, 0x43, 0xC4, 0x43, 0x8D, 0x08, // update EOR A,crc+3; MOV crc+3,A; MOV Y,#8
    0x4B, 0x40, 0x6B, 0x41,             // shift  LSR crc; ROR crc+1
    0x6B, 0x42, 0x6B, 0x43, 0x90, 0x0C, //        ROR crc+2; ROR crc+3; BCC even
    0x58, 0xED, 0x40, 0x58, 0xB8, 0x41, //        EOR crc,#ED; EOR crc+1,#B8
    0x58, 0x83, 0x42, 0x58, 0x20, 0x43, //        and so on
    0xFE, 0xE8, 0x6F,                   // even   DBNZ Y,shift; RET
};
// clang-format on

/// The bytes of a 6800 instruction, from its opcode.
int length_on_6800(u8 opcode) {
    const int row = opcode >> 4, column = opcode & 15;
    if (row < 0x6 && row != 0x2) return 1;                          // inherent
    if (row == 0x7 || row % 4 == 3) return 3;                       // extended
    if (row % 4 == 0 && (column == 0xC || column >= 0xE)) return 3; // a word, immediate
    return 2;
}

/// The NSC8105 is a 6800 with bits 0 and 1 and bits 6 and 7 of its opcodes exchanged. The 6800's program has no data
/// among its instructions.
std::vector<u8> converted_for_nsc8105(std::vector<u8> program) {
    for (std::size_t at = 0; at < program.size();) {
        const u8 opcode = program[at];
        program[at] = (opcode & 0x3C) | (opcode & 0x41) << 1 | (opcode & 0x82) >> 1;
        at += length_on_6800(opcode);
    }
    return program;
}

std::vector<u8> program_for(CpuType type) {
    if (type == CPU_NSC8105) return converted_for_nsc8105(read_guest("crc32_m6800"));
    if (type == CPU_M6809 || type == CPU_HD6309) return {std::begin(m6809_program), std::end(m6809_program)};
    if (type == CPU_M6805) return {std::begin(m6805_program), std::end(m6805_program)};
    if (type == CPU_8080) return {std::begin(i8080_program), std::end(i8080_program)};
    if (type == CPU_I8048) return {std::begin(i8048_program), std::end(i8048_program)};
    if (type == CPU_SPC700) return {std::begin(spc700_program), std::end(spc700_program)};
    return read_guest("crc32_m6800");
}

u32 computed_crc(const BenchMachine& bench) {
    if (bench.description.cpus[0].cpu_type != CPU_I8048) return load_be<u32>(bench.peek(CRC, 4).data());
    u32 crc = 0;
    for (int code = I8039_R0 + 4; code <= I8039_R7; ++code) crc = crc << 8 | bench.reg(code);
    return crc;
}

} // namespace

bool load_crc_program(BenchMachine& bench) {
    const std::vector<u8> program = program_for(bench.description.cpus[0].cpu_type);
    bench.poke(TEXT, {'1', '2', '3', '4', '5', '6', '7', '8', '9'});
    bench.poke(CRC_PROGRAM_START, program);
    bench.set_reg(REG_PC, CRC_PROGRAM_START);
    return !program.empty();
}

CrcPass run_crc_pass(BenchMachine& bench, const std::function<void(Offset)>& before_each) {
    CrcPass pass;
    do {
        if (++pass.instructions > INSTRUCTION_LIMIT) return pass;
        if (before_each) before_each(bench.reg(REG_PC));
        pass.cycles += bench.execute();
    } while (bench.reg(REG_PC) != CRC_PROGRAM_START);
    pass.crc = computed_crc(bench);
    return pass;
}
