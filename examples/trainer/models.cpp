// A made-up games console, the worked example of docs/adding-a-system.md: a Z80 with 1 KiB of RAM, a TMS9928A, an
// SN76496, a joystick and a cartridge slot.
#include "chips/sound/sn76496.h"
#include "chips/video/tms9928a.h"
#include "core/interrupts.h"
#include "input/port_definitions.h"
#include "input/ports.h"
#include "media/cartslot.h"
#include "systems/families.h"

namespace trainer {
namespace {

// Tables for memory, ports, controls, chips and ROMs are joined into a machine by the
// constructors, and two SystemDriver records point at them. The second record is built from the
// first, so it keeps the controls, ROM list and cartridge slot but swaps in its own constructor.
// Only trainer_family is visible outside the anonymous namespace, so both records are reached
// through it.
constexpr int CLOCK = 3'579'545;

// The last range is where the cartridge is loaded; 0x2000 to 0x5FFF and 0x6400 to 0x7FFF have no
// entry.
constexpr ReadRange8 read_map[] = {
    {0x0000, 0x1FFF, HANDLER_ROM},
    {0x6000, 0x63FF, HANDLER_RAM},
    {0x8000, 0xFFFF, HANDLER_ROM},
};

constexpr WriteRange8 write_map[] = {
    {0x0000, 0x1FFF, HANDLER_ROM},
    {0x6000, 0x63FF, HANDLER_RAM},
    {0x8000, 0xFFFF, HANDLER_ROM},
};

constexpr ReadRange8 port_read_map[] = {
    {0x10, 0x10, TMS9928A_vram_r},
    {0x11, 0x11, TMS9928A_register_r},
    {0x20, 0x20, input_port_0_r},
};

constexpr WriteRange8 port_write_map[] = {
    {0x10, 0x10, TMS9928A_vram_w},
    {0x11, 0x11, TMS9928A_register_w},
    {0x30, 0x30, SN76496_0_w},
};

constexpr PortDefinitionEntry controls[] = {
    port_start(ACTIVE_LOW),
    port_bit(0x01, P1_JOYSTICK_LEFT),
    port_bit(0x02, P1_JOYSTICK_RIGHT),
    port_bit(0x04, P1_BUTTON1),
    port_unused(0xF8),
};

// The state is passed on both ways, so the CPU's interrupt line is released as well as raised.
constexpr TMS9928AInterface video = {
    .interrupt_callback = [](bool state) { cpu_set_irq_line(0, 0, line_state(state)); },
};

constexpr Sn76496Interface sound = {.chips = {{.clock = CLOCK, .mixing_level = 100}}};

void construct_trainer(MachineDescription& machine) {
    const CpuSlot cpu = {
        .tag = "main",
        .cpu_type = CPU_Z80,
        .clock_hz = CLOCK,
        .read_map = read_map,
        .write_map = write_map,
        .port_read_map = port_read_map,
        .port_write_map = port_write_map,
        .vblank_routine = [] { TMS9928A_interrupt(); },
    };
    machine_add_cpu(machine, cpu);
    machine.frame_rate = 60;
    machine.machine_init = TMS9928A_reset;
    mdrv_tms9928a(machine, video);
    machine_add_sound(machine, "psg", sound);
}

/// The European model: the same machine, with a picture at 50 frames a second.
void construct_trainer_pal(MachineDescription& machine) {
    // This must come first: it sets frame_rate to 60 and would undo the 50 below.
    construct_trainer(machine);
    machine.frame_rate = 50;
}

void device_config_trainer(DeviceConfigBlock& config) {
    config.add(cartslot_specify({
        .extensions = "bin rom",
        .load = cartslot_loader<CartridgeLayout{REGION_CPU1, 0x8000, 1, 32_KiB}>,
    }));
}

// The region spans the Z80's whole address space, though the file fills only 0x0000 to 0x1FFF; the
// cartridge's 32 KiB go in from 0x8000 to the region's end.
constexpr RomModule roms[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("monitor.rom", 0x0000, 8_KiB, crc(0x1234ABCD)),
};

const SystemDriver driver_trainer = {
    .source_file = "systems/trainer",
    .name = "trainer",
    .description = "Example Trainer",
    .year = "1983",
    .maker = "Example",
    .machine_constructor = construct_trainer,
    .input_port_list = controls,
    .rom_list = roms,
    .device_config_constructor = device_config_trainer,
};

/// A clone names its parent and what differs; it finds the firmware it shares in the parent's folder.
const SystemDriver driver_trainerp = driver_trainer.with({
    .parent = &driver_trainer,
    .name = "trainerp",
    .description = "Example Trainer (Europe)",
    .year = "1984",
    .machine_constructor = construct_trainer_pal,
});

constexpr const SystemDriver* records[] = {&driver_trainer, &driver_trainerp};

} // namespace
} // namespace trainer

// A const object at namespace scope is otherwise local to its file; extern lets others link to it,
// and constinit demands constant initialization.
extern constinit const Family trainer_family = {.runnable = trainer::records};
