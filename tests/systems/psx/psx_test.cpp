// The PlayStation, started with a firmware of our own, and its devices worked from outside.
#include "chips/sound/psx_spu.h"
#include "core/machine.h"
#include "core/scheduler.h"
#include "core/state.h"
#include "media/image.h"
#include "support/guests.h"
#include "support/log_capture.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "systems/psx/gpu.h"
#include "systems/psx/machine.h"

#include <gmock/gmock.h>

#include <cmath>
#include <numbers>

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

using Bytes = std::vector<u8>;
using namespace psx;

// The firmware leaves its findings in RAM from MAILBOX on. SHELL is where the processor is
// expected to idle when no program was started.
constexpr Offset MAILBOX = 0x80000100, ORDERING_TABLE = 0x80020000, SHELL = 0x80030000;
// Entries are word numbers, not byte offsets: mailbox() multiplies them by 4, so EXE_GP is read at
// 0x80000140. CD_RESULT takes five words, 2 to 6, which is why the next name is set at CD_RESULT +
// 5.
enum Mailbox {
    VBLANKS,
    DMA_ENDS,
    CD_RESULT,
    CD_IRQ_STATUS = CD_RESULT + 5,
    CD_STATUS_DRAINED,
    CD_PENDING,
    STAGE,
    EXE_GP = 16,
    EXE_SP,
    EXE_FP,
    EXE_MARK,
    EXE_LOOPS
};

// Goes through the bus, so mirrors and device registers answer as they do to the processor; ram()
// below takes a RAM address straight from ram_word().
u32 read_word(Offset address) { return Bus32le::read<u32>(address); }
void write_word(Offset address, u32 value) { Bus32le::write<u32>(address, value); }
u32 mailbox(int entry) { return read_word(MAILBOX + 4 * entry); }

constexpr Offset PENDING = 0x1F801070, MASK = 0x1F801074, DPCR = 0x1F8010F0, DICR = 0x1F8010F4;
// Bit 24 starts a channel and reads back as busy until the transfer ends. Bit 0 is the direction,
// set for RAM to device, and bits 9 and 10 choose between blocks (0x200) and a linked list
// (0x400).
constexpr u32 CHANNEL_BLOCK_READ = 0x01000200, CHANNEL_BLOCK_WRITE = 0x01000201, LINKED_LIST = 0x01000401,
              CLEAR_ORDERING_TABLE = 0x11000002, BUSY = 0x01000000;

u32 ram(u32 address) { return ram_word(address); }
// Channels lie 16 bytes apart, each with its base at 0, block control at 1 and channel control at
// 2: the control of channel 2 is at 0x1F8010A8.
Offset channel_register(int channel, int which) { return 0x1F801080 + 16 * channel + 4 * which; }

/// Starts a channel through the bus, as the processor would.
void dma(int channel, u32 base, u32 block_control, u32 channel_control) {
    write_word(channel_register(channel, 0), base);
    // For block transfers the low half is the words in a block and the high half the number of
    // blocks, so 0x00030010 asks for 3 * 16 = 0x30 words. Channel 6 is given a plain count of
    // entries instead.
    write_word(channel_register(channel, 1), block_control);
    // Has to come last: this write starts the transfer, which takes the base and count already in
    // their registers.
    write_word(channel_register(channel, 2), channel_control);
}

/// What a device's side of a channel was asked for.
struct Call {
    // The address is the one in RAM after masking, and the count is in words. The comparison lets
    // ElementsAre match whole calls.
    u32 address, count;
    bool operator==(const Call&) const = default;
};
// Shared by record_call and the tests. The recorder's constructor empties it; a test that makes a
// second batch of transfers has to clear it in between.
std::vector<Call> calls;
void record_call(u32 address, u32 count) { calls.push_back({address, count}); }

/// Puts the recorder on channel 2 while it lives, with every channel enabled and no interrupt taken.
struct ChannelTwoRecorder {
    ChannelTwoRecorder() {
        calls.clear();
        psx_dma_install_write_handler(2, record_call);
        write_word(MASK, 0);
        // Each channel has four bits here, of which the top one enables it, hence an 8 for each of
        // the seven.
        write_word(DPCR, 0x08888888);
    }
    // Gives channel 2 back to the GPU, but leaves MASK and DPCR as they are; a test whose machine
    // has to take interrupts afterwards must write MASK itself.
    ~ChannelTwoRecorder() { psx_dma_install_write_handler(2, gpu_dma_write); }
    // The destructor of a copy would put the GPU's handler back while the first recorder was still
    // meant to be listening.
    ChannelTwoRecorder(const ChannelTwoRecorder&) = delete;
    ChannelTwoRecorder& operator=(const ChannelTwoRecorder&) = delete;
};

/// A PS-X EXE around the text, with the header's fields as given.
struct Exe {
    // The defaults describe a program that is accepted: text at 0x80010000, entered at its first
    // byte, with a stack pointer of 0x801FFF00 + 0x100 = 0x80200000.
    Bytes text;
    u32 pc = 0x80010000, gp = 0x8001F000, origin = 0x80010000, stack_base = 0x801FFF00, stack_size = 0x100;
    std::string id = "PS-X EXE";
    // Since 0xFFFFFFFF stands for the real size, that very number cannot be put in a header; tests
    // of an absurd length use another, such as 0xFFFFFFF0.
    u32 length = 0xFFFFFFFF; ///< the text's own unless given

    Bytes bytes() const {
        // The header fills 2048 bytes whatever is in it, and fields not put below stay 0. The text
        // follows directly.
        Bytes file(2048);
        std::ranges::copy(id, file.begin());
        const auto put = [&](int offset, u32 value) { store_le<u32>(&file[offset], value); };
        put(16, pc);
        put(20, gp);
        put(24, origin);
        put(28, length == 0xFFFFFFFF ? static_cast<u32>(text.size()) : length);
        put(48, stack_base);
        put(52, stack_size);
        file.insert(file.end(), text.begin(), text.end());
        return file;
    }
};

class Psx : public testing::Test {
protected:
    // The firmware is built from source for the guest processor, so without a compiler for it
    // there is nothing to boot and the test is skipped, not failed.
    void SetUp() override {
        const Bytes firmware = read_guest("psx_firmware");
        if (firmware.empty()) GTEST_SKIP() << "no MIPS compiler";
        write_file("bios/psx/scph1000.bin", firmware);
    }

    // Frames run before each step, the first included: with 60 frames a step, the first one
    // already sees some 60 vertical blanks. Whatever has to pass between two checks therefore
    // belongs in separate steps.
    static RunResult run(const std::vector<std::function<void()>>& steps, int frames_per_step = 2,
                         std::vector<std::string> arguments = {"psx"}) {
        return probe(std::move(arguments), steps, frames_per_step);
    }

    ScratchFolder folder;
};

TEST_F(Psx, RamShowsThroughItsMirrorsAndTheFirmwareAndScratchpadStandApart) {
    run({[] {
        write_word(0x80000010, 0x12345678);
        // RAM is 2 MB and repeats: 0x80600010 is 3 * 0x200000 above 0x80000010 and so shows the
        // same word, as do the addresses without the top bits and with 0xA in them.
        EXPECT_THAT((std::array{read_word(0x10), read_word(0x80600010), read_word(0xA0000010)}),
                    testing::Each(0x12345678u));
        poke(0x001FFFFF, 0xA5);
        EXPECT_EQ(peek(0x801FFFFF), 0xA5);
        EXPECT_EQ(peek(0xA01FFFFF), 0xA5);

        const u32 first = read_word(0xBFC00000);
        // The complement differs from the old word in every bit, so a write that got through could
        // not go unnoticed.
        write_word(0xBFC00000, ~first);
        EXPECT_EQ(read_word(0xBFC00000), first);

        // The first and the last word of the scratchpad's 1 KB.
        write_word(0x1F800000, 0xCAFEF00D);
        write_word(0x1F8003FC, 0x0BADBEEF);
        EXPECT_EQ(read_word(0x1F800000), 0xCAFEF00Du);
        EXPECT_EQ(read_word(0x1F8003FC), 0x0BADBEEFu);
        // 0x1F800000 is a multiple of 2 MB, so a scratchpad that was only another mirror of RAM
        // would show its first word at 0.
        EXPECT_NE(read_word(0x00000000), 0xCAFEF00Du);
    }});
}

TEST_F(Psx, AccessesOutsideTheMapReachNoDevice) {
    run({[] {
        const LogCapture log;
        write_word(0x1F801100, 0x01000201);
        // This address is 0x20 above the drive's first register. A drive decoded too loosely would
        // take the write as its own and log it.
        write_word(0x1F801820, 0x19);
        EXPECT_EQ(read_word(0x1F801100), 0u);
        EXPECT_EQ(read_word(0x1F801820), 0u);
        EXPECT_THAT(log.text(), HasSubstr("unmapped memory dword write to 1F801100"));
        EXPECT_THAT(log.text(), testing::Not(HasSubstr("cd1 write")));
    }});
}

TEST_F(Psx, CountsSixtyVerticalBlanksASecondAndNoneWhileMasked) {
    u32 counted = 0;
    run({[&] {
             // Kept outside the steps, because the later ones compare against it.
             counted = mailbox(VBLANKS);
             EXPECT_NEAR(counted, 60, 1);
             write_word(0x1F801074, 0);
         },
         [&] {
             EXPECT_EQ(mailbox(VBLANKS), counted);
             EXPECT_EQ(read_word(0x1F801070) & 1, 1u) << "the blank pends all the same";
             // The blank still pending is taken as soon as it is enabled, on top of those of the
             // next 60 frames, so the last step allows a difference of 2.
             write_word(0x1F801074, 1);
         },
         [&] { EXPECT_NEAR(mailbox(VBLANKS), counted + 60, 2); }},
        60);
}

TEST_F(Psx, TheDriveGivesItsVersionThroughByteAccesses) {
    run({[] {
        // The firmware talked to the drive while booting; its last stage has to be reached before
        // the other entries mean anything.
        EXPECT_EQ(mailbox(STAGE), 3u);
        // The drive's answer has four bytes. The fifth read goes past its end and gives 0.
        EXPECT_THAT((std::array{mailbox(CD_RESULT), mailbox(CD_RESULT + 1), mailbox(CD_RESULT + 2),
                                mailbox(CD_RESULT + 3), mailbox(CD_RESULT + 4)}),
                    ElementsAre(0x98, 0x06, 0x10, 0xC3, 0));
        EXPECT_EQ(mailbox(CD_IRQ_STATUS), 3u);
        EXPECT_EQ(mailbox(CD_STATUS_DRAINED), 0x0Fu);
        // Bit 2 of the pending interrupts, which the drive sets for a command.
        EXPECT_EQ(mailbox(CD_PENDING), 4u);
    }});
}

// Video memory has 1024 pixels of 16 bits to a row, however wide the picture shown is.
u16 vram(int x, int y) { return psx_gpu.m_p_vram[1024 * y + x]; }

TEST_F(Psx, ShowsColourBarsAt320By240) {
    const RunResult result = run({[] { EXPECT_EQ(mailbox(STAGE), 3u); }});
    // The size is asserted first, as the pixels below are only worth reading in a picture of 320
    // by 240.
    ASSERT_EQ(result.picture.width, 320);
    ASSERT_EQ(result.picture.height, 240);
    constexpr u32 bars[] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFF0000, 0x0000FF, 0x000000};
    for (int bar = 0; bar < 8; ++bar) {
        // Eight bars of 40 pixels fill the width. The first and last column of each are looked at,
        // so an edge out by one pixel shows.
        for (const int x : {40 * bar, 40 * bar + 39})
            for (const int y : {0, 119}) EXPECT_EQ(result.picture.at(x, y), bars[bar]) << x << "," << y;
    }
    EXPECT_EQ(result.picture.at(0, 120), 0u);
}

TEST_F(Psx, PrimitivesSentThroughTheOrderingTableDrawAsTheSamePacketsThroughTheDataPort) {
    run({[] {
        int drawn = 0;
        for (int y = 120; y < 240; ++y)
            for (int x = 0; x < 160; ++x) {
                // Each pixel of the left half is compared with the one 160 to its right, where the
                // same packets were drawn the other way. The assertion leaves the step at the
                // first difference instead of reporting thousands.
                ASSERT_EQ(vram(x, y), vram(x + 160, y)) << x << "," << y;
                drawn += vram(x, y) != 0;
            }
        // Two empty halves would be equal too, so a fair part of the 160 * 120 = 19,200 pixels
        // must have been drawn.
        EXPECT_GT(drawn, 3000);
        EXPECT_EQ(vram(20, 140), 0x001F) << "the flat triangle";
        // Two heights in one column: a triangle filled with a single colour would give the same
        // value at both.
        EXPECT_NE(vram(90, 140), vram(90, 190)) << "the shaded triangle";
        EXPECT_THAT((std::array{vram(20, 205), vram(24, 205), vram(24, 209), vram(110, 200), vram(114, 200)}),
                    ElementsAre(0x7FFF, 0x7C00, 0x7FFF, 0x7FFF, 0x7C00))
            << "the texture on the quad and the sprite";
        EXPECT_EQ(vram(50, 215), 0x7FFF) << "the line";
    }});
}

TEST_F(Psx, TheFirmwareClearsAnOrderingTableByDmaAndIsTold) {
    run({[] {
        // Each entry points to the one below it; the top five lead through a packet first.
        constexpr u32 table = ORDERING_TABLE & 0xFFFFFF;
        // Entry 0 holds the end mark 0xFFFFFF, and entry 1 holds the address of entry 0, so a walk
        // from the top entry comes down to the end.
        EXPECT_THAT((std::array{ram(table), ram(table + 4), ram(table + 8)}), ElementsAre(0xFFFFFF, table, table + 4));
        // Putting a packet in moves the entry's old link into the packet's first word: entry 3
        // leads to its packet, and that leads on to entry 2 at table + 8. The top byte, which is
        // the packet's length, is masked off.
        for (u32 entry = 3; entry < 8; ++entry) {
            const u32 packet = ram(table + 4 * entry) & 0xFFFFFF;
            EXPECT_NE(packet, table + 4 * (entry - 1));
            EXPECT_EQ(ram(packet) & 0xFFFFFF, table + 4 * (entry - 1));
        }
        // The table has eight entries, so the word above them must be untouched.
        EXPECT_EQ(ram(table + 4 * 8), 0u);
        EXPECT_EQ(mailbox(DMA_ENDS), 3u) << "the table's, the texture's and the list's";
        // Channel n has its enable at bit 16 + n and its flag at bit 24 + n. Channels 6 and 2 have
        // ended, which with the master flag in bit 31 makes 0xC4FF0000.
        EXPECT_EQ(read_word(0x1F8010F4), 0x80000000u | 0x00FF0000 | 1u << 30 | 1u << 26);
    }});
}

TEST_F(Psx, PendingBitsAreAcknowledgedByTheLanesWrittenAndOnlyWhereEnabled) {
    // Pending bits are set, then data is written at the address with an access of width bytes, and
    // the whole register must read as after.
    struct Case {
        u32 pending, mask;
        Offset address;
        u32 data;
        int width;
        u32 after;
    };
    // In the lanes written, a bit stays only if it was pending, is enabled and is written as 1:
    // 0x09 & 0xFFFFFFFE & 0x09 = 0x08. In the lanes not written, the mask plays no part.
    const Case cases[] = {
        {0x09, 0x09, PENDING, 0xFFFFFFFE, 4, 0x08},       // a 0 acknowledges
        {0x05, 0x01, PENDING, 0xFFFFFFFF, 4, 0x01},       // a bit that is not enabled goes whatever is written
        {0xFF01FFFF, 0, PENDING + 1, 0, 1, 0xFF0100FF},   // one byte, and the other lanes as they were
        {0x0300, 0x0100, PENDING + 2, 0xFFFF, 2, 0x0300}, // the upper half leaves the lower alone
    };
    run({[&] {
        for (const Case& test : cases) {
            // With nothing enabled, the write of 0 to PENDING clears what the last case left. The
            // case's own mask goes in only after its bits have been set.
            write_word(MASK, 0);
            write_word(PENDING, 0);
            psx_irq_set(test.pending);
            write_word(MASK, test.mask);
            if (test.width == 4) write_word(test.address, test.data);
            if (test.width == 2) Bus32le::write<u16>(test.address, static_cast<u16>(test.data));
            if (test.width == 1) poke(test.address, static_cast<u8>(test.data));
            EXPECT_EQ(read_word(PENDING), test.after) << std::hex << test.pending;
        }
        // Bit 0 is the vertical blank and bit 3 the end of a DMA; the tests that turned interrupts
        // off enable these two again.
        write_word(MASK, 0x09);
    }});
}

TEST_F(Psx, ALinkedListIsWalkedToItsEndWrappingAtTheEndOfRam) {
    run({[] {
        const ChannelTwoRecorder recorder;
        // The top byte of a packet's first word counts the words after it and the low 24 bits give
        // the next packet: three words here, then on to 0x100.
        set_ram_word(0x1000, 0x03000100);
        set_ram_word(0x0100, 0x021FFFFC);
        // A packet in the last word of RAM: its data would begin at 0x200000, which wraps to 0. It
        // has no words, yet the device is still called, with a count of 0.
        set_ram_word(0x1FFFFC, 0x00FFFFFF);
        dma(2, 0x80001000, 0, LINKED_LIST);
        EXPECT_THAT(calls, ElementsAre(Call{0x1004, 3}, Call{0x0104, 2}, Call{0, 0}));
        EXPECT_EQ(read_word(channel_register(2, 2)), 0x00000401u);

        calls.clear();
        // The packet names itself as the next, so the end mark never comes.
        set_ram_word(0x2000, 0x01002000);
        dma(2, 0x2000, 0, LINKED_LIST);
        EXPECT_EQ(calls.size(), 10'000u) << "a list that loops is cut off";
        EXPECT_EQ(read_word(channel_register(2, 2)) & BUSY, 0u);
    }});
}

TEST_F(Psx, BlocksGoToTheirDeviceAtAMaskedAlignedAddressAndOnlyWhenEnabled) {
    run({[] {
        const ChannelTwoRecorder recorder;
        // 0xA0345677 loses its mirror bits and all above 2 MB, giving 0x145677, and then its
        // lowest two bits, giving 0x145674.
        dma(2, 0xA0345677, 0x00030010, CHANNEL_BLOCK_WRITE);
        dma(2, 0x1000, 0x80000010, CHANNEL_BLOCK_WRITE); // a negative count of blocks
        EXPECT_THAT(calls, ElementsAre(Call{0x145674, 0x30}, Call{0x1000, 0}));

        calls.clear();
        // Clears the four bits of channel 2 alone.
        write_word(DPCR, 0x08888088);
        dma(2, 0x1000, 0x00010010, CHANNEL_BLOCK_WRITE);
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(read_word(channel_register(2, 2)), CHANNEL_BLOCK_WRITE) << "not enabled, so still waiting";

        // Enabling the channel does not by itself start the transfer left waiting: the list of
        // calls is still empty after this and the next start.
        write_word(DPCR, 0x08888888);
        dma(2, 0x1000, 0x00010010, 0x01000100);
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(read_word(channel_register(2, 2)), 0x01000100u) << "a mode that is not known stays busy";
    }});
}

TEST_F(Psx, AnOrderingTableIsClearedDownwardsFromItsBaseWrappingBelowZero) {
    run({[] {
        write_word(DPCR, 0x08888888);
        // Four entries, from 0x1000 down to 0xFF4. Each points to the word below it and the last
        // gets the end mark, so 0xFF0 must stay as it was.
        dma(6, 0x1000, 4, CLEAR_ORDERING_TABLE);
        EXPECT_THAT((std::array{ram(0x1000), ram(0xFFC), ram(0xFF8), ram(0xFF4)}),
                    ElementsAre(0xFFC, 0xFF8, 0xFF4, 0xFFFFFF));
        EXPECT_EQ(ram(0xFF0), 0u);

        // From 4 the entries are at 4, 0 and -4. The link in word 0 keeps 24 bits of -4, 0xFFFFFC,
        // while the word it means is found at the end of RAM, 0x1FFFFC.
        dma(6, 0x4, 3, CLEAR_ORDERING_TABLE);
        EXPECT_THAT((std::array{ram(0x4), ram(0), ram(0x1FFFFC)}), ElementsAre(0, 0xFFFFFC, 0xFFFFFF));
    }});
}

TEST_F(Psx, TheSoundChipStartedOnChannelFourTakesAndGivesBackItsBlock) {
    run({[] {
        ASSERT_TRUE(PSX_sh_start(SoundSlot{}));
        write_word(DPCR, 0x08888888);
        // A different word in each place, so that words lost, repeated or out of order show.
        for (u32 i = 0; i < 32; ++i) set_ram_word(0x1000 + 4 * i, 0x01010101 * i);
        // Two blocks of 16 words each way. No address is set between the transfers, so the read
        // has to come back to where the write began.
        dma(4, 0x1000, 0x00020010, CHANNEL_BLOCK_WRITE);
        dma(4, 0x2000, 0x00020010, CHANNEL_BLOCK_READ);
        PSX_sh_stop();
        for (u32 i = 0; i < 32; ++i) EXPECT_EQ(ram(0x2000 + 4 * i), 0x01010101 * i) << i;
        EXPECT_EQ(read_word(channel_register(4, 2)) & BUSY, 0u);
    }});
}

TEST_F(Psx, CompletionSetsTheFlagsOfChannelsWhoseInterruptIsEnabled) {
    run({[] {
        const ChannelTwoRecorder recorder;
        write_word(PENDING, 0);
        // With no channel's interrupt enabled, an end leaves no trace in DICR and nothing pending.
        write_word(DICR, 0);
        dma(2, 0x1000, 1, 0x01000201);
        EXPECT_EQ(read_word(DICR), 0u);
        EXPECT_EQ(read_word(PENDING), 0u);

        // The enable of channel 2. Its end then adds the flag in bit 26 and the master flag in bit
        // 31, and makes bit 3 pending.
        write_word(DICR, 1 << 18);
        dma(2, 0x1000, 1, 0x01000201);
        EXPECT_EQ(read_word(DICR), 0x84040000u) << "the master flag, though bit 23 is clear";
        EXPECT_EQ(read_word(PENDING), 0x08u);
        write_word(DICR, 0x00FF0000);
        EXPECT_EQ(read_word(DICR), 0x00FF0000u);
        write_word(PENDING, 0);
        write_word(MASK, 0x09);
    }});
}

TEST_F(Psx, ABlockReadOnChannelOneEndsSixteenLinesLaterAlsoAfterAStateIsLoaded) {
    // Lives outside the steps, since one captures the state and the next restores it two frames
    // later.
    std::vector<u8> state;
    // Both signs of the end at once: the busy bit of channel 1 and its flag, bit 25 of DICR.
    const auto expect_done = [](bool done) {
        EXPECT_EQ(read_word(channel_register(1, 2)) & BUSY, done ? 0u : BUSY);
        EXPECT_EQ(read_word(DICR) >> 25 & 1, done ? 1u : 0u);
    };
    run({[&] {
             // Nothing is enabled, so the firmware does not take and acknowledge the interrupt
             // before the next step looks at it.
             write_word(MASK, 0);
             write_word(DPCR, 0x08888888);
             write_word(DICR, 1 << 17);
             dma(1, 0x1000, 0x00010001, CHANNEL_BLOCK_READ);
             expect_done(false);
             // Captured while the end is still due, so the state has to carry the time left as
             // well as the registers.
             state = state_save_capture();
         },
         [&] {
             expect_done(true);
             EXPECT_EQ(read_word(PENDING) & 0x08, 0x08u);
             // Takes the machine back to before the end. That the channel then ends a second time
             // shows that the timer came back with it.
             ASSERT_TRUE(state_save_restore(state));
             expect_done(false);
         },
         [&] {
             expect_done(true);
             write_word(MASK, 0x09);
         }});
}

TEST_F(Psx, AResetCallsOffADeferredCompletionAndARootCounterButKeepsTheirRegisters) {
    run({[] {
             write_word(DPCR, 0x08888888);
             dma(1, 0x1000, 0x00010001, CHANNEL_BLOCK_READ);
             psx_counter_w(1, 0x0010, 0); // counter 0 interrupts at its target, two frames away
             psx_counter_w(0, 0, 0);
             // At 1200 cycles a count, 1000 counts are 1,200,000 cycles, a little over two frames.
             // The last step comes three frames after the reset, when an interrupt not called off
             // would have happened.
             psx_counter_w(2, 1000, 0);
             machine_reset();
         },
         [] { write_word(MASK, 0x19); }, // after the firmware has booted again, so that the bit would stay
         [] {},
         [] {
             EXPECT_EQ(read_word(PENDING) & 0x10, 0u);
             EXPECT_EQ(read_word(channel_register(1, 2)), CHANNEL_BLOCK_READ) << "still waiting for its end";
             EXPECT_EQ(psx_counter_r(1, 0), 0x0010u);
             EXPECT_EQ(psx_counter_r(2, 0), 1000u);
             write_word(MASK, 0x09);
         }},
        1);
}

TEST_F(Psx, TheDriveAnswersItsTwoCommandsAndInterruptsForEveryCommandByte) {
    constexpr Offset CD0 = 0x1F801800, CD1 = CD0 + 1, CD2 = CD0 + 2, CD3 = CD0 + 3;
    run({[] {
        write_word(MASK, 0);
        // Register 0 chooses what the other three mean: 0 for sending parameters and the command,
        // 1 for reading the result and acknowledging. The lambda leaves it at 1, ready for
        // result().
        const auto command = [](u8 number, std::initializer_list<u8> parameters) {
            poke(CD0, 0);
            for (const u8 parameter : parameters) poke(CD2, parameter);
            // Parameters go in before the number, which is what sets the command off. Clearing
            // here lets the check below see the interrupt of this command alone.
            write_word(PENDING, 0);
            poke(CD1, number);
            EXPECT_EQ(read_word(PENDING), 0x04u) << int(number);
            poke(CD0, 1);
        };
        const auto result = [](int count) {
            std::string bytes;
            for (int i = 0; i < count; ++i) bytes += static_cast<char>(peek(CD1));
            return bytes;
        };

        command(0x0A, {});
        // Bit 5 tells that a result is waiting: 0x2F before the two bytes are read, 0x0F after.
        EXPECT_EQ(peek(CD0), 0x2F);
        // The length is given because the second byte is 0, where a plain string would end.
        EXPECT_EQ(result(2), std::string("\2\0", 2));
        EXPECT_EQ(peek(CD0), 0x0F);
        EXPECT_EQ(peek(CD3), 2);

        command(0x19, {0x22});
        EXPECT_EQ(result(8), "for Euro");
        command(0x19, {0x23});
        EXPECT_EQ(result(8), "CXD2940Q");
        // Choosing the register again must not rewind the result to its start.
        poke(CD0, 1);
        EXPECT_EQ(result(20), std::string(20, '\0')) << "a drained result stays drained";

        // Both still interrupt, as command() checks, but register 3 keeps the 3 of the last
        // command known.
        command(0x1F, {});
        command(0x55, {});
        EXPECT_EQ(peek(CD3), 3) << "unknown commands change nothing";

        poke(CD3, 7); // after the 1 in register 0: the acknowledge
        poke(CD2, 7);
        EXPECT_EQ(peek(CD3), 0);
        poke(CD0, 1);
        poke(CD2, 7); // without the 7 in register 3 it is a parameter
        command(0x19, {});
        EXPECT_EQ(peek(CD3), 3);

        // The drive answers to bytes; a whole word read from it gives 0.
        EXPECT_EQ(read_word(CD0), 0u);
        write_word(MASK, 0x09);
    }});
}

TEST_F(Psx, TheSerialPortKeepsItsModeControlAndBaudByHalves) {
    constexpr Offset SERIAL = 0x1F801040;
    run({[] {
        // The upper half is the control register at SERIAL + 10. The status then reads 5, in both
        // halves of its word.
        write_word(SERIAL + 8, 0x00400000);
        EXPECT_EQ(read_word(SERIAL + 4), 0x00050005u);
        // Only the upper half, the baud, is written. It shows in both halves, and at SERIAL + 8 as
        // well, in place of the mode and control.
        write_word(SERIAL + 12, 0x12340000);
        EXPECT_EQ(read_word(SERIAL + 8), 0x12341234u) << "mode and control cannot be read";
        // Neither a single byte of the baud nor the half below it may change the value.
        poke(SERIAL + 14, 0x56);
        Bus32le::write<u16>(SERIAL + 12, 0x9999);
        EXPECT_EQ(read_word(SERIAL + 12), 0x12341234u);
        EXPECT_EQ(read_word(SERIAL), 0u);
    }});
}

TEST_F(Psx, RootCountersInterruptAtTheirTargetWhenAskedTo) {
    run({[] {
             write_word(MASK, 0);
             write_word(PENDING, 0);
             // Each counter has four words: count, mode and target at 0, 1 and 2, with counter 1
             // starting at 4. Bit 4 of the mode asks for the interrupt at the target.
             psx_counter_w(1, 0x0010, 0); // counter 0 interrupts at its target
             psx_counter_w(0, 0, 0);
             psx_counter_w(2, 100, 0); // 120,000 cycles away
             psx_counter_w(5, 0, 0);   // counter 1 does not
             psx_counter_w(6, 10, 0);
             EXPECT_EQ(psx_counter_r(1, 0), 0x0010u);
             EXPECT_EQ(psx_counter_r(6, 0), 10u);
             // Read once for all the comparisons; the processor does not advance within a step.
             // Counts come from this total, cut to 16 bits.
             const u32 cycles = activecpu_gettotalcycles();
             EXPECT_EQ(psx_counter_r(0, 0), cycles / 1200 & 0xFFFF);
             EXPECT_EQ(psx_counter_r(4, 0), cycles & 0xFFFF);
             // Bit 8 makes counter 1 count once in 4800 cycles instead of at every one.
             psx_counter_w(5, 1 << 8, 0);
             EXPECT_EQ(psx_counter_r(4, 0), cycles / 4800 & 0xFFFF);
             psx_counter_w(5, 0, 0);
         },
         [] {
             // Blanks have come in meanwhile and are masked out. Exactly bit 4 must remain:
             // counter 1 reached its target of 10 long ago, but was not asked to interrupt.
             EXPECT_EQ(read_word(PENDING) & ~u32{IRQ_VBLANK}, 0x10u);
             write_word(MASK, 0x09);
         }});
}

TEST_F(Psx, SerialPortsAnswerEachByteAndInterruptWhenAsked) {
    run({[] {
        write_word(MASK, 0);
        write_word(PENDING, 0);
        // Port 0 has its data, status and mode with control at words 0, 1 and 2, and port 1 begins
        // at 4. With no handler installed, a byte sent brings back a 0.
        psx_sio_w(0, 0x41, 0);
        EXPECT_EQ(psx_sio_r(1, 0) & 0x02, 0x02u) << "a byte came back";
        EXPECT_EQ(psx_sio_r(0, 0), 0u);
        // Reading the data takes the byte away, and with it bit 1 of the status.
        EXPECT_EQ(psx_sio_r(1, 0), 5u);

        // This device answers with the byte inverted, so 0x0F comes back as 0xF0 and cannot be
        // mistaken for an echo.
        psx_sio_install_write_handler(1, [](int port, u8 byte) { psx_sio_send(port, byte ^ 0xFF); });
        // The last argument marks the bits to leave alone: control sits in the upper half and the
        // mode below it is kept.
        psx_sio_w(6, 0x0800 << 16, 0xFFFF); // interrupt on receiving
        psx_sio_w(4, 0x0F, 0);
        // The idle 5, with 0x02 for a byte received and 0x200 for the interrupt.
        EXPECT_EQ(psx_sio_r(5, 0), 0x207u);
        EXPECT_EQ(read_word(PENDING), 0x80u);
        EXPECT_EQ(psx_sio_r(4, 0), 0xF0u);
        // Bit 4 of the control clears the interrupt, and reads back as 0 while 0x0800 stays. The
        // byte was already read, so the status is down to 5.
        psx_sio_w(6, 0x0810 << 16, 0xFFFF); // the acknowledge, which does not stay
        EXPECT_EQ(psx_sio_r(5, 0), 5u);
        EXPECT_EQ(psx_sio_r(6, 0), 0x08000000u);

        for (int i = 0; i < 300; ++i) psx_sio_send(0, static_cast<u8>(i));
        int received = 0;
        // Reads until the status shows no more bytes. The first must be 0: had late bytes pushed
        // out early ones, it would be 300 - 256 = 44.
        for (u32 expected = 0; psx_sio_r(1, 0) & 0x02; ++expected, ++received)
            EXPECT_EQ(psx_sio_r(0, 0), expected & 0xFF);
        EXPECT_EQ(received, 256) << "the rest overran";
        write_word(PENDING, 0);
        write_word(MASK, 0x09);
    }});
}

/// A macroblock as the MDEC's stream holds it: for each block its scale, DC and (run, value) pairs.
struct Block {
    // The dc and the values are signed numbers of 10 bits. A run is how many zero coefficients are
    // skipped before its value.
    int scale, dc;
    std::vector<std::pair<int, int>> ac;
};

// Six bits over ten, used both for scale with DC and for run with value: (1, -6) gives 0x400 |
// 0x3FA = 0x7FA.
u16 mdec_half(int top, int value) { return static_cast<u16>(top << 10 | (value & 0x3FF)); }

/// The coefficients as a decoder must rebuild them, by row-major position; only the first zig-zag places are used.
std::array<double, 64> coefficients(const Block& block, const std::array<int, 64>& quantize) {
    // Holds places 0 to 15. The blocks below get no further than place 7 before they end; one that
    // reached 16 to 63 would read past this table, so it has to grow first.
    constexpr int zigzag[] = {0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5};
    std::array<double, 64> f{};
    // The DC is multiplied by the first table entry only, without the scale or the division by 8.
    f[0] = block.dc * quantize[0];
    int k = 0;
    for (const auto& [run, value] : block.ac) {
        k += run + 1;
        // A run that passes place 63 ends the block and its value is dropped, as for {62, 100}
        // after place 1, which would land on 64.
        if (k > 63) break;
        // Integer arithmetic, cut toward 0: a value of 30 at place 1, with a table entry of 9 and
        // a scale of 3, gives 810 / 8 = 101.
        f[zigzag[k]] = value * quantize[k] * block.scale / 8;
    }
    return f;
}

/// The inverse DCT of its definition.
double idct(const std::array<double, 64>& f, int x, int y) {
    const auto c = [](int u) { return u ? 1.0 : std::numbers::sqrt2 / 2; };
    double sum = 0;
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u)
            sum += c(u) * c(v) * f[8 * v + u] * std::cos((2 * x + 1) * u * std::numbers::pi / 16) *
                   std::cos((2 * y + 1) * v * std::numbers::pi / 16);
    return sum / 4;
}

// Moves a signed sample to 0 to 255 and keeps its top five bits: 0 becomes 16, 200 is held at 31
// and -200 at 0.
int field(double value) { return std::clamp(static_cast<int>(std::floor((value + 128) / 8)), 0, 31); }

TEST_F(Psx, TheMdecDecodesMacroblocksAsTheInverseDctDoes) {
    constexpr u32 COSINES = 0x3000, TABLES = 0x3100, STREAM = 0x4000, OUTPUT = 0x8000;
    std::array<int, 64> quantize_y{}, quantize_uv{};
    for (int k = 0; k < 64; ++k) {
        // Varies from place to place, so a table applied in the wrong order gives wrong pixels.
        quantize_y[k] = 8 + k % 5;
        quantize_uv[k] = 16;
    }
    const Block chroma0 = {1, -6, {}}, chroma1 = {1, 5, {}};
    const Block luma[] = {
        {2, 50, {}},
        {2, 10, {{0, 40}, {0, -30}, {2, 25}, {1, -50}}},
        {3, -20, {{0, 30}, {62, 100}}}, // the run passes the end: the block ends there
        {1, 0, {{3, -60}, {0, 20}}},
    };
    // Beyond the ends of the clamp, and with the red difference of some 280 beyond the end of its table.
    const Block edges[] = {{1, 0, {}}, {1, 100, {}}, {1, 200, {}}, {1, -200, {}}, {1, 0, {}}, {1, 0, {}}};

    run({[&] {
        for (int u = 0; u < 8; ++u)
            for (int x = 0; x < 8; ++x) {
                const double c = u ? 1 : std::numbers::sqrt2 / 2;
                // The basis of the transform in 1.15 fixed point, a row for each frequency. The
                // largest, cos(pi / 16), rounds to 32138 and still fits a signed half.
                const long k = std::lround(32768 * c * std::cos((2 * x + 1) * u * std::numbers::pi / 16));
                Bus32le::write<u16>(COSINES + 2 * (8 * u + x), static_cast<u16>(k));
            }
        for (int k = 0; k < 64; ++k) {
            poke(TABLES + k, static_cast<u8>(quantize_y[k]));
            poke(TABLES + 64 + k, static_cast<u8>(quantize_uv[k]));
        }
        Offset at = STREAM;
        const auto half = [&](u16 value) {
            Bus32le::write<u16>(at, value);
            at += 2;
        };
        // The stream has the two chroma blocks first, then the four of luminance: left and right
        // above, left and right below.
        for (const std::vector<Block>& macroblock :
             {std::vector<Block>{chroma0, chroma1, luma[0], luma[1], luma[2], luma[3]},
              std::vector<Block>(std::begin(edges), std::end(edges))}) {
            for (const Block& block : macroblock) {
                half(mdec_half(block.scale, block.dc));
                for (const auto& [run, value] : block.ac) half(mdec_half(run, value));
                int k = 0;
                for (const auto& [run, value] : block.ac) k += run + 1;
                // The end mark is for blocks that stop early. One whose runs went past 63 has
                // already ended, and the mark would be taken for the start of the next block.
                if (k <= 63) half(0xFE00);
            }
        }

        write_word(MASK, 0);
        write_word(DPCR, 0x08888888);
        // Each command tells the decoder what the next transfer on channel 0 holds: the cosines,
        // the two quantization tables, then the stream. Each transfer is 0x20 words, the 128 bytes
        // either table area fills.
        psx_mdec_w(0, 0x60000000, 0);
        dma(0, COSINES, 0x00010020, CHANNEL_BLOCK_WRITE);
        psx_mdec_w(0, 0x40000000, 0);
        dma(0, TABLES, 0x00010020, CHANNEL_BLOCK_WRITE);
        psx_mdec_w(0, 0x30000000, 0);
        dma(0, STREAM, 0x00010020, CHANNEL_BLOCK_WRITE);
        EXPECT_EQ(psx_mdec_r(1, 0), 1u << 29) << "busy";
        dma(1, OUTPUT, 0x00010001, CHANNEL_BLOCK_READ); // one word still gets a whole macroblock
        EXPECT_EQ(psx_mdec_r(1, 0), 0u);

        const std::array<double, 64> f0 = coefficients(chroma0, quantize_uv), f1 = coefficients(chroma1, quantize_uv);
        int worst = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // Luminance has a block for each 8 by 8 quarter, while a chroma block covers the
                // whole 16 by 16, one sample for four pixels.
                const double luminance = idct(coefficients(luma[2 * (y / 8) + x / 8], quantize_y), x % 8, y % 8);
                const double c0 = idct(f0, x / 2, y / 2), c1 = idct(f1, x / 2, y / 2);
                const u16 pixel = Bus32le::read<u16>(OUTPUT + 32 * y + 2 * x);
                const int expected[] = {field(luminance + 1.402 * c1), field(luminance - 0.714 * c1 - 0.344 * c0),
                                        field(luminance + 1.772 * c0)};
                const int got[] = {pixel >> 10 & 31, pixel >> 5 & 31, pixel & 31};
                for (int i = 0; i < 3; ++i) worst = std::max(worst, std::abs(expected[i] - got[i]));
                EXPECT_EQ(pixel >> 15, 0);
            }
        // One step in 32 is allowed for the decoder's rounding.
        EXPECT_LE(worst, 1);
        EXPECT_EQ(Bus32le::read<u16>(OUTPUT + 512), 0u) << "one macroblock only";

        // No new stream is sent: the second macroblock comes from what is left of the first
        // transfer.
        psx_mdec_w(0, 0x32000000, 0); // bit 15 set in every pixel, and the stream goes on
        dma(1, OUTPUT + 512, 0x00010001, CHANNEL_BLOCK_READ);
        const auto fields = [&](Offset offset) {
            const u16 pixel = Bus32le::read<u16>(OUTPUT + 512 + offset);
            return std::array{pixel >> 15, pixel >> 10 & 31, pixel >> 5 & 31, pixel & 31};
        };
        EXPECT_THAT(fields(0), ElementsAre(1, 31, testing::_, 31)) << "luminance 200";
        // Byte 16 of a row is pixel 8, the first of the second luminance block; 32 * 15 + 30 below
        // is the last pixel of the fourth.
        EXPECT_THAT(fields(16), ElementsAre(1, testing::_, 0, 0)) << "luminance -200";
        EXPECT_THAT(fields(32 * 15 + 30), ElementsAre(1, 31, testing::_, 16)) << "luminance 0";
        write_word(MASK, 0x09);
    }});
}

TEST_F(Psx, TheMdecReadsItsStreamAndWritesItsPixelsAroundTheEndOfRam) {
    run({[] {
        // Six blocks of a DC of 0 and nothing else, from 8 bytes before the end of RAM on. With no cosine table
        // every pixel is grey.
        const std::span<u8> ram = psx_ram();
        // Four halves fit before the end of RAM and the other eight go on from 0. They alternate
        // between a DC of 0 and the end mark.
        for (u32 i = 0; i < 12; ++i) store_le<u16>(&ram[(0x1FFFF8 + 2 * i) & RAM_MASK], i % 2 ? 0xFE00 : 0);
        // A macroblock is 512 bytes: 256 up to the end of RAM and 256 from 0, which makes 0x100
        // the first word that must not change.
        const u32 after_output = read_word(0x100);
        write_word(MASK, 0);
        write_word(DPCR, 0x08888888);
        psx_mdec_w(0, 0x30000000, 0);
        dma(0, 0x1FFFF8, 0x00010020, CHANNEL_BLOCK_WRITE);
        dma(1, 0x1FFF00, 0x00010001, CHANNEL_BLOCK_READ); // the lower half of the macroblock goes on at 0
        // The first and last pixel on either side of the wrap. Grey is 16 in each of the three
        // fields, 0x4210.
        for (const u32 address : {0x1FFF00u, 0x1FFFFEu, 0u, 0xFEu})
            EXPECT_EQ(load_le<u16>(&ram[address]), 0x4210u) << std::hex << address;
        EXPECT_EQ(read_word(0x100), after_output) << "and no further";
        write_word(MASK, 0x09);
    }});
}

class PsxExe : public Psx {
protected:
    void SetUp() override {
        // A skip in there returns from that call only, so the lines below still run; the test's
        // body is then left out.
        Psx::SetUp();
        program.text = read_guest("psx_exe");
        if (program.text.empty()) GTEST_SKIP() << "no MIPS compiler";
    }

    RunResult run_exe(const Exe& exe, const std::vector<std::function<void()>>& steps) {
        write_file("program.exe", exe.bytes());
        return run(steps, 2, {"psx", "-quickload", "./program.exe"});
    }

    // For a machine in which no program was started: the mark was not written, and the processor
    // is in one of the two instructions at SHELL.
    static void expect_shell() {
        EXPECT_EQ(mailbox(EXE_MARK), 0u);
        EXPECT_EQ(read_word(0x10000), 0u) << "no text was copied";
        EXPECT_EQ(activecpu_get_pc() & ~7u, SHELL);
    }

    Exe program;
};

TEST_F(PsxExe, StartsAtItsEntryPointWithTheRegistersOfItsHeader) {
    const RunResult result = run_exe(program, {[] {
                                         EXPECT_EQ(mailbox(EXE_MARK), 0x600DF00Du);
                                         EXPECT_GT(mailbox(EXE_LOOPS), 1000u);
                                         // The stack pointer is the sum of the header's stack base
                                         // and size, and the frame pointer gets the same value.
                                         EXPECT_THAT((std::array{mailbox(EXE_GP), mailbox(EXE_SP), mailbox(EXE_FP)}),
                                                     ElementsAre(0x8001F000, 0x80200000, 0x80200000));
                                         EXPECT_EQ(activecpu_get_pc() >> 16, 0x8001u);
                                         EXPECT_NEAR(mailbox(VBLANKS), 2, 1) << "the firmware's handler still counts";
                                     }});
    // The square covers 290 to 309 across and 20 to 39 down, inside the last bar, which starts at
    // 280. Pixels just outside it must still be black.
    EXPECT_EQ(result.picture.at(289, 20), 0u);
    EXPECT_EQ(result.picture.at(290, 20), 0xFFFFFFu) << "the program's square over the firmware's black bar";
    EXPECT_EQ(result.picture.at(309, 39), 0xFFFFFFu);
    EXPECT_EQ(result.picture.at(310, 39), 0u);
}

TEST_F(PsxExe, AnEntryPointInAnotherMirrorRunsThere) {
    // Entry point and origin name the same RAM through different mirrors. The text is copied by
    // the one, and the program counter must keep the top bits of the other.
    program.pc = 0xA0010000;
    program.origin = 0x00010000;
    // With no stack in the header, the pointer the firmware had is kept.
    program.stack_base = program.stack_size = 0;
    run_exe(program, {[] {
                EXPECT_EQ(mailbox(EXE_MARK), 0x600DF00Du);
                EXPECT_EQ(activecpu_get_pc() >> 16, 0xA001u);
                EXPECT_EQ(mailbox(EXE_SP) >> 12, 0x801FFu) << "the firmware's stack";
            }});
}

TEST_F(PsxExe, AFileThatIsNotAProgramIsRefusedAndTheFirmwareRunsAlone) {
    // Every case starts from a good program, spoils one thing and names the message expected for
    // it.
    struct Case {
        const char* why;
        std::function<void(Exe&)> spoil;
        size_t cut = SIZE_MAX; ///< the file's length, if shorter
        bool runs = true;      ///< an empty file stops the run before it starts
    };
    // The header alone is 2048 bytes, so 2047 is one short. A length of 0xFFFFFFF0 plus the header
    // would wrap in 32 bits to 0x7F0, so a careless sum would accept it. The limit of 2,099,200 is
    // the header and 2 MB of text.
    const Case cases[] = {
        {"invalid exe", [](Exe&) {}, 2047},
        {"the file is empty", [](Exe&) {}, 0, false},
        {"invalid header id", [](Exe& exe) { exe.id = "PS-X EXF"; }},
        {"invalid size", [](Exe& exe) { exe.length = static_cast<u32>(exe.text.size() + 1); }},
        {"invalid size", [](Exe& exe) { exe.length = 0xFFFFFFF0; }},
        // All there, but more than RAM holds: refused as it is mounted, before it is read, which stops the start.
        {"the file is too large (2099204 bytes, where this device takes at most 2099200)",
         [](Exe& exe) { exe.text.resize(RAM_SIZE + 4); }, SIZE_MAX, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.why);
        Exe exe = program;
        test.spoil(exe);
        Bytes bytes = exe.bytes();
        bytes.resize(std::min(bytes.size(), test.cut));
        write_file("program.exe", bytes);
        // Started without run_exe, since this test needs the messages and the number of frames
        // that ran.
        const RunResult result = run_program({.arguments = {"psx", "-quickload", "./program.exe"},
                                              .frames = 2,
                                              .on_frame =
                                                  [](int) {
                                                      const CpuScope scope(0);
                                                      expect_shell();
                                                  },
                                              .capture_output = true});
        EXPECT_THAT(result.output + result.errors, HasSubstr(std::string("program.exe: ") + test.why));
        // Where the start is stopped no frame runs, so the check on each frame is never made; the
        // count tells the two kinds of refusal apart.
        EXPECT_EQ(result.frames, test.runs ? 2 : 0);
    }
}

TEST_F(PsxExe, ARefusedFileLeavesTheProgramHeldBeforeIt) {
    ImageSlot& slot = image_from_devtype_and_index(DEVICE_QUICKLOAD, 0);
    Exe lying = program;
    // The header promises 0x10000 bytes and the file has 0x1000. The refusal has to come before
    // anything of the earlier program is replaced.
    lying.length = 0x10000;
    lying.text.assign(0x1000, 0xFF);
    run({[&] {
             expect_shell();
             EXPECT_TRUE(psxexe_load(slot, program.bytes()));
             EXPECT_FALSE(psxexe_load(slot, lying.bytes()));
             // Boots the firmware again; by the next step, two frames on, the program still held
             // must have been started.
             machine_reset();
         },
         [] { EXPECT_EQ(mailbox(EXE_MARK), 0x600DF00Du); }});
}

TEST_F(PsxExe, TextRunningPastTheEndOfRamGoesOnAtItsStart) {
    ImageSlot& slot = image_from_devtype_and_index(DEVICE_QUICKLOAD, 0);
    // Two bytes fit at 0x801FFFFE and two go to 0. The entry point is the firmware's idle loop, as
    // the four bytes are data and not code to run.
    const Exe wrapping = {.text = {1, 2, 3, 4}, .pc = SHELL, .origin = 0x801FFFFE, .stack_base = 0, .stack_size = 0};
    run({[&] {
             EXPECT_TRUE(psxexe_load(slot, wrapping.bytes()));
             machine_reset();
         },
         [] {
             EXPECT_THAT((std::array{peek(0x1FFFFE), peek(0x1FFFFF), peek(0), peek(1)}), ElementsAre(1, 2, 3, 4));
             EXPECT_EQ(activecpu_get_pc() & ~7u, SHELL);
         }});
}

} // namespace
