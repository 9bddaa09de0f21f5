// The PlayStation's GPU, driven through its ports by direct calls and judged by the rules of its own geometry.
#include "core/machine.h"
#include "core/state.h"
#include "support/log_capture.h"
#include "systems/psx/gpu.h"
#include "video/bitmap.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>

using namespace psx;

namespace {

// Words may be split over several calls, since the GPU keeps an unfinished packet: a dot sent as
// one word here waits for its position in the next call.
void gp0(std::initializer_list<u32> words) { psx_gpu_write(std::vector<u32>(words)); }
void gp1(u32 word) { psx_gpu_w(1, word, 0); }
u32 status() { return psx_gpu_r(1, 0); }
// Reading has an effect: while a download is pending each call takes its next word, otherwise it
// gives the last info reply. The number of calls therefore matters.
u32 data() { return psx_gpu_r(0, 0); }
// Gives a reference straight into VRAM, row first, so that tests can plant and check pixels
// without the ports. There is no wrapping or range check: x must be 0 to 1023 and y a row that
// exists.
u16& at(int x, int y) { return psx_gpu.m_p_p_vram[y][x]; }

// Packs a corner or a size with y in the upper half. The cast to u16 keeps the sign bits of a
// negative x out of y: position(-5, -3) is 0xFFFDFFFB.
constexpr u32 position(int x, int y) { return u32(y) << 16 | u16(x); }

/// Sends an image into VRAM through the data port.
void upload(int x, int y, int width, int height, const std::vector<u16>& pixels) {
    // The count of pixels must be width * height. With fewer the GPU goes on waiting, and with
    // more it takes the rest for commands.
    gp0({0xA0000000, position(x, y), position(width, height)});
    // Two pixels go in each word, the first in the lower half. An odd count is padded with 0, so 3
    // pixels take 2 words.
    for (std::size_t i = 0; i < pixels.size(); i += 2)
        gp0({u32(i + 1 < pixels.size() ? pixels[i + 1] : 0) << 16 | pixels[i]});
}

// Reads as many words as the GPU has to give: 15 pixels take 8 words, and the upper half of the
// last one is left out. A word too few would leave the download pending for the next test step.
std::vector<u16> download(int x, int y, int width, int height) {
    gp0({0xC0000000, position(x, y), position(width, height)});
    std::vector<u16> pixels;
    while (pixels.size() < std::size_t(width * height)) {
        const u32 word = data();
        pixels.push_back(u16(word));
        if (pixels.size() < std::size_t(width * height)) pixels.push_back(u16(word >> 16));
    }
    return pixels;
}

/// The pixels of the rectangle that satisfy `test`, as "x,y" for messages that can be read.
std::vector<std::pair<int, int>> pixels_where(const std::function<bool(u16)>& test, int width = 1024,
                                              int height = 512) {
    // Found row by row from the top and from left to right, so front() is the top left pixel and
    // back() the bottom right one of a rectangle. Tests further down rely on that order.
    std::vector<std::pair<int, int>> found;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (test(at(x, y))) found.emplace_back(x, y);
    return found;
}
// Takes colour 0 for "not drawn", so pixels drawn in black are missed and uploaded textures are
// counted too. Tests that have textures in VRAM narrow the search instead.
std::vector<std::pair<int, int>> drawn() {
    return pixels_where([](u16 pixel) { return pixel != 0; });
}

class Gpu : public testing::Test {
protected:
    // Gives a blank VRAM and a GPU fresh from reset. Tests also call it between their cases, where
    // pixels or settings left from the last case would spoil the counts.
    void SetUp() override {
        state_save_reset();
        ASSERT_TRUE(video_start_psx_type2_1024x512());
        psx_gpu_reset();
    }
    void TearDown() override { state_save_reset(); }
};

// ---- State, ports and transfers.

TEST_F(Gpu, StatusFromStartThroughADownload) {
    EXPECT_EQ(status(), 0x14802000u);
    EXPECT_EQ(psx_gpu.m_n_gpu_buffer_offset, 0u);
    EXPECT_EQ(drawn().size(), 0u);
    // One pixel makes a download of one word, so the single read below ends it. While it is
    // pending the status gains bit 27: 0x14802000 becomes 0x1C802000.
    gp0({0xC0000000, position(0, 0), position(1, 1)});
    EXPECT_EQ(status(), 0x1C802000u);
    data();
    EXPECT_EQ(status(), 0x14802000u);
    // Parameter 0 turns the display on, which clears bit 23 of the status.
    gp1(0x03000000);
    EXPECT_EQ(status(), 0x14002000u) << "display enabled";
    // The two low bits of this command come back in bits 29 and 30 of the status.
    gp1(0x04000002);
    EXPECT_EQ(status() >> 29 & 3, 2u);
}

TEST_F(Gpu, DisplayModesGiveTheScreenSize) {
    struct Case {
        u32 mode, width, height;
    };
    // The two low bits choose 256, 320, 512 or 640 columns and bit 2 chooses 480 lines. Bit 6
    // makes 384 of 256, but leaves the 640 of mode 0x43 alone. The last case shows that nothing
    // sticks from the modes before it.
    for (const Case& c : {Case{0x03, 640, 240},
                          {0x01, 320, 240},
                          {0x02, 512, 240},
                          {0x40, 384, 240},
                          {0x04, 256, 480},
                          {0x43, 640, 240},
                          {0x00, 256, 240}}) {
        gp1(0x08000000 | c.mode);
        EXPECT_EQ(psx_gpu.m_n_screenwidth, c.width) << c.mode;
        EXPECT_EQ(psx_gpu.m_n_screenheight, c.height) << c.mode;
    }
    // Bit 7 mirrors the picture. As the reset keeps it, code that needs the plain picture must
    // send a display mode itself.
    gp1(0x08000080);
    psx_gpu_reset();
    EXPECT_EQ(psx_gpu.m_b_reverseflag, 1u) << "a reset keeps the mirrored display";
    EXPECT_EQ(psx_gpu.m_n_screenwidth, 256u);
}

TEST_F(Gpu, InfoRequestsAnswerThroughTheDataPort) {
    // The offsets are signed fields of 11 bits, x from bit 0 and y from bit 11: 0x7FF is 2047 -
    // 2048 = -1 and 0x7FE is -2. The area's corners are unsigned, with y from bit 10.
    gp0({0xE3000000 | 20 << 10 | 10, 0xE4000000 | 300 << 10 | 400, 0xE5000000 | 0x7FE << 11 | 0x7FF});
    EXPECT_EQ(psx_gpu.m_n_drawoffset_x, -1);
    EXPECT_EQ(psx_gpu.m_n_drawoffset_y, -2);
    const auto info = [](u32 request) {
        gp1(0x10000000 | request);
        return data();
    };
    EXPECT_EQ(info(7), 2u);
    EXPECT_EQ(info(3), 20u << 10 | 10);
    EXPECT_EQ(info(4), 300u << 10 | 400);
    // The reply holds the fields as they were sent, not the signed numbers made from them.
    EXPECT_EQ(info(5), 0x7FEu << 11 | 0x7FF);
    // Request 6 is not a known one: it answers 0 and is logged.
    EXPECT_EQ(info(6), 0u);
    EXPECT_EQ(data(), 0u) << "the reply stays until the next request";
}

TEST_F(Gpu, AnOddImageMovedAndDownloadedComesBackUnchanged) {
    // 5 x 3 at the bottom right corner: it wraps at column 1024 and, on this 512-line memory, at row 512.
    std::vector<u16> image;
    // The products are cut to 16 bits, and bit 15 is set in each fourth pixel, so that a transfer
    // that loses that bit shows.
    for (u16 i = 0; i < 15; ++i) image.push_back(u16(0x1234 * (i + 1) | (i % 4 == 0 ? 0x8000 : 0)));
    upload(1021, 510, 5, 3, image);
    // The 15 pixels fill seven words and half of an eighth. An offset of 0 means that the GPU is
    // waiting for a command again.
    EXPECT_EQ(psx_gpu.m_n_gpu_buffer_offset, 0u);
    EXPECT_EQ(at(1, 0), image[14]) << "the last pixel wraps to column 1 of row 512, which is row 0";
    EXPECT_EQ(at(1023, 510), image[2]);

    // A move takes its source, its destination and its size, in that order. The source wraps at
    // both edges here while the destination does not, and the second download below shows that the
    // source is left as it was.
    gp0({0x80000000, position(1021, 510), position(200, 100), position(5, 3)});
    EXPECT_EQ(download(200, 100, 5, 3), image);
    EXPECT_EQ(download(1021, 510, 5, 3), image);
    EXPECT_EQ(status() & STATUS_DOWNLOAD_PENDING, 0u);
}

TEST_F(Gpu, AnUploadEndsWithinAWordAndTheNextWordIsACommand) {
    // Three pixels end in the lower half of the second word, so the third must be run as a
    // command. If it were taken for pixels, the draw mode would not become 0x123.
    gp0({0xA0000000, position(10, 20), position(3, 1), 0x00020001, 0x00040003, 0xE1000123});
    EXPECT_EQ(at(10, 20), 1);
    EXPECT_EQ(at(11, 20), 2);
    EXPECT_EQ(at(12, 20), 3);
    EXPECT_EQ(at(13, 20), 0) << "the upper half of the last word is dropped";
    EXPECT_EQ(psx_gpu.m_n_drawmode, 0x123u);
    EXPECT_EQ(status() & 0x7FF, 0x123u);
}

TEST_F(Gpu, ADownloadOfThreePixelsTakesTwoWordsAndThenTheInfoReplyReturns) {
    at(1023, 7) = 0x1111;
    at(0, 7) = 0x2222;
    at(1, 7) = 0x3333;
    // The reply is asked for before the download starts. The download's two words come first, and
    // the reply, 2, is still there after them.
    gp1(0x10000007);
    gp0({0xC0000000, position(1023, 7), position(3, 1)});
    EXPECT_EQ(data(), 0x22221111u) << "column 1023 is followed by column 0 of the same row";
    EXPECT_EQ(data(), 0x00003333u);
    EXPECT_EQ(data(), 2u);
}

TEST_F(Gpu, AnAbandonedTransferLeavesNoCountsBehind) {
    // Two of the four pixels arrive before the control command drops the transfer. If the old
    // counts stayed, the next upload would not start at column 10 or would end in the wrong place.
    gp0({0xA0000000, position(0, 0), position(4, 1), 0x22221111});
    gp1(0x01000000);
    upload(10, 0, 2, 1, {0x3333, 0x4444});
    EXPECT_THAT(pixels_where([](u16 p) { return p != 0; }, 16, 1),
                testing::ElementsAre(std::pair(0, 0), std::pair(1, 0), std::pair(10, 0), std::pair(11, 0)));

    // The same for a download: one of its two words is read, then it is dropped. The next download
    // must give column 0 again and not go on at column 2.
    gp0({0xC0000000, position(0, 0), position(4, 1)});
    data();
    gp1(0x01000000);
    EXPECT_EQ(status() & STATUS_DOWNLOAD_PENDING, 0u);
    EXPECT_EQ(download(0, 0, 2, 1), (std::vector<u16>{0x1111, 0x2222})) << "a new download starts at its corner";
}

TEST_F(Gpu, UnrecognisedCodesTakeOneWordEach) {
    // Each unknown code is followed by a draw mode command that must not be swallowed as its
    // parameter. If 0x75 took two words, the draw mode would stay 0x45.
    gp0({0x42FFFFFF, 0xE1000045, 0x75000000, 0xE1000067});
    EXPECT_EQ(psx_gpu.m_n_drawmode, 0x67u);
    EXPECT_EQ(psx_gpu.m_n_gpu_buffer_offset, 0u);
    gp0({0x68FFFFFF});
    EXPECT_EQ(psx_gpu.m_n_gpu_buffer_offset, 1u) << "a dot waits for its position";
    gp0({position(3, 4)});
    EXPECT_EQ(at(3, 4), 0x7FFF);
}

TEST_F(Gpu, TheTextureWindowAndTheDrawingEnvironment) {
    // A window field of 0 stands for the whole 256 texels, which is not what a reset sets.
    gp0({0xE2000000});
    EXPECT_EQ(psx_gpu.m_n_twh, 256u);
    EXPECT_EQ(psx_gpu.m_n_twv, 256u);
    // The fields count in steps of 8: the offsets are 3 * 8 = 24 and 2 * 8 = 16, the sizes 256 -
    // 31 * 8 = 8 and 256 - 1 * 8 = 248.
    gp0({0xE2000000 | 3 << 15 | 2 << 10 | 31 << 5 | 1});
    EXPECT_EQ(psx_gpu.m_n_twy, 24u);
    EXPECT_EQ(psx_gpu.m_n_twx, 16u);
    EXPECT_EQ(psx_gpu.m_n_twv, 8u);
    EXPECT_EQ(psx_gpu.m_n_twh, 248u);
    gp0({0xE1000FFF});
    EXPECT_EQ(psx_gpu.m_n_drawmode, 0xFFFu);
    EXPECT_EQ(status() & 0xFFF, 0x7FFu) << "bit 11 reaches the draw mode, not the status";
}

// ---- Fill, dot and move.

TEST_F(Gpu, AFillWrapsAtColumn1024AndConvertsItsColour) {
    // Eight columns from 1020 are 1020 to 1023 and then 0 to 3, in the same rows.
    gp0({0x02FFFFFF, position(1020, 5), position(8, 2)});
    EXPECT_EQ(drawn().size(), 16u);
    for (const int x : {1020, 1023, 0, 3}) EXPECT_EQ(at(x, 6), 0x7FFF) << x;
    EXPECT_EQ(at(4, 5), 0);
    EXPECT_EQ(at(1019, 5), 0);
    // Each channel loses its low three bits, so 7 becomes 0. The same rectangle is black again,
    // and no pixel is left outside it.
    gp0({0x02070707, position(1020, 5), position(8, 2)});
    EXPECT_EQ(drawn().size(), 0u);
    // Blue 0x10 >> 3 is 2, green 0x20 >> 3 is 4 and red 0x30 >> 3 is 6.
    gp0({0x02102030, position(0, 0), position(1, 1)});
    EXPECT_EQ(at(0, 0), 6 | 4 << 5 | 2 << 10) << "red is the low byte";
}

TEST_F(Gpu, TheLargestFillCoversVramOnce) {
    // A size far beyond VRAM must be brought down to it, so that the fill ends and covers all 1024
    // * 512 pixels. Red 0xF8 >> 3 is 31.
    gp0({0x020000F8, position(0, 0), position(0xFFFF, 0xFFFF)});
    EXPECT_EQ(pixels_where([](u16 p) { return p == 31; }).size(), 1024u * 512);
}

TEST_F(Gpu, ADotIsClippedAndOffset) {
    // An x offset of 0x7F6 is 2038 - 2048 = -10, which puts the dot at 5 - 10 = -5. It must be cut
    // and not wrap to column 1019.
    gp0({0xE5000000 | 0x7F6, 0x68FFFFFF, position(5, 5)});
    EXPECT_EQ(drawn().size(), 0u) << "x = -5";
    gp0({0xE5000000, 0x68FFFFFF, position(5, 600)});
    EXPECT_THAT(drawn(), testing::ElementsAre(std::pair(5, 88))) << "row 600 is row 88 of this memory";
    at(5, 88) = 0;
    // The area's far corner belongs to it: the dot at column 200 is drawn and the one at 201 is
    // not.
    gp0({0xE4000000 | 100 << 10 | 200, 0x68FFFFFF, position(200, 100), 0x68FFFFFF, position(201, 100)});
    EXPECT_THAT(drawn(), testing::ElementsAre(std::pair(200, 100)));
}

TEST_F(Gpu, AMoveRunsOverItsOwnOutput) {
    at(0, 0) = 0x8001;
    // Columns 0 to 3 go to columns 1 to 4, one pixel at a time from the left, so each pixel
    // written is the source of the next. A copy through a buffer would set column 1 alone.
    gp0({0x80000000, position(0, 0), position(1, 0), position(4, 1)});
    for (int x = 0; x <= 4; ++x) EXPECT_EQ(at(x, 0), 0x8001) << x;
    EXPECT_EQ(at(5, 0), 0);
    // A width of 0x8000 and, below, a height of 0 move nothing, so the five pixels from above are
    // still all there are.
    gp0({0x80000000, position(0, 0), position(10, 10), position(0x8000, 4)});
    gp0({0x80000000, position(0, 0), position(10, 10), position(4, 0)});
    EXPECT_EQ(drawn().size(), 5u);
}

// ---- Flat and gouraud polygons.

/// The pixels of each row of the top left corner, as counts.
std::vector<int> row_counts(int rows) {
    // Rows past the requested ones are left out of the counts, so a caller that must know of them
    // checks drawn() as well.
    std::vector<int> counts(rows);
    for (const auto& [x, y] : drawn())
        if (y < rows) ++counts[y];
    return counts;
}

TEST_F(Gpu, PolygonsCoverWhatTheirEdgesEnclose) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> corners;
        std::vector<int> rows; ///< pixels in rows 0-10
    };
    // Left and top edges are drawn, right and bottom ones are not: row k of the first triangle has
    // 10 - k pixels and row 10 has none. A quad's corners come in Z order. Given round the outline
    // instead, they make two triangles that meet at a point: row 1 runs from column 1 to 8, 8
    // pixels, and row 5 has none.
    const std::vector<Case> cases = {
        {"right triangle with legs of 10", {{0, 0}, {10, 0}, {0, 10}}, {10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
        {"square", {{0, 0}, {10, 0}, {0, 10}, {10, 10}}, {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 0}},
        {"pointed top", {{5, 0}, {0, 10}, {10, 10}}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0}},
        {"outline crossing itself", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {10, 8, 6, 4, 2, 0, 2, 4, 6, 8, 0}},
        {"a side that climbs again", {{0, 0}, {10, 8}, {0, 10}, {10, 4}}, {0, 1, 2, 3, 5, 6, 7, 8, 0, 0, 0}},
        {"one row", {{0, 3}, {10, 3}, {5, 3}}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SetUp();
        // The command must fit the number of corners, 0x20 for three and 0x28 for four. Otherwise
        // the GPU waits for another corner or takes the last one for a command.
        std::vector<u32> packet = {u32(c.corners.size() == 3 ? 0x20FFFFFF : 0x28FFFFFF)};
        for (const auto& [x, y] : c.corners) packet.push_back(position(x, y));
        psx_gpu_write(packet);
        EXPECT_EQ(row_counts(11), c.rows) << c.name;
    }
}

TEST_F(Gpu, TheRightTriangleCoversRowKFromColumn0To9MinusK) {
    gp0({0x20FFFFFF, position(0, 0), position(10, 0), position(0, 10)});
    const std::vector<std::pair<int, int>> pixels = drawn();
    // 10 + 9 + ... + 1 = 55, so with the limit on each row below no pixel can be missing.
    EXPECT_EQ(pixels.size(), 55u);
    for (const auto& [x, y] : pixels) EXPECT_LE(x, 9 - y) << x << "," << y;
}

TEST_F(Gpu, TwoTrianglesSharingAnEdgeRaiseEveryPixelOnce) {
    // Mode 1 adds the colour, and 8 >> 3 is 1. A pixel covered once therefore holds 1, one covered
    // by both triangles would hold 2, and a gap along the shared edge would hold 0.
    gp0({0xE1000000 | 1 << 5, 0x22000008, position(0, 0), position(10, 0), position(0, 10), 0x22000008, position(10, 0),
         position(10, 10), position(0, 10)});
    EXPECT_EQ(pixels_where([](u16 p) { return p == 1; }, 10, 10).size(), 100u);
    EXPECT_EQ(drawn().size(), 100u);
}

TEST_F(Gpu, GouraudColoursRunAcrossTheSpanAndSurviveClipping) {
    const auto draw = [] {
        // The command word holds the first corner's colour, and the other corners have a colour
        // word before their position. Black at the left and red 255 at column 10 give 25.5 a
        // column.
        gp0({0x38000000, position(0, 0), 0x000000FF, position(10, 0), 0x00000000, position(0, 10), 0x000000FF,
             position(10, 10)});
    };
    draw();
    // Column 6, for example, has red 6 * 25.5 = 153, and 153 >> 3 is 19.
    const std::vector<u16> reds = {0, 3, 6, 9, 12, 15, 19, 22, 25, 28};
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) EXPECT_EQ(at(x, y), reds[x]) << x << "," << y;
    EXPECT_EQ(at(10, 0), 0);

    SetUp();
    // Cuts off columns 0 to 4. The colour must be moved on by the five steps passed over: column 5
    // still has 15 and does not start again at 0.
    gp0({0xE3000000 | 5});
    draw();
    for (int x = 0; x < 10; ++x) EXPECT_EQ(at(x, 4), x < 5 ? 0 : reds[x]) << x;
}

TEST_F(Gpu, APolygonLeavesItsOffsetCornersInThePacket) {
    gp0({0xE5000000 | 50 << 11 | 100, 0x28FFFFFF, position(0, 0), position(10, 0), position(0, 10), position(10, 10)});
    // The corners are overwritten in the packet buffer with the offset already added, so whatever
    // reads them after a draw gets screen positions: the last one is 10 + 100, 10 + 50.
    EXPECT_EQ(psx_gpu.m_packet[1], position(100, 50));
    EXPECT_EQ(psx_gpu.m_packet[4], position(110, 60));
    EXPECT_EQ(at(100, 50), 0x7FFF);
    EXPECT_EQ(drawn().size(), 100u);
}

TEST_F(Gpu, FarApartCornersWrapAndDrawOnlyInsideTheArea) {
    gp0({0xE3000000 | 100 << 10 | 100, 0xE4000000 | 200 << 10 | 200});
    // The corners lie 65,535 columns apart, more than a signed 16-bit number holds, so a step
    // worked out in 16 bits would overflow and could write outside the area.
    gp0({0x20FFFFFF, position(-32768, 0), position(32767, 0), position(0, 300)});
    gp0({0x38FFFFFF, position(-32768, -32768), 0xFF, position(32767, -32768), 0xFF00, position(-32768, 32767), 0xFF0000,
         position(32767, 32767)});
    const std::vector<std::pair<int, int>> pixels = drawn();
    // Without this the loop below would pass for polygons that draw nothing.
    EXPECT_FALSE(pixels.empty());
    for (const auto& [x, y] : pixels) ASSERT_TRUE(x >= 100 && x <= 200 && y >= 100 && y <= 200) << x << "," << y;
}

// ---- Blending.

TEST_F(Gpu, EachBlendingModeByItsFormula) {
    struct Case {
        u32 mode;
        u16 destination;
        u32 color;
        u16 result;
    };
    // Mode 0 adds half of each colour, mode 1 adds them in full, mode 2 takes the new colour from
    // the old one, and mode 3 adds a quarter of the new one. Each channel is held between 0 and 31
    // by itself. In the last case 0x80 >> 3 is 16, and a quarter of that is 4.
    for (const Case& c : {
             Case{0, 0x001F, 0x0000FF, 30},                      // 15 + 15, never 31
             Case{0, 0x8000 | 10 << 5, 0x00FF00, (5 + 15) << 5}, // bit 15 of the destination plays no part
             Case{1, 0x0010, 0x0000FF, 31},                      // saturates
             Case{1, 0x7FFF, 0x000000, 0x7FFF},
             Case{2, 0x0003 | 20 << 10, 0x2800FF, 0 | 15 << 10}, // red goes below 0, blue 20 - 5
             Case{3, 0x001E, 0x0000FF, 31},                      // 30 + 7, saturating
             Case{3, 0x0000, 0x000080, 4},
         }) {
        SetUp();
        at(0, 0) = c.destination;
        gp0({0xE1000000 | c.mode << 5, 0x62000000 | c.color, position(0, 0), position(1, 1)});
        EXPECT_EQ(at(0, 0), c.result) << "mode " << c.mode << " over " << c.destination;
    }
}

TEST_F(Gpu, ADrawModeChangeTakesEffectAtTheNextPrimitive) {
    // Red 0x10 >> 3 is 2, added twice over black: 4. Mode 2 then takes 1 away, and the opaque
    // rectangle at the end writes its 1 over the 3.
    gp0({0xE1000000 | 1 << 5, 0x62000010, position(0, 0), position(1, 1), 0x62000010, position(0, 0), position(1, 1)});
    EXPECT_EQ(at(0, 0), 4);
    gp0({0xE1000000 | 2 << 5, 0x62000008, position(0, 0), position(1, 1)});
    EXPECT_EQ(at(0, 0), 3);
    gp0({0x60000008, position(0, 0), position(1, 1)});
    EXPECT_EQ(at(0, 0), 1) << "without the command's bit the rectangle is opaque";
}

// ---- Lines and polylines.

TEST_F(Gpu, LinesDrawTheirStartAndNotTheirEnd) {
    struct Case {
        std::pair<int, int> from, to;
        std::vector<std::pair<int, int>> pixels;
    };
    // A line has as many pixels as its longer side has steps, so (0,0) to (6,3) has six, going
    // down one row for every two columns. A line without length still draws its one pixel.
    for (const Case& c : {
             Case{{0, 0}, {4, 0}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
             Case{{4, 0}, {0, 0}, {{1, 0}, {2, 0}, {3, 0}, {4, 0}}},
             Case{{0, 0}, {6, 3}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
             Case{{0, 3}, {0, 0}, {{0, 1}, {0, 2}, {0, 3}}},
             Case{{3, 3}, {3, 3}, {{3, 3}}},
         }) {
        SetUp();
        // 0x42 is an unknown code and takes one word, so the line command after it must still be
        // seen as a command.
        gp0({0x42000000, 0x41FFFFFF, position(c.from.first, c.from.second), position(c.to.first, c.to.second)});
        std::vector<std::pair<int, int>> pixels = drawn();
        // drawn() sorts by row first. Sorting the pairs puts the column first, as the table has
        // them.
        std::sort(pixels.begin(), pixels.end());
        EXPECT_EQ(pixels, c.pixels) << c.from.first << "," << c.from.second << " to " << c.to.first << ","
                                    << c.to.second;
        EXPECT_EQ(at(c.from.first, c.from.second), 0x7FFF) << "opaque, whatever the command's bit";
    }
}

TEST_F(Gpu, AGouraudLineRunsFromOneColourTowardTheOther) {
    gp0({0x50000000, position(0, 0), 0x000000FF, position(5, 0)});
    // Red rises by 255 / 5 = 51 a pixel. Column 0 is drawn in black, and column 5 is 0 because the
    // end of a line is not drawn.
    const std::vector<u16> reds = {0, 51 >> 3, 102 >> 3, 153 >> 3, 204 >> 3, 0};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(at(x, 0), reds[x]) << x;
}

TEST_F(Gpu, AClosedPolylineRoundASquareTouchesEachBorderPixelAndNothingInside) {
    gp0({0x48FFFFFF, position(10, 10), position(19, 10), position(19, 19), position(10, 19), position(10, 10),
         0x55555555});
    const std::vector<std::pair<int, int>> pixels = drawn();
    // Each of the four sides draws its 9 pixels without its end, which the next side draws as its
    // start: 4 * 9 = 36.
    EXPECT_EQ(pixels.size(), 36u);
    for (const auto& [x, y] : pixels) EXPECT_TRUE(x == 10 || x == 19 || y == 10 || y == 19) << x << "," << y;
    for (int i = 10; i < 20; ++i) {
        EXPECT_EQ(at(i, 10), 0x7FFF);
        EXPECT_EQ(at(i, 19), 0x7FFF);
        EXPECT_EQ(at(10, i), 0x7FFF);
        EXPECT_EQ(at(19, i), 0x7FFF);
    }
    EXPECT_EQ(psx_gpu.m_n_gpu_buffer_offset, 0u);
}

TEST_F(Gpu, PolylineSegmentsAreDrawnWhenTheWordAfterThemArrives) {
    // Two vertices are not enough to draw the first segment: the GPU holds it until the next word,
    // a vertex or a terminator, has come.
    gp0({0x48FFFFFF, position(0, 0), position(10, 0)});
    EXPECT_EQ(drawn().size(), 0u);
    gp0({position(10, 10)});
    EXPECT_EQ(drawn().size(), 10u);
    // This word is a terminator too, like 0x55555555, and lets the held second segment be drawn:
    // 10 pixels in column 10.
    gp0({0x50005000});
    EXPECT_EQ(drawn().size(), 20u) << "the last vertex is not drawn";
    gp0({0xE1000001});
    EXPECT_EQ(psx_gpu.m_n_drawmode, 1u) << "the terminator ended the polyline";

    SetUp();
    // As the second vertex, 0x50005000 is the point (20480, 20480), so the first segment runs down
    // the diagonal through (1,1).
    gp0({0x48FFFFFF, position(0, 0), 0x50005000, position(0, 10), 0x55555555});
    EXPECT_EQ(at(0, 0), 0x7FFF) << "the second vertex is never a terminator";
    EXPECT_EQ(at(1, 1), 0x7FFF);

    SetUp();
    // In the gouraud kind a colour stands before each later vertex, so after this third colour the
    // packet still lacks a position.
    gp0({0x58000000, position(0, 0), 0x000000FF, position(5, 0), 0x0000FF00});
    EXPECT_EQ(drawn().size(), 0u);
    gp0({position(5, 5)});
    EXPECT_EQ(drawn().size(), 4u) << "the first pixel is black";
    gp0({0x55555555});
    EXPECT_EQ(at(5, 0), 31) << "the second segment starts in the second colour";
    // Four of five steps from red to green leave red 255 - 204 = 51, which is 6, and green 204,
    // which is 25.
    EXPECT_EQ(at(5, 4), 6 | 25 << 5);
    EXPECT_EQ(at(5, 5), 0);
}

// ---- Rectangles.

TEST_F(Gpu, ARectangleOverAllOfVramFillsExactlyTheDrawingArea) {
    gp0({0xE3000000 | 100 << 10 | 100, 0xE4000000 | 199 << 10 | 199});
    // The second rectangle goes over the first without a clearing, since both must fill the same
    // 100 x 100 pixels. The area includes both its corners, 100 and 199.
    for (const u32 size : {position(1024, 512), position(0xFFFF, 0xFFFF)}) {
        gp0({0x60FFFFFF, position(0, 0), size});
        const std::vector<std::pair<int, int>> pixels = drawn();
        EXPECT_EQ(pixels.size(), 100u * 100);
        EXPECT_EQ(pixels.front(), std::pair(100, 100));
        EXPECT_EQ(pixels.back(), std::pair(199, 199));
    }
}

TEST_F(Gpu, ARectangleIsOffsetAndCut) {
    struct Case {
        u32 offset;
        std::pair<int, int> corner, size;
        int left, top, right, bottom; ///< inclusive; empty when right < left
    };
    // Whatever lies left of or above 0 is cut, so 10 pixels from -5 leave columns 0 to 4. At the
    // right a rectangle is cut as well, at column 1023, where a fill would wrap.
    for (const Case& c : {
             Case{0, {0, 0}, {10, 5}, 0, 0, 9, 4},
             Case{0, {-5, -5}, {10, 10}, 0, 0, 4, 4},
             Case{8 << 11 | 16, {0, 0}, {4, 4}, 16, 8, 19, 11},
             Case{0, {0, 0}, {0, 5}, 0, 0, -1, -1},
             Case{0, {0, 0}, {5, 0}, 0, 0, -1, -1},
             Case{0, {1020, 0}, {16, 1}, 1020, 0, 1023, 0},
         }) {
        SetUp();
        gp0({0xE5000000 | c.offset, 0x60FFFFFF, position(c.corner.first, c.corner.second),
             position(c.size.first, c.size.second)});
        const std::vector<std::pair<int, int>> pixels = drawn();
        // The two cases with a side of 0 have right < left and expect nothing. Without that test
        // -1 and -1 would come out as 0 by chance.
        const int expected = c.right < c.left ? 0 : (c.right - c.left + 1) * (c.bottom - c.top + 1);
        EXPECT_EQ(int(pixels.size()), expected) << c.corner.first << "," << c.corner.second;
        if (!pixels.empty()) {
            EXPECT_EQ(pixels.front(), std::pair(c.left, c.top));
            EXPECT_EQ(pixels.back(), std::pair(c.right, c.bottom));
        }
    }
}

// ---- Textures.

constexpr u32 texpage(int column_64, int depth, int semi_mode = 0) {
    // The page's column counts in steps of 64, so 12 is column 768. The blending mode goes in bits
    // 5 and 6 and the depth from bit 7: 0 is 4 bits a texel, 1 is 8 and 2 is direct colour.
    return u32(column_64) | u32(semi_mode) << 5 | u32(depth) << 7;
}
// The column counts in steps of 16 and is rounded down to one, so a CLUT can only be named exactly
// at such a column.
constexpr u32 clut(int x, int y) { return u32(y) << 6 | u32(x / 16); }

/// A 16 x 16 picture of 16 colours, index 0 transparent, kept at each of the three depths.
struct Picture {
    static constexpr int SIZE = 16;
    // What FILL becomes in VRAM: 0xA0 >> 3 is 20, 0x88 >> 3 is 17 and 0x20 >> 3 is 4. The
    // picture's own colours are all greys, so none of them can be mistaken for it.
    static constexpr u16 BACKGROUND = 0x1234;
    static constexpr u32 FILL = 0x2088A0; ///< blue 4, green 17, red 20
    std::array<u16, 16> colors{};

    Picture() {
        // Multiplying by 0x0421 puts i in all three channels. Entry 5 also has bit 15 set, to show
        // that the flag is not drawn: expected() masks it off.
        for (int i = 1; i < 16; ++i) colors[i] = u16(0x0421 * i + (i == 5 ? 0x8000 : 0));
    }
    // Not the same with u and v swapped, so a mix-up of the two shows: index(1, 0) is 3 and
    // index(0, 1) is 5.
    static int index(int u, int v) { return (u * 3 + v * 5 + u * v) % 16; }
    u16 expected(int u, int v) const { return index(u, v) == 0 ? BACKGROUND : u16(colors[index(u, v)] & 0x7FFF); }

    void upload_all() const {
        upload(0, 480, 16, 1, {colors.begin(), colors.end()}); // the 16-entry CLUT
        // The rest is a blue that the picture does not have, so an index beyond 15 shows as a
        // wrong pixel.
        std::vector<u16> wide(256, 0x7C00);                    // the 256-entry one repeats it at its start
        std::copy(colors.begin(), colors.end(), wide.begin());
        upload(0, 481, 256, 1, wide);
        std::vector<u16> four, eight, direct;
        for (int v = 0; v < SIZE; ++v)
            for (int u = 0; u < SIZE; ++u) {
                // Each VRAM pixel holds four texels, the leftmost in the lowest four bits. The 16
                // columns of the picture take 4 columns of VRAM here, 8 at eight bits and 16 as
                // direct colour.
                if (u % 4 == 0) four.push_back(0);
                four.back() |= u16(index(u, v) << 4 * (u % 4));
                if (u % 2 == 0) eight.push_back(0);
                eight.back() |= u16(index(u, v) << 8 * (u % 2));
                direct.push_back(colors[index(u, v)]);
            }
        // Columns 640, 704 and 768 are pages 10, 11 and 12, and the pages in `depths` must agree
        // with them.
        upload(640, 0, 4, SIZE, four);
        upload(704, 0, 8, SIZE, eight);
        upload(768, 0, 16, SIZE, direct);
    }
};

// Ties a depth to the page and the CLUT that upload_all() has filled for it. Direct colour uses no
// CLUT, so its entry is 0.
struct Depth {
    int depth;
    u32 page, clut;
};
constexpr Depth depths[] = {
    {0, texpage(10, 0), clut(0, 480)}, {1, texpage(11, 1), clut(0, 481)}, {2, texpage(12, 2), 0}};

void expect_picture(const Picture& picture, int left, int top, const char* what, int depth) {
    // Checks the transparent texels as well, where the background must still show. ASSERT ends
    // this helper at the first wrong pixel but not the test that called it.
    for (int v = 0; v < Picture::SIZE; ++v)
        for (int u = 0; u < Picture::SIZE; ++u)
            ASSERT_EQ(at(left + u, top + v), picture.expected(u, v))
                << what << " at depth " << depth << ", " << u << "," << v;
    EXPECT_EQ(at(left + Picture::SIZE, top), Picture::BACKGROUND) << "the right end is not drawn";
}

TEST_F(Gpu, OnePictureAtEachDepthGivesTheSamePixelsAsAQuadAndAsASprite) {
    const Picture picture;
    for (const Depth& d : depths) {
        SetUp();
        picture.upload_all();
        // The window must be set to the whole page first, because after a reset u repeats after
        // 255 texels. The fill then puts the background under all three places, at columns 0, 40
        // and 80.
        gp0({0xE2000000, 0x02000000 | Picture::FILL, position(0, 100), position(128, 32)});
        ASSERT_EQ(at(0, 100), Picture::BACKGROUND);
        const u32 s = Picture::SIZE;
        // Colour 0x80 in each channel leaves the texels as they are. The upper half of the first
        // texture word names the CLUT and that of the second the page. The corners run to u and v
        // 16, which are not drawn.
        gp0({0x2C808080, position(0, 100), d.clut << 16, position(16, 100), d.page << 16 | 0x0010, position(0, 116),
             0x1000, position(16, 116), 0x1010});
        expect_picture(picture, 0, 100, "quad", d.depth);
        // A sprite has no room for a page and takes it from the draw mode, so that is set first.
        gp0({0xE1000000 | d.page, 0x64808080, position(40, 100), d.clut << 16, s << 16 | s});
        expect_picture(picture, 40, 100, "sprite", d.depth);
        // The raw kind ignores its colour. If it were used, black would turn the whole picture
        // black.
        gp0({0x65000000, position(80, 100), d.clut << 16, s << 16 | s});
        expect_picture(picture, 80, 100, "raw sprite", d.depth);
    }
}

TEST_F(Gpu, AClippedTexturedPolygonKeepsItsTextureInPlace) {
    const Picture picture;
    picture.upload_all();
    gp0({0xE2000000, 0x02000000 | Picture::FILL, position(0, 100), position(128, 32), 0xE3000000 | 5});
    const Depth& d = depths[2];
    // The polygon starts at column -2, so u is x + 2. At column 5, the first one in the area,
    // seven texels have been passed over and u must be 7.
    gp0({0x3C808080, position(-2, 100), d.clut << 16, 0x808080, position(14, 100), d.page << 16 | 0x0010, 0x808080,
         position(-2, 116), 0x1000, 0x808080, position(14, 116), 0x1010});
    for (int v = 0; v < 16; ++v)
        for (int x = 5; x < 14; ++x) ASSERT_EQ(at(x, 100 + v), picture.expected(x + 2, v)) << x << "," << v;
    EXPECT_EQ(at(4, 100), Picture::BACKGROUND);
}

TEST_F(Gpu, ATexturedTriangleNeverReadsTheTexelsOfItsRightEdge) {
    std::vector<u16> row(256);
    // A texel holds its u plus 1, so none is transparent and a pixel's value tells which texel was
    // read.
    for (int u = 0; u < 256; ++u) row[u] = u16(u + 1);
    upload(768, 0, 256, 1, row);
    const u32 page = texpage(12, 2) << 16;
    gp0({0xE2000000, 0x24808080, position(0, 100), 0, position(0, 200), page, position(100, 200), 255});
    const auto largest = [] {
        u16 most = 0;
        for (const auto& [x, y] : drawn())
            if (y >= 100) most = std::max(most, at(x, y));
        return most;
    };
    // The widest row has 99 pixels at 2.55 texels each: the last, column 98, has u 249.9, which is
    // cut to 249 and reads the value 250.
    EXPECT_EQ(largest(), 250) << "u 249 at most";
    const std::vector<u16> flat = download(0, 100, 100, 100);

    // The gouraud kind with one colour at every corner draws what the flat kind draws.
    SetUp();
    upload(768, 0, 256, 1, row);
    gp0({0xE2000000, 0x34604020, position(0, 100), 0, 0x604020, position(0, 200), page, 0x604020, position(100, 200),
         255, 0x24604020, position(0, 300), 0, position(0, 400), page, position(100, 400), 255});
    EXPECT_EQ(download(0, 100, 100, 100), download(0, 300, 100, 100));
    EXPECT_NE(download(0, 100, 100, 100), flat) << "the colour modulates";
}

TEST_F(Gpu, ATexturedPolygonSetsTheDrawModeThatALaterSpriteUses) {
    upload(768, 0, 2, 1, {0x001F, 0x03E0});
    // The polygon's second texture word names page 12. That replaces the page 0 set just before,
    // both in the draw mode and in the status.
    gp0({0xE1000000 | texpage(0, 0), 0x24808080, position(0, 0), 0, position(2, 0), texpage(12, 2) << 16,
         position(0, 2), 0});
    EXPECT_EQ(psx_gpu.m_n_drawmode, texpage(12, 2));
    EXPECT_EQ(status() & 0x7FF, texpage(12, 2));
    gp0({0x64808080, position(10, 10), 0, position(2, 1)});
    EXPECT_EQ(at(10, 10), 0x001F);
    EXPECT_EQ(at(11, 10), 0x03E0);
}

TEST_F(Gpu, TexelFlagsBlendOnlyInSemiTransparentPrimitives) {
    upload(768, 0, 2, 1, {0x801F, 0x0010});
    struct Case {
        u32 command;
        int mode;
        u16 flagged, plain; ///< what the two texels make over 0x0001
    };
    // The first texel has bit 15 set and red 31, the second has red 16 without the flag. The
    // command must allow blending and the texel must have the flag: in mode 2 the first gives 1 -
    // 31, held at 0, while the second is written as it is. Colour 0xFF nearly doubles a texel, so
    // 16 becomes 31 at the limit.
    for (const Case& c : {Case{0x66FFFFFF, 1, 31, 31}, Case{0x66FFFFFF, 0, 30, 31}, Case{0x64808080, 1, 31, 16},
                          Case{0x66808080, 1, 31 | 0, 16}, Case{0x66808080, 2, 0, 16}}) {
        at(0, 10) = at(1, 10) = 0x0001;
        gp0({0xE1000000 | texpage(12, 2, c.mode), c.command, position(0, 10), 0, position(2, 1)});
        EXPECT_EQ(at(0, 10), c.flagged) << std::hex << c.command << " mode " << c.mode;
        EXPECT_EQ(at(1, 10), c.plain) << std::hex << c.command << " mode " << c.mode;
    }
}

TEST_F(Gpu, TheTextureWindowRepeatsTheStartOfThePage) {
    std::vector<u16> row(256);
    for (int u = 0; u < 256; ++u) row[u] = u16(u + 1);
    upload(0, 0, 256, 1, row);
    // u 250 to 254 read the values 251 to 255. Then 255 modulo 255 is 0, which reads 1.
    gp0({0xE1000000 | texpage(0, 2), 0x65000000, position(0, 10), 250, position(6, 1)});
    EXPECT_EQ(download(0, 10, 6, 1), (std::vector<u16>{251, 252, 253, 254, 255, 1})) << "after a reset, modulo 255";
    gp0({0xE2000000 | 31, 0x65000000, position(0, 11), 5, position(6, 1)});
    EXPECT_EQ(download(0, 11, 6, 1), (std::vector<u16>{6, 7, 8, 1, 2, 3})) << "modulo 8";
    // The window is 256 - 29 * 8 = 24 texels: 250 modulo 24 is 10, which reads 11. The seventh
    // texel has u 256, which becomes 0 before the modulo. Without that it would be 256 modulo 24 =
    // 16 and read 17.
    gp0({0xE2000000 | 29, 0x65000000, position(0, 12), 250, position(7, 1)});
    EXPECT_EQ(download(0, 12, 7, 1), (std::vector<u16>{11, 12, 13, 14, 15, 16, 1})) << "u wraps at 256 first";
}

TEST_F(Gpu, ASpriteIsCutWithItsTexture) {
    std::vector<u16> texels;
    // A texel holds its own row and column, so a pixel tells where it came from. Bit 10 keeps
    // texel (0, 0) from being 0 and so transparent.
    for (int v = 0; v < 32; ++v)
        for (int u = 0; u < 32; ++u) texels.push_back(u16(v << 5 | u | 0x0400));
    upload(768, 0, 32, 32, texels);
    gp0({0xE2000000, 0xE1000000 | texpage(12, 2)});
    gp0({0x65000000, position(-5, -3), 20 << 8 | 10, position(8, 8)});
    EXPECT_EQ(at(0, 0), 23 << 5 | 15 | 0x0400) << "column 15 of row 23";
    // 8 - 5 = 3 columns and 8 - 3 = 5 rows are left. The search stops before column 768, where the
    // texture is.
    EXPECT_EQ(pixels_where([](u16 p) { return p != 0; }, 768, 32).size(), 3u * 5);
    SetUp();
    gp0({0xE2000000, 0xE1000000 | texpage(12, 2)});
    upload(768, 0, 32, 32, texels);
    gp0({0x7C808080, position(1020, 0), 0});
    const std::vector<std::pair<int, int>> pixels = drawn();
    // The sprite of 16 x 16 keeps its 4 columns up to 1023, and the others are cut. Counting from
    // column 1000 leaves the texture out.
    EXPECT_EQ(std::count_if(pixels.begin(), pixels.end(), [](auto pixel) { return pixel.first >= 1000; }), 4 * 16);
}

TEST_F(Gpu, SpritesThatDrawNothing) {
    // Fills the whole texture page with white, so that any texel drawn by mistake would show left
    // of column 768.
    gp0({0x02FFFFFF, position(768, 0), position(256, 256), 0xE2000000, 0xE1000000 | texpage(12, 2), 0xE3000000 | 100});
    for (const std::initializer_list<u32>& packet : {
             std::initializer_list<u32>{0x65000000, position(100, 0), 0, position(0, 1)},
             {0x65000000, position(100, 0), 0, position(1, 0)},
             {0x65000000, position(100, 0), 0, position(0x8000, 1)},
             // Far to the left: the cut is longer than a signed 16-bit count can hold.
             {0x65000000, position(-32768, 0), 0, position(16, 1)},
             {0xE5000000 | 16, 0x65000000, position(0x7FF8, 0), 0, position(16, 1)},
             {0xE5000000, 0xE1000000 | texpage(12, 3), 0x65000000, position(100, 0), 0, position(1, 1)}, // depth 3
         })
        gp0(packet);
    EXPECT_EQ(pixels_where([](u16 p) { return p != 0; }, 768, 16).size(), 0u);
    // The counterpart: with the depth put back and a size of 1 x 1 the sprite appears, so it was
    // not some other setting that hid the ones above.
    gp0({0xE1000000 | texpage(12, 2), 0x65000000, position(100, 0), 0, position(1, 1)});
    EXPECT_EQ(pixels_where([](u16 p) { return p != 0; }, 768, 16).size(), 1u) << "the same sprite with a size";
}

// ---- The drawing area.

TEST_F(Gpu, WhatAPrimitiveDrawsInASmallAreaIsWhatItDrawsThereInAllOfVram) {
    // Lines and polygons pass over the steps and rows that lie outside the area at once: inside it, each must still
    // draw the pixels, colours and texels that it draws there when nothing cuts it.
    const Picture picture;
    const Depth& d = depths[2];
    const int left = 5, top = 6, right = 30, bottom = 20;
    struct Case {
        const char* name;
        std::vector<u32> packet;
    };
    const std::vector<Case> cases = {
        {"gouraud quad from far above to far below",
         {0x38000000, position(-40, -900), 0x0000FF, position(60, -700), 0x00FF00, position(-20, 800), 0xFF0000,
          position(70, 900)}},
        {"gouraud textured triangle with a corner inside",
         {0x34806040, position(-3, 2), d.clut << 16, 0x408060, position(33, -5), d.page << 16 | 0x000F, 0x204080,
          position(12, 12), 0x0F08}},
        {"flat triangle far wider than memory",
         {0x20FFFFFF, position(-16000, -100), position(16000, -50), position(10, 300)}},
        {"line down and to the right", {0x40FFFFFF, position(-500, -320), position(600, 380)}},
        {"line up and to the left", {0x40FFFFFF, position(900, 300), position(-20, 2)}},
        {"long gouraud line", {0x500000FF, position(-16000, 3), 0x00FF00, position(16000, 25)}},
        {"long steep gouraud line", {0x500000FF, position(12, -16000), 0xFF0000, position(25, 16000)}},
        {"line that wraps round to come in from the right", {0x40FFFFFF, position(-32768, 10), position(20, 12)}},
        {"polyline through the area and out",
         {0x48FFFFFF, position(0, 0), position(40, 40), position(-30, 15), 0x55555555}},
    };
    // Starts from the same VRAM each time, so two results differ just by the packet and the area.
    // It returns all of VRAM and not the area alone, so that stray pixels outside are found too.
    const auto picture_after = [&](const std::vector<u32>& words, bool cut) {
        SetUp();
        picture.upload_all();
        // Rows from 512 on would come round onto this memory's first rows again.
        if (cut)
            gp0({0xE3000000 | top << 10 | left, 0xE4000000 | bottom << 10 | right});
        else
            gp0({0xE4000000 | 511 << 10 | 1023});
        psx_gpu_write(words);
        std::vector<u16> pixels;
        // Copies a row in one go, which needs its 1024 pixels to lie next to each other in memory.
        for (int y = 0; y < 512; ++y) pixels.insert(pixels.end(), &at(0, y), &at(0, y) + 1024);
        return pixels;
    };
    for (const Case& c : cases) {
        const std::vector<u16> before = picture_after({}, false), whole = picture_after(c.packet, false);
        const std::vector<u16> cut = picture_after(c.packet, true);
        int inside = 0, wrong = 0;
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 1024; ++x) {
                const bool in_area = x >= left && x <= right && y >= top && y <= bottom;
                const std::size_t i = std::size_t(y) * 1024 + std::size_t(x);
                // Counts what the uncut drawing changes inside the area. A case that missed the
                // area would otherwise pass without testing anything.
                inside += in_area && whole[i] != before[i];
                // Inside the area the cut drawing must match the whole one, and outside it VRAM
                // must be as it was before. Three pixels are reported for each case and the rest
                // are just counted.
                if (cut[i] != (in_area ? whole[i] : before[i]) && wrong++ < 3)
                    ADD_FAILURE() << c.name << ": " << x << "," << y << " is " << cut[i] << ", not "
                                  << (in_area ? whole[i] : before[i]);
            }
        EXPECT_GT(inside, 0) << c.name << " draws in the area";
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

TEST_F(Gpu, TheLogNamesWhatIsNotRecognisedOrNotHandledOncePerPrimitive) {
    // Must exist before the commands are sent, as it is what their messages are read from.
    const LogCapture log;
    gp0({0x42FFFFFF, 0xE1000000 | texpage(0, 3), 0x7C808080, position(0, 0), 0});
    gp1(0x10000006);
    gp1(0x2A000001);
    gp0({0xE6000002});
    const std::string text = log.text();
    for (const char* line : {": unknown GPU packet 42ffffff (42ffffff)\n", ": e1: draw mode 000180\n",
                             ": 7c: 16x16 sprite 7c808080 00000000 00000000\n", ": not handled: tp == 3\n",
                             ": GPU Info - unknown request (10000006)\n", ": gpu_w( 2a000001 ) unknown GPU command\n",
                             ": not handled: mask setting 2\n"})
        EXPECT_THAT(text, testing::HasSubstr(line));
    // The first and the last place found are the same, so the message is there once, although the
    // sprite has 16 rows.
    EXPECT_EQ(text.find("tp == 3"), text.rfind("tp == 3")) << "once for the sprite, not once a row";
}

TEST_F(Gpu, SpriteColours) {
    upload(768, 0, 2, 1, {0x7FFF, 0x8000});
    gp0({0xE2000000, 0xE1000000 | texpage(12, 2)});
    struct Case {
        u32 command;
        u16 white, flagged_black;
    };
    // 0x77 also asks for semi-transparency, so its flagged texel blends in mode 0.
    for (const Case& c : {Case{0x74404040, 0x3DEF, 0}, Case{0x77404040, 0x3DEF, 0x0888}, Case{0x65000000, 0x7FFF, 0},
                          Case{0x64000000, 0, 0}, Case{0x64808080, 0x7FFF, 0}}) {
        at(0, 100) = at(1, 100) = 0x1111;
        gp0({c.command, position(0, 100), 0});
        // The codes from 0x70 have a fixed size and are complete after three words. The others
        // still wait for their size, and an extra word after the fixed ones would be taken for a
        // command.
        if (c.command >> 24 < 0x70) gp0({position(2, 1)});
        EXPECT_EQ(at(0, 100), c.white) << std::hex << c.command;
        EXPECT_EQ(at(1, 100), c.flagged_black) << std::hex << c.command << ": texel 0x8000 is not transparent";
    }
}

TEST_F(Gpu, TextureReadsStayInsideVram) {
    // A 15-bit page at column 960 runs on into the next line; one at row 768 with the window's offset passes row
    // 1023 and comes round to row 247 of this memory; an 8-bit CLUT at the end of the last line continues at row 0.
    at(191, 1) = 0x0011;
    // 512 + 256 is row 768, the window adds 31 * 8 = 248 and v adds 255: row 1271, which is 247
    // after 1024 rows.
    at(960, 247) = 0x0022;
    // The texel's index is 255 and the CLUT starts at column 1008: 1263 is column 239 of the next
    // line, and after row 1023 that is row 0.
    at(239, 0) = 0x0033;
    // Holds two 8-bit texels. u 127 is the upper one of column 960 + 63, so the index is 0xFF.
    at(1023, 256) = 0xFF00;
    gp0({0xE2000000, 0xE1000000 | texpage(15, 2), 0x65000000, position(0, 600), 255, position(1, 1)});
    gp0({0xE2000000 | 31 << 15, 0xE1000000 | texpage(15, 2) | 1 << 4 | 1 << 11, 0x65000000, position(1, 600), 255 << 8,
         position(1, 1)});
    gp0({0xE2000000, 0xE1000000 | texpage(15, 1) | 1 << 4, 0x65000000, position(2, 600), clut(1008, 1023) << 16 | 127,
         position(1, 1)});
    EXPECT_EQ(download(0, 600, 3, 1), (std::vector<u16>{0x0011, 0x0022, 0x0033}));
}

TEST_F(Gpu, TheFirstTypeLaysOutItsWordsAndTexturesOtherwise) {
    // Starts the GPU over as the other type, in the order that SetUp uses: old state registrations
    // dropped, then video, then the reset.
    state_save_reset();
    ASSERT_TRUE(video_start_psx_type1_1024x1024());
    psx_gpu_reset();
    // In this type y starts at bit 12 in all three commands, and the draw mode keeps 13 bits,
    // which the status shows as well.
    gp0({0xE3000000 | 700 << 12 | 10, 0xE4000000 | 900 << 12 | 20, 0xE5000000 | 0x7FE << 12 | 3, 0xE1001FFF});
    EXPECT_EQ(psx_gpu.m_n_drawarea_y1, 700u);
    EXPECT_EQ(psx_gpu.m_n_drawarea_y2, 900u);
    EXPECT_EQ(psx_gpu.m_n_drawoffset_y, -2);
    EXPECT_EQ(status() & 0x1FFF, 0x1FFFu);
    gp1(0x10000005);
    EXPECT_EQ(data(), 0x7FEu << 12 | 3);
    gp1(0x10000007);
    EXPECT_EQ(data(), 1u);
    gp1(0x05000000 | 800 << 12);
    EXPECT_EQ(psx_gpu.m_n_displaystarty, 800u);
    // With 512 lines row 800 would be the same memory as row 800 - 512 = 288.
    EXPECT_NE(psx_gpu.m_p_p_vram[800], psx_gpu.m_p_p_vram[288]) << "a thousand lines of memory";

    // A 4-bit texel in blocks of 16 x 16: (37, 5) is nibble 1 of column 5 x 4 + 1, in row 37 / 16.
    gp0({0xE3000000 | 700 << 12, 0xE4000000 | 1023 << 12 | 1023, 0xE5000000, 0xE2000000});
    at(0, 600) = 0;
    // Entry 7 of the CLUT at row 600. The nibble that the sprite reads, set in the next line, is
    // 7.
    at(7, 600) = 0x1234;
    at(640 + 21, 2) = 0x0070;
    gp0({0xE1000000 | 10 | 1 << 13, 0x65000000, position(0, 700), clut(0, 600) << 16 | 5 << 8 | 37, position(1, 1)});
    EXPECT_EQ(at(0, 700), 0x1234);
}

// ---- The display.

/// The screen as the display shows it; without the machine's pens the bitmap holds VRAM pixels as they are.
Bitmap screen() {
    Bitmap bitmap(640, 480, 16);
    // A value that is neither black nor used by these tests at the places checked, so pixels that
    // the display does not write can be told from those it blanks.
    fillbitmap(bitmap, 5);
    video_update_psx(bitmap, bitmap.bounds());
    return bitmap;
}

TEST_F(Gpu, TheDisplayShowsItsAreaOfVramOnceEnabled) {
    gp0({0x02FFFFFF, position(0, 0), position(1024, 512)});
    EXPECT_EQ(screen().row(0)[0], 0) << "disabled after a reset";
    EXPECT_EQ(screen().row(479)[639], 0);

    std::vector<u16> line(1024);
    // Each pixel holds its column, so a value on the screen tells which column of VRAM is shown
    // there.
    for (int x = 0; x < 1024; ++x) line[x] = u16(x);
    upload(0, 0, 1024, 1, line);
    upload(0, 511, 1024, 1, line);
    gp1(0x03000000);
    // The display starts at column 900 of row 500, so screen row 11 is VRAM row 511 and row 12 is
    // row 0. Column 319 shows 900 + 319 - 1024 = 195.
    gp1(0x05000000 | 500 << 10 | 900);
    gp1(0x08000001);
    Bitmap shown = screen();
    EXPECT_EQ(shown.row(12)[0], 900) << "row 512 is row 0";
    EXPECT_EQ(shown.row(12)[123], 1023);
    EXPECT_EQ(shown.row(12)[124], 0) << "the window wraps within its row";
    EXPECT_EQ(shown.row(12)[319], 195);
    EXPECT_EQ(shown.row(11)[0], 900);
    EXPECT_EQ(shown.row(10)[0], 0x7FFF);
    EXPECT_EQ(shown.row(12)[320], 5) << "nothing beyond the screen's width";

    gp1(0x05000000 | 511 << 10);
    gp1(0x08000081);
    shown = screen();
    EXPECT_EQ(shown.row(0)[0], 704) << "mirrored: columns 704 to 1023";
    EXPECT_EQ(shown.row(0)[319], 1023);
    // In the mirrored display the start is counted back from the right: 1024 - 320 - 100 = 604.
    // With 800 it would be -96, which wraps to 928 and reaches column 0 after 96 pixels.
    gp1(0x05000000 | 511 << 10 | 100);
    EXPECT_EQ(screen().row(0)[0], 604);
    gp1(0x05000000 | 511 << 10 | 800);
    EXPECT_EQ(screen().row(0)[0], 928) << "a start left of column 0 wraps too";
    EXPECT_EQ(screen().row(0)[96], 0);
}

// ---- Save states.

TEST_F(Gpu, ALoadedStateIsBroughtIntoRange) {
    const SystemDriver driver{.name = "psx"};
    // The driver is a local of this test, so the pointer to it is taken back once the state is
    // loaded.
    machine_state.driver = &driver;
    // Leaves 0xE1 as the first word of the packet buffer. Loading holds the false count of 12
    // words against it.
    gp0({0xE1000001});
    psx_gpu.m_n_gpu_buffer_offset = 12;
    // The texture coordinates are taken modulo this width, so 0 must not survive a load. It
    // becomes 8, the smallest width that a window command can set.
    psx_gpu.m_n_twh = 0;
    psx_gpu.m_n_drawarea_x2 = psx_gpu.m_n_drawarea_y2 = 0xFFFFFFFF;
    psx_gpu.m_n_displaystartx = 5000;
    psx_gpu.m_n_screenwidth = 0;
    psx_gpu.m_n_screenheight = 100000;
    psx_gpu.m_n_vramx = 77;
    const std::vector<u8> file = state_save_capture();
    // Changes the registers between saving and loading, so that the values checked below must come
    // from the file.
    psx_gpu_reset();
    ASSERT_TRUE(state_save_restore(file));
    machine_state.driver = nullptr;

    EXPECT_EQ(psx_gpu.m_n_gpu_buffer_offset, 0u) << "0xE1 takes one word";
    EXPECT_EQ(psx_gpu.m_n_twh, 8u);
    EXPECT_EQ(psx_gpu.m_n_drawarea_x2, 1023u);
    EXPECT_EQ(psx_gpu.m_n_drawarea_y2, 1023u);
    EXPECT_EQ(psx_gpu.m_n_displaystartx, 1023u);
    EXPECT_EQ(psx_gpu.m_n_screenwidth, 256u);
    EXPECT_EQ(psx_gpu.m_n_screenheight, 240u);
    EXPECT_EQ(psx_gpu.m_n_vramx, 77u) << "what is already safe is kept";
    // The first word is run as a command and not added to a half-filled packet, so the loaded GPU
    // is ready for use.
    gp0({0x02FFFFFF, position(0, 0), position(1, 1)});
    EXPECT_EQ(at(0, 0), 0x7FFF);
}

} // namespace
