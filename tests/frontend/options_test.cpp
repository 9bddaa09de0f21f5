// Options, configuration files and start-up, through the whole program.
#include "files/file.h"
#include "frontend/columns.h"
#include "frontend/config.h"
#include "frontend/registry.h"
#include "frontend/selection.h"
#include "frontend/startup.h"
#include "host/options.h"
#include "media/device.h"
#include "support/bytes_read.h"
#include "support/run_program.h"
#include "support/scratch.h"
#include "test_card.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

using namespace frontend;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;

namespace {

/// The longest value that a line of an options file can hold after a name of four letters and a blank.
constexpr std::size_t LONGEST_VALUE = 511 - 5;

/// A figure of /proc/self/status: "VmRSS:" for what the process holds now, "VmHWM:" for the most it has held.
long memory_in_kib(std::string_view field) {
    // The kernel writes such a line as "VmRSS:", blanks, a number and " kB". `std::stol` skips the
    // blanks before the number and stops at the blank after it, so "VmRSS:   5120 kB" gives 5120.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field)) return std::stol(line.substr(field.size()));
    }
    // Marks the test as failed but lets it go on, so the caller still gets a number to work with.
    ADD_FAILURE() << "no " << field;
    return 0;
}

// gtest builds one such object for each test, so `folder` is made before the test's body and
// destroyed after it. The tests name their files by relative paths and count on finding none there
// that an earlier test wrote.
class Options : public testing::Test {
protected:
    // The width of the terminal decides where listings wrap, as the last test here shows. A value
    // inherited from the shell would break the comparisons with printed text.
    Options() { unsetenv("COLUMNS"); }

    // Hands over a list of systems, so the system is looked up by the name in the arguments, and
    // asks for no frames. `while_running` sets the system itself instead, so its arguments hold
    // options and images alone.
    static RunResult run(std::vector<std::string> arguments, const HostSetup& host = {}) {
        return run_program(
            {.arguments = std::move(arguments), .systems = {&driver_card}, .host = host, .capture_output = true});
    }

    /// Runs the test card, and calls `look` while it does.
    static void while_running(std::vector<std::string> arguments, const std::function<void()>& look) {
        // `config` and `options` are looked at from inside a frame, while they hold what this run
        // was given.
        const RunResult result = run_program(
            {.arguments = std::move(arguments), .system = &driver_card, .frames = 1, .on_frame = [&](int) { look(); }});
        // A run that ended before its first frame would never call `look`, and the expectations in
        // it would pass by not being made.
        EXPECT_EQ(result.frames, 1);
    }

    ScratchFolder folder;
};

} // namespace

TEST_F(Options, BadCommandLinesEndWithAMessageAndCode1) {
    // Some values are picked for the way they could slip through. 4294967297 is 2^32 + 1, which
    // cut to 32 bits would be a valid 1; "nan" compares false with both ends of a range; "22050Hz"
    // begins with a good number. The control characters must come out as \x1b, \x07, \x0d and
    // \x0a, so that an argument can neither steer the terminal nor fake a line of its own.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"-frobnicate"}, "error: unknown option -frobnicate\n"},
        {{"-nosamplefreq"}, "error: unknown option -nosamplefreq\n"},
        {{"--samplefreq"}, "error: --samplefreq requires an argument\n"},
        {{"-sf", "22050Hz"}, "error: invalid value for samplefreq: 22050Hz\n"},
        {{"-frameskip", "12"}, "error: invalid value for frameskip: 12\n"},
        {{"-ftr", "4294967297"}, "error: invalid value for frames_to_run: 4294967297\n"},
        {{"-gamma", "nan"}, "error: invalid value for gamma: nan\n"},
        {{"-bpp", "24"}, "error: invalid value for bpp: 24\n"},
        {{"-scale", "9"}, "error: invalid value for scale: 9\n"},
        {{"-s", "x"}, "error: invalid value for scale: x\n"},
        {{"-vectorres", "800"}, "error: invalid value for vectorres: 800\n"},
        {{"-\x1b]0;t\a"}, "error: unknown option -\\x1b]0;t\\x07\n"}, // shown with its control characters escaped
        {{"-sf", "1\r\nfake"}, "error: invalid value for samplefreq: 1\\x0d\\x0afake\n"},
        {{"-ram", "lots"}, "Cannot recognize the RAM option lots; aborting\n"},
        {{"-sdlmapkey", "0x143,0x01"}, "Invalid keymapping 0x143,0x01. Ignoring...\n"},
        {{"-sdlmk", "0x61,0x80"}, "Invalid keymapping 0x61,0x80. Ignoring...\n"},
        {{"-sdlmk", "a,b"}, "Invalid keymapping a,b. Ignoring...\n"},
        {{"-log", "no/such/log"}, "error: couldn't open file: no/such/log\n"},
        {{"-nofuzzycmp", "chart"}, "\"chart\" not supported\n"},
        {{"card", "-playback", "lost"}, "failed to open lost for playback\n"},
        {{"card", "-record", "a", "-input_directory", "/dev/null"}, "failed to open a for recording\n"},
        {std::vector<std::string>(34, "card"), "error: too many image names specified!\n"},
    };
    for (const auto& [arguments, message] : cases) {
        const RunResult result = run(arguments);
        EXPECT_EQ(result.exit_code, 1) << message;
        EXPECT_EQ(result.frames, 0) << message;
        // Only a part is compared, since the same stream also carries the "info:" lines about the
        // options files.
        EXPECT_THAT(result.errors, HasSubstr(message));
    }
}

TEST_F(Options, ImagesAreCountedTogetherAndRefusedWithOneMessage) {
    std::vector<std::string> arguments = {"card"};
    // Each round adds one image through an option and one as a bare word, 40 in all after 20
    // rounds. Both kinds must go into the same count.
    for (int image = 0; image < 20; ++image) arguments.insert(arguments.end(), {"-cart", "./game.bin", "game.bin"});
    const RunResult result = run(arguments);
    EXPECT_EQ(result.exit_code, 1);
    const std::string message = "error: too many image names specified!\n";
    EXPECT_THAT(result.errors, EndsWith(message)); // and only once: the first refusal ends the command line
    // `find` gives the first place of the message. If that is also the place where the text ends
    // with it, there is no second one.
    EXPECT_EQ(result.errors.find(message), result.errors.size() - message.size());
}

TEST_F(Options, CommandsAnswerWithoutRunning) {
    // Each case gives a part of the expected output, so a long listing such as that of -help can
    // be probed at several places. 0x5622 is 22050, which shows that numbers may be given in
    // hexadecimal and are shown in decimal.
    const struct {
        std::vector<std::string> arguments;
        int exit_code;
        const char* output;
    } cases[] = {
        {{}, 1, "Usage: hoxel <system> [game] [options]\nOptions:\n\n*** Digital sound related ***\n"},
        {{"card", "-?"}, 0, "\n-[no]sound / -[no]snd          Enable/disable sound (if available) "},
        {{"-version"}, 0, "hoxel (SDL) version "},
        {{"-help"}, 0, "\n*** hoxel specific options ***\n"},
        {{"-help"}, 0, "Set a specific key mapping, see hoxel(1)"},
        {{"-manhelp"}, 0, ".It Fl samplefreq , sf Ar int\nSet the playback sample-frequency/rate\n"},
        {{"-showconfig", "-sf", "0x5622"}, 0, "\nsamplefreq              22050\n"},
        {{"-showconfig", "-mafs", ""}, 0, "\nmaxautoframeskip        0\n"}, // an empty number is 0
        {{"-showconfig"}, 0, "\n# audiodevice           <NULL> (not set)\n"},
        {{"-list-dsp-plugins", "-frobnicate"}, 0, "Digital sound plugins:\n\nrecorder "},
        {{"-listmodes"}, 1, "Modes available:\n\t0) Mode 800 x 600\n\t1) Mode 640 x 480\n"},
        {{"card"}, 1, ""},
    };
    for (const auto& [arguments, exit_code, output] : cases) {
        // Only -listmodes gets a display. The other commands must answer on a host that has none,
        // and there the plain run of "card" ends with 1 before its first frame.
        const bool needs_display = std::ranges::count(arguments, "-listmodes") > 0;
        const RunResult result = run(arguments, {.has_display = needs_display, .modes = {{800, 600}, {640, 480}}});
        EXPECT_EQ(result.exit_code, exit_code) << output;
        EXPECT_EQ(result.frames, 0);
        EXPECT_THAT(result.output, HasSubstr(output));
    }
    // The two folders are there although not one of these runs reached a frame.
    EXPECT_TRUE(file_exists("nvram") && file_exists("rc"));

    // An answer that cannot be written is a failure.
    for (const char* command : {"-version", "-listfull", "-showconfig"}) {
        // /dev/full accepts being opened and fails each write that reaches it for want of space,
        // so the loss shows only when buffered output is flushed.
        const RunResult unwritten = run({command, "-stdout-file", "/dev/full"});
        EXPECT_EQ(unwritten.exit_code, 1) << command;
        EXPECT_THAT(unwritten.errors, HasSubstr("error: the output could not be written"));
    }
    // The host's reason is given where the last flush fails; a long listing's output may have failed before it.
    EXPECT_THAT(run({"-version", "-stdout-file", "/dev/full"}).errors,
                HasSubstr("error: the output could not be written: its file system is full\n"));

    // Here the host is the default one, with no modes set by the test. One sentence then replaces
    // the list, and the code is 1 as it was with a list.
    const RunResult any_size = run({"-listmodes"});
    EXPECT_EQ(any_size.exit_code, 1);
    EXPECT_EQ(any_size.output, "This option only works in a full-screen mode (eg: linux's framebuffer)\n");
}

TEST_F(Options, TheManualsListOfOptionsRendersEveryName) {
    // groff is the judge: an option's name must come out as it is typed, the "?" of -help as well.
    write_file("page.1", ".Dd\n.Dt X 1\n.Os\n.Sh OPTIONS\n.Bl -tag -width Ds\n" + run({"-manhelp"}).output + ".El\n");
    // The options after -P go to groff's terminal driver and turn off escape sequences,
    // overstriking and underlining. What is left is plain text that can be searched.
    const ShellResult page = shell("groff -mdoc -Tutf8 -P-cbou page.1");
    EXPECT_EQ(page.exit_code, 0);
    // The line feeds on both sides belong to the match, so nothing else may stand on an item's
    // line.
    for (const char* item : {"\n     -help, -?\n", "\n     -version, -V\n", "\n     -[no]sound, -[no]snd\n",
                             "\n     -samplefreq, -sf int\n"})
        EXPECT_THAT(page.output, HasSubstr(item));
}

// The order from weakest to strongest is default, hoxelrc, hoxel-SDLrc, the system's own file in
// rc, command line. Each option below is set up to a different level: widthscale stays at the
// first file's 2, heightscale ends at the second's 3, frameskip at the system's 4, and the RAM
// size goes from 16k over 32k to the command line's 48k.
TEST_F(Options, EachLevelOverridesTheOnesBefore) {
    write_file("hoxelrc", "widthscale 2\nheightscale 2\nframeskip 2\nramsize 16k\nsdlmapkey 0x61,0x30\n");
    write_file("hoxel-SDLrc", "heightscale 3\nframeskip 3\n");
    write_file("rc/cardrc", "frameskip 4\nramsize 32k\nautoframeskip 1\n");
    while_running({"-ram", "48k", "-noautoframeskip", "-sdlmk", "0x62,0x1e"}, [] {
        EXPECT_EQ(config.video.widthscale, 2);
        EXPECT_EQ(config.video.heightscale, 3);
        EXPECT_EQ(config.pacing.frameskip, 4);
        EXPECT_FALSE(config.pacing.autoframeskip);
        EXPECT_EQ(options.ram, 48_KiB);
        // Key mappings add up where other options replace each other: one comes from hoxelrc and
        // one from the command line.
        EXPECT_EQ(config.screen.key_mappings.size(), 2);
    });
    // The three files still lie there, so a 1 can only mean that they were passed over.
    while_running({"-noloadconfig"}, [] { EXPECT_EQ(config.video.heightscale, 1); });

    // What is shown is what a run of the system named would take, its own file included.
    const RunResult shown = run({"card", "-showconfig", "-noautoframeskip"});
    EXPECT_THAT(shown.output, HasSubstr("\nframeskip               4\n"));
    EXPECT_THAT(shown.output, HasSubstr("\nautoframeskip           0\n"));
    EXPECT_THAT(shown.output, HasSubstr("\nheightscale             3\n"));
    // Without a system named, rc/cardrc has no part in it, and the 3 of hoxel-SDLrc stands.
    EXPECT_THAT(run({"-showconfig"}).output, HasSubstr("\nframeskip               3\n"));
}

TEST_F(Options, BadConfigurationLinesAreReportedAndSkipped) {
    // By line: 1 is a comment, 2 is blank, 3 names no option, 4 lacks a value, 5 has a word too
    // many, 6 is out of range, 7 is good despite its tab, comment and carriage return, and 8 is
    // good without a line feed at its end.
    write_file("hoxelrc", "# comment\n\nloud 1\nsound\nsound 0 please\nvolume 3\n\tsamples 0 # off\r\nbeam 16");
    const RunResult result = run({"-showconfig"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_THAT(result.errors, HasSubstr("info: trying to parse: ./hoxelrc\n"
                                         "error: ./hoxelrc(3): unknown option loud, ignoring line\n"
                                         "error: ./hoxelrc(4): sound requires an argument, ignoring line\n"
                                         "error: ./hoxelrc(5): trailing garbage: \"please\", ignoring line\n"
                                         "error: invalid value for volume: 3\n   ignoring line\n"
                                         "info: trying to parse: ./hoxel-SDLrc\n"));
    EXPECT_THAT(result.output, HasSubstr("\nsound                   1\nsamples                 0\n"));
    EXPECT_THAT(result.output, HasSubstr("\nbeam                    16.000000\n"));
}

TEST_F(Options, ALongLineIsOneLineAndACommentRunsToItsEnd) {
    // With "bios" and the blank before it, this value makes a line of 506 + 5 = 511 characters,
    // the longest that is still read.
    const std::string longest_value(LONGEST_VALUE, 'v');
    // The first line is cut for a reader that takes 511 characters at a time: "# " and 509 letters
    // fill one piece, and the next piece would begin with "stdout-file" and pass for an option of
    // its own. In the fifth, such a reader would find a harmless "frameskip 3" in the head and
    // lose the 2 at the end.
    const std::string lines[] = {
        "# " + std::string(509, 'x') + "stdout-file ./INJECTED.txt",
        "samples 0 # " + std::string(1000, 'c'),
        "bios " + longest_value,
        "language " + std::string(600, 'l'),
        "frameskip 3" + std::string(600, ' ') + "2",
        "loud 1",
        // Nothing after a NUL is read, but a line that runs on past the head in NULs is as long as any.
        std::string(600, '\0'),
        std::string("widthscale 2") + '\0' + "trailing",
        "# a comment" + std::string(600, '\0'),
    };
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
    write_file("hoxelrc", text);
    const RunResult result = run({"-showconfig"});
    EXPECT_EQ(result.exit_code, 0);
    // The file would exist if the tail of the first comment had been obeyed.
    EXPECT_FALSE(file_exists("INJECTED.txt"));
    EXPECT_THAT(result.errors, HasSubstr("info: trying to parse: ./hoxelrc\n"
                                         "error: ./hoxelrc(4): line longer than 511 characters, ignoring line\n"
                                         "error: ./hoxelrc(5): line longer than 511 characters, ignoring line\n"
                                         "error: ./hoxelrc(6): unknown option loud, ignoring line\n"
                                         "error: ./hoxelrc(7): line longer than 511 characters, ignoring line\n"
                                         "info: trying to parse: ./hoxel-SDLrc\n"));
    EXPECT_THAT(result.output, HasSubstr("\nsamples                 0\n"));
    EXPECT_THAT(result.output, HasSubstr("\nbios                    " + longest_value + "\n"));
    EXPECT_THAT(result.output, HasSubstr("\nlanguage                english\n"));
    // The default, and neither the 3 nor the 2 of the refused line.
    EXPECT_THAT(result.output, HasSubstr("\nframeskip               0\n"));
    EXPECT_THAT(result.output, HasSubstr("\nwidthscale              2\n"));
}

TEST_F(Options, AnOptionsFileAsLongAsAnyMayBeIsReadInLittleMemory) {
    // A line, then a hole that fills the file to its limit less a line, which reads as NUL bytes without a line feed,
    // then another line.
    const std::string last = "\nmaxautoframeskip 5\n";
    write_file("hoxelrc", "frameskip 3\n");
    // Growing the file this way fills it with zeros that need no memory here. `last` has 20
    // characters, so appending it brings the size to exactly 16 MiB, the greatest that is
    // accepted; the next test adds one byte to that.
    std::filesystem::resize_file("hoxelrc", 16_MiB - last.size());
    std::ofstream("hoxelrc", std::ios::app) << last;
    ASSERT_EQ(std::filesystem::file_size("hoxelrc"), 16_MiB);

    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the memory is measured. Without the reset, the peak of an earlier test could hide or inflate
    // what this run takes.
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak falls to what is held now
    const long held = memory_in_kib("VmRSS:");
    const RunResult result = run({"-showconfig"});
    // 4 << 10 KiB is 4 MiB, a quarter of the file. A reader that loaded the whole file, or
    // gathered the long second line, would go past it.
    EXPECT_LT(memory_in_kib("VmHWM:") - held, 4 << 10);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_THAT(result.output, HasSubstr("\nframeskip               3\n"));
    // Set by the line after the hole, so reading went on to the end of the file.
    EXPECT_THAT(result.output, HasSubstr("\nmaxautoframeskip        5\n"));
    EXPECT_THAT(result.errors, HasSubstr("info: trying to parse: ./hoxelrc\n"
                                         "error: ./hoxelrc(2): line longer than 511 characters, ignoring line\n"
                                         "info: trying to parse: ./hoxel-SDLrc\n"));
}

// One far longer than any that sets options, such as a file of gigabytes, which would be read through at every start,
// is refused with a word before it is read: the general file and the system's own.
TEST_F(Options, AnOptionsFileFarLongerThanAnyIsRefusedUnread) {
    for (const std::string& name : {std::string("hoxelrc"), std::string("rc/cardrc")}) {
        SCOPED_TRACE(name);
        write_file(name, "frameskip 3\n");
        std::filesystem::resize_file(name, 16_MiB + 1);
        // The count is of the whole process, so only the difference over the run matters. Reading
        // the file even once would add over 16 MiB to it.
        const u64 before = bytes_read();
        const RunResult result = run({"card", "-showconfig"});
        EXPECT_LT(bytes_read() - before, 1_MiB);
        EXPECT_EQ(result.exit_code, 0);
        // The file begins with a good line, "frameskip 3", yet the default stands: not even its
        // head is used.
        EXPECT_THAT(result.output, HasSubstr("\nframeskip               0\n"));
        EXPECT_THAT(result.errors, HasSubstr("info: trying to parse: ./" + name + "\nerror: options file ./" + name +
                                             " holds 16777217 bytes, more than the 16777216 that one may hold, "
                                             "ignoring it\n"));
        // The second round must find only its own file, or the refusal of hoxelrc would be
        // reported there again.
        std::filesystem::remove(name);
    }
}

// In a process of its own, which a file that is waited for would otherwise hold for ever.
TEST_F(Options, ASettingsFileThatIsAPipeOrAFolderIsRefusedRatherThanWaitedFor) {
    std::filesystem::create_directories("hoxel-SDLrc");
    std::filesystem::create_directories("rc");
    std::filesystem::create_directories("cfg");
    // Opening a named pipe for reading blocks until somebody opens it for writing, which nobody
    // does here.
    for (const char* name : {"hoxelrc", "rc/cardrc", "cfg/card.rpf"}) ASSERT_EQ(mkfifo(name, 0600), 0) << name;
    // The alarm ends the child by a signal if it hangs, which is no exit with code 3 and so fails
    // the test. What the run reported was captured, so it is written to the real stderr, where
    // gtest looks for the pattern. A run that did not finish its frame leaves with EXIT_FAILURE,
    // which is not 3 either.
    EXPECT_EXIT(
        {
            alarm(10);
            const RunResult result =
                run_program({.arguments = {"-rapidfire"}, .system = &driver_card, .frames = 1, .capture_output = true});
            std::fputs(result.errors.c_str(), stderr);
            _exit(result.frames == 1 ? result.exit_code : EXIT_FAILURE);
        },
        testing::ExitedWithCode(3), // the rapid fire settings could not be saved in the pipe's place either
        "./hoxelrc is a named pipe, not a file(.|\n)*./hoxel-SDLrc is a directory(.|\n)*./rc/cardrc is a named "
        "pipe(.|\n)*./cfg/card.rpf is a named pipe");
}

TEST_F(Options, TheShownConfigurationReadsBackAsItself) {
    // The options cover several kinds of value: a number that sets two options, a switch turned
    // off, a fraction, an image and a size with a suffix.
    run({"-showconfig", "-out", "shown", "-scale", "3", "-nomouse", "-gamma", "1.25", "-flop", "a.dsk", "-ram", "32k"});
    const std::string shown = read_text_file("shown");
    EXPECT_THAT(shown, HasSubstr("\nheightscale             3\n"));
    // The listing itself becomes the options file. Options without a value are shown behind a "#",
    // so they read back as comments and not as errors.
    write_file("hoxelrc", shown);
    const RunResult result = run({"-showconfig"});
    EXPECT_EQ(result.output, shown);
    EXPECT_THAT(result.errors, Not(HasSubstr("error")));
}

TEST_F(Options, ARegistryIsSavedAndReadStrictlyOrLeniently) {
    // The constexpr table holds the variable's address, which is a constant only for static
    // storage.
    static int size;
    static constexpr OptionRecord table[] = {{"size", nullptr, &size, "4", nullptr, {}, rc_verify_power_of_2}};
    OptionRegistry registry;
    ASSERT_TRUE(rc_register(registry, table));
    // 12 is not a power of 2. A refused value must leave the priority alone as well, or a later
    // setting of lower rank than CONFIG_FILE would be turned away.
    EXPECT_FALSE(rc_set_option(registry, "size", "12", Priority::CONFIG_FILE));
    EXPECT_EQ(rc_get_priority(registry, "size"), Priority::DEFAULT);

    // A table whose default is refused is not registered, not even the options before that one.
    static int other, odd;
    // "other" has no check and would be accepted by itself; it is the 3 of "odd" that fails, and
    // it takes the whole table with it.
    static constexpr OptionRecord faulty[] = {{"other", nullptr, &other, "3"},
                                              {"odd", nullptr, &odd, "3", nullptr, {}, rc_verify_power_of_2}};
    EXPECT_FALSE(rc_register(registry, faulty));
    EXPECT_EQ(rc_get_option(registry, "other"), nullptr);

    // Strict reading ends at "what". The 8 before it stays set, and the 2 after it is never
    // reached, as the first block of the saved file shows.
    EXPECT_FALSE(rc_read(registry, "size 8\nwhat\nsize 2\n", "strict", OnBadLine::FAIL));
    EXPECT_TRUE(rc_save(registry, "saved", false));
    // The same bad line is passed over here, and the quotes around 16 are not part of the value.
    EXPECT_TRUE(osd_rc_read(registry, "what\nsize '16'\n", "lenient", OnBadLine::SKIP));
    // With true the block is added to the file, with false the file is written anew; hence the two
    // blocks compared below.
    EXPECT_TRUE(rc_save(registry, "saved", true));
    EXPECT_FALSE(rc_save(registry, "/dev/full", false));
    // Names are padded to 24 columns: the 4 letters of "size" and 20 blanks.
    const std::string name = "size" + std::string(20, ' ');
    EXPECT_EQ(read_text_file("saved"), "### saved ###\n" + name + "8\n\n### saved ###\n" + name + "16\n\n");
    FilePtr typed = kalp_fopen("", "./typed.ini", FT_SOFTWARE, FileMode::WRITE);
    // Without a name there is neither a "###" heading nor a blank line after the options, unlike
    // in what `rc_save` writes.
    EXPECT_TRUE(osd_rc_write(registry, *typed, nullptr));
    // The file is handed over by the move, so `typed` must not be used after this. The text is
    // read back only after the commit has succeeded.
    EXPECT_TRUE(kalp_fcommit(std::move(typed)));
    EXPECT_EQ(read_text_file("typed.ini"), name + "16\n");
}

TEST_F(Options, HandlersFillTheRunsOptions) {
    // The options hold converted values: a beam of 16 becomes 16 * 65536 = 0x100000, a flicker of
    // 100 becomes 255, and with -ror the second figure of 800x600 is found in the width. The
    // sample rate is 8000 although sound is off, as -fakesound is given too.
    while_running(
        {"-beam", "16", "-flicker", "100", "-vectorres", "800x600", "-ror", "-nobezel", "-nosound", "-fakesound"}, [] {
            EXPECT_EQ(options.beam, 0x100000);
            EXPECT_EQ(options.vector_flicker, 255);
            EXPECT_EQ(options.vector_width, 600);
            EXPECT_EQ(options.use_artwork & 7, 3);
            EXPECT_EQ(options.sample_rate, 8000);
        });
}

TEST_F(Options, ASystemIsFoundByNameOrByDescription) {
    // A name in other letter case is still an exact match and must not be announced as a guess.
    EXPECT_THAT(run({"CARD"}).output, Not(HasSubstr("fuzzy")));
    EXPECT_THAT(run({"testcard"}).output, HasSubstr("fuzzy name compare, running card\n"));

    // The four share the beginning "Home Co", so the choice between them rests on the rest of the
    // description, the parent and the flags.
    const SystemDriver parent{.name = "parent", .description = "Home Computer"};
    const SystemDriver clone{.parent = &parent, .name = "clone", .description = "Home Computer II"};
    const SystemDriver broken{.parent = &parent, .description = "Home Computer III", .flags = GAME_NOT_WORKING};
    const SystemDriver other{.name = "other", .description = "Home Console"};
    const SystemDriver* systems[] = {&parent, &clone, &broken, &other};
    // All four descriptions contain "home", and the working clone is preferred to its parent.
    EXPECT_EQ(find_closest_system(systems, "home"), &clone);
    // The letters need not stand together: h, c, o, n, s occur in this order in "Home Console",
    // while "Computer" has no n.
    EXPECT_EQ(find_closest_system(systems, "hcons"), &other);
    // A system flagged as not working is still found when its description is the one that holds
    // the text.
    EXPECT_EQ(find_closest_system(systems, "computer iii"), &broken);
    EXPECT_EQ(find_closest_system(systems, std::string(9999, 'q')), nullptr);
}

TEST_F(Options, ImagesFindTheirDevicesByExtension) {
    // Each image starts with a type that the matching may replace. Letter case does not count
    // (a.DSK), the extension under .gz does (b.dsk.gz), and a name that is merely "dsk" has no
    // extension, so it keeps its type.
    std::vector<ImageFileOption> images = {
        {"a.DSK", DEVICE_CARTRIDGE}, {"b.dsk.gz", DEVICE_CARTRIDGE}, {"c.bin", DEVICE_CARTRIDGE},
        {"d.rom", DEVICE_FLOPPY},    {"e.tap", DEVICE_CARTRIDGE},    {"dsk", DEVICE_CARTRIDGE},
    };
    assign_images_to_devices(driver_card, images);
    for (std::size_t i = 0; i < images.size(); ++i)
        EXPECT_EQ(images[i].type, i < 4 ? DEVICE_FLOPPY : DEVICE_CARTRIDGE) << i;

    write_file("disk.dsk", "contents");
    // There is nothing to look at during the run; it is made for the log that it leaves.
    while_running({"./disk.dsk", "-log", "log"}, [] {});
    EXPECT_THAT(read_text_file("log"), HasSubstr("Extension match floppydisk [dsk] for ./disk.dsk\n"));
}

// The output and the log of a run that did not reach their files are lost saves: told, with the host's reason, and
// ended with 3.
TEST_F(Options, ARunWhoseOutputOrLogIsLostSaysSoAndEndsWith3) {
    write_file("disk.dsk", "contents");
    // Each case makes sure that there is something to lose: the inexact name "testcard" prints the
    // fuzzy match to the output, and the image puts a line in the log. The last case is the
    // counterpart in which both arrive.
    const struct {
        std::vector<std::string> arguments;
        int exit_code;
        const char* lost;
    } cases[] = {
        {{"testcard", "-stdout-file", "/dev/full"}, EXIT_UNSAVED, "the output"},
        {{"card", "./disk.dsk", "-log", "/dev/full"}, EXIT_UNSAVED, "the log"},
        {{"testcard", "./disk.dsk", "-stdout-file", "out", "-log", "log"}, EXIT_SUCCESS, nullptr},
    };
    // `run` asks for no frames, so the runs are started directly here, with one frame each.
    for (const auto& [arguments, exit_code, lost] : cases) {
        const RunResult result =
            run_program({.arguments = arguments, .systems = {&driver_card}, .frames = 1, .capture_output = true});
        EXPECT_EQ(result.exit_code, exit_code) << arguments.back();
        if (lost)
            EXPECT_THAT(result.errors,
                        HasSubstr(std::string("error: ") + lost + " could not be written: its file system is full\n"));
        else
            EXPECT_THAT(result.errors, Not(HasSubstr("could not be written")));
    }
    // Both files were written by the last case.
    EXPECT_EQ(read_text_file("out"), "fuzzy name compare, running card\n");
    EXPECT_THAT(read_text_file("log"), HasSubstr("Extension match floppydisk [dsk] for ./disk.dsk\n"));
}

TEST_F(Options, ColumnsWrapAtBlanksAndLineFeeds) {
    // The last column stays free, and two fifths of the other 20 go to the left: 8 columns, of
    // which one is the gap, and 12 for the right. So "unbreakable", which has no blank, is cut
    // after 7 letters.
    setenv("COLUMNS", "21", 1);
    testing::internal::CaptureStdout();
    fprint_columns(stdout, "unbreakable", "one two three\nfour");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "unbreak one two     \n"
                                                      "able    three       \n"
                                                      "        four        \n");

    // However wide the screen, two fifths of it less the last column are the left column's.
    setenv("COLUMNS", "20001", 1);
    testing::internal::CaptureStdout();
    fprint_columns(stdout, "left", "right");
    const std::string row = testing::internal::GetCapturedStdout();
    // 20000 characters and the line feed. The right column begins at 20000 * 2 / 5 = 8000.
    EXPECT_EQ(row.size(), 20001u);
    EXPECT_EQ(row.find("right"), 8000u);
    // The variable belongs to the process, so it would otherwise reach tests outside this fixture
    // too.
    unsetenv("COLUMNS");
}
