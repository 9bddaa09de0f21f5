// The PC's parallel ports.
#include "media/pc_lpt.h"

#include "base/log.h"
#include "core/timer.h"
#include "input/ports.h"
#include "media/image.h"

namespace {

// The guest's accesses to three registers go to the attached device's routines, or fall back on
// the port's own latches and a fixed status. The device's lines come the other way, through
// pc_lpt_handshake_in, which keeps their last levels so that a rising acknowledge can be told from
// one that stays high. Each port's state lives in the parallel image slot of the same number.
enum Register : Offset { DATA, STATUS, CONTROL };

constexpr int FITTED_INPUT_PORT = 2;
constexpr u8 CONTROL_OUTPUTS = 0x0F;
constexpr u8 CONTROL_NO_INTERRUPT = 0x10;
constexpr u8 STATUS_INPUTS = 0xF8;
constexpr u8 STATUS_NO_INTERRUPT = 0x04;
constexpr u8 STATUS_WITHOUT_DEVICE = 0x9C;

struct Port {
    ParallelPortConfig config;
    ParallelPortDevice device;
    u8 data = 0;
    u8 inputs = 0;
    u8 control = 0;
};

Port& port_of(int port) { return image_state<Port>(image_from_devtype_and_index(DEVICE_PARALLEL, port)); }

// The shift binds tighter than the mask: port 1 tests 0x08 >> 1 = 0x04. Callers ask this before
// port_of, so a port that is not fitted reads as 0xFF and ignores writes.
bool answers(int port, Offset offset) { return offset <= CONTROL && (readinputport(FITTED_INPUT_PORT) & 0x08 >> port); }

void log_access(const char* name, const char* prefix, int port, u8 data) {
    if (logging()) logerror("%11.6f: %-24s%s%d $%02x\n", timer_get_time(), name, prefix, port, data);
}

} // namespace

void pc_lpt_config(int port, const ParallelPortConfig& config) { port_of(port) = {.config = config}; }
void pc_lpt_set_device(int port, const ParallelPortDevice& device) { port_of(port).device = device; }

void pc_lpt_handshake_in(int port, u8 lines, u8 mask) {
    Port& lpt = port_of(port);
    const u8 before = lpt.inputs;
    lpt.inputs = (lines & mask) | (before & ~mask);
    // Only a rise counts, so a device that reports a high line twice causes one pulse.
    const bool acknowledged = lpt.inputs & ~before & CENTRONICS_ACKNOWLEDGE;
    if (acknowledged && !(lpt.control & CONTROL_NO_INTERRUPT) && lpt.config.interrupt)
        lpt.config.interrupt(port, PULSE_LINE);
}

u8 pc_lpt_read(int port, Offset offset) {
    if (!answers(port, offset)) return 0xFF;
    const Port& lpt = port_of(port);
    u8 data = lpt.control;
    if (offset == DATA) {
        data = lpt.device.read_data ? lpt.device.read_data(port) : lpt.data;
        log_access("LPT_data_r", "LPT", port, data);
    } else if (offset == STATUS) {
        // The device supplies bits 3 to 7 only; bit 2 is set below whatever it answers.
        data = lpt.device.read_handshake ? lpt.device.read_handshake(port) & STATUS_INPUTS : STATUS_WITHOUT_DEVICE;
        data |= STATUS_NO_INTERRUPT;
        log_access("LPT_status_r", "", port, data);
    } else {
        log_access("LPT_control_r", "", port, data);
    }
    return data;
}

void pc_lpt_write(int port, Offset offset, u8 data) {
    if (!answers(port, offset)) return;
    Port& lpt = port_of(port);
    if (offset == DATA) {
        log_access("LPT_data_w", "LPT", port, data);
        lpt.data = data;
        if (lpt.device.write_data) lpt.device.write_data(port, data);
    } else if (offset == STATUS) {
        log_access("LPT_status_w", "LPT", port, data);
    } else {
        log_access("LPT_control_w", "", port, data);
        // Stored before the device is told, so that a device answering at once through
        // pc_lpt_handshake_in meets the new control value.
        lpt.control = data;
        if (lpt.device.write_handshake) lpt.device.write_handshake(port, data & CONTROL_OUTPUTS, CONTROL_OUTPUTS);
    }
}
