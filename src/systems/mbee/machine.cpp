// The Microbee's board: the PIO with the tape, the speaker and a pulse each frame, the floppy latch beside the
// WD179x, and the cartridge that is copied into memory.
#include "base/log.h"
#include "chips/disk/wd179x.h"
#include "chips/io/z80pio.h"
#include "chips/sound/speaker.h"
#include "core/interrupts.h"
#include "core/regions.h"
#include "core/scheduler.h"
#include "input/ports.h"
#include "media/cassette.h"
#include "systems/mbee/mbee.h"

#include <algorithm>

namespace mbee {
namespace {

constexpr Offset PORT_B_DATA = 2;
constexpr double TAPE_THRESHOLD = 0.03;
constexpr std::size_t CARTRIDGE_AT = 0x8000;

struct State {
    u8 fdc_status = 0; ///< bit 6 the interrupt, bit 7 the data request
};

State state;

void pio_interrupt(int status) { cpu_set_irq_line(0, 0, status & Z80_INT_REQUEST ? ASSERT_LINE : CLEAR_LINE); }

void fdc_event(Wd179xEvent event) {
    switch (event) {
    case WD179X_IRQ_CLR: state.fdc_status &= ~0x40; break;
    case WD179X_IRQ_SET: state.fdc_status |= 0x40; break;
    case WD179X_DRQ_CLR: state.fdc_status &= ~0x80; break;
    case WD179X_DRQ_SET: state.fdc_status |= 0x80; break;
    }
}

} // namespace

void machine_init_mbee() {
    z80pio_init({.intr = pio_interrupt});
    wd179x_init(WD_TYPE_179X, fdc_event);
}

/// A pulse on port B bit 7 each frame; the host's reset key holds the processor in reset.
void mbee_interrupt() {
    logerror("mbee interrupt\n");
    cpunum_set_reset_line(0, readinputport(HOST_KEYS_PORT) & 0x20 ? ASSERT_LINE : CLEAR_LINE);
    z80pio_p_w(0, 1, 0x80);
    z80pio_p_w(0, 1, 0x00);
}

/// Port B bit 0 is the tape's level: 1 while it is low.
u8 mbee_pio_r(Offset offset) {
    u8 data = z80pio_0_r(offset);
    if (offset == PORT_B_DATA) {
        data &= 0xFE;
        if (cassette_input(cassette_slot()) <= TAPE_THRESHOLD) data |= 0x01;
    }
    return data;
}

/// Port B bit 1 is the tape's output, bit 6 the speaker.
void mbee_pio_w(Offset offset, u8 data) {
    z80pio_0_w(offset, data);
    if (offset != PORT_B_DATA) return;
    cassette_output(cassette_slot(), data & 0x02 ? -1.0 : 1.0);
    speaker_level_w(0, data >> 6 & 1);
}

u8 mbee_fdc_status_r(Offset) {
    logerror("mbee fdc_motor_r $%02X\n", state.fdc_status);
    return state.fdc_status;
}

/// Bits 0-1 the drive, bit 2 the side, bit 3 single density. The board's own code chose the controller's second
/// density (the faster FM) for the bit; this WD179x takes only its first as single density, with an FM track's length,
/// and would format a track of the second as long as a double-density one, so single density is the first here.
void mbee_fdc_motor_w(Offset, u8 data) {
    logerror("mbee fdc_motor_w $%02X\n", data);
    wd179x_set_drive(data & 3);
    wd179x_set_side(data >> 2 & 1);
    wd179x_set_density(data & 0x08 ? DENSITY_FM_LO : DENSITY_MFM_LO);
}

/// Copied from 0x8000 on, whatever is mapped there; what would run past the end of memory is refused. An empty file,
/// which the machine would take and copy nothing of, is refused as no cartridge at all.
bool device_load_mbee_cart(ImageSlot& image, std::span<const u8> file) {
    const std::span<u8> memory = memory_region(REGION_CPU1);
    if (file.size() > memory.size() - CARTRIDGE_AT)
        return image_refuse(image, "a cartridge holds at most %zu bytes", memory.size() - CARTRIDGE_AT);
    if (file.empty()) return image_refuse(image, "the cartridge is empty");
    std::ranges::copy(file, memory.begin() + CARTRIDGE_AT);
    return true;
}

} // namespace mbee
