// The PNG reader, and snapshots as outside tools see them.
#include "core/message.h"
#include "files/file.h"
#include "support/bytes_read.h"
#include "support/file_size_limit.h"
#include "support/log_capture.h"
#include "support/png_file.h"
#include "support/scratch.h"
#include "support/screen_machine.h"
#include "video/bitmap.h"
#include "video/palette.h"
#include "video/png.h"
#include "video/screen.h"
#include "video/snapshot.h"

#include <gmock/gmock.h>

#include <filesystem>

#include <sys/wait.h>
#include <unistd.h>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::MatchesRegex;

namespace {

TEST(PngReader, ReversesEveryFilter) {
    const PngFile file{.width = 3, .height = 5, .rows = {0, 10, 20,  30,  // as it is
                                                         1, 5,  255, 2,   // plus the left
                                                         2, 1,  1,   94,  // plus the one above
                                                         3, 7,  3,   1,   // plus their mean
                                                         4, 1,  1,   1}}; // plus above, left, above
    PngInfo info;
    ASSERT_TRUE(png_read(file.bytes(), info));
    EXPECT_THAT(info.image, ElementsAre(10, 20, 30, 5, 4, 6, 6, 5, 100, 10, 10, 56, 11, 12, 57));
}

TEST(PngReader, ReadsWhatAnotherEncoderWrites) {
    const ScratchFolder folder;
    ASSERT_EQ(shell("convert -size 37x23 -seed 1 plasma: -depth 8 rgb:image.rgb").exit_code, 0);
    ASSERT_EQ(shell("convert -size 37x23 -depth 8 rgb:image.rgb -quality 95 png24:image.png").exit_code, 0);
    PngInfo info;
    ASSERT_TRUE(png_read(read_file("image.png"), info));
    EXPECT_EQ(info.image, read_file("image.rgb"));
}

TEST(PngReader, ExpandsPackedPixelsAndDropsUnusedColors) {
    const std::vector<PngChunk> chunks = {
        {"PLTE", {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3}}, {"tRNS", {9, 8}}, {"ODDS", {1}}};
    const PngFile file{
        .width = 5, .bit_depth = 2, .color_type = 3, .chunks = chunks, .rows = {0, 0b01'11'11'01, 0b11'000000}};
    PngInfo info;
    ASSERT_TRUE(png_read(file.bytes(), info));
    png_expand_buffer_8bit(info);
    EXPECT_THAT(info.image, ElementsAre(1, 3, 3, 1, 3));
    png_delete_unused_colors(info);
    EXPECT_THAT(info.image, ElementsAre(0, 1, 1, 0, 1));
    EXPECT_THAT(info.palette, ElementsAre(1, 1, 1, 3, 3, 3));
    EXPECT_THAT(info.transparency, ElementsAre(8));
}

TEST(PngReader, RefusesDamagedFiles) {
    const std::vector<u8> good = PngFile{.rows = {0, 7}}.bytes();
    const auto changed = [&](std::size_t at) {
        std::vector<u8> file = good;
        file[at] ^= 1;
        return file;
    };
    const std::pair<std::vector<u8>, const char*> cases[] = {
        {changed(1), "PNG signature mismatch found"},
        {changed(17), "CRC check failed while reading PNG chunk IHDR\n"},
        {changed(8), "Unexpected EOF in PNG file\n"},
        {PngFile{.height = 2, .rows = {0, 7}}.bytes(), "Error while inflating image\n"},
        {PngFile{.width = 60000, .height = 60000, .rows = {0, 7}}.bytes(), "Error while inflating image\n"},
        {PngFile{.width = ~0u, .height = ~0u, .bit_depth = 16, .color_type = 6}.bytes(), "too large"},
        {PngFile{.width = 0, .rows = {0}}.bytes(), "invalid PNG header"},
        {PngFile{.bit_depth = 0, .rows = {0}}.bytes(), "invalid PNG header"},
        {PngFile{.bit_depth = 2, .color_type = 2, .rows = {0, 7}}.bytes(), "invalid PNG header"},
        {PngFile{.color_type = 200, .rows = {0, 7}}.bytes(), "invalid PNG header"},
        {PngFile{.chunks = {{"pHYs", {1, 2}}}, .rows = {0, 7}}.bytes(), "pHYs is too short"},
    };
    PngInfo info;
    for (const auto& [file, message] : cases) {
        const LogCapture log;
        EXPECT_FALSE(png_read(file, info)) << message;
        EXPECT_THAT(log.text(), HasSubstr(message));
    }
    for (std::size_t length = 0; length <= good.size(); ++length) {
        EXPECT_EQ(png_read(std::span(good).first(length), info), length == good.size());
    }
}

// A caller's limit is applied to the header as it comes: an image beyond it leaves only its size, with nothing of its
// data read.
TEST(PngReader, RefusesAnImageBeyondItsCallersLimitFromItsHeader) {
    constexpr PngLimit LIMIT = {.width = 4, .height = 3, .pixels = 10};
    for (const auto& [width, height, admitted] :
         {std::tuple(4u, 2u, true), {5u, 1u, false}, {1u, 4u, false}, {4u, 3u, false}, {3u, 3u, true}}) {
        std::vector<u8> rows;
        for (u32 y = 0; y < height; ++y) rows.insert(rows.end(), width + 1, 0);
        PngInfo info{.bit_depth = 4};
        const LogCapture log;
        EXPECT_EQ(png_read(PngFile{.width = width, .height = height, .rows = rows}.bytes(), info, LIMIT), admitted);
        EXPECT_EQ(log.text().find("IDAT") != std::string::npos, admitted) << width << " x " << height;
        EXPECT_EQ(std::pair(info.width, info.height), std::pair(width, height));
        EXPECT_EQ(info.bit_depth, admitted ? 8 : 0);
    }
}

// A file is read no further than its IEND chunk, and only its image data, palette and transparency are kept, each
// weighed before it is read against the most that the image in the header may take: a small image padded to a
// gigabyte is read in its first kilobytes; one whose texts run to megabytes before or after its image data, or whose
// image data come in more chunks than their framing would allow, is read through and shown; one whose chunk says
// that it runs on for a gigabyte is refused at that; one whose image data run on past the most is refused before they
// are read, and tells that most; and one beyond the limit is refused from its header alone, as are, whatever the
// caller's limit, one that is no PNG, one whose header gives a depth that no image has, and one whose first chunk is
// not its header, from that chunk's length and type, even where it is image data that the file holds whole.
TEST(PngReader, KeepsOnlyTheImageOfAFileAndReadsItNoFurtherThanItsEnd) {
    const ScratchFolder folder;
    constexpr PngLimit LIMIT = {.width = 4096, .height = 4096, .pixels = 4096 * 4096};
    const std::vector<u8> small = rgba_png(64, 64, {0xFF00FF00});
    const u64 longest = 8 + 25 + 2 * (64 * 257) + 16_MiB;
    std::vector<u8> long_text(small.begin(), small.end() - 12);
    std::ranges::copy(ByteWriter().be32(0x4000'0000).text("tEXt").data, std::back_inserter(long_text));
    // IHDR's chunk after another.
    std::vector<u8> text_first(small.begin(), small.begin() + 8);
    std::ranges::copy(png_chunk({"tEXt", {'a', 0, 'b'}}), std::back_inserter(text_first));
    text_first.insert(text_first.end(), small.begin() + 8, small.end());
    // Image data of all but a gigabyte before any header, which the padded file holds.
    std::vector<u8> data_first(small.begin(), small.begin() + 8);
    std::ranges::copy(ByteWriter().be32(u32(1024_MiB - 64)).text("IDAT").data, std::back_inserter(data_first));
    std::vector<u8> text(17_MiB, 'x');
    text[1] = 0;
    std::vector<u8> text_before(small.begin(), small.begin() + 33);
    std::ranges::copy(png_chunk({"tEXt", text}), std::back_inserter(text_before));
    text_before.insert(text_before.end(), small.begin() + 33, small.end());
    const std::vector<u8> text_after = png_before_end(small, {{"tEXt", text}});
    const std::vector<u8> framed = png_before_end(small, std::vector<PngChunk>(1'500'000, {"IDAT", {}}));
    const std::vector<u8> stuffed = png_before_end(small, {{"IDAT", std::vector<u8>(longest)}});
    // Only the first bytes, before the file's padding.
    std::vector<u8> not_png(small.begin(), small.begin() + 33);
    not_png[0] = 'P';
    std::vector<u8> depth_three = PngFile{.bit_depth = 3}.bytes();
    depth_three.resize(33);
    const struct {
        const char* name;
        std::vector<u8> start;
        PngLimit limit;
        bool read;
        u64 most_read;
        u32 width;        ///< that the record is left with
        const char* told; ///< in the log, where it is refused
        u64 longest_kept = 0;
    } cases[] = {
        {"padded.png", small, LIMIT, true, 1_MiB, 64, ""},
        {"text_before.png", text_before, LIMIT, true, 21_MiB, 64, ""},
        {"text_after.png", text_after, LIMIT, true, 21_MiB, 64, ""},
        {"framed.png", framed, LIMIT, true, 19_MiB, 64, ""},
        {"long_text.png", long_text, LIMIT, false, 1_MiB, 0, "Unexpected EOF in PNG file\n"},
        {"stuffed.png", stuffed, LIMIT, false, 1_MiB, 64, "holds more than the", longest},
        {"wide.png", PngFile{.width = 4097, .rows = std::vector<u8>(4098)}.bytes(), LIMIT, false, 1_MiB, 4097,
         "larger than its reader takes"},
        {"not_png.png", not_png, {}, false, 1_MiB, 0, "PNG signature mismatch"},
        {"depth_three.png", depth_three, {}, false, 1_MiB, 0, "invalid PNG header"},
        {"text_first.png", text_first, LIMIT, false, 1_MiB, 0, "begins with chunk tEXt, not with its IHDR header\n"},
        {"data_first.png", data_first, {}, false, 1_MiB, 0, "begins with chunk IDAT, not with its IHDR header\n"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string path = std::string("./") + test.name;
        write_file(path, test.start);
        std::filesystem::resize_file(path, 1024_MiB); // sparse: it takes no room
        const FilePtr file = kalp_fopen("", path, FT_SOFTWARE);
        ASSERT_TRUE(file);
        PngInfo info;
        const LogCapture log;
        const u64 before = bytes_read();
        EXPECT_EQ(png_read_file(*file, info, test.limit), test.read) << log.text().substr(0, 2000);
        EXPECT_LT(bytes_read() - before, test.most_read);
        EXPECT_EQ(info.width, test.width);
        EXPECT_EQ(info.image.size(), test.read ? 64u * 64 * 4 : 0u);
        EXPECT_EQ(info.longest_kept, test.longest_kept);
        if (!test.read) {
            EXPECT_THAT(log.text(), HasSubstr(test.told));
        }
    }
}

// A file is read in pieces, and one whose IEND chunk has its CRC in the next piece is read as well as any, by the full
// reader and by the scan for the screen location: files that end a few bytes on either side of the first and second
// pieces' ends.
TEST(PngReader, ReadsAFileWhoseEndFallsAcrossAPiece) {
    const std::vector<u8> screen = ByteWriter().text("Screen").byte(0).text("0 319 0 239").data;
    const u64 unpadded = PngFile{.chunks = {{"tEXt", screen}, {"pAdd", {}}}, .rows = {0, 7}}.bytes().size();
    for (const u64 length :
         {u64{64_KiB}, u64{64_KiB} + 1, u64{64_KiB} + 2, u64{64_KiB} + 4, u64{64_KiB} + 5, u64{128_KiB} + 3}) {
        SCOPED_TRACE(length);
        const PngFile file{.chunks = {{"tEXt", screen}, {"pAdd", std::vector<u8>(length - unpadded)}}, .rows = {0, 7}};
        const std::vector<u8> bytes = file.bytes();
        ASSERT_EQ(bytes.size(), length);
        PngInfo info;
        const LogCapture log;
        EXPECT_TRUE(png_read_file(*kalp_fopen_memory(bytes), info)) << log.text();
        EXPECT_THAT(info.image, ElementsAre(7));
        PngInfo scanned;
        EXPECT_TRUE(png_read_info(*kalp_fopen_memory(bytes), scanned)) << log.text();
        EXPECT_THAT(scanned.screen_location, ElementsAre(0, 319, 0, 239));
    }
}

TEST(PngReader, FindsTheScreenLocation) {
    PngInfo info;
    const auto scan = [&](std::string_view text) {
        const PngFile file{.chunks = {{"tEXt", ByteWriter().text("Screen").byte(0).text(text).data}}};
        return png_read_info(*kalp_fopen_memory(file.bytes()), info);
    };
    EXPECT_FALSE(scan("1 2 3"));
    EXPECT_TRUE(scan("0 319 010 0xEF"));
    EXPECT_THAT(info.screen_location, ElementsAre(0, 319, 8, 239));
}

struct Snapshot : testing::Test {
    Snapshot() { search_paths[FT_SNAPSHOT] = "."; }

    /// The report of pngcheck, and the pixels as ImageMagick reads them.
    std::pair<std::string, std::vector<u32>> take(const Bitmap& bitmap = *Machine->screen_bitmap) {
        shell("rm -f bench.png");
        EXPECT_TRUE(save_screen_snapshot(bitmap));
        const ShellResult check = shell("pngcheck -t bench.png");
        EXPECT_EQ(check.exit_code, 0) << check.output;
        shell("convert bench.png -depth 8 rgb:bench.rgb");
        const std::vector<u8> bytes = read_file("bench.rgb");
        std::vector<u32> pixels;
        for (std::size_t i = 0; i + 2 < bytes.size(); i += 3)
            pixels.push_back(make_rgb(bytes[i], bytes[i + 1], bytes[i + 2]));
        return {check.output, pixels};
    }

    ScratchFolder folder;
};

TEST_F(Snapshot, HoldsTheVisibleAreaInTheSmallestFormat) {
    struct Case {
        int depth, palette_size, colors_shown;
        const char* format;
    };
    constexpr Case CASES[] = {
        {16, 256, 2, "1-bit palette"},  {16, 256, 3, "2-bit palette"}, {16, 256, 16, "4-bit palette"},
        {16, 256, 17, "8-bit palette"}, {16, 257, 2, "24-bit RGB"},    {15, 256, 20, "24-bit RGB"},
        {32, 256, 20, "24-bit RGB"},
    };
    for (const Case& c : CASES) {
        ScreenMachine machine(c.depth, [&](MachineDescription& description) {
            description.palette_size = c.palette_size;
            description.initial_visible_area = Rect::sized(3, 2, 11, 5);
        });
        machine.driver.maker = "Acme";
        std::vector<u32> expected;
        for (int i = 0; i < 11 * 5; ++i) {
            const int index = 3 + 7 * (i % c.colors_shown);
            expected.push_back(make_rgb(expand_channel<5>(index), expand_channel<5>(~index), 0xFF));
            palette_set_color(index, expected.back());
            plot_pixel(*Machine->screen_bitmap, 3 + i % 11, 2 + i / 11, Machine->pens[index]);
        }
        const auto [report, pixels] = take();
        EXPECT_THAT(report, HasSubstr(std::string("11x5, ") + c.format));
        EXPECT_THAT(report, testing::ContainsRegex("System:.*Acme Test bench.*Software:"));
        EXPECT_EQ(pixels, expected) << c.depth << ' ' << c.format;
    }
}

TEST_F(Snapshot, ShowsShadowsAndTheUserInterfaceAndSquaresWidePixels) {
    const ScreenMachine machine(16, [](MachineDescription& description) {
        description.video_flags = VIDEO_SHADOW_COLORS | VIDEO_PIXEL_ASPECT_RATIO_2_1;
        description.set_screen(2, 1);
    });
    palette_set_color(1, 200, 0, 0);
    plot_pixel(*Machine->screen_bitmap, 0, 0, palette_shadow_table[1]);
    plot_pixel(*Machine->screen_bitmap, 1, 0, get_white_pen());
    const Rgb shadow = make_rgb(200 * 153 / 256, 0, 0);
    EXPECT_THAT(take().second, ElementsAre(shadow, shadow, 0xFFFFFF, 0xFFFFFF));
}

TEST_F(Snapshot, TakesAMachinesPictureShownInTheScreensPlace) {
    static Bitmap picture;
    const ScreenMachine machine(16, [](MachineDescription& description) {
        description.set_screen(2, 1);
        description.video_update = [](Bitmap&, const Rect&) { screen_show_bitmap(picture); };
    });
    palette_set_color(1, 200, 0, 0);
    picture = Bitmap(2, 1, 16);
    plot_pixel(picture, 1, 0, Machine->pens[1]);
    draw_screen();
    // The user interface hands on the core's own bitmap.
    EXPECT_THAT(take(artwork_get_ui_bitmap()).second, ElementsAre(0, make_rgb(200, 0, 0)));
}

TEST_F(Snapshot, TakesTheFirstFreeName) {
    ScreenMachine machine;
    machine.driver.name = "longname1";
    snapno = 0;
    write_file("long0000.png", "taken");
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(save_screen_snapshot(*Machine->screen_bitmap));
    EXPECT_EQ(shell("ls").output, "long0000.png\nlong0001.png\nlongname.png\n");
    EXPECT_EQ(read_text_file("long0000.png"), "taken");
    EXPECT_FALSE(save_screen_snapshot_as(*kalp_fopen_memory({}), *Machine->screen_bitmap));
}

// A link in the folder, even one that leads nowhere, is a name that is taken: the picture is never written through it.
TEST_F(Snapshot, IsNeverWrittenThroughALink) {
    ScreenMachine machine;
    snapno = 0;
    shell("mkdir elsewhere && echo kept > elsewhere/kept.png && ln -s elsewhere/new.png bench.png && "
          "ln -s elsewhere/kept.png benc0000.png");
    EXPECT_FALSE(kalp_fopen("", "bench", FT_SNAPSHOT, FileMode::WRITE));
    EXPECT_TRUE(save_screen_snapshot(*Machine->screen_bitmap));
    EXPECT_EQ(shell("ls elsewhere; find . -maxdepth 1 -type f").output, "kept.png\n./benc0001.png\n");
    EXPECT_EQ(read_text_file("elsewhere/kept.png"), "kept\n");
}

// Another run that keeps its pictures in the same folder may make the name that was found free before it is made
// here, as a picture or as a link: the picture takes the next free name, and what the other run made stays as it was.
TEST_F(Snapshot, TakesTheNextFreeNameWhereAnotherRunTakesItFirst) {
    ScreenMachine machine;
    snapno = 0;
    shell("mkdir elsewhere");
    static int chosen;
    chosen = 0;
    const auto real_hook = std::exchange(snapshot_name_chosen, [](const std::string& name) {
        if (++chosen == 1) shell("ln -s elsewhere/new.png " + name + ".png");
        if (chosen == 2) write_file(name + ".png", "the other run's");
    });
    const bool saved = save_screen_snapshot(*Machine->screen_bitmap);
    snapshot_name_chosen = real_hook;
    EXPECT_TRUE(saved);
    EXPECT_EQ(chosen, 3);
    EXPECT_EQ(shell("ls; ls elsewhere").output, "benc0000.png\nbenc0001.png\nbench.png\nelsewhere\n");
    EXPECT_EQ(read_text_file("benc0000.png"), "the other run's");
    EXPECT_EQ(shell("pngcheck -q benc0001.png").exit_code, 0);
}

// Where the folder is a file, or the file system takes no more, the picture is lost, which the user is told of with
// the host's reason, and the run's count of lost saves, which makes its exit code, goes up; nothing is left behind.
TEST_F(Snapshot, ThatCannotBeWrittenIsToldAndLeavesNothing) {
    ScreenMachine machine;
    write_file("file", "");
    const struct {
        const char* folder;
        rlim_t size_limit;
        const char* reason;
    } cases[] = {
        {"file", RLIM_INFINITY, "Not a directory"},
        // The limit leaves room for the message, which goes to a file here too.
        {".", 100, "it would be longer than this process may write"},
        {"new", 100, "it would be longer than this process may write"},
    };
    for (const auto& [folder, size_limit, reason] : cases) {
        SCOPED_TRACE(folder);
        search_paths[FT_SNAPSHOT] = folder;
        const int failed_writes = kalp_failed_writes();
        testing::internal::CaptureStderr();
        {
            const FileSizeLimit full(size_limit);
            EXPECT_FALSE(save_screen_snapshot(*Machine->screen_bitmap)) << folder;
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("error: the snapshot bench.png could not be saved: ") + reason + "\n");
        EXPECT_EQ(pending_message.text, std::string("Error: Failed to save snapshot: ") + reason);
        EXPECT_EQ(kalp_failed_writes(), failed_writes + 1);
        EXPECT_EQ(shell("find . -name '*.png*'").output, "") << folder;
    }
}

// A run that is killed as it writes a picture, here by the signal of a write beyond its size limit, leaves no part of
// one under a name, which the next picture would pass over: the picture is given its name only once it is whole. The
// next picture in the folder removes the hidden file that was left, and takes the name that the lost one would have
// had.
TEST_F(Snapshot, CutShortByAKillLeavesNoPartOfAPicture) {
    ScreenMachine machine;
    snapno = 0;
    const pid_t killed = fork();
    if (killed == 0) {
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 8; // the signature's length
        const rlimit no_core{};
        setrlimit(RLIMIT_CORE, &no_core);
        setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_DFL);
        save_screen_snapshot(*Machine->screen_bitmap);
        _exit(0);
    }
    int status = 0;
    waitpid(killed, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    EXPECT_THAT(shell("ls -A").output, MatchesRegex("\\.bench\\.png\\.[0-9A-Za-z]{6}\n"));

    EXPECT_TRUE(save_screen_snapshot(*Machine->screen_bitmap));
    EXPECT_EQ(shell("ls -A").output, "bench.png\n");
    EXPECT_EQ(shell("pngcheck -q bench.png").exit_code, 0);
}

TEST_F(Snapshot, CapturesFramesAsMng) {
    const ScreenMachine machine(16, [](MachineDescription& description) { description.frame_rate = 59.94f; });
    const Bitmap& screen = *Machine->screen_bitmap;
    FilePtr file = kalp_fopen("", "film.mng", FT_SNAPSHOT, FileMode::WRITE);
    EXPECT_FALSE(mng_capture_frame(*file, screen));
    EXPECT_TRUE(mng_capture_start(*file, screen) && mng_capture_frame(*file, screen) &&
                mng_capture_frame(*file, screen));
    EXPECT_TRUE(mng_capture_stop(*file));
    EXPECT_TRUE(kalp_fcommit(std::move(file)));
    EXPECT_FALSE(mng_capture_status());
    const ShellResult check = shell("pngcheck -v film.mng*");
    EXPECT_EQ(check.exit_code, 0) << check.output;
    EXPECT_THAT(check.output, HasSubstr("59 ticks per second"));
}

} // namespace
