// The AT29C040A flash memory: a page programmed after the unlock sequence, written 150 us plus 5 ms after its last
// byte while a read toggles bit 1; writes that protection or a locked boot block drop; chip erase; identification;
// and the file form that carries the protection and lockout.
#include "chips/io/at29c040a.h"
#include "support/bench_machine.h"
#include "support/log_capture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

using Bytes = std::vector<u8>;

class At29c040a : public testing::Test {
protected:
    At29c040a() : data(AT29C040A_SIZE, 0x00) { at29c040a_init(0, data); }

    static void write(u32 offset, u8 value) { at29c040a_w(0, offset, value); }
    static u8 read(u32 offset) { return at29c040a_r(0, offset); }

    static void unlock(u8 command) {
        write(0x5555, 0xAA);
        write(0x2AAA, 0x55);
        write(0x5555, command);
    }
    static void unlock_long(u8 command) {
        unlock(0x80);
        unlock(command);
    }
    /// The file form after a save: version, flags, contents.
    static Bytes saved() {
        FileHandle file = {.kind = FILE_BUFFER};
        at29c040a_file_save(0, file);
        return file.data;
    }

    BenchMachine machine;
    Bytes data;
};

TEST_F(At29c040a, WritesAPageAfterItsLoadWindowAndWriteCycleAndThenProtectsItself) {
    unlock(0xA0);
    for (u32 k = 0; k < 256; ++k) write(0x1200 + k, u8(k ^ 0x5A));
    machine.run_for(0.000'140);
    EXPECT_EQ(data[0x1200], 0x00) << "still loading";
    machine.run_for(0.000'020 + 0.004'900);
    EXPECT_EQ(data[0x1200], 0x00) << "still writing";
    EXPECT_FALSE(at29c040a_dirty(0));
    machine.run_for(0.000'200);
    for (u32 k = 0; k < 256; ++k) ASSERT_EQ(data[0x1200 + k], k ^ 0x5A) << k;
    EXPECT_EQ(read(0x1234), 0x34 ^ 0x5A);
    EXPECT_TRUE(at29c040a_dirty(0));
    EXPECT_EQ(saved()[1], 0x01); // protection on

    // Protected now: a plain write changes nothing, and starts no write cycle.
    write(0x1200, 0x00);
    machine.run_for(0.01);
    EXPECT_EQ(data[0x1200], 0x5A);
    // The protection command lets one page through, and turns protection off with 0x20.
    unlock_long(0x20);
    write(0x3000, 0x11);
    machine.run_for(0.01);
    EXPECT_EQ(saved()[1], 0x00);
    EXPECT_EQ(data[0x3000], 0x11);
    EXPECT_EQ(data[0x3001], 0xFF) << "a byte not loaded is left erased";
}

TEST_F(At29c040a, TogglesBitOneWhilePolledAndAPollEndsTheLoadAtOnce) {
    unlock(0xA0);
    write(0x0100, 0x42);
    std::array<int, 4> polls{};
    for (int& poll : polls) poll = read(0x0200) & 0x02;
    EXPECT_THAT(polls, testing::ElementsAre(0, 2, 0, 2));
    machine.run_for(0.005'100); // no 150 us of loading: the first poll began the write cycle
    EXPECT_EQ(read(0x0100), 0x42);
    EXPECT_EQ(read(0x0100), 0x42); // done: data again
}

TEST_F(At29c040a, WithoutProtectionTakesPlainWritesAPageAtATime) {
    write(0x4000, 0x01);
    write(0x4001, 0x02);
    write(0x4100, 0x03); // another page: the first is dropped unwritten
    machine.run_for(0.01);
    EXPECT_EQ(data[0x4000], 0x00);
    EXPECT_EQ(data[0x4100], 0x03);
    EXPECT_EQ(data[0x4101], 0xFF);
}

TEST_F(At29c040a, ErasesTheChipUnlessABootBlockIsLocked) {
    unlock_long(0x10);
    EXPECT_TRUE(std::ranges::all_of(data, [](u8 b) { return b == 0xFF; }));

    std::ranges::fill(data, 0x00);
    unlock_long(0x40);
    write(0x7FFFF, 0xFF); // locks the upper boot block
    {
        const LogCapture log;
        unlock_long(0x10);
        EXPECT_EQ(log.text(), "\"If the boot block lockout feature has been enabled, the 6-byte software chip erase "
                              "algorithm will not function.\"\n");
    }
    EXPECT_TRUE(std::ranges::all_of(data, [](u8 b) { return b == 0x00; }));
    EXPECT_EQ(saved()[1], 0x02);

    // A page in the locked block is dropped; one below it is written.
    unlock(0xA0);
    write(0x7C000, 0x99);
    machine.run_for(0.01);
    EXPECT_EQ(data[0x7C000], 0x00);
    unlock(0xA0);
    write(0x7BF00, 0x99);
    machine.run_for(0.01);
    EXPECT_EQ(data[0x7BF00], 0x99);
}

TEST_F(At29c040a, IdentifiesItselfAndItsLockoutsWithoutChangingThem) {
    unlock_long(0x40);
    write(0x00000, 0x00); // locks the lower boot block
    unlock(0x90);
    EXPECT_EQ(read(0), 0x1F);
    EXPECT_EQ(read(1), 0xA4);
    EXPECT_EQ(read(2), 0xFF);
    EXPECT_EQ(read(0x7FFF2), 0xFE);
    EXPECT_EQ(read(0x1234), 0x00);
    unlock(0xF0);
    data[2] = 0x77;
    EXPECT_EQ(read(2), 0x77);
    EXPECT_EQ(saved()[1], 0x04);
}

TEST_F(At29c040a, LoadsItsFileFormWithTheProtectionAndRefusesAnotherVersion) {
    Bytes file(AT29C040A_FILE_SIZE, 0x33);
    file[0] = 0;
    file[1] = 0x07;
    ASSERT_TRUE(at29c040a_file_load(0, *kalp_fopen_memory(file)));
    EXPECT_EQ(data[0x7FFFF], 0x33);
    EXPECT_FALSE(at29c040a_dirty(0));
    EXPECT_EQ(saved(), file);

    file[0] = 1;
    file[2] = 0x44;
    EXPECT_FALSE(at29c040a_file_load(0, *kalp_fopen_memory(file)));
    EXPECT_EQ(data[0], 0x33);
    const Bytes cut(AT29C040A_FILE_SIZE - 1);
    EXPECT_FALSE(at29c040a_file_load(0, *kalp_fopen_memory(cut)));
    EXPECT_EQ(data[0], 0x33);
}

} // namespace
