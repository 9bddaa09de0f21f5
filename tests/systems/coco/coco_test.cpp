// The Color Computers, the Dragons and the MC-10, in the real program and with firmware of our own.
#include "base/byte_writer.h"
#include "core/scheduler.h"
#include "core/timer.h"
#include "cpu/m6809/m6809.h"
#include "input/ports.h"
#include "media/cassette.h"
#include "media/ram.h"
#include "support/archived_file.h"
#include "support/file_size_limit.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"
#include "support/switches.h"
#include "support/tandy_firmware.h"
#include "systems/coco/formats.h"
#include "systems/coco/machine.h"

#include <gmock/gmock.h>
#include <zlib.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <numeric>
#include <string>

namespace {

using Bytes = std::vector<u8>;
using testing::HasSubstr;

constexpr u32 BLACK = 0x000000, RED = 0xFF0000, GREEN = 0x00FF00, BLUE = 0x0000FF, WHITE = 0xFFFFFF;
constexpr int TOP_LINE = 11; // of the visible area

// A block as it lies on tape: type 1, length 5, five letters and a check byte. The check byte is
// the sum of all that precedes it, cut to eight bits: 6 + 384 = 390, which leaves 0x86.
const Bytes TAPE_BLOCK = {1, 5, 'H', 'O', 'X', 'E', 'L', u8(1 + 5 + 'H' + 'O' + 'X' + 'E' + 'L')};

// Measures the sound from `from` seconds onward, so that the silence before a typed key starts its
// tone doesn't disturb the result.
double pitch(const RunResult& run, double from) {
    return Track::from_interleaved(run.sound.samples, run.sound.rate, run.sound.channels).part(from).pitch();
}

class Coco : public testing::Test {
protected:
    // The first argument must be the system's name, as it also chooses where the firmware goes.
    // The script is taken by value, so the options added here don't pile up when a test runs the
    // same script twice.
    RunResult run(RunScript script) {
        install_coco_firmware(script.arguments[0]);
        script.arguments.insert(script.arguments.end(), {"-noautoframeskip", "-nothrottle"});
        script.capture_output = true;
        return run_program(script);
    }

    /// With a processor that only counts IRQs, at 0x10, and a first step that comes after the status window has gone.
    void probe_idle(const std::vector<std::string>& arguments, std::vector<std::function<void()>> steps,
                    int frames_per_step = 3) {
        // The image is patched in three ways. Offset 0x2800, which the processor sees at 0xA800,
        // gets the idle loop; `andcc #$EF` there clears the mask bit that would hold IRQs back.
        // The reset vectors at the ends of the 16 KB and 32 KB images both lead to it. The bytes
        // 0x11, 0x44 and 0x22 at offsets 0, 0x4000 and 0x8000 let a test tell which part of the
        // ROM answers at an address.
        Bytes rom = coco_firmware();
        copy_bytes(slice(rom, 0x2800), Bytes{0x10, 0xCE, 0x03, 0x00, 0x1C, 0xEF, 0x20, 0xFE}); // lds; andcc; bra *
        for (const u32 vector : {0x3FFE, 0x7FFE}) store_be<u16>(&rom[vector], 0xA800);
        rom[0] = 0x11;
        rom[0x4000] = 0x44;
        rom.resize(0x8001, 0x22);
        install_rom_image(arguments[0], rom);
        // The empty steps last 33 frames whatever the step length: 11 steps of 3 frames, 3 of 11
        // or 33 of 1. A step length that doesn't divide 33 shortens the wait, and one above 33
        // removes it.
        steps.insert(steps.begin(), 33 / frames_per_step, [] {});
        probe(arguments, steps, frames_per_step);
    }

    // Made anew with the fixture for each test and kept until the test ends, so a tape or disk
    // that one run writes is still there for the next run of the same test.
    ScratchFolder folder;
};

TEST_F(Coco, EveryModelShowsTextEchoesKeysAndCountsFields) {
    for (const std::string system :
         {"coco", "cocoe", "coco2", "coco2b", "coco3", "coco3p", "coco3h", "dragon32", "dragon64", "cp400"}) {
        SCOPED_TRACE(system);
        // The text screen starts at 0x400 with 32 cells to a row, so 0x420 is the start of the
        // second row, where the typed keys are echoed. The word at 0x10 is the firmware's count of
        // field interrupts.
        const RunResult result =
            run({.arguments = {system}, .frames = 100, .typing = {{5, "hox"}}, .peeks = {{0, 0x420, 4}, {0, 0x10, 2}}});
        EXPECT_EQ(as_text(result.memory.at(0)), "HOX`");
        EXPECT_NEAR(load_be<u16>(result.memory[1].data()), 100, 2);
        if (system.starts_with("coco3")) continue; // whose palette starts black
        // Column 31 is the last of the left border, 32 begins the first text cell, and 40 begins
        // the second, as a cell is 8 dots wide.
        EXPECT_EQ(result.picture.at(31, 38 - TOP_LINE), BLACK);
        EXPECT_EQ(result.picture.at(32, 38 - TOP_LINE), RED);
        EXPECT_EQ(result.picture.at(40, 38 - TOP_LINE), GREEN);
    }
}

TEST_F(Coco, TheDacSoundsAtThePitchOfItsLoopAndTwiceThatAtTheSamsFastRate) {
    // The S key starts a loop that takes 2000 processor cycles for a full wave: 894,886 / 2000 is
    // about 447 Hz.
    RunScript script = {.arguments = {"coco"}, .frames = 90, .typing = {{5, "s"}}};
    EXPECT_NEAR(pitch(run(script), 0.7), 894'886 / 2000.0, 1);
    // The SAM takes its settings from the address that is written, not from the data: an odd
    // address sets a bit and the even one below it clears the bit. The 0 here therefore still
    // switches the fast rate on, which halves the time of the loop.
    script.on_frame = [](int) { poke(0xFFD7, 0); };
    EXPECT_NEAR(pitch(run(script), 0.7), 894'886 / 1000.0, 2);
}

TEST_F(Coco, FirmwareReadsATape) {
    // Three leader bytes and the sync byte 0x3C come before the block. The firmware stores what
    // follows the sync, so type, length and check byte are expected in memory with the letters.
    write_file("tape.cas", ByteWriter().fill(3, 0x55).byte(0x3C).bytes(TAPE_BLOCK).data);
    for (const char* system : {"coco2", "dragon32"}) {
        const RunResult result = run({.arguments = {system, "-cassette", "./tape.cas"},
                                      .frames = 200,
                                      .typing = {{5, "t"}},
                                      .peeks = {{0, 0x600, 8}}});
        EXPECT_EQ(result.memory.at(0), TAPE_BLOCK) << system;
    }
}

TEST_F(Coco, ARecordedToneIsHeardFromTheTapeInANewRun) {
    const std::vector<std::string> arguments = {"coco", "-cassette", "./tape.wav"};
    // Recording starts at frame 20, when the tone of the S key is already sounding, and lasts
    // about 100 frames. The second run plays for 80, so it doesn't reach the end of the recording.
    const auto record = [](int frame) {
        if (frame != 20) return;
        cassette_change_state(cassette_slot(), CASSETTE_RECORD, CASSETTE_MODE_MASK);
        poke(0xFF21, 0x3C); // the motor
    };
    run({.arguments = arguments, .frames = 120, .typing = {{5, "s"}}, .on_frame = record});

    // No key is typed in this run, so a tone can come only from the tape. Both writes are repeated
    // every frame, which keeps the motor on and the tape selected whatever the firmware does with
    // these registers meanwhile.
    const auto listen = [](int) {
        poke(0xFF21, 0x3C);
        poke(0xFF01, 0x3C); // the multiplexer's second input
    };
    EXPECT_NEAR(pitch(run({.arguments = arguments, .frames = 80, .on_frame = listen}), 0.5), 894'886 / 2000.0, 1);
}

TEST_F(Coco, FirmwareCopiesASectorThroughEitherDiskController) {
    const Bytes sectors = random_bytes(35 * 18 * 256, 1);
    // Sectors are numbered from 1, so sector 5 of track 2 has 2 x 18 + 4 = 40 sectors before it
    // and starts at byte 10,240 of the data, after any header.
    const std::size_t fifth = (2 * 18 + 4) * 256;
    const Bytes vdk_header = {'d', 'k', 12, 0, 0x10, 0x10, 0, 0, 35, 1, 0, 0};
    // The same sectors are stored in three ways: with no header, with a JVC header of one byte
    // that gives 18 sectors a track, and with a VDK header of 12 bytes that gives 35 tracks and
    // one side.
    for (const auto& [system, name, header] : {std::tuple{"coco2", "./a.dsk", Bytes{}},
                                               {"coco3", "./b.dsk", Bytes{18}},
                                               {"dragon32", "./c.vdk", vdk_header}}) {
        Bytes file = ByteWriter().bytes(header).bytes(sectors).data;
        write_file(name, file);
        const RunResult result = run({.arguments = {system, "-floppydisk", name},
                                      .frames = 40,
                                      .typing = {{5, "d"}},
                                      .peeks = {{0, 0x12, 1}, {0, 0x600, 256}}});
        EXPECT_EQ(result.memory.at(0), Bytes{0}) << system;
        EXPECT_THAT(result.memory[1], testing::ElementsAreArray(slice(sectors, fifth, 256))) << system;
        // The expected file is the original with sector 5 copied over sector 6, the next 256
        // bytes. Comparing whole files also shows that the header and the other sectors were left
        // alone.
        copy_bytes(slice(file, header.size() + fifth + 256), slice(sectors, fifth, 256));
        EXPECT_TRUE(read_file(name) == file) << system;
    }
}

// A JVC header that gives more sides or longer sectors than the format has is refused as the disk goes in, with its
// reason: these three bytes give 255 sides of 198 sectors of 32 KiB, and the copy's write on track 2 would fill the
// file with filler towards 3.3 GB. Files are held to 1 MiB, so that a write that got through shows without filling
// the disk.
TEST_F(Coco, AJvcHeaderOfMoreSidesOrLongerSectorsThanTheFormatHasIsRefused) {
    write_file("d.dsk", Bytes{0xC6, 0xFF, 0x08});
    const FileSizeLimit limit(1_MiB);
    const RunResult result =
        run({.arguments = {"coco2", "-floppydisk", "./d.dsk"}, .frames = 40, .typing = {{5, "d"}}});
    EXPECT_NE(result.exit_code, 0);
    EXPECT_THAT(result.errors, testing::HasSubstr("./d.dsk: its JVC header gives 255 sides and sector size code 8"));
    // The length is still that of the header alone, so the refused disk was neither formatted nor
    // extended.
    EXPECT_EQ(read_file("d.dsk").size(), 3u);
}

/// A DMK image whose sector 5 of track 2 holds `sector`.
void write_dmk_image(const std::string& name, std::span<const u8> sector) {
    // The image is built in a memory buffer. It must be closed before its bytes are written out,
    // because a track just written may still be in the format's cache and not yet in the buffer.
    FileHandle file = {.kind = FILE_BUFFER};
    FloppyImage disk;
    floppy_create(disk, file, coco::floppyoptions_coco[3], nullptr);
    floppy_write_sector(disk, 0, 2, 5, 0, sector);
    floppy_close(disk);
    write_file(name, file.data);
}

/// Sector 6 of track 2, to which the firmware copies sector 5.
Bytes copied_sector(const std::string& name) {
    // Works on a copy of the file in memory, so looking at the result can't change the file on
    // disk.
    FileHandle file = {.kind = FILE_BUFFER, .data = read_file(name)};
    FloppyImage disk;
    Bytes copy(256);
    floppy_open(disk, file, "dmk", coco::floppyoptions_coco[3], true);
    EXPECT_EQ(floppy_read_sector(disk, 0, 2, 6, 0, copy), FloppyError::SUCCESS);
    return copy;
}

TEST_F(Coco, FirmwareCopiesASectorOfADmkImage) {
    const Bytes sector = random_bytes(256, 2);
    write_dmk_image("disk.dmk", sector);
    run({.arguments = {"dragon64", "-floppydisk", "./disk.dmk"}, .frames = 40, .typing = {{5, "d"}}});
    EXPECT_EQ(copied_sector("disk.dmk"), sector);
}

// The format keeps the track that is written in its cache; it reaches the file a second or two after the writing
// stopped, so that a run killed some seconds later keeps the copy. In a process of its own, as the kill ends it.
TEST_F(Coco, ASectorCopiedOnADmkImageSurvivesAKillSecondsLater) {
    const Bytes sector = random_bytes(256, 2);
    write_dmk_image("disk.dmk", sector);
    // The child process shares the working folder, so the parent can read the image it leaves. The
    // run is 20 frames longer than the kill needs: if the signal didn't come, the child would end
    // another way and the expectation would fail.
    EXPECT_EXIT(run({.arguments = {"dragon64", "-floppydisk", "./disk.dmk"},
                     .frames = 320,
                     .typing = {{5, "d"}},
                     .on_frame =
                         [](int frame) {
                             // SIGKILL can't be caught, so nothing that is done on a normal exit
                             // can write the track. What the file holds was written during the 295
                             // or so frames, about five seconds, since the key.
                             if (frame == 300) std::raise(SIGKILL);
                         }}),
                testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(copied_sector("disk.dmk"), sector);
}

TEST_F(Coco, ACartridgeStartsItselfAndAShortOneRepeats) {
    write_file("game.ccc", Bytes{0x86, 0x5A, 0x97, 0x20, 0x20, 0xFE, 0, 0}); // lda #$5A; sta <$20; bra *
    for (const char* system : {"coco", "coco3", "dragon64"}) {
        const RunResult result =
            run({.arguments = {system, "-cart", "./game.ccc"}, .peeks = {{0, 0x20, 1}, {0, 0xD000, 2}}});
        // Nothing is typed, so 0x5A at 0x20 shows that the cartridge started by itself. Address
        // 0xD000 is 4096 bytes into the cartridge space, a multiple of the file's 8 bytes, so its
        // first two bytes appear there again.
        EXPECT_THAT(result.memory, testing::ElementsAre(Bytes{0x5A}, Bytes{0x86, 0x5A})) << system;
    }
}

/// Sets a file's last four bytes so that it has the given CRC, by running the CRC backwards over them.
void force_crc(Bytes& file, u32 wanted) {
    // The file must have at least four bytes, and whatever its last four held is lost. The
    // inversion undoes the one that ends a CRC-32 and gives the register's final state.
    u32 state = ~wanted;
    // Undoes one shift of the reflected CRC for each step. The polynomial has its top bit set, so
    // a set top bit means that the forward step shifted out a 1 and mixed the polynomial in; both
    // are reversed. After 32 steps this is the state with the last four bytes already mixed in.
    for (int step = 0; step < 32; ++step) state = bit(state, 31) ? (state ^ 0xEDB88320) << 1 | 1 : state << 1;
    // Exclusive-or with the state after the rest of the file leaves just the four bytes that lead
    // from one state to the other. They are stored lowest byte first, the order in which the CRC
    // takes them.
    store_le<u32>(&file[file.size() - 4], state ^ ~u32(crc32(0, file.data(), u32(file.size() - 4))));
}

TEST_F(Coco, AKnownCartridgeSwitchesBanks) {
    Bytes file(64_KiB);
    // Each 16 KB bank is marked 0x100 bytes from its start, which the processor sees at 0xC100.
    for (int bank = 0; bank < 4; ++bank) file[bank * 16_KiB + 0x100] = u8(0xB0 + bank);
    // The CRC is what makes the file a known cartridge, so it must be forced last: a marker
    // written afterwards would change it.
    force_crc(file, 0xBF4AD8F8);
    write_file("banked.ccc", file);
    const auto step = [] {
        EXPECT_EQ(peek(0xC100), 0xB0);
        // A 5 selects bank 1: with four banks the two low bits decide, and 5 & 3 = 1.
        poke(0xFF40, 5);
        EXPECT_EQ(peek(0xC100), 0xB1);
    };
    for (const char* system : {"coco", "coco3"}) probe_idle({system, "-cart", "./banked.ccc"}, {step});
}

TEST_F(Coco, TheOrchestraPlaysAndOneLongCartridgeShowsItsSecondHalf) {
    Bytes file(32_KiB);
    copy_bytes(file, Bytes{0x20, 0xFE}); // bra *
    // The mark lies in the second 16 KB only, so finding it at 0xC100 shows that this half is
    // mapped. The first half would give 0 there.
    file[16_KiB + 0x100] = 0xB1;
    force_crc(file, 0x25C3AA70);
    write_file("long.ccc", file);
    probe_idle({"coco", "-cart", "./long.ccc"}, {[] { EXPECT_EQ(peek(0xC100), 0xB1); }});

    // The same contents get another CRC, which makes the file a different known cartridge. Only
    // the last four bytes change, so the loop at the start remains.
    force_crc(file, 0x15FB39AF);
    write_file("orch90.ccc", file);
    // Even frames write 0 to 0xFF7A and odd frames 0xFF to 0xFF7B. The expected tone repeats every
    // two frames, at 59.7 / 2, or about 30 Hz.
    const auto toggle = [](int frame) { poke(0xFF7A + frame % 2, u8(frame % 2 * 0xFF)); };
    EXPECT_NEAR(pitch(run({.arguments = {"coco", "./orch90.ccc"}, .frames = 60, .on_frame = toggle}), 0.3), 59.7 / 2,
                1);
}

TEST_F(Coco, EachKindOfTrailerGivesItsRegisters) {
    // Each case gives the trailer's length, the places of the program counter and of a PIA control
    // byte in it, and the registers expected, in the order in which `check` reads them.
    const struct {
        int length, pc_at, pia_control_at;
        std::vector<u32> registers;
    } cases[] = {
        {35, 33, 0, {0, 0, 0, 0x03D7, 0, 0, 0, 0}},
        {354, 33, 352, {0x2423, 0x2625, 0x2827, 0x2A29, 44, 45, 46, 49}},
        {360, 37, 358, {0x2827, 0x2A29, 0x2C2B, 0x2E2D, 48, 49, 50, 55}},
        {457, 33, 59, {0x2423, 0x2625, 0x2827, 0x2A29, 44, 45, 46, 55}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.length);
        Bytes trailer(test.length);
        // Places 35 and 36 hold 0x23 and 0x24, so a register read from there, low byte first, is
        // 0x2423: a wrong value names the place it came from. In the longest trailer the numbers
        // start again at 0 after 255.
        std::iota(trailer.begin(), trailer.end(), 0); // each byte tells its place
        // The program counter can't keep its place numbers: it must lead to the two-byte loop
        // loaded at 0x3000, so that the registers are still untouched when the check comes.
        store_le<u16>(&trailer[test.pc_at], 0x3000);
        trailer[test.pia_control_at] = 0x34;
        write_file("game.pak", ByteWriter().le16(2).le16(0x3000).be16(0x20FE).bytes(trailer).data); // bra *
        const auto check = [&] {
            std::vector<u32> registers;
            for (const int code : {M6809_X, M6809_Y, M6809_U, M6809_S, M6809_DP, M6809_B, M6809_A, M6809_CC})
                registers.push_back(activecpu_get_reg(code));
            EXPECT_EQ(registers, test.registers);
            EXPECT_EQ(activecpu_get_reg(M6809_PC), 0x3000);
            // The top two bits of a PIA control register are interrupt flags that the chip sets
            // itself, so they are masked out.
            EXPECT_EQ(peek(0xFF03) & 0x3F, 0x34);
        };
        probe_idle({"dragon64", "-snapshot", "./game.pak"}, {check});
    }
}

TEST_F(Coco, ASnapshotResumesAndABadOneChangesNothing) {
    ByteWriter pak;
    // Four bytes of header, length and load address, come before these eight, so the trailer
    // starts at byte 12 of the file; hence the `12 +` in the places below.
    pak.le16(8).le16(0x3000).bytes(Bytes{0xED, 0x84, 0x20, 0xFE, 0, 0, 0, 0xAF}); // std ,x; bra *; a blue cell
    // In the trailer's terms: the program counter at 33, X at 35, B at 45, A at 46 and the
    // condition codes at 49, where 0x50 masks both interrupts. Storing D through X then puts 0x12,
    // 0x34 at 0x3004, which shows that the program resumed with its registers.
    pak.fill(33).le16(0x3000).le16(0x3004).pad_to(12 + 45).byte(0x34).byte(0x12).pad_to(12 + 49).byte(0x50);
    pak.pad_to(12 + 58).le16(0x3000).le16(0x3200).pad_to(12 + 354);
    write_file("game.pak", pak.data);
    for (const char* system : {"coco3", "coco"}) {
        const RunResult result =
            run({.arguments = {system, "-snapshot", "./game.pak"}, .frames = 40, .peeks = {{0, 0x3004, 2}}});
        EXPECT_EQ(result.memory.at(0), (Bytes{0x12, 0x34})) << system;
        if (system == std::string("coco")) {
            // The blue cell is the byte at 0x3007, the eighth of a screen that starts at 0x3000.
            EXPECT_EQ(result.picture.at(32 + 7 * 8, 38 - TOP_LINE), BLUE);
        }
    }

    // The whole file of 366 bytes is refused by the Dragon 32 for its memory. Nine bytes end after
    // five of the eight that the header promises. 112 bytes leave a trailer of 100, a length that
    // no kind has.
    for (const auto& [system, length, message] :
         {std::tuple{"dragon32", 366, "64 KB"}, {"coco", 9, "cut short"}, {"coco", 112, "trailer"}}) {
        const Bytes bad(pak.data.begin(), pak.data.begin() + length);
        write_file("bad.pak", bad);
        const RunResult result = run({.arguments = {system, "-snapshot", "./bad.pak"}, .peeks = {{0, 0x3000, 1}}});
        EXPECT_THAT(result.output + result.errors, HasSubstr(message));
        // 0xCD is what the RAM holds before anything is loaded, so not even the first byte of the
        // snapshot was stored.
        EXPECT_EQ(result.memory.at(0), Bytes{0xCD});
        EXPECT_EQ(read_file("bad.pak"), bad);
    }
}

TEST_F(Coco, TheSamAndThePiaChooseBetweenRamAndRoms) {
    // Writes 0x77 and reads it back: 0x77 means that RAM answers at 0x8000, and 0x11 that the
    // first ROM does.
    const auto write_high = [](int expected) {
        poke(0x8000, 0x77);
        EXPECT_EQ(peek(0x8000), expected);
    };
    probe_idle({"dragon64"}, {[&] {
                   write_high(0x11);
                   // The idle loop never sets up the PIA, so its data address still reaches the
                   // direction register. The first byte goes there; the second, to the control
                   // register, switches the address over to the data.
                   poke(0xFF22, {0x04, 0x04}); // bit 2 becomes an output, and is low
                   EXPECT_EQ(peek(0x8000), 0x22);
                   EXPECT_EQ(peek(0xC000), 0x44);
                   poke(0xFFDF, 0);
                   write_high(0x77);
                   // Even with RAM in the upper half, the vectors still come from ROM: 0xA8 is the
                   // high byte of the idle loop's address.
                   EXPECT_EQ(peek(0xFFFE), 0xA8);
                   poke(0xFF06, 0x0B); // the serial port's command register, and a mirror
                   EXPECT_EQ(peek(0xFF1E), 0x0B);
                   EXPECT_EQ(peek(0xFF02), 0x00);
               }});
    probe_idle({"coco2", "-ramsize", "16k"}, {[&] {
                   poke(0xFFDF, 0);
                   write_high(0x11);
                   poke(0x5000, 0x77);
                   EXPECT_EQ(peek(0x5000), 0xFF);
                   // If the 16 KB were repeated through the lower half, the write to 0x5000 would
                   // have landed here, at 0x5000 - 0x4000. The fill is still in place.
                   EXPECT_EQ(peek(0x1000), 0xCD);
               }});
}

TEST_F(Coco, TheComparatorFindsACentredJoystick) {
    probe_idle({"coco"}, {[] {
                   poke(0xFF01, 0x34);
                   poke(0xFF20, {0xFE, 0x34});
                   // The converter takes the upper six bits of the port, hence the shift by 2. The
                   // comparator's answer is bit 7 of 0xFF00: a centred stick is above level 31 and
                   // below 32 of the range 0 to 63.
                   poke(0xFF20, 31 << 2);
                   EXPECT_EQ(peek(0xFF00), 0xFF);
                   poke(0xFF20, 32 << 2);
                   EXPECT_EQ(peek(0xFF00), 0x7F);
               }});
}

TEST_F(Coco, AJoystickSpringsBackOnlyWhenAskedTo) {
    const auto push = [] { headless_key(KEYCODE_RIGHT); };
    const auto let_go = [] { headless_key(KEYCODE_RIGHT, false); };
    const auto check_stayed = [] {
        // The key is held for one step of three frames and moves the stick by 10 in each, from 128
        // to 158. A step after its release the stick is still there.
        EXPECT_EQ(readinputport(7), 128 + 3 * 10);
        set_switch("Autocenter Joysticks", 0x04);
    };
    std::vector<std::function<void()>> steps = {push, let_go, check_stayed};
    // Twelve empty steps of three frames give 36 frames, enough for the 30 that the way back
    // takes.
    steps.resize(15, [] {}); // it returns by one a frame
    steps.emplace_back([] { EXPECT_EQ(readinputport(7), 128); });
    probe_idle({"coco"}, steps);
}

TEST_F(Coco, TheHighResolutionInterfacesTimeACentredJoystick) {
    // Each delay is a fixed start plus half of the full ramp, as the stick is centred: 592 + 2080
    // = 2672 cycles for the first interface and 400 + 1250 = 1650 for the second.
    for (const auto& [type, port, line, cycles] :
         {std::tuple{0x10, 0xFF20, 0x80, 592 + 4160 / 2}, {0x30, 0xFF00, 0x04, 400 + 2500 / 2}}) {
        const auto start_ramp = [port = port, line = u8(line), cycles = cycles] {
            poke(0xFF01, 0x34);
            poke(port + 1, 0x30);
            poke(port, {line, 0x34});
            // The line must go high and then low, since the fall starts the ramp.
            for (const u8 level : {line, u8{0}}) poke(port, level);
            // Two timers look at the comparator from within emulated time: at the computed cycle
            // it must still be low, and 20 cycles later high. They fire after this step has
            // returned, so an empty step follows it to keep the machine running.
            for (const int done : {0, 1})
                timer_set((cycles + 20.0 * done) / 894'886, done, [](int high) { EXPECT_EQ(peek(0xFF00) >> 7, high); });
        };
        probe_idle({"coco3"}, {[type = type] { set_switch("Joystick Type", type); }, start_ramp, [] {}});
    }
}

TEST_F(Coco, ThePrinterDecodesASerialByte) {
    std::vector<std::function<void()>> steps = {[] { poke(0xFF20, {0xFE, 0x34}); }};
    // Bits are sent from the lowest up: bit 0 is the idle line, bit 1 the start bit, bits 2 to 9
    // the letter, and the ones above serve as the stop bit.
    const u32 frame = ~0u << 10 | 'K' << 2 | 0b01; // idle, a start bit, the letter, and idle again
    // The serial output is bit 1 of the port, hence the factor 2. With one frame to a step, each
    // bit lasts one frame.
    for (int position = 0; position < 20; ++position) steps.push_back([=] { poke(0xFF20, 2 * bit(frame, position)); });
    probe_idle({"coco", "-printer", "./paper.prn"}, steps, 1);
    EXPECT_EQ(read_text_file("paper.prn"), "K");
}

TEST_F(Coco, BothClocksTellTheHostsYear) {
    const std::time_t now = std::time(nullptr);
    const int year = std::localtime(&now)->tm_year % 100;
    const auto disto = [&] {
        poke(0xFF51, 10);
        EXPECT_EQ(peek(0xFF50), year % 10);
        set_switch("Real Time Clock", 1);
    };
    const auto cloud9 = [&] {
        // Reading 0xFF78 presents a 0 to the clock and 0xFF79 a 1. The whole pattern must go in,
        // lowest bit of each byte first, before the clock shows its data.
        for (const int pattern : {0xC5, 0x3A, 0xA3, 0x5C, 0xC5, 0x3A, 0xA3, 0x5C})
            for (int position = 0; position < 8; ++position) peek(0xFF78 + bit(pattern, position));
        int last_byte = 0;
        // Each bit enters at the top and pushes the older ones down, so after 64 reads just the
        // eighth byte is left: the year, as two decimal digits.
        for (int count = 0; count < 64; ++count) last_byte = last_byte >> 1 | peek(0xFF7C) << 7;
        EXPECT_EQ(last_byte, year / 10 * 16 + year % 10);
    };
    probe_idle({"coco2"}, {disto, cloud9});
}

// ---- Color Computer 3.

u32 gime_pixel(int x, int line) { return pixel(x, (line - TOP_LINE) * headless_picture().height / 240); }

TEST_F(Coco, TheMmuPagesRamAndTheHardDiskFollowsIt) {
    const auto step = [] {
        EXPECT_EQ(peek(0xFF83), 0xFF);
        poke(0xFF9B, 0x10);
        poke(0xFFA2, 0x05); // block 0x105
        poke(0xFF90, 0xC2);
        EXPECT_EQ(peek(0xC000), 0x44); // 32 KB of internal ROM
        poke(0x4001, 0x99);
        EXPECT_EQ(dorv_ram[0x105 * 8_KiB + 1], 0x99);
        poke(0xFE00, 0x98);
        // The write to 0xFE00 lands 0x1E00 bytes into block 0x3F, which starts at 0x3F x 8 KB =
        // 0x7E000.
        EXPECT_EQ(dorv_ram[0x7FE00], 0x98);

        // The buffer's address is set first, with `page` as its high byte, then the three-byte
        // sector number. The code comes last, as writing it carries out the command; 0xFF83 then
        // gives the result.
        const auto command = [](u8 code, u8 sector, u8 page) {
            poke(0xFF84, {page, 0});
            poke(0xFF80, {0, 0, sector, code});
            return peek(0xFF83);
        };
        EXPECT_EQ(command(1, 3, 0x40), 0);
        EXPECT_EQ(command(0, 3, 0x20), 0);
        // The sector was written from 0x4000 and read back to 0x2000, both as the processor sees
        // them, so the 0x99 stored through block 0x105 has gone to the disk and back.
        EXPECT_EQ(peek(0x2001), 0x99);
        EXPECT_EQ(command(0, 4, 0x20), 5);
        EXPECT_EQ(command(0, 3, 0x80), 5); // into ROM
        EXPECT_EQ(command(9, 3, 0x20), 0xFE);
    };
    probe_idle({"coco3", "-ramsize", "8192k", "-harddisk", "./disk.vhd"}, {step});
    // Writing sector 3 made the new image four sectors long, and the refused read of sector 4
    // didn't extend it.
    EXPECT_EQ(read_file("disk.vhd").size(), 4 * 256u);
}

TEST_F(Coco, TheGimeInterruptsAtTheRatesOfItsTimerAndBorder) {
    // The ten steps of three frames between the first and the last, at 263 lines of 57 cycles:
    // about 0.503 seconds.
    constexpr double SECONDS = 30 * 57 * 263 / 894'886.0;
    // A timer set to 1000 takes 1002 counts. The fast clock should give about 1795 interrupts in
    // that time, the line clock about 8, and the border, once a frame, 30.
    for (const auto& [clock, sources, per_second] :
         {std::tuple{0x20, 0x20, 3'579'545 / 1002.0}, {0x00, 0x20, 894'886 / 57.0 / 1002}, {0x00, 0x08, 59.7}}) {
        std::vector<std::function<void()>> steps(11, [] {});
        steps.front() = [clock = u8(clock), sources = u8(sources)] {
            poke(0x10, {0, 0});
            // The timer's low byte goes in first, because writing the high byte, the last of the
            // block below, starts the count.
            poke(0xFF95, low_byte(1000));
            poke(0xFF90, {0xA0, clock, sources, 0, high_byte(1000)});
        };
        steps.back() = [rate = per_second] { EXPECT_NEAR(peek(0x10) << 8 | peek(0x11), rate * SECONDS, 1.5); };
        probe_idle({"coco3"}, steps);
    }
}

TEST_F(Coco, TheGimeInterruptsOnceForAKey) {
    const auto enable = [] {
        poke(0x10, {0, 0});
        poke(0xFF02, {0xFF, 0x04}); // all columns are strobed
        poke(0xFF90, {0xA0, 0, 0x02});
    };
    const auto press = [] {
        EXPECT_EQ(peek(0x11), 0);
        headless_key(KEYCODE_A);
    };
    // The key stays down for the whole 11 frames, so a count of 1 shows that holding it doesn't
    // interrupt again.
    probe_idle({"coco3"}, {enable, press, [] { EXPECT_EQ(peek(0x11), 1); }}, 11);
}

TEST_F(Coco, TheGimeTakesItsFontFromTheRomAndBlinksWithItsTimer) {
    const auto write_text = [] {
        coco::rom_image()[0x6F9D + 8 * 'A'] = 0x80;
        coco::rom_image()[0x7A10 + 8 * 1] = 0x40;
        set_switch("Video type", 0x08);
        poke(0xFFB8, 0x24);
        poke(0xFF98, {0x03, 0x15, 0, 0, 0, 0xE4, 0});
        // Pairs of character and attribute: the patched A, the patched character 1, and the A
        // again with bit 7 of its attribute set, which makes it blink.
        poke(0x2000, {'A', 0x00, 1, 0x00, 'A', 0x80});
        poke(0xFF90, {0, 0, 0, 0, 0x0F}); // the timer ends after 14.6 frames
    };
    const auto expect_third = [](u32 color) {
        return [=] {
            EXPECT_THAT((std::array{gime_pixel(0, 39), gime_pixel(8, 39), gime_pixel(9, 39), gime_pixel(16, 39)}),
                        testing::ElementsAre(RED, BLACK, RED, color));
        };
    };
    // The looks come 11, 22 and 33 frames after the text is written, and the blink turns over at
    // about 14.6 and 29.2, so the third character is seen dark, lit and dark.
    probe_idle({"coco3"}, {write_text, expect_third(BLACK), expect_third(RED), expect_third(BLACK)}, 11);
}

TEST_F(Coco, TheGimeSurvivesBytePixelsAndAFieldWithoutLines) {
    const auto byte_pixels = [] {
        set_switch("Video type", 0x08);
        poke(0xFFB1, 0x24);
        poke(0xFF98, {0x87, 0x1F, 0x09, 0, 0, 0xE4, 0}); // one row of 160 pixels fills the display
        poke(0xFF90, 0);
        poke(0x2000, {0x01, 0xFF, 0xC1, 0x11}); // beyond the 16 registers the palette memory holds 0
    };
    const auto no_lines = [] {
        // Each pixel is four dots wide. The low six bits of its byte choose the colour: 0xC1 gives
        // register 1, red, just as 0x01 does, while 0xFF and 0x11 lead to entries 0x3F and 0x11,
        // which are black.
        EXPECT_THAT((std::array{gime_pixel(0, 200), gime_pixel(4, 200), gime_pixel(8, 200), gime_pixel(12, 200)}),
                    testing::ElementsAre(RED, BLACK, RED, BLACK));
        poke(0xFF99, 0x5F);
    };
    // With no lines to show, even the middle of the screen is border.
    probe_idle({"coco3"}, {byte_pixels, no_lines, [] { EXPECT_EQ(gime_pixel(0, 128), BLUE); }});
}

TEST_F(Coco, TheGimeDrawsGraphicsTextAndTheOldModesInItsPalette) {
    const auto graphics = [] {
        poke(0xFFB0, {0x00, 27, 0x12, 0x09, 0, 0, 0, 0, 0x24, 0x3F});
        poke(0xFF98, {0x80, 0x1E, 0x09, 0, 0, 0xE4, 0}); // 320 x 192 x 16 at 0x2000, in a blue border
        poke(0xFF90, 0);
        poke(0x2000 + 160, {0x12, 0x80});
    };
    const auto composite = [] {
        EXPECT_EQ(gime_pixel(0, 40), 0x3A21B5u);
        set_switch("Video type", 0x08);
    };
    const auto text = [] {
        EXPECT_THAT((std::array{gime_pixel(2, 40), gime_pixel(4, 40), gime_pixel(6, 40), gime_pixel(6, 38)}),
                    testing::ElementsAre(GREEN, RED, BLACK, BLUE));
        poke(0xFF98, {0x03, 0x15});      // 80 columns with attributes
        poke(0x2000 + 162, {' ', 0x42}); // underlined, red on green
    };
    const auto compatible = [] {
        EXPECT_EQ(gime_pixel(8, 39 + 14), GREEN);
        EXPECT_EQ(gime_pixel(15, 39 + 15), RED);
        poke(0xFF98, {0, 0, 0, 0, 0, 0xE0});
        poke(0xFF90, 0x80);
        // Counts the SAM's bits from 0xFFC0, with the odd address setting one. Bit 7 is the fifth
        // of the screen address, worth 16 x 512 = 0x2000.
        poke(0xFFC0 + 2 * 7 + 1, 0); // the SAM points at 0x2000
        poke(0x2000, 0xBF);          // a block in the fourth colour
    };
    const auto artifacts = [] {
        EXPECT_THAT((std::array{gime_pixel(63, 39), gime_pixel(64, 39), gime_pixel(79, 50)}),
                    testing::ElementsAre(BLACK, BLUE, BLUE));
        poke(0xFFB8, 0);
        poke(0xFF22, {0xF8, 0x04});
        poke(0xFF22, 0xF0);
        // Each byte is 16 dots wide from column 64 on: two bytes of solid white, then three of
        // each pattern of alternate dots. The check looks halfway into the fourth and seventh
        // bytes, away from the edges of the patterns, and accepts the two colours in either order.
        poke(0x2000, {0xFF, 0xFF, 0xAA, 0xAA, 0xAA, 0x55, 0x55, 0x55});
    };
    const auto check = [] {
        EXPECT_EQ(gime_pixel(64 + 16, 39), WHITE);
        EXPECT_THAT((std::array{gime_pixel(64 + 56, 39), gime_pixel(64 + 104, 39)}),
                    testing::UnorderedElementsAre(0xFF8000, 0x0080FF));
    };
    probe_idle({"coco3"}, {graphics, composite, text, compatible, artifacts, check});
}

// The blends follow a change of monitor with no write to any register. Black and colour 0x24 blend by factors (1, 0.5,
// 0) and (0, 0.5, 1): on composite, where 0x24 is (212, 197, 68), into (212, 99, 0) and (0, 99, 68); on RGB, where it
// is red, into red and black.
TEST_F(Coco, TheGimeBlendsItsArtifactColoursForTheMonitorChosen) {
    const auto blends = [] { return std::array{gime_pixel(64 + 56, 39), gime_pixel(64 + 104, 39)}; };
    const auto artifacts = [] {
        poke(0xFFB8, {0x00, 0x24});
        poke(0xFF9D, 0xE0);
        poke(0xFF90, 0x80);
        poke(0xFFC0 + 2 * 7 + 1, 0); // the SAM points at 0x2000
        poke(0xFF22, {0xF8, 0x04});
        poke(0xFF22, 0xF0);
        poke(0x2000, {0xFF, 0xFF, 0xAA, 0xAA, 0xAA, 0x55, 0x55, 0x55});
    };
    const auto composite = [&] {
        EXPECT_THAT(blends(), testing::UnorderedElementsAre(0xD46300, 0x006344));
        // The switch is the last thing to change before the next look, so the new colours there
        // come from the choice of monitor alone.
        set_switch("Video type", 0x08);
    };
    probe_idle({"coco3"},
               {artifacts, composite, [&] { EXPECT_THAT(blends(), testing::UnorderedElementsAre(RED, BLACK)); }});
}

// ---- MC-10.

TEST_F(Coco, TheMc10UsesScreenKeyboardTapeSoundAndItsModules) {
    const Bytes rom = read_guest("mc10_firmware");
    if (rom.empty()) GTEST_SKIP() << skip_reason();
    write_file("bios/mc10/mc10.rom", rom);
    write_file("tape.cas", ByteWriter().byte(0x3C).bytes(TAPE_BLOCK).data);
    // The T is both echoed and starts the tape reading. The S comes only at frame 200, when the
    // block is in, and the pitch is measured from 3.7 seconds, about frame 222, when its tone is
    // sounding.
    const RunResult result = run_program({.arguments = {"mc10", "-cassette", "./tape.cas", "-noautoframeskip"},
                                          .frames = 260,
                                          .typing = {{5, "a t"}, {200, "s"}},
                                          .peeks = {{0, 0x4020, 4}, {0, 0x4600, 8}}});
    EXPECT_EQ(as_text(result.memory.at(0)), "A_TS"); // the blank is the last key of the fourth row
    EXPECT_EQ(result.memory[1], TAPE_BLOCK);
    EXPECT_EQ(result.picture.at(32, 38 - TOP_LINE), RED);
    EXPECT_NEAR(pitch(result, 3.7), 894'886 / 2000.0, 1);

    const auto module_holds = [](int expected) {
        poke(0x5000, 0x77);
        EXPECT_EQ(peek(0x5000), expected);
    };
    // The reset between the switch and the second look is needed for the module to be fitted; the
    // write is then held, where before it was lost.
    probe({"mc10"}, {[&] { module_holds(0); }, [] { set_switch("16K RAM module", 0x80); }, machine_reset,
                     [&] { module_holds(0x77); }});

    const auto add_extension = [] {
        EXPECT_EQ(peek(0xDFFF), 0); // the switch is on, and the file missing
        write_file("bios/mc10/mc10ext.rom", Bytes(8_KiB, 0xD0));
        machine_reset();
    };
    // The file is written while the machine runs, and the reset that follows picks it up, with the
    // switch still on.
    probe({"mc10"}, {[] { set_switch("DOS extension", 0x40); }, machine_reset, add_extension,
                     [] { EXPECT_EQ(peek(0xDFFF), 0xD0); }});
}

// The MC-10 reads the extension's 8 KiB of the file, and a longer file gives its first. One in the system's archive is
// inflated only up to the extension's length: a longer member is told as too long and left out, as a missing file is.
TEST_F(Coco, TheMc10sExtensionIsItsFilesFirst8KiBAndALongerArchivedOneIsTold) {
    const Bytes rom = read_guest("mc10_firmware");
    if (rom.empty()) GTEST_SKIP() << skip_reason();
    write_file("bios/mc10/mc10.rom", rom);
    // Acts on one frame alone, as a reset on each would keep the machine from getting any further.
    // The switch has to be set before the reset that loads the extension.
    const auto switch_on = [](int frame) {
        if (frame != 2) return;
        set_switch("DOS extension", 0x40);
        machine_reset();
    };
    expect_roms_of_8_kib({.arguments = {"mc10", "-noautoframeskip", "-nothrottle"}, .frames = 6, .on_frame = switch_on},
                         0xDFFF, 0xD0, {"bios", "mc10", "mc10ext.rom"}, "extension ROM");
}

} // namespace
