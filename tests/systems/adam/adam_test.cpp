// The Adam through the whole program: a boot firmware of our own that walks the memory blocks and talks to the
// network's keyboard and disk drive, the machine worked from outside, and the images it turns down.
#include "base/spans.h"
#include "media/image.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/switches.h"

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;

namespace {

using Bytes = std::vector<u8>;

constexpr u16 PCB = 0xFEC0, DCB1 = PCB + 4, DCB2 = DCB1 + 21;
constexpr Offset MEMORY = 0x7F, NET = 0x3F, CONTROLLER_1 = 0xFC, CONTROLLER_2 = 0xFE;
constexpr u8 EOS_BYTE = 0xE5;
constexpr u32 SECTOR = 512, DISK_SIZE = 40 * 8 * SECTOR;

/// Each sector filled with its place in the file plus 1, so that a byte tells which one was read.
Bytes numbered_disk() {
    Bytes disk(DISK_SIZE);
    for (u32 i = 0; i < disk.size(); ++i) disk[i] = u8(i / SECTOR + 1);
    return disk;
}

/// Whether each of red, green and blue is well lit.
enum Color : u32 { BLACK = 0, BLUE = 0x000080, WHITE = 0x808080 };
Color color_of(u32 pixel) { return Color{pixel & WHITE}; }

/// A ColecoVision cartridge whose NMI counts at 0x6300, with the video interrupt on.
Bytes counting_cartridge() {
    Bytes rom(16_KiB);
    copy_bytes(rom, Bytes{0xAA, 0x55});
    copy_bytes(slice(rom, 0x0A), Bytes{0x30, 0x80});
    copy_bytes(slice(rom, 0x21), Bytes{0x21, 0x00, 0x63, 0x34, 0xDB, 0xBF, 0xED, 0x45}); // inc (hl); in a, (0xBF)
    copy_bytes(slice(rom, 0x30), Bytes{
                                     0x31, 0x00, 0x64,       // ld sp, 0x6400
                                     0xAF, 0x32, 0x00, 0x63, // xor a; ld (0x6300), a
                                     0x3E, 0xE0, 0xD3, 0xBF, // ld a, 0xE0; out (0xBF), a
                                     0x3E, 0x81, 0xD3, 0xBF, // ld a, 0x81; out (0xBF), a
                                     0x18, 0xFE,             // jr $
                                 });
    return rom;
}

class Adam : public testing::Test {
protected:
    Adam() {
        Bytes halt(32_KiB);
        copy_bytes(halt, Bytes{0xF3, 0x76}); // di; halt
        write_file("bios/adam/wp.rom", halt);
        const Bytes console = read_guest("coleco_bios");
        write_file("bios/adam/os7.rom", console.empty() ? Bytes(8_KiB, 0x76) : console);
        write_file("bios/adam/eos.rom", Bytes(8_KiB, EOS_BYTE));
        write_file("disk.dsk", numbered_disk());
        write_file("game.col", counting_cartridge());
    }

    RunResult play(const std::vector<std::string>& arguments, const std::vector<std::function<void()>>& steps,
                   const std::vector<KeyPress>& presses = {}, int frames_per_step = 2) {
        std::vector<std::string> line = {"adam", "-noautoframeskip", "-nothrottle"};
        line.insert(line.end(), arguments.begin(), arguments.end());
        return run_program({.arguments = line,
                            .frames = frames_per_step * int(steps.size()),
                            .presses = presses,
                            .on_frame = [&](int frame) {
                                const CpuScope scope(0);
                                if (frame % frames_per_step == 0) steps[frame / frames_per_step - 1]();
                            }});
    }

    ScratchFolder folder;
};

// ---- The boot firmware.

TEST_F(Adam, BootFirmwareSwitchesBlocksReadsAKeyAndADiskBlock) {
    const Bytes boot = read_guest("adam_boot"), console = read_guest("coleco_bios");
    if (boot.empty() || console.empty()) GTEST_SKIP() << skip_reason();
    write_file("bios/adam/wp.rom", boot);
    const RunResult run = run_program({.arguments = {"adam", "-flop", "./disk.dsk"},
                                       .frames = 40,
                                       .presses = {{20, KEYCODE_A, 3}},
                                       .peeks = {{0, 0xC000, 22}}});
    ASSERT_EQ(run.memory.size(), 1u);
    const u8 os7 = console[0];
    EXPECT_THAT(run.memory[0], ElementsAreArray(Bytes{
                                   0xFF, 0x11, 0x22,       // the upper half: expansion RAM as the reset left it, then
                                                           // each RAM keeping its own byte
                                   0x33, 0xFF,             // the lower half: internal, then expansion RAM
                                   os7, os7, 0x03,         // the console's firmware, unchanged by a write; the mode
                                   0x33, 0x44,             // both RAMs kept their bytes
                                   EOS_BYTE, 0x00,         // the network port swaps the top 8 KiB, the rest reads 0
                                   0x80, 0x61,             // the key A
                                   0x80, 0x0B, 0x0B, 0x10, // block 5: track 1's sectors 2 and 7, the 11th and 16th
                                   0x10, 0x06,             // the drive's status
                                   0x01, 0x02,             // the control blocks after a reset
                               }));

    // Results 0-9 in row 4, 10-19 in row 6, two digits and a space each from column 1. The screen's picture lies at
    // (15, 9) of what the host shows.
    const auto at = [&](int x, int y) { return color_of(run.picture.at(15 + x, 9 + y)); };
    EXPECT_THAT((std::array{at(8, 32), at(12, 32), at(8, 38)}), testing::Each(WHITE)); // F: its top row, its stem
    EXPECT_THAT((std::array{at(13, 32), at(9, 38), at(0, 0), at(8, 31)}), testing::Each(BLUE));
    // "61" at column 10 of row 6: a 6's top row has only its 3rd and 4th pixels, a 1's its 3rd.
    EXPECT_THAT((std::array{at(80, 48), at(81, 48), at(82, 48), at(83, 48), at(88, 48), at(90, 48)}),
                ElementsAre(BLUE, BLUE, WHITE, WHITE, BLUE, WHITE));
}

// ---- Memory.

TEST_F(Adam, StartsInTheBootFirmwareOrAsAConsole) {
    play({}, {[] {
             EXPECT_EQ(port_in(MEMORY), 0x00);
             EXPECT_THAT((std::array{peek(0x0000), peek(0x0001), peek(0x8000)}), ElementsAre(0xF3, 0x76, 0xFF));
         }});
    if (read_guest("coleco_bios").empty()) GTEST_SKIP() << skip_reason();
    int frames = 0;
    play({"-cart", "./game.col"},
         {[&] {
              EXPECT_EQ(port_in(MEMORY), 0x0F);
              EXPECT_THAT((std::array{peek(0x8000), peek(0x8001), peek(0x8030)}), ElementsAre(0xAA, 0x55, 0x31));
              EXPECT_EQ(peek(0xC000), 0); // beyond the 16 KiB cartridge
              frames = peek(0x6300);
          },
          [&] { EXPECT_EQ(peek(0x6300), frames + 2); }});
}

TEST_F(Adam, MapsItsBlocksAsTheControllerAndTheNetworkPortSay) {
    play({"-cart", "./game.col"}, {[] {
             port_out(MEMORY, {0x0D}); // lower: internal RAM; upper: the cartridge
             EXPECT_EQ(port_in(MEMORY), 0x0D);
             poke(0x0100, 0x5A);
             poke(0x8030, 0x00); // the cartridge ignores writes
             EXPECT_THAT((std::array{peek(0x0100), peek(0x8030)}), ElementsAre(0x5A, 0x31));

             port_out(MEMORY, {0x09}); // upper: expansion RAM
             poke(0x9000, 0x66);
             port_out(MEMORY, {0x05}); // upper mode 1 keeps what it showed, and ignores writes
             poke(0x9000, 0x77);
             EXPECT_EQ(peek(0x9000), 0x66);
             port_out(MEMORY, {0x01});
             EXPECT_EQ(peek(0x9000), 0xFF);

             port_out(MEMORY, {0x00}); // lower: the boot firmware, whose writes go nowhere
             poke(0x0000, 0x00);
             EXPECT_EQ(peek(0x0000), 0xF3);
             port_out(NET, {0x02});
             EXPECT_THAT((std::array{peek(0x0000), peek(0x5FFF), peek(0x6000), peek(0x7FFF)}),
                         ElementsAre(0, 0, EOS_BYTE, EOS_BYTE));
             port_out(NET, {0x00});
             EXPECT_EQ(peek(0x0000), 0xF3);
             EXPECT_EQ(port_in(NET), 0x00);

             port_out(MEMORY, {0x01}); // in another mode the port leaves the map alone, and counts on the return
             port_out(NET, {0x02});
             EXPECT_EQ(peek(0x6000), 0xFF);
             port_out(MEMORY, {0x00});
             EXPECT_EQ(peek(0x6000), EOS_BYTE);
         }});
}

// ---- The network.

/// Gives `device` the control block at `dcb`, with a buffer and a block number.
void set_dcb(u16 dcb, int device, u16 buffer = 0xC100, u32 block = 0) {
    poke(u16(dcb + 1), {u8(buffer), u8(buffer >> 8)});
    poke(u16(dcb + 5), {u8(block), u8(block >> 8), u8(block >> 16), u8(block >> 24)});
    poke(u16(dcb + 9), u8(device >> 4));
    poke(u16(dcb + 16), u8(device & 0x0F));
    poke(u16(dcb + 20), 0);
}

TEST_F(Adam, AnswersEachDeviceAndCommand) {
    struct Case {
        int device, command;
        bool disk;
        int status, byte17, byte18, byte19, byte20;
    };
    const Case cases[] = {
        {1, 0, false, 0x00, 0xFF, 0xFF, 0xFF, 0x00}, // no answer
        {1, 1, false, 0x80, 0xFF, 0xFF, 0x01, 0x00}, {2, 1, false, 0x80, 0xFF, 0xFF, 0x01, 0x00},
        {2, 3, false, 0x80, 0xFF, 0xFF, 0xFF, 0x00}, {1, 3, false, 0x85, 0xFF, 0xFF, 0xFF, 0x00},
        {2, 4, false, 0x9B, 0xFF, 0xFF, 0xFF, 0x00}, {9, 2, false, 0x80, 0xFF, 0xFF, 0xFF, 0x00},
        {9, 1, false, 0x9B, 0xFF, 0xFF, 0xFF, 0x00}, {9, 4, false, 0x9B, 0xFF, 0xFF, 0xFF, 0x00},
        {1, 5, false, 0x9B, 0xFF, 0xFF, 0xFF, 0x00}, {0x14, 1, false, 0x9B, 0xFF, 0xFF, 0xFF, 0x00},
        {4, 0, false, 0x80, 0xFF, 0xFF, 0xFF, 0x03}, {4, 1, false, 0x83, 0xFF, 0xFF, 0xFF, 0x03},
        {4, 4, false, 0x04, 0xFF, 0xFF, 0xFF, 0x03}, // no disk: no answer
        {5, 1, false, 0x83, 0xFF, 0xFF, 0xFF, 0x03}, {4, 1, true, 0x80, 0x00, 0x04, 0xFF, 0x00},
        {4, 3, true, 0x85, 0xFF, 0xFF, 0xFF, 0x00},  {4, 4, true, 0x80, 0xFF, 0xFF, 0xFF, 0x06},
        {4, 7, true, 0x9B, 0xFF, 0xFF, 0xFF, 0x00},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &test - cases);
        play(test.disk ? std::vector<std::string>{"-flop", "./disk.dsk"} : std::vector<std::string>{}, {[&] {
                 poke(PCB + 3, 1);
                 set_dcb(DCB1, test.device);
                 poke(DCB1, 0);
                 poke(DCB1, u8(test.command));
                 EXPECT_EQ(peek(DCB1), test.status);
                 EXPECT_THAT((std::array{peek(DCB1 + 17), peek(DCB1 + 18), peek(DCB1 + 19), peek(DCB1 + 20)}),
                             ElementsAre(test.byte17, test.byte18, test.byte19, test.byte20));
             }});
    }
}

TEST_F(Adam, ResetsAndKeepsItsControlBlocks) {
    const RunResult run = run_program({.arguments = {"adam"},
                                       .frames = 2,
                                       .on_frame =
                                           [](int frame) {
                                               if (frame != 2) return;
                                               const CpuScope scope(0);
                                               port_out(NET, {0x0F});
                                               EXPECT_EQ(peek(PCB), 1);
                                               for (int k = 0; k < 15; ++k) EXPECT_EQ(peek(DCB1 + 21 * k), k + 1);
                                               for (const u8 request : {1, 2, 3, 4}) {
                                                   poke(PCB, request);
                                                   EXPECT_EQ(peek(PCB), request < 4 ? (0x80 | request) : 4);
                                               }
                                               // Only the blocks in use are served.
                                               poke(PCB + 3, 1);
                                               set_dcb(DCB2, 9);
                                               poke(DCB2, 5);
                                               EXPECT_EQ(peek(DCB2), 5);
                                           },
                                       .capture_output = true});
    EXPECT_THAT(run.output, HasSubstr("Request to relocate adam_pcb from FEC0h to FEC0h... not implemented... but "
                                      "returns OK\n"));
}

TEST_F(Adam, ReadsDiskBlocksAndAnswersOneBeyondTheDisk) {
    write_file("second.dsk", numbered_disk());
    play({"-flop", "./disk.dsk", "-flop", "./second.dsk"}, {[] {
             poke(PCB + 3, 2);
             set_dcb(DCB2, 5, 0xC000, 159); // the second drive's last block: track 39, sectors 6 and 3
             poke(DCB2, 4);
             EXPECT_EQ(peek(DCB2), 0x80);
             EXPECT_THAT(
                 (std::array{peek(0xC000), peek(0xC1FF), peek(0xC200), peek(0xC3FF)}),
                 ElementsAre(39 * 8 + 6 + 1 - 256, 39 * 8 + 6 + 1 - 256, 39 * 8 + 3 + 1 - 256, 39 * 8 + 3 + 1 - 256));

             set_dcb(DCB2, 5, 0xC000, 160);
             poke(0xC000, 0x00);
             poke(DCB2, 4);
             EXPECT_EQ(peek(DCB2), 0x9B);
             EXPECT_EQ(peek(0xC000), 0x00);
             set_dcb(DCB2, 5, 0xC000, 0x01000000);
             poke(DCB2, 4);
             EXPECT_EQ(peek(DCB2), 0x9B);

             // A buffer at the top of the memory runs on at its bottom, in the internal RAM.
             set_dcb(DCB2, 4, 0xFF00, 0); // track 0, sectors 0 and 5
             poke(DCB2, 4);
             EXPECT_EQ(peek(DCB2), 0x80);
             EXPECT_THAT((std::array{peek(0xFF00), peek(0xFFFF)}), ElementsAre(1, 1));
             port_out(MEMORY, {0x01});
             EXPECT_THAT((std::array{peek(0x0000), peek(0x00FF), peek(0x0100), peek(0x02FF), peek(0x0300)}),
                         ElementsAre(1, 1, 6, 6, 0xFF));
             port_out(MEMORY, {0x02});
             EXPECT_EQ(peek(0x0000), 0xFF);
         }});
    EXPECT_EQ(read_file("disk.dsk"), numbered_disk()); // only read
}

// ---- The keyboard.

/// The codes waiting, read one by one through the keyboard's control block.
std::vector<int> read_keys() {
    poke(PCB + 3, 1);
    set_dcb(DCB1, 1, 0xC100);
    std::vector<int> codes;
    for (int i = 0; i < 20; ++i) {
        poke(DCB1, 4);
        if (peek(DCB1) != 0x80) {
            EXPECT_EQ(peek(DCB1), 0x8C);
            break;
        }
        codes.push_back(peek(0xC100));
    }
    return codes;
}

TEST_F(Adam, TranslatesKeysWithShiftAndControl) {
    struct Case {
        std::vector<ControlCode> keys;
        std::vector<int> codes;
    };
    const Case cases[] = {
        {{KEYCODE_A}, {0x61}},
        {{KEYCODE_LSHIFT, KEYCODE_A}, {0x41}},
        {{KEYCODE_RCONTROL, KEYCODE_C}, {0x03}},
        {{KEYCODE_LSHIFT, KEYCODE_LCONTROL, KEYCODE_C}, {}},
        {{KEYCODE_QUOTE}, {0x27}},
        {{KEYCODE_RSHIFT, KEYCODE_QUOTE}, {0x22}},
        {{KEYCODE_BACKSLASH}, {0x5C}},
        {{KEYCODE_LSHIFT, KEYCODE_BACKSLASH}, {0x7C}},
        {{KEYCODE_LCONTROL, KEYCODE_BACKSLASH}, {0x1C}},
        {{KEYCODE_LCONTROL, KEYCODE_2}, {0x00}}, // a code of 0 is read like any other
        {{KEYCODE_LSHIFT, KEYCODE_6}, {0x5F}},
        {{KEYCODE_UP, KEYCODE_RIGHT}, {0xA0, 0xA1, 0xA8}},
        {{KEYCODE_LCONTROL, KEYCODE_UP}, {0xA4}},
        {{KEYCODE_5_PAD, KEYCODE_LEFT}, {0x80, 0xA3, 0xAF}},
        {{KEYCODE_BACKSPACE}, {0x08, 0x97}},
        {{KEYCODE_LSHIFT, KEYCODE_BACKSPACE}, {0xB8, 0x08, 0x9F}},
        {{KEYCODE_LCONTROL, KEYCODE_BACKSPACE}, {0x08, 0x7F, 0x97}},
        {{KEYCODE_LSHIFT, KEYCODE_LCONTROL, KEYCODE_ENTER}, {0x0D}},
        {{KEYCODE_LCONTROL, KEYCODE_OPENBRACE}, {0x1B}},
        {{KEYCODE_F1, KEYCODE_F7}, {0x81, 0x90}},
        {{KEYCODE_LSHIFT, KEYCODE_F6}, {0x8E}},
        {{KEYCODE_SPACE, KEYCODE_LSHIFT, KEYCODE_TAB}, {0xB9, 0x09}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &test - cases);
        std::vector<KeyPress> presses;
        for (const ControlCode key : test.keys) presses.push_back({1, key, 3});
        play({}, {[] {}, [&] { EXPECT_EQ(read_keys(), test.codes); }}, presses);
    }
}

TEST_F(Adam, GivesAHeldKeyAgainEvery21Frames) {
    // Control and H give the code of "DELETE" too; the two share a timer, so a held pair does not repeat sooner.
    const std::vector<std::vector<ControlCode>> held = {{KEYCODE_A}, {KEYCODE_LCONTROL, KEYCODE_H}};
    for (const std::vector<ControlCode>& keys : held) {
        std::vector<KeyPress> presses;
        for (const ControlCode key : keys) presses.push_back({1, key, 42});
        std::vector<int> codes;
        play({}, {[&] { codes = read_keys(); }}, presses, 43);
        EXPECT_EQ(codes.size(), 2u);
    }
    std::vector<int> codes;
    play({}, {[&] { codes = read_keys(); }}, {{1, KEYCODE_A, 43}}, 44);
    EXPECT_EQ(codes, (std::vector<int>{0x61, 0x61, 0x61}));
}

TEST_F(Adam, ShiftLockStaysOn) {
    std::vector<int> locked;
    play({}, {[] {}, [&] { locked = read_keys(); }}, {{1, KEYCODE_CAPSLOCK, 1}, {3, KEYCODE_1, 1}}, 3);
    EXPECT_EQ(locked, (std::vector<int>{0x21}));
}

TEST_F(Adam, AFullBufferTakesNoMore) {
    // Sixteen letters at once: the sixteenth enters once there is room, its timer not started.
    std::vector<KeyPress> presses;
    std::vector<int> first(15);
    for (int i = 0; i < 16; ++i) presses.push_back({1, ControlCode(KEYCODE_A + i), 10});
    for (int i = 0; i < 15; ++i) first[i] = 0x61 + i;
    std::vector<int> before, after;
    play({}, {[] {}, [&] { before = read_keys(); }, [&] { after = read_keys(); }}, presses);
    EXPECT_EQ(before, first);
    EXPECT_EQ(after, std::vector<int>{0x70});
}

// ---- Controllers.

TEST_F(Adam, ReadsTheHandControllersOnlyWhenChosen) {
    play({},
         {[] {},
          [] {
              EXPECT_EQ(port_in(CONTROLLER_1), 0xFF);
              EXPECT_EQ(port_in(CONTROLLER_2), 0xFF);
              set_switch("Controllers", 8);
          },
          [] {
              port_out(0x80, {0}); // keypad mode
              EXPECT_EQ(port_in(CONTROLLER_1), 0x73);
              EXPECT_EQ(port_in(CONTROLLER_2), 0x7F);
              port_out(0xC0, {0}); // joystick mode
              EXPECT_EQ(port_in(CONTROLLER_1), 0xCF);
          }},
         {{1, KEYCODE_5, 6}});
}

// ---- Images.

TEST_F(Adam, RefusesWhatIsNoCartridgeOrDiskAndKeepsWhatItHas) {
    Bytes doubled = counting_cartridge();
    doubled[1] = 0xAA;
    write_file("doubled.col", doubled);
    write_file("large.col", Bytes(32_KiB + 1, 0x55));
    write_file("empty.col", Bytes{});
    write_file("cut.col", Bytes{0xAA});
    write_file("short.dsk", Bytes(DISK_SIZE - 1, 0x11));
    write_file("long.dsk", Bytes(DISK_SIZE + 1, 0x11));
    write_file("empty.dsk", Bytes{});
    for (const char* name : {"./doubled.col", "./large.col", "./empty.col", "./cut.col"}) {
        SCOPED_TRACE(name);
        const RunResult run = run_program({.arguments = {"adam", "-cart", name}, .capture_output = true});
        EXPECT_NE(run.exit_code, 0);
        EXPECT_THAT(run.output + run.errors, HasSubstr(std::string(name + 2)));
    }
    for (const char* name : {"./short.dsk", "./long.dsk", "./empty.dsk"}) {
        SCOPED_TRACE(name);
        const RunResult run = run_program({.arguments = {"adam", "-flop", name}, .capture_output = true});
        EXPECT_NE(run.exit_code, 0);
        EXPECT_THAT(run.output + run.errors, HasSubstr(std::string(name + 2)));
    }
    play({"-cart", "./game.col", "-flop", "./disk.dsk"}, {[] {
             for (const char* name : {"./doubled.col", "./large.col"}) EXPECT_FALSE(image_load(cartridge_slot(), name));
             EXPECT_THAT((std::array{peek(0x8000), peek(0x8001), peek(0x8030)}), ElementsAre(0xAA, 0x55, 0x31));
             EXPECT_FALSE(image_load(floppy_slot(), "./short.dsk"));
             port_out(MEMORY, {0x01}); // the control blocks need the internal RAM above
             poke(PCB + 3, 1);
             set_dcb(DCB1, 4, 0xC000, 5);
             poke(DCB1, 4);
             EXPECT_EQ(peek(DCB1), 0x04); // no disk, no answer
         }});
    EXPECT_EQ(read_file("short.dsk"), Bytes(DISK_SIZE - 1, 0x11));
}

} // namespace
