// The Kaypro 2x with a stand-in of our own for its command processor: a disk made by the CP/M tools is read through
// the host's BIOS, a file written through it is read back by those tools, keys are echoed and the bell rings.
#include "files/file.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/sound_measure.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using Bytes = std::vector<u8>;
using testing::HasSubstr;

constexpr std::size_t KAY2_SIZE = 80 * 10 * 512;

bool have_cpm_tools() { return std::system("command -v mkfs.cpm cpmcp cpmls > /dev/null 2>&1") == 0; }

std::string command_output(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (const std::size_t count = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, count);
        pclose(pipe);
    }
    return output;
}

/// Each glyph's top row is its own code, so that the screen's text can be read back from its pixels.
Bytes font() {
    Bytes glyphs(0x1000);
    for (int code = 0; code < 256; ++code) glyphs[std::size_t(code * 16)] = u8(code);
    return glyphs;
}

/// The characters of a row, from the top line of its cells: lit dots are green.
std::string row_text(const Picture& screen, int row, int count) {
    std::string text;
    for (int cell = 0; cell < count; ++cell) {
        u8 code = 0;
        for (int dot = 0; dot < 8; ++dot)
            if (screen.at(cell * 8 + dot, row * 16) != 0) code |= u8(0x80 >> dot);
        text += char(code);
    }
    return text;
}

TEST(Kaypro, ReadsACpmToolsDiskThroughItsBiosWritesAFileTheToolsReadBackEchoesAKeyAndRings) {
    if (read_guest("kaypro_ccp").empty() || !have_cpm_tools()) GTEST_SKIP();
    const ScratchFolder folder;
    write_file("bios/kaypro/kaypro2x.fnt", font());
    write_file("bios/kaypro/cpm62k.sys", read_guest("kaypro_ccp"));
    write_file("hello.txt", std::string_view("HELLO FROM TOOLS\r\n"));
    ASSERT_EQ(std::system("mkfs.cpm -f kpiv disk.dsk && cpmcp -f kpiv disk.dsk hello.txt 0:HELLO.TXT"), 0);
    Bytes disk = read_file("disk.dsk");
    ASSERT_LE(disk.size(), KAY2_SIZE);
    disk.resize(KAY2_SIZE, 0xE5);
    write_file("disk.dsk", disk);

    const RunResult result =
        run_program({.arguments = {"kaypro", "-flop", "./disk.dsk", "-noautoframeskip", "-nothrottle"},
                     .frames = 90,
                     .presses = {{60, KEYCODE_K, 63}},
                     .peeks = {{0, 0x8100, 5}}});
    ASSERT_EQ(result.memory.size(), 1u);
    EXPECT_EQ(std::string(result.memory[0].begin(), result.memory[0].end()), "HELLO");
    EXPECT_EQ(row_text(result.picture, 0, 16), "HELLO FROM TOOLS");
    EXPECT_EQ(row_text(result.picture, 1, 1), "k");

    // The directory's second entry, at track 1 of the image, and the file that the tools read from the disk.
    const Bytes written = read_file("disk.dsk");
    ASSERT_EQ(written.size(), KAY2_SIZE);
    EXPECT_EQ(std::string(written.begin() + 5120 + 33, written.begin() + 5120 + 44), "OUT     TXT");
    EXPECT_THAT(command_output("cpmls -f kpiv disk.dsk"), HasSubstr("out.txt"));
    ASSERT_EQ(std::system("cpmcp -f kpiv disk.dsk 0:OUT.TXT out.txt"), 0);
    const Bytes out = read_file("out.txt");
    EXPECT_EQ(std::string(out.begin(), out.begin() + 23), "WRITTEN BY THE KAYPRO\r\n");

    // The bell after the echo: a square wave of 500 Hz.
    const Track sound = Track::from_interleaved(result.sound.samples, result.sound.rate, result.sound.channels);
    EXPECT_NEAR(sound.part(1.05, 0.15).pitch(), 500, 5);
}

} // namespace
