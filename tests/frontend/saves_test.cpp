// What a run keeps on disk: when writing fails, when a signal ends it, for odd names and for damaged settings.
#include "base/text.h"
#include "host/files.h"
#include "support/file_size_limit.h"
#include "support/gameboy_cartridge.h"
#include "support/run_program.h"
#include "support/scratch.h"

#include <gmock/gmock.h>

#include <csignal>
#include <filesystem>

#include <pwd.h>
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

int count_of(std::string_view text, std::string_view part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != text.npos; at = text.find(part, at + 1)) ++count;
    return count;
}

std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    return names;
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

} // namespace

TEST_F(Saves, AFailedSaveKeepsTheOldFileIsToldOnceAndEndsTheRunInError) {
    const std::vector<u8> old_battery(BATTERY_SIZE, 0x5A);
    write_file(BATTERY, old_battery);
    {
        const FileSizeLimit full(4_KiB);
        const RunResult run = play();
        EXPECT_EQ(run.exit_code, 3);
        EXPECT_EQ(count_of(run.errors, "its battery file could not be written"), 1) << run.errors;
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

TEST_F(Saves, EverySignalThatEndsASessionEndsTheRunInOrder) {
    for (const int signal : {SIGHUP, SIGQUIT, SIGTERM, SIGINT}) {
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

TEST_F(Saves, ACartridgeWhoseNameBeginsWithADotKeepsItsBattery) {
    write_file(".Game.gb", battery_cartridge());
    const RunResult run = play("./.Game.gb");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_THAT(run.errors, Not(HasSubstr("could not")));
    EXPECT_EQ(read_file(".hoxel/nvram/gameboy/.Game.nv").size(), BATTERY_SIZE);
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
