// What a run keeps on disk: when writing fails, when a signal ends it, for odd names and for damaged settings.
#include "base/byte_writer.h"
#include "base/text.h"
#include "core/driver.h"
#include "core/message.h"
#include "core/scheduler.h"
#include "files/file.h"
#include "frontend/startup.h"
#include "host/files.h"
#include "support/bytes_read.h"
#include "support/file_size_limit.h"
#include "support/firmware.h"
#include "support/gameboy_cartridge.h"
#include "support/guests.h"
#include "support/occurrences.h"
#include "support/records.h"
#include "support/run_program.h"
#include "support/scratch.h"
#include "support/zip_directory.h"

#include <gmock/gmock.h>

#include <csignal>
#include <filesystem>
#include <map>

#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

namespace {

constexpr char BATTERY[] = ".hoxel/nvram/gameboy/game.nv";
constexpr std::size_t BATTERY_SIZE = 8_KiB;

/// MBC1 with 8K of battery-backed RAM, and a program that does nothing.
std::vector<u8> battery_cartridge() {
    std::vector<u8> rom(32_KiB);
    rom[0x100] = 0x18, rom[0x101] = 0xFE; // jr $
    seal_gameboy_cartridge(rom, 0x03, 2);
    return rom;
}

std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    return names;
}

/// Saves or loads the state of slot A at the second frame, and keeps the message that is shown at the fourth.
std::function<void(int)> slot_a(LoadSave kind, std::string* message = nullptr) {
    return [kind, message](int frame) {
        if (frame == 2) cpu_loadsave_schedule(kind, 'a');
        if (frame == 4 && message) *message = pending_message.text;
    };
}

class Saves : public testing::Test {
protected:
    Saves() { write_file("game.gb", battery_cartridge()); }

    static RunResult play(const std::string& image = "./game.gb", std::function<void(int)> on_frame = {}) {
        return run_program({.arguments = {"gameboy", "-cart", image, "-skip_disclaimer", "-skip_gameinfo"},
                            .frames = 5,
                            .on_frame = std::move(on_frame),
                            .capture_output = true});
    }

    ScratchFolder folder;
};

TEST_F(Saves, AFailedSaveKeepsTheOldFileIsToldOnceAndEndsTheRunInError) {
    const std::vector<u8> old_battery(BATTERY_SIZE, 0x5A);
    write_file(BATTERY, old_battery);
    {
        const FileSizeLimit full(4_KiB);
        const RunResult run = play();
        EXPECT_EQ(run.exit_code, 3);
        EXPECT_EQ(count_of(run.errors,
                           "its battery file could not be written: it would be longer than this process may "
                           "write"),
                  1)
            << run.errors;
    }
    EXPECT_EQ(read_file(BATTERY), old_battery);
    EXPECT_THAT(names_in(".hoxel/nvram/gameboy"), ElementsAre("game.nv"));

    std::filesystem::remove(BATTERY);
    {
        const FileSizeLimit full(4_KiB);
        EXPECT_EQ(play().exit_code, 3);
    }
    EXPECT_THAT(names_in(".hoxel/nvram/gameboy"), ElementsAre()); // no empty file in its place

    const RunResult run = play();
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_THAT(run.errors, Not(HasSubstr("could not")));
    EXPECT_EQ(read_file(BATTERY).size(), BATTERY_SIZE);
}

/// Every file under the folder, by its path, with its contents.
std::map<std::string, std::vector<u8>> files_under(const std::string& folder) {
    std::map<std::string, std::vector<u8>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (!entry.is_directory()) files[entry.path()] = read_file(entry.path());
    return files;
}

/// Standard error while it lives, in a pipe: a file would be held to the size limit of the run it watches.
class ErrorPipe {
public:
    ErrorPipe() {
        std::fflush(stderr);
        pipe2(ends, O_NONBLOCK); // what does not fit is lost rather than waited for
        original = dup(STDERR_FILENO);
        dup2(ends[1], STDERR_FILENO);
    }
    ~ErrorPipe() {
        if (original >= 0) take();
        close(ends[0]);
    }
    ErrorPipe(const ErrorPipe&) = delete;
    ErrorPipe& operator=(const ErrorPipe&) = delete;

    /// All that was written, once the run is over.
    std::string take() {
        std::fflush(stderr);
        dup2(original, STDERR_FILENO);
        close(std::exchange(original, -1));
        close(ends[1]);
        std::string text;
        char buffer[4096];
        for (ssize_t count; (count = read(ends[0], buffer, sizeof buffer)) > 0;) text.append(buffer, count);
        return text;
    }

private:
    int ends[2] = {-1, -1};
    int original = -1;
};

} // namespace

// Each file that the program writes whole, as the battery is above: with every write failing, the old file stays as
// it was, nothing is left beside it, the failure is told once and the run ends in error; and a first save that fails
// leaves no file at all.
TEST_F(Saves, EveryFileThatIsRewrittenWholeKeepsItsOldSelfWhenWritingFails) {
    constexpr std::size_t LIMIT = 32; // bytes in any file: a recording's header, which is then opened, and no more
    write_file("scores.dat", "gameboy:\n0:4000:2000:0:0\n"); // 8K of zeros in the cartridge's second bank
    const std::vector<u8> pcw16_rom = read_guest("pcw16_firmware");
    struct Case {
        const char* kind;
        RunScript script;
        std::string file;
        const char* message; ///< on standard error; none for a message on the screen
    };
    const auto game_boy = [](std::vector<std::string> more, std::function<void(int)> on_frame = {}) {
        std::vector<std::string> arguments = {"gameboy", "-cart", "./game.gb", "-skip_disclaimer", "-skip_gameinfo"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return RunScript{.arguments = arguments, .frames = 5, .on_frame = std::move(on_frame)};
    };
    std::vector<Case> cases = {
        {"settings of the system", game_boy({}), ".hoxel/cfg/gameboy.cfg",
         "could not save the settings in gameboy.cfg"},
        {"default settings", game_boy({}), ".hoxel/cfg/default.cfg", "could not save the settings in default.cfg"},
        {"saved state",
         game_boy({},
                  [](int frame) {
                      if (frame == 2) cpu_loadsave_schedule(LOADSAVE_SAVE, 'a');
                  }),
         ".hoxel/sta/gameboy/game-a.sta", nullptr},
        {"input recording", game_boy({"-record", "take"}), ".hoxel/inp/take.inp",
         "the recording take could not be written"},
        {"high scores", game_boy({"-hiscore_file", "scores.dat"}), ".hoxel/hi/gameboy.hi",
         "the high scores of gameboy could not be saved"},
        {"rapid fire settings", game_boy({"-rapidfire"}), "cfg/gameboy.rpf",
         "could not save the rapid fire settings in"},
    };
    std::vector<u8> nc100_rom = {0xF3, 0x76}; // di; halt
    nc100_rom.resize(256_KiB, 0xFF);
    write_file("bios/nc100/nc100.rom", nc100_rom);
    cases.push_back({"battery of a notebook",
                     {.system = find_record("nc100"), .frames = 5},
                     ".hoxel/memcard/nc100.nv",
                     "the battery file nc100.nv could not be written"});
    if (std::vector<u8> avigo_rom = read_guest("avigo_firmware"); !avigo_rom.empty()) {
        avigo_rom.resize(0x150000, 0xFF);
        write_file("bios/avigo/avigo.rom", avigo_rom);
        cases.push_back({"flash of an organiser",
                         {.system = find_record("avigo"), .frames = 5},
                         ".hoxel/memcard/avigof1.nv",
                         "the flash memory's file avigof1.nv could not be written"});
    }
    // The memories that some machines keep whole in a file: at each stop, or as a key goes down or is held.
    for (const char* system : {"oric1", "z88", "kc85_4"}) install_firmware(*find_record(system));
    const auto skipping = [](const char* system, std::vector<KeyPress> presses = {}) {
        return RunScript{.arguments = {system, "-skip_disclaimer", "-skip_gameinfo"}, .frames = 8, .presses = presses};
    };
    cases.push_back({"memory of an Oric", skipping("oric1"), ".hoxel/nvram/oric1/oricram.bin",
                     "the memory's file oricram.bin could not be written"});
    // Pressed twice, and told once.
    cases.push_back({"memory of a Z88",
                     skipping("z88", {{.frame = 1, .key = KEYCODE_ENTER, .frames = 2},
                                      {.frame = 5, .key = KEYCODE_ENTER, .frames = 2}}),
                     ".hoxel/nvram/z88/z88b.bin", "the memory's file z88b.bin could not be written"});
    cases.push_back({"memory of a KC 85, while a key is held", skipping("kc85_4", {{.frame = 2, .key = KEYCODE_W}}),
                     ".hoxel/memcard/kcram.bin", "the memory's file kcram.bin could not be written"});
    write_file("card.pce", std::vector<u8>(8_KiB, 0xFF));
    cases.push_back({"battery memory of a console",
                     {.arguments = {"pce", "-cart", "./card.pce", "-skip_disclaimer", "-skip_gameinfo"}, .frames = 5},
                     ".hoxel/nvram/pce.nv",
                     "Unable to save the battery-backed memory"});
    if (!pcw16_rom.empty()) {
        const SystemDriver* pcw16 = *std::ranges::find(test_drivers, std::string_view("pcw16"), &SystemDriver::name);
        std::vector<u8> rom = pcw16_rom;
        rom.resize(0x80000, 0xFF);
        write_file("bios/pcw16/pcw045.sys", rom);
        // The firmware erases a block of the second chip, which is then written at each stop.
        cases.push_back({"memory card",
                         {.system = pcw16, .frames = 130},
                         ".hoxel/memcard/pcw16f2.nv",
                         "the flash memory's file pcw16f2.nv could not be written"});
    }

    for (Case& test : cases) {
        SCOPED_TRACE(test.kind);
        const RunResult good = run_program(test.script);
        ASSERT_EQ(good.exit_code, 0);
        const std::vector<u8> old_file = read_file(test.file);
        ASSERT_GT(old_file.size(), LIMIT);                                    // or it would be written
        const std::string folder = *std::filesystem::path(test.file).begin(); // .hoxel, or the rapid fire's own
        const auto saved = files_under(folder);

        const auto fail = [&] {
            const FileSizeLimit full(LIMIT);
            ErrorPipe errors;
            const int exit_code = run_program(test.script).exit_code;
            return std::pair(exit_code, errors.take());
        };
        const auto [exit_code, errors] = fail();
        EXPECT_EQ(exit_code, 3);
        if (test.message) {
            EXPECT_EQ(count_of(errors, test.message), 1) << errors;
        }
        EXPECT_EQ(read_file(test.file), old_file);
        EXPECT_EQ(files_under(folder), saved); // no temporary file is left beside it, and no other is harmed

        std::filesystem::remove(test.file);
        EXPECT_EQ(fail().first, 3);
        EXPECT_FALSE(std::filesystem::exists(test.file)); // not even an empty one
        EXPECT_EQ(files_under(folder).size(), saved.size() - 1);
    }
}

// Alone among the files that fail, as the rapid fire settings are kept outside the program's folder.
TEST_F(Saves, RapidFireSettingsThatCannotBeWrittenEndTheRunInError) {
    std::filesystem::create_directories("cfg/gameboy.rpf"); // a folder, which the settings cannot replace
    const RunResult run =
        run_program({.arguments = {"gameboy", "-cart", "./game.gb", "-rapidfire", "-skip_disclaimer", "-skip_gameinfo"},
                     .frames = 5,
                     .capture_output = true});
    EXPECT_EQ(run.exit_code, 3);
    EXPECT_EQ(count_of(run.errors, "could not save the rapid fire settings in"), 1) << run.errors;
}

TEST_F(Saves, EverySignalThatEndsASessionEndsTheRunInOrder) {
    for (const int signal : {SIGHUP, SIGQUIT, SIGTERM, SIGINT, SIGUSR1, SIGUSR2, SIGXCPU}) {
        const ScratchFolder own_folder;
        write_file("game.gb", battery_cartridge());
        const RunResult run = run_program(
            {.arguments = {"gameboy", "-cart", "./game.gb"}, .frames = 100, .on_frame = [signal](int frame) {
                 if (frame == 3) std::raise(signal);
             }});
        EXPECT_EQ(run.exit_code, 0) << signal;
        EXPECT_LE(run.frames, 5) << signal;
        EXPECT_EQ(read_file(BATTERY).size(), BATTERY_SIZE) << signal;
        EXPECT_TRUE(file_exists(".hoxel/cfg/gameboy.cfg")) << signal;
        struct sigaction action {};
        sigaction(signal, nullptr, &action);
        EXPECT_EQ(action.sa_handler, SIG_DFL) << signal; // once the run is over
    }
}

// A signal that comes while the run's files are opened, before the run could catch it, waits for the run, which then
// ends in order: the recording takes its place rather than being left behind as a temporary file. In a process of its
// own, as the signal would otherwise end the test.
TEST_F(Saves, ASignalDuringTheStartEndsTheRunInOrderOnceItHasBegun) {
    static MachineConstructor construct = nullptr;
    SystemDriver game_boy = **std::ranges::find(drivers, std::string_view("gameboy"), &SystemDriver::name);
    construct = game_boy.machine_constructor;
    game_boy.machine_constructor = [](MachineDescription& machine) {
        std::raise(SIGHUP); // the recording is open by now
        construct(machine);
    };
    EXPECT_EXIT(
        {
            const RunResult run = run_program(
                {.arguments = {"-cart", "./game.gb", "-record", "take", "-skip_disclaimer", "-skip_gameinfo"},
                 .system = &game_boy,
                 .frames = 100});
            _exit(run.frames <= 2 ? run.exit_code : EXIT_FAILURE);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_THAT(names_in(".hoxel/inp"), ElementsAre("take.inp"));
    EXPECT_EQ(read_file(BATTERY).size(), BATTERY_SIZE);
}

// Each in a process of its own, as the signal's own action would end the test with the run.
TEST_F(Saves, AWriteThatCannotBeMadeEndsNoRunUnsaved) {
    const std::vector<u8> old_battery(BATTERY_SIZE, 0x5A);
    write_file(BATTERY, old_battery);
    EXPECT_EXIT(
        {
            // As a shell's ulimit -f leaves it: the limit's signal as yet with its own action. The record of the run
            // that the tests may keep is no file of the program's, and would meet the limit too.
            unsetenv("HOXEL_RECORD_RUNS");
            std::signal(SIGXFSZ, SIG_DFL);
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 4_KiB;
            setrlimit(RLIMIT_FSIZE, &limit);
            _exit(play().exit_code);
        },
        testing::ExitedWithCode(3), "");
    EXPECT_EQ(read_file(BATTERY), old_battery);
    EXPECT_THAT(names_in(".hoxel/nvram/gameboy"), ElementsAre("game.nv")); // and no temporary file beside it

    std::filesystem::remove(BATTERY);
    EXPECT_EXIT(
        {
            // Standard output and error into a pipe that no one reads any longer.
            std::signal(SIGPIPE, SIG_DFL);
            int ends[2];
            if (pipe(ends) != 0) _exit(EXIT_FAILURE);
            close(ends[0]);
            dup2(ends[1], STDOUT_FILENO);
            dup2(ends[1], STDERR_FILENO);
            _exit(run_program({.arguments = {"gameboy", "-cart", "./game.gb"}, .frames = 5}).exit_code);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_file(BATTERY).size(), BATTERY_SIZE);
    EXPECT_TRUE(file_exists(".hoxel/cfg/gameboy.cfg"));
}

namespace {

/// What another run started at the same moment may put where this one is about to make a folder: the folder itself,
/// which is what the start wanted, or a file, which is not.
struct OtherRun {
    const char* what;
    int (*make)(const char* path);
    int exit_code;
};

constexpr OtherRun OTHER_RUNS[] = {
    {"a folder", [](const char* path) { return mkdir(path, 0775); }, 0},
    {"a file",
     [](const char* path) {
         const int file = open(path, O_CREAT | O_WRONLY | O_CLOEXEC, 0666);
         return file < 0 ? -1 : close(file);
     },
     EXIT_FAILURE},
};

/// Runs RUN with the other run making its thing at PATH (at every folder, where PATH is empty) just before the program
/// makes the folder there.
template <typename Run> RunResult with_other_run_first(const OtherRun& other, std::string path, Run run) {
    static int (*make)(const char*);
    static std::string only;
    make = other.make;
    only = std::move(path);
    const auto real_make = std::exchange(frontend::make_directory, [](const char* folder) {
        if (only.empty() || folder == only) make(folder);
        return mkdir(folder, 0775);
    });
    const RunResult result = run();
    frontend::make_directory = real_make;
    return result;
}

} // namespace

// Runs started together in a new folder each make the folders of their files: one that another run made between the
// look and the making is there as it was wanted. Something else in its place is not.
TEST_F(Saves, AFolderThatAnotherRunMakesFirstServesTheStart) {
    for (const auto& test : OTHER_RUNS) {
        SCOPED_TRACE(test.what);
        std::filesystem::remove_all("cfg");
        const RunResult run = with_other_run_first(test, {}, [this] { return play(); });
        EXPECT_EQ(run.exit_code, test.exit_code) << run.errors;
        EXPECT_EQ(count_of(run.errors, "Error creating dir ./cfg : File exists"), test.exit_code == 0 ? 0 : 1);
        EXPECT_EQ(std::filesystem::is_directory("cfg"), test.exit_code == 0);
    }
}

// A slot is named after the cartridge, as its battery is, and a state made with a cartridge of the same name but other
// contents is refused. A machine without an image names its slots after the system.
TEST_F(Saves, AStateSlotBelongsToItsGame) {
    std::vector<u8> other = battery_cartridge();
    other[0x102] = 0x76; // never reached, but another cartridge all the same
    seal_gameboy_cartridge(other, 0x03, 2);
    write_file("other.gb", other);
    write_file("elsewhere/game.gb", other);
    ASSERT_EQ(play("./game.gb", slot_a(LOADSAVE_SAVE)).exit_code, 0);
    const std::vector<u8> state = read_file(".hoxel/sta/gameboy/game-a.sta");
    ASSERT_FALSE(state.empty());
    ASSERT_EQ(play("./other.gb", slot_a(LOADSAVE_SAVE)).exit_code, 0);
    EXPECT_EQ(read_file(".hoxel/sta/gameboy/game-a.sta"), state);
    EXPECT_NE(read_file(".hoxel/sta/gameboy/other-a.sta"), state);

    std::string message;
    ASSERT_EQ(play("./elsewhere/game.gb", slot_a(LOADSAVE_LOAD, &message)).exit_code, 0);
    EXPECT_THAT(message, HasSubstr("Error: This save file was made with another image"));
    message.clear();
    ASSERT_EQ(play("./game.gb", slot_a(LOADSAVE_LOAD, &message)).exit_code, 0);
    EXPECT_THAT(message, Not(HasSubstr("Error")));

    std::vector<u8> nc100_rom = {0xF3, 0x76}; // di; halt
    nc100_rom.resize(256_KiB, 0xFF);
    write_file("bios/nc100/nc100.rom", nc100_rom);
    const SystemDriver* nc100 = *std::ranges::find(test_drivers, std::string_view("nc100"), &SystemDriver::name);
    ASSERT_EQ(run_program({.system = nc100, .frames = 5, .on_frame = slot_a(LOADSAVE_SAVE)}).exit_code, 0);
    EXPECT_TRUE(file_exists(".hoxel/sta/nc100-a.sta"));
}

TEST_F(Saves, ACartridgeWhoseNameBeginsWithADotKeepsItsBattery) {
    write_file(".Game.gb", battery_cartridge());
    const RunResult run = play("./.Game.gb");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_THAT(run.errors, Not(HasSubstr("could not")));
    EXPECT_EQ(read_file(".hoxel/nvram/gameboy/.Game.nv").size(), BATTERY_SIZE);
}

// The battery's name is as long as a name may be less what the temporary file once added to it.
TEST_F(Saves, ACartridgeWithALongNameKeepsItsBattery) {
    std::string cjk;
    for (int count = 0; count < 82; ++count) cjk += "\u6E38"; // three bytes each
    for (const std::string& stem : {std::string(245, 'g'), cjk}) {
        SCOPED_TRACE(stem.size());
        const ScratchFolder own_folder;
        write_file(stem + ".gb", battery_cartridge());
        const RunResult run = play("./" + stem + ".gb");
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_THAT(run.errors, Not(HasSubstr("could not")));
        EXPECT_THAT(names_in(".hoxel/nvram/gameboy"), ElementsAre(stem + ".nv"));
        EXPECT_EQ(read_file(".hoxel/nvram/gameboy/" + stem + ".nv").size(), BATTERY_SIZE);
    }
}

/// The system calls of a run that name a file, as strace sees them, with each descriptor's file. The sanitizer's leak
/// check, which cannot work in a traced process, is left out.
std::string traced_run(const std::string& arguments = "gameboy -cart ./game.gb", int exit_code = 0) {
    const ShellResult traced =
        shell("LSAN_OPTIONS=detect_leaks=0 strace -f -y -qq -e "
              "trace=pread64,stat,newfstatat,lstat,openat -o calls " +
              shell_word(DRIVE_PROGRAM) + " --frames 5 -- " + arguments + " -skip_disclaimer -skip_gameinfo");
    EXPECT_EQ(traced.exit_code, exit_code) << traced.output;
    return read_text_file("calls");
}

/// The bytes that the traced run read from the file in the scratch folder.
std::size_t bytes_read_from(const std::string& calls, const std::string& file) {
    std::size_t total = 0;
    for (const std::string_view line : split(calls, '\n')) {
        if (line.find(" pread64(") == line.npos || line.find('/' + file + ">,") == line.npos) continue;
        if (const std::size_t result = line.rfind(" = "); result != line.npos)
            total += std::strtoull(std::string(line.substr(result + 3)).c_str(), nullptr, 10);
    }
    return total;
}

// The battery is read, and written, without a look at its folder first: an open fails where the folder is missing as
// the look would, and the write makes the folder. Twice: the first run makes the folder and the battery, the second
// finds both.
TEST_F(Saves, ABatteryIsReadAndKeptWithoutALookAtItsFolder) {
    const std::string folder_named = '"' + folder.path() + "/.hoxel/nvram/gameboy\"";
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const std::string calls = traced_run();
        EXPECT_EQ(count_of(calls, folder_named), 0) << calls;
        EXPECT_EQ(count_of(calls, "/.hoxel/nvram/gameboy/game.nv\", O_RDONLY"), 1) << calls;
        EXPECT_EQ(read_file(BATTERY).size(), BATTERY_SIZE);
    }
}

// A cartridge is read in one piece, which is also where its first bytes are found to be no archive.
TEST_F(Saves, ACartridgeIsReadInOnePiece) {
    const std::string calls = traced_run();
    int reads = 0;
    for (const std::string_view line : split(calls, '\n'))
        reads += line.find(" pread64(") != line.npos && line.find('<' + folder.path() + "/game.gb>,") != line.npos;
    EXPECT_EQ(reads, 1) << calls;
}

// A cartridge far longer than any that the device takes is refused before it is read, with its length. Of a file
// without holes, as the refusal might otherwise come from the file's blocks.
TEST_F(Saves, AFileLongerThanTheDeviceTakesIsRefusedUnread) {
    install_firmware("c64");
    write_file("huge.crt", std::vector<u8>(64_MiB, 0x5A));
    const std::string calls = traced_run("c64 -cart ./huge.crt", EXIT_FAILURE);
    EXPECT_LT(bytes_read_from(calls, "huge.crt"), 64_KiB) << calls;
    const RunResult run =
        run_program({.arguments = {"c64", "-cart", "./huge.crt", "-skip_disclaimer"}, .capture_output = true});
    EXPECT_THAT(run.errors, HasSubstr("the file is too large (67108864 bytes, where this device takes at most"));
}

// So is an archive's member, from the length that the archive's directory gives: one that holds 64 MiB, and one whose
// directory says that its few bytes are nearly 4 GB, which they could not be inflated to.
TEST_F(Saves, AnArchivedFileLongerThanTheDeviceTakesIsRefusedUnread) {
    install_firmware("c64");
    write_file("huge.crt", std::vector<u8>(64_MiB, 0x5A));
    ASSERT_EQ(shell("zip -q -X huge.zip huge.crt").exit_code, 0);
    // The archive, of some 64 KiB, is read whole as any file that may be a cartridge; the member's data not again.
    const std::string calls = traced_run("c64 -cart ./huge.zip", EXIT_FAILURE);
    EXPECT_LT(bytes_read_from(calls, "huge.zip"), read_file("huge.zip").size() + 4_KiB) << calls;
    for (const u64 declared : {u64{64_MiB}, u64{0xF000'0000}}) {
        declare_member_size("huge.zip", static_cast<u32>(declared));
        // The archive, which stands for its first member, and the member named through it.
        for (const char* name : {"./huge.zip", "./huge.zip/huge.crt"}) {
            const RunResult run =
                run_program({.arguments = {"c64", "-cart", name, "-skip_disclaimer"}, .capture_output = true});
            EXPECT_NE(run.exit_code, 0);
            EXPECT_THAT(run.errors,
                        HasSubstr(strprintf("./huge.zip/huge.crt: the file is too large (%llu bytes, where this "
                                            "device takes at most",
                                            static_cast<unsigned long long>(declared))));
        }
    }
}

// A cartridge in an archive that is longer than its console's loader reads is taken, as one in a folder is. The
// archive is read as any file that may be a cartridge, and its member's data once more, no further than once.
TEST_F(Saves, AnArchivedCartridgeLongerThanItsLoaderReadsIsTaken) {
    std::vector<u8> game(64_MiB);
    std::ranges::copy(std::string_view("NES\x1A\x02\x01", 6), game.begin()); // a cartridge to the NES, and to the rest
    write_file("game.bin", game);
    ASSERT_EQ(shell("zip -q -X game.zip game.bin").exit_code, 0);
    for (const char* system : {"nes", "sms", "gamegear"}) {
        SCOPED_TRACE(system);
        const std::string calls = traced_run(strprintf("%s -cart ./game.zip", system));
        EXPECT_LT(bytes_read_from(calls, "game.zip"), 2 * read_file("game.zip").size() + 4_KiB) << calls;
    }
}

/// A file of `length` bytes that begins with `start`, and is zeros after it.
std::vector<u8> file_of(std::size_t length, std::string_view start = {}) {
    std::vector<u8> file(length);
    std::ranges::copy(start, file.begin());
    return file;
}

// Each device takes the longest file that its formats allow, and refuses one a byte longer before reading it, with
// both lengths.
TEST_F(Saves, EachDeviceTakesTheLongestFileOfItsFormatsAndRefusesALongerOne) {
    // A PS-X EXE whose text fills RAM.
    std::vector<u8> exe = file_of(2048 + 2_MiB, "PS-X EXE");
    exe[28 + 2] = 0x20;
    // An Ace snapshot whose every byte is escaped, three in the file for one in memory, and its end mark.
    std::vector<u8> ace;
    for (std::size_t i = 0; i < 0x6000; ++i) ace.insert(ace.end(), {0xED, 0x01, u8(i)});
    ace.insert(ace.end(), {0xED, 0x00});
    // A dock cartridge whose every chunk is in the file.
    std::vector<u8> dock = file_of(1 + 8 + 64_KiB, std::string_view("\0\2\2\2\2\2\2\2\2", 9));
    const struct {
        const char* system;
        const char* device;
        const char* name;
        std::vector<u8> longest;
    } cases[] = {
        {"vc4000", "-cart", "game.bin", file_of(32_KiB)},
        {"channelf", "-cart", "game.bin", file_of(2_KiB)},
        {"a5200", "-cart", "game.a52", file_of(32_KiB)},
        {"svi318", "-cart", "game.rom", file_of(32_KiB, "\xF3\xC3")},
        {"lynx", "-cart", "game.lnx", file_of(64 + 1_MiB, "LYNX")},
        {"arcadia", "-cart", "game.bin", file_of(32_KiB)},
        {"c64", "-quik", "game.p00", file_of(26 + 2 + 64_KiB, "C64File")}, // at 0, to the end of memory
        {"ti990_4", "-flop", "disk.dsk", file_of(77 * 26 * 128)},
        {"c64", "-flop", "disk.d64", file_of(802 * 257)},  // 42 tracks with a byte of errors a sector
        {"c16c", "-flop", "disk.d64", file_of(802 * 257)}, // the same on a drive with a processor of its own
        {"ti99_4a", "-cart", "game.g", file_of(40'960)},   // a cartridge's GROMs, the largest of its files
        {"galaxy", "-dump", "game.gal", file_of(8'268)},
        {"lviv", "-dump", "game.sav", file_of(82'219, "LVOV/DUMP/2.0/")},
        {"laser310", "-dump", "game.vz", file_of(24 + 64_KiB)}, // from 0 to the end of memory
        {"studio2", "-cart", "game.bin", file_of(0xFC00)},
        {"vip", "-cart", "game.bin", file_of(0x7C00)}, // below the monitor
        {"apexc", "-cyln", "drum.apc", file_of(4096)},
        {"jaguar", "-cart", "game.jag", file_of(6_MiB)}, // the cartridge window
        {"jupiter", "-cart", "game.ace", ace},
        {"kim1", "-cass", "tape.kim", file_of(9 + 0xFFFF, std::string_view("KIM1\0\0\xFF\xFF", 8))}, // 65,535 bytes
        {"psx", "-quik", "game.exe", exe},
        {"ti85", "-dump", "game.sav", file_of(32'976)},
        {"ti86", "-dump", "game.sav", file_of(131'284)},
        {"microtan", "-dump", "game.m65", file_of(157 + 64_KiB, std::string_view("\0\0\xFF\xFF", 4))}, // all 64 KB
        {"bbcb", "-cart", "game.rom", file_of(16_KiB)},
        {"adam", "-cart", "game.rom", file_of(32_KiB, "\xAA\x55")},
        {"coco", "-dump", "game.pak", file_of(4 + 64_KiB + 457)}, // all 64 KB, and the longest trailer
        {"spectrum", "-quik", "game.scr", file_of(48_KiB)},       // from the screen to the top of memory
        {"ts2068", "-cart", "game.dck", dock},
        {"sym1", "-cart", "rom.60", file_of(64 + 32 * (16 + 0xFFFF))}, // a full table of the largest chip packets
        {"vic20", "-cart", "game.20", file_of(0xE000)},                // from 0x2000 to the end of memory
        {"vic20", "-cart", "game.a0", file_of(0x6000)},
        {"vic20", "-cart", "game.bin", file_of(0x6000)}, // at 0xA000, being of other than 16 KB
        {"vic20", "-cart", "game.30",
         file_of(0x6000, std::string_view("\0\0\0\0\x41\x30\x20\xC3\xC2\xCD", 10))}, // marked, at 0xA000
    };
    for (const auto& [system, device, name, longest] : cases) {
        SCOPED_TRACE(strprintf("%s %s", system, name));
        install_firmware(system);
        const auto mount = [&](const std::vector<u8>& file) {
            write_file(name, file);
            return run_program({.arguments = {system, device, strprintf("./%s", name), "-skip_disclaimer"},
                                .frames = 2,
                                .capture_output = true});
        };
        const RunResult taken = mount(longest);
        EXPECT_EQ(taken.exit_code, 0) << taken.errors;
        std::vector<u8> longer = longest;
        longer.push_back(0);
        const RunResult refused = mount(longer);
        EXPECT_NE(refused.exit_code, 0);
        EXPECT_THAT(refused.errors,
                    HasSubstr(strprintf("./%s: the file is too large (%zu bytes, where this device takes "
                                        "at most %zu)",
                                        name, longer.size(), longest.size())));
    }
}

// Each device whose loader reads a file only so far takes a longer one, as long as the general limit on any file, and
// reads it no further: a title after a cartridge, and a sparse file of 1 GiB, which costs no more than that.
TEST_F(Saves, EachDeviceReadsALongerFileOnlyAsFarAsItsLoaderGoes) {
    // A 7800 cartridge of 8 banks and the bank of extra ROM before them, the most data that a type places.
    std::vector<u8> a78 = file_of(128 + 144_KiB, std::string_view("\0ATARI7800", 10));
    std::ranges::copy(std::string_view("\x00\x02\x40\x00\x00\x0A", 6), a78.begin() + 49);
    // An Intellivision image of 255 segments, each of every page.
    std::vector<u8> intv = {0xA8, 0xFF, 0x00};
    for (int segment = 0; segment < 255; ++segment) {
        intv.insert(intv.end(), {0x00, 0xFF});
        intv.resize(intv.size() + 256 * 256 * 2 + 2);
    }
    intv.resize(intv.size() + 50);
    // An Atom program of the most bytes that its length counts, loaded at 0x0300.
    std::vector<u8> atm = file_of(22 + 0xFFFF);
    atm[16] = 0x03;
    atm[20] = atm[21] = 0xFF;
    // A 48K Z80 file of version 3 and 256 blocks, each of the most stored bytes, for no page that it loads.
    std::vector<u8> z80 = file_of(30 + 2 + 54);
    z80[30] = 54; // after a PC of 0
    for (int block = 0; block < 256; ++block) {
        z80.insert(z80.end(), {0xFE, 0xFF, 0});
        z80.resize(z80.size() + 0xFFFE);
    }
    const struct {
        const char* system;
        const char* device;
        const char* name;
        std::vector<u8> read; ///< as much as the loader reads
        const char* more = "";
    } cases[] = {
        {"a7800", "-cart", "game.a78", a78},
        {"atom", "-quik", "game.atm", atm},
        {"laser350", "-cart", "game.rom", file_of(64_KiB)},
        {"msx", "-cart", "game.rom", file_of(4_MiB, "AB")}, // 256 banks of 16 KB
        {"coco", "-cart", "game.rom", file_of(128_KiB)},    // the banks of the longest banked title
        {"coco3", "-cart", "game.rom", file_of(128_KiB)},
        {"intv", "-cart", "game.int", intv},
        {"kc85_3", "-quik", "game.kcc", file_of(0xFFFF)},
        {"apple1", "-dump", "game.snp",
         file_of(4096, std::string_view("LOAD:\0\x03"
                                        "DATA:",
                                        12))},
        {"pce", "-cart", "game.pce", file_of(512 + 2_MiB)},
        {"spectrum", "-dump", "game.sp", file_of(38 + 0xFFFF, std::string_view("SP\xFF\xFF\0\x40", 6))},
        {"spectrum", "-dump", "game.z80", z80},
        {"mekd2", "-cart", "game.d2", file_of(9 + 5 + 0xFFFF, std::string_view("MEK6800D2\0\0\xFF\xFF", 13))},
        {"sordm5", "-cart", "game.rom", file_of(0x5000)},
        {"cpc6128p", "-dump", "game.sna", file_of(0x100 + 128_KiB, "MV - SNA"), " -cart ./cart.cpr"},
        {"snes", "-cart", "game.smc", file_of(512 + 6_MiB)}, // a HiROM's banks after a copier's header
        // A trainer and 255 chunks of the program and of the pictures, as many as the header can count.
        {"nes", "-cart", "game.nes", file_of(16 + 512 + 255 * 24_KiB, std::string_view("NES\x1A\xFF\xFF\x04", 7))},
        {"sms", "-cart", "game.sms", file_of(512 + 4_MiB)}, // a copier's header and 256 pages
        {"gamegear", "-cart", "game.gg", file_of(512 + 4_MiB)},
    };
    write_file("cart.cpr", file_of(16));
    for (const auto& [system, device, name, read, more] : cases) {
        install_firmware(system);
        for (const std::size_t length : {read.size() + 128, std::size_t{LONGEST_WHOLE_FILE}}) {
            SCOPED_TRACE(strprintf("%s %s of %zu bytes", system, name, length));
            write_file(name, read);
            std::filesystem::resize_file(name, length);
            const std::string calls = traced_run(strprintf("%s %s ./%s%s", system, device, name, more));
            EXPECT_LE(bytes_read_from(calls, name), read.size());
        }
    }
}

// A VIC-20 cartridge that is a program file, which reaches the slot as an archive's member, may load from 0x0001 to
// the top of memory: a load address of 0 is no address, and the file's length then chooses one.
TEST_F(Saves, AVic20CartridgeProgramTakesTheMemoryFromItsLowestAddress) {
    install_firmware("vic20");
    for (const std::size_t length : {std::size_t{2 + 0xFFFF}, std::size_t{2 + 0x10000}}) {
        SCOPED_TRACE(length);
        write_file("game.prg", file_of(length, std::string_view("\x01\x00", 2)));
        std::filesystem::remove("game.zip");
        ASSERT_EQ(shell("zip -q -X game.zip game.prg").exit_code, 0);
        const RunResult run = run_program(
            {.arguments = {"vic20", "-cart", "./game.zip", "-skip_disclaimer"}, .frames = 2, .capture_output = true});
        if (length == 2 + 0xFFFF) {
            EXPECT_EQ(run.exit_code, 0) << run.errors;
        } else {
            EXPECT_NE(run.exit_code, 0);
            EXPECT_THAT(run.errors, HasSubstr("./game.zip/game.prg: the file is too large (65538 bytes, where this "
                                              "device takes at most 65537)"));
        }
    }
}

// A tape made from a file's bytes takes the longest file whose tape the deck can hold, with each byte at its shortest,
// and refuses a longer one before reading any of it, with both lengths: a file of a byte more, with no room taken on
// the disk, is read no further than an archive's first header. The formats that put each byte on the tape at one
// length are shown to take a file of the longest length, of the bytes that make the shortest tape. A name without an
// extension, which every format of the deck takes, holds a file that is no recording to the same.
TEST_F(Saves, EachTapeTakesTheLongestFileThatItsTapeHoldsAndRefusesALongerOneUnread) {
    const std::string svi_marker = std::string(16, 'U') + "\x7F", msx_marker = "\x1F\xA6\xDE\xBA\xCC\x13\x7D\x74";
    const auto svi_tape = [&](std::size_t length) {
        std::vector<u8> file(length, 0xFF); // each bit a 1, the shorter cycle
        std::ranges::copy(svi_marker, file.begin());
        return file;
    };
    const auto msx_tape = [&](std::size_t length) { // a last marker, which no byte follows, makes nothing
        std::vector<u8> file = file_of(length, msx_marker);
        std::ranges::copy(msx_marker, file.end() - std::ssize(msx_marker));
        return file;
    };
    const struct {
        const char* system;
        const char* name;
        u64 longest;
        std::optional<std::vector<u8>> taken; ///< a file of the longest length that makes a tape
        std::vector<std::string> more{};
    } cases[] = {
        {"mz700", "tape.m12", 1'675'632, file_of(1'675'632)}, // every byte twice, 20 samples each time
        {"lviv", "tape.lvt", 100'985, file_of(100'985)},      // 660 samples a byte
        {"apfimag", "tape.apt", 2_MiB, file_of(2_MiB)},       // 32 samples a byte of 0s
        {"srdm5fd5", "tape.cas", 747'218, std::nullopt, {"-cart", "./cart.rom"}},
        {"svi318", "tape.cas", 364'193, svi_tape(364'193)},
        {"laser310", "tape.cas", 1'397'859, file_of(1'397'859)}, // 48 samples a byte
        {"laser350", "tape.cas", 465'883, file_of(465'883)},     // 144
        {"msx", "tape.tap", 349'124, msx_tape(349'124)},
        {"c64", "game.prg", 2 + 64_KiB, file_of(2 + 64_KiB)}, // a load address and the whole memory
        {"vic20", "game.prg", 2 + 64_KiB, file_of(2 + 64_KiB)},
        {"c16", "game.prg", 2 + 64_KiB, file_of(2 + 64_KiB)},
        {"atom", "tape.wav", 1024_MiB, std::nullopt}, // a recording, held to what any file may be
        {"mz700", "tape", 1'675'632, file_of(1'675'632)},
        {"lviv", "tape", 100'985, file_of(100'985)},
        {"apfimag", "tape", 2_MiB, file_of(2_MiB)},
        {"srdm5fd5", "tape", 747'218, std::nullopt, {"-cart", "./cart.rom"}},
        {"svi318", "tape", 364'193, svi_tape(364'193)},
        {"laser310", "tape", 1'397'859, file_of(1'397'859)},
        {"laser350", "tape", 465'883, file_of(465'883)},
        {"msx", "tape", 349'124, msx_tape(349'124)},
    };
    write_file("cart.rom", file_of(8_KiB));
    for (const auto& [system, name, longest, taken, more] : cases) {
        SCOPED_TRACE(system);
        install_firmware(system);
        std::vector<std::string> arguments = {system};
        arguments.insert(arguments.end(), more.begin(), more.end());
        arguments.insert(arguments.end(), {"-cass", strprintf("./%s", name), "-skip_disclaimer"});
        if (taken) {
            ASSERT_EQ(taken->size(), longest);
            write_file(name, *taken);
            const RunResult run = run_program({.arguments = arguments, .frames = 2, .capture_output = true});
            EXPECT_EQ(run.exit_code, 0) << run.errors;
        }
        std::filesystem::remove(name);
        write_file(name, std::string_view{});
        std::filesystem::resize_file(name, longest + 1);
        std::string command;
        for (const std::string& argument : arguments) command += (command.empty() ? "" : " ") + argument;
        EXPECT_LT(bytes_read_from(traced_run(command, EXIT_FAILURE), name), 16_KiB);
        const RunResult refused = run_program({.arguments = arguments, .frames = 2, .capture_output = true});
        EXPECT_NE(refused.exit_code, 0);
        EXPECT_THAT(refused.errors, HasSubstr(strprintf("./%s: the file is too large (%llu bytes, where this device "
                                                        "takes at most %llu)",
                                                        name, static_cast<unsigned long long>(longest + 1),
                                                        static_cast<unsigned long long>(longest))));
    }
}

// So is a tape in an archive under such a name, once its start shows that it is no recording, before a tape is made
// of it.
TEST_F(Saves, AnArchivedTapeThatIsNoRecordingIsHeldToTheFormatsThatMakeTapesOfBytes) {
    install_firmware("mz700");
    write_file("tape", file_of(1'675'633));
    ASSERT_EQ(shell("zip -q -X tape.zip tape").exit_code, 0);
    const RunResult run =
        run_program({.arguments = {"mz700", "-cass", "./tape.zip", "-skip_disclaimer"}, .capture_output = true});
    EXPECT_NE(run.exit_code, 0);
    EXPECT_THAT(run.errors, HasSubstr("./tape.zip/tape: the file is too large (1675633 bytes, where this device takes "
                                      "at most 1675632)"));
}

// A tape whose name no format of the deck takes is refused by its name before any of it is read, as is a file named as
// a recording that does not begin as one, where the decks without such a format have no other: a sparse file of
// 1 GiB is read no further than an archive's first header. A recording of any name the deck takes still plays.
TEST_F(Saves, ATapeThatNoFormatCouldTakeIsRefusedByItsNameUnread) {
    const struct {
        const char* system;
        const char* name;
        const char* refusal;
    } cases[] = {
        {"c64", "tape", "A tape must be a \"wav\" recording or a \"prg\" program"},
        {"vic20", "t.bin", "A tape must be a \"wav\" recording or a \"prg\" program"},
        {"c16", "t.tap", "A tape must be a \"wav\" recording or a \"prg\" program"},
        {"c64", "t.wav", "The recording is not a WAV file that can be played"},
        {"mz700", "t.bin", "not a tape in a format that this system reads (wav m12)"},
        {"msx", "t.cas", "not a tape in a format that this system reads (wav tap)"},
        {"mz700", "t.wav", "not a tape in a format that this system reads (wav m12)"},
        {"atom", "tape.tap", "not a tape in a format that this system reads (wav)"},
    };
    for (const auto& [system, name, refusal] : cases) {
        SCOPED_TRACE(strprintf("%s %s", system, name));
        install_firmware(system);
        std::filesystem::remove(name);
        write_file(name, std::string_view{});
        std::filesystem::resize_file(name, 1024_MiB);
        EXPECT_LT(bytes_read_from(traced_run(strprintf("%s -cass ./%s", system, name), EXIT_FAILURE), name), 16_KiB);
        const RunResult refused = run_program(
            {.arguments = {system, "-cass", strprintf("./%s", name), "-skip_disclaimer"}, .capture_output = true});
        EXPECT_NE(refused.exit_code, 0);
        EXPECT_THAT(refused.errors, HasSubstr(strprintf("./%s: %s", name, refusal)));
        std::filesystem::remove(name);
    }
    // A recording of 15 seconds at 8,000 Hz, a byte to a sample, named as the Lviv's formats all take: it is longer
    // than any of which the Lviv's own format makes a tape, and is taken as the recording that it is.
    const u32 samples = 15 * 8000;
    ByteWriter wav;
    wav.text("RIFF").le32(36 + samples).text("WAVE").text("fmt ").le32(16).le16(1).le16(1).le32(8000).le32(8000);
    wav.le16(1).le16(8).text("data").le32(samples);
    wav.data.resize(wav.data.size() + samples, 0x80);
    write_file("tape", wav.data);
    install_firmware("lviv");
    const RunResult taken = run_program(
        {.arguments = {"lviv", "-cass", "./tape", "-skip_disclaimer"}, .frames = 2, .capture_output = true});
    EXPECT_EQ(taken.exit_code, 0) << taken.errors;
}

// A file that begins as a RIFF file, and so is read whole as a recording may be, but is none that can be played, is
// still made into a tape by the formats of bytes up to their longest, and one longer than that is refused by its
// length, or with what is wrong with it as a WAV file, where those formats made a tape of all of it and then found it
// too long.
TEST_F(Saves, ATapeThatBeginsAsARecordingButIsNoneIsHeldToTheFormatsOfBytes) {
    const std::string no_length("RIFF\xFF\xFF\xFF\xFFWAVE", 12); // as a recording written as a stream leaves it
    const struct {
        const char* system;
        std::size_t taken; ///< a length that makes a tape
        std::size_t longest;
        std::string start;
        std::string refusal; ///< of a file a byte longer than the longest
    } cases[] = {
        // The Lviv gives every byte the same samples; on the MZ-700 the 1 bits of the start take a few bytes' more.
        {"lviv", 100'985, 100'985, "RIFF",
         "the file is too large (100986 bytes, where this device takes at most 100985)"},
        {"mz700", 1'675'632 - 64, 1'675'632, "RIFF",
         "the file is too large (1675633 bytes, where this device takes at most 1675632)"},
        {"mz700", 1'675'632 - 64, 1'675'632, no_length,
         "the WAV file cannot be played: its header gives no length (0xffffffff), as a recording written as a stream "
         "does"},
    };
    for (const auto& [system, taken, longest, start, refusal] : cases) {
        SCOPED_TRACE(system);
        install_firmware(system);
        const auto mount = [&, system = system, &start = start](std::size_t length) {
            write_file("tape", file_of(length, start));
            return run_program(
                {.arguments = {system, "-cass", "./tape", "-skip_disclaimer"}, .frames = 2, .capture_output = true});
        };
        const RunResult made = mount(taken);
        EXPECT_EQ(made.exit_code, 0) << made.errors;
        const RunResult refused = mount(longest + 1);
        EXPECT_NE(refused.exit_code, 0);
        EXPECT_THAT(refused.errors, HasSubstr("./tape: " + refusal));
    }
}

// A battery file of another length than the memory is told of, and kept beside the new one. A copy that is there
// already is never replaced, as it may be the user's own: the next takes a number of its own.
TEST_F(Saves, ABatteryFileOfAnotherLengthIsKeptBesideTheNewOne) {
    const std::size_t sizes[] = {0, 100, BATTERY_SIZE + 48};
    const char* const copies[] = {"game.nv.bak", "game.nv.1.bak", "game.nv.2.bak"};
    std::vector<std::string> names = {"game.nv"};
    for (std::size_t index = 0; index < std::size(sizes); ++index) {
        const std::size_t size = sizes[index];
        SCOPED_TRACE(size);
        const std::vector<u8> old_battery(size, static_cast<u8>(size));
        write_file(BATTERY, old_battery);
        const RunResult run = play();
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_THAT(run.errors, HasSubstr(strprintf("its battery file holds %zu bytes, where the memory it fills has "
                                                    "8192; the file is kept as it was in %s",
                                                    size, copies[index])));
        EXPECT_EQ(read_file(BATTERY).size(), BATTERY_SIZE);
        const RunResult again = play();
        EXPECT_THAT(again.errors, Not(HasSubstr("battery file holds")));
        names.push_back(copies[index]);
        EXPECT_THAT(names_in(".hoxel/nvram/gameboy"), testing::UnorderedElementsAreArray(names));
        for (std::size_t earlier = 0; earlier <= index; ++earlier)
            EXPECT_EQ(read_file(std::string(".hoxel/nvram/gameboy/") + copies[earlier]),
                      std::vector<u8>(sizes[earlier], static_cast<u8>(sizes[earlier])));
    }
}

// A battery file of another length is kept as it is, whatever its length, without a byte of it being read or stored
// again. Where the file system cannot give it a second name, only one of a length that a battery might have is copied.
TEST_F(Saves, ABatteryFileOfAnotherLengthIsKeptUnreadWhateverItsLength) {
    constexpr u64 LONG_BATTERY = u64{1} << 32;
    const auto play_with = [&](u64 length, const char* message) {
        SCOPED_TRACE(length);
        std::filesystem::resize_file(BATTERY, length); // sparse: it takes no room
        const u64 before = bytes_read();
        const RunResult run = play();
        EXPECT_LT(bytes_read() - before, 1_MiB);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_THAT(run.errors, HasSubstr(strprintf("its battery file holds %llu bytes, where the memory it fills has "
                                                    "8192; %s",
                                                    static_cast<unsigned long long>(length), message)));
        EXPECT_EQ(read_file(BATTERY).size(), BATTERY_SIZE);
    };
    write_file(BATTERY, "");
    play_with(LONG_BATTERY, "the file is kept as it was in game.nv.bak");
    EXPECT_EQ(std::filesystem::file_size(std::string(BATTERY) + ".bak"), LONG_BATTERY);

    // A run that ended before it wrote the battery left the file under both names: it is kept there already.
    std::filesystem::remove(std::string(BATTERY) + ".bak");
    write_file(BATTERY, "");
    std::filesystem::create_hard_link(BATTERY, std::string(BATTERY) + ".bak");
    play_with(100, "the file is kept as it was in game.nv.bak");
    EXPECT_THAT(names_in(".hoxel/nvram/gameboy"), testing::UnorderedElementsAre("game.nv", "game.nv.bak"));
    EXPECT_EQ(read_file(std::string(BATTERY) + ".bak").size(), 100u);

    // A battery that links lead to on another file system cannot have a second name beside the link.
    const std::string elsewhere = strprintf("/dev/shm/hoxel-battery-%d", getpid());
    write_file(elsewhere, "");
    struct stat here, there;
    if (stat(".", &here) != 0 || stat(elsewhere.c_str(), &there) != 0 || here.st_dev == there.st_dev) {
        std::filesystem::remove(elsewhere);
        GTEST_SKIP() << "no other file system at /dev/shm";
    }
    std::filesystem::remove_all(".hoxel/nvram/gameboy");
    std::filesystem::create_directories(".hoxel/nvram/gameboy");
    std::filesystem::create_symlink(elsewhere, BATTERY);
    write_file(elsewhere, std::vector<u8>(100, 0x42));
    const RunResult run = play();
    EXPECT_THAT(run.errors, HasSubstr("the file is kept as it was in game.nv.bak"));
    EXPECT_EQ(read_file(std::string(BATTERY) + ".bak"), std::vector<u8>(100, 0x42));
    std::filesystem::remove(std::string(BATTERY) + ".bak");
    std::filesystem::resize_file(elsewhere, LONG_BATTERY);
    const u64 before = bytes_read();
    const RunResult huge = play();
    EXPECT_LT(bytes_read() - before, 1_MiB);
    EXPECT_THAT(huge.errors, HasSubstr("its battery file holds 4294967296 bytes, where the memory it fills has 8192; "
                                       "no copy of it could be kept"));
    EXPECT_EQ(huge.exit_code, 3); // what the file held is lost
    EXPECT_EQ(std::filesystem::file_size(elsewhere), BATTERY_SIZE);
    std::filesystem::remove(elsewhere);
}

// A copy's name is cut to make room for its suffix, so that for a long name that ends in ".bak" (the battery of
// NAME.bak.gb is NAME.bak) it may come out as the battery's own, or as that of the file the battery's link leads to:
// the file would be said to be kept there and then written over. Such a name is passed over for the next.
TEST_F(Saves, ABatteryFileIsNeverKeptInPlaceOfItself) {
    const std::string folder_name = ".hoxel/nvram/gameboy/";
    const std::string link = "game_with_a_battery_that_is_a_link.nv";
    const struct {
        std::string battery; // the file as the image names it
        std::string target;  // where it is a link, the file it leads to in the same folder
    } cases[] = {
        {"cartridge_with_a_longer_name.bak", ""}, // 32 bytes, the shortest that is cut
        {"some_cartridge_with_a_longer_name.bak", ""},
        {"a_cartridge_with_a_longer_name.1.bak", ""}, // NAME.1.bak comes out as itself too
        {link, link.substr(0, link.size() - 4) + ".bak"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.battery);
        std::filesystem::remove_all(folder_name);
        std::filesystem::create_directories(folder_name);
        const std::string image =
            test.battery.ends_with(".nv") ? test.battery.substr(0, test.battery.size() - 3) : test.battery;
        write_file(image + ".gb", battery_cartridge());
        const std::vector<u8> old_battery(100, 0x33);
        write_file(folder_name + (test.target.empty() ? test.battery : test.target), old_battery);
        if (!test.target.empty()) std::filesystem::create_symlink(test.target, folder_name + test.battery);

        const RunResult run = play("./" + image + ".gb");
        EXPECT_EQ(run.exit_code, 0) << run.errors;
        const std::string told = "the file is kept as it was in ";
        const std::size_t at = run.errors.find(told);
        ASSERT_NE(at, run.errors.npos) << run.errors;
        const std::string copy = run.errors.substr(at + told.size(), run.errors.find('\n', at) - at - told.size());
        EXPECT_NE(copy, test.battery);
        EXPECT_NE(copy, test.target);
        EXPECT_EQ(read_file(folder_name + copy), old_battery);
        EXPECT_EQ(read_file(folder_name + test.battery).size(), BATTERY_SIZE);
    }
}

// A state file longer than any that the machine can hold is refused by its length, told as it is, without its bytes
// being read: a gigabyte, and a hole of 100 GB behind a good header. One byte more or less is refused as well.
TEST_F(Saves, AStateFileLongerThanAnyIsRefusedByItsLengthUnread) {
    constexpr char STATE[] = ".hoxel/sta/gameboy/game-a.sta";
    ASSERT_EQ(play("./game.gb", slot_a(LOADSAVE_SAVE)).exit_code, 0);
    const std::vector<u8> state = read_file(STATE);
    const u64 saved = state.size();
    ASSERT_GT(saved, 24u);
    const struct {
        u64 length;
        const char* told;
    } cases[] = {
        {u64{1} << 30, "too long"}, {100'000'000'000, "too long"}, {saved + 1, "too long"}, {saved - 1, "cut short"}};
    for (const auto& [length, told] : cases) {
        SCOPED_TRACE(length);
        write_file(STATE, state);
        std::filesystem::resize_file(STATE, length); // sparse: it takes no room
        std::string message;
        const u64 before = bytes_read();
        ASSERT_EQ(play("./game.gb", slot_a(LOADSAVE_LOAD, &message)).exit_code, 0);
        EXPECT_LT(bytes_read() - before, 1_MiB);
        EXPECT_THAT(message, HasSubstr(strprintf("Error: The save file is %s (%llu bytes, %llu expected)", told,
                                                 static_cast<unsigned long long>(length),
                                                 static_cast<unsigned long long>(saved))));
    }
}

// So too for the machines whose battery is not one block of memory or is saved by a handler of their own.
TEST_F(Saves, AMachinesOwnBatteryFileOfAnotherLengthIsKeptBesideTheNewOne) {
    const struct {
        const char* system;
        const char* device;
        const char* cartridge;
        std::size_t length; // of the battery-backed memory
    } machines[] = {
        {"pce", "-cart", "card.pce", 8_KiB},
        {"sms", "-cart", "game.sms", 32_KiB}, // which writes its file only once the game has used the memory
    };
    for (const auto& machine : machines) {
        SCOPED_TRACE(machine.system);
        write_file(machine.cartridge, std::vector<u8>(32_KiB));
        const std::string battery = strprintf(".hoxel/nvram/%s.nv", machine.system);
        const std::vector<u8> old_battery(100, 0x77);
        write_file(battery, old_battery);
        const auto play_machine = [&] {
            return run_program({.arguments = {machine.system, machine.device, strprintf("./%s", machine.cartridge),
                                              "-skip_disclaimer", "-skip_gameinfo"},
                                .frames = 5,
                                .capture_output = true});
        };
        const RunResult run = play_machine();
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(count_of(run.errors, strprintf("the battery file holds 100 bytes, where the memory it fills has %zu; "
                                                 "the file is kept as it was in ",
                                                 machine.length)),
                  1)
            << run.errors;
        EXPECT_EQ(read_file(battery + ".bak"), old_battery);
    }
    EXPECT_EQ(read_file(".hoxel/nvram/pce.nv").size(), 8_KiB);
    write_file(".hoxel/nvram/pce.nv", std::vector<u8>(8_KiB, 1));
    const RunResult again = run_program(
        {.arguments = {"pce", "-cart", "./card.pce", "-skip_disclaimer"}, .frames = 5, .capture_output = true});
    EXPECT_THAT(again.errors, Not(HasSubstr("battery file holds")));
}

// A settings file that is empty, cut short or not a settings file at all is told of, and kept beside the new one.
TEST_F(Saves, ADamagedSettingsFileIsKeptBesideTheNewOne) {
    ASSERT_EQ(play().exit_code, 0);
    const std::vector<u8> settings = read_file(".hoxel/cfg/gameboy.cfg"), keys = read_file(".hoxel/cfg/default.cfg");
    ASSERT_GT(settings.size(), 40u);
    ASSERT_GT(keys.size(), 40u);
    std::vector<u8> followed_by_junk = settings;
    followed_by_junk.insert(followed_by_junk.end(), {'j', 'u', 'n', 'k'});
    const struct {
        const char* file;
        std::vector<u8> damaged;
        const char* message;
    } cases[] = {
        {"gameboy.cfg", {}, "gameboy.cfg is empty; the defaults take its place"},
        {"gameboy.cfg", {settings.begin(), settings.end() - 40}, "gameboy.cfg is cut short"},
        {"gameboy.cfg", {settings.begin(), settings.end() - 1}, "gameboy.cfg is cut short"},
        {"gameboy.cfg", {settings.begin(), settings.begin() + 9}, "gameboy.cfg is damaged or does not fit"},
        {"gameboy.cfg", followed_by_junk, "gameboy.cfg goes on past its settings; the settings are taken"},
        {"default.cfg", {}, "default.cfg is empty"},
        {"default.cfg", {keys.begin(), keys.end() - 3}, "default.cfg is cut short"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.message);
        const std::string path = std::string(".hoxel/cfg/") + test.file;
        std::filesystem::remove(path + ".bak"); // the last case's
        write_file(path, test.damaged);
        const RunResult run = play();
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_THAT(run.errors, HasSubstr(test.message));
        EXPECT_THAT(run.errors,
                    HasSubstr(std::string("it is kept as it was in ") + folder.path() + "/" + path + ".bak"));
        EXPECT_EQ(read_file(path + ".bak"), test.damaged);
        EXPECT_EQ(read_file(path), test.file == std::string("gameboy.cfg") ? settings : keys);
        EXPECT_THAT(play().errors, Not(HasSubstr(".cfg is")));
    }
}

// A copy of the user's own by the name that the program would give its copy, or a link by the next name that leads
// elsewhere, stays as it is: the program's copy takes a name that is free.
TEST_F(Saves, TheUsersOwnCopyOfADamagedSettingsFileIsNeverReplaced) {
    write_file(".hoxel/cfg/gameboy.cfg", "not a settings file");
    write_file(".hoxel/cfg/gameboy.cfg.bak", "the user's own");
    std::filesystem::create_symlink("elsewhere", ".hoxel/cfg/gameboy.cfg.1.bak");
    const RunResult run = play();
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_THAT(run.errors, HasSubstr("gameboy.cfg is damaged or does not fit this system; the defaults take its "
                                      "place; it is kept as it was in " +
                                      folder.path() + "/.hoxel/cfg/gameboy.cfg.2.bak\n"));
    EXPECT_EQ(as_text(read_file(".hoxel/cfg/gameboy.cfg.bak")), "the user's own");
    EXPECT_EQ(as_text(read_file(".hoxel/cfg/gameboy.cfg.2.bak")), "not a settings file");
    EXPECT_TRUE(std::filesystem::is_symlink(".hoxel/cfg/gameboy.cfg.1.bak"));
    EXPECT_FALSE(std::filesystem::exists(".hoxel/cfg/elsewhere"));
}

TEST_F(Saves, ADamagedSettingsFileIsReplacedByDefaultsAndSaysSo) {
    write_file(".hoxel/cfg/gameboy.cfg", "KALPCFG\x09 and then nonsense");
    write_file(".hoxel/cfg/default.cfg", "not a settings file");
    const RunResult damaged = play();
    EXPECT_THAT(damaged.errors, HasSubstr("gameboy.cfg is damaged or does not fit this system"));
    EXPECT_THAT(damaged.errors, HasSubstr("default.cfg is damaged"));
    const RunResult rewritten = play();
    EXPECT_THAT(rewritten.errors, Not(HasSubstr("damaged")));
}

TEST(Home, ComesFromThePasswordDatabaseWhenHomeIsUnset) {
    const ScratchFolder folder;
    const passwd* user = getpwuid(getuid());
    ASSERT_TRUE(user);
    for (const bool empty : {false, true}) {
        empty ? setenv("HOME", "", 1) : unsetenv("HOME");
        ASSERT_TRUE(settle_home_directory());
        ASSERT_TRUE(std::getenv("HOME"));
        EXPECT_EQ(std::string(std::getenv("HOME")), user->pw_dir);
        const std::array<std::string, FT_COUNT> saved = search_paths;
        search_paths[FT_NVRAM] = "$HOME/.hoxel/nvram";
        EXPECT_EQ(osd_compose_path(FT_NVRAM, 0, "x.nv"), std::string(user->pw_dir) + "/.hoxel/nvram/x.nv");
        search_paths = saved;
    }
    setenv("HOME", folder.path().c_str(), 1);
    EXPECT_TRUE(settle_home_directory());
    EXPECT_EQ(std::string(std::getenv("HOME")), folder.path()); // a home that is set stays
}

// As a container started for a user that it does not know leaves it, with HOME set.
TEST(Home, ASetHomeServesAUserWithNoPasswordEntryAndIsMadeWhereItAloneIsMissing) {
    const ScratchFolder folder;
    write_file("game.gb", battery_cartridge());
    write_file("a file", "");
    const auto real_entry = std::exchange(frontend::password_entry, []() -> const passwd* { return nullptr; });
    const auto run_with_home = [&](const std::string& home) {
        setenv("HOME", (folder.path() + '/' + home).c_str(), 1);
        return run_program({.arguments = {"gameboy", "-cart", "./game.gb", "-skip_disclaimer", "-skip_gameinfo"},
                            .frames = 5,
                            .capture_output = true});
    };
    RunResult run = run_with_home("home");
    EXPECT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_EQ(read_file("home/" + std::string(BATTERY)).size(), BATTERY_SIZE);
    run = run_with_home("home"); // once it is there
    EXPECT_EQ(run.exit_code, 0) << run.errors;

    const struct {
        const char* home;
        const char* reason;
    } unusable[] = {{"missing/home", "No such file or directory"}, {"a file", "it is not a folder"}};
    for (const auto& test : unusable) {
        SCOPED_TRACE(test.home);
        run = run_with_home(test.home);
        EXPECT_EQ(run.exit_code, EXIT_FAILURE);
        EXPECT_THAT(run.errors, HasSubstr(std::string("which cannot be used: ") + test.reason));
        EXPECT_THAT(run.errors, HasSubstr("Not found in passwd database"));
    }
    EXPECT_FALSE(std::filesystem::exists("missing"));
    frontend::password_entry = real_entry;
}

// Runs started together with the same missing HOME each make it: one that another run made between the look and the
// making is the folder that was wanted. Something else in its place is not.
TEST(Home, AHomeThatAnotherRunMakesFirstServesTheStart) {
    const ScratchFolder folder;
    write_file("game.gb", battery_cartridge());
    const std::string home = folder.path() + "/home";
    setenv("HOME", home.c_str(), 1);
    const auto real_entry = std::exchange(frontend::password_entry, []() -> const passwd* { return nullptr; });
    for (const auto& test : OTHER_RUNS) {
        SCOPED_TRACE(test.what);
        std::filesystem::remove_all(home);
        const RunResult run = with_other_run_first(test, home, [] {
            return run_program({.arguments = {"gameboy", "-cart", "./game.gb", "-skip_disclaimer", "-skip_gameinfo"},
                                .frames = 5,
                                .capture_output = true});
        });
        EXPECT_EQ(run.exit_code, test.exit_code) << run.errors;
        EXPECT_EQ(count_of(run.errors, "which cannot be used"), test.exit_code == 0 ? 0 : 1) << run.errors;
        if (test.exit_code == 0) {
            EXPECT_EQ(read_file("home/" + std::string(BATTERY)).size(), BATTERY_SIZE);
        } else {
            EXPECT_THAT(run.errors, HasSubstr("which cannot be used: it is not a folder"));
        }
    }
    frontend::password_entry = real_entry;
}

// The files then go to the home directory that the password database gives, which the user is told of.
TEST(Home, AHomeThatCannotBeUsedNamesTheFolderUsedInItsPlace) {
    const ScratchFolder folder;
    write_file("game.gb", battery_cartridge());
    write_file("a file", "");
    static std::string elsewhere;
    elsewhere = folder.path() + "/elsewhere";
    std::filesystem::create_directory(elsewhere);
    static passwd user{};
    user.pw_dir = elsewhere.data();
    const auto real_entry = std::exchange(frontend::password_entry, []() -> const passwd* { return &user; });
    const struct {
        std::string home;
        const char* reason;
    } unusable[] = {{"a file", "it is not a folder"}, {std::string(5000, 'h'), "File name too long"}};
    for (const auto& test : unusable) {
        SCOPED_TRACE(test.reason);
        std::filesystem::remove_all(elsewhere + "/.hoxel");
        const std::string home = folder.path() + '/' + test.home;
        setenv("HOME", home.c_str(), 1);
        const RunResult run =
            run_program({.arguments = {"gameboy", "-cart", "./game.gb", "-skip_disclaimer", "-skip_gameinfo"},
                         .frames = 5,
                         .capture_output = true});
        EXPECT_EQ(run.exit_code, 0) << run.errors;
        EXPECT_THAT(run.errors, HasSubstr("HOME is " + home + ", which cannot be used: " + test.reason +
                                          "\nthe home directory that the passwd database names, " + elsewhere +
                                          ", is used in its place\n"));
        EXPECT_EQ(read_file("elsewhere/" + std::string(BATTERY)).size(), BATTERY_SIZE);
    }
    frontend::password_entry = real_entry;
}

TEST(Home, WithNoneToBeHadTheProgramSaysSoAndWritesNothing) {
    const ScratchFolder folder;
    write_file("game.gb", battery_cartridge()); // which would be run, and its battery saved, if a home were made up
    const bool root_had_one = std::filesystem::exists("/.hoxel");
    static char no_folder[] = "";
    static passwd homeless{};
    homeless.pw_dir = no_folder;
    const auto no_entry = []() -> const passwd* { return nullptr; };
    const auto without_home = []() -> const passwd* { return &homeless; };
    const struct {
        const char* what;
        const char* home; ///< in the folder; none is set where null
        const passwd* (*entry)();
        const char* message;
    } cases[] = {
        {"no entry", nullptr, no_entry, "Not found in passwd database"},
        {"an entry without a home", nullptr, without_home,
         "HOME is not set, and the passwd database names no home directory\n"},
        // HOME is set, and is not the cause.
        {"a HOME that cannot be used, and an entry without a home", "game.gb", without_home,
         "which cannot be used: it is not a folder\nthe passwd database names no home directory to use in its place\n"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        test.home ? setenv("HOME", (folder.path() + '/' + test.home).c_str(), 1) : unsetenv("HOME");
        const auto real_entry = std::exchange(frontend::password_entry, test.entry);
        const RunResult run = run_program({.arguments = {"gameboy", "-cart", "./game.gb"}, .capture_output = true});
        frontend::password_entry = real_entry;
        EXPECT_EQ(run.exit_code, EXIT_FAILURE);
        EXPECT_THAT(run.errors, HasSubstr(test.message));
        EXPECT_THAT(names_in(folder.path()), ElementsAre("game.gb"));
        if (!root_had_one && std::filesystem::exists("/.hoxel")) {
            ADD_FAILURE() << "/.hoxel was written";
            std::filesystem::remove_all("/.hoxel");
        }
    }
}

// On a file system that can neither rename a file without replacing another nor give it a second name, as some network,
// user-space and FAT mounts cannot, a screenshot is copied into its free name once it is whole, and nothing is left
// beside it. A name that something takes first, here a symbolic link that leads nowhere, is passed over for the next
// free one, and nothing is written through the link.
TEST_F(Saves, AScreenshotIsKeptWholeWhereAFileCanHaveNoSecondName) {
    const struct {
        const char* environment;
        std::vector<std::string> pictures; ///< whole, in the order of the shots
    } cases[] = {
        {"", {"gameboy.png", "game0000.png"}},
        {"TAKE_NAME_FIRST=elsewhere ", {"game0000.png", "game0001.png"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.environment);
        std::filesystem::remove_all("snap");
        // Under the address sanitizer the program would stop at its start, as the preloaded library comes before the
        // sanitizer's own; it is told not to check that order.
        const ShellResult run =
            shell(std::string(test.environment) +
                  "ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\" LD_PRELOAD=" + shell_word(SINGLE_NAME_HOST) +
                  ' ' + shell_word(DRIVE_PROGRAM) +
                  " --frames 40 --press 30:F12 --press 35:F12 -- gameboy -cart ./game.gb "
                  "-skip_disclaimer -skip_gameinfo");
        EXPECT_EQ(run.exit_code, 0) << run.output;
        EXPECT_THAT(run.output, Not(HasSubstr("could not"))) << run.output;
        std::vector<std::string> names = names_in("snap");
        std::ranges::sort(names);
        std::vector<std::string> expected = test.pictures;
        if (*test.environment) expected.insert(expected.begin(), "gameboy.png"); // the link
        std::ranges::sort(expected);
        EXPECT_EQ(names, expected); // no hidden file beside them
        for (const std::string& picture : test.pictures)
            EXPECT_EQ(shell("pngcheck -q snap/" + picture).exit_code, 0) << picture;
        if (*test.environment) {
            EXPECT_TRUE(std::filesystem::is_symlink("snap/gameboy.png"));
            EXPECT_FALSE(std::filesystem::exists("snap/elsewhere"));
        }
    }
}
