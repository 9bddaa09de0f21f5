// The Atari 400 and 800 for NTSC and PAL televisions, the 800XL and the 5200.
#include "chips/sound/dac.h"
#include "chips/sound/pokey.h"
#include "chips/video/atari_palette.h"
#include "input/ports.h"
#include "media/cartslot.h"
#include "systems/atari/atari.h"
#include "systems/families.h"

namespace atari {
namespace {

// Builds the machine descriptions and driver records for six Atari models. A driver names a
// constructor, which first fills in the shared hardware with NTSC timing, then calls set_model for
// the memory maps, interrupt routine and start-up routine; a PAL constructor runs its NTSC
// counterpart and overrides the timing last. Drivers are derived from one another through with(),
// stating just the fields that differ. The finished records are gathered in one array, which
// atari_family exposes to the rest of the program.
constexpr float NTSC_RATE = 59.923328f, PAL_RATE = 50.320232f;

// The pot inputs follow port order, so pot n is read from input port n + 8; pot 3, for example,
// comes from port 11.
constexpr PokeyInterface pokey_interface = {
    .clock = CPU_CLOCK,
    .chips = {{.mixing_level = 100,
               .pot_read = {input_port_8_r, input_port_9_r, input_port_10_r, input_port_11_r, input_port_12_r,
                            input_port_13_r, input_port_14_r, input_port_15_r},
               .serin_read = atari_serin_r,
               .serout_write = atari_serout_w,
               .interrupt = atari_interrupt_cb}},
};
constexpr DacInterface dac_interface = {.mixing_levels = {50}};

// Sets what the computers and the 5200 share. The memory maps, interrupt routine and machine_init
// are left unset here, so a constructor must call set_model afterwards.
void atari_base_machine(MachineDescription& machine) {
    machine_add_cpu(machine, {.tag = "main", .cpu_type = CPU_M6510, .clock_hz = CPU_CLOCK});
    machine.frame_rate = NTSC_RATE;
    machine.vblank_duration_us = 1;
    // The visible area is 336 by 225 pixels: columns 24 to 359 and rows 11 to 235. The rows and
    // the width of 384 must agree with FIRST_ROW, LAST_ROW and LINE_PIXELS in video.cpp, which
    // draws by its own constants.
    machine.set_screen(384, NTSC_LINES, {24, 359, 11, 235});
    machine.palette_size = 256;
    machine.color_table_len = 256;
    machine.palette_init = palette_init_atari;
    machine.video_start = video_start_atari;
    machine.video_update = video_update_atari;
    machine_add_sound(machine, nullptr, pokey_interface);
}

// Adds a DAC beside the POKEY. The 5200 constructor calls atari_base_machine directly and so has
// the POKEY alone.
void atari_computer_machine(MachineDescription& machine) {
    atari_base_machine(machine);
    machine_add_sound(machine, nullptr, dac_interface);
}

// Looks up the CPU by its tag "main", so atari_base_machine must already have added it.
void set_model(MachineDescription& machine, const ReadMap& read_map, const WriteMap& write_map, void (*interrupt)(),
               void (*machine_init)()) {
    CpuSlot& cpu = machine_find_cpu(machine, "main");
    cpu.read_map = read_map;
    cpu.write_map = write_map;
    cpu.vblank_routine = interrupt;
    // The routine is called once per scan line, not once per frame, because each call handles a
    // single line. This writes the NTSC count, so make_pal has to come after set_model or its
    // value would be lost.
    cpu.vblanks_per_frame = NTSC_LINES;
    machine.machine_init = machine_init;
}

/// PAL differs only in its lines and frame rate.
void make_pal(MachineDescription& machine) {
    // This count and the screen height below must change together: the video code wraps its line
    // counter at the screen height, and with differing values the counter would drift against the
    // frame.
    machine_find_cpu(machine, "main").vblanks_per_frame = PAL_LINES;
    machine.frame_rate = PAL_RATE;
    // The visible rows stay as for NTSC, so the extra PAL lines lengthen the frame without
    // enlarging the picture.
    machine.set_screen(384, PAL_LINES, {24, 359, 11, 235});
}

void construct_a400(MachineDescription& machine) {
    atari_computer_machine(machine);
    set_model(machine, readmem_a400, writemem_a400, a400_interrupt, machine_init_a400);
}

void construct_a400pal(MachineDescription& machine) {
    construct_a400(machine);
    make_pal(machine);
}

void construct_a800(MachineDescription& machine) {
    atari_computer_machine(machine);
    set_model(machine, readmem_a800, writemem_a800, a800_interrupt, machine_init_a800);
}

void construct_a800pal(MachineDescription& machine) {
    construct_a800(machine);
    make_pal(machine);
}

void construct_a800xl(MachineDescription& machine) {
    atari_computer_machine(machine);
    set_model(machine, readmem_a800xl, writemem_a800xl, a800xl_interrupt, machine_init_a800xl);
}

void construct_a5200(MachineDescription& machine) {
    atari_base_machine(machine);
    set_model(machine, readmem_5200, writemem_5200, a5200_interrupt, machine_init_a5200);
}

void device_config_a400(DeviceConfigBlock& config) {
    config.add(atari_floppy_specify());
    config.add(cartslot_specify({.count = 1,
                                 .extensions = "rom bin",
                                 .max_size = 16_KiB, // a left cartridge; a right one has at most 8 KB
                                 .load = device_load_a800_cart,
                                 .unload = device_unload_a800_cart}));
}

// Differs from the 400 in offering two cartridge slots, both served by the same load and unload
// functions.
void device_config_a800(DeviceConfigBlock& config) {
    config.add(atari_floppy_specify());
    config.add(cartslot_specify({.count = 2,
                                 .extensions = "rom bin",
                                 .max_size = 16_KiB, // a left cartridge; a right one has at most 8 KB
                                 .load = device_load_a800_cart,
                                 .unload = device_unload_a800_cart}));
}

// Cartridges are the sole medium here; no floppy drives are added.
void device_config_a5200(DeviceConfigBlock& config) {
    config.add(cartslot_specify({.count = 1,
                                 .extensions = "rom bin a52",
                                 .max_size = 32_KiB,
                                 .load = device_load_a5200_cart,
                                 .unload = device_unload_a5200_cart}));
}

// The two images adjoin: 0xD800 + 0x800 = 0xE000, where the second starts, and it ends at 0xFFFF,
// so it covers the 6502 vectors at 0xFFFA.
constexpr RomModule a400_roms[] = {
    rom_region(REGION_CPU1, REGION_SIZE),
    rom_file("floatpnt.rom", 0xD800, 0x800, crc(0x6A5D766E)),
    rom_file("atari400.rom", 0xE000, 0x2000, crc(0xCB4DB9AF)),
};
// The second image has the same size and checksum as the 400's and differs just in its file name.
constexpr RomModule a800_roms[] = {
    rom_region(REGION_CPU1, REGION_SIZE),
    rom_file("floatpnt.rom", 0xD800, 0x800, crc(0x6A5D766E)),
    rom_file("atari800.rom", 0xE000, 0x2000, crc(0xCB4DB9AF)),
};
constexpr RomModule a800xl_roms[] = {
    rom_region(REGION_CPU1, XL_REGION_SIZE),
    rom_file("basic.rom", LEFT_CART, 0x2000, crc(0x7D684184)),
    rom_file("atarixl.rom", XL_OS, 0x4000, crc(0x1F9CD270)),
};
// A 2 KB image that fills the top of the 64 KB space: 0xF800 + 0x800 = 0x10000.
constexpr RomModule a5200_roms[] = {
    rom_region(REGION_CPU1, REGION_SIZE),
    rom_file("5200.rom", 0xF800, 0x800, crc(0x4248D3E3)),
};

// The root record from which the others derive, directly or through driver_a800, so a change to a
// field here also reaches the drivers that don't override it.
const SystemDriver driver_a400 = {
    .source_file = "systems/atari",
    .name = "a400",
    .description = "Atari 400 (NTSC)",
    .year = "1979",
    .maker = "Atari",
    .machine_constructor = construct_a400,
    .input_port_list = a800_ports,
    .rom_list = a400_roms,
    .device_config_constructor = device_config_a400,
    .flags = GAME_COMPUTER,
};

const SystemDriver driver_a400pal = driver_a400.with({
    .parent = &driver_a400,
    .name = "a400pal",
    .description = "Atari 400 (PAL)",
    .machine_constructor = construct_a400pal,
});

const SystemDriver driver_a800 = driver_a400.with({
    .name = "a800",
    .description = "Atari 800 (NTSC)",
    .machine_constructor = construct_a800,
    .rom_list = a800_roms,
    .device_config_constructor = device_config_a800,
});

const SystemDriver driver_a800pal = driver_a800.with({
    .parent = &driver_a800,
    .name = "a800pal",
    .description = "Atari 800 (PAL)",
    .machine_constructor = construct_a800pal,
});

// Derived from the 800 and naming no device configuration, so it keeps the 800's floppy drives and
// two cartridge slots.
const SystemDriver driver_a800xl = driver_a800.with({
    .parent = &driver_a800,
    .name = "a800xl",
    .description = "Atari 800XL",
    .year = "1983",
    .machine_constructor = construct_a800xl,
    .input_port_list = a800xl_ports,
    .rom_list = a800xl_roms,
    .flags = GAME_COMPUTER | GAME_NOT_WORKING,
});

// Clears the flags explicitly, since GAME_COMPUTER would otherwise carry over from driver_a400.
const SystemDriver driver_a5200 = driver_a400.with({
    .name = "a5200",
    .description = "Atari 5200",
    .year = "1982",
    .machine_constructor = construct_a5200,
    .input_port_list = a5200_ports,
    .rom_list = a5200_roms,
    .device_config_constructor = device_config_a5200,
    .flags = 0,
});

// A new driver must be added here as well, or the family won't offer it.
constexpr const SystemDriver* records[] = {&driver_a400,    &driver_a400pal, &driver_a800,
                                           &driver_a800pal, &driver_a800xl,  &driver_a5200};

} // namespace
} // namespace atari

// The extern gives the object external linkage, which a namespace-scope const lacks by default.
// constinit demands a constant initialiser, which works because the array holds just the drivers'
// addresses.
extern constinit const Family atari_family = {.runnable = atari::records};
