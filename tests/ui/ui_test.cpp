// The on-screen interface, worked by scripted keys and read back from the pictures that the host shows.
#include "base/byte_writer.h"
#include "base/version.h"
#include "core/machine.h"
#include "core/message.h"
#include "core/regions.h"
#include "core/timer.h"
#include "files/file.h"
#include "frontend/quit.h"
#include "host/audio.h"
#include "host/files.h"
#include "input/port_list.h"
#include "input/ports.h"
#include "media/cartslot.h"
#include "media/cassette.h"
#include "sound/mixer.h"
#include "sound/sound.h"
#include "support/png_file.h"
#include "support/scratch.h"
#include "support/user_script.h"
#include "ui/glyphs.h"
#include "ui/page.h"
#include "ui/user_interface.h"
#include "video/drawgfx.h"
#include "video/generic.h"
#include "video/palette.h"
#include "video/tilemap.h"

#include <gmock/gmock.h>
#include <set>

using namespace testing;

namespace {

// Builds a small imaginary machine, runs it headless with queued key presses, and checks the text
// and pixels of the picture that comes out. A test in the fixture first fills its script with
// taps, waits and checks; nothing of it happens until the run starts, so files and driver changes
// made in the test body are in place before the first frame. The tests at the end call the text
// wrapping and read the glyph table directly, with no machine at all. The colour here is the
// machine's pen 0, so a screen full of it has no interface left on it.
constexpr u32 BACKGROUND = 0x204080;

// Counts calls of machine_init. The start of a run counts too, so a test that wants only its own
// resets sets this to 0 from within the script.
int resets = 0;

// One bit per pixel and 64 bits per tile make 8 bytes, so 256 tiles fill the 0x800 bytes of the
// region below exactly. A change to one of these numbers needs the others changed with it.
constexpr GfxDecodeLayout tile_layout = {8, 8, 256, 1, {0}, gfx_steps(1), gfx_steps(8), 64};
// Two colour sets of two pens each use up the four entries that construct gives the colour table.
constexpr GfxDecodeEntry gfx_list[] = {{REGION_GFX1, 0, &tile_layout, 0, 2}};
constexpr RomModule roms[] = {rom_region(REGION_GFX1, 0x800)};

// The levels 40 and 80 are the starting points of the sums in the slider test, and the names are
// what its pages show. The order of allocation matters as well: Noise is channel 1 there.
constexpr CustomSoundInterface two_channels = {
    .start =
        [](const SoundSlot&) {
            mixer_set_name(mixer_allocate_channel(40), "Tone");
            mixer_set_name(mixer_allocate_channel(80), "Noise");
            return true;
        },
};

// The base for nearly all the tests; those that need more call it first from their own constructor
// and then add to the description or override parts of it.
void construct(MachineDescription& machine) {
    machine.set_screen(320, 240);
    // More than 256 colours, so that the palette viewer has something to show beyond colour 255.
    machine.palette_size = 300;
    machine.color_table_len = 4;
    machine.gfx_decode_list = gfx_list;
    machine.palette_init = [](std::span<u16>, std::span<const u8>) {
        // The casts to u8 let the values wrap, so red repeats every 16 colours while green tells
        // the rows apart. Colour 0 is 0x20, 0x40, 0x80, which is BACKGROUND, and colour 1 is
        // 0x304180.
        for (int i = 0; i < 300; ++i) palette_set_color(i, u8(0x20 + i * 16), u8(0x40 + i), 0x80);
    };
    machine.machine_init = [] { ++resets; };
    // Repaints the whole clip with pen 0 at each update, so whatever the interface drew over the
    // screen is gone once it stops drawing. The tests of a picture kept between frames replace
    // this.
    machine.video_update = [](Bitmap& bitmap, const Rect& clip) { fillbitmap(bitmap, Machine->pens[0], clip); };
    machine_add_sound(machine, "custom", two_channels);
}

// The loader takes any contents, so the cartridge tests can use files of a single letter. Two
// cassette decks are needed for the tape page to have a second one to turn to.
void configure_devices(DeviceConfigBlock& config) {
    config.add(cartslot_specify({.extensions = "rom", .load = [](ImageSlot&, std::span<const u8>) { return true; }}));
    config.add(cassette_device_specify({.count = 2, .default_state = CASSETTE_STOPPED}));
}

// Port numbers count the port_start entries from 0: the button and the key are port 0, the
// switches port 1, the paddle port 2. Port 1 starts as 0x01 | 0x0C = 0x0D. The monitor's default
// 0x0C matches neither of its settings, which the tests rely on to see INVALID.
constexpr PortDefinitionEntry ports[] = {
    port_start(),
    port_bit(0x01, P1_BUTTON1),
    port_key(0x02, "Break", KEYCODE_END),
    port_start(),
    dip_switch(0x03, 0x01, "Lives"),
    dip_setting(0x01, "3"),
    dip_setting(0x02, "5"),
    dip_setting(0x03, "Endless").with(IPF_CHEAT),
    config_switch(0x0C, 0x0C, "Monitor"),
    config_setting(0x04, "Green"),
    config_setting(0x08, "Colour"),
    port_start(),
    port_analog(0xFF, 0x80, P1_PADDLE, {.key_delta = 2}),
};

// Holds the scratch folder, the key script and the driver that a test may alter before it runs.
// Since the folder lasts for the whole test, a second run finds what the first one saved, such as
// mixer levels or the accepted legal notice.
class Ui : public Test {
protected:
    ScratchFolder folder;
    UserScript user;
    SystemDriver system = {
        .name = "panel",
        .description = "Test Panel",
        .year = "1984",
        .maker = "Nobody",
        .machine_constructor = construct,
        .input_port_list = ports,
        .rom_list = roms,
        .device_config_constructor = configure_devices,
    };

    // Plays the queued script to its end and then empties it, so that a test can queue another and
    // run again. A script that did not get to its end fails here, with the last screen as the
    // message; without that check, steps never reached would go unnoticed.
    void run(std::vector<std::string> arguments = {}) {
        EXPECT_EQ(user.run({.arguments = std::move(arguments), .system = &system}).exit_code, 0);
        EXPECT_TRUE(user.finished()) << screen_text();
        user = {};
    }

    // Queues the check for this point of the script instead of making it now. The text is captured
    // by value because the lambda runs long after the argument is gone.
    void expect_text(const std::string& text) {
        user.then([text] { EXPECT_THAT(screen_text(), HasSubstr(text)); });
    }

    // Every one of the 320 x 240 pixels must be the background colour, so this also fails if the
    // picture is dimmed or has another size.
    void expect_clean_screen() {
        user.then([] { EXPECT_TRUE(std::ranges::count(headless_picture().pixels, BACKGROUND) == 320 * 240); });
    }

    void expect_port(int port, int value) {
        user.then([=] { EXPECT_EQ(readinputport(port), value); });
    }

    /// The different pages shown before the machine starts, for a user who presses a key every few frames.
    std::vector<std::string> notices(std::vector<ControlCode> keys, RunScript script = {}) {
        std::vector<std::string> pages;
        script.system = &system;
        script.on_notice = [&](int frame) {
            const std::string text = screen_text();
            if (!text.empty() && (pages.empty() || pages.back() != text)) pages.push_back(text);
            // Each key gets four frames and is down only in the second of them: key 0 in frame 1,
            // key 1 in frame 5. It is up again before the next one goes down, so no two keys
            // overlap.
            const size_t key = frame / 4;
            if (key < keys.size()) headless_key(keys[key], frame % 4 == 1);
            // Ends a run that still waits at a notice. With four keys this comes at frame 24, with
            // none at frame 8, which leaves the last page time to be recorded.
            if (key > keys.size() + 1) frontend::request_quit();
        };
        frames_run = run_program(script).frames;
        return pages;
    }

    // Frames of the machine itself in the last call of notices; 0 means that it never started.
    int frames_run = 0;
};

TEST_F(Ui, NoticesWaitForTheirAnswers) {
    const auto legal = AllOf(HasSubstr("forbidden by copyright law."), HasSubstr("\"Test"));
    const auto warning = AllOf(HasSubstr("known problems"), HasSubstr("The game lacks sound."));
    const auto machine =
        AllOf(HasSubstr("1984 Nobody"), HasSubstr("Z80 3.579545 MHz\n"), HasSubstr("Z80 500.000 kHz (sound)"),
              HasSubstr("320 x 240 (H) 60.000000 Hz"), HasSubstr(std::string("hoxel ") + build_version));
    const auto images = AllOf(HasSubstr("Cartridge: ---"), HasSubstr("Press Any Key"));
    system.flags = GAME_NO_SOUND;
    // The two clocks lie on either side of 1 MHz, to see both the MHz and the kHz form on the
    // machine page.
    system.machine_constructor = [](MachineDescription& description) {
        construct(description);
        machine_add_cpu(description, {.cpu_type = CPU_Z80, .clock_hz = 3579545});
        machine_add_cpu(description, {.cpu_type = CPU_Z80, .clock_hz = 500000, .flags = CPU_AUDIO_CPU});
    };

    // K before O does not count, so after O the notice still waits for a K, and Escape ends the
    // run there. Only the legal page is seen and the machine runs no frame.
    EXPECT_THAT(notices({KEYCODE_K, KEYCODE_O, KEYCODE_ESC, KEYCODE_K}), ElementsAre(legal));
    EXPECT_EQ(frames_run, 0);
    // O and K answer the legal notice, Left and Right the warning, and X the machine page. On the
    // last page Escape is just any key, so the machine starts instead of ending.
    EXPECT_THAT(notices({KEYCODE_O, KEYCODE_K, KEYCODE_LEFT, KEYCODE_RIGHT, KEYCODE_X, KEYCODE_ESC}),
                ElementsAre(legal, warning, machine, images));
    EXPECT_EQ(frames_run, 10);

    // The flag for missing sound stays set, yet only the graver warning is expected on the page.
    system.flags |= GAME_NOT_WORKING;
    EXPECT_THAT(notices({}), ElementsAre(AllOf(HasSubstr("DOESN'T WORK PROPERLY"), Not(HasSubstr("lacks sound")))))
        << "the legal notice is for the first run only";

    // K is looked at only once O is typed, so a K held from before counts as soon as O comes.
    SystemDriver first_run = system;
    // Under a new name the driver counts as not yet run, so the legal notice, already accepted for
    // panel, comes up again.
    first_run.name = "heldk";
    std::vector<std::string> pages;
    run_program({.system = &first_run, .on_notice = [&](int frame) {
                     if (const std::string text = screen_text();
                         !text.empty() && (pages.empty() || pages.back() != text))
                         pages.push_back(text);
                     // K goes down in frame 1 and is still down when O comes in frame 4, so no
                     // fresh press of K follows O. The warning after it gets no new O and stays
                     // until the quit.
                     headless_key(KEYCODE_K, frame >= 1 && frame < 10);
                     headless_key(KEYCODE_O, frame >= 4 && frame < 6);
                     if (frame > 12) frontend::request_quit();
                 }});
    EXPECT_THAT(pages, ElementsAre(legal, HasSubstr("DOESN'T WORK PROPERLY")));
}

TEST_F(Ui, TranslationsAreShownAndNeverUsedAsFormats) {
    // Lines under [Strings] go in pairs, the text and then its translation. The first pair holds
    // stray format codes: only the first %s is replaced, by the description, and %n, %d and the
    // second %s must come out as plain characters.
    write_file("test.lng", "[LangInfo]\r\nVersion = 2\r\nLanguage=Test\r\n[Strings]\r\n; comment\r\n"
                           "IF YOU ARE NOT LEGALLY ENTITLED TO PLAY \"%s\" ON THIS EMULATOR, PRESS ESC.\r\n"
                           "%n%d caf\xE9 %s %s\r\n[empty slot]\r\n[leer]\r\nOff\r\nAus\r\n[strings]\r\nOn\r\nAn\r\n");
    EXPECT_THAT(notices({}, {.arguments = {"-language", "test"}}),
                ElementsAre(HasSubstr("%n%d caf\xE9 Test Panel %s")));
    // Within the strings a line in brackets is a text like any other, not a new section.
    EXPECT_STREQ(ui_getstring(STR_EMPTY_SLOT), "[leer]");
    EXPECT_STREQ(ui_getstring(STR_OFF), "Aus");
    // The lowercase [strings] does not count as the heading, so the On after it keeps its own
    // text.
    EXPECT_STREQ(ui_getstring(STR_ON), "On");
    EXPECT_EQ(ui_language_info().language, "Test");
    // Version is written with spaces around its equals sign and is not taken up, whereas Language,
    // written without them, is.
    EXPECT_EQ(ui_language_info().version, 0);

    // A new table replaces the old one entirely: Off was Aus a moment ago and is Off again, as its
    // line here has no translation after it. The 300 characters given for On are cut to 254.
    uistring_init(kalp_fopen_memory(as_bytes("[Strings]\nOn\n" + std::string(300, 'x') + "\nOff")).get());
    EXPECT_EQ(ui_getstring(STR_ON), std::string(254, 'x'));
    EXPECT_STREQ(ui_getstring(STR_OFF), "Off");
}

TEST_F(Ui, PauseFreezesTimeAndShiftStepsOneFrame) {
    // The script's lambdas hold this by reference and fill it during the run, which is why run
    // must be called before the test returns.
    double time = 0;
    const auto expect_frames_passed = [&](int frames) {
        // Emulated time in frames since the pause began, at 60 frames a second. It stands still
        // while paused, however many pictures the host shows.
        user.then([&time, frames] { EXPECT_NEAR((timer_get_time() - time) * 60, frames, 0.01); });
    };
    user.tap(KEYCODE_P).then([&] { time = timer_get_time(); }).wait(5);
    expect_frames_passed(0);
    user.tap_with(KEYCODE_RSHIFT, KEYCODE_P).wait(5);
    expect_frames_passed(1);

    user.tap(KEYCODE_F7);
    expect_text("Select position to load from");
    user.tap(KEYCODE_ESC);
    expect_text("Load cancelled");
    // A cancelled load must go back to the pause and not end it. At a pause brightness of 0.5 the
    // corner would be the plain background only if the machine were running again.
    user.then([] { EXPECT_NE(headless_picture().at(0, 0), BACKGROUND) << "still dimmed"; });
    expect_frames_passed(1);

    // The wait of two seconds lets the message about the load run out before the screen is
    // compared.
    user.tap(KEYCODE_P).wait(120);
    expect_clean_screen();
    user.tap_with(KEYCODE_LSHIFT, KEYCODE_F7).hold(KEYCODE_3_PAD).wait(1);
    expect_text("Save to position 3");
    run({"-pause_brightness", "0.5"});
}

// Shift held as the pause ends, by the pause key or as the menu closes, lets one frame pass and pauses again; the pause
// key, pressed anew once Shift is up, then ends the pause, in the frame that was let pass as in any later one. The
// menu closes a frame after its key, so that the frame let pass comes two frames after that key.
TEST_F(Ui, ThePauseKeyEndsThePauseInTheFrameThatShiftLetPass) {
    // The two ways to end a pause, each with the key that starts it and the key that ends it.
    const struct {
        const char* how;
        ControlCode opens, closes;
    } pauses[] = {{"pause key", KEYCODE_P, KEYCODE_P}, {"menu", KEYCODE_TAB, KEYCODE_ESC}};
    for (const auto& [how, opens, closes] : pauses) {
        for (int later = 2; later <= 4; ++later) {
            SCOPED_TRACE(testing::Message() << how << ", the pause key " << later << " frames after it ends");
            constexpr int END = 10, LAST = 40;
            RunScript script{.system = &system, .frames = LAST};
            // Shift is down in frames 9 to 11, around the closing key in frame 10, and the pause
            // key follows in frame 12, 13 or 14. For the menu, frame 12 is the very one that was
            // let pass.
            script.presses = {
                {5, opens, 1}, {END - 1, KEYCODE_LSHIFT, 3}, {END, closes, 1}, {END + later, KEYCODE_P, 1}};
            double resumed_at = 0, ended_at = 0;
            script.on_frame = [&](int frame) {
                // Time is measured over the last ten frames, long after all the keys. A press that
                // was missed leaves the machine paused and the difference at 0 instead of 10.
                if (frame == LAST - 10) resumed_at = timer_get_time();
                if (frame == LAST) ended_at = timer_get_time();
            };
            run_program(script);
            EXPECT_NEAR((ended_at - resumed_at) * 60, 10, 0.01) << "still paused";
        }
    }
}

TEST_F(Ui, EscapeLeavesTheMenuAndThenTheRun) {
    user.tap({KEYCODE_TAB, KEYCODE_ESC});
    expect_clean_screen();
    user.tap(KEYCODE_ESC).wait(100);
    // Calls the script directly, since run would demand that it finish. The second Escape has to
    // end the program during the wait of 100 frames, so the script is cut short on purpose.
    const RunResult result = user.run({.system = &system});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_LT(result.frames, 15);
}

TEST_F(Ui, SwitchPagesChangeThePorts) {
    user.tap(KEYCODE_TAB).choose("Dip Switches");
    expect_text("Lives 3\x10");
    // The first Right goes from 3 to 5 and the second finds nothing further, because Endless is
    // marked as a cheat. The line break straight after the 5 shows that no right arrow is drawn.
    user.tap(KEYCODE_RIGHT, 2);
    expect_text("Lives \x11 5\n");
    user.tap(KEYCODE_TAB);
    expect_clean_screen();
    // Lives at 5 is 0x02, and the monitor's untouched 0x0C makes 0x0E.
    expect_port(1, 0x0E);

    // Opened again, the menu is still on the switch page where Tab closed it.
    user.tap(KEYCODE_TAB);
    expect_text("Lives");
    user.choose("Return to Main Menu").choose("Configuration");
    expect_text("Monitor \x11 INVALID\x10");
    // The count is cleared inside the script, after the start has added its own. Right takes the
    // monitor to Green, 0x04, so the port reads 0x02 | 0x04 = 0x06, and the reset must keep both
    // choices.
    user.tap({KEYCODE_RIGHT, KEYCODE_ESC}).then([] { resets = 0; }).choose("Reset Machine").choose("Return to Machine");
    expect_port(1, 0x06);
    user.then([] { EXPECT_EQ(resets, 1); }).tap(KEYCODE_TAB);
    expect_text("\x1A Input (general)");
    run();
}

// A switch without settings stands at none of them: both ways are open, and Right takes the value of the next entry.
TEST_F(Ui, ASwitchWithoutSettingsTakesTheNextEntrysValue) {
    // Static, because the driver keeps only a view of the entries and captures nothing else to
    // hold them.
    static constexpr PortDefinitionEntry bare_ports[] = {
        port_start(),
        dip_switch(0x30, 0x10, "Speaker"),
        dip_switch(0x0C, 0x0C, "Lives"),
        dip_setting(0x0C, "3"),
    };
    system.input_port_list = bare_ports;
    user.tap(KEYCODE_TAB).choose("Dip Switches");
    expect_text("Speaker \x11 INVALID\x10");
    expect_port(0, 0x1C);
    user.tap({KEYCODE_RIGHT, KEYCODE_TAB});
    // Speaker takes 0x0C from the entry of Lives, which leaves its own bits 0x30 clear, so 0x1C
    // turns into 0x0C.
    expect_port(0, 0x0C);
    run();
}

TEST_F(Ui, AnalogPageTunesAControl) {
    // The speed starts at the paddle's key_delta of 2, so three steps down run into the lower end
    // at 1.
    user.tap(KEYCODE_TAB).choose("Analog Controls").tap(KEYCODE_LEFT, 3);
    // The last Down takes the selection off the sensitivity, so that no arrow stands between its
    // value and the line break that is looked for.
    user.tap({KEYCODE_DOWN, KEYCODE_RIGHT, KEYCODE_DOWN, KEYCODE_RIGHT, KEYCODE_DOWN});
    expect_text("Paddle Key/Joy Speed 1\n");
    expect_text("Paddle Reverse On\n");
    expect_text("Paddle Sensitivity 101%\n");
    run();
}

TEST_F(Ui, KeysAreAssignedAddedToAndCleared) {
    // An assignment is over once no key has been pressed for a while. This many frames is long
    // enough for that, and without the wait the next key would join the sequence.
    constexpr int SETTLED = 45;
    user.tap(KEYCODE_TAB).choose("Input (this machine)").choose("P1 Button 1").tap(KEYCODE_F7).wait(SETTLED);
    // Enter on the entry just assigned adds to it instead of replacing it, hence the "or". A
    // second press of A in the same sequence turns it into "not A".
    user.tap({KEYCODE_ENTER, KEYCODE_B, KEYCODE_A, KEYCODE_A}).wait(SETTLED);
    user.then([] { EXPECT_EQ(seq_name(input_ports()[1].seq), "F7 or B not A"); });
    user.choose("Break").tap(KEYCODE_A, 2).wait(SETTLED);
    user.then([] { EXPECT_EQ(input_ports()[2].seq, ControlSequence{CODE_DEFAULT}) << "'not A' alone is refused"; });

    user.tap(KEYCODE_ESC).choose("Input (general)").choose("Pause").tap(KEYCODE_SPACE).wait(SETTLED);
    // Escape while a key is awaited clears the assignment instead of leaving the page.
    user.choose("Reset Game").tap(KEYCODE_ESC);
    expect_text("Pause SPACE");
    expect_text("Reset Game None");
    // B without A satisfies the second half of the new sequence, so the button's bit is set.
    user.tap(KEYCODE_TAB).hold(KEYCODE_B).wait(2);
    expect_port(0, 0x01);
    run();
}

TEST_F(Ui, SlidersMoveTheirValues) {
    // The volume starts one step above its lowest value, so the second Left must change nothing.
    user.tap(KEYCODE_TILDE).then([] { osd_set_mastervolume(-31); }).tap(KEYCODE_LEFT, 2);
    expect_text("Volume -32dB");
    // A plain step is 5 and one with Control is 1: 40 goes to 35, then 36, then 35 again.
    user.tap({KEYCODE_DOWN, KEYCODE_LEFT})
        .tap_with(KEYCODE_RCONTROL, KEYCODE_RIGHT)
        .tap_with(KEYCODE_RCONTROL, KEYCODE_LEFT);
    expect_text("Tone Volume 35%");
    // From 40 and 80, Alt moves both channels and keeps their ratio: 45 and 90, then 50 and 100. A
    // third step would need 110 for Noise, so it changes neither.
    user.tap(KEYCODE_RIGHT).hold(KEYCODE_LALT).tap(KEYCODE_RIGHT, 3);
    expect_text("ALL CHANNELS Relative 50%");
    user.release(KEYCODE_LALT).tap(KEYCODE_DOWN);
    expect_text("Noise Volume 100%");
    user.tap(KEYCODE_DOWN).tap(KEYCODE_LEFT, 4);
    expect_text("Brightness 80%");
    // Brightness has to be back at 100 here, or the clean screen checked at the end would be
    // dimmed.
    user.tap(KEYCODE_RIGHT, 5).tap(KEYCODE_DOWN);
    expect_text("Gamma 1.00");
    user.tap(KEYCODE_TAB).then([] { EXPECT_FALSE(onscrd_active()); }).tap({KEYCODE_TILDE, KEYCODE_TILDE});
    expect_clean_screen();
    run();

    // A fresh run with no key pressed: the level of Noise must have been saved by the run before.
    user.then([] { EXPECT_EQ(mixer_get_mixing_level(1), 100); });
    run();
}

TEST_F(Ui, ClocksAndTheVectorBeamHaveSliders) {
    static constexpr ReadRange8 read_map[] = {{0x0000, 0xFFFF, HANDLER_NOP}};
    system.machine_constructor = [](MachineDescription& machine) {
        construct(machine);
        machine_add_cpu(machine, {.cpu_type = CPU_Z80, .clock_hz = 6000, .read_map = read_map});
        machine.video_flags |= VIDEO_TYPE_VECTOR;
    };
    // Three Downs pass Tone and Noise to reach the clock, where 100 + 5 + 5 - 1 gives 109.
    user.tap(KEYCODE_TILDE).tap(KEYCODE_DOWN, 3).tap(KEYCODE_RIGHT, 2).tap_with(KEYCODE_RCONTROL, KEYCODE_LEFT);
    expect_text("Overclock CPU0 109%");
    user.tap(KEYCODE_DOWN, 3).tap(KEYCODE_RIGHT);
    expect_text("Vector Flicker 5.00");
    user.tap(KEYCODE_DOWN).tap(KEYCODE_LEFT, 25);
    expect_text("Vector Intensity 0.50");
    run({"-cheat", "-vectorres", "400x300"});
}

TEST_F(Ui, MenuShowsOverArtworkAndLeavesNothingBehind) {
    write_file("artwork/panel/frame.png", rgba_png(400, 240, {0x40FF0000}));
    // The frame reaches 40 pixels past the 320 of the screen on either side, so the shown picture
    // is 400 wide.
    write_file("artwork/panel/panel.art", "bezel:\nlayer=bezel\nfile=frame.png\nposition=-40,0,360,240\n");
    Picture before;
    user.wait(2).then([&] { before = headless_picture(); }).tap(KEYCODE_TAB);
    expect_text("Input (general)");
    user.tap(KEYCODE_TAB).wait(5).then([&] {
        EXPECT_EQ(before.width, 400);
        EXPECT_TRUE(headless_picture().pixels == before.pixels);
    });
    run({"-artwork_resolution", "1"});
}

TEST_F(Ui, MenuLeavesNothingInAPictureShownInPlaceOfTheScreen) {
    system.machine_constructor = [](MachineDescription& machine) {
        construct(machine);
        machine.video_start = [] {
            if (!video_start_generic_bitmapped()) return false;
            // The bitmap is painted once, at the start, and only shown after that. Anything the
            // menu wrote into it would stay for good, which the usual repainting would hide.
            fillbitmap(tmpbitmap, Machine->pens[1]);
            return true;
        };
        machine.video_update = video_update_generic_shown;
    };
    // Looks at the machine's own bitmap, not at the host's picture, because a mark left there
    // could be covered on screen at that moment.
    const auto picture_is_untouched = [] {
        int others = 0;
        for (int y = 0; y < tmpbitmap.height(); ++y)
            others += int(std::ranges::count_if(std::span(tmpbitmap.row(y), 320),
                                                [](u16 pen) { return pen != Machine->pens[1]; }));
        EXPECT_EQ(others, 0);
    };
    Picture running, paused;
    user.wait(2).then([&] { running = headless_picture(); }).tap(KEYCODE_TAB);
    expect_text("Input (general)");
    user.then([&] {
        EXPECT_EQ(headless_picture().at(0, 0), running.at(0, 0)) << "the menu is over the picture";
        EXPECT_NE(running.at(0, 0), BACKGROUND);
        picture_is_untouched();
    });
    user.tap(KEYCODE_DOWN, 3).tap(KEYCODE_TAB).wait(5).then([&] {
        EXPECT_TRUE(headless_picture().pixels == running.pixels);
        picture_is_untouched();
    });

    // While paused the machine draws nothing new, and the menu goes over the same picture each frame.
    user.tap(KEYCODE_P).wait(2).then([&] { paused = headless_picture(); }).tap(KEYCODE_TAB);
    expect_text("Input (general)");
    user.tap(KEYCODE_DOWN, 2).tap(KEYCODE_UP).tap(KEYCODE_TAB).wait(5).then([&] {
        EXPECT_TRUE(headless_picture().pixels == paused.pixels);
        picture_is_untouched();
    });
    user.tap(KEYCODE_P).wait(5).then([&] { EXPECT_TRUE(headless_picture().pixels == running.pixels); });
    run({"-pause_brightness", "1"});
}

TEST_F(Ui, ViewerShowsPaletteColourTableGraphicsAndTilemaps) {
    system.machine_constructor = [](MachineDescription& machine) {
        construct(machine);
        machine.video_start = [] {
            const auto tile = [](Offset offset) { set_tile_info(0, offset, 0); };
            return tilemap_create(tile, tilemap_scan_rows, TILEMAP_OPAQUE, 8, 8, 32, 16) != nullptr;
        };
    };
    user.tap(KEYCODE_F4);
    expect_text("PALETTE");
    // Sixteen colours stand in a row, so 17 is the second cell of the second row. Its red is 0x20
    // + 17 * 16 = 0x130, cut to 0x30, and its green 0x40 + 17 = 0x51. Colour 257 has the same red
    // but a green of 0x41.
    user.then([] { EXPECT_EQ(headless_picture().at(18 + 8, 24 + 8), 0x305180u) << "colour 17"; }).tap(KEYCODE_PGDN, 2);
    user.then([] { EXPECT_EQ(headless_picture().at(18 + 8, 24), 0x304180u) << "colour 257"; }).tap(KEYCODE_RIGHT);
    expect_text("CLUT");
    user.tap(KEYCODE_RIGHT).tap(KEYCODE_UP, 3).tap_with(KEYCODE_LCONTROL, KEYCODE_PGDN).tap(KEYCODE_PGDN);
    // The set has 256 codes and two colours, so FF is its last code and 1 its last colour.
    expect_text("GFXSET 0 COLOR 1 CODE 28-FF");
    user.tap(KEYCODE_RIGHT, 2).tap_with(KEYCODE_LSHIFT, KEYCODE_D).tap(KEYCODE_PGUP);
    // 32 by 16 tiles of 8 pixels give the 256x128, and the scroll positions stay below those
    // sizes.
    expect_text("TILEMAP 0 (256x128) X:255 Y:60");
    user.tap(KEYCODE_ESC);
    expect_clean_screen();
    run();
}

TEST_F(Ui, FileManagerMountsAndUnmounts) {
    write_file("software/panel/more/b.rom", "B");
    write_file("software/panel/more/c.txt", "C");
    write_file("software/panel/a.rom", "A");
    const auto expect_cartridge = [this](const std::string& name) {
        user.then([name] { EXPECT_EQ(image_basename(cartridge_slot()), name); });
    };

    user.tap(KEYCODE_TAB).choose("File Manager").choose("Cartridge").choose("more");
    expect_text("c.txt [FILE]");
    // Backspace leaves "*." of the pattern; R and then Shift with 8 make it "*.r*", which b.rom
    // matches and c.txt does not.
    user.tap_with(KEYCODE_LCONTROL, KEYCODE_UP).choose("File Specification").tap({KEYCODE_BACKSPACE, KEYCODE_R});
    user.tap_with(KEYCODE_LSHIFT, KEYCODE_8).tap(KEYCODE_ENTER);
    expect_text("*.r*");
    user.then([] { EXPECT_THAT(screen_text(), Not(HasSubstr("c.txt"))); }).choose("b.rom");
    expect_cartridge("b.rom");
    // Browsing into a folder must not leave the program's current directory changed.
    user.then([this] { EXPECT_EQ(osd_get_cwd(), folder.path() + '/'); });

    user.tap(KEYCODE_ENTER).choose("[empty slot]");
    expect_cartridge("");
    // Shift with Enter asks for a typed name. The P is there to be wiped by Control with Y, so
    // that only a.rom remains.
    user.tap_with(KEYCODE_LSHIFT, KEYCODE_ENTER).tap(KEYCODE_P).tap_with(KEYCODE_LCONTROL, KEYCODE_Y);
    user.tap({KEYCODE_A, KEYCODE_STOP, KEYCODE_R, KEYCODE_O, KEYCODE_M, KEYCODE_ENTER});
    expect_cartridge("a.rom");
    // A path, and then a name that is not there, which leaves the cartridge in.
    write_file("o.rom", "O");
    const auto type_name = [this](std::initializer_list<ControlCode> keys) {
        user.tap_with(KEYCODE_LSHIFT, KEYCODE_ENTER).tap_with(KEYCODE_LCONTROL, KEYCODE_Y).tap(keys).tap(KEYCODE_ENTER);
    };
    // A name with a slash is taken from the current directory, whereas the bare a.rom is found in
    // the machine's software folder.
    type_name({KEYCODE_STOP, KEYCODE_SLASH, KEYCODE_O, KEYCODE_STOP, KEYCODE_R, KEYCODE_O, KEYCODE_M});
    user.then([] { EXPECT_EQ(image_filename(cartridge_slot()), "./o.rom"); });
    type_name({KEYCODE_N, KEYCODE_O, KEYCODE_STOP, KEYCODE_R, KEYCODE_O, KEYCODE_M});
    user.then([] { EXPECT_EQ(image_filename(cartridge_slot()), "./o.rom"); });
    expect_text("Could not find no.rom");
    type_name({KEYCODE_A, KEYCODE_STOP, KEYCODE_R, KEYCODE_O, KEYCODE_M});
    expect_cartridge("a.rom");
    user.tap(KEYCODE_ESC).choose("Image Information");
    expect_text("Cartridge: a.rom");
    run();
}

TEST_F(Ui, FileManagerMountsEveryTypeOfDevicePlainOrZipped) {
    // Static, so that the loader can reach it without a capture. It gathers the contents in the
    // order of loading.
    static std::string mounted;
    system.device_config_constructor = [](DeviceConfigBlock& config) {
        const ImageLoader note_contents = [](ImageSlot&, std::span<const u8> file) {
            mounted += as_text(file);
            return true;
        };
        for (int type = 0; type < DEVICE_TYPE_COUNT; ++type)
            config.add({.type = DeviceType(type), .open_mode = IMAGE_RW_OR_READ, .load = note_contents});
    };
    write_file("software/panel/plain.bin", "P");
    write_file("member.bin", "Z");
    shell("zip software/panel/zipped.zip member.bin");

    user.tap(KEYCODE_TAB).choose("File Manager");
    for (int type = 0; type < DEVICE_TYPE_COUNT; ++type) {
        user.then([] { mounted.clear(); });
        // Mounts the plain file and then the archive in the same slot, and Down goes on to the
        // next device. The devices are listed in the order they were added, which keeps the keys
        // in step with the types.
        user.tap(KEYCODE_ENTER).choose("plain.bin").tap(KEYCODE_ENTER).choose("zipped.zip").tap(KEYCODE_DOWN);
        user.then([type] {
            EXPECT_EQ(mounted, "PZ") << device_typename(type);
            // From an archive the slot takes the member's name, not that of the zip file.
            EXPECT_EQ(image_basename(image_from_devtype_and_index(DeviceType(type), 0)), "member.bin");
        });
    }
    run();
}

TEST_F(Ui, TapeControlWorksTheDecks) {
    // The tape has 8000 samples a second of one byte each, so this is both the sample count and
    // the size of the data. The RIFF length is 36 more, for the header that follows it.
    constexpr u32 FIVE_SECONDS = 5 * 8000;
    ByteWriter wav;
    wav.text("RIFF").le32(36 + FIVE_SECONDS).text("WAVEfmt ").le32(16).le16(1).le16(1).le32(8000).le32(8000).le16(1);
    // The filling of 0x80 is the middle of unsigned 8-bit samples, which is silence.
    write_file("tape.wav", wav.le16(8).text("data").le32(FIVE_SECONDS).fill(FIVE_SECONDS, 0x80).data);

    user.tap(KEYCODE_TAB).choose("Tape Control").tap(KEYCODE_LEFT);
    expect_text("Cassette #2 ---");
    // Each press of the wind entries moves one second: three forward and one back stop at 2.
    user.tap(KEYCODE_ENTER).choose("Fast Forward").tap(KEYCODE_ENTER, 2).choose("Rewind");
    expect_text("stopped 0002/0005");
    // 70 frames are a little more than one second at 60 a second, which takes the counter from 2
    // to 3.
    user.choose("Play").tap(KEYCODE_TAB).wait(70).tap(KEYCODE_TAB);
    expect_text("playing 0003/0005");
    run({"-cassette", "./tape.wav"});
}

TEST_F(Ui, HistoryScrolls) {
    user.tap(KEYCODE_TAB).choose("Machine Usage & History");
    expect_text("System Info not available");
    run();

    std::string history = "$info=panel\n$bio\n";
    for (int line = 1; line <= 40; ++line) history += strprintf("Line %d of the story\n", line);
    write_file("story.dat", history + "$end\n");
    user.tap(KEYCODE_TAB).choose("Machine Usage & History");
    expect_text("Line 1 of");
    user.tap(KEYCODE_PGDN, 6);
    expect_text("Line 40 of");
    expect_text("Return to Main Menu");
    user.tap(KEYCODE_ENTER);
    expect_text("Reset Machine");
    run({"-sysinfo_file", "story.dat"});
}

TEST_F(Ui, ComputerKeepsTheKeyboardUntilTheInterfaceIsSwitchedOn) {
    system.flags = GAME_COMPUTER;
    user.wait(2);
    expect_text("Mode: FULL Emulation");
    // Both keys belong to the emulated computer here. If the interface saw them, the menu would
    // open, or Escape would end the run before the script is through.
    user.tap({KEYCODE_TAB, KEYCODE_ESC}).wait(30);
    expect_clean_screen();
    user.tap(KEYCODE_SCRLOCK);
    expect_text("Mode: PARTIAL Emulation");
    user.wait(30).tap(KEYCODE_TAB);
    expect_text("Input (general)");
    user.tap({KEYCODE_TILDE, KEYCODE_SCRLOCK}).then([] { EXPECT_FALSE(onscrd_active()); });
    run();
}

TEST_F(Ui, SpeedCounterAndMessagesComeAndGo) {
    user.tap(KEYCODE_F11);
    expect_text("fps");
    // One second is 60 frames: the message is still there after 60 and gone one frame later.
    user.tap(KEYCODE_F11).then([] { usrintf_showmessage_secs(1, "%s", "Hello"); }).wait(60);
    expect_text("Hello");
    user.wait(1);
    expect_clean_screen();
    run();
}

TEST_F(Ui, TextIsUprightOnATurnedScreen) {
    // The three lowest bits of the flags turn and mirror the screen, and 1 to 7 are all their
    // combinations but the plain one.
    for (u32 orientation = 1; orientation < 8; ++orientation) {
        system.flags = orientation;
        user.tap(KEYCODE_TAB);
        expect_text("\x1A Input (general) \x1B\n");
        run();
    }
}

TEST_F(Ui, CharactersDoubleInADirectionOf420Pixels) {
    system.machine_constructor = [](MachineDescription& machine) {
        construct(machine);
        // One side just reaches the limit and the other just misses it, so characters must be
        // twice as wide but not twice as high.
        machine.set_screen(420, 419);
    };
    user.tap(KEYCODE_TAB).then([] {
        const Picture wide = headless_picture();
        Picture halved = {wide.width / 2, wide.height};
        // Keeps every second pixel, which undoes the doubling. Running through all rows in one go
        // works because 420 is even, so each row starts at an even index.
        for (size_t i = 0; i < wide.pixels.size(); i += 2) halved.pixels.push_back(wide.pixels[i]);
        EXPECT_THAT(picture_text(halved), HasSubstr("Machine Usage & History"));
    });
    run();
}

TEST_F(Ui, LongLinesAreCutAndPopUpWhenSelected) {
    static constexpr PortDefinitionEntry long_ports[] = {
        port_start(),
        dip_switch(0x01, 0x00, "Mode"),
        dip_setting(0x00, "Much longer than fits"),
        dip_switch(0x02, 0x00, "A switch with a name that goes on"),
        dip_setting(0x00, "Off"),
    };
    system.input_port_list = long_ports;
    system.machine_constructor = [](MachineDescription& machine) {
        construct(machine);
        machine.set_screen(160, 144);
    };
    user.tap(KEYCODE_TAB).choose("Dip Switches");
    expect_text("Much longer than fits");
    // With the selection moved on, Mode is cut short and the other switch, whose name is too long,
    // shows its full text in the pop-up.
    user.tap(KEYCODE_DOWN);
    expect_text("Mode ...");
    expect_text("A switch with a... Off");
    expect_text("that goes on");
    run();
}

TEST_F(Ui, EveryPageSurvivesATinyScreen) {
    system.machine_constructor = [](MachineDescription& machine) {
        construct(machine);
        // Room for only two rows of 8 pixels, so the menu has to scroll to keep the selected entry
        // in view.
        machine.set_screen(96, 16);
    };
    user.tap({KEYCODE_TAB, KEYCODE_DOWN, KEYCODE_DOWN});
    expect_text("Configuration");
    user.tap(KEYCODE_UP, 2);
    // Opens an entry, moves once within it, goes back and steps down. After nine rounds the
    // selection stands at Reset Machine, which shows that no page closed the menu or lost the
    // place.
    for (int page = 0; page < 9; ++page) user.tap({KEYCODE_ENTER, KEYCODE_DOWN, KEYCODE_ESC, KEYCODE_DOWN});
    expect_text("Reset Machine");
    user.tap({KEYCODE_TILDE, KEYCODE_F4, KEYCODE_RIGHT, KEYCODE_RIGHT, KEYCODE_F4});
    run();
}

TEST(UiText, WrappingBreaksAtSpacesAndCutsLongWords) {
    std::string_view text = "one two three\n\nunbreakable x";
    // Each call takes a line off the front of text, along with the space or line break that ended
    // it. The blank line comes out as an empty piece, and "unbreakable" is cut after seven
    // characters.
    std::vector<std::string_view> lines;
    while (!text.empty()) lines.push_back(ui_wrap_next_line(text, 7));
    EXPECT_THAT(lines, ElementsAre("one two", "three", "", "unbreak", "able x"));

    std::string story = "one two three four\nfive six";
    // Breaks replace spaces, so the length stays the same. "five six" is eight characters, one too
    // many for the width.
    ui_wrap_text_in_place(story, 7);
    EXPECT_EQ(story, "one two\nthree\nfour\nfive\nsix");
}

TEST(UiText, EveryPrintableCharacterHasAShapeOfItsOwn) {
    const std::set<int> blank = {32, 128, 129, 141, 142, 143, 144, 157, 158, 160};
    std::set<u64> shapes;
    for (int code = 32; code < GLYPH_COUNT; ++code) {
        const u64 shape = load_be<u64>(&ui_glyph_rows[code * GLYPH_HEIGHT]);
        // A listed blank must have no pixel set. Any other code needs at least one, and insert
        // reports false if an earlier code already has the same shape.
        EXPECT_TRUE(blank.contains(code) ? shape == 0 : shape != 0 && shapes.insert(shape).second) << code;
    }
    // One byte per row from the top, with the highest bit at the left: 0x70 is the peak of the A
    // and 0xF8 its bar.
    EXPECT_EQ(load_be<u64>(&ui_glyph_rows['A' * GLYPH_HEIGHT]), 0x708888F888888800u);
}

TEST(UiText, TheMenusSymbolsHaveTheirShapes) {
    // Codes 16, 17, 26 and 27 are the \x10, \x11, \x1A and \x1B that the menu tests look for
    // around values and the selected entry.
    const std::pair<int, u64> symbols[] = {
        {16, 0x80C0E0F0E0C08000u}, // triangle pointing right
        {17, 0x040C1C3C1C0C0400u}, // triangle pointing left
        {24, 0x2070F87070707000u}, // arrow up
        {25, 0x70707070F8702000u}, // arrow down
        {26, 0x0010F8FCF8100000u}, // arrow right
        {27, 0x00207CFC7C200000u}, // arrow left
    };
    for (const auto& [code, shape] : symbols)
        EXPECT_EQ(load_be<u64>(&ui_glyph_rows[code * GLYPH_HEIGHT]), shape) << code;
    EXPECT_EQ(load_be<u64>(&ui_glyph_rows[0]), 0u);
    EXPECT_EQ(load_be<u64>(&ui_glyph_rows[GLYPH_HEIGHT]), 0u);
    // Six columns: the two lowest bits of every row are never set.
    EXPECT_TRUE(std::ranges::none_of(ui_glyph_rows, [](u8 row) { return row & 0x03; }));
}

} // namespace
