// The CRC-32 programs of Motorola's 8-bit processors.
#include "support/motorola_programs.h"

#include "base/bits.h"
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
// clang-format on

std::vector<u8> program_for(CpuType type) {
    if (type == CPU_M6809 || type == CPU_HD6309) return {std::begin(m6809_program), std::end(m6809_program)};
    if (type == CPU_M6805) return {std::begin(m6805_program), std::end(m6805_program)};
    return read_guest("crc32_m6800");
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
    pass.crc = load_be<u32>(bench.peek(CRC, 4).data());
    return pass;
}
