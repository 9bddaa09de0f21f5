// ROM lists, their disks, and high scores.
#include "base/sanitizer.h"
#include "base/text.h"
#include "core/high_scores.h"
#include "core/rom_load.h"
#include "files/zip.h"
#include "host/options.h"
#include "scripted_cpu.h"
#include "support/bench_machine.h"
#include "support/disk_image.h"
#include "support/occurrences.h"
#include "support/scratch.h"
#include "support/zip_directory.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include <sys/resource.h>

#include <unistd.h>

using testing::HasSubstr;

namespace {

constexpr RomHash CHECK = crc(0xCBF43926); // of "123456789"
constexpr RomHash ABCD = crc(0xED82CD11);  // of "abcd"
constexpr RomModule REGION = rom_region(REGION_USER1, 12, 0, '.');

struct RomLoad : testing::Test {
    ScratchFolder scratch;
    BenchMachine bench;
    SystemDriver parent = {.name = "parent"};
    std::string report;

    RomLoad() {
        bench.driver.parent = &parent;
        write_file("bench/abcd", "abcd");
        write_file("digits", "123456789");
        shell("zip parent.zip digits");
    }

    ~RomLoad() override {
        chd_close_all();
        unzip_cache_clear();
        options = {};
        bailing = false;
    }

    bool load(const std::vector<RomModule>& list, bool (*wait_for_key)() = nullptr) {
        testing::internal::CaptureStdout();
        const bool loaded = rom_load(list, wait_for_key);
        report = testing::internal::GetCapturedStdout();
        return loaded;
    }

    static std::string region() { return std::string(as_text(memory_region(REGION_USER1))); }
};

TEST_F(RomLoad, EntriesLayFilesOut) {
    const std::pair<std::vector<RomModule>, const char*> cases[] = {
        {{REGION, rom_file("digits", 1, 9, CHECK)}, ".123456789.."},
        {{REGION, rom_file("other name", 0, 9, CHECK)}, "123456789..."},
        {{REGION, rom_file("abcd", 1, 4, ABCD, ROM_16_BYTE)}, ".a.b.c.d...."},
        {{REGION, rom_file("abcd", 0, 4, ABCD, {.group_size = 2, .skip = 2, .reverse = true})}, "ba..dc......"},
        {{REGION, rom_file("abcd", 0, 1, ABCD, ROM_16_BYTE), rom_continue(7, 3), rom_reload(2, 2)}, "a.a.b..b.c.d"},
        {{REGION, rom_file("abcd", 0, 4, ABCD, {.bit_width = 3, .bit_shift = 4})}, "\x1E.>N........"},
        {{REGION, rom_fill(0, 2, '+'), rom_copy(REGION_USER1, 1, 8, 2), rom_fill(11, 1, '!')}, "++......+..!"},
        {{rom_region(REGION_USER1, 6, ROMREGION_32BIT | ROMREGION_BIG_ENDIAN, '.'), rom_file("abcd", 0, 4, ABCD)},
         "dcba.."},
        {{rom_region(REGION_USER1, 4, ROMREGION_INVERT), rom_file("abcd", 0, 4, ABCD)}, "\x9E\x9D\x9C\x9B"},
        {{rom_region(REGION_USER1, 4, ROMREGION_SOUND_ONLY), rom_file("absent", 0, 4, crc(1))}, ""},
    };
    Machine->sample_rate = 0;
    for (const auto& [list, expected] : cases) {
        free_memory_region(REGION_USER1);
        EXPECT_TRUE(load(list));
        EXPECT_EQ(region(), expected);
        EXPECT_EQ(report, "");
    }
}

TEST_F(RomLoad, OnlyTheChosenBiosIsLoaded) {
    constexpr BiosEntry choices[] = {{0, "old", ""}, {1, "new", ""}};
    bench.driver.bios_list = choices;
    for (const auto& [option, expected] :
         {std::pair{"", "123456789.12"}, {"new", "abcd........"}, {"1", "abcd........"}}) {
        options.bios = option;
        EXPECT_TRUE(load({REGION, rom_file("digits", 0, 4, CHECK, {.bios = 0}), rom_continue(4, 5), rom_reload(10, 2),
                          rom_file("abcd", 0, 4, ABCD, {.bios = 1})}));
        EXPECT_EQ(region(), expected);
    }
}

TEST_F(RomLoad, AFileListedWithoutChecksumsTakesAnyContents) {
    EXPECT_TRUE(load({REGION, rom_file("abcd", 0, 4, {})}));
    EXPECT_EQ(region().substr(0, 4), "abcd");
    EXPECT_EQ(report, "");
}

// A file in an archive that is longer than its entry is not read, and is said to be of the wrong length with its
// whole length and the CRC that its archive gives: one that holds 16 bytes, and one whose directory says that its few
// bytes are nearly 4 GB, which they could not be inflated to.
TEST_F(RomLoad, AnArchivedFileLongerThanItsEntryIsNotRead) {
    write_file("long", "0123456789abcdef");
    shell("zip -X bench.zip long");
    for (const u32 declared : {0u, 0xF000'0000u}) {
        if (declared) declare_member_size("bench.zip", declared);
        unzip_cache_clear();
        EXPECT_TRUE(load({REGION, rom_file("long", 0, 4, ABCD)}));
        EXPECT_EQ(region(), "............");
        EXPECT_EQ(report, strprintf("long         WRONG LENGTH (expected: 00000004 found: %08x)\n"
                                    "long         WRONG CHECKSUMS:\n    EXPECTED: CRC(ed82cd11)\n"
                                    "       FOUND: CRC(68c4f033)\n"
                                    "WARNING: the game might not run correctly.\n",
                                    declared ? declared : 16));
    }
}

// A file in a folder that is longer than its entry is read only as far as the entry takes, and so has no checksums
// to show: one of 16 bytes, and a sparse one of 256 MB, which would otherwise be held whole to be hashed.
TEST_F(RomLoad, AFileLongerThanItsEntryIsReadOnlyAsFarAsItTakes) {
    write_file("bench/long", "0123456789abcdef");
    shell("truncate -s 268435456 bench/sparse");
    for (const auto& [name, length, contents] : {std::tuple{"long", 16u, std::string("0123........")},
                                                 {"sparse", 1u << 28, std::string("\0\0\0\0........", 12)}}) {
        EXPECT_TRUE(load({REGION, rom_file(name, 0, 4, ABCD)}));
        EXPECT_EQ(region(), contents);
        EXPECT_EQ(report, strprintf("%-12s WRONG LENGTH (expected: 00000004 found: %08x)\n"
                                    "%-12s WRONG CHECKSUMS:\n    EXPECTED: CRC(ed82cd11)\n       FOUND: \n"
                                    "WARNING: the game might not run correctly.\n",
                                    name, length, name));
    }
}

TEST_F(RomLoad, WrongFilesWarnAndMissingOnesFail) {
    EXPECT_TRUE(load({REGION, rom_file("abcd", 0, 6, crc(0x1234)), rom_file("gone", 8, 2, crc(1), ROM_OPTIONAL),
                      rom_file("unknown", 10, 2, NO_DUMP)}));
    EXPECT_EQ(region().substr(0, 8), "abcd....");
    EXPECT_EQ(report, "abcd         WRONG LENGTH (expected: 00000006 found: 00000004)\n"
                      "abcd         WRONG CHECKSUMS:\n    EXPECTED: CRC(00001234)\n       FOUND: CRC(ed82cd11)\n"
                      "OPTIONAL gone         NOT FOUND\n"
                      "unknown      NOT FOUND (NO GOOD DUMP KNOWN)\n"
                      "WARNING: the game might not run correctly.\n");

    options.no_prompts = false;
    EXPECT_FALSE(load({REGION, rom_file("abcd", 0, 4, bad_dump(ABCD.crc))}, [] { return false; }));
    EXPECT_THAT(report, HasSubstr("ROM NEEDS REDUMP\nWARNING: the game might not run correctly.\nPress any key"));

    EXPECT_FALSE(load({REGION, rom_file("gone", 0, 2, crc(1))}));
    EXPECT_EQ(report, "gone         NOT FOUND\nThe files were looked for in bench/, bench.zip, parent/, parent.zip.\n"
                      "ERROR: required files are missing, the game cannot be run.\n");
    const std::string working_directory = std::exchange(search_paths[FT_ROM], "bios:/elsewhere");
    EXPECT_FALSE(load({REGION, rom_file("gone", 0, 2, crc(1))}));
    search_paths[FT_ROM] = working_directory;
    EXPECT_THAT(report, HasSubstr("in bios/bench/, bios/bench.zip, /elsewhere/bench/, /elsewhere/bench.zip, "
                                  "bios/parent/, bios/parent.zip, /elsewhere/parent/, /elsewhere/parent.zip.\n"));
    EXPECT_TRUE(bailing);
    EXPECT_EQ(region(), "");
}

TEST_F(RomLoad, MistakesInTheListFail) {
    const std::pair<RomModule, const char*> cases[] = {
        {rom_file("abcd", 6, 4, ABCD, ROM_16_BYTE), "abcd out of memory region space"},
        {rom_file("abcd", 0xFFFFFFFE, 4, ABCD), "abcd out of memory region space"},
        {rom_file("abcd", 0, 3, ABCD, ROM_32_WORD), "abcd length not an even multiple"},
        {rom_continue(0, 1), "ROM_CONTINUE not preceded"},
        {rom_fill(12, 1, 0), "FILL out of memory"},
        {rom_copy(REGION_USER2, 0, 0, 1), "COPY from an invalid region"},
        {rom_copy(REGION_USER1, 12, 0, 1), "COPY out of source"},
    };
    for (const auto& [entry, message] : cases) {
        EXPECT_FALSE(load({REGION, entry}));
        EXPECT_THAT(report, HasSubstr(message));
    }
}

// A region for which there is no memory fails the load with its line, and the regions before it stand. In a process of
// its own, whose address space is held to a gigabyte more than it uses, so that the 4 GB region cannot be had.
TEST_F(RomLoad, ARegionThatCannotBeHadFailsTheLoad) {
#ifdef HOXEL_ADDRESS_SANITIZER
    GTEST_SKIP() << "the sanitizer's allocator ends the process itself on a block that it cannot make";
#endif
    const auto load_in_little_memory = [this] {
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t used = rlim_t(pages) * sysconf(_SC_PAGESIZE);
        const rlimit limit = {used + (rlim_t{1} << 30), RLIM_INFINITY};
        setrlimit(RLIMIT_AS, &limit);
        const bool loaded = load({REGION, rom_file("abcd", 0, 4, ABCD), rom_region(REGION_USER2, 0xFFFFFF00)});
        std::fprintf(stderr, "%s", report.c_str());
        _exit(!loaded && region() == "abcd........" ? 3 : 4);
    };
    EXPECT_EXIT(load_in_little_memory(), testing::ExitedWithCode(3), "Error: unable to allocate memory for region 155");
}

TEST_F(RomLoad, DisksKeepTheirWritesInADifferenceFileThatIsNeverReplaced) {
    write_file("raw", random_bytes(8192, 1));
    write_disk_image("parent/hd.chd", read_file("raw"));
    const std::string md5 = shell("md5sum raw").output.substr(0, 32);
    const std::vector<RomModule> list = {rom_region(REGION_DISKS, 1, ROMREGION_DISK),
                                         rom_disk("hd.img", 2, {.md5 = md5})};
    ASSERT_TRUE(load(list));
    EXPECT_EQ(report, "");
    const std::vector<u8> written = random_bytes(4096, 2);
    EXPECT_EQ(chd_write(*get_disk_handle(2), 1, 1, written), 1u);

    ASSERT_TRUE(load(list));
    std::vector<u8> hunk(4096);
    chd_read(*get_disk_handle(2), 1, 1, hunk);
    EXPECT_TRUE(hunk == written);

    std::vector<u8> damaged = read_file("hd.dif");
    damaged[0] ^= 1;
    write_file("hd.dif", damaged);
    EXPECT_FALSE(load(list));
    EXPECT_THAT(report, HasSubstr("hd.dif      : CAN'T OPEN DIFF FILE"));
    EXPECT_TRUE(read_file("hd.dif") == damaged);
}

// A disk in an archive is inflated whole as it is opened, so one whose directory gives it more than the general limit
// on any file is told of by its length and not read, where it would be inflated as far as its data goes first.
TEST_F(RomLoad, ADiskInAnArchiveIsHeldToTheGeneralLimit) {
    write_file("raw", random_bytes(8192, 1));
    write_disk_image("hd.chd", read_file("raw"));
    shell("zip -q -X bench.zip hd.chd");
    const std::string md5 = shell("md5sum raw").output.substr(0, 32);
    const std::vector<RomModule> list = {rom_region(REGION_DISKS, 1, ROMREGION_DISK),
                                         rom_disk("hd.img", 2, {.md5 = md5})};
    ASSERT_TRUE(load(list)) << report;
    chd_close_all();

    declare_member_size("bench.zip", u32(LONGEST_WHOLE_FILE + 1));
    unzip_cache_clear();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(load(list));
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                HasSubstr("error: disk hd.chd holds 1073741825 bytes, more than the 1073741824 that one may hold"));
    EXPECT_THAT(report, HasSubstr("hd.chd       NOT FOUND"));
}

TEST(RomLoadForACpu, TheCpuReadsItsRomInTheOrderOfTheFile) {
    const ScratchFolder scratch;
    const ScriptedCore core(cpu_bus<Bus16be>(16));
    const BenchMachine bench(ScriptedCore::type);
    write_file("bench/abcd", "abcd");
    constexpr RomModule list[] = {rom_region(REGION_CPU1, 0x10000), rom_file("abcd", 0, 4, ABCD)};
    ASSERT_TRUE(rom_load(list));
    EXPECT_EQ(as_text(memory_region(REGION_CPU1).first(4)), "badc");
    EXPECT_EQ(as_text(bench.peek(0, 4)), "abcd");
}

TEST(HighScores, AreSavedAndRestoredOnlyOnceTheGameHasSetThemUp) {
    const ScratchFolder scratch;
    BenchMachine bench(CPU_Z80);
    db_filename = "./scores.dat";
    write_file("scores.dat", "other:\n0:0:1:1:1\n\nbench:\nclone:\n0:100:3:aa:bb\r\n0:200:2:Cc\n;end\n0:300:1:1:1\n");
    const auto start_pass = [&](bool game_sets_up) {
        hs_open("bench");
        hs_init();
        hs_update();
        if (!game_sets_up) return;
        bench.poke(0x100, {0xAA, 0x00, 0xBB});
        bench.poke(0x200, {0xCC, 0x00});
        hs_update();
    };

    start_pass(true);
    bench.poke(0x101, {0x42});
    hs_close();
    const std::vector<u8> saved = {0xAA, 0x42, 0xBB, 0xCC, 0x00};
    EXPECT_EQ(read_file("bench.hi"), saved);

    start_pass(false);
    hs_close();
    EXPECT_EQ(read_file("bench.hi"), saved);

    start_pass(true);
    EXPECT_EQ(bench.peek(0x101), 0x42);
    bench.poke(0x101, {0x99});
    he_did_cheat = true;
    hs_close();
    he_did_cheat = false;
    EXPECT_EQ(read_file("bench.hi"), saved);

    write_file("scores.dat", "bench:\n0:100:1:aa:aa\n0:200:ffffff00:cc:0\n");
    start_pass(true);
    hs_close();
    EXPECT_EQ(read_file("bench.hi"), saved);
}

// One far longer than any, which would be read through before every start, is refused with a word before it is read:
// nothing of it is armed. One as long as any may be is taken.
TEST(HighScores, ADatabaseFarLongerThanAnyIsRefusedUnread) {
    const ScratchFolder scratch;
    BenchMachine bench(CPU_Z80);
    db_filename = "./scores.dat";
    write_file("scores.dat", "bench:\n0:100:1:aa:aa\n;end\n");
    const std::string refusal = "error: high-score database ./scores.dat holds 16777217 bytes, more than the 16777216 "
                                "that one may hold, ignoring it\n";
    for (const u64 length : {u64{16_MiB}, u64{16_MiB} + 1}) {
        SCOPED_TRACE(length);
        std::filesystem::resize_file("scores.dat", length);
        bench.poke(0x100, {0x00});
        testing::internal::CaptureStderr();
        hs_open("bench");
        hs_init();
        const std::string errors = testing::internal::GetCapturedStderr();
        const bool refused = length > 16_MiB;
        EXPECT_EQ(bench.peek(0x100), refused ? 0x00 : 0x55); // armed with the complement of the first byte
        EXPECT_EQ(errors.find(refusal) != errors.npos, refused) << errors;
        hs_close();
    }
}

// It is opened again at every reset, but told of once a run: again after the run has ended, and again once it has been
// taken in between.
TEST(HighScores, ADatabaseRefusedForItsLengthIsToldOfOnceARun) {
    const ScratchFolder scratch;
    BenchMachine bench(CPU_Z80);
    db_filename = "./scores.dat";
    write_file("scores.dat", "bench:\n0:100:1:aa:aa\n;end\n");
    const auto resets = [](int count) {
        for (int reset = 0; reset < count; ++reset) {
            hs_open("bench");
            hs_init();
            hs_close();
        }
    };
    hs_exit(); // as the run before this one ended
    testing::internal::CaptureStderr();
    std::filesystem::resize_file("scores.dat", 16_MiB + 1);
    resets(3);
    hs_exit();
    resets(2);
    std::filesystem::resize_file("scores.dat", 16_MiB);
    resets(1);
    std::filesystem::resize_file("scores.dat", 16_MiB + 1);
    resets(2);
    hs_exit();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_of(errors, "error: high-score database ./scores.dat holds 16777217 bytes, more than the 16777216 "
                               "that one may hold, ignoring it\n"),
              3)
        << errors;
}

} // namespace
