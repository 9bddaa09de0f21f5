// What the files of the PET family share: the settings port, the machine's routines and the screen.
#pragma once

#include "core/memory_map.h"
#include "input/port_definitions.h"

#include <array>
#include <span>

struct MachineDescription;

namespace pet {

using InputPorts = std::span<const PortDefinitionEntry>;

// ---- Input ports: five of keys, then the settings.

constexpr int SETTINGS_PORT = 5;
constexpr u16 BUSINESS_KEYS = 0x0200, MEMORY_SIZE = 0x0180, EXPANSION_ON = 0x0008, CPU_6809 = 0x0004, DEVICE_8 = 0x0002,
              DEVICE_9 = 0x0001;
enum MemorySize : u16 { MEMORY_4K = 0x000, MEMORY_8K = 0x080, MEMORY_16K = 0x100, MEMORY_32K = 0x180 };

extern const InputPorts graphics_ports, business_ports, cbm80_ports, superpet_ports;

/// The ten rows of the matrix as the keys stand, a 1 bit for each key down; once a frame.
std::array<u8, 10> pet_keyboard_rows(bool business);
/// Whether the active layout's shift lock is down.
bool pet_shift_lock(bool business);

// ---- The machine.

extern const std::span<const ReadRange8> pet_readmem, pet40_readmem, pet80_readmem, superpet_readmem,
    superpet_m6809_readmem;
extern const std::span<const WriteRange8> pet_writemem, pet40_writemem, pet80_writemem, superpet_writemem,
    superpet_m6809_writemem;

void pet_driver_init();
void pet_basic1_driver_init();
void pet40_driver_init();
void cbm80_driver_init();
void superpet_driver_init();
void machine_init_pet();
void pet_frame_interrupt();

/// The main processor's memory: 64 KB, and on the 80-column models the 64 KB of expansion behind it.
std::span<u8> pet_memory();
/// The character set that the screen draws with: bit 0 from the VIA's CA2, bit 1 while the 6809 runs.
int pet_font();

// ---- The screen.

enum class Screen { PLAIN_40, CRTC_40, CRTC_80, SUPERPET };

/// Expands the character ROM into the sets that the screen draws with; at driver init.
void pet_expand_characters(Screen screen);
void mdrv_pet_screen(MachineDescription& machine, Screen screen);

} // namespace pet
