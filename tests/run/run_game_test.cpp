// Whole runs of a small system on the headless host.
#include "core/message.h"
#include "core/nvram.h"
#include "core/scheduler.h"
#include "sound/sound.h"
#include "support/run_program.h"
#include "support/scratch.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// The callbacks of the system capture nothing, so they log here. Run empties the log before each
// test, but two runs within one test add to the same list.
std::vector<std::string> events;
bool video_starts;

void note(const char* what) { events.push_back(what); }

constexpr ReadRange8 read_map[] = {{0x0000, 0x00FF, HANDLER_ROM}, {0x8000, 0x80FF, HANDLER_RAM}};
// The first four bytes of RAM are split off so that generic_nvram points at them: 0x8000 to 0x8003
// is what the battery file holds. The firmware's counter is the first of these.
constexpr WriteRange8 write_map[] = {{0x8000, 0x8003, HANDLER_RAM, &generic_nvram}, {0x8004, 0x80FF, HANDLER_RAM}};

/// Counts its starts in battery-backed memory.
constexpr u8 firmware[] = {
    0x21, 0x00, 0x80, // ld hl,$8000
    0x34,             // inc (hl)
    0x76,             // halt
};

constexpr CustomSoundInterface sound = {
    .start = [](const SoundSlot&) { return note("sound start"), true; },
    .stop = [] { note("sound stop"); },
};

void construct(MachineDescription& machine) {
    machine_add_cpu(machine, {.cpu_type = CPU_Z80, .clock_hz = 100'000, .read_map = read_map, .write_map = write_map});
    machine_add_sound(machine, "custom", sound);
    machine.set_screen(320, 240);
    machine.palette_size = 2;
    // Without a battery file the memory starts as zeros, so the first start counts to 1.
    machine.nvram_handler = nvram_handler_generic_0fill;
    machine.machine_init = [] { note("machine init"); };
    machine.machine_stop = [] { note("machine stop"); };
    // The event is noted before the answer is given, so a failed start is in the log too.
    machine.video_start = [] { return note("video start"), video_starts; };
    machine.video_stop = [] { note("video stop"); };
}

// The checksum is deliberately not that of the firmware: a run must warn about it and still go on.
constexpr RomModule roms[] = {
    rom_region(REGION_CPU1, 0x10000),
    rom_file("count.rom", 0, sizeof firmware, crc(0x12345678)),
};

const SystemDriver counter = {
    .name = "counter",
    .description = "Start counter",
    .machine_constructor = construct,
    .init = [] { note("driver init"); },
    .rom_list = roms,
};

class Run : public testing::Test {
protected:
    Run() {
        events.clear();
        video_starts = true;
        write_file("bios/counter/count.rom", firmware);
    }

    // Each call is a complete run from start to exit. The peek brings back one byte at 0x8000 of
    // CPU 0, the start counter, as memory.at(0). Runs in one test share the folder, and with it
    // the battery file.
    static RunResult run(std::function<void(int)> on_frame = {}, const SystemDriver& system = counter) {
        return run_program({.arguments = {"-state_directory", "sta", "-nvram_directory", "nvram"},
                            .system = &system,
                            .peeks = {{0, 0x8000, 1}},
                            .on_frame = std::move(on_frame),
                            .capture_output = true});
    }

    // As a member it exists before the constructor's body writes the ROM file.
    ScratchFolder folder;
};

TEST_F(Run, StartsResetsAndStopsInOrder) {
    const RunResult result = run([](int frame) {
        if (frame == 3) machine_reset();
    });
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_THAT(result.output, HasSubstr("WRONG CHECKSUMS"));
    // The firmware halts after one increment, so the count equals the number of starts: one at
    // power-on and one from the reset.
    EXPECT_THAT(result.memory.at(0), ElementsAre(2));
    // A reset repeats only the machine's own stop and init. Sound and video last for the whole run
    // and stop in the reverse order of their start.
    EXPECT_THAT(events, ElementsAre("driver init", "video start", "sound start", "machine init", "machine stop",
                                    "machine init", "machine stop", "sound stop", "video stop"));
}

TEST_F(Run, BatteryMemoryComesBackAndIsNotEmptiedByARunWithNothingToSave) {
    run();
    EXPECT_THAT(run().memory.at(0), ElementsAre(2));

    SystemDriver idle = counter;
    idle.machine_constructor = [](MachineDescription& machine) {
        // This has to come first, as construct sets the handler that the next line replaces with
        // one that neither reads nor writes.
        construct(machine);
        machine.nvram_handler = [](FileHandle*, bool) {};
    };
    run({}, idle);
    // The counted runs give 1, 2 and 3. The idle run in between must leave the file as it is;
    // emptying it would bring the count back to 1.
    EXPECT_THAT(run().memory.at(0), ElementsAre(3));
}

TEST_F(Run, ABatteryFileOfAnotherLengthIsToldOfAndKept) {
    write_file("nvram/counter.nv", std::vector<u8>{5, 6});
    const RunResult result = run();
    EXPECT_THAT(result.errors, HasSubstr("the battery file holds 2 bytes, where the memory it fills has 4; the file is "
                                         "kept as it was in nvram/counter.nv.bak"));
    // The two bytes that exist are still used: the counter starts from 5 and is raised to 6. The
    // new file has the full four bytes, while the backup keeps the old two.
    EXPECT_THAT(result.memory.at(0), ElementsAre(6));
    EXPECT_EQ(read_file("nvram/counter.nv.bak"), (std::vector<u8>{5, 6}));
    EXPECT_EQ(read_file("nvram/counter.nv").size(), 4u);
}

TEST_F(Run, AStateGoesThroughItsFileAndAFailedSaveIsShown) {
    static std::string onto_a_device; // checked outside the run, whose output is captured
    const RunResult result = run([](int frame) {
        // Nothing has been saved yet, so this load must fail. Requests are carried out after the
        // callback returns, which is why each outcome is looked at in a later frame.
        if (frame == 1) cpu_loadsave_schedule(LOADSAVE_LOAD, 'a');
        if (frame == 2) {
            EXPECT_EQ(pending_message.text, "Error: Failed to load state");
            cpu_loadsave_schedule(LOADSAVE_SAVE, 'a');
        }
        // The state was saved with a count of 1, and this reset raises it to 2. The load at frame
        // 5 brings back 1, the value expected at the end.
        if (frame == 3) machine_reset();
        if (frame == 5) cpu_loadsave_schedule(LOADSAVE_LOAD, 'a');
        if (frame == 6) { // each slot leads to a device, which no state may replace
            // The paths are gathered first, because replacing entries while the iterator walks the
            // folder could change what it visits.
            std::vector<std::filesystem::path> saved;
            for (const auto& entry : std::filesystem::recursive_directory_iterator("sta"))
                if (entry.is_regular_file()) saved.push_back(entry.path());
            for (const auto& path : saved) {
                std::filesystem::remove(path);
                std::filesystem::create_symlink("/dev/full", path);
            }
            // Emptied so that the text read in the next frame can only come from the save
            // requested here.
            pending_message = {};
            cpu_loadsave_schedule(LOADSAVE_SAVE, 'a');
        }
        if (frame == 7) {
            onto_a_device = pending_message.text;
            pending_message = {};
            std::filesystem::remove_all("sta");
            // With a plain file in place of the folder, no path below it can be opened.
            write_file("sta", "a file where the folder should be");
            cpu_loadsave_schedule(LOADSAVE_SAVE, 'a');
        }
    });
    EXPECT_THAT(result.memory.at(0), ElementsAre(1));
    EXPECT_EQ(onto_a_device, "Error: Failed to save state: it is a character device");
    EXPECT_EQ(pending_message.text, "Error: Failed to save state: Not a directory");
}

TEST_F(Run, OnlyTheFirstFailureIsReported) {
    video_starts = false;
    RunResult result = run();
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_THAT(result.output, HasSubstr("Unable to start video emulation\n"));
    EXPECT_THAT(result.output, Not(HasSubstr("Unable to start machine emulation")));
    // Video fails before sound and machine are started, so neither they nor any stop function
    // appear.
    EXPECT_THAT(events, ElementsAre("driver init", "video start"));

    std::filesystem::remove_all("bios");
    result = run();
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_THAT(result.output, HasSubstr("count.rom    NOT FOUND\n"));
    // A missing ROM ends the run before video is tried, although video_starts is still false.
    EXPECT_THAT(result.output, Not(HasSubstr("Unable to")));
    // Neither failed run may leave a battery file behind.
    EXPECT_TRUE(std::filesystem::is_empty("nvram"));
}

} // namespace
