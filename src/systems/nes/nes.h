// The Nintendo Entertainment System and the Famicom: what the family's files share.
#pragma once

#include "core/machine_description.h"
#include "core/regions.h"
#include "input/port_definitions.h"
#include "media/device.h"

#include <array>
#include <optional>

namespace nes {

constexpr int DISK_SYSTEM_MAPPER = 20;

/// What is plugged into the console: a cartridge, or the disk system.
struct NesCartState {
    int mapper = 0;     ///< in iNES numbering
    int prg_chunks = 0; ///< of 16 KB
    int chr_chunks = 0; ///< of 8 KB; a board without any has pattern RAM
    bool vertical_mirroring = false;
    bool four_screen_vram = false;
    std::span<u8> prg{}; ///< a single chunk stands in it twice
};

/// A counter of the board's that interrupts the CPU.
struct IrqCounter {
    bool enable = false, enable_latch = false;
    u16 count = 0, count_latch = 0;
};

/// The registers that many boards have. Most keep their values through a reset.
struct BoardRegisters {
    std::array<int, 4> prg{};
    std::array<int, 8> chr{};
    u8 command = 0, mode = 0;
    bool mid_ram_enable = true; ///< whether work RAM can be written
    std::array<u8, 1024> ram{}; ///< inside the mapper
};

/// What the family's files share of the cartridge side of the console. Each part is reset by assignment: `cart` when
/// a new one is plugged in, `irq` and `board` when a mapper is chosen, `has_battery` and `battery_saved` with the
/// image.
struct NesState {
    NesCartState cart;                    ///< what the console runs
    std::optional<NesCartState> new_cart; ///< mounted since; takes the place of `cart` at the next reset
    IrqCounter irq;                       ///< the counter of the mapper's interrupt
    BoardRegisters board;
    bool has_battery = false; ///< whether the work RAM belongs to the battery file of the cartridge in the slot
    /// Whether the battery file holds the work RAM as it is: saved as the machine stopped, which has not run since.
    bool battery_saved = false;
};

extern NesState nes_state; // machine.cpp

/// 64 KB, of which the first 8 appear at 0x6000 and are what a battery keeps.
inline std::span<u8> work_ram() { return memory_region(REGION_USER1); }

// inputs.cpp

enum Port {
    PORT_PAD_1,
    PORT_PAD_2,
    PORT_CONTROLLERS,
    PORT_GUN_1_X,
    PORT_GUN_1_Y,
    PORT_GUN_2_X,
    PORT_GUN_2_Y,
    PORT_DISPLAY,
    PORT_PAD_3,
    PORT_PAD_4,
    PORT_PADDLE,
    PORT_DISK_SIDE,
};

/// What is in a socket. PORT_CONTROLLERS has the first one in its low nibble and the second in its high one.
enum Controller { JOYPAD, ZAPPER, MULTI_ADAPTER, PADDLE };

extern const std::span<const PortDefinitionEntry> nes_ports, famicom_ports;

// controllers.cpp

void controllers_init();
void controllers_reset();
u8 nes_IN0_r(Offset);
u8 nes_IN1_r(Offset);
void nes_IN0_w(Offset, u8 data);

// images.cpp

void device_config_nes(DeviceConfigBlock& config);
void device_config_famicom(DeviceConfigBlock& config);
void save_battery_ram();

// disk_system.cpp

constexpr int DISK_SIDE_SIZE = 65500;

/// Whole sides, or none for an empty drive.
void fds_insert(std::span<const u8> sides);
void fds_init();
/// Once a frame: turns the disk over when its key goes down.
void fds_poll_side_key();
u8 fds_r(Offset offset);
void fds_w(Offset offset, u8 data);

// machine.cpp

void init_nes();
void init_nespal();
void construct_nes(MachineDescription& machine);
void construct_nespal(MachineDescription& machine);

// video.cpp

void palette_init_nes(std::span<u16>, std::span<const u8>);
bool video_start_nes();
void video_update_nes(Bitmap& bitmap, const Rect& clip);

} // namespace nes
