// Every record of both lists: checked on paper, then run on random software.
#include "base/text.h"
#include "core/cpu_interface.h"
#include "core/rom_files.h"
#include "core/scheduler.h"
#include "input/port_definitions.h"
#include "input/ports.h"
#include "media/image.h"
#include "random_software.h"
#include "support/damaged_state.h"
#include "support/run_program.h"
#include "support/scratch.h"
#include "video/gfx.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

namespace {

// Puts every record of the drivers and test_drivers lists through three tests: its tables are
// checked as data, it runs twice on the same generated software and must give the same picture and
// sound, and it runs on while damaged states are loaded into it. The joined list built here
// supplies the test parameters and is also where names and parents are looked up. The check
// functions each take one part of a record, and a fatal failure in one leaves only that function,
// so the others still report.
std::vector<const SystemDriver*> all_records() {
    std::vector<const SystemDriver*> records(drivers.begin(), drivers.end());
    records.insert(records.end(), test_drivers.begin(), test_drivers.end());
    return records;
}

class EverySystem : public testing::TestWithParam<const SystemDriver*> {
protected:
    // The parameter is already set while the fixture is constructed, so the reference can be bound
    // here, to the record itself.
    const SystemDriver& system = *GetParam();
};

void check_identity(const SystemDriver& system) {
    const std::string_view name = system.name;
    // The name also becomes the name of the record's tests.
    EXPECT_TRUE(!name.empty() && name == to_lower(name) && name.find_first_of(" ./") == name.npos);
    for (const char* text : {system.source_file, system.description, system.year}) EXPECT_STRNE(text, "");

    const auto records = all_records();
    // The record finds itself once; a second hit is another record of the same name in either
    // list. Names are compared by their text, not by pointer.
    EXPECT_EQ(std::ranges::count(records, name, &SystemDriver::name), 1);
    for (const auto link : {&SystemDriver::parent, &SystemDriver::compatible_parent}) {
        const SystemDriver* relative = system.*link;
        for (int steps = 0; relative != &driver_0; relative = relative->*link) {
            // Seven relatives at most: the limit ends a chain that loops, and a null link fails
            // here before it is followed.
            ASSERT_TRUE(relative && ++steps < 8) << "the chain of parents does not lead to the root";
            // A relative has to be in the lists itself unless it is marked as not being a driver.
            EXPECT_TRUE(std::ranges::count(records, relative) || (relative->flags & NOT_A_DRIVER)) << relative->name;
        }
    }
}

template <typename Map> void check_map(const Map& map, int data_bits, Offset last_address) {
    // A map that states no width, 0, is accepted; any other must match the processor's data bus.
    EXPECT_TRUE(map.data_bits() == 0 || map.data_bits() == data_bits);
    map.for_each([&](const auto& row) {
        EXPECT_LE(row.start, row.end);
        // Only the start is held to the address range. With 16 address bits a row from 0x10000
        // fails, while one from 0xF000 to 0x1FFFF passes.
        EXPECT_LE(row.start, last_address);
        // A routine is required only where the handler's number says that there is one.
        EXPECT_TRUE(row.handler.number != HANDLER_ROUTINE || row.handler.routine);
    });
}

void check_hardware(const MachineDescription& machine) {
    EXPECT_FALSE(machine.cpus.empty());
    for (const CpuSlot& cpu : machine.cpus) {
        const CpuCoreInterface& core = get_cpu_interface(cpu.cpu_type);
        EXPECT_NE(core.type, CPU_DUMMY);
        EXPECT_GT(cpu.clock_hz, 0);
        // A board may decode more address lines than the processor's usual bus, as the memory system allows.
        const Offset last_address = low_mask(cpu.address_bits ? cpu.address_bits : core.bus.address_bits);
        check_map(cpu.read_map, core.bus.databus_width, last_address);
        check_map(cpu.write_map, core.bus.databus_width, last_address);
        // Ports are held to 16 bits of address whatever the width of the memory bus.
        check_map(cpu.port_read_map, core.bus.databus_width, 0xFFFF);
        check_map(cpu.port_write_map, core.bus.databus_width, 0xFFFF);
    }
    EXPECT_GT(machine.frame_rate, 0);
    // Microseconds against seconds: at 60 frames a second the blanking must stay below 16,667.
    EXPECT_LT(machine.vblank_duration_us * 1e-6, 1 / machine.frame_rate);
    // The visible area has to overlap the screen, not to lie wholly inside it.
    EXPECT_FALSE(
        (machine.initial_visible_area & Rect::sized(0, 0, machine.screen_width, machine.screen_height)).empty());
}

void check_roms(std::span<const RomModule> rom_list) {
    std::map<RegionCode, u32> regions;
    // The list is flat: each region entry is followed by its files, and this points to the region
    // that the current file belongs to.
    const RomModule* region = nullptr;
    for (const RomModule& entry : rom_list) {
        if (entry.type == ROM_REGION) {
            region = &entry;
            // Nothing is inserted when the region is already there, which the false result
            // reports.
            EXPECT_TRUE(regions.emplace(entry.region, entry.length).second) << region_name(entry.region) << " twice";
            continue;
        }
        // A file before the first region ends the check, as there is no length to measure it
        // against.
        ASSERT_TRUE(region);
        if (region->region_flags & ROMREGION_DISK) continue;
        EXPECT_GT(entry.length, 0u) << entry.name;
        // Added in 64 bits: in 32, an offset of 0xFFFFFFF0 and a length of 0x20 would wrap to 0x10
        // and seem to fit.
        EXPECT_LE(u64{entry.offset} + entry.length, region->length) << entry.name;
    }
}

void check_ports(std::span<const PortDefinitionEntry> ports) {
    EXPECT_TRUE(ports.empty() || ports[0].type == PORT_START);
    EXPECT_LE(std::ranges::count(ports, PortType{PORT_START}, &PortDefinitionEntry::type), MAX_INPUT_PORTS);

    // Settings follow their switch, so the last mask seen is theirs. While it is 0, before the
    // first switch, only a setting of 0 passes.
    u16 switch_mask = 0;
    for (const PortDefinitionEntry& entry : ports) {
        const PortType kind = port_kind(entry.type);
        if (kind == DIPSWITCH_NAME || kind == CONFIG_NAME) switch_mask = entry.mask;
        if (kind == DIPSWITCH_SETTING || kind == CONFIG_SETTING) {
            // Under the mask 0x0C a setting of 0x08 passes, while 0x10 leaves a bit over and
            // fails.
            EXPECT_EQ(entry.default_value & ~switch_mask, 0)
                << "the setting " << entry.name << " lies outside its switch";
        }
    }
}

void check_devices(const DeviceConfigBlock& config) {
    for (const DeviceDescriptor& device : config.devices) {
        EXPECT_TRUE(device.count >= 1 && device.count <= MAX_DEVICE_SLOTS) << device_typename(device.type);
        EXPECT_NE(device.extensions, "") << device_typename(device.type);
    }
    // A machine that offers a choice of RAM sizes must have its default among them.
    EXPECT_TRUE(config.ram_options.empty() || std::ranges::count(config.ram_options, config.default_ram));
}

TEST_P(EverySystem, HasASoundRecord) {
    check_identity(system);
    check_hardware(expand_machine_driver(system.machine_constructor));
    check_roms(system.rom_list);
    check_ports(system.input_port_list);
    check_devices(device_config(system));
}

// The order matters: the state must be saved before it is loaded, and images are loaded again
// before they are removed. The last ten frames run with the first slot of each device type empty.
constexpr int save_frame = 20, load_frame = 40, reset_frame = 60, remount_frame = 70, unmount_frame = 80,
              last_frame = 90;

/// None that the user interface answers to.
std::vector<KeyPress> random_presses(u32 seed) {
    std::vector<ControlCode> keys = {KEYCODE_UP,    KEYCODE_DOWN,   KEYCODE_LEFT,     KEYCODE_RIGHT, KEYCODE_ENTER,
                                     KEYCODE_SPACE, KEYCODE_LSHIFT, KEYCODE_LCONTROL, KEYCODE_LALT};
    // Relies on the key codes from A to 9 being consecutive.
    for (ControlCode key = KEYCODE_A; key <= KEYCODE_9; ++key)
        if (key != KEYCODE_P) keys.push_back(key);

    // The standard fixes this engine's sequence for a given seed, and the plain remainders keep
    // the presses the same with every library, which its distributions would not promise.
    std::mt19937 random(seed);
    std::vector<KeyPress> presses;
    // One press starts in each frame and lasts 1 to 6 frames, so several keys may be down
    // together. The braces evaluate from left to right: the key is always drawn before the length.
    for (int frame = 1; frame < last_frame; ++frame)
        presses.push_back({frame, keys[random() % keys.size()], static_cast<int>(1 + random() % 6)});
    return presses;
}

void disturb(int frame) {
    // Both requests name the state 'a', so the load returns to what frame 20 saved.
    if (frame == save_frame || frame == load_frame)
        cpu_loadsave_schedule(frame == save_frame ? LOADSAVE_SAVE : LOADSAVE_LOAD, 'a');
    if (frame == reset_frame) machine_reset();
    for (const DeviceDescriptor& device : running_devices()) {
        ImageSlot& slot = image_from_devtype_and_index(device.type, 0);
        // Only a slot that holds an image gets another, and that load must succeed. Only the first
        // slot of each type is worked.
        if (frame == remount_frame && image_exists(slot)) {
            EXPECT_TRUE(image_load(slot, random_image_name(device)));
        }
        if (frame == unmount_frame) image_unload(slot);
    }
}

RunResult run_on_noise(const SystemDriver& system, u32 seed) {
    // A new folder for each run, so that the state saved by the first run can't reach the second.
    const ScratchFolder folder;
    std::vector<std::string> arguments = make_random_software(system, seed);
    // Automatic frame skipping depends on the speed of the host and could make two equal runs
    // differ.
    arguments.insert(arguments.end(), {"-noautoframeskip", "-nothrottle"});
    return run_program({.arguments = arguments,
                        .system = &system,
                        .frames = last_frame,
                        .presses = random_presses(seed),
                        .on_frame = disturb});
}

/// Other seeds come with --gtest_shuffle and --gtest_repeat.
TEST_P(EverySystem, RunsOnNoiseTheSameWayTwice) {
    // Without shuffling the seed is 1, so an ordinary run repeats exactly.
    const u32 seed = GTEST_FLAG_GET(shuffle) ? testing::UnitTest::GetInstance()->random_seed() : 1;
    const RunResult first = run_on_noise(system, seed);
    ASSERT_EQ(first.exit_code, 0);
    ASSERT_EQ(first.frames, last_frame);

    ASSERT_GT(first.sound.rate, 0) << "the sound did not start";
    // Half of what 89 frames at 60 a second would give, since a machine with a faster frame rate
    // records less: 32,707 samples for one channel at 44,100. It also keeps the comparison of
    // sound below from passing on two empty recordings.
    EXPECT_GE(first.sound.samples.size(), size_t{last_frame - 1} * first.sound.rate / 60 * first.sound.channels / 2);

    // The same seed gives the same software and presses, so a difference comes from the run
    // itself.
    const RunResult second = run_on_noise(system, seed);
    EXPECT_TRUE(first.picture == second.picture);
    EXPECT_TRUE(first.sound.samples == second.sound.samples);
}

TEST_P(EverySystem, RunsOnFromADamagedState) {
    constexpr int frames = 12, frames_between_loads = 3;
    const ScratchFolder folder;
    // Default seeded, so the damage repeats from run to run; the loads share the engine and each
    // continues its sequence.
    std::mt19937 random;
    const auto damage = [&](int frame) {
        // Loads at frames 1, 4, 7 and 10, leaving the machine to run on what it got in between.
        if (frame % frames_between_loads != 1) return;
        // The second argument comes to 2, 1, 4 and 3, so each value from 1 to 4 is used once.
        EXPECT_TRUE(load_damaged_state(random, 1 + frame % 4));
    };
    const RunResult result = run_program(
        {.arguments = make_random_software(system, 1), .system = &system, .frames = frames, .on_frame = damage});
    // The picture and sound may be anything; what counts is that the program ends normally after
    // all its frames.
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.frames, frames);
}

INSTANTIATE_TEST_SUITE_P(, EverySystem, testing::ValuesIn(all_records()),
                         [](const auto& record) { return std::string(record.param->name); });
// Without this, googletest reports a failure when both lists are empty and the suite has no
// parameters.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(EverySystem);

} // namespace
