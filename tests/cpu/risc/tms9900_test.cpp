// The 9900 family: what its models do alike, and the additions of the TMS9995 and the TI-990/10.
#include "base/text.h"
#include "core/cpu.h"
#include "core/interrupts.h"
#include "cpu/tms9900/tms9900.h"
#include "support/word_programs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr u16 START = 0x100, WORKSPACE = 0x800, HANDLER = 0x200, HANDLER_WORKSPACE = 0x900;

std::array<u8, 4096> cru_groups;
u8 cru_r(Offset group) { return cru_groups[group % 4096]; }
void cru_w(Offset address, u8 data) { set_bits(cru_groups[address / 8 % 4096], 1 << address % 8, data); }
constexpr ReadRange8 cru_read_8[] = {{0, 0xFFFF, cru_r}};
constexpr WriteRange8 cru_write_8[] = {{0, 0xFFFF, cru_w}};
constexpr ReadRange16 cru_read_16[] = {{0, 0xFFFF, lane_r<cru_r, 0>}};
constexpr WriteRange16 cru_write_16[] = {{0, 0xFFFF, lane_w<cru_w, 0>}};

void loop_cru_back(MachineDescription& machine) {
    CpuSlot& cpu = machine.cpus[0];
    const bool wide = get_cpu_interface(cpu.cpu_type).bus.databus_width == 16;
    cpu.port_read_map = wide ? ReadMap(cru_read_16) : ReadMap(cru_read_8);
    cpu.port_write_map = wide ? WriteMap(cru_write_16) : WriteMap(cru_write_8);
    cru_groups = {};
}

struct Bench : BenchMachine {
    explicit Bench(CpuType type, const Setup& patch = loop_cru_back) : BenchMachine(type, patch) {}

    /// The vectors of levels 1 to 3 lead to the handler.
    void load(std::initializer_list<u16> program, std::initializer_list<u16> registers = {}) {
        poke_words(*this, 0, {WORKSPACE, START});
        for (const Offset vector : {4, 8, 12}) poke_words(*this, vector, {HANDLER_WORKSPACE, HANDLER});
        poke_words(*this, START, program);
        reset();
        poke_words(*this, WORKSPACE, registers);
    }

    u16 r(int number, u16 workspace = WORKSPACE) const { return peek_word(*this, workspace + 2 * number); }
};

TEST(Tms9900, ComputesResultsStatusAndCycles) {
    const struct {
        const char* name;
        u16 opcode, r0, r1, result, status;
        int cycles;
    } cases[] = {
        {"A R0,R1", 0xA040, 1, 0x7FFF, 0x8000, 0x8800, 14},
        {"S R0,R1", 0x6040, 5, 5, 0, 0x3000, 14},
        {"AB R0,R1", 0xB040, 0xFF00, 0x0877, 0x0777, 0xD400, 14},
        {"C R0,R1", 0x8040, 0xFFFF, 1, 1, 0x8000, 14},
        {"MOV *R1+,*R1+", 0xCC71, 0, 0x600, 0x604, 0x2000, 30},
        {"SZC R0,R1", 0x4040, 0x00FF, 0x1234, 0x1200, 0xC000, 14},
        {"SLA R1,1", 0x0A11, 0, 0x4000, 0x8000, 0x8800, 14},
        {"SRC R1,R0", 0x0B01, 0x10, 0x8001, 0x8001, 0x9000, 52},
        {"SRA R1,4", 0x0841, 0, 0x8008, 0xF800, 0x9000, 20},
        {"NEG R1", 0x0501, 0, 0, 0, 0x3000, 12},
        {"ABS R1", 0x0741, 0, 0x8000, 0x8000, 0x8800, 14},
        {"DIV R0,R1", 0x3C40, 0, 7, 7, 0x0800, 16},
        {"X R0 of SWPB R1", 0x0480, 0x06C1, 0x1234, 0x3412, 0, 14},
        {"SOC R0,R1", 0xE040, 0x00F0, 0x0F00, 0x0FF0, 0xC000, 14},
        {"SOCB R0,R1", 0xF040, 0x8000, 0x0122, 0x8122, 0x8000, 14},
        {"SB R0,R1", 0x7040, 0x0100, 0x0155, 0x0055, 0x3000, 14},
        {"CB R0,R1", 0x9040, 0x0700, 0x0700, 0x0700, 0x2400, 14},
        {"COC R0,R1", 0x2040, 0x0F00, 0xFF00, 0xFF00, 0x2000, 14},
        {"CZC R0,R1", 0x2440, 0x00F0, 0xFF00, 0xFF00, 0x2000, 14},
        {"XOR R0,R1", 0x2840, 0x0F0F, 0xFFFF, 0xF0F0, 0x8000, 14},
        {"MPY R0,R1", 0x3840, 0x1000, 0x0100, 0x0010, 0, 52},
        {"DIV R0,R1 that fits", 0x3C40, 2, 1, 0x8000, 0, 92},
        {"SRL R1,R0 by 16", 0x0901, 0, 0x8000, 0, 0x3000, 52},
        {"INV R1", 0x0541, 0, 0x00FF, 0xFF00, 0x8000, 10},
        {"INCT R1", 0x05C1, 0, 0xFFFE, 0, 0x3000, 10},
        {"DECT R1", 0x0641, 0, 1, 0xFFFF, 0x8000, 10},
        {"DEC R1", 0x0601, 0, 0x8000, 0x7FFF, 0xD800, 10},
        {"SETO R1", 0x0701, 0, 0x1234, 0xFFFF, 0, 10},
        {"CLR *R0", 0x04D0, WORKSPACE + 2, 0x1234, 0, 0, 14},
        {"A *R0+,R1", 0xA070, WORKSPACE, 1, WORKSPACE + 3, 0xC000, 22},
        {"LI R1,0", 0x0201, 0, 0x1234, 0, 0x2000, 12},
        {"AI R1,0", 0x0221, 0, 0x8000, 0x8000, 0x8000, 14},
        {"ANDI R1,0", 0x0241, 0, 0x8000, 0, 0x2000, 14},
        {"CI R1,0", 0x0281, 0, 0x8000, 0x8000, 0x8000, 14},
        {"STWP R1", 0x02A1, 0, 0, WORKSPACE, 0, 8},
        {"JLT", 0x1101, 0, 0, 0, 0, 10},
        {"JLE", 0x1201, 0, 0, 0, 0, 10},
        {"JHE", 0x1401, 0, 0, 0, 0, 8},
        {"JGT", 0x1501, 0, 0, 0, 0, 8},
        {"JL", 0x1A01, 0, 0, 0, 0, 10},
        {"JH", 0x1B01, 0, 0, 0, 0, 8},
        {"JOP", 0x1C01, 0, 0, 0, 0, 8},
    };
    Bench bench(CPU_TMS9900);
    for (const auto& row : cases) {
        bench.load({row.opcode}, {row.r0, row.r1});
        EXPECT_EQ(bench.execute(), row.cycles) << row.name;
        EXPECT_EQ(bench.r(1), row.result) << row.name;
        EXPECT_EQ(bench.reg(TMS9900_ST), row.status) << row.name;
    }
}

class EveryTms : public testing::TestWithParam<CpuType> {};

TEST_P(EveryTms, CallsMultipliesUsesTheCruAndWakesFromIdle) {
    Bench bench(GetParam());
    // clang-format off
    bench.load({
        0x3840,         // MPY  R0,R1
        0x3C43,         // DIV  R3,R1
        0x020C, 0x004A, // LI   R12,>4A
        0x3004,         // LDCR R4,16
        0x3405,         // STCR R5,16
        0x3506,         // STCR R6,4
        0x34C8,         // STCR R8,3   bits within one group of eight
        0x3209,         // LDCR R9,8   a register's high byte out
        0x360A,         // STCR R10,8  and back into another's, whose low byte stays
        0x0420, 0x0004, // BLWP @4
        0x0300, 0x0001, // LIMI 1
        0x0340,         // IDLE
        0x0707,         // SETO R7
        0x10FF,         // JMP  $
    }, {1234, 5678, 0, 1000, 0xBEEF, 0, 0x5555, 0, 0, 0xA5C3, 0x1234});
    // clang-format on
    poke_words(bench, HANDLER, {0x0580, 0x0380}); // INC R0; RTWP
    bench.execute(2000);
    EXPECT_EQ(bench.r(1), 1234 * 5678 / 1000);
    EXPECT_EQ(bench.r(2), 1234 * 5678 % 1000);
    EXPECT_EQ(bench.r(5), 0xBEEF);
    EXPECT_EQ(bench.r(6), 0x0F55);
    EXPECT_EQ(bench.r(8), 0x0700);
    EXPECT_EQ(bench.r(10), 0xA534);
    EXPECT_EQ(bench.r(7), 0);

    cpu_irq_line_vector_w(0, 0, GetParam() == CPU_TMS9980A ? 3 : 1);
    bench.set_irq_line(0, HOLD_LINE);
    bench.execute(2000);
    EXPECT_EQ(bench.r(0, HANDLER_WORKSPACE), 2);
    EXPECT_EQ(bench.r(7), 0xFFFF);
}

TEST_P(EveryTms, EndsASliceInAnXOfItself) {
    Bench bench(GetParam());
    bench.load({0x0480}, {0x0480});
    for (int slice = 0; slice < 2; ++slice) EXPECT_NEAR(bench.execute(1'000'000), 1'000'000, 30);
    EXPECT_EQ(bench.reg(TMS9900_PC), START + 2u);
}

// An asserted line keeps its request: once the handler's RTWP lowers the mask again it is taken again. A held one is
// taken once (above).
TEST_P(EveryTms, TakesAnAssertedRequestAgainAfterItsHandlerReturns) {
    Bench bench(GetParam());
    bench.load({0x0300, 0x0001, 0x10FF});         // LIMI 1; JMP $
    poke_words(bench, HANDLER, {0x0580, 0x0380}); // INC R0; RTWP
    cpu_irq_line_vector_w(0, 0, GetParam() == CPU_TMS9980A ? 3 : 1);
    bench.set_irq_line(0, ASSERT_LINE);
    bench.execute(2000);
    EXPECT_GT(bench.r(0, HANDLER_WORKSPACE), 5);
}

INSTANTIATE_TEST_SUITE_P(, EveryTms, testing::Values(CPU_TMS9900, CPU_TMS9980A, CPU_TMS9995, CPU_TI990_10));

// The register dump shows ST as it is held; reading ST works the parity bit out.
TEST(Tms9900, ShowsStatusAsHeldAndWorksOutParityWhenItIsRead) {
    Bench bench(CPU_TMS9900);
    bench.load({0xD042, 0x10FF}, {0, 0, 0x0100}); // MOVB R2,R1: 1, greater than 0 both ways, of odd parity; JMP $
    bench.execute(100);
    const CpuScope scope(0);
    EXPECT_EQ(activecpu_dump_reg(TMS9900_ST), "ST :C000");
    EXPECT_EQ(bench.reg(TMS9900_ST), 0xC400u);
    EXPECT_EQ(activecpu_dump_reg(TMS9900_ST), "ST :C400");
}

// A device's page of words, with RAM about it, that logs each access by its address and the lanes it takes.
constexpr Offset DEVICE = 0x900;
std::array<u16, 0x80> device_words;
std::vector<std::string> device_log;

u16 device_r(Offset offset, u16 mem_mask) {
    device_log.push_back(strprintf("read %04X %04X", DEVICE + 2 * offset, u16(~mem_mask)));
    return device_words[offset];
}
void device_w(Offset offset, u16 data, u16 mem_mask) {
    device_log.push_back(strprintf("write %04X %04X", DEVICE + 2 * offset, u16(~mem_mask)));
    combine_data(device_words[offset], data, mem_mask);
}
constexpr ReadRange16 device_read[] = {{DEVICE, DEVICE + 0xFF, device_r}, {0, 0xFFFF, HANDLER_RAM}};
constexpr WriteRange16 device_write[] = {{DEVICE, DEVICE + 0xFF, device_w}, {0, 0xFFFF, HANDLER_RAM}};

// STCR into a register's byte reads the register and the count's register for nothing but their side of the bus; a
// workspace of plain memory has none, one on a device must see them all.
TEST(Tms9900, StoresCruBitsInARegistersByteWhereverItsWorkspaceLies) {
    const struct {
        const char* name;
        u16 workspace, opcode, result, status;
        int cycles;
        std::vector<std::string> log;
    } cases[] = {
        // clang-format off
        {"STCR R1,3 with R15 at a page's end", 0x08E0, 0x34C1, 0x0534, 0xC000, 42, {}},
        {"STCR R1,8 with R15 at a page's end", 0x08E0, 0x3601, 0xB534, 0x8400, 44, {}},
        {"STCR R1,3 with R12 on the device", 0x08F0, 0x34C1, 0x0534, 0xC000, 42, {"read 0908 FFFF"}},
        {"STCR R1,3 all on the device", DEVICE, 0x34C1, 0x0534, 0xC000, 42,
            {"read 0902 FF00", "read 0906 FFFF", "read 0918 FFFF", "write 0902 FF00"}},
        // clang-format on
    };
    Bench bench(CPU_TMS9900, [](MachineDescription& machine) {
        loop_cru_back(machine);
        machine.cpus[0].read_map = device_read;
        machine.cpus[0].write_map = device_write;
    });
    const auto place = [&](u16 address) -> u16* {
        return address >= DEVICE && address < DEVICE + 0x100 ? &device_words[(address - DEVICE) / 2] : nullptr;
    };
    const auto set_register = [&](u16 workspace, int number, u16 value) {
        const u16 address = workspace + 2 * number;
        if (u16* word = place(address))
            *word = value;
        else
            poke_words(bench, address, {value});
    };
    for (const auto& row : cases) {
        bench.load({row.opcode});
        bench.set_reg(TMS9900_WP, row.workspace);
        set_register(row.workspace, 1, 0x1234);
        set_register(row.workspace, 12, 0x0100); // bit 0x80 of the CRU, the first of group 0x10
        cru_groups[0x10] = 0xB5;
        device_log.clear();
        EXPECT_EQ(bench.execute(), row.cycles) << row.name;
        const u16 r1 = row.workspace + 2;
        EXPECT_EQ(place(r1) ? *place(r1) : peek_word(bench, r1), row.result) << row.name;
        EXPECT_EQ(bench.reg(TMS9900_ST), row.status) << row.name;
        std::ranges::sort(device_log);
        std::vector<std::string> expected = row.log;
        std::ranges::sort(expected);
        EXPECT_EQ(device_log, expected) << row.name;
    }
}

TEST(Tms9995, DecrementerInterruptsEverySixteenCyclesACount) {
    Bench bench(CPU_TMS9995);
    // MOV R0,@>FFFA; LI R12,>1EE0; SBO 1; LST R1; JMP $
    bench.load({0xC800, 0xFFFA, 0x020C, 0x1EE0, 0x1D01, 0x0081, 0x10FF}, {100, 3});
    poke_words(bench, HANDLER, {0x02C1, 0x0580, 0x0380}); // STST R1; INC R0; RTWP
    bench.run_for(0.0016 * 50.5);
    EXPECT_EQ(bench.r(0, HANDLER_WORKSPACE), 50);
    EXPECT_EQ(bench.r(1, HANDLER_WORKSPACE) % 16, 0); // an accepted request leaves the mask at 0
}

TEST(Tms9995, DividesWithSignsAndTrapsUnknownOpcodes) {
    Bench bench(CPU_TMS9995);
    bench.load({0x0182, 0x0000}, {0xFFFF, u16(-7), 2});           // DIVS R2
    poke_words(bench, HANDLER, {0x020C, 0x1FD8, 0x3440, 0x10FF}); // LI R12,>1FD8; STCR R0,1: the MID flag
    bench.execute(1000);
    EXPECT_EQ(s16(bench.r(0)), -3);
    EXPECT_EQ(s16(bench.r(1)), -1);
    EXPECT_EQ(bench.r(0, HANDLER_WORKSPACE), 0x0100);
}

TEST(Ti990_10, MapsOperandsAndGuardsPrivilege) {
    Bench bench(CPU_TI990_10);
    // LMF R0,1; LDD *R0; MOV R1,@>1234; MOV R1,@>1236; then in map file 1: MOV R1,@>1238; MOV R1,@>9000; LIMI
    bench.load({0x0330, 0x07D0, 0xC801, 0x1234, 0xC801, 0x1236, 0xC801, 0x1238, 0xC801, 0x9000, 0x0300},
               {0x400, 0xABCD});
    poke_words(bench, 0x400, {0xF000, 0, 0x8000, 0x0400, 0x8000, 0}); // 0x1000 to 0x7FFF lie 0x8000 higher
    const CpuScope scope(0);
    ti990_10_mapper_cru_w(3, 1, 0);
    for (int step = 0; step < 4; ++step) bench.execute();
    bench.set_reg(TMS9900_ST, 0x0180);
    for (int step = 0; step < 3; ++step) bench.execute();

    for (const Offset address : {0x9234, 0x1236, 0x9238}) EXPECT_EQ(peek_word(bench, address), 0xABCD) << address;
    EXPECT_EQ(peek_word(bench, 0x9000), 0);
    // The causes are read and cleared where they lie, in the high byte.
    EXPECT_EQ(ti990_10_eir_cru_r(0, 0), 0);
    EXPECT_EQ(ti990_10_eir_cru_r(1, 0), 0x48);
    ti990_10_eir_cru_w(14, 0, 0);
    EXPECT_EQ(ti990_10_eir_cru_r(1, 0), 0x08);
}

// Memory reached without translation is served from where it was found before, which a change of mapping must move.
TEST(Ti990_10, ReachesWhatEachMappingShowsAtOnce) {
    Bench bench(CPU_TI990_10);
    // clang-format off
    bench.load({
        0xC060, 0xF900, // MOV @>F900,R1  map file 0: the processor's own area
        0xC801, 0xF902, // MOV R1,@>F902
        0x07A0, 0x0400, // LDS @>400
        0xC220, 0xF900, // MOV @>F900,R8  its source through map file 2
        0xC0A0, 0xF900, // MOV @>F900,R2  map file 1
        0xC802, 0xF904, // MOV R2,@>F904
        0xC0E0, 0x1000, // MOV @>1000,R3
        0x0335,         // LMF R5,1
        0xC120, 0x1000, // MOV @>1000,R4  mapping on
        0xC1A0, 0x1000, // MOV @>1000,R6  mapping off
        0x2C00,         // XOP R0,0       to map file 0
    }, {0, 0, 0, 0, 0, 0x400});
    // clang-format on
    poke_words(bench, 0x400, {0xF000, 0, 0x8000, 0x0400, 0x8000, 0}); // 0x1000 to 0x7FFF lie 0x8000 higher
    poke_words(bench, 0x40, {HANDLER_WORKSPACE, HANDLER});
    poke_words(bench, HANDLER, {0xC1E0, 0xF900}); // MOV @>F900,R7
    poke_words(bench, 0x1FF900, {0x1111});
    poke_words(bench, 0xF900, {0x2222});
    poke_words(bench, 0x1000, {0x4444});
    poke_words(bench, 0x9000, {0x3333});
    const CpuScope scope(0);
    const auto run = [&](int instructions) {
        for (int step = 0; step < instructions; ++step) bench.execute();
    };
    run(4);
    bench.set_reg(TMS9900_ST, 0x0080);
    run(4);
    ti990_10_mapper_cru_w(3, 1, 0);
    run(1);
    ti990_10_mapper_cru_w(3, 0, 0);
    run(3);

    EXPECT_EQ((std::vector{bench.r(1), bench.r(8), bench.r(2), bench.r(3), bench.r(4), bench.r(6),
                           bench.r(7, HANDLER_WORKSPACE)}),
              (std::vector<u16>{0x1111, 0x2222, 0x2222, 0x4444, 0x3333, 0x4444, 0x1111}));
    EXPECT_EQ((std::vector{peek_word(bench, 0x1FF902), peek_word(bench, 0xF902), peek_word(bench, 0xF904)}),
              (std::vector<u16>{0x1111, 0, 0x2222}));
}

// Words that only raise an error still take a cycle: memory full of them ends its slices.
TEST(Ti990_10, EndsSlicesOfIllegalAndRefusedInstructions) {
    for (const u16 word : {0x0000, 0x0300, 0x0780}) { // illegal; LIMI and LDS in user mode
        Bench bench(CPU_TI990_10);
        bench.load({});
        for (Offset address = START; address < START + 0x100; address += 2) poke_words(bench, address, {word});
        bench.set_reg(TMS9900_ST, 0x0100);
        EXPECT_NEAR(bench.execute(40), 40, 6) << word;
    }
}

} // namespace
