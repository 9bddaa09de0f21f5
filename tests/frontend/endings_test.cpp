// What a run keeps when it is ended from outside: by signals that come one after another, by a kill, or by a crash.
#include "base/sanitizer.h"
#include "core/tracking.h"
#include "support/gameboy_cartridge.h"
#include "support/run_program.h"
#include "support/scratch.h"

#include <gmock/gmock.h>

#include <csignal>
#include <filesystem>

#include <sys/wait.h>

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

// Memory that cannot be had in the middle of a run (here a petabyte, beyond any address space) ends the program as a
// failure that says why, not as a crash. In a process of its own, as the program ends with it.
TEST_F(Endings, MemoryThatCannotBeHadEndsTheRunInOrderAsAFailure) {
#ifdef HOXEL_ADDRESS_SANITIZER
    GTEST_SKIP() << "the sanitizer's allocator ends the process itself on a block that it cannot make";
#endif
    write_file("game.gb", battery_cartridge());
    RunScript script = game_boy();
    script.on_frame = [](int frame) {
        if (frame == 3) auto_malloc(std::size_t{1} << 50);
    };
    EXPECT_EXIT(_exit(run_program(script).exit_code), testing::ExitedWithCode(EXIT_FAILURE), "Out of memory");
}

/// The program writes the first and the last byte of the battery in its first frame.
const std::vector<u8> BATTERY_WRITES = {
    0x3E, 0x0A, 0xEA, 0x00, 0x00, // ld a,$0A; ld ($0000),a: the RAM is enabled
    0x3E, 0x5A, 0xEA, 0x00, 0xA0, // ld a,$5A; ld ($A000),a
    0xEA, 0xFF, 0xBF,             // ld ($BFFF),a
};

std::vector<u8> changed_battery() {
    std::vector<u8> changed(BATTERY_SIZE);
    changed.front() = changed.back() = 0x5A;
    return changed;
}

// The battery is written a little after the program stops changing it, so that a run that is killed, or that crashes,
// keeps it; and not at once, nor at each write.
TEST_F(Endings, ABatteryChangedSecondsBeforeAKillOrACrashIsInItsFile) {
    const std::vector<u8> writes = BATTERY_WRITES, changed = changed_battery();
    const auto not_in_order = [](int status) { return !WIFEXITED(status) || WEXITSTATUS(status) != 0; };
    const struct {
        int signal;
        int frame; ///< at which it comes
        bool saved;
    } cases[] = {
        {SIGKILL, 180, true}, {SIGSEGV, 180, true}, {SIGABRT, 180, true}, {SIGBUS, 180, true},
        {SIGFPE, 180, true},  {SIGILL, 180, true},  {SIGKILL, 60, false}, // a second after the change: not yet
    };
    for (const auto& [signal, frame, saved] : cases) {
        SCOPED_TRACE(testing::Message() << "signal " << signal << " at frame " << frame);
        std::filesystem::remove_all(".hoxel");
        write_file("game.gb", battery_cartridge(writes));
        RunScript script = game_boy(frame + 10);
        script.on_frame = [signal, frame](int at) {
            if (at == frame) std::raise(signal);
        };
        EXPECT_EXIT(run_program(script), not_in_order, "");
        if (saved)
            EXPECT_EQ(read_file(BATTERY), changed);
        else
            EXPECT_FALSE(file_exists(BATTERY));
    }
    // And the end in order writes it as before.
    const RunResult run = run_program(game_boy(5));
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(read_file(BATTERY), changed);
}

// A paused machine changes nothing, and its time stands still: what it changed goes to the file as it pauses, here a
// tenth of a second after the change. In a process of its own, as the kill ends it.
TEST_F(Endings, ABatteryChangedJustBeforeAPauseIsInItsFileWhileThePauseLasts) {
    write_file("game.gb", battery_cartridge(BATTERY_WRITES));
    RunScript script = game_boy(200);
    script.presses = {{.frame = 7, .key = KEYCODE_P, .frames = 2}};
    script.on_frame = [](int frame) {
        if (frame == 150) std::raise(SIGKILL);
    };
    EXPECT_EXIT(run_program(script), testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(read_file(BATTERY), changed_battery());
}

} // namespace
