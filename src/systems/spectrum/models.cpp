// The ZX Spectrum, its 128K successors, the Timex machines and the clones.
#include "chips/sound/ay8910.h"
#include "chips/sound/speaker.h"
#include "chips/sound/wave.h"
#include "core/interrupts.h"
#include "media/cartslot.h"
#include "media/cassette.h"
#include "media/formats/dsk.h"
#include "media/snapquick.h"
#include "systems/families.h"
#include "systems/spectrum/machine.h"
#include "systems/spectrum/video.h"

namespace spectrum {
namespace {

// ---- Hardware.

constexpr SpeakerInterface beeper = {.mixing_levels = {50}};
constexpr Ay8910Interface sound_generator = {.clock = 1'773'400, .chips = {{.mixing_level = 25}}};

/// One pair of routines decodes all of a model's ports.
template <ReadHandler8 read, WriteHandler8 write> void set_ports(MachineDescription& machine) {
    static constexpr ReadRange8 read_map[] = {{0x0000, 0xFFFF, read}};
    static constexpr WriteRange8 write_map[] = {{0x0000, 0xFFFF, write}};
    CpuSlot& z80 = machine_find_cpu(machine, "main");
    z80.port_read_map = read_map;
    z80.port_write_map = write_map;
}

void set_memory(MachineDescription& machine, ReadMap read_map, WriteMap write_map) {
    CpuSlot& z80 = machine_find_cpu(machine, "main");
    z80.read_map = read_map;
    z80.write_map = write_map;
}

void set_screen(MachineDescription& machine, const BorderGeometry& screen, void (*update)(Bitmap&, const Rect&)) {
    machine.set_screen(screen.pixels.total(), screen.lines.total());
    machine.video_update = update;
}

void construct_spectrum(MachineDescription& machine) {
    const CpuSlot z80 = {
        .tag = "main",
        .cpu_type = CPU_Z80,
        .clock_hz = 3'500'000,
        .flags = CPU_16BIT_PORT,
        .read_map = spectrum_readmem,
        .write_map = spectrum_writemem,
        .vblank_routine = irq0_line_pulse,
    };
    machine_add_cpu(machine, z80);
    set_ports<spectrum_port_r, spectrum_port_w>(machine);
    machine.frame_rate = 50.08F;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_spectrum;

    set_screen(machine, SCREEN_48, video_update_spectrum);
    machine.palette_size = COLOR_COUNT;
    machine.palette_init = palette_init_spectrum;
    machine.video_start = video_start_spectrum;
    machine.video_eof = video_eof_spectrum;

    machine_add_sound(machine, nullptr, beeper);
    machine_add_sound(machine, nullptr, default_wave_interface);
}

void construct_spectrum_128(MachineDescription& machine) {
    construct_spectrum(machine);
    set_memory(machine, spectrum_128_readmem, spectrum_128_writemem);
    set_ports<spectrum_128_port_r, spectrum_128_port_w>(machine);
    machine.frame_rate = 50.021F;
    machine.machine_init = machine_init_spectrum_128;
    set_screen(machine, SCREEN_128, video_update_spectrum_128);
    machine_add_sound(machine, nullptr, sound_generator);
}

void construct_spectrum_plus3(MachineDescription& machine) {
    construct_spectrum_128(machine);
    set_ports<spectrum_plus3_port_r, spectrum_plus3_port_w>(machine);
    machine.frame_rate = 50.01F;
    machine.machine_init = machine_init_spectrum_plus3;
}

void construct_ts2068(MachineDescription& machine) {
    construct_spectrum_128(machine);
    machine_find_cpu(machine, "main").clock_hz = 3'580'000;
    set_memory(machine, ts2068_readmem, ts2068_writemem);
    set_ports<ts2068_port_r, ts2068_port_w>(machine);
    machine.frame_rate = 60;
    machine.machine_init = machine_init_ts2068;
    machine.machine_stop = machine_stop_ts2068;
    set_screen(machine, SCREEN_TS2068, video_update_ts2068);
    machine.video_flags = VIDEO_PIXEL_ASPECT_RATIO_1_2;
    machine.video_eof = video_eof_ts2068;
}

void construct_uk2086(MachineDescription& machine) {
    construct_ts2068(machine);
    machine.frame_rate = 50;
}

void construct_tc2048(MachineDescription& machine) {
    construct_spectrum(machine);
    set_memory(machine, tc2048_readmem, tc2048_writemem);
    set_ports<tc2048_port_r, tc2048_port_w>(machine);
    machine.frame_rate = 50;
    machine.machine_init = machine_init_tc2048;
    set_screen(machine, SCREEN_TC2048, video_update_tc2048);
    machine.video_flags = VIDEO_PIXEL_ASPECT_RATIO_1_2;
}

void construct_scorpion(MachineDescription& machine) {
    construct_spectrum_128(machine);
    set_ports<scorpion_port_r, scorpion_port_w>(machine);
    machine.machine_init = machine_init_scorpion;
}

void ignore_w(Offset, u8) {}

void construct_pentagon(MachineDescription& machine) {
    construct_spectrum_128(machine);
    set_ports<constant_r<0xFF>, ignore_w>(machine);
    machine.machine_init = machine_init_pentagon;
}

// ---- Devices.

void spectrum_device_config(DeviceConfigBlock& config) {
    config.add(cassette_device_specify());
    config.add(snapquick_specify(DEVICE_SNAPSHOT, "sna z80 sp", snapshot_load_spectrum));
    config.add(snapquick_specify(DEVICE_QUICKLOAD, "scr", quickload_load_spectrum));
}

/// The cartridge takes the place of a 48K model's ROM. The models that page theirs never see it.
void spectrum_device_config_cart(DeviceConfigBlock& config) {
    constexpr CartridgeLayout whole_rom = {.min_size = 16_KiB, .max_size = 16_KiB};
    spectrum_device_config(config);
    config.add(cartslot_specify({.extensions = "rom", .load = cartslot_loader<whole_rom>}));
}

void spectrum_device_config_plus3(DeviceConfigBlock& config) {
    spectrum_device_config(config);
    config.add(dsk_floppy_specify(2));
}

void spectrum_device_config_timex(DeviceConfigBlock& config) {
    spectrum_device_config(config);
    config.add(
        cartslot_specify({.extensions = "dck", .load = device_load_timex_cart, .unload = device_unload_timex_cart}));
}

/// What the records of one kind of machine share.
struct Kind {
    MachineConstructor constructor;
    void (*devices)(DeviceConfigBlock&);
    u32 flags = 0;
};

constexpr Kind ZX_48 = {construct_spectrum, spectrum_device_config_cart};
constexpr Kind ZX_48_UPGRADED = {construct_spectrum, spectrum_device_config_cart, GAME_REPLACED_FIRMWARE};
constexpr Kind ZX_128 = {construct_spectrum_128, spectrum_device_config_cart, GAME_NOT_WORKING};
constexpr Kind PLUS_3 = {construct_spectrum_plus3, spectrum_device_config_plus3, GAME_NOT_WORKING};
constexpr Kind PLUS_3E = {PLUS_3.constructor, PLUS_3.devices, PLUS_3.flags | GAME_REPLACED_FIRMWARE};
constexpr Kind TC2048 = {construct_tc2048, spectrum_device_config_cart};
constexpr Kind TS2068 = {construct_ts2068, spectrum_device_config_timex};
constexpr Kind UK2086 = {construct_uk2086, spectrum_device_config_timex};
constexpr Kind SCORPION = {construct_scorpion, spectrum_device_config_plus3, GAME_NOT_WORKING};
constexpr Kind PENTAGON = {construct_pentagon, spectrum_device_config_plus3, GAME_NOT_WORKING};

// ---- Firmware.

struct Rom {
    const char* name;
    u32 checksum;
    u32 size = 16_KiB;
};

constexpr auto fixed_rom(const char* name, u32 checksum) {
    return std::array{rom_region(REGION_CPU1, 64_KiB), rom_file(name, 0, 16_KiB, crc(checksum))};
}

/// One after the other, behind the 64 KB that the CPU addresses.
template <std::size_t count> constexpr auto paged_roms(const Rom (&roms)[count]) {
    std::array<RomModule, 1 + count> list;
    u32 end = PAGED_ROMS;
    for (std::size_t i = 0; i < count; ++i) {
        list[1 + i] = rom_file(roms[i].name, end, roms[i].size, crc(roms[i].checksum));
        end += roms[i].size;
    }
    list[0] = rom_region(REGION_CPU1, end);
    return list;
}

constexpr auto spectrum_roms = fixed_rom("spectrum.rom", 0xDDEE531F);
constexpr auto specpls4_roms = fixed_rom("plus4.rom", 0x7E0F47CB);
constexpr auto specbusy_roms = fixed_rom("48-busy.rom", 0x1511CDDB);
constexpr auto specpsch_roms = fixed_rom("48-psych.rom", 0xCD60B589);
constexpr auto specwarl_roms = fixed_rom("48-quabe.rom", 0xABF18C45);
constexpr auto specyad_roms = fixed_rom("48-yad.rom", 0xD1BE99EE);
constexpr auto speclec_roms = fixed_rom("80-lec.rom", 0x5B5C92B1);
constexpr auto inves_roms = fixed_rom("inves.rom", 0x8FF7A4D1);
constexpr auto tk90x_roms = fixed_rom("tk90x.rom", 0x3E785F6F);
constexpr auto tk95_roms = fixed_rom("tk95.rom", 0x17368E07);
constexpr auto tc2048_roms = fixed_rom("tc2048.rom", 0xF1B5FA67);

constexpr Rom timex_extension = {"ts2068_x.rom", 0xAE16233A, 8_KiB};
constexpr auto ts2068_roms = paged_roms({{"ts2068_h.rom", 0xBF44EC3F}, timex_extension});
constexpr auto uk2086_roms = paged_roms({{"uk2086_h.rom", 0x5DDC0CA2}, timex_extension});

// clang-format off
constexpr auto spec128_roms  = paged_roms({{"zx128_0.rom",  0xE76799D2}, {"zx128_1.rom",  0xB96A36BE}});
constexpr auto spec128s_roms = paged_roms({{"zx128s0.rom",  0x453D86B2}, {"zx128s1.rom",  0x6010E796}});
constexpr auto specpls2_roms = paged_roms({{"zxp2_0.rom",   0x5D2E8C66}, {"zxp2_1.rom",   0x98B1320B}});
constexpr auto specp2fr_roms = paged_roms({{"plus2fr0.rom", 0xC684C535}, {"plus2fr1.rom", 0xF5E509C5}});
constexpr auto specp2sp_roms = paged_roms({{"plus2sp0.rom", 0xE807D06E}, {"plus2sp1.rom", 0x41981D4B}});
constexpr auto specpl2a_roms = paged_roms({{"p2a41_0.rom",  0x30C9F490}, {"p2a41_1.rom",  0xA7916B3F},
                                           {"p2a41_2.rom",  0xC9A0B748}, {"p2a41_3.rom",  0xB88FD6E3}});
constexpr auto specpls3_roms = paged_roms({{"pl3-0.rom",    0x17373DA2}, {"pl3-1.rom",    0xF1D1D99E},
                                           {"pl3-2.rom",    0x3DBF351D}, {"pl3-3.rom",    0x04448EAA}});
constexpr auto specp3sp_roms = paged_roms({{"plus3sp0.rom", 0x1F86147A}, {"plus3sp1.rom", 0xA8AC4966},
                                           {"plus3sp2.rom", 0xF6BB0296}, {"plus3sp3.rom", 0xF6D25389}});
constexpr auto scorpion_roms = paged_roms({{"scorp0.rom",   0x0EB40A09}, {"scorp1.rom",   0x9D513013},
                                           {"scorp2.rom",   0xFD0D3CE1}, {"scorp3.rom",   0x1FE1D003}});
constexpr auto specpl3e_roms = paged_roms({{"roma-en.rom",  0x2D533344, 32_KiB}, {"romb-en.rom", 0xEF8D5D92, 32_KiB}});
constexpr auto specp3es_roms = paged_roms({{"roma-es.rom",  0xBA694B4B, 32_KiB}, {"romb-es.rom", 0x61ED94DB, 32_KiB}});
// clang-format on
constexpr RomModule pentagon_roms[] = {rom_region(REGION_CPU1, PAGED_ROMS + 64_KiB)};

// ---- Records.

SystemDriver record(const SystemDriver& parent, const char* name, const char* year, const char* maker, const Kind& kind,
                    std::span<const RomModule> roms, const char* description) {
    return {
        .source_file = "systems/spectrum",
        .parent = &parent,
        .name = name,
        .description = description,
        .year = year,
        .maker = maker,
        .machine_constructor = kind.constructor,
        .input_port_list = input_ports,
        .rom_list = roms,
        .device_config_constructor = kind.devices,
        .flags = GAME_COMPUTER | kind.flags,
    };
}

// The two parents head their clones.
extern const SystemDriver systems[23];
constexpr const SystemDriver &zx48 = systems[0], &zx128 = systems[13];
constexpr const char *SINCLAIR = "Sinclair Research", *AMSTRAD = "Amstrad plc";

// clang-format off
const SystemDriver systems[] = {
    record(driver_0, "spectrum", "1982", SINCLAIR, ZX_48, spectrum_roms, "ZX Spectrum"),
    record(zx48, "specpls4", "2000", SINCLAIR, ZX_48_UPGRADED, specpls4_roms, "ZX Spectrum +4"),
    record(zx48, "specbusy", "1994", SINCLAIR, ZX_48_UPGRADED, specbusy_roms, "ZX Spectrum (BusySoft Upgrade v1.18)"),
    record(zx48, "specpsch", "????", SINCLAIR, ZX_48_UPGRADED, specpsch_roms, "ZX Spectrum (Psycho Upgrade)"),
    record(zx48, "specwarl", "????", SINCLAIR, ZX_48_UPGRADED, specwarl_roms, "ZX Spectrum (Upgrade ROM)"),
    record(zx48, "specyad",  "1985", SINCLAIR, ZX_48_UPGRADED, specyad_roms,  "ZX Spectrum (1985 Upgrade ROM)"),
    record(zx48, "speclec",  "1987", SINCLAIR, ZX_48_UPGRADED, speclec_roms,  "ZX Spectrum (LEC Upgrade)"),
    record(zx48, "inves",    "1986", "Investronica",      ZX_48,  inves_roms,  "Inves Spectrum 48K+"),
    record(zx48, "tk90x",    "1985", "Micro Digital",     ZX_48,  tk90x_roms,  "TK-90x Color Computer"),
    record(zx48, "tk95",     "1986", "Micro Digital",     ZX_48,  tk95_roms,   "TK-95 Color Computer"),
    record(zx48, "tc2048",   "1984", "Timex of Portugal", TC2048, tc2048_roms, "TC-2048"),
    record(zx48, "ts2068",   "1983", "Timex Sinclair",    TS2068, ts2068_roms, "TS-2068"),
    record(zx48, "uk2086",   "1986", "Unipolbrit",        UK2086, uk2086_roms, "UK-2086 ver. 1.2"),

    record(driver_0, "spec128", "1986", SINCLAIR, ZX_128, spec128_roms, "ZX Spectrum 128"),
    record(zx128, "spec128s", "1985", SINCLAIR, ZX_128,  spec128s_roms, "ZX Spectrum 128 (Spain)"),
    record(zx128, "specpls2", "1986", AMSTRAD,  ZX_128,  specpls2_roms, "ZX Spectrum +2"),
    record(zx128, "specpl2a", "1987", AMSTRAD,  PLUS_3,  specpl2a_roms, "ZX Spectrum +2a"),
    record(zx128, "specpls3", "1987", AMSTRAD,  PLUS_3,  specpls3_roms, "ZX Spectrum +3"),
    record(zx128, "specp2fr", "1986", AMSTRAD,  ZX_128,  specp2fr_roms, "ZX Spectrum +2 (France)"),
    record(zx128, "specp2sp", "1986", AMSTRAD,  ZX_128,  specp2sp_roms, "ZX Spectrum +2 (Spain)"),
    record(zx128, "specp3sp", "1987", AMSTRAD,  PLUS_3,  specp3sp_roms, "ZX Spectrum +3 (Spain)"),
    record(zx128, "specpl3e", "2000", AMSTRAD,  PLUS_3E, specpl3e_roms, "ZX Spectrum +3e"),
    record(zx128, "specp3es", "2000", AMSTRAD,  PLUS_3E, specp3es_roms, "ZX Spectrum +3e (Spain)"),
};
// clang-format on

constexpr auto records = tabulate<const SystemDriver*, std::size(systems)>([](int index) { return &systems[index]; });

} // namespace

const SystemDriver driver_scorpion =
    record(driver_0, "scorpion", "????", "Scorpion", SCORPION, scorpion_roms, "Zs Scorpion 256");
const SystemDriver driver_pentagon = record(zx48, "pentagon", "????", "???", PENTAGON, pentagon_roms, "Pentagon");

} // namespace spectrum

constinit const Family spectrum_family = {.runnable = spectrum::records};
