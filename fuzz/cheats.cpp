// Cheat databases: read, switched on and off, and run.
#include "base/text.h"
#include "chips/io/eeprom.h"
#include "core/machine.h"
#include "core/regions.h"
#include "core/scheduler.h"
#include "fuzz.h"
#include "kept_run.h"
#include "support/scratch.h"
#include "ui/cheat/cheat.h"
#include "ui/cheat/records.h"
#include "video/artwork.h"

#include <cstring>
#include <filesystem>

namespace {

std::span<u16> shared_ram;

constexpr ReadRange16 read_map[] = {{0x000000, 0x0000FF, HANDLER_RAM}};
constexpr WriteRange16 write_map[] = {{0x000000, 0x00007F, HANDLER_RAM},
                                      {0x000080, 0x0000FF, HANDLER_RAM, &shared_ram}};
constexpr RomModule roms[] = {rom_region(REGION_CPU1, 0x100),
                              rom_region(REGION_GFX1, 7, ROMREGION_32BIT | ROMREGION_BIG_ENDIAN)};

void construct(MachineDescription& machine) {
    machine_add_cpu(machine, {.cpu_type = CPU_M68000, .clock_hz = 600, .read_map = read_map, .write_map = write_map});
    machine.set_screen(64, 48);
    machine.palette_size = 2;
}

const SystemDriver driver = {.name = "x", .machine_constructor = construct, .rom_list = roms};

/// The frames that an input stands for, as their user interface runs the cheats, each switched at the frame's end:
/// on with the selection that the frame's number makes, three times, then off twice, before the engine stops.
void play_frames() {
    Bitmap& bitmap = artwork_get_ui_bitmap();
    for (int frame = 1; frame <= 5; ++frame) {
        DoCheat(bitmap);
        for (cheat::CheatRecord& record : cheat::cheats.list) {
            record.selection = frame;
            record.changed = true;
            frame < 4 ? EnableCheat(record) : DisableCheat(record);
        }
    }
    StopCheat();
}

/// Each input's database is read as a run reads it at its start, and the cheats are then run as five frames would
/// run them, all at the machine's first moment: the frames themselves, their drawing and their processor's few
/// cycles, test nothing of the cheats and cost most of the time. What the cheats wrote is cleared before the next
/// input, which would otherwise find it in the RAM and the EEPROM that a reset keeps, and at the clock that a
/// command of the database can set.
void switch_on() {
    const std::span<u8> ram = memory_region(REGION_CPU1), eeprom = EEPROM_get_data_pointer();
    std::memset(ram.data(), 0, ram.size());
    std::memset(eeprom.data(), 0, eeprom.size());
    cpunum_set_clockscale(0, 1);
    InitCheat(eeprom);
}

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    const auto file =
        as_bytes(":_command:4\n:x:0:00B00000:10:3:0:Lives:Three\n:x:0:28110018:4:1:0\n:x:0:40311002:FC:1:0\n"
                 ":x:0:62000000:0:0:0:Choice\n:x:0:81010000:20:1:4:One\n:x:0:000000C6:0:01020103:00080008:W:L\n"
                 "x:0:0:30:5:62:Older\r\n:x:0:63004000:0:1:0\n:x:0:65004000:0:20000:0\n");
    return {{file.begin(), file.end()}};
}

void fuzz_one(std::span<const u8> input) {
    // One folder for the whole search, where a folder made and removed for each input cost a third of its time:
    // the only file that a run writes is the database itself, when its cheats are saved as they stop, and each
    // input's database is written anew. Each input works in it and then leaves it, so that the names of files that
    // libFuzzer was given keep the meaning they had.
    static const std::filesystem::path outside = std::filesystem::current_path();
    static const ScratchFolder folder;
    std::filesystem::current_path(folder.path());
    write_file("cheat.dat", input);
    kept_run({.arguments = {"-cheat"}, .system = &driver, .frames = 1},
             {.reload = switch_on, .at_start = play_frames, .seconds = 1e-6});
    std::filesystem::current_path(outside);
}
