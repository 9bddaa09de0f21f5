// The MC-10: an MC6803, an MC6847 and 4 KB of RAM, with the Color Computer's tapes.
#include "systems/coco/mc10.h"

#include "base/bits.h"
#include "chips/sound/dac.h"
#include "chips/video/m6847.h"
#include "core/memory.h"
#include "cpu/m6800/m6800.h"
#include "files/file.h"
#include "input/ports.h"
#include "media/cassette.h"
#include "systems/coco/formats.h"
#include "systems/coco/inputs.h"
#include "systems/coco/machine.h"
#include "systems/coco/video.h"

#include <string>

namespace coco {
namespace {

constexpr Offset VIDEO_RAM = 0x4000;
constexpr Offset RAM_MODULE_START = 0x5000, RAM_MODULE_END = 0xBFFE;
constexpr Offset EXTENSION_START = 0xC000, EXTENSION_END = 0xDFFF;

enum Port2 : u8 { TAPE_OUT = 0x01, MODIFIER_KEYS = 0x02, TAPE_IN = 0x10 };

u8 keyboard_strobe;

u8 mc10_port1_r(Offset) { return keyboard_strobe; }
void mc10_port1_w(Offset, u8 data) { keyboard_strobe = data; }

u8 mc10_port2_r(Offset) {
    u8 levels = 0xFF;
    set_bits(levels, MODIFIER_KEYS, bit(scan_keyboard(keyboard_strobe, MODIFIER_ROW + 1), MODIFIER_ROW));
    set_bits(levels, TAPE_IN, cassette_input(cassette_slot()) >= 0);
    return levels;
}

void mc10_port2_w(Offset, u8 data) { cassette_output(cassette_slot(), data & TAPE_OUT ? 1.0 : -1.0); }

u8 mc10_bfff_r(Offset) { return 0x40 | scan_keyboard(keyboard_strobe, MODIFIER_ROW); }

void mc10_bfff_w(Offset, u8 data) {
    m6847_gm2_w(0, bit(data, 2));
    m6847_gm1_w(0, bit(data, 3));
    m6847_gm0_w(0, bit(data, 4));
    m6847_ag_w(0, bit(data, 5));
    m6847_css_w(0, bit(data, 6));
    m6847_set_cannonical_row_height();
    DAC_data_w(0, data & 0x80);
}

// clang-format off
template <typename Row> constexpr std::array<Row, 7> memory_rows(auto internal_registers, auto latch) {
    return {{
        {0x0000, 0x001F, internal_registers},
        {0x0020, 0x007F, HANDLER_NOP},
        {0x0080, 0x00FF, HANDLER_RAM},
        {0x0100, 0x3FFF, HANDLER_NOP},
        {0x4000, 0x4FFF, HANDLER_RAM},
        {0xBFFF, 0xBFFF, latch},
        {0xE000, 0xFFFF, HANDLER_ROM},
    }};
}

constexpr ReadRange8 port_reads[] = {
    {M6803_PORT1, M6803_PORT1, mc10_port1_r},
    {M6803_PORT2, M6803_PORT2, mc10_port2_r},
};

constexpr WriteRange8 port_writes[] = {
    {M6803_PORT1, M6803_PORT1, mc10_port1_w},
    {M6803_PORT2, M6803_PORT2, mc10_port2_w},
};
// clang-format on

constexpr auto memory_reads = memory_rows<ReadRange8>(m6803_internal_registers_r, mc10_bfff_r);
constexpr auto memory_writes = memory_rows<WriteRange8>(m6803_internal_registers_w, mc10_bfff_w);

void install(Offset start, Offset end, HandlerNumber handler) {
    install_mem_read_handler(0, start, end, handler);
    install_mem_write_handler(0, start, end, handler);
}

/// The machine reads the extension's 8 KiB of the file, and a longer one gives its first 8 KiB, as far as a ROM is read
/// as it is opened. One in the system's archive is not inflated for them, as its length may reach gigabytes: a longer
/// member opens empty at its length, and is told as too long and left out, as a missing extension is,
/// where the extension's area would be mapped as ROM over nothing that was read, without a word.
bool load_dos_extension() {
    constexpr std::size_t EXTENSION_SIZE = 8_KiB;
    const FilePtr file = kalp_fopen(driver_mc10.name, "mc10ext.rom", FT_ROM, FileMode::READ, EXTENSION_SIZE);
    if (!file || !kalp_fmember_within(*file, EXTENSION_SIZE,
                                      std::string("extension ROM ") + driver_mc10.name + ".zip/mc10ext.rom"))
        return false;
    kalp_fread(*file, memory_region(REGION_CPU1).subspan(EXTENSION_START, EXTENSION_SIZE));
    return true;
}

void mc10_init_machine() {
    keyboard_strobe = 0xFF;
    const u16 switches = readinputport(MC10_CONFIG_PORT);
    const bool extended = (switches & MC10_DOS_EXTENSION) && load_dos_extension();
    install(RAM_MODULE_START, RAM_MODULE_END, switches & MC10_RAM_MODULE ? HANDLER_RAM : HANDLER_NOP);
    install(EXTENSION_START, EXTENSION_END, extended ? HANDLER_ROM : HANDLER_NOP);
}

bool video_start_mc10() {
    return video_start_m6847({
        .type = M6847_ORIGINAL_NTSC,
        .artifact_port = MC10_CONFIG_PORT,
        .ram = memory_region(REGION_CPU1).first(32_KiB),
        .character_callback = dragon_charproc,
        .initial_video_offset = VIDEO_RAM,
    });
}

constexpr DacInterface sound_bit = {.mixing_levels = {100}};

void construct_mc10(MachineDescription& machine) {
    const CpuSlot cpu = {
        .tag = "main",
        .cpu_type = CPU_M6803,
        .clock_hz = CPU_CLOCK,
        .read_map = memory_reads,
        .write_map = memory_writes,
        .port_read_map = port_reads,
        .port_write_map = port_writes,
        .vblank_routine = m6847_vh_interrupt,
        .vblanks_per_frame = M6847_INTERRUPTS_PER_FRAME,
    };
    machine_add_cpu(machine, cpu);
    machine.frame_rate = 60;
    machine.machine_init = mc10_init_machine;
    mdrv_m6847(machine, video_start_mc10);
    machine_add_sound(machine, nullptr, sound_bit);
}

void sysconfig_mc10(DeviceConfigBlock& config) {
    config.add(cassette_device_specify({.formats = coco_cassette_formats}));
}

constexpr RomModule roms[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("mc10.rom", 0xE000, 8_KiB, crc(0x11FDA97E)),
};

} // namespace

const SystemDriver driver_mc10 = {
    .source_file = "systems/mc10",
    .name = "mc10",
    .description = "MC-10",
    .year = "1983",
    .maker = "Tandy Radio Shack",
    .machine_constructor = construct_mc10,
    .input_port_list = mc10_ports,
    .rom_list = roms,
    .device_config_constructor = sysconfig_mc10,
    .flags = GAME_COMPUTER,
};

} // namespace coco
