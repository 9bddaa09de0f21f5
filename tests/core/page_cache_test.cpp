// The page cache against the bus that it stands in for, as CPUs, banks and translations change under it.
#include "core/memory.h"
#include "core/page_cache.h"
#include "scripted_cpu.h"
#include "support/bench_machine.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <random>

namespace {

/// Registers answer with their place in the row and count the accesses that reach them.
int register_reads = 0, register_writes = 0;
u8 register_r(Offset offset) {
    ++register_reads;
    return 0xA0 | offset;
}
void register_w(Offset, u8) { ++register_writes; }

// CPU 0 has a processor port at the start of page 0 and a chip inside page 0x40, CPU 1 a chip at the end of page 0.
constexpr ReadRange8 first_read[] = {{0x0000, 0x0001, register_r},
                                     {0x4080, 0x408F, register_r},
                                     {0x8000, 0xBFFF, HANDLER_BANK1},
                                     {0xC000, 0xFFFF, HANDLER_ROM},
                                     {0x0000, 0xBFFF, HANDLER_RAM}};
constexpr WriteRange8 first_write[] = {{0x0000, 0x0001, register_w},
                                       {0x4080, 0x408F, register_w},
                                       {0x8000, 0xBFFF, HANDLER_BANK1},
                                       {0xC000, 0xFFFF, HANDLER_ROM},
                                       {0x0000, 0xBFFF, HANDLER_RAM}};
constexpr ReadRange8 second_read[] = {{0x00F0, 0x00FF, register_r}, {0x0000, 0xFFFF, HANDLER_RAM}};
constexpr WriteRange8 second_write[] = {{0x00F0, 0x00FF, register_w}, {0x0000, 0xFFFF, HANDLER_RAM}};

/// Where a CPU's map has registers, and where its writes stay.
struct Layout {
    bool (*is_register)(Offset physical);
    bool (*keeps)(Offset physical);
};

constexpr Layout first_layout = {[](Offset at) { return at <= 1 || (at >= 0x4080 && at <= 0x408F); },
                                 [](Offset at) { return at < 0xC000; }};
constexpr Layout second_layout = {[](Offset at) { return at >= 0xF0 && at <= 0xFF; }, [](Offset) { return true; }};

/// Reads and writes at random through the cache, at the edges of its pages, and checks each against the bus. A
/// register must see every access, and memory must be the active CPU's as the map shows it now.
void try_accesses(std::mt19937& random, const Layout& layout, AddressTranslation translate = nullptr) {
    constexpr u16 pages[] = {0x0000, 0x0100, 0x4000, 0x8000, 0xBF00, 0xC000, 0xFF00};
    for (int access = 0; access < 50; ++access) {
        const u16 address = pages[random() % std::size(pages)] | (random() % 2 ? random() % 0x100 : random() % 4);
        const Offset physical = translate ? translate(address) : address;
        const bool reg = layout.is_register(physical);
        const int reads = register_reads, writes = register_writes;
        if (random() % 2) {
            const u8 data = random();
            const u8 before = reg ? 0 : Bus8::read<u8>(physical);
            cached_write(address, data, translate);
            ASSERT_EQ(register_writes, writes + reg) << std::hex << physical;
            if (!reg) {
                ASSERT_EQ(Bus8::read<u8>(physical), layout.keeps(physical) ? data : before) << std::hex << physical;
            }
        } else {
            const u8 expected = reg ? 0xA0 | (physical & 0xF) : Bus8::read<u8>(physical);
            ASSERT_EQ(cached_read(address, translate), expected) << std::hex << physical;
            ASSERT_EQ(register_reads, reads + reg) << std::hex << physical;
        }
    }
}

TEST(PageCache, FollowsTheActiveCpuAndItsBanks) {
    const ScriptedCore core;
    const BenchMachine machine([](MachineDescription& description) {
        machine_add_cpu(description,
                        {.cpu_type = ScriptedCore::type, .read_map = first_read, .write_map = first_write});
        machine_add_cpu(description,
                        {.cpu_type = ScriptedCore::type, .read_map = second_read, .write_map = second_write});
        std::ranges::copy(random_bytes(0x10000, 1), new_memory_region(REGION_CPU1, 0x10000).begin());
        std::ranges::copy(random_bytes(0x10000, 2), new_memory_region(REGION_CPU2, 0x10000).begin());
    });
    std::vector<u8> banks[] = {random_bytes(0x4100, 3), random_bytes(0x4100, 4)};
    cpu_setbank(1, banks[0]);

    std::mt19937 random;
    for (int round = 0; round < 400 && !testing::Test::HasFailure(); ++round) {
        const int cpu = random() % 2;
        const CpuScope scope(cpu);
        if (random() % 4 == 0) cpu_setbank(1, banks[random() % 2], random() % 2 ? 0 : 0x100);
        try_accesses(random, cpu == 0 ? first_layout : second_layout);
    }
}

TEST(PageCache, AResetForgetsThePagesThatThePassBeforeFound) {
    // Which accesses go past the cache to find their page then depends on the pass alone, as in the run's first.
    const ScriptedCore core;
    BenchMachine machine([](MachineDescription& description) {
        machine_add_cpu(description,
                        {.cpu_type = ScriptedCore::type, .read_map = second_read, .write_map = second_write});
        new_memory_region(REGION_CPU1, 0x10000);
    });
    const CpuScope scope(0);
    cached_write(0x1234, 0x56);
    ASSERT_EQ(cached_read(0x1235), 0);
    ASSERT_NE(page_cache.read[0x12], 0u);
    ASSERT_NE(page_cache.write[0x12], 0u);
    machine.reset();
    EXPECT_EQ(page_cache.read[0x12], 0u);
    EXPECT_EQ(page_cache.write[0x12], 0u);
    EXPECT_EQ(cached_read(0x1234), 0x56);
}

/// A processor that widens its addresses by a bank register, as some do, and forgets the cache when it moves. Its
/// registers are in page 0 of two banks out of three.
Offset program_bank = 0;
Offset translate(u16 address) { return program_bank | address; }

constexpr ReadRange8 wide_read[] = {
    {0x00000, 0x00001, register_r}, {0x10000, 0x10001, register_r}, {0x00000, 0x2FFFF, HANDLER_RAM}};
constexpr WriteRange8 wide_write[] = {
    {0x00000, 0x00001, register_w}, {0x10000, 0x10001, register_w}, {0x00000, 0x2FFFF, HANDLER_RAM}};
constexpr Layout wide_layout = {[](Offset at) { return at < 0x20000 && (at & 0xFFFF) <= 1; },
                                [](Offset) { return true; }};

TEST(PageCache, FollowsATranslation) {
    const ScriptedCore core(cpu_bus<Bus8>(20));
    const BenchMachine machine([](MachineDescription& description) {
        machine_add_cpu(description, {.cpu_type = ScriptedCore::type, .read_map = wide_read, .write_map = wide_write});
        std::ranges::copy(random_bytes(0x30000, 5), new_memory_region(REGION_CPU1, 0x30000).begin());
    });
    const CpuScope scope(0);

    std::mt19937 random;
    for (int round = 0; round < 400 && !testing::Test::HasFailure(); ++round) {
        program_bank = (random() % 3) << 16;
        forget_cached_pages();
        try_accesses(random, wide_layout, translate);
    }
}

// A processor on a 16-bit bus, whose words the cache serves: a chip inside page 0x40, a bank and a ROM.
u16 word_register_r(Offset offset, u16) {
    ++register_reads;
    return 0xA000 | offset;
}
void word_register_w(Offset, u16, u16) { ++register_writes; }

constexpr ReadRange16 word_read[] = {{0x4080, 0x408F, word_register_r},
                                     {0x8000, 0xBFFF, HANDLER_BANK1},
                                     {0xC000, 0xFFFF, HANDLER_ROM},
                                     {0x0000, 0xBFFF, HANDLER_RAM}};
constexpr WriteRange16 word_write[] = {{0x4080, 0x408F, word_register_w},
                                       {0x8000, 0xBFFF, HANDLER_BANK1},
                                       {0xC000, 0xFFFF, HANDLER_ROM},
                                       {0x0000, 0xBFFF, HANDLER_RAM}};

TEST(PageCache, ServesTheWordsOfASixteenBitBusAsItsBanksChange) {
    const ScriptedCore core(cpu_bus<Bus16be>(16));
    const BenchMachine machine([](MachineDescription& description) {
        machine_add_cpu(description, {.cpu_type = ScriptedCore::type, .read_map = word_read, .write_map = word_write});
        std::ranges::copy(random_bytes(0x10000, 6), new_memory_region(REGION_CPU1, 0x10000).begin());
    });
    std::vector<u8> banks[] = {random_bytes(0x4100, 7), random_bytes(0x4100, 8)};
    cpu_setbank(1, banks[0]);
    const CpuScope scope(0);

    constexpr u16 pages[] = {0x0000, 0x4000, 0x8000, 0xBF00, 0xC000, 0xFF00};
    std::mt19937 random;
    for (int round = 0; round < 400 && !testing::Test::HasFailure(); ++round) {
        if (random() % 4 == 0) cpu_setbank(1, banks[random() % 2], random() % 2 ? 0 : 0x100);
        const u16 address = (pages[random() % std::size(pages)] | (random() % 2 ? random() % 0x100 : 0x80)) & ~1;
        const bool reg = address >= 0x4080 && address <= 0x408F;
        const int reads = register_reads, writes = register_writes;
        if (random() % 2) {
            const u16 data = random();
            const u16 before = reg ? 0 : Bus16be::read<u16>(address);
            cached_write_word(address, data);
            ASSERT_EQ(register_writes, writes + reg) << std::hex << address;
            const u16 kept = address < 0xC000 ? data : before;
            if (!reg) {
                ASSERT_EQ(Bus16be::read<u16>(address), kept) << std::hex << address;
            }
        } else {
            const u16 expected = reg ? 0xA000 | (address - 0x4080) / 2 : Bus16be::read<u16>(address); // in words
            ASSERT_EQ(cached_read_word(address), expected) << std::hex << address;
            ASSERT_EQ(register_reads, reads + reg) << std::hex << address;
        }
    }
}

// Two chips share page 0x40 above a stretch that reads as nothing, and the machine puts another chip in place of the
// first while the program runs.
u8 chip_a_r(Offset offset) { return 0x10 | offset; }
u8 chip_b_r(Offset offset) { return 0x20 | offset; }
u8 chip_c_r(Offset offset) { return 0x30 | offset; }
Offset last_write = 0;
u8 last_data = 0;
void chip_b_w(Offset offset, u8 data) {
    last_write = offset;
    last_data = data;
}

constexpr ReadRange8 shared_read[] = {{0x4000, 0x400F, chip_a_r},
                                      {0x4010, 0x401F, chip_b_r},
                                      {0x4020, 0x40FF, HANDLER_NOP},
                                      {0x0000, 0xFFFF, HANDLER_RAM}};
constexpr WriteRange8 shared_write[] = {
    {0x4010, 0x401F, chip_b_w}, {0x4020, 0x40FF, HANDLER_NOP}, {0x0000, 0xFFFF, HANDLER_RAM}};

TEST(PageCache, ReachesTheHandlerThatTheMapNamesNow) {
    const ScriptedCore core;
    const BenchMachine machine([](MachineDescription& description) {
        machine_add_cpu(description,
                        {.cpu_type = ScriptedCore::type, .read_map = shared_read, .write_map = shared_write});
        new_memory_region(REGION_CPU1, 0x10000);
    });
    const CpuScope scope(0);

    // Each of them again, after the other, in turn: what polls one register must not be served by the last one.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(cached_read(0x4003), 0x13);
        EXPECT_EQ(cached_read(0x401E), 0x2E);
        EXPECT_EQ(cached_read(0x4080), 0x00);
        EXPECT_EQ(cached_read(0x4003), 0x13);
    }
    cached_write(0x4011, 0x5A);
    EXPECT_EQ(last_write, 0x01u);
    EXPECT_EQ(last_data, 0x5A);
    cached_write(0x4000, 0x77); // memory under the first chip, which writes do not reach
    EXPECT_EQ(memory_region(REGION_CPU1)[0x4000], 0x77);
    EXPECT_EQ(cached_read(0x4000), 0x10);

    install_mem_read_handler(0, 0x4000, 0x400F, chip_c_r);
    EXPECT_EQ(cached_read(0x4003), 0x33);
    install_mem_read_handler(0, 0x4000, 0x40FF, HANDLER_RAM);
    EXPECT_EQ(cached_read(0x4000), 0x77);
    EXPECT_EQ(cached_read(0x401E), 0x00);
}

} // namespace
