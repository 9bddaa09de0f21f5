// The PlayStation's GPU, driven through its ports by direct calls and judged by the rules of its own geometry.
#include "core/machine.h"
#include "core/state.h"
#include "systems/psx/gpu.h"
#include "video/bitmap.h"

#include <gmock/gmock.h>

#include <functional>

using namespace psx;

namespace {

void gp0(std::initializer_list<u32> words) { psx_gpu_write(std::vector<u32>(words)); }
void gp1(u32 word) { psx_gpu_w(1, word, 0); }
u32 status() { return psx_gpu_r(1, 0); }
u32 data() { return psx_gpu_r(0, 0); }
u16& at(int x, int y) { return psx_gpu.m_p_p_vram[y][x]; }

constexpr u32 position(int x, int y) { return u32(y) << 16 | u16(x); }

/// Sends an image into VRAM through the data port.
void upload(int x, int y, int width, int height, const std::vector<u16>& pixels) {
    gp0({0xA0000000, position(x, y), position(width, height)});
    for (std::size_t i = 0; i < pixels.size(); i += 2)
        gp0({u32(i + 1 < pixels.size() ? pixels[i + 1] : 0) << 16 | pixels[i]});
}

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
    std::vector<std::pair<int, int>> found;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (test(at(x, y))) found.emplace_back(x, y);
    return found;
}
std::vector<std::pair<int, int>> drawn() {
    return pixels_where([](u16 pixel) { return pixel != 0; });
}

class Gpu : public testing::Test {
protected:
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
    gp0({0xC0000000, position(0, 0), position(1, 1)});
    EXPECT_EQ(status(), 0x1C802000u);
    data();
    EXPECT_EQ(status(), 0x14802000u);
    gp1(0x03000000);
    EXPECT_EQ(status(), 0x14002000u) << "display enabled";
    gp1(0x04000002);
    EXPECT_EQ(status() >> 29 & 3, 2u);
}

TEST_F(Gpu, DisplayModesGiveTheScreenSize) {
    struct Case {
        u32 mode, width, height;
    };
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
    gp1(0x08000080);
    psx_gpu_reset();
    EXPECT_EQ(psx_gpu.m_b_reverseflag, 1u) << "a reset keeps the mirrored display";
    EXPECT_EQ(psx_gpu.m_n_screenwidth, 256u);
}

TEST_F(Gpu, InfoRequestsAnswerThroughTheDataPort) {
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
    EXPECT_EQ(info(5), 0x7FEu << 11 | 0x7FF);
    EXPECT_EQ(info(6), 0u);
    EXPECT_EQ(data(), 0u) << "the reply stays until the next request";
}

TEST_F(Gpu, AnOddImageMovedAndDownloadedComesBackUnchanged) {
    // 5 x 3 at the bottom right corner: it wraps at column 1024 and, on this 512-line memory, at row 512.
    std::vector<u16> image;
    for (u16 i = 0; i < 15; ++i) image.push_back(u16(0x1234 * (i + 1) | (i % 4 == 0 ? 0x8000 : 0)));
    upload(1021, 510, 5, 3, image);
    EXPECT_EQ(psx_gpu.m_n_gpu_buffer_offset, 0u);
    EXPECT_EQ(at(1, 0), image[14]) << "the last pixel wraps to column 1 of row 512, which is row 0";
    EXPECT_EQ(at(1023, 510), image[2]);

    gp0({0x80000000, position(1021, 510), position(200, 100), position(5, 3)});
    EXPECT_EQ(download(200, 100, 5, 3), image);
    EXPECT_EQ(download(1021, 510, 5, 3), image);
    EXPECT_EQ(status() & STATUS_DOWNLOAD_PENDING, 0u);
}

TEST_F(Gpu, AnUploadEndsWithinAWordAndTheNextWordIsACommand) {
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
    gp1(0x10000007);
    gp0({0xC0000000, position(1023, 7), position(3, 1)});
    EXPECT_EQ(data(), 0x22221111u) << "column 1023 is followed by column 0 of the same row";
    EXPECT_EQ(data(), 0x00003333u);
    EXPECT_EQ(data(), 2u);
}

TEST_F(Gpu, AnAbandonedTransferLeavesNoCountsBehind) {
    gp0({0xA0000000, position(0, 0), position(4, 1), 0x22221111});
    gp1(0x01000000);
    upload(10, 0, 2, 1, {0x3333, 0x4444});
    EXPECT_THAT(pixels_where([](u16 p) { return p != 0; }, 16, 1),
                testing::ElementsAre(std::pair(0, 0), std::pair(1, 0), std::pair(10, 0), std::pair(11, 0)));

    gp0({0xC0000000, position(0, 0), position(4, 1)});
    data();
    gp1(0x01000000);
    EXPECT_EQ(status() & STATUS_DOWNLOAD_PENDING, 0u);
    EXPECT_EQ(download(0, 0, 2, 1), (std::vector<u16>{0x1111, 0x2222})) << "a new download starts at its corner";
}

TEST_F(Gpu, UnrecognisedCodesTakeOneWordEach) {
    gp0({0x42FFFFFF, 0xE1000045, 0x75000000, 0xE1000067});
    EXPECT_EQ(psx_gpu.m_n_drawmode, 0x67u);
    EXPECT_EQ(psx_gpu.m_n_gpu_buffer_offset, 0u);
    gp0({0x68FFFFFF});
    EXPECT_EQ(psx_gpu.m_n_gpu_buffer_offset, 1u) << "a dot waits for its position";
    gp0({position(3, 4)});
    EXPECT_EQ(at(3, 4), 0x7FFF);
}

TEST_F(Gpu, TheTextureWindowAndTheDrawingEnvironment) {
    gp0({0xE2000000});
    EXPECT_EQ(psx_gpu.m_n_twh, 256u);
    EXPECT_EQ(psx_gpu.m_n_twv, 256u);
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
    gp0({0x02FFFFFF, position(1020, 5), position(8, 2)});
    EXPECT_EQ(drawn().size(), 16u);
    for (const int x : {1020, 1023, 0, 3}) EXPECT_EQ(at(x, 6), 0x7FFF) << x;
    EXPECT_EQ(at(4, 5), 0);
    EXPECT_EQ(at(1019, 5), 0);
    gp0({0x02070707, position(1020, 5), position(8, 2)});
    EXPECT_EQ(drawn().size(), 0u);
    gp0({0x02102030, position(0, 0), position(1, 1)});
    EXPECT_EQ(at(0, 0), 6 | 4 << 5 | 2 << 10) << "red is the low byte";
}

TEST_F(Gpu, TheLargestFillCoversVramOnce) {
    gp0({0x020000F8, position(0, 0), position(0xFFFF, 0xFFFF)});
    EXPECT_EQ(pixels_where([](u16 p) { return p == 31; }).size(), 1024u * 512);
}

TEST_F(Gpu, ADotIsClippedAndOffset) {
    gp0({0xE5000000 | 0x7F6, 0x68FFFFFF, position(5, 5)});
    EXPECT_EQ(drawn().size(), 0u) << "x = -5";
    gp0({0xE5000000, 0x68FFFFFF, position(5, 600)});
    EXPECT_THAT(drawn(), testing::ElementsAre(std::pair(5, 88))) << "row 600 is row 88 of this memory";
    at(5, 88) = 0;
    gp0({0xE4000000 | 100 << 10 | 200, 0x68FFFFFF, position(200, 100), 0x68FFFFFF, position(201, 100)});
    EXPECT_THAT(drawn(), testing::ElementsAre(std::pair(200, 100)));
}

TEST_F(Gpu, AMoveRunsOverItsOwnOutput) {
    at(0, 0) = 0x8001;
    gp0({0x80000000, position(0, 0), position(1, 0), position(4, 1)});
    for (int x = 0; x <= 4; ++x) EXPECT_EQ(at(x, 0), 0x8001) << x;
    EXPECT_EQ(at(5, 0), 0);
    gp0({0x80000000, position(0, 0), position(10, 10), position(0x8000, 4)});
    gp0({0x80000000, position(0, 0), position(10, 10), position(4, 0)});
    EXPECT_EQ(drawn().size(), 5u);
}

// ---- Save states.

TEST_F(Gpu, ALoadedStateIsBroughtIntoRange) {
    const SystemDriver driver{.name = "psx"};
    machine_state.driver = &driver;
    gp0({0xE1000001});
    psx_gpu.m_n_gpu_buffer_offset = 12;
    psx_gpu.m_n_twh = 0;
    psx_gpu.m_n_drawarea_x2 = psx_gpu.m_n_drawarea_y2 = 0xFFFFFFFF;
    psx_gpu.m_n_displaystartx = 5000;
    psx_gpu.m_n_screenwidth = 0;
    psx_gpu.m_n_screenheight = 100000;
    psx_gpu.m_n_vramx = 77;
    const std::vector<u8> file = state_save_capture();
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
    gp0({0x02FFFFFF, position(0, 0), position(1, 1)});
    EXPECT_EQ(at(0, 0), 0x7FFF);
}

} // namespace
