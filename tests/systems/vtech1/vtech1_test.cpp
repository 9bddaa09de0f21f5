// The Laser 110, 210 and 310 with firmware of our own, their snapshots and their tapes.
#include "base/byte_writer.h"
#include "core/cpu.h"
#include "core/scheduler.h"
#include "media/cassette_image.h"
#include "support/archived_file.h"
#include "support/guests.h"
#include "support/media_bench.h"
#include "support/run_program.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"
#include "support/switches.h"
#include "systems/vtech1/vtech1.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <string>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr Offset KEYS_CELL = 0x71FF, LAST_READ = 0x7811, SNAPSHOT_ENTRY = 0x788E;

/// The MC6847's picture starts 32 dots in and 27 lines down; a graphics dot of its 64 x 64 mode is 4 x 3 of them.
constexpr int LEFT = 32, TOP = 27;

RunResult run(const std::string& system, std::vector<std::string> arguments, std::vector<KeyPress> presses = {},
              int frames = 40) {
    arguments.insert(arguments.begin(), system);
    arguments.insert(arguments.end(), {"-noautoframeskip", "-nothrottle"});
    return run_program({.arguments = arguments,
                        .frames = frames,
                        .presses = std::move(presses),
                        .peeks = {{0, KEYS_CELL, 1},
                                  {0, LAST_READ, 3},
                                  {0, SNAPSHOT_ENTRY, 2},
                                  {0, 0x78A4, 2},
                                  {0, 0x78F9, 6},
                                  {0, 0x9000, 1},
                                  {0, 0xB700, 1}},
                        .capture_output = true});
}

/// Puts the firmware where each model's ROM list looks for it.
void install_firmware(const Bytes& firmware) {
    write_file("bios/laser110/vtechv12.lo", Bytes(firmware.begin(), firmware.begin() + 0x2000));
    write_file("bios/laser110/vtechv12.hi", Bytes(firmware.begin() + 0x2000, firmware.end()));
    write_file("bios/laser210/vtechv20.lo", Bytes(firmware.begin(), firmware.begin() + 0x2000));
    write_file("bios/laser210/vtechv20.hi", Bytes(firmware.begin() + 0x2000, firmware.end()));
    write_file("bios/laser310/vtechv20.rom", firmware);
}

class Laser : public testing::Test {
protected:
    void SetUp() override {
        firmware = read_guest("vtech1_firmware");
        if (firmware.empty()) GTEST_SKIP() << skip_reason();
        ASSERT_EQ(firmware.size(), 16_KiB);
        install_firmware(firmware);
    }
    ScratchFolder folder;
    Bytes firmware;
};

// A text cell is 8 x 12 dots; code k sits in row k / 32, column k % 32.
u32 cell_middle(const Picture& screen, int code) {
    return screen.at(LEFT + 8 * (code % 32) + 4, TOP + 12 * (code / 32) + 6);
}

u32 graphics_dot(const Picture& screen, int x, int y) { return screen.at(LEFT + 4 * x + 1, TOP + 3 * y + 1); }

TEST_F(Laser, TextShowsPlainInverseAndBlockCharactersInEitherBackground) {
    const RunResult green = run("laser210", {});
    ASSERT_EQ(green.picture.width, 320);
    ASSERT_EQ(green.picture.height, 240);
    // A space is the dark background, an inverse space all foreground; a block's colour is in bits 4-6.
    EXPECT_EQ(cell_middle(green.picture, 0x20), 0x004000u);
    EXPECT_EQ(cell_middle(green.picture, 0x60), 0x00E018u); // text has colours of its own
    EXPECT_EQ(cell_middle(green.picture, 0x80), 0x000000u);
    EXPECT_EQ(cell_middle(green.picture, 0x8F), 0x00E000u);
    EXPECT_EQ(cell_middle(green.picture, 0x9F), 0xD0FF00u);
    EXPECT_EQ(cell_middle(green.picture, 0xBF), 0xFF0000u);
    EXPECT_EQ(cell_middle(green.picture, 0xFF), 0xF07000u);
    EXPECT_EQ(green.picture.at(5, 5), 0x000000u); // the border of text is black

    const RunResult orange = run("laser210", {}, {{5, KEYCODE_C, 60}});
    EXPECT_EQ(cell_middle(orange.picture, 0x20), 0x401000u);
    EXPECT_EQ(cell_middle(orange.picture, 0x60), 0xFFC418u);
    EXPECT_EQ(cell_middle(orange.picture, 0xFF), 0xF07000u);
}

TEST_F(Laser, GraphicsShowsFourColoursADotInEitherSet) {
    // Byte 0x1B holds the colour numbers 0, 1, 2 and 3 from the left.
    const RunResult first = run("laser310", {}, {{5, KEYCODE_G, 60}});
    EXPECT_THAT((std::array{graphics_dot(first.picture, 0, 20), graphics_dot(first.picture, 1, 20),
                            graphics_dot(first.picture, 2, 20), graphics_dot(first.picture, 3, 20)}),
                ElementsAre(0x00E000u, 0xD0FF00u, 0x0000FFu, 0xFF0000u));
    EXPECT_EQ(first.picture.at(5, 5), 0x00E000u); // the border takes the set's first colour
    // Line 0 shows bytes 0-15: byte 1 is three dots of colour 0 and one of colour 1.
    EXPECT_EQ(graphics_dot(first.picture, 7, 0), 0xD0FF00u);

    const RunResult second = run("laser310", {}, {{5, KEYCODE_G, 60}, {5, KEYCODE_C, 60}});
    EXPECT_THAT((std::array{graphics_dot(second.picture, 0, 20), graphics_dot(second.picture, 1, 20),
                            graphics_dot(second.picture, 2, 20), graphics_dot(second.picture, 3, 20)}),
                ElementsAre(0xE0E090u, 0x00FFA0u, 0xFF00FFu, 0xF07000u));
    EXPECT_EQ(second.picture.at(5, 5), 0xE0E090u);
}

TEST_F(Laser, TheLaser110ShowsTheColoursInGrey) {
    const RunResult result = run("laser110", {}, {{5, KEYCODE_G, 60}});
    // trunc(0.299 R + 0.587 G + 0.114 B) of green, yellow, blue and red.
    EXPECT_THAT((std::array{graphics_dot(result.picture, 0, 20), graphics_dot(result.picture, 1, 20),
                            graphics_dot(result.picture, 2, 20), graphics_dot(result.picture, 3, 20)}),
                ElementsAre(0x838383u, 0xD3D3D3u, 0x1D1D1Du, 0x4C4C4Cu));
}

TEST_F(Laser, KeysReadLowInTheirRowsAndTheEditingKeysPressTheirLetters) {
    const struct {
        ControlCode key;
        u8 cell;
    } cases[] = {
        {CODE_NONE, 0x3F},         {KEYCODE_R, 0x1F}, // row 1 bit 5
        {KEYCODE_B, 0x3E},                            // row 3 bit 0
        {KEYCODE_LEFT, 0x1B},                         // M and CTRL
        {KEYCODE_BACKSPACE, 0x1B},                    // M and CTRL too
        {KEYCODE_UP, 0x39},                           // full stop and CTRL
        {KEYCODE_INSERT, 0x39},                       // L and CTRL
    };
    for (const auto& [key, cell] : cases) {
        const RunResult result = run("vz200", {}, {{5, key, 60}}, 20);
        ASSERT_EQ(result.memory.size(), 7u);
        EXPECT_THAT(result.memory[0], ElementsAre(cell)) << key;
    }
}

TEST_F(Laser, TheSpeakerSwapsItsLevelsOnceALoopOfTheFirmware) {
    // Each half period is one pass of the loop, 253 + 16 x 100 cycles.
    for (const auto& [system, clock] : {std::pair{"laser210", 3'579'500.0}, {"laser310", 3'546'800.0}}) {
        const RunResult result = run(system, {}, {}, 60);
        const Track sound = Track::from_interleaved(result.sound.samples, result.sound.rate, result.sound.channels);
        EXPECT_NEAR(sound.part(0.3).pitch(), clock / (2 * 1'853), 2.0) << system;
    }
}

/// Frame 5 sets the switches and resets; frame 10 stores 0x5A at 0x9000, above the Laser 210's own RAM, in the
/// module's range. The peeks read 0x9000 and the disk-operating ROM's first byte.
RunResult run_switches(std::optional<u16> switches) {
    const auto step = [=](int frame) {
        if (frame == 5 && switches) {
            set_switch("16K RAM module", *switches & 0x80);
            set_switch("DOS extension", *switches & 0x40);
            machine_reset();
        }
        if (frame == 10) cpunum_write_byte(0, 0x9000, 0x5A);
    };
    return run_program({.arguments = {"laser210", "-noautoframeskip", "-nothrottle"},
                        .frames = 20,
                        .peeks = {{0, 0x9000, 1}, {0, 0x4000, 1}},
                        .on_frame = step});
}

TEST_F(Laser, TheSwitchesDecideAtAResetWhetherTheRamModuleAndTheDiskRomAreThere) {
    write_file("software/laser210/vzdos.rom", Bytes(8_KiB, 0xA5));
    const struct {
        std::optional<u16> switches;
        u8 module, dos;
    } cases[] = {
        {std::nullopt, 0x5A, 0xA5}, // both on, as they start
        {0x00, 0x00, 0xA5},         // the ROM read at power-on stays
        {0x40, 0x00, 0xA5},
        {0x80, 0x5A, 0xA5},
    };
    for (const auto& [switches, module, dos] : cases) {
        const RunResult result = run_switches(switches);
        ASSERT_EQ(result.memory.size(), 2u);
        EXPECT_THAT(result.memory[0], ElementsAre(module)) << switches.value_or(0xC0);
        EXPECT_THAT(result.memory[1], ElementsAre(dos)) << switches.value_or(0xC0);
    }
    // Without the file the area keeps what it held: nothing.
    std::filesystem::remove("software/laser210/vzdos.rom");
    EXPECT_THAT(run_switches(std::nullopt).memory[1], ElementsAre(0x00));
}

// The machine reads the ROM's 8 KiB of the file, and a longer file gives its first. One in the system's archive is
// inflated only up to the ROM's length: a longer member is told as too long and left out, as a missing file is.
TEST_F(Laser, TheDiskRomIsItsFilesFirst8KiBAndALongerArchivedOneIsTold) {
    expect_roms_of_8_kib({.arguments = {"laser210", "-noautoframeskip", "-nothrottle"}, .frames = 10}, 0x4000, 0xA5,
                         {"software", "laser210", "vzdos.rom"}, "disk ROM");
}

Bytes snapshot(u8 kind, u16 start, const Bytes& data) {
    return ByteWriter().text("VZF0").pad_to(21).byte(kind).le16(start).bytes(data).data;
}

TEST_F(Laser, AMachineCodeSnapshotSetsItsEntryAndTheFirmwareRunsIt) {
    // At 0x7A00: graphics, then 0xAA (colour 2, blue) over the whole picture, and stop.
    const Bytes program = {
        0x3E, 0x08,       // LD A,08h
        0x32, 0x00, 0x68, // LD (6800h),A
        0x21, 0x00, 0x70, // LD HL,7000h
        0x36, 0xAA,       // LD (HL),AAh
        0x23,             // INC HL
        0x7C,             // LD A,H
        0xFE, 0x74,       // CP 74h
        0x20, 0xF8,       // JR NZ,-8
        0x18, 0xFE,       // JR $
    };
    write_file("game.vz", snapshot(0xF1, 0x7A00, program));
    const RunResult result = run("laser110", {"-snapshot", "./game.vz"}, {}, 50);
    EXPECT_THAT(result.memory[2], ElementsAre(0x00, 0x7A));
    EXPECT_EQ(graphics_dot(result.picture, 10, 10), 0x1D1D1Du);
    EXPECT_EQ(graphics_dot(result.picture, 60, 60), 0x1D1D1Du);
}

TEST_F(Laser, ABasicSnapshotSetsTheProgramsStartAndEnd) {
    write_file("prog.vz", snapshot(0xF0, 0x7AE9, Bytes(0x20, 0x55)));
    const RunResult result = run("laser310", {"-snapshot", "./prog.vz"}, {}, 50);
    EXPECT_THAT(result.memory[3], ElementsAre(0xE9, 0x7A));
    EXPECT_THAT(result.memory[4], ElementsAre(0x09, 0x7B, 0x09, 0x7B, 0x09, 0x7B));
    EXPECT_THAT(result.memory[2], ElementsAre(0x00, 0x00)); // no machine code to enter
}

TEST_F(Laser, RefusesASnapshotWithoutItsHeaderOrPastTheEndOfMemoryAndLoadsNothing) {
    Bytes past_the_end = snapshot(0xF1, 0xB700, Bytes(0x4901, 0x3E)); // one byte more than reaches 0xFFFF
    const struct {
        Bytes file;
        const char* message;
    } cases[] = {
        {Bytes(23, 0xF1), "a snapshot has a header of 24 bytes"},
        {past_the_end, "pass the end of memory"},
    };
    for (const auto& [file, message] : cases) {
        write_file("bad.vz", file);
        const RunResult result = run("laser310", {"-snapshot", "./bad.vz"}, {}, 50);
        EXPECT_THAT(result.output + result.errors, HasSubstr(message));
        ASSERT_EQ(result.memory.size(), 7u);
        EXPECT_THAT(result.memory[2], ElementsAre(0x00, 0x00));
        EXPECT_THAT(result.memory[6], ElementsAre(0x00)); // where the data would have begun
    }
    // The same data one byte shorter end at 0xFFFF, and load.
    past_the_end.pop_back();
    write_file("good.vz", past_the_end);
    const RunResult good = run("laser310", {"-snapshot", "./good.vz"}, {}, 50);
    ASSERT_EQ(good.memory.size(), 7u);
    EXPECT_THAT(good.memory[6], ElementsAre(0x3E));

    write_file("empty.vz", Bytes{});
    const RunResult empty = run("laser310", {"-snapshot", "./empty.vz"}, {}, 50);
    EXPECT_THAT(empty.output + empty.errors, HasSubstr("the file is empty"));
}

/// A bit cell of 6 samples: a 1 changes sign five times, a 0 three times.
int bit_at(const CassetteImage& tape, int at) {
    int changes = 0;
    for (int i = at + 1; i < at + 6; ++i) changes += (tape.sample(0, i) > 0) != (tape.sample(0, i - 1) > 0);
    return changes == 5 ? 1 : changes == 3 ? 0 : -1;
}

int byte_at(const CassetteImage& tape, int at) {
    int value = 0;
    for (int bit = 0; bit < 8; ++bit) {
        const int got = bit_at(tape, at + 6 * bit);
        if (got < 0) return -1;
        value = value << 1 | got;
    }
    return value;
}

TEST(LaserTape, BytesDecodeBackAt600BitsASecondAfterTheSilence) {
    const Bytes file = {0x80, 0xFE, 0x00, 0x5A, 0x00, 0xA5, 0xFF};
    const std::optional<CassetteImage> tape = cassette_open(file, vtech1::vtech1_cas_format);
    ASSERT_TRUE(tape);
    EXPECT_EQ(tape->info().sample_frequency, 3'600);
    EXPECT_EQ(tape->info().sample_count, 48 * int(file.size()) + 11'600);
    for (int i = 0; i < 8'000; i += 997) EXPECT_EQ(tape->sample(0, i), 0) << i;

    // The first zero byte is followed by 12 samples of the low level; the second is not.
    int at = 8'000;
    for (std::size_t k = 0; k < file.size(); ++k) {
        EXPECT_EQ(byte_at(*tape, at), file[k]) << k;
        at += 48;
        if (k == 2) {
            for (int i = 0; i < 12; ++i) EXPECT_LT(tape->sample(0, at + i), 0);
            at += 12;
        }
    }
    for (int i = at; i < tape->info().sample_count; i += 331) EXPECT_EQ(tape->sample(0, i), 0) << i;

    const std::optional<CassetteImage> empty = cassette_open(Bytes{}, vtech1::vtech1_cas_format);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->info().sample_count, 11'600);
    // The longest file that the deck takes: of a byte more, even the bytes that make the shortest tape make too long a
    // one.
    EXPECT_FALSE(cassette_open(Bytes(vtech1::vtech1_cas_format.longest_file + 1), vtech1::vtech1_cas_format));
}

TEST_F(Laser, APlayingTapeReachesBitSixOfTheKeyboard) {
    Bytes file(600, 0x55);
    write_file("tape.cas", file);
    const RunResult playing = run("laser310", {"-cassette", "./tape.cas"}, {}, 200);
    ASSERT_EQ(playing.memory[1].size(), 3u);
    EXPECT_EQ(playing.memory[1][1] & 0x40, 0x00); // some reading saw the tape high
    EXPECT_EQ(playing.memory[1][2] & 0x40, 0x40); // and some saw it low
    const RunResult silent = run("laser310", {}, {}, 20);
    EXPECT_EQ(silent.memory[1][1] & 0x40, 0x40);
}

} // namespace

namespace {

constexpr std::size_t DISK_SIZE = 40 * 2'464;

/// The disk program as a snapshot, with the bytes to pass over before it writes and the 200 bytes it writes.
Bytes disk_snapshot(const Bytes& program, u16 skip, const Bytes& data) {
    Bytes memory = program;
    memory[3] = u8(skip);
    memory[4] = u8(skip >> 8);
    std::ranges::copy(data, memory.begin() + 0x100);
    return snapshot(0xF1, 0x7A00, memory);
}

class LaserDisk : public Laser {
protected:
    void SetUp() override {
        Laser::SetUp();
        program = read_guest("vtech1_disk");
        if (program.empty()) GTEST_SKIP() << skip_reason();
        for (int i = 0; i < 200; ++i) data.push_back(u8(i * 37 + 11));
        write_file("disk.dsk", Bytes(DISK_SIZE, 0xE5));
    }

    RunResult run_disk(u16 skip) {
        write_file("disk.vz", disk_snapshot(program, skip, data));
        return run_program({.arguments = {"laser310", "-snapshot", "./disk.vz", "-floppydisk", "./disk.dsk",
                                          "-noautoframeskip", "-nothrottle"},
                            .frames = 60,
                            .peeks = {{0, 0x8000, 200}, {0, 0x7F80, 1}},
                            .capture_output = true});
    }

    Bytes program, data;
};

TEST_F(LaserDisk, ATrackWrittenCellByCellReachesTheImageAndReadsBack) {
    const RunResult result = run_disk(0);
    ASSERT_EQ(result.memory.size(), 2u);
    EXPECT_THAT(result.memory[1], ElementsAre(0xAA)) << "the program did not finish";
    EXPECT_EQ(result.memory[0], data);

    // The head stepped out to track 0, where the image begins; the rest of the image is as it was.
    const Bytes disk = read_file("disk.dsk");
    ASSERT_EQ(disk.size(), DISK_SIZE);
    EXPECT_EQ(Bytes(disk.begin(), disk.begin() + 200), data);
    EXPECT_TRUE(std::all_of(disk.begin() + 200, disk.end(), [](u8 byte) { return byte == 0xE5; }));
}

TEST_F(LaserDisk, AWriteThatRunsPastTheTrackKeepsOffTheNextTrack) {
    // From byte 2400 on, only the first 64 of the 200 bytes lie in the track's 2464.
    const RunResult result = run_disk(2'400);
    ASSERT_EQ(result.memory.size(), 2u);
    EXPECT_THAT(result.memory[1], ElementsAre(0xAA));
    const Bytes disk = read_file("disk.dsk");
    ASSERT_EQ(disk.size(), DISK_SIZE);
    EXPECT_EQ(Bytes(disk.begin() + 2'400, disk.begin() + 2'464), Bytes(data.begin(), data.begin() + 64));
    const auto blank = [](u8 byte) { return byte == 0xE5; };
    EXPECT_TRUE(std::all_of(disk.begin(), disk.begin() + 2'400, blank));
    EXPECT_TRUE(std::all_of(disk.begin() + 2'464, disk.end(), blank));
}

// ---- The disk interface worked from outside.

/// The next bytes under the head, eight bits read for each.
Bytes bytes_under_the_head(int count) {
    Bytes bytes;
    for (int bit = 1; bit <= 8 * (count + 1); ++bit) {
        vtech1::vtech1_fdc_r(2); // the next bit is there
        const u8 value = vtech1::vtech1_fdc_r(1);
        if (bit % 8 == 0 && bit > 8) bytes.push_back(value); // after the byte that the interface held before
    }
    return bytes;
}

TEST(LaserDiskInterface, ATrackThatTheFileDoesNotHoldReadsBlankAndNotAsTheTrackBefore) {
    MediaBench bench([](DeviceConfigBlock& config) {
        config.add({.type = DEVICE_FLOPPY,
                    .count = 2,
                    .extensions = "dsk",
                    .open_mode = IMAGE_RW_OR_READ,
                    .load_file = vtech1::device_load_vtech1_floppy});
    });
    ASSERT_TRUE(bench.mount(floppy_slot(0), "0.dsk", Bytes(DISK_SIZE, 0xA5)));
    ASSERT_TRUE(bench.mount(floppy_slot(1), "1.dsk", Bytes(DISK_SIZE, 0x5A)));
    vtech1::vtech1_fdc_power_on();
    // Both heads start beyond the last track; drive 0's steps out two half-tracks, to track 39.
    for (const u8 phase : {0x01, 0x08, 0x04}) vtech1::vtech1_fdc_w(0, 0x50 | phase);
    EXPECT_EQ(bytes_under_the_head(4), Bytes(4, 0xA5));
    vtech1::vtech1_fdc_w(0, 0xC4); // drive 1
    EXPECT_EQ(bytes_under_the_head(4), Bytes(4, 0x00));
}

} // namespace
