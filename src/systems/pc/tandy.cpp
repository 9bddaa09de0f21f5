// The Tandy 1000 HX and SX and the PCjr: the PC's chip set with latches of its own at 0x60, a clock speed set by the
// program, a serial EEPROM behind the printer latches, and an SN76496.
#include "base/log.h"
#include "chips/disk/pc_fdc.h"
#include "chips/io/dma8237.h"
#include "chips/io/pic8259.h"
#include "chips/io/pit8253.h"
#include "chips/sound/sn76496.h"
#include "core/cpu.h"
#include "core/scheduler.h"
#include "files/file.h"
#include "media/pc_lpt.h"
#include "systems/pc/machine.h"
#include "systems/pc/video.h"
#include "video/generic.h"

#include <array>

namespace pc {
namespace {

// Emulates the board's own ports and ties them into the machine's memory and port tables. Writes
// to 0x37C clock a serial EEPROM by bit 2, eeprom_clocked steps through a command on the rising
// edges, and the bits of a word read out come back on bit 4 of port 0x62. One Tandy object holds
// that protocol's state together with the latches and port bytes. init_t1000hx clears all of it,
// the EEPROM's words included, so saved contents have to be loaded after it.
constexpr int RAM_BANK = 10;

struct Tandy {
    std::array<u8, 128> eeprom{}; ///< 64 words, low byte first
    std::array<u8, 8> latches{};
    u8 port_61 = 0, port_62 = 0;
    // Where the serial protocol stands: 0 to 2 wait for the start pattern, 3 to 10 take the eight
    // command bits, 100 to 116 send a word and 200 to 215 receive one.
    int state = 0;
    bool clock = false;
    u8 command = 0;
    u16 data = 0;
};
Tandy tandy;

u16 word(int address) { return u16(tandy.eeprom[2 * address] | tandy.eeprom[2 * address + 1] << 8); }
void set_word(int address, u16 value) {
    tandy.eeprom[2 * address] = u8(value);
    tandy.eeprom[2 * address + 1] = u8(value >> 8);
}

// Runs once for a rising clock edge; bit 0 is the data in. The start is seen as 0, 2, 3 in the low
// two bits, and an edge with another value leaves the state waiting. The command's top two bits
// choose read or write and the low six the word: 0x85 reads word 5, which is bytes 10 and 11.
void eeprom_clocked(u8 value) {
    const int bits = value & 3, in = value & 1;
    int& state = tandy.state;
    if (state == 0) {
        if (bits == 0) state = 1;
    } else if (state == 1) {
        if (bits == 2) state = 2;
    } else if (state == 2) {
        if (bits == 3) state = 3;
    } else if (state == 3) {
        tandy.command = u8(in), state = 4;
    } else if (state < 10) {
        tandy.command = u8(tandy.command << 1 | in), ++state;
    } else if (state == 10) {
        tandy.command = u8(tandy.command << 1 | in);
        logerror("!!!tandy1000 eeprom %.2x\n", tandy.command);
        switch (tandy.command & 0xC0) {
        case 0x80:
            tandy.data = word(tandy.command & 0x3F);
            logerror("!!!tandy1000 eeprom read %.2x,%.4x\n", tandy.command, tandy.data);
            state = 100;
            break;
        case 0x40: state = 200; break;
        default: state = 0; break;
        }
    } else if (state == 100) {
        // The first clock after a read command shifts nothing, so bit 15 stays up for it; the
        // sixteen shifts that follow end in state 0.
        state = 101;
    } else if (state < 116) {
        tandy.data = u16(tandy.data << 1), ++state;
    } else if (state == 116) {
        tandy.data = u16(tandy.data << 1), state = 0;
    } else if (state < 215) {
        tandy.data = u16(tandy.data << 1 | in), ++state;
    } else if (state == 215) {
        tandy.data = u16(tandy.data << 1 | in);
        logerror("tandy1000 %.2x %.4x written\n", tandy.command, tandy.data);
        // The word is stored once its sixteenth bit is in; a write broken off earlier leaves the
        // EEPROM as it was.
        set_word(tandy.command & 0x3F, tandy.data);
        state = 0;
    }
}

u8 pc_t1t_p37x_r(Offset offset) { return tandy.latches[offset & 7]; }

void pc_t1t_p37x_w(Offset offset, u8 data) {
    tandy.latches[offset & 7] = data;
    if (offset == 4) {
        const bool clock = data & 0x04;
        // A write that leaves the clock bit high or lowers it does no EEPROM step, so a program
        // can set up the data bits first.
        if (!tandy.clock && clock) eeprom_clocked(data);
        tandy.clock = clock;
        return;
    }
    logerror("T1T_p37x_w %.5x #%d $%02x\n", activecpu_get_pc(), int(offset), data);
}

u8 tandy1000_pio_r(Offset offset) {
    switch (offset) {
    case 0: return pc_keyb_read();
    case 1: return tandy.port_61;
    // The EEPROM's output is bit 4, low for a 0 bit; outside a read it stays high.
    case 2: return tandy.state >= 100 && tandy.state < 200 && !(tandy.data & 0x8000) ? 0xEF : 0xFF;
    default: return 0xFF;
    }
}

void tandy1000_pio_w(Offset offset, u8 data) {
    if (offset == 1) {
        tandy.port_61 = data;
        pc_sh_speaker(data & 3);
        pc_keyb_set_clock(data & 0x40);
    }
    if (offset == 2) {
        tandy.port_62 = data;
        cpunum_set_clockscale(0, data & 0x08 ? 1.0 : 0.59625);
    }
}

// ---- Maps.

constexpr ReadRange8 readmem[] = {
    {0x00000, 0x9FFFF, bank_handler(RAM_BANK)},
    {0xA0000, 0xAFFFF, HANDLER_RAM},
    {0xB0000, 0xB7FFF, HANDLER_NOP},
    {0xB8000, 0xBFFFF, pc_t1t_videoram_r},
    {0xC0000, 0xC7FFF, HANDLER_NOP},
    {0xC8000, 0xC9FFF, HANDLER_ROM},
    {0xCA000, 0xEFFFF, HANDLER_NOP},
    {0xF0000, 0xFFFFF, HANDLER_ROM},
};

constexpr WriteRange8 writemem[] = {
    {0x00000, 0x9FFFF, bank_handler(RAM_BANK)},
    {0xA0000, 0xAFFFF, HANDLER_RAM},
    {0xB0000, 0xB7FFF, HANDLER_NOP},
    {0xB8000, 0xBFFFF, pc_video_videoram_w},
    {0xC0000, 0xC7FFF, HANDLER_NOP},
    {0xC8000, 0xC9FFF, HANDLER_ROM},
    {0xCA000, 0xEFFFF, HANDLER_NOP},
    {0xF0000, 0xFFFFF, HANDLER_ROM},
};

constexpr ReadRange8 readport[] = {
    {0x000, 0x00F, dma8237_0_r},     {0x020, 0x021, pic8259_0_r},        {0x040, 0x043, pit8253_0_r},
    {0x060, 0x063, tandy1000_pio_r}, {0x080, 0x087, pc_page_r},          {0x200, 0x207, pc_JOY_r},
    {0x2F8, 0x2FF, pc_COM2_r},       {0x320, 0x323, pc_HDC1_r},          {0x324, 0x327, pc_HDC2_r},
    {0x378, 0x37F, pc_t1t_p37x_r},   {0x3BC, 0x3BE, pc_parallelport0_r}, {0x3D0, 0x3DF, pc_T1T_r},
    {0x3F0, 0x3F7, pc_fdc_r},        {0x3F8, 0x3FF, pc_COM1_r},
};

constexpr WriteRange8 writeport[] = {
    {0x000, 0x00F, dma8237_0_w},     {0x020, 0x021, pic8259_0_w},   {0x040, 0x043, pit8253_0_w},
    {0x060, 0x063, tandy1000_pio_w}, {0x080, 0x087, pc_page_w},     {0x0C0, 0x0C0, SN76496_0_w},
    {0x200, 0x207, pc_JOY_w},        {0x2F8, 0x2FF, pc_COM2_w},     {0x320, 0x323, pc_HDC1_w},
    {0x324, 0x327, pc_HDC2_w},       {0x378, 0x37F, pc_t1t_p37x_w}, {0x3BC, 0x3BE, pc_parallelport0_w},
    {0x3D0, 0x3DF, pc_T1T_w},        {0x3F0, 0x3F7, pc_fdc_w},      {0x3F8, 0x3FF, pc_COM1_w},
};

} // namespace

constinit const std::span<const ReadRange8> tandy_readmem = readmem, tandy_readport = readport;
constinit const std::span<const WriteRange8> tandy_writemem = writemem, tandy_writeport = writeport;

void init_t1000hx() {
    tandy = {};
    pc_board_start();
    // The decode list in the video code takes its patterns from this same offset.
    write_pattern_table(0x1000);
}

void machine_init_pc_t1t() {
    pc_t1t_reset();
    init_pc_common(0);
}

void nvram_handler_tandy1000(FileHandle* file, bool saving) {
    // Without a file the EEPROM keeps what it holds.
    if (!file) return;
    if (saving) {
        kalp_fwrite(*file, tandy.eeprom);
    } else {
        kalp_fread(*file, tandy.eeprom);
    }
}

} // namespace pc
