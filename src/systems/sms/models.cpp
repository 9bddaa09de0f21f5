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

void construct_sms(MachineDescription& machine) {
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
    machine.video_update = video_update_generic_bitmapped;

    machine_add_sound(machine, nullptr, tone_generator);
}

void construct_sms_pal(MachineDescription& machine) {
    construct_sms(machine);
    machine_find_cpu(machine, "main").vblanks_per_frame = PAL_LINES;
    machine.frame_rate = 50;
    machine.set_screen(SCREEN_WIDTH, PAL_LINES, {28, 312, 9, 303});
}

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

template <bool game_gear, Cartridge cartridge> void device_config_sms(DeviceConfigBlock& config) {
    config.add(
        cartslot_specify({.extensions = game_gear ? "gg" : "sms", .flags = cartridge, .load = device_load_sms_cart}));
}

/// What the records of one kind of machine share.
struct Board {
    MachineConstructor constructor;
    void (*init)();
    void (*cartridge_optional)(DeviceConfigBlock&);
    void (*cartridge_required)(DeviceConfigBlock&);
};

template <Model kind> constexpr Board board(MachineConstructor constructor) {
    return {constructor, [] { init_sms(kind); }, device_config_sms<kind.game_gear, OPTIONAL>,
            device_config_sms<kind.game_gear, REQUIRED>};
}

constexpr Board NTSC = board<Model{}>(construct_sms);
constexpr Board PAL = board<Model{}>(construct_sms_pal);
constexpr Board JAPANESE = board<Model{.japanese = true}>(construct_sms_pal);
constexpr Board JAPANESE_FM = board<Model{.japanese = true, .fm_unit = true}>(construct_sms_fm);
constexpr Board GAME_GEAR = board<Model{.game_gear = true}>(construct_gamegear);
constexpr Board JAPANESE_GAME_GEAR = board<Model{.game_gear = true, .japanese = true}>(construct_gamegear);

// ---- Firmware.

constexpr RomModule no_bios[] = {rom_region(REGION_CPU1, 64_KiB)};

constexpr auto with_bios(const char* file, u32 size, RomHash hash) {
    return join(no_bios, std::array{rom_region(BIOS_REGION, size), rom_file(file, 0, size, hash)});
}

constexpr auto bios_13 = with_bios("bios13.rom", 8_KiB, crc(0x5AD6EDAC));
constexpr auto hacked_bios_13 = with_bios("bios13fx.rom", 8_KiB, crc(0x0072ED54));
constexpr auto alex_kidd_bios = with_bios("akbios.rom", 128_KiB, crc(0xCF4A09EA));
constexpr auto sonic_bios = with_bios("sonbios.rom", 256_KiB, crc(0x81C3476B));
constexpr auto safari_hunt_bios = with_bios("hshbios.rom", 128_KiB, crc(0x91E93385));
constexpr auto hang_on_bios = with_bios("hangbios.rom", 128_KiB, crc(0x8EDF7AC6));
constexpr auto japanese_bios = with_bios("jbios21.rom", 8_KiB, crc(0x48D44A13));
constexpr auto majesco_bios = with_bios("majbios.rom", 1_KiB, crc(0x0EBEA9D4));

// ---- Records.

SystemDriver record(const SystemDriver& parent, const char* name, const char* year, const char* maker,
                    const Board& board, std::span<const RomModule> roms, Cartridge cartridge, const char* description,
                    const SystemDriver& compatible_parent = driver_0) {
    return {
        .source_file = "systems/sms",
        .parent = &parent,
        .name = name,
        .description = description,
        .year = year,
        .maker = maker,
        .machine_constructor = board.constructor,
        .input_port_list = input_ports,
        .init = board.init,
        .rom_list = roms,
        .device_config_constructor = cartridge == REQUIRED ? board.cartridge_required : board.cartridge_optional,
        .compatible_parent = &compatible_parent,
    };
}

// The two parents head their clones.
extern const SystemDriver systems[21];
constexpr const SystemDriver &driver_sms = systems[0], &driver_gamegear = systems[17];

// clang-format off
const SystemDriver systems[] = {
    record(driver_0, "sms", "1987", "Sega", NTSC, no_bios, REQUIRED,
           "Master System - (NTSC)"),
    record(driver_sms, "smsu13", "1986", "Sega", NTSC, bios_13, OPTIONAL,
           "Master System - (NTSC) US/European BIOS v1.3"),
    record(driver_sms, "smse13", "1986", "Sega", PAL, bios_13, OPTIONAL,
           "Master System - (PAL) US/European BIOS v1.3"),
    record(driver_sms, "smsu13h", "1986", "Sega", NTSC, hacked_bios_13, OPTIONAL,
           "Master System - (NTSC) Hacked US/European BIOS v1.3"),
    record(driver_sms, "smse13h", "1986", "Sega", PAL, hacked_bios_13, OPTIONAL,
           "Master System - (PAL) Hacked US/European BIOS v1.3"),
    record(driver_sms, "smsuam", "1990", "Sega", NTSC, alex_kidd_bios, OPTIONAL,
           "Master System II - (NTSC) US/European BIOS with Alex Kidd in Miracle World"),
    record(driver_sms, "smseam", "1990", "Sega", PAL, alex_kidd_bios, OPTIONAL,
           "Master System II - (PAL) US/European BIOS with Alex Kidd in Miracle World"),
    record(driver_sms, "smsesh", "1990", "Sega", PAL, sonic_bios, OPTIONAL,
           "Master System II - (PAL) European BIOS with Sonic The Hedgehog"),
    record(driver_sms, "smsbsh", "1990", "Tec Toy", PAL, sonic_bios, OPTIONAL,
           "Master System III Compact (Brazil) - (PAL) European BIOS with Sonic The Hedgehog"),
    record(driver_sms, "smsuhs24", "1988", "Sega", NTSC, safari_hunt_bios, OPTIONAL,
           "Master System Plus - (NTSC) US/European BIOS v2.4 with Hang On and Safari Hunt"),
    record(driver_sms, "smsehs24", "1988", "Sega", PAL, safari_hunt_bios, OPTIONAL,
           "Master System Plus - (PAL) US/European BIOS v2.4 with Hang On and Safari Hunt"),
    record(driver_sms, "smsuh34", "1988", "Sega", NTSC, hang_on_bios, OPTIONAL,
           "Master System - (NTSC) US/European BIOS v3.4 with Hang On"),
    record(driver_sms, "smseh34", "1988", "Sega", PAL, hang_on_bios, OPTIONAL,
           "Master System - (PAL) US/European BIOS v3.4 with Hang On"),
    record(driver_sms, "smspal", "1985", "Sega", PAL, no_bios, REQUIRED,
           "Master System - (PAL)"),
    record(driver_sms, "smsj21", "1985", "Sega", JAPANESE_FM, japanese_bios, REQUIRED,
           "Master System - (PAL) Japanese SMS BIOS v2.1"),
    record(driver_sms, "smsm3", "1984", "Sega", JAPANESE, japanese_bios, OPTIONAL,
           "Mark III - (PAL) Japanese SMS BIOS v2.1"),
    record(driver_sms, "smsss", "198?", "Samsung", JAPANESE_FM, japanese_bios, OPTIONAL,
           "Gamboy - (PAL) Japanese SMS BIOS v2.1"),

    record(driver_0, "gamegear", "1990", "Sega", GAME_GEAR, no_bios, REQUIRED,
           "Game Gear - European/American", driver_sms),
    record(driver_gamegear, "gamegj", "1990", "Sega", JAPANESE_GAME_GEAR, no_bios, REQUIRED,
           "Game Gear - Japanese"),
    record(driver_gamegear, "gamg", "1990", "Majesco", GAME_GEAR, majesco_bios, OPTIONAL,
           "Game Gear - European/American Majesco Game Gear BIOS"),
    record(driver_gamegear, "gamgj", "1990", "Majesco", JAPANESE_GAME_GEAR, majesco_bios, OPTIONAL,
           "Game Gear - Japanese Majesco Game Gear BIOS"),
};
// clang-format on

constexpr auto records = tabulate<const SystemDriver*, std::size(systems)>([](int index) { return &systems[index]; });

} // namespace
} // namespace sms

constinit const Family sms_family = {.runnable = sms::records};
