// The disk controllers of the Color Computer and the Dragon. Both end a transfer with an NMI; between its bytes the one
// halts the processor, and the other wakes it through the CART line.
#include "base/bits.h"
#include "chips/disk/wd179x.h"
#include "core/interrupts.h"
#include "core/scheduler.h"
#include "core/timer.h"
#include "input/ports.h"
#include "systems/coco/cartridge.h"
#include "systems/coco/clocks.h"
#include "systems/coco/inputs.h"
#include "systems/coco/machine.h"

#include <utility>

namespace coco {
namespace {

/// 0xFF50 mirrors 0xFF40.
constexpr Offset decoded(Offset offset) { return offset & ~0x10u; }

void set_double_density(bool on) { wd179x_set_density(on ? DENSITY_MFM_LO : DENSITY_FM_LO); }

/// It rises only after a release of HALT has taken effect.
void drive_nmi(bool asserted) {
    if (asserted)
        timer_set(TIME_NOW, 0, [](int) { cpu_set_nmi_line(0, ASSERT_LINE); });
    else
        cpu_set_nmi_line(0, CLEAR_LINE);
}

// ---- Color Computer.

enum Dskreg : u8 {
    DRIVE_0 = 0x01,
    DRIVE_1 = 0x02,
    DRIVE_2 = 0x04,
    DOUBLE_DENSITY_AND_NMI = 0x20,
    SIDE_OR_DRIVE_3 = 0x40,
    HALT_ENABLE = 0x80,
};

enum CocoRegister : Offset {
    COCO_FDC = 0x08, // DSKREG takes the addresses below it
    COCO_FDC_END = 0x0C,
    DISTO_DATA = 0x10,
    DISTO_ADDRESS = 0x11,
    CLOUD9_ZERO = 0x38,
    CLOUD9_ONE = 0x39,
    CLOUD9_DATA = 0x3C,
};

constexpr int CYCLES_BEFORE_HALT = 7;

struct {
    u8 dskreg = 0;
    bool intrq = false, drq = true;
    bool halting = false;
    Timer halt_timer;
} coco_fdc;

/// The halt falls due seven cycles after the CPU first has to wait. A second write of DSKREG within them that keeps it
/// waiting changes nothing on the lines, so it leaves that time as it was; the machine's own routine starts the seven
/// cycles again at every such write, so that a driver writing DSKREG again and again would put its halt off each time.
void update_halt() {
    const bool halt = (coco_fdc.dskreg & HALT_ENABLE) && !coco_fdc.drq;
    if (std::exchange(coco_fdc.halting, halt) == halt) return;
    timer_adjust(coco_fdc.halt_timer, halt ? time_in_cycles(CYCLES_BEFORE_HALT, 0) : TIME_NEVER);
    if (!halt) coco_set_halt_line(false);
}

void coco_fdc_event(Wd179xEvent event) {
    if (event == WD179X_DRQ_SET || event == WD179X_DRQ_CLR) {
        coco_fdc.drq = event == WD179X_DRQ_SET;
        return update_halt();
    }
    coco_fdc.intrq = event == WD179X_IRQ_SET;
    if (coco_fdc.intrq) coco_fdc.dskreg &= ~HALT_ENABLE;
    update_halt();
    drive_nmi(coco_fdc.intrq && (coco_fdc.dskreg & DOUBLE_DENSITY_AND_NMI));
}

int selected_drive(u8 dskreg) {
    if (dskreg & DRIVE_2) return 2;
    if (dskreg & DRIVE_1) return 1;
    return !(dskreg & DRIVE_0) && (dskreg & SIDE_OR_DRIVE_3) ? 3 : 0;
}

void dskreg_w(u8 data) {
    const bool nmi = (data & DOUBLE_DENSITY_AND_NMI) && coco_fdc.intrq;
    coco_fdc.dskreg = nmi ? data & ~HALT_ENABLE : data;
    update_halt();
    drive_nmi(nmi);

    const int drive = selected_drive(data);
    wd179x_set_drive(drive);
    wd179x_set_side(drive != 3 && (data & SIDE_OR_DRIVE_3));
    set_double_density(data & DOUBLE_DENSITY_AND_NMI);
}

void coco_fdc_init(const CocoCartridgeCallbacks&) {
    coco_fdc = {.halt_timer = timer_alloc([](int) { coco_set_halt_line(true); })};
    wd179x_init(WD_TYPE_179X, coco_fdc_event);
}

bool has_disto_clock() { return (readinputport(CLOCK_PORT) & CLOCK_MASK) == CLOCK_DISTO; }

u8 coco_floppy_r(Offset offset) {
    if (decoded(offset) >= COCO_FDC && decoded(offset) < COCO_FDC_END) return wd179x_r(offset);
    if (has_disto_clock()) return offset == DISTO_DATA ? m6242_data_r(0) : coco_vhd_io_r(offset);
    switch (offset) {
    case CLOUD9_ZERO: return ds1315_r_0(0);
    case CLOUD9_ONE: return ds1315_r_1(0);
    case CLOUD9_DATA: return ds1315_r_data(0);
    default: return coco_vhd_io_r(offset);
    }
}

void coco_floppy_w(Offset offset, u8 data) {
    if (decoded(offset) < COCO_FDC)
        dskreg_w(data);
    else if (decoded(offset) < COCO_FDC_END)
        wd179x_w(offset, data);

    if (offset == DISTO_DATA && has_disto_clock()) m6242_data_w(0, data);
    if (offset == DISTO_ADDRESS && has_disto_clock()) m6242_address_w(0, data);
    coco_vhd_io_w(offset, data);
}

// ---- Dragon.

enum DragonControl : u8 { DRIVE_NUMBER = 0x03, MOTOR = 0x04, SINGLE_DENSITY = 0x08, NMI_ENABLE = 0x20 };
enum DragonRegister : Offset { DRAGON_COMMAND = 0x00, DRAGON_FDC_END = 0x04, CONTROL = 0x08, CONTROL_END = 0x10 };

struct {
    const CocoCartridgeCallbacks* machine = nullptr;
    u8 control = 0;
} dragon_fdc;

void dragon_fdc_event(Wd179xEvent event) {
    switch (event) {
    case WD179X_IRQ_CLR: return drive_nmi(false);
    case WD179X_IRQ_SET:
        if (dragon_fdc.control & NMI_ENABLE) drive_nmi(true);
        return;
    case WD179X_DRQ_CLR: return dragon_fdc.machine->set_cart_line(CART_LOW);
    case WD179X_DRQ_SET: return dragon_fdc.machine->set_cart_line(CART_HIGH);
    }
}

void dragon_fdc_init(const CocoCartridgeCallbacks& machine) {
    dragon_fdc = {.machine = &machine};
    wd179x_init(WD_TYPE_179X, dragon_fdc_event);
}

u8 dragon_floppy_r(Offset offset) { return decoded(offset) < DRAGON_FDC_END ? wd179x_r(offset) : 0; }

void dragon_floppy_w(Offset offset, u8 data) {
    offset = decoded(offset);
    if (offset < DRAGON_FDC_END) {
        wd179x_w(offset, data);
        if (offset == DRAGON_COMMAND) wd179x_set_side(bit(data, 1));
    } else if (offset >= CONTROL && offset < CONTROL_END) {
        if (data & MOTOR) wd179x_set_drive(data & DRIVE_NUMBER);
        set_double_density(!(data & SINGLE_DENSITY));
        dragon_fdc.control = data;
    }
}

} // namespace

constexpr CocoCartridgeInterface cartridge_fdc_coco = {
    .init = coco_fdc_init, .read = coco_floppy_r, .write = coco_floppy_w};
constexpr CocoCartridgeInterface cartridge_fdc_dragon = {
    .init = dragon_fdc_init, .read = dragon_floppy_r, .write = dragon_floppy_w};

} // namespace coco
