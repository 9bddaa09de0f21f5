// The members of the 6502 family that reach beyond 64 KB: the 6509, the 4510, and what vectors leave of the HuC6280.
#include "cpu/m6502/bench.h"

#include "core/cpu.h"
#include "cpu/h6280/h6280.h"
#include "cpu/m6502/m4510.h"
#include "cpu/m6502/m6509.h"

namespace {

using namespace m6502;

// 6509

constexpr WriteRange8 bank_register_map[] = {
    {0xF0000, 0xF0000, m6509_write_00000}, {0xF0001, 0xF0001, m6509_write_00001}, {0x00000, 0xFFFFF, HANDLER_RAM}};

TEST(M6509, ReachesTheIndirectBankOnlyByLdaAndStaAndRunsOnInANewProgramBank) {
    Bench6502 bench(CPU_M6509, with_maps({}, bank_register_map));
    bench.poke(0xF0010, {0x00, 0x20});
    bench.poke(0xF2000, {0x0F});
    bench.poke(0x12000, {0x50});
    bench.poke(0x30000 + START + 14, {0xAE, 0x00, 0x20}); // LDX 2000
    bench.poke(0x32000, {0x33});
    // clang-format off
    bench.run({
        0xA9, 0x21, 0x85, 0x01, // indirect bank 1
        0xB1, 0x10, 0x11, 0x10, // LDA (10),Y; ORA (10),Y
        0x91, 0x10,             // STA (10),Y
        0xA9, 0x23, 0x85, 0x00, // program bank 3
        NOP,
    });
    // clang-format on
    EXPECT_EQ(bench.peek(0x12000), 0x5F);
    EXPECT_EQ(bench.peek(0xF2000), 0x0F);
    EXPECT_EQ(bench.x(), 0x33);
    EXPECT_EQ(bench.reg(REG_PC), 0x30000 + START + 17);
}

constexpr ReadRange8 bank_register_reads[] = {{0x00000, 0x0FFFF, HANDLER_RAM},
                                              {0x10000, 0x10000, m6509_read_00000},
                                              {0x10001, 0x10001, m6509_read_00001},
                                              {0x10002, 0xFFFFF, HANDLER_RAM}};

/// In slices long enough for the loop that keeps PC and the count in host registers: the bank registers at the start
/// of the indirect bank answer (zp),Y as the memory after them does, a store reaches that bank, an opcode that MOS did
/// not document runs, and the new program bank takes over after the write that chooses it.
TEST(M6509, RunsOnThroughBothBanksInLongSlices) {
    Bench6502 bench(CPU_M6509, with_maps(bank_register_reads, bank_register_map));
    bench.poke(0xF0010, {0x00, 0x00, 0x00, 0x20});
    bench.poke(0xF0020, {0x5A});
    bench.poke(0x10002, {0x12, 0x34});
    constexpr u16 END = START + 26;
    bench.poke(0x30000 + END, {0x4C, low_byte(END), high_byte(END)}); // JMP to itself in bank 3
    // clang-format off
    bench.load({
        0xA9, 0x01, 0x85, 0x01, 0xA0, 0x00, // indirect bank 1, Y = 0
        0xB1, 0x10, 0x99, 0x00, 0x03,       // LDA (10),Y; STA 0300,Y
        0xC8, 0xC0, 0x04, 0xD0, 0xF6,       // INY; CPY #4; BNE back
        0xA9, 0xAA, 0x91, 0x12,             // LDA #AA; STA (12),Y
        0xA7, 0x20,                         // LAX 20
        0xA9, 0x23, 0x85, 0x00,             // program bank 3
    });
    // clang-format on
    bench.run_for(0.01);
    EXPECT_EQ(bench.peek(0xF0300, 4), (Bytes{0x0F, 0x01, 0x12, 0x34}));
    EXPECT_EQ(bench.peek(0x12004), 0xAA);
    EXPECT_EQ(bench.x(), 0x5A);
    EXPECT_EQ(bench.reg(REG_PC), 0x30000 + END);
}

TEST(M6509, ShowsTheStackOfTheProgramBank) {
    Bench6502 bench(CPU_M6509);
    bench.poke(0xF01F0, {0x34, 0x12});
    bench.set_reg(REG_SP, 0xEE);
    EXPECT_EQ(bench.reg(REG_SP_CONTENTS - 1), 0x1234);
    bench.set_reg(REG_SP_CONTENTS - 9, 0xFFFF);
    EXPECT_EQ(bench.peek(0xF0200), 0);
}

/// Their zero page modes leave the address that they form in EA, as their other modes do, where the 6502's set only
/// ZP: in slices of one instruction, and in slices long enough for the 6509's loop that keeps registers in locals.
TEST(M6509, AndThe4510LeaveTheAddressOfAZeroPageOperandInEa) {
    const struct {
        const char* name;
        Bytes program; // X is 01
    } cases[] = {
        {"LDA zero page", {0xA5, 0x80}},
        {"LDA zero page,X", {0xB5, 0x7F}},
        {"INC zero page", {0xE6, 0x80}},
        {"STA zero page,X", {0x95, 0x7F}},
    };
    const struct {
        CpuType type;
        int x, ea;
        int address; // of zero page offset 80, in the program bank that reset chose
    } cpus[] = {{CPU_M6509, M6509_X, M6509_EA, 0xF0080}, {CPU_M4510, M4510_X, M4510_EA, 0x0080}};
    for (const auto& cpu : cpus) {
        for (const auto& row : cases) {
            for (const bool long_slice : {false, true}) {
                SCOPED_TRACE(testing::Message() << cpu.type << " " << row.name << (long_slice ? " long" : ""));
                Bench6502 bench(cpu.type);
                bench.set_reg(cpu.ea, 0x7777);
                bench.set_reg(cpu.x, 0x01);
                if (long_slice) {
                    Bytes program = row.program;
                    program.resize(program.size() + 100, NOP);
                    bench.load(program);
                    bench.execute(100);
                } else {
                    bench.run(row.program);
                }
                EXPECT_EQ(bench.reg(cpu.ea), cpu.address);
            }
        }
    }
}

// 4510

constexpr u8 MAP = 0x5C, EOM = 0xEA, CLE = 0x02, TXS = 0x9A, TYS = 0x2B;

TEST(M4510, MapMovesCodeAndDataUntilTheNextReset) {
    Bench6502 bench(CPU_M4510);
    bench.poke(0xFFFC, {0x23, 0xE1});
    bench.poke(0x14000 + START + 5, {EOM, 0x8D, 0x00, 0x20, 0x8E, 0x00, 0x40}); // STA 2000; STX 4000
    // Blocks 0 and 1 at 14000. The EOM that follows MAP where the program was, as where it goes on, keeps that map.
    bench.run({0xA9, 0x40, 0xA2, 0x31, MAP, EOM});
    bench.execute(8);
    EXPECT_EQ(bench.peek(0x16000), 0x40);
    EXPECT_EQ(bench.peek(0x04000), 0x31);

    for (int resets = 0; resets < 2; ++resets) {
        bench.reset();
        EXPECT_EQ(bench.reg(REG_PC), 0x2E123);
        EXPECT_EQ(bench.reg(M4510_BLOCK0), 0);
    }
}

TEST(M4510, AnInstructionMayStraddleTwoMappings) {
    Bench6502 bench(CPU_M4510);
    bench.poke(0x0DFFD, {NOP, 0xAD, 0x34}); // LDA 1234
    bench.poke(0x2E000, {0x12});
    bench.poke(0x1234, {0x77});
    bench.set_reg(REG_PC, 0xDFFD);
    bench.execute(1 + 4);
    EXPECT_EQ(bench.a(), 0x77);
}

TEST(M4510, NoIrqSplitsMapOrTxsFromWhatFollows) {
    for (const Bytes& program : {Bytes{MAP, EOM}, Bytes{MAP, MAP, MAP, EOM}, Bytes{TXS, TYS}}) {
        Bench6502 bench(CPU_M4510);
        bench.run({MAP, EOM}); // unmaps the vectors
        bench.poke(0xFFFE, {0x00, 0x08});
        bench.poke(0x0800, {NOP});
        bench.set_reg(M4510_P, FLAG_R);
        bench.set_reg(M4510_X, 0x0F); // a stack for TXS, and no block for MAP
        bench.load(program);
        bench.execute();
        bench.set_irq_line(M4510_IRQ_LINE, HOLD_LINE);
        while (bench.pc() < 0x0800) bench.execute();
        EXPECT_EQ(bench.reg(REG_SP_CONTENTS - 1), START + program.size());
    }
}

TEST(M4510, TxsLooksForTysInTheMappedProgram) {
    Bench6502 bench(CPU_M4510);
    bench.poke(0x2E000, {TXS, TYS}); // where E000 is mapped after a reset; the unmapped E001 holds a BRK
    bench.set_reg(M4510_X, 0x80);
    bench.set_reg(M4510_Y, 0x12);
    bench.set_reg(REG_PC, 0xE000);
    bench.execute(1);
    EXPECT_EQ(bench.reg(M4510_S), 0x1280);
    EXPECT_EQ(bench.reg(REG_PC), 0x2E002);
}

TEST(M4510, TheStackLeavesItsPageOnlyAfterCle) {
    Bench6502 bench(CPU_M4510);
    bench.set_reg(M4510_S, 0x3000);
    bench.run({0x48});
    EXPECT_EQ(bench.reg(M4510_S), 0x30FF);

    bench.set_reg(M4510_S, 0x3001);
    bench.poke(0x1234, {0x77});
    bench.poke(0x0800, {0xE2, 0x03, 0x62, 0x02});         // LDA (3,SP),Y; RTN #2
    bench.run({CLE, 0xF4, 0x12, 0x34, 0x20, 0x00, 0x08}); // PHW #3412, low byte first; JSR 0800
    EXPECT_EQ(bench.reg(M4510_S), 0x2FFD);
    bench.execute(6 + 7);
    EXPECT_EQ(bench.a(), 0x77);
    EXPECT_EQ(bench.pc(), START + 7);
    EXPECT_EQ(bench.reg(M4510_S), 0x3001);
}

// HuC6280. After a reset every page is the first 8 KB.

constexpr u8 SET = 0xF4;

struct HudsonBench : Bench6502 {
    /// The handlers of IRQ2, IRQ1, the timer and NMI are at 0800, 0810, 0820 and 0830.
    explicit HudsonBench(const Setup& patch = {}) : Bench6502(CPU_H6280, patch) {
        poke(0x1FF6, {0x00, 0x08, 0x10, 0x08, 0x20, 0x08, 0x30, 0x08});
    }
};

TEST(HuC6280, TransfersBlocks) {
    const struct {
        u8 opcode;
        u8 first; ///< in both blocks
        Bytes result;
    } cases[] = {{0x73, 0, {1, 2, 3, 0}},
                 {0xC3, 3, {0, 2, 3, 4}},
                 {0xD3, 0, {3, 0, 0, 0}},
                 {0xE3, 0, {3, 2, 0, 0}},
                 {0xF3, 0, {1, 2, 1, 0}}};
    for (const auto& row : cases) {
        HudsonBench bench;
        bench.poke(0x1000, {1, 2, 3, 4});
        bench.run({0xA9, 0x80, 0x53, 0x04}); // page 2 at 100000
        EXPECT_EQ(bench.run({row.opcode, row.first, 0x10, row.first, 0x40, 3, 0}), 17 + 6 * 3);
        EXPECT_EQ(bench.peek(0x100000, 4), row.result) << int{row.opcode};
    }
    EXPECT_EQ(HudsonBench().run({0x73, 0, 0, 0, 0, 0, 0}), 17 + 6 * 0x10000);
}

Bytes port_writes;
constexpr WriteRange8 port_map[] = {{0, 3, [](Offset port, u8 data) { port_writes.push_back(port << 4 | data); }}};

TEST(HuC6280, StoresToTheVideoPorts) {
    HudsonBench bench([](MachineDescription& machine) { machine.cpus[0].port_write_map = port_map; });
    bench.run({0x03, 5, 0x13, 6, 0x23, 7});
    EXPECT_EQ(port_writes, (Bytes{0x05, 0x26, 0x37}));
}

TEST(HuC6280, SetRedirectsOneInstructionEvenAcrossAnInterrupt) {
    for (const bool interrupted : {false, true}) {
        HudsonBench bench;
        bench.poke(0x0830, {0x09, 0x40, RTI}); // ORA #40
        bench.load({SET, 0x09, 0x01, 0x09, 0x02, 0x80, 0xFE});
        if (interrupted) {
            bench.execute();
            bench.set_irq_line(IRQ_LINE_NMI, PULSE_LINE);
        }
        EXPECT_EQ(bench.execute(1000), 1000);
        EXPECT_EQ(bench.peek(0x0000), 0x01);
        EXPECT_EQ(bench.a(), interrupted ? 0x42 : 0x02);
    }
}

TEST(HuC6280, ServesItsLinesByPriorityAndMask) {
    HudsonBench bench;
    bench.poke(0x0810, {RTI});
    bench.set_irq_line(H6280_IRQ2, HOLD_LINE);
    bench.set_irq_line(H6280_IRQ1, HOLD_LINE);
    const CpuScope scope(0);
    EXPECT_EQ(H6280_irq_status_r(1), 0x03);
    bench.load({CLI});
    EXPECT_EQ(bench.execute(), 2 + 7);
    EXPECT_EQ(bench.pc(), 0x0810);
    H6280_irq_status_w(0, 0x01);
    bench.execute();
    EXPECT_EQ(bench.pc(), START + 1);
    H6280_irq_status_w(0, 0x00);
    EXPECT_EQ(bench.pc(), 0x0800);
}

constexpr WriteRange8 timer_map[] = {{0x0C00, 0x0C01, H6280_timer_w}, {0x000000, 0x1FFFFF, HANDLER_RAM}};

TEST(HuC6280, TheTimerExpiresOnceAfterItsPeriod) {
    HudsonBench bench(with_maps({}, timer_map));
    bench.poke(0x0820, {0x80, 0xFE});
    bench.load({CLI, 0xA9, 0x01, 0x8D, 0x00, 0x0C, 0x8D, 0x01, 0x0C, INX, NOP, NOP, 0x80, 0xFB});
    bench.execute(100'000);
    EXPECT_EQ(bench.pc(), 0x0820);
    // The store that starts it takes 5 of the 2048 cycles, and each round of the loop 10.
    EXPECT_EQ(bench.x(), 205);
    EXPECT_EQ(bench.reg(H6280_TIMER_RUNNING), 0);
    EXPECT_EQ(bench.reg(H6280_IRQT_STATE), 0);
}

TEST(HuC6280, TheTimerCountsTheSliceThatALoopOnItselfWaitsOut) {
    // BRA to itself ends each slice at once, but the timer counts the cycles that the slice had left all the same.
    HudsonBench bench(with_maps({}, timer_map));
    bench.poke(0x0820, {0x80, 0xFE});
    bench.load({CLI, 0xA9, 0x01, 0x8D, 0x00, 0x0C, 0x8D, 0x01, 0x0C, 0x80, 0xFE});
    // The store that starts it takes 5 of its 2048 cycles, 14 cycles in.
    for (int slice = 0; slice < 2; ++slice) EXPECT_EQ(bench.execute(1000), 1000);
    EXPECT_EQ(bench.pc(), START + 9) << "2000 cycles in";
    bench.execute(1000);
    EXPECT_EQ(bench.pc(), 0x0820) << "3000 cycles in";
}

} // namespace
