// The TI Avigo 100: a Z80 that sees three flash chips, 128 KB of RAM and an LCD through four 16 KB windows, with a
// pen on the LCD, a clock chip, a serial port and eight keys.
#include "base/bits.h"
#include "base/log.h"
#include "base/text.h"
#include "chips/io/tc8521.h"
#include "chips/io/uart8250.h"
#include "chips/sound/speaker.h"
#include "core/autosave.h"
#include "core/bus.h"
#include "core/cpu.h"
#include "core/interrupts.h"
#include "core/machine.h"
#include "core/memory.h"
#include "core/regions.h"
#include "core/timer.h"
#include "input/port_definitions.h"
#include "input/ports.h"
#include "systems/avigo/flash.h"
#include "systems/families.h"
#include "ui/draw.h"
#include "video/bitmap.h"
#include "video/palette.h"

#include <array>
#include <optional>
#include <vector>

namespace avigo {
namespace {

// A page is the size of one CPU window. RAM has eight of them, which is why its page numbers are
// masked with 7, while a flash chip has 64 and is masked with 0x3F.
constexpr u32 PAGE = 16_KiB, RAM_SIZE = 128_KiB;
// Each byte of the LCD holds eight pixels, so 160 pixels make 20 columns and the whole display
// 4,800 bytes.
constexpr int LCD_WIDTH = 160, LCD_LINES = 240, LCD_COLUMNS = 20;

// Bits of irq_flags, as the guest sees them at port 3. The serial and clock flags follow their
// chips' outputs through set_flag; the pen's flag is set by the poll and stays until the guest
// clears it or the machine is reset.
enum Flag : u8 { UART_FLAG = 0x08, CLOCK_FLAG = 0x20, PEN_FLAG = 0x40 };

// The index is the chip's number. Restoring, autosaving and stopping all go by it, so a changed
// name or order parts a chip from what was saved for it.
constexpr const char* FLASH_FILES[] = {"avigof1.nv", "avigof2.nv", "avigof3.nv"};

struct Point {
    int x = 0, y = 0;
};

// All the state that a reset renews, apart from the LCD's two members, which machine_init_avigo
// carries over by hand. A new member that must outlive a reset has to be named there too.
struct Avigo {
    // Kept exactly as written, so that ports 5 to 8 read back every bit; masks are applied where a
    // page is worked out.
    u8 rom_bank_low = 0, rom_bank_high = 0, ram_bank_low = 0, ram_bank_high = 0;
    u8 key_select = 0;
    u8 irq_flags = 0;
    u8 ad_control = 0;
    int ad_value = 0;
    // pen_latch is the position taken when the pen goes down, and 0 in it stands for no reading;
    // stylus follows the trackball, and marker is where the drawing code puts the pointer.
    Point pen_latch, stylus, marker;
    std::array<u8, 4> previous_inputs{};
    std::vector<u8> ram = std::vector<u8>(RAM_SIZE);
    std::array<u8, LCD_LINES * LCD_COLUMNS> lcd{};
    // Can hold any byte the guest writes. Values of 20 and more are read back as they are but
    // reach no cell.
    u8 lcd_column = 0;
    /// What the window at 0x8000 shows: 1 RAM, 3 flash chip 1, 6 the LCD, 7 flash chip 0.
    u8 window_8000 = 1;
    u8 page_8000 = 0;
};

Avigo avigo;
Point previous_trackball; ///< kept from one reset to the next

// ---- Interrupts.

void avigo_update_irq() { cpu_set_irq_line(0, 0, avigo.irq_flags ? HOLD_LINE : CLEAR_LINE); }

// The line depends on all the flags together, so turning one off releases it only when no other is
// still set.
void set_flag(u8 flag, bool on) {
    avigo.irq_flags = on ? avigo.irq_flags | flag : avigo.irq_flags & ~flag;
    avigo_update_irq();
}

// ---- The windows.

int chip_of_rom_bank() { return avigo.rom_bank_high == 3 ? 1 : avigo.rom_bank_high == 5 ? 2 : 0; }

// This window is fixed to the first 16 KB of chip 0. Reads go through the chip's command state, so
// they may return its identity or 0xFF instead of its cells.
u8 window_0000_r(Offset offset) { return amd_flash_bank_handler_r(0, offset); }
void window_0000_w(Offset offset, u8 data) { amd_flash_bank_handler_w(0, offset, data); }

// Six bits give 64 pages of 16 KB, exactly the 1 MB of a chip, so the offset never runs past its
// end. A register value of 0x45 means page 5, at 0x14000.
u32 rom_page_offset() { return (avigo.rom_bank_low & 0x3F) * PAGE; }
u8 window_4000_r(Offset offset) { return amd_flash_bank_handler_r(chip_of_rom_bank(), rom_page_offset() + offset); }
// The flash decoder compares just the low 11 bits of an offset, so the unlock writes work from
// whichever page is in the window.
void window_4000_w(Offset offset, u8 data) {
    amd_flash_bank_handler_w(chip_of_rom_bank(), rom_page_offset() + offset, data);
}

/// The LCD's window: a column register at 0, and a line of that column at 0x100 + line.
u8 avigo_vid_memory_r(Offset offset) {
    if (offset == 0) return avigo.lcd_column;
    if (offset >= 0x100 && offset < 0x100 + LCD_LINES && avigo.lcd_column < LCD_COLUMNS)
        return avigo.lcd[(offset - 0x100) * LCD_COLUMNS + avigo.lcd_column];
    return 0;
}

void avigo_vid_memory_w(Offset offset, u8 data) {
    if (offset == 0) {
        avigo.lcd_column = data;
        return;
    }
    if (offset >= 0x100 && offset < 0x100 + LCD_LINES && avigo.lcd_column < LCD_COLUMNS)
        avigo.lcd[(offset - 0x100) * LCD_COLUMNS + avigo.lcd_column] = data;
}

u8 window_8000_r(Offset offset) {
    // page_8000 was masked to six bits when it was latched, so this stays within a chip. RAM takes
    // three of those bits, so its page 9 is page 1 again.
    const u32 flash_offset = avigo.page_8000 * PAGE + offset;
    switch (avigo.window_8000) {
    case 1: return avigo.ram[(avigo.page_8000 & 7) * PAGE + offset];
    case 3: return amd_flash_bank_handler_r(1, flash_offset);
    case 6: return avigo_vid_memory_r(offset);
    default: return amd_flash_bank_handler_r(0, flash_offset);
    }
}

// Writes act on RAM and the LCD alone. With a flash chip shown here the byte has no effect, and
// the chip's commands go through the two lower windows.
void window_8000_w(Offset offset, u8 data) {
    if (avigo.window_8000 == 1) avigo.ram[(avigo.page_8000 & 7) * PAGE + offset] = data;
    if (avigo.window_8000 == 6) avigo_vid_memory_w(offset, data);
}

/// Only the four window settings that the board decodes change what 0x8000 shows.
void avigo_refresh_memory() {
    // The page is latched together with the window, so while the high register holds another
    // value, such as 2, writes to the low one leave both as they were. After an accepted high
    // value each write to either register takes effect at once.
    if (const u8 high = avigo.ram_bank_high; high == 1 || high == 3 || high == 6 || high == 7) {
        avigo.window_8000 = high;
        avigo.page_8000 = avigo.ram_bank_low & 0x3F;
    }
}

/// Code is fetched from the flash cells themselves, and from the RAM page, whatever a chip answers to reads of data
/// while it takes a command: a program in a chip can ask that chip for its identity or program it and run on.
std::optional<Offset> avigo_opbase(Offset address) {
    address &= 0xFFFF;
    std::span<u8> code;
    if (address < 0x4000) {
        code = amd_flash_get_base(0);
    } else if (address < 0x8000) {
        code = amd_flash_get_base(chip_of_rom_bank());
        // An empty span must not be cut, as subspan past a span's end is undefined; hence the test
        // here and for the window at 0x8000.
        if (!code.empty()) code = code.subspan(rom_page_offset(), PAGE);
    } else if (address < 0xC000 && avigo.window_8000 != 6) {
        const int chip = avigo.window_8000 == 3 ? 1 : 0;
        code = avigo.window_8000 == 1 ? std::span(avigo.ram).subspan((avigo.page_8000 & 7) * PAGE)
                                      : amd_flash_get_base(chip);
        if (!code.empty() && avigo.window_8000 != 1) code = code.subspan(avigo.page_8000 * PAGE);
    }
    if (code.empty()) return address; // the LCD's window, or the RAM at 0xC000
    // Rounds down to the start of the 16 KB window: 0x5234 gives 0x4000. The code span has been
    // cut to begin at the same point, so its first page lies exactly over the window.
    const Offset start = address & 0xC000;
    memory_set_opcode_window(start, code.first(PAGE));
    return std::nullopt;
}

// ---- Ports.

u8 unmapped_r(Offset) {
    logerror("read unmapped port\n");
    return 0xFF;
}

// Keys are active low, and rows selected together are ANDed, so a key held in any of them shows as
// 0. With rows 0 and 1 selected, PAGE DOWN gives 5 and TO DO gives 6, which make 4, and the two
// fixed bits make 0x2C. With no row selected the keys read 7, none held.
u8 avigo_key_data_r(Offset) {
    u8 data = 7;
    if (bit(avigo.key_select, 0)) data = readinputport(0) & 7;
    if (bit(avigo.key_select, 1)) data &= readinputport(1);
    if (bit(avigo.key_select, 2)) data &= readinputport(2);
    return data | 0x28;
}

void avigo_key_select_w(Offset, u8 data) { avigo.key_select = data; }

u8 avigo_irq_r(Offset) { return avigo.irq_flags; }

void avigo_irq_w(Offset, u8 data) {
    // Writing a 1 clears that flag and a 0 leaves it. With 0x48 pending, writing 0x40 leaves 0x08,
    // and the interrupt is still requested.
    avigo.irq_flags &= ~data;
    avigo_update_irq();
}

template <u8 Avigo::*reg> u8 bank_r(Offset) { return avigo.*reg; }
/// The window that the program counter is in may have moved under it.
template <u8 Avigo::*reg> void bank_w(Offset, u8 data) {
    // The order matters: the refresh works from the stored register, and the opcode base is worked
    // out from the refreshed window. Without the last call, the CPU could go on fetching from the
    // page that was there before.
    avigo.*reg = data;
    avigo_refresh_memory();
    cpu_setopbase(activecpu_get_pc());
}

u8 avigo_ad_control_r(Offset) {
    logerror("avigo ad control read %02x\n", avigo.ad_control);
    return avigo.ad_control;
}

void avigo_ad_control_w(Offset, u8 data) {
    logerror("avigo ad control w %02x\n", data);
    // A conversion happens within the write itself when bits 4 to 6 are all set, and bit 3 chooses
    // the axis. It uses up that axis of the latch, so asking again gives 0 until the pen is next
    // pressed.
    if ((data & 0x70) == 0x70) {
        if (data & 0x08) {
            logerror("a/d select x coordinate\n");
            logerror("x coord: %d\n", avigo.pen_latch.x);
            // Scales a pixel to the converter's range and drops the lowest two bits: x = 80 gives
            // 416 + 96 = 512, and x = 81 gives 421 + 96 = 517, which becomes 516.
            avigo.ad_value = avigo.pen_latch.x == 0 ? 0 : (int(avigo.pen_latch.x * 5.2) + 96) & 0x3FC;
            avigo.pen_latch.x = 0;
        } else {
            logerror("a/d select y coordinate\n");
            logerror("y coord: %d\n", avigo.pen_latch.y);
            // This axis runs the other way, with larger values nearer the top: y = 120 gives 1024
            // - (390 + 64) = 570.
            avigo.ad_value = avigo.pen_latch.y == 0 ? 0 : int(1024 - (avigo.pen_latch.y * 3.25 + 64));
            avigo.pen_latch.y = 0;
        }
        logerror("ad value: %d\n", avigo.ad_value);
    }
    avigo.ad_control = data | 1;
}

// The ten-bit value is fetched in two parts, chosen by the control register. For 570 the upper
// part is 8, returned as 0x88, and the lower six bits are 58, returned as 0xE9. Setting the
// control to 0x38 for the second part starts no conversion, so the value stays whole between the
// reads. Other settings read 0.
u8 avigo_ad_data_r(Offset) {
    u8 data = 0;
    switch (avigo.ad_control & 0x78) {
    case 0x70:
    case 0x78:
        logerror("a/d read upper 4 bits\n");
        data = u8(((avigo.ad_value >> 6) << 4) | 8);
        break;
    case 0x38:
        logerror("a/d lower 6-bits\n");
        data = u8((avigo.ad_value << 2) | 1);
        break;
    }
    logerror("avigo ad read %02x\n", data);
    return data;
}

// ---- The 50 Hz poll of the pen, the NMI key and the trackball.

int signed_12_bits(u16 value) { return value > 0x7FF ? value - 0x1000 : value; }

void avigo_timer(int) {
    std::array<u8, 4> inputs;
    for (int port = 0; port < 4; ++port) inputs[port] = u8(readinputport(port));
    // Only changes count, so a pen held down raises one interrupt, not one at every poll.
    const u8 changed = inputs[3] ^ avigo.previous_inputs[3];
    if (changed & 0x01) {
        if (inputs[3] & 0x01) {
            logerror("pen pressed interrupt\n");
            // The latch takes the stylus as the previous poll left it, since this poll's movement
            // is added further down.
            avigo.pen_latch = avigo.stylus;
            avigo.irq_flags |= PEN_FLAG;
        } else {
            avigo.pen_latch = {};
        }
    }
    if ((changed & 0x02) && (inputs[3] & 0x02)) cpu_set_irq_line(0, IRQ_LINE_NMI, PULSE_LINE);
    avigo.previous_inputs = inputs;
    // The ports count 0 to 0xFFF and are taken as signed, so 0xFFF is -1.
    const int x = signed_12_bits(readinputport(4) & 0xFFF), y = signed_12_bits(readinputport(5) & 0xFFF);
    // The trackball gives a position, and its difference from the last poll moves the stylus. As
    // previous_trackball outlives a reset, the stylus starts again from 80, 120 without jumping by
    // all the movement made before.
    avigo.stylus.x += x - previous_trackball.x;
    avigo.stylus.y += y - previous_trackball.y;
    previous_trackball = {x, y};
    avigo.marker = avigo.stylus;
    // Done on every poll, changed or not, so that a flag the guest has not cleared requests its
    // interrupt again.
    avigo_update_irq();
}

// ---- Maps.

constexpr ReadRange8 reads[] = {
    {0x0000, 0x3FFF, window_0000_r},
    {0x4000, 0x7FFF, window_4000_r},
    {0x8000, 0xBFFF, window_8000_r},
    {0xC000, 0xFFFF, HANDLER_BANK4},
};

// Banks 4 and 8 are the read and write sides of the same memory, the first 16 KB of RAM. The
// window at 0x8000 can show that page too, and a byte written through one is then seen through the
// other.
constexpr WriteRange8 writes[] = {
    {0x0000, 0x3FFF, window_0000_w},
    {0x4000, 0x7FFF, window_4000_w},
    {0x8000, 0xBFFF, window_8000_w},
    {0xC000, 0xFFFF, HANDLER_BANK8},
};

u8 uart_r(Offset offset) { return uart8250_r(0, offset); }
void uart_w(Offset offset, u8 data) { uart8250_w(0, offset, data); }
void ignore_w(Offset, u8) {}

constexpr ReadRange8 port_reads[] = {
    {0x00, 0x00, unmapped_r},
    {0x01, 0x01, avigo_key_data_r},
    {0x02, 0x02, unmapped_r},
    {0x03, 0x03, avigo_irq_r},
    {0x04, 0x04, constant_r<0x5F>},
    {0x05, 0x05, bank_r<&Avigo::rom_bank_low>},
    {0x06, 0x06, bank_r<&Avigo::rom_bank_high>},
    {0x07, 0x07, bank_r<&Avigo::ram_bank_low>},
    {0x08, 0x08, bank_r<&Avigo::ram_bank_high>},
    {0x09, 0x09, avigo_ad_control_r},
    {0x0A, 0x0F, unmapped_r},
    {0x10, 0x1F, tc8521_r},
    {0x20, 0x2C, unmapped_r},
    {0x2D, 0x2D, avigo_ad_data_r},
    {0x2E, 0x2F, unmapped_r},
    {0x30, 0x37, uart_r},
    {0x38, 0xFF, unmapped_r},
};

constexpr WriteRange8 port_writes[] = {
    {0x01, 0x01, avigo_key_select_w},
    {0x03, 0x03, avigo_irq_w},
    {0x05, 0x05, bank_w<&Avigo::rom_bank_low>},
    {0x06, 0x06, bank_w<&Avigo::rom_bank_high>},
    {0x07, 0x07, bank_w<&Avigo::ram_bank_low>},
    {0x08, 0x08, bank_w<&Avigo::ram_bank_high>},
    {0x09, 0x09, avigo_ad_control_w},
    {0x10, 0x1F, tc8521_w},
    {0x28, 0x28, ignore_w},
    {0x30, 0x37, uart_w},
};

// ---- Machine.

void machine_init_avigo() {
    const std::span<const u8> region = memory_region(REGION_CPU1);
    for (int chip = 0; chip < 3; ++chip) amd_flash_init(chip);
    // The image must hold 0x10000 + 1 MB + 0x50000 = 0x160000 bytes for both copies to stay inside
    // it. It fills chip 0 and the first 320 KB of chip 1; the rest of chip 1 and all of chip 2
    // keep the 0x80 fill.
    if (region.size() >= 0x160000) {
        std::ranges::copy(region.subspan(0x10000, FLASH_SIZE), amd_flash_get_base(0).begin());
        std::ranges::copy(region.subspan(0x110000, 0x50000), amd_flash_get_base(1).begin());
    }
    // The LCD's memory and column register belong to the display, which is set up once a run.
    avigo = {.stylus = {80, 120}, .marker = {80, 120}, .lcd = avigo.lcd, .lcd_column = avigo.lcd_column};
    // Comes after the copies from the ROM, so that a saved file replaces the factory contents and
    // a chip without one keeps them.
    for (int chip = 0; chip < 3; ++chip) {
        amd_flash_restore(chip, FLASH_FILES[chip]);
        amd_flash_reset(chip);
        // The contents are asked for through a function instead of being handed over as a span,
        // because amd_flash_finish gives the storage up and a kept span would then point at freed
        // memory.
        autosave_watch({.contents = [](int flash) -> std::span<const u8> { return amd_flash_get_base(flash); },
                        .save = [](int flash) { amd_flash_store(flash, FLASH_FILES[flash]); },
                        .unit = chip});
    }
    // Taken after the state was replaced, which zeroed these. A pen or NMI key already held at the
    // reset is therefore no change at the first poll.
    for (int port = 0; port < 4; ++port) avigo.previous_inputs[port] = u8(readinputport(port));
    timer_pulse(0.02, 0, avigo_timer);
    tc8521_init({.alarm_output = [](bool state) { set_flag(CLOCK_FLAG, state); }});
    uart8250_init(0, {.interrupt = [](int, bool state) {
                      logerror("com int\r\n");
                      set_flag(UART_FLAG, state);
                  }});
    // The assignment to avigo above gave it a new RAM vector, so both banks must be pointed at the
    // new memory at each reset.
    cpu_setbank(4, avigo.ram);
    cpu_setbank(8, avigo.ram);
    memory_set_opbase_handler(0, avigo_opbase);
    avigo_refresh_memory();
}

/// Every way of ending a run stops the machine, which keeps the flash.
void machine_stop_avigo() {
    for (int chip = 0; chip < 3; ++chip) {
        // Must come before the finish, which empties the storage: amd_flash_store writes nothing
        // for an empty chip.
        amd_flash_store(chip, FLASH_FILES[chip]);
        amd_flash_finish(chip);
    }
}

// ---- LCD and stylus marker.

/// The marker's pixels: 1 white, 2 black, 0 left alone.
constexpr std::string_view MARKER[] = {"1111", "1222", "122", "12 2", "    2", "     2"};

void palette_init_avigo(std::span<u16> color_table, std::span<const u8>) {
    palette_set_color(0, 0xFF, 0xFF, 0xFF);
    palette_set_color(1, 0x00, 0x00, 0x00);
    if (color_table.size() >= 2) color_table[1] = 1;
}

/// The display starts each run blank, with its column register at 0; a reset leaves both.
bool video_start_avigo() {
    avigo.lcd = {};
    avigo.lcd_column = 0;
    return true;
}

void video_update_avigo(Bitmap& bitmap, const Rect&) {
    const Pen white = palette_get_pen(0), black = palette_get_pen(1);
    // The rows below are written without clipping, so a bitmap smaller than the LCD is left
    // untouched.
    if (bitmap.width() < LCD_WIDTH || bitmap.height() < LCD_LINES) return;
    with_pixel_type(bitmap, [&]<typename Pixel>(Pixel) {
        for (int line = 0; line < LCD_LINES; ++line) {
            Pixel* row = bitmap.row<Pixel>(line);
            for (int column = 0; column < LCD_COLUMNS; ++column) {
                const u8 byte = avigo.lcd[line * LCD_COLUMNS + column];
                // Bit 7 is the leftmost pixel and a set bit is black: 0x80 in column 2 blackens x
                // = 16.
                for (int b = 0; b < 8; ++b) row[column * 8 + b] = Pixel(bit(byte, 7 - b) ? black : white);
            }
        }
    });
    for (int row = 0; row < int(std::size(MARKER)); ++row)
        for (int column = 0; column < int(MARKER[row].size()); ++column) {
            const int x = avigo.marker.x + column, y = avigo.marker.y + row;
            const char value = MARKER[row][column];
            // The marker's top left corner sits on the stylus, which is free to leave the display,
            // so each pixel is clipped on its own to the LCD's area.
            if (value == ' ' || x < 0 || x >= LCD_WIDTH || y < 0 || y >= LCD_LINES) continue;
            plot_pixel(bitmap, x, y, value == '1' ? white : black);
        }
    ui_text(bitmap, strprintf("X: %03x Y: %03x", 0, 0), 0, 200);
    ui_text(bitmap,
            strprintf("Xb: %02x Yb: %02x zb: %02x ab:%02x bb:%02x", cpunum_read_byte(0, 0xC1CF),
                      cpunum_read_byte(0, 0xC1D0), cpunum_read_byte(0, 0xC1D1), cpunum_read_byte(0, 0xC1D2),
                      cpunum_read_byte(0, 0xC1D3)),
            0, 232);
}

// ---- Keys and pen.

constexpr PortDefinitionEntry inputs[] = {
    port_start(ACTIVE_LOW),
    port_key(0x01, "PAGE UP", KEYCODE_PGUP),
    port_key(0x02, "PAGE DOWN", KEYCODE_PGDN),
    port_key(0x04, "LIGHT", KEYCODE_L),
    port_unused(0xF0),

    port_start(ACTIVE_LOW),
    port_key(0x01, "TO DO", KEYCODE_T),
    port_key(0x02, "ADDRESS", KEYCODE_A),
    port_key(0x04, "SCHEDULE", KEYCODE_S),
    port_unused(0xF0),

    port_start(ACTIVE_LOW),
    port_key(0x01, "MEMO", KEYCODE_M),
    port_unused(0xFE),

    port_start(),
    port_bit(0x01, P1_BUTTON1, "Pen/Stylus pressed", {KEYCODE_Q, JOYCODE_1_BUTTON1}),
    port_bit(0x02, P1_BUTTON2, "?? Causes a NMI", {KEYCODE_W, JOYCODE_1_BUTTON2}),

    port_start(),
    port_analog(0xFFF, 0, P1_TRACKBALL_X, {.maximum = 0xFFF, .sensitivity = 100}),

    port_start(),
    port_analog(0xFFF, 0, P1_TRACKBALL_Y, {.maximum = 0xFFF, .sensitivity = 100}),
};

constexpr SpeakerInterface speaker = {.mixing_levels = {50}};

void construct_avigo(MachineDescription& machine) {
    const CpuSlot z80 = {
        .cpu_type = CPU_Z80,
        .clock_hz = 4'000'000,
        .read_map = reads,
        .write_map = writes,
        .port_read_map = port_reads,
        .port_write_map = port_writes,
    };
    machine_add_cpu(machine, z80);
    machine.frame_rate = 50;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_avigo;
    machine.machine_stop = machine_stop_avigo;
    machine.set_screen(640, 480);
    machine.palette_size = 2;
    machine.color_table_len = 2;
    machine.palette_init = palette_init_avigo;
    machine.video_start = video_start_avigo;
    machine.video_update = video_update_avigo;
    machine_add_sound(machine, nullptr, speaker);
}

// One file holds the contents of two chips end to end, from 0x10000 to the region's end;
// machine_init_avigo divides it at 0x110000.
constexpr RomModule avigo_roms[] = {
    rom_region(REGION_CPU1, 0x160000),
    rom_file("avigo.rom", 0x10000, 0x150000, crc(0x160EE4A6)),
};

// The name is also the one under which the flash files are stored and looked up, so changing it
// would leave a user's saved memory behind.
const SystemDriver driver_avigo = {
    .source_file = "systems/avigo",
    .name = "avigo",
    .description = "TI Avigo 100 PDA",
    .year = "1997",
    .maker = "Texas Instruments",
    .machine_constructor = construct_avigo,
    .input_port_list = inputs,
    .rom_list = avigo_roms,
    .flags = GAME_COMPUTER | GAME_NOT_WORKING,
};

constexpr const SystemDriver* records[] = {&driver_avigo};

} // namespace
} // namespace avigo

extern constinit const Family avigo_family = {.runnable = avigo::records};
