// The HP 48 graphing calculators: a Saturn that places its memory modules itself through bus commands, an I/O block
// of 64 nibbles with a CRC register and two timers, a keyboard matrix behind OUT and IN, and a nibble-mapped LCD.
#pragma once

#include "base/rect.h"
#include "cpu/saturn/saturn.h"
#include "input/port_definitions.h"

#include <array>
#include <optional>

class Bitmap;

namespace hp48 {

/// The I/O block's registers that the LCD reads.
enum Register : u8 {
    CONTRAST = 0x01,
    CONTRAST_HIGH = 0x02,
    ANNUNCIATORS = 0x0B,
    ANNUNCIATORS_HIGH = 0x0C,
    DISPLAY_START = 0x20, ///< five nibbles, the lowest first
    LINE_OFFSET = 0x25,   ///< three nibbles
    TIMER1 = 0x37,
};

/// One of the four modules on the bus.
struct Module {
    std::optional<u32> address; ///< none while unconfigured
    u32 size_mask = 0;          ///< kept across resets
};

enum ModuleIndex { IO_BLOCK, RAM, CARD2, CARD1 };

struct Hp48State {
    std::array<Module, 4> modules{};
    bool pending = false; ///< a size has been given and the address is awaited
    std::array<u8, 64> registers{};
    u16 crc = 0;
    u32 timer2 = 0;
    int prescaler = 256;
    u16 output = 0; ///< the OUT register as last written
};

extern Hp48State hp48;

extern const std::span<const PortDefinitionEntry> hp48_keys;
u16 hp48_in();

extern const SaturnConfig hp48_config;
extern const ReadMap hp48_readmem;
extern const WriteMap hp48_writemem;
void machine_init_hp48();
void init_hp48s();
void init_hp48g();

void palette_init_hp48(std::span<u16> color_table, std::span<const u8>);
void video_update_hp48(Bitmap& bitmap, const Rect& clip);

} // namespace hp48
