// The Amstrad PCs: system ports at 0x60 in place of the 8255, switches read through the parallel port, the mouse's
// two counters, and the video of each model wired in.
#include "chips/disk/pc_fdc.h"
#include "chips/io/dma8237.h"
#include "chips/io/mc146818.h"
#include "chips/io/pic8259.h"
#include "chips/io/pit8253.h"
#include "core/memory.h"
#include "input/ports.h"
#include "media/pc_lpt.h"
#include "systems/pc/machine.h"
#include "systems/pc/video.h"

namespace pc {
namespace {

// Supplies port handlers, maps and start-up routines for three related PCs. The maps hold what the
// models have in common, and each init_ routine clears `amstrad`, starts the common board and then
// installs its own video and port handlers over them. The system ports, the mouse and the switch
// reads share state through `amstrad`, so what a port returns can depend on an earlier access to
// another one.
constexpr int RAM_BANK = 10;

// Latches behind the system ports, with the mouse and switch state. port_62 is not written by the
// CPU directly but derived from port_65.
struct Amstrad {
    u8 port_61 = 0, port_62 = 0, port_64 = 0, port_65 = 0;
    u8 mouse_x = 0, mouse_y = 0; ///< the counters' bases
    int switch_state = 0;        ///< the PC1640's: 1 after a read of 0x427A, 2 after one of 0x278 or 0x27A
};
Amstrad amstrad;

void pc1640_port60_w(Offset offset, u8 data) {
    switch (offset) {
    case 1:
        amstrad.port_61 = data;
        // Port 0x62 shows a part of port_65 picked by the exact byte written here. With 0x1D in
        // port_65, 0x30 gives 1 and 0x34 gives 0x0D; other bytes leave the last choice. The copy
        // is made now, so a later write to port 0x65 does not show until 0x61 is written again.
        if (data == 0x30) amstrad.port_62 = amstrad.port_65 >> 4 & 1;
        if (data == 0x34) amstrad.port_62 = amstrad.port_65 & 0x0F;
        pc_sh_speaker(data & 3);
        pc_keyb_set_clock(data & 0x40);
        break;
    // With bit 7 set, the XOR clears that bit and flips bits 0, 2 and 3: 0x80 is kept as 0x0D, and
    // 0x8D as 0.
    case 4: amstrad.port_64 = data & 0x80 ? data ^ 0x8D : data; break;
    case 5: amstrad.port_65 = data; break;
    default: break;
    }
    logerror("pc1640 write %.2x %.2x\n", offset, data);
}

u8 pc1640_port60_r(Offset offset) {
    switch (offset) {
    // Bit 7 of port 0x61 decides whether port 0x60 returns the byte latched from port 0x64 or the
    // keyboard's.
    case 0: return amstrad.port_61 & 0x80 ? amstrad.port_64 : pc_keyb_read();
    case 1: return amstrad.port_61;
    // port_62 never holds more than its low four bits, so the output of timer channel 2 can be
    // added as bit 5 without a clash.
    case 2: return u8(amstrad.port_62 | (pit8253_get_output(0, 2) ? 0x20 : 0));
    default: return 0;
    }
}

// Puts switches 0 to 2 in the low bits of the printer's status port, offset 1; other offsets pass
// unchanged.
u8 language_switches(Offset offset, u8 data) {
    return offset == 1 ? u8((data & 0xF8) | (readinputport(SWITCHES_PORT) & 0x07)) : data;
}

u8 pc200_port378_r(Offset offset) {
    const u8 data = language_switches(offset, pc_parallelport1_r(offset));
    // The control port keeps its low five bits, takes bits 6 and 7 from the switches and reads bit
    // 5 as 0.
    return offset == 2 ? u8((data & 0x1F) | (readinputport(SWITCHES_PORT) & 0xC0)) : data;
}

/// After the reads that the PC1640's firmware makes first, 0x37A shows one of its two further settings.
u8 pc1640_port378_r(Offset offset) {
    const u8 data = language_switches(offset, pc_parallelport1_r(offset));
    if (offset != 2) return data;
    const u16 switches = readinputport(SWITCHES_PORT);
    // Three groups of switches share the top three bits: state 0 shows switch bits 5 to 7, state 1
    // bits 9 to 11 and state 2 bits 13 to 15. Bit 9, for example, shifted down by 4, appears as
    // bit 5.
    switch (amstrad.switch_state) {
    case 0: return u8((data & 0x1F) | (switches & 0xE0));
    case 1: return u8((data & 0x1F) | (switches >> 4 & 0xE0));
    default: return u8((data & 0x1F) | (switches >> 8 & 0xE0));
    }
}

u8 pc1640_port3d0_r(Offset offset) {
    // A read of 0x3DA puts the switch selection back to the first group; the video port is still
    // read as usual.
    if (offset == 10) amstrad.switch_state = 0;
    return vga_port_03d0_r(offset);
}

u8 pc1640_port4278_r(Offset offset) {
    if (offset == 2) amstrad.switch_state = 1;
    return 0;
}

// Read for its side effect: 0x278 or 0x27A selects the third group of switches, and the value
// returned is 0.
u8 pc1640_port278_r(Offset offset) {
    if (offset == 0 || offset == 2) amstrad.switch_state = 2;
    return 0;
}

// The counter is the base minus the input port, modulo 256. Writing 0 while the port is at 0x10
// makes the base 0x10, so a read gives 0 at once, and 0xFD after the port has moved on to 0x13.
u8 pc1640_mouse_x_r(Offset) { return u8(amstrad.mouse_x - readinputport(MOUSE_PORTS + 1)); }
u8 pc1640_mouse_y_r(Offset) { return u8(amstrad.mouse_y - readinputport(MOUSE_PORTS + 2)); }
// Adds the present port value to the byte, so that the next read returns that byte if the mouse
// has not moved.
void pc1640_mouse_x_w(Offset, u8 data) { amstrad.mouse_x = u8(data + readinputport(MOUSE_PORTS + 1)); }
void pc1640_mouse_y_w(Offset, u8 data) { amstrad.mouse_y = u8(data + readinputport(MOUSE_PORTS + 2)); }

u8 cmos_r(Offset offset) { return mc146818_port_r(offset & 1); }
void cmos_w(Offset offset, u8 data) { mc146818_port_w(offset & 1, data); }

// ---- Maps.

constexpr ReadRange8 readmem[] = {
    {0x00000, 0x9FFFF, bank_handler(RAM_BANK)},
    {0xA0000, 0xBFFFF, HANDLER_NOP},
    {0xC0000, 0xCFFFF, HANDLER_ROM},
    {0xD0000, 0xFBFFF, HANDLER_NOP},
    {0xFC000, 0xFFFFF, HANDLER_ROM},
};

// The video area does nothing here; the start-up routines install handlers over it for the models
// that need them.
constexpr WriteRange8 writemem[] = {
    {0x00000, 0x9FFFF, bank_handler(RAM_BANK)},
    {0xA0000, 0xBFFFF, HANDLER_NOP},
    {0xC0000, 0xCFFFF, HANDLER_ROM},
    {0xD0000, 0xFBFFF, HANDLER_NOP},
    {0xFC000, 0xFFFFF, HANDLER_ROM},
};

// The flag adds the clock chip at 0x70 and chooses the switch reader at 0x378. That reader stays
// on the first group of switches unless the handlers that init_pc1640 installs move it.
template <bool pc1512>
constexpr ReadRange8 readport[] = {
    {0x000, 0x00F, dma8237_0_r},
    {0x020, 0x021, pic8259_0_r},
    {0x040, 0x043, pit8253_0_r},
    {0x060, 0x065, pc1640_port60_r},
    {0x070, 0x071, pc1512 ? Reader<u8>(cmos_r) : Reader<u8>(HANDLER_UNMAPPED)},
    {0x078, 0x078, pc1640_mouse_x_r},
    {0x07A, 0x07A, pc1640_mouse_y_r},
    {0x080, 0x087, pc_page_r},
    {0x200, 0x207, pc_JOY_r},
    {0x278, 0x27B, pc_parallelport2_r},
    {0x2E8, 0x2EF, pc_COM4_r},
    {0x2F8, 0x2FF, pc_COM2_r},
    {0x320, 0x323, pc_HDC1_r},
    {0x324, 0x327, pc_HDC2_r},
    {0x378, 0x37B, pc1512 ? pc1640_port378_r : pc200_port378_r},
    {0x3BC, 0x3BE, pc_parallelport0_r},
    {0x3E8, 0x3EF, pc_COM3_r},
    {0x3F0, 0x3F7, pc_fdc_r},
    {0x3F8, 0x3FF, pc_COM1_r},
};

template <bool pc1512>
constexpr WriteRange8 writeport[] = {
    {0x000, 0x00F, dma8237_0_w},
    {0x020, 0x021, pic8259_0_w},
    {0x040, 0x043, pit8253_0_w},
    {0x060, 0x065, pc1640_port60_w},
    {0x070, 0x071, pc1512 ? Writer<u8>(cmos_w) : Writer<u8>(HANDLER_UNMAPPED)},
    {0x078, 0x078, pc1640_mouse_x_w},
    {0x07A, 0x07A, pc1640_mouse_y_w},
    {0x080, 0x087, pc_page_w},
    {0x200, 0x207, pc_JOY_w},
    {0x278, 0x27B, pc_parallelport2_w},
    {0x2E8, 0x2EF, pc_COM4_w},
    {0x2F8, 0x2FF, pc_COM2_w},
    {0x320, 0x323, pc_HDC1_w},
    {0x324, 0x327, pc_HDC2_w},
    {0x378, 0x37B, pc_parallelport1_w},
    {0x3BC, 0x3BD, pc_parallelport0_w},
    {0x3E8, 0x3EF, pc_COM3_w},
    {0x3F0, 0x3F7, pc_fdc_w},
    {0x3F8, 0x3FF, pc_COM1_w},
};

} // namespace

constinit const std::span<const ReadRange8> amstrad_readmem = readmem, pc200_readport = readport<false>,
                                            pc1512_readport = readport<true>;
constinit const std::span<const WriteRange8> amstrad_writemem = writemem, pc200_writeport = writeport<false>,
                                             pc1512_writeport = writeport<true>;

void init_pc200() {
    amstrad = {};
    pc_board_start();
    // Makes videoram point at the adapter's 64 KB, which the memory handlers installed next index.
    pc_aga_init();
    install_mem_read_handler(0, 0xB0000, 0xBFFFF, pc200_videoram_r);
    install_mem_write_handler(0, 0xB0000, 0xBFFFF, pc200_videoram_w);
    install_port_read_handler(0, 0x3D0, 0x3DF, pc200_cga_r);
    install_port_write_handler(0, 0x3D0, 0x3DF, pc200_cga_w);
    // These go straight to the monochrome adapter, so they answer whatever mode is selected.
    install_port_read_handler(0, 0x3B0, 0x3BF, pc_MDA_r);
    install_port_write_handler(0, 0x3B0, 0x3BF, pc_MDA_w);
    install_port_read_handler(0, 0x278, 0x27B, pc200_port378_r);
}

void init_pc1512() {
    amstrad = {};
    pc_board_start();
    write_pattern_table(0x8000);
    // A window of 16 KB: reads come through bank 1, while writes need a handler of their own.
    install_mem_read_handler(0, 0xB8000, 0xBBFFF, bank_handler(1));
    install_mem_write_handler(0, 0xB8000, 0xBBFFF, pc1512_videoram_w);
    install_port_read_handler(0, 0x3D0, 0x3DF, pc1512_r);
    install_port_write_handler(0, 0x3D0, 0x3DF, pc1512_w);
    mc146818_init(MC146818_IGNORE_CENTURY);
}

void init_pc1640() {
    amstrad = {};
    pc_board_start();
    vga_init(input_port_0_r, true);
    pc_vga_init();
    install_port_read_handler(0, 0x3C0, 0x3CF, paradise_ega_03c0_r);
    install_port_read_handler(0, 0x3D0, 0x3DF, pc1640_port3d0_r);
    // Replaces reads of the second parallel port from the map; writes to those ports still go
    // where the map sends them.
    install_port_read_handler(0, 0x278, 0x27B, pc1640_port278_r);
    // Lies above the last port of the map, 0x3FF, so this range exists only once it is installed
    // here.
    install_port_read_handler(0, 0x4278, 0x427B, pc1640_port4278_r);
    mc146818_init(MC146818_IGNORE_CENTURY);
}

/// Its ports at 0x60 are the Amstrad's, with no 8255 behind them.
void machine_init_pc1640() {
    vga_reset();
    init_pc_common(0);
}

} // namespace pc
