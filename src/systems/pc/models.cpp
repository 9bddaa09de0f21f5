// The PC and XT models with the colour or the monochrome adapter.
#include "chips/io/at_keyboard.h"
#include "chips/io/mc146818.h"
#include "chips/sound/dac.h"
#include "chips/sound/fm/ym3812.h"
#include "chips/sound/saa1099.h"
#include "chips/sound/sn76496.h"
#include "media/floppy_device.h"
#include "media/formats/pc_dsk.h"
#include "media/printer.h"
#include "systems/families.h"
#include "systems/pc/machine.h"
#include "systems/pc/video.h"

namespace pc {
namespace {

// ---- Hardware.

constexpr int PC_CLOCK = 4'772'720, XT_CLOCK = 12'000'000;

// A level of 255 is the top of the mixer's scale of 255, which plays at 25 in 100.
constexpr Ym3812Interface ym3812 = {.clock = 3'579'545, .chips = {{.mixing_level = 255}}};
// Two chips, each at 50 on the left and 50 on the right. The second is given by position, in the
// same order of left and right.
constexpr Saa1099Interface saa1099 = {.chips = {{.left_level = 50, .right_level = 50}, {50, 50}}};

/// The CPU and the timing, with the frame routine four times a frame.
void construct_board(MachineDescription& machine, CpuType cpu, int clock, void (*frame_interrupt)(),
                     void (*machine_init)()) {
    // The four maps are the plain PC's. A model with maps of its own finds this slot again by the
    // tag "main" and replaces them, so the tag here and the one in those constructors must stay
    // the same.
    machine_add_cpu(machine, {.tag = "main",
                              .cpu_type = cpu,
                              .clock_hz = clock,
                              .read_map = pc_readmem,
                              .write_map = pc_writemem,
                              .port_read_map = pc_readport,
                              .port_write_map = pc_writeport,
                              .vblank_routine = frame_interrupt,
                              .vblanks_per_frame = 4});
    // With four calls a frame, 60 frames a second make the frame routine run 240 times a second.
    machine.frame_rate = 60;
    // 2500 of the 16,667 microseconds of a frame, or about 15 in 100.
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init;
}

/// The speaker, then the FM chip and the two PSGs of the sound cards.
void add_sound_cards(MachineDescription& machine) {
    machine_add_sound(machine, nullptr, pc_sound_interface);
    machine_add_sound(machine, nullptr, ym3812);
    machine_add_sound(machine, nullptr, saa1099);
}

// The frame routine, the machine init and the video constructor go together by adapter, and the
// record adds the matching input ports and driver init. A model moved to another adapter needs all
// five changed. This is also the one model with the V20.
void construct_pcmda(MachineDescription& machine) {
    construct_board(machine, CPU_V20, PC_CLOCK, pc_mda_frame_interrupt, machine_init_pc_mda);
    construct_pcvideo_mda(machine);
    add_sound_cards(machine);
}

// driver_ibmpc hands this constructor down to driver_ibmpca, driver_pc and driver_bondwell, so a
// change here reaches four models.
void construct_pccga(MachineDescription& machine) {
    construct_board(machine, CPU_I88, PC_CLOCK, pc_cga_frame_interrupt, machine_init_pc_cga);
    construct_pcvideo_cga(machine);
    add_sound_cards(machine);
}

void construct_europc(MachineDescription& machine) {
    // Twice the PC's clock: 2 * 4,772,720 = 9,545,440 Hz.
    construct_board(machine, CPU_I88, 9'545'440, pc_aga_frame_interrupt, machine_init_pc_aga);
    // The lookup needs the slot that construct_board has just added, so the board must come first.
    // The PC's maps are then replaced as a set of four.
    CpuSlot& cpu = machine_find_cpu(machine, "main");
    cpu.read_map = europc_readmem;
    cpu.write_map = europc_writemem;
    cpu.port_read_map = europc_readport;
    cpu.port_write_map = europc_writeport;
    machine.nvram_handler = nvram_handler_europc_rtc;
    construct_pcvideo_europc(machine);
    // Two of the three calls of add_sound_cards, which would also add the pair of SAA1099 chips.
    machine_add_sound(machine, nullptr, pc_sound_interface);
    machine_add_sound(machine, nullptr, ym3812);
}

/// The Amstrads' 8086 at 8 MHz, with their own ports.
CpuSlot& construct_amstrad(MachineDescription& machine, std::span<const ReadRange8> port_reads,
                           std::span<const WriteRange8> port_writes, void (*frame_interrupt)(),
                           void (*machine_init)()) {
    // The memory maps set below are common to the models built on this function; the port maps and
    // the two routines are the caller's choice.
    construct_board(machine, CPU_I86, 8'000'000, frame_interrupt, machine_init);
    CpuSlot& cpu = machine_find_cpu(machine, "main");
    cpu.read_map = amstrad_readmem;
    cpu.write_map = amstrad_writemem;
    cpu.port_read_map = port_reads;
    cpu.port_write_map = port_writes;
    machine_add_sound(machine, nullptr, pc_sound_interface);
    return cpu;
}

void construct_pc200(MachineDescription& machine) {
    // Four records share this board: pc200, pc20, ppc512 and ppc640. The two PPC records differ
    // from pc20 in their ROMs and text fields, not in the hardware built here.
    construct_amstrad(machine, pc200_readport, pc200_writeport, pc_aga_frame_interrupt, machine_init_pc_aga);
    construct_pcvideo_pc200(machine);
}

void construct_pc1512(MachineDescription& machine) {
    construct_amstrad(machine, pc1512_readport, pc1512_writeport, pc_cga_frame_interrupt, machine_init_pc_aga);
    machine.nvram_handler = nvram_handler_mc146818;
    // The adapter in pc1512.cpp is the CGA's video with another video start, and the CGA's frame
    // routine passed above drives it.
    construct_pcvideo_pc1512(machine);
}

void construct_pc1640(MachineDescription& machine) {
    // The port maps are the PC1512's, so a change to those tables reaches both models. The frame
    // routine is the VGA's.
    construct_amstrad(machine, pc1512_readport, pc1512_writeport, pc_vga_frame_interrupt, machine_init_pc1640);
    machine.nvram_handler = nvram_handler_mc146818;
    construct_pcvideo_pc1640(machine);
}

/// Its volume of 255, like the FM chip's level, plays at 25 in 100.
constexpr Sn76496Interface tandy_psg = {.chips = {{.clock = 2'386'360, .mixing_level = 255}}};

// The PC Jr record uses this constructor too, and construct_t1000sx starts from it, so a change
// made for the HX also changes those two models.
void construct_t1000hx(MachineDescription& machine) {
    construct_board(machine, CPU_I88, 8'000'000, tandy1000_frame_interrupt, machine_init_pc_t1t);
    CpuSlot& cpu = machine_find_cpu(machine, "main");
    cpu.read_map = tandy_readmem;
    cpu.write_map = tandy_writemem;
    cpu.port_read_map = tandy_readport;
    cpu.port_write_map = tandy_writeport;
    machine.nvram_handler = nvram_handler_tandy1000;
    construct_pcvideo_t1000hx(machine);
    machine_add_sound(machine, nullptr, pc_sound_interface);
    // The PSG stands where other models have the sound cards. Its clock is half the PC's:
    // 4,772,720 / 2 = 2,386,360 Hz.
    machine_add_sound(machine, nullptr, tandy_psg);
}

void construct_t1000sx(MachineDescription& machine) {
    // Builds a whole HX first. The SX's video constructor then runs over it, so a field that both
    // video constructors set ends with the SX's value; the order of the two calls matters.
    construct_t1000hx(machine);
    construct_pcvideo_t1000sx(machine);
}

void construct_xtcga(MachineDescription& machine) {
    // Against construct_pccga only the CPU and its clock differ: an 8086 at 12 MHz in place of an
    // 8088 at 4.77 MHz.
    construct_board(machine, CPU_I86, XT_CLOCK, pc_cga_frame_interrupt, machine_init_pc_cga);
    construct_pcvideo_cga(machine);
    add_sound_cards(machine);
}

// The 80286 has 24 address lines, so 0xFFFFFF is the last address of its 16 MB, the size that
// at_cpu_region has too. reset_param takes the address of this constant, which therefore has to be
// an object that lasts as long as the machine, not a local variable.
constexpr u32 AT_ADDRESS_MASK = 0xFFFFFF;

void construct_atcga(MachineDescription& machine) {
    // construct_board has no parameter for reset_param, so the slot is filled in here. The frame
    // rate and the vblank time below repeat the values of construct_board and must be changed
    // along with them if the models are to keep the same timing.
    machine_add_cpu(machine, {.tag = "main",
                              .cpu_type = CPU_I286,
                              .clock_hz = XT_CLOCK,
                              .read_map = at_readmem,
                              .write_map = at_writemem,
                              .port_read_map = at_readport,
                              .port_write_map = at_writeport,
                              .vblank_routine = at_cga_frame_interrupt,
                              .vblanks_per_frame = 4,
                              .reset_param = &AT_ADDRESS_MASK});
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_at;
    machine.nvram_handler = nvram_handler_mc146818;
    construct_pcvideo_cga(machine);
    add_sound_cards(machine);
}

void construct_xtvga(MachineDescription& machine) {
    // The same 8086 board as construct_xtcga, with the frame routine, the machine init and the
    // video constructor exchanged for the VGA's.
    construct_board(machine, CPU_I86, XT_CLOCK, pc_vga_frame_interrupt, machine_init_pc_vga);
    construct_pcvideo_vga(machine);
    add_sound_cards(machine);
}

constexpr DacInterface at_dac = {.mixing_levels = {50}};

void construct_ps2m30286(MachineDescription& machine) {
    // Starts from the complete CGA model and then replaces the frame routine, the machine init and
    // the video. The maps, the reset parameter, the NVRAM handler and the sound entries are taken
    // over from it.
    construct_atcga(machine);
    CpuSlot& cpu = machine_find_cpu(machine, "main");
    cpu.vblank_routine = at_vga_frame_interrupt;
    machine.machine_init = machine_init_at_vga;
    // Cleared before the VGA constructor runs, so that anything it sets is kept. The ROM sets used
    // with this constructor, ps2m30_roms and atvga_roms, have no REGION_GFX1 from which characters
    // could be decoded.
    machine.gfx_decode_list = {};
    construct_pcvideo_vga(machine);
}

void construct_atvga(MachineDescription& machine) {
    construct_ps2m30286(machine);
    // Added last, so the speaker, the FM chip and the SAA1099 pair keep the places they have in
    // the other AT models.
    machine_add_sound(machine, nullptr, at_dac);
}

/// The AT's have no RAM option.
void at_device_config(DeviceConfigBlock& config) {
    // One printer for each of the parallel ports 0 to 2 that pc_side_ports_setup configures.
    config.add(printer_specify(3));
    config.add(floppy_device_specify(2, floppyoptions_pc));
    config.add(pc_hdc_device());
    config.queue_chars = inputx_queue_chars_at_keyboard;
    config.accept_char = inputx_accept_char_at_keyboard;
}

void pc_device_config(DeviceConfigBlock& config) {
    // Apart from this line the configuration equals at_device_config. The two are separate lists,
    // so a device meant for both kinds of machine has to be added twice.
    config.add_ram(640_KiB);
    config.add(printer_specify(3));
    config.add(floppy_device_specify(2, floppyoptions_pc));
    config.add(pc_hdc_device());
    config.queue_chars = inputx_queue_chars_at_keyboard;
    config.accept_char = inputx_accept_char_at_keyboard;
}

// ---- Firmware.

constexpr RomModule cpu_region = rom_region(REGION_CPU1, 1_MiB);
// For the sets whose firmware comes as two interleaved halves loaded with ROM_16_BYTE: the
// Amstrads and the IBM XT.
constexpr RomModule wide_cpu_region = rom_region(REGION_CPU1, 1_MiB, ROMREGION_16BIT);
// A region entry opens a new region, and the files after it load there at offsets from its start.
// In a joined list it must therefore follow the last CPU file and precede the character file.
constexpr RomModule character_region = rom_region(REGION_GFX1, 0x8100);
// Starts right after a 32 KB video BIOS at 0xC0000, since 0xC0000 + 0x8000 = 0xC8000, so a set can
// hold both.
constexpr RomModule hard_disk_bios = rom_file("wdbios.rom", 0xC8000, 0x2000, crc(0x8E9E2BD4));
constexpr RomModule cga_characters = rom_file("cga.chr", 0x0000, 0x1000, crc(0x42009069));

// clang-format off
/// The IBM PC's cassette BASIC, in the four sockets below its BIOS.
constexpr RomModule cassette_basic[] = {
    rom_file("basicc11.f6", 0xF6000, 0x2000, crc(0x80D3CF5D)),
    rom_file("basicc11.f8", 0xF8000, 0x2000, crc(0x673A4ACC)),
    rom_file("basicc11.fa", 0xFA000, 0x2000, crc(0xAAC3FC37)),
    rom_file("basicc11.fc", 0xFC000, 0x2000, crc(0x3062B3FC)),
};

/// An IBM PC with the BIOS of one date.
constexpr auto ibm_roms(RomModule bios) {
    // The BASIC ends where the BIOS begins: 0xF6000 + 4 * 0x2000 = 0xFE000. The BIOS then fills
    // the last 8 KB of the megabyte, which holds 0xFFFF0, the address where an 8088 starts after a
    // reset.
    return join(std::array{cpu_region, hard_disk_bios}, cassette_basic,
                std::array{bios, character_region, cga_characters});
}

constexpr auto ibmpc_roms = ibm_roms(rom_file("pc102782.bin", 0xFE000, 0x2000, crc(0xE88792B3)));
constexpr auto ibmpca_roms = ibm_roms(rom_file("pc081682.bin", 0xFE000, 0x2000, crc(0x5C3F0256)));

// The layout of ibm_roms without the cassette BASIC, so 0xF6000 to 0xFDFFF gets no file.
constexpr RomModule pc_roms[] = {
    cpu_region,
    hard_disk_bios,
    rom_file("pcxt.rom", 0xFE000, 0x2000, crc(0x031AAFAD)),
    character_region, cga_characters,
};

// The firmware of pc_roms with another character file. The MDA's has 8 KB against the CGA's 4 KB,
// and both fit the region of 0x8100 bytes.
constexpr RomModule pcmda_roms[] = {
    cpu_region,
    hard_disk_bios,
    rom_file("pcxt.rom", 0xFE000, 0x2000, crc(0x031AAFAD)),
    character_region,
    rom_file("mda.rom", 0x0000, 0x2000, crc(0x0BF56D70)),
};

constexpr RomModule bondwell_roms[] = {
    cpu_region,
    hard_disk_bios,
    rom_file("bondwell.bin", 0xFE000, 0x2000, crc(0xD435A405)),
    character_region, cga_characters,
};

/// The firmware's odd and even halves at the top 16 KB.
constexpr auto amstrad_bios(const char* odd, u32 odd_crc, const char* even, u32 even_crc) {
    // ROM_16_BYTE puts a file's bytes on every second address, so the odd half runs from 0xFC001
    // to 0xFFFFF. The 8086 starts at 0xFFFF0, which is byte (0xFFFF0 - 0xFC000) / 2 = 0x1FF8 of
    // the even half. The odd file is the first argument here; at_bios takes the even one first.
    return std::array{rom_file(odd, 0xFC001, 0x2000, crc(odd_crc), ROM_16_BYTE),
                      rom_file(even, 0xFC000, 0x2000, crc(even_crc), ROM_16_BYTE)};
}

// Fills 0x8000 of the region's 0x8100 bytes. The PC200 and both PPC sets share it.
constexpr RomModule pc200_characters = rom_file("40109.bin", 0x0000, 0x8000, crc(0xA8B67639));
constexpr auto pc200_roms = join(std::array{wide_cpu_region, hard_disk_bios},
                                 amstrad_bios("pc20v2.0", 0x41302EB8, "pc20v2.1", 0x71B84616),
                                 std::array{character_region, pc200_characters});
constexpr auto ppc512_roms = join(std::array{wide_cpu_region, hard_disk_bios},
                                  amstrad_bios("40107.v1", 0x4E37E769, "40108.v1", 0x4F0302D9),
                                  std::array{character_region, pc200_characters});
constexpr auto ppc640_roms = join(std::array{wide_cpu_region, hard_disk_bios},
                                  amstrad_bios("40107.v2", 0x0785B63E, "40108.v2", 0x5351CF8C),
                                  std::array{character_region, pc200_characters});
// The PC1640 set uses this file too, while the second PC1512 set brings its own.
constexpr RomModule pc1512_characters = rom_file("40045.bin", 0x0000, 0x2000, crc(0xDD5E030F));
constexpr auto pc1512_roms = join(std::array{wide_cpu_region, hard_disk_bios},
                                  amstrad_bios("40044.v1", 0x668FCC94, "40043.v1", 0xF72F1582),
                                  std::array{character_region, pc1512_characters});
constexpr auto pc1512v2_roms =
    join(std::array{wide_cpu_region, hard_disk_bios}, amstrad_bios("40044.v2", 0xD2D4D2DE, "40043.v2", 0x1AEC54FA),
         std::array{character_region, rom_file("40078.bin", 0x0000, 0x2000, crc(0xAE9C0D04))});
// The file 40100 takes 0xC0000 to 0xC7FFF, the place of vga_bios in other sets, and ends just
// below the hard disk BIOS.
constexpr auto pc1640_roms = join(
    std::array{wide_cpu_region, rom_file("40100", 0xC0000, 0x8000, crc(0xD2D1F1AE)), hard_disk_bios},
    amstrad_bios("40043.v3", 0xE40A1513, "40044.v3", 0xF1C074F3), std::array{character_region, pc1512_characters});

constexpr RomModule tandy_character_region = rom_region(REGION_GFX1, 0x8000);
// The same name, length and checksum as the character file in europc_roms, but declared here as a
// bad dump.
constexpr RomModule tandy_characters = rom_file("50146", 0x0000, 0x2000, bad_dump(0x1305DCF5));
// Fills 0xE0000 to 0xEFFFF, directly below each Tandy's own 64 KB file at 0xF0000.
constexpr RomModule t1000_e0 = rom_file("t1000hx.e0", 0xE0000, 0x10000, crc(0x61DBF242));
// Although the record uses the HX's constructor, this set has no hard disk BIOS and no file at
// 0xE0000, and it takes the CGA's characters. The empty braces give the BIOS no checksum.
constexpr RomModule ibmpcjr_roms[] = {
    cpu_region,
    rom_file("bios.rom", 0xF0000, 0x10000, {}),
    tandy_character_region,
    cga_characters,
};
constexpr RomModule t1000hx_roms[] = {
    cpu_region, hard_disk_bios, t1000_e0, rom_file("tandy1t.rom", 0xF0000, 0x10000, crc(0xD37A1D5F)),
    tandy_character_region, tandy_characters,
};
constexpr RomModule t1000sx_roms[] = {
    cpu_region, hard_disk_bios, t1000_e0, rom_file("t1000sx.f0", 0xF0000, 0x10000, crc(0x0E016ECF)),
    tandy_character_region, tandy_characters,
};

// One file of 32 KB reaches the top of the megabyte: 0xF8000 + 0x8000 = 0x100000. There is no hard
// disk BIOS.
constexpr RomModule europc_roms[] = {
    cpu_region,
    rom_file("50145", 0xF8000, 0x8000, crc(0x1775A11D)),
    character_region,
    rom_file("50146", 0x0000, 0x2000, crc(0x1305DCF5)),
};

// The two halves of 32 KB interleave to fill 0xF0000 to 0xFFFFF. One copy is enough, because the
// 8086's start address of 0xFFFF0 lies within it.
constexpr RomModule ibmxt_roms[] = {
    wide_cpu_region,
    hard_disk_bios,
    rom_file("xt050986.0", 0xF0000, 0x8000, crc(0x83727C42), ROM_16_BYTE),
    rom_file("xt050986.1", 0xF0001, 0x8000, crc(0x2A629953), ROM_16_BYTE),
    character_region, cga_characters,
};
/// The BIOS's two halves, on even and odd bytes, and again at the top of the 16 MB.
constexpr auto at_bios(const char* even, u32 even_crc, const char* odd, u32 odd_crc) {
    // The 80286 starts after a reset at 0xFFFFF0, in the upper copy, while real-mode addresses of
    // segment 0xF000 lead to the lower one, so both are needed. rom_reload repeats the file entry
    // before it, so each must stay directly behind its own half.
    return std::array{
        rom_file(even, 0xF0000, 0x8000, crc(even_crc), ROM_16_BYTE), rom_reload(0xFF0000, 0x8000),
        rom_file(odd, 0xF0001, 0x8000, crc(odd_crc), ROM_16_BYTE),   rom_reload(0xFF0001, 0x8000),
    };
}

constexpr RomModule vga_bios = rom_file("et4000.bin", 0xC0000, 0x8000, crc(0xF01E4BE0));

// Like the other two VGA sets, this one has no character region.
constexpr RomModule xtvga_roms[] = {
    cpu_region,
    vga_bios,
    hard_disk_bios,
    rom_file("pcxt.rom", 0xFE000, 0x2000, crc(0x031AAFAD)),
};

// The full 16 MB, so that the second copies at 0xFF0000 and 0xFE0000 fall inside the region.
constexpr RomModule at_cpu_region = rom_region(REGION_CPU1, 16_MiB, ROMREGION_16BIT);
constexpr auto ibmat_roms = join(std::array{at_cpu_region, hard_disk_bios},
                                 at_bios("at111585.0", 0x4995BE7A, "at111585.1", 0xC32713E4),
                                 std::array{character_region, cga_characters});
constexpr auto at_roms = join(std::array{at_cpu_region, hard_disk_bios},
                              at_bios("at110387.0", 0x65AE1F97, "at110387.1", 0x679296A7),
                              std::array{character_region, cga_characters});
constexpr auto neat_roms = join(std::array{at_cpu_region, hard_disk_bios},
                                at_bios("at030389.0", 0x4C36E61D, "at030389.1", 0x4E90F294),
                                std::array{character_region, cga_characters});
// The BIOS halves of at_roms, with the VGA BIOS added and the character files left out.
constexpr auto atvga_roms = join(std::array{at_cpu_region, vga_bios, hard_disk_bios},
                                at_bios("at110387.0", 0x65AE1F97, "at110387.1", 0x679296A7));
/// Twice the AT's firmware, from 0xE0000.
constexpr RomModule ps2m30_roms[] = {
    at_cpu_region,
    hard_disk_bios,
    rom_file("ps2m30.0", 0xE0000, 0x10000, crc(0x9965A634), ROM_16_BYTE),
    rom_reload(0xFE0000, 0x10000),
    rom_file("ps2m30.1", 0xE0001, 0x10000, crc(0x1448D3CB), ROM_16_BYTE),
    rom_reload(0xFE0001, 0x10000),
};
// clang-format on

// ---- Records.

constexpr const char* IBM = "International Business Machines";

// The root of the PC records. with() yields a record with the given fields replaced and the others
// kept, so a change here reaches each descendant that doesn't set the field itself. Objects in one
// file are initialised in the order of their definitions, so a base has to stand above the records
// made from it.
const SystemDriver driver_ibmpc = {
    .source_file = "systems/pc",
    .name = "ibmpc",
    .description = "IBM PC 10/27/82",
    .year = "1982",
    .maker = IBM,
    .machine_constructor = construct_pccga,
    .input_port_list = cga_pc_ports,
    .init = init_pccga,
    .rom_list = ibmpc_roms,
    .device_config_constructor = pc_device_config,
    .flags = GAME_COMPUTER,
};

// Sets the parent once for the records derived from it. They keep driver_ibmpc as their parent,
// even where they are copied from a nearer relative such as driver_pc200.
const SystemDriver driver_ibmpca = driver_ibmpc.with({
    .parent = &driver_ibmpc,
    .name = "ibmpca",
    .description = "IBM PC 08/16/82",
    .rom_list = ibmpca_roms,
});

const SystemDriver driver_pc = driver_ibmpca.with({
    .name = "pc",
    .description = "PC (CGA)",
    .year = "1987",
    .maker = "",
    .rom_list = pc_roms,
});

const SystemDriver driver_bondwell = driver_ibmpca.with({
    .name = "bondwell",
    .description = "BW230 (PRO28 Series)",
    .year = "1985",
    .maker = "Bondwell Holding",
    .input_port_list = bondwell_ports,
    .init = init_bondwell,
    .rom_list = bondwell_roms,
    .flags = driver_ibmpc.flags | GAME_NOT_WORKING,
});

const SystemDriver driver_europc = driver_ibmpca.with({
    .name = "europc",
    .description = "EURO PC",
    .year = "1988",
    .maker = "Schneider Rdf. AG",
    .machine_constructor = construct_europc,
    .input_port_list = europc_ports,
    .init = init_europc,
    .rom_list = europc_roms,
});

const SystemDriver driver_pc200 = driver_ibmpca.with({
    .name = "pc200",
    .description = "PC200 Professional Series",
    .year = "1988",
    .maker = "Sinclair Research",
    .machine_constructor = construct_pc200,
    .input_port_list = pc200_ports,
    .init = init_pc200,
    .rom_list = pc200_roms,
});

// The same machine as the PC200, ROMs included, under another name and maker.
const SystemDriver driver_pc20 = driver_pc200.with({
    .name = "pc20",
    .description = "Amstrad PC20",
    .maker = "Amstrad plc",
});

const SystemDriver driver_ppc512 = driver_pc20.with({
    .name = "ppc512",
    .description = "Amstrad PPC512",
    .year = "1987",
    .rom_list = ppc512_roms,
});

const SystemDriver driver_ppc640 = driver_ppc512.with({
    .name = "ppc640",
    .description = "Amstrad PPC640",
    .rom_list = ppc640_roms,
});

// Taken from driver_pc20 for the maker; the constructor, input ports, init and ROMs are all
// replaced.
const SystemDriver driver_pc1512 = driver_pc20.with({
    .name = "pc1512",
    .description = "Amstrad PC1512 (version 1)",
    .year = "1986",
    .machine_constructor = construct_pc1512,
    .input_port_list = pc1512_ports,
    .init = init_pc1512,
    .rom_list = pc1512_roms,
});

// The year is text, so an unknown digit can be written as a question mark.
const SystemDriver driver_pc1512v2 = driver_pc1512.with({
    .name = "pc1512v2",
    .description = "Amstrad PC1512 (version 2)",
    .year = "198?",
    .rom_list = pc1512v2_roms,
});

const SystemDriver driver_pc1640 = driver_pc1512.with({
    .name = "pc1640",
    .description = "Amstrad PC1640 / PC6400 (US)",
    .year = "1987",
    .machine_constructor = construct_pc1640,
    .input_port_list = pc1640_ports,
    .init = init_pc1640,
    .rom_list = pc1640_roms,
    .flags = driver_ibmpc.flags | GAME_NOT_WORKING,
});

// Runs on the Tandy 1000 HX's board, ports and init with its own ROMs. The maker is still IBM,
// inherited through driver_ibmpca.
const SystemDriver driver_ibmpcjr = driver_ibmpca.with({
    .name = "ibmpcjr",
    .description = "IBM PC Jr",
    .year = "1983",
    .machine_constructor = construct_t1000hx,
    .input_port_list = tandy_ports,
    .init = init_t1000hx,
    .rom_list = ibmpcjr_roms,
    .flags = driver_ibmpc.flags | GAME_NOT_WORKING | GAME_IMPERFECT_COLORS,
});

// The flags are set back to the plain ones; otherwise the PC Jr's two extra flags would be
// inherited, here and by driver_t1000sx.
const SystemDriver driver_t1000hx = driver_ibmpcjr.with({
    .name = "t1000hx",
    .description = "Tandy 1000HX",
    .year = "1987",
    .maker = "Tandy Radio Shack",
    .rom_list = t1000hx_roms,
    .flags = driver_ibmpc.flags,
});

const SystemDriver driver_t1000sx = driver_t1000hx.with({
    .name = "t1000sx",
    .description = "Tandy 1000SX",
    .machine_constructor = construct_t1000sx,
    .rom_list = t1000sx_roms,
});

// Keeps init_pccga from driver_ibmpc, as the adapter is the CGA here too.
const SystemDriver driver_ibmxt = driver_ibmpca.with({
    .name = "ibmxt",
    .description = "IBM PC/XT (CGA)",
    .year = "1986",
    .machine_constructor = construct_xtcga,
    .input_port_list = xt_ports,
    .rom_list = ibmxt_roms,
});

// Made from driver_pc, whose year and maker it keeps. The adapter decides the four hardware fields
// replaced here.
const SystemDriver driver_pcmda = driver_pc.with({
    .name = "pcmda",
    .description = "PC (MDA)",
    .machine_constructor = construct_pcmda,
    .input_port_list = mda_pc_ports,
    .init = init_pcmda,
    .rom_list = pcmda_roms,
});

const SystemDriver driver_xtvga = driver_pc.with({
    .name = "xtvga",
    .description = "PC/XT (VGA, MF2 Keyboard)",
    .machine_constructor = construct_xtvga,
    .input_port_list = xt_vga_ports,
    .init = init_pc_vga,
    .rom_list = xtvga_roms,
});

// The root of the AT records, with no parent of its own. Its GAME_NOT_WORKING flag passes to
// driver_at, driver_neat and driver_i8530286, which set no flags.
const SystemDriver driver_ibmat = {
    .source_file = "systems/at",
    .name = "ibmat",
    .description = "IBM PC/AT (CGA, MF2 Keyboard)",
    .year = "1985",
    .maker = IBM,
    .machine_constructor = construct_atcga,
    .input_port_list = at_ports,
    .init = init_atcga,
    .rom_list = ibmat_roms,
    .device_config_constructor = at_device_config,
    .flags = GAME_COMPUTER | GAME_NOT_WORKING,
};

const SystemDriver driver_at = driver_ibmat.with({
    .name = "at",
    .description = "PC/AT (CGA, MF2 Keyboard)",
    .year = "1987",
    .maker = "",
    .rom_list = at_roms,
});

// The parent is named here because driver_at, from which the other fields come, has none to hand
// down.
const SystemDriver driver_neat = driver_at.with({
    .parent = &driver_ibmat,
    .name = "neat",
    .description = "NEAT (CGA, MF2 Keyboard)",
    .year = "1989",
    .rom_list = neat_roms,
});

const SystemDriver driver_i8530286 = driver_ibmat.with({
    .parent = &driver_ibmat,
    .name = "i8530286",
    .description = "IBM PS2 Model 30 286",
    .year = "1988",
    .machine_constructor = construct_ps2m30286,
    .input_port_list = at_vga_ports,
    .init = init_ps2m30286,
    .rom_list = ps2m30_roms,
});

// Sets its flags itself to drop the inherited GAME_NOT_WORKING.
const SystemDriver driver_atvga = driver_at.with({
    .name = "atvga",
    .description = "PC/AT (VGA, MF2 Keyboard)",
    .machine_constructor = construct_atvga,
    .input_port_list = at_vga_ports,
    .init = init_at_vga,
    .rom_list = atvga_roms,
    .flags = GAME_COMPUTER,
});

// clang-format off
constexpr const SystemDriver* records[] = {
    &driver_ibmpc, &driver_ibmpca, &driver_pc, &driver_bondwell, &driver_europc, &driver_ibmpcjr,
    &driver_t1000hx, &driver_t1000sx, &driver_ibmxt, &driver_pc200,
    &driver_pc20, &driver_ppc512, &driver_ppc640, &driver_pc1512, &driver_pc1512v2, &driver_pc1640, &driver_pcmda,
    &driver_xtvga,
    &driver_ibmat, &driver_i8530286, &driver_at, &driver_neat, &driver_atvga,
};
// clang-format on

} // namespace
} // namespace pc

// A const object has internal linkage by default, so extern is what lets other files refer to the
// family. constinit holds because records contains only addresses of static objects, which are
// constants even before the drivers are initialised.
extern constinit const Family pc_family = {.runnable = pc::records};
