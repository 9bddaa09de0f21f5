// The 990s through the whole program, under boot ROMs of our own: the 990/10 reads a disk and a tape by DMA and shows
// them on its 911, and refuses disks and tapes that it could not work through; the 990/4 reads a floppy word by word
// through its FD800, prints the sector on its 733 and echoes a key.
#include "base/text.h"
#include "frontend/quit.h"
#include "support/disk_image.h"
#include "support/file_size_limit.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/run_program.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"
#include "ui/glyphs.h"

#include <gmock/gmock.h>

namespace {

using Bytes = std::vector<u8>;

constexpr int CELL_WIDTH = 7, CELL_HEIGHT = 10;

/// The four chips of 256 bytes: each pair holds the even and the odd bytes of half a kilobyte.
void write_boot_chips(const Bytes& rom) {
    const char* names[] = {"975383.45", "975383.46", "975383.47", "975383.48"};
    for (int chip = 0; chip < 4; ++chip) {
        Bytes bytes;
        for (std::size_t i = 0; i < 256; ++i)
            bytes.push_back(rom.at(512 * std::size_t(chip / 2) + 2 * i + std::size_t(chip % 2)));
        write_file(std::string("bios/ti990_10/") + names[chip], bytes);
    }
}

void put_be32(Bytes& bytes, u32 value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(u8(value >> shift));
}

struct Geometry {
    u32 cylinders = 2, heads = 2, sectors = 4, sector_bytes = 256;
};

Bytes raw_disk(const Geometry& disk) {
    Bytes bytes;
    for (const u32 field : {disk.cylinders, disk.heads, disk.sectors, disk.sector_bytes}) put_be32(bytes, field);
    bytes.resize(16 + std::size_t(disk.cylinders) * disk.heads * disk.sectors * disk.sector_bytes, 0);
    return bytes;
}

std::string text_of(char first, std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += char(first + i % 26);
    return text;
}

void put_record(Bytes& tape, std::string_view data) {
    const Bytes length = {u8(data.size()), u8(data.size() >> 8), 0, 0};
    tape.insert(tape.end(), length.begin(), length.end());
    tape.insert(tape.end(), data.begin(), data.end());
    tape.insert(tape.end(), length.begin(), length.end());
}

/// Whether a cell of the 911 shows the user interface's dots of a character, which its font takes one row down, bright
/// on black.
bool shows(const Picture& picture, int line, int column, char character) {
    for (int row = 0; row < CELL_HEIGHT; ++row) {
        const u8 dots =
            row >= 1 && row <= GLYPH_HEIGHT ? ui_glyph_rows[std::size_t(character * GLYPH_HEIGHT + row - 1)] : 0;
        for (int x = 0; x < CELL_WIDTH; ++x) {
            const bool lit = (dots << x & 0x80) != 0;
            const bool bright = (picture.at(CELL_WIDTH * column + x, CELL_HEIGHT * line + row) & 0x800000) != 0;
            if (bright != lit) return false;
        }
    }
    return true;
}

std::string shown_text(const Picture& picture, int line, int columns) {
    std::string text;
    for (int column = 0; column < columns; ++column) {
        char found = '?';
        for (char c = ' '; c <= '~'; ++c)
            if (shows(picture, line, column, c)) found = c;
        text += found;
    }
    return text;
}

class Ti990_10 : public testing::Test {
protected:
    void SetUp() override {
        rom = read_guest("ti990_10_boot");
        if (rom.empty()) GTEST_SKIP() << skip_reason();
        write_boot_chips(rom);
        disk = folder.path() + "/disk.hd";
        tape = folder.path() + "/tape.tap";
        Bytes image = raw_disk({});
        const std::string sector = text_of('A', 160);
        std::copy(sector.begin(), sector.end(), image.begin() + 16 + 256); // cylinder 0, head 0, sector 1
        write_file(disk, image);
        Bytes records;
        put_record(records, text_of('a', 100));
        records.insert(records.end(), 4, 0); // a mark
        put_record(records, "second");
        write_file(tape, records);
    }

    ScratchFolder folder;
    Bytes rom;
    std::string disk, tape;
};

TEST_F(Ti990_10, BootsFromLoadReadsADiskAndATapeByDmaAndShowsThem) {
    const RunResult run = run_program({
        .arguments = {"ti990_10", "-hard", disk, "-cass", tape},
        .frames = 66,
        .presses = {{40, KEYCODE_A, 6}},
        .peeks = {{0, 0x0040, 10}, {0, 0x1000, 4}},
    });
    ASSERT_EQ(run.memory.size(), 2u);
    const Bytes& words = run.memory[0];
    const auto word = [&](int offset) {
        return words.at(std::size_t(offset)) << 8 | words.at(std::size_t(offset) + 1);
    };
    EXPECT_EQ(word(2), 0xC000) << "the disk's read completed";
    EXPECT_EQ(word(4), 0xC800) << "the tape's read completed, with bit 11 as it is from the start";
    EXPECT_EQ(word(6), 20) << "the record's bytes left unread";
    EXPECT_EQ(word(8), 0xC000) << "the disk's write completed";
    // LOAD holds the processor for 0.1 s; the clock then ticks 120 times a second for the other 1.0 s.
    EXPECT_NEAR(word(0), 120, 3);
    EXPECT_THAT(run.memory[1], testing::ElementsAre('A', 'B', 'C', 'D'));

    EXPECT_EQ(shown_text(run.picture, 0, 80), text_of('A', 80));
    EXPECT_EQ(shown_text(run.picture, 1, 80), text_of('A', 160).substr(80));
    EXPECT_EQ(shown_text(run.picture, 3, 80), text_of('a', 80));
    EXPECT_TRUE(shows(run.picture, 5, 0, 'a')) << "the key A, unshifted";
    EXPECT_TRUE(shows(run.picture, 2, 0, ' '));

    const Track bell = Track::from_interleaved(run.sound.samples, run.sound.rate, run.sound.channels);
    EXPECT_NEAR(bell.part(0.15, 0.2).pitch(), 2000, 20);

    const Bytes written = read_file(disk);
    const std::string record = text_of('a', 80);
    EXPECT_TRUE(std::equal(record.begin(), record.end(), written.begin() + 16 + 2 * 256)) << "sector 2";
    EXPECT_TRUE(std::all_of(written.begin() + 16 + 2 * 256 + 80, written.begin() + 16 + 3 * 256,
                            [](u8 byte) { return byte == 0; }));
}

// The key with the lower index wins; the modifiers choose the code.
TEST_F(Ti990_10, TranslatesKeysByTheirModifiers) {
    const struct {
        std::vector<ControlCode> keys;
        char shown;
    } cases[] = {
        {{KEYCODE_A, KEYCODE_Q}, 'q'},
        {{KEYCODE_LSHIFT, KEYCODE_A}, 'A'},
        {{KEYCODE_RSHIFT, KEYCODE_1}, '!'},
        {{KEYCODE_LCONTROL, KEYCODE_8}, '|'},
        {{KEYCODE_SLASH}, '/'},
    };
    for (const auto& [keys, shown] : cases) {
        std::vector<KeyPress> presses;
        presses.reserve(keys.size());
        for (const ControlCode key : keys) presses.push_back({30, key, 8});
        const RunResult run = run_program({.arguments = {"ti990_10"}, .frames = 45, .presses = presses});
        EXPECT_TRUE(shows(run.picture, 5, 0, shown)) << shown;
    }
}

// A compressed disk gives its own geometry, here 512-byte sectors, 2 heads and 4 sectors a track; this one is
// read-only, so the boot ROM's write is refused.
TEST_F(Ti990_10, ReadsACompressedDiskAndKeepsOffOneThatIsReadOnly) {
    Bytes data(2 * 8 * 512);
    const std::string sector = text_of('A', 160);
    std::copy(sector.begin(), sector.end(), data.begin() + 512);
    const std::string compressed = folder.path() + "/disk.chd.hd";
    write_disk_image(compressed, data);
    const RunResult run = run_program({
        .arguments = {"ti990_10", "-hard", compressed, "-cass", tape},
        .frames = 20,
        .peeks = {{0, 0x0042, 8}, {0, 0x0F00, 6}},
    });
    ASSERT_EQ(run.memory.size(), 2u);
    const Bytes& words = run.memory[0];
    EXPECT_EQ(words.at(0) << 8 | words.at(1), 0xC000) << "read";
    EXPECT_EQ(words.at(6) << 8 | words.at(7), 0xA001) << "write refused";
    EXPECT_THAT(run.memory[1], testing::ElementsAre(0x04, 0x00, 0x04, 0x00, 0x10, 0x02))
        << "stored registers: 2048 bytes a track, 4 sectors";
    EXPECT_EQ(shown_text(run.picture, 0, 80), text_of('A', 80));
}

// On a disk that could be written, a hunk whose data lie beyond the end of the file fails the boot ROM's read of a
// sector in it, and its write of another: the user is told once why, and not that the file could not be written, as
// nothing was written to it.
TEST_F(Ti990_10, AHunkThatCannotBeReadIsToldOnceAndFailsTheReadAndTheWrite) {
    use_plain_disk_names();
    const std::string compressed = folder.path() + "/disk.chd.hd";
    ASSERT_EQ(chd_create(compressed, 2 * 8 * 512, 4096, ChdCompression::ZLIB), ChdError::NONE);
    {
        const ChdPtr chd = chd_open(compressed, true);
        ASSERT_TRUE(chd);
        const std::string geometry = std::string("CYLS:2,HEADS:2,SECS:4,BPS:512") + '\0';
        ASSERT_EQ(chd_set_metadata(*chd, CHD_TAG_GEOMETRY, 0, as_bytes(geometry)), ChdError::NONE);
        ASSERT_EQ(chd_write(*chd, 0, 2, random_bytes(2 * 4096, 7)), 2u); // noise, stored as it is
    }
    Bytes damaged = read_file(compressed);
    store_be<u64>(&damaged[120], u64{1} << 40); // the first hunk's entry: its offset
    write_file(compressed, damaged);
    const RunResult run = run_program({
        .arguments = {"ti990_10", "-hard", compressed, "-cass", tape},
        .frames = 20,
        .peeks = {{0, 0x0042, 8}},
        .capture_output = true,
    });
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_EQ(run.memory.size(), 1u);
    const Bytes& words = run.memory[0];
    EXPECT_NE(words.at(0) << 8 | words.at(1), 0xC000) << "read";
    EXPECT_NE(words.at(6) << 8 | words.at(7), 0xC000) << "write";
    const std::string told = run.output + run.errors;
    const std::string unreadable = "disk.chd.hd: hunk 0 of the disk could not be read, as its data lie beyond the end";
    EXPECT_THAT(told, testing::HasSubstr(unreadable));
    EXPECT_EQ(told.find("could not be read"), told.rfind("could not be read")) << told;
    EXPECT_THAT(told, testing::Not(testing::HasSubstr("could not be written"))) << told;
    EXPECT_EQ(read_file(compressed), damaged);
}

// A run that the host quits ends in the same order as one whose window is closed: what was written is in the file.
TEST_F(Ti990_10, KeepsWhatItWroteWhenTheRunIsQuit) {
    const RunResult run = run_program({
        .arguments = {"ti990_10", "-hard", disk, "-cass", tape},
        .frames = 0,
        .on_frame =
            [](int frame) {
                if (frame == 20) frontend::request_quit();
            },
    });
    EXPECT_EQ(run.exit_code, 0);
    const Bytes written = read_file(disk);
    const std::string record = text_of('a', 80);
    EXPECT_TRUE(std::equal(record.begin(), record.end(), written.begin() + 16 + 2 * 256));
}

// A sector of 0 or an odd number of bytes would leave a transfer with no progress or split its words; sizes are worked
// out in 64 bits, so that a header cannot wrap them round to the file's size.
TEST_F(Ti990_10, RefusesADiskThatATransferCouldNotWorkThroughAndChangesNothing) {
    const struct {
        Geometry geometry;
        std::size_t cut = 0;
        bool taken;
    } cases[] = {
        {{.sector_bytes = 0}, 0, false},
        {{.sector_bytes = 255}, 0, false},
        {{.sector_bytes = 513}, 0, false},
        {{.sector_bytes = 512}, 0, true},
        {{}, 1, false},                                                                        // cut
        {{.cylinders = 0x10000, .heads = 0x10000, .sectors = 1, .sector_bytes = 2}, 0, false}, // 8 GiB claimed
        {{.cylinders = 0, .heads = 2}, 0, false},
    };
    for (const auto& [geometry, cut, taken] : cases) {
        Bytes image;
        if (u64{geometry.cylinders} * geometry.heads <= 4) {
            image = raw_disk(geometry);
        } else {
            for (const u32 field : {geometry.cylinders, geometry.heads, geometry.sectors, geometry.sector_bytes})
                put_be32(image, field);
            image.resize(16 + 8, 0); // 2^32 x 2 bytes wraps to 0 in 32 bits: the file would have seemed right
        }
        image.resize(image.size() - cut);
        write_file(disk, image);
        const RunResult run =
            run_program({.arguments = {"ti990_10", "-hard", disk}, .frames = 10, .capture_output = true});
        EXPECT_EQ(run.exit_code == 0, taken) << geometry.sector_bytes << " " << geometry.cylinders << " " << cut;
        EXPECT_EQ(read_file(disk), image);
    }
}

TEST_F(Ti990_10, RefusesATapeThatDoesNotHoldTogether) {
    Bytes goofy = {3, 0, 1, 0, 'a', 'b', 'c', 3, 0, 1, 0};
    Bytes mismatched;
    put_record(mismatched, "abc");
    mismatched[mismatched.size() - 4] = 4;
    Bytes cut;
    put_record(cut, "abc");
    cut.pop_back();
    for (const Bytes& image : {Bytes{}, goofy, mismatched, cut, Bytes{0, 0}}) {
        write_file(tape, image);
        const RunResult run =
            run_program({.arguments = {"ti990_10", "-cass", tape}, .frames = 10, .capture_output = true});
        EXPECT_NE(run.exit_code, 0) << image.size();
        EXPECT_EQ(read_file(tape), image);
    }
}

// ---- The 990/10's controllers worked from outside, under a boot ROM that only loops.

/// One CRU bit, or a group of eight, as the processor moves them.
void cru_write(int bit_number, bool value) { Bus16be::write_port<u16>(2 * Offset(bit_number), value); }
u8 cru_group(int group) { return u8(Bus16be::read_port<u16>(2 * Offset(group))); }

constexpr Offset DISK = 0x1FF800, TAPE = 0x1FF880, BUFFER = 0x3000;

// W6 of the tape controller: a unit and a command; W1 and W6 of the disk controller.
constexpr u16 TAPE_UNIT_0 = 0x8000, TAPE_READ = 0x0400, SKIP_FORWARD = 0x0500, SKIP_REVERSE = 0x0300;
constexpr u16 TRANSPORT_STATUS = 0x0800, REWIND = 0x0A00, REWIND_OFFLINE = 0x0B00;
constexpr u16 DISK_READ = 0x0200, DISK_RESTORE = 0x0700, TRANSFER_INHIBIT = 0x0800;
constexpr u16 DISK_UNIT_0 = 0x0800, UNIT_1_AND_3 = 0x0500;

void write_register(Offset base, int number, u16 value) {
    poke(base + 2 * Offset(number), {u8(value >> 8), u8(value)});
}
u16 read_register(Offset base, int number) {
    return u16(peek(base + 2 * Offset(number)) << 8 | peek(base + 2 * Offset(number) + 1));
}

/// A command with its registers, W7 last: clearing its idle bit, in the high byte, starts it. That byte goes last, so
/// that the low one cannot overwrite the status.
void command(Offset base, std::initializer_list<std::pair<int, u16>> registers) {
    for (const auto& [number, value] : registers) write_register(base, number, value);
    poke(base + 15, 0);
    poke(base + 14, 0);
}

Bytes buffer_bytes(int count) {
    Bytes bytes;
    for (int i = 0; i < count; ++i) bytes.push_back(u8(peek(BUFFER + Offset(i))));
    return bytes;
}

class Ti990_10Controllers : public Ti990_10 {
protected:
    void SetUp() override {
        Ti990_10::SetUp();
        Bytes loop(1_KiB);
        copy_words(loop, 0, {0x10FF});             // JMP $
        copy_words(loop, 0x3FC, {0x0100, 0xFC00}); // LOAD
        write_boot_chips(loop);
    }

    static void copy_words(Bytes& bytes, std::size_t at, std::initializer_list<u16> words) {
        for (const u16 word : words) {
            bytes[at++] = u8(word >> 8);
            bytes[at++] = u8(word);
        }
    }
};

// The tape of the fixture: a record of 100 bytes, a mark, a record of 6.
TEST_F(Ti990_10Controllers, ReadsSkipsAndRewindsTapes) {
    const auto status = [] { return u16(read_register(TAPE, 7) & 0xE001); };
    probe({"ti990_10", "-cass", tape}, {[&] {
              command(TAPE, {{3, 0}, {4, 10}, {5, BUFFER}, {6, TAPE_UNIT_0 | TAPE_READ}});
              EXPECT_EQ(status(), 0xC000);
              EXPECT_EQ(read_register(TAPE, 1), 90) << "left unread";
              EXPECT_EQ(read_register(TAPE, 4), 0);
              EXPECT_EQ(read_register(TAPE, 5), BUFFER + 10) << "the address where the transfer stopped, in bytes";
              const std::string start = text_of('a', 10);
              EXPECT_EQ(buffer_bytes(10), Bytes(start.begin(), start.end()));

              command(TAPE, {{4, 10}, {5, BUFFER}, {6, TAPE_UNIT_0 | TAPE_READ}});
              EXPECT_EQ(status(), 0xA001);
              EXPECT_EQ(read_register(TAPE, 0) & 0xF800, 0x1000) << "the mark";

              command(TAPE, {{4, 200}, {5, BUFFER}, {6, TAPE_UNIT_0 | TAPE_READ}});
              EXPECT_EQ(status(), 0xA001);
              EXPECT_EQ(read_register(TAPE, 0) & 0xF800, 0x2000) << "a record shorter than asked for";
              EXPECT_EQ(read_register(TAPE, 4), 194);
              EXPECT_EQ(buffer_bytes(6), Bytes({'s', 'e', 'c', 'o', 'n', 'd'}));

              command(TAPE, {{4, 1}, {5, BUFFER}, {6, TAPE_UNIT_0 | TAPE_READ}});
              EXPECT_EQ(read_register(TAPE, 0) & 0xF800, 0x0800) << "the end of the tape";

              command(TAPE, {{4, 5}, {6, TAPE_UNIT_0 | SKIP_REVERSE}});
              EXPECT_EQ(read_register(TAPE, 0) & 0xF800, 0x1000) << "back over the record, stopped at the mark";
              EXPECT_EQ(read_register(TAPE, 4), 4);
              command(TAPE, {{4, 5}, {6, TAPE_UNIT_0 | SKIP_REVERSE}});
              EXPECT_EQ(read_register(TAPE, 0) & 0xF800, 0x4000) << "the beginning";
              EXPECT_EQ(read_register(TAPE, 4), 4);
              command(TAPE, {{4, 1}, {6, TAPE_UNIT_0 | SKIP_FORWARD}});
              EXPECT_EQ(status(), 0xC000);
              command(TAPE, {{4, 1}, {6, TAPE_UNIT_0 | SKIP_FORWARD}});
              EXPECT_EQ(read_register(TAPE, 0) & 0xF800, 0x1000) << "forward onto the mark, and past it";
              command(TAPE, {{3, 2}, {4, 3}, {5, BUFFER}, {6, TAPE_UNIT_0 | TAPE_READ}});
              EXPECT_EQ(buffer_bytes(4), Bytes({'c', 'o', 'n', 0xFF})) << "an offset of 2, and an odd count";

              command(TAPE, {{6, TAPE_UNIT_0 | 0x0D00}});
              EXPECT_EQ(status(), 0xC000) << "code 13 does nothing, and the controller is idle again";
              command(TAPE, {{6, TAPE_UNIT_0 | REWIND}});
              command(TAPE, {{6, TAPE_UNIT_0 | TRANSPORT_STATUS}});
              EXPECT_EQ(read_register(TAPE, 0) & 0xFC00, 0x4000) << "at the beginning, and writable";
              command(TAPE, {{6, TAPE_UNIT_0 | REWIND_OFFLINE}});
              EXPECT_EQ(status(), 0xC000);
              command(TAPE, {{6, TAPE_UNIT_0 | TRANSPORT_STATUS}});
              EXPECT_EQ(status(), 0xA001);
              EXPECT_EQ(read_register(TAPE, 0) & 0x8000, 0x8000) << "offline";
          }});
}

// The disk of the fixture: 2 cylinders of 2 heads of 4 sectors of 256 bytes, with text in cylinder 0, head 0, sector 1.
TEST_F(Ti990_10Controllers, ReadsWithinTheDiskAndStopsAtItsEnd) {
    Bytes image = read_file(disk);
    image[16 + 7 * 256] = 'Z'; // cylinder 0, head 1, sector 3: the last of the cylinder
    image[16 + 8 * 256] = 'Y'; // the first of cylinder 1
    write_file(disk, image);
    const std::string second = folder.path() + "/second.hd";
    write_file(second, raw_disk({.sectors = 1}));
    const auto status = [] { return u16(read_register(DISK, 7) & 0xE105); };
    probe({"ti990_10", "-hard", disk, "-hard", second}, {[&] {
              EXPECT_EQ(read_register(DISK, 0) & 0xF0, 0xC0) << "attention from units 0 and 1";
              command(DISK, {{1, DISK_READ}, {2, 1}, {3, 0}, {4, 4}, {5, BUFFER}, {6, DISK_UNIT_0}});
              EXPECT_EQ(status(), 0xA001) << "unsafe until restored";
              command(DISK, {{1, DISK_RESTORE}, {6, DISK_UNIT_0}});
              EXPECT_EQ(status(), 0xC000);

              poke(BUFFER, {0x55, 0x55, 0x55, 0x55, 0x55});
              command(DISK, {{1, DISK_READ}, {2, 1}, {3, 0}, {4, 3}, {5, BUFFER}, {6, DISK_UNIT_0}});
              EXPECT_EQ(status(), 0xC000);
              EXPECT_EQ(buffer_bytes(5), Bytes({'A', 'B', 0x55, 0x55, 0x55})) << "a count's bit 0 is ignored";
              command(DISK,
                      {{1, DISK_READ | TRANSFER_INHIBIT}, {2, 1}, {3, 0}, {4, 256}, {5, BUFFER + 2}, {6, DISK_UNIT_0}});
              EXPECT_EQ(status(), 0xC000);
              EXPECT_EQ(buffer_bytes(4), Bytes({'A', 'B', 0x55, 0x55})) << "transfer inhibit";

              command(DISK, {{1, DISK_READ | 1}, {2, 3}, {3, 0}, {4, 258}, {5, BUFFER}, {6, DISK_UNIT_0}});
              EXPECT_EQ(status(), 0xC000);
              EXPECT_EQ(peek(BUFFER), 'Z');
              EXPECT_EQ(peek(BUFFER + 256), 'Y') << "on into the next cylinder";
              command(DISK, {{1, DISK_READ | 1}, {2, 3}, {3, 1}, {4, 512}, {5, BUFFER}, {6, DISK_UNIT_0}});
              EXPECT_EQ(status(), 0xA001) << "past the last cylinder";
              EXPECT_EQ(read_register(DISK, 0) & 0xFF00, 0x0400);
              command(DISK, {{1, DISK_READ}, {2, 4}, {3, 0}, {4, 2}, {5, BUFFER}, {6, DISK_UNIT_0}});
              EXPECT_EQ(status(), 0xA004) << "no sector 4 on a track";

              command(DISK, {{1, 0}, {4, 6}, {5, BUFFER}, {6, UNIT_1_AND_3}});
              EXPECT_EQ(status(), 0xC000);
              EXPECT_EQ(buffer_bytes(6), Bytes({0x00, 0x80, 0x01, 0x00, 0x10, 0x02})) << "unit 1's geometry";
              command(DISK, {{1, DISK_RESTORE}, {6, 0}});
              EXPECT_EQ(status(), 0xA100) << "no unit";
          }});
}

// The 911's bits at R12 0x0100: in word 0 the data register, the store, the cursor's step and display enable; in
// word 1 the cursor's address.
constexpr int VDT = 0x80;

void vdt_word_select(bool one) { cru_write(VDT + 15, one); }

void vdt_store(u8 character) {
    for (int i = 0; i < 8; ++i) cru_write(VDT + i, character >> i & 1);
    cru_write(VDT + 8, true);
}

TEST_F(Ti990_10Controllers, WrapsTheCursorShowsItWithDualIntensityAndBlanksADisabledScreen) {
    probe({"ti990_10"}, {[] {
                             vdt_word_select(true);
                             for (int i = 0; i <= 10; ++i) cru_write(VDT + i, true); // 2047
                             vdt_word_select(false);
                             cru_write(VDT + 14, true);
                             cru_write(VDT + 10, false); // forward: 0
                             vdt_store('M');
                             cru_write(VDT + 10, true); // back: 2047 again
                             vdt_word_select(true);
                             EXPECT_EQ(cru_group(VDT / 8), 0xFF);
                             EXPECT_EQ(cru_group(VDT / 8 + 1) & 0x27, 0x07) << "bits 8-10, and word 0 before";
                             vdt_word_select(true);
                             EXPECT_EQ(cru_group(VDT / 8 + 1) & 0x27, 0x27) << "word 1 before";
                             vdt_word_select(false);
                         },
                         [] {
                             EXPECT_TRUE(shows(headless_picture(), 0, 0, 'M'));
                             cru_write(VDT + 10, false); // to 0, then 1
                             cru_write(VDT + 10, false);
                             cru_write(VDT + 13, true); // dual intensity: bit 7 is low intensity
                             vdt_store(0x80 | 'H');
                             vdt_word_select(true);
                             cru_write(VDT + 12, true); // the cursor shown, not blinking
                             vdt_word_select(false);
                         },
                         [] {
                             // The cursor's cell, 1: white behind the character's dots, which are low intensity.
                             const Picture picture = headless_picture();
                             int grey = 0, white = 0, other = 0;
                             for (int row = 0; row < CELL_HEIGHT; ++row) {
                                 const u8 dots =
                                     row >= 1 && row <= GLYPH_HEIGHT ? ui_glyph_rows['H' * GLYPH_HEIGHT + row - 1] : 0;
                                 for (int x = 0; x < CELL_WIDTH; ++x) {
                                     const u32 red = picture.at(CELL_WIDTH + x, row) >> 16;
                                     const bool ink = (dots << x & 0x80) != 0;
                                     if (ink && red > 0x90 && red < 0xE0)
                                         ++grey;
                                     else if (!ink && red > 0xE0)
                                         ++white;
                                     else
                                         ++other;
                                 }
                             }
                             EXPECT_GT(grey, 0);
                             EXPECT_EQ(other, 0) << grey << " " << white;
                             cru_write(VDT + 14, false);
                         },
                         [] { EXPECT_TRUE(shows(headless_picture(), 0, 0, ' ')) << "black"; }});
}

// ---- The 990/4.

constexpr int PAPER_BOTTOM_LINE = 472;

/// Whether the 733 printed a character at a column of the line whose top is `y`: the user interface's dots, black on
/// white paper, one column in.
bool printed(const Picture& picture, int y, int column, char character) {
    for (int row = 0; row < 8; ++row) {
        const u8 dots = ui_glyph_rows[std::size_t(character) * GLYPH_HEIGHT + std::size_t(row)];
        for (int x = 0; x < 8; ++x) {
            const bool ink = x >= 1 && x <= 6 && (dots << (x - 1) & 0x80);
            const bool dark = (picture.at(8 * column + x, y + row) & 0x800000) == 0;
            if (dark != ink) return false;
        }
    }
    return true;
}

std::string printed_text(const Picture& picture, int y, int columns) {
    std::string text;
    for (int column = 0; column < columns; ++column) {
        char found = '?';
        for (char c = ' '; c <= '~'; ++c)
            if (printed(picture, y, column, c)) found = c;
        text += found;
    }
    return text;
}

class Ti990_4 : public testing::Test {
protected:
    void SetUp() override {
        rom = read_guest("ti990_4_boot");
        if (rom.empty()) GTEST_SKIP() << skip_reason();
        rom.resize(1_KiB);
        write_file("bios/ti990_4/ti9904.rom", rom);
        floppy = folder.path() + "/disk.dsk";
        Bytes image(77 * 26 * 128);
        std::copy(sector.begin(), sector.end(), image.begin());
        write_file(floppy, image);
    }

    ScratchFolder folder;
    Bytes rom;
    std::string floppy;
    const std::string sector = "FIRST LINE OF SECTOR 1\r\n0123456789 IS THE SECOND\r\n";
};

TEST_F(Ti990_4, PrintsASectorOnTheTeleprinterWritesItBackAndEchoesAKey) {
    const RunResult run = run_program({
        .arguments = {"ti990_4", "-flop", floppy},
        .frames = 66,
        .presses = {{40, KEYCODE_Q, 6}},
        .peeks = {{0, 0x0040, 4}},
    });
    ASSERT_EQ(run.memory.size(), 1u);
    const Bytes& words = run.memory[0];
    EXPECT_NEAR(words.at(0) << 8 | words.at(1), 120, 3) << "CKON's ticks in the 1.0 s after LOAD";
    EXPECT_EQ(words.at(2) << 8 | words.at(3), 0x8001) << "the transfer stopped by a command";

    // Each line feed moves the paper up 8 pixels: the key is on the bottom line, above the empty one between the
    // sector's own line feed and the program's, and the sector's two lines above that.
    EXPECT_EQ(printed_text(run.picture, PAPER_BOTTOM_LINE, 2), "Q ");
    EXPECT_EQ(printed_text(run.picture, PAPER_BOTTOM_LINE - 8, 10), std::string(10, ' '));
    EXPECT_EQ(printed_text(run.picture, PAPER_BOTTOM_LINE - 16, 24), "0123456789 IS THE SECOND");
    EXPECT_EQ(printed_text(run.picture, PAPER_BOTTOM_LINE - 24, 22), "FIRST LINE OF SECTOR 1");
    EXPECT_EQ(printed_text(run.picture, PAPER_BOTTOM_LINE - 32, 10), std::string(10, ' '));

    const Bytes written = read_file(floppy);
    EXPECT_TRUE(std::equal(written.begin(), written.begin() + 128, written.begin() + 128)) << "sector 2";
}

// With REPEAT held the key comes again every fifth scan of the 120 a second, once the program has taken it.
TEST_F(Ti990_4, RepeatsAKeyWhileRepeatIsHeld) {
    const RunResult run = run_program({
        .arguments = {"ti990_4", "-flop", floppy},
        .frames = 70,
        .presses = {{30, KEYCODE_LALT, 30}, {30, KEYCODE_Q, 30}},
    });
    const std::string line = printed_text(run.picture, PAPER_BOTTOM_LINE, 20);
    const auto count = std::count(line.begin(), line.end(), 'Q');
    EXPECT_GE(count, 11) << line;
    EXPECT_LE(count, 14) << line;
    EXPECT_EQ(line.find_first_not_of('Q'), std::size_t(count)) << line;
}

TEST_F(Ti990_4, KeepsWhatItWroteWhenTheRunIsQuit) {
    const RunResult run = run_program({
        .arguments = {"ti990_4", "-flop", floppy},
        .frames = 0,
        .on_frame =
            [](int frame) {
                if (frame == 20) frontend::request_quit();
            },
    });
    EXPECT_EQ(run.exit_code, 0);
    const Bytes written = read_file(floppy);
    EXPECT_TRUE(std::equal(sector.begin(), sector.end(), written.begin() + 128));
}

TEST_F(Ti990_4, RefusesAFloppyOfAnotherSizeAndMakesOneThatIsMissing) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{77 * 26 * 128 - 1}, std::size_t{77 * 26 * 128 + 128}}) {
        const Bytes image(size, 0xE5);
        write_file(floppy, image);
        const RunResult run =
            run_program({.arguments = {"ti990_4", "-flop", floppy}, .frames = 10, .capture_output = true});
        EXPECT_NE(run.exit_code, 0) << size;
        EXPECT_EQ(read_file(floppy), image);
    }
    const std::string made = folder.path() + "/made.dsk";
    EXPECT_EQ(run_program({.arguments = {"ti990_4", "-flop", made}, .frames = 66}).exit_code, 0);
    const Bytes written = read_file(made);
    ASSERT_GE(written.size(), 2u * 128);
    EXPECT_TRUE(std::all_of(written.begin(), written.begin() + 256, [](u8 byte) { return byte == 0; }));
}

// ---- The 990/4's floppy controller and teleprinter worked from outside, through the CRU, under a ROM that loops.

constexpr int FD800 = 0x40;

void fd800_word(int first_bit, u16 word) {
    for (int i = 0; i < 16; ++i) cru_write(first_bit + i, word >> i & 1);
}
void fd800_command(u16 word) { fd800_word(FD800 + 16, word); }
u16 fd800_status() { return u16(cru_group(FD800 / 8 + 2) | cru_group(FD800 / 8 + 3) << 8); }

void print_character(char character) {
    for (int i = 0; i < 8; ++i) cru_write(i, character >> i & 1);
}

class Ti990_4Cru : public Ti990_4 {
protected:
    void SetUp() override {
        Ti990_4::SetUp();
        Bytes loop(1_KiB);
        loop[0] = 0x10;
        loop[1] = 0xFF; // JMP $
        loop[0x3FC] = 0x01;
        loop[0x3FE] = 0xFC; // LOAD: workspace 0x0100, start 0xFC00
        write_file("bios/ti990_4/ti9904.rom", loop);
    }
};

TEST_F(Ti990_4Cru, EndsATransferAtTheTracksEndAndPadsAShortSector) {
    probe({"ti990_4", "-flop", floppy},
          {[] {
               fd800_command(0x2000); // restore unit 0
               EXPECT_EQ(fd800_status() & 0x8001, 0x8001);
               fd800_command(0x401A); // read sector 26
               EXPECT_EQ(fd800_status() & 0x8003, 0x8003);
               for (int word = 0; word < 64; ++word) cru_write(FD800 + 15, 0);
               EXPECT_EQ(fd800_status() & 0x8003, 0x8001) << "the end of the track";

               fd800_command(0x300A); // sectors of 10 words
               fd800_command(0x7005); // write sector 5
               EXPECT_EQ(fd800_status() & 0x8003, 0x8003);
               for (int word = 0; word < 10; ++word) fd800_word(FD800, 0xABCD);
               fd800_command(0xB000); // stop
               EXPECT_EQ(fd800_status(), 0x8001);
               fd800_command(0x3040); // 64 words again
               for (const u16 invalid : {0x7000, 0x701B, 0x104D, 0x3000, 0x3041}) {
                   fd800_command(invalid); // sector 0, sector 27, cylinder 77, lengths 0 and 65
                   EXPECT_EQ(fd800_status() & 0x8023, 0x8020) << invalid;
               }
               fd800_command(0x5000); // read an id
               EXPECT_EQ(cru_group(FD800 / 8 + 1), 0) << "cylinder 0";

               cru_write(9, true); // the 733 prints
               cru_write(10, true);
               for (int i = 0; i < 81; ++i) print_character(i < 80 ? 'X' : 'Y');
               print_character('\b');
               print_character('\r');
               print_character('\b'); // at column 0 it stays there
               print_character('Z');
           },
           [] {
               EXPECT_EQ(printed_text(headless_picture(), PAPER_BOTTOM_LINE, 2), "Z ");
               EXPECT_EQ(printed_text(headless_picture(), PAPER_BOTTOM_LINE - 8, 80), std::string(80, 'X'));
           }});
    const Bytes written = read_file(floppy);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(written.at(4 * 128 + 2 * std::size_t(i)), 0xAB);
        EXPECT_EQ(written.at(4 * 128 + 2 * std::size_t(i) + 1), 0xCD);
    }
    EXPECT_TRUE(
        std::all_of(written.begin() + 4 * 128 + 20, written.begin() + 5 * 128, [](u8 byte) { return byte == 0; }));
}

TEST_F(Ti990_4Cru, ASectorThatDoesNotReachTheFileEndsTheTransferAsOnAProtectedUnit) {
    probe({"ti990_4", "-flop", floppy}, {[] {
              fd800_command(0x2000); // restore unit 0
              fd800_command(0x7005); // write sector 5, which lies beyond what the process may write
              {
                  const FileSizeLimit full(4 * 128);
                  for (int word = 0; word < 64; ++word) fd800_word(FD800, 0xABCD);
              }
              EXPECT_EQ(fd800_status() & 0x8803, 0x8800);
              fd800_command(0x7004); // sector 4 takes it, now as before
              for (int word = 0; word < 64; ++word) fd800_word(FD800, 0x1234);
              EXPECT_EQ(fd800_status() & 0x8803, 0x8003);
              fd800_command(0xB000);
          }});
    const Bytes written = read_file(floppy);
    EXPECT_EQ(written.at(3 * 128), 0x12);
    EXPECT_TRUE(std::all_of(written.begin() + 4 * 128, written.begin() + 5 * 128, [](u8 byte) { return byte == 0; }));
}

} // namespace
