// The Master System, the Mark III and the Game Gear, with each of their BIOSes.
#include "chips/sound/fm/ym2413.h"
#include "chips/sound/sn76496.h"
#include "media/cartslot.h"
#include "systems/families.h"
#include "systems/sms/machine.h"
#include "systems/sms/paging.h"
#include "systems/sms/vdp.h"
#include "video/generic.h"

namespace sms {
namespace {

// ---- Hardware.

constexpr int SCREEN_WIDTH = 342;

constexpr Sn76496Interface tone_generator = {.chips = {{.clock = 4'194'304, .mixing_level = 100}}};
constexpr Ym2413Interface fm_unit = {.clock = 8'000'000, .chips = {{.melody_level = 50, .rhythm_level = 0}}};

// Builds the NTSC machine, from which the constructors below start before they amend what differs.
// A change here reaches the PAL, FM and Game Gear machines too, unless they set the same field
// afterwards.
void construct_sms(MachineDescription& machine) {
    // `vblanks_per_frame` is the number of lines, so the interrupt routine runs once a line: 262
    // lines at 60 frames make 15,720 calls a second, about 229 processor cycles apart. The routine
    // counts lines by itself, modulo the same constant, so another number here would let its count
    // drift from the frame.
    const CpuSlot z80 = {
        .tag = "main",
        .cpu_type = CPU_Z80,
        .clock_hz = 3'597'545,
        .read_map = sms_readmem,
        .write_map = sms_writemem,
        .port_read_map = sms_readport,
        .port_write_map = sms_writeport,
        .vblank_routine = sms_scanline_interrupt,
        .vblanks_per_frame = NTSC_LINES,
    };
    machine_add_cpu(machine, z80);
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_sms;
    machine.nvram_handler = nvram_handler_sms;

    machine.video_flags = VIDEO_RGB_DIRECT;
    machine.set_screen(SCREEN_WIDTH, NTSC_LINES, {28, 312, 9, 252});
    machine.palette_size = COLOR_COUNT;
    machine.video_start = video_start_sms;
    machine.video_update = video_update_generic_shown;

    machine_add_sound(machine, nullptr, tone_generator);
}

// The calls a frame, the frame rate and the screen's height change together. 313 lines at 50
// frames make 15,650 calls a second, so a line keeps nearly the processor time it has under NTSC.
void construct_sms_pal(MachineDescription& machine) {
    construct_sms(machine);
    machine_find_cpu(machine, "main").vblanks_per_frame = PAL_LINES;
    machine.frame_rate = 50;
    // The height also tells the video processor its standard, since `video_start_sms` compares it
    // with `PAL_LINES`. The last bound grows from 252 to 303, by the same 51 lines that 313 has
    // over 262.
    machine.set_screen(SCREEN_WIDTH, PAL_LINES, {28, 312, 9, 303});
}

// Adds the chip to the sound only. The port handlers pass writes on to it when `Model::fm_unit` is
// set, so a record with this constructor needs an init with that flag as well.
void construct_sms_fm(MachineDescription& machine) {
    construct_sms_pal(machine);
    machine_add_sound(machine, nullptr, fm_unit);
}

void construct_gamegear(MachineDescription& machine) {
    construct_sms(machine);
    CpuSlot& z80 = machine_find_cpu(machine, "main");
    z80.port_read_map = gg_readport;
    z80.port_write_map = gg_writeport;
    machine.initial_visible_area = Rect::sized(48, 24, 160, 144);
}

enum Cartridge : u32 { OPTIONAL = 0, REQUIRED = DEVICE_MUST_BE_LOADED };

// Both choices are template arguments, so each combination is a function of its own that a record
// can name. The loader is the same for both consoles.
template <bool game_gear, Cartridge cartridge> void device_config_sms(DeviceConfigBlock& config) {
    config.add(cartslot_specify({.extensions = game_gear ? "gg" : "sms",
                                 .flags = cartridge,
                                 .reach = LONGEST_CARTRIDGE_FILE,
                                 .load = device_load_sms_cart}));
}

/// The driver's init for one model.
template <Model model> void init() { init_sms(model); }

constexpr Model JAPANESE = {.japanese = true}, JAPANESE_FM = {.japanese = true, .fm_unit = true};
constexpr Model GAME_GEAR = {.game_gear = true}, JAPANESE_GAME_GEAR = {.game_gear = true, .japanese = true};

// ---- Firmware.

constexpr RomModule no_bios[] = {rom_region(REGION_CPU1, 64_KiB)};

// The region itself is the sign of a BIOS: the paging code asks whether `BIOS_REGION` is empty,
// and no flag in `Model` says so. One `size` serves both the region and the file.
constexpr auto with_bios(const char* file, u32 size, RomHash hash) {
    return join(no_bios, std::array{rom_region(BIOS_REGION, size), rom_file(file, 0, size, hash)});
}

// At 8 KiB this is less than one page of 16 KiB, so `page_count` comes to 0 and the paging
// registers page nothing while the BIOS is on.
constexpr auto bios_13 = with_bios("bios13.rom", 8_KiB, crc(0x5AD6EDAC));
constexpr auto hacked_bios_13 = with_bios("bios13fx.rom", 8_KiB, crc(0x0072ED54));
constexpr auto alex_kidd_bios = with_bios("akbios.rom", 128_KiB, crc(0xCF4A09EA));
constexpr auto sonic_bios = with_bios("sonbios.rom", 256_KiB, crc(0x81C3476B));
constexpr auto safari_hunt_bios = with_bios("hshbios.rom", 128_KiB, crc(0x91E93385));
constexpr auto hang_on_bios = with_bios("hangbios.rom", 128_KiB, crc(0x8EDF7AC6));
constexpr auto japanese_bios = with_bios("jbios21.rom", 8_KiB, crc(0x48D44A13));
// On a Game Gear `map_bios` shows this 1 KiB first and the cartridge from 0x0400 on, which is also
// where paging of the first slot begins.
constexpr auto majesco_bios = with_bios("majbios.rom", 1_KiB, crc(0x0EBEA9D4));

// ---- Records.

// The Master System without BIOS, its BIOSes and its Japanese forerunners.

const SystemDriver driver_sms = {
    .source_file = "systems/sms",
    .name = "sms",
    .description = "Master System - (NTSC)",
    .year = "1987",
    .maker = "Sega",
    .machine_constructor = construct_sms,
    .input_port_list = input_ports,
    .init = init<Model{}>,
    .rom_list = no_bios,
    .device_config_constructor = device_config_sms<false, REQUIRED>,
};

/// With a BIOS, a cartridge is optional.
const SystemDriver driver_smsu13 = driver_sms.with({
    .parent = &driver_sms,
    .name = "smsu13",
    .description = "Master System - (NTSC) US/European BIOS v1.3",
    .year = "1986",
    .rom_list = bios_13,
    .device_config_constructor = device_config_sms<false, OPTIONAL>,
});

// The television standard lies wholly in the constructor, so a PAL twin keeps the BIOS, the init
// and the optional cartridge of its NTSC record.
const SystemDriver driver_smse13 = driver_smsu13.with({
    .name = "smse13",
    .description = "Master System - (PAL) US/European BIOS v1.3",
    .machine_constructor = construct_sms_pal,
});

const SystemDriver driver_smsu13h = driver_smsu13.with({
    .name = "smsu13h",
    .description = "Master System - (NTSC) Hacked US/European BIOS v1.3",
    .rom_list = hacked_bios_13,
});

const SystemDriver driver_smse13h = driver_smsu13h.with({
    .name = "smse13h",
    .description = "Master System - (PAL) Hacked US/European BIOS v1.3",
    .machine_constructor = construct_sms_pal,
});

const SystemDriver driver_smsuam = driver_smsu13.with({
    .name = "smsuam",
    .description = "Master System II - (NTSC) US/European BIOS with Alex Kidd in Miracle World",
    .year = "1990",
    .rom_list = alex_kidd_bios,
});

const SystemDriver driver_smseam = driver_smsuam.with({
    .name = "smseam",
    .description = "Master System II - (PAL) US/European BIOS with Alex Kidd in Miracle World",
    .machine_constructor = construct_sms_pal,
});

const SystemDriver driver_smsesh = driver_smseam.with({
    .name = "smsesh",
    .description = "Master System II - (PAL) European BIOS with Sonic The Hedgehog",
    .rom_list = sonic_bios,
});

const SystemDriver driver_smsbsh = driver_smsesh.with({
    .name = "smsbsh",
    .description = "Master System III Compact (Brazil) - (PAL) European BIOS with Sonic The Hedgehog",
    .maker = "Tec Toy",
});

const SystemDriver driver_smsuhs24 = driver_smsu13.with({
    .name = "smsuhs24",
    .description = "Master System Plus - (NTSC) US/European BIOS v2.4 with Hang On and Safari Hunt",
    .year = "1988",
    .rom_list = safari_hunt_bios,
});

const SystemDriver driver_smsehs24 = driver_smsuhs24.with({
    .name = "smsehs24",
    .description = "Master System Plus - (PAL) US/European BIOS v2.4 with Hang On and Safari Hunt",
    .machine_constructor = construct_sms_pal,
});

const SystemDriver driver_smsuh34 = driver_smsuhs24.with({
    .name = "smsuh34",
    .description = "Master System - (NTSC) US/European BIOS v3.4 with Hang On",
    .rom_list = hang_on_bios,
});

const SystemDriver driver_smseh34 = driver_smsuh34.with({
    .name = "smseh34",
    .description = "Master System - (PAL) US/European BIOS v3.4 with Hang On",
    .machine_constructor = construct_sms_pal,
});

// Without a BIOS, `reset_paging` starts this machine with the cartridge slot enabled, so there
// must be a cartridge, as `driver_sms` already demands.
const SystemDriver driver_smspal = driver_sms.with({
    .parent = &driver_sms,
    .name = "smspal",
    .description = "Master System - (PAL)",
    .year = "1985",
    .machine_constructor = construct_sms_pal,
});

// The constructor and the init change as a pair: one adds the FM chip, the other lets the ports
// reach it.
const SystemDriver driver_smsj21 = driver_smspal.with({
    .name = "smsj21",
    .description = "Master System - (PAL) Japanese SMS BIOS v2.1",
    .machine_constructor = construct_sms_fm,
    .init = init<JAPANESE_FM>,
    .rom_list = japanese_bios,
});

// Has neither the FM chip nor its flag, so a read of port 0xF2 gives the first joypad port
// instead.
const SystemDriver driver_smsm3 = driver_smspal.with({
    .name = "smsm3",
    .description = "Mark III - (PAL) Japanese SMS BIOS v2.1",
    .year = "1984",
    .init = init<JAPANESE>,
    .rom_list = japanese_bios,
    .device_config_constructor = device_config_sms<false, OPTIONAL>,
});

const SystemDriver driver_smsss = driver_smsj21.with({
    .name = "smsss",
    .description = "Gamboy - (PAL) Japanese SMS BIOS v2.1",
    .year = "198?",
    .maker = "Samsung",
    .device_config_constructor = device_config_sms<false, OPTIONAL>,
});

// The Game Gear runs the Master System's cartridges in its adapter.

const SystemDriver driver_gamegear = driver_sms.with({
    .name = "gamegear",
    .description = "Game Gear - European/American",
    .year = "1990",
    .machine_constructor = construct_gamegear,
    .init = init<GAME_GEAR>,
    .device_config_constructor = device_config_sms<true, REQUIRED>,
    .compatible_parent = &driver_sms,
});

// On a Game Gear the Japanese flag shows to programs as a clear bit 0x40 in port 0.
const SystemDriver driver_gamegj = driver_gamegear.with({
    .parent = &driver_gamegear,
    .name = "gamegj",
    .description = "Game Gear - Japanese",
    .init = init<JAPANESE_GAME_GEAR>,
    .compatible_parent = &driver_0,
});

// Having a BIOS makes the loader stricter: it refuses a cartridge shorter than 32 KiB or without
// the signature at 0x7FF0, which it does not ask of `driver_gamegear`.
const SystemDriver driver_gamg = driver_gamegear.with({
    .parent = &driver_gamegear,
    .name = "gamg",
    .description = "Game Gear - European/American Majesco Game Gear BIOS",
    .maker = "Majesco",
    .rom_list = majesco_bios,
    .device_config_constructor = device_config_sms<true, OPTIONAL>,
    .compatible_parent = &driver_0,
});

const SystemDriver driver_gamgj = driver_gamg.with({
    .name = "gamgj",
    .description = "Game Gear - Japanese Majesco Game Gear BIOS",
    .init = init<JAPANESE_GAME_GEAR>,
});

constexpr const SystemDriver* records[] = {
    &driver_sms,     &driver_smsu13, &driver_smse13, &driver_smsu13h,  &driver_smse13h,  &driver_smsuam,
    &driver_smseam,  &driver_smsesh, &driver_smsbsh, &driver_smsuhs24, &driver_smsehs24, &driver_smsuh34,
    &driver_smseh34, &driver_smspal, &driver_smsj21, &driver_smsm3,    &driver_smsss,    &driver_gamegear,
    &driver_gamegj,  &driver_gamg,   &driver_gamgj};

} // namespace
} // namespace sms

// `extern` gives the constant external linkage, which `const` alone would not, while the records
// stay in their unnamed namespace and are reached through it. `constinit` rejects a list that
// would need building at run time.
extern constinit const Family sms_family = {.runnable = sms::records};
