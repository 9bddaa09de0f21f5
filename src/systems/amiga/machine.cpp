// The Amiga's machine: chip RAM and the system ROM on the 68000's bus, the custom chips' register file with its
// interrupt logic, and the two CIAs, counting by the E clock, with the fire buttons, the LED and a time of day
// counted by frames and by scanlines.
#include "systems/amiga/amiga.h"

#include "base/log.h"
#include "chips/io/cia6526.h"
#include "core/cpu.h"
#include "core/frame_timing.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/regions.h"
#include "core/timer.h"
#include "input/ports.h"
#include "video/screen.h"

#include <algorithm>

namespace amiga {

AmigaState amiga_state;

namespace {

constexpr int E_CLOCK_DIVIDER = 10;
constexpr int CIA_A = 0, CIA_B = 1;
constexpr int ROM_BANK = 2;
constexpr Offset ROM_BANK_BASE = 0x100000;

struct Machine {
    Timer scanline_timer;
    bool scanline_timer_armed = false;
} machine;

CustomRegisters& custom() { return amiga_state.custom; }

// ---- Interrupts: INTENA and INTREQ to the 68000's seven levels.

constexpr u16 LEVEL_SOURCES[7] = {0x0007, 0x0008, 0x0070, 0x0780, 0x1800, 0x2000, 0x0000};

void update_interrupts() {
    const u16 enabled = custom().at(INTENA);
    const u16 active = enabled & INTEN ? u16(enabled & custom().at(INTREQ)) : 0;
    for (int level = 1; level <= 7; ++level) cpu_set_irq_line(0, level, line_state(active & LEVEL_SOURCES[level - 1]));
}

void set_clear(u16& target, u16 data) {
    if (data & SETCLR)
        target |= data & 0x7FFF;
    else
        target &= ~data;
}

u16 controller(bool joystick, int directions, int x_port, int y_port) {
    if (!joystick) return u16(readinputport(y_port) << 8 | (readinputport(x_port) & 0xFF));
    const bool up = directions & 8, down = directions & 4, left = directions & 2, right = directions & 1;
    return u16(left << 9 | (left ^ up) << 8 | right << 1 | (right ^ down));
}

// ---- The CIAs.

// The chip sees each pin as the AND of what it drives and what drives it. Pins that nothing here drives read 1 where
// they are outputs, so that they read back as written, and 0 where they are inputs.
constexpr int DDRA = 2, DDRB = 3;

/// The fire buttons, the drive's status lines, and the LED and overlay outputs.
u8 cia_a_port_a_r(int) { return u8(readinputport(BUTTON_PORT) & 0xC0) | amiga_drive_status_r() | 0x03; }
void cia_a_port_a_w(int, u8 levels) { set_led_status(0, !(levels & 0x02)); }
u8 cia_a_port_b_r(int) {
    logerror("Program read from the parallel port\n");
    return cia6526_read(CIA_A, DDRB);
}
void cia_a_port_b_w(int, u8) { logerror("Program wrote to the parallel port\n"); }
u8 cia_b_port_a_r(int) { return cia6526_read(CIA_B, DDRA); }
u8 cia_b_port_b_r(int) { return cia6526_read(CIA_B, DDRB); }
void cia_b_port_b_w(int, u8 levels) { amiga_drive_control_w(levels); }

void cia_a_interrupt(bool on) {
    if (on) amiga_request(PORTS);
}
void cia_b_interrupt(bool on) {
    if (on) amiga_request(EXTER);
}

/// CIA-B's time of day counts horizontal syncs.
void scanline_tick(int) { cia6526_tod_count(CIA_B); }

} // namespace

// ---- The custom register file.

u16 amiga_custom_r(Offset offset, u16) {
    CustomRegisters& r = custom();
    const u32 at = (2 * offset) & 0xFFE;
    switch (at) {
    case DMACONR: return r.at(DMACON);
    case VPOSR: return u16(cpu_getscanline() >> 8 & 1);
    case VHPOSR: return u16(cpu_getscanline() << 8 | cpu_gethorzbeampos() / 2);
    case 0x00A:
        return controller(readinputport(BUTTON_PORT) & 0x20, readinputport(STICK_PORT) >> 4, MOUSE0_X, MOUSE0_Y);
    case 0x00C: return controller(readinputport(BUTTON_PORT) & 0x10, readinputport(STICK_PORT), MOUSE1_X, MOUSE1_Y);
    case 0x010: return r.at(0x09E);
    case 0x01A: return amiga_dskbytr_r();
    case 0x016: {
        const u16 buttons = readinputport(BUTTON_PORT);
        r.potgor = u16((r.at(0x034) & 0xAA00) | (buttons & 1) << 10 | (buttons & 2) << 13);
        return r.potgor;
    }
    case 0x01C: return r.at(INTENA);
    case 0x01E: return r.at(INTREQ);
    case COPJMP1: copper_setpc(r.pointer(COP1LCH)); return 0;
    case COPJMP2: copper_setpc(r.pointer(COP2LCH)); return 0;
    default: return 0;
    }
}

void amiga_custom_w(Offset offset, u16 data, u16) {
    CustomRegisters& r = custom();
    const u32 at = (2 * offset) & 0xFFE;
    switch (at) {
    case 0x020:
    case 0x022:
    case 0x034:
    case 0x040:
    case 0x042:
    case 0x044:
    case 0x046:
    case 0x070:
    case 0x072:
    case 0x074:
    case 0x07E:
    case DIWSTRT:
    case DIWSTOP:
    case BPL1MOD:
    case BPL2MOD: r.at(at) = data; break;
    case COPCON: r.at(at) = data & 2; break;
    case 0x024: amiga_dsklen_w(data); break;
    case 0x058:
        r.at(at) = data;
        amiga_blitter_start();
        break;
    case 0x048:
    case 0x04C:
    case 0x050:
    case 0x054:
    case COP1LCH:
    case COP2LCH: r.at(at) = data & 0x1F; break;
    case 0x04A:
    case 0x04E:
    case 0x052:
    case 0x056:
    case 0x082:
    case 0x086:
    case 0x060:
    case 0x062:
    case 0x064:
    case 0x066: r.at(at) = data & 0xFFFE; break;
    case COPJMP1: copper_setpc(r.pointer(COP1LCH)); break;
    case COPJMP2: copper_setpc(r.pointer(COP2LCH)); break;
    case DDFSTRT: r.at(at) = std::max<u16>(data & 0xFC, 0x18); break;
    case DDFSTOP: r.at(at) = std::min<u16>(data & 0xFC, 0xD8); break;
    case DMACON:
        set_clear(r.at(at), data);
        copper_enable();
        amiga_disk_dmacon_w();
        break;
    case INTENA:
    case INTREQ:
        set_clear(r.at(at), data);
        update_interrupts();
        break;
    case 0x09E: set_clear(r.at(at), data); break;
    case BPLCON0:
        if ((data & 0x7000) == 0x7000) {
            logerror("This game is doing funky planes stuff. (planes > 6)\n");
            data &= ~0x1000;
        }
        r.at(at) = data;
        break;
    case BPLCON1: r.at(at) = data & 0xFF; break;
    case BPLCON2: r.at(at) = data & 0x7F; break;
    default:
        if (at >= BPL1PTH && at < BPL1PTH + 24) {
            u32& pointer = r.bitplane[(at - BPL1PTH) / 4];
            pointer = at & 2 ? (pointer & 0x1F0000) | (data & 0xFFFE) : (pointer & 0xFFFF) | u32(data & 0x1F) << 16;
        } else if (at >= SPR0PTH && at < SPR0PTH + 32) {
            const int sprite = int(at - SPR0PTH) / 4;
            u32& pointer = r.sprite[sprite];
            pointer = at & 2 ? (pointer & 0x1F0000) | (data & 0xFFFE) : (pointer & 0xFFFF) | u32(data & 0x1F) << 16;
            if (at & 2) amiga_reload_sprite_info(sprite);
        } else if (at >= COLOR00 && at < COLOR00 + 64) {
            r.at(at) = data;
        }
        break;
    }
}

void amiga_request(u16 bits) { amiga_custom_w(INTREQ / 2, SETCLR | bits, 0); }

// ---- The CIAs on the bus: CIA-B at 0xBFD000 on the high byte, CIA-A at 0xBFE000 on the low byte.

namespace {

u16 amiga_cia_r(Offset offset, u16) {
    const u32 at = 2 * offset;
    if (at & 0xFF) return 0;
    const Offset reg = (at >> 8) & 15;
    if (reg == 11 || reg == 12) return 0;
    if (at < 0x1000) return u16(cia6526_read(CIA_B, reg) << 8);
    return cia6526_read(CIA_A, reg);
}

void amiga_cia_w(Offset offset, u16 data, u16) {
    const u32 at = 2 * offset;
    if (at & 0xFF) return;
    const Offset reg = (at >> 8) & 15;
    if (reg == 11 || reg == 12) return;
    if (at < 0x1000)
        cia6526_write(CIA_B, reg, u8(data >> 8));
    else
        cia6526_write(CIA_A, reg, u8(data));
}

// clang-format off
constexpr ReadRange16 reads[] = {
    {0x000000, 0x07FFFF, HANDLER_RAM},
    {0xBFD000, 0xBFEFFF, amiga_cia_r},
    {0xDBF000, 0xDFFFFF, amiga_custom_r},
    {0xF00000, 0xFFFFFF, HANDLER_BANK2},
};

constexpr WriteRange16 writes[] = {
    {0x000000, 0x07FFFF, HANDLER_RAM},
    {0xBFD000, 0xBFEFFF, amiga_cia_w},
    {0xDBF000, 0xDFFFFF, amiga_custom_w},
    {0xF00000, 0xFFFFFF, HANDLER_ROM},
};
// clang-format on

} // namespace

constinit const ReadMap amiga_read_map = reads;
constinit const WriteMap amiga_write_map = writes;

void amiga_vblank_irq() {
    cia6526_tod_count(CIA_A);
    if (!machine.scanline_timer_armed) {
        machine.scanline_timer_armed = true;
        // A horizontal sync's period: the frame's lines, the blank included.
        const double line = 1.0 / (FRAME_RATE * SCREEN_HEIGHT);
        timer_adjust(machine.scanline_timer, line, 0, line);
    }
    amiga_request(VERTB);
}

void amiga_cia_b_flag() {
    cia6526_set_input_flag(CIA_B, false);
    cia6526_set_input_flag(CIA_B, true);
}

void machine_stop_amiga() { amiga_floppy_flush(); }

void machine_init_amiga() {
    amiga_state.chip = memory_region(REGION_CPU1);
    machine.scanline_timer = timer_alloc(scanline_tick);
    machine.scanline_timer_armed = false;
    amiga_disk_dma_reset();
    // The CIAs are the 6526 that the other families have, where the board as first described has a simpler model of
    // its own. There a timer's count of n lasts n E cycles, not n + 1, and a latch of 0 counts nothing rather than
    // 65,536; a write of a timer's high byte loads the count only in one-shot mode, not also while the timer is
    // stopped; the ICR's bit 7 comes with any source, where here it comes only with an enabled one; and clearing an
    // enable leaves its source's pending bit, which here goes with it. The chip's own ways are those that programs
    // written for it count on.
    cia6526_config(CIA_A, {
                              .port_a_read = cia_a_port_a_r,
                              .port_b_read = cia_a_port_b_r,
                              .port_a_write = cia_a_port_a_w,
                              .port_b_write = cia_a_port_b_w,
                              .interrupt = cia_a_interrupt,
                              .clock_divider = E_CLOCK_DIVIDER,
                              .tod_counted = true,
                          });
    cia6526_config(CIA_B, {
                              .port_a_read = cia_b_port_a_r,
                              .port_b_read = cia_b_port_b_r,
                              .port_b_write = cia_b_port_b_w,
                              .interrupt = cia_b_interrupt,
                              .clock_divider = E_CLOCK_DIVIDER,
                              .tod_counted = true,
                          });
    cia6526_reset();
    cia6526_set_input_flag(CIA_B, true); // the index line idles high
    cia6526_write(CIA_A, DDRA, 0x03);
    cia6526_write(CIA_B, DDRA, 0xFF);
    // The drives' lines are made outputs at their inactive level, as the pull-ups held them: no drive selected, every
    // motor off. As first described the port's latch started at 0, which would select every drive and start its
    // motor.
    cia6526_write(CIA_B, 1, 0xFF);
    cia6526_write(CIA_B, DDRB, 0xFF);
    CustomRegisters& r = custom();
    r.at(DDFSTRT) = 0x18;
    r.at(DDFSTOP) = 0xD8;
    cpu_setbank(ROM_BANK, amiga_state.chip, ROM_BANK_BASE);
    std::copy_n(amiga_state.chip.begin() + ROM_START, 8, amiga_state.chip.begin());
}

} // namespace amiga
