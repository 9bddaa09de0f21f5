// A system without firmware for the front end's tests.
#include "test_card.h"

#include "chips/sound/beep.h"
#include "core/machine.h"
#include "files/file.h"
#include "input/port_definitions.h"
#include "input/ports.h"
#include "media/device.h"
#include "video/bitmap.h"
#include "video/palette.h"
#include "video/screen.h"

#include <optional>
#include <utility>

namespace {

u8 frames_fired = 0;

constexpr PortDefinitionEntry ports[] = {
    port_start(ACTIVE_HIGH),
    port_bit(CARD_FIRE, P1_BUTTON1),
    port_bit(CARD_LEFT, P1_JOYSTICK_LEFT),
    port_bit(CARD_KEY_A, P1_BUTTON5, "A", KEYCODE_A),
};

constexpr ReadRange8 read_map[] = {{0x0000, 0xFFFF, HANDLER_RAM}};
constexpr WriteRange8 write_map[] = {{0x0000, 0xFFFF, HANDLER_RAM}};

void paint(Bitmap& bitmap, const Rect& clip) {
    for (int quarter = 0; quarter < 4; ++quarter) {
        const Rect area =
            Rect::sized(quarter % 2 * CARD_WIDTH / 2, quarter / 2 * CARD_HEIGHT / 2, CARD_WIDTH / 2, CARD_HEIGHT / 2);
        fillbitmap(bitmap, Machine->pens[quarter], area & clip);
    }
}

void draw(Bitmap& bitmap, const Rect& clip) {
    palette_set_color(0, readinputport(0) & CARD_FIRE ? YELLOW : RED);
    paint(bitmap, clip);
}

/// The first quarter's pen when the still card last painted.
std::optional<Pen> painted;

/// Paints the quarters in every frame, as a machine does that copies a picture of its own over whatever the screen
/// holds, but says they are unchanged unless the first pen changed, which it does on a screen of direct colours; on an
/// indexed screen a change of colour is only a change of palette.
void draw_still(Bitmap& bitmap, const Rect& clip) {
    palette_set_color(0, readinputport(0) & CARD_FIRE ? YELLOW : RED);
    paint(bitmap, clip);
    if (std::exchange(painted, Machine->pens[0]) == Machine->pens[0]) screen_unchanged();
}

void keep_count(FileHandle* file, bool saving) {
    if (saving)
        kalp_fwrite(*file, {&frames_fired, 1});
    else
        frames_fired = file ? kalp_fgetc(*file) : 0;
}

void declare_devices(DeviceConfigBlock& config) {
    config.add({.type = DEVICE_CARTRIDGE, .extensions = "rom bin"});
    config.add({.type = DEVICE_FLOPPY, .extensions = "dsk bin"});
    config.add_ram({16_KiB, 32_KiB, 48_KiB}, 16_KiB);
}

} // namespace

void construct_test_card(MachineDescription& machine) {
    static constexpr BeepInterface beeper{{50}};
    machine_add_cpu(machine, {.cpu_type = CPU_Z80, .clock_hz = 10000, .read_map = read_map, .write_map = write_map});
    machine_add_sound(machine, "beeper", beeper);
    machine.machine_init = [] {
        beep_set_frequency(0, 1000);
        beep_set_state(0, true);
    };
    machine.nvram_handler = keep_count;

    machine.set_screen(CARD_WIDTH, CARD_HEIGHT);
    machine.palette_size = 4;
    machine.palette_init = [](std::span<u16>, std::span<const u8>) {
        palette_set_colors(0, std::array<Rgb, 4>{RED, GREEN, BLUE, WHITE});
    };
    machine.video_update = draw;
    machine.video_eof = [] { frames_fired += readinputport(0) & CARD_FIRE; };
}

void construct_still_test_card(MachineDescription& machine) {
    construct_test_card(machine);
    machine.video_start = [] {
        painted.reset();
        return true;
    };
    machine.video_update = draw_still;
}

const SystemDriver driver_card = {
    .source_file = "tests/cards",
    .name = "card",
    .description = "Colour Test Card",
    .machine_constructor = construct_test_card,
    .input_port_list = ports,
    .device_config_constructor = declare_devices,
};

const SystemDriver driver_still_card = {
    .source_file = "tests/cards",
    .name = "stillcard",
    .description = "Still Colour Test Card",
    .machine_constructor = construct_still_test_card,
    .input_port_list = ports,
    .device_config_constructor = declare_devices,
};
