// The MZ-700 family's machine: the banks that put the monitor, video and colour RAM and the I/O page over the RAM,
// the 8255 with the keyboard and the tape, the 8253 with the beeper and the interrupt, and the MZ-800's RAM disk,
// character ROM and graphics planes.
#include "core/machine.h"
#include "base/log.h"
#include "chips/io/pit8253.h"
#include "chips/io/ppi8255.h"
#include "chips/sound/beep.h"
#include "core/cpu.h"
#include "core/frame_timing.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/regions.h"
#include "core/timer.h"
#include "cpu/z80/z80.h"
#include "input/ports.h"
#include "media/cassette.h"
#include "systems/mz700/mz700.h"
#include "ui/user_interface.h"
#include "video/generic.h"

#include <algorithm>
#include <array>

namespace mz700 {
namespace {

// Turns the program's port and register accesses into changes of what the Z80 sees and of the
// devices around it. One memory region holds the RAM in its first 64 KiB and the monitor,
// characters and video memory above it, and the bank routines point windows of the address space
// at offsets in that region. The I/O page passes accesses on to the 8255 and the 8253, whose
// callbacks reach the keyboard, cassette, beeper and interrupt. All of this shares one `state`,
// which the init routines clear before machine_init_mz700 puts its timers there.
constexpr std::size_t MONITOR = 0x10000, CHARACTER_ROM = 0x11000, VIDEO_RAM = 0x12000, COLOUR_RAM = 0x12800;
// Plane 0 starts at the same offset as the character video RAM, so both views change the same
// bytes.
constexpr std::size_t PLANE_0 = 0x12000, PLANE_2 = 0x14000;
constexpr u32 MZ700_VIDEO_RAM_SIZE = 2'048, MZ800_VIDEO_RAM_SIZE = 20'480;
constexpr std::size_t COLOUR_RAM_SIZE = 2'048;
constexpr int KEY_ROWS_PORT = 1, LAST_DEFINED_PORT = JOYSTICK_PORT;
// About 0.0078 of full scale: a silent tape, at 0.0, reads as low.
constexpr double TAPE_HIGH = 256.0 / 32'768;

// The values are the numbers of the HANDLER_BANK entries in the memory maps, so LOW must stay 1 to
// match HANDLER_BANK1.
enum Bank {
    LOW = 1,
    CHARACTERS = 2,
    PLANE_BANK_0 = 3,
    PLANE_BANK_2 = 4,
    BANK_C000 = 5,
    BANK_D000 = 6,
    BANK_D800 = 7,
    BANK_E000 = 8
};
// These are the numbers of the bank ports that set each layout, since port 6 simply replays one of
// them.
enum Upper { UPPER_RAM = 1, UPPER_VIDEO = 3 };

/// The bank ports' own state: the MZ-700 and the MZ-800 keep a pair each.
struct Inhibit {
    bool on = false;
    int upper = UPPER_VIDEO; ///< what port 6 brings back
};

// ppi_c keeps the last byte written, which is needed to find the motor pulse's edge; blink and
// tempo are flipped by the timers alone.
struct State {
    u8 ppi_a = 0, ppi_c = 0;
    bool blink = false, tempo = false, motor = false;
    Inhibit mz700, mz800;
    u8 mode = 0, e8 = 0;
    u16 ramdisk_address = 0;
    u8 palette_switch = 0;
    std::array<u8, 4> palette{};
    Timer blink_timer, tempo_timer;
};

State state;

std::span<u8> region() { return memory_region(REGION_CPU1); }

// ---- Bank settings.

HandlerNumber bank_handler(Bank bank) { return HandlerNumber(int(HANDLER_BANK1) + int(bank) - 1); }

void ram_bank(Bank bank, std::size_t base) {
    cpu_setbank(bank, region(), base);
    memory_set_bankhandler_r(bank, 0, bank_handler(bank));
    memory_set_bankhandler_w(bank, 0, bank_handler(bank));
}

void rom_w(Offset offset, u8 data) { logerror("mz700: write %02x to ROM at %04x\n", data, offset); }

// Reads come from the region while writes are logged and dropped, so a write here does not reach
// the RAM that the ROM covers.
void rom_bank(Bank bank, std::size_t base) {
    cpu_setbank(bank, region(), base);
    memory_set_bankhandler_r(bank, 0, bank_handler(bank));
    memory_set_bankhandler_w(bank, 0, rom_w);
}

/// Read as memory, written through a routine.
void video_bank(Bank bank, std::size_t base, Writer<u8> write) {
    cpu_setbank(bank, region(), base);
    memory_set_bankhandler_r(bank, 0, bank_handler(bank));
    memory_set_bankhandler_w(bank, 0, write);
}

void off_bank(Bank bank) {
    memory_set_bankhandler_r(bank, 0, HANDLER_NOP);
    memory_set_bankhandler_w(bank, 0, HANDLER_NOP);
}

void videoram0_w(Offset offset, u8 data) { videoram_w(offset, data); }
// The bank counts from its own start, but videoram_w counts from plane 0: offset 0x10 here is
// video byte 0x2010.
void videoram2_w(Offset offset, u8 data) { videoram_w(offset + 0x2000, data); }

// Declared early because upper_banks_as_video installs them and they are defined further down.
u8 mz700_mmio_r(Offset offset);
void mz700_mmio_w(Offset offset, u8 data);

void upper_banks_as_ram() {
    ram_bank(BANK_D000, 0xD000);
    ram_bank(BANK_D800, 0xD800);
    ram_bank(BANK_E000, 0xE000);
}

// 0xE000 gets no memory at all here: both directions go to the register routines.
void upper_banks_as_video() {
    video_bank(BANK_D000, VIDEO_RAM, videoram_w);
    video_bank(BANK_D800, COLOUR_RAM, colorram_w);
    memory_set_bankhandler_r(BANK_E000, 0, mz700_mmio_r);
    memory_set_bankhandler_w(BANK_E000, 0, mz700_mmio_w);
}

void upper_banks_off() {
    for (const Bank bank : {BANK_D000, BANK_D800, BANK_E000}) off_bank(bank);
}

/// Ports 0xE0 to 0xE6, on both machines.
void bank_port(Inhibit& inhibit, Offset offset) {
    // Ports 0 to 4 each choose a layout and end the inhibit. Port 5 blanks the upper banks but
    // leaves `upper` alone, so port 6 can bring back the right layout: after 1, 5 and 6, the RAM
    // is back, because `upper` was still 1.
    switch (offset) {
    case 0:
        ram_bank(LOW, 0x0000);
        inhibit.on = false;
        break;
    case 1:
        upper_banks_as_ram();
        inhibit = {false, UPPER_RAM};
        break;
    case 2:
        rom_bank(LOW, MONITOR);
        inhibit.on = false;
        break;
    case 3:
        upper_banks_as_video();
        inhibit = {false, UPPER_VIDEO};
        break;
    case 4:
        rom_bank(LOW, MONITOR);
        upper_banks_as_video();
        inhibit = {false, UPPER_VIDEO};
        break;
    case 5:
        if (inhibit.on) break;
        inhibit.on = true;
        upper_banks_off();
        break;
    case 6:
        // `upper` is 1 or 3, so the call goes one level deep, and that case also clears `on`.
        if (inhibit.on) bank_port(inhibit, Offset(inhibit.upper));
        break;
    default: break;
    }
}

// ---- The 8255: the keyboard row, the tape and the cursor's blink.

u8 ppi_port_a_r(Offset) { return state.ppi_a; }
void ppi_port_a_w(Offset, u8 data) { state.ppi_a = data; }

/// Rows 10 and on have no keys, but for the joystick's port.
u8 ppi_port_b_r(Offset) {
    // Keys are 0 when held, so 0xFF means none: typing in the emulator's own menus does not reach
    // the program.
    if (setup_active() || onscrd_active()) return 0xFF;
    // Input port 0 is the vertical blank, hence the step of one: row 0 reads port 1, row 9 port
    // 10, and row 11 the joystick's port 12.
    const int port = (state.ppi_a & 0x0F) + KEY_ROWS_PORT;
    return port <= LAST_DEFINED_PORT ? u8(readinputport(port)) : 0;
}

void ppi_port_b_w(Offset, u8 data) { timer_enable(state.blink_timer, !(data & 0x80)); }

// The program drives the low four bits; the high four are put together afresh on each read.
enum PortCBit : u8 {
    TAPE_OUT = 0x02,
    INTERRUPTS = 0x04,
    MOTOR_PULSE = 0x08,
    MOTOR = 0x10,
    TAPE_IN = 0x20,
    BLINK = 0x40
};

/// A rising edge of bit 3 switches the motor, as the monitor's pulse does; bit 4 reports it.
void ppi_port_c_w(Offset, u8 data) {
    // Compare before ppi_c is overwritten below, or no edge would be seen. Writing 0x00, 0x08,
    // 0x08 switches the motor once; it needs another 0x00 and 0x08 to switch back.
    if (data & MOTOR_PULSE && !(state.ppi_c & MOTOR_PULSE)) state.motor = !state.motor;
    state.ppi_c = data;
    cassette_set_motor(cassette_slot(), state.motor);
    cassette_output(cassette_slot(), data & TAPE_OUT ? 1.0 : -1.0);
}

u8 ppi_port_c_r(Offset) {
    u8 data = state.ppi_c & 0x0F;
    if (state.motor) data |= MOTOR;
    if (cassette_input(cassette_slot()) >= TAPE_HIGH) data |= TAPE_IN;
    if (state.blink) data |= BLINK;
    // Input port 0 supplies bit 7, which is 0 during the vertical blank.
    return data | u8(readinputport(0));
}

constexpr Ppi8255Interface mz700_ppi8255_interface = {
    .portAread = ppi_port_a_r,
    .portBread = ppi_port_b_r,
    .portCread = ppi_port_c_r,
    .portAwrite = ppi_port_a_w,
    .portBwrite = ppi_port_b_w,
    .portCwrite = ppi_port_c_w,
};

// ---- The 8253: the beeper's tone, and a slow count that interrupts.

void mz700_pit_out0(double hz) {
    beep_set_state(0, true);
    beep_set_frequency(0, int(hz));
}

// Counter 1's output is counter 2's clock, so the rate given for counter 2 in the table below
// holds only until this first runs.
void mz700_pit_out1(double hz) { pit8253_set_clockin(0, 2, hz); }

void mz700_pit_irq2(int) {
    // Nothing is kept for later: a count that ends while bit 2 of port C is clear raises no
    // interrupt when the bit is set afterwards.
    if (state.ppi_c & INTERRUPTS) cpu_set_irq_line(0, 0, HOLD_LINE);
}

constexpr Pit8253Config pit = {{
    {.clockin = 1'108'800, .frequency_callback = mz700_pit_out0},
    {.clockin = 15'611, .frequency_callback = mz700_pit_out1},
    {.clockin = 1, .output_callback = mz700_pit_irq2},
}};

// ---- The I/O page at 0xE000, sixteen registers repeated.

u8 mz700_mmio_r(Offset offset) {
    // The registers repeat every 16 bytes, so 0xE014 is register 4, the first of the 8253.
    offset &= 0x0F;
    if (offset < 4) return ppi8255_r(0, offset & 3);
    if (offset < 8) return pit8253_r(0, offset & 3);
    if (offset == 8) {
        // Bit 0 is the tempo flip-flop and bits 1 to 4 the joystick, whose input port uses the
        // same bit positions.
        u8 data = u8(state.tempo) | (u8(readinputport(JOYSTICK_PORT)) & 0x1E);
        if (cpu_gethorzbeampos() >= Machine->visible_area.max_x - 8) data |= 0x80; // the horizontal blank
        return data;
    }
    return 0x7E;
}

void mz700_mmio_w(Offset offset, u8 data) {
    offset &= 0x0F;
    if (offset < 4)
        ppi8255_w(0, offset & 3, data);
    else if (offset < 8)
        pit8253_w(0, offset & 3, data);
    else if (offset == 8)
        pit8253_gate_w(0, 0, data & 1);
}

// The number comes from timer_adjust in machine_init_mz700: 0 for the blink, 1 for the tempo.
void toggle(int flip_flop) {
    bool& flag = flip_flop ? state.tempo : state.blink;
    flag = !flag;
}

} // namespace

// The port's number alone selects the layout; the byte written is ignored.
void mz700_bank_w(Offset offset, u8) { bank_port(state.mz700, offset); }

// ---- The MZ-800's ports.

u8 mz800_bank_r(Offset offset) {
    // Reading ports 0 and 1 switches banks as a side effect, so these reads must not be repeated
    // or skipped. Bit 3 of the mode is tested first: with 0x0C the planes are not touched,
    // although bit 2 is set.
    switch (offset) {
    case 0:
        rom_bank(CHARACTERS, CHARACTER_ROM);
        if (state.mode & 0x08) {
            ram_bank(BANK_C000, 0xC000);
        } else {
            video_bank(PLANE_BANK_0, PLANE_0, videoram0_w);
            if (state.mode & 0x04)
                video_bank(PLANE_BANK_2, PLANE_2, videoram2_w);
            else
                ram_bank(PLANE_BANK_2, 0xA000);
        }
        return 0xFF;
    case 1:
        ram_bank(CHARACTERS, 0x1000);
        if (state.mode & 0x08) {
            ram_bank(BANK_C000, 0xC000);
        } else {
            ram_bank(PLANE_BANK_0, 0x8000);
            ram_bank(PLANE_BANK_2, 0xA000);
        }
        return 0xFF;
    case 8: return state.e8;
    default: return 0xFF;
    }
}

void mz800_bank_w(Offset offset, u8 data) {
    if (offset <= 6) return bank_port(state.mz800, offset);
    if (offset != 8) return;
    state.e8 = data;
    data & 0x80 ? upper_banks_as_video() : upper_banks_as_ram();
}

u8 mz800_crtc_r(Offset) { return 0; }

void mz800_display_mode_w(Offset, u8 data) {
    state.mode = data;
    // The other banks that depend on the mode wait for the next read of bank port 0 or 1.
    if (!(data & 0x08)) ram_bank(BANK_E000, 0xE000);
}

/// The write and read formats and the scroll and border registers, which change nothing on this screen.
void mz800_ignored_w(Offset, u8) {}

u8 mz800_mmio_r(Offset offset) {
    offset &= 7;
    return offset < 4 ? ppi8255_r(0, offset) : pit8253_r(0, offset & 3);
}

// The mask keeps the offset below 8, so the gate register at 8 cannot be reached from these ports.
void mz800_mmio_w(Offset offset, u8 data) { mz700_mmio_w(offset & 7, data); }

/// The address comes whole from the OUT: B holds its high byte.
void mz800_ramaddr_w(Offset, u8 data) { state.ramdisk_address = u16((activecpu_get_reg(Z80_BC) >> 8) << 8 | data); }

u8 mz800_ramdisk_r(Offset) {
    const std::span<u8> disk = memory_region(REGION_USER1);
    const u8 data = state.ramdisk_address < disk.size() ? disk[state.ramdisk_address] : 0xFF;
    // The address moves on even when it lies outside the disk, and wraps from 0xFFFF to 0.
    ++state.ramdisk_address;
    return data;
}

void mz800_ramdisk_w(Offset, u8 data) {
    const std::span<u8> disk = memory_region(REGION_USER1);
    if (state.ramdisk_address < disk.size()) disk[state.ramdisk_address] = data;
    ++state.ramdisk_address;
}

void mz800_palette_w(Offset, u8 data) {
    // Bit 6 tells the two uses apart: 0x42 sets the switch to 2, while 0x25 puts colour 5 in entry
    // 2.
    if (data & 0x40)
        state.palette_switch = data & 3;
    else
        state.palette[data >> 4 & 3] = data & 0x0F;
}

// ---- Start-up and reset.

void init_mz700() {
    // This wipes the timer handles too, so it has to run before machine_init_mz700 allocates them.
    state = {};
    videoram = region().subspan(VIDEO_RAM, MZ700_VIDEO_RAM_SIZE);
    videoram_size = MZ700_VIDEO_RAM_SIZE;
    colorram = region().subspan(COLOUR_RAM, COLOUR_RAM_SIZE);
    mz700_bank_w(4, 0);
}

void init_mz800() {
    state = {};
    videoram = region().subspan(VIDEO_RAM, MZ800_VIDEO_RAM_SIZE);
    videoram_size = MZ800_VIDEO_RAM_SIZE;
    colorram = region().subspan(COLOUR_RAM, COLOUR_RAM_SIZE);
    // Both bytes must be changed before the copy below, so that the RAM's copy of the monitor has
    // them as well.
    region()[MONITOR + 1] = 0x4A;
    region()[MONITOR + 2] = 0x00;
    // 8 KiB takes in the character ROM behind the monitor, which therefore lands at RAM address
    // 0x1000.
    std::copy_n(region().begin() + MONITOR, 8_KiB, region().begin());
    std::ranges::fill(memory_region(REGION_USER1), 0xFF);
    // The mode comes first because mz800_bank_r reads it to decide which banks to set.
    mz800_display_mode_w(0, 0x08);
    mz800_bank_r(1);
    mz800_bank_w(4, 0);
}

/// The banks stay as the program left them.
void machine_init_mz700() {
    ppi8255_init(mz700_ppi8255_interface);
    pit8253_config(0, pit);
    state.blink_timer = timer_alloc(toggle);
    // Each expiry flips the flag once, so a full blink takes two periods, 4/3 of a second.
    timer_adjust(state.blink_timer, 2.0 / 3, 0, 2.0 / 3);
    state.tempo_timer = timer_alloc(toggle);
    timer_adjust(state.tempo_timer, 1 / 34.5, 1, 1 / 34.5);
}

void machine_stop_mz700() {
    timer_remove(state.blink_timer);
    timer_remove(state.tempo_timer);
    // `state` outlives the machine, so the removed timers' handles are cleared rather than left
    // behind.
    state.blink_timer = state.tempo_timer = {};
}

} // namespace mz700
