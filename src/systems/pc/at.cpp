// The AT: an 80286 with its A20 gate, a second interrupt and DMA controller, the CMOS clock, and the 8042 keyboard
// controller in place of the PC's system ports.
#include "base/tables.h"
#include "chips/disk/pc_fdc.h"
#include "chips/io/at_keyboard.h"
#include "chips/io/dma8237.h"
#include "chips/io/mc146818.h"
#include "chips/io/pic8259.h"
#include "chips/io/pit8253.h"
#include "chips/sound/fm/ym3812.h"
#include "core/cpu.h"
#include "core/scheduler.h"
#include "cpu/i86/i286.h"
#include "input/ports.h"
#include "media/pc_lpt.h"
#include "systems/pc/machine.h"
#include "systems/pc/video.h"
#include "ui/user_interface.h"

namespace pc {
namespace {

// Emulates the AT's 8042 keyboard controller, lays out the AT's memory and port maps, and supplies
// the start, machine-init and frame routines of the CGA, VGA and PS/2 models. Keyboard bytes and
// command answers all go through receive, which holds a single byte in kbc and raises interrupt 1.
// The frame routine polls the keyboard and then lets the controller fetch a byte, and a guest read
// of the status port can fetch one as well. Each start routine runs at_8042_init, which puts the
// whole of kbc back to its defaults.
constexpr u32 ADDRESS_MASK_20 = 0xFFFFF, ADDRESS_MASK_24 = 0xFFFFFF;
constexpr double SLOW_CLOCK_SCALE = 0.3975;

enum Status8042 : u8 { DATA_WAITING = 0x01, INPUT_FULL = 0x02, SELF_TEST_PASSED = 0x04, KEYBOARD_DISABLED = 0x10 };
enum class PendingWrite { KEYBOARD, OUTPUT_PORT, KEYBOARD_AGAIN, DATA_REGISTER, AUXILIARY_DATA };
enum OutputPort : u8 { A20_OPEN = 0x02 };

/// The controller keeps its state through resets.
struct Controller8042 {
    // The type only sets how often the refresh bit of port 0x61 flips.
    At8042Type type = AT_8042_AT;
    u8 input_port = 0xA0;
    u8 output_port = 0;
    u8 data = 0;
    // Set by receive and cleared by a guest read. While it is set no keyboard byte is fetched, so
    // keys cannot overwrite a byte the guest has yet to read; a command's answer does replace it.
    bool data_waiting = false;
    bool keyboard_enabled = false;
    // Set by a command or by a byte sent on to the keyboard, and cleared by the next status read,
    // so the guest sees the controller busy for one read.
    bool input_full = false;
    // Says what the next write to port 0x60 means; that write uses it up.
    PendingWrite pending = PendingWrite::KEYBOARD;
    int poll_mode = 0;
    u8 port_61 = 0;
    u8 refresh = 0;
    int refresh_countdown = 10;
    // -1 matches neither position of the switch, so the first frame after a start sets the clock
    // scale.
    int last_turbo = -1;
};
Controller8042 kbc;

void receive(u8 byte) {
    kbc.data = byte;
    kbc.data_waiting = true;
    logerror("at8042 %.2x received\n", byte);
    // The line is raised only if interrupt 1 is not pending already; the byte is stored either
    // way.
    if (!pic8259_0_irq_pending(1)) pic8259_0_issue_irq(1);
}

void at_8042_time() {
    // The tests come before at_keyboard_read, so a byte is taken from the keyboard only when there
    // is room to hold it.
    if (pic8259_0_irq_pending(1) || !kbc.keyboard_enabled || kbc.data_waiting) return;
    if (const std::optional<u8> byte = at_keyboard_read()) receive(*byte);
}

// With the gate closed, addresses wrap at 1 MB: 0x100010 reaches 0x000010.
void set_a20(bool open) { i286_set_address_mask(open ? ADDRESS_MASK_24 : ADDRESS_MASK_20); }

u8 at_8042_r(Offset offset) {
    switch (offset) {
    case 0:
        logerror("AT 8042 read %.2x %02x\n", offset, kbc.data);
        kbc.data_waiting = false;
        return kbc.data;
    case 1: {
        kbc.data_waiting = false;
        // The test sees the count before it is lowered, so a reload of 4 flips the bit on every
        // fifth read, and 8 on every ninth. Software that times itself by this bit needs it to
        // keep changing.
        if (kbc.refresh_countdown-- == 0) {
            kbc.refresh_countdown = kbc.type == AT_8042_AT ? 4 : 8;
            kbc.refresh ^= 0x10;
        }
        // The low four bits read back as written, bit 4 is the refresh bit, and bit 5 follows bit
        // 0. With 0x03 written and the refresh bit set, the guest reads 0x33.
        return u8((kbc.port_61 & 0x0F) | kbc.refresh | (kbc.port_61 & 0x01 ? 0x20 : 0));
    }
    case 2: return pit8253_get_output(0, 2) ? 0x20 : 0x00;
    case 4: {
        // A guest that polls the status without interrupts gets its bytes here, without waiting
        // for the frame routine. It must come before the status is built, so that DATA_WAITING
        // shows a byte just fetched.
        if (!kbc.data_waiting)
            if (const std::optional<u8> byte = at_keyboard_read()) receive(*byte);
        u8 status = u8((kbc.data_waiting ? DATA_WAITING : 0) | (kbc.input_full ? INPUT_FULL : 0) | SELF_TEST_PASSED);
        kbc.input_full = false;
        // Commands 0xC1 and 0xC2 put the low nibble of the input port into the low or the high
        // half of the status, until a write to port 0x60 ends the polling.
        switch (kbc.poll_mode) {
        case 0: status |= kbc.keyboard_enabled ? 0 : KEYBOARD_DISABLED; break;
        case 1: status |= kbc.input_port & 0x0F; break;
        default: status |= u8((kbc.input_port & 0x0F) << 4); break;
        }
        return status;
    }
    default: return 0;
    }
}

void at_8042_command(u8 command) {
    switch (command) {
    case 0xA9:
    case 0xAB: receive(0x00); break;
    // 0x55 is the 8042's answer for a self-test that passed; the interface tests above answer 0x00
    // for no error.
    case 0xAA: receive(0x55); break;
    case 0xAD: kbc.keyboard_enabled = false; break;
    case 0xAE: kbc.keyboard_enabled = true; break;
    case 0xC0: receive(kbc.input_port); break;
    case 0xC1: kbc.poll_mode = 1; break;
    case 0xC2: kbc.poll_mode = 2; break;
    case 0xD0: receive(kbc.output_port); break;
    case 0xD1: kbc.pending = PendingWrite::OUTPUT_PORT; break;
    case 0xD2: kbc.pending = PendingWrite::KEYBOARD_AGAIN; break;
    case 0xD3: kbc.pending = PendingWrite::DATA_REGISTER; break;
    case 0xD4: kbc.pending = PendingWrite::AUXILIARY_DATA; break;
    case 0xF0:
    case 0xF2:
    case 0xF4:
    case 0xF6:
    case 0xF8:
    case 0xFA:
    case 0xFC:
    case 0xFE:
        cpunum_set_reset_line(0, PULSE_LINE);
        // The 80286 starts at 0xFFFFF0, in the ROM at the top of the map. With the gate closed
        // that address would turn into 0x0FFFF0.
        set_a20(true);
        break;
    default: break; // 0xA7 and 0xA8, for the auxiliary interface, among them
    }
    kbc.input_full = true;
}

void at_8042_w(Offset offset, u8 data) {
    logerror("at_8042 write %.2x %.2x\n", offset, data);
    switch (offset) {
    case 0:
        logerror("AT 8042 write %.2x %02x\n", offset, data);
        kbc.poll_mode = 0;
        // The exchange puts the meaning back to KEYBOARD as it reads it, so a command such as 0xD1
        // governs one data byte and the next goes to the keyboard again.
        switch (std::exchange(kbc.pending, PendingWrite::KEYBOARD)) {
        case PendingWrite::KEYBOARD:
        case PendingWrite::KEYBOARD_AGAIN:
            kbc.data = data;
            kbc.input_full = true;
            at_keyboard_write(data);
            break;
        case PendingWrite::OUTPUT_PORT:
            kbc.output_port = data;
            set_a20(data & A20_OPEN);
            break;
        case PendingWrite::DATA_REGISTER:
        case PendingWrite::AUXILIARY_DATA: kbc.data = data; break;
        }
        break;
    case 1:
        kbc.port_61 = data;
        pc_sh_speaker(data & 3);
        break;
    case 4:
        logerror("AT 8042 write %.2x %02x\n", offset, data);
        at_8042_command(data);
        break;
    default: break;
    }
}

// ---- The PS/2's programmable option select registers, which keep what is written; bit 3 of register 2 is wired high.

std::array<u8, 8> pos_registers{};

// The chip has two ports, index and data, which repeat through 0x70 to 0x7F: 0x72 acts as 0x70.
u8 cmos_r(Offset offset) { return mc146818_port_r(offset & 1); }
void cmos_w(Offset offset, u8 data) { mc146818_port_w(offset & 1, data); }

// ---- Maps.

constexpr ReadRange8 readmem[] = {
    {0x000000, 0x09FFFF, HANDLER_RAM}, {0x0A0000, 0x0B7FFF, HANDLER_NOP}, {0x0B8000, 0x0BFFFF, HANDLER_RAM},
    {0x0C0000, 0x0FFFFF, HANDLER_ROM}, {0x100000, 0x1FFFFF, HANDLER_RAM}, {0x200000, 0xFEFFFF, HANDLER_NOP},
    {0xFF0000, 0xFFFFFF, HANDLER_ROM},
};

// Unlike reads, writes to the screen at 0xB8000 go through a handler, and only for the first 16
// KB; the 16 KB above ignore them.
constexpr WriteRange8 writemem[] = {
    {0x000000, 0x09FFFF, HANDLER_RAM}, {0x0A0000, 0x0B7FFF, HANDLER_NOP}, {0x0B8000, 0x0BBFFF, pc_video_videoram_w},
    {0x0BC000, 0x0BFFFF, HANDLER_NOP}, {0x0C0000, 0x0FFFFF, HANDLER_ROM}, {0x100000, 0x1FFFFF, HANDLER_RAM},
    {0x200000, 0xFEFFFF, HANDLER_NOP}, {0xFF0000, 0xFFFFFF, HANDLER_ROM},
};

// The ports split where the PS/2 puts its option select registers: the board's chips below, the cards above.
constexpr ReadRange8 board_readport[] = {
    {0x000, 0x01F, dma8237_0_r}, {0x020, 0x03F, pic8259_0_r},    {0x040, 0x05F, pit8253_0_r},
    {0x060, 0x06F, at_8042_r},   {0x070, 0x07F, cmos_r},         {0x080, 0x09F, at_page_r},
    {0x0A0, 0x0BF, pic8259_1_r}, {0x0C0, 0x0DF, dma8237_at_1_r},
};

constexpr ReadRange8 card_readport[] = {
    {0x1F0, 0x1F7, at_mfm_0_r},         {0x200, 0x207, pc_JOY_r},
    {0x220, 0x22F, soundblaster_r},     {0x278, 0x27F, pc_parallelport2_r},
    {0x2E8, 0x2EF, pc_COM4_r},          {0x2F8, 0x2FF, pc_COM2_r},
    {0x320, 0x323, pc_HDC1_r},          {0x324, 0x327, pc_HDC2_r},
    {0x378, 0x37F, pc_parallelport1_r}, {0x388, 0x388, YM3812_status_port_0_r},
    {0x3BC, 0x3BE, pc_parallelport0_r}, {0x3E8, 0x3EF, pc_COM3_r},
    {0x3F0, 0x3F7, pc_fdc_r},           {0x3F8, 0x3FF, pc_COM1_r},
};

constexpr auto readport = join(board_readport, card_readport);

constexpr WriteRange8 board_writeport[] = {
    {0x000, 0x01F, dma8237_0_w}, {0x020, 0x03F, pic8259_0_w},    {0x040, 0x05F, pit8253_0_w},
    {0x060, 0x06F, at_8042_w},   {0x070, 0x07F, cmos_w},         {0x080, 0x09F, at_page_w},
    {0x0A0, 0x0BF, pic8259_1_w}, {0x0C0, 0x0DF, dma8237_at_1_w},
};

constexpr WriteRange8 card_writeport[] = {
    {0x1F0, 0x1F7, at_mfm_0_w},
    {0x200, 0x207, pc_JOY_w},
    {0x220, 0x22F, soundblaster_w},
    {0x278, 0x27B, pc_parallelport2_w},
    {0x2E8, 0x2EF, pc_COM4_w},
    {0x2F8, 0x2FF, pc_COM2_w},
    {0x320, 0x323, pc_HDC1_w},
    {0x324, 0x327, pc_HDC2_w},
    {0x378, 0x37B, pc_parallelport1_w},
    {0x388, 0x388, YM3812_control_port_0_w},
    {0x389, 0x389, YM3812_write_port_0_w},
    {0x3BC, 0x3BE, pc_parallelport0_w},
    {0x3E8, 0x3EF, pc_COM3_w},
    {0x3F0, 0x3F7, pc_fdc_w},
    {0x3F8, 0x3FF, pc_COM1_w},
};

constexpr auto writeport = join(board_writeport, card_writeport);

/// The same with the option select registers; no model is wired so.
constexpr ReadRange8 option_select_r[] = {{0x100, 0x107, ps2_pos_r}};
// The option select range goes between the two halves to keep the joined table in ascending port
// order.
constexpr auto ps2_readport = join(board_readport, option_select_r, card_readport);

constexpr WriteRange8 option_select_w[] = {{0x100, 0x107, ps2_pos_w}};
constexpr auto ps2_writeport = join(board_writeport, option_select_w, card_writeport);

} // namespace

// Constant initialisation fills these spans before any dynamic initialiser runs, so start-up code
// elsewhere can use them in any order.
constinit const std::span<const ReadRange8> at_readmem = readmem, at_readport = readport;
constinit const std::span<const WriteRange8> at_writemem = writemem, at_writeport = writeport;
constinit const std::span<const ReadRange8> at_ps2_readport = ps2_readport;
constinit const std::span<const WriteRange8> at_ps2_writeport = ps2_writeport;

// Bit 3 is added on reading, so the stored byte stays as the guest wrote it. The mask keeps the
// index within the eight registers.
u8 ps2_pos_r(Offset offset) { return offset == 2 ? pos_registers[2] | 0x08 : pos_registers[offset & 7]; }
void ps2_pos_w(Offset offset, u8 data) { pos_registers[offset & 7] = data; }

void at_8042_init(At8042Type type) { kbc = {.type = type}; }

void init_atcga() {
    pc_side_ports_start();
    pc_cga_init();
    mc146818_init(MC146818_STANDARD);
    soundblaster_config({.version = 0x0001});
    at_8042_init(AT_8042_AT);
    at_mfm_init();
}

void init_at_vga() {
    pc_side_ports_start();
    mc146818_init(MC146818_STANDARD);
    vga_init(input_port_0_r);
    pc_vga_init();
    soundblaster_config({.version = 0x0001, .has_dac = true});
    at_8042_init(AT_8042_AT);
    at_mfm_init();
}

/// The PS/2 Model 30-286 has no DAC for the Sound Blaster.
void init_ps2m30286() {
    // The shared start sets up an AT with a DAC, so the two calls below must follow it to have the
    // last word. The second at_8042_init replaces the controller state that the first one made.
    init_at_vga();
    soundblaster_config({.version = 0x0001});
    at_8042_init(AT_8042_PS2);
}

void machine_init_at_vga() {
    vga_reset();
    machine_init_at();
}

void machine_init_at() {
    init_pc_common(AT_KEYBOARD | AT_DMA);
    // The AT's second DMA controller, the one the PC lacks, is reset here on top of the common
    // setup.
    dma8237_reset(dma8237[1]);
}

namespace {

// Each of the two frame routines is to keep its own turbo state; a machine runs only one of them, so one state
// serves both.
void at_frame_interrupt(void (*video_timer)()) {
    const int switch_on = readinputport(EXTRAS_PORT) & TURBO_ON;
    // The scale is set only when the switch has moved, not on every frame.
    if (switch_on != kbc.last_turbo) {
        cpunum_set_clockscale(0, switch_on ? 1.0 : SLOW_CLOCK_SCALE);
        kbc.last_turbo = switch_on;
    }
    // The VGA machines pass no timer.
    if (video_timer) video_timer();
    // While the on-screen display or the setup menu is open, no keys are polled for the guest. The
    // turbo switch and the video timer above still run.
    if (onscrd_active() || setup_active()) return;
    // Polling comes first, so that a key found in this frame can reach the controller in the same
    // frame.
    at_keyboard_polling();
    at_8042_time();
}

} // namespace

void at_cga_frame_interrupt() { at_frame_interrupt(pc_cga_timer); }
void at_vga_frame_interrupt() { at_frame_interrupt(nullptr); }

} // namespace pc
