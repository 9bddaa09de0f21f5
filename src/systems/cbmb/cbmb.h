// What the files of the CBM-II family share: the keyboard, the settings port, the machine's routines and the screen.
#pragma once

#include "core/memory_map.h"
#include "input/port_definitions.h"

#include <array>
#include <span>

struct MachineDescription;

namespace cbmb {

using InputPorts = std::span<const PortDefinitionEntry>;

// ---- Input ports: six of keys, then the settings.

constexpr int SETTINGS_PORT = 6;
constexpr u16 MODEL_BIT_7 = 0x0100, MODEL_BIT_6 = 0x0200, DEVICE_8 = 0x0002, DEVICE_9 = 0x0001;
constexpr int SHIFT_LOCK_PORT = 1;
constexpr u16 SHIFT_LOCK = 0x0004;

extern const InputPorts cbm610_ports, cbm620_ports, cbm700_ports, cbm500_ports;

/// For each of the six rows, the keys down on lines A0-A7 and on B0-B7 (a 1 bit for each); once a frame.
struct KeyRows {
    std::array<u8, 6> a{}, b{};
};
KeyRows cbmb_keyboard_rows();

// ---- The machine.

extern const std::span<const ReadRange8> cbm600_readmem, cbm500_readmem;
extern const std::span<const WriteRange8> cbm600_writemem, cbm500_writemem;

void cbm600_driver_init();
void cbm600pal_driver_init();
void cbm600hu_driver_init();
void cbm700_driver_init();
void cbm500_driver_init();
void machine_init_cbmb();

/// The processor's megabyte; bank 15, the system's, at 0xF0000.
std::span<u8> cbmb_memory();
/// The character set that TPI 0's CA line selects.
int cbmb_font();

// ---- The 80-column screen of the 600 and 700 models.

enum class Screen { CBM600, CBM700 };

/// Turns the character ROM's two sets into sets that hold their reverse as characters 128-255; at driver init.
void cbmb_expand_characters();
void mdrv_cbmb_screen(MachineDescription& machine, Screen screen);

} // namespace cbmb
