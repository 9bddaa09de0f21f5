// Cheat databases: read, switched on, run for a few frames and drawn.
#include "base/text.h"
#include "chips/io/eeprom.h"
#include "core/machine.h"
#include "fuzz.h"
#include "kept_run.h"
#include "support/scratch.h"
#include "ui/cheat/cheat.h"
#include "ui/cheat/records.h"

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

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    const auto file =
        as_bytes(":_command:4\n:x:0:00B00000:10:3:0:Lives:Three\n:x:0:28110018:4:1:0\n:x:0:40311002:FC:1:0\n"
                 ":x:0:62000000:0:0:0:Choice\n:x:0:81010000:20:1:4:One\n:x:0:000000C6:0:01020103:00080008:W:L\n"
                 "x:0:0:30:5:62:Older\r\n:x:0:63004000:0:1:0\n:x:0:65004000:0:20000:0\n");
    return {{file.begin(), file.end()}};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    write_file("cheat.dat", input);
    // The program reads the database as it starts, and a kept machine reads each input's as a run would.
    kept_run({.arguments = {"-cheat"},
              .system = &driver,
              .frames = 5,
              .on_frame =
                  [](int frame) {
                      for (cheat::CheatRecord& record : cheat::cheats.list) {
                          record.selection = frame;
                          record.changed = true;
                          frame < 4 ? EnableCheat(record) : DisableCheat(record);
                      }
                      if (frame == 5) StopCheat();
                  }},
             {.reload = [] { InitCheat(EEPROM_get_data_pointer()); }});
}
