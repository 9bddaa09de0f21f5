// The Emerson Arcadia 2001 and the Palladium VIDEO - COMPUTER - GAME, which differ only in the names of their keys:
// an S2650 with 8 KB of cartridge in two windows, two keypads with their sticks, and one video chip.
#include "base/tables.h"
#include "core/regions.h"
#include "cpu/s2650/s2650.h"
#include "input/port_definitions.h"
#include "media/cartslot.h"
#include "systems/arcadia/machine.h"
#include "systems/families.h"
#include "video/generic.h"

#include <algorithm>
#include <cstring>

namespace arcadia {
namespace {

// clang-format off
constexpr std::array arcadia_console = {
    port_start(ACTIVE_HIGH),
    port_key(0x01, "Start", KEYCODE_F1),
    port_key(0x02, "Option", KEYCODE_F2),
    port_key(0x04, "Difficulty", KEYCODE_F3),
};
constexpr std::array vcg_console = {
    port_start(ACTIVE_HIGH),
    port_key(0x01, "Start", KEYCODE_F1),
    port_key(0x02, "Selector A", KEYCODE_F2),
    port_key(0x04, "Selector B", KEYCODE_F3),
};
constexpr std::array left_keypad = {
    port_start(ACTIVE_HIGH),
    port_key(0x08, "Player 1/Left 1", KEYCODE_1),
    port_key(0x04, "Player 1/Left 4", KEYCODE_4),
    port_key(0x02, "Player 1/Left 7", KEYCODE_7),
    port_key(0x01, "Player 1/Left Clear", KEYCODE_BACKSPACE),
    port_start(ACTIVE_HIGH),
    port_key(0x08, "Player 1/Left 2/Button", {KEYCODE_2, KEYCODE_LCONTROL}),
    port_key(0x04, "Player 1/Left 5", KEYCODE_5),
    port_key(0x02, "Player 1/Left 8", KEYCODE_8),
    port_key(0x01, "Player 1/Left 0", KEYCODE_0),
    port_start(ACTIVE_HIGH),
    port_key(0x08, "Player 1/Left 3", KEYCODE_3),
    port_key(0x04, "Player 1/Left 6", KEYCODE_6),
    port_key(0x02, "Player 1/Left 9", KEYCODE_9),
    port_key(0x01, "Player 1/Left Enter", KEYCODE_ENTER),
};
constexpr std::array right_keypad = {
    port_start(ACTIVE_HIGH),
    port_key(0x08, "Player 2/Right 1", KEYCODE_1_PAD),
    port_key(0x04, "Player 2/Right 4", KEYCODE_4_PAD),
    port_key(0x02, "Player 2/Right 7", KEYCODE_7_PAD),
    port_key(0x01, "Player 2/Right Clear", KEYCODE_DEL_PAD),
    port_start(ACTIVE_HIGH),
    port_key(0x08, "Player 2/Right 2/Button", KEYCODE_2_PAD),
    port_key(0x04, "Player 2/Right 5", KEYCODE_5_PAD),
    port_key(0x02, "Player 2/Right 8", KEYCODE_8_PAD),
    port_key(0x01, "Player 2/Right 0", KEYCODE_0_PAD),
    port_start(ACTIVE_HIGH),
    port_key(0x08, "Player 2/Right 3", KEYCODE_3_PAD),
    port_key(0x04, "Player 2/Right 6", KEYCODE_6_PAD),
    port_key(0x02, "Player 2/Right 9", KEYCODE_9_PAD),
    port_key(0x01, "Player 2/Right ENTER", KEYCODE_ENTER_PAD),
};
constexpr std::array no_keys = {port_start(ACTIVE_HIGH)};
constexpr std::array vcg_left_extra = {
    port_start(ACTIVE_HIGH),
    port_key(0x01, "Player 1/Left x1", KEYCODE_Q),
    port_key(0x02, "Player 1/Left x2", KEYCODE_W),
    port_key(0x04, "Player 1/Left x3", KEYCODE_E),
    port_key(0x08, "Player 1/Left x4", KEYCODE_R),
};
constexpr std::array vcg_right_extra = {
    port_start(ACTIVE_HIGH),
    port_key(0x01, "Player 2/Right x1", KEYCODE_U),
    port_key(0x02, "Player 2/Right x2", KEYCODE_I),
    port_key(0x04, "Player 2/Right x3", KEYCODE_O),
    port_key(0x08, "Player 2/Right x4", KEYCODE_P),
};
constexpr std::array sticks = {
    port_start(ACTIVE_HIGH),
    port_bit(0x01, P1_JOYSTICK_LEFT, "Player 1/left"),
    port_bit(0x02, P1_JOYSTICK_RIGHT, "Player 1/right"),
    port_bit(0x04, P1_JOYSTICK_DOWN, "Player 1/down"),
    port_bit(0x08, P1_JOYSTICK_UP, "Player 1/up"),
    port_bit(0x10, P1_JOYSTICK_LEFT, "Player 2/left").player(2),
    port_bit(0x20, P1_JOYSTICK_RIGHT, "Player 2/right").player(2),
    port_bit(0x40, P1_JOYSTICK_DOWN, "Player 2/down").player(2),
    port_bit(0x80, P1_JOYSTICK_UP, "Player 2/up").player(2),
};
// clang-format on

constexpr auto arcadia_ports = join(arcadia_console, left_keypad, no_keys, right_keypad, no_keys, sticks);
constexpr auto vcg_ports = join(vcg_console, left_keypad, vcg_left_extra, right_keypad, vcg_right_extra, sticks);

/// A row of the chip's registers: the routine sees the offset from the row's start.
template <Offset start> u8 video_r(Offset offset) { return arcadia_video_r(start - 0x1800 + offset); }
template <Offset start> void video_w(Offset offset, u8 data) { arcadia_video_w(start - 0x1800 + offset, data); }

/// Both windows show the region at their own addresses.
// clang-format off
constexpr ReadRange8 read_map[] = {
    {0x0000, 0x0FFF, HANDLER_ROM},
    {0x1800, 0x18FE, bank_handler(UPPER_ROWS_BANK)},
    {0x18FF, 0x1908, video_r<0x18FF>},
    {0x1800 + SHAPES_BANK_START, 0x19FD, bank_handler(SHAPES_BANK)},
    {0x19FE, 0x19FF, video_r<0x19FE>},
    {0x1A00, 0x1AFF, bank_handler(LOWER_ROWS_BANK)},
    {0x2000, 0x2FFF, HANDLER_ROM},
};

constexpr WriteRange8 write_map[] = {
    {0x1800, 0x18FB, bank_handler(UPPER_ROWS_BANK)},
    {0x18FC, 0x1908, video_w<0x18FC>},
    {0x1800 + SHAPES_BANK_START, 0x19F7, bank_handler(SHAPES_BANK)},
    {0x19F8, 0x19FF, video_w<0x19F8>},
    {0x1A00, 0x1AFF, bank_handler(LOWER_ROWS_BANK)},
};
// clang-format on

constexpr ReadRange8 port_read_map[] = {
    {S2650_SENSE_PORT, S2650_SENSE_PORT, arcadia_vsync_r},
};

constexpr CustomSoundInterface arcadia_sound_interface = {.start = arcadia_custom_start};

void construct_arcadia(MachineDescription& machine) {
    const CpuSlot cpu = {
        .tag = "main",
        .cpu_type = CPU_S2650,
        .clock_hz = 1'193'333,
        .read_map = read_map,
        .write_map = write_map,
        .port_read_map = port_read_map,
        .address_bits = 15,
        .periodic_routine = arcadia_video_line,
        .periodic_rate = 15'720,
    };
    machine_add_cpu(machine, cpu);
    machine.frame_rate = 60;
    machine.set_screen(192, 262);
    // No colour table: characters and sprites are drawn straight into the bitmap in their pens, not through decoded
    // elements whose two entries a table would have to be rewritten for before each one.
    machine.palette_size = 24;
    machine.palette_init = palette_init_arcadia;
    machine.video_start = video_start_arcadia;
    machine.video_update = video_update_generic_shown;
    machine_add_sound(machine, nullptr, arcadia_sound_interface);
}

void device_config_arcadia(DeviceConfigBlock& config) {
    config.add(cartslot_specify(
        {.extensions = "bin", .flags = DEVICE_MUST_BE_LOADED, .max_size = 32_KiB, .load = device_load_arcadia_cart}));
}

constexpr RomModule roms[] = {
    rom_region(REGION_CPU1, 32_KiB),
};

const SystemDriver driver_arcadia = {
    .source_file = "systems/arcadia",
    .name = "arcadia",
    .description = "Arcadia 2001",
    .year = "1982",
    .maker = "Emerson",
    .machine_constructor = construct_arcadia,
    .input_port_list = arcadia_ports,
    .rom_list = roms,
    .device_config_constructor = device_config_arcadia,
    .flags = GAME_IMPERFECT_SOUND,
};

const SystemDriver driver_vcg = driver_arcadia.with({
    .parent = &driver_arcadia,
    .name = "vcg",
    .description = "VIDEO - COMPUTER - GAME",
    .year = "198?",
    .maker = "Palladium",
    .input_port_list = vcg_ports,
});

constexpr const SystemDriver* records[] = {&driver_arcadia, &driver_vcg};

} // namespace

/// Beyond its first 4 KB a cartridge is moved to 0x2000, where the second window is; a small one is mirrored over
/// the rest of the region. A copy that would run past the region's end stops there. The console would take the first
/// 32 KB of a longer file and start an empty one as a blank cartridge; both are refused with a message instead, as
/// every cartridge slot here refuses a file that cannot be what it holds.
bool device_load_arcadia_cart(ImageSlot& image, std::span<const u8> file) {
    const std::span<u8> region = memory_region(REGION_CPU1);
    if (file.empty()) return image_refuse(image, "the cartridge is empty");
    if (file.size() > region.size()) return image_refuse(image, "the cartridge is larger than 32 KB");
    std::ranges::fill(region, 0);
    std::ranges::copy(file, region.begin());
    const std::size_t size = file.size();
    if (size > 4_KiB) {
        std::memmove(&region[0x2000], &region[0x1000], std::min(size - 0x1000, region.size() - 0x2000));
    }
    if (size <= 8_KiB) std::memcpy(&region[0x3000], &region[0x2000], 4_KiB);
    if (size <= 12_KiB) std::memcpy(&region[0x4000], &region[0x2000], 8_KiB);
    return true;
}

} // namespace arcadia

extern constinit const Family arcadia_family = {.runnable = arcadia::records};
