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
// Attached by construct_spectrum_128, so the constructors that build on that one get it too. The
// chip keeps this clock whatever a model does to its processor: construct_ts2068 sets the CPU to
// 3.58 MHz and leaves the sound alone.
constexpr Ay8910Interface sound_generator = {.clock = 1'773'400, .chips = {{.mixing_level = 25}}};

/// One pair of routines decodes all of a model's ports.
template <ReadHandler8 read, WriteHandler8 write> void set_ports(MachineDescription& machine) {
    // Static, so that the maps outlive the call and the slot can go on referring to them. Each
    // pair of handlers instantiates its own function with its own two arrays. One range spans the
    // 16-bit port space, which leaves the decoding to the handlers.
    static constexpr ReadRange8 read_map[] = {{0x0000, 0xFFFF, read}};
    static constexpr WriteRange8 write_map[] = {{0x0000, 0xFFFF, write}};
    // The slot is found by its tag, so the processor must have been added before this runs. A
    // second call replaces the maps of the first, which is how a derived model overrides its base.
    CpuSlot& z80 = machine_find_cpu(machine, "main");
    z80.port_read_map = read_map;
    z80.port_write_map = write_map;
}

// Leaves the port maps as they were; a model that changes both calls set_ports as well.
void set_memory(MachineDescription& machine, ReadMap read_map, WriteMap write_map) {
    CpuSlot& z80 = machine_find_cpu(machine, "main");
    z80.read_map = read_map;
    z80.write_map = write_map;
}

void set_screen(MachineDescription& machine, const BorderGeometry& screen, void (*update)(Bitmap&, const Rect&)) {
    machine.set_screen(screen.pixels.total(), screen.lines.total());
    machine.video_update = update;
}

// The other constructors start from this one, directly or through each other, and then overwrite
// what differs. The base call has to come first: it adds the processor that the helpers look up,
// and run later it would undo the overrides.
void construct_spectrum(MachineDescription& machine) {
    // The port maps are absent here because set_ports fills them in once the slot is in the
    // machine. CPU_16BIT_PORT matters to the handlers: the Spectrum selects keyboard rows with the
    // upper half of the port address.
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
    // At 3,500,000 Hz this gives 3,500,000 / 50.08, or about 69,888 processor cycles a frame.
    // Changing the clock or the rate alone shifts that count, and with it the timing of programs
    // that count cycles.
    machine.frame_rate = 50.08F;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_spectrum;

    set_screen(machine, SCREEN_48, video_update_spectrum);
    machine.palette_size = COLOR_COUNT;
    machine.color_table_len = 256;
    machine.gfx_decode_list = display_thirds;
    machine.palette_init = palette_init_spectrum;
    machine.video_start = video_start_spectrum;
    machine.video_eof = video_eof_spectrum;

    // Sound devices are added, not assigned, so a derived constructor extends this list: a 128K
    // model ends up with these two and the AY chip.
    machine_add_sound(machine, nullptr, beeper);
    machine_add_sound(machine, nullptr, default_wave_interface);
}

// Keeps the 48K machine's processor clock, vertical blank, palette and end-of-frame routine, and
// replaces the maps, frame rate, initialisation and screen.
void construct_spectrum_128(MachineDescription& machine) {
    construct_spectrum(machine);
    set_memory(machine, spectrum_128_readmem, spectrum_128_writemem);
    set_ports<spectrum_128_port_r, spectrum_128_port_w>(machine);
    machine.frame_rate = 50.021F;
    machine.machine_init = machine_init_spectrum_128;
    set_screen(machine, SCREEN_128, video_update_spectrum_128);
    machine_add_sound(machine, nullptr, sound_generator);
}

// The memory maps, screen and sound chip stay those of the 128K machine; the ports, frame rate and
// initialisation are its own.
void construct_spectrum_plus3(MachineDescription& machine) {
    construct_spectrum_128(machine);
    set_ports<spectrum_plus3_port_r, spectrum_plus3_port_w>(machine);
    machine.frame_rate = 50.01F;
    machine.machine_init = machine_init_spectrum_plus3;
}

// Built on the 128K constructor, which brings the sound chip; the memory maps, ports and screen
// that come with it are all replaced below.
void construct_ts2068(MachineDescription& machine) {
    construct_spectrum_128(machine);
    // Changes the slot in place, so the other processor settings survive. With the 60 Hz rate
    // below, a frame is about 59,667 cycles long.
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

// At the inherited 3.58 MHz, 50 frames a second make each frame 71,600 cycles long.
void construct_uk2086(MachineDescription& machine) {
    construct_ts2068(machine);
    machine.frame_rate = 50;
}

// Starts from the 48K machine, unlike construct_ts2068, so it has no AY chip and keeps the 3.5 MHz
// clock and video_eof_spectrum.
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

// set_ports takes a write handler as a template argument, so a model that drops its port writes
// still has to name one.
void ignore_w(Offset, u8) {}

void construct_pentagon(MachineDescription& machine) {
    construct_spectrum_128(machine);
    set_ports<constant_r<0xFF>, ignore_w>(machine);
    machine.machine_init = machine_init_pentagon;
}

// ---- Devices.

void spectrum_device_config(DeviceConfigBlock& config) {
    config.add(cassette_device_specify());
    // The reach depends on the extension: 131,103 bytes for SNA, 38 + 65,535 = 65,573 for SP and
    // 16,777,558 otherwise. An overlong SNA file is still refused, because read_sna checks the
    // image's own length and not the number of bytes it was handed.
    config.add(snapquick_specify(DEVICE_SNAPSHOT, "sna z80 sp", snapshot_load_spectrum)).reach_for =
        spectrum_snapshot_reach;
    // quickload_load_spectrum writes as many bytes as it is given, from the display address on,
    // and checks no length itself; the limit for a screen file is stated here.
    config.add(snapquick_specify(DEVICE_QUICKLOAD, "scr", quickload_load_spectrum)).max_size =
        SPECTRUM_LONGEST_SCREEN_FILE;
}

/// The cartridge takes the place of a 48K model's ROM. The models that page theirs never see it.
void spectrum_device_config_cart(DeviceConfigBlock& config) {
    // Equal bounds mean exactly 16 KB. It must be constexpr to serve as a template argument below.
    constexpr CartridgeLayout whole_rom = {.min_size = 16_KiB, .max_size = 16_KiB};
    spectrum_device_config(config);
    config.add(cartslot_dump<whole_rom>({.extensions = "rom"}));
}

void spectrum_device_config_plus3(DeviceConfigBlock& config) {
    spectrum_device_config(config);
    config.add(dsk_floppy_specify(2));
}

void spectrum_device_config_timex(DeviceConfigBlock& config) {
    spectrum_device_config(config);
    config.add(cartslot_specify({.extensions = "dck",
                                 .max_size = TIMEX_LONGEST_DOCK,
                                 .load = device_load_timex_cart,
                                 .unload = device_unload_timex_cart}));
}

// ---- Firmware.

struct Rom {
    const char* name;
    u32 checksum;
    // Most entries rely on this default; the 8 KB Timex extension and the 32 KB +3e files state
    // their own.
    u32 size = 16_KiB;
};

// The region is the 64 KB that the CPU addresses, with the ROM at its bottom and the rest left for
// the machine's RAM.
constexpr auto fixed_rom(const char* name, u32 checksum) {
    return std::array{rom_region(REGION_CPU1, 64_KiB), rom_file(name, 0, 16_KiB, crc(checksum))};
}

/// One after the other, behind the 64 KB that the CPU addresses.
template <std::size_t count> constexpr auto paged_roms(const Rom (&roms)[count]) {
    std::array<RomModule, 1 + count> list;
    // The offset of the next file, and after the loop the length of the region. For ts2068_roms
    // the 16 KB file goes to PAGED_ROMS, the 8 KB one to PAGED_ROMS + 0x4000, and the region ends
    // at PAGED_ROMS + 0x6000. The order of the arguments is therefore the memory layout.
    u32 end = PAGED_ROMS;
    for (std::size_t i = 0; i < count; ++i) {
        list[1 + i] = rom_file(roms[i].name, end, roms[i].size, crc(roms[i].checksum));
        end += roms[i].size;
    }
    // The region entry stands first in the list but is written last, since its length is known
    // only once the sizes have been added up.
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

constexpr auto spec128_roms = paged_roms({{"zx128_0.rom", 0xE76799D2}, {"zx128_1.rom", 0xB96A36BE}});
constexpr auto spec128s_roms = paged_roms({{"zx128s0.rom", 0x453D86B2}, {"zx128s1.rom", 0x6010E796}});
constexpr auto specpls2_roms = paged_roms({{"zxp2_0.rom", 0x5D2E8C66}, {"zxp2_1.rom", 0x98B1320B}});
constexpr auto specp2fr_roms = paged_roms({{"plus2fr0.rom", 0xC684C535}, {"plus2fr1.rom", 0xF5E509C5}});
constexpr auto specp2sp_roms = paged_roms({{"plus2sp0.rom", 0xE807D06E}, {"plus2sp1.rom", 0x41981D4B}});
constexpr auto specpl2a_roms = paged_roms({{"p2a41_0.rom", 0x30C9F490},
                                           {"p2a41_1.rom", 0xA7916B3F},
                                           {"p2a41_2.rom", 0xC9A0B748},
                                           {"p2a41_3.rom", 0xB88FD6E3}});
constexpr auto specpls3_roms = paged_roms(
    {{"pl3-0.rom", 0x17373DA2}, {"pl3-1.rom", 0xF1D1D99E}, {"pl3-2.rom", 0x3DBF351D}, {"pl3-3.rom", 0x04448EAA}});
constexpr auto specp3sp_roms = paged_roms({{"plus3sp0.rom", 0x1F86147A},
                                           {"plus3sp1.rom", 0xA8AC4966},
                                           {"plus3sp2.rom", 0xF6BB0296},
                                           {"plus3sp3.rom", 0xF6D25389}});
constexpr auto scorpion_roms = paged_roms(
    {{"scorp0.rom", 0x0EB40A09}, {"scorp1.rom", 0x9D513013}, {"scorp2.rom", 0xFD0D3CE1}, {"scorp3.rom", 0x1FE1D003}});
// Two files of 32 KB fill the same 64 KB as the +3's four of 16 KB, so construct_spectrum_plus3
// serves both layouts.
constexpr auto specpl3e_roms = paged_roms({{"roma-en.rom", 0x2D533344, 32_KiB}, {"romb-en.rom", 0xEF8D5D92, 32_KiB}});
constexpr auto specp3es_roms = paged_roms({{"roma-es.rom", 0xBA694B4B, 32_KiB}, {"romb-es.rom", 0x61ED94DB, 32_KiB}});
// Written out by hand because paged_roms needs at least one file. The length is what four 16 KB
// ROMs would give.
constexpr RomModule pentagon_roms[] = {rom_region(REGION_CPU1, PAGED_ROMS + 64_KiB)};

// ---- Records.

constexpr const char *SINCLAIR = "Sinclair Research", *AMSTRAD = "Amstrad plc";

// The 48K machine and its clones: others with upgraded firmware, others from other makers, the Timex models.

const SystemDriver driver_spectrum = {
    .source_file = "systems/spectrum",
    .name = "spectrum",
    .description = "ZX Spectrum",
    .year = "1982",
    .maker = SINCLAIR,
    .machine_constructor = construct_spectrum,
    .input_port_list = input_ports,
    .rom_list = spectrum_roms,
    .device_config_constructor = spectrum_device_config_cart,
    .flags = GAME_COMPUTER,
};

// Fields not named here keep the value of the record that with() is called on. The flags are
// combined with the base's because naming the field replaces it, and GAME_COMPUTER would be lost.
const SystemDriver driver_specpls4 = driver_spectrum.with({
    .parent = &driver_spectrum,
    .name = "specpls4",
    .description = "ZX Spectrum +4",
    .year = "2000",
    .rom_list = specpls4_roms,
    .flags = driver_spectrum.flags | GAME_REPLACED_FIRMWARE,
});

// Taken from driver_specpls4 and not from driver_spectrum, so that the parent and the
// replaced-firmware flag come along. The next four records do the same.
const SystemDriver driver_specbusy = driver_specpls4.with({
    .name = "specbusy",
    .description = "ZX Spectrum (BusySoft Upgrade v1.18)",
    .year = "1994",
    .rom_list = specbusy_roms,
});

const SystemDriver driver_specpsch = driver_specpls4.with({
    .name = "specpsch",
    .description = "ZX Spectrum (Psycho Upgrade)",
    .year = "????",
    .rom_list = specpsch_roms,
});

const SystemDriver driver_specwarl = driver_specpls4.with({
    .name = "specwarl",
    .description = "ZX Spectrum (Upgrade ROM)",
    .year = "????",
    .rom_list = specwarl_roms,
});

const SystemDriver driver_specyad = driver_specpls4.with({
    .name = "specyad",
    .description = "ZX Spectrum (1985 Upgrade ROM)",
    .year = "1985",
    .rom_list = specyad_roms,
});

const SystemDriver driver_speclec = driver_specpls4.with({
    .name = "speclec",
    .description = "ZX Spectrum (LEC Upgrade)",
    .year = "1987",
    .rom_list = speclec_roms,
});

// Starts again from driver_spectrum, which leaves out the replaced-firmware flag, and therefore
// has to name its parent.
const SystemDriver driver_inves = driver_spectrum.with({
    .parent = &driver_spectrum,
    .name = "inves",
    .description = "Inves Spectrum 48K+",
    .year = "1986",
    .maker = "Investronica",
    .rom_list = inves_roms,
});

const SystemDriver driver_tk90x = driver_inves.with({
    .name = "tk90x",
    .description = "TK-90x Color Computer",
    .year = "1985",
    .maker = "Micro Digital",
    .rom_list = tk90x_roms,
});

const SystemDriver driver_tk95 = driver_tk90x.with({
    .name = "tk95",
    .description = "TK-95 Color Computer",
    .year = "1986",
    .rom_list = tk95_roms,
});

const SystemDriver driver_tc2048 = driver_spectrum.with({
    .parent = &driver_spectrum,
    .name = "tc2048",
    .description = "TC-2048",
    .year = "1984",
    .maker = "Timex of Portugal",
    .machine_constructor = construct_tc2048,
    .rom_list = tc2048_roms,
});

// The snapshot loader compares the running driver's name with "ts2068" to decide whether to set
// the Timex ports and accept TS2068 sound, so renaming this record changes how Z80 files load.
const SystemDriver driver_ts2068 = driver_spectrum.with({
    .parent = &driver_spectrum,
    .name = "ts2068",
    .description = "TS-2068",
    .year = "1983",
    .maker = "Timex Sinclair",
    .machine_constructor = construct_ts2068,
    .rom_list = ts2068_roms,
    .device_config_constructor = spectrum_device_config_timex,
});

const SystemDriver driver_uk2086 = driver_ts2068.with({
    .name = "uk2086",
    .description = "UK-2086 ver. 1.2",
    .year = "1986",
    .maker = "Unipolbrit",
    .machine_constructor = construct_uk2086,
    .rom_list = uk2086_roms,
});

// The 128K machine and its clones: Amstrad's +2 and +3, and the +3e firmware.

const SystemDriver driver_spec128 = driver_spectrum.with({
    .name = "spec128",
    .description = "ZX Spectrum 128",
    .year = "1986",
    .machine_constructor = construct_spectrum_128,
    .rom_list = spec128_roms,
    .flags = GAME_COMPUTER | GAME_NOT_WORKING,
});

// driver_spec128 names no parent, so this record does, and the Amstrad models derived from it
// inherit that parent along with GAME_NOT_WORKING.
const SystemDriver driver_spec128s = driver_spec128.with({
    .parent = &driver_spec128,
    .name = "spec128s",
    .description = "ZX Spectrum 128 (Spain)",
    .year = "1985",
    .rom_list = spec128s_roms,
});

const SystemDriver driver_specpls2 = driver_spec128s.with({
    .name = "specpls2",
    .description = "ZX Spectrum +2",
    .year = "1986",
    .maker = AMSTRAD,
    .rom_list = specpls2_roms,
});

const SystemDriver driver_specp2fr = driver_specpls2.with({
    .name = "specp2fr",
    .description = "ZX Spectrum +2 (France)",
    .rom_list = specp2fr_roms,
});

const SystemDriver driver_specp2sp = driver_specpls2.with({
    .name = "specp2sp",
    .description = "ZX Spectrum +2 (Spain)",
    .rom_list = specp2sp_roms,
});

// The step from the 128K hardware to the +3's: the constructor and the floppy drives change here,
// and the +3 records below differ from this one in names, ROMs, year or flags.
const SystemDriver driver_specpl2a = driver_specpls2.with({
    .name = "specpl2a",
    .description = "ZX Spectrum +2a",
    .year = "1987",
    .machine_constructor = construct_spectrum_plus3,
    .rom_list = specpl2a_roms,
    .device_config_constructor = spectrum_device_config_plus3,
});

const SystemDriver driver_specpls3 = driver_specpl2a.with({
    .name = "specpls3",
    .description = "ZX Spectrum +3",
    .rom_list = specpls3_roms,
});

const SystemDriver driver_specp3sp = driver_specpls3.with({
    .name = "specp3sp",
    .description = "ZX Spectrum +3 (Spain)",
    .rom_list = specp3sp_roms,
});

// Combining with the base's flags keeps GAME_NOT_WORKING, which has come down from driver_spec128.
const SystemDriver driver_specpl3e = driver_specpls3.with({
    .name = "specpl3e",
    .description = "ZX Spectrum +3e",
    .year = "2000",
    .rom_list = specpl3e_roms,
    .flags = driver_specpls3.flags | GAME_REPLACED_FIRMWARE,
});

const SystemDriver driver_specp3es = driver_specpl3e.with({
    .name = "specp3es",
    .description = "ZX Spectrum +3e (Spain)",
    .rom_list = specp3es_roms,
});

// The models that spectrum_family offers as runnable. A new record must be added here as well as
// defined, and above this point, since the array takes its address.
constexpr const SystemDriver* records[] = {
    &driver_spectrum, &driver_specpls4, &driver_specbusy, &driver_specpsch, &driver_specwarl, &driver_specyad,
    &driver_speclec,  &driver_inves,    &driver_tk90x,    &driver_tk95,     &driver_tc2048,   &driver_ts2068,
    &driver_uk2086,   &driver_spec128,  &driver_spec128s, &driver_specpls2, &driver_specpl2a, &driver_specpls3,
    &driver_specp2fr, &driver_specp2sp, &driver_specp3sp, &driver_specpl3e, &driver_specp3es,
};

} // namespace

// Taken from driver_spec128, so it has no parent and is marked as not working. It is defined after
// records and is not listed there, nor is driver_pentagon.
const SystemDriver driver_scorpion = driver_spec128.with({
    .name = "scorpion",
    .description = "Zs Scorpion 256",
    .year = "????",
    .maker = "Scorpion",
    .machine_constructor = construct_scorpion,
    .rom_list = scorpion_roms,
    .device_config_constructor = spectrum_device_config_plus3,
});

// The base has no parent to pass on, so one is named; the year, flags and floppy configuration are
// the Scorpion's.
const SystemDriver driver_pentagon = driver_scorpion.with({
    .parent = &driver_spectrum,
    .name = "pentagon",
    .description = "Pentagon",
    .maker = "???",
    .machine_constructor = construct_pentagon,
    .rom_list = pentagon_roms,
});

} // namespace spectrum

// A const object at namespace scope is local to its source file unless declared extern. constinit
// requires the initialiser to be a constant, so the family can be used during other files'
// start-up; the array of addresses satisfies that.
extern constinit const Family spectrum_family = {.runnable = spectrum::records};
