// The 8086 family: the self-checking programs, and what needs the outside: lines, the A20 gate, cycles and states.
#include "core/cpu.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/state.h"
#include "cpu/i86/i286.h"
#include "cpu/i86/i86.h"
#include "cpu/i86/nec.h"
#include "support/bench_machine.h"
#include "support/guests.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace {

constexpr Offset START = 0x1000, HANDLER = 0x2000, VERDICT = 0x500;
constexpr u8 NOP = 0x90, INC_BX = 0x43, INC_CX = 0x41, IRET = 0xCF, HLT = 0xF4, CLI = 0xFA, STI = 0xFB, POP_SS = 0x17;
// The order is a contract: tables with one entry for each type, such as held_off and the
// six-column costs, are indexed by position here. A type added or moved needs the same change in
// each of those rows.
constexpr CpuType ALL_TYPES[] = {CPU_I86, CPU_I88, CPU_I186, CPU_I286, CPU_V20, CPU_V30};

// Ports 40h and 41h, one byte each; the handlers index them by the offset within the range. There
// are two so that a word access at 40h has a port for its second byte as well.
u8 latches[2];
u8 latch_r(Offset offset) { return latches[offset]; }
void latch_w(Offset offset, u8 data) { latches[offset] = data; }
// Raises the interrupt line from inside the OUT that writes the port, which is how a request can
// arrive in the middle of an instruction.
void raise_irq_w(Offset, u8) { i86_set_irq_line(0, true); }
// Bit 1 of the byte opens the gate. Open, addresses keep 24 bits; closed, they are cut to 20, so
// 100004 becomes 4.
void a20_gate_w(Offset, u8 data) { i286_set_address_mask(data & 2 ? 0xFFFFFF : 0x0FFFFF); }

constexpr ReadRange8 port_read_map[] = {{0x40, 0x41, latch_r}};
constexpr WriteRange8 port_write_map[] = {{0x40, 0x41, latch_w}, {0x80, 0x80, raise_irq_w}, {0x92, 0x92, a20_gate_w}};

/// Stands at 0000:1000. Its NMI and its interrupt 255 count in CX.
struct Computer : BenchMachine {
    // A later reset() discards the CS and IP set here, so a test that resets has to set them again
    // or start from the chip's reset address.
    Computer(CpuType type, const std::vector<u8>& code)
        : BenchMachine(type, [](MachineDescription& machine) {
              machine.cpus[0].port_read_map = port_read_map;
              machine.cpus[0].port_write_map = port_write_map;
          }) {
        poke(START, code);
        poke(HANDLER, {INC_CX, IRET});
        // Interrupt vectors take four bytes each, so these two stand at 0008 and 03FC. Just the
        // offset is written; the segment word stays zero, which puts the handler at 0000:2000.
        for (const Offset vector : {2, 255}) poke(4 * vector, {low_byte(HANDLER), high_byte(HANDLER)});
        set_reg(I86_CS, 0);
        set_reg(I86_IP, START);
        set_reg(I86_SP, 0x900);
    }

    u16 word(Offset address) const { return make_word(peek(address + 1), peek(address)); }
    // An interrupt taken with SP at 900h pushes the flags to 8FE, CS to 8FC and IP to 8FA, and
    // this reads the last of them. The word stays in memory after IRET, so the handler need not
    // stop for it to be read. It holds for the outermost interrupt, with the stack level when it
    // comes.
    u16 last_return_address() const { return word(0x900 - 6); }
};

TEST(I86, ProgramsPassTheirOwnChecks) {
    const std::pair<const char*, std::vector<CpuType>> programs[] = {
        {"i86_basics", {std::begin(ALL_TYPES), std::end(ALL_TYPES)}},
        {"i86_i80186", {CPU_I186, CPU_I286, CPU_V20}},
        {"i86_i80286", {CPU_I286}},
        {"i86_nec", {CPU_V20, CPU_V30}},
    };
    for (const auto& [name, types] : programs) {
        const std::vector<u8> image = read_guest(name);
        if (image.empty()) GTEST_SKIP() << "nasm is not installed";
        for (const CpuType type : types) {
            // A slice of 1 makes the core stop and resume after nearly each instruction, a slice
            // of 20,000 lets it run through. The verdict must not depend on where a slice ends.
            for (const int slice : {1, 20'000}) {
                Computer computer(type, image);
                // execute() returns the cycles really used, which can exceed the slice, so the sum
                // and not a count of calls ends the loop. The total of 20,000 has to be enough for
                // the slowest chip to reach its verdict.
                for (int cycles = 0; cycles < 20'000;) cycles += computer.execute(slice);
                EXPECT_EQ(computer.word(VERDICT), 0xFFFF) << name << " on " << get_cpu_interface(type).name;
            }
        }
    }
}

TEST(I86, CodeFollowsAStoreIntoItAndASwitchOfItsBank) {
    // The code lies in a bank at 0x1000. It stores INC BX over a NOP further on than any queue of prefetched bytes
    // reaches, and runs it; then it switches the bank by a store to 0x3080 and, after the jump with which a program
    // takes up the new bytes, runs the INC BX that only the second bank holds.
    static std::array<u8, 0x100> first, second;
    // The bank's range lies inside the RAM range that ends the list and so has to come before it.
    // The same goes for the write map, where the store to 3080 would otherwise land in plain RAM.
    static constexpr ReadRange8 read_map[] = {{0x1000, 0x10FF, HANDLER_BANK1}, {0x00000, 0xFFFFF, HANDLER_RAM}};
    static constexpr WriteRange8 write_map[] = {{0x1000, 0x10FF, HANDLER_BANK1},
                                                {0x3080, 0x3080, [](Offset, u8) { cpu_setbank(1, second); }},
                                                {0x00000, 0xFFFFF, HANDLER_RAM}};
    std::vector<u8> program = {0xC6, 0x06, 0x10, 0x10, INC_BX};    // MOV BYTE [1010h],INC_BX
    program.resize(0x11, NOP);                                     // the last at 1010h
    program.insert(program.end(), {0xA2, 0x80, 0x30, 0xEB, 0x00}); // MOV [3080h],AL; JMP SHORT $+2
    for (const CpuType type : ALL_TYPES) {
        // The arrays are static, because the handler that switches the bank captures nothing, and
        // the store made for the type before has changed the first one. Both are therefore filled
        // anew.
        first = {};
        second = {};
        std::ranges::copy(program, first.begin());
        std::ranges::copy(program, second.begin());
        // Where the banks part: a core that still reads the old bank halts here with BX at 1, and
        // one that follows the switch counts the second INC BX. A core that missed the store over
        // the NOP would end one lower in either case.
        first[program.size()] = HLT;
        second[program.size()] = INC_BX;
        second[program.size() + 1] = HLT;
        BenchMachine bench(type, with_maps(read_map, write_map));
        cpu_setbank(1, first);
        bench.set_reg(I86_CS, 0);
        bench.set_reg(I86_IP, 0x1000);
        bench.execute(500);
        EXPECT_EQ(bench.reg(I86_BX), 2) << get_cpu_interface(type).name;
    }
}

class I86Lines : public testing::TestWithParam<CpuType> {};

TEST_P(I86Lines, HaltWaitsForAnInterruptAndGoesOnAfterIt) {
    // The first HLT is met with interrupts enabled, the second after CLI, and the last one only
    // ends the program. BX counts how often a halt was left.
    Computer computer(GetParam(), {STI, HLT, INC_BX, CLI, HLT, INC_BX, HLT});
    computer.execute(1000);
    computer.execute(1000);
    EXPECT_EQ(computer.reg(I86_BX), 0);
    computer.set_irq_line(0, HOLD_LINE);
    computer.execute(1000);
    EXPECT_EQ(computer.reg(I86_BX), 1);

    // With interrupts disabled the held request cannot end the halt, so BX stays. It is still
    // waiting when the NMI comes below, and CX shows that it is not served then either.
    computer.set_irq_line(0, HOLD_LINE);
    computer.execute(1000);
    EXPECT_EQ(computer.reg(I86_BX), 1) << "masked";
    // NMI is raised twice without being cleared in between. Only the first is a change of the
    // line, so one run of the handler is expected: CX goes from 1 to 2, and the second slice adds
    // nothing.
    for (int twice = 0; twice < 2; ++twice) {
        computer.set_irq_line(IRQ_LINE_NMI, ASSERT_LINE);
        computer.execute(1000);
    }
    EXPECT_EQ(computer.reg(I86_BX), 2);
    EXPECT_EQ(computer.reg(I86_CX), 2);
}

TEST_P(I86Lines, InterruptsWaitForTheInstructionAfterStiAndALoadOfSs) {
    // Without the delay after STI the interrupt would come at once, before CLI at offset 1 could
    // disable it. The second STI at offset 3 lets POP SS run, POP SS in turn lets the NOP at
    // offset 5 run, and so the stacked address is START + 6. PUSH SS gives POP SS the value that
    // was there already, which keeps the stack in place.
    Computer computer(GetParam(), {STI, CLI, 0x16, STI, POP_SS, NOP, NOP, HLT}); // 16 is PUSH SS
    computer.set_irq_line(0, HOLD_LINE);
    // execute() without an argument runs one instruction and then ends the slice, so the delays
    // must also survive the end of a slice. Twenty steps are more than the program and its handler
    // take.
    for (int step = 0; step < 20; ++step) computer.execute();
    EXPECT_EQ(computer.reg(I86_CX), 1);
    EXPECT_EQ(computer.last_return_address(), START + 6);
}

TEST_P(I86Lines, ARequestFromAHandlerWaitsForTheEndOfTheInstruction) {
    // The write to port 80h raises the line while OUT is still being carried out. OUT fills
    // offsets 2 and 3, so the stacked address must be START + 4; an entry made inside the
    // instruction could stack something else.
    Computer computer(GetParam(), {STI, NOP, 0xE7, 0x80, NOP, HLT}); // OUT 80h,AX
    computer.poke(HANDLER, {HLT});
    computer.execute(1000);
    EXPECT_EQ(computer.reg(I86_IP), HANDLER + 1);
    EXPECT_EQ(computer.last_return_address(), START + 4);
}

TEST_P(I86Lines, ASliceMayEndAmongPrefixesWithoutLosingThem) {
    // The override stands ahead of a hundred REP prefixes, so a slice of 10 cycles ends among
    // them, with the override already read and LODSB still far off. What has been read has to be
    // part of the saved state, since reset() comes between capture and restore.
    std::vector<u8> code = {0x26}; // ES:
    code.insert(code.end(), 100, 0xF3);
    code.insert(code.end(), {0xAC, HLT}); // LODSB
    Computer computer(GetParam(), code);
    // ES:SI is 3000h, where the two bytes lie. AX = 22 needs both prefixes: without REP, LODSB
    // would stop at 11, and without the override it would read from DS.
    computer.set_reg(I86_ES, 0x300);
    computer.set_reg(I86_CX, 2);
    computer.poke(0x3000, {11, 22});
    EXPECT_LT(computer.execute(10), 20);
    const std::vector<u8> state = state_save_capture();
    computer.reset();
    ASSERT_TRUE(state_save_restore(state));
    computer.execute(1000);
    EXPECT_EQ(computer.reg(I86_AX), 22);
}

INSTANTIATE_TEST_SUITE_P(, I86Lines, testing::Values(CPU_I86, CPU_I286, CPU_V20));

TEST(I86, TheChipsBeforeThe80286HoldInterruptsOffAfterALoadOfAnySegmentRegister) {
    // STI lets the POP or MOV run; the interrupt comes after it, or after the NOP that it holds the interrupt off for.
    const struct {
        // The push gives the POP forms a word to take, so the stack is level again when the
        // interrupt comes and last_return_address() finds its frame; the MOV forms get a NOP to
        // keep the offsets equal.
        u8 before;
        const char* text;
        std::vector<u8> load;
        // Indexed like ALL_TYPES. True means that one more instruction runs before the interrupt.
        // In these rows the 80286 never waits, and the V20 and V30 wait after a MOV but not after
        // a POP.
        bool held_off[std::size(ALL_TYPES)];
    } cases[] = {
        {0x1E, "pop ds", {0x1F}, {true, true, true, false, false, false}}, // 1E is PUSH DS
        {0x06, "pop es", {0x07}, {true, true, true, false, false, false}}, // 06 is PUSH ES
        {NOP, "mov ds,ax", {0x8E, 0xD8}, {true, true, true, false, true, true}},
        {NOP, "mov es,ax", {0x8E, 0xC0}, {true, true, true, false, true, true}},
    };
    for (const auto& [before, text, load, held_off] : cases) {
        for (std::size_t type = 0; type < std::size(ALL_TYPES); ++type) {
            std::vector<u8> code = {STI, CLI, before, STI};
            code.insert(code.end(), load.begin(), load.end());
            code.insert(code.end(), {NOP, NOP, HLT});
            Computer computer(ALL_TYPES[type], code);
            computer.set_irq_line(0, HOLD_LINE);
            for (int step = 0; step < 20; ++step) computer.execute();
            EXPECT_EQ(computer.reg(I86_CX), 1) << text << " on " << get_cpu_interface(ALL_TYPES[type]).name;
            // The segment load begins at offset 4, and held_off counts as 0 or 1. For mov ds,ax
            // that is 4 + 2 + 1 = 7 on the 8086, past the first NOP, and 4 + 2 + 0 = 6 on the
            // 80286.
            EXPECT_EQ(computer.last_return_address(), START + 4 + load.size() + held_off[type])
                << text << " on " << get_cpu_interface(ALL_TYPES[type]).name;
        }
    }
}

TEST(I86, APulseBetweenSlicesIsEnteredAtOnceAndPaidByTheNextSlice) {
    Computer computer(CPU_I86, {});
    // Interrupts have to be enabled before the pulse, because the line is served inside
    // set_irq_line() and not at the next execute(): IP is at the handler before any slice has run.
    computer.set_reg(I86_FLAGS, 0x0200);
    computer.set_irq_line(0, PULSE_LINE);
    EXPECT_EQ(computer.reg(I86_IP), HANDLER);
    // The entry had no slice of its own to charge, so its 51 cycles are owed. A slice of one cycle
    // is spent on that debt alone, and IP does not move.
    EXPECT_EQ(computer.execute(), 51);
    EXPECT_EQ(computer.reg(I86_IP), HANDLER);
}

TEST(I86, InstructionsCostWhatTheirChipCharges) {
    const struct {
        const char* text;
        std::vector<u8> code;
        // One column for each entry of ALL_TYPES. The sums keep the parts apart: for the Intel
        // chips add [bx+si],ax is the instruction plus 7 for the address, and rep stosw is the
        // prefix plus one element. The V20 and V30 finish the repeat in one go, so there the row
        // is 2 plus three elements for CX = 3.
        int cycles[std::size(ALL_TYPES)];
    } cases[] = {
        {"add [bx+si],ax", {0x01, 0x00}, {16 + 7, 16 + 7, 10 + 7, 7 + 7, 24, 16}},
        {"add es:[bp+1],ax", {0x26, 0x01, 0x46, 1}, {2 + 16 + 9, 2 + 16 + 9, 2 + 10 + 9, 2 + 7 + 9, 2 + 24, 2 + 24}},
        {"shl ax,cl", {0xD3, 0xE0}, {8 + 4, 8 + 4, 5 + 1, 5, 7 + 3, 7 + 3}},
        {"jnz taken", {0x75, 0x10}, {16, 16, 13, 7, 10, 10}},
        {"jz not taken", {0x74, 0x10}, {4, 4, 4, 3, 4, 4}},
        {"in ax,41h", {0xE5, 0x41}, {14, 14, 10, 5, 13, 13}},
        {"int 9", {0xCD, 9}, {51 + 14, 51 + 14, 2 + 45 + 9, 2 + 23 + 3, 50 + 12, 50 + 8}},
        {"rep stosw", {0xF3, 0xAB}, {9 + 10, 9 + 10, 6 + 9, 4 + 3, 2 + 3 * 8, 2 + 3 * 4}},
    };
    // One machine serves the whole column, so each case sets anew its IP, a count of 3 in CX, and
    // clear flags, which make JNZ jump and JZ fall through.
    for (std::size_t column = 0; column < std::size(ALL_TYPES); ++column) {
        Computer computer(ALL_TYPES[column], {});
        for (const auto& each : cases) {
            computer.poke(START, each.code);
            computer.set_reg(I86_IP, START);
            computer.set_reg(I86_CX, 3);
            computer.set_reg(I86_FLAGS, 0);
            EXPECT_EQ(computer.execute(), each.cycles[column]) << each.text << ", column " << column;
        }
    }
}

/// One instruction, what it costs on each of three chips, and what it needs besides the state that `run` sets up.
struct CostCase {
    const char* text;
    std::vector<u8> code;
    // What the columns stand for is up to the test that reads them: 8086 and 8088, 80186, 80286 in
    // one; V20, V30, V33 in the other.
    int cycles[3];
    std::vector<std::pair<int, u32>> setup = {};

    /// Memory operands are at [bx] (even) and [bx+1] (odd); the stack and the strings also read 2222h.
    int run(Computer& computer) const {
        // Covers 600 to 9FF: the operands at BX, the frame at BP, the strings at SI and DI and the
        // stack. It is written again for each case since cases store into it, and it ends below
        // the code at 1000.
        static const std::vector<u8> filler(0x400, 0x22);
        computer.poke(0x600, filler);
        computer.poke(START, code);
        // AX = 0102h with DX = 0 and CX = 3 suits the divisions: 258 / 3 = 86 fits a byte, signed
        // too, while a divisor of 1 would overflow it. AX also lies below 2222h, the bound that
        // the filler gives, so BOUND traps unless a row sets AX to 2222h. BX, SI, DI and SP are
        // even, and odd addresses come from a displacement or from setup.
        const std::pair<int, u32> start[] = {
            {I86_AX, 0x0102}, {I86_CX, 3},     {I86_DX, 0},     {I86_BX, 0x600}, {I86_SP, 0x900},
            {I86_BP, 0x680},  {I86_SI, 0x700}, {I86_DI, 0x780}, {I86_FLAGS, 0},  {I86_ES, 0},
            {I86_SS, 0},      {I86_DS, 0},     {I86_CS, 0},     {I86_IP, START},
        };
        for (const auto& [register_code, value] : start) computer.set_reg(register_code, value);
        for (const auto& [register_code, value] : setup) computer.set_reg(register_code, value);
        // The slice is a single cycle, so the result is the full cost of one instruction, with its
        // prefixes and with an interrupt that the instruction itself causes.
        return computer.execute();
    }
};

TEST(I86, EveryFormCostsWhatItsChipCharges) {
    // On the 8086 and 8088, the 80186 and the 80286. An address costs 5 at [bx], 9 at [bx+1] and 7 at [bx+si].
    // Where the 8086 lacks an instruction it pays for an undefined one.
    constexpr u16 OF = 0x0800, ZF = 0x0040;
    // The 8086 column uses this for opcodes that came with the 80186, such as PUSHA, ENTER and
    // INS. The 80286 pays 23 + 3 for an undefined opcode instead, because it enters an interrupt.
    constexpr int UNDEFINED = 10;
    // Interrupt rows add up the same way in each column: the entry costs 51, 45 or 23, and the
    // push of the flags 14, 9 or 3, the price of PUSHF. DIV CL by 0 on the 8086 is thus 80 + 51 +
    // 14 = 145. IRET likewise holds the price of POPF: 32 + 12 on the 8086.
    const CostCase cases[] = {
        {"add al,cl", {0x00, 0xC8}, {3, 3, 2}},
        {"add [bx],al", {0x00, 0x07}, {16 + 5, 10 + 5, 7 + 5}},
        {"cmp [bx],al", {0x38, 0x07}, {9 + 5, 10 + 5, 7 + 5}},
        {"add al,[bx]", {0x02, 0x07}, {9 + 5, 10 + 5, 7 + 5}},
        {"test [bx],al", {0x84, 0x07}, {9 + 5, 10 + 5, 7 + 5}},
        {"add ax,cx", {0x01, 0xC8}, {3, 3, 2}},
        {"add [bx+1],ax", {0x01, 0x47, 1}, {16 + 9, 10 + 9, 7 + 9}},
        {"cmp ax,[bx]", {0x3B, 0x07}, {9 + 5, 10 + 5, 7 + 5}},
        {"test [bx],ax", {0x85, 0x07}, {9 + 5, 10 + 5, 7 + 5}},
        {"add al,1", {0x04, 1}, {4, 4, 3}},
        {"add ax,1", {0x05, 1, 0}, {4, 4, 3}},
        {"test al,1", {0xA8, 1}, {4, 4, 3}},
        {"add cl,1", {0x80, 0xC1, 1}, {4, 4, 3}},
        {"add byte [bx],1", {0x80, 0x07, 1}, {17 + 5, 16 + 5, 7 + 5}},
        {"cmp byte [bx],1", {0x82, 0x3F, 1}, {10 + 5, 10 + 5, 7 + 5}},
        {"add word [bx],1", {0x81, 0x07, 1, 0}, {17 + 5, 16 + 5, 7 + 5}},
        {"cmp word [bx],1", {0x81, 0x3F, 1, 0}, {10 + 5, 10 + 5, 7 + 5}},
        {"add cx,1 by 83", {0x83, 0xC1, 1}, {4, 4, 3}},
        {"add word [bx],1 by 83", {0x83, 0x07, 1}, {17 + 5, 16 + 5, 7 + 5}},
        {"cmp word [bx],1 by 83", {0x83, 0x3F, 1}, {10 + 5, 10 + 5, 7 + 5}},
        {"test cl,1", {0xF6, 0xC1, 1}, {4, 4, 3}},
        {"test byte [bx],1", {0xF6, 0x07, 1}, {10 + 5, 10 + 5, 7 + 5}},
        {"test word [bx],1", {0xF7, 0x07, 1, 0}, {10 + 5, 10 + 5, 7 + 5}},
        {"inc cx", {0x41}, {2, 3, 2}},
        {"inc cx by ff", {0xFF, 0xC1}, {2, 3, 2}},
        {"inc cl", {0xFE, 0xC1}, {3, 3, 2}},
        {"dec byte [bx]", {0xFE, 0x0F}, {15 + 5, 15 + 5, 7 + 5}},
        {"inc word [bx]", {0xFF, 0x07}, {15 + 5, 15 + 5, 7 + 5}},
        {"not cl", {0xF6, 0xD1}, {3, 3, 2}},
        {"neg cx", {0xF7, 0xD9}, {3, 3, 2}},
        {"not byte [bx]", {0xF6, 0x17}, {16 + 5, 10 + 5, 7 + 5}},
        {"neg word [bx]", {0xF7, 0x1F}, {16 + 5, 10 + 5, 7 + 5}},
        {"mul cl", {0xF6, 0xE1}, {70, 26, 13}},
        {"mul cx", {0xF7, 0xE1}, {118, 35, 21}},
        {"mul byte [bx]", {0xF6, 0x27}, {76 + 5, 32 + 5, 16 + 5}},
        {"mul word [bx]", {0xF7, 0x27}, {128 + 5, 41 + 5, 24 + 5}},
        {"imul cl", {0xF6, 0xE9}, {80, 25, 13}},
        {"imul cx", {0xF7, 0xE9}, {128, 34, 21}},
        {"imul byte [bx]", {0xF6, 0x2F}, {86 + 5, 31 + 5, 16 + 5}},
        {"imul word [bx]", {0xF7, 0x2F}, {138 + 5, 40 + 5, 24 + 5}},
        {"div cl", {0xF6, 0xF1}, {80, 29, 14}},
        {"div cx", {0xF7, 0xF1}, {144, 38, 22}},
        {"div byte [bx]", {0xF6, 0x37}, {86 + 5, 35 + 5, 17 + 5}},
        {"div word [bx]", {0xF7, 0x37}, {154 + 5, 44 + 5, 25 + 5}},
        {"idiv cl", {0xF6, 0xF9}, {101, 44, 17}},
        {"idiv cx", {0xF7, 0xF9}, {165, 53, 25}},
        {"idiv byte [bx]", {0xF6, 0x3F}, {107 + 5, 50 + 5, 20 + 5}},
        {"idiv word [bx]", {0xF7, 0x3F}, {175 + 5, 59 + 5, 28 + 5}},
        {"div cl by 0", {0xF6, 0xF1}, {80 + 51 + 14, 29 + 45 + 9, 14 + 23 + 3}, {{I86_CX, 0}}},
        {"daa", {0x27}, {4, 4, 3}},
        {"das", {0x2F}, {4, 4, 3}},
        {"aaa", {0x37}, {4, 8, 3}},
        {"aas", {0x3F}, {4, 7, 3}},
        {"aam", {0xD4, 10}, {83, 19, 16}},
        {"aad", {0xD5, 10}, {60, 15, 14}},
        {"cbw", {0x98}, {2, 2, 2}},
        {"cwd", {0x99}, {5, 4, 2}},
        {"lahf", {0x9F}, {4, 2, 2}},
        {"sahf", {0x9E}, {4, 3, 2}},
        {"cmc", {0xF5}, {2, 2, 2}},
        {"clc", {0xF8}, {2, 2, 2}},
        {"std", {0xFD}, {2, 2, 2}},
        {"rol al,1", {0xD0, 0xC0}, {2, 2, 2}},
        {"shl ax,1", {0xD1, 0xE0}, {2, 2, 2}},
        {"shl byte [bx],1", {0xD0, 0x27}, {15 + 5, 15 + 5, 7 + 5}},
        {"shr word [bx],1", {0xD1, 0x2F}, {15 + 5, 15 + 5, 7 + 5}},
        {"rcl al,cl", {0xD2, 0xD0}, {8 + 4, 5 + 1, 5 + 0}},
        {"shl ax,cl by 0", {0xD3, 0xE0}, {8, 5, 5}, {{I86_CX, 0}}},
        {"shl ax,cl by 1", {0xD3, 0xE0}, {2, 2, 2}, {{I86_CX, 1}}},
        {"shr byte [bx],cl", {0xD2, 0x2F}, {20 + 4 + 5, 17 + 1 + 5, 8 + 1 + 5}},
        {"rol word [bx],cl", {0xD3, 0x07}, {20 + 4 + 5, 17 + 1 + 5, 8 + 1 + 5}},
        {"shl word [bx],cl by 0", {0xD3, 0x27}, {20 + 5, 17 + 5, 8 + 5}, {{I86_CX, 0}}},
        {"sar al,5", {0xC0, 0xF8, 5}, {UNDEFINED, 5 + 1, 5 + 0}},
        {"mov cl,al", {0x88, 0xC1}, {2, 2, 2}},
        {"mov [bx],al", {0x88, 0x07}, {9 + 5, 12 + 5, 3 + 5}},
        {"mov ax,cx", {0x89, 0xC8}, {2, 2, 2}},
        {"mov [bx],ax", {0x89, 0x07}, {9 + 5, 12 + 5, 3 + 5}},
        {"mov al,[bx]", {0x8A, 0x07}, {8 + 5, 9 + 5, 3 + 5}},
        {"mov ax,[bx]", {0x8B, 0x07}, {8 + 5, 9 + 5, 3 + 5}},
        {"mov ax,cx by 8b", {0x8B, 0xC1}, {2, 2, 2}},
        {"mov cl,1", {0xB1, 1}, {4, 3, 2}},
        {"mov cx,1", {0xB9, 1, 0}, {4, 4, 2}},
        {"mov cl,1 by c6", {0xC6, 0xC1, 1}, {4, 3, 2}},
        {"mov byte [bx],1", {0xC6, 0x07, 1}, {10 + 5, 12 + 5, 3 + 5}},
        {"mov cx,1 by c7", {0xC7, 0xC1, 1, 0}, {4, 4, 2}},
        {"mov word [bx],1", {0xC7, 0x07, 1, 0}, {10 + 5, 13 + 5, 3 + 5}},
        {"mov al,[600]", {0xA0, 0x00, 0x06}, {10, 8, 5}},
        {"mov ax,[600]", {0xA1, 0x00, 0x06}, {10, 8, 5}},
        {"mov [600],al", {0xA2, 0x00, 0x06}, {10, 9, 3}},
        {"mov [600],ax", {0xA3, 0x00, 0x06}, {10, 9, 3}},
        {"mov es,cx", {0x8E, 0xC1}, {2, 2, 2}},
        {"mov es,[bx]", {0x8E, 0x07}, {8 + 5, 11 + 5, 5 + 5}},
        {"mov cx,es", {0x8C, 0xC1}, {2, 2, 2}},
        {"mov [bx],es", {0x8C, 0x07}, {9 + 5, 11 + 5, 3 + 5}},
        {"xchg cl,al", {0x86, 0xC1}, {4, 4, 3}},
        {"xchg [bx],al", {0x86, 0x07}, {17 + 5, 17 + 5, 5 + 5}},
        {"xchg cx,ax by 87", {0x87, 0xC1}, {4, 4, 3}},
        {"xchg [bx],ax", {0x87, 0x07}, {17 + 5, 17 + 5, 5 + 5}},
        {"xchg cx,ax", {0x91}, {3, 3, 3}},
        {"lea ax,[bx+si]", {0x8D, 0x00}, {2 + 7, 6 + 7, 3 + 7}},
        {"les ax,[bx]", {0xC4, 0x07}, {24 + 5, 18 + 5, 7 + 5}},
        {"lds ax,[bx]", {0xC5, 0x07}, {24 + 5, 18 + 5, 7 + 5}},
        {"nop", {0x90}, {2, 2, 3}},
        {"wait", {0x9B}, {3, 6, 3}},
        {"xlat", {0xD7}, {11, 11, 5}},
        {"esc", {0xD8, 0xC0}, {2, 2, 3}},
        {"esc with memory", {0xD8, 0x07}, {2 + 5, 2 + 5, 3 + 5}},
        {"lock nop", {0xF0, 0x90}, {2 + 2, 2 + 2, 3 + 3}},
        {"es: nop", {0x26, 0x90}, {2 + 2, 2 + 2, 2 + 3}},
        {"undefined", {0xF1}, {UNDEFINED, UNDEFINED, 23 + 3}},
        {"push cx", {0x51}, {15, 10, 5}},
        {"push cx by ff", {0xFF, 0xF1}, {15, 10, 5}},
        {"push word [bx]", {0xFF, 0x37}, {24 + 5, 16 + 5, 5 + 5}},
        {"push es", {0x06}, {14, 9, 3}},
        {"push cs", {0x0E}, {14, 9, 3}},
        {"pushf", {0x9C}, {14, 9, 3}},
        {"pop cx", {0x59}, {12, 10, 5}},
        {"pop cx by 8f", {0x8F, 0xC1}, {12, 10, 5}},
        {"pop word [bx]", {0x8F, 0x07}, {25 + 5, 20 + 5, 5 + 5}},
        {"pop es", {0x07}, {12, 8, 5}},
        {"pop ss", {0x17}, {12, 8, 5}},
        {"pop ds", {0x1F}, {14, 9, 3}},
        {"popf", {0x9D}, {12, 8, 5}},
        {"push 1234h", {0x68, 0x34, 0x12}, {UNDEFINED, 14, 3}},
        {"push 1", {0x6A, 1}, {UNDEFINED, 14, 3}},
        {"pusha", {0x60}, {UNDEFINED, 68, 17}},
        {"popa", {0x61}, {UNDEFINED, 83, 19}},
        {"imul ax,cx,1", {0x6B, 0xC1, 1}, {UNDEFINED, 22, 21}},
        {"imul ax,[bx],1", {0x6B, 0x07, 1}, {UNDEFINED, 29 + 5, 24 + 5}},
        {"imul ax,cx,1234h", {0x69, 0xC1, 0x34, 0x12}, {UNDEFINED, 25, 21}},
        {"imul ax,[bx],1234h", {0x69, 0x07, 0x34, 0x12}, {UNDEFINED, 32 + 5, 24 + 5}},
        {"enter 4,0", {0xC8, 4, 0, 0}, {UNDEFINED, 15, 11}},
        {"enter 4,1", {0xC8, 4, 0, 1}, {UNDEFINED, 25, 15}},
        {"enter 4,3", {0xC8, 4, 0, 3}, {UNDEFINED, 4 + 3 * 16, 12 + 3 * 4}},
        {"leave", {0xC9}, {UNDEFINED, 8, 5}},
        {"bound within", {0x62, 0x07}, {UNDEFINED, 33 + 5, 13 + 5}, {{I86_AX, 0x2222}}},
        {"bound below", {0x62, 0x07}, {UNDEFINED, 33 + 5 + 45 + 9, 13 + 5 + 23 + 3}},
        {"jmp short", {0xEB, 0x10}, {15, 14, 7}},
        {"jmp near", {0xE9, 0x10, 0}, {15, 14, 7}},
        {"jmp far", {0xEA, 0, 0, 0, 0}, {15, 14, 11}},
        {"jmp cx", {0xFF, 0xE1}, {11, 11, 7}},
        {"jmp [bx]", {0xFF, 0x27}, {18 + 5, 17 + 5, 11 + 5}},
        {"jmp far [bx]", {0xFF, 0x2F}, {24 + 5, 26 + 5, 26 + 5}},
        {"call near", {0xE8, 0x10, 0}, {19, 15, 7}},
        {"call far", {0x9A, 0, 0, 0, 0}, {28, 23, 13}},
        {"call cx", {0xFF, 0xD1}, {16, 13, 7}},
        {"call [bx]", {0xFF, 0x17}, {21 + 5, 19 + 5, 11 + 5}},
        {"call far [bx]", {0xFF, 0x1F}, {37 + 5, 38 + 5, 29 + 5}},
        {"ret", {0xC3}, {20, 16, 11}},
        {"retf", {0xCB}, {32, 22, 15}},
        {"ret 2", {0xC2, 2, 0}, {24, 18, 11}},
        {"retf 2", {0xCA, 2, 0}, {31, 25, 15}},
        {"jz not taken", {0x74, 0x10}, {4, 4, 3}},
        {"jnz taken", {0x75, 0x10}, {16, 13, 7}},
        {"jcxz not taken", {0xE3, 0x10}, {6, 5, 4}},
        {"jcxz taken", {0xE3, 0x10}, {18, 15, 8}, {{I86_CX, 0}}},
        {"loop taken", {0xE2, 0x10}, {17, 16, 8}},
        {"loop not taken", {0xE2, 0x10}, {5, 6, 4}, {{I86_CX, 1}}},
        {"loopne taken", {0xE0, 0x10}, {17, 16, 8}},
        {"loopne not taken", {0xE0, 0x10}, {5, 6, 4}, {{I86_FLAGS, ZF}}},
        {"loope taken", {0xE1, 0x10}, {18, 16, 8}, {{I86_FLAGS, ZF}}},
        {"loope not taken", {0xE1, 0x10}, {6, 6, 4}},
        {"int 3", {0xCC}, {2 + 51 + 14, 0 + 45 + 9, 0 + 23 + 3}},
        {"int 9", {0xCD, 9}, {0 + 51 + 14, 2 + 45 + 9, 2 + 23 + 3}},
        {"into not taken", {0xCE}, {4, 4, 3}},
        {"into taken", {0xCE}, {2 + 51 + 14, 3 + 45 + 9, 1 + 23 + 3}, {{I86_FLAGS, OF}}},
        {"iret", {0xCF}, {32 + 12, 28 + 8, 17 + 5}},
        {"in al,41h", {0xE4, 0x41}, {10, 10, 5}},
        {"in ax,40h", {0xE5, 0x40}, {14, 10, 5}},
        {"in al,dx", {0xEC}, {8, 8, 5}},
        {"in ax,dx", {0xED}, {12, 8, 5}},
        {"out 41h,al", {0xE6, 0x41}, {10, 9, 3}},
        {"out 40h,ax", {0xE7, 0x40}, {14, 9, 3}},
        {"out dx,al", {0xEE}, {8, 7, 3}},
        {"out dx,ax", {0xEF}, {12, 7, 3}},
        {"movsb", {0xA4}, {18, 14, 5}},
        {"movsw", {0xA5}, {18, 14, 5}},
        {"cmpsb", {0xA6}, {22, 22, 13}},
        {"cmpsw", {0xA7}, {22, 22, 13}},
        {"scasb", {0xAE}, {15, 15, 9}},
        {"scasw", {0xAF}, {15, 15, 9}},
        {"lodsb", {0xAC}, {12, 12, 5}},
        {"lodsw", {0xAD}, {12, 12, 5}},
        {"stosb", {0xAA}, {11, 10, 4}},
        {"stosw", {0xAB}, {11, 10, 4}},
        {"insb", {0x6C}, {UNDEFINED, 14, 5}},
        {"insw", {0x6D}, {UNDEFINED, 14, 5}},
        {"outsb", {0x6E}, {UNDEFINED, 14, 5}},
        {"outsw", {0x6F}, {UNDEFINED, 14, 5}},
        // A slice of one cycle ends a repeat after its first element.
        {"rep movsb", {0xF3, 0xA4}, {9 + 17, 8 + 8, 5 + 4}},
        {"rep movsw", {0xF3, 0xA5}, {9 + 17, 8 + 8, 5 + 4}},
        {"repe cmpsb", {0xF3, 0xA6}, {9 + 21, 5 + 22, 5 + 12}},
        {"repe cmpsw", {0xF3, 0xA7}, {9 + 21, 5 + 22, 5 + 12}},
        {"repne scasb", {0xF2, 0xAE}, {9 + 14, 5 + 15, 5 + 8}},
        {"repne scasw", {0xF2, 0xAF}, {9 + 14, 5 + 15, 5 + 8}},
        {"rep lodsb", {0xF3, 0xAC}, {9 + 11, 6 + 11, 5 + 4}},
        {"rep lodsw", {0xF3, 0xAD}, {9 + 11, 6 + 11, 5 + 4}},
        {"rep stosb", {0xF3, 0xAA}, {9 + 10, 6 + 9, 4 + 3}},
        {"rep stosw", {0xF3, 0xAB}, {9 + 10, 6 + 9, 4 + 3}},
        {"rep insb", {0xF3, 0x6C}, {UNDEFINED, 8 + 8, 5 + 4}},
        {"rep insw", {0xF3, 0x6D}, {UNDEFINED, 8 + 8, 5 + 4}},
        {"rep outsb", {0xF3, 0x6E}, {UNDEFINED, 8 + 8, 5 + 4}},
        {"rep outsw", {0xF3, 0x6F}, {UNDEFINED, 8 + 8, 5 + 4}},
        {"rep movsb, none", {0xF3, 0xA4}, {9, 8, 5}, {{I86_CX, 0}}},
        {"rep es: movsb", {0xF3, 0x26, 0xA4}, {9 + 2 + 17, 8 + 2 + 8, 5 + 2 + 4}},
    };
    for (const CpuType type : {CPU_I86, CPU_I88, CPU_I186, CPU_I286}) {
        Computer computer(type, {});
        const int column = type == CPU_I286 ? 2 : type == CPU_I186 ? 1 : 0;
        // run() sets its list of registers again, CS among them, so a case that jumps or enters an
        // interrupt does not disturb the next.
        for (const CostCase& each : cases)
            EXPECT_EQ(each.run(computer), each.cycles[column])
                << each.text << " on the " << get_cpu_interface(type).name;
    }
}

TEST(Nec, EveryFormCostsWhatItsChipCharges) {
    // On the V20, V30 and V33, where an address costs nothing.
    constexpr u16 OF = 0x0800, CF = 0x0001, ZF = 0x0040;
    // The V20 has an 8-bit bus, so a word usually costs it two transfers at any address, where the
    // V30 and V33 need two just at an odd one: MOV AX,[0600] costs 14, 10 and 5, but MOV AX,[0601]
    // costs 14, 14 and 7. Repeats run to their end within the one call, so REP MOVBK of bytes is 2
    // + 3 * 8 for CX = 3. A REPC or REPNC whose condition fails still moves one element, 2 + 8.
    // The zero divisor in memory is at 500h, below the filler.
    const CostCase cases[] = {
        {"add al,cl", {0x00, 0xC8}, {2, 2, 2}},
        {"add [bx],al", {0x00, 0x07}, {16, 13, 7}},
        {"cmp [bx],al", {0x38, 0x07}, {11, 10, 6}},
        {"add [bx],ax", {0x01, 0x07}, {24, 16, 7}},
        {"add [bx+1],ax", {0x01, 0x47, 1}, {24, 24, 11}},
        {"cmp [bx],ax", {0x39, 0x07}, {15, 11, 6}},
        {"cmp [bx+1],ax", {0x39, 0x47, 1}, {15, 15, 8}},
        {"add al,[bx]", {0x02, 0x07}, {11, 10, 6}},
        {"add ax,[bx]", {0x03, 0x07}, {15, 11, 6}},
        {"add ax,[bx+1]", {0x03, 0x47, 1}, {15, 15, 8}},
        {"add ax,cx", {0x03, 0xC1}, {2, 2, 2}},
        {"add al,1", {0x04, 1}, {4, 4, 2}},
        {"add ax,1", {0x05, 1, 0}, {4, 4, 2}},
        {"add cl,1", {0x80, 0xC1, 1}, {4, 4, 2}},
        {"add byte [bx],1", {0x80, 0x07, 1}, {18, 18, 7}},
        {"cmp byte [bx],1", {0x82, 0x3F, 1}, {13, 13, 6}},
        {"add word [bx],1", {0x81, 0x07, 1, 0}, {26, 18, 7}},
        {"add word [bx+1],1", {0x81, 0x47, 1, 1, 0}, {26, 26, 11}},
        {"cmp word [bx],1", {0x81, 0x3F, 1, 0}, {17, 13, 6}},
        {"cmp word [bx+1],1", {0x81, 0x7F, 1, 1, 0}, {17, 17, 8}},
        {"sub word [bx],-1", {0x83, 0x2F, 0xFF}, {26, 18, 7}},
        {"cmp word [bx+1],-1", {0x83, 0x7F, 1, 0xFF}, {17, 17, 8}},
        {"add cx,1", {0x83, 0xC1, 1}, {4, 4, 2}},
        {"test al,cl", {0x84, 0xC8}, {2, 2, 2}},
        {"test [bx],al", {0x84, 0x07}, {10, 10, 6}},
        {"test [bx],ax", {0x85, 0x07}, {14, 10, 6}},
        {"test [bx+1],ax", {0x85, 0x47, 1}, {14, 14, 8}},
        {"test al,1", {0xA8, 1}, {4, 4, 2}},
        {"test ax,1", {0xA9, 1, 0}, {4, 4, 2}},
        {"inc cx", {0x41}, {2, 2, 2}},
        {"inc cl", {0xFE, 0xC1}, {2, 2, 2}},
        {"dec byte [bx]", {0xFE, 0x0F}, {16, 16, 7}},
        {"inc cx by ff", {0xFF, 0xC1}, {2, 2, 2}},
        {"dec word [bx]", {0xFF, 0x0F}, {24, 16, 7}},
        {"dec word [bx+1]", {0xFF, 0x4F, 1}, {24, 16, 7}},
        {"test cl,1", {0xF6, 0xC1, 1}, {4, 4, 4}},
        {"test word [bx],1", {0xF7, 0x07, 1, 0}, {11, 11, 11}},
        {"not cl", {0xF6, 0xD1}, {2, 2, 2}},
        {"neg word [bx]", {0xF7, 0x1F}, {16, 16, 16}},
        {"mulu cl", {0xF6, 0xE1}, {30, 30, 30}},
        {"mulu byte [bx]", {0xF6, 0x27}, {36, 36, 36}},
        {"mulu cx", {0xF7, 0xE1}, {30, 30, 30}},
        {"mul cl", {0xF6, 0xE9}, {30, 30, 30}},
        {"mul word [bx]", {0xF7, 0x2F}, {36, 36, 36}},
        {"divu cl", {0xF6, 0xF1}, {43, 43, 43}},
        {"divu word [bx]", {0xF7, 0x37}, {53, 53, 53}},
        {"div cx", {0xF7, 0xF9}, {43, 43, 43}},
        {"div byte [bx]", {0xF6, 0x3F}, {53, 53, 53}},
        {"divu cl by 0", {0xF6, 0xF1}, {43 + 12, 43 + 8, 43 + 3}, {{I86_CX, 0}}},
        {"divu word [bx] by 0", {0xF7, 0x37}, {53 + 12, 53 + 8, 53 + 3}, {{I86_BX, 0x500}}},
        {"divu cl, quotient too big", {0xF6, 0xF1}, {12, 8, 3}, {{I86_CX, 1}}},
        {"daa", {0x27}, {3, 3, 2}},
        {"das", {0x2F}, {3, 3, 2}},
        {"aaa", {0x37}, {7, 7, 4}},
        {"aas", {0x3F}, {7, 7, 4}},
        {"aam", {0xD4, 10}, {15, 15, 12}},
        {"aad", {0xD5, 10}, {7, 7, 8}},
        {"cbw", {0x98}, {2, 2, 2}},
        {"cwd", {0x99}, {4, 4, 4}},
        {"lahf", {0x9F}, {3, 3, 2}},
        {"sahf", {0x9E}, {3, 3, 2}},
        {"cmc", {0xF5}, {2, 2, 2}},
        {"stc", {0xF9}, {2, 2, 2}},
        {"cli", {0xFA}, {2, 2, 2}},
        {"std", {0xFD}, {2, 2, 2}},
        {"rol al,1", {0xD0, 0xC0}, {6, 6, 2}},
        {"shl al,1", {0xD0, 0xE0}, {7, 7, 3}},
        {"sar ax,1", {0xD1, 0xF8}, {7, 7, 3}},
        {"rcr byte [bx],1", {0xD0, 0x1F}, {16, 16, 7}},
        {"shr word [bx],1", {0xD1, 0x2F}, {25, 17, 8}},
        {"rcl al,cl", {0xD2, 0xD0}, {7 + 3, 7 + 3, 2 + 3}},
        {"shl ax,cl by 0", {0xD3, 0xE0}, {7, 7, 2}, {{I86_CX, 0}}},
        {"shl ax,cl by 1", {0xD3, 0xE0}, {7 + 1, 7 + 1, 2 + 1}, {{I86_CX, 1}}},
        {"shr byte [bx],cl", {0xD2, 0x2F}, {19 + 3, 19 + 3, 6 + 3}},
        {"rol word [bx],cl", {0xD3, 0x07}, {27 + 3, 19 + 3, 6 + 3}},
        {"sar al,5", {0xC0, 0xF8, 5}, {7 + 5, 7 + 5, 2 + 5}},
        {"ror word [bx],2", {0xC1, 0x0F, 2}, {27 + 2, 19 + 2, 6 + 2}},
        {"undefined shift al,1", {0xD0, 0xF0}, {6, 6, 2}},
        {"mov cl,al", {0x88, 0xC1}, {2, 2, 2}},
        {"mov [bx],al", {0x88, 0x07}, {9, 9, 3}},
        {"mov [bx],ax", {0x89, 0x07}, {13, 9, 3}},
        {"mov [bx+1],ax", {0x89, 0x47, 1}, {13, 13, 5}},
        {"mov al,[bx]", {0x8A, 0x07}, {11, 11, 5}},
        {"mov ax,[bx]", {0x8B, 0x07}, {15, 11, 5}},
        {"mov ax,[bx+1]", {0x8B, 0x47, 1}, {15, 15, 7}},
        {"mov ax,cx", {0x8B, 0xC1}, {2, 2, 2}},
        {"mov cx,es", {0x8C, 0xC1}, {2, 2, 2}},
        {"mov [bx],es", {0x8C, 0x07}, {14, 10, 3}},
        {"mov [bx+1],es", {0x8C, 0x47, 1}, {14, 14, 5}},
        {"mov es,cx", {0x8E, 0xC1}, {2, 2, 2}},
        {"mov es,[bx]", {0x8E, 0x07}, {15, 11, 5}},
        {"mov es,[bx+1]", {0x8E, 0x47, 1}, {15, 15, 7}},
        {"lea ax,[bx+si]", {0x8D, 0x00}, {4, 4, 2}},
        {"les ax,[bx]", {0xC4, 0x07}, {26, 18, 10}},
        {"lds ax,[bx+1]", {0xC5, 0x47, 1}, {26, 26, 14}},
        {"mov cl,1 by c6", {0xC6, 0xC1, 1}, {4, 4, 4}},
        {"mov byte [bx],1", {0xC6, 0x07, 1}, {11, 11, 11}},
        {"mov word [bx+1],1", {0xC7, 0x47, 1, 1, 0}, {15, 15, 15}},
        {"mov cx,1 by c7", {0xC7, 0xC1, 1, 0}, {4, 4, 4}},
        {"mov cl,1", {0xB1, 1}, {4, 4, 2}},
        {"mov cx,1", {0xB9, 1, 0}, {4, 4, 2}},
        {"mov al,[600]", {0xA0, 0x00, 0x06}, {10, 10, 5}},
        {"mov ax,[600]", {0xA1, 0x00, 0x06}, {14, 10, 5}},
        {"mov ax,[601]", {0xA1, 0x01, 0x06}, {14, 14, 7}},
        {"mov [600],al", {0xA2, 0x00, 0x06}, {9, 9, 3}},
        {"mov [600],ax", {0xA3, 0x00, 0x06}, {13, 9, 3}},
        {"mov [601],ax", {0xA3, 0x01, 0x06}, {13, 13, 5}},
        {"xch cl,al", {0x86, 0xC1}, {3, 3, 3}},
        {"xch [bx],al", {0x86, 0x07}, {16, 18, 8}},
        {"xch [bx],ax", {0x87, 0x07}, {24, 16, 8}},
        {"xch [bx+1],ax", {0x87, 0x47, 1}, {24, 24, 12}},
        {"xch cx,ax", {0x91}, {3, 3, 3}},
        {"nop", {0x90}, {3, 3, 3}},
        {"trans", {0xD7}, {9, 9, 5}},
        {"push cx", {0x51}, {12, 8, 3}},
        {"pop cx", {0x59}, {12, 8, 5}},
        {"push es", {0x06}, {12, 8, 3}},
        {"push cs", {0x0E}, {12, 8, 5}},
        {"pop es", {0x07}, {12, 8, 5}},
        {"pop ss", {0x17}, {12, 8, 5}},
        {"pop ds", {0x1F}, {12, 8, 5}},
        {"pop word [bx]", {0x8F, 0x07}, {21, 21, 21}},
        {"pop cx by 8f", {0x8F, 0xC1}, {21, 21, 21}},
        {"push word [bx]", {0xFF, 0x37}, {4, 4, 4}},
        {"push cx by ff", {0xFF, 0xF1}, {4, 4, 4}},
        {"push 1234h", {0x68, 0x34, 0x12}, {12, 8, 5}},
        {"push 1234h, odd sp", {0x68, 0x34, 0x12}, {12, 12, 5}, {{I86_SP, 0x901}}},
        {"push 1", {0x6A, 1}, {11, 7, 3}},
        {"push 1, odd sp", {0x6A, 1}, {11, 11, 5}, {{I86_SP, 0x901}}},
        {"pushf", {0x9C}, {12, 8, 3}},
        {"popf", {0x9D}, {12, 8, 5}},
        {"push r", {0x60}, {67, 35, 20}},
        {"pop r", {0x61}, {75, 43, 22}},
        {"mul ax,cx,1234h", {0x69, 0xC1, 0x34, 0x12}, {38, 38, 38}},
        {"mul ax,[bx],1234h", {0x69, 0x07, 0x34, 0x12}, {47, 47, 47}},
        {"mul ax,cx,1", {0x6B, 0xC1, 1}, {31, 31, 31}},
        {"mul ax,[bx],1", {0x6B, 0x07, 1}, {39, 39, 39}},
        {"movbk byte", {0xA4}, {8, 8, 6}},
        {"movbk word", {0xA5}, {16, 16, 10}},
        {"cmpbk byte", {0xA6}, {14, 14, 14}},
        {"cmpbk word", {0xA7}, {14, 14, 14}},
        {"stm byte", {0xAA}, {4, 4, 3}},
        {"stm word", {0xAB}, {8, 4, 3}},
        {"stm word, odd iy", {0xAB}, {8, 8, 5}, {{I86_DI, 0x781}}},
        {"ldm byte", {0xAC}, {4, 4, 3}},
        {"ldm word", {0xAD}, {8, 4, 3}},
        {"ldm word, odd ix", {0xAD}, {8, 8, 5}, {{I86_SI, 0x701}}},
        {"ldm word, odd iy", {0xAD}, {8, 4, 3}, {{I86_DI, 0x781}}},
        {"cmpm byte", {0xAE}, {4, 4, 3}},
        {"cmpm word", {0xAF}, {8, 4, 3}},
        {"cmpm word, odd iy", {0xAF}, {8, 8, 5}, {{I86_DI, 0x781}}},
        {"inm byte", {0x6C}, {8, 8, 8}},
        {"inm word", {0x6D}, {18, 10, 8}},
        {"outm byte", {0x6E}, {8, 8, 8}},
        {"outm word", {0x6F}, {18, 10, 8}},
        {"rep movbk byte", {0xF3, 0xA4}, {2 + 3 * 8, 2 + 3 * 8, 2 + 3 * 6}},
        {"rep movbk word", {0xF3, 0xA5}, {2 + 3 * 16, 2 + 3 * 16, 2 + 3 * 10}},
        {"repe cmpbk byte, all equal", {0xF3, 0xA6}, {2 + 3 * 14, 2 + 3 * 14, 2 + 3 * 14}},
        {"repne cmpbk word, first equal", {0xF2, 0xA7}, {2 + 14, 2 + 14, 2 + 14}},
        {"rep stm word, odd iy", {0xF3, 0xAB}, {2 + 3 * 8, 2 + 3 * 8, 2 + 3 * 5}, {{I86_DI, 0x781}}},
        {"rep ldm word", {0xF3, 0xAD}, {2 + 3 * 8, 2 + 3 * 4, 2 + 3 * 3}},
        {"repne cmpm byte, none equal", {0xF2, 0xAE}, {2 + 3 * 4, 2 + 3 * 4, 2 + 3 * 3}},
        {"rep inm word", {0xF3, 0x6D}, {2 + 3 * 18, 2 + 3 * 10, 2 + 3 * 8}},
        {"rep outm byte", {0xF3, 0x6E}, {2 + 3 * 8, 2 + 3 * 8, 2 + 3 * 8}},
        {"repc movbk, carry clear", {0x65, 0xA4}, {2 + 8, 2 + 8, 2 + 6}},
        {"repnc movbk, carry clear", {0x64, 0xA4}, {2 + 3 * 8, 2 + 3 * 8, 2 + 3 * 6}},
        {"repnc movbk, carry set", {0x64, 0xA4}, {2 + 8, 2 + 8, 2 + 6}, {{I86_FLAGS, CF}}},
        {"rep es: movbk", {0xF3, 0x26, 0xA4}, {2 + 2 + 3 * 8, 2 + 2 + 3 * 8, 2 + 2 + 3 * 6}},
        {"rep movbk, none", {0xF3, 0xA4}, {2, 2, 2}, {{I86_CX, 0}}},
        {"es: movbk", {0x26, 0xA4}, {2 + 8, 2 + 8, 2 + 6}},
        {"in al,41h", {0xE4, 0x41}, {9, 9, 5}},
        {"in ax,40h", {0xE5, 0x40}, {13, 9, 5}},
        {"in ax,41h", {0xE5, 0x41}, {13, 13, 7}},
        {"out 41h,al", {0xE6, 0x41}, {8, 8, 3}},
        {"out 40h,ax", {0xE7, 0x40}, {12, 8, 3}},
        {"out 41h,ax", {0xE7, 0x41}, {12, 12, 5}},
        {"in al,dw", {0xEC}, {8, 8, 5}},
        {"in ax,dw", {0xED}, {12, 8, 5}},
        {"in ax,dw, odd", {0xED}, {12, 12, 7}, {{I86_DX, 0x41}}},
        {"out dw,al", {0xEE}, {8, 8, 3}},
        {"out dw,ax", {0xEF}, {12, 8, 3}},
        {"out dw,ax, odd", {0xEF}, {12, 12, 5}, {{I86_DX, 0x41}}},
        {"jz not taken", {0x74, 0x10}, {4, 4, 3}},
        {"jnz taken", {0x75, 0x10}, {10, 10, 3}},
        {"dbnzne taken", {0xE0, 0x10}, {14, 14, 6}},
        {"dbnzne not taken", {0xE0, 0x10}, {5, 5, 3}, {{I86_FLAGS, ZF}}},
        {"dbnze taken", {0xE1, 0x10}, {14, 14, 6}, {{I86_FLAGS, ZF}}},
        {"dbnze not taken", {0xE1, 0x10}, {5, 5, 3}},
        {"dbnz taken", {0xE2, 0x10}, {13, 13, 6}},
        {"dbnz not taken", {0xE2, 0x10}, {5, 5, 3}, {{I86_CX, 1}}},
        {"jcxz not taken", {0xE3, 0x10}, {5, 5, 3}},
        {"jcxz taken", {0xE3, 0x10}, {13, 13, 6}, {{I86_CX, 0}}},
        {"jmp short", {0xEB, 0x10}, {12, 12, 12}},
        {"jmp near", {0xE9, 0x10, 0}, {15, 15, 15}},
        {"jmp far", {0xEA, 0, 0, 0, 0}, {27, 27, 27}},
        {"call near", {0xE8, 0x10, 0}, {24, 24, 24}},
        {"call far", {0x9A, 0, 0, 0, 0}, {29, 21, 9}},
        {"call far, odd sp", {0x9A, 0, 0, 0, 0}, {29, 29, 13}, {{I86_SP, 0x901}}},
        {"ret", {0xC3}, {19, 19, 10}},
        {"ret 2", {0xC2, 2, 0}, {24, 24, 10}},
        {"retf", {0xCB}, {29, 29, 16}},
        {"retf 2", {0xCA, 2, 0}, {32, 32, 16}},
        {"call cx", {0xFF, 0xD1}, {16, 16, 16}},
        {"call [bx]", {0xFF, 0x17}, {20, 20, 20}},
        {"call far cx", {0xFF, 0xD9}, {16, 16, 16}},
        {"call far [bx]", {0xFF, 0x1F}, {26, 26, 26}},
        {"jmp cx", {0xFF, 0xE1}, {13, 13, 13}},
        {"jmp [bx]", {0xFF, 0x27}, {13, 13, 13}},
        {"jmp far cx", {0xFF, 0xE9}, {15, 15, 15}},
        {"jmp far [bx]", {0xFF, 0x2F}, {15, 15, 15}},
        {"brk 3", {0xCC}, {50 + 12, 50 + 8, 24 + 3}},
        {"brk 9", {0xCD, 9}, {50 + 12, 50 + 8, 24 + 3}},
        {"brkv not taken", {0xCE}, {3, 3, 3}},
        {"brkv taken", {0xCE}, {52 + 12, 52 + 8, 26 + 3}, {{I86_FLAGS, OF}}},
        {"reti", {0xCF}, {39 + 12, 39 + 8, 19 + 5}},
        {"chkind within", {0x62, 0x07}, {20, 20, 20}, {{I86_AX, 0x2222}}},
        {"chkind below", {0x62, 0x07}, {20 + 12, 20 + 8, 20 + 3}},
        {"prepare 4,0", {0xC8, 4, 0, 0}, {23, 23, 23}},
        {"prepare 4,1", {0xC8, 4, 0, 1}, {23, 23, 23}},
        {"prepare 4,3", {0xC8, 4, 0, 3}, {23 + 2 * 16, 23 + 2 * 16, 23 + 2 * 16}},
        {"dispose", {0xC9}, {8, 8, 8}},
        {"es: nop", {0x26, 0x90}, {2 + 3, 2 + 3, 2 + 3}},
        {"buslock", {0xF0}, {2, 2, 2}},
        {"setalc", {0xD6}, {3, 3, 3}},
        {"escape", {0xD8, 0xC0}, {2, 2, 2}},
        {"invalid", {0x63}, {10, 10, 10}},
        {"test1 al,cl", {0x0F, 0x10, 0xC0}, {3, 3, 4}},
        {"test1 word [bx],cl", {0x0F, 0x11, 0x07}, {3, 3, 4}},
        {"clr1 al,cl", {0x0F, 0x12, 0xC0}, {5, 5, 4}},
        {"set1 byte [bx],cl", {0x0F, 0x14, 0x07}, {4, 4, 4}},
        {"not1 word [bx],cl", {0x0F, 0x17, 0x07}, {4, 4, 4}},
        {"test1 al,3", {0x0F, 0x18, 0xC0, 3}, {4, 4, 4}},
        {"clr1 word [bx],3", {0x0F, 0x1B, 0x07, 3}, {6, 6, 4}},
        {"set1 ax,3", {0x0F, 0x1D, 0xC0, 3}, {5, 5, 4}},
        {"not1 byte [bx],3", {0x0F, 0x1E, 0x07, 3}, {5, 5, 4}},
        {"add4s, 3 digits", {0x0F, 0x20}, {2 * 19 + 7, 2 * 19 + 7, 2 * 18 + 2}},
        {"sub4s, 3 digits", {0x0F, 0x22}, {2 * 19 + 7, 2 * 19 + 7, 2 * 18 + 2}},
        {"cmp4s, 3 digits", {0x0F, 0x26}, {2 * 19 + 7, 2 * 19 + 7, 2 * 14 + 2}},
        {"add4s, no digits", {0x0F, 0x20}, {7, 7, 2}, {{I86_CX, 0}}},
        {"rol4 cl", {0x0F, 0x28, 0xC1}, {13, 13, 9}},
        {"rol4 [bx]", {0x0F, 0x28, 0x07}, {28, 28, 15}},
        {"ror4 cl", {0x0F, 0x2A, 0xC1}, {17, 17, 13}},
        {"ror4 [bx]", {0x0F, 0x2A, 0x07}, {32, 32, 19}},
        {"0f 92", {0x0F, 0x92}, {2, 2, 2}},
    };
    const std::pair<CpuType, const CpuCoreInterface*> chips[] = {
        {CPU_V20, &v20_interface}, {CPU_V30, &v30_interface}, {CPU_V30, &v33_interface}}; // the V33 has no type
    for (std::size_t column = 0; column < std::size(chips); ++column) {
        const auto [type, chip] = chips[column];
        // The V33 borrows the V30's slot in the table. The entry must be in place before Computer
        // is built, which looks its core up there by type.
        cpuintrf[type] = chip;
        Computer computer(type, {});
        for (const CostCase& each : cases)
            EXPECT_EQ(each.run(computer), each.cycles[column]) << each.text << " on the " << chip->name;
        // Taking a line costs only the push of the flags; then comes the handler's INC CX.
        computer.set_reg(I86_IP, START);
        computer.set_reg(I86_FLAGS, 0x0200);
        computer.set_irq_line(0, HOLD_LINE);
        const int pushf[] = {12, 8, 3};
        // The push of the flags and 2 cycles for INC CX: 14, 10 and 5. The code at START does not
        // run first.
        EXPECT_EQ(computer.execute(), pushf[column] + 2) << "an interrupt on the " << chip->name;
    }
    // Tests that follow look up the same table, so the V30's slot must not be left with the V33.
    // The checks above are EXPECT and not ASSERT, which would return before this line.
    cpuintrf[CPU_V30] = &v30_interface;
}

TEST(I86, OnlyThe80186And80286UseFiveBitsOfAShiftCount) {
    const std::vector<u8> forms[] = {{0xD3, 0xE0}, {0xC1, 0xE0, 33}}; // SHL AX,CL and SHL AX,33
    for (const CpuType type : ALL_TYPES) {
        // Opcode C1, the shift by an immediate count, came with the 80186, so the 8086 and 8088
        // get the CL form alone.
        const bool masks = type == CPU_I186 || type == CPU_I286, has_immediate = type != CPU_I86 && type != CPU_I88;
        for (const std::vector<u8>& code : std::span(forms).first(has_immediate ? 2 : 1)) {
            Computer computer(type, code);
            computer.set_reg(I86_AX, 1);
            computer.set_reg(I86_CX, 33);
            computer.execute();
            // With five bits the count 33 becomes 1, and 1 shifted by it is 2. With the full count
            // the bit is pushed out of the 16-bit register and leaves 0.
            EXPECT_EQ(computer.reg(I86_AX), masks ? 2 : 0) << get_cpu_interface(type).name << " " << int{code[0]};
        }
    }
}

TEST(I86, AnUndefinedOpcodeIsRetriedByIntelAndSkippedByNec) {
    const LogCapture log;
    for (const CpuType type : {CPU_I86, CPU_V20}) {
        Computer computer(type, {0xF1});
        EXPECT_EQ(computer.execute(), 10);
        // The 8086 stays on the opcode, so another slice would meet it again; the V20 goes on
        // behind it. The messages differ in the same way, one giving 1000 and the other 1001.
        EXPECT_EQ(computer.reg(I86_IP), type == CPU_I86 ? START : START + 1);
    }
    EXPECT_NE(log.text().find("illegal instruction f1 at 01000\n"), std::string::npos);
    EXPECT_NE(log.text().find("001001: Invalid Opcode\n"), std::string::npos);
}

TEST(Nec, StartsAtTheTopAndKeepsItsRegistersByTheirCodes) {
    for (const CpuType type : {CPU_V20, CPU_V30}) {
        Computer computer(type, {});
        computer.poke(0xFFFF0, {INC_BX});
        // Throws away what the constructor set, SP and IP included, so that the values below are
        // the chip's own after a reset.
        computer.reset();
        EXPECT_EQ(computer.reg(NEC_FLAGS), 0x8000);
        EXPECT_EQ(computer.reg(NEC_CS), 0xFFFF);
        for (const int code : {NEC_IP, NEC_AW, NEC_CW, NEC_DW, NEC_BW, NEC_SP, NEC_BP, NEC_IX, NEC_IY, NEC_ES, NEC_SS,
                               NEC_DS, NEC_VECTOR, NEC_PENDING, NEC_NMI_STATE, NEC_IRQ_STATE})
            EXPECT_EQ(computer.reg(code), 0) << code;
        computer.execute();
        EXPECT_EQ(computer.reg(NEC_BW), 1) << "the first opcode comes from FFFF0";

        computer.set_reg(NEC_IP, 0x10);
        EXPECT_EQ(computer.reg(REG_PC), 0x100000) << "not cut to 20 bits";
        // Setting the PC keeps CS if the address can be reached from it: 12345 - 10000 = 2345.
        // From 2000 the address lies below the segment, so CS becomes 1234 and IP the remaining 5.
        for (const auto& [segment, expected_segment, expected_ip] :
             {std::tuple{0x1000, 0x1000, 0x2345}, std::tuple{0x2000, 0x1234, 0x0005}}) {
            computer.set_reg(NEC_CS, segment);
            computer.set_reg(REG_PC, 0x12345);
            EXPECT_EQ(computer.reg(NEC_CS), expected_segment);
            EXPECT_EQ(computer.reg(NEC_IP), expected_ip);
        }
        computer.set_reg(NEC_SS, 0x0100);
        computer.set_reg(NEC_SP, 0x0010);
        // SS:SP is 1010. Each step down from REG_SP_CONTENTS names the next word up the stack, so
        // three steps reach 1010 + 6 = 1016.
        computer.poke(0x1016, {0x34, 0x12});
        EXPECT_EQ(computer.reg(REG_SP_CONTENTS - 3), 0x1234);

        // Bits 14 to 12, 5, 3 and 1 have no flag behind them and read as 0, which leaves 8FD5. The
        // dots in the string below stand at the same places.
        computer.set_reg(NEC_FLAGS, 0xFFFF);
        EXPECT_EQ(computer.reg(NEC_FLAGS), 0x8FD5);
        EXPECT_EQ(cpunum_flags(0), "M...ODITSZ.A.P.C");
        EXPECT_EQ(cpunum_dump_reg(0, NEC_IX), "IX:0000");

        computer.set_reg(NEC_CS, 0);
        computer.set_reg(NEC_IP, START);
        computer.poke(START, {HLT});
        EXPECT_EQ(computer.execute(0), 0);
        EXPECT_EQ(computer.reg(NEC_IP), START);
        // A halted processor uses up the slice, so the result is just 1000 and not the cost of
        // HLT. IP is past the opcode, ready for an interrupt to return there.
        EXPECT_EQ(computer.execute(1000), 1000) << "HALT ends the slice";
        EXPECT_EQ(computer.reg(NEC_IP), START + 1);
    }
}

TEST(Nec, TakesAnInterruptWhileItsPendingBitIsSet) {
    Computer computer(CPU_V20, {NOP, NOP, NOP, HLT});
    computer.set_reg(NEC_FLAGS, 0x0200);
    computer.set_irq_line(0, ASSERT_LINE);
    // Drops the pending bit that asserting the line has set, while the line's own state stays 1.
    // The core goes by this bit when it decides on an interrupt, not by the line.
    computer.set_reg(NEC_PENDING, 0);
    computer.execute();
    EXPECT_EQ(computer.reg(NEC_CW), 0) << "nothing is pending, though the line is asserted";
    EXPECT_EQ(computer.reg(NEC_IRQ_STATE), 1);

    // Setting the bit by hand is enough to bring the interrupt. Taking it clears both the bit and
    // the recorded state of the line, so an asserted line is entered once and not over and over.
    computer.set_reg(NEC_PENDING, 1);
    computer.execute();
    EXPECT_EQ(computer.reg(NEC_CW), 1);
    EXPECT_EQ(computer.reg(NEC_PENDING), 0);
    EXPECT_EQ(computer.reg(NEC_IRQ_STATE), 0);
}

TEST(Nec, StacksTheFlagsBeforeItReadsTheVector) {
    Computer computer(CPU_V20, {});
    // The NMI's vector has its offset at 8 and its segment at 0Ah. With SP at 0Ch the flags, 0001,
    // are pushed to 0Ah, and the segment read afterwards is 0001. A core that read the vector
    // first would load 0. CS and IP follow at 8 and 6, and the check of the word at 6 finds START.
    computer.set_reg(NEC_SP, 4 * 2 + 4); // the flags go where the segment of the NMI's vector was
    computer.set_reg(NEC_FLAGS, 0x0001);
    computer.set_irq_line(IRQ_LINE_NMI, ASSERT_LINE);
    computer.execute();
    EXPECT_EQ(computer.reg(NEC_CS), 0x0001);
    EXPECT_EQ(computer.word(4 * 2 - 2), START) << "the IP, pushed last";
}

TEST(Nec, CarriesTheCorrectionOfUnpackedDigitsIntoAh) {
    constexpr u8 AAA = 0x37, AAS = 0x3F;
    constexpr u16 AUXILIARY = 0x10, CARRY = 0x01;
    const struct {
        u8 opcode;
        // The carry out of AL + 6 goes into AH on top of the usual step: for 12FA, FA + 6 passes
        // FF, so AH grows by 2 and AL ends as 0; for 12F5 it does not, so AH grows by 1 and AL
        // keeps the low digit of FB. AAS mirrors it: 03 - 6 borrows, which takes 2 from AH and
        // leaves 0D. With the auxiliary flag clear, a low digit up to 9 is left alone, and 0C is
        // corrected.
        u16 ax, flags, expected_ax;
    } cases[] = {
        {AAA, 0x12FA, AUXILIARY, 0x1400}, {AAA, 0x12F5, AUXILIARY, 0x130B}, {AAA, 0x1209, 0, 0x1209},
        {AAS, 0x1203, AUXILIARY, 0x100D}, {AAS, 0x1208, AUXILIARY, 0x1102}, {AAS, 0x120C, 0, 0x1106},
    };
    for (const CpuType type : {CPU_V20, CPU_V30}) {
        for (const auto& each : cases) {
            Computer computer(type, {each.opcode});
            computer.set_reg(NEC_AW, each.ax);
            computer.set_reg(NEC_FLAGS, each.flags);
            computer.execute();
            // An unchanged AX marks the row without a correction. There both flags must end clear;
            // in the others both must be set.
            const bool adjusts = each.ax != each.expected_ax;
            EXPECT_EQ(computer.reg(NEC_AW), each.expected_ax) << std::hex << int{each.opcode} << " " << each.ax;
            EXPECT_EQ(computer.reg(NEC_FLAGS) & (AUXILIARY | CARRY), adjusts ? AUXILIARY | CARRY : 0);
        }
    }
}

TEST(Nec, ChargesForWhatAnInstructionDoes) {
    const struct {
        const char* text;
        std::vector<u8> code;
        // The divisions by zero are charged in full and then pay for the push of the flags; 1000h
        // / 10h = 100h does not fit AL, and that case pays for the push alone. BX is 0 here, so
        // the [bx] of the second row reads address 0, which holds 0.
        u16 ax, cx;
        int cycles[2]; // V20, V30
    } cases[] = {
        {"divu cl by zero, with the entry's push", {0xF6, 0xF1}, 0x1000, 0, {43 + 12, 43 + 8}},
        {"divu byte [bx] by zero", {0xF6, 0x37}, 0x1000, 0, {53 + 12, 53 + 8}},
        {"divu cl, quotient too large", {0xF6, 0xF1}, 0x1000, 0x10, {12, 8}},
        {"div cl", {0xF6, 0xF9}, 0x0064, 0x10, {43, 43}},
        {"rcl al,cl by 9", {0xD2, 0xD0}, 0, 9, {7 + 9, 7 + 9}},
        {"shl al,cl by 0", {0xD2, 0xE0}, 0, 0, {7, 7}},
        {"shl al,1", {0xD0, 0xE0}, 0, 0, {6 + 1, 6 + 1}},
        {"rol al,1", {0xD0, 0xC0}, 0, 0, {6, 6}},
        {"undefined shift", {0xD0, 0xF0}, 0, 0, {6, 6}},
        {"undefined member of F6", {0xF6, 0xC8}, 0, 0, {1, 1}},
        {"mov ax,[0001]", {0xA1, 0x01, 0x00}, 0, 0, {14, 14}},
        {"mov ax,[0002]", {0xA1, 0x02, 0x00}, 0, 0, {14, 10}},
        {"push byte 1", {0x6A, 0x01}, 0, 0, {11, 7}},
        {"add word [bx+1],ax", {0x01, 0x47, 0x01}, 0, 0, {24, 24}},
        {"cmp word [bx],ax", {0x39, 0x07}, 0, 0, {15, 11}},
    };
    for (const CpuType type : {CPU_V20, CPU_V30}) {
        for (const auto& each : cases) {
            Computer computer(type, each.code);
            computer.set_reg(NEC_AW, each.ax);
            computer.set_reg(NEC_CW, each.cx);
            EXPECT_EQ(computer.execute(), each.cycles[type == CPU_V30])
                << each.text << " on " << get_cpu_interface(type).name;
        }
    }
}

TEST(I286, TheA20GateWrapsCodeAndDataAndOutlastsAReset) {
    Computer computer(CPU_I286, {});
    computer.poke(0x000000, {0x2E, 0xA1, 0x0F, 0x00}); // MOV AX,CS:[000F]
    computer.poke(0x0FFFFF, {0x77, 0xB8, 0x34, 0x12}); // and from 100000: MOV AX,1234h
    // CS:IP of FFFF:0010 is 100000. With 24 bits the MOV AX,1234h there runs. With 20 bits the
    // address wraps to 0, where the code reads the word at FFFF:000F: 77 from 0FFFFF and, wrapped
    // again, 2E from 0, so 2E77.
    for (const auto& [mask, expected] : {std::pair{0xFFFFFF, 0x1234}, std::pair{0x0FFFFF, 0x2E77}}) {
        i286_set_address_mask(mask);
        // Comes after the gate is set, so that a reset which opened or closed the gate would show
        // up as the wrong value.
        computer.reset();
        computer.set_reg(I286_CS, 0xFFFF);
        computer.set_reg(I286_IP, 0x10);
        computer.execute();
        EXPECT_EQ(computer.reg(I286_AX), expected);
    }
}

TEST(I286, CodeFollowsTheA20GateAcrossTheMegabyteAndAsSoonAsItMoves) {
    Computer computer(CPU_I286, {});
    computer.poke(0x0FFFFE, {0xB8, 0x34, 0x12, HLT}); // MOV AX,1234h, its high byte at 100000 or at 0
    computer.poke(0x000000, {0x56, HLT});
    // The instruction starts at FFFF:000E = 0FFFFE, so its opcode and low byte lie below the
    // megabyte and its high byte above. The closed gate takes 56 from address 0 and gives 5634. An
    // HLT waits behind either high byte.
    for (const auto& [mask, expected] : {std::pair{0xFFFFFF, 0x1234}, std::pair{0x0FFFFF, 0x5634}}) {
        i286_set_address_mask(mask);
        computer.reset();
        computer.set_reg(I286_CS, 0xFFFF);
        computer.set_reg(I286_IP, 0x000E);
        computer.execute(100);
        EXPECT_EQ(computer.reg(I286_AX), expected) << std::hex << mask;
    }

    // Closing the gate in the middle of a slice sends the next instruction to 4 instead of 100004.
    computer.poke(0x100000, {0xB0, 0x00, 0xE6, 0x92, INC_CX, HLT}); // MOV AL,0; OUT 92h,AL
    // MOV and OUT take four bytes, so 100004 comes next if the gate is open, with INC CX, and 4 if
    // it is closed, with INC BX. AL = 0 has bit 1 clear, which closes the gate. A core that kept
    // fetching by the old mask until the slice ended would raise CX.
    computer.poke(0x000004, {INC_BX, HLT});
    // The loop ended with the gate closed, and the program at 100000 needs it open to be reached.
    i286_set_address_mask(0xFFFFFF);
    computer.reset();
    computer.set_reg(I286_CS, 0xFFFF);
    computer.set_reg(I286_IP, 0x0010);
    computer.execute(1000);
    EXPECT_EQ(computer.reg(I286_BX), 1);
    EXPECT_EQ(computer.reg(I286_CX), 0);
}

TEST(I286, ABadGateForTheProtectionFaultStopsTheProcessorUntilAReset) {
    Computer computer(CPU_I286, {0x40, 0x0F, 0x01, 0xF0, 0x8E, 0xD3, INC_BX}); // INC AX; LMSW AX; MOV SS,BX
    // Once LMSW has set the protection bit, loading SS with BX = 0, a null selector, raises fault
    // 13. Entries of the table take 8 bytes and byte 5 holds the access rights; 86 is a present
    // 286 interrupt gate. The rest of the entry stays zero, so its code selector is null and the
    // fault cannot be delivered through it.
    computer.poke(8 * 13 + 5, {0x86});
    computer.execute(1000);
    computer.set_irq_line(IRQ_LINE_NMI, PULSE_LINE);
    computer.execute(1000);
    // SP is down by one frame of three words, so the fault and the NMI cannot both have stacked
    // one. BX at 0 shows that the INC BX after the fault was not reached.
    EXPECT_EQ(computer.reg(I286_SP), 0x900 - 6);
    EXPECT_EQ(computer.reg(I286_BX), 0);

    // The byte is written while the processor stands still, and reset() then starts it at this
    // address. BX reaches 1 from 0, and AX still holds the 1 from INC AX.
    computer.poke(0xFFFF0, {INC_BX});
    computer.reset();
    computer.execute();
    EXPECT_EQ(computer.reg(I286_BX), 1);
    EXPECT_EQ(computer.reg(I286_AX), 1) << "a reset keeps the general registers";
}

} // namespace
