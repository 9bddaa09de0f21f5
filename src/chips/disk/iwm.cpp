// The IWM floppy controller.
#include "chips/disk/iwm.h"

#include "core/timer.h"

namespace {

enum Line : u8 { CA0 = 0x01, CA1 = 0x02, CA2 = 0x04, LSTRB = 0x08, ENABLE = 0x10, SELECT = 0x20, Q6 = 0x40, Q7 = 0x80 };
enum Mode : u8 { IMMEDIATE_MOTOR_OFF = 0x04, MODE_BITS = 0x1F };
enum Switch : Offset { MOTOR_OFF = 8, MOTOR_ON, FIRST_DRIVE, SECOND_DRIVE };

constexpr double MOTOR_OFF_DELAY = 1.0;

struct Iwm {
    u8 lines = 0;
    u8 mode = MODE_BITS;
    Timer motor_off;
    IwmInterface drive;
    int handshake = 0; ///< counts reads of the handshake register; a reset leaves it
};

Iwm iwm;

void motor_off(int) {
    iwm.lines &= u8(~ENABLE);
    iwm.drive.set_enable_lines(0);
}

int enabled_drive() { return iwm.lines & SELECT ? 2 : 1; }

void access(Offset offset) {
    const int line = int(offset >> 1);
    if (offset & 1)
        iwm.lines |= u8(1 << line);
    else
        iwm.lines &= u8(~(1 << line));
    if (offset <= 7) iwm.drive.set_lines(iwm.lines & 0x0F);

    switch (offset) {
    case MOTOR_OFF:
        // Unless the mode says at once, the drive keeps turning for a second while the line already reads as off.
        if (iwm.mode & IMMEDIATE_MOTOR_OFF) {
            timer_enable(iwm.motor_off, false);
            motor_off(0);
        } else {
            timer_adjust(iwm.motor_off, MOTOR_OFF_DELAY);
        }
        break;
    case MOTOR_ON:
        iwm.lines |= ENABLE;
        timer_enable(iwm.motor_off, false);
        iwm.drive.set_enable_lines(enabled_drive());
        break;
    case FIRST_DRIVE:
        if (iwm.lines & ENABLE) iwm.drive.set_enable_lines(1);
        break;
    case SECOND_DRIVE:
        if (iwm.lines & ENABLE) iwm.drive.set_enable_lines(2);
        break;
    default: break;
    }
}

int handshake_register() {
    if ((iwm.lines & (CA1 | LSTRB)) != (CA1 | LSTRB)) return 0x80;
    const int before = iwm.handshake++;
    if (before > 3) iwm.handshake = 0;
    return iwm.handshake != 0 ? 0xC0 : 0x80;
}

int read_register() {
    switch (iwm.lines & (Q6 | Q7)) {
    case 0: return iwm.drive.read_data();
    case Q6: return (iwm.drive.read_status() << 7) | (iwm.lines & ENABLE ? 0x20 : 0) | iwm.mode;
    case Q7: return handshake_register();
    default: return 0;
    }
}

} // namespace

/// The motor-off timer lasts for the run: a motor that the program turned off with the delay just before a reset still
/// stops a second later. It is the same timer after the reset, so that a motor turned on again within that second is
/// not stopped by it.
void iwm_init(const IwmInterface& drive) {
    const Timer timer = iwm.motor_off ? iwm.motor_off : timer_alloc(motor_off, TimerLife::run);
    iwm = {.motor_off = timer, .drive = drive, .handshake = iwm.handshake};
}

int iwm_r(Offset offset) {
    offset &= 15;
    access(offset);
    return offset & 1 ? 0 : read_register();
}

void iwm_w(Offset offset, int data) {
    offset &= 15;
    access(offset);
    if (!(offset & 1) || (iwm.lines & (Q6 | Q7)) != (Q6 | Q7)) return;
    if (iwm.lines & ENABLE)
        iwm.drive.write_data(data);
    else
        iwm.mode = u8(data & MODE_BITS);
}

int iwm_get_lines() { return iwm.lines & 0x0F; }
