// What input, the user interface and an idle cheat engine cost in a frame on which nothing happens.
#include "benchmark.h"
#include "core/rom_list.h"
#include "input/port_definitions.h"
#include "input/ports.h"
#include "support/run_program.h"
#include "support/scratch.h"
#include "ui/user_interface.h"
#include "video/artwork.h"

namespace {

constexpr int FRAMES = 1000;
/// By then the keyboard's status window has gone.
constexpr int QUIET_FRAME = 50;

/// Every host key as a key of the matrix, two joysticks and two paddles.
std::vector<PortDefinitionEntry> computer_ports() {
    std::vector<PortDefinitionEntry> ports;
    for (ControlCode key = 0; key < KEYBOARD_CODE_COUNT; ++key) {
        if (key % 8 == 0) ports.push_back(port_start(ACTIVE_LOW));
        ports.push_back(port_key(1 << key % 8, "Key", key));
    }
    for (const int player : {1, 2}) {
        ports.push_back(port_start(ACTIVE_LOW));
        for (int i = 0; i < 4; ++i) ports.push_back(port_bit(1 << i, P1_JOYSTICK_UP + i).player(player));
        ports.push_back(port_bit(0x10, P1_BUTTON1).player(player));
        ports.push_back(port_start());
        ports.push_back(port_analog(0xFF, 0x80, P1_PADDLE).player(player));
    }
    return ports;
}

/// Without a list of ROMs the cheat engine would stay off.
constexpr RomModule roms[] = {rom_region(REGION_CPU1, 0x100)};

void construct(MachineDescription& machine) {
    machine.set_screen(320, 240);
    machine.palette_size = 2;
}

void run_quiet_frames() {
    start_counting();
    for (int i = 0; i < FRAMES; ++i) {
        update_input_ports();
        inputport_vblank_end();
        handle_dorv_user_interface(artwork_get_ui_bitmap());
    }
    stop_counting();
}

u64 quiet_frames() {
    const ScratchFolder folder;
    const std::vector<PortDefinitionEntry> ports = computer_ports();
    const SystemDriver computer = {.name = "computer",
                                   .machine_constructor = construct,
                                   .input_port_list = ports,
                                   .rom_list = roms,
                                   .flags = GAME_COMPUTER};
    // The cheat engine runs, with no cheat on.
    run_program({
        .arguments = {"-cheat"},
        .system = &computer,
        .frames = QUIET_FRAME,
        .presses = {{2, KEYCODE_SCRLOCK}},
        .on_frame =
            [](int frame) {
                if (frame == QUIET_FRAME) run_quiet_frames();
            },
        .capture_output = true,
    });
    return FRAMES;
}

} // namespace

std::vector<Benchmark> benchmarks() { return {{"input/full_keyboard", "frame", 19'200, quiet_frames}}; }
