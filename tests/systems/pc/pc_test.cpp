// The PC and XT, with the free BIOS and with firmware of our own, on the colour and the monochrome adapter.
#include "base/spans.h"
#include "base/text.h"
#include "chips/io/pic8259.h"
#include "core/scheduler.h"
#include "sound/mixer.h"
#include "support/free_firmware.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/records.h"
#include "support/scratch.h"
#include "support/sound_measure.h"
#include "support/switches.h"
#include "systems/pc/machine.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <set>

namespace {

using Bytes = std::vector<u8>;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// Dim colours have 0x7F in a component and bright ones 0xFF, so YELLOW, CYAN, MAGENTA, WHITE and
// RED are bright here. These suit the digital adapters; a VGA colour comes out of a six-bit DAC
// and ends in 0xFC, so those tests compare with constants of their own.
constexpr u32 BLACK = 0x000000, BLUE = 0x00007F, GREY = 0x7F7F7F, YELLOW = 0xFFFF00, GREEN = 0x007F00,
              BRIGHT_GREEN = 0x00FF00, CYAN = 0x00FFFF, MAGENTA = 0xFF00FF, WHITE = 0xFFFFFF, RED = 0xFF0000;

/// Characters of our own: every one but 0x00 and the space has the dot at its top left, 0xC4 a dot at the right of
/// its top row and 0x41 both. `stride` is the distance of a character's rows 8 to 15 from its first eight.
Bytes draw_characters(u32 size, u32 stride) {
    // The bytes start at zero, which is what leaves character 0x00 and the space blank. The size
    // must be at least 2 KB, and with a stride of 2 KB at least 4 KB, since the last write then
    // goes to 0x800 + 255 * 8 + 5.
    Bytes rom(size);
    for (u32 code = 1; code < 256; ++code) {
        if (code == ' ') continue;
        // Bit 7 is the leftmost dot, so 0x80 lights the left of the row, 0x01 the right, and 0x81
        // both ends. The right-hand dot matters on adapters with a ninth column, which repeats it
        // for line characters such as 0xC4 and leaves it dark for a letter.
        rom[code * 8] = code == 0xC4 ? 0x01 : code == 0x41 ? 0x81 : 0x80;
        if (stride != 0) rom[stride + code * 8 + 5] = 0x80; // row 13, the last of a monochrome cell
    }
    return rom;
}

/// The rows of 80-column text in video RAM.
std::vector<std::string> screen_text(std::span<const u8> video_ram) {
    std::vector<std::string> rows;
    for (std::size_t row = 0; row < 25; ++row) {
        std::string text;
        // A cell is a character byte followed by its attribute, hence the factor of 2: row 1,
        // column 0 is byte 160. The span must hold 25 * 80 * 2 = 4000 bytes, which is what the
        // tests ask for in their peeks.
        for (std::size_t column = 0; column < 80; ++column) text += char(video_ram[(row * 80 + column) * 2]);
        // Trailing spaces go, so that a whole row can be compared with a plain string. In a blank
        // row find_last_not_of gives npos, and adding 1 wraps it to 0, which leaves an empty
        // string.
        rows.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
    }
    return rows;
}

// Turns the rows into one text for failure messages, so that a missing line shows what was on the
// screen instead.
std::string join_lines(const std::vector<std::string>& rows) {
    std::string text;
    for (const std::string& row : rows) text += row + "\n";
    return text;
}

// Gives the first row that contains the text, or -1. Callers multiply the row by the cell height
// to find a pixel line, so they assert that it is not negative before they use it.
int row_of(const std::vector<std::string>& rows, std::string_view text) {
    for (std::size_t row = 0; row < rows.size(); ++row)
        if (rows[row].find(text) != std::string::npos) return int(row);
    return -1;
}

// The folder member is constructed before the SetUp of a derived fixture runs and lives until the
// test is over, so it is there for the firmware that SetUp writes as well as for the files of the
// test body.
class Pc : public testing::Test {
protected:
    ScratchFolder folder;
};

// ---- The free BIOS.

class FreeBios : public Pc {
protected:
    // A skip in SetUp also keeps the test body from running, so the tests may take it that the
    // BIOS is not empty.
    void SetUp() override {
        bios = read_free_firmware("pc/bios-xt.bin");
        if (bios.empty()) GTEST_SKIP() << "no free BIOS";
    }

    /// At the top of the XT's 64 KB, its even and odd bytes in the two files.
    void install_xt() {
        // The filler goes below the BIOS, so that its last byte is the last of the 64 KB and its
        // reset code sits 16 bytes under the top, where the processor starts. A BIOS above 64 KB
        // would make the unsigned difference wrap.
        Bytes area(64_KiB - bios.size(), 0xFF);
        area.insert(area.end(), bios.begin(), bios.end());
        Bytes even, odd;
        // The comma keeps both pushes in the loop body. Byte 0 goes to the even file and byte 1 to
        // the odd one; the area is 64 KB, an even size, so i + 1 stays inside it and each file
        // gets 32 KB.
        for (std::size_t i = 0; i < area.size(); i += 2) even.push_back(area[i]), odd.push_back(area[i + 1]);
        write_file("bios/ibmxt/xt050986.0", even);
        write_file("bios/ibmxt/xt050986.1", odd);
        // Filled with 0xFF, the ROM lacks the 0x55, 0xAA signature that a BIOS looks for, so no
        // extension is started. The hard-disk test below overwrites this file with a real option
        // ROM.
        write_file("bios/ibmxt/wdbios.rom", Bytes(8_KiB, 0xFF));
        write_file("bios/ibmxt/cga.chr", draw_characters(4_KiB, 0));
    }

    Bytes bios;
};

TEST_F(FreeBios, CountsMemoryAndBootsAFloppyOnTheColourAdapter) {
    const Bytes disk = read_guest("pc_boot_floppy");
    if (disk.empty()) GTEST_SKIP() << "no nasm or mtools";
    install_xt();
    write_file("boot.img", disk);
    // The first peek is the text screen, 80 by 25 cells of two bytes. The second is three bytes at
    // 0x500, where the boot program leaves its results. They come back in this order as memory[0]
    // and memory[1].
    const RunResult result = run_program({.arguments = {"ibmxt", "-floppydisk", "./boot.img", "-nothrottle"},
                                          .frames = 1200,
                                          .peeks = {{0, 0xB8000, 4000}, {0, 0x500, 3}}});
    const auto rows = screen_text(result.memory.at(0));
    // Contains compares whole rows here, so the spaces between label and value have to match
    // exactly; only those at the end of the row were trimmed.
    EXPECT_THAT(rows, Contains("Display Adapter Type:       CGA (80x25)"));
    // Its check of the processor pops DS under the single-step trap: a later 8088 takes no trap before the next
    // instruction.
    EXPECT_THAT(rows, Contains("Main Processor:             Intel 8088 '81 or later, or OKI-designed 80C88"));
    EXPECT_THAT(rows, Not(Contains(HasSubstr("WARNING"))));
    EXPECT_THAT(rows, Contains("Total Conventional RAM:     640 KiB"));
    const int booted = row_of(rows, "Booted from drive A");
    ASSERT_GE(booted, 0) << join_lines(rows);
    EXPECT_THAT(result.memory[1], ElementsAre(0x42, 0x00, 0x00)) << "mark, drive A, no error";

    // Its last sector is what the boot sector wrote there, and the rest is as it was.
    const Bytes written = read_file("boot.img");
    ASSERT_EQ(written.size(), disk.size());
    // The sector holds the values 0 to 255 twice over, as i & 0xFF wraps at 256.
    for (int i = 0; i < 512; ++i) EXPECT_EQ(written[written.size() - 512 + i], i & 0xFF);
    // This form of std::equal does not check the length of the second range; the assertion on the
    // sizes above is what keeps it inside the file that was read back.
    EXPECT_TRUE(std::equal(disk.begin(), disk.end() - 512, written.begin()));

    // Light grey characters in cells of 8 by 8, each with its one dot.
    const Picture& screen = result.picture;
    EXPECT_EQ(screen.width, 640);
    EXPECT_EQ(screen.height, 200);
    const int y = booted * 8;
    EXPECT_THAT((std::array{screen.at(0, y), screen.at(1, y), screen.at(0, y + 1), screen.at(8 * 6, y)}),
                ElementsAre(GREY, BLACK, BLACK, BLACK))
        << "'B', then the space of \"Booted from\"";
}

TEST_F(FreeBios, ReachesTheBootPromptOnTheMonochromeAdapter) {
    // The BIOS is twice the size of the monochrome model's ROM, so it takes the top 16 KB.
    static const RomModule roms[] = {
        rom_region(REGION_CPU1, 1_MiB),
        rom_file("bios-xt.bin", 0xFC000, 16_KiB, crc(0)),
        rom_region(REGION_GFX1, 0x8100),
        rom_file("mda.rom", 0x0000, 8_KiB, crc(0)),
    };
    // A copy of the pcmda record with another name and ROM list, so the files go into a folder of
    // the new name. The BIOS ends at 0xFC000 + 0x4000 = 0x100000, the top of the address space.
    // Both objects are static and so outlive the run, which gets a pointer to the record.
    static const SystemDriver system = find_record("pcmda")->with({.name = "pcmdafree", .rom_list = roms});
    write_file("bios/pcmdafree/bios-xt.bin", bios);
    // The stride of 2 KB puts rows 8 to 13 of each 14-line cell in the second 2 KB of the ROM.
    write_file("bios/pcmdafree/mda.rom", draw_characters(8_KiB, 2_KiB));
    const RunResult result =
        run_program({.arguments = {"-nothrottle"}, .system = &system, .frames = 1800, .peeks = {{0, 0xB0000, 4000}}});
    const auto rows = screen_text(result.memory.at(0));
    EXPECT_THAT(rows, Contains("Display Adapter Type:       MDA or Hercules"));
    EXPECT_THAT(rows, Contains("Total Conventional RAM:     640 KiB"));
    const int prompt = row_of(rows, "Boot failed, press any key to try again...");
    ASSERT_GE(prompt, 0) << join_lines(rows);

    const Picture& screen = result.picture;
    EXPECT_EQ(screen.width, 720);
    EXPECT_EQ(screen.height, 350);
    // Cells are 14 lines high on this adapter. The 'B' at the start of the message has dots in
    // rows 0 and 13 only, so line y + 13 can be lit only if the second half of the character ROM
    // is used for the lower rows.
    const int y = prompt * 14;
    EXPECT_THAT((std::array{screen.at(0, y), screen.at(1, y), screen.at(0, y + 7), screen.at(0, y + 13)}),
                ElementsAre(GREEN, BLACK, BLACK, GREEN));
}

TEST_F(FreeBios, BootsTheSameProgramFromAHardDiskThroughAnOptionRomOfOurOwn) {
    const Bytes boot_sector = read_guest("pc_boot_sector"), option_rom = read_guest("pc_hard_disk_bios");
    if (boot_sector.empty() || option_rom.empty()) GTEST_SKIP() << "no nasm or python3";
    install_xt();
    write_file("bios/ibmxt/wdbios.rom", option_rom);
    // The image has 2 cylinders of 4 heads and 17 sectors, 69,632 bytes. Random contents make a
    // write to a wrong sector show up, which a blank disk might hide.
    Bytes disk = random_bytes(2 * 4 * 17 * 512, 5);
    copy_bytes(disk, boot_sector);
    write_file("disk.img", disk);
    const RunResult result = run_program({.arguments = {"ibmxt", "-harddisk", "./disk.img", "-nothrottle"},
                                          .frames = 1200,
                                          .peeks = {{0, 0xB8000, 4000}, {0, 0x500, 3}}});
    const auto rows = screen_text(result.memory.at(0));
    EXPECT_THAT(rows, Contains("Found BIOS extension ROM at C8000, initializing..."));
    EXPECT_GE(row_of(rows, "Booted from drive C"), 0) << join_lines(rows);
    // The BIOS numbers hard disks from 0x80, and drive A is 0x00.
    EXPECT_THAT(result.memory[1], ElementsAre(0x42, 0x80, 0x00)) << "mark, drive C, no error";
    const Bytes written = read_file("disk.img");
    ASSERT_EQ(written.size(), disk.size());
    // On the hard disk the program writes the second sector, bytes 512 to 1023. What follows from
    // byte 1024 must be unchanged.
    for (int i = 0; i < 512; ++i) EXPECT_EQ(written[512 + i], i & 0xFF);
    EXPECT_TRUE(std::equal(disk.begin() + 1024, disk.end(), written.begin() + 1024));
}

// ---- Firmware of our own, which idles while the test works the machine.

class OwnFirmware : public Pc {
protected:
    /// The top 8 KB, with cli and hlt at the reset address.
    void install(std::string_view system, std::string_view characters, const Bytes& glyphs) {
        // The ROM ends at the top of the first megabyte, so its offset 0x1FF0 is address 0xFFFF0,
        // where the processor starts after a reset.
        Bytes rom(8_KiB, 0xFF);
        // The last two bytes jump back by 3 from offset 0x1FF4 to the hlt at 0x1FF1, so the
        // processor halts again should something wake it. With interrupts off, the firmware leaves
        // the ports and the memory to the test.
        copy_bytes(slice(rom, 0x1FF0), Bytes{0xFA, 0xF4, 0xEB, 0xFD});
        write_file(strprintf("bios/%s/pcxt.rom", std::string(system).c_str()), rom);
        write_file(strprintf("bios/%s/wdbios.rom", std::string(system).c_str()), Bytes(8_KiB, 0xFF));
        write_file(strprintf("bios/%s/%s", std::string(system).c_str(), std::string(characters).c_str()), glyphs);
    }
};

// Writes pairs of register and value through an index port and the data port right after it. The
// index must go out first, as it chooses the register that the data byte lands in; the pairs are
// written in the order given.
void set_crtc(Offset index_port, std::initializer_list<std::pair<u8, u8>> registers) {
    for (const auto& [index, value] : registers) {
        port_out(index_port, {index});
        port_out(index_port + 1, {value});
    }
}

TEST_F(OwnFirmware, TheColourAdapterShowsItsModesInTheirSizesAndColours) {
    install("pc", "cga.chr", draw_characters(4_KiB, 0));
    struct Pixel {
        int x, y;
        u32 colour;
    };
    // A case gives what the guest writes and what must then be seen. In four colours a byte holds
    // four pixels from the top bits down: 0x1B is 00 01 10 11, so pens 0, 1, 2 and 3, which under
    // the bright palette 1 are black, cyan, magenta and white.
    const struct Case {
        const char* what;
        // These go to ports 0x3D8, 0x3D9 and 0x3DD. Bit 3 of the mode turns the picture on and is
        // set in each case; bit 0 stands for 80 columns, bit 1 for graphics, bit 2 for black and
        // white and bit 4 for 640 dots.
        u8 mode, colour_select, plantronics;
        u8 columns, rows, lines; // R1, R6, R9
        // The value of the "CGA chipset" switch. The last two cases write the same mode, colour
        // select and Plantronics values and the same memory with the switch at 0x60 and at 0x00,
        // so only the chipset can make the difference between 640 and 320 dots.
        u16 chipset;
        Bytes even_bank, odd_bank, second_plane;
        int width, height;
        std::vector<Pixel> pixels;
    } cases[] = {
        // clang-format off
        {"80 columns", 0x09, 0x00, 0, 80, 25, 7, 0x00, {'A', 0x1E}, {}, {}, 640, 200,
         {{0, 0, YELLOW}, {7, 0, YELLOW}, {1, 0, BLUE}, {0, 1, BLUE}}},
        {"40 columns", 0x08, 0x00, 0, 40, 25, 7, 0x00, {'A', 0x1E, ' ', 0x4F}, {}, {}, 320, 200,
         {{0, 0, YELLOW}, {1, 0, BLUE}, {8, 0, 0x7F0000}}},
        {"320 by 200, palette 1 bright", 0x0A, 0x30, 0, 40, 100, 1, 0x00, {0x1B}, {0xC0}, {}, 320, 200,
         {{0, 0, BLACK}, {1, 0, CYAN}, {2, 0, MAGENTA}, {3, 0, WHITE}, {0, 1, WHITE}}},
        {"black and white on the PC1512", 0x0E, 0x00, 0, 40, 100, 1, 0x20, {0x1B}, {}, {}, 320, 200,
         {{1, 0, 0x007F7F}, {2, 0, 0x7F0000}, {3, 0, GREY}}},
        {"the PPC512 ignores the palette bit", 0x0E, 0x20, 0, 40, 100, 1, 0x40, {0x1B}, {}, {}, 320, 200,
         {{1, 0, 0x007F7F}, {2, 0, 0x7F0000}, {3, 0, GREY}}},
        {"640 by 200", 0x1E, 0x0C, 0, 40, 100, 1, 0x00, {0x80}, {0x01}, {}, 640, 200,
         {{0, 0, RED}, {1, 0, BLACK}, {7, 1, RED}, {6, 1, BLACK}}},
        {"Plantronics, sixteen colours", 0x0A, 0x00, 0x10, 40, 100, 1, 0x60, {0xC0}, {}, {0x40}, 320, 200,
         {{0, 0, YELLOW}, {1, 0, BLACK}}},
        {"Plantronics, four colours in 640", 0x0A, 0x30, 0x20, 40, 100, 1, 0x60, {0xC0}, {}, {0xA0}, 640, 200,
         {{0, 0, WHITE}, {1, 0, CYAN}, {2, 0, MAGENTA}, {3, 0, BLACK}}},
        {"no Plantronics without the ATI chipset", 0x0A, 0x30, 0x20, 40, 100, 1, 0x00, {0xC0}, {}, {0xA0}, 320, 200,
         {{0, 0, WHITE}, {1, 0, BLACK}}},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The switch is set a step ahead, so that the register writes of the second step already
        // meet the chosen chipset. The empty last step leaves time for the picture to be drawn
        // from what the second one wrote.
        const RunResult result =
            probe({"pc"}, {[&] { set_switch("CGA chipset", c.chipset); },
                           [&] {
                               // 0x20 in register 10 turns the cursor off, which could otherwise
                               // cover a pixel that is checked. The height is R6 * (R9 + 1): 25 *
                               // 8 and 100 * 2 both make 200 lines.
                               set_crtc(0x3D4, {{1, c.columns}, {6, c.rows}, {9, c.lines}, {10, 0x20}});
                               poke(0xB8000, c.even_bank);
                               poke(0xBA000, c.odd_bank);
                               poke(0xBC000, c.second_plane);
                               port_out(0x3D9, {c.colour_select});
                               port_out(0x3DD, {c.plantronics});
                               port_out(0x3D8, {c.mode});
                           },
                           [] {}});
        EXPECT_EQ(result.picture.width, c.width);
        EXPECT_EQ(result.picture.height, c.height);
        for (const Pixel& pixel : c.pixels)
            EXPECT_EQ(result.picture.at(pixel.x, pixel.y), pixel.colour) << pixel.x << "," << pixel.y;
    }
}

TEST_F(OwnFirmware, AMonochromeMonitorShowsTheColoursAsGreys) {
    install("pc", "cga.chr", draw_characters(4_KiB, 0));
    const RunResult result = probe({"pc"}, {[] { set_switch("CGA monitor type", 0x04); },
                                            [] {
                                                set_crtc(0x3D4, {{1, 80}, {6, 25}, {9, 7}, {10, 0x20}});
                                                poke(0xB8000, {'A', 0x1E});
                                                port_out(0x3D8, {0x09});
                                            },
                                            [] {}});
    // The attribute 0x1E is colour 14 on colour 1, and each grey is the colour's number times
    // 0x11: 14 gives 0xEE and 1 gives 0x11.
    EXPECT_THAT((std::array{result.picture.at(0, 0), result.picture.at(1, 0)}), ElementsAre(0xEEEEEE, 0x111111));
}

TEST_F(OwnFirmware, TheColourAdaptersTextBlinksAndShowsTheCursor) {
    install("pc", "cga.chr", draw_characters(4_KiB, 0));
    // Each set gathers the colours that one pixel takes over the run. A set shows that both phases
    // occurred and that no third colour did, without depending on the frame at which a phase
    // changes.
    std::set<u32> blinking, cursor;
    const auto step = [&](int frame) {
        const CpuScope scope(0);
        if (frame == 1) {
            set_crtc(0x3D4, {{1, 80}, {6, 25}, {9, 7}, {10, 0x06}, {11, 0x07}, {14, 0}, {15, 1}});
            poke(0xB8000, {'A', 0x9E, ' ', 0x1E});
            // 0x29 is the 80-column mode with bit 5 added, which makes bit 7 of an attribute mean
            // blinking. Without it 0x9E would be a steady character on a bright background.
            port_out(0x3D8, {0x29});
            EXPECT_THAT((std::array{port_in(0x3DA) & 1, port_in(0x3DA) & 1, port_in(0x3DA) & 1}), ElementsAre(0, 1, 0));
        }
        // The registers are set in frame 1; the frames before the third are left out, as their
        // picture may not show the new settings yet.
        if (frame < 3) return;
        blinking.insert(pixel(0, 0));
        cursor.insert(pixel(9, 6));
        EXPECT_EQ(pixel(9, 5), BLUE) << "above the cursor's first line";
    };
    run_program({.arguments = {"pc", "-noautoframeskip", "-nothrottle"}, .frames = 70, .on_frame = step});
    EXPECT_EQ(blinking, (std::set<u32>{YELLOW, BLUE})) << "the character, and only its blue background";
    // The cursor is expected in grey, although the cell it stands in has the attribute 0x1E with
    // its yellow foreground.
    EXPECT_EQ(cursor, (std::set<u32>{GREY, BLUE}));
}

TEST_F(OwnFirmware, TheMonochromeAdapterShowsItsAttributesAndGraphics) {
    install("pcmda", "mda.rom", draw_characters(8_KiB, 2_KiB));
    const RunResult text = probe(
        {"pcmda"}, {[] {
                        set_crtc(0x3B4, {{1, 80}, {6, 25}, {9, 13}, {10, 0x20}});
                        // Seven cells: a plain 'A', a line character, an 'A' in reverse, a space
                        // underlined, a space underlined and intense, a hidden 'A' and an intense
                        // one. The underlined cells hold spaces, so that a lit dot in them can
                        // only be the underline.
                        poke(0xB0000, {'A', 0x07, 0xC4, 0x07, 'A', 0x70, ' ', 0x01, ' ', 0x09, 'A', 0x00, 'A', 0x0F});
                        port_out(0x3B8, {0x08});
                        // Two reads in a row must differ in bit 0 while bit 3 stays set, so a
                        // guest that waits for bit 0 to change does not hang.
                        const int first = port_in(0x3BA), second = port_in(0x3BA);
                        EXPECT_EQ(first & 0x09, 0x08);
                        EXPECT_EQ(second & 0x09, 0x09);
                    },
                    [] {}});
    EXPECT_EQ(text.picture.width, 720);
    EXPECT_EQ(text.picture.height, 350);
    // Finds a dot from its cell and its place in the cell. Cells are nine dots wide, so 80 of them
    // make 720, and x may run from 0 to 8; the character ROM supplies the first eight.
    const auto at = [&](int cell, int x, int y) { return text.picture.at(9 * cell + x, y); };
    EXPECT_THAT((std::array{at(0, 0, 0), at(0, 7, 0), at(0, 8, 0), at(0, 1, 0), at(0, 0, 13)}),
                ElementsAre(GREEN, GREEN, BLACK, BLACK, GREEN))
        << "'A' leaves its ninth column dark";
    EXPECT_THAT((std::array{at(1, 7, 0), at(1, 8, 0)}), ElementsAre(GREEN, GREEN)) << "a line joins the next cell";
    EXPECT_THAT((std::array{at(2, 0, 0), at(2, 1, 0)}), ElementsAre(BLACK, GREEN)) << "reverse video";
    EXPECT_THAT((std::array{at(3, 4, 12), at(3, 4, 11), at(4, 4, 12)}), ElementsAre(GREEN, BLACK, BRIGHT_GREEN))
        << "underlines";
    EXPECT_THAT((std::array{at(5, 0, 0), at(6, 0, 0)}), ElementsAre(BLACK, BRIGHT_GREEN)) << "hidden and intense";

    for (const bool second_page : {false, true}) {
        SCOPED_TRACE(second_page);
        const RunResult graphics = probe({"pcmda"}, {[&] {
                                                         // In graphics a column is 16 dots and a row four
                                                         // lines: 45 * 16 = 720 and 87 * 4 = 348.
                                                         set_crtc(0x3B4, {{1, 45}, {6, 87}, {9, 3}});
                                                         const Offset page = second_page ? 0xB8000 : 0xB0000;
                                                         poke(page, {0x80});
                                                         poke(page + 0x2000, {0x40});
                                                         // 0x0A is graphics with the picture on, and bit 7
                                                         // adds the choice of the second page at 0xB8000.
                                                         // Each page is filled in a run of its own, so the
                                                         // dots can only come from the page chosen.
                                                         port_out(0x3B8, {u8(second_page ? 0x8A : 0x0A)});
                                                     },
                                                     [] {}});
        EXPECT_EQ(graphics.picture.width, 720);
        EXPECT_EQ(graphics.picture.height, 348);
        EXPECT_THAT((std::array{graphics.picture.at(0, 0), graphics.picture.at(1, 0), graphics.picture.at(1, 1)}),
                    ElementsAre(BRIGHT_GREEN, BLACK, BRIGHT_GREEN));
    }
}

TEST_F(OwnFirmware, TheSystemPortsShowTheSwitchesAndTheKeyboard) {
    install("pc", "cga.chr", draw_characters(4_KiB, 0));
    const auto step = [](int frame) {
        const CpuScope scope(0);
        // The firmware has interrupts off and does not take the request itself, so the test
        // acknowledges it in its place and then sends the end of interrupt. Until both are done
        // the keyboard's next byte is held back, which frame 12 relies on.
        const auto acknowledge = [] {
            pic8259_acknowledge(0);
            port_out(0x20, {0x20});
        };
        switch (frame) {
        case 1:
            // 0x99 sets the 8255 up with ports A and C as inputs and port B, at 0x61, as an
            // output. Bit 7 of port B then makes port 0x60 show the switches instead of the
            // keyboard.
            port_out(0x63, {0x99});
            port_out(0x61, {0x80});
            EXPECT_EQ(port_in(0x60), 0x6D) << "switch block 1 as it comes";
            EXPECT_EQ(port_in(0x62), 0x3D);
            // Bit 3 of port 0x61 picks the half of the switches that port 0x62 shows in its low
            // four bits: 0xD and then 0x6 are the two halves of the 0x6D read above.
            port_out(0x61, {0x88});
            EXPECT_EQ(port_in(0x62), 0x36);
            EXPECT_EQ(port_in(0x61), 0x88) << "an output of the 8255 reads back";
            // The interrupt controller is initialised alone, with an ICW4 and vectors from 0x08.
            // The mask 0xFD then leaves just request 1, the keyboard's, enabled.
            port_out(0x20, {0x13});
            port_out(0x21, {0x08, 0x09, 0xFD});
            port_out(0x61, {0x00});
            break;
        case 3: port_out(0x61, {0x40}); break; // the clock comes up, and the keyboard answers
        case 5: EXPECT_EQ(port_in(0x60), 0xAA); break;
        // The key went down at frame 7, but the interrupt for the self-test byte 0xAA is still
        // unanswered, so port 0x60 has to keep that byte. Acknowledging it here lets the key's own
        // code through by frame 14.
        case 12:
            EXPECT_EQ(port_in(0x60), 0xAA) << "the key waits while the interrupt does";
            acknowledge();
            break;
        case 14:
            EXPECT_EQ(port_in(0x60), 0x1E);
            acknowledge();
            break;
        // The release code is the press code with bit 7 set: 0x1E becomes 0x9E. It too arrives
        // only after the interrupt before it was acknowledged.
        case 16: EXPECT_EQ(port_in(0x60), 0x9E); break;
        }
    };
    run_program({.arguments = {"pc", "-noautoframeskip", "-nothrottle"},
                 .frames = 16,
                 .presses = {{7, KEYCODE_A, 2}},
                 .on_frame = step});
}

TEST_F(OwnFirmware, TheClockCardTurnsTheYearAndKeepsAMonthThatIsNone) {
    install("pc", "cga.chr", draw_characters(4_KiB, 0));
    // Offsets from port 0x240. MONTH follows on as 7, and YEAR is set to 9 because port 0x248 is
    // not used here.
    enum { SECONDS = 2, MINUTES, HOURS, WEEKDAY, DAY, MONTH, YEAR = 9 };
    const struct {
        u8 month, year;
        Bytes after; // hours, weekday, day, month, year
    } cases[] = {
        {12, 99, {0, 1, 1, 1, 0}},
        {0, 26, {0, 1, 1, 1, 26}}, // a month that the guest left at none has 31 days
        {2, 24, {0, 1, 1, 3, 24}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.month));
        Bytes after;
        probe({"pc"},
              {[&] {
                   // The clock is set one second before midnight on the last day of the month, so
                   // a single tick has to carry through every field. For February of year 24 that
                   // day is the 29th, so the case also tests the leap year.
                   const u8 day = c.month == 2 ? 29 : 31;
                   for (const auto& [place, value] : {std::pair{SECONDS, 59},
                                                      {MINUTES, 59},
                                                      {HOURS, 23},
                                                      {WEEKDAY, 7},
                                                      {DAY, int(day)},
                                                      {MONTH, int(c.month)},
                                                      {YEAR, int(c.year)}})
                       port_out(0x240 + place, {u8(value)});
               },
               [&] {
                   // The steps are 75 frames apart, about 1.25 seconds at 60 frames a second. One
                   // or two ticks fit into that, so the seconds may stand at 0 or 1, while the
                   // other fields have a single right value.
                   EXPECT_LE(port_in(0x240 + SECONDS), 1);
                   EXPECT_EQ(port_in(0x240 + MINUTES), 0);
                   for (const int place : {HOURS, WEEKDAY, DAY, MONTH, YEAR})
                       after.push_back(u8(port_in(0x240 + place)));
               }},
              75);
        EXPECT_EQ(after, c.after);
    }
}

TEST_F(OwnFirmware, TheClockCardCountsItsFirstSecondAtOnce) {
    install("pc", "cga.chr", draw_characters(4_KiB, 0));
    std::vector<int> seconds;
    // 40 frames are 0.67 seconds, so the two reads fall on either side of the tick at 1 second. A
    // clock that waited a full second before its first count would give 0 and 1.
    probe({"pc"}, {[&] { seconds.push_back(port_in(0x242)); }, [&] { seconds.push_back(port_in(0x242)); }}, 40);
    EXPECT_THAT(seconds, ElementsAre(1, 2)) << "at 0 and 1 s, then read at 0.67 and 1.33 s";
}

TEST_F(Pc, TheSpeakerSoundsTheTimersFrequency) {
    const Bytes busy = read_guest("pc_busy");
    if (busy.empty()) GTEST_SKIP() << "no nasm";
    write_file("bios/pc/pcxt.rom", busy);
    write_file("bios/pc/wdbios.rom", Bytes(8_KiB, 0xFF));
    write_file("bios/pc/cga.chr", draw_characters(4_KiB, 0));
    const RunResult result = run_program({.arguments = {"pc", "-nothrottle"}, .frames = 90});
    const Track sound = Track::from_interleaved(result.sound.samples, result.sound.rate, result.sound.channels);
    // The timer's clock divided by 1193 is 999.6 Hz. Divisors of 1192 and 1194 would give 1000.4
    // and 998.7, so the tolerance of 0.2 tells the right divisor from its neighbours.
    EXPECT_NEAR(sound.part(0.5).pitch(), 1'192'500 / 1193.0, 0.2);
    EXPECT_GT(sound.part(0.5).level(), 1000);
    EXPECT_EQ(result.picture.at(0, 0), YELLOW) << "and the screen is rewritten all the while";
}

// ---- The hard-disk controller, worked through its ports.

class HardDisk : public OwnFirmware {
protected:
    void SetUp() override {
        install("pc", "cga.chr", draw_characters(4_KiB, 0));
        // The image again has 2 cylinders of 4 heads and 17 sectors. Its random bytes are kept in
        // memory, to compare with what the controller reads and with the file after the writes.
        disk = random_bytes(2 * 4 * 17 * 512, 7);
        write_file("disk.img", disk);
    }

    /// Each command runs in a frame of its own; what the host then reads follows.
    RunResult run(const std::vector<std::function<void()>>& steps) {
        return probe({"pc", "-harddisk", "./disk.img"}, steps);
    }

    Bytes disk;
};

// A full command is six bytes: the command, the drive in bit 5 with the head, the sector with the
// top two cylinder bits, the low cylinder byte, the sector count and a control byte. For example
// 0xD0, 1 is sector 16 of cylinder 0x301, as the top bits 11 stand for 0x300.
void send(std::initializer_list<u8> block) {
    for (const u8 byte : block) port_out(0x320, {byte});
}

// Reads from the same port that takes the commands. What comes depends on the phase: sector data
// first if there is any, then a status byte, and after an error the sense bytes. Asking for too
// few would leave bytes behind for the next step.
Bytes receive(int count) {
    Bytes bytes;
    for (int i = 0; i < count; ++i) bytes.push_back(u8(port_in(0x320)));
    return bytes;
}

// The disk uses DMA channel 3, and bit 2 of the value sets its mask. In these tests a read with
// the channel masked is fetched by the host through port 0x320, and with the channel open it goes
// to memory.
void mask_dma(bool masked) { port_out(0x0A, {u8(masked ? 0x07 : 0x03)}); }

TEST_F(HardDisk, AnswersThroughItsDataPortAndRefusesWhatItDoesNotKnow) {
    run({[] {
             port_out(0x321, {0}); // reset
             send({0x02});         // no command
             EXPECT_EQ(receive(2), (Bytes{0x22, 0x00}));
             send({0x00, 0x20, 0, 0, 0, 0}); // the second drive, which has no disk
         },
         [] {
             EXPECT_EQ(receive(2), (Bytes{0x22, 0x04}));
             send({0x00, 0x00, 0, 0, 0, 0}); // the first
         },
         [] {
             // A single zero byte is success, with no sense bytes behind it, so the controller is
             // ready for the next command straight after.
             EXPECT_EQ(receive(1), Bytes{0x00});
             EXPECT_EQ(port_in(0x321) & 0x06, 0x04) << "back in the command phase";
             EXPECT_EQ(port_in(0x320), 0xFF) << "nothing more to read";
         }});
}

TEST_F(HardDisk, ReadsIntoItsBufferOrByDmaAndWritesOnlyWhatCameByDma) {
    run({[] {
             mask_dma(true);
             send({0x08, 0x01, 0, 0, 1, 0}); // cylinder 0, head 1, sector 0
         },
         [&] {
             // Head 1, sector 0 comes after the 17 sectors of head 0, at byte 17 * 512 = 8704. The
             // status byte follows only once all 512 bytes of data are read.
             EXPECT_EQ(receive(512), Bytes(disk.begin() + 17 * 512, disk.begin() + 18 * 512));
             EXPECT_EQ(receive(1), Bytes{0x00});
             send({0x0A, 0x00, 0, 0, 1, 0}); // a write whose data cannot come
         },
         [] {
             EXPECT_EQ(receive(5), (Bytes{0x02, 0xA0, 0x00, 0x00, 0x00}));
             send({0x08, 0x03, 0xD0, 1, 1, 0}); // cylinder 0x301, beyond the image
         },
         [] {
             // After the status and the error come three bytes in the layout of the command: head
             // 3, then 0xD0 and 0x01 for sector 16 of cylinder 0x301, the address that was
             // refused.
             EXPECT_EQ(receive(5), (Bytes{0x02, 0x94, 0x03, 0xD0, 0x01}));
             poke(0x8000, Bytes(1024, 0x5A));
             // Port 0x0C resets the byte pointer first, as address and count go out low byte
             // first, then high. Mode 0x4B moves memory to the disk on channel 3, from 0x8000. The
             // count is one less than the bytes to move: 0x03FF for 1024.
             for (const auto& [port, value] :
                  {std::pair{0x0C, 0}, {0x0B, 0x4B}, {0x06, 0x00}, {0x06, 0x80}, {0x82, 0}, {0x07, 0xFF}, {0x07, 0x03}})
                 port_out(port, {u8(value)});
             mask_dma(false);
             send({0x0A, 0x03, 16, 1, 2, 0}); // the last sector and one beyond
         },
         [] {
             // The command began at cylinder 1, head 3, sector 16, the last of the image. The
             // first sector was written; the second would be head 0, sector 0 of cylinder 2, and
             // that is the address reported.
             EXPECT_EQ(receive(5), (Bytes{0x02, 0x94, 0x00, 0x00, 0x02})) << "at cylinder 2";
             // Now mode 0x47 moves from the disk to memory, at 0x9000, and the count 0x01FF is one
             // sector. The page register is not written again and keeps the 0 from before.
             for (const auto& [port, value] :
                  {std::pair{0x0C, 0}, {0x0B, 0x47}, {0x06, 0x00}, {0x06, 0x90}, {0x07, 0xFF}, {0x07, 0x01}})
                 port_out(port, {u8(value)});
             mask_dma(false);
             send({0x08, 0x03, 16, 1, 1, 0});
         },
         [] {
             EXPECT_EQ(receive(1), Bytes{0x00});
             EXPECT_EQ(peek(0x9000), 0x5A);
             EXPECT_EQ(peek(0x91FF), 0x5A);
         }});
    Bytes expected = disk;
    // Only the last sector may differ. Comparing the whole file also shows that the write without
    // data changed nothing and that the sector past the end did not lengthen the image.
    std::fill_n(expected.end() - 512, 512, 0x5A);
    EXPECT_EQ(read_file("disk.img"), expected);
}

TEST_F(HardDisk, TurnsDownImagesThatAreEmptyCutOrTooLarge) {
    // 1024 cylinders of 32 heads are as far as a command block reaches; a larger file is made sparse.
    for (const auto& [size, why] : {std::pair{u64{0}, "empty"},
                                    {u64{1000}, "whole number of sectors"},
                                    {u64{1024} * 32 * 17 * 512 + 512, "larger than"}}) {
        SCOPED_TRACE(why);
        // At most 1000 bytes are really written; resize_file then extends the file to 285,213,184
        // bytes for the large case, one sector past the limit, without filling it from here. For
        // the other two sizes it changes nothing.
        write_file("bad.img", Bytes(std::min<u64>(size, 1000), 0x11));
        std::filesystem::resize_file("bad.img", size);
        const RunResult result =
            run_program({.arguments = {"pc", "-harddisk", "./bad.img", "-nothrottle"}, .capture_output = true});
        // The two streams are joined, so the message is found whichever of them it was printed to.
        EXPECT_THAT(result.output + result.errors, HasSubstr(why));
        // An image that is turned down must be left as it was, neither padded to whole sectors nor
        // cut to the limit.
        EXPECT_EQ(std::filesystem::file_size("bad.img"), size);
        if (size == 1000) {
            EXPECT_EQ(read_file("bad.img"), Bytes(1000, 0x11));
        }
    }
}

// ---- The AT.

class At : public Pc {
protected:
    void SetUp() override {
        const Bytes firmware = read_guest("pc_at_firmware");
        if (firmware.empty()) GTEST_SKIP() << "no nasm";
        Bytes even, odd;
        // The firmware has to be an even number of bytes long, as each turn takes two: the first
        // for the even file and the second for the odd one.
        for (std::size_t i = 0; i < firmware.size(); i += 2)
            even.push_back(firmware[i]), odd.push_back(firmware[i + 1]);
        write_file("bios/at/at110387.0", even);
        write_file("bios/at/at110387.1", odd);
        write_file("bios/at/wdbios.rom", Bytes(8_KiB, 0xFF));
        write_file("bios/at/cga.chr", draw_characters(4_KiB, 0));
    }
};

TEST_F(At, TheKeyboardControllerGatesA20AndResetsTheProcessor) {
    const RunResult result = probe({"at"}, {[] {
                                                poke(0x000000, 0x11);
                                                poke(0x100000, 0x22);
                                            },
                                            [] {
                                                EXPECT_EQ(peek(0x600), 0x22) << "open from the start";
                                                // Command 0xD1 makes the next byte at port 0x60 the
                                                // controller's output port, in which bit 1 is A20.
                                                // The order matters, since without the command the
                                                // byte would not reach that port.
                                                port_out(0x64, {0xD1});
                                                port_out(0x60, {0x00});
                                            },
                                            [] {
                                                EXPECT_EQ(peek(0x600), 0x11) << "20 address lines";
                                                port_out(0x64, {0xD1});
                                                port_out(0x60, {0x02});
                                            },
                                            [] {
                                                EXPECT_EQ(peek(0x600), 0x22);
                                                // A20 is closed once more before the reset, so that
                                                // finding it open in the next step is the work of
                                                // the reset and not left over from before. The
                                                // firmware counts its starts at 0x700.
                                                port_out(0x64, {0xD1});
                                                port_out(0x60, {0x00});
                                                EXPECT_EQ(peek(0x700), 1);
                                                port_out(0x64, {0xFE});
                                            },
                                            [] {
                                                EXPECT_EQ(peek(0x700), 2) << "started again";
                                                EXPECT_EQ(peek(0x600), 0x22) << "with A20 open";
                                            }});
    // The run goes on through the processor's reset: five steps, two frames apart, make ten
    // frames.
    EXPECT_EQ(result.frames, 10);
}

TEST_F(At, TheKeyboardControllerAnswersItsCommandsAndCountsRefreshes) {
    probe({"at"}, {[] {
              port_out(0x20, {0x13});
              port_out(0x21, {0x08, 0x09, 0xFD});
              EXPECT_EQ(port_in(0x64) & 0x01, 0x00);
              port_out(0x64, {0xAA}); // self test
              // Bit 0 says that a byte waits for the host and bit 1 that the controller is still
              // busy with the command. The first status read must show both, and the second only
              // the byte, so a guest that polls sees the busy bit both come and go.
              EXPECT_EQ(port_in(0x64) & 0x03, 0x03) << "a byte waits, and the command was taken";
              EXPECT_EQ(port_in(0x64) & 0x03, 0x01);
              EXPECT_TRUE(pic8259_0_irq_pending(1));
              EXPECT_EQ(port_in(0x60), 0x55);
              EXPECT_EQ(port_in(0x64) & 0x01, 0x00);

              port_out(0x61, {0x01});
              std::vector<int> refresh;
              for (int read = 0; read < 21; ++read) refresh.push_back(port_in(0x61));
              EXPECT_EQ(refresh[0], 0x21) << "bit 5 follows bit 0";
              // Lists the reads at which bit 4, the refresh bit, differs from the read before it.
              // The lambda is called on the spot, so flips is the finished list.
              const auto flips = [&] {
                  std::vector<int> at;
                  for (std::size_t i = 1; i < refresh.size(); ++i)
                      if ((refresh[i] ^ refresh[i - 1]) & 0x10) at.push_back(int(i));
                  return at;
              }();
              // The bit turns at the tenth read and at every fifth one after that. BIOS delay
              // loops count these changes, and a bit that stood still would hang them.
              EXPECT_EQ(flips, (std::vector<int>{10, 15, 20}));
          }});
}

TEST_F(At, TheClockTheSecondControllersTheSoundBlasterAndTheTaskRegistersAnswer) {
    probe({"at"}, {[] {
              // Two cells are written before the first is read back, so the value has to come from
              // the cell that the index names and not from the last write.
              port_out(0x70, {0x20});
              port_out(0x71, {0x5A});
              port_out(0x70, {0x21});
              port_out(0x71, {0xA5});
              port_out(0x70, {0x20});
              EXPECT_EQ(port_in(0x71), 0x5A) << "CMOS memory";

              port_out(0xA0, {0x11});
              // After 0x11 at port 0xA0 the controller takes three more setup bytes here: the
              // vector base 0x70, its place on the first controller and the 8086 mode. Only then
              // is the next byte, 0xC3, a mask, which a plain read returns.
              port_out(0xA1, {0x70, 0x02, 0x01, 0xC3});
              EXPECT_EQ(port_in(0xA1), 0xC3) << "the second interrupt controller's mask";
              port_out(0xD6, {0x05}); // the second DMA controller's mode register, on even ports
              port_out(0xC0, {0x34});

              // Writing 1 and then 0 resets the sound processor, which answers 0xAA. Command 0xE1
              // next asks for its version, 1 and 0; the third read, past those two bytes, gives
              // 0xAA again.
              port_out(0x226, {1});
              port_out(0x226, {0});
              EXPECT_EQ(port_in(0x22A), 0xAA);
              port_out(0x22C, {0xE1});
              EXPECT_EQ((std::array{port_in(0x22A), port_in(0x22A), port_in(0x22A)}), (std::array{0x01, 0x00, 0xAA}));
              port_out(0x22C, {0x10});
              port_out(0x22C, {0x80}); // a sample, with no DAC to hear it
              port_out(0x22C, {0xD8});
              EXPECT_EQ(port_in(0x22A), 0x00) << "the speaker is off, and the sample was no command";

              // Bits 7 and 5 of this register read as set: 0x50 | 0xA0 is 0xF0.
              port_out(0x1F6, {0x50});
              EXPECT_EQ(port_in(0x1F6), 0xF0) << "drive 1 in LBA mode";
              port_out(0x1F5, {0x12});
              EXPECT_EQ(port_in(0x1F5), 0x12);
              EXPECT_EQ(port_in(0x1F0), 0xFF) << "no data";
          }});
}

// ---- The VGA, set up register by register.

void vga_registers(Offset index_port, std::initializer_list<std::pair<u8, u8>> registers) {
    // The sequencer at 0x3C4, the graphics controller at 0x3CE and the CRTC at 0x3D4 each have a
    // data port right after the index port, like the older adapters' CRTC. The attribute
    // controller does not: it takes both at 0x3C0 and is written directly.
    set_crtc(index_port, registers);
}

// One write sets the entry, and the three components follow in the order red, green, blue. Each
// has six bits, from 0 to 63.
void vga_dac(u8 entry, std::initializer_list<u8> colour) {
    port_out(0x3C8, {entry});
    port_out(0x3C9, colour);
}

class Vga : public OwnFirmware {
protected:
    // The adapter's ROM is filled with 0xFF and the processor is halted, so no BIOS sets a mode:
    // each test has to write all the registers that its picture depends on.
    void SetUp() override { install("xtvga", "et4000.bin", Bytes(32_KiB, 0xFF)); }
};

/// 320 by 200 in 256 colours, the memory chained at 0xA0000.
void set_256_colours() {
    port_out(0x3C2, {0x63});
    vga_registers(0x3C4, {{4, 0x0E}});
    vga_registers(0x3CE, {{5, 0x40}, {6, 0x05}});
    // The last line is 0x18F: 0x8F from register 18 and bit 8 from register 7. That makes 400
    // lines, and the 1 in the low bits of register 9 shows each twice, which leaves 200.
    vga_registers(0x3D4, {{1, 79}, {7, 0x1F}, {9, 0x41}, {18, 0x8F}, {19, 40}, {12, 0}, {13, 0}, {23, 0xA3}});
}

TEST_F(Vga, ShowsChainedMemoryThroughTheDacInTheSixBitsOfEachComponent) {
    const RunResult result = probe({"xtvga"}, {[] {
                                                   set_256_colours();
                                                   vga_dac(1, {63, 0, 0});
                                                   vga_dac(2, {0, 63, 0});
                                                   // Only the low six bits of each component count:
                                                   // 0xFF and 0x7F both become 63, and 0x40 becomes 0.
                                                   // Scaled by 4 that is 0xFC00FC, the colour expected
                                                   // of the third pixel.
                                                   vga_dac(3, {0xFF, 0x40, 0x7F});
                                                   // Each third component moves the write index on, so
                                                   // after entries 1, 2 and 3 it stands at 4.
                                                   EXPECT_EQ(port_in(0x3C8), 4);
                                                   EXPECT_EQ(port_in(0x3C7), 3);
                                                   poke(0xA0000, {1, 2, 3});
                                                   poke(0xA0000 + 320, {2});
                                               },
                                               [] {}});
    const Picture& screen = result.picture;
    EXPECT_EQ(screen.width, 320);
    EXPECT_EQ(screen.height, 200);
    EXPECT_THAT((std::array{screen.at(0, 0), screen.at(1, 0), screen.at(2, 0), screen.at(3, 0), screen.at(0, 1)}),
                ElementsAre(0xFC0000, 0x00FC00, 0xFC00FC, BLACK, 0x00FC00));
}

TEST_F(Vga, Shows256ColourLinesAnewWhenTheirPixelsOrTheirColoursChange) {
    // 63 * 4 is 0xFC, so these differ from the colours at the top of the file, and this RED hides
    // that one inside the test.
    static constexpr u32 RED = 0xFC0000, LIGHT_GREEN = 0x00FC00, LIGHT_BLUE = 0x0000FC;
    probe({"xtvga"}, {[] {
                          set_256_colours();
                          vga_dac(1, {63, 0, 0});
                          vga_dac(2, {0, 63, 0});
                          poke(0xA0000, {1});
                          poke(0xA0000 + 320, {2});
                      },
                      [] {
                          EXPECT_THAT((std::array{pixel(0, 0), pixel(0, 1)}), ElementsAre(RED, LIGHT_GREEN));
                          vga_dac(1, {0, 0, 63}); // the same pixels in another colour
                      },
                      [] {
                          EXPECT_THAT((std::array{pixel(0, 0), pixel(0, 1)}), ElementsAre(LIGHT_BLUE, LIGHT_GREEN));
                          poke(0xA0000, {2});
                          poke(0xA0000 + 320, {1});
                      },
                      [] {
                          EXPECT_THAT((std::array{pixel(0, 0), pixel(0, 1)}), ElementsAre(LIGHT_GREEN, LIGHT_BLUE));
                          poke(0xA0000 + 320, {2});
                      },
                      [] {
                          EXPECT_THAT((std::array{pixel(0, 0), pixel(0, 1)}), ElementsAre(LIGHT_GREEN, LIGHT_GREEN));
                      }});
}

TEST_F(Vga, DrawsTextFromItsPlanesWithTheNinthColumnOfLineCharacters) {
    const RunResult result =
        probe({"xtvga"},
              {[] {
                   // The font goes into plane 2, written as planes.
                   vga_registers(0x3C4, {{2, 0x04}, {4, 0x06}});
                   vga_registers(0x3CE, {{5, 0x00}, {6, 0x04}, {8, 0xFF}, {3, 0x00}, {1, 0x00}});
                   // Each character has 32 bytes in the font plane, whatever its height on the
                   // screen. 0x81 lights the first and the eighth dot, so that the ninth can be
                   // compared with a lit eighth.
                   poke(0xA0000 + 'A' * 32, {0x81, 0x00});
                   poke(0xA0000 + 0xC4 * 32, {0x01});
                   // Then 80 columns of text in nine-dot cells, odd and even bytes in planes 0 and 1.
                   port_out(0x3C2, {0x67});
                   // Register 1 with bit 0 clear gives nine dots to a cell, so 80 columns make
                   // 720. The map mask now opens planes 0 and 1 only, which protects the font in
                   // plane 2 from the text written below.
                   vga_registers(0x3C4, {{1, 0x00}, {2, 0x03}, {4, 0x02}});
                   vga_registers(0x3CE, {{5, 0x10}, {6, 0x0E}});
                   vga_registers(
                       0x3D4,
                       {{1, 79}, {7, 0x1F}, {9, 0x0F}, {10, 0x20}, {18, 0x8F}, {19, 40}, {12, 0}, {13, 0}, {23, 0xA3}});
                   // Reading the status port makes the attribute controller take the next byte at
                   // 0x3C0 as an index. Without it, indexes and values could change places in the
                   // writes that follow.
                   port_in(0x3DA);
                   for (u8 index = 0; index < 16; ++index) port_out(0x3C0, {index, index});
                   // Register 0x10 gets 0x0C, whose bit 2 makes the ninth column of the line
                   // characters repeat the eighth. The palette above maps each colour to the DAC
                   // entry of the same number, so the attribute 0x1E uses entries 14 and 1.
                   port_out(0x3C0, {0x10, 0x0C, 0x14, 0x00});
                   vga_dac(1, {0, 0, 42});
                   vga_dac(14, {63, 63, 0});
                   poke(0xB8000, {'A', 0x1E, 0xC4, 0x1E});
               },
               [] {}});
    const Picture& screen = result.picture;
    EXPECT_EQ(screen.width, 720);
    EXPECT_EQ(screen.height, 400);
    // 63 * 4 is 0xFC and 42 * 4 is 0xA8.
    constexpr u32 TEXT_YELLOW = 0xFCFC00, TEXT_BLUE = 0x0000A8;
    EXPECT_THAT((std::array{screen.at(0, 0), screen.at(7, 0), screen.at(8, 0), screen.at(1, 0), screen.at(0, 1)}),
                ElementsAre(TEXT_YELLOW, TEXT_YELLOW, TEXT_BLUE, TEXT_BLUE, TEXT_BLUE));
    EXPECT_THAT((std::array{screen.at(9 + 7, 0), screen.at(9 + 8, 0)}), ElementsAre(TEXT_YELLOW, TEXT_YELLOW));
}

TEST_F(Vga, WritesAndReadsPlanesAndKeepsItsPortsApart) {
    probe({"xtvga"}, {[] {
              vga_registers(0x3C4, {{2, 0x0F}, {4, 0x06}});
              vga_registers(0x3CE, {{5, 0x02}, {6, 0x05}, {8, 0xFF}, {3, 0x00}});
              // The byte is a colour and not a pattern of dots: 5 is 0101, so planes 0 and 2 are
              // filled with 0xFF and planes 1 and 3 with 0x00. The loop below reads the planes one
              // at a time through register 4.
              poke(0xA0010, 0x05); // write mode 2: a colour for every pixel
              vga_registers(0x3CE, {{5, 0x00}});
              std::vector<int> planes;
              for (u8 p = 0; p < 4; ++p) {
                  vga_registers(0x3CE, {{4, p}});
                  planes.push_back(peek(0xA0010));
              }
              EXPECT_EQ(planes, (std::vector<int>{0xFF, 0x00, 0xFF, 0x00}));
              vga_registers(0x3CE, {{5, 0x08}, {2, 0x05}, {7, 0x00}});
              EXPECT_EQ(peek(0xA0010), 0xFF) << "read mode 1 finds colour 5 everywhere";
              vga_registers(0x3CE, {{2, 0x07}});
              EXPECT_EQ(peek(0xA0010), 0x00);
              // The latches still hold what the read of 0xA0010 just above loaded, so no other
              // video memory may be read before the poke. The byte poked is ignored, and plane 2
              // of the new address gets the 0xFF of the old one.
              vga_registers(0x3CE, {{5, 0x01}});
              poke(0xA0020, 0x00); // write mode 1 copies the latches
              vga_registers(0x3CE, {{5, 0x00}, {4, 2}});
              EXPECT_EQ(peek(0xA0020), 0xFF);

              // Bit 0 of this register chooses the CRTC's address. With it clear the CRTC answers
              // at 0x3B4, and its colour address must then read as an empty port.
              port_out(0x3C2, {0x62}); // the CRTC at 0x3B4
              vga_registers(0x3B4, {{0x0C, 0x12}});
              port_out(0x3B4, {0x0C});
              EXPECT_EQ(port_in(0x3B5), 0x12);
              EXPECT_EQ(port_in(0x3D5), 0xFF);
              port_in(0x3BA);
              port_out(0x3C0, {0x11, 0x22, 0x12, 0x33}); // index, data, index, data
              // The registers are read back in the reverse of the order they were written in, so
              // the answer has to follow the index and cannot simply be the last value written.
              for (const auto& [index, value] : {std::pair{0x12, 0x33}, {0x11, 0x22}}) {
                  port_in(0x3BA); // back to the index
                  port_out(0x3C0, {u8(index)});
                  EXPECT_EQ(port_in(0x3C1), value);
              }
          }});
}

TEST_F(Vga, RotatesTheProcessorsByteBeforeTheBitMaskKeepsTheLatchedPixels) {
    probe({"xtvga"}, {[] {
              vga_registers(0x3C4, {{2, 0x0F}, {4, 0x06}});
              vga_registers(0x3CE, {{5, 0x00}, {6, 0x05}, {1, 0x00}, {3, 0x00}, {8, 0xFF}, {4, 0}});
              // In the second case 0x01 turned right by one is 0x80, which the mask 0x80 lets
              // through. Were the mask applied before the rotation, 0x01 & 0x80 would be 0 and
              // nothing would be stored.
              struct Case {
                  u8 latched, rotation, mask, data, stored;
              };
              const Case cases[] = {
                  {0x0F, 1, 0xF0, 0x00, 0x0F}, // the four pixels that the mask keeps stay as they were
                  {0x00, 1, 0x80, 0x01, 0x80}, // the byte's bit 0 turns into the leftmost pixel
                  {0x00, 4, 0xFF, 0x0F, 0xF0},
              };
              for (const Case& c : cases) {
                  // Rotation and mask go back to neutral for each case, so that the latched value
                  // is stored as it stands. Otherwise the settings of the case before would alter
                  // it.
                  vga_registers(0x3CE, {{3, 0x00}, {8, 0xFF}});
                  poke(0xA0040, c.latched);
                  peek(0xA0040); // loads the latches
                  vga_registers(0x3CE, {{3, c.rotation}, {8, c.mask}});
                  poke(0xA0040, c.data);
                  vga_registers(0x3CE, {{3, 0x00}});
                  EXPECT_EQ(peek(0xA0040), c.stored)
                      << "latched " << int(c.latched) << ", rotation " << int(c.rotation) << ", mask " << int(c.mask);
              }
          }});
}

// ---- The EURO PC.

class EuroPc : public Pc {
protected:
    void SetUp() override {
        Bytes bios(32_KiB, 0xFF);
        copy_bytes(slice(bios, 0x7FF0), Bytes{0xFA, 0xF4, 0xEB, 0xFD});
        // The ROM starts at 0xF8000, so this is address 0xFF93E, where the test expects 0xB5 in
        // place of 0xB6.
        bios[0x793E] = 0xB6; // the byte that the machine mends
        write_file("bios/europc/50145", bios);
        Bytes characters(8_KiB);
        // The two fonts light different dots, the first here and the second in the colour font, so
        // the picture shows which of them the adapter uses.
        characters[0x1000 + 'A' * 16] = 0x80; // the monochrome font's 'A'
        characters['A' * 16] = 0x40;          // and the colour one's
        write_file("bios/europc/50146", characters);
    }
};

TEST_F(EuroPc, ItsRegistersSwitchTheVideoAndTheSpeedAndMendTheBios) {
    const RunResult result = probe(
        {"europc"},
        {[] {
             // With 0xB5 in place and nothing else changed, the 32 KB would add up to 0x90 in the
             // low byte. The zero below therefore shows that the machine corrects the checksum as
             // well as that byte.
             int sum = 0;
             for (Offset address = 0xF8000; address <= 0xFFFFF; ++address) sum += peek(address);
             EXPECT_EQ(peek(0xFF93E), 0xB5);
             EXPECT_EQ(sum & 0xFF, 0) << "the checksum mended";

             EXPECT_EQ(port_in(0x3B4), 0xFF) << "a colour adapter to begin with";
             poke(0xB8000, 0x41);
             EXPECT_THAT((std::array{peek(0xB8000), peek(0xB0000)}), ElementsAre(0x41, 0));
             port_out(0x252, {0x0B});
             EXPECT_THAT((std::array{port_in(0x2E0), port_in(0x2E0), port_in(0x2E0)}), ElementsAre(0x00, 0x80, 0x90));
             // The same low bits with bit 7 added switch to the monochrome adapter. The three
             // reads of 0x2E0 start again from the first value after this write.
             port_out(0x252, {0x8B});
             EXPECT_THAT((std::array{port_in(0x2E0), port_in(0x2E0), port_in(0x2E0)}), ElementsAre(0x00, 0x80, 0x90));
             EXPECT_EQ(peek(0xB0000), 0x41) << "the same memory, as a monochrome adapter sees it";
             EXPECT_EQ(port_in(0x3D4), 0xFF);

             port_out(0x254, {0x40});
             EXPECT_EQ(cpunum_get_clockscale(0), 0.75);
             port_out(0x254, {0xC0});
             EXPECT_EQ(cpunum_get_clockscale(0), 1.0);
             EXPECT_EQ(port_in(0x254), 0xC0);

             set_crtc(0x3B4, {{1, 80}, {6, 25}, {9, 13}, {10, 0x20}});
             // Only the attribute is written: the 0x41 poked through 0xB8000 earlier in this step
             // is still the character of cell 0, so the picture draws on memory filled before the
             // switch.
             poke(0xB0001, 0x07);
             port_out(0x3B8, {0x08});
         },
         [] {}});
    EXPECT_EQ(result.picture.width, 720);
    EXPECT_THAT((std::array{result.picture.at(0, 0), result.picture.at(1, 0)}), ElementsAre(GREEN, BLACK));

    probe({"europc"}, {[] {
              port_out(0x252, {0x00});
              poke(0xB0000, 0x41);
              EXPECT_THAT((std::array{peek(0xB0000), peek(0xB8000), port_in(0x3B4), port_in(0x3D4)}),
                          ElementsAre(0, 0, 0xFF, 0xFF))
                  << "switched off";
          }});
}

TEST_F(EuroPc, ItsClockCountsInBcdANibbleAtATime) {
    // Takes a register number and a BCD value, and sends the number, the high digit and the low
    // digit to the same port. The clock tells them apart by their order alone, so a missing byte
    // would shift all that follow.
    const auto set = [](u8 index, u8 value) { port_out(0x25A, {index, u8(value >> 4), u8(value & 0x0F)}); };
    const auto get = [](u8 index) {
        port_out(0x25A, {index});
        // The high digit is read in a statement of its own, because the operands of | may be
        // evaluated in either order and the port gives the high digit first.
        const int high = port_in(0x25A);
        return high << 4 | port_in(0x25A);
    };
    std::vector<int> after;
    probe({"europc"},
          {[&] {
               // Registers 0 to 5 are seconds, minutes, hours, day, month and year: 23:59:59 on 28
               // February of year 3, which is no leap year. One tick must change all of them but
               // the year.
               for (const auto& [index, value] :
                    {std::pair{0, 0x59}, {1, 0x59}, {2, 0x23}, {3, 0x28}, {4, 0x02}, {5, 0x03}})
                   set(u8(index), u8(value));
               EXPECT_EQ(get(0), 0x59);
               EXPECT_EQ(get(15), 1) << "set at the start";
           },
           [&] {
               for (const u8 index : {1, 2, 3, 4, 5}) after.push_back(get(index));
               EXPECT_LE(get(0), 1);
           }},
          75);
    EXPECT_EQ(after, (std::vector<int>{0x00, 0x00, 0x01, 0x03, 0x03})) << "28 February 2003 became 1 March";
}

// ---- The Amstrads.

/// cli and hlt at the reset address of the 16 KB that their two ROMs share, odd bytes in the first.
void install_amstrad(const std::string& system, const char* odd, const char* even, const char* characters,
                     u32 characters_size) {
    // The reset code sits at 0x3FF0, again 16 bytes below the top of the ROM area. Each of the two
    // files written below gets 8 KB.
    Bytes bios(16_KiB, 0xFF);
    copy_bytes(slice(bios, 0x3FF0), Bytes{0xFA, 0xF4, 0xEB, 0xFD});
    Bytes odd_bytes, even_bytes;
    for (std::size_t i = 0; i < bios.size(); i += 2) even_bytes.push_back(bios[i]), odd_bytes.push_back(bios[i + 1]);
    write_file("bios/" + system + "/" + odd, odd_bytes);
    write_file("bios/" + system + "/" + even, even_bytes);
    write_file("bios/" + system + "/wdbios.rom", Bytes(8_KiB, 0xFF));
    write_file("bios/" + system + "/" + characters, draw_characters(characters_size, 0));
}

TEST_F(Pc, ThePc1512HasSystemPortsOfItsOwnAndFourPlanes) {
    install_amstrad("pc1512", "40044.v1", "40043.v1", "40045.bin", 8_KiB);
    const RunResult result =
        probe({"pc1512"}, {[] {
                               port_out(0x65, {0x0F});
                               port_out(0x61, {0x34});
                               EXPECT_EQ(port_in(0x62) & 0x0F, 0x0F);
                               // A byte written to 0x64 is read at 0x60 once bit 7 of port 0x61 is
                               // set. 0x80 comes back without its bit 7 and with the bits of 0x0D
                               // set; 0x7F has those bits already and returns unchanged.
                               for (const auto& [written, stored] : {std::pair{0x80, 0x0D}, {0x7F, 0x7F}}) {
                                   port_out(0x64, {u8(written)});
                                   port_out(0x61, {0x80});
                                   EXPECT_EQ(port_in(0x60), stored);
                               }
                               EXPECT_EQ(port_in(0x379) & 0x07, 0x07) << "the language switches";

                               port_out(0x3DD, {0x01}); // write plane 0 only
                               poke(0xB8000, 0x80);
                               // Port 0x3DD chooses the planes that a write reaches, and 0x3DE the
                               // one plane that a read sees. Plane 0 must still hold 0x80 after
                               // 0xC0 went to plane 1 at the same address.
                               port_out(0x3DD, {0x02});
                               poke(0xB8000, 0xC0);
                               port_out(0x3DE, {0});
                               EXPECT_EQ(peek(0xB8000), 0x80);
                               port_out(0x3DE, {3});
                               EXPECT_EQ(peek(0xB8000), 0x00) << "plane 3, which the text shows";

                               set_crtc(0x3D4, {{9, 1}, {1, 80}, {6, 25}});
                               port_out(0x3D9, {0x0F});
                               port_out(0x3D8, {0x1A});
                           },
                           [] {}});
    EXPECT_EQ(result.picture.width, 640);
    EXPECT_EQ(result.picture.height, 200);
    EXPECT_THAT((std::array{result.picture.at(0, 0), result.picture.at(1, 0), result.picture.at(2, 0)}),
                ElementsAre(0x007F7F, 0x007F00, BLACK))
        << "planes 0 and 1 make pen 3 and plane 1 alone pen 2, in 40 columns of 16 pixels";
}

TEST_F(Pc, ThePc200SwitchesItsVideoAndReadsItsSwitchesThroughThePrinterPort) {
    install_amstrad("pc200", "pc20v2.0", "pc20v2.1", "40109.bin", 32_KiB);
    probe({"pc200"}, {[] {
              EXPECT_EQ(port_in(0x37A) & 0xC0, 0x80) << "starts in colour, 80 columns";
              EXPECT_EQ(port_in(0x27A) & 0xC0, 0x80) << "and answers at 0x278 alike";
              poke(0xB8005, 0x42);
              EXPECT_EQ(peek(0xB0005), 0) << "the monochrome window is closed";
              port_out(0x3D8, {0x09});
              // The write to the mode port raised bit 7, and reading the port clears it, so the
              // second read in a row must find it gone.
              EXPECT_EQ(port_in(0x3DD) & 0x80, 0x80);
              EXPECT_EQ(port_in(0x3DD) & 0x80, 0x00);
              port_out(0x3DE, {0x02}); // the monochrome behaviour
              EXPECT_EQ(peek(0xB0005), 0x42);
              EXPECT_EQ(port_in(0x3DD), 0x1F);
              // Memory must stay in view through the monochrome window, since a write that leaves
              // the low bits alone does not switch the adapter again.
              port_out(0x3DE, {0x0A}); // the same low bits: only the flags change
              EXPECT_EQ(peek(0xB0005), 0x42);
              EXPECT_EQ(port_in(0x3DD), 0x1F);
              port_out(0x3DE, {0x80});
              EXPECT_EQ(port_in(0x3DD), 0x5F);
              EXPECT_EQ(peek(0xB8005), 0x42) << "colour again";
          }});
}

// ---- The Tandy 1000.

class Tandy : public Pc {
protected:
    void SetUp() override {
        Bytes system(64_KiB, 0xFF);
        copy_bytes(slice(system, 0xFFF0), Bytes{0xFA, 0xF4, 0xEB, 0xFD});
        // The adapter takes these characters from the system ROM, and the character file written
        // below is all zero, so a lit dot in the picture can only come from here. The area is
        // cleared first because 0xFF would light every dot.
        std::fill_n(system.begin() + 0xFA6E, 128 * 8, 0x00); // the font of characters 0 to 127
        system[0xFA6E + 'A' * 8] = 0x80;
        write_file("bios/t1000hx/tandy1t.rom", system);
        write_file("bios/t1000hx/t1000hx.e0", Bytes(64_KiB, 0xFF));
        write_file("bios/t1000hx/wdbios.rom", Bytes(8_KiB, 0xFF));
        write_file("bios/t1000hx/50146", Bytes(8_KiB));
    }
};

// Puts two bits on the lines with the clock, bit 2, low and then repeats them with it high. The
// data is thus steady before the clock rises, and each call makes one rising edge.
void eeprom_clock(u8 bits) {
    port_out(0x37C, {u8(bits & 3)});
    port_out(0x37C, {u8((bits & 3) | 4)});
}

// Three clocks open the command, then its eight bits follow with the top one first. The upper two
// bits are the operation, 0x40 to write and 0x80 to read, and the lower ones the word, here 5.
void eeprom_command(u8 command) {
    for (const u8 bits : {0, 2, 3}) eeprom_clock(bits);
    for (int bit = 7; bit >= 0; --bit) eeprom_clock(command >> bit & 1);
}

TEST_F(Tandy, ItsEepromKeepsAWordAcrossRuns) {
    probe({"t1000hx"}, {[] {
              eeprom_command(0x40 | 5);
              for (int bit = 15; bit >= 0; --bit) eeprom_clock(0x1234 >> bit & 1);
          }});
    // The second probe is a new run of the machine, so the word can only come from what the first
    // one saved.
    std::vector<int> bits;
    probe({"t1000hx"}, {[&] {
              eeprom_command(0x80 | 5);
              for (int clock = 0; clock < 17; ++clock) {
                  // The bit is sampled before each clock, so the first sample is taken before any
                  // clock of this loop. That gives 17 samples for 16 bits.
                  bits.push_back(port_in(0x62) & 0x10 ? 1 : 0);
                  eeprom_clock(0);
              }
              EXPECT_EQ(port_in(0x62), 0xFF) << "done";
          }});
    std::vector<int> expected = {0};
    for (int bit = 15; bit >= 0; --bit) expected.push_back(0x1234 >> bit & 1);
    expected[0] = expected[1];
    EXPECT_EQ(bits, expected) << "the top bit twice, then the rest";
}

TEST_F(Tandy, ItsPagesPaletteAndModesShowInTheSystemRam) {
    const RunResult text =
        probe({"t1000hx"}, {[] {
                                EXPECT_EQ(peek(0xB8000), 0xFF) << "no page yet";
                                // The register counts pages of 16 KB from 0x80000, with the
                                // displayed page in bits 0 to 2 and the processor's in bits 3 to
                                // 5. 0x3F sets both to 7, and 0x80000 + 7 * 0x4000 is 0x9C000.
                                port_out(0x3DF, {0x3F});
                                poke(0xB8000, {'A', 0x1E});
                                EXPECT_THAT((std::array{peek(0x9C000), peek(0x9C001)}), ElementsAre('A', 0x1E));
                                set_crtc(0x3D4, {{1, 40}, {6, 25}, {9, 7}, {10, 0x20}});
                                port_out(0x3D8, {0x08});
                                // Port 0x3DA takes the number of a register, 0x11 for palette
                                // colour 1, and 0x3DE its value. The blue background of the
                                // attribute 0x1E therefore appears in bright red.
                                port_out(0x3DA, {0x11});
                                port_out(0x3DE, {0x0C}); // palette colour 1 becomes bright red
                            },
                            [] {}});
    EXPECT_EQ(text.picture.width, 320);
    EXPECT_THAT((std::array{text.picture.at(0, 0), text.picture.at(1, 0)}), ElementsAre(YELLOW, RED));

    const RunResult sixteen =
        probe({"t1000hx"}, {[] {
                                // Two pixels of four bits each: 4 is dark red and 12 bright red.
                                // The byte goes straight into system RAM, and only the page
                                // register makes it part of the picture.
                                poke(0x98000, {0x4C});
                                set_crtc(0x3D4, {{1, 40}, {6, 100}, {9, 1}});
                                port_out(0x3D8, {0x0B});
                                // The low bits 110 display page 6, at 0x80000 + 6 * 0x4000 =
                                // 0x98000, while bits 3 to 5 are zero and leave the processor's
                                // window at page 0.
                                port_out(0x3DF, {0xC6}); // both top bits: display 0x98000, CPU 0x80000
                                poke(0xB8001, {0x77});
                                EXPECT_EQ(peek(0x80001), 0x77);
                            },
                            [] {}});
    EXPECT_EQ(sixteen.picture.width, 160);
    EXPECT_THAT((std::array{sixteen.picture.at(0, 0), sixteen.picture.at(1, 0)}), ElementsAre(0x7F0000, RED));
}

TEST_F(Tandy, ItsSoundChipPlaysClockOver32N) {
    // The first two bytes set the tone's divider, 0 in the low four bits and 0x10 in the six above
    // them, which makes 256; 0x90 sets full volume. The pitch is then 2,386,360 / 8192, about
    // 291.3 Hz.
    const RunResult result = probe({"t1000hx"}, {[] { port_out(0xC0, {0x80, 0x10, 0x90}); }, [] {}}, 60);
    const Track sound = Track::from_interleaved(result.sound.samples, result.sound.rate, result.sound.channels);
    EXPECT_NEAR(sound.part(1.2).pitch(), 2'386'360 / (32.0 * 256), 1.0);
    // A tone at full volume swings the chip's output from 0 to 10,922; the record's volume of 255 is the top of the
    // mixer's scale of 255, which plays at 25 in 100.
    EXPECT_NEAR(sound.part(1.2).swing(), 10'922 / 4, 40);
}

TEST_F(Vga, TheFmChipIsMixedAtAQuarterOfItsOutput) {
    std::vector<std::pair<std::string, int>> levels;
    probe({"xtvga"}, {[&] {
                          // Channels are numbered without gaps, and a null name marks the end of
                          // the list. The mixer is asked while the machine runs, as its channels
                          // belong to the running machine.
                          for (int channel = 0; mixer_get_name(channel); ++channel)
                              levels.emplace_back(mixer_get_name(channel), mixer_get_default_mixing_level(channel));
                      },
                      [] {}});
    EXPECT_THAT(levels, testing::Contains(std::pair<std::string, int>("YM3812 #0", 25)));
}

TEST(PcExpansionUnit, ItsWordShiftsAsByte6IsRead) {
    pc::pc_side_ports_start();
    EXPECT_EQ(pc::pc_EXP_r(6), 1);
    pc::pc_EXP_w(4, 0x81);
    EXPECT_EQ(pc::pc_EXP_r(4), 0x81);
    // Braced initialisers are evaluated from left to right, which this test needs because the
    // reads have effects. The values are those of a 16-bit word 0x8181: reading byte 6 gives its
    // low half and doubles it to 0x0302, whose halves are the 0x03 and 0x02 that follow.
    EXPECT_THAT((std::array{pc::pc_EXP_r(6), pc::pc_EXP_r(5), pc::pc_EXP_r(6)}), ElementsAre(0x81, 0x03, 0x02));
    pc::pc_EXP_w(1, 0x55);
    EXPECT_EQ(pc::pc_EXP_r(1), 0x55);
}

TEST(PcOptionSelect, ThePs2MapAddsEightRegistersThatKeepWhatIsWrittenButBit3OfTheThird) {
    // Looks a port up in the map and gives the routine of the first range that holds it, or null.
    // The cast gives the null the type of the routine, since both returns of a lambda must have
    // the same type.
    const auto reader = [](Offset port) {
        for (const ReadRange8& range : pc::at_ps2_readport)
            if (port >= range.start && port <= range.end) return range.handler.routine;
        return static_cast<HandlerTypes<u8>::Read>(nullptr);
    };
    const auto writer = [](Offset port) {
        for (const WriteRange8& range : pc::at_ps2_writeport)
            if (port >= range.start && port <= range.end) return range.handler.routine;
        return static_cast<HandlerTypes<u8>::Write>(nullptr);
    };
    ASSERT_EQ(reader(0x100), &pc::ps2_pos_r);
    ASSERT_EQ(writer(0x107), &pc::ps2_pos_w);
    EXPECT_EQ(reader(0x108), nullptr);
    EXPECT_EQ(pc::at_ps2_readport.size(), pc::at_readport.size() + 1) << "otherwise the AT's ports";
    EXPECT_EQ(pc::at_ps2_writeport.size(), pc::at_writeport.size() + 1);
    for (Offset offset = 0; offset < 8; ++offset) pc::ps2_pos_w(offset, u8(0xA0 + offset));
    pc::ps2_pos_w(2, 0x41);
    // Register 2 reads 0x41 | 0x08 = 0x49, as its bit 3 is set whatever was written. Registers 0
    // and 7 got values without that bit and return them unchanged, so the rule is not applied to
    // them.
    EXPECT_THAT((std::array{pc::ps2_pos_r(0), pc::ps2_pos_r(2), pc::ps2_pos_r(7)}), ElementsAre(0xA0, 0x49, 0xA7));
    pc::ps2_pos_w(2, 0xFF);
    EXPECT_EQ(pc::ps2_pos_r(2), 0xFF);
}

TEST_F(Pc, ThePc1640sEgaTakesItsColoursFromTheLowSixBitsOfTheAttributeRegisters) {
    install_amstrad("pc1640", "40043.v3", "40044.v3", "40045.bin", 8_KiB);
    write_file("bios/pc1640/40100", Bytes(32_KiB, 0xFF));
    const RunResult result = probe(
        {"pc1640"},
        {[] {
             vga_registers(0x3C4, {{2, 0x0F}, {4, 0x06}});
             // Register 1 makes all four planes take their bits from register 0 and not from the
             // processor's byte, and the mask 0x80 limits the write to the leftmost pixel. So the
             // zero poked below still stores colour 6, and pixel 1 stays black.
             vga_registers(0x3CE, {{5, 0x00}, {6, 0x05}, {8, 0x80}, {1, 0x0F}, {0, 0x06}});
             poke(0xA0000, 0x00); // set/reset makes the pixel under the bit mask colour 6
             vga_registers(0x3CE, {{0, 0x0F}});
             poke(0xA0001, 0x00); // and the next byte's colour 15
             port_out(0x3C2, {0x23});
             // The last line is 0x15D, from register 18 and bit 8 in register 7, which makes 350
             // lines. Register 9 is 0, so no line is doubled.
             vga_registers(0x3D4, {{1, 79}, {7, 0x1F}, {9, 0x00}, {18, 0x5D}, {19, 40}, {12, 0}, {13, 0}, {23, 0xA3}});
             port_in(0x3DA);
             // Index and value take turns at this port: entry 6 gets 0x06 and entry 15 gets 0x3F.
             // The last byte is an index with bit 5 set, which hands the palette back to the
             // display; without it the screen would stay blank.
             port_out(0x3C0, {0x06, 0x06, 0x0F, 0x3F, 0x20});
         },
         [] {}});
    EXPECT_EQ(result.picture.width, 640);
    EXPECT_EQ(result.picture.height, 350);
    EXPECT_THAT((std::array{result.picture.at(0, 0), result.picture.at(8, 0), result.picture.at(1, 0)}),
                ElementsAre(0xA85400, 0xFCFCFC, BLACK))
        << "colour 6 is brown, and 0x3F bright white";
}

} // namespace
