// Hash strings, host files, typed files, zip archives, the WAV writer and the history databases.
#include "base/bits.h"
#include "base/spans.h"
#include "base/text.h"
#include "files/datafile.h"
#include "files/file.h"
#include "files/wav_writer.h"
#include "files/zip.h"
#include "host/options.h"
#include "support/bytes_read.h"
#include "support/deflated_member.h"
#include "support/file_modes_hold.h"
#include "support/file_size_limit.h"
#include "support/occurrences.h"
#include "support/scratch.h"
#include "support/zip_directory.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::UnorderedElementsAre;

namespace {

constexpr char ABC_HASH[] = "c:352441c2#s:a9993e364706816aba3e25717850c26c9cd0d89d#m:900150983cd24fb0d6963f7d28e17f72#";

struct Files : testing::Test {
    ScratchFolder scratch;

    ~Files() override {
        search_paths = {};
        options = {};
        unzip_cache_clear();
        datafile_cache_clear();
    }
};

std::string contents(const FilePtr& file) { return file ? std::string(as_text(kalp_fread_all(*file))) : "(missing)"; }

void run(const std::string& command) { ASSERT_EQ(shell(command).exit_code, 0) << command; }

/// Hidden ones included.
std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    return names;
}

mode_t permissions_of(const std::string& path) {
    struct stat status {};
    stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

TEST_F(Files, HashesAgreeWithPublishedValuesAndOutsideTools) {
    EXPECT_EQ(hash_compute(as_bytes("abc")), ABC_HASH);
    const std::vector<u8> data = random_bytes(100'001, 1);
    write_file("data", data);
    EXPECT_EQ(hash_compute(data, HASH_SHA1 | HASH_MD5), "s:" + shell("sha1sum data").output.substr(0, 40) +
                                                            "#m:" + shell("md5sum data").output.substr(0, 32) + "#");
}

TEST(Hash, ComparesOnlyWhatBothHold) {
    EXPECT_EQ(hash_data_compare(ABC_HASH, ABC_HASH), HashMatch::EQUAL);
    EXPECT_EQ(hash_data_compare("$BD$c:352441C2#", ABC_HASH), HashMatch::PARTLY_COMPARABLE);
    EXPECT_EQ(hash_data_compare("c:352441c2#", ABC_HASH, HASH_CRC), HashMatch::EQUAL);
    EXPECT_EQ(hash_data_compare("c:352441c2#", ABC_HASH, HASH_MD5), HashMatch::DIFFERENT);
    EXPECT_EQ(hash_data_compare("c:352441c3#", ABC_HASH), HashMatch::DIFFERENT);
    EXPECT_EQ(hash_data_compare("c:3524", "c:3524"), HashMatch::DIFFERENT);
}

TEST(Hash, FieldsAreCheckedReplacedAndPrinted) {
    HashString hash = "c:1234567#$BD$";
    EXPECT_TRUE(hash_data_is_malformed(hash, HASH_CRC));
    EXPECT_EQ(hash_data_print(hash), "CRC(00000000)");
    hash_data_insert_crc(hash, 0x00AB12EF);
    EXPECT_EQ(hash, "c:00ab12ef#$BD$");
    EXPECT_THAT(*hash_data_extract_binary_checksum(hash, HASH_CRC), ElementsAre(0x00, 0xAB, 0x12, 0xEF));
    EXPECT_EQ(hash_data_print(ABC_HASH, HASH_CRC | HASH_MD5), "CRC(352441c2) MD5(900150983cd24fb0d6963f7d28e17f72)");

    for (const char* good : {"", "c:#", "$BD$", "$ND$m:AB#", ABC_HASH}) EXPECT_TRUE(hash_verify_string(good)) << good;
    for (const char* bad : {"x:00#", "$XD$", "c:123456789#", "c:12", "c:1g#", "c"})
        EXPECT_FALSE(hash_verify_string(bad)) << bad;
}

TEST_F(Files, SearchPathsAreSplitAndExpanded) {
    search_paths[FT_ROM] = "$HOME/x::a\\:$NO_SUCH-VARIABLE/$$";
    EXPECT_EQ(osd_get_path_count(FT_ROM), 4);
    EXPECT_EQ(osd_compose_path(FT_ROM, 0, "n"), scratch.path() + "/x/n");
    EXPECT_EQ(osd_compose_path(FT_ROM, 1, "n"), "n");
    EXPECT_EQ(osd_compose_path(FT_ROM, 2, "n"), "a/n");
    EXPECT_EQ(osd_compose_path(FT_ROM, 2, "b\\c\\n"), "a/b/c/n");
    EXPECT_EQ(osd_compose_path(FT_ROM, 3, "n"), "/$$/n");
    EXPECT_EQ(osd_compose_path(FT_ROM, 0, "../n"), "../n");
}

TEST_F(Files, DirectoriesListSubfoldersAndMatchingFiles) {
    for (const char* name : {"d/game.DSK", "d/a.b.dsk", "d/other.bin", "d/sub/x"}) write_file(name, "x");
    run("ln -s nowhere d/dangling.dsk");
    std::vector<std::string> names;
    auto directory = osd_dir_open("d", "*.dsk");
    while (const auto entry = osd_dir_get_entry(*directory))
        names.push_back(entry->name + (entry->is_directory ? "/" : ""));
    EXPECT_THAT(names, UnorderedElementsAre("./", "../", "sub/", "game.DSK"));
    EXPECT_FALSE(osd_dir_open("missing", "*"));
    EXPECT_FALSE(check_and_create_dir("d/other.bin"));
}

TEST_F(Files, HostFilesReachBeyondFourGigabytesAndReadWhatWasWritten) {
    const FilePtr file = kalp_fopen("", "./new/folder/big", FT_SOFTWARE, FileMode::READ_WRITE_CREATE);
    ASSERT_TRUE(file);
    constexpr u64 FAR = 5'000'000'000;
    ASSERT_TRUE(kalp_fwrite_at(*file, FAR, as_bytes("abcd")));
    EXPECT_EQ(kalp_fsize(*file), FAR + 4);
    std::array<u8, 4> read;
    ASSERT_TRUE(kalp_fread_at(*file, FAR, read));
    ASSERT_TRUE(kalp_fwrite_at(*file, FAR + 1, as_bytes("X")));
    kalp_fseek(*file, -4, SeekFrom::END);
    EXPECT_EQ(kalp_fread_swap(*file, read), 4u);
    EXPECT_EQ(as_text(read), "Xadc");
    EXPECT_TRUE(kalp_feof(*file));
    EXPECT_FALSE(kalp_fseek(*file, -1));
    EXPECT_EQ(kalp_ftell(*file), FAR + 4);
}

TEST_F(Files, SmallAndLargeReadsMix) {
    const std::vector<u8> data = random_bytes(40'000, 2);
    write_file("data", data);
    const FilePtr file = kalp_fopen("", "data", FT_SOFTWARE);
    std::vector<u8> result;
    for (std::size_t size = 1; !kalp_feof(*file); size = size * 7 % 5003) {
        std::vector<u8> piece(size);
        piece.resize(kalp_fread(*file, piece));
        result.insert(result.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(result, data);
}

TEST_F(Files, AHeldFileIsReadFromItsCopyAndWrittenThroughToTheFileAtOnce) {
    write_file("disk", "0123456789");
    const FilePtr file = kalp_fopen("", "disk", FT_SOFTWARE, FileMode::READ_WRITE);
    EXPECT_FALSE(kalp_fhold(*file, 9));
    ASSERT_TRUE(kalp_fhold(*file, 100));
    EXPECT_FALSE(kalp_fhold(*kalp_fopen_memory(as_bytes("ram")), 100));
    {
        // What the file holds now is only seen through a handle that is not held.
        const FilePtr other = kalp_fopen("", "disk", FT_SOFTWARE, FileMode::READ_WRITE);
        ASSERT_TRUE(kalp_fwrite_at(*other, 0, as_bytes("#")));
        EXPECT_EQ(contents(file), "0123456789");
        ASSERT_TRUE(kalp_fwrite_at(*other, 0, as_bytes("0")));
    }
    ASSERT_TRUE(kalp_fwrite_at(*file, 8, as_bytes("XYZ")));
    const auto on_disk = [] { return std::string(as_text(read_file("disk"))); };
    EXPECT_EQ(on_disk(), "01234567XYZ");
    // A write beyond the end leaves zeros before it, in the copy as in the file.
    ASSERT_TRUE(kalp_fwrite_at(*file, 14, as_bytes("!")));
    const std::string grown("01234567XYZ\0\0\0!", 15);
    EXPECT_EQ(on_disk(), grown);
    EXPECT_EQ(kalp_fsize(*file), 15u);
    EXPECT_EQ(contents(file), grown);
    std::array<u8, 4> tail{};
    EXPECT_FALSE(kalp_fread_at(*file, 13, tail));
    EXPECT_EQ(as_text(std::span(tail).first(2)), std::string_view("\0!", 2));
    EXPECT_TRUE(kalp_feof(*file));
    // Beyond the most that may be held, the file is read again.
    ASSERT_TRUE(kalp_fwrite_at(*file, 200, as_bytes("far")));
    EXPECT_EQ(contents(file), on_disk());
    EXPECT_EQ(kalp_fsize(*file), 203u);
}

TEST_F(Files, LinesEndInAnyOfThreeWays) {
    const std::string text = "AB\r\nCD\n\nlonger\rZ";
    write_file("cheat.dat", text);
    for (const FilePtr& file : {kalp_fopen("", "./cheat.dat", FT_CHEAT), kalp_fopen_memory(as_bytes(text))}) {
        std::vector<std::string> lines;
        for (std::string line; kalp_fgets(*file, line, 4);) lines.push_back(line);
        EXPECT_THAT(lines, ElementsAre("AB", "CD", "", "long", "er", "Z"));
    }
}

TEST_F(Files, TypesChooseNamesAndDirections) {
    search_paths[FT_NVRAM] = "$HOME/state/nv";
    EXPECT_TRUE(kalp_fsave("sys", "", FT_NVRAM, as_bytes("one")));
    FilePtr cart = kalp_fopen("sys", "cart", FT_NVRAM, FileMode::WRITE);
    kalp_fprintf(*cart, "%d", 2);
    EXPECT_TRUE(kalp_fcommit(std::move(cart)));
    EXPECT_EQ(read_text_file("state/nv/sys.nv"), "one");
    EXPECT_EQ(read_text_file("state/nv/sys/cart.nv"), "2");
    EXPECT_TRUE(kalp_faccess("sys.other", FT_NVRAM));
    EXPECT_TRUE(kalp_faccess(scratch.path() + "/state/nv/sys/cart", FT_NVRAM)); // absolute names get it too
    EXPECT_FALSE(kalp_faccess(scratch.path() + "/state/nv/sys/cart", FT_ROM));

    write_file("sys/file", "kept");
    EXPECT_FALSE(kalp_fopen("sys", "file", FT_ROM, FileMode::WRITE));
    EXPECT_FALSE(kalp_fopen("", "./sys/file", FT_ROM));
    EXPECT_FALSE(kalp_fopen("", "sys", FT_SOFTWARE));
    EXPECT_FALSE(kalp_fopen("sys", "absent", FT_SOFTWARE, FileMode::READ_WRITE));
    EXPECT_FALSE(file_exists("sys/absent"));
    EXPECT_EQ(contents(kalp_fopen("sys", "file", FT_SOFTWARE, FileMode::READ_WRITE_CREATE)), "kept");
    for (const FileType type : {FT_CHEAT, FT_HISCORE_DB, FT_SYSINFO})
        EXPECT_EQ(contents(kalp_fopen("", "./sys/file", type)), "kept");
}

TEST_F(Files, RomsComeFromTheFirstFolderOrArchiveThatHasThem) {
    search_paths[FT_ROM] = "first:second";
    write_file("first/sys/both.rom", "folder");
    write_file("second/sys/early.rom", "second");
    write_file("both.rom", "archive");
    write_file("sub/EARLY.ROM", "first");
    write_file("renamed", "abc");
    run("zip first/sys.zip both.rom sub/EARLY.ROM renamed");

    EXPECT_EQ(contents(kalp_fopen_rom("sys", "both.rom", "")), "folder");
    EXPECT_EQ(contents(kalp_fopen_rom("sys", "early.rom", "")), "first");
    EXPECT_EQ(contents(kalp_fopen_rom("sys", "abc.rom", "")), "(missing)");
    EXPECT_EQ(kalp_fhash(*kalp_fopen_rom("sys", "abc.rom", ABC_HASH)), ABC_HASH);
    EXPECT_EQ(kalp_fchecksum("sys", "abc.rom", ABC_HASH)->hash, "c:352441c2#");
    EXPECT_EQ(kalp_fchecksum("sys", "both.rom", "")->length, 6u);
    // A file of a folder longer than the limit is not read, and so has its length and no checksums.
    const auto longer = kalp_fchecksum("sys", "both.rom", "", 4);
    EXPECT_EQ(longer->length, 6u);
    EXPECT_EQ(longer->hash, "");
    options.crc_only = true;
    EXPECT_EQ(kalp_fhash(*kalp_fopen_rom("sys", "abc.rom", ABC_HASH)), "c:352441c2#");
}

TEST_F(Files, SoftwareNamesRunThroughArchives) {
    std::string text;
    for (const u8 byte : random_bytes(200'000, 3)) text += static_cast<char>('a' + byte % 8);
    write_file("disks/game.bin", text);
    write_file("empty", "");
    write_file("comment", std::string(5000, 'c'));
    // More archives than the cache holds, each used twice.
    for (int level = 0; level < 7; ++level)
        run(strprintf("zip -z -%d pack%d.zip disks/game.bin empty < comment", level, level));
    for (int use = 0; use < 14; ++use) {
        const std::string archive = strprintf("./pack%d.zip/", use % 7);
        EXPECT_TRUE(contents(kalp_fopen("", archive + "disks/game.bin", FT_SOFTWARE)) == text);
        EXPECT_TRUE(contents(kalp_fopen("", archive + "GAME.BIN", FT_SOFTWARE)) == text);
        EXPECT_EQ(contents(kalp_fopen("", archive + "empty", FT_SOFTWARE)), "");
    }
    EXPECT_FALSE(kalp_fopen("", "./pack0.zip/game.bin", FT_SOFTWARE, FileMode::WRITE));
    // The archive is the first part of the name that is a file, and all before it are folders.
    run("mkdir -p shelf/low && cp pack0.zip shelf/low/");
    EXPECT_TRUE(contents(kalp_fopen("", "./shelf/low/pack0.zip/disks/game.bin", FT_SOFTWARE)) == text);
    EXPECT_TRUE(contents(kalp_fopen("", "shelf//low/pack0.zip//empty", FT_SOFTWARE)) == "");
    EXPECT_FALSE(kalp_fopen("", "./shelf/high/pack0.zip/disks/game.bin", FT_SOFTWARE));
    EXPECT_FALSE(kalp_fopen("", "./shelf/low/pack0.zip/disks/none.bin", FT_SOFTWARE));
    EXPECT_FALSE(kalp_fopen("", "./shelf/low/pack0.zip/", FT_SOFTWARE));
    // Written to a pipe, the sizes follow each member's data instead of coming before it.
    run("zip -q - disks/game.bin | cat > streamed.zip");
    EXPECT_TRUE(contents(kalp_fopen("", "./streamed.zip/game.bin", FT_SOFTWARE)) == text);
    // An archive stored whole in another brings an end record of its own, which lies before the other's.
    run("zip -q inner.zip empty && zip -q -0 nest.zip inner.zip");
    EXPECT_EQ(contents(kalp_fopen("", "./nest.zip/inner.zip", FT_SOFTWARE)), read_text_file("inner.zip"));
}

// Where its caller gives no limit of its own, a member is held to the general limit on any file: one whose directory
// gives it a byte more opens at that length with nothing of it inflated, for its reader to refuse, where it would be
// inflated whole first.
// One of the limit itself is still read, and is here found to be cut short, as its data holds only a megabyte.
TEST_F(Files, AMemberIsHeldToTheGeneralLimitWhereItsCallerSetsNone) {
    search_paths[FT_ROM] = search_paths[FT_NVRAM] = ".";
    write_file("zeros.bin", std::string(1_MiB, '\0'));
    run("zip -q -X sys.zip zeros.bin && cp sys.zip pack.zip");
    const std::function<FilePtr()> openers[] = {
        [] { return kalp_fopen("", "./pack.zip/zeros.bin", FT_SOFTWARE); },
        [] { return kalp_fopen("sys", "zeros.bin", FT_SOFTWARE); },
        [] { return kalp_fopen("sys", "zeros.bin", FT_NVRAM); },
        [] { return kalp_fopen_rom("sys", "zeros.bin", ""); },
    };
    for (const u64 declared : {LONGEST_WHOLE_FILE + 1, LONGEST_WHOLE_FILE}) {
        declare_member_size("sys.zip", u32(declared));
        declare_member_size("pack.zip", u32(declared));
        for (std::size_t opener = 0; opener < std::size(openers); ++opener) {
            SCOPED_TRACE(strprintf("opener %zu, %llu bytes", opener, static_cast<unsigned long long>(declared)));
            unzip_cache_clear();
            const FilePtr file = openers[opener]();
            if (declared > LONGEST_WHOLE_FILE) {
                ASSERT_TRUE(file);
                EXPECT_EQ(kalp_fsize(*file), declared);
                EXPECT_TRUE(file->data.empty());
                EXPECT_FALSE(kalp_fshort_member());
            } else {
                EXPECT_FALSE(file);
                EXPECT_EQ(kalp_fshort_member(), declared) << "the member was read";
            }
        }
    }
}

// A member is inflated only as far as it is read, through a name that runs through its archive and in the system's
// archive alike: the bytes read come from the archive no further than the piece that holds them. Until the member is
// held whole, the archive gives its length and its CRC.
TEST_F(Files, AMemberIsInflatedOnlyAsFarAsItIsRead) {
    std::string text;
    for (const u8 byte : random_bytes(16_MiB, 5)) text += static_cast<char>('a' + byte % 8);
    write_file("letters.txt", text);
    run("zip -q -X sys.zip letters.txt && cp sys.zip pack.zip");
    const u64 stored = std::filesystem::file_size("sys.zip");
    ASSERT_GT(stored, 4_MiB);
    const u32 crc = compute_crc32(as_bytes(text));
    const std::function<FilePtr()> openers[] = {
        [] { return kalp_fopen("", "./pack.zip/letters.txt", FT_SOFTWARE); },
        [] { return kalp_fopen("sys", "letters.txt", FT_SOFTWARE); },
    };
    for (std::size_t opener = 0; opener < std::size(openers); ++opener) {
        SCOPED_TRACE(opener);
        unzip_cache_clear();
        const u64 before = bytes_read();
        const FilePtr file = openers[opener]();
        ASSERT_TRUE(file);
        EXPECT_EQ(kalp_fsize(*file), text.size());
        std::array<u8, 40> middle{};
        ASSERT_TRUE(kalp_fread_at(*file, 100'000, middle));
        EXPECT_EQ(as_text(middle), text.substr(100'000, middle.size()));
        EXPECT_EQ(kalp_fgetc(*file), text[100'040]);
        EXPECT_EQ(as_text(kalp_fread_all(*file, 10)), text.substr(0, 10));
        EXPECT_LT(bytes_read() - before, stored / 4) << "the member was inflated further than it was read";
        EXPECT_EQ(kalp_fhash(*file), strprintf("c:%08x#", crc));

        std::array<u8, 8> last{};
        ASSERT_TRUE(kalp_fread_at(*file, text.size() - last.size(), last));
        EXPECT_EQ(as_text(last), text.substr(text.size() - last.size()));
        EXPECT_TRUE(as_text(kalp_fread_all(*file)) == text);
        EXPECT_THAT(kalp_fhash(*file), HasSubstr(strprintf("c:%08x#", crc)));
        EXPECT_EQ(kalp_fread_failure(*file), "");
    }
}

TEST_F(Files, AnArchiveIsFoundBehindAnyCommentThatHoldsPiecesOfItsEndRecord) {
    write_file("member", "inside");
    run("zip -q -X plain.zip member");
    const std::vector<u8> plain = read_file("plain.zip");
    // Lengths about the sizes of the tail that is read at first and after it has grown, of P and the signature's
    // beginning; the comment's length is the last field of the end record.
    for (const std::size_t length : {1, 2, 3, 990, 1002, 1003, 1004, 2026, 2027, 2028, 5000}) {
        std::vector<u8> archive = plain;
        store_le<u16>(&archive[archive.size() - 2], static_cast<u16>(length));
        for (std::size_t i = 0; i < length; ++i) archive.push_back(i % 7 == 3 ? 'P' : "PK\5"[i % 3]);
        write_file("noted.zip", archive);
        unzip_cache_clear();
        EXPECT_EQ(contents(kalp_fopen("", "./noted.zip/member", FT_SOFTWARE)), "inside") << length;
    }
}

TEST_F(Files, DamagedArchivesAreRefused) {
    write_file("member", std::string(1000, 'x'));
    run("zip -X good.zip member");
    const std::vector<u8> good = read_file("good.zip");
    const std::size_t entry = as_text(good).find("PK\1\2");
    const struct {
        std::size_t offset;
        u16 value;
        ZipError expected;
    } cases[] = {
        {entry + 6, 20, ZipError::NONE},
        {entry + 6, 45, ZipError::UNSUPPORTED},     // version needed
        {entry + 10, 12, ZipError::UNSUPPORTED},    // method
        {entry + 10, 0, ZipError::DAMAGED},         // stored, but the sizes differ
        {entry + 16, 0, ZipError::NONE},            // CRC: said, and the data is given all the same
        {entry + 20, 3, ZipError::DAMAGED},         // compressed size
        {entry + 24, 999, ZipError::DAMAGED},       // size
        {entry + 24, 1001, ZipError::DAMAGED},      // size
        {entry + 26, 0xFFFF, ZipError::DAMAGED},    // a size of 4 GB
        {entry + 42, 60000, ZipError::READ_FAILED}, // local header
    };
    for (const auto& [offset, value, expected] : cases) {
        std::vector<u8> archive = good;
        store_le<u16>(&archive[offset], value);
        write_file("bad.zip", archive);
        const auto zip = openzip(FT_NONE, 0, "bad.zip");
        std::vector<u8> data;
        EXPECT_EQ(readuncompresszip(*zip, *readzip(*zip), data), expected) << offset - entry << ' ' << value;
    }
    for (const std::size_t length : {std::size_t{0}, std::size_t{10}, good.size() - 1}) {
        write_file("bad.zip", std::span(good).first(length));
        EXPECT_FALSE(openzip(FT_NONE, 0, "bad.zip"));
    }
}

// A member whose stored bytes go on past the end of its stream, as a writer that pads them leaves them, is read whole,
// as it is inflated whole or as far as it is read.
TEST_F(Files, AMemberWhoseStoredBytesGoOnPastItsStreamIsReadWhole) {
    const std::string text(1000, 'x');
    write_file("member", text);
    run("zip -q -X good.zip member");
    std::vector<u8> archive = read_file("good.zip");
    constexpr std::size_t LOCAL_SIZE = 18, LOCAL_NAME_LENGTH = 26, LOCAL_HEADER = 30, ENTRY_SIZE = 20,
                          DIRECTORY_AT = 16;
    const u32 stored = load_le<u32>(&archive[LOCAL_SIZE]);
    const std::size_t data =
        LOCAL_HEADER + load_le<u16>(&archive[LOCAL_NAME_LENGTH]) + load_le<u16>(&archive[LOCAL_NAME_LENGTH + 2]);
    archive.insert(archive.begin() + static_cast<std::ptrdiff_t>(data + stored), {0, 0});
    const std::size_t entry = as_text(archive).find("PK\1\2"), end = as_text(archive).rfind("PK\5\6");
    store_le<u32>(&archive[LOCAL_SIZE], stored + 2);
    store_le<u32>(&archive[entry + ENTRY_SIZE], stored + 2);
    store_le<u32>(&archive[end + DIRECTORY_AT], load_le<u32>(&archive[end + DIRECTORY_AT]) + 2);
    write_file("padded.zip", archive);

    EXPECT_EQ(contents(kalp_fopen("", "./padded.zip/member", FT_SOFTWARE)), text);
    const auto zip = openzip(FT_NONE, 0, "padded.zip");
    ASSERT_TRUE(zip);
    std::vector<u8> inflated;
    EXPECT_EQ(readuncompresszip(*zip, *readzip(*zip), inflated), ZipError::NONE);
    EXPECT_EQ(as_text(inflated), text);
}

// A member gives every byte that its stream holds, where the inflater has taken in all of its stored bytes and still
// holds output back for want of room: at the steps in which it is given room as it is read whole, and where a read
// stops. Members that end in long runs, as cartridges of ROMs that end in empty space do, a little past 256 KiB,
// 512 KiB and 1 MiB, are read whole and in pieces that stop inside their last match, deflated as writers that use
// zlib do; a stream that is cut short gives all that its stored bytes hold before it is found short, and a stored
// member is read in the same pieces. Every byte is judged by zlib's own inflate of the same stream.
TEST_F(Files, AMemberGivesEveryByteThatItsStreamHolds) {
    struct Case {
        std::string what;
        std::vector<u8> data;
        int level;           ///< of deflate; -1 for a member stored as it is
        std::size_t cut = 0; ///< bytes taken off the end of its stream
    };
    std::vector<Case> cases;
    for (const int level : {1, 6}) {
        const auto zeros = [&](std::size_t length) {
            cases.push_back({strprintf("%zu zeros at level %d", length, level), std::vector<u8>(length), level});
        };
        for (std::size_t past = 1; past <= 400; ++past) zeros(256_KiB + past);
        for (std::size_t past = 1; past <= 400; past += 27) {
            zeros(512_KiB + past);
            zeros(1_MiB + past);
        }
        zeros(33);
        // An NES cartridge of 128 KiB of program and 128 KiB of pictures, the pictures' last half empty.
        std::vector<u8> cartridge = random_bytes(16 + 192_KiB, 7);
        cartridge.resize(16 + 256_KiB);
        cases.push_back({strprintf("cartridge at level %d", level), cartridge, level});
        for (const std::size_t cut : {2, 3, 5})
            cases.push_back({strprintf("cut by %zu at level %d", cut, level), std::vector<u8>(300_KiB), level, cut});
    }
    cases.push_back({"stored", random_bytes(33, 8), -1});

    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const std::size_t length = test.data.size();
        std::vector<u8> stored = test.level < 0 ? test.data : deflate_raw(test.data, test.level);
        stored.resize(stored.size() - test.cut);
        const std::vector<u8> expected = test.level < 0 ? stored : inflate_raw(stored, length).bytes;
        ASSERT_EQ(expected.size() == length, test.cut == 0);
        write_file("member.zip", archive_of("member", stored, static_cast<u32>(length), compute_crc32(test.data),
                                            test.level < 0 ? METHOD_STORED : METHOD_DEFLATED));
        unzip_cache_clear();

        const std::optional<ZippedMember> whole = load_zipped_file(FT_NONE, 0, "member.zip", "member");
        ASSERT_TRUE(whole);
        EXPECT_EQ(whole->cut_short, test.cut != 0);
        EXPECT_TRUE(whole->data == (test.cut ? std::vector<u8>() : expected));

        // The first pieces stop inside the last match, which reads of a few bytes at its end follow.
        const std::size_t given = expected.size();
        const FilePtr held = kalp_fopen("", "./member.zip/member", FT_SOFTWARE);
        ASSERT_TRUE(held);
        for (const std::size_t before : {300, 100, 3, 2, 1, 0}) {
            const std::size_t stop = given - std::min(before, given);
            const std::span<const u8> bytes = kalp_fheld(*held, stop);
            ASSERT_TRUE(std::ranges::equal(bytes, std::span(expected).first(stop))) << stop << ' ' << bytes.size();
        }
        EXPECT_EQ(kalp_fheld(*held, length).size(), given);

        const FilePtr read = kalp_fopen("", "./member.zip/member", FT_SOFTWARE);
        ASSERT_TRUE(read);
        std::vector<u8> piece(std::min<std::size_t>(64, given - 1));
        ASSERT_TRUE(kalp_fread_at(*read, given - 1 - piece.size(), piece));
        EXPECT_TRUE(std::ranges::equal(piece, std::span(expected).subspan(given - 1 - piece.size(), piece.size())));
        EXPECT_EQ(kalp_fgetc(*read), expected.back());
        EXPECT_EQ(kalp_fgetc(*read), -1);
        EXPECT_TRUE(kalp_fread_all(*read) == expected);
        EXPECT_EQ(kalp_fread_failure(*read).empty(), test.cut == 0);
    }
}

// A member is checked to its end apart from its reads, which go on from where they were, as zlib's own inflate of the
// same stream judges it: whole where it ends in a long run that the inflater holds back, and from a point inside its
// last match; cut short, with the length that the archive gives; damaged where it goes on past that length; and one
// whose bytes disagree with the archive's CRC, deflated or stored, is told of once and known by the CRC of its bytes.
TEST_F(Files, AMemberIsCheckedToItsEndAsZlibInflatesIt) {
    struct Case {
        std::string what;
        std::vector<u8> data;
        int level = 6;          ///< of deflate; -1 for a member stored as it is
        std::size_t cut = 0;    ///< bytes taken off the end of its stream
        s64 declared = 0;       ///< added to its length in the directory
        bool wrong_crc = false; ///< the directory gives another CRC
    };
    std::vector<Case> cases;
    for (const std::size_t past : {1, 2, 200, 400})
        cases.push_back({strprintf("%zu zeros past 256 KiB", past), std::vector<u8>(256_KiB + past)});
    std::vector<u8> cartridge = random_bytes(16 + 192_KiB, 7);
    cartridge.resize(16 + 1_MiB + 37);
    cases.push_back({"a cartridge that ends in zeros", cartridge, 1});
    cases.push_back({"cut by 3", std::vector<u8>(300_KiB), 6, 3});
    cases.push_back({"cut by half", random_bytes(600_KiB, 9), 6, 300_KiB});
    cases.push_back({"longer than its directory says", cartridge, 6, 0, -10});
    cases.push_back({"of a wrong CRC", cartridge, 6, 0, 0, true});
    cases.push_back({"stored, of a wrong CRC", random_bytes(300_KiB, 10), -1, 0, 0, true});

    for (const Case& test : cases) {
        const std::size_t length = test.data.size() + test.declared;
        std::vector<u8> stored = test.level < 0 ? test.data : deflate_raw(test.data, test.level);
        stored.resize(stored.size() - test.cut);
        const Inflated expected =
            test.level < 0 ? Inflated{stored, true} : inflate_raw(stored, test.data.size() + test.declared + 1);
        const bool whole = expected.ended && expected.bytes.size() == length;
        const bool cut_short = !expected.ended && !expected.damaged && expected.bytes.size() < length;
        const u32 crc = compute_crc32(expected.bytes);
        write_file("member.zip", archive_of("member", stored, static_cast<u32>(length), crc ^ test.wrong_crc,
                                            test.level < 0 ? METHOD_STORED : METHOD_DEFLATED));
        for (const std::size_t read_before : {std::size_t{0}, test.data.size() - 100}) {
            SCOPED_TRACE(strprintf("%s, after %zu bytes were read", test.what.c_str(), read_before));
            unzip_cache_clear();
            const FilePtr file = kalp_fopen("", "./member.zip/member", FT_SOFTWARE);
            ASSERT_TRUE(file);
            // What a member is found to be is told once, by the read that finds it or by the check.
            testing::internal::CaptureStdout();
            const std::span<const u8> start = kalp_fheld(*file, read_before);
            const bool held = std::ranges::equal(start, std::span(expected.bytes).first(start.size()));
            const bool checked = kalp_fcheck_member(*file);
            const std::string told = testing::internal::GetCapturedStdout();
            EXPECT_TRUE(held);
            EXPECT_EQ(checked, whole);
            EXPECT_EQ(file->cut_short, cut_short);
            EXPECT_EQ(count_of(told, "Error in zipfile ./member.zip\n"), whole && !test.wrong_crc ? 0 : 1) << told;
            if (cut_short) {
                EXPECT_EQ(kalp_fread_failure(*file),
                          strprintf("the archive's member is shorter than the archive says (%zu bytes)", length));
            }
            if (!whole) continue;
            if (file->unread) {
                EXPECT_EQ(kalp_farchive_crc(*file), crc);
            }
            EXPECT_EQ(hash_data_extract_crc(kalp_fhash(*file)), crc);
            // Its reads go on as they would have, and the member's end finds nothing more to tell.
            testing::internal::CaptureStdout();
            EXPECT_TRUE(kalp_fread_all(*file) == expected.bytes);
            EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
            EXPECT_EQ(hash_data_extract_crc(kalp_fhash(*file)), crc);
        }
    }
}

// A member read into a container that held another takes its place: a longer one before it, or a shorter one.
TEST_F(Files, AMemberTakesThePlaceOfWhatItsContainerHeld) {
    write_file("long", std::string(1000, 'l'));
    write_file("short", "abc");
    run("zip -q -X both.zip long && zip -q -0 -X both.zip short");
    const auto zip = openzip(FT_NONE, 0, "both.zip");
    ASSERT_TRUE(zip);
    const std::optional<ZipEntry> long_entry = readzip(*zip), short_entry = readzip(*zip);
    ASSERT_TRUE(long_entry && short_entry);
    std::vector<u8> data;
    for (const ZipEntry& entry : {*long_entry, *short_entry, *long_entry}) {
        SCOPED_TRACE(entry.name);
        ASSERT_EQ(readuncompresszip(*zip, entry, data), ZipError::NONE);
        EXPECT_EQ(as_text(data), entry.name == "long" ? std::string(1000, 'l') : "abc");
    }
}

TEST_F(Files, AMemberWhoseDataDisagreesWithItsCrcIsStillRead) {
    write_file("member", "inside");
    run("zip -q -0 -X stored.zip member");
    std::vector<u8> archive = read_file("stored.zip");
    const std::size_t data = 30 + std::string_view("member").size(); // after the local header and the name
    ASSERT_EQ(archive.at(data), 'i');
    archive[data] = 'I';
    write_file("damaged.zip", archive);
    EXPECT_EQ(contents(kalp_fopen("", "./damaged.zip/member", FT_SOFTWARE)), "Inside");
}

TEST_F(Files, SoxReadsBackARecording) {
    auto wav = wav_open("out.wav", 22050, 2);
    wav_add_data_16lr(*wav, std::vector<s16>{1, 3}, std::vector<s16>{-2, 4});
    wav_add_data_32(*wav, std::vector<s32>{100'000, -100'000, 1000, -3}, 1);
    ASSERT_TRUE(wav_close(std::move(*wav)));
    EXPECT_EQ(shell("soxi -r out.wav; soxi -s out.wav").output, "22050\n4\n");
    run("sox out.wav -t s16 out.raw");
    std::vector<u8> raw = read_file("out.raw");
    EXPECT_THAT(words_of<s16>(raw), ElementsAre(1, -2, 3, 4, 32767, -32768, 500, -2));
    {
        const FileSizeLimit full(100);
        auto cut = wav_open("cut.wav", 22050, 1);
        wav_add_data_16(*cut, std::vector<s16>(100));
        EXPECT_FALSE(wav_close(std::move(*cut)));
    }
    EXPECT_FALSE(file_exists("cut.wav"));
}

TEST_F(Files, AWholeFileTakesTheOldOnesPlaceOnlyOnceEveryByteIsWritten) {
    search_paths[FT_NVRAM] = "nv";
    const std::vector<u8> old_contents(100, 0x11), new_contents = random_bytes(10'000, 2);
    write_file("nv/sys.nv", old_contents);
    chmod("nv/sys.nv", 0640);
    const int failures = kalp_failed_writes();
    {
        const FileSizeLimit full(4096);
        EXPECT_FALSE(kalp_fsave("sys", "", FT_NVRAM, new_contents));
        EXPECT_FALSE(kalp_fsave("sys", "first", FT_NVRAM, new_contents));
    }
    EXPECT_EQ(kalp_failed_writes(), failures + 2);
    EXPECT_EQ(read_file("nv/sys.nv"), old_contents);
    EXPECT_THAT(names_in("nv"), UnorderedElementsAre("sys", "sys.nv"));
    EXPECT_THAT(names_in("nv/sys"), ElementsAre()); // no empty first save, and no half-written file

    {
        FilePtr abandoned = kalp_fopen("sys", "", FT_NVRAM, FileMode::WRITE);
        kalp_fwrite(*abandoned, new_contents);
    }
    EXPECT_EQ(read_file("nv/sys.nv"), old_contents);
    EXPECT_FALSE(kalp_fcommit(nullptr));
    EXPECT_EQ(kalp_failed_writes(), failures + 3);

    EXPECT_TRUE(kalp_fsave("sys", "", FT_NVRAM, new_contents));
    EXPECT_EQ(read_file("nv/sys.nv"), new_contents);
    EXPECT_EQ(permissions_of("nv/sys.nv"), 0640u);
    EXPECT_THAT(names_in("nv"), UnorderedElementsAre("sys", "sys.nv"));
    EXPECT_EQ(kalp_failed_writes(), failures + 3);
}

/// The names in the folder that begin with `prefix`, as a sorted list.
std::vector<std::string> names_beginning(const std::string& folder, std::string_view prefix) {
    std::vector<std::string> names;
    for (const std::string& name : names_in(folder))
        if (name.starts_with(prefix)) names.push_back(name);
    std::ranges::sort(names);
    return names;
}

/// Another run that writes a file whole: a process of its own, which opens the file with `open` and commits it once
/// `end` is called.
struct WritingRun {
    pid_t pid = -1;
    int go = -1;

    explicit WritingRun(const std::function<FilePtr()>& open) {
        int started[2], finish[2];
        if (pipe(started) != 0 || pipe(finish) != 0) return;
        pid = fork();
        char byte = 1;
        if (pid == 0) {
            FilePtr file = open();
            if (write(started[1], &byte, 1) != 1 || read(finish[0], &byte, 1) != 1) _exit(1);
            _exit(kalp_fcommit(std::move(file)) ? 0 : 1);
        }
        close(started[1]);
        close(finish[0]);
        EXPECT_EQ(read(started[0], &byte, 1), 1);
        close(started[0]);
        go = finish[1];
    }

    /// Whether the file was written whole.
    bool end() {
        const char byte = 1;
        const bool told = write(go, &byte, 1) == 1;
        close(go);
        int status = 0;
        waitpid(pid, &status, 0);
        return told && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
};

// A file written whole is written under a hidden name beside it first, which a run that is killed leaves. The next
// write of a file of the same kind in that folder removes such a file once its writer is gone, whichever process that
// was; never one that is still being written, in this process or another, nor anything else.
TEST_F(Files, ATemporaryFileThatAKilledRunLeftIsRemovedByTheNextWriteOfItsKindThere) {
    search_paths[FT_INPUT] = "inp";
    search_paths[FT_CFG] = "cfg";
    const std::vector<u8> recorded = random_bytes(100'000, 3);
    const auto record = [&](const char* name) {
        FilePtr file = kalp_fopen(name, "", FT_INPUT, FileMode::WRITE);
        EXPECT_EQ(kalp_fwrite(*file, recorded), recorded.size());
        return file;
    };
    const auto killed_as_it_writes = [&](const std::function<FilePtr()>& open) {
        const pid_t killed = fork();
        if (killed == 0) {
            const FilePtr file = open();
            raise(SIGKILL);
        }
        waitpid(killed, nullptr, 0);
    };
    // The killed recording holds many files open, so that what it leaves has names of every kind that a run makes.
    std::vector<FilePtr> held;
    killed_as_it_writes([&] {
        for (int more = 0; more < 40; ++more) held.push_back(kalp_fopen("rec", "", FT_INPUT, FileMode::WRITE));
        return record("rec");
    });
    write_file("cfg/nes.cfg", "old settings");
    killed_as_it_writes([] { return kalp_fopen("nes", "", FT_CFG, FileMode::WRITE); });
    ASSERT_EQ(names_beginning("inp", ".rec.inp.").size(), 41u);
    const std::vector<std::string> left_cfg = names_beginning("cfg", ".nes.cfg.");
    ASSERT_EQ(left_cfg.size(), 1u);

    // Names of another kind or of another pattern, such as a user's own file ending in a word or a date, and what is
    // no file.
    const char* const others[] = {".rec.inp.AbC12",  ".rec.inp.AbC1234", ".rec.inp.Ab-123", "rec.inp.AbC123",
                                  ".inp.AbC123",     ".x.cfg.AbC123",    ".notes.AbC123",   ".rec.inp.backup",
                                  ".rec.inp.Before", ".rec.inp.241231",  ".rec.inp.ABC123"};
    for (const char* name : others) write_file(std::string("inp/") + name, "not this program's");
    std::filesystem::create_directory("inp/.folder.inp.AbC123");
    write_file("target", "elsewhere");
    std::filesystem::create_symlink("../target", "inp/.link.inp.AbC123");

    // Being written: here, and by another process.
    FilePtr here = record("here");
    WritingRun other([&] { return record("there"); });
    std::vector<std::string> being_written = names_beginning("inp", ".here.inp.");
    being_written.push_back(names_beginning("inp", ".there.inp.").at(0));

    EXPECT_TRUE(kalp_fsave("new", "", FT_INPUT, as_bytes("new")));
    std::vector<std::string> expected = being_written;
    expected.insert(expected.end(), std::begin(others), std::end(others));
    expected.insert(expected.end(), {".folder.inp.AbC123", ".link.inp.AbC123", "new.inp"});
    std::ranges::sort(expected);
    std::vector<std::string> names = names_in("inp");
    std::ranges::sort(names);
    EXPECT_EQ(names, expected);
    EXPECT_EQ(read_text_file("target"), "elsewhere");
    EXPECT_EQ(names_beginning("cfg", "."), left_cfg); // another folder's kind is left to its own writes

    EXPECT_TRUE(other.end());
    EXPECT_TRUE(kalp_fcommit(std::move(here)));
    EXPECT_EQ(read_file("inp/here.inp"), recorded);
    EXPECT_EQ(read_file("inp/there.inp"), recorded);
    EXPECT_TRUE(kalp_fsave("nes", "", FT_CFG, as_bytes("new settings")));
    EXPECT_THAT(names_in("cfg"), ElementsAre("nes.cfg"));
}

TEST_F(Files, AWholeFileThatCannotBeSavedSaysWhyAsTheHostDid) {
    search_paths[FT_NVRAM] = "nv";
    write_file("nv/flat", "a file where a folder would be");
    std::filesystem::create_directories("nv/folder.nv");
    const std::vector<u8> contents(10'000, 0x22);
    const struct {
        const char* system;
        std::string file;
        const char* reason;
    } cases[] = {
        {"sys", "", "it would be longer than this process may write"}, // under the limit below
        {"flat", "game", "Not a directory"},
        {"sys", std::string(300, 'n'), "its name is longer than the file system allows"},
        {"folder", "", "it is a directory"},
    };
    for (const auto& [system, file, reason] : cases) {
        SCOPED_TRACE(reason);
        const FileSizeLimit full(4096);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(kalp_fsave(system, file, FT_NVRAM, contents));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(kalp_save_failure(), reason);
    }
}

TEST_F(Files, ANewWholeFileHasWhatTheUmaskLeavesOfEveryoneReadingAndWritingInFoldersMadeForIt) {
    search_paths[FT_NVRAM] = "$HOME/a/b//c";
    write_file("a/kept", "kept");
    const mode_t mask = umask(027);
    EXPECT_TRUE(kalp_fsave("sys", "game", FT_NVRAM, as_bytes("one")));
    umask(002);
    EXPECT_TRUE(kalp_fsave("other", "", FT_NVRAM, as_bytes("two")));
    for (int save = 0; save < 20; ++save) EXPECT_TRUE(kalp_fsave("sys", "game", FT_NVRAM, as_bytes("three")));
    umask(mask);
    EXPECT_EQ(permissions_of("a/b/c/sys/game.nv"), 0640u);
    EXPECT_EQ(permissions_of("a/b/c/other.nv"), 0664u);
    EXPECT_EQ(permissions_of("a/b/c"), 0775u & ~027u);
    EXPECT_EQ(as_text(read_file("a/b/c/sys/game.nv")), "three");
    EXPECT_THAT(names_in("a/b/c"), UnorderedElementsAre("sys", "other.nv"));
    EXPECT_THAT(names_in("a/b/c/sys"), ElementsAre("game.nv"));
    EXPECT_EQ(as_text(read_file("a/kept")), "kept");
}

TEST_F(Files, AWholeFileThatEndsInZerosReadsBackWholeAndStoresOnlyWhatComesBeforeThem) {
    search_paths[FT_NVRAM] = "nv";
    std::vector<u8> head_then_zeros(256_KiB);
    const std::vector<u8> head = random_bytes(5000, 3);
    std::ranges::copy(head, head_then_zeros.begin());
    std::vector<u8> zeros_then_a_byte(10'000);
    zeros_then_a_byte.back() = 1;
    const std::vector<u8> cases[] = {
        std::vector<u8>(256_KiB), head_then_zeros, zeros_then_a_byte, std::vector<u8>(10), {}};
    for (const std::vector<u8>& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        ASSERT_TRUE(kalp_fsave("sys", "", FT_NVRAM, bytes));
        EXPECT_EQ(read_file("nv/sys.nv"), bytes);
        EXPECT_EQ(std::filesystem::file_size("nv/sys.nv"), bytes.size());
    }

    // The zeros take no room: a file system that keeps no holes would store them all.
    ASSERT_TRUE(kalp_fsave("sys", "", FT_NVRAM, head_then_zeros));
    struct stat status {};
    stat("nv/sys.nv", &status);
    EXPECT_LT(status.st_blocks * 512, 64_KiB);

    // Zeros that take the file beyond what may be written fail as any other bytes would, and leave the old file.
    const int failures = kalp_failed_writes();
    {
        const FileSizeLimit full(128_KiB);
        EXPECT_FALSE(kalp_fsave("sys", "", FT_NVRAM, std::vector<u8>(256_KiB)));
    }
    EXPECT_EQ(kalp_failed_writes(), failures + 1);
    EXPECT_EQ(read_file("nv/sys.nv"), head_then_zeros);
}

TEST_F(Files, AWholeFileWrittenThroughLinksReplacesTheFileTheyEndInAndLeavesThemLinks) {
    search_paths[FT_NVRAM] = "nv";
    std::filesystem::create_directory("nv");
    write_file("kept/sys.nv", "old");
    ASSERT_EQ(symlink("../kept/sys.nv", "kept/relative.nv"), 0); // relative to the link's folder, not to ours
    ASSERT_EQ(symlink("../kept/relative.nv", "nv/sys.nv"), 0);
    ASSERT_EQ(symlink("../later/first.nv", "nv/first.nv"), 0); // its file does not exist yet

    EXPECT_TRUE(kalp_fsave("sys", "", FT_NVRAM, as_bytes("new")));
    EXPECT_TRUE(kalp_fsave("first", "", FT_NVRAM, as_bytes("first")));
    for (const char* link : {"kept/relative.nv", "nv/sys.nv", "nv/first.nv"}) {
        struct stat status {};
        EXPECT_TRUE(lstat(link, &status) == 0 && S_ISLNK(status.st_mode)) << link;
    }
    EXPECT_EQ(as_text(read_file("kept/sys.nv")), "new");
    EXPECT_EQ(as_text(read_file("later/first.nv")), "first");
    EXPECT_THAT(names_in("kept"), UnorderedElementsAre("sys.nv", "relative.nv"));
}

TEST_F(Files, APipeADeviceOrAFolderIsRefusedWithWhatItIs) {
    search_paths[FT_ROM] = "bios";
    write_file("bios/sys/game.rom", "rom");
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    ASSERT_EQ(mkfifo("bios/sys/pipe.rom", 0600), 0);
    const struct {
        std::function<FilePtr()> open;
        const char* message;
    } cases[] = {
        {[] { return kalp_fopen("", "./pipe", FT_SOFTWARE); }, "./pipe is a named pipe, not a file"},
        {[] { return kalp_fopen("", "./pipe", FT_STATE); }, "./pipe is a named pipe, not a file"},
        {[] { return kalp_fopen("", "./pipe", FT_STATE, FileMode::WRITE); }, "./pipe is a named pipe, not a file"},
        {[] { return kalp_fopen("", "./pipe", FT_SOFTWARE, FileMode::READ_WRITE); }, "./pipe is a named pipe"},
        {[] { return kalp_fopen_rom("sys", "pipe.rom", ""); }, "bios/sys/pipe.rom is a named pipe, not a file"},
        {[] { return kalp_fopen("", "/dev/null", FT_SOFTWARE); }, "/dev/null is a character device, not a file"},
        {[] { return kalp_fopen("", "/dev/null", FT_STATE, FileMode::WRITE); }, "/dev/null is a character device"},
        {[] { return kalp_fopen("", "./bios", FT_SOFTWARE); }, "./bios is a directory, not a file"},
    };
    for (const auto& [open, message] : cases) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(open()) << message;
        EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr(message));
    }
    struct stat status {};
    EXPECT_TRUE(stat("pipe", &status) == 0 && S_ISFIFO(status.st_mode));
    EXPECT_EQ(contents(kalp_fopen_rom("sys", "game.rom", "")), "rom");
}

// Each with the host's reason where a file that is there cannot be read, and the search goes on to the next place. An
// archive is told of once, though it is looked in by the file's name and by its CRC, and again by the next search.
TEST_F(Files, FirmwareThatCannotBeReadIsToldWithItsReasonOnce) {
    search_paths[FT_ROM] = "bios:second";
    write_file("second/sys/game.rom", "abc");
    write_file("member", "abc");
    run("zip -q -X good.zip member");
    const auto lock = [](const char* path) { std::filesystem::permissions(path, std::filesystem::perms::none); };
    const struct {
        const char* what;
        std::function<void()> make;
        const char* message; ///< on standard error for a file of a folder, on standard output for an archive
    } cases[] = {
        {"a file without permission", [&] { write_file("bios/sys/game.rom", "rom"), lock("bios/sys/game.rom"); },
         "bios/sys/game.rom could not be read: there is no permission to read it\n"},
        {"a folder without permission", [&] { write_file("bios/sys/game.rom", "rom"), lock("bios/sys"); },
         "bios/sys/game.rom could not be read: there is no permission to look in a folder on its path\n"},
        {"a file as links in a loop", [] { run("mkdir -p bios/sys && ln -s game.rom bios/sys/game.rom"); },
         "bios/sys/game.rom could not be read: its path is a loop of symbolic links\n"},
        {"a folder as links in a loop", [] { run("mkdir bios && ln -s sys bios/sys"); },
         "bios/sys/game.rom could not be read: its path is a loop of symbolic links\n"},
        {"an archive without permission", [&] { run("mkdir bios && cp good.zip bios/sys.zip"), lock("bios/sys.zip"); },
         "Error in zipfile sys.zip\nThe zipfile could not be read: there is no permission to read it\n"},
        {"an archive as links in a loop", [] { run("mkdir bios && ln -s sys.zip bios/sys.zip"); },
         "Error in zipfile sys.zip\nThe zipfile could not be read: its path is a loop of symbolic links\n"},
        {"an archive of no members", [] { write_file("bios/sys.zip", std::string("PK\5\6") + std::string(18, '\0')); },
         "Error in zipfile sys.zip\nThe zipfile holds no files\n"},
    };
    for (const auto& [what, make, message] : cases) {
        SCOPED_TRACE(what);
        make();
        const FileModesHold modes;
        if (!modes.holds()) GTEST_SKIP() << "this process reads files whatever their modes";
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(contents(kalp_fopen_rom("sys", "game.rom", ABC_HASH)), "abc");
        EXPECT_EQ(kalp_fchecksum("sys", "game.rom", ABC_HASH)->length, 3u);
        const std::string told = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        const std::size_t times = std::string_view(message).starts_with("Error in zipfile") ? 1 : 2;
        EXPECT_EQ(count_of(told, message), times) << told;
        EXPECT_EQ(count_of(told, "\n"), times * count_of(message, "\n")) << told;
        run("chmod -R u+rwX bios && rm -r bios");
        unzip_cache_clear();
    }
    // A file that is not there is no news.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(contents(kalp_fopen_rom("sys", "game.rom", ABC_HASH)), "abc");
    EXPECT_EQ(testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr(), "");
}

TEST(Paths, AreAbsoluteWhenTheyBeginWithASeparatorOrWithDotsAndASeparator) {
    const std::pair<const char*, bool> cases[] = {
        {"/x", true}, {"\\x", true}, {"./x", true},  {"../x", true}, {".\\x", true},  {".", true},      {"..", true},
        {"x", false}, {".x", false}, {"..x", false}, {"...", false}, {".x/y", false}, {"x/./y", false}, {"", false},
    };
    for (const auto& [path, absolute] : cases) EXPECT_EQ(osd_is_absolute_path(path), absolute) << path;
}

TEST_F(Files, HistoryIsReflowedAndFallsBackOnTheParent) {
    const std::string history = "$info=other, Parent\n$bio\n\nOne line ,\nand more.\n\nCosts $5\n\n$end\n\n"
                                "$info=clone\n$other\n\nnot this\n\n$info=last\n$bio\n\nlast\n";
    const std::string_view family[] = {"clone", "parent"};
    write_file("kalpinfo.dat", "$info=clone\n$kalp\n\nNotes");
    for (const char* line_end : {"\n", "\r", "\r\n"}) {
        std::string text;
        for (const char character : history) text += character == '\n' ? line_end : std::string(1, character);
        write_file("history.dat", text);
        datafile_cache_clear();
        EXPECT_EQ(load_history(family, 1000), "\nOne line, and more. \nCosts $5 \n\nNotes ");
    }
    EXPECT_EQ(load_history(std::span(family).last(1), 58), "\nOne line,  ...[TRUNCATED]");
    EXPECT_EQ(load_history({}, 1000), std::nullopt);
}

// A database is read through a window, not held: its entries are found after a long hole, and one that begins just
// before the end of a window is read whole.
TEST_F(Files, HistoryIsReadWithoutHoldingTheFile) {
    constexpr std::size_t HOLE = 16_MiB - 64_KiB - 3; // a file as long as one may be, less a window
    write_file("history.dat", "");
    std::filesystem::resize_file("history.dat", HOLE);
    std::ofstream("history.dat", std::ios::app) << "$info=far\n$bio\n\nAfter the hole.\n";
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak falls to what is held now
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const std::string_view far[] = {"far"};
    EXPECT_EQ(load_history(far, 1000), "\nAfter the hole. ");
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 4 * 1024); // kilobytes
}

// One far longer than any, which would be read through to its end each time a text is looked up, is refused with a
// word, once for its name and unread; one as long as any may be is read.
TEST_F(Files, AHistoryDatabaseFarLongerThanAnyIsRefusedUnreadWithOneWord) {
    const std::string_view far[] = {"far"};
    const struct {
        const char* file;
        const char* kind;
        const char* entry;
        const char* text;
    } cases[] = {
        {"history.dat", "history database", "$info=far\n$bio\n\nA history.\n", "\nA history. "},
        {"kalpinfo.dat", "info database", "$info=far\n$kalp\n\nSome notes.\n", "\nSome notes. "},
    };
    for (const auto& [file, kind, entry, text] : cases) {
        SCOPED_TRACE(file);
        write_file(file, entry);
        std::filesystem::resize_file(file, 16_MiB);
        datafile_cache_clear();
        EXPECT_EQ(load_history(far, 1000), text);

        std::filesystem::resize_file(file, 16_MiB + 1);
        datafile_cache_clear();
        testing::internal::CaptureStderr();
        const u64 before = bytes_read();
        EXPECT_EQ(load_history(far, 1000), std::nullopt);
        EXPECT_EQ(load_history(far, 1000), std::nullopt);
        EXPECT_LT(bytes_read() - before, 1_MiB);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(count_of(errors, strprintf("error: %s %s holds 16777217 bytes, more than the 16777216 that one may "
                                             "hold, ignoring it\n",
                                             kind, file)),
                  1)
            << errors;
        std::filesystem::remove(file);
    }
}

// An index holds the first 4,999 names that a database gives, so that a file of countless names costs little; a name
// after them has no entry.
TEST_F(Files, HistoryIsIndexedByNoMoreThan4999Names) {
    std::string names;
    for (int number = 0; number < 1'000'000; ++number) names += strprintf("n%06d,", number);
    write_file("history.dat", "$info=first," + names + "far\n$bio\n\nFirst.\n\n$end\n");
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak falls to what is held now
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const std::string_view first[] = {"first"}, far[] = {"far"};
    EXPECT_EQ(load_history(first, 1000), "\nFirst. \n");
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 16 * 1024); // kilobytes
    EXPECT_EQ(load_history(far, 1000), std::nullopt);
}

} // namespace
