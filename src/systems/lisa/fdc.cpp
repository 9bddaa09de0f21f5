// The Lisa's floppy processor: a 6504 with its own ROM, an IWM and one Sony drive, sharing 1 KB of RAM with the
// 68000. Its I/O block holds the IWM, the board's control lines (the drive's speed, SEL, the diagnostic line and the
// 68000's floppy interrupt) and, on the Lisa 2/10 and Macintosh XL, a speed register. The board decodes 13 address
// lines, so every 8 KB shows the first.
#include "systems/lisa/lisa.h"

#include "chips/disk/iwm.h"
#include "chips/disk/sony.h"

#include <cmath>

namespace lisa {
namespace {

struct Board {
    u8 speed_shift = 0; ///< the Lisa 2's speed, a bit a pulse of its clock line
    bool speed_clock = false;
} board;

enum IoBlock : Offset { IWM_BLOCK = 0x00, CONTROL_LINES = 0x10, SPEED_REGISTER = 0x20 };
enum ControlLine : Offset { SPEED_PULSE = 0x06, SEL_LINE = 0x0A, DISK_DIAG = 0x0C, FDIR = 0x0E };

int wiring() { return lisa_state.features & WIRING; }

/// From the shift register's value: 238 revolutions a minute at 255, 569 at 0.
int rpm_of(int value) { return int(std::trunc((256 - value) * 1.3 + 237)); }

void control_line(Offset o) {
    const bool v = o & 1;
    switch (o & 0x0E) {
    case SPEED_PULSE:
        if (wiring() != LISA2_WIRING) break;
        if (v && !board.speed_clock) {
            board.speed_shift = u8(((board.speed_shift * 2) & 0xFE) | (iwm_get_lines() & 1));
            sony_set_speed(rpm_of(board.speed_shift));
        }
        board.speed_clock = v;
        break;
    case SEL_LINE:
        if (wiring() == LISA210_WIRING) sony_set_sel_line(v);
        break;
    case DISK_DIAG: lisa_state.disk_diag = v; break;
    case FDIR:
        lisa_state.fdc_irq = v;
        lisa_update_irq();
        break;
    default: break;
    }
}

u8 lisa_fdc_io_r(Offset offset) {
    const Offset o = offset & 0x3FF;
    switch (o & 0x30) {
    case IWM_BLOCK: return u8(iwm_r(o));
    case CONTROL_LINES: control_line(o); return 0;
    default: return 0;
    }
}

void lisa_fdc_io_w(Offset offset, u8 data) {
    const Offset o = offset & 0x3FF;
    switch (o & 0x30) {
    case IWM_BLOCK: iwm_w(o, data); break;
    case CONTROL_LINES: control_line(o); break;
    case SPEED_REGISTER:
        if (wiring() == LISA210_WIRING) sony_set_speed(rpm_of(data));
        break;
    default: break;
    }
}

u8 read_nothing(Offset) { return 0; }
void write_nothing(Offset, u8) {}

/// On the Lisa 2 the drive stays enabled: the IWM's enable works its SEL line instead.
void lisa2_enable_lines(int which) { sony_set_sel_line(which == 0 ? 1 : 0); }
void lisa210_enable_lines(int which) { sony_set_enable_lines(which >> 1); }

// clang-format off
constexpr ReadRange8 lisa2_reads[] = {
    {0x0000, 0x03FF, HANDLER_RAM},
    {0x0400, 0x07FF, lisa_fdc_io_r},
    {0x0800, 0x0FFF, read_nothing},
    {0x1000, 0x1FFF, HANDLER_ROM},
};

constexpr WriteRange8 lisa2_writes[] = {
    {0x0000, 0x03FF, HANDLER_RAM},
    {0x0400, 0x07FF, lisa_fdc_io_w},
    {0x0800, 0x0FFF, write_nothing},
    {0x1000, 0x1FFF, HANDLER_ROM},
};

constexpr ReadRange8 lisa210_reads[] = {
    {0x0000, 0x03FF, HANDLER_RAM},
    {0x0400, 0x07FF, read_nothing},
    {0x0800, 0x0BFF, lisa_fdc_io_r},
    {0x0C00, 0x0FFF, read_nothing},
    {0x1000, 0x1FFF, HANDLER_ROM},
};

constexpr WriteRange8 lisa210_writes[] = {
    {0x0000, 0x03FF, HANDLER_RAM},
    {0x0400, 0x07FF, write_nothing},
    {0x0800, 0x0BFF, lisa_fdc_io_w},
    {0x0C00, 0x0FFF, write_nothing},
    {0x1000, 0x1FFF, HANDLER_ROM},
};
// clang-format on

} // namespace

constinit const ReadMap lisa_fdc_read_map = lisa2_reads, lisa210_fdc_read_map = lisa210_reads;
constinit const WriteMap lisa_fdc_write_map = lisa2_writes, lisa210_fdc_write_map = lisa210_writes;

void lisa_fdc_init() {
    board = {};
    sony_init();
}

void lisa_fdc_reset() {
    const bool lisa2 = wiring() == LISA2_WIRING;
    iwm_init({
        .set_lines = sony_set_lines,
        .set_enable_lines = lisa2 ? lisa2_enable_lines : lisa210_enable_lines,
        .read_data = sony_read_data,
        .write_data = sony_write_data,
        .read_status = sony_read_status,
    });
    if (lisa2) sony_set_enable_lines(1);
}

void lisa_fdc_stop() { sony_flush(); }

DeviceDescriptor lisa_floppy_device() {
    DeviceDescriptor device = sony_floppy_specify<SONY_400K | SONY_OUTSIDE_SPEED>();
    device.count = 1;
    device.extensions = "img image";
    return device;
}

} // namespace lisa
