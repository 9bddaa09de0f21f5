// The display, the sound and the controls of a running machine.
#include "base/byte_writer.h"
#include "core/cpu.h"
#include "core/message.h"
#include "frontend/config.h"
#include "frontend/joysticks.h"
#include "frontend/keyboard.h"
#include "frontend/quit.h"
#include "frontend/startup.h"
#include "host/display.h"
#include "host/input.h"
#include "input/port_definitions.h"
#include "input/ports.h"
#include "support/png_file.h"
#include "support/run_program.h"
#include "support/scratch.h"
#include "support/sound_measure.h"
#include "support/zip_directory.h"
#include "test_card.h"
#include "ui/notices.h"
#include "ui/strings.h"
#include "video/bitmap.h"
#include "video/palette.h"
#include "video/screen.h"

#include <gmock/gmock.h>

#include <filesystem>

using namespace frontend;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

using Corners = std::array<u32, 4>;

// Gives the corner colours in reading order: top left, top right, bottom left, bottom right. The
// expected corners in the tests are written in the same order. The picture must have at least one
// pixel, as the last column and row are found by subtracting one.
Corners corners_of(const Picture& picture) {
    const int right = picture.width - 1, bottom = picture.height - 1;
    return {picture.at(0, 0), picture.at(right, 0), picture.at(0, bottom), picture.at(right, bottom)};
}

Size size_of(const Picture& picture) { return {picture.width, picture.height}; }

// The flags and the card are template arguments because a machine constructor is a plain function
// that takes nothing but the description, so there is no other way to hand them in.
template <u32 flags, MachineConstructor card = construct_test_card>
void construct_with_video_flags(MachineDescription& machine) {
    // The card runs first, since it fills in the description. The flags then replace whatever it
    // set there and are not added to it.
    card(machine);
    machine.video_flags = flags;
}

// Works on a copy, so the shared driver_card stays as it is. A script holds only the address of
// its system, so the caller has to keep the returned driver in a variable that outlives the run.
SystemDriver card_with(MachineConstructor constructor, u32 flags = 0) {
    SystemDriver driver = driver_card;
    driver.machine_constructor = constructor;
    driver.flags = flags;
    return driver;
}

/// Paints the card's quarters and a bar across them that moves a line down in each frame, except from frame 90 on,
/// when the picture stands still and says so.
int bar_frames = 0;

// Draws the whole picture anew in each call, within the clip. With a card of 64 by 48, frame 50
// puts the bar in row 2, and frame 90 puts it in row 42, where it stays.
void draw_moving_bar(Bitmap& bitmap, const Rect& clip) {
    const int frame = bar_frames++;
    const int bar = std::min(frame, 90) % CARD_HEIGHT;
    for (int quarter = 0; quarter < 4; ++quarter) {
        // The products are taken from left to right: for quarter 3, 3 % 2 * 64 / 2 is column 32
        // and 3 / 2 * 48 / 2 is row 24.
        const Rect area =
            Rect::sized(quarter % 2 * CARD_WIDTH / 2, quarter / 2 * CARD_HEIGHT / 2, CARD_WIDTH / 2, CARD_HEIGHT / 2);
        fillbitmap(bitmap, Machine->pens[quarter], area & clip);
    }
    // The bar's left edge and colour change with its row, so a row left over from an earlier frame
    // shows up as a wrong pixel. Row 42 starts at column 42 % 5 = 2 and takes pen 3 - 42 / 8 % 4 =
    // 2. A Rect lists both columns first, then both rows.
    fillbitmap(bitmap, Machine->pens[3 - bar / 8 % 4], Rect{bar % 5, CARD_WIDTH - 1, bar, bar} & clip);
    // Frame 90 still moves the bar, from row 41 to 42, so it must not claim to be unchanged. Frame
    // 91 is the first that equals the one before it.
    if (frame > 90) screen_unchanged();
}

void construct_moving_bar(MachineDescription& machine) {
    construct_test_card(machine);
    machine.video_start = [] {
        // The counter is a global that outlives a machine, and one test runs many machines in
        // turn, so each start has to set it back to 0.
        bar_frames = 0;
        return true;
    };
    machine.video_update = draw_moving_bar;
}

/// The moving bar as a machine draws it that keeps a picture of its own, which it writes line by line through the
/// calls that record what they change, and shows in the screen bitmap's place. From frame 90 on the bar stands still,
/// and a single pixel in the middle of the picture changes in frame 95 only. In frame 88 a pixel is plotted over the
/// picture too, by a call that does not record it.
Bitmap recorded_picture;

// Ignores the bitmap it is handed and draws into recorded_picture instead. It writes all rows in
// each frame, also those whose pixels stay the same, so telling what really changed is left to the
// recording.
void draw_recorded_bar(Bitmap&, const Rect&) {
    const int frame = bar_frames++;
    const int bar = std::min(frame, 90) % CARD_HEIGHT;
    // The pixel type follows from the bitmap's depth, which differs between the machines that use
    // this drawing, so the row buffer is built with the type that fits.
    with_pixel_type(recorded_picture, [&]<typename Pixel>(Pixel) {
        std::array<Pixel, CARD_WIDTH> line;
        for (int y = 0; y < CARD_HEIGHT; ++y) {
            // The two comparisons make the quarter's number: column 40 in row 10 gives 0 * 2 + 1,
            // which is pen 1.
            for (int x = 0; x < CARD_WIDTH; ++x)
                line[x] = Pixel(Machine->pens[(y >= CARD_HEIGHT / 2) * 2 + (x >= CARD_WIDTH / 2)]);
            if (y == bar) std::fill(line.begin() + bar % 5, line.end(), Pixel(Machine->pens[3 - bar / 8 % 4]));
            // This is column 37 of row 27, inside the last quarter and away from the resting bar
            // in row 42. Frame 96 writes the row without it, so the host has two single-pixel
            // changes to follow, there and back.
            if (y == CARD_HEIGHT / 2 + 3 && frame == 95) line[CARD_WIDTH / 2 + 5] = Pixel(Machine->pens[0]);
            recorded_picture.write_row<CARD_WIDTH>(0, y, line.data());
        }
    });
    // Has to come after the rows, as row 5 would otherwise be written over it in the same frame.
    // The next frame's rows put the quarter's own colour back.
    if (frame == 88) plot_pixel(recorded_picture, 3, 5, Machine->pens[3]);
    screen_show_bitmap(recorded_picture);
}

void construct_recorded_bar(MachineDescription& machine) {
    construct_test_card(machine);
    machine.video_start = [] {
        bar_frames = 0;
        // The bitmap is allocated before recording is switched on, because the assignment replaces
        // the whole object. A new one for each start also keeps one machine's picture out of the
        // next.
        recorded_picture = bitmap_alloc(CARD_WIDTH, CARD_HEIGHT);
        recorded_picture.record_changes();
        return true;
    };
    machine.video_update = draw_recorded_bar;
}

/// What the host must show of the screen's visible area, worked out pixel by pixel: `turn` takes a point of the
/// bitmap, whose size it is given, to the display, and a 16-bit screen keeps the upper bits of each colour.
Picture expected_picture(const Bitmap& bitmap, const Rect& visible, auto turn, Size scale, bool scanlines,
                         int arbheight, int screen_depth) {
    // Turns a bitmap's pixel into a 24-bit colour by the bitmap's depth. At 32 bits the pixel is
    // the colour, less its top byte; at 16 it is an index into the adjusted palette; otherwise it
    // holds five bits each of red, green and blue.
    const auto color_at = [&](int x, int y) -> u32 {
        if (bitmap.depth() == 32) return bitmap.row<u32>(y)[x] & 0xFFFFFF;
        const u16 value = bitmap.row<u16>(y)[x];
        if (bitmap.depth() == 16) return palette_adjusted_colors()[value];
        // Repeats the upper bits below the lower ones so that the range is filled: 31 becomes 248
        // | 7 = 255, and 16 becomes 128 | 4 = 132.
        const auto level = [](u32 five_bits) { return (five_bits << 3 | five_bits >> 2) & 0xFF; };
        return level(value >> 10 & 0x1F) << 16 | level(value >> 5 & 0x1F) << 8 | level(value & 0x1F);
    };
    // Colours pass unchanged unless the screen has 16 bits, where red and blue keep five bits and
    // green six.
    const auto as_shown = [&](u32 color) {
        if (screen_depth != 16) return color;
        // Drops the low bits and fills them again from the upper ones. With five bits, 0xFE
        // becomes 31 and comes back as 0xFF, so on a 16-bit screen those two levels look the same.
        const auto keep = [](u32 level, int bits) {
            level >>= 8 - bits;
            return level << (8 - bits) | level >> (2 * bits - 8);
        };
        return keep(color >> 16, 5) << 16 | keep(color >> 8 & 0xFF, 6) << 8 | keep(color & 0xFF, 5);
    };

    // A turn works on the whole bitmap's size, not on the visible area's, because the points it is
    // given are positions in the bitmap.
    const Size size{bitmap.width(), bitmap.height()};
    const auto [left, top] = turn(visible.min_x, visible.min_y, size);
    const auto [right, bottom] = turn(visible.max_x, visible.max_y, size);
    // A turn can swap which corner comes first, so the edges are sorted again. Turning 64 by 48
    // clockwise takes (0, 0) to (47, 0) and (63, 47) to (0, 63), which gives columns 0 to 47 and
    // rows 0 to 63.
    const Rect turned{std::min(left, right), std::max(left, right), std::min(top, bottom), std::max(top, bottom)};
    // A square with the longer side holds the bitmap whichever way it is turned, so one row length
    // serves for all turns.
    const int across = std::max(size.width, size.height);
    std::vector<u32> at_turned(across * across);
    for (int y = visible.min_y; y <= visible.max_y; ++y) {
        for (int x = visible.min_x; x <= visible.max_x; ++x) {
            const auto [turned_x, turned_y] = turn(x, y, size);
            at_turned[turned_y * across + turned_x] = as_shown(color_at(x, y));
        }
    }

    // The height is fixed here, while the loop below appends pixels row by row. The two agree only
    // if the rows given to the lines add up to this height.
    Picture picture{turned.width() * scale.width, arbheight ? arbheight : turned.height() * scale.height};
    for (int line = 0, row = 0; line < turned.height(); ++line) {
        const auto stretched = [&](int y) { return y * arbheight / turned.height(); };
        const int rows = arbheight ? stretched(turned.min_y + line + 1) - stretched(turned.min_y + line) : scale.height;
        for (int copy = 0; copy < rows; ++copy, ++row) {
            // A scanline blackens the last copy of a line, so it needs a second copy to leave the
            // line itself visible. A picture stretched to a given height has no scanlines, even
            // when they are asked for.
            const bool dark = scanlines && !arbheight && scale.height > 1 && copy == rows - 1;
            for (int x = 0; x < picture.width; ++x) {
                const int turned_x = turned.min_x + x / scale.width, turned_y = turned.min_y + line;
                picture.pixels.push_back(dark ? 0 : at_turned[turned_y * across + turned_x]);
            }
        }
    }
    return picture;
}

class Running : public testing::Test {
protected:
    // Takes the script by value so that it can fill in the test card as the system when the test
    // names none. The same script can then be run several times.
    static RunResult run(RunScript script) {
        if (!script.system) script.system = &driver_card;
        return run_program(script);
    }

    /// The first port in each frame, a digit for each.
    static std::string port_trace(RunScript script) {
        std::string trace;
        // The caller's own hook is moved into a copy before it is replaced. The port is read
        // before that hook runs, so an input that the hook sets in frame 5 shows in the trace from
        // frame 6 on. One character stands for a value only from 0 to 9.
        script.on_frame = [&trace, more = script.on_frame](int frame) {
            trace += static_cast<char>('0' + readinputport(0));
            if (more) more(frame);
        };
        run(script);
        return trace;
    }

    // The fixture is made anew for each test, and the runs within one test share this folder.
    // Several tests rely on that, as one run reads the settings, recordings or memory that an
    // earlier one saved.
    ScratchFolder folder;
    const HostSetup with_joystick{.joysticks = {{.axes = 2, .buttons = 16}}};
};

} // namespace

TEST_F(Running, ThePictureIsTurnedAsTheSystemAndTheOptionsSay) {
    // These are the flags of a system whose picture has to be turned clockwise to stand upright,
    // as the case with no options shows.
    constexpr u32 VERTICAL = ORIENTATION_SWAP_XY | ORIENTATION_FLIP_X;
    // Clockwise, the bottom left corner moves to the top left and the top left to the top right,
    // so red, green, blue, white becomes blue, red, white, green.
    constexpr Corners UPRIGHT{RED, GREEN, BLUE, WHITE}, CLOCKWISE{BLUE, RED, WHITE, GREEN};
    const struct {
        u32 flags;
        std::vector<std::string> arguments;
        Corners corners;
    } cases[] = {
        {0, {"-autoror"}, UPRIGHT},
        {0, {"-flipx"}, {GREEN, RED, WHITE, BLUE}},
        {0, {"-flipy"}, {BLUE, WHITE, RED, GREEN}},
        {0, {"-ror"}, CLOCKWISE},
        {0, {"-rol"}, {GREEN, WHITE, RED, BLUE}},
        {VERTICAL, {}, CLOCKWISE},
        {VERTICAL, {"-autoror"}, {WHITE, BLUE, GREEN, RED}},
        {VERTICAL, {"-autorol"}, UPRIGHT},
        {VERTICAL, {"-norotate", "-ror"}, CLOCKWISE},
    };
    // The automatic turns act only on a system that is itself turned: -autoror leaves the plain
    // card upright but adds to the vertical one's own turn and leaves it upside down. With
    // -norotate the system's turn is dropped, so -ror alone gives clockwise; the two together
    // would be upside down.
    for (const auto& [flags, arguments, corners] : cases) {
        const SystemDriver system = card_with(construct_test_card, flags);
        EXPECT_EQ(corners_of(run({.arguments = arguments, .system = &system}).picture), corners)
            << flags << testing::PrintToString(arguments);
    }
}

TEST_F(Running, ASnapshotIsTurnedLikeTheDisplay) {
    // The snapshot is taken in frame 2 but compared with the picture at the end of the run, which
    // works because nothing changes the card in between.
    const RunResult result = run({.arguments = {"-ror"}, .presses = {{2, KEYCODE_F12}}});
    const std::string pixels = shell("convert snap/card.png -depth 8 rgb:-").output;
    ByteWriter expected;
    // Writes red, green and blue as three bytes, the layout of the converted snapshot: 0xFF8040
    // becomes FF, then 80 40 from the lower 16 bits.
    for (const u32 color : result.picture.pixels) expected.byte(color >> 16).be16(color);
    // Compared inside EXPECT_TRUE, so a mismatch does not print both pictures' raw bytes.
    EXPECT_TRUE(pixels == as_text(expected.data));
}

TEST_F(Running, ASnapshotThatCannotBeSavedIsToldOnTheScreenAndEndsTheRunWith3) {
    // A plain file of that name makes it impossible to create or enter the folder, which gives the
    // reason expected below.
    write_file("snap", "a file where the folder would be");
    std::string shown;
    // The message is read in frame 3, one frame after the key press that causes it.
    const RunResult result = run({.presses = {{2, KEYCODE_F12}},
                                  .on_frame = [&](int frame) { shown += frame == 3 ? pending_message.text : ""; },
                                  .capture_output = true});
    const std::string reason = "Not a directory";
    EXPECT_EQ(shown, "Error: Failed to save snapshot: " + reason);
    EXPECT_THAT(result.errors, HasSubstr("error: the snapshot card.png could not be saved: " + reason + "\n"));
    EXPECT_EQ(result.exit_code, EXIT_UNSAVED);
}

TEST_F(Running, EveryPairOfDepthsShowsTheColoursAndAChangeOfPalette) {
    constexpr u32 DIRECT_32 = VIDEO_RGB_DIRECT | VIDEO_NEEDS_6BITS_PER_GUN;
    const SystemDriver direct_15 = card_with(construct_with_video_flags<VIDEO_RGB_DIRECT>);
    const SystemDriver direct_32 = card_with(construct_with_video_flags<DIRECT_32>);
    // Depth 15 is refused for each of the systems, and the one with 32-bit direct colour runs at
    // depth 32 only. The remaining pairs must all end with the same four colours.
    for (const int depth : {15, 16, 24, 32}) {
        for (const SystemDriver* system : {&driver_card, &direct_15, &direct_32}) {
            // The key goes down in frame 5 and is held for nine frames, past the end of the
            // ten-frame run, so the last picture still has its first quarter in yellow.
            const RunResult result = run({.system = system,
                                          .presses = {{5, KEYCODE_LCONTROL, 9}},
                                          .host = {.screen_depth = depth},
                                          .capture_output = true});
            if (depth == 15 || (system == &direct_32 && depth != 32)) {
                EXPECT_EQ(result.exit_code, 1);
                EXPECT_THAT(result.errors, HasSubstr(strprintf("SDL: Unsupported Vid_depth=%d in depth=", depth)));
            } else {
                EXPECT_EQ(corners_of(result.picture), (Corners{YELLOW, GREEN, BLUE, WHITE})) << depth;
            }
        }
    }
}

TEST_F(Running, AStillPictureIsBlittedOnlyWhenItsLookChanges) {
    constexpr u32 DIRECT_32 = VIDEO_RGB_DIRECT | VIDEO_NEEDS_6BITS_PER_GUN;
    const SystemDriver indexed = card_with(construct_still_test_card);
    const SystemDriver direct_15 = card_with(construct_with_video_flags<VIDEO_RGB_DIRECT, construct_still_test_card>);
    const SystemDriver direct_32 = card_with(construct_with_video_flags<DIRECT_32, construct_still_test_card>);
    const std::pair<const SystemDriver*, int> cases[] = {
        {&indexed, 16}, {&indexed, 32}, {&direct_15, 16}, {&direct_32, 32}};
    for (const auto& [system, depth] : cases) {
        // Once the first picture is up, only the press that turns a quarter yellow shows anything new.
        int shown_after_first = 0;
        const RunResult result = run({.system = system,
                                      .presses = {{5, KEYCODE_LCONTROL, 9}},
                                      .on_frame =
                                          [&](int frame) {
                                              if (frame == 1) shown_after_first = headless.frames_shown;
                                          },
                                      .host = {.screen_depth = depth}});
        EXPECT_EQ(corners_of(result.picture), (Corners{YELLOW, GREEN, BLUE, WHITE})) << depth;
        // Counts from the first picture to the end of the run. A still picture that was shown
        // again without need would raise this above one.
        EXPECT_EQ(headless.frames_shown - shown_after_first, 1) << depth;
    }
}

TEST_F(Running, AStillPictureComesBackWholeWhenTheTextOverItGoesAway) {
    const SystemDriver system = card_with(construct_still_test_card);
    // A change of frame skip shows the speed for two seconds; the second puts the skip back.
    const Picture picture =
        run({.system = &system, .frames = 200, .presses = {{2, KEYCODE_F8, 1}, {4, KEYCODE_F9, 1}}}).picture;
    // Wrong pixels are counted and checked once, so a damaged picture gives one failure with a
    // number instead of one for each pixel.
    int wrong = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const int quarter = (y >= CARD_HEIGHT / 2) * 2 + (x >= CARD_WIDTH / 2);
            wrong += picture.at(x, y) != std::array{RED, GREEN, BLUE, WHITE}[quarter];
        }
    }
    EXPECT_EQ(size_of(picture), (Size{CARD_WIDTH, CARD_HEIGHT}));
    EXPECT_EQ(wrong, 0);
}

TEST_F(Running, AfterEveryFrameTheHostShowsTheWholeVisibleAreaAsItIsNow) {
    constexpr u32 DIRECT_32 = VIDEO_RGB_DIRECT | VIDEO_NEEDS_6BITS_PER_GUN;
    const SystemDriver indexed = card_with(construct_moving_bar);
    const SystemDriver direct_15 = card_with(construct_with_video_flags<VIDEO_RGB_DIRECT, construct_moving_bar>);
    const SystemDriver direct_32 = card_with(construct_with_video_flags<DIRECT_32, construct_moving_bar>);
    const SystemDriver recorded = card_with(construct_recorded_bar);
    const SystemDriver recorded_32 = card_with(construct_with_video_flags<DIRECT_32, construct_recorded_bar>);
    using Point = std::pair<int, int>;
    const auto upright = [](int x, int y, Size) { return Point(x, y); };
    // The top left point (0, 0) of a 64 by 48 bitmap goes to (47, 0), the top right of the turned
    // picture.
    const auto clockwise = [](int x, int y, Size size) { return Point(size.height - 1 - y, x); };
    // Here (0, 0) goes to (0, 63), the bottom left of the turned picture.
    const auto counter_clockwise = [](int x, int y, Size size) { return Point(y, size.width - 1 - x); };
    const auto upside_down = [](int x, int y, Size size) { return Point(size.width - 1 - x, size.height - 1 - y); };
    const struct {
        const SystemDriver* system;
        int depth;
        std::vector<std::string> arguments;
        // A plain function pointer lets the differently typed turns share one table; the lambdas
        // convert to it because they capture nothing.
        Point (*turn)(int, int, Size);
        Size scale;
        bool scanlines;
        int arbheight;
    } cases[] = {
        {&indexed, 32, {}, upright, {1, 1}, false, 0},
        {&indexed, 16, {"-ror", "-scale", "2", "-scanlines"}, clockwise, {2, 2}, true, 0},
        {&indexed, 24, {"-rol", "-widthscale", "3", "-heightscale", "4"}, counter_clockwise, {3, 4}, false, 0},
        {&indexed, 32, {"-flipx", "-flipy", "-scale", "5", "-scanlines"}, upside_down, {5, 5}, true, 0},
        {&indexed, 16, {"-arbheight", "77"}, upright, {1, 1}, false, 77},
        {&direct_15, 16, {"-scale", "6"}, upright, {6, 6}, false, 0},
        {&direct_15, 24, {"-ror", "-arbheight", "100", "-scanlines"}, clockwise, {1, 1}, true, 100},
        {&direct_32, 32, {"-rol", "-ws", "2", "-hs", "3", "-scanlines"}, counter_clockwise, {2, 3}, true, 0},
        {&recorded, 16, {}, upright, {1, 1}, false, 0},
        {&recorded, 24, {"-scale", "3", "-scanlines"}, upright, {3, 3}, true, 0},
        {&recorded, 32, {"-ror"}, clockwise, {1, 1}, false, 0},
        {&recorded_32, 32, {"-arbheight", "77"}, upright, {1, 1}, false, 77},
    };
    for (const auto& [system, depth, arguments, turn, scale, scanlines, arbheight] : cases) {
        SCOPED_TRACE(testing::Message() << depth << " bits, " << testing::PrintToString(arguments));
        std::vector<int> wrong_frames;
        // The picture is checked before anything is changed, so a change made in frame 20 is first
        // judged in frame 21, once the machine has drawn with it.
        const auto check_and_change = [&](int frame) {
            const Picture expected = expected_picture(*Machine->screen_bitmap, Machine->display_area, turn, scale,
                                                      scanlines, arbheight, depth);
            // Frames that differ are collected rather than reported at once, so a failure lists
            // all of them and shows whether the fault lasts or passes.
            if (headless_picture() != expected) wrong_frames.push_back(frame);
            // A message over the picture comes and goes; colours change, the second time too little for 16 bits; the
            // visible area shrinks and grows back.
            if (frame == 10) usrintf_showmessage_secs(1, "Over the picture");
            if (frame == 20) palette_set_color(1, YELLOW);
            if (frame == 30) palette_set_color(1, GREEN);
            if (frame == 35) palette_set_color(2, 0x0000FE);
            // The smaller area is 48 by 32 and starts and ends on multiples of eight, so the
            // display shows exactly these columns.
            if (frame == 50) set_visible_area(8, 55, 8, 39);
            if (frame == 80) set_visible_area(0, CARD_WIDTH - 1, 0, CARD_HEIGHT - 1);
        };
        // A hundred frames cover the moving bar, the changes made above, and the still bar from
        // frame 90 with its one changing pixel.
        run({.arguments = arguments,
             .system = system,
             .frames = 100,
             .on_frame = check_and_change,
             .host = {.screen_depth = depth}});
        EXPECT_THAT(wrong_frames, testing::IsEmpty());
    }
}

TEST_F(Running, ThePictureIsScaledAndCentredInItsMode) {
    const SystemDriver tall = card_with(construct_with_video_flags<VIDEO_PIXEL_ASPECT_RATIO_1_2>);
    // Pixels twice as high as wide double the height, 48 to 96. Turned, the doubling goes with the
    // picture and falls on the width: 48 by 64 becomes 96 by 64.
    EXPECT_EQ(size_of(run({.system = &tall}).picture), (Size{64, 96}));
    EXPECT_EQ(size_of(run({.arguments = {"-ror"}, .system = &tall}).picture), (Size{96, 64}));
    EXPECT_EQ(size_of(run({.arguments = {"-noautodouble"}, .system = &tall}).picture), (Size{64, 48}));

    // The picture below is 128 by 300, which is too high for the 320 by 240 mode, so the larger
    // one has to be taken although it is far wider than needed.
    const HostSetup screen{.modes = {{640, 480}, {320, 240}}};
    run({.arguments = {"-scale", "2", "-arbheight", "300", "-fullscreen"}, .host = screen});
    EXPECT_EQ(headless.mode, (Size{640, 480}));
    // The space left over is split evenly: 256 columns on the left and 90 rows above.
    EXPECT_EQ(headless.picture_x, (640 - 128) / 2);
    EXPECT_EQ(headless.picture_y, (480 - 300) / 2);
    run({.arguments = {"-scale", "2", "-arbheight", "300"}, .host = screen});
    EXPECT_EQ(headless.mode, (Size{128, 300})) << "a window is the picture's size";
    EXPECT_EQ(headless.picture_x, 0);
}

TEST_F(Running, APictureThatNoOptionScalesIsScaledToSuitTheDesktop) {
    // Within two thirds of the desktop, and twice where that fits on the desktop at all.
    const SystemDriver tall = card_with(construct_with_video_flags<VIDEO_PIXEL_ASPECT_RATIO_1_2>);
    const struct {
        Size desktop;
        const SystemDriver* system;
        std::vector<std::string> arguments;
        Size window;
    } cases[] = {
        {{1920, 1080}, &driver_card, {}, {64 * 8, 48 * 8}},
        {{640, 480}, &driver_card, {}, {64 * 6, 48 * 6}},
        {{1920, 1080}, &tall, {}, {64 * 4, 96 * 4}}, // as far as the largest scale keeps the pixels' shape
        {{100, 100}, &driver_card, {}, {64, 48}},
        {{128, 96}, &driver_card, {}, {128, 96}},
        {{1920, 1080}, &driver_card, {"-scale", "1"}, {64, 48}},
        {{1920, 1080}, &driver_card, {"-heightscale", "2"}, {64, 96}},
        {{1920, 1080}, &driver_card, {"-arbheight", "100"}, {64, 100}},
    };
    // Two thirds of 640 by 480 is 426 by 320, which holds the 64 by 48 card six times. Two thirds
    // of 1920 by 1080 would hold it 15 times, but the scale stops at 8; the tall card reaches 8 in
    // height at 4 in width. On 128 by 96, two thirds would allow only 1, but twice the size just
    // fits. Giving a scale, even 1, or a height switches this choice off.
    for (const auto& [desktop, system, arguments, window] : cases) {
        run({.arguments = arguments, .system = system, .host = {.desktop = desktop}});
        EXPECT_EQ(headless.mode, window) << desktop.width << " " << (arguments.empty() ? "" : arguments[0]);
    }
    // A scale from the system's settings file counts as given, just like one on the command line,
    // so the desktop no longer decides.
    write_file("rc/cardrc", "scale 3\n");
    run({.host = {.desktop = Size{1920, 1080}}});
    EXPECT_EQ(headless.mode, (Size{64 * 3, 48 * 3})) << "the system's own file scales it";
}

TEST_F(Running, TheDisplayFollowsTheVisibleAreaInStepsOfEightColumns) {
    // Columns are rounded, rows are not. The 58 columns from 3 to 60 show as 64, while the 56 from
    // 4 to 59 show as 48: an edge three columns off a multiple of eight moves outwards, one four
    // columns off inwards. Columns 4 to 11 would vanish that way but still show eight, and an area
    // of two columns stays as it is.
    const std::pair<Rect, Size> cases[] = {
        {{3, 60, 0, 9}, {64, 10}}, {{4, 59, 5, 47}, {48, 43}}, {{4, 11, 0, 0}, {8, 1}}, {{0, 1, 0, 1}, {2, 2}}};
    for (const auto& [area, size] : cases) {
        const auto change_area = [area = area](int frame) {
            if (frame == 3) set_visible_area(area.min_x, area.max_x, area.min_y, area.max_y);
        };
        EXPECT_EQ(size_of(run({.on_frame = change_area}).picture), size);
    }
}

TEST_F(Running, HotKeysChangeScaleFrameSkipAndThrottle) {
    // The shift key is held through the three other presses. The picture ends three times as wide
    // but only twice as high, so the two scales are changed separately.
    const Picture scaled =
        run({.frames = 30,
             .presses = {{1, KEYCODE_LSHIFT, 30}, {3, KEYCODE_PGDN, 1}, {6, KEYCODE_PGUP, 1}, {10, KEYCODE_INSERT, 1}}})
            .picture;
    EXPECT_EQ(size_of(scaled), (Size{3 * CARD_WIDTH, 2 * CARD_HEIGHT}));

    std::vector<std::string> texts;
    // The text is taken every eighth frame, so each sample falls between the key presses. F9 takes
    // the skip from automatic to 0, F8 back to automatic, and F8 again on to 11, so the settings
    // form a ring. F10 with the shift key held adds the S, which outlasts the shift key; F10 alone
    // then removes both letters.
    run({.frames = 48,
         .presses = {{5, KEYCODE_F9},
                     {13, KEYCODE_F8},
                     {21, KEYCODE_F8},
                     {28, KEYCODE_RSHIFT, 8},
                     {29, KEYCODE_F10},
                     {41, KEYCODE_F10}},
         .on_frame = [&](int frame) {
             if (frame % 8 == 0)
                 texts.push_back(osd_get_fps_text({.game_speed_percent = 99.5, .frames_per_second = 5}));
         }});
    EXPECT_THAT(texts,
                ElementsAre("T fskp 0 100%   5/60 fps", "T auto 0 100%   5/60 fps", "T fskp11 100%   5/60 fps",
                            "T S fskp11 100%   5/60 fps", "T S fskp11 100%   5/60 fps", "fskp11 100%   5/60 fps"));
}

TEST_F(Running, ThrottledFramesTakeTheirTimeAndSkippedOnesAreNotShown) {
    s64 start = 0;
    int shown = 0;
    run({.arguments = {"-noautoframeskip", "-frameskip", "3"}, .frames = 624, .on_frame = [&](int frame) {
             // Measuring starts at frame 24, after the start of the run, and covers 600 frames, a
             // whole number of twelve-frame rounds.
             if (frame == 24) std::tie(start, shown) = std::pair(headless.now, headless.frames_shown);
             if (frame != 624) return;
             // At 60 frames a second, 600 frames take ten seconds, or 10,000,000 microseconds of
             // the host's clock.
             EXPECT_NEAR(headless.now - start, 10'000'000, 100);
             // A skip of 3 leaves out three frames in each twelve, so 9 / 12 of the 600 are shown,
             // which is 450.
             EXPECT_EQ(headless.frames_shown - shown, 450);
         }});
}

TEST_F(Running, AFrameBudgetEndsTheRunInOrderEvenOnAComputer) {
    // The notices are skipped, as a budget of one frame would end the run at the first of them.
    const SystemDriver computer = card_with(construct_test_card, GAME_COMPUTER);
    const RunResult result = run({.arguments = {"-frames_to_run", "1", "-skip_disclaimer", "-skip_gameinfo"},
                                  .system = &computer,
                                  .frames = 200,
                                  .capture_output = true});
    EXPECT_EQ(result.exit_code, 0);
    // The script itself would go on to frame 200, so an end near 62 comes from the budget. The
    // report counts one frame, which means that about the first sixty are not charged to it.
    EXPECT_NEAR(result.frames, 62, 1);
    EXPECT_THAT(result.errors, testing::ContainsRegex("Average FPS: (59.9|60.0).* \\(1 frames\\)"));
    EXPECT_TRUE(file_exists(".hoxel/nvram/card.nv"));
}

TEST_F(Running, AFrameBudgetEndsTheRunWhileANoticeWaitsForTheUser) {
    // Nobody answers: the legal notice, the known problems and the information page each wait for as many frames as
    // the budget gives the machine, and then the run ends.
    const SystemDriver broken = card_with(construct_test_card, GAME_NOT_WORKING);
    const SystemDriver working = card_with(construct_test_card);
    const std::vector<std::string> budget = {"-frames_to_run", "30"};
    // Copies the budget's arguments and appends to the copy, so one case does not change the
    // arguments of the next.
    const auto skip = [&](std::initializer_list<std::string> more) {
        std::vector<std::string> arguments = budget;
        arguments.insert(arguments.end(), more);
        return arguments;
    };
    const struct {
        const SystemDriver* system;
        std::vector<std::string> arguments;
    } cases[] = {
        {&broken, budget},
        {&broken, skip({"-skip_disclaimer"})},
        {&working, skip({"-skip_disclaimer"})},
    };
    // The three cases stop at three different notices: the first at the legal notice, the second,
    // which skips it, at the known problems, and the third, which has no such problems, at the
    // information page.
    for (const auto& [system, arguments] : cases) {
        int notice_frames = 0;
        // A run that went on would be ended here, well after its budget, rather than hang the test.
        const auto wait = [&](int frame) {
            notice_frames += ui_notice_on_screen();
            if (frame == 300) request_quit();
        };
        const RunResult result = run({.arguments = arguments, .system = system, .on_notice = wait});
        EXPECT_EQ(result.exit_code, 0);
        // No frame of the machine itself has run, as the budget was used up while the notice was
        // still waiting.
        EXPECT_EQ(result.frames, 0);
        EXPECT_EQ(notice_frames, 30) << arguments.back();
    }
}

TEST_F(Running, TheAverageFrameRateIsRightAfterHoursOfRunning) {
    // The host's clock passes 2^32 microseconds during the measurement.
    const auto late = [](int frame) {
        // Puts the clock two seconds, about 120 frames, before 2^32. Counting starts after some
        // sixty frames, so the clock passes that value while the rate is being measured, and a
        // time cut to 32 bits would spoil the average.
        if (frame == 1) headless.now = (s64{1} << 32) - 2'000'000;
    };
    const RunResult result = run({.frames = 300, .on_frame = late, .capture_output = true});
    EXPECT_THAT(result.errors, testing::ContainsRegex("Average FPS: (59\\.9|60\\.0).* \\(24[0-9] frames\\)"));
}

TEST_F(Running, ClosingTheWindowSavesWhateverIsOnTheScreen) {
    // The second key is pressed in frame 10, so that whatever it brings up is still there when the
    // run ends at frame 20.
    for (int runs = 0; const ControlCode key : {KEYCODE_Z, KEYCODE_P, KEYCODE_TAB, KEYCODE_F4, KEYCODE_F7}) {
        const RunResult result = run({.frames = 20, .presses = {{2, KEYCODE_LCONTROL, 3}, {10, key}}});
        EXPECT_EQ(result.exit_code, 0);
        // Holding the control key for three frames adds 3 to a count that the card keeps in its
        // saved memory. Each run starts from what the last one saved, so the value goes 3, 6, 9,
        // 12, 15, and one lost save would fail the later runs too.
        EXPECT_THAT(read_file(".hoxel/nvram/card.nv"), ElementsAre(3 * ++runs));
    }
    // Here the end is asked for while a notice is up, before the machine has run a frame, and it
    // still counts as an orderly end.
    const RunResult at_a_notice = run({.on_notice = [](int) { request_quit(); }});
    EXPECT_EQ(at_a_notice.exit_code, 0);
    EXPECT_EQ(at_a_notice.frames, 0);
}

TEST_F(Running, SoundHasItsPitchAndLengthAndFallsSilentInAPause) {
    for (const char* timing : {"-timer", "-notimer"}) {
        const SoundRecording sound = run({.arguments = {timing}, .frames = 600}).sound;
        // 600 frames are ten seconds, at 22050 samples a second. With the timer the length may be
        // off by about one frame's sound, some 368 samples; without it, by a single sample.
        EXPECT_NEAR(sound.samples.size(), 220500, timing == std::string("-timer") ? 400 : 1);
        EXPECT_NEAR(Track::from_interleaved(sound.samples, sound.rate).pitch(), 1000, 0.5);
    }
    const RunResult paused = run({.frames = 90, .presses = {{30, KEYCODE_P}, {60, KEYCODE_P}}});
    // The pause lasts from frame 30 to 60, so 60 of the 90 frames make sound: one second, or 22050
    // samples, give or take about two frames.
    EXPECT_NEAR(paused.sound.samples.size(), 22050, 800);

    // Pausing and going on again must also work when the host has no sound device to silence.
    const RunResult deaf = run({.presses = {{2, KEYCODE_P, 1}, {5, KEYCODE_P, 1}}, .host = {.has_sound = false}});
    EXPECT_EQ(deaf.exit_code, 0);
    EXPECT_TRUE(run({.arguments = {"-nosound"}}).sound.samples.empty());
}

TEST_F(Running, KeysAndJoysticksReachThePortsAndARecordingPlaysThemBack) {
    const auto move_stick = [](int frame) {
        // Indexed by the frame, which reaches 10, so the table needs eleven entries. The values in
        // frames 6 and 7 lie on either side of the point where the stick counts as pushed.
        constexpr int positions[] = {0, 0, 0, 0, 0, 0, -16384, -16385, 32767, 0, 0};
        joystick_set_axis(0, 0, positions[frame]);
        joystick_set_button(0, 0, frame == 9);
        // This is the seventh joystick, while the host's list of inputs ends with the sixth. The
        // press has to be ignored, and it leaves no mark in the trace.
        joystick_set_button(6, 0, true);
    };
    const std::string live = port_trace({.arguments = {"-joytype", "7", "-record", "session"},
                                         .presses = {{1, KEYCODE_A, 2}, {2, KEYCODE_LEFT, 2}},
                                         .on_frame = move_stick,
                                         .host = with_joystick});
    // Each input shows one frame after it is set. The A key gives 4 in frames 2 and 3 and the left
    // key 2 in frames 3 and 4, hence 4, 6, 2. The stick at -16384 gives nothing, -16385 gives 2 in
    // frame 8, and the button gives 1 in frame 10.
    EXPECT_EQ(live, "0462000201");
    // The recording opens with the system's name, filled up with zero bytes to 32.
    EXPECT_EQ(read_text_file(".hoxel/inp/session.inp").substr(0, 32), "card" + std::string(28, '\0'));

    // The recording names its system, and waits for Return.
    ASSERT_TRUE(std::freopen("/dev/null", "r", stdin));
    const SystemDriver other{.name = "other"};
    // No keys or joysticks are set up here, so the trace can only come from the recording. The run
    // is started for another system, and the recorded name has to lead it to the card among the
    // systems given.
    EXPECT_EQ(port_trace({.arguments = {"-playback", "session"}, .system = &other, .systems = {&driver_card}}), live);
}

TEST_F(Running, TypedTextPressesTheKeysOfAComputerInTurn) {
    static constexpr PortDefinitionEntry keys[] = {
        port_start(ACTIVE_HIGH),
        port_key(1, "A", {KEYCODE_A}, 'a', 'A'),
        port_key(2, "Return", {KEYCODE_ENTER}, '\r'),
        port_key(4, "Shift", {KEYCODE_LSHIFT}, TYPED_SHIFT_1),
    };
    SystemDriver computer = card_with(construct_test_card, GAME_COMPUTER);
    computer.input_port_list = keys;
    std::string trace = port_trace({.system = &computer, .frames = 120, .typing = {{5, "aaA\n"}}});
    // How many frames a key is held does not matter here, so equal neighbours are reduced to one.
    trace.erase(std::unique(trace.begin(), trace.end()), trace.end());
    // The two small letters read 1, 0, 1, 0: the key has to come up between them, or they would
    // run together into one press. The capital is key and shift together, 1 + 4 = 5, and Return is
    // 2.
    EXPECT_EQ(trace, "010105020");
}

TEST_F(Running, MouseAnalogAxesAndGamePadsAreRead) {
    run({.arguments = {"-joytype", "7", "-analogstick", "-usbpspad"},
         .frames = 2,
         .on_frame =
             [](int frame) {
                 // Inputs are set in frame 1 and read in frame 2, after the machine has polled
                 // them.
                 if (frame == 1) {
                     // The value 0x81 has bits 0 and 7 set, which are mouse buttons 1 and 8.
                     headless.mouse = {.buttons = 0x81, .x = 5, .y = -3};
                     joystick_set_axis(0, 1, -20000);
                     joystick_set_button(0, 15, true);
                     return;
                 }
                 // With the pad option, the stick's sixteenth button reads as a push to the left.
                 EXPECT_EQ(readinputport(0) & CARD_LEFT, CARD_LEFT);
                 EXPECT_THAT(osd_analogjoy_read(0, {}), ElementsAre(0, -20000, 0, 0));
                 EXPECT_EQ(osd_trak_read(0).y, -3);
                 EXPECT_EQ(osd_trak_read(1).y, 0);
                 EXPECT_STREQ(osd_get_joy_list()[199].name, "Mouse 1 button 8");
                 // Button 8 has code 192 + 7 = 199. Its neighbour 198 is up, and 200 lies just
                 // past the end of the list and has to read as not pressed.
                 EXPECT_TRUE(osd_is_joy_pressed(199) && !osd_is_joy_pressed(198) && !osd_is_joy_pressed(200));
             },
         .host = with_joystick});
}

TEST(HostInputs, EveryJoystickInputAndMouseButtonHasItsNameAndStandardCode) {
    // Joystick 1 takes the standard codes from 105 on, each further one 16 more; only the first four have any.
    constexpr ControlCode NO_STANDARD_CODE = 0x8001;
    // A joystick takes 32 codes, 16 for the directions of its axes and then 16 for its buttons, so
    // code 121 is 3 * 32 + 16 + 9, button 10 of joystick 4. Its standard code is 105 + 3 * 16 for
    // the stick, 4 for the axes and 9 for the button: 166. The mouse buttons follow the sixth
    // joystick, from 192 on.
    const std::tuple<u32, const char*, ControlCode> cases[] = {
        {0, "Joy 1 axis 1 neg", 105},
        {3, "Joy 1 axis 2 pos", 108},
        {4, "Joy 1 axis 3 neg", NO_STANDARD_CODE},
        {16, "Joy 1 button 1", 109},
        {25, "Joy 1 button 10", 118},
        {26, "Joy 1 button 11", NO_STANDARD_CODE},
        {33, "Joy 2 axis 1 pos", 122},
        {48, "Joy 2 button 1", 125},
        {96, "Joy 4 axis 1 neg", 153},
        {121, "Joy 4 button 10", 166},
        {128, "Joy 5 axis 1 neg", NO_STANDARD_CODE},
        {191, "Joy 6 button 16", NO_STANDARD_CODE},
        {192, "Mouse 1 button 1", NO_STANDARD_CODE},
        {199, "Mouse 1 button 8", NO_STANDARD_CODE},
    };
    const std::span<const HostInputEntry> list = osd_get_joy_list();
    // Ends the test here if the list has another length, since the codes below index it directly.
    ASSERT_EQ(list.size(), 200u);
    // A code can be used as an index only as long as each entry stands at the place of its own
    // code.
    for (u32 code = 0; code < list.size(); ++code) EXPECT_EQ(list[code].host_code, code);
    for (const auto& [code, name, standard_code] : cases) {
        EXPECT_STREQ(list[code].name, name);
        EXPECT_EQ(list[code].standard_code, standard_code) << name;
    }
}

TEST_F(Running, RapidFireIsSetInItsMenuAndKept) {
    const std::vector<std::string> arguments = {"-joytype", "7", "-rapidfire"};
    // The button is down in frames 3 to 10, which the trace shows as frames 4 to 11.
    const auto hold_button = [](int frame) { joystick_set_button(0, 0, frame >= 3 && frame < 11); };
    const auto trace = [&] {
        return port_trace({.arguments = arguments, .frames = 13, .on_frame = hold_button, .host = with_joystick});
    };
    // Works the menu inside a running machine and leaves the settings to be saved at its end,
    // where the next trace finds them. The menu draws into a bitmap of its own, and the value that
    // it returns has to be handed back to it in the next frame.
    const auto use_menu = [&](std::vector<ControlCode> keys) {
        Bitmap bitmap(CARD_WIDTH, CARD_HEIGHT, 16);
        int page_value = 1;
        run({.arguments = arguments, .frames = 2 * static_cast<int>(keys.size()), .on_frame = [&](int frame) {
                 // A key takes two frames, down in the odd one and up in the even one, so that the
                 // same key twice in a row counts as two presses. Frames 1 and 2 both give index
                 // 0, frames 3 and 4 index 1.
                 headless_key(keys[(frame - 1) / 2], frame % 2);
                 page_value = setrapidfire(bitmap, page_value);
             }});
    };
    EXPECT_EQ(trace(), "0001111111100");
    use_menu({KEYCODE_ENTER});
    EXPECT_EQ(trace(), "0001001100100");
    use_menu({KEYCODE_ENTER, KEYCODE_LEFT, KEYCODE_LEFT, KEYCODE_DOWN, KEYCODE_ENTER, KEYCODE_ENTER, KEYCODE_ENTER});
    // Like any button that is down when the machine starts, it counts only after its first release.
    EXPECT_EQ(trace(), "0000010101011");

    // The second button has become the switch; the first charges at speed 128.
    const std::vector<u8> file = read_file("cfg/card.rpf");
    // Ends the test if the file is shorter, as the next line reads its first twelve bytes.
    ASSERT_EQ(file.size(), 176);
    EXPECT_THAT(std::vector(file.begin(), file.begin() + 12), ElementsAre(1, 0, 0, 0, 128, 2, 0, 0, 64, 0, 0, 0));
    const auto switch_off = [](int frame) {
        joystick_set_button(0, 0, frame <= 2);
        joystick_set_button(0, 1, frame == 5);
    };
    // The first button now acts when it is let go: it is released in frame 3 and shows as 1 from
    // frame 4. The switch pressed in frame 5 turns it off from frame 6.
    EXPECT_EQ(port_trace({.arguments = arguments, .frames = 7, .on_frame = switch_off, .host = with_joystick}),
              "0001100");
}

// A run that is killed as it saves the rapid fire settings leaves the hidden file that it wrote them to; the next save
// of them removes it, as the other settings files' saves do, and nothing else there.
TEST_F(Running, WhatAKilledRunLeftOfTheRapidFireSettingsIsRemovedByTheNextSave) {
    write_file("cfg/.card.rpf.AbC123", "left by a killed run");
    // This ending has six characters, just as the leftover's has, so the length of the ending
    // alone cannot decide what is removed.
    write_file("cfg/.card.rpf.backup", "the user's own");
    run({.arguments = {"-rapidfire"}});
    std::vector<std::string> names;
    // The folder is listed in no particular order, so the names are compared without regard to it.
    for (const auto& entry : std::filesystem::directory_iterator("cfg")) names.push_back(entry.path().filename());
    EXPECT_THAT(names, testing::UnorderedElementsAre(".card.rpf.backup", "card.rpf"));
}

TEST_F(Running, ControllerFilesChangeTheDefaultKeysFromGeneralToSpecific) {
    write_file("ctrlr/default.ini", "KEYCODE_LEFT KEYCODE_J\nP1_BUTTON1 KEYCODE_Q\n");
    write_file("ctrlr/pad/default.ini", "ctrlrname 'Big Pad' # a comment\r\nP1_BUTTON1 KEYCODE_W\n");
    write_file("ctrlr/pad/cards.ini", "KEYCODE_J \"KEYCODE_H KEYCODE_G\"\nthrottle 0\nKEYCODE_H KEYCODE_G\n");
    write_file("ctrlr/pad/card.ini", "P1_BUTTON1 \"KEYCODE_E | KEYCODE_R\"\n");
    // Seven keys are pressed one after the other, a frame each, and the last shows one frame
    // later, which makes eight.
    RunScript script{.frames = 8};
    for (int frame = 1;
         const ControlCode key : {KEYCODE_LEFT, KEYCODE_J, KEYCODE_H, KEYCODE_Q, KEYCODE_W, KEYCODE_E, KEYCODE_R})
        script.presses.push_back({frame++, key, 1});

    script.arguments = {"-ctrlr", "STANDARD"};
    // Only the general file applies: J, pressed in frame 2, is left and Q, pressed in frame 4, is
    // the button, while the original left key does nothing.
    EXPECT_EQ(port_trace(script), "00201000");
    script.arguments = {"-ctrlr", "pad"};
    // The pad's files go over the general one: left has moved from J to H, and the button from Q
    // past W to both E and R, named by the most specific file.
    EXPECT_EQ(port_trace(script), "00020011");
    script.capture_output = true;
    EXPECT_THAT(run(script).errors, HasSubstr("trying to parse ctrlr file pad/cards.ini\n"
                                              "error: can't map \"KEYCODE_J\" to \"KEYCODE_H KEYCODE_G\"\n"
                                              "error: unknown option throttle, on line 2 of file: cards\n"
                                              "problem parsing ctrlr file pad/cards.ini\n"));
}

// One far longer than any that assigns controls, such as a file of gigabytes, is refused with a word before it is read.
TEST_F(Running, AControllerFileFarLongerThanAnyIsRefusedUnread) {
    write_file("ctrlr/default.ini", "KEYCODE_LEFT KEYCODE_J\n");
    // Makes the file one byte too long. The line at its start stays valid, so if the file were
    // read after all, J would move the card left and the trace below would show it.
    std::filesystem::resize_file("ctrlr/default.ini", 16_MiB + 1);
    RunScript script{.frames = 3, .presses = {{1, KEYCODE_J, 1}}};
    EXPECT_EQ(port_trace(script), "000");
    script.capture_output = true;
    EXPECT_THAT(run(script).errors, HasSubstr("trying to parse ctrlr file default.ini\n"
                                              "error: ctrlr file default.ini holds 16777217 bytes, more than the "
                                              "16777216 that one may hold, ignoring it\n"));

    // In a controller's archive, by the length that the archive gives, without inflating it: a member that is not
    // what its directory says would be found damaged, and not be told of at all.
    std::filesystem::remove("ctrlr/default.ini");
    write_file("default.ini", "KEYCODE_LEFT KEYCODE_J\n");
    shell("zip -q ctrlr/pad.zip default.ini");
    // The archive stays tiny and only claims this length, 4026531840 bytes, so the refusal has to
    // come from the claim.
    declare_member_size("ctrlr/pad.zip", 0xF000'0000);
    script.arguments = {"-ctrlr", "pad"};
    EXPECT_THAT(run(script).errors, HasSubstr("trying to parse ctrlr file pad/default.ini\n"
                                              "error: ctrlr file pad/default.ini holds 4026531840 bytes, more than "
                                              "the 16777216 that one may hold, ignoring it\n"));
}

// So is a language file, which would be read through to its end at every start.
TEST_F(Running, ALanguageFileFarLongerThanAnyIsRefusedUnread) {
    write_file("deutsch.lng", "[Strings]\nOn\nAn\n");
    std::string shown;
    RunScript script{.arguments = {"-language", "deutsch"}, .frames = 1, .capture_output = true};
    // The string is fetched while the machine runs and is replaced in each run, so the two checks
    // below see their own run's language.
    script.on_frame = [&](int) { shown = ui_getstring(STR_ON); };
    const std::string refusal = "error: language file deutsch.lng holds 16777217 bytes, more than the 16777216 that "
                                "one may hold, ignoring it\n";
    // The same file is first used at its normal length, which proves that it is valid and that the
    // later refusal is due to the length alone.
    EXPECT_THAT(run(script).errors, testing::Not(HasSubstr(refusal)));
    EXPECT_EQ(shown, "An");
    std::filesystem::resize_file("deutsch.lng", 16_MiB + 1);
    EXPECT_THAT(run(script).errors, HasSubstr(refusal));
    // With the file refused, the built-in text is back.
    EXPECT_EQ(shown, "On");
}

// Artwork that no display can hold, or a description far longer than any, is left out with a word that names its file,
// and the game runs; a faulty piece still stops the start, but with the file and the fault named.
TEST_F(Running, ArtworkThatCannotBeShownIsNamedAndTheGameRunsWithoutIt) {
    write_file("artwork/card/red.png", rgba_png(1, 1, {0xFFFF0000}));
    const std::string far_off = "warning: artwork card/card.art places the piece 'far' where no display can hold it "
                                "(16777216 pixels, 65535 a side); it is left out\n";
    const std::string piece = "far:\nlayer=bezel\nfile=red.png\n";
    const std::tuple<std::string, int, std::string> cases[] = {
        {piece + "position=0,0,100000,100000", 0, far_off},
        {piece + "position=-1e30,-1e30,1e30,1e30", 0, far_off},
        {"p:\nfile=red.png\nposition=0,0,1,1", 1,
         "error: artwork card/card.art: the piece 'p' has no layer (-noartwork runs without artwork)\n"},
    };
    const RunScript script{.frames = 2, .capture_output = true};
    // The first two pieces are larger than a display can be, one by its size and one by numbers
    // beyond any integer's range, and they are left out. The last has no layer and stops the
    // start.
    for (const auto& [description, exit_code, told] : cases) {
        write_file("artwork/card/card.art", description);
        const RunResult result = run(script);
        EXPECT_EQ(result.exit_code, exit_code) << description;
        EXPECT_THAT(result.errors, HasSubstr(told));
        // An exit code of 0 asks for both frames, a code of 1 for none, as the machine never
        // starts.
        EXPECT_EQ(result.frames, 2 * (1 - exit_code));
    }

    // The piece is as large as the screen and stands directly to its right, so the picture is
    // twice as wide with the artwork. The width thus tells below whether the artwork was used.
    write_file("artwork/card/card.art", "beside:\nlayer=bezel\nfile=red.png\nposition=1,0,2,1\n");
    const int width_with_artwork = run(script).picture.width;
    std::filesystem::resize_file("artwork/card/card.art", 16_MiB + 1);
    RunResult result = run(script);
    EXPECT_THAT(result.errors, HasSubstr("error: artwork file card/card.art holds 16777217 bytes, more than the "
                                         "16777216 that one may hold, ignoring it\n"));
    EXPECT_EQ(2 * result.picture.width, width_with_artwork);

    // In the system's archive, by the length that the archive gives, without inflating it.
    std::filesystem::rename("artwork/card/card.art", "card.art");
    // Cuts the file back to a harmless 100 bytes, so that the length declared for it is the only
    // thing that can be too long.
    std::filesystem::resize_file("card.art", 100);
    shell("zip -q artwork/card.zip card.art");
    declare_member_size("artwork/card.zip", 0xF000'0000);
    result = run(script);
    EXPECT_THAT(result.errors, HasSubstr("error: artwork file card/card.art holds 4026531840 bytes, more than the "
                                         "16777216 that one may hold, ignoring it\n"));
    EXPECT_EQ(2 * result.picture.width, width_with_artwork);
}

TEST_F(Running, MemoryIsReadAtTheEndHoweverTheRunEnds) {
    // Writes the frame's number at 0x8001, so the value found there afterwards names the last
    // frame that ran.
    const auto count = [](int frame) { cpunum_write_byte(0, 0x8001, frame); };
    // The run ends by itself after ten frames. The address before stays 0, which shows that two
    // bytes are read in the order of their addresses.
    EXPECT_THAT(run({.peeks = {{0, 0x8000, 2}}, .on_frame = count}).memory, ElementsAre(ElementsAre(0, 10)));
    // The escape key ends this run in frame 5, and the memory is still read.
    EXPECT_THAT(run({.presses = {{5, KEYCODE_ESC}}, .peeks = {{0, 0x8001}}, .on_frame = count}).memory,
                ElementsAre(ElementsAre(5)));
}

TEST(Keyboard, QueuesALimitedNumberOfEvents) {
    // No machine is run here, so events and key states from earlier tests have to be cleared by
    // hand.
    headless_reset();
    // Even events press the key and odd ones release it, so the 257th, number 256, is a press.
    for (int event = 0; event < 257; ++event) hoxan_keyboard_register_event({event % 2 == 0, 30, U'a'});
    // The queue is full after 256 events, but the last press still counts for the state of the
    // key.
    EXPECT_TRUE(osd_is_key_pressed(30));
    // A press gives its character and a release gives 0. The read after the 256th finds nothing
    // more, as the last press was not queued.
    for (int event = 0; event < 257; ++event)
        EXPECT_EQ(osd_readkey_unicode(false), event % 2 == 0 && event < 256 ? U'a' : 0);
    // Called with true, it gives no character either, and afterwards the key no longer counts as
    // held, although no release has arrived.
    EXPECT_EQ(osd_readkey_unicode(true), 0);
    EXPECT_FALSE(osd_is_key_pressed(30));
}
