// What a run keeps when it is ended from outside: by signals that come one after another, by a kill, or by a crash.
#include "support/gameboy_cartridge.h"
#include "support/run_program.h"
#include "support/scratch.h"

#include <gmock/gmock.h>

#include <csignal>
#include <filesystem>

#include <unistd.h>

namespace {

constexpr char BATTERY[] = ".hoxel/nvram/gameboy/game.nv";
constexpr std::size_t BATTERY_SIZE = 8_KiB;

/// MBC1 with 8K of battery-backed RAM. The program first does what `code` says, from 0x150, and then nothing.
std::vector<u8> battery_cartridge(std::vector<u8> code = {}) {
    std::vector<u8> rom(32_KiB);
    const u8 jump[] = {0x00, 0xC3, 0x50, 0x01}; // nop; jp $0150
    std::ranges::copy(jump, rom.begin() + 0x100);
    code.insert(code.end(), {0x18, 0xFE}); // jr $
    std::ranges::copy(code, rom.begin() + 0x150);
    seal_gameboy_cartridge(rom, 0x03, 2);
    return rom;
}

RunScript game_boy(int frames = 100) {
    return {.arguments = {"gameboy", "-cart", "./game.gb", "-skip_disclaimer", "-skip_gameinfo"}, .frames = frames};
}

class Endings : public testing::Test {
protected:
    ScratchFolder folder;
};

/// What is saved after the display has closed: the recording and the rapid fire settings.
constexpr char RECORDING[] = ".hoxel/inp/take.inp", RAPID_FIRE[] = "cfg/gameboy.rpf";

RunScript ended_at_frame_3(int signal) {
    RunScript script = game_boy();
    script.arguments.insert(script.arguments.end(), {"-record", "take", "-rapidfire"});
    script.on_frame = [signal](int frame) {
        if (frame == 3) std::raise(signal);
    };
    return script;
}

// A second signal that comes while the end saves must wait for it. In a process of its own, as the program would
// otherwise end with the test.
TEST_F(Endings, ASecondSignalWhileTheRunEndsWaitsForItsSaves) {
    for (const auto& [first, second] : {std::pair{SIGINT, SIGINT}, {SIGTERM, SIGTERM}, {SIGINT, SIGTERM}}) {
        SCOPED_TRACE(testing::Message() << first << " then " << second);
        std::filesystem::remove_all(".hoxel");
        std::filesystem::remove_all("cfg");
        write_file("game.gb", battery_cartridge());
        RunScript script = ended_at_frame_3(first);
        script.on_close = [second] { std::raise(second); };
        EXPECT_EXIT(_exit(run_program(script).exit_code), testing::ExitedWithCode(0), "a third signal ends");
        EXPECT_EQ(read_file(BATTERY).size(), BATTERY_SIZE);
        EXPECT_TRUE(file_exists(".hoxel/cfg/gameboy.cfg"));
        EXPECT_TRUE(file_exists(RECORDING));
        EXPECT_TRUE(file_exists(RAPID_FIRE));
    }
}

TEST_F(Endings, AThirdSignalEndsTheProgramAtOnceAndSaysSo) {
    write_file("game.gb", battery_cartridge());
    RunScript script = ended_at_frame_3(SIGINT);
    script.on_close = [] {
        std::raise(SIGINT);
        std::raise(SIGINT);
        _exit(EXIT_SUCCESS); // not reached
    };
    EXPECT_EXIT(run_program(script), testing::KilledBySignal(SIGINT), "Ending at once");
    EXPECT_FALSE(file_exists(RECORDING));
    EXPECT_FALSE(file_exists(RAPID_FIRE));
}

} // namespace
