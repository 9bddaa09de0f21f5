// The listing, verification and identification commands, on a small family of made-up systems.
#include "chips/sound/samples.h"
#include "files/datafile.h"
#include "files/zip.h"
#include "frontend/listings/audit.h"
#include "frontend/listings/listings.h"
#include "host/display.h"
#include "host/options.h"
#include "input/port_definitions.h"
#include "media/device.h"
#include "support/disk_image.h"
#include "support/run_program.h"
#include "support/scratch.h"
#include "support/zip_directory.h"

#include <gmock/gmock.h>

#include <filesystem>

using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;

namespace {

// CRC-32 of the text "abcd", which the tests write as ROM contents. The parent set lists it as a
// good dump and the clone set as a bad one, so a single file matches two systems.
constexpr u32 ABCD_CRC = 0xED82CD11;
constexpr u32 DIGITS_CRC = 0xCBF43926; // of "123456789"

// The entry with an asterisk names a shared set, which is searched besides the system's own. The
// empty name and the repeated bang.wav are there on purpose: the XML list must leave both out.
// "fizz" has no extension, yet the file fizz.wav satisfies it.
constexpr const char* sample_names[] = {"*shared", "bang.wav", "", "fizz", "bang.wav"};
const SamplesInterface samples = {.names = sample_names};

void construct_plain(MachineDescription& machine) {
    machine_add_cpu(machine, {.cpu_type = CPU_Z80, .clock_hz = 4'000'000});
    machine.set_screen(320, 256);
    machine.palette_size = 16;
}

// Builds on construct_plain, so the first Z80 and the 16 colours remain. The second set_screen
// call replaces 320x256 with 100x200, taller than wide; together with ORIENTATION_SWAP_XY this
// gives the 200x100 vertical display in the XML.
void construct_noisy(MachineDescription& machine) {
    construct_plain(machine);
    machine_add_cpu(machine, {.cpu_type = CPU_Z80, .clock_hz = 1000, .flags = CPU_AUDIO_CPU});
    machine_add_sound(machine, "samples", samples);
    machine.set_screen(100, 200);
}

constexpr BiosEntry bios_list[] = {{0, "first", "First & best"}};
// The continue line loads one more byte of abcd.rom at offset 8, so the file counts as 3 + 1 = 4
// bytes. With the 9 bytes of extra.rom the set comes to 13, the sum that LIST_ROM_SIZES must
// print.
constexpr RomModule parent_roms[] = {
    rom_region(REGION_CPU1, 0x10000),
    rom_file("abcd.rom", 0, 3, crc(ABCD_CRC), {.bios = 0}),
    rom_continue(8, 1),
    rom_file("extra.rom", 0, 9, crc(DIGITS_CRC), ROM_OPTIONAL),
};
// The set relates to the parent's in two ways. renamed.rom has the CRC of abcd.rom under another
// name, so it merges with it; extra.rom has the parent's file name but another length and CRC.
// LIST_WRONG_MERGE must report both. The offset 0xA shows that LIST_INFO prints offsets in
// hexadecimal.
constexpr RomModule clone_roms[] = {
    rom_region(REGION_DISKS, 1, ROMREGION_DISK),
    rom_disk("hd.chd", 1, {.md5 = "900150983cd24fb0d6963f7d28e17f72"}), // of "abc"
    rom_region(REGION_GFX1, 16, ROMREGION_DISPOSE),
    rom_file("renamed.rom", 0xA, 4, bad_dump(ABCD_CRC)),
    rom_file("extra.rom", 0, 2, crc(2)),
    rom_file("lost.rom", 0, 2, NO_DUMP),
};
// The XML gives the highest player, button and coin numbers, not how many entries there are: one
// entry of each kind yields players 2, buttons 3 and coins 6. The switch's default 0x80 equals the
// value of its second setting, so NTSC is the default.
constexpr PortDefinitionEntry ports[] = {
    port_start(),
    port_bit(0x01, P1_JOYSTICK_UP).player(2).with(IPF_4WAY),
    port_bit(0x02, P1_BUTTON3),
    port_bit(0x04, COIN6),
    dip_switch(0x80, 0x80, "Video"),
    dip_setting(0x00, "PAL"),
    dip_setting(0x80, "NTSC"),
};

// The description gathers what the lists must treat specially: a leading article, which LIST_FULL
// moves to the back, quotes, angle brackets, a byte outside ASCII and a suffix in parentheses.
const SystemDriver parent = {
    .source_file = "systems/home",
    .name = "home",
    .bios_list = bios_list,
    .description = "The Home \"Caf\xE9\" <1> (PAL)",
    .year = "1982",
    .maker = "Smith & Co",
    .machine_constructor = construct_plain,
    .input_port_list = ports,
    .rom_list = parent_roms,
    .device_config_constructor =
        [](DeviceConfigBlock& config) {
            // One string holds two extensions with a space between them, listed as .rom and .b.
            config.add({.type = DEVICE_CARTRIDGE, .extensions = "rom b"});
            config.add({.type = DEVICE_FLOPPY, .extensions = "dsk"});
        },
};
// The year is not a plain number, so the XML must leave it out. The flags make the game table say
// "No(1)" for working and "Part(2)" for sound.
const SystemDriver variant = {
    .parent = &parent,
    .name = "arcade",
    .description = "Arcade",
    .year = "198?",
    .machine_constructor = construct_noisy,
    .rom_list = clone_roms,
    .flags = GAME_NOT_WORKING | GAME_IMPERFECT_SOUND | ORIENTATION_SWAP_XY,
};
// Has no ROMs, ports, year, maker or parent, so the lists also meet a system with these fields
// unset.
const SystemDriver bare = {.name = "bare", .description = "Bare", .machine_constructor = construct_plain};
// The order is deliberately not alphabetical, so that sorting by name can be told from the table's
// own order.
const SystemDriver* const systems[] = {&parent, &variant, &bare};

struct Listings : testing::Test {
    ScratchFolder scratch;
    std::optional<int> exit_code;

    // The options, search paths and caches are global and would reach the next test. The body of a
    // destructor runs before the members are destroyed, so the caches are emptied while the
    // scratch folder still exists.
    ~Listings() override {
        listing_options = {};
        search_paths = {};
        options = {};
        unzip_cache_clear();
        datafile_cache_clear();
    }

    // Sets the mode alone: other options that a test has changed stay in force for its later
    // calls. The result of frontend_list is left in exit_code, which the next call overwrites, so
    // check it before listing again.
    std::string list(ListingMode mode, const char* pattern = "", DriverList all = systems) {
        listing_options.mode = mode;
        testing::internal::CaptureStdout();
        exit_code = frontend_list(pattern, all);
        return testing::internal::GetCapturedStdout();
    }

    // Gives the parent as one list of systems and the other two as a second list. A match from the
    // first is printed before one from the second, as the test of "dumps/a" expects.
    std::string identify(IdentMode mode, const char* name) {
        listing_options.ident_mode = mode;
        testing::internal::CaptureStdout();
        exit_code = frontend_ident(name, std::span(systems).first(1), std::span(systems).last(2));
        return testing::internal::GetCapturedStdout();
    }
};

// A result of 0 means a match. An empty pattern matches any name, case does not count, and what
// follows an asterisk is ignored. A question mark also matches a character that is not there, so
// "ab?" matches "ab". "longnameX" and "longnameY" differ first in their ninth character, which is
// not compared.
TEST(Wildcards, MatchTheFirstEightCharacters) {
    for (const auto& [pattern, name] : {std::pair{"", "any"},
                                        {"C*", "coco"},
                                        {"a?c", "abc"},
                                        {"ab?", "ab"},
                                        {"a*ignored", "a"},
                                        {"longnameX", "longnameY"}})
        EXPECT_EQ(strwildcmp(pattern, name), 0) << pattern;
    // A pattern is anchored at both ends: "c*" does not find the c inside "acorn", and "a?c" does
    // not accept the extra letter of "abcd".
    for (const auto& [pattern, name] : {std::pair{"c*", "acorn"}, {"a?c", "abcd"}, {"abc", "ab"}, {"ab", "abc"}})
        EXPECT_NE(strwildcmp(pattern, name), 0) << pattern;
}

TEST_F(Listings, EachModePrintsItsLines) {
    // The texts are fragments of the output, so a mode may come twice to check two places. The
    // code is 2 where a check finds something amiss, such as a set that is not there, and 0 for
    // plain lists.
    const struct {
        ListingMode mode;
        int exit_code;
        const char* text;
    } cases[] = {
        {LIST_NAMES, 0, "hoxel currently supports:\nhome      arcade    bare      \n\nTotal Supported: 3\n"},
        {LIST_FULL, 0, "home      \"Home \"Caf\xE9\" <1>, The (PAL)\"\n"},
        {LIST_GAMES, 0, "1982 Smith & Co                           Home"},
        {LIST_DETAILS, 0, "\narcade              Z80      [Z80   ] "},
        {LIST_GAME_TABLE, 0, "| Arcade                           | No(1) |  Yes  |Part(2)|  Yes  | arcade   |\n"},
        {LIST_SOURCE_FILES, 0, "home     systems/home\n"},
        {LIST_COLORS, 0, "bare      16\n"},
        {LIST_DEVICES, 0, "home      cartridge   .rom  .b    \n          floppydisk  .dsk  \n"},
        {LIST_DEVICES, 0, "Displayed: 1, Skipped: 2,"},
        {LIST_ROM_SIZES, 0, "home    \t1982 \t13\n"},
        {LIST_PALETTE_SIZES, 0, "home    \t1982 \t16\n"},
        {LIST_ROMS, 0,
         "renamed.rom        4 BAD CRC(ed82cd11)\nextra.rom          2 CRC(00000002)\nlost.rom           2 NO GOOD"},
        {LIST_CRC, 0, "ed82cd11 renamed.rom  Arcade\n"},
        {LIST_MD5, 0, "900150983cd24fb0d6963f7d28e17f72 hd.chd       Arcade\n"},
        {LIST_SAMPLES, 0, "*shared\nbang.wav\n\nfizz\n"},
        {LIST_SAMPLE_FOLDERS, 0, "arcade    shared\n"},
        {VERIFY_ROM_SETS, 2, "home      not found\narcade    not found\n"},
        {VERIFY_SAMPLE_SETS, 0, "Not found: 1\n"},
        {LIST_DUPLICATE_CRC, 2, "CRC(ed82cd11)\n  abcd.rom     home    \n  renamed.rom  arcade  \n"},
        {LIST_WRONG_ORIENTATION, 2, "arcade 100x200\n"},
        {LIST_WRONG_MERGE, 2,
         "CRC(ed82cd11)\n    abcd.rom     home    \nextra.rom:\n  home    : CRC(cbf43926)\n  arcade  : "
         "CRC(00000002)\n"},
        {LIST_WRONG_FPS, 2, "home      320 x 256   60.000000Hz\nbare "},
        {LIST_CLONES, 0, "Name:    Clone of:\narcade   home    \n"},
        {LIST_CPU, 0, "1981\t0\t0\t0\n1982\t1\t0\t0\n"},
    };
    for (const auto& [mode, expected_code, text] : cases) {
        EXPECT_THAT(list(mode), HasSubstr(text));
        EXPECT_EQ(exit_code, expected_code) << mode;
    }
    // With no list asked for, frontend_list returns no code at all, which differs from a list that
    // ended with 0.
    EXPECT_EQ(list(LIST_NONE), "");
    EXPECT_EQ(exit_code, std::nullopt);
}

TEST_F(Listings, PatternsClonesAndOrderChooseTheSystems) {
    for (const ListingMode mode : {LIST_FULL, VERIFY_ROMS, VERIFY_SAMPLE_SETS, LIST_CLONES}) {
        // The error goes to stderr, which is captured apart from the stdout that list() captures.
        testing::internal::CaptureStderr();
        EXPECT_THAT(list(mode, "zz*"), Not(HasSubstr("Total")));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: \"zz*\" is not supported!\n");
        EXPECT_EQ(exit_code, 1) << mode;
    }
    // Of the three names only "bare" has an a in second place. The total still counts the systems
    // that do not match.
    EXPECT_THAT(list(LIST_NAMES, "?a*"), EndsWith("\nbare      \n\nTotal Supported: 3, Matching \"?a*\": 1\n"));
    // These two settings hold to the end of the test. The leading "-" in the expected text is the
    // end of the heading's rule, so "bare" must come first. Without clones the "(PAL)" also drops
    // out of the description.
    listing_options.order = SORT_BY_NAME;
    listing_options.show_clones = false;
    EXPECT_THAT(list(LIST_FULL), HasSubstr("-\nbare      \"Bare\"\nhome      \"Home \"Caf\xE9\" <1>, The\"\n"));
    // The name exists, but as a clone it is still hidden, so nothing matches and the code is 1.
    list(LIST_NAMES, "arcade");
    EXPECT_EQ(exit_code, 1);
}

TEST_F(Listings, TheMachineListIsValidXml) {
    // The history text contains markup characters, so that it also tests the escaping in both
    // lists.
    write_file("history.dat", "$info=home\n$bio\n\nA <b> & c\n");
    const std::string xml = list(LIST_XML);
    write_file("list.xml", xml);
    // With --valid, xmllint checks the list against its document type, not just for being well
    // formed.
    const ShellResult lint = shell("xmllint --valid --noout list.xml");
    EXPECT_EQ(lint.exit_code, 0) << lint.output;
    // The byte 0xE9 must become the character reference 233, its number in Latin-1, or the
    // document would not be readable as XML.
    for (const char* text : {
             // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one text over two lines
             "\t<machine name=\"home\">\n\t\t<description>The Home &quot;Caf&#233;&quot; &lt;1&gt; "
             "(PAL)</description>\n",
             "<rom name=\"abcd.rom\" bios=\"first\" size=\"4\" crc=\"ed82cd11\" region=\"cpu1\" offset=\"0\"/>",
             "<input players=\"2\" control=\"joy4way\" buttons=\"3\" coins=\"6\"/>",
             "<dipvalue name=\"PAL\"/>\n\t\t\t<dipvalue name=\"NTSC\" default=\"yes\"/>\n\t\t</dipswitch>",
             "<machine name=\"arcade\" cloneof=\"home\" romof=\"home\" sampleof=\"shared\">",
             "<sample name=\"bang.wav\"/>\n\t\t<sample name=\"fizz\"/>\n\t\t<chip",
             "orientation=\"vertical\" width=\"200\" height=\"100\" aspectx=\"3\" aspecty=\"4\"",
         })
        EXPECT_THAT(xml, HasSubstr(text));
    EXPECT_THAT(xml, Not(HasSubstr("198?")));

    // This format escapes differently from the XML: quotes get a backslash and the byte 0xE9
    // becomes \xe9, while angle brackets and ampersands stay as they are.
    const std::string info = list(LIST_INFO);
    for (const char* text : {
             "machine (\n\tname home\n\tdescription \"The Home \\\"Caf\\xe9\\\" <1> (PAL)\"\n\tyear 1982\n",
             "\thistory \"\\nA <b> & c \"\n",
             "\tdipswitch ( name \"Video\" entry \"PAL\" entry \"NTSC\" default \"NTSC\" )\n",
             "\tdevice ( name floppydisk ext \"dsk\" )\n)\n\n",
             // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one text over two lines
             "\trom ( name renamed.rom merge abcd.rom size 4 crc ed82cd11 region gfx1 flags baddump flags dispose offs "
             "a )",
             "\tchip ( type cpu flags audio name Z80 clock 1000 )\n",
         })
        EXPECT_THAT(info, HasSubstr(text));
}

TEST_F(Listings, EveryRealSystemIsListedValidly) {
    // Here the program's own table of systems is listed, not the three made up above. It may be
    // empty, depending on the build.
    if (drivers.empty()) GTEST_SKIP() << "the program was built without systems";
    write_file("list.xml", list(LIST_XML, "", drivers));
    const ShellResult lint = shell("xmllint --valid --noout list.xml");
    EXPECT_EQ(lint.exit_code, 0) << lint.output;
}

TEST_F(Listings, RomSetsAreVerified) {
    // A set whose folder holds only an optional file is not found, as the system cannot start without the other.
    write_file("home/extra.rom", "123456789");
    EXPECT_THAT(list(VERIFY_ROMS, "home"), HasSubstr("home    : abcd.rom           4 bytes NOT FOUND\n\tCRC(ed82cd11)\n"
                                                     "romset home not found\n\n\nTotal Supported: 3, Matching "
                                                     "\"home\": 1\nNot found: 1\n"));
    EXPECT_EQ(exit_code, 2);
    // Without the folder, the archive made next is the set's one source, and extra.rom is absent
    // again.
    std::filesystem::remove_all("home");

    write_file("abcd.rom", "abcd");
    shell("zip home.zip abcd.rom");
    // A set that lacks just an optional file is "best available": it counts as correct and the
    // code is 0.
    EXPECT_THAT(list(VERIFY_ROMS, "home"),
                HasSubstr("home    : extra.rom          9 bytes NOT FOUND BUT OPTIONAL\n\tCRC(cbf43926)\n"
                          "romset home best available\n\n\nTotal Supported: 3, Matching \"home\": 1\n"
                          "Found: 1, of which 1 correct and 0 incorrect\n"));
    EXPECT_EQ(exit_code, 0);
    EXPECT_FALSE(RomsetMissing(parent));

    // The set now comes from two places, abcd.rom from home.zip and extra.rom from the folder, and
    // is complete.
    write_file("home/extra.rom", "123456789");
    EXPECT_THAT(list(VERIFY_ROMS, "home"), HasSubstr("romset home correct\n"));
    EXPECT_THAT(list(VERIFY_ROMS, "arcade"), HasSubstr("arcade  : hd.chd       NOT FOUND\n"));

    // The clone's disk is put into the parent's folder and must be found there.
    write_disk_image("home/hd.chd", std::vector<u8>{'a', 'b', 'c'});
    // The bad dump and the ROM without a known dump are reported, yet what makes the set incorrect
    // is extra.rom: the parent's file of that name has 9 bytes where the clone wants 2.
    // renamed.rom is satisfied by the parent's abcd.rom.
    EXPECT_THAT(list(VERIFY_ROMS, "arcade"),
                testing::StartsWith("arcade  : renamed.rom        4 bytes ROM NEEDS REDUMP\n"
                                    "arcade  : extra.rom          2 bytes INCORRECT LENGTH:        9\n\tCRC(00000002)\n"
                                    "arcade  : lost.rom           2 bytes NOT FOUND - NO GOOD DUMP KNOWN\n"
                                    "romset arcade incorrect\n"));
    EXPECT_EQ(exit_code, 2);

    // home.zip still holds the right abcd.rom, but the file in the folder is used before it, so
    // the wrong checksum is reported.
    write_file("home/abcd.rom", "1234");
    EXPECT_THAT(list(VERIFY_ROMS, "home"),
                HasSubstr("INCORRECT CHECKSUM:\n\tEXPECTED: CRC(ed82cd11)\n\t   FOUND: CRC(9be3e0a3) SHA1("));
    EXPECT_EQ(exit_code, 2);
}

// A length beyond 2 GB, as an archive's directory may give, is printed as it is.
TEST_F(Listings, LengthsArePrintedUnsigned) {
    write_file("abcd.rom", "abcd");
    shell("zip home.zip abcd.rom");
    // Changes the length that the directory states, not the member's four bytes. The number fits
    // in 32 unsigned bits; read as signed it would come out as -404967296.
    declare_member_size("home.zip", 3'890'000'000);
    EXPECT_THAT(list(VERIFY_ROMS, "home"),
                HasSubstr("home    : abcd.rom           4 bytes INCORRECT LENGTH: 3890000000\n\tCRC(ed82cd11)\n"));
}

TEST_F(Listings, WrongFirmwareRunsWithAWarningButFailsVerification) {
    write_file("bios/home/abcd.rom", "1234");
    const auto run = [](std::vector<std::string> arguments) {
        return run_program(
            {.arguments = std::move(arguments), .systems = {&parent, &variant}, .frames = 1, .capture_output = true});
    };
    // The checksum is wrong but the length is right, so the system starts, with a warning. The
    // optional extra.rom, which is not there, does not stop it either.
    const RunResult played = run({"home"});
    EXPECT_EQ(played.exit_code, 0);
    EXPECT_THAT(played.output, HasSubstr("abcd.rom     WRONG CHECKSUMS:"));
    EXPECT_THAT(played.errors, HasSubstr("loading rom 0: abcd.rom    \nloading rom 1: extra.rom   \ndone\n"));

    // The same file that was good enough to play must fail here.
    EXPECT_EQ(run({"-verifyroms", "home"}).exit_code, 2);
    EXPECT_EQ(run({"-ik", "bios/home"}).output, "UNKNOWN   bios/home\n");
    EXPECT_THAT(run({"-list", "-sortname"}).output, HasSubstr("arcade    home"));
}

TEST_F(Listings, SamplesComeFromTheOwnOrTheSharedSet) {
    write_file("shared/bang.wav", "x");
    // bang.wav is found in the shared set, so fizz alone is reported; the empty name is not.
    EXPECT_THAT(list(VERIFY_SAMPLES), testing::StartsWith("arcade  : fizz NOT FOUND\nsampleset arcade incorrect\n"));
    write_file("arcade/fizz.wav", "x");
    EXPECT_THAT(list(VERIFY_SAMPLES), testing::StartsWith("sampleset arcade correct\n"));
}

// A sample in an archive whose directory says that it is longer than a sample is read is not inflated, and so is not
// found, without the word of a broken archive that inflating it would give.
TEST_F(Listings, ASampleLongerThanIsReadIsNotInflated) {
    write_file("shared/bang.wav", "x");
    write_file("fizz.wav", "x");
    shell("zip arcade.zip fizz.wav");
    // Shows first that the archive is good, so that the later failure can come only from the
    // changed length.
    EXPECT_THAT(list(VERIFY_SAMPLES), testing::StartsWith("sampleset arcade correct\n"));
    declare_member_size("arcade.zip", 0xF000'0000);
    // The archive's directory may still be cached from the verification above, with the old
    // length.
    unzip_cache_clear();
    EXPECT_THAT(list(VERIFY_SAMPLES), testing::StartsWith("arcade  : fizz NOT FOUND\nsampleset arcade incorrect\n"));
}

TEST_F(Listings, FilesArchivesAndFoldersAreIdentified) {
    write_file("dumps/a", "abcd");
    write_file("dumps/b", "wxyz");
    write_file("dumps/c", "odd");
    write_file("dumps/deeper/d", "abcd");
    // The -j option stores the files without their folder. The upper-case extension must be
    // recognised as an archive too.
    shell("zip -j known.ZIP dumps/a dumps/c");
    // The file in the subfolder is not listed, as folders are not searched in depth. A file of
    // four bytes may be a ROM that is not known, while one of three is taken for no ROM at all.
    EXPECT_EQ(identify(IDENT_FILES, "dumps"), "dumps/a = abcd.rom      The Home \"Caf\xE9\" <1> (PAL)\n"
                                              "             = (BAD) renamed.rom   Arcade\n"
                                              "dumps/b NO MATCH\n"
                                              "dumps/c NOT A ROM\n");
    // One file is known and one is not, hence "partly". The file that is no ROM does not count, so
    // the archive of a and c is fully known.
    EXPECT_EQ(identify(IDENT_IS_KNOWN, "dumps"), "PARTKNOWN dumps\n");
    EXPECT_EQ(identify(IDENT_IS_KNOWN, "dumps/b"), "UNKNOWN   dumps/b\n");
    EXPECT_EQ(identify(IDENT_IS_KNOWN, "known.ZIP"), "KNOWN     known.ZIP\n");
    EXPECT_EQ(exit_code, 0);
    for (const IdentMode mode : {IDENT_FILES, IDENT_IS_KNOWN}) {
        EXPECT_THAT(identify(mode, "absent"), testing::StartsWith("absent: No such file or directory\n"));
        EXPECT_EQ(exit_code, 1) << mode;
    }
    EXPECT_EQ(identify(IDENT_IS_KNOWN, "absent"), "absent: No such file or directory\nERROR     absent\n");
    identify(IDENT_FILES, "");
    EXPECT_EQ(exit_code, 1);

    shell("truncate -s 1073741825 huge"); // a byte over 1 GiB, with no room taken on the disk
    EXPECT_EQ(identify(IDENT_FILES, "huge"), "huge: skipped, as it is over 1 GiB and no ROM is so long\n");
    EXPECT_EQ(identify(IDENT_IS_KNOWN, "huge"), "ERROR     huge\n");

    // A member that its archive says is as long is passed over unread; its CRC is that of a known ROM.
    write_file("abcd", "abcd");
    shell("zip huge.zip abcd");
    declare_member_size("huge.zip", 1073741825);
    EXPECT_EQ(identify(IDENT_FILES, "huge.zip"), "abcd: skipped, as it is over 1 GiB and no ROM is so long\n");
    // Even when CRCs alone are compared, the length is checked first: the member must give an
    // error, not a match.
    options.crc_only = true;
    EXPECT_EQ(identify(IDENT_IS_KNOWN, "huge.zip"), "ERROR     huge.zip\n");
}

/// Names from outside come to the terminal with their control characters escaped: a member's name could otherwise
/// clear the screen, retitle the window and start a line of its own.
TEST_F(Listings, NamesAreShownWithoutTheirControlCharacters) {
    // The name holds an escape sequence that clears the screen, one that sets the window title,
    // and a line break.
    write_file("in/\x1b[2J\x1b]0;t\a\r\nfake", "wxyz");
    shell("cd in && zip -q ../hostile.zip *");
    EXPECT_EQ(identify(IDENT_FILES, "hostile.zip"), "\\x1b[2J\\x1b]0;t\\x07\\x0d\\x0afake NO MATCH\n");
    // A name given by the user that does not exist is escaped as well, both in the error and in
    // the verdict.
    EXPECT_EQ(identify(IDENT_IS_KNOWN, "in/\x1b[2J"),
              "in/\\x1b[2J: No such file or directory\nERROR     in/\\x1b[2J\n");
}

} // namespace
