// The APEXC: its processor on a drum, the control panel's switches and the teletyper.
#include "cpu/apexc/apexc.h"
#include "input/port_definitions.h"
#include "systems/apexc/machine.h"
#include "systems/families.h"
#include "ui/typewriter_font.h"
#include "video/gfx.h"

namespace apexc {
namespace {

// ---- The panel's switches. Bit #1 of the data word is its most significant.

constexpr PortDefinitionEntry panel[] = {
    port_start(),
    port_key(0x01, "Run/Stop", KEYCODE_ENTER),
    port_key(0x02, "Read CR", KEYCODE_1_PAD),
    port_key(0x04, "Read A", KEYCODE_2_PAD),
    port_key(0x08, "Read R", KEYCODE_3_PAD),
    port_key(0x10, "Read HB", KEYCODE_4_PAD),
    port_key(0x20, "Read ML", KEYCODE_5_PAD),
    port_key(0x40, "Read mem", KEYCODE_6_PAD),
    port_key(0x80, "Write instead of read", KEYCODE_LSHIFT),

    port_start(),
    port_key(0x8000, "Toggle bit #1", KEYCODE_1),
    port_key(0x4000, "Toggle bit #2", KEYCODE_2),
    port_key(0x2000, "Toggle bit #3", KEYCODE_3),
    port_key(0x1000, "Toggle bit #4", KEYCODE_4),
    port_key(0x0800, "Toggle bit #5", KEYCODE_5),
    port_key(0x0400, "Toggle bit #6", KEYCODE_6),
    port_key(0x0200, "Toggle bit #7", KEYCODE_7),
    port_key(0x0100, "Toggle bit #8", KEYCODE_8),
    port_key(0x0080, "Toggle bit #9", KEYCODE_9),
    port_key(0x0040, "Toggle bit #10", KEYCODE_0),
    port_key(0x0020, "Toggle bit #11", KEYCODE_Q),
    port_key(0x0010, "Toggle bit #12", KEYCODE_W),
    port_key(0x0008, "Toggle bit #13", KEYCODE_E),
    port_key(0x0004, "Toggle bit #14", KEYCODE_R),
    port_key(0x0002, "Toggle bit #15", KEYCODE_T),
    port_key(0x0001, "Toggle bit #16", KEYCODE_Y),

    port_start(),
    port_key(0x8000, "Toggle bit #17", KEYCODE_U),
    port_key(0x4000, "Toggle bit #18", KEYCODE_I),
    port_key(0x2000, "Toggle bit #19", KEYCODE_O),
    port_key(0x1000, "Toggle bit #20", KEYCODE_P),
    port_key(0x0800, "Toggle bit #21", KEYCODE_A),
    port_key(0x0400, "Toggle bit #22", KEYCODE_S),
    port_key(0x0200, "Toggle bit #23", KEYCODE_D),
    port_key(0x0100, "Toggle bit #24", KEYCODE_F),
    port_key(0x0080, "Toggle bit #25", KEYCODE_G),
    port_key(0x0040, "Toggle bit #26", KEYCODE_H),
    port_key(0x0020, "Toggle bit #27", KEYCODE_J),
    port_key(0x0010, "Toggle bit #28", KEYCODE_K),
    port_key(0x0008, "Toggle bit #29", KEYCODE_L),
    port_key(0x0004, "Toggle bit #30", KEYCODE_COLON),
    port_key(0x0002, "Toggle bit #31", KEYCODE_Z),
    port_key(0x0001, "Toggle bit #32", KEYCODE_X),
};

// ---- Hardware.

constexpr GfxDecodeEntry font[] = {{REGION_GFX1, 0, &typewriter_font_layout, 0, 1}};

// The drum's 1,024 words of 4 bytes fill 0x1000 bytes, so the last word starts at 0x0FFC. The rest
// of the range up to 0x7FFF goes to the do-nothing handler, so an address past the drum does not
// reach the memory region behind it.
constexpr ReadRange32 reads[] = {{0x0000, 0x0FFF, HANDLER_RAM}, {0x1000, 0x7FFF, HANDLER_NOP}};
// These ranges match those of the read map. A change to the drum's size has to be made in both, or
// some words could be written but not read back, or the reverse.
constexpr WriteRange32 writes[] = {{0x0000, 0x0FFF, HANDLER_RAM}, {0x1000, 0x7FFF, HANDLER_NOP}};

void construct_apexc(MachineDescription& machine) {
    // The two memory maps are passed from arrays of static storage, so they outlive this call. At
    // 2,000 Hz and 60 frames a second the processor has only about 33 cycles in each frame.
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_APEXC,
                                 .clock_hz = 2000,
                                 .read_map = reads,
                                 .write_map = writes,
                                 .port_read_map = apexc_port_reads,
                                 .port_write_map = apexc_port_writes,
                                 .vblank_routine = apexc_interrupt,
                             });
    // A frame lasts about 16,667 microseconds, of which the 2,500 set below are vertical blanking.
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_apexc;

    machine.set_screen(256, 192);
    machine.gfx_decode_list = font;
    // The palette has four colours but the colour table only two entries; palette_init_apexc
    // receives that table to fill.
    machine.palette_size = 4;
    machine.color_table_len = 2;
    machine.palette_init = palette_init_apexc;
    machine.video_start = video_start_apexc;
    machine.video_update = video_update_apexc;
}

// ---- Memory and record.

constexpr RomModule apexc_roms[] = {
    rom_region(REGION_CPU1, 0x10000),
    rom_region(REGION_GFX1, TYPEWRITER_FONT_BYTES),
};

// The order of the blocks in the panel list numbers the ports: 0 for the controls, 1 for bits #1
// to #16 and 2 for bits #17 to #32. Bit #10 is thus 0x8000 >> 9, or 0x0040, in port 1, and bit #30
// is 0x8000 >> 13, or 0x0004, in port 2. The ROM list reserves two regions but names no file, so
// the glyphs have to be put into REGION_GFX1 by code.
const SystemDriver driver_apexc = {
    .source_file = "systems/apexc",
    .name = "apexc",
    .description = "APEXC (as described in 1957)",
    .year = "1955",
    .maker = "Birkbeck College",
    .machine_constructor = construct_apexc,
    .input_port_list = panel,
    .init = init_apexc,
    .rom_list = apexc_roms,
    .device_config_constructor = device_config_apexc,
    .flags = GAME_COMPUTER,
};

constexpr const SystemDriver* records[] = {&driver_apexc};

} // namespace
} // namespace apexc

// A const at namespace scope is private to its file unless declared extern, which lets other files
// link to this record. Being constinit, it needs only the address of the driver, not its contents,
// before start-up code runs.
extern constinit const Family apexc_family = {.runnable = apexc::records};
