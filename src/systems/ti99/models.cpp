// The TI-99/4 and 4A, at 60 and 50 Hz, the 4A with the EVPC video card, the 99/4P, the TI-99/8 and the Geneve:
// records, machines, firmware and devices.
#include "chips/sound/dac.h"
#include "chips/sound/sn76496.h"
#include "chips/sound/tms5220.h"
#include "chips/sound/wave.h"
#include "chips/video/tms9928a.h"
#include "chips/video/v9938.h"
#include "core/rom_list.h"
#include "media/cartslot.h"
#include "media/cassette.h"
#include "systems/families.h"
#include "systems/ti99/cards.h"
#include "systems/ti99/console.h"
#include "systems/ti99/geneve.h"
#include "systems/ti99/inputs.h"
#include "systems/ti99/sgcpu.h"
#include "systems/ti99/ti99.h"
#include "systems/ti99/ti99_8.h"

namespace ti99 {
namespace {

// One chip at about 3.58 MHz, shared by every machine constructor below, so a change of clock or
// mixing level reaches them all.
constexpr Sn76496Interface psg = {.chips = {{.clock = 3'579'545, .mixing_level = 75}}};
// The speech chip gets its data through three callbacks: one reads, one loads an address and one
// reads and branches. Every machine here uses this one record.
constexpr Tms5220Interface speech = {
    .clock = 680'000,
    .mixing_level = 50,
    .read = speech_rom_read,
    .load_address = speech_rom_load_address,
    .read_and_branch = speech_rom_read_and_branch,
};
// One mixing level for each of the two cassette units that device_config_ti99_4x and
// device_config_ti99_4p declare. Keep the two counts in step; the 99/8 pairs a single level with a
// single unit.
constexpr WaveInterface tapes = {.mixing_levels = {20, 20}};

// The sound of the 99/4, the 4A and the 4A with EVPC. The 99/4P repeats these calls itself because
// its DAC goes between the speech and the tapes.
void add_sound(MachineDescription& machine) {
    machine_add_sound(machine, "psg", psg);
    machine_add_sound(machine, "speech", speech);
    machine_add_sound(machine, "tapes", tapes);
}

// The video chip and frame rate are template arguments, so each pair, such as TMS9929 at 50 Hz,
// becomes a separate function that takes only the machine and can be stored in a driver record.
template <Tms9928aModel model, int frame_rate> void construct_console(MachineDescription& machine) {
    // The flag is where the CPU setup parts from that of the EVPC machine, which passes true.
    add_console_cpu(machine, false);
    machine.frame_rate = frame_rate;
    // In microseconds, whatever the frame rate: 2500 is 15% of a 60 Hz frame of 16,667 and 12.5%
    // of a 50 Hz frame of 20,000.
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_ti99;
    machine.machine_stop = machine_stop_ti99;
    mdrv_tms9928a(machine, {.model = model, .vram_size = 16_KiB, .interrupt_callback = set_video_interrupt});
    add_sound(machine);
}

/// The EVPC's V9938, at 60 frames a second.
void add_evpc_video(MachineDescription& machine) {
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    // Setting init and stop here gives them to the 99/4P as well. Both callers set up their CPU
    // first, so these values replace any that the CPU setup has put in the same fields.
    machine.machine_init = machine_init_ti99;
    machine.machine_stop = machine_stop_ti99;
    machine.set_screen(V9938_SCREEN_WIDTH, V9938_SCREEN_HEIGHT);
    machine.palette_size = V9938_PALETTE_SIZE;
    // The colour table has as many entries as the palette, so the two sizes must change together.
    machine.color_table_len = V9938_PALETTE_SIZE;
    machine.palette_init = palette_init_v9938;
    // The 99/4P starts its video with this routine too, despite the name.
    machine.video_start = video_start_ti99_4ev;
    machine.video_update = video_update_v9938;
}

void construct_ti99_4ev(MachineDescription& machine) {
    add_console_cpu(machine, true);
    add_evpc_video(machine);
    add_sound(machine);
}

/// The 99/4P has a DAC that nothing in it writes.
constexpr DacInterface unused_dac = {.mixing_levels = {20}};

// Takes the CPU from the SGCPU but video, machine init and machine stop from add_evpc_video, so a
// change made there for the 4A with EVPC also changes this machine.
void construct_ti99_4p(MachineDescription& machine) {
    add_sgcpu_cpu(machine);
    add_evpc_video(machine);
    machine_add_sound(machine, "psg", psg);
    machine_add_sound(machine, "speech", speech);
    machine_add_sound(machine, "dac", unused_dac);
    machine_add_sound(machine, "tapes", tapes);
}

void device_config_ti99_4x(DeviceConfigBlock& config) {
    config.add(cassette_device_specify({.count = 2}));
    // The three slots share one pair of load and unload routines and one size limit, whatever the
    // file's extension.
    config.add(cartslot_specify({
        .count = 3,
        .extensions = "bin c d g m crom drom grom mrom",
        .max_size = CARTRIDGE_GROM_SIZE,
        .load = cartridge_load,
        .unload = cartridge_unload,
    }));
    add_card_devices(config);
}

// Unlike the consoles, this machine offers no cartridge slots, only two cassettes and the cards'
// devices.
void device_config_ti99_4p(DeviceConfigBlock& config) {
    config.add(cassette_device_specify({.count = 2}));
    add_card_devices(config);
}

// ---- Firmware. Every list holds the cards' firmware and the speech memory, which may be missing.

constexpr u32 CPU_REGION_FLAGS = ROMREGION_16BIT | ROMREGION_BIG_ENDIAN;

/// The disk controllers' and the RS232 card's firmware.
constexpr RomModule card_roms[] = {
    rom_region(CARD_REGION, CARD_REGION_SIZE),
    rom_file("disk.bin", TI_FDC_DSR, 0x2000, crc(0x8F7DF93F), ROM_OPTIONAL),
    rom_file("bwg.bin", BWG_DSR, 0x8000, crc(0x06F1EC89), ROM_OPTIONAL),
    rom_file("hfdc.bin", HFDC_DSR, 0x4000, crc(0x66FBE0ED), ROM_OPTIONAL),
    rom_file("rs232.bin", RS232_DSR, 0x1000, crc(0xEAB382FB), ROM_OPTIONAL),
};

// A region with no file after it: the list reserves the memory but loads nothing into it.
constexpr RomModule HSGPL_MEMORY = rom_region(HSGPL_REGION, HSGPL_REGION_SIZE);
// This entry names no region, so it falls into the one opened last before it. It must follow
// card_roms directly; placed after HSGPL_MEMORY it would load into the wrong region. It is also
// not optional, unlike the files in card_roms.
constexpr RomModule EVPC_ROM = rom_file("evpcdsr.bin", EVPC_DSR, 0x10000, crc(0xA062B75D));
constexpr RomModule SPEECH_ROM = rom_file("spchrom.bin", 0x0000, 0x8000, crc(0x58B155F7), ROM_OPTIONAL);

/// The speech memory's region, holding `file`.
constexpr std::array<RomModule, 2> speech_memory(RomModule file) { return {rom_region(REGION_SOUND1, 0x8000), file}; }

// The two 4 KiB CPU files interleave: u610 fills the even addresses from 0x0000 and u611 the odd
// ones from 0x0001, making 8 KiB of big-endian words with u610 as the high bytes. The GROM files
// start 0x2000 apart but hold 0x1800 bytes each, which leaves a gap of 0x800 after each one.
constexpr RomModule ti99_4_console_roms[] = {
    rom_region(REGION_CPU1, CPU_REGION_SIZE, CPU_REGION_FLAGS),
    rom_file("u610.bin", 0x0000, 0x1000, crc(0x6FCF4B15), ROM_16_BYTE),
    rom_file("u611.bin", 0x0001, 0x1000, crc(0x491C21D1), ROM_16_BYTE),
    rom_region(GROM_REGION, 0x10000),
    rom_file("u500.bin", 0x0000, 0x1800, crc(0xAA757E13)),
    rom_file("u501.bin", 0x2000, 0x1800, crc(0xC863E460)),
    rom_file("u502.bin", 0x4000, 0x1800, crc(0xB0EDA548)),
};
// The order of the parts matters, since a file belongs to the region entry before it. Each part
// joined here opens its own region.
constexpr auto ti99_4_roms = join(ti99_4_console_roms, card_roms, std::array{HSGPL_MEMORY}, speech_memory(SPEECH_ROM));

/// The 4A's console firmware, with `groms` as its GROM file.
constexpr std::array<RomModule, 4> ti99_4a_console_roms(RomModule groms) {
    // The CPU ROM is one 8 KiB file with both bytes of each word, so it needs no interleaving. The
    // caller's file comes last and so lands in the GROM region; its offset counts from the start
    // of that region.
    return {rom_region(REGION_CPU1, CPU_REGION_SIZE, CPU_REGION_FLAGS),
            rom_file("994arom.bin", 0x0000, 0x2000, crc(0xDB8F33E5)), rom_region(GROM_REGION, 0x10000), groms};
}

// A single GROM file covers 0x0000-0x5FFF, the range over which the 99/4 spreads three files.
constexpr auto ti99_4a_roms = join(ti99_4a_console_roms(rom_file("994agrom.bin", 0x0000, 0x6000, crc(0xAF5C2449))),
                                   card_roms, std::array{HSGPL_MEMORY}, speech_memory(SPEECH_ROM));
// Differs from the plain 4A in its GROM file and in EVPC_ROM, which stands before HSGPL_MEMORY so
// that it still belongs to the card region.
constexpr auto ti99_4ev_roms = join(ti99_4a_console_roms(rom_file("994agr38.bin", 0x0000, 0x6000, crc(0xBDD9F09B))),
                                    card_roms, std::array{EVPC_ROM, HSGPL_MEMORY}, speech_memory(SPEECH_ROM));

const SystemDriver driver_ti99_4 = {
    .source_file = "systems/ti99_4x",
    .name = "ti99_4",
    .description = "TI99/4 Home Computer (US)",
    .year = "1979",
    .maker = "Texas Instruments",
    .machine_constructor = construct_console<TMS9918, 60>,
    .input_port_list = ti99_4_inputs,
    .init = init_ti99_4,
    .rom_list = ti99_4_roms,
    .device_config_constructor = device_config_ti99_4x,
    .flags = GAME_COMPUTER,
};

// A record made by with keeps each field it does not name, here the inputs, init, ROMs and devices
// of the 99/4. The base record has to be defined above the ones derived from it.
const SystemDriver driver_ti99_4e = driver_ti99_4.with({
    .parent = &driver_ti99_4,
    .name = "ti99_4e",
    .description = "TI99/4 Home Computer (Europe)",
    .year = "1980",
    .machine_constructor = construct_console<TMS9929, 50>,
});

// Built from the 99/4's record to share its source file, maker, devices and flags, yet it names no
// parent and so stands as a machine of its own, itself the parent of the next two.
const SystemDriver driver_ti99_4a = driver_ti99_4.with({
    .name = "ti99_4a",
    .description = "TI99/4A Home Computer (US)",
    .year = "1981",
    .machine_constructor = construct_console<TMS9928A, 60>,
    .input_port_list = ti99_4a_inputs,
    .init = init_ti99_4a,
    .rom_list = ti99_4a_roms,
});

const SystemDriver driver_ti99_4ae = driver_ti99_4a.with({
    .parent = &driver_ti99_4a,
    .name = "ti99_4ae",
    .description = "TI99/4A Home Computer (Europe)",
    .machine_constructor = construct_console<TMS9929A, 50>,
});

// Keeps the 4A's inputs, cartridge slots and cassettes; the constructor, init and ROM list change
// together because each has its EVPC version.
const SystemDriver driver_ti99_4ev = driver_ti99_4a.with({
    .parent = &driver_ti99_4a,
    .name = "ti99_4ev",
    .description = "TI99/4A Home Computer with EVPC",
    .year = "1994",
    .machine_constructor = construct_ti99_4ev,
    .init = init_ti99_4ev,
    .rom_list = ti99_4ev_roms,
});

// ---- The 99/4P, whose speech memory is not optional.

constexpr RomModule sgcpu_roms[] = {
    rom_region(REGION_CPU1, SGCPU_REGION_SIZE, CPU_REGION_FLAGS),
    rom_file("sgcpu_hb.bin", SGCPU_ROM, 0x8000, crc(0xAA100730), ROM_16_BYTE),
    rom_file("sgcpu_lb.bin", SGCPU_ROM + 1, 0x8000, crc(0x2A5DC818), ROM_16_BYTE),
};
// The list opens no GROM region, unlike those of the consoles and the 99/8.
constexpr auto ti99_4p_roms = join(sgcpu_roms, card_roms, std::array{EVPC_ROM, HSGPL_MEMORY},
                                   speech_memory(rom_file("spchrom.bin", 0x0000, 0x8000, crc(0x58B155F7))));

const SystemDriver driver_ti99_4p = {
    .source_file = "systems/ti99_4p",
    .name = "ti99_4p",
    .description = "SGCPU (a.k.a. 99/4P)",
    .year = "1996",
    .maker = "snug",
    .machine_constructor = construct_ti99_4p,
    .input_port_list = ti99_4p_inputs,
    .init = init_ti99_4p,
    .rom_list = ti99_4p_roms,
    .device_config_constructor = device_config_ti99_4p,
    .flags = GAME_COMPUTER,
};

// ---- The TI-99/8.

constexpr WaveInterface tape = {.mixing_levels = {20}};

// Sets only the frame rate, video and sound itself, and names no machine init, machine stop or
// vblank length as construct_console does.
template <Tms9928aModel model, int frame_rate> void construct_ti99_8(MachineDescription& machine) {
    add_ti99_8_cpu(machine);
    machine.frame_rate = frame_rate;
    mdrv_tms9928a(machine, {.model = model, .vram_size = 16_KiB, .interrupt_callback = set_video_interrupt});
    machine_add_sound(machine, "psg", psg);
    machine_add_sound(machine, "speech", speech);
    machine_add_sound(machine, "tape", tape);
}

// The same slots, extensions and size limit as the 99/4's, but with one cassette unit and the
// 99/8's own load and unload routines.
void device_config_ti99_8(DeviceConfigBlock& config) {
    config.add(cassette_device_specify({.count = 1}));
    config.add(cartslot_specify({
        .count = 3,
        .extensions = "bin c d g m crom drom grom mrom",
        .max_size = CARTRIDGE_GROM_SIZE,
        .load = cartridge_load_ti99_8,
        .unload = cartridge_unload_ti99_8,
    }));
    add_card_devices(config);
}

/// No good copy of the console's ROM or GROMs is known: any file of the right length will do.
constexpr RomModule ti99_8_console_roms[] = {
    rom_region(REGION_CPU1, TI99_8_REGION_SIZE),
    rom_file("998rom.bin", TI99_8_ROM, 0x8000, NO_DUMP),
    rom_region(GROM_REGION, 0x10000),
    rom_file("998grom.bin", 0x0000, 0x6000, NO_DUMP),
};
// The speech file has the same name and checksum as SPEECH_ROM, but is marked here as a bad dump.
constexpr auto ti99_8_roms =
    join(ti99_8_console_roms, card_roms, std::array{HSGPL_MEMORY},
         speech_memory(rom_file("spchrom.bin", 0x0000, 0x8000, bad_dump(0x58B155F7), ROM_OPTIONAL)));

const SystemDriver driver_ti99_8 = {
    .source_file = "systems/ti99_8",
    .name = "ti99_8",
    .description = "TI-99/8 Computer (US)",
    .year = "1983",
    .maker = "Texas Instruments",
    .machine_constructor = construct_ti99_8<TMS9928A, 60>,
    .input_port_list = ti99_8_inputs,
    .init = init_ti99_8,
    .rom_list = ti99_8_roms,
    .device_config_constructor = device_config_ti99_8,
    .flags = GAME_COMPUTER,
};

const SystemDriver driver_ti99_8e = driver_ti99_8.with({
    .parent = &driver_ti99_8,
    .name = "ti99_8e",
    .description = "TI-99/8 Computer (Europe)",
    .machine_constructor = construct_ti99_8<TMS9929A, 50>,
});

// ---- The Geneve.

void construct_geneve(MachineDescription& machine) {
    // Sets up everything but the sound. No tape sound is added, in contrast to the other machines.
    add_geneve_hardware(machine);
    machine_add_sound(machine, "psg", psg);
    machine_add_sound(machine, "speech", speech);
}

// Each boot ROM name and checksum gives a separate list with static storage, which a driver record
// can refer to. The boot file is 16 KiB, and the list has no HSGPL region.
template <const char* boot_rom, u32 boot_crc>
constexpr auto geneve_roms = join(std::array{rom_region(REGION_CPU1, GENEVE_REGION_SIZE),
                                             rom_file(boot_rom, GENEVE_ROM, 0x4000, crc(boot_crc))},
                                  card_roms, speech_memory(SPEECH_ROM));
// Named arrays, because a string literal cannot be a template argument for a pointer; an array
// with static storage can.
constexpr char GENEVE_BOOT[] = "genbt100.bin", GENMOD_BOOT[] = "gnmbt100.bin";

const SystemDriver driver_geneve = {
    .source_file = "systems/geneve",
    .name = "geneve",
    .description = "Geneve 9640",
    .year = "1987?",
    .maker = "Myarc",
    .machine_constructor = construct_geneve,
    .input_port_list = geneve_inputs,
    .rom_list = geneve_roms<GENEVE_BOOT, 0x8001E386>,
    .device_config_constructor = device_config_geneve,
    .flags = GAME_COMPUTER,
};

// Shares the Geneve's constructor, inputs and devices; the only functional difference in the
// record is the boot ROM.
const SystemDriver driver_genmod = driver_geneve.with({
    .parent = &driver_geneve,
    .name = "genmod",
    .description = "Geneve 9640 (with Genmod modification)",
    .year = "199??",
    .rom_list = geneve_roms<GENMOD_BOOT, 0x19B89479>,
});

// The records are local to this file and leave it only through this table, so a new driver must be
// added here to belong to the family.
constexpr const SystemDriver* records[] = {&driver_ti99_4,   &driver_ti99_4e, &driver_ti99_4a, &driver_ti99_4ae,
                                           &driver_ti99_4ev, &driver_ti99_4p, &driver_ti99_8,  &driver_ti99_8e,
                                           &driver_geneve,   &driver_genmod};

} // namespace
} // namespace ti99

// A const object at namespace scope is local to its file by default; extern makes it visible to
// others. It holds only addresses, so constinit can guarantee that it is ready before any start-up
// code runs.
extern constinit const Family ti99_family = {.runnable = ti99::records};
