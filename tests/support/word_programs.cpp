// CRC programs for the SH-2, the ARM, the Jaguar's processors and the 9900 family.
#include "support/word_programs.h"

#include "base/text.h"
#include "cpu/jaguar/jaguar.h"
#include "support/guests.h"

namespace {

constexpr Offset TEXT = 0x140, MAILBOX = 0x1000;

CpuType type_of(const BenchMachine& bench) { return bench.description.cpus[0].cpu_type; }
bool is_9900(CpuType type) { return type >= CPU_TI990_10 && type <= CPU_TMS9995; }

// clang-format off
void load_9900_crc16(BenchMachine& bench) {
    poke_words(bench, 0, {0x0800, 0x0100});
    poke_words(bench, 0x100, {
        0x0201, TEXT,     // start LI   R1,TEXT
        0x04C0,           //       CLR  R0
        0x0204, 0x1021,   //       LI   R4,>1021
        0x04C2,           // byte  CLR  R2
        0xD0B1,           //       MOVB *R1+,R2
        0x2802,           //       XOR  R2,R0
        0x0203, 8,        //       LI   R3,8
        0x0A10,           // bit   SLA  R0,1
        0x1701,           //       JNC  $+4
        0x2804,           //       XOR  R4,R0
        0x0603,           //       DEC  R3
        0x16FB,           //       JNE  bit
        0x0281, TEXT + 9, //       CI   R1,TEXT+9
        0x16F3,           //       JNE  byte
        0xC800, MAILBOX,  //       MOV  R0,@MAILBOX
        0x10EB,           //       JMP  start
    });
    bench.reset();
}

void load_jaguar_crc32(BenchMachine& bench) {
    constexpr auto op = jaguar_word;
    poke_words(bench, 0, {
        op(38, 0, 1), TEXT, 0,        //       MOVEI #TEXT,R1
        op(38, 0, 2), 0x8320, 0xEDB8, //       MOVEI #$EDB88320,R2
        op(35, 0, 0), op(12, 0, 0),   //       MOVEQ #0,R0; NOT R0
        op(35, 9, 5),                 //       MOVEQ #9,R5
        op(39, 1, 3), op(11, 3, 0),   // byte: LOADB (R1),R3; XOR R3,R0
        op(35, 8, 4),                 //       MOVEQ #8,R4
        op(25, 1, 0),                 // bit:  SHRQ #1,R0
        op(53, 2, 4), op(7, 1, 4),    //       JR CC,next; SUBQT #1,R4
        op(11, 2, 0),                 //       XOR R2,R0
        op(31, 0, 4),                 // next: CMPQ #0,R4
        op(53, -6, 1), op(57, 0, 0),  //       JR NE,bit; NOP
        op(6, 1, 5),                  //       SUBQ #1,R5
        op(53, -12, 1), op(3, 1, 1),  //       JR NE,byte; ADDQT #1,R1
        op(12, 0, 0),                 //       NOT R0
        op(38, 0, 6), MAILBOX, 0,     //       MOVEI #MAILBOX,R6
        op(52, 7, 0), op(47, 6, 0),   //       JUMP (R7); STORE R0,(R6)
    });
    start_jaguar(0);
}
// clang-format on

} // namespace

void poke_words(BenchMachine& bench, Offset address, std::initializer_list<u16> words) {
    for (const u16 word : words) {
        bench.poke(address, {high_byte(word), low_byte(word)});
        address += 2;
    }
}

u16 peek_word(const BenchMachine& bench, Offset address) {
    return make_word(bench.peek(address), bench.peek(address + 1));
}

void start_jaguar(Offset pc) {
    jaguargpu_ctrl_w(0, JAGUAR_CONTROL_PC, pc, 0);
    jaguargpu_ctrl_w(0, JAGUAR_CONTROL_CTRL, 1, 0);
}

bool load_checksum_program(BenchMachine& bench) {
    const CpuType type = type_of(bench);
    if (type == CPU_SH2 || type == CPU_ARM) {
        const std::vector<u8> image = read_guest(type == CPU_SH2 ? "crc32_sh2" : "crc32_arm");
        bench.poke(0, image);
        bench.reset();
        return !image.empty();
    }
    bench.poke(TEXT, as_bytes("123456789"));
    is_9900(type) ? load_9900_crc16(bench) : load_jaguar_crc32(bench);
    return true;
}

bool has_right_checksum(const BenchMachine& bench) {
    if (is_9900(type_of(bench))) return peek_word(bench, MAILBOX) == 0x31C3;
    const std::vector<u8> bytes = bench.peek(MAILBOX, 4);
    return (type_of(bench) == CPU_ARM ? load_le<u32>(bytes.data()) : load_be<u32>(bytes.data())) == 0xCBF43926;
}
