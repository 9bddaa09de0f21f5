// The memory system against a plain model, and at the edges of its blocks.
#include "core/memory.h"
#include "core/tracking.h"
#include "scripted_cpu.h"
#include "support/bench_machine.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

BenchMachine::Setup one_cpu(ReadMap read, WriteMap write, u32 region_size) {
    // The maps are captured by value because the setup runs after this call has returned and its
    // parameters are gone.
    return [=](MachineDescription& machine) {
        machine_add_cpu(machine,
                        {.cpu_type = ScriptedCore::type, .clock_hz = 1000, .read_map = read, .write_map = write});
        new_memory_region(REGION_CPU1, region_size);
    };
}

/// A device that is memory too, but only through its routines.
template <typename Word> struct Device {
    // Buses with the same word type share this map, such as Bus16be and Bus16le, so the test
    // clears it before use.
    static inline std::map<Offset, Word> words;

    static Word read(Offset offset, auto...) { return words[offset]; }
    static void write(Offset offset, Word data, auto... mem_mask) {
        // An 8-bit handler gets no mask, so the pack is empty and the fold gives 0, which replaces
        // the whole word. On wider buses the single mask passes through unchanged.
        combine_data(words[offset], data, (mem_mask + ... + 0u));
    }
};

template <typename Bus> struct WordOf;
template <typename Word, std::endian order> struct WordOf<Bus<Word, order>> { using Type = Word; };

template <typename Bus> class EveryBus : public testing::Test {};
using Buses = testing::Types<Bus8, Bus16be, Bus16le, Bus32be, Bus32le>;
TYPED_TEST_SUITE(EveryBus, Buses);

TYPED_TEST(EveryBus, AgreesWithAFirstRowWinsModel) {
    using Word = typename WordOf<TypeParam>::Type;
    // Assigning to the handler type picks the instantiation whose parameters fit this bus, with or
    // without a mask.
    const typename HandlerTypes<Word>::Read device_r = Device<Word>::read;
    const typename HandlerTypes<Word>::Write device_w = Device<Word>::write;
    // The region ends at 0x1800, inside a RAM row; the bank's block ends at 0x3080, inside its range.
    const ReadRange<Word> read_map[] = {{0x0104, 0x011B, device_r},
                                        {0x0200, 0x020F, HANDLER_NOP},
                                        {0x0300, 0x03FF, HANDLER_ROM},
                                        {0x3000, 0x30FF, HANDLER_BANK1},
                                        {0x0000, 0x1FFF, HANDLER_RAM}};
    const WriteRange<Word> write_map[] = {{0x0104, 0x011B, device_w},
                                          {0x0200, 0x020F, HANDLER_NOP},
                                          {0x0300, 0x03FF, HANDLER_ROM},
                                          {0x3000, 0x30FF, HANDLER_BANK1},
                                          {0x0000, 0x1FFF, HANDLER_RAM}};
    const ScriptedCore core(cpu_bus<TypeParam>(24));
    const BenchMachine machine(one_cpu(read_map, write_map, 0x1800));
    std::vector<u8> block(0x100);
    cpu_setbank(1, block, 0x80);
    // The same byte in all four places makes an unmapped read 0xEE per byte, whatever the width or
    // byte order.
    memory_set_unmap_value(0xEEEEEEEE);
    const CpuScope scope(0);

    const auto in = [](Offset address, Offset start, Offset end) { return address >= start && address <= end; };
    // The RAM row counts as mapped up to 0x1FFF, even past the region's end at 0x1800. The bank
    // stops at 0x307F because its block has 0x100 - 0x80 = 0x80 bytes left.
    const auto mapped = [&](Offset address) { return address < 0x2000 || in(address, 0x3000, 0x307F); };
    Device<Word>::words.clear();
    std::map<Offset, u8> model;
    std::mt19937 random;

    const auto try_access = [&]<typename T>(T data) {
        if constexpr (sizeof(T) <= sizeof(Word)) {
            constexpr Offset edges[] = {0x104, 0x11C, 0x200, 0x210, 0x300, 0x400, 0x1800, 0x2000, 0x3000, 0x3080};
            // This lands from 8 bytes below an edge to 7 above it, and may be misaligned: a u32 at
            // 0x11B is modelled at 0x118.
            const Offset address = edges[random() % std::size(edges)] + random() % 16 - 8;
            const Offset first = address & ~Offset{sizeof(T) - 1};
            const bool writing = random() % 2;
            // Testing the first byte is enough, as the edges are multiples of 4 and an aligned
            // access cannot straddle one. NOP and ROM drop writes, so the model keeps their zeros.
            const bool keeps = mapped(first) && !in(first, 0x200, 0x20F) && !in(first, 0x300, 0x3FF);

            T expected = 0;
            for (Offset byte = 0; byte < sizeof(T); ++byte) {
                // Byte 0 of a u32 is shifted by 24 on a big-endian bus and by 0 on a little-endian
                // one.
                const int shift = 8 * (TypeParam::byte_order == std::endian::big ? sizeof(T) - 1 - byte : byte);
                if (writing && keeps) model[first + byte] = data >> shift;
                expected |= T(mapped(first) ? model[first + byte] : 0xEE) << shift;
            }
            // The bits set here lie above the 24-bit address bus and must be ignored, since the
            // read that follows leaves them out.
            if (writing) TypeParam::template write<T>(address | 0xFF000000, data);
            ASSERT_EQ(TypeParam::template read<T>(address), expected) << std::hex << address;
        }
    };
    // A failed ASSERT returns only from the lambda, so the loop has to look for the failure
    // itself.
    for (int round = 0; round < 3000 && !this->HasFailure(); ++round) {
        try_access(u8(random()));
        try_access(u16(random()));
        try_access(u32(random()));
    }
    // The row 0x104 to 0x11B holds 0x18 bytes, so the highest offset is 23 for bytes, 11 for
    // 16-bit words and 5 for 32-bit ones.
    EXPECT_EQ(Device<Word>::words.rbegin()->first, 0x18 / sizeof(Word) - 1)
        << "offsets count words from the row's start";
}

u8 offset_r(Offset offset) { return offset; }

constexpr ReadRange8 banked_read_map[] = {
    {0x0000, 0x3FFF, HANDLER_RAM},
    {0x4000, 0x40FF, offset_r},
    {0x8000, 0xBFFF, HANDLER_BANK1},
};
constexpr WriteRange8 banked_write_map[] = {
    {0x0000, 0x3FFF, HANDLER_RAM_MIRRORED},
    {0x8000, 0xBFFF, HANDLER_BANK1},
};

class BankedMemory : public testing::Test {
protected:
    // Members are built in this order and destroyed in reverse: the core comes before the machine
    // whose setup names its type, and the machine before the scope that selects its CPU 0.
    ScriptedCore core;
    BenchMachine machine{one_cpu(banked_read_map, banked_write_map, 0xD000)};
    CpuScope scope{0};
    std::vector<u8> rom = random_bytes(0x6000, 1);
};

TEST_F(BankedMemory, FetchesFollowTheMapAndTheBanks) {
    cpu_setbank(1, rom);
    EXPECT_EQ(cpu_fetch_op(0x8001), rom[1]);
    cpu_setbank(1, rom, 0x4000);
    EXPECT_EQ(cpu_fetch_op(0x8002), rom[0x4002]) << "the bank was switched under the program";
    memory_set_unmap_value(0xFF);
    // From 0x4000 the block has 0x2000 bytes left, which end at 0x9FFF. The low byte is its last,
    // and the high byte at 0xA000 takes the unmapped value.
    EXPECT_EQ(cpu_fetch_arg16(0x9FFF), make_word(0xFF, rom[0x5FFF])) << "the block ends in mid-fetch";

    machine.poke(0x3FFF, {0x5A});
    // The low byte is the 0x5A in RAM; 0x4000 to 0x4002 then answer through offset_r with 0, 1 and
    // 2, giving 0x0201005A.
    EXPECT_EQ(cpu_fetch_op32(0x3FFF), 0x0201005Au) << "below the window, and on into a routine";
}

TEST_F(BankedMemory, OpcodesMayBeKeptApartOrSuppliedByTheMachine) {
    machine.poke(0x10, {0x11});
    memory_set_opcode_base(0, rom);
    EXPECT_EQ(cpu_fetch_op(0x10), rom[0x10]);
    EXPECT_EQ(cpu_fetch_arg(0x10), 0x11);
    // Writes here go through HANDLER_RAM_MIRRORED, so the new byte must also show in the separate
    // opcodes in place of rom[0x10].
    machine.poke(0x10, {0x22});
    EXPECT_EQ(cpu_fetch_op(0x10), 0x22);

    memory_set_opbase_handler(0, [](Offset) -> std::optional<Offset> {
        // The array is static because the window still refers to it after the handler returns. It
        // covers one byte, so the next fetch, at 0x4041, comes from offset_r.
        static constexpr u8 code[] = {0xC9};
        memory_set_opcode_window(0x4040, code);
        return std::nullopt;
    });
    cpu_change_pc(0x4040);
    EXPECT_EQ(cpu_fetch_op(0x4040), 0xC9);
    EXPECT_EQ(cpu_fetch_op(0x4041), 0x41);
}

TEST_F(BankedMemory, OtherHandlersCanStandBehindABank) {
    cpu_setbank(1, rom);
    memory_region(REGION_CPU1)[0x8105] = 0x77;
    memory_set_bankhandler_r(1, 0x100, HANDLER_RAM);
    EXPECT_EQ(machine.peek(0x8005), 0x77);
    // The bank's offset is added to the place in its window: 0x8005 is 5 in, plus 2 makes 7.
    memory_set_bankhandler_r(1, 2, offset_r);
    EXPECT_EQ(machine.peek(0x8005), 7);
    memory_set_bankhandler_r(1, 0, HANDLER_BANK2);
    cpu_setbank(2, rom, 0x1000);
    EXPECT_EQ(machine.peek(0x8005), rom[0x1005]);

    memory_set_bankhandler_r(1, 0, HANDLER_BANK1);
    memory_set_bankhandler_w(1, 0, HANDLER_ROM);
    const u8 before = rom[5];
    // The complement differs from the old byte in each bit, so a write that got through would be
    // noticed.
    machine.poke(0x8005, {u8(~before)});
    EXPECT_EQ(machine.peek(0x8005), before);
}

TEST_F(BankedMemory, ABankThatShowsAnotherDoesNotMoveWhenTheMapChangesElsewhere) {
    install_mem_read_handler(0, 0xC000, 0xCFFF, HANDLER_BANK2);
    cpu_setbank(2, rom);
    // With bank 2 mapped at 0xC000, 0x8005 + 0x4100 is 0xC105, which is 0x105 into that bank. The
    // later install at 0x5000 must not shift this.
    memory_set_bankhandler_r(1, 0x4100, HANDLER_BANK2);
    EXPECT_EQ(machine.peek(0x8005), rom[0x105]);
    install_mem_read_handler(0, 0x5000, 0x50FF, offset_r);
    EXPECT_EQ(machine.peek(0x8005), rom[0x105]);
}

TEST_F(BankedMemory, RamInstalledBeyondTheRegionCanGrow) {
    for (const Offset end : {0xE0FF, 0xEFFF}) {
        install_mem_read_handler(0, 0xE000, end, HANDLER_RAM);
        install_mem_write_handler(0, 0xE000, end, HANDLER_RAM);
        machine.poke(end, {0x77});
        EXPECT_EQ(machine.peek(end), 0x77);
    }
    // Only the new end was written in the second pass, so this byte proves that growing the RAM
    // kept its earlier contents.
    EXPECT_EQ(machine.peek(0xE0FF), 0x77);
}

TEST_F(BankedMemory, UnmappedAddressesShowTheRegionAsFarAsItGoes) {
    machine.poke(0xCFFF, {0x12, 0x34});
    // No row covers 0xCFFF, but it is the region's last byte and keeps 0x12; 0xD000 lies outside
    // and loses 0x34. Once an unmapped value is set, it hides the region too.
    EXPECT_EQ(machine.peek(0xCFFF, 2), (std::vector<u8>{0x12, 0x00}));
    memory_set_unmap_value(0xFF);
    EXPECT_EQ(machine.peek(0xCFFF), 0xFF);
}

TEST_F(BankedMemory, HandlersCanBeInstalledWithoutEnd) {
    // Over 700 rounds each install a handler and put RAM back, with starts that shift in
    // alignment, so table space must not run out.
    for (Offset start = 1; start < 0x3000; start += 0x11) {
        install_mem_read_handler(0, start, start + 4, offset_r);
        ASSERT_EQ(machine.peek(start + 3), 3);
        install_mem_read_handler(0, start, start + 4, HANDLER_RAM);
        ASSERT_EQ(machine.peek(start + 3), 0);
    }
    // The end lies far beyond the 16-bit address space, yet the row must still work up to 0xFFFF,
    // at offset 0xFF.
    install_mem_read_handler(0, 0xFF00, 0x7FFFFFF, offset_r);
    EXPECT_EQ(machine.peek(0xFFFF), 0xFF);
    EXPECT_EXIT(install_mem_read16_handler(0, 0, 1, HANDLER_RAM), testing::ExitedWithCode(1), "");
}

TEST_F(BankedMemory, NothingPointsIntoMemoryThatHasGone) {
    {
        const TrackingScope level;
        cpu_setbank(1, auto_malloc(0x4000));
        machine.poke(0x8000, {0x55});
        EXPECT_EQ(cpu_fetch_op(0x8000), 0x55);
        // Both blocks end with the scope, so the bank and the opcode base must let go of them:
        // later fetches at 0x20 come from the region again, and the bank reads 0.
        memory_set_opcode_base(0, auto_malloc(0x4000));
    }
    memory_region(REGION_CPU1)[0x20] = 0x44;
    EXPECT_EQ(cpu_fetch_op(0x20), 0x44);
    EXPECT_EQ(machine.peek(0x8000), 0);
    EXPECT_EQ(cpu_fetch_op(0x8000), 0);

    // Replacing the region must redirect the RAM row to the new, shorter block; 0x100 is just past
    // its end and reads 0.
    new_memory_region(REGION_CPU1, 0x100)[0xFF] = 0x66;
    EXPECT_EQ(machine.peek(0xFF, 2), (std::vector<u8>{0x66, 0x00}));
}

} // namespace
