// The keyboard component: a 6502 beside the CP1600, the RAM that the two share, a typewriter keyboard, the cassette
// deck's status and control registers, and 40 columns of text over the STIC picture from a TMS9927.
#include "base/bits.h"
#include "base/log.h"
#include "base/spans.h"
#include "core/cpu.h"
#include "core/interrupts.h"
#include "core/machine.h"
#include "core/regions.h"
#include "input/ports.h"
#include "media/cartslot.h"
#include "systems/intv/machine.h"

#include <vector>

namespace intv {
namespace {

constexpr u32 DUAL_PORT_WORDS = 0x4000, TEXT_MEMORY = 2_KiB, TEXT_ROW_BYTES = 64;
constexpr int KEYBOARD_ROWS = 10, TAPE_PORT = 10, TEXT_ROWS_SHOWN = 24, TEXT_COLUMNS = 40, CURSOR = 0xBF;
constexpr u8 TEXT_COLOR = 7; ///< pen 1 of colour code 7: white
constexpr std::array<u16, 1> CARTRIDGE_MARKS = {0x4800};

struct Unit {
    std::vector<u16> dual_port = std::vector<u16>(DUAL_PORT_WORDS);
    u8 row_select = 0;
    u8 motor_mode = 0;
    bool tape_interrupt_pending = false, sr1_interrupt_pending = false, tape_interrupt_enabled = false;
    std::array<bool, 5> tape_latches{};
    bool other_latch = false;
    bool text_blanked = false;
    std::vector<u8> text = std::vector<u8>(TEXT_MEMORY);
    int row_count = 25, scroll_row = 0, cursor_column = 0, cursor_row = 0;
} unit;

std::span<u8> keyboard_cpu_region() { return memory_region(REGION_CPU2); }

// ---- The I/O page.

constexpr const char* tape_line_names[6] = {"XOR Data?",    "Sense 1?",     "Sense 2?",
                                            "Tape Present", "Comp (339/1)", "Clocked Comp (339/13)"};
constexpr const char* motor_modes[8] = {"IDLE", "IDLE", "IDLE", "IDLE", "EJECT", "PLAY/RECORD", "REWIND", "FF"};

u8 io_r(Offset offset) {
    u8 value = 0;
    switch (offset) {
    case 0x00:
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x05:
        value = u8(bit(readinputport(TAPE_PORT), 7 - offset) << 7);
        logerror("TAPE: Read %02x from 0x40%02x - %s\n", value, offset, tape_line_names[offset]);
        return value;
    case 0x06:
        value = unit.sr1_interrupt_pending ? 0x00 : 0x80;
        logerror("TAPE: Read %02x from 0x40%02x - SR1 Int Pending\n", value, offset);
        return value;
    case 0x07:
        value = unit.tape_interrupt_pending ? 0x00 : 0x80;
        logerror("TAPE: Read %02x from 0x40%02x - Tape? Int Pending\n", value, offset);
        return value;
    case 0x60: return unit.row_select < KEYBOARD_ROWS ? u8(readinputport(unit.row_select)) : 0xFF;
    case 0x80:
        unit.tape_interrupt_pending = false;
        logerror("TAPE: Read %02x from 0x40%02x, clear tape int pending\n", value, offset);
        return 0;
    case 0xA0:
        unit.sr1_interrupt_pending = false;
        logerror("TAPE: Read %02x from 0x40%02x, clear SR1 int pending\n", value, offset);
        return 0;
    default: break;
    }
    if (offset >= 0xC0 && offset <= 0xCF) {
        switch (offset - 0xC0) {
        case 8: return u8(unit.cursor_row);
        case 9: return u8(unit.cursor_column);
        case 11: unit.scroll_row = (unit.scroll_row + 1) % unit.row_count; return u8(unit.scroll_row);
        default: return 0;
        }
    }
    value = bits(unit.dual_port[offset], 8, 2);
    logerror("Unknown read %02x from 0x40%02x\n", value, offset);
    return value;
}

void tms9927_w(int reg, u8 data) {
    switch (reg) {
    case 3: unit.row_count = (data & 0x3F) + 1; break;
    case 6: unit.scroll_row = data; break;
    case 11: unit.scroll_row = (unit.scroll_row + 1) % unit.row_count; break;
    case 12: unit.cursor_column = data; break;
    case 13: unit.cursor_row = data; break;
    default: break;
    }
}

void io_w(Offset offset, u8 data) {
    const bool on = data & 1;
    switch (offset) {
    case 0x20:
    case 0x21:
    case 0x22:
        set_bits(unit.motor_mode, u8(1 << (0x22 - offset)), on);
        logerror("TAPE: Motor Mode: %s\n", motor_modes[unit.motor_mode]);
        return;
    case 0x23:
    case 0x24:
    case 0x25:
    case 0x26:
    case 0x27: unit.tape_latches[offset - 0x23] = on; return;
    case 0x40: unit.other_latch = on; return;
    case 0x41:
        unit.tape_interrupt_enabled = on;
        logerror(on ? "TAPE: Tape Interrupts Enabled\n" : "TAPE: Tape Interrupts Disabled\n");
        return;
    case 0x42: logerror(on ? "TAPE: Cart Bus Interrupts Disabled\n" : "TAPE: Cart Bus Interrupts Enabled\n"); return;
    case 0x43: unit.text_blanked = !on; return;
    case 0x44:
    case 0x45:
    case 0x46:
    case 0x47: set_bits(unit.row_select, u8(1 << (offset - 0x44)), on); return;
    case 0x80:
        unit.tape_interrupt_pending = false;
        logerror("TAPE: Write to 0x40%02x, clear tape int pending\n", offset);
        return;
    case 0xA0:
        unit.sr1_interrupt_pending = false;
        logerror("TAPE: Write to 0x40%02x, clear SR1 int pending\n", offset);
        return;
    default: break;
    }
    if (offset >= 0xC0 && offset <= 0xCF) return tms9927_w(offset - 0xC0, data);
    logerror("%04X: Unknown write %02x to 0x40%02x\n", activecpu_get_pc(), data, offset);
}

// ---- The 6502's views of the shared RAM: the low bytes, and bits 8 and 9 beside the I/O page.

u8 intvkbd_dualport8_lsb_r(Offset offset) { return keyboard_cpu_region()[offset]; }

void intvkbd_dualport8_lsb_w(Offset offset, u8 data) {
    u16& word = unit.dual_port[offset];
    word = (word & 0xFF00) | data;
    keyboard_cpu_region()[offset] = data;
}

u8 intvkbd_dualport8_msb_r(Offset offset) { return offset < 0x100 ? io_r(offset) : bits(unit.dual_port[offset], 8, 2); }

void intvkbd_dualport8_msb_w(Offset offset, u8 data) {
    if (offset < 0x100) return io_w(offset, data);
    u16& word = unit.dual_port[offset];
    word = u16((word & 0x00FF) | ((data << 8) & 0x300));
}

u8 videoram_r(Offset offset) { return unit.text[offset % TEXT_MEMORY]; }
void videoram_w(Offset offset, u8 data) { unit.text[offset % TEXT_MEMORY] = data; }

constexpr ReadRange8 read_map2[] = {
    {0x0000, 0x3FFF, intvkbd_dualport8_lsb_r},
    {0x4000, 0x7FFF, intvkbd_dualport8_msb_r},
    {0xB7F8, 0xB7FF, HANDLER_RAM},
    {0xB800, 0xBFFF, videoram_r},
    {0xC000, 0xFFFF, HANDLER_ROM},
};

constexpr WriteRange8 write_map2[] = {
    {0x0000, 0x3FFF, intvkbd_dualport8_lsb_w},
    {0x4000, 0x7FFF, intvkbd_dualport8_msb_w},
    {0xB7F8, 0xB7FF, HANDLER_RAM},
    {0xB800, 0xBFFF, videoram_w},
    {0xC000, 0xFFFF, HANDLER_ROM},
};

/// One character of the text set, 8 x 8 with bit 7 leftmost; set pixels in white, clear ones leave the picture.
void draw_character(Bitmap& bitmap, u8 code, int x, int y) {
    const std::span<const u8> characters = memory_region(REGION_GFX1);
    if (characters.size() < 256 * 8 || x < 0 || x + 8 > SCREEN_WIDTH) return;
    const u16 white = u16(Machine->pens[TEXT_COLOR]);
    for (int row = 0; row < 8; ++row) {
        const u8 pattern = characters[code * 8 + row];
        u16* const out = bitmap.row(y + row) + x;
        for (int column = 0; column < 8; ++column) {
            if (bit(pattern, 7 - column)) out[column] = white;
        }
    }
}

} // namespace

const ReadMap intvkbd_readmem2 = read_map2;
const WriteMap intvkbd_writemem2 = write_map2;

void intvkbd_sr1_interrupt() { unit.sr1_interrupt_pending = true; }

u16 intvkbd_dualport16_r(Offset offset, u16) { return unit.dual_port[offset % DUAL_PORT_WORDS]; }

void intvkbd_dualport16_w(Offset offset, u16 data, u16 mem_mask) {
    u16& word = unit.dual_port[offset % DUAL_PORT_WORDS];
    word = (word & mem_mask) | (data & ~mem_mask);
    keyboard_cpu_region()[offset % DUAL_PORT_WORDS] = low_byte(word);
}

void intvkbd_interrupt2() { cpu_set_irq_line(1, 0, PULSE_LINE); }

bool video_start_intvkbd() {
    unit = {};
    return video_start_intv();
}

/// The rows of text memory follow the scroll row, wrapping at the row count; a row lies wholly inside the 2 KiB.
void video_update_intvkbd(Bitmap& bitmap, const Rect& clip) {
    video_update_intv(bitmap, clip);
    if (unit.text_blanked) return;
    int row = (unit.scroll_row + 1) % unit.row_count;
    for (int shown = 0; shown < TEXT_ROWS_SHOWN; ++shown) {
        const u32 start = u32(row) * TEXT_ROW_BYTES % TEXT_MEMORY;
        for (int column = 0; column < TEXT_COLUMNS; ++column)
            draw_character(bitmap, unit.text[start + column], 8 * column, 8 * shown);
        if (row == unit.cursor_row) draw_character(bitmap, CURSOR, 8 * unit.cursor_column - 8, 8 * shown);
        row = (row + 1) % unit.row_count;
    }
}

/// The first slot takes an Intellivision cartridge, the second 8 KiB for the 6502 at 0xE000. The component's own
/// loader called a cartridge that its segmented loader turned down a success, and started without it or with the part
/// already stored; here it is refused with the reason, as the console refuses it, since such a run fails in ways
/// that say nothing.
bool device_load_intvkbd_cart(ImageSlot& image, std::span<const u8> file) {
    if (image_index_in_device(image) == 0) return intv_load_rom_file(image, file, CARTRIDGE_MARKS);
    // The first 8 KiB of the file take the place of the ROMs' second copy; the rest of a longer file is left out.
    if (file.size() > 8_KiB)
        logerror("6502 cartridge: %u bytes beyond 8 KiB left out\n", unsigned(file.size() - 8_KiB));
    copy_bytes(keyboard_cpu_region().subspan(0xE000, 8_KiB), file);
    return true;
}

} // namespace intv
