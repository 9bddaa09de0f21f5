// The MSX 1 and the MSX 2, as they were sold in several countries.
#include "chips/sound/ay8910.h"
#include "chips/sound/dac.h"
#include "chips/sound/fm/ym2413.h"
#include "chips/sound/k051649.h"
#include "chips/sound/wave.h"
#include "chips/video/tms9928a.h"
#include "chips/video/v9938.h"
#include "media/basicdsk_device.h"
#include "media/cartslot.h"
#include "media/cassette.h"
#include "media/printer.h"
#include "systems/families.h"
#include "systems/msx/cartridge.h"
#include "systems/msx/machine.h"
#include "systems/msx/slots.h"

namespace msx {
namespace {

// ---- Hardware.

constexpr int CPU_CLOCK = 3'579'545, PSG_CLOCK = 1'789'773;

// Port A is read through the machine's handler, but what a program writes to it is dropped by the
// empty function. Port B goes to the machine both ways.
constexpr Ay8910Interface psg = {
    .clock = PSG_CLOCK,
    .chips = {{.mixing_level = 10,
               .port_a_read = msx_psg_port_a_r,
               .port_b_read = msx_psg_port_b_r,
               .port_a_write = [](Offset, u8) {},
               .port_b_write = msx_psg_port_b_w}},
};
constexpr DacInterface dac = {.mixing_levels = {10}};

// These two are in cartridges.
constexpr K051649Interface scc = {.clock = PSG_CLOCK, .mixing_level = 25};
// The machine's record gives the FM unit one level of 25, a word whose high half, the rhythm's level, is then 0: the
// drums of FM music would be silent. They play at the melody's level.
constexpr Ym2413Interface opll = {.clock = CPU_CLOCK, .chips = {{.melody_level = 25, .rhythm_level = 25}}};

/// All but the video chip and the ports.
CpuSlot& construct_common(MachineDescription& machine) {
    // This is the rate for the 60 Hz models. construct_msx_pal replaces it afterwards.
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    machine.machine_stop = machine_stop_msx;

    // Every model gets the same five sound interfaces. The two cartridge chips are added whether
    // or not a cartridge is in, because nothing here looks at the slots.
    machine_add_sound(machine, nullptr, psg);
    machine_add_sound(machine, nullptr, scc);
    machine_add_sound(machine, nullptr, opll);
    machine_add_sound(machine, nullptr, dac);
    machine_add_sound(machine, nullptr, default_wave_interface);
    // The slot is returned by reference so that the caller can still fill in what differs between
    // the generations: the port maps and the interrupt routine. The memory maps are shared, since
    // slots.cpp tells the models apart when it sets the banks.
    return machine_add_cpu(
        machine, {.cpu_type = CPU_Z80, .clock_hz = CPU_CLOCK, .read_map = msx_readmem, .write_map = msx_writemem});
}

void construct_msx(MachineDescription& machine) {
    CpuSlot& z80 = construct_common(machine);
    z80.port_read_map = msx_readport;
    z80.port_write_map = msx_writeport;
    z80.vblank_routine = msx_interrupt;
    z80.vblanks_per_frame = 1;
    machine.machine_init = machine_init_msx;
    mdrv_tms9928a(machine, {.model = TMS9928A, .vram_size = 16_KiB, .interrupt_callback = msx_vdp_interrupt});
}

// The frame rate has to be set after construct_msx, which sets 60 through construct_common and
// would overwrite an earlier 50.
void construct_msx_pal(MachineDescription& machine) {
    construct_msx(machine);
    machine.frame_rate = 50;
}

// A wrapper, as the video_start hook is given no arguments: it fixes the chip's model, its memory
// and its interrupt callback, and passes on whether the chip started.
bool video_start_msx2() { return v9938_init(MODEL_V9938, 128_KiB, msx_vdp_interrupt); }

void construct_msx2(MachineDescription& machine) {
    CpuSlot& z80 = construct_common(machine);
    z80.port_read_map = msx2_readport;
    z80.port_write_map = msx2_writeport;
    z80.vblank_routine = msx2_interrupt;
    // The routine runs 262 times a frame, against once on the MSX 1. At 60 frames a second that is
    // 15,720 calls, one for about every 228 cycles of the processor.
    z80.vblanks_per_frame = 262;
    machine.machine_init = machine_init_msx2;
    machine.nvram_handler = nvram_handler_msx2;

    // The MSX 1 leaves its video setup to mdrv_tms9928a; here the screen, palette and video hooks
    // are filled in one by one.
    machine.set_screen(V9938_SCREEN_WIDTH, V9938_SCREEN_HEIGHT);
    machine.palette_size = machine.color_table_len = V9938_PALETTE_SIZE;
    machine.palette_init = palette_init_v9938;
    machine.video_start = video_start_msx2;
    machine.video_update = video_update_v9938;
}

// The second format is the one tape.cpp turns into sound; its converter refuses a file that does
// not begin with a block marker.
constexpr const CassetteFormat* fmsx_cassette_formats[] = {&wavfile_format, &fmsx_cas_format};

// Only driver_msx names this function. The other six records take it over as copies, so a change
// here reaches every model.
void msx_device_config(DeviceConfigBlock& config) {
    config.add(cassette_device_specify({.formats = fmsx_cassette_formats}));
    config.add(printer_specify());
    // The count must agree with slots.cpp, which gives cartridges slots 1 and 2 and finds each at
    // its slot number less one.
    config.add(cartslot_specify({.count = 2,
                                 .extensions = "mx1 rom",
                                 .reach = MSX_LONGEST_CARTRIDGE,
                                 .load = device_load_msx_cart,
                                 .unload = device_unload_msx_cart}));
    // No new disk is made: the machine's drive would create the file and then turn it down, as an empty disk is of
    // neither size, leaving the empty file behind.
    config.add(basicdsk_floppy_specify(2, "dsk", device_load_msx_floppy, IMAGE_RW_OR_READ));
}

// ---- Firmware.

constexpr auto bios(const char* name, u32 checksum) {
    // The region is declared here, so in a join this part comes before extra_rom, which only adds
    // a file to it. The 32 KB fill pages 0 and 1 of the firmware slot.
    return std::array{rom_region(REGION_CPU1, 64_KiB), rom_file(name, 0x0000, 32_KiB, crc(checksum))};
}

// The offset must equal EXTRA_ROM in slots.cpp. Since 0x8000 / 16 KB = 2, the ROM is the
// firmware's page 2 on the Korean model; on an MSX 2 it is shown in page 0 of slot 1 instead,
// unless a plain cartridge is there.
constexpr auto extra_rom(const char* name, u32 checksum, RomFlags flags = {}) {
    return std::array{rom_file(name, 0x8000, 16_KiB, crc(checksum), flags)};
}

constexpr auto msx_roms = bios("msx.rom", 0x94EE12F3);
constexpr auto msxj_roms = bios("msxj.rom", 0xEE229390);
// Of the extra ROMs only this one is marked optional. slots.cpp counts three firmware pages for
// this model by its name, whether or not the file was found.
constexpr auto msxkr_roms = join(bios("msxkr.rom", 0x3AB0CD3B), extra_rom("msxhan.rom", 0x97478EFB, ROM_OPTIONAL));
constexpr auto msxuk_roms = bios("msxuk.rom", 0xE9CCD789);
constexpr auto msx2_roms = join(bios("msx20.rom", 0xF05ED518), extra_rom("msx20ext.rom", 0x95DB2959));
constexpr auto msx2a_roms = join(bios("msx21.rom", 0x6CDAF3A5), extra_rom("msx21ext.rom", 0x66237ECF));
constexpr auto msx2j_roms = join(bios("msx20j.rom", 0x9B3E7B97), extra_rom("msx20xtj.rom", 0x43E7A7FC));

// ---- Records.

const SystemDriver driver_msx = {
    .source_file = "systems/msx",
    .name = "msx",
    .description = "MSX 1",
    .year = "1983",
    .maker = "ASCII & Microsoft",
    .machine_constructor = construct_msx_pal,
    .input_port_list = international_ports,
    .init = init_msx,
    .rom_list = msx_roms,
    .device_config_constructor = msx_device_config,
    .flags = GAME_COMPUTER,
};

// A copy of driver_msx with the named fields replaced. It has to name construct_msx, or it would
// keep the 50 Hz constructor.
const SystemDriver driver_msxj = driver_msx.with({
    .parent = &driver_msx,
    .name = "msxj",
    .description = "MSX 1 (Japan)",
    .machine_constructor = construct_msx,
    .input_port_list = japanese_ports,
    .rom_list = msxj_roms,
});

// Copied from the Japanese record, so it keeps the 60 Hz constructor and has driver_msx as its
// parent. The name matters beyond display: msx_slots_reset looks for the prefix "msxkr".
const SystemDriver driver_msxkr = driver_msxj.with({
    .name = "msxkr",
    .description = "MSX 1 (Korea)",
    .input_port_list = korean_ports,
    .rom_list = msxkr_roms,
});

const SystemDriver driver_msxuk = driver_msx.with({
    .parent = &driver_msx,
    .name = "msxuk",
    .description = "MSX 1 (UK)",
    .input_port_list = uk_ports,
    .rom_list = msxuk_roms,
});

// It has no parent of its own and is tied to the MSX 1 only as compatible. The prefix "msx2" in
// this name and the next two makes msx_slots_reset show the extra ROM.
const SystemDriver driver_msx2 = driver_msx.with({
    .name = "msx2",
    .description = "MSX 2",
    .year = "1985",
    .machine_constructor = construct_msx2,
    .input_port_list = international_keypad_ports,
    .init = init_msx2,
    .rom_list = msx2_roms,
    .compatible_parent = &driver_msx,
    .flags = GAME_COMPUTER | GAME_NOT_WORKING,
});

// The copy would carry over driver_msx as compatible parent, so driver_0 replaces it; this record
// hangs from driver_msx2 by its parent. The not-working flag is carried over too.
const SystemDriver driver_msx2a = driver_msx2.with({
    .parent = &driver_msx2,
    .name = "msx2a",
    .description = "MSX 2 (BASIC 2.1)",
    .rom_list = msx2a_roms,
    .compatible_parent = &driver_0,
});

const SystemDriver driver_msx2j = driver_msx2a.with({
    .name = "msx2j",
    .description = "MSX 2 (Japan)",
    .input_port_list = japanese_keypad_ports,
    .rom_list = msx2j_roms,
});

// The family offers just the records listed here, so a new model needs an entry as well as a
// record.
constexpr const SystemDriver* records[] = {&driver_msx,  &driver_msxj,  &driver_msxkr, &driver_msxuk,
                                           &driver_msx2, &driver_msx2a, &driver_msx2j};

} // namespace
} // namespace msx

// A const object at namespace scope is local to its file unless declared extern. With constinit
// the compiler rejects an initialiser that would have to run at startup.
extern constinit const Family msx_family = {.runnable = msx::records};
