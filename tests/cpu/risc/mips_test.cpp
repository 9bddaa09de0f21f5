// The MIPS processor's pipeline and exceptions, and the geometry coprocessor. The workload covers the integer unit.
#include "core/cpu.h"
#include "core/memory.h"
#include "cpu/mips/mips.h"
#include "support/bench_machine.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace {

// Runs short MIPS programs and single geometry commands, then checks registers, memory, exception
// state and log text. The fixture places a program at START, sets the PC and the status, and
// grants as many cycles as the program has words. Other registers keep their values between runs
// of one test, and several tests build on what an earlier command left. Geometry tests load the
// coprocessor's data and control registers directly, issue a command, and read back results and
// error flags. Two tests stand apart from the fixture because they need memory maps of their own.
class Mips : public testing::Test {
protected:
    // General exceptions enter at this handler while the bootstrap bit of the status is clear. Bit
    // 30 of the status makes coprocessor 2 usable.
    static constexpr u32 START = 0x1000, HANDLER = 0x80000080, COP2_USABLE = 1 << 30;
    static constexpr u32 USER = 2, REVERSED_IN_USER = 1 << 25;

    /// A user program with its bytes reversed, or the kernel, which the reversal does not touch.
    static constexpr u32 reversed_status(bool by_kernel) { return REVERSED_IN_USER | (by_kernel ? 0 : USER); }
    BenchMachine bench{CPU_MIPS};

    void poke(Offset address, std::initializer_list<u32> words) {
        // The words are copied as the host stores them, which suits the little-endian processor
        // only on a little-endian host.
        bench.poke(address, {reinterpret_cast<const u8*>(words.begin()), 4 * words.size()});
    }

    void run(std::initializer_list<u32> program, u32 status = COP2_USABLE) {
        poke(START, program);
        bench.set_reg(MIPS_PC, START);
        bench.set_reg(MIPS_SR, status);
        // One cycle for each word: a program that branches over some of its words would run on
        // past its end.
        bench.execute(program.size());
    }

    u32 r(int number) const { return bench.reg(MIPS_R0 + number); }
    void set_r(int number, u32 value) { bench.set_reg(MIPS_R0 + number, value); }

    // Fills registers with consecutive codes, so the order of the values is that of the register
    // numbers.
    void set_all(int code, std::initializer_list<u32> values) {
        for (const u32 value : values) bench.set_reg(code++, value);
    }
    using Triple = std::array<s32, 3>;
    Triple gte_data(int first) const {
        const int code = MIPS_CP2DR0 + first;
        return {s32(bench.reg(code)), s32(bench.reg(code + 1)), s32(bench.reg(code + 2))};
    }
    // The upper bits make the word a coprocessor 2 command; the lower 25 bits choose the command
    // and its options.
    void command(u32 word) { run({0x4A000000 | word}); }
    // The casts to sixteen bits stop a negative low half from spilling its sign into the high
    // half.
    static constexpr u32 pair(int low, int high) { return u16(low) | u32{u16(high)} << 16; }
};

TEST_F(Mips, RaisesExceptions) {
    const struct {
        const char* name;
        // The cause holds the exception's code from bit 2 up, and for an unusable coprocessor its
        // number from bit 28 up.
        u32 word, status, cause;
    } cases[] = {
        {"add", 0x00211020, 0, 12 << 2},
        {"syscall", 0x0000000C, 0, 8 << 2},
        {"unknown regimm", 0x04020000, 0, 10 << 2},
        {"misaligned lw", 0x8C020001, 0, 4 << 2},
        {"user's sb to the kernel", 0xA0200000, 2, 5 << 2},
        {"mfc2", 0x48020000, 0, 11 << 2 | 2 << 28},
        {"lwc2", 0xC8220000, 0, 11 << 2 | 2 << 28},
        {"swc2", 0xE8220000, 0, 11 << 2 | 2 << 28},
        {"rtps", 0x4A180001, 0, 11 << 2 | 2 << 28},
        {"user's mfc0", 0x40026000, 2, 11 << 2},
        {"cop3, an unknown opcode", 0x4C000000, 0, 10 << 2},
        {"sub zero less the most negative", 0x00011022, 0, 12 << 2},
        {"break", 0x0000000D, 0, 9 << 2},
        {"opcode 0x3b", 0xEC000000, 0, 10 << 2},
        {"mult with rd", 0x00221818, 0, 10 << 2},
        {"jr with rd", 0x00200808, 0, 10 << 2},
        {"blez with rt", 0x18220000, 0, 10 << 2},
        {"user's jr to the kernel", 0x00200008, 2, 4 << 2},
    };
    // One value serves many rows: added to itself or taken from zero it overflows, and as an
    // address it belongs to the kernel, out of a user's reach.
    set_r(1, 0x80000000);
    for (const auto& row : cases) {
        run({row.word}, row.status);
        EXPECT_EQ(bench.reg(MIPS_PC), HANDLER) << row.name;
        EXPECT_EQ(bench.reg(MIPS_EPC), START) << row.name;
        EXPECT_EQ(bench.reg(MIPS_CAUSE), row.cause) << row.name;
        // An exception pushes the mode and interrupt bits two places up and enters the kernel with
        // interrupts off, so a user's status of 2 becomes 8.
        EXPECT_EQ(bench.reg(MIPS_SR), row.status << 2) << row.name;
    }
}

TEST_F(Mips, ReversesTheBytesOfAUsersLoads) {
    // Bytes of the old value that survive in the result show which part of the register a partial
    // load left alone.
    constexpr u32 OLD = 0xAAAAAAAA;
    const struct {
        const char* name;
        // The word lies in memory as 10 92 34 B6. For a user, the byte at offset 0 comes from
        // offset 3, and the halfword at 0 from offset 2. A whole word is the same either way.
        u32 word, offset, loaded;
        bool by_kernel = false;
    } cases[] = {
        {"lb", 0x80220000, 0, 0xFFFFFFB6},
        {"lbu", 0x90220000, 1, 0x34},
        {"lh", 0x84220000, 0, 0xFFFFB634},
        {"lhu", 0x94220000, 2, 0x9210},
        {"lw", 0x8C220000, 0, 0xB6349210},
        {"lwl +0", 0x88220000, 0, 0xB6AAAAAA},
        {"lwl +1", 0x88220000, 1, 0xB634AAAA},
        {"lwl +2", 0x88220000, 2, 0xB63492AA},
        {"lwl +3", 0x88220000, 3, 0xB6349210},
        {"lwr +0", 0x98220000, 0, 0xB6349210},
        {"lwr +1", 0x98220000, 1, 0xAA349210},
        {"lwr +2", 0x98220000, 2, 0xAAAA9210},
        {"lwr +3", 0x98220000, 3, 0xAAAAAA10},
        {"the kernel's lb", 0x80220000, 0, 0x10, true},
        {"the kernel's lwr +1", 0x98220000, 1, 0xAAB63492, true},
    };
    for (const auto& row : cases) {
        poke(0x100, {0xB6349210});
        set_r(1, 0x100 + row.offset);
        set_r(2, OLD);
        run({row.word}, reversed_status(row.by_kernel));
        EXPECT_EQ(r(2), row.loaded) << row.name;
    }
}

// The mirror of the loads: a user's sb to offset 0 lands in the last byte of the word, and sh to
// offset 0 in its upper half.
TEST_F(Mips, ReversesTheBytesOfAUsersStores) {
    using Bytes = std::vector<u8>;
    const struct {
        const char* name;
        u32 word, offset;
        Bytes stored;
        bool by_kernel = false;
    } cases[] = {
        {"sb", 0xA0220000, 0, {0, 0, 0, 0x44}},
        {"sh", 0xA4220000, 0, {0, 0, 0x44, 0x33}},
        {"sw", 0xAC220000, 0, {0x44, 0x33, 0x22, 0x11}},
        {"swl +0", 0xA8220000, 0, {0, 0, 0, 0x11}},
        {"swl +1", 0xA8220000, 1, {0, 0, 0x22, 0x11}},
        {"swl +2", 0xA8220000, 2, {0, 0x33, 0x22, 0x11}},
        {"swl +3", 0xA8220000, 3, {0x44, 0x33, 0x22, 0x11}},
        {"swr +0", 0xB8220000, 0, {0x44, 0x33, 0x22, 0x11}},
        {"swr +1", 0xB8220000, 1, {0x44, 0x33, 0x22, 0}},
        {"swr +2", 0xB8220000, 2, {0x44, 0x33, 0, 0}},
        {"swr +3", 0xB8220000, 3, {0x44, 0, 0, 0}},
        {"the kernel's sh", 0xA4220000, 0, {0x44, 0x33, 0, 0}, true},
        {"the kernel's swl +1", 0xA8220000, 1, {0x22, 0x11, 0, 0}, true},
    };
    for (const auto& row : cases) {
        // Clearing the word for each row makes the bytes that a store left alone read as 0.
        poke(0x200, {0});
        set_r(1, 0x200 + row.offset);
        set_r(2, 0x11223344);
        run({row.word}, reversed_status(row.by_kernel));
        EXPECT_EQ(bench.peek(0x200, 4), row.stored) << row.name;
    }
}

TEST_F(Mips, TouchesNoMemoryWhileTheCacheIsIsolated) {
    constexpr u32 ISOLATED = 1 << 16;
    const struct {
        const char* name;
        u32 word;
        // The exact log text, which starts with the address of the instruction; a plain sw is
        // dropped without a word.
        const char* logged;
    } cases[] = {
        {"sw", 0xAC220000, ""},
        {"sb", 0xA0220000, "00001000: SB SR_ISC not supported\n"},
        {"swr", 0xB8220000, "00001000: SWR SR_ISC not supported\n"},
        {"lw", 0x8C230000, "00001000: LW SR_ISC not supported\n"},
        {"lwl", 0x88230000, "00001000: LWL SR_ISC not supported\n"},
        {"swc2", 0xE8220000, "00001000: SWC2 SR_ISC not supported\n"},
    };
    // Memory, the stored register and the loaded register hold three different patterns, so a
    // transfer in either direction would show.
    poke(0x200, {0x55555555});
    set_r(1, 0x200);
    set_r(2, 0x11223344);
    set_r(3, 0x66666666);
    for (const auto& row : cases) {
        const LogCapture log;
        run({row.word}, ISOLATED | COP2_USABLE);
        // The instruction is passed over, not turned into an exception.
        EXPECT_EQ(bench.reg(MIPS_PC), START + 4) << row.name;
        EXPECT_EQ(log.text(), row.logged) << row.name;
    }
    EXPECT_EQ(bench.peek(0x200, 4), (std::vector<u8>{0x55, 0x55, 0x55, 0x55}));
    EXPECT_EQ(r(3), 0x66666666u);
}

TEST_F(Mips, WritesOnlyTheWritableBitsOfTheSystemRegisters) {
    const struct {
        const char* name;
        int rd;
        // Writing all ones shows which bits change. Cause takes only bits 8 and 9, the software
        // interrupts; entryhi reads its low six bits as 0; context takes the bits above its low
        // 21.
        u32 before, after;
    } cases[] = {
        {"cause", 13, 0x0000007C, 0x0000037C}, {"epc", 14, 0x1234, 0x1234},    {"prid", 15, 0x200, 0x200},
        {"badvaddr", 8, 0x5678, 0x5678},       {"entryhi", 10, 0, 0xFFFFFFC0}, {"context", 4, 0x1FFFFF, 0xFFFFFFFF},
    };
    set_r(1, 0xFFFFFFFF);
    for (const auto& row : cases) {
        bench.set_reg(MIPS_CP0R0 + row.rd, row.before);
        // A status of 0 gives the kernel access to these registers and keeps interrupts off, so
        // the software interrupts set in cause are not taken.
        run({0x40810000 | u32(row.rd) << 11}, 0); // mtc0 at,rd
        EXPECT_EQ(bench.reg(MIPS_CP0R0 + row.rd), row.after) << row.name;
    }
}

TEST_F(Mips, TakesAnInterruptInADelaySlotAndReturnsToTheBranch) {
    poke(HANDLER, {0x401A7000, 0x03400008, 0x42000010}); // mfc0 k0,EPC; jr k0; rfe
    run({0x10000004}, 0x401);                            // b
    bench.set_irq_line(0, PULSE_LINE);
    // The top bit says that the interrupt fell in a delay slot. EPC then names the branch, since
    // returning to the slot alone would lose the jump.
    EXPECT_EQ(bench.reg(MIPS_CAUSE), 0x80000000);
    bench.execute(3);
    // The rfe sits in the slot of the jr, so the old status is back by the time the branch is
    // about to run again.
    EXPECT_EQ(bench.reg(MIPS_PC), START);
    EXPECT_EQ(bench.reg(MIPS_SR), 0x401u);
}

/// Two areas of RAM apart, so that a jump from one to the other moves the opcode window and calls the handler, which
/// starts a program at 0x4010 with registers of its own, as a quickload does.
TEST(MipsWindow, TheHandlerOfANewWindowHasTheLastWordOverTheDelaySlot) {
    static constexpr ReadRange32 reads[] = {{0x0000, 0x1FFF, HANDLER_RAM}, {0x4000, 0x4FFF, HANDLER_RAM}};
    static constexpr WriteRange32 writes[] = {{0x0000, 0x1FFF, HANDLER_RAM}, {0x4000, 0x4FFF, HANDLER_RAM}};
    BenchMachine bench(CPU_MIPS, with_maps(reads, writes));
    const auto start_program = [](Offset address) -> std::optional<Offset> {
        if (address != 0x4000) return address;
        // The handler removes itself and so acts on one jump; each row installs it again.
        memory_set_opbase_handler(0, nullptr);
        activecpu_set_reg(MIPS_PC, 0x4010);
        activecpu_set_reg(MIPS_SP, 0x5678);
        activecpu_set_reg(MIPS_LO, 0x5678);
        return 0x4010;
    };
    const struct {
        const char* name;
        u32 slot;
    } cases[] = {
        {"addiu sp,zero,0x1234", 0x241D1234},
        {"lw sp,0(zero)", 0x8C1D0000},
        {"mtlo t0", 0x01000013},
    };
    for (const auto& row : cases) {
        const u32 words[] = {0x3C080000, 0x35084000, 0x01000008, row.slot}; // t0 = 0x4000; jr t0
        // The load in the slot would bring the same 0x1234 into SP as the addiu, and mtlo would
        // leave 0x4000 in LO, so both differ from the handler's 0x5678.
        bench.poke(0, {0x34, 0x12, 0, 0});
        bench.poke(0x1000, {reinterpret_cast<const u8*>(words), sizeof words});
        bench.set_reg(MIPS_PC, 0x1000);
        memory_set_opbase_handler(0, start_program);
        // Four cycles cover lui, ori, jr and the slot.
        bench.execute(4);
        bench.execute(1); // a nop, after which a load still on its way would land
        EXPECT_EQ(bench.reg(MIPS_SP), 0x5678u) << row.name;
        EXPECT_EQ(bench.reg(MIPS_LO), 0x5678u) << row.name;
        // One nop was run from 0x4010, where the handler put the PC, not from the 0x4000 of the
        // jump.
        EXPECT_EQ(bench.reg(MIPS_PC), 0x4014u) << row.name;
    }
}

TEST_F(Mips, RunsTheInstructionInADelaySlotBeforeTheJump) {
    const struct {
        const char* name;
        u32 branch, slot, target;
        int link;
        // Targets follow from the words: jal gives 0x440 * 4 = 0x1100, and beq counts from its
        // slot, 0x1004 + 3 * 4 = 0x1010. In the jalr row the slot already reads the new link,
        // 0x1008.
        u32 v0, v1, stored;
    } cases[] = {
        {"jal, then addiu v0,zero,5", 0x0C000440, 0x24020005, 0x1100, 31, 5, 0, 0},
        {"beq zero,zero, then sw at,0x200(zero)", 0x10000003, 0xAC010200, 0x1010, 0, 0, 0, 0x11223344},
        {"jalr a0,t0, then or v1,a0,zero", 0x01002009, 0x00801825, 0x1200, 4, 0, START + 8, 0},
    };
    for (const auto& row : cases) {
        set_all(MIPS_R0 + 1, {0x11223344, 0, 0, 0});
        set_all(MIPS_R0 + 8, {0x1200});
        set_r(31, 0);
        poke(0x200, {0});
        run({row.branch, row.slot});
        EXPECT_EQ(bench.reg(MIPS_PC), row.target) << row.name;
        // A link of 0 stands for a branch that saves no address, and register 0 then reads as 0.
        EXPECT_EQ(r(row.link), row.link ? START + 8 : 0) << row.name;
        EXPECT_EQ((std::array{r(2), r(3), load_le<u32>(bench.peek(0x200, 4).data())}),
                  (std::array{row.v0, row.v1, row.stored}))
            << row.name;
    }
}

/// A device that switches the bank behind a range of memory: the store after it reaches the new bank.
TEST(MipsBanks, AStoreAfterADeviceSwitchedTheBankReachesTheNewBank) {
    // The banks are static so that the captureless write handler can reach them, and are cleared
    // below because they outlive the test.
    static std::array<std::array<u8, 0x1000>, 2> banks;
    static constexpr auto switch_bank = [](Offset, u32, u32) { cpu_setbank(HANDLER_BANK1, banks[1]); };
    static constexpr ReadRange32 reads[] = {{0x0000, 0x1FFF, HANDLER_RAM}, {0x8000, 0x8FFF, HANDLER_BANK1}};
    static constexpr WriteRange32 writes[] = {
        {0x0000, 0x1FFF, HANDLER_RAM}, {0x8000, 0x8FFF, HANDLER_BANK1}, {0x9000, 0x9003, switch_bank}};
    BenchMachine bench(CPU_MIPS, with_maps(reads, writes));
    banks = {};
    cpu_setbank(HANDLER_BANK1, banks[0]);
    // ori t0,zero,0x8000; sw at,0(t0); sw at,0x1000(t0); sw at,4(t0)
    const u32 words[] = {0x34088000, 0xAD010000, 0xAD011000, 0xAD010004};
    bench.poke(0x1000, {reinterpret_cast<const u8*>(words), sizeof words});
    bench.set_reg(MIPS_PC, 0x1000);
    bench.set_reg(MIPS_R0 + 1, 0x11223344);
    bench.execute(4);
    EXPECT_EQ(load_le<u32>(&banks[0][0]), 0x11223344u);
    // A pointer to the bank kept from the first store would send the last one here.
    EXPECT_EQ(load_le<u32>(&banks[0][4]), 0u) << "the bank before";
    EXPECT_EQ(load_le<u32>(&banks[1][4]), 0x11223344u);
}

TEST_F(Mips, MovesUnalignedWordsAlsoAcrossABranch) {
    for (u32 offset = 0; offset < 4; ++offset) {
        // The last two words are cleared so that the copy made for the previous offset cannot pass
        // for this one.
        poke(0x100, {0x03020100, 0x07060504, 0, 0});
        set_r(1, 0x100 + offset);
        // b +1; lwr v0,0(at); lwl v0,3(at); swr v0,8(at); swl v0,11(at)
        run({0x10000001, 0x98220000, 0x88220003, 0xB8220008, 0xA822000B});
        // The branch goes to the word after its slot, so all five words run, with lwr in the slot
        // and lwl at the target. At offset 1, lwr supplies 01 02 03 and lwl adds 04 on top, which
        // makes 0x04030201.
        EXPECT_EQ(r(2), 0x03020100 + 0x01010101 * offset);
        EXPECT_EQ(bench.peek(0x108 + offset, 4), bench.peek(0x100 + offset, 4));
    }
}

TEST_F(Mips, DividesTheMostNegativeNumberAndByZero) {
    // The quotient of these two, 2 to the power of 31, does not fit in 32 bits and would trap in
    // many a host's own division. LO wraps to 0x80000000 and the remainder is 0.
    set_all(MIPS_R0 + 1, {0x80000000, 0xFFFFFFFF});
    run({0x0022001A, 0x0040001A});
    EXPECT_EQ(bench.reg(MIPS_LO), 0x80000000);
    EXPECT_EQ(bench.reg(MIPS_HI), 0u);
}

TEST_F(Mips, ProjectsATriangle) {
    set_all(MIPS_CP2CR0, {pair(0, -0x1000), pair(0, 0x1000), 0, 0, 0x1000, 0, 0, 1024}); // a quarter turn about Z
    set_all(MIPS_CP2CR0 + 24, {160 << 16, 120 << 16});
    // The distance of the screen is 256, depth cueing is off, and 0x400 is a quarter in units of
    // 0x1000, for the average depth.
    set_all(MIPS_CP2CR26, {256, 0, 0, 0x400});
    set_all(MIPS_CP2DR0, {pair(100, 200), 0, pair(-400, 80), 1024, pair(0, -60), u16(-512)});
    command(0x0280030);
    // The turn makes (100, 200, 0) into (-200, 100), and the translation puts it at depth 1024.
    // Times 256 / 1024 that is (-50, 25) from the centre at (160, 120).
    EXPECT_EQ(gte_data(12), (Triple{pair(160 - 50, 120 + 25), pair(160 - 10, 120 - 50), pair(160 + 30, 120)}));
    command(0x1400006);
    // Twice the signed area of the triangle on the screen, -1000 + 6000 = 5000; its sign tells
    // which way the corners turn.
    EXPECT_EQ(gte_data(24)[0], 40 * -25 - 80 * -75);
    command(0x158002D);
    // The sum of the three depths times a quarter is 896. The depths are those the projection left
    // behind, so the order of the commands matters.
    EXPECT_EQ(gte_data(7)[0], (1024 + 2048 + 512) / 4);
}

TEST_F(Mips, LightsAndFadesAColour) {
    set_all(MIPS_CP2CR0 + 8, {0x1000});                                           // a light along X,
    set_all(MIPS_CP2CR0 + 16, {0x1000, pair(0, 0x800), 0, 0, 0, 0, 0, 200 << 4}); // orange, and a blue distance
    set_all(MIPS_CP2DR0, {0x1000, 0, 0, 0, 0, 0, 0x30808080, 0, 0x800});
    command(0x108041B);
    // The light reaches red in full, green by half and blue not at all, so the grey 0x80 gives
    // 0x80, 0x40 and 0. The top byte 0x30 is carried over.
    EXPECT_EQ(gte_data(22)[0], 0x30004080);
    command(0x0E80413);
    // Blending factor 0x800 is half of 0x1000: red and green go half way to 0, and blue half way
    // to 200, which is 100 or 0x64.
    EXPECT_EQ(gte_data(22)[0], 0x30642040);
}

TEST_F(Mips, ScalesTheGeneralCommandsOfTheGte) {
    // IRGB gives each component times 16, ORGB takes it back divided by 128
    set_r(1, 0x7FFF);
    run({0x4881E000, 0x4802E800}); // mtc2 at,irgb; mfc2 v0,orgb
    EXPECT_EQ(gte_data(9), (Triple{0x1F0, 0x1F0, 0x1F0}));
    // Each component is 0x1F0 / 128 = 3, packed into fields of five bits.
    EXPECT_EQ(r(2), 0x0C63u);

    // OP takes the whole words that hold R11, R22 and R33: here R11 = 0 with R12 = 1 above it, R22 = 2 and R33 = 3
    set_all(MIPS_CP2CR0, {0x00010000, 0, 2, 0, 3});
    set_all(MIPS_CP2DR0 + 8, {10, 4, 5, 6});
    command(0x178000C); // OP with sf
    EXPECT_EQ(gte_data(25), (Triple{(2 * 6 - 3 * 5) >> 12, (3 * 4 - 0x10000 * 6) >> 12, (0x10000 * 5 - 2 * 4) >> 12}));
    // The shift rounds towards minus infinity: -3 becomes -1, and -393204 becomes -96.
    EXPECT_EQ(gte_data(9), (Triple{-1, -96, 79}));

    // GPL without sf still scales the MAC it adds to by 4096
    command(0x1A0003E);
    EXPECT_EQ(gte_data(25), (Triple{-4096 - 10, -96 * 4096 - 960, 79 * 4096 + 790}));
    // The factor is 10, so the first sum is -4096 - 10. The other two sums exceed sixteen bits and
    // are held at the limits.
    EXPECT_EQ(gte_data(9), (Triple{-4106, -0x8000, 0x7FFF}));
    EXPECT_EQ(gte_data(20)[2], 0x00FF0000);
    // Bits 23 and 22 report the two limited components, bits 21 to 19 the three colours, and bit
    // 31 sums up the errors.
    EXPECT_EQ(bench.reg(MIPS_CP2CR31), 0x80F80000);

    command(0x0A80428); // SQR with sf
    EXPECT_EQ(gte_data(25), (Triple{4106 * 4106 >> 12, 0x8000 * 0x8000 >> 12, 0x7FFF * 0x7FFF >> 12}));
    EXPECT_EQ(gte_data(9), (Triple{4116, 0x7FFF, 0x7FFF}));
    // The colour bits of the command before are gone, so SQR starts from cleared flags.
    EXPECT_EQ(bench.reg(MIPS_CP2CR31), 0x80C00000);
    // Command 0 leaves the flags as they stand.
    command(0);
    EXPECT_EQ(bench.reg(MIPS_CP2CR31), 0x80C00000);
}

TEST_F(Mips, MovesGteDataWithItsSideEffects) {
    // The count is of leading bits equal to the sign bit, so 0 and all ones both give 32, and
    // 0x40000000 gives 1.
    const std::pair<u32, u32> counts[] = {
        {0, 32}, {0x00FF0000, 8}, {0xFFFF0000, 16}, {0xFFFFFFFF, 32}, {0x40000000, 1}};
    for (const auto& [value, count] : counts) {
        set_r(1, value);
        run({0x4881F000, 0x4802F800}); // mtc2 at,lzcs; mfc2 v0,lzcr
        EXPECT_EQ(r(2), count) << std::hex << value;
    }

    const std::pair<int, u32> reads[] = {{1, 0xFFFF8000}, {16, 0x00018000}, {17, 0x8000}, {9, 0xFFFF8000}};
    for (const auto& [number, read] : reads) {
        bench.set_reg(MIPS_CP2DR0 + number, 0x00018000);
        run({0x48020000 | u32(number) << 11}); // mfc2 v0
        EXPECT_EQ(r(2), read) << number;
        EXPECT_EQ(bench.reg(MIPS_CP2DR0 + number), read) << number;
    }

    set_all(MIPS_CP2DR0 + 12, {1, 2, 3});
    set_r(1, 0x11112222);
    run({0x48817800}); // mtc2 at,sxyp
    // Writing this register pushes onto the queue of three screen points: the oldest falls out and
    // the new one goes last.
    EXPECT_EQ(gte_data(12), (Triple{2, 3, 0x11112222}));
}

TEST_F(Mips, ProjectsDividesMultipliesAndCuesDepth) {
    // RTPS with SZ3 below H / 2: the divisor is held at H / 2 and the overflow flagged; MAC0 = DQA * q shows q.
    set_all(MIPS_CP2CR0, {0, 0, 0, 0, 0, 0, 0, 0x40});
    set_all(MIPS_CP2CR26, {0x100, 1, 0});
    command(0x0180001);
    // Bit 17 is the overflow of the division, and bit 31 the summary.
    EXPECT_EQ(bench.reg(MIPS_CP2CR31), 0x80020000);
    EXPECT_EQ(bench.reg(MIPS_CP2DR0 + 24), 0x20000u);
    // The depth factor is the product shifted right by twelve: 0x20000 becomes 0x20.
    EXPECT_EQ(bench.reg(MIPS_CP2DR0 + 8), 0x20u);
    EXPECT_EQ(bench.reg(MIPS_CP2DR0 + 19), 0x40u);

    // MVMVA: no matrix with the translation, the rotation without it, and IR with a lower limit of 0
    set_all(MIPS_CP2CR0, {0x1000, 0, 0x1000, 0, 0x1000, 5, u32(-6), 7});
    set_all(MIPS_CP2DR0, {pair(100, -200), 300});
    command(0x04E0012);
    EXPECT_EQ(gte_data(25), (Triple{5, -6, 7}));
    command(0x0486012);
    EXPECT_EQ(gte_data(25), (Triple{100, -200, 300}));
    EXPECT_EQ(gte_data(9), (Triple{100, -200, 300}));
    set_all(MIPS_CP2DR0 + 9, {1, u32(-1), 2});
    command(0x041E412);
    // The matrix is 1.0 as 0x1000, and without the shift that factor stays in the result: 1, -1
    // and 2 become 4096, -4096 and 8192.
    EXPECT_EQ(gte_data(25), (Triple{4096, -4096, 8192}));
    EXPECT_EQ(gte_data(9), (Triple{4096, 0, 8192}));
    // Raising -4096 to the lower limit of 0 counts as limiting the second component, hence bit 23.
    EXPECT_EQ(bench.reg(MIPS_CP2CR31), 0x80800000);

    // DPCS: red is at its far colour already, green too, blue half way to black
    set_all(MIPS_CP2CR0 + 21, {0x100, 0x800, 0});
    set_all(MIPS_CP2DR0 + 6, {0x30FF8010, 0, 0x800});
    command(0x0780010);
    // Colours are widened by four bits first. Red 0x10 is 0x100 and green 0x80 is 0x800, equal to
    // their far values; blue 0xFF is 0xFF0, and half of that is 0x7F8.
    EXPECT_EQ(gte_data(25), (Triple{0x100, 0x800, 0x7F8}));
    EXPECT_EQ(gte_data(20)[2], 0x307F8010);

    // INTPL by nothing and GPF with sf reach the same MAC, but INTPL takes its colour from MAC without a shift
    set_all(MIPS_CP2DR0 + 8, {0, 0x100, 0x20, 0});
    command(0x0980011);
    EXPECT_EQ(gte_data(25), (Triple{0x100, 0x20, 0}));
    EXPECT_EQ(gte_data(20)[2], 0x300020FF);
    // Only red was limited, from 0x100 to 0xFF, and a limited colour does not set the summary bit.
    EXPECT_EQ(bench.reg(MIPS_CP2CR31), 0x00200000);
    set_all(MIPS_CP2DR0 + 8, {0x1000, 0x100, 0x20, 0});
    command(0x198003D);
    EXPECT_EQ(gte_data(25), (Triple{0x100, 0x20, 0}));
    // Here MAC is divided by 16 on its way to the colour, so 0x100 and 0x20 arrive as 0x10 and
    // 0x02.
    EXPECT_EQ(gte_data(20)[2], 0x30000210);

    // AVSZ4
    set_all(MIPS_CP2DR0 + 16, {1000, 2000, 3000, 4000});
    bench.set_reg(MIPS_CP2CR26 + 4, 0x400);
    command(0x168002E);
    EXPECT_EQ(bench.reg(MIPS_CP2DR0 + 24), 0x400u * 10000);
    // The product of 0x400 and the sum 10000, shifted right by twelve, is the average, 2500.
    EXPECT_EQ(bench.reg(MIPS_CP2DR0 + 7) & 0xFFFF, 2500u);
}

TEST_F(Mips, RtpsTestsTheSumOfACoordinateBeforeItsShiftAndRtptAfter) {
    // X = 0x100 and Z = 0x100 by translation alone, H = 0x100: q = 0x10000, and OFX + X * q = 0x80FF0000
    set_all(MIPS_CP2CR0 + 5, {0x100, 0, 0x100});
    set_all(MIPS_CP2CR0 + 24, {0x7FFF0000, 0});
    bench.set_reg(MIPS_CP2CR26, 0x100);
    // Both set bit 14, as the X of 0x80FF is held at 0x3FF. Only RTPS also sets bit 16, because
    // the unshifted sum no longer fits a signed 32-bit word.
    const std::pair<u32, u32> cases[] = {{0x0180001, 0x80014000}, {0x0280030, 0x80004000}};
    for (const auto& [word, flags] : cases) {
        command(word);
        EXPECT_EQ(bench.reg(MIPS_CP2CR31), flags) << std::hex << word;
        EXPECT_EQ(gte_data(12)[2], 0x3FF) << std::hex << word;
    }
}

TEST_F(Mips, LightsANormalAndColoursTheLight) {
    set_all(MIPS_CP2CR0 + 8, {0x1000, 0, 0, 0, 0});                        // a light along X
    set_all(MIPS_CP2CR0 + 13, {0, 0, 0, 0x1000, 0x08000000, 0, 0x400, 0}); // no background; white-ish, by halves
    set_all(MIPS_CP2DR0, {0x800, 0, 0, 0, 0, 0, 0x2A000000});
    command(0x0C8041E); // NCS
    // The normal of 0x800 is half of 1.0, and the colour matrix passes all of it to red, half to
    // green and a quarter to blue.
    EXPECT_EQ(gte_data(25), (Triple{0x800, 0x400, 0x200}));
    EXPECT_EQ(gte_data(20)[2], 0x2A204080);

    bench.set_reg(MIPS_CP2DR0 + 6, 0x2A204080);
    set_all(MIPS_CP2DR0 + 9, {0x1000, 0, 0});
    command(0x138041C); // CC
    // Full light gives 0x1000, 0x800 and 0x400, which then scale the colour's own 0x80, 0x40 and
    // 0x20. Blue, for one, ends at a quarter of 0x20, or 0x08.
    EXPECT_EQ(gte_data(25), (Triple{0x800, 0x200, 0x80}));
    EXPECT_EQ(gte_data(20)[2], 0x2A082080);
}

} // namespace
