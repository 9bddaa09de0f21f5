// A Centronics printer cable.
#include "media/centronics.h"

#include "core/timer.h"
#include "media/printer.h"

namespace {

// The state of one port, kept in its printer slot. One byte holds both the lines the computer
// wrote and the acknowledge bit that the timer sets.
struct Cable {
    CentronicsConfig config;
    Timer acknowledge_timer;
    u8 data = 0;
    u8 lines = 0;
};

Cable& cable_of(int port) { return image_state<Cable>(printer_slot(port)); }

void acknowledge(int port) {
    Cable& cable = cable_of(port);
    cable.lines |= CENTRONICS_ACKNOWLEDGE;
    if (cable.config.handshake_out) cable.config.handshake_out(port, cable.lines, CENTRONICS_ACKNOWLEDGE);
}

} // namespace

void centronics_config(int port, const CentronicsConfig& config) {
    Cable& cable = cable_of(port);
    // The old timer goes first, since the assignment below overwrites its handle. The same
    // assignment sets data and lines back to 0.
    timer_remove(cable.acknowledge_timer);
    cable = {.config = config, .acknowledge_timer = timer_alloc(acknowledge)};
}

void centronics_write_data(int port, u8 data) { cable_of(port).data = data; }

void centronics_write_handshake(int port, u8 lines, u8 mask) {
    Cable& cable = cable_of(port);
    const u8 before = cable.lines;
    cable.lines = (lines & mask) | (before & ~mask);
    // Only a rising strobe prints, and only with the reset line high: from 0x04, writing 0x01
    // under mask 0x01 gives 0x05 and prints, while repeating that write finds the strobe already
    // up and prints nothing.
    if ((cable.lines & CENTRONICS_NO_RESET) && (cable.lines & ~before & CENTRONICS_STROBE)) {
        printer_output(printer_slot(port), cable.data);
        timer_adjust(cable.acknowledge_timer, time_in_usec(1), port);
    }
}

u8 centronics_read_handshake(int port) {
    const Cable& cable = cable_of(port);
    // Bit 0x08 means select when written but no error when read, so it is set here whatever the
    // computer wrote.
    u8 status = CENTRONICS_NOT_BUSY | CENTRONICS_NO_ERROR | (cable.lines & CENTRONICS_ACKNOWLEDGE);
    if (cable.config.type == CENTRONICS_PRINTER || (cable.lines & CENTRONICS_SELECT)) status |= CENTRONICS_ONLINE;
    if (!printer_status(printer_slot(port))) status |= CENTRONICS_NO_PAPER;
    return status;
}
