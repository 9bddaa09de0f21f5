// What the Spectrum's models share: the ULA, the joystick interfaces and the registers by which they differ.
#pragma once

#include "core/memory_map.h"
#include "input/port_definitions.h"
#include "media/image.h"

#include <optional>

namespace spectrum {

constexpr u32 PAGE_SIZE = 16_KiB;
constexpr Offset DISPLAY_ADDRESS = 0x4000;
constexpr u32 ATTRIBUTE_OFFSET = 6144; ///< in a display file, behind the pixels
constexpr u32 PAGED_ROMS = 0x10000;    ///< where the CPU's region holds the ROMs of the models that page them

enum InputPortNumber {
    HALF_ROW_PORTS = 0, ///< eight, in the order of their address lines
    CAPS_1_TO_5_PORT = 8,
    CAPS_0_TO_6_PORT,
    CAPS_SPACE_PORT,
    SYMBOL_P_PORT,
    SYMBOL_SPACE_PORT,
    KEMPSTON_PORT,
    FULLER_PORT,
    MIKROGEN_PORT,
    SETTINGS_PORT,
};

enum Setting : u8 { DRIVE_DISABLED = 0x20, ISSUE_3 = 0x80 };

extern const std::span<const PortDefinitionEntry> input_ports;

/// Each machine init sets all of this. A register that the model lacks has no value.
struct Board {
    std::span<const u8> screen; ///< the memory that begins with the display file
    std::optional<u8> port_7ffd{}, port_1ffd{};
    std::optional<u8> port_f4{}, port_ff{};
};

inline Board board;

// ---- The 48K machine.

extern const std::span<const ReadRange8> spectrum_readmem;
extern const std::span<const WriteRange8> spectrum_writemem;

void machine_init_spectrum();
u8 spectrum_port_r(Offset port);
void spectrum_port_w(Offset port, u8 data);

/// Once a run. The ULA has no reset line.
void spectrum_power_on();
u8 spectrum_port_fe_r(Offset port);
void spectrum_port_fe_w(Offset, u8 data);
/// Changes the whole border at once, and none of the ULA's other outputs.
void ula_set_border(u8 color);

/// The joystick interface that answers at `address`, if one does.
std::optional<u8> read_joystick(u8 address);

/// What a port that nothing answers reads: the attribute that the ULA is fetching.
u8 read_floating_bus();

/// Shows `memory` through a pair of banks.
void map_memory(int read_bank, int write_bank, std::span<u8> memory, bool writable);

// ---- The 128K machines.

enum Port7ffd : u8 { RAM_PAGE = 0x07, SHADOW_SCREEN = 0x08, ROM_SELECT = 0x10, PAGING_LOCK = 0x20 };

extern const std::span<const ReadRange8> spectrum_128_readmem;
extern const std::span<const WriteRange8> spectrum_128_writemem;

void machine_init_spectrum_128();
u8 spectrum_128_port_r(Offset port);
void spectrum_128_port_w(Offset port, u8 data);

void machine_init_spectrum_plus3();
u8 spectrum_plus3_port_r(Offset port);
void spectrum_plus3_port_w(Offset port, u8 data);

void machine_init_scorpion();
u8 scorpion_port_r(Offset port);
void scorpion_port_w(Offset port, u8 data);

void machine_init_pentagon();

/// Sets port 0x7FFD whatever its lock says, and makes a +3 page as a 128 would. Other models ignore it.
void spectrum_page_update(u8 port_7ffd);
void spectrum_select_48k_rom();

// ---- The Timex machines.

extern const std::span<const ReadRange8> ts2068_readmem, tc2048_readmem;
extern const std::span<const WriteRange8> ts2068_writemem, tc2048_writemem;

void machine_init_ts2068();
void machine_stop_ts2068();
u8 ts2068_port_r(Offset port);
void ts2068_port_w(Offset port, u8 data);
void ts2068_update_memory();

void machine_init_tc2048();
u8 tc2048_port_r(Offset port);
void tc2048_port_w(Offset port, u8 data);

bool device_load_timex_cart(ImageSlot& image, std::span<const u8> file);
/// The longest dock file: its type, the descriptors of the 8 chunks and every chunk's 8 KB in the file. The file must
/// hold exactly the chunks that its descriptors name, so that a longer one is refused.
inline constexpr u32 TIMEX_LONGEST_DOCK = 1 + 8 + 8 * 8_KiB;
void device_unload_timex_cart(ImageSlot& image);

// ---- Files that go straight into memory.

bool snapshot_load_spectrum(ImageSlot& image, std::span<const u8> file);
/// The most of a snapshot of the extension that is read; any extension but sna and sp is that of a Z80 file.
u64 spectrum_snapshot_reach(const DeviceDescriptor& device, std::string_view extension);
bool quickload_load_spectrum(ImageSlot& image, std::span<const u8> file);
/// The longest screen file: one that runs from the screen to the top of memory. A longer one would go on round the
/// top, past the ROM, and over the screen that it has just written.
inline constexpr u32 SPECTRUM_LONGEST_SCREEN_FILE = 0x10000 - DISPLAY_ADDRESS;

// ---- Two clones that are too incomplete to be listed.

extern const SystemDriver driver_scorpion, driver_pentagon;

} // namespace spectrum
