// The Adam, the ColecoVision's computer form, with its disk drives and the format of their images.
#include "chips/sound/sn76496.h"
#include "chips/video/tms9928a.h"
#include "media/cartslot.h"
#include "media/floppy_device.h"
#include "media/floppy_drive.h"
#include "media/formats/basicdsk.h"
#include "systems/adam/machine.h"
#include "systems/families.h"

namespace adam {
namespace {

// Describes the machine to the emulator as data: a driver record names the functions and tables
// that build it, and the family at the end publishes that record. The constructor wires the
// processor, video and sound to handlers declared in the machine header, and the device setup adds
// the cartridge slot and the drives. A disk image passes through the format table, whose identify
// and construct functions share one geometry. The processor and the sound chip run from the same
// clock.
constexpr int CLOCK = 3'579'545;
constexpr int DRIVES = 4;

// 1 x 40 x 8 x 512 gives 163,840 bytes, the one image size that is accepted. Sector numbers run
// from 0 to 7.
constexpr BasicDiskGeometry disk = {.heads = 1, .tracks = 40, .sectors = 8, .first_sector_id = 0, .sector_length = 512};

// Judges by length alone and never looks at the contents, so a file one byte longer or shorter
// scores 0.
int adam_dsk_identify(FloppyImage& floppy, const FloppyFormat&) {
    return floppy_image_size(floppy) == disk.size() ? 100 : 0;
}

FloppyError adam_dsk_construct(FloppyImage& floppy, const FloppyFormat&, const ResolvedOptions*) {
    return basicdsk_construct(floppy, disk);
}

constexpr TMS9928AInterface video = {.model = TMS9928A, .vram_size = 16_KiB, .interrupt_callback = adam_vdp_interrupt};
constexpr Sn76496Interface sound = {.chips = {{.clock = CLOCK, .mixing_level = 100}}};

void construct_adam(MachineDescription& machine) {
    const CpuSlot z80 = {
        .tag = "Main",
        .cpu_type = CPU_Z80,
        .clock_hz = CLOCK,
        .read_map = adam_readmem,
        .write_map = adam_writemem,
        .port_read_map = adam_readport,
        .port_write_map = adam_writeport,
        .vblank_routine = adam_interrupt,
    };
    machine_add_cpu(machine, z80);
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_adam;
    mdrv_tms9928a(machine, video);
    machine_add_sound(machine, nullptr, sound);
}

/// Disk images are only read.
void device_config_adam(DeviceConfigBlock& config) {
    config.add(cartslot_specify(
        {.extensions = "rom col bin", .max_size = ADAM_CARTRIDGE_SIZE, .load = device_load_adam_cart}));
    config.add(floppy_device_specify(DRIVES, floppyoptions_adam));
}

/// The record's start, where the machine as such needs none: the drives take the geometry that their seeks count in,
/// and the master's state starts afresh, as a new program would find it.
void init_drives() {
    init_adam();
    // Covers the same count of drives as the device setup adds; the 40 tracks here must agree with
    // the disk geometry above.
    for (int i = 0; i < DRIVES; ++i) floppy_drive_set_geometry(floppy_slot(i), FLOPPY_DRIVE_SS_40);
}

constexpr RomModule adam_roms[] = {
    rom_region(REGION_CPU1, REGION_SIZE),
    rom_file("wp.rom", WP_ROM, 32_KiB, crc(0x58D86A2A)),
    rom_file("os7.rom", OS7_ROM, 8_KiB, crc(0x3AA93EF3)),
    rom_file("eos.rom", EOS_ROM, 8_KiB, crc(0x05A37A34)),
};

const SystemDriver driver_adam = {
    .source_file = "systems/adam",
    .name = "adam",
    .description = "ColecoAdam",
    .year = "1982",
    .maker = "Adam",
    .machine_constructor = construct_adam,
    .input_port_list = input_ports,
    .init = init_drives,
    .rom_list = adam_roms,
    .device_config_constructor = device_config_adam,
    .compatible_parent = &coleco::driver_coleco,
    .flags = GAME_COMPUTER,
};

constexpr const SystemDriver* records[] = {&driver_adam};

} // namespace

// Used further up by the device setup, so its declaration has to come from an included header.
constexpr FloppyFormat floppyoptions_adam[1] = {
    {"adam_dsk", "dsk", "Adam floppy disk image", adam_dsk_identify, adam_dsk_construct},
};

} // namespace adam

extern constinit const Family adam_family = {.runnable = adam::records};
