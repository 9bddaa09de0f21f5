// The Vectrex through the whole program: a system ROM of our own that draws a square by timed ramps, and the
// machine worked from outside.
#include "base/spans.h"
#include "media/image.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/switches.h"
#include "support/vectrex_programs.h"

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

using namespace vectrex_programs;

struct Box {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};

/// The lit pixels' bounds; and whether each edge of them is lit all along, which a closed square is.
Box lit_box(const Picture& picture, bool& closed) {
    Box box;
    const auto lit = [&](int x, int y) { return (picture.at(x, y) & 0x808080) != 0; };
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (!lit(x, y)) continue;
            box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x), std::max(box.bottom, y)};
        }
    }
    closed = box.right > box.left;
    for (int x = box.left; closed && x <= box.right; ++x) closed = lit(x, box.top) && lit(x, box.bottom);
    for (int y = box.top; closed && y <= box.bottom; ++y) closed = lit(box.left, y) && lit(box.right, y);
    return box;
}

Bytes cartridge(u32 size = 4_KiB) {
    Bytes rom(size, 0x55);
    copy_bytes(rom, as_bytes("g GCE 1982\x80"));
    return rom;
}

class Vectrex : public testing::Test {
protected:
    Vectrex() { write_file("bios/vectrex/system.img", square_system_rom()); }

    ScratchFolder folder;
};

TEST_F(Vectrex, DrawsAClosedSquareWhoseSidesFollowTheRampTime) {
    std::vector<int> compared;
    const RunResult run = run_program({.arguments = {"vectrex"},
                                       .frames = 30,
                                       .presses = {{10, KEYCODE_RIGHT, 6}, {20, KEYCODE_LEFT, 6}},
                                       .on_frame = [&](int frame) {
                                           if (frame != 8 && frame != 14 && frame != 24) return;
                                           const CpuScope scope(0);
                                           compared.push_back(peek(COMPARED_HIGH));
                                           compared.push_back(peek(COMPARED_LOW));
                                       }});
    bool closed = false;
    const Box box = lit_box(run.picture, closed);
    EXPECT_TRUE(closed);
    // In units of the visible area, 500 x 600, which the picture scales.
    const double side = SIDE_DAC * (RAMP_CYCLES / 1.5e6) * 1.35e9 / 65536;
    EXPECT_NEAR(box.right - box.left, side * run.picture.width / 500, 1.5);
    EXPECT_NEAR(box.bottom - box.top, side * run.picture.height / 600, 1.5);
    // The square begins at the centre, (250, 290), and goes left and up from it.
    EXPECT_NEAR(box.right, 250.0 * run.picture.width / 500, 1.5);
    EXPECT_NEAR(box.bottom, 290.0 * run.picture.height / 600, 1.5);
    // Bit 5: at rest it is clear above 0 and set below; pushed right it is set above, pushed left clear below.
    EXPECT_THAT(compared, ElementsAre(0x81, 0xA1, 0xA1, 0xA1, 0x81, 0x81));
}

TEST_F(Vectrex, TheImagerTurnsTheSeparateImagesAndColoursThem) {
    const RunResult run = run_program({.arguments = {"vectrex"}, .frames = 80, .on_frame = [](int frame) {
                                           if (frame != 1) return;
                                           set_switch("3D Imager", 1);
                                           set_switch("Separate images", 2);
                                       }});
    bool closed = false;
    const Box box = lit_box(run.picture, closed);
    const double side = SIDE_DAC * (RAMP_CYCLES / 1.5e6) * 1.35e9 / 65536 * 0.7071067811865476;
    EXPECT_NEAR(box.right - box.left, side * run.picture.width / 500, 2);
    EXPECT_NEAR(box.bottom - box.top, side * run.picture.height / 600, 2);
    // After a turn of the wheel the beam takes the filters' colours.
    bool coloured = false;
    for (int y = box.top; y <= box.bottom; ++y) {
        for (int x = box.left; x <= box.right; ++x) {
            const u32 pixel = run.picture.at(x, y);
            coloured |= (pixel & 0x808080) != 0 && (pixel & 0x808080) != 0x808080;
        }
    }
    EXPECT_TRUE(coloured);
}

TEST_F(Vectrex, MirrorsItsRam) {
    write_file("game.bin", cartridge());
    probe({"vectrex", "-cart", "./game.bin"}, {[] {
              poke(0xCC10, 0x42);
              poke(0xC9FF, 0x24);
              EXPECT_THAT((std::array{peek(0xC810), peek(0xCDFF)}), ElementsAre(0x42, 0x24));
              EXPECT_THAT((std::array{peek(0x0000), peek(0x0FFF), peek(0x1000), peek(0x7FFF)}),
                          ElementsAre('g', 0x55, 0x01, 0x01));
          }});
}

TEST_F(Vectrex, RefusesWhatIsNoCartridgeAndKeepsItsOwn) {
    Bytes unsigned_rom = cartridge();
    unsigned_rom[0] = 'G';
    write_file("unsigned.bin", unsigned_rom);
    write_file("large.bin", cartridge(32_KiB + 1));
    write_file("empty.bin", Bytes{});
    for (const char* name : {"./unsigned.bin", "./large.bin", "./empty.bin"}) {
        SCOPED_TRACE(name);
        const RunResult run = run_program({.arguments = {"vectrex", "-cart", name}, .capture_output = true});
        EXPECT_NE(run.exit_code, 0);
        EXPECT_THAT(run.output + run.errors, HasSubstr(std::string(name + 2)));
    }
    write_file("game.bin", cartridge());
    probe({"vectrex", "-cart", "./game.bin"}, {[] {
              EXPECT_FALSE(image_load(cartridge_slot(), "./unsigned.bin"));
              EXPECT_THAT((std::array{peek(0x0000), peek(0x1000)}), ElementsAre('g', 0x01));
          }});
}

/// A ramp of two frames at full scale would carry the beam past what 32 bits hold.
TEST_F(Vectrex, ALongRampSaturatesTheBeam) {
    const RunResult run = probe({"vectrex"}, {[] { poke(0xD001, 0x7F); }, [] { poke(0xD000, 0x01); }, [] {},
                                              [] { poke(0xD000, 0x81); }, [] {}});
    EXPECT_EQ(run.exit_code, 0);
}

/// Each frame a dot at the centre, then a lit ramp left and one up: the ramps light the beam's path themselves, so
/// the dot is dropped at the first of them and nothing leads back from the corner to where it began.
Bytes dot_then_corner_rom() {
    constexpr u16 ORB = 0xD000, ORA = 0xD001, DDRB = 0xD002, DDRA = 0xD003, SR = 0xD00A, ACR = 0xD00B, PCR = 0xD00C;
    Bytes code = {0x10, 0xCE, 0xCB, 0xF0}; // lds #$CBF0
    append(code, store_a(0xFF, DDRA));
    append(code, store_a(0x9F, DDRB));
    append(code, store_a(0x18, ACR));
    append(code, store_a(0x83, ORB));
    append(code, store_a(0x00, ORA)); // the zero offset
    append(code, store_a(0x82, ORB));
    append(code, store_a(0x83, ORB));
    append(code, store_a(0x7F, ORA)); // the brightness
    append(code, store_a(0x84, ORB));
    append(code, store_a(0x85, ORB));
    const u16 frame = u16(0xE000 + code.size());
    append(code, store_a(0x0C, PCR)); // to the centre
    append(code, store_a(0x0E, PCR));
    append(code, store_a(0x81, ORB));
    append(code, store_a(0xFF, SR)); // with the ramp off: a dot
    const u8 sides[2][2] = {{0x00, u8(-SIDE_DAC)}, {SIDE_DAC, 0x00}};
    for (const auto& [y, x] : sides) {
        append(code, store_a(y, ORA));
        append(code, store_a(0x80, ORB));
        append(code, store_a(0x81, ORB));
        append(code, store_a(x, ORA));
        append(code, store_a(0x01, ORB));
        append(code, {0x8E, 0x00, RAMP_TURNS, 0x30, 0x1F, 0x26, 0xFC});
        append(code, store_a(0x81, ORB));
    }
    append(code, {0x7E, u8(frame >> 8), u8(frame)});
    Bytes rom(8 * 1024, 0x12);
    std::copy(code.begin(), code.end(), rom.begin());
    rom[0x1FFE] = 0xE0;
    rom[0x1FFF] = 0x00;
    return rom;
}

TEST_F(Vectrex, ARampDropsTheDotBeforeIt) {
    write_file("bios/vectrex/system.img", dot_then_corner_rom());
    const RunResult run = run_program({.arguments = {"vectrex"}, .frames = 30});
    bool closed = false;
    const Box box = lit_box(run.picture, closed);
    ASSERT_GT(box.right - box.left, 10);
    ASSERT_GT(box.bottom - box.top, 10);
    // The bottom edge and the left edge are drawn; the diagonal between their far ends is not.
    EXPECT_NE(run.picture.at(box.left + 1, box.bottom) & 0x808080, 0u);
    EXPECT_NE(run.picture.at(box.left, box.top + 1) & 0x808080, 0u);
    const int middle_x = (box.left + box.right) / 2, middle_y = (box.top + box.bottom) / 2;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            EXPECT_EQ(run.picture.at(middle_x + dx, middle_y + dy) & 0x808080, 0u) << dx << "," << dy;
}

TEST_F(Vectrex, TheSpectrumReadsItsButtons) {
    Bytes spectrum(32_KiB, 0x12);
    write_file("bios/raaspec/spectrum.bin", spectrum);
    write_file("bios/raaspec/system.img", square_system_rom());
    const RunResult run = run_program({.arguments = {"raaspec"}, .frames = 20});
    EXPECT_EQ(run.exit_code, 0);
    bool closed = false;
    lit_box(run.picture, closed);
    EXPECT_TRUE(closed);
}

} // namespace
