// Artwork, from description files to the picture that the host shows.
#include "files/file.h"
#include "files/zip.h"
#include "host/options.h"
#include "support/log_capture.h"
#include "support/occurrences.h"
#include "support/png_file.h"
#include "support/scratch.h"
#include "support/screen_machine.h"
#include "support/zip_directory.h"
#include "video/artwork/piece.h"
#include "video/artwork/pixels.h"
#include "video/png.h"
#include "video/screen.h"
#include "video/snapshot.h"
#include "video/vector.h"

#include <cmath>
#include <filesystem>
#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

/// The screen is 32 x 16 pixels.
struct Artwork : testing::Test {
    Artwork() { search_paths[FT_ARTWORK] = search_paths[FT_SNAPSHOT] = "."; }

    /// Adds a piece of one colour, whose image has as many pixels as it covers.
    void add(const std::string& layer, const Rect& place, u32 color, const std::string& more = "") {
        const std::string name = layer + std::to_string(++piece_count) + ".png";
        write_file("bench/" + name, rgba_png(place.width(), place.height(), {color}));
        description +=
            strprintf("%s:\nlayer=%s\nfile=%s\nposition=%d,%d,%d,%d\n%s\n", layer.c_str(), layer.c_str(), name.c_str(),
                      place.min_x, place.min_y, place.max_x + 1, place.max_y + 1, more.c_str());
    }

    bool open(int depth = 16, const BenchMachine::Setup& patch = {}, const ArtworkCallbacks& callbacks = {}) {
        if (!description.empty()) write_file("bench/bench.art", description);
        machine.reset();
        const auto setup = [&](MachineDescription& machine_description) {
            options.use_artwork = 7;
            if (patch) patch(machine_description);
        };
        return machine.emplace(depth, setup, callbacks).opened;
    }

    static void plot(int x, int y, Rgb color) {
        const u32 index = 1 + x;
        palette_set_color(index, color);
        plot_pixel(*Machine->screen_bitmap, x, y, Machine->pens[index]);
    }

    Picture frame() { return machine->show_frame(); }

    static constexpr Rect SCREEN = {0, 31, 0, 15};
    ScratchFolder folder;
    std::string description;
    int piece_count = 0;
    std::optional<ScreenMachine> machine;
};

TEST_F(Artwork, WithoutItFramesPassThroughUncopied) {
    add("bezel", SCREEN, 0xFFFFFFFF);
    ASSERT_TRUE(open(16, [](MachineDescription&) { options.use_artwork = 3; }));
    DisplayUpdate update{.changed_flags = DISPLAY_BITMAP_CHANGED, .screen = Machine->screen_bitmap};
    artwork_update_video_and_audio(update);
    EXPECT_EQ(update.screen, Machine->screen_bitmap);
    EXPECT_EQ(&artwork_get_ui_bitmap(), Machine->screen_bitmap);
}

TEST_F(Artwork, BackdropsAddAndBezelsCoverAtEveryDepth) {
    add("bezel", {16, 39, 0, 15}, 0x800000FF);
    add("backdrop", {-8, 31, -4, 15}, 0xFF402010);
    for (const int depth : {15, 16, 32}) {
        ASSERT_TRUE(open(depth));
        plot(0, 0, 0xFF0084);
        plot(20, 0, 0x00FF00);
        frame();
        const Picture picture = frame();
        EXPECT_EQ(picture.width, 48);
        EXPECT_EQ(picture.height, 20);
        EXPECT_EQ(picture.at(0, 0), 0x3F1F0Fu); // even where it is clear, the bezel layer passes only 255/256
        EXPECT_EQ(picture.at(9, 4), 0x402010u);
        EXPECT_EQ(picture.at(8, 4), 0xFF2094u) << depth;
        EXPECT_EQ(picture.at(28, 4), make_rgb(0x40 * 127 / 256, 255 * 127 / 256, 128 + 0x10 * 127 / 256));
        EXPECT_EQ(picture.at(47, 19), 0x000080u);
        EXPECT_EQ(picture.at(47, 0), 0u);
    }
}

TEST_F(Artwork, OverlaysTintTheScreenAndStackLikeFilters) {
    add("overlay", {0, 15, 0, 15}, 0x20FFFF00);
    add("overlay", {8, 23, 0, 15}, 0x2000FFFF);
    ASSERT_TRUE(open());
    for (const int x : {0, 8, 24}) plot(x, 0, 0xFFFFFF);
    plot(1, 0, 0x808080);
    const Picture picture = frame();
    EXPECT_EQ(picture.at(0, 0), 0xFEFE00u);
    EXPECT_EQ(picture.at(1, 0), 0x8F8F00u); // half way from 0x20 to 0xFF
    EXPECT_EQ(picture.at(2, 0), 0x202000u);
    EXPECT_EQ(picture.at(8, 0), 0x00FE00u);
    EXPECT_EQ(picture.at(9, 0), 0x004000u);
    EXPECT_EQ(picture.at(24, 0), 0xFEFEFEu);
}

TEST_F(Artwork, BuiltinOverlaysServeOneDisplay) {
    constexpr BuiltinOverlay OVERLAYS[] = {
        {.color = 0xFFFF0000, .right = 8, .bottom = 16},
        {.shape = OverlayShape::DISK, .color = 0xFF0000FF, .x = 24, .y = 8, .radius = 6},
    };
    artwork_set_overlay(OVERLAYS);
    ASSERT_TRUE(open());
    const Picture picture = frame();
    EXPECT_EQ(picture.at(7, 15), 0xFF0000u);
    EXPECT_EQ(picture.at(8, 15), 0u);
    for (int y = 0; y < 16; ++y) {
        for (int x = 16; x < 32; ++x) {
            const double distance = std::hypot(x + 0.5 - 24, y + 0.5 - 8);
            if (std::abs(distance - 6) < 1) continue;
            EXPECT_EQ(picture.at(x, y), distance < 6 ? 0x0000FFu : 0u) << x << ' ' << y;
        }
    }
    ASSERT_TRUE(open());
    EXPECT_EQ(frame().at(7, 15), 0u);
}

TEST_F(Artwork, AnOverlayThatDoesNotMixReplacesOnlyDarkerOnes) {
    constexpr BuiltinOverlay OVERLAYS[] = {
        {.color = 0xFF800000, .right = 8, .bottom = 16},
        {.color = 0xFFFF0000, .left = 8, .right = 16, .bottom = 16},
        {.color = 0xFFC000FF, .right = 32, .bottom = 16, .brightest_wins = true},
    };
    artwork_set_overlay(OVERLAYS);
    ASSERT_TRUE(open());
    const Picture picture = frame();
    EXPECT_EQ(picture.at(4, 8), 0xC000FFu);
    EXPECT_EQ(picture.at(12, 8), 0xFF0000u);
    EXPECT_EQ(picture.at(24, 8), 0u);
}

// An image's header may claim any size, in a file of a few bytes. One larger than an image may be is refused from its
// header, before any of its data is even copied, and told of once, with its size, however many pieces name it; its
// pieces go without it, and the rest of the artwork is shown.
TEST_F(Artwork, AnImageTooLargeIsRefusedFromItsHeader) {
    write_file("bench/huge.png", PngFile{.width = 65535, .height = 65535, .rows = {0, 0}}.bytes());
    write_file("bench/wide.png", PngFile{.width = 70000, .rows = {0, 0}}.bytes());
    add("bezel", {-8, -1, 0, 15}, 0xFF00FF00);
    for (const char* name : {"huge", "wide", "huge"})
        description += strprintf("%s:\nlayer=bezel\nfile=%s.png\nposition=0,0,1,1\n", name, name);
    const LogCapture log;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(open());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "warning: artwork image bench/huge.png is 65535 x 65535 pixels, larger than an image may be (16777216 "
              "pixels, 65535 a side); it is left out\n"
              "warning: artwork image bench/wide.png is 70000 x 1 pixels, larger than an image may be (16777216 "
              "pixels, 65535 a side); it is left out\n");
    EXPECT_THAT(log.text(), HasSubstr("PNG image of 65535 x 65535 pixels is larger than its reader takes"));
    EXPECT_EQ(count_of(log.text(), "Reading PNG chunk IDAT"), 2) << "only the small image's data is read";
    EXPECT_EQ(count_of(log.text(), "Reading PNG chunk IHDR"), 3) << "each image is read once";
    plot(0, 0, 0x123456);
    const Picture picture = frame();
    EXPECT_EQ(picture.at(0, 0), 0x00FF00u);
    EXPECT_EQ(picture.at(8, 0), 0x123456u);
}

// An image's texts and the framing of its image data are read through and not kept, however many megabytes they run
// to, and the image is shown; one whose image data run past the most that its size may take is left out, told of once
// with the file named, and the rest of the artwork is shown.
TEST_F(Artwork, AnImageIsShownWhateverItsOtherChunksHoldAndToldWhereItsDataRunOn) {
    const std::vector<u8> green = rgba_png(64, 64, {0xFF00FF00}), blue = rgba_png(64, 64, {0xFF0000FF});
    std::vector<u8> text(17_MiB, 'x');
    text[1] = 0;
    write_file("bench/texts.png", png_before_end(green, {{"tEXt", text}}));
    write_file("bench/framed.png", png_before_end(blue, std::vector<PngChunk>(1'500'000, {"IDAT", {}})));
    write_file("bench/stuffed.png", png_before_end(green, {{"IDAT", std::vector<u8>(17_MiB)}}));
    for (const auto& [name, x] : {std::pair("texts", 0), {"framed", 8}, {"stuffed", 16}, {"stuffed", 24}})
        description += strprintf("%s:\nlayer=bezel\nfile=%s.png\nposition=%d,0,%d,16\n", name, name, x, x + 8);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(open());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "warning: artwork image bench/stuffed.png holds more than the 16810145 bytes of image data, palette and "
              "transparency that an image of its size may take; it is left out\n");
    for (const int x : {1, 9, 17, 25}) plot(x, 1, 0x123456);
    const Picture picture = frame();
    EXPECT_EQ(picture.at(1, 1), 0x00FF00u);
    EXPECT_EQ(picture.at(9, 1), 0x0000FFu);
    EXPECT_EQ(picture.at(17, 1), 0x123456u);
    EXPECT_EQ(picture.at(25, 1), 0x123456u);
}

// An image that artwork does not take, or that cannot be read or whose colours are not all there, is left out, and the
// user is told of it once, with the file named and why, however many pieces name it.
TEST_F(Artwork, AnImageThatArtworkDoesNotTakeOrCannotReadIsToldOf) {
    const std::vector<u8> good = PngFile{.rows = {0, 2}}.bytes();
    std::vector<u8> damaged = good;
    damaged[good.size() - 13] ^= 1; // the last image data's CRC
    std::vector<u8> text_first(good.begin(), good.begin() + 8);
    std::ranges::copy(png_chunk({"tEXt", {'a', 0, 'b'}}), std::back_inserter(text_first));
    text_first.insert(text_first.end(), good.begin() + 8, good.end());
    const char* unreadable = "cannot be read as a PNG image: it is damaged, cut short or of another kind";
    const struct {
        const char* name;
        std::vector<u8> image;
        const char* why;
    } kinds[] = {
        {"laced", PngFile{.interlace = 1, .rows = {0, 2}}.bytes(), "is interlaced, which artwork does not take"},
        {"deep", PngFile{.bit_depth = 16, .rows = {0, 1, 2}}.bytes(),
         "has 16 bits a sample, where artwork takes at most 8"},
        {"veiled", PngFile{.color_type = 4, .rows = {0, 1, 2}}.bytes(),
         "is grey with alpha, which artwork does not take"},
        {"lacking", PngFile{.color_type = 3, .chunks = {{"PLTE", {1, 2, 3}}}, .rows = {0, 1}}.bytes(),
         "is a palette image whose pixels name colours that its palette lacks"},
        {"damaged", damaged, unreadable},
        {"texted", text_first, unreadable},
    };
    std::string told;
    for (int priority = 0; const auto& [name, image, why] : kinds) {
        write_file(strprintf("bench/%s.png", name), image);
        for (int piece = 0; piece < 2; ++piece)
            description += strprintf("%s%d:\nlayer=bezel\npriority=%d\nfile=%s.png\nposition=0,0,1,1\n", name, piece,
                                     priority++, name);
        told += strprintf("warning: artwork image bench/%s.png %s; it is left out\n", name, why);
    }
    testing::internal::CaptureStderr();
    ASSERT_TRUE(open());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), told);
}

// Each image is weighed by its header against what is left of the total before it is read: the pieces whose images
// would pass it go without them, told of once, and the others are shown.
TEST_F(Artwork, ImagesBeyondTheTotalAreLeftOut) {
    const std::vector<u8> rows(std::size_t{4096 / 8 + 1} * 4096);
    write_file("bench/large.png", PngFile{.width = 4096, .height = 4096, .bit_depth = 1, .rows = rows}.bytes());
    for (int i = 0; i < 6; ++i) description += strprintf("p%d:\nlayer=bezel\nfile=large.png\nposition=0,0,1,1\n", i);
    const LogCapture log;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(open());
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                HasSubstr("warning: artwork bench/bench.art leaves out 2 of its images, which would pass the 67108864 "
                          "pixels that all may have together\n"));
    EXPECT_EQ(count_of(log.text(), "Reading PNG chunk IHDR"), 1) << "the image is read once for all six";
}

// A file that pieces share, as their image or as their opacity image, is read once for all of them; each piece has a
// copy of its own, so that the opacity image of one does not reach another. An opacity image refused for a smaller
// image is read again for a later piece whose image it fits.
TEST_F(Artwork, AFileThatPiecesShareIsReadOnce) {
    write_file("bench/red.png", rgba_png(4, 4, {0xFFFF0000}));
    write_file("bench/wide.png", rgba_png(8, 4, {0xFF0000FF}));
    for (const int width : {4, 8}) {
        const std::vector<u8> rows(std::size_t(width + 1) * 4);
        write_file(strprintf("bench/clear%d.png", width),
                   PngFile{.width = u32(width), .height = 4, .rows = rows}.bytes());
    }
    const char* opacity[] = {"", "clear4", "", "clear4", "", "clear8"};
    for (int i = 0; i < 6; ++i) {
        description +=
            strprintf("p%d:\nlayer=bezel\npriority=%d\nfile=red.png\nposition=%d,4,%d,8\n", i, i, 4 * i, 4 * i + 4);
        if (*opacity[i]) description += strprintf("alphafile=%s.png\n", opacity[i]);
    }
    description += "wide:\nlayer=bezel\npriority=9\nfile=wide.png\nalphafile=clear8.png\nposition=0,8,8,12\n";
    for (int i = 0; i < 2; ++i) description += "gone:\nlayer=bezel\nfile=gone.png\nposition=16,8,20,12\n";
    const LogCapture log;
    ASSERT_TRUE(open());
    EXPECT_EQ(count_of(log.text(), "Reading PNG chunk IHDR"), 5) << "clear8.png twice, each other image once";
    EXPECT_EQ(count_of(log.text(), "Can't load PNG file: gone.png\n"), 2);
    for (int x = 0; x < 32; ++x) plot(x, 5, 0x123456);
    plot(1, 9, 0x123456);
    const Picture picture = frame();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(picture.at(4 * i + 1, 5), i == 1 || i == 3 ? 0x123456u : 0xFF0000u) << i;
    EXPECT_EQ(picture.at(1, 9), 0x123456u);
}

// What no display could hold is left out before any image is read, told of once, and the game runs with the rest:
// the pieces that would take all of them past the pixels that they may cover together; the pieces beyond the number
// that artwork may have; and all of the artwork where its pieces need too large a display only together.
TEST_F(Artwork, PiecesThatNoDisplayHoldsAreLeftOut) {
    write_file("bench/small.png", rgba_png(1, 1, {0xFFFF0000}));
    const auto pieces = [](int count, const char* position) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += strprintf("p%d:\nlayer=bezel\nfile=small.png\nposition=%s\n", i, position);
        return text;
    };
    const std::tuple<std::string, const char*, bool> cases[] = {
        {pieces(6, "0,0,4000,4000"), "leaves out 2 pieces, which would take its pieces past the 67108864 pixels", true},
        {pieces(1030, "0,0,1,1"), "describes 6 pieces more than the 1024 that artwork may have; they are left out",
         true},
        {pieces(1, "-40000,0,-39990,1") + pieces(1, "39990,0,40000,1"),
         "places its pieces where no display can hold them all (16777216 pixels, 65535 a side); the game runs "
         "without it",
         false},
    };
    for (const auto& [text, told, shown] : cases) {
        description = text;
        const LogCapture log;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(open());
        EXPECT_THAT(testing::internal::GetCapturedStderr(),
                    HasSubstr(std::string("warning: artwork bench/bench.art ") + told));
        plot(0, 0, 0x123456);
        EXPECT_EQ(frame().at(0, 0) != 0x123456, shown) << told;
        EXPECT_LE(count_of(log.text(), "Reading PNG chunk IDAT"), 2 * 1024);
    }
}

TEST_F(Artwork, PiecesAreOrderedHiddenAndSwitchedOff) {
    add("marquee", {8, 15, 0, 7}, 0xFF0000FF, "priority=-5");
    add("bezel", {0, 15, 0, 7}, 0xFF00FF00, "priority=2");
    add("bezel", {-8, 15, 0, 7}, 0xFFFF0000, "  PRIORITY = 1 // lower");
    ASSERT_TRUE(open());
    plot(9, 0, 0x123456);
    const auto samples = [&] {
        const Picture picture = frame();
        return std::vector{picture.at(0, 0), picture.at(9, 0), picture.at(17, 0)};
    };
    EXPECT_THAT(samples(), ElementsAre(0xFF0000, 0x00FF00, 0x0000FF));
    artwork_enable(false);
    EXPECT_THAT(samples(), ElementsAre(0, 0, 0x123456));
    artwork_enable(true);
    artwork_show("marquee", false);
    EXPECT_THAT(samples(), ElementsAre(0xFF0000, 0x00FF00, 0x00FF00));
    artwork_show("bezel", false);
    EXPECT_THAT(samples(), ElementsAre(0, 0, 0x123456));
}

TEST_F(Artwork, TheUserInterfaceLastsOneFrameAndIsInSnapshots) {
    add("bezel", {-8, -1, 0, 15}, 0xFF00FF00);
    ASSERT_TRUE(open());
    plot_box(artwork_get_ui_bitmap(), 0, 3, 1, 2, get_white_pen());
    artwork_mark_ui_dirty(-5, 3, 0, 99);
    const Picture with_ui = frame();
    EXPECT_EQ(with_ui.at(0, 4), 0xFFFFFFu);
    EXPECT_EQ(with_ui.at(0, 5), 0x00FF00u);

    PngInfo snapshot;
    snapno = 0; // the artwork folder has taken the plain name
    ASSERT_TRUE(save_screen_snapshot(artwork_get_ui_bitmap()) && png_read(read_file("benc0000.png"), snapshot));
    EXPECT_EQ(snapshot.width, 40u);
    EXPECT_THAT(std::vector(snapshot.image.begin(), snapshot.image.begin() + 3), ElementsAre(0, 255, 0));
    EXPECT_EQ(frame().at(0, 4), 0x00FF00u);
}

TEST_F(Artwork, DoublesTheScreenAndCutsOneThatGrows) {
    const auto activate = [](const DisplayParams&) { return (options.artwork_resolution = 5) > 0; };
    ASSERT_TRUE(open(16,
                     [](MachineDescription& m) {
                         m.initial_visible_area = {0, 15, 0, 7};
                     },
                     {.activate = activate}));
    plot(15, 7, 0xABCDEF);
    set_visible_area(0, 31, 0, 15);
    const Picture picture = frame();
    EXPECT_EQ(picture.width, 32);
    EXPECT_EQ(std::ranges::count(picture.pixels, 0xABCDEFu), 4);
    EXPECT_EQ(picture.at(30, 14), 0xABCDEFu);
}

TEST_F(Artwork, AVectorScreenShrinksAndABezelOverItStaysTranslucent) {
    write_file("bench/glass.png", rgba_png(64, 24, {0x80FF0000}));
    for (const std::string layer : {"backdrop", "bezel"}) {
        description = "glass:\nlayer=" + layer + "\nfile=glass.png\nposition=-1,0,1,1";
        ASSERT_TRUE(open(32, [](MachineDescription& m) {
            m.video_flags |= VIDEO_TYPE_VECTOR;
            m.set_screen(64, 48, {0, 32, 0, 24});
            m.video_update = video_update_vector;
            options.vector_width = 64;
            options.vector_height = 48;
        }));
        ASSERT_TRUE(video_start_vector());
        EXPECT_EQ(Machine->display_area, Rect::sized(0, 0, 32, 24));
        frame();
        vector_add_point(5 << 16, 6 << 16, 0, 0);
        vector_add_point(5 << 16, 6 << 16, 0x00FF00, 255);
        EXPECT_EQ(frame().at(37, 6), layer == "bezel" ? 0x807E00u : 0x80FE00u);
        vector_clear_list();
        const Picture picture = frame();
        EXPECT_EQ(picture.at(37, 6), 0x800000u) << layer;
        EXPECT_THAT(picture.pixels, testing::Each(testing::AnyOf(0x7F0000, 0x800000))) << layer;
    }
}

TEST_F(Artwork, IsFoundUnderTheParent) {
    static constexpr SystemDriver PARENT = {.name = "parent"};
    write_file("parent/parent.art", "a:\r\nLayer = Bezel\r\nfile = Red.PNG\r\nposition = 0, 0, 1, 1");
    write_file("parent/red.png", rgba_png(32, 16, {0xFFFF0000}));
    ASSERT_TRUE(open(16, [](MachineDescription&) { const_cast<SystemDriver*>(Machine->driver)->parent = &PARENT; }));
    EXPECT_EQ(frame().at(5, 5), 0xFF0000u);
}

TEST_F(Artwork, FaultyDescriptionsAreLoggedAndTold) {
    struct Case {
        std::string text;
        bool opens;
        const char* message;
        const char* told = "";
    };
    write_file("bench/i.png", rgba_png(300, 1, {0xFFFFFFFF}));
    const std::string piece = "p:\nlayer=bezel\nfile=i.png\n";
    const Case cases[] = {
        {"p:\nlayer=bezel", false, "Artwork piece 'p' has no file!\n",
         "error: artwork bench/bench.art: the piece 'p' has no file (-noartwork runs without artwork)\n"},
        {"p:\nfile=i.png\nlayer=be zel", false, "Artwork piece 'p' has no layer!\n"},
        {piece + "position=0,0,0,1", false, "Artwork piece 'p' has no position!\n"},
        {piece + "position=0,0,inf,1", false, "Invalid line in .ART file:\nposition\n"},
        {piece + "position=.5,0,.2,1", false, "Artwork piece 'p' has invalid position data!\n"},
        {piece + "position=0,0,1e30,1", true, "", "places the piece 'p' where no display can hold it"},
        {piece + "position=0,0,60000,60000", true, "", "places the piece 'p' where no display can hold it"},
        {piece + "position=0,0,.001,1\nalpha=nan", true, "Invalid line in .ART file:\nalpha\n"},
        {piece + "position=0,0,.03,1\nbrightness=1e30", true, "from (0,0)-(0,15) to (0,0)-(0,15)\n"},
        {"layer=bezel", true, "Invalid line in .ART file:\nlayer=bezel\n"},
        {piece + "position=0,0,1,1\nfile=none.png", true, "Can't load PNG file: none.png\n"},
    };
    for (const Case& c : cases) {
        const LogCapture log;
        description = c.text;
        testing::internal::CaptureStderr();
        EXPECT_EQ(open(), c.opens) << c.text;
        EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr(c.told));
        EXPECT_THAT(log.text(), HasSubstr(c.message));
        if (machine->opened) frame();
    }
}

// A description far longer than any that describes pictures is refused unread: in a folder by its length, and in an
// archive by the length that the archive gives, without inflating it.
TEST_F(Artwork, ADescriptionFarLongerThanAnyIsRefusedUnread) {
    add("bezel", {-8, -1, 0, 15}, 0xFF00FF00);
    ASSERT_TRUE(open());
    EXPECT_EQ(frame().width, 40);
    const auto refused = [&](u64 length) {
        description.clear();
        testing::internal::CaptureStderr();
        EXPECT_TRUE(open());
        EXPECT_THAT(
            testing::internal::GetCapturedStderr(),
            HasSubstr(strprintf("error: artwork file bench/bench.art holds %llu bytes, more than the 16777216 that one "
                                "may hold, ignoring it\n",
                                static_cast<unsigned long long>(length))));
        EXPECT_EQ(frame().width, 32);
    };
    std::filesystem::resize_file("bench/bench.art", 16_MiB + 1);
    refused(16_MiB + 1);

    std::filesystem::rename("bench/bench.art", "bench.art");
    std::filesystem::resize_file("bench.art", 100);
    shell("zip -q bench.zip bench.art");
    declare_member_size("bench.zip", 0xF000'0000);
    unzip_cache_clear();
    refused(0xF000'0000);
}

TEST_F(Artwork, ConvertsEveryKindOfImage) {
    const std::vector<PngChunk> palette = {{"PLTE", {1, 2, 3, 4, 5, 6}}, {"tRNS", {0x40}}};
    const PngFile grey{.width = 2, .bit_depth = 2, .rows = {0, 0b01'11'0000}};
    const PngFile rgb{.width = 2, .color_type = 2, .rows = {0, 255, 0, 0, 0, 255, 0}};
    const auto load = [](const PngFile& image, const PngFile* alpha = nullptr) {
        write_file("bench/image.png", image.bytes());
        if (alpha) write_file("bench/alpha.png", alpha->bytes());
        artwork::ArtworkPiece piece{.file_name = "image.png", .alpha_file_name = alpha ? "alpha.png" : ""};
        artwork::load_images(piece, "bench");
        std::vector<u32> pixels(piece.source_image.width());
        for (int x = 0; x < piece.source_image.width(); ++x) pixels[x] = read_pixel(piece.source_image, x, 0);
        return pixels;
    };
    EXPECT_THAT(load({.width = 2, .color_type = 3, .chunks = palette, .rows = {0, 0, 1}}),
                ElementsAre(0x40010203, 0xFF040506));
    EXPECT_THAT(load(grey), ElementsAre(0xFF555555, 0xFFFFFFFF));
    EXPECT_THAT(load(rgb, &grey), ElementsAre(0x55FF0000, 0xFF00FF00));
    EXPECT_THAT(load(grey, &rgb), ElementsAre(0x38555555, 0xB4FFFFFF)); // 22.2 % and 70.7 %
    EXPECT_THAT(load({.rows = {0, 1}}, &rgb), ElementsAre(0xFF010101));
    for (const PngFile& refused :
         {PngFile{.color_type = 3, .chunks = palette, .rows = {0, 2}}, PngFile{.interlace = 1, .rows = {0, 2}},
          PngFile{.bit_depth = 16, .rows = {0, 1, 2}}, PngFile{.color_type = 4, .rows = {0, 1, 2}}}) {
        EXPECT_THAT(load(refused), ElementsAre());
    }
}

// An opacity image of another size than its image is not used, and the image keeps its own opacity; one larger than
// the image in either direction is refused from its header, before any of its data is read.
TEST_F(Artwork, AnAlphaFileOfAnotherSizeIsNotUsed) {
    write_file("bench/image.png", rgba_png(2, 1, {0x80FF0000}));
    for (const auto& [width, height, alpha_read] : {std::tuple(3u, 1u, false), {2u, 2u, false}, {1u, 1u, true}}) {
        const std::vector<u8> rows(std::size_t{width + 1} * height);
        write_file("bench/alpha.png", PngFile{.width = width, .height = height, .rows = rows}.bytes());
        artwork::ArtworkPiece piece{.file_name = "image.png", .alpha_file_name = "alpha.png"};
        const LogCapture log;
        artwork::load_images(piece, "bench");
        EXPECT_THAT(log.text(), HasSubstr("Alpha PNG must match original's dimensions: alpha.png\n"));
        EXPECT_EQ(count_of(log.text(), "Reading PNG chunk IDAT"), alpha_read ? 4 : 2) << width << " x " << height;
        EXPECT_EQ(read_pixel(piece.source_image, 1, 0), 0x80FF0000u);
    }
}

// An image in an archive whose directory says that it is longer than an image is read is not inflated, and so does not
// load, without the word of a broken archive that inflating it would give.
TEST_F(Artwork, AnArchivedImageLongerThanIsReadIsNotInflated) {
    write_file("image.png", PngFile{.rows = {0, 1}}.bytes());
    shell("zip bench.zip image.png");
    for (const u32 declared : {0u, 0xF000'0000u}) {
        if (declared) declare_member_size("bench.zip", declared);
        unzip_cache_clear();
        artwork::ArtworkPiece piece{.file_name = "image.png"};
        testing::internal::CaptureStdout();
        artwork::load_images(piece, "bench");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(piece.source_image.width(), declared ? 0 : 1);
    }
}

TEST(ArtworkPiece, IsInterpolatedAndTrimmed) {
    artwork::ArtworkPiece piece{.brightness = 2, .source_image = Bitmap(5, 1, 32), .place = {10, 19, 7, 7}};
    plot_pixel(piece.source_image, 1, 0, 0xFF000000);
    plot_pixel(piece.source_image, 2, 0, 0xFF10C000);
    artwork::prepare_piece(piece);
    EXPECT_EQ(piece.bounds, (Rect{11, 16, 7, 7}));
    EXPECT_EQ(read_pixel(piece.prepared_image, 3, 0), 0x00086000u); // a quarter of the way, twice as bright
    EXPECT_EQ(read_pixel(piece.prepared_image, 4, 0), 0x0018FF00u);
}

TEST(ArtworkPiece, AFullSpanListWidensItsNearestSpan) {
    artwork::SpanList list;
    for (const int first : {50, 10, 70, 30}) list.add(first, first + 10);
    list.add(44, 46);
    list.add(0, 0);
    std::vector<int> ends;
    for (const auto [first, last] : list) ends.insert(ends.end(), {first, last});
    EXPECT_THAT(ends, ElementsAre(0, 20, 30, 46, 50, 60, 70, 80));
}

TEST(ArtworkPixels, AdditionSaturatesInEachByte) {
    for (u32 a = 0; a < 256; ++a) {
        for (u32 b = 0; b < 256; ++b) {
            ASSERT_EQ(artwork::saturating_add(a * 0x01010001, b * 0x01010001), std::min(a + b, 255u) * 0x01010001);
        }
    }
}

} // namespace
