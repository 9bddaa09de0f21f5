// Codes, sequences, ports, settings and typed text, on small machines run by the real program.
#include "core/cpu.h"
#include "core/frame_timing.h"
#include "core/machine.h"
#include "core/regions.h"
#include "core/timer.h"
#include "frontend/joysticks.h"
#include "host/input.h"
#include "input/codes.h"
#include "input/keywords.h"
#include "input/ports.h"
#include "input/settings_file.h"
#include "input/typing.h"
#include "input/unicode.h"
#include "media/device.h"
#include "support/scratch.h"
#include "support/user_script.h"

#include <gmock/gmock.h>

using namespace testing;

namespace {

using Values = std::vector<int>;

// Several tests depend on the blank of 1000 microseconds: watch_analog() waits just past it, and
// the vblank test counts samples within it.
void construct(MachineDescription& machine) {
    machine.set_screen(320, 240);
    machine.palette_size = 2;
    machine.vblank_duration_us = 1000;
}

// Values noted by the running scripts, in order. It is global so that callbacks without captures,
// such as those given to timers, can reach it.
Values seen;

// Takes the port as a plain int so that timer_set() can call it directly with its parameter.
void note_port(int port) { seen.push_back(readinputport(port)); }

// Each test queues key presses and checks in the user script, and nothing of it happens until
// run() starts the program. Several runs in one test share the same cfg folder, so that settings
// saved by one are found by the next.
class Input : public Test {
protected:
    ScratchFolder folder;
    UserScript user;
    SystemDriver system = {.name = "panel", .description = "Panel", .machine_constructor = construct};

    HostSetup host;

    // The list outlives a test, so it has to be emptied before the next one.
    Input() { seen.clear(); }

    /// Runs the script so far, and clears it.
    void run(std::span<const PortDefinitionEntry> ports, std::vector<std::string> arguments = {}) {
        system.input_port_list = ports;
        // Together with the system's name this puts the settings at cfg/panel.cfg, which the
        // settings tests read and write directly.
        arguments.insert(arguments.end(), {"-cfg_directory", "cfg"});
        // A playback waits for Return on standard input.
        ASSERT_TRUE(std::freopen("/dev/null", "r", stdin));
        EXPECT_EQ(user.run({.arguments = arguments, .system = &system, .host = host}).exit_code, 0);
        // Without this check a program that ended early would skip the remaining steps, and the
        // expectations inside them, unnoticed.
        EXPECT_TRUE(user.finished());
        // A fresh script lets the same test queue steps for another run.
        user = {};
    }

    /// Notes the first port's value after each of the next frames.
    void watch(int frames) {
        for (int i = 0; i < frames; ++i) user.wait(1).then([] { note_port(0); });
    }

    /// An analog control completes a frame's move only when the next vertical blank ends.
    void watch_analog(int frames, int port) {
        // 1001 microseconds is one more than the blank set in construct(), so the note is taken
        // just after the blank has ended. A script needs a further wait after the last of these,
        // or the program may end before the timer fires.
        for (int i = 0; i < frames; ++i) user.wait(1).then([port] { timer_set(time_in_usec(1001), port, note_port); });
    }
};

// With nothing pressed, port 0 reads 0x03: the first two bits rest high and the others low. Port 1
// is a switch that rests at 0x01 and port 2 a paddle that rests at 0x80. The paddle's port is the
// last two entries, which the settings test cuts off.
constexpr PortDefinitionEntry buttons[] = {
    port_start(ACTIVE_LOW),
    port_key(0x01, "Plain", KEYCODE_A),
    port_key(0x02, "Toggle", KEYCODE_B).with(IPF_TOGGLE),
    port_key(0x04, "Impulse", KEYCODE_C).impulse(3).resting(ACTIVE_HIGH),
    port_key(0x08, "Twin", KEYCODE_E).resting(ACTIVE_HIGH),
    port_key(0x10, nullptr, CODE_PREVIOUS).resting(ACTIVE_HIGH),
    port_key(0x20, "Cheat", KEYCODE_E).resting(ACTIVE_HIGH).with(IPF_CHEAT),
    port_bit(0x40, COIN2).resting(ACTIVE_HIGH),

    port_start(),
    dip_switch(0x03, 0x01, "Lives"),
    dip_setting(0x01, "3"),
    dip_setting(0x02, "5"),

    port_start(),
    port_analog(0xFF, 0x80, P1_PADDLE),
};

// Holding A clears bit 0x01 and C raises 0x04 for three frames only, so 0x06 three times and then
// 0x02. Pressing B flips the toggle to low, and it stays there after the release: E then gives
// 0x01 + 0x08 + 0x10 = 0x19, where 0x10 repeats the key of the entry before and the cheat bit 0x20
// stays off. The second press of B flips the toggle back, for 0x03.
TEST_F(Input, PlainToggleAndImpulseBits) {
    user.hold(KEYCODE_A).hold(KEYCODE_C);
    watch(4);
    user.release(KEYCODE_A).hold(KEYCODE_B);
    watch(2);
    user.release(KEYCODE_B).hold(KEYCODE_E);
    watch(1);
    user.release(KEYCODE_E).hold(KEYCODE_B);
    watch(1);
    // Port numbers that the list does not define, negative ones included, read as 0.
    user.then([] { EXPECT_EQ(readinputport(30) | readinputport(-1) | readinputport(29), 0); });
    run(buttons);
    EXPECT_THAT(seen, ElementsAre(0x06, 0x06, 0x06, 0x02, 0x01, 0x01, 0x19, 0x03));
}

TEST_F(Input, LockedOutCoinStaysAtRest) {
    user.hold(KEYCODE_6);
    watch(1);
    // Coins count from 0 here, so 1 is COIN2. The key is still held in the second frame, yet bit
    // 0x40 falls from 0x43 to 0x03.
    user.then([] { coin_lockout_w(1, true); });
    watch(1);
    run(buttons);
    EXPECT_THAT(seen, ElementsAre(0x43, 0x03));
}

TEST_F(Input, SticksDropOppositesAndFourWayFollowsTheNewDirection) {
    static constexpr PortDefinitionEntry stick[] = {
        port_start(),
        port_bit(0x01, P1_JOYSTICK_UP),
        port_bit(0x02, P1_JOYSTICK_DOWN),
        port_bit(0x08, P1_JOYSTICK_RIGHT),
        port_bit(0x10, P1_JOYSTICK_UP).with(IPF_4WAY),
        port_bit(0x80, P1_JOYSTICK_RIGHT).with(IPF_4WAY),
    };
    // The same entries moved to player 2, whose keys are R, G and F here; the first player's up
    // key must therefore leave the port at 0x00.
    static constexpr auto second_player = ports_for_player(2, stick);
    // The keys add up. R sets both up bits, 0x11. G adds right: the plain bits show both
    // directions, 0x09, while the four-way ones change from up to right, 0x80. F is down, which
    // cancels up in the plain bits and leaves 0x08, with the four-way direction still right.
    for (const ControlCode key : {KEYCODE_UP, KEYCODE_R, KEYCODE_G, KEYCODE_F}) {
        user.hold(key);
        watch(1);
    }
    run(second_player);
    EXPECT_THAT(seen, ElementsAre(0x00, 0x11, 0x89, 0x88));
}

TEST_F(Input, VblankBitIsInvertedForTheLengthOfTheBlank) {
    static constexpr PortDefinitionEntry ports[] = {port_start(ACTIVE_LOW), port_bit(0x80, IPT_VBLANK)};
    static int samples_in_blank;
    samples_in_blank = 0;
    // The bit rests high, so the port reads 0 only within the blank. Ten blanks of 1000
    // microseconds sampled every 97 give about 103 hits; the tolerance of 4 covers samples that
    // fall at the edges.
    user.then([] { timer_pulse(time_in_usec(97), 0, [](int) { samples_in_blank += readinputport(0) == 0; }); })
        .wait(10);
    run(ports);
    EXPECT_NEAR(samples_in_blank, 10 * 1000 / 97.0, 4);
}

// A held key moves a control by 10 a frame unless the sensitivity scales it: 50 gives steps of 5.
// A paddle stops at its limit, while a dial wraps, 250 + 10 = 260 becoming 4. The centring stick
// returns by 1 a frame, the pedal by 10. A minimum of 0xF0 above a maximum of 0x10 means a signed
// range from -16 to 16, so -10 reads 0xF6 and the next step stops at 0xF0.
TEST_F(Input, AnalogControlsMoveByTheirKeys) {
    const struct {
        const char* what;
        PortDefinitionEntry control;
        ControlCode key;
        Values expected; ///< Three frames with the key held, then two without.
    } cases[] = {
        {"limit", port_analog(0xFF, 0xE6, P1_PADDLE), KEYCODE_RIGHT, {0xF0, 0xFA, 0xFF, 0xFF, 0xFF}},
        {"half", port_analog(0xFF, 100, P1_PADDLE, {.sensitivity = 50}), KEYCODE_RIGHT, {105, 110, 115, 115, 115}},
        {"coarse", port_analog(0xFF, 240, P1_PADDLE, {.sensitivity = 200}), KEYCODE_RIGHT, {255, 255, 255, 255, 255}},
        {"wrap", port_analog(0xFF, 0xFA, P1_DIAL), KEYCODE_RIGHT, {4, 14, 24, 24, 24}},
        {"reverse", port_analog(0xFF, 100, P1_PADDLE).with(IPF_REVERSE), KEYCODE_RIGHT, {90, 80, 70, 70, 70}},
        {"centre", port_analog(0xFF, 100, P1_AD_STICK_Y).with(IPF_CENTER), KEYCODE_UP, {90, 80, 70, 71, 72}},
        {"signed", port_analog(0xFF, 0, P1_PADDLE, {0xF0, 0x10}), KEYCODE_LEFT, {0xF6, 0xF0, 0xF0, 0xF0, 0xF0}},
        {"pedal", port_analog(0xFF, 0, P1_PEDAL), KEYCODE_LCONTROL, {10, 20, 30, 20, 10}},
        {"own keys", port_analog(0xFF, 9, P1_PADDLE).keys(KEYCODE_H, KEYCODE_J), KEYCODE_J, {19, 29, 39, 39, 39}},
    };
    for (const auto& [what, control, key, expected] : cases) {
        seen.clear();
        user.hold(key);
        watch_analog(3, 0);
        user.release(key);
        watch_analog(2, 0);
        // Gives the last timer of watch_analog() a frame in which to fire.
        user.wait(1);
        // The temporary array lives until run() returns, which covers the whole run of the program
        // that reads it.
        run(std::array{port_start(), control});
        EXPECT_EQ(seen, expected) << what;
    }
}

TEST_F(Input, AnalogReadHalfwayThroughAFrameGivesTheMidpoint) {
    static constexpr PortDefinitionEntry ports[] = {port_start(), port_analog(0xFF, 40, P1_DIAL, {.key_delta = 20})};
    static int halfway;
    const auto read_later = [] { timer_set(cpu_getscanlinetime(120), 0, [](int) { halfway = readinputport(0); }); };
    user.hold(KEYCODE_RIGHT).then(read_later).wait(2);
    run(ports);
    EXPECT_NEAR(halfway, 50, 1);
}

TEST_F(Input, AnalogControlsFollowTheHostsStickAndMouse) {
    static constexpr PortDefinitionEntry ports[] = {
        port_start(), port_analog(0xFFFF, 1000, P1_AD_STICK_X, {.minimum = 200, .maximum = 3000}),
        port_start(), port_analog(0xFFFF, 1000, P1_AD_STICK_X, {.minimum = 200, .maximum = 3000, .sensitivity = 50}),
        port_start(), port_analog(0xFF, 3, P1_TRACKBALL_Y),
    };
    // 16384 is half of the full deflection, and each side is scaled on its own: 1000 + 2000 / 2 =
    // 2000 to the right and 1000 - 800 / 2 = 600 to the left. With sensitivity 50 the half becomes
    // a quarter, for 1500 and 800.
    for (const int deflection : {16384, -16384}) {
        user.then([deflection] { frontend::joystick_set_axis(0, 0, deflection); }).wait(3).then([] {
            note_port(0);
            note_port(1);
        });
    }
    // The mouse's movement is added to the trackball's position: 3 - 5 = -2, which the mask turns
    // into 0xFE.
    user.then([] { headless.mouse.y = -5; }).wait(3).then([] { note_port(2); });
    host.joysticks = {{.axes = 2}};
    run(ports, {"-joytype", "7", "-analogstick"});
    EXPECT_THAT(seen, ElementsAre(2000, 1500, 600, 800, 0xFE)) << "sensitivity 50 squares the deflection";
}

TEST_F(Input, AStickControlKeepsStillWhenItsKeysNameNoHostStick) {
    // The host has no input for the first joystick's select button.
    static constexpr PortDefinitionEntry ports[] = {
        port_start(),
        port_analog(0xFF, 0x80, P1_AD_STICK_X).keys({CODE_NONE, JOYCODE_1_SELECT}, {CODE_NONE, JOYCODE_1_SELECT}),
    };
    // The stick is deflected by half, which would move a control that still followed it; the
    // resting value shows that replacing both key sequences cut it off.
    user.then([] { frontend::joystick_set_axis(0, 0, 16384); }).wait(3).then([] { note_port(0); });
    host.joysticks = {{.axes = 2}};
    run(ports, {"-joytype", "7", "-analogstick"});
    EXPECT_THAT(seen, ElementsAre(0x80));
}

TEST_F(Input, ResetKeyRestartsTheCpuOncePerPressAndInPlayback) {
    static constexpr PortDefinitionEntry ports[] = {port_start(), port_key(1, "Reset", KEYCODE_R).with(IPF_RESETCPU)};
    static constexpr ReadRange8 read_map[] = {{0x0000, 0x00FF, HANDLER_RAM}};
    static constexpr WriteRange8 write_map[] = {{0x0000, 0x00FF, HANDLER_RAM}};
    static constexpr RomModule roms[] = {rom_region(REGION_CPU1, 0x10000)};
    system.rom_list = roms;
    system.machine_constructor = [](MachineDescription& machine) {
        construct(machine);
        machine_add_cpu(machine,
                        {.cpu_type = CPU_Z80, .clock_hz = 100000, .read_map = read_map, .write_map = write_map});
    };
    system.init = [] {
        // The program adds one to the byte at 16 at every start and then halts. The array is 17
        // bytes long so that its last, zero byte clears that counter when it is copied. A reset of
        // the CPU leaves the memory alone, so the count goes on.
        constexpr u8 count_starts[0x11] = {0x21, 0x10, 0x00, 0x34, 0x76}; // ld hl,16; inc (hl); halt
        copy_bytes(memory_region(REGION_CPU1), count_starts);
    };
    const auto note_starts = [] { seen.push_back(cpunum_read_byte(0, 0x10)); };

    // Two presses and the first start make 3.
    user.tap(KEYCODE_R, 2).then(note_starts);
    run(ports, {"-record", "take"});
    // No key is pressed in this run, so the restarts can come only from the recording.
    user.wait(8).then(note_starts);
    run(ports, {"-playback", "take"});
    EXPECT_THAT(seen, ElementsAre(3, 3));
}

TEST_F(Input, RecordingPlaysBackWithoutKeys) {
    // Both runs must queue the same waits, or the recorded frames would be noted at other moments.
    const auto watch_both = [this] {
        watch(3);
        watch_analog(3, 2);
        user.wait(1);
    };
    user.hold(KEYCODE_C).hold(KEYCODE_RIGHT);
    watch_both();
    run(buttons, {"-record", "take"});
    // Takes the values out and leaves the list empty for the playback. The impulse bit gives 0x07
    // for three frames, during which the paddle has already moved by 30, so its first noted value
    // is 0x80 + 40.
    const Values recorded = std::exchange(seen, {});
    EXPECT_THAT(recorded, ElementsAre(0x07, 0x07, 0x07, 0x80 + 40, 0x80 + 50, 0x80 + 60));

    watch_both();
    run(buttons, {"-playback", "take"});
    EXPECT_EQ(seen, recorded);
}

TEST_F(Input, SequencesAreTestedNamedAndParsed) {
    const ControlSequence a_not_b = {KEYCODE_A, CODE_NOT, KEYCODE_B};
    user.hold(KEYCODE_A).then([&] {
        EXPECT_TRUE(seq_pressed(a_not_b));
        // Codes side by side must all hold, and an or separates the alternatives: A with B fails
        // here, but the absence of C is enough.
        EXPECT_TRUE(seq_pressed({KEYCODE_A, KEYCODE_B, CODE_OR, CODE_NOT, KEYCODE_C}));
        EXPECT_FALSE(seq_pressed({}));
        // The A key counts as the hexadecimal digit 10. Reading it uses up the press, so this has
        // to follow the checks that need A to be down.
        EXPECT_EQ(code_read_hex_async(), 10);
        EXPECT_FALSE(seq_pressed(a_not_b)) << "the press was consumed";

        EXPECT_EQ(seq_name(input_port_type_seq(UI_SHOW_FPS)), "F11 not LCTRL not LSHIFT");
        EXPECT_EQ(seq_name(input_port_type_seq(COIN1)), "5");
        EXPECT_EQ(seq_name({}), "None");
        // An "or" at the end is shown; one that only the last of the sixteen places holds, or one before an input
        // that the host lacks, is not.
        EXPECT_EQ(seq_name({KEYCODE_A, CODE_OR}), "A or");
        ControlSequence full;
        full.codes.fill(KEYCODE_B);
        full.codes.back() = CODE_OR;
        EXPECT_EQ(seq_name(full), "B B B B B B B B B B B B B B B");
        EXPECT_EQ(seq_name({KEYCODE_5, CODE_OR, JOYCODE_1_SELECT}), "5");

        ControlSequence parsed;
        // Any white space separates the words. Words that stand for no code, nonsense and
        // P1_BUTTON1, are dropped without ending the parse, so five codes remain of seven words.
        seq_set_string(parsed, " KEYCODE_A\t! nonsense P1_BUTTON1 KEYCODE_MENU | JOYCODE_5_LEFT\n");
        EXPECT_EQ(parsed, (ControlSequence{0, 0x8004, 104, 0x8005, 181}));

        const ControlCode left_windows = keyoscode_to_code(125);
        EXPECT_STREQ(code_name(left_windows), "LWIN");
        // The saved form of this key is 0x20000000 plus the host's own number for it, and it must
        // convert back to the same code.
        EXPECT_EQ(code_to_savecode(left_windows), 0x20000000u + 125);
        EXPECT_EQ(savecode_to_code(0x20000000 + 125), left_windows);

        // These totals and the row checked below fix the size and order of the tables, so adding
        // or moving an entry means changing them here.
        EXPECT_EQ(input_keywords().size(), 245u + 371 + 120);
        EXPECT_EQ(inputport_defaults().size(), 490u);
        EXPECT_EQ(inputport_defaults()[263].name, "Paddle 2");
    });
    run(buttons);

    // A key and a stick button given together become alternatives joined by an or.
    const PortDefinitionEntry fire[] = {port_start(), port_key(1, "Fire", {KEYCODE_SPACE, JOYCODE_2_BUTTON3})};
    EXPECT_EQ(input_port_expand(fire)[1].seq,
              (ControlSequence{KEYCODE_SPACE, CODE_OR, JOYCODE_2_BUTTON3, CODE_OR, 174}));
}

// All twenty calls come within one frame, so the repeat counts calls and not frames. At speed 3
// the first wait is ten calls, from 1 to 11, and each later one four.
TEST_F(Input, HeldKeyRepeatsAfterALongerFirstWait) {
    user.hold(KEYCODE_Q).then([] {
        for (int call = 1; call <= 20; ++call) {
            if (code_pressed_memory_repeat(KEYCODE_Q, 3)) seen.push_back(call);
        }
    });
    run(buttons);
    EXPECT_THAT(seen, ElementsAre(1, 11, 15, 19));
}

// Returns the live entry of the running machine, so a step can change it as a menu would. Flags in
// the type are ignored by the comparison. The first match counts, which for KEYBOARD in the
// buttons list is "Plain"; the kind must be present, as the result is dereferenced at once.
InputPort& entry_of_kind(PortType kind) {
    return *std::ranges::find(input_ports(), kind, [](const InputPort& entry) { return port_kind(entry.type); });
}

// The name must exist in the table. A later row is reached by counting from a named one.
ControlSequence& default_keys(std::string_view name, int rows_later = 0) {
    return (std::ranges::find(inputport_defaults(), name, &DefaultPortEntry::name) + rows_later)->seq;
}

TEST_F(Input, SettingsSurviveARestartUntilTheDefinitionsChange) {
    // Each line changes a different sort of setting: a toggle's state, a switch, a key, an analog
    // control, a default key and a coin counter.
    user.tap(KEYCODE_B).then([] {
        entry_of_kind(DIPSWITCH_NAME).default_value = 0x02;
        entry_of_kind(KEYBOARD).seq = {KEYCODE_Z};
        entry_of_kind(P1_PADDLE).type |= IPF_REVERSE;
        set_analog_range(entry_of_kind(P1_PADDLE), {.sensitivity = 50, .key_delta = 4});
        default_keys("6 Players Start") = {KEYCODE_M};
        coin_state.coins[7] = 12;
    });
    run(buttons);

    user.hold(KEYCODE_Z).hold(KEYCODE_RIGHT).wait(1).release(KEYCODE_RIGHT).wait(1).then([] {
        // Z, the new key of "Plain", clears 0x01, and the toggle flipped in the first run keeps
        // 0x02 low.
        EXPECT_EQ(readinputport(0), 0x00);
        EXPECT_EQ(readinputport(1), 0x02);
        // One frame at a key delta of 4 and a sensitivity of 50 moves by 2, downwards because of
        // the stored reversal.
        EXPECT_EQ(readinputport(2), 0x80 - 2);
        EXPECT_EQ(coin_state.coins[7], 12);
        EXPECT_EQ(default_keys("6 Players Start"), ControlSequence{KEYCODE_M});
        EXPECT_TRUE(default_keys("AD Stick Z", 1).empty()) << "it has the same type number and default";
    });
    run(buttons);

    user.then([] {
        EXPECT_EQ(readinputport(1), 0x01);
        EXPECT_EQ(coin_state.coins[7], 0);
    });
    // Without the paddle's port the definitions no longer match those in the file, so the switch
    // and the coin counter return to their defaults.
    run(std::span(buttons).first(std::size(buttons) - 2));
}

TEST_F(Input, SettingsFileLayoutAndDamage) {
    static constexpr PortDefinitionEntry ports[] = {port_start(), port_analog(0xFF, 0x80, P1_DIAL).keys(KEYCODE_A)};
    run(ports);
    // Numbers are stored high byte first: four bytes of type, two of mask, two of rest value, two
    // for the count of codes, then four for each code. The extension keeps key delta 10 and
    // sensitivity 100 in its type, and the range 0 to 0xFF where the others have mask and rest
    // value.
    const std::vector<u8> list = {
        0, 0,  0,   0x02, 0, 0,    0, 0,    0, 0,                      // port start
        0, 0,  0,   0x1C, 0, 0xFF, 0, 0x80, 0, 1, 0x10, 0, 0,    0,    // the dial and its key
        0, 10, 100, 0x47, 0, 0,    0, 0xFF, 0, 1, 0x10, 0, 0x80, 0x02, // its extension
    };
    // After the eight bytes of signature and version and the number of entries, the list comes
    // twice: first the definitions, then the current settings. They are equal here because nothing
    // has been changed.
    const auto start = ByteWriter{}.text("KALPCFG\x09").be32(3).bytes(list).bytes(list).data;
    const std::vector<u8> file = read_file("cfg/panel.cfg");
    ASSERT_EQ(file.size(), start.size() + 9 * 4 + 32);
    EXPECT_TRUE(std::ranges::equal(start, slice(file, 0, start.size())));

    const struct {
        const char* what;
        size_t offset;
        u8 value;
    } damages[] = {{"type", 13, 0x02},       {"mask", 15, 0x0F},     {"rest value", 17, 0x00},
                   {"code count", 19, 0x11}, {"sensitivity", 26, 0}, {"maximum", 31, 0x10}};
    for (const auto& damage : damages) {
        std::vector<u8> damaged = file;
        // The offsets count from the start of the second list, the current settings: 13 is the low
        // byte of the dial's type, ten bytes in, and 26 the sensitivity in the extension at 24.
        // The definitions stay intact, so each damage must be noticed in the settings themselves.
        damaged[start.size() - list.size() + damage.offset] = damage.value;
        write_file("cfg/panel.cfg", damaged);
        run(ports);
        // The program falls back to its defaults and writes them when it ends, which restores the
        // undamaged file byte for byte.
        EXPECT_EQ(read_file("cfg/panel.cfg"), file) << damage.what;
    }
}

TEST(SettingsFile, ASequenceLongerThanTheFormatAllowsIsRefused) {
    static constexpr PortDefinitionEntry ports[] = {port_start(), port_bit(0x01, P1_BUTTON1).keys(KEYCODE_Z)};
    const std::vector<InputPort> definitions = input_port_expand(ports);
    for (const u16 count : {16, 17}) {
        ByteWriter file = config_create(ConfigKind::SYSTEM);
        // Writes all the definitions but only the port start as a current setting; the button's
        // record is then added by hand so that its count can go beyond what a sequence holds.
        config_write_ports(file, definitions, std::span(definitions).first(1));
        const InputPort& button = definitions[1];
        file.be32(button.type).be16(button.mask).be16(button.default_value).be16(count);
        for (u16 code = 0; code < count; ++code) file.be32(code_to_savecode(KEYCODE_A + code));

        std::vector<InputPort> current = definitions;
        auto config = config_open(ConfigKind::SYSTEM, file.data);
        ASSERT_TRUE(config && config_read_ports(*config, definitions, current));
        // Sixteen codes fill a sequence and are taken. With seventeen the file still reads
        // successfully, but the button keeps the single key of its definition.
        EXPECT_EQ(current[1].seq.size(), count == 16 ? 16u : 1u) << count;
    }
}

TEST_F(Input, StoredValuesThatNoMenuCouldHaveSetAreIgnored) {
    user.then([] {
        // The switch offers only 0x01 and 0x02, so 0x03 is no setting of it. The next run must
        // show the default 0x01, and likewise the key from the definition in place of the empty
        // sequence.
        entry_of_kind(DIPSWITCH_NAME).default_value = 0x03;
        entry_of_kind(KEYBOARD).seq = {};
    });
    run(buttons);

    user.then([] {
        EXPECT_EQ(readinputport(1), 0x01);
        EXPECT_FALSE(entry_of_kind(KEYBOARD).seq.empty());
    });
    run(buttons);
}

TEST_F(Input, OldSettingsFilesAreRead) {
    static constexpr PortDefinitionEntry ports[] = {port_start(), port_bit(1, P1_BUTTON1), port_bit(2, P1_BUTTON2)};
    ByteWriter file;
    // In version 5 an entry has one 16-bit number for its key and one for its joystick code, in
    // place of a list.
    const auto record = [&](u32 type, u16 mask, u16 key, u16 joystick) {
        file.be32(type).be16(mask).be16(0).be16(key).be16(joystick);
    };
    file.text("KALPCFG\x05").be32(3);
    // The first three records repeat the definitions and the next three are the settings. A key of
    // 0xFFFF adds nothing to the first button, which is left with its stick code alone; the second
    // has both, joined by an or.
    record(PORT_START, 0, 0, 0);
    record(P1_BUTTON1, 1, 0xFFFF, 0xFFFF);
    record(P1_BUTTON2, 2, 0xFFFF, 0xFFFF);
    record(PORT_START, 0, 0, 0);
    record(P1_BUTTON1, 1, 0xFFFF, 0xFF0F);
    record(P1_BUTTON2, 2, 0xFF02, 0xFF05);
    // The counters end after the first coin's 7, and the others read as 0.
    write_file("cfg/panel.cfg", file.be32(7).be16(1).data);

    user.then([] {
        EXPECT_EQ(input_ports()[1].seq, ControlSequence{JOYCODE_2_BUTTON1});
        EXPECT_EQ(input_ports()[2].seq, (ControlSequence{KEYCODE_B, CODE_OR, JOYCODE_1_BUTTON1}));
        EXPECT_THAT(coin_state.coins, ElementsAre(7, 0, 0, 0, 0, 0, 0, 0));
    });
    run(ports);
}

TEST_F(Input, TypedTextArrivesThroughTheKeyMatrix) {
    static constexpr PortDefinitionEntry matrix[] = {
        port_start(ACTIVE_LOW),
        port_key(0x01, "E", KEYCODE_E, 'E'),
        port_key(0x02, "1", KEYCODE_1, '1', '!', '/'),
        port_key(0x04, "2", KEYCODE_2, '2'),
        port_key(0x08, "RETURN", KEYCODE_ENTER, '\r'),
        port_start(ACTIVE_HIGH),
        port_key(0x10, "SHIFT", KEYCODE_LSHIFT, TYPED_SHIFT_1),
        port_key(0x20, "SYMBOL", KEYCODE_LALT, TYPED_SHIFT_2),
    };
    system.flags = GAME_COMPUTER;
    user.then([] { inputx_post_utf8("Eé!?½\r\n\n"); });
    for (int frame = 0; frame < 100; ++frame) {
        // Port 0 rests high, so the exclusive or turns its pressed keys into set bits that can be
        // merged with port 1.
        user.wait(1).then([] { seen.push_back((readinputport(0) ^ 0x0F) | readinputport(1)); });
    }
    run(matrix);

    // A key stays down for several frames, so equal neighbours are merged first. Only then may the
    // idle zeros go: they are what keeps apart two presses of the same key, such as the first two.
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    std::erase(seen, 0);
    // The é falls back to E, the ! is shift with 1, the ? has no key and is skipped, and ½ is
    // typed as 1, / and 2. The pair \r\n makes one RETURN and the last \n another.
    EXPECT_THAT(seen, ElementsAre(0x01, 0x01, 0x12, 0x02, 0x22, 0x04, 0x08, 0x08));

    // Typing is offered only to systems flagged as computers, even with the same key matrix.
    system.flags = 0;
    user.then([] { EXPECT_FALSE(inputx_can_post()); });
    run(matrix);
}

TEST_F(Input, SystemMayTakeTypedTextItself) {
    static std::u32string taken;
    static bool busy;
    taken.clear();
    busy = true;
    system.flags = GAME_COMPUTER;
    system.device_config_constructor = [](DeviceConfigBlock& config) {
        // Only ASCII is accepted, so ß has to arrive as SS and ø as o.
        config.accept_char = [](char32_t character) { return character < 0x80; };
        // Returns how many characters were taken. At 0 the text must stay queued and be offered
        // again; at 1 only the first is used up.
        config.queue_chars = [](std::span<const char32_t> text) {
            if (!busy) taken += text[0];
            return busy ? 0 : 1;
        };
    };
    user.then([] { inputx_post(U"ßø" + std::u32string(5000, 'x')); }).wait(3).then([] { busy = false; }).wait(3);
    run({});
    // While the system is busy the queue fills up and drops the rest: 3 + 4092 = 4095 characters
    // are kept.
    EXPECT_EQ(taken, U"SSo" + std::u32string(4092, 'x'));
}

TEST(Unicode, MalformedTextBecomesQuestionMarks) {
    EXPECT_EQ(decode_utf8("\xC3\xA9\xF0\x9F\x98\x80"), U"\u00E9\U0001F600");
    // One question mark stands for a whole broken sequence: the overlong C0 80 gives one, and E2
    // 82 gives one without swallowing the Z. Bytes that cannot start a character give one each.
    EXPECT_EQ(decode_utf8("\xC0\x80 \xE2\x82Z \x80\xFF \xE2"), U"? ?Z ?? ?");
    // The first two units are a valid pair. The high surrogate before 'a' takes that letter with
    // it into one question mark, and the one at the end gives another.
    EXPECT_EQ(decode_utf16(std::u16string{0xD83D, 0xDE00, 0xDC00, 0xD800, 'a', 'b', 0xD800}), U"\U0001F600??b?");
}

} // namespace
