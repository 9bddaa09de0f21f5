// The PC's floppy adapter.
#include "chips/disk/pc_fdc.h"

#include "base/bits.h"
#include "media/floppy_drive.h"

namespace {

// Offset 4 is two registers: a read gives the chip's status, a write goes to the data rate
// register.
enum Port { DIGITAL_OUTPUT = 2, STATUS = 4, DATA_RATE = 4, DATA = 5, DIGITAL_INPUT = 7 };
enum DigitalOutput : u8 { DRIVE = 0x03, RUN = 0x04, GATE = 0x08, MOTOR_0 = 0x10 };

constexpr u8 SOFTWARE_RESET = 0x80;
constexpr u8 NO_DISK_CHANGE = 0x7F;

// The last level of each line is kept even while the gate is closed, so that the write that opens
// it can pass them on.
struct {
    Nec765Interface interface;
    u8 output = 0;
    bool terminal_count = false, interrupt = false, drq = false, reading = false;
} adapter;

bool gate_open() { return adapter.output & GATE; }
bool motor_on(int drive) { return adapter.output & MOTOR_0 << drive; }

void forward_interrupt(bool asserted) {
    adapter.interrupt = asserted;
    if (gate_open()) notify(adapter.interface.interrupt, asserted);
}

void forward_drq(bool asserted, bool read) {
    adapter.drq = asserted;
    adapter.reading = read;
    if (gate_open()) notify(adapter.interface.dma_drq, asserted, read);
}

// Takes the drive from the stored register, so write_digital_output calls it before the store for
// the old selection and after it for the new one.
void make_selected_drive_ready() {
    ImageSlot& drive = floppy_slot(adapter.output & DRIVE);
    if (image_slotexists(drive)) floppy_drive_set_ready_state(drive, true, false);
}

void hold_in_reset() {
    // Must be high before the release, so that the reset ends in an interrupt.
    nec765_set_ready_state(true);
    nec765_set_reset_state(true);
}

void write_digital_output(u8 data) {
    logerror("FDC DOR: %02x\r\n", data);
    make_selected_drive_ready();
    adapter.output = data;
    for (int drive = 0; drive <= DRIVE && image_slotexists(floppy_slot(drive)); ++drive)
        floppy_drive_set_motor_state(floppy_slot(drive), motor_on(drive));
    if (motor_on(data & DRIVE)) make_selected_drive_ready();

    // These look at the gate bit just stored. If it is open they pass the remembered levels on,
    // otherwise they only record them again.
    pc_fdc_set_tc_state(adapter.terminal_count);
    forward_drq(adapter.drq, adapter.reading);
    forward_interrupt(adapter.interrupt);

    if (!(data & RUN)) return hold_in_reset();
    // Clears the remembered level too, so that the next write does not replay it.
    pc_fdc_set_tc_state(false);
    nec765_set_reset_state(false);
}

} // namespace

void pc_fdc_init(const Nec765Interface& interface) {
    adapter = {.interface = interface};
    // The register is zero by now, so a callback made during this call finds the gate closed and
    // is only recorded.
    nec765_init({.interrupt = forward_interrupt, .dma_drq = forward_drq});
    nec765_set_reset_state(true);
    for (int drive = 0; image_slotexists(floppy_slot(drive)); ++drive)
        floppy_drive_set_geometry(floppy_slot(drive), FLOPPY_DRIVE_DS_80);
}

u8 pc_fdc_r(Offset offset) {
    switch (offset) {
    case STATUS: return nec765_status_r(0);
    case DATA: return nec765_data_r(0);
    case DIGITAL_INPUT: return NO_DISK_CHANGE;
    // Offsets 0 to 2 read back the register last written at 2; 3 and 6 read as 0xFF.
    default: return offset <= DIGITAL_OUTPUT ? adapter.output : 0xFF;
    }
}

void pc_fdc_w(Offset offset, u8 data) {
    if (offset == DIGITAL_OUTPUT) write_digital_output(data);
    if (offset == DATA) nec765_data_w(0, data);
    if (offset == DATA_RATE && data & SOFTWARE_RESET) {
        hold_in_reset();
        nec765_set_reset_state(false);
    }
}

void pc_fdc_set_tc_state(bool asserted) {
    adapter.terminal_count = asserted;
    if (gate_open()) nec765_set_tc_state(asserted);
}

u8 pc_fdc_dack_r() { return gate_open() ? nec765_dack_r(0) : 0xFF; }

void pc_fdc_dack_w(u8 data) {
    if (gate_open()) nec765_dack_w(0, data);
}
