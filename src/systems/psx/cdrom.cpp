// What stands in for the CD-ROM drive and the controller port: enough for the firmware to find no disc and no
// controller. The drive answers two commands with fixed results and interrupts for every command byte.
#include "base/log.h"
#include "core/cpu.h"
#include "systems/psx/machine.h"

namespace psx {
namespace {

/// The drive's four registers are the four bytes of one word, told apart by the lane an access uses.
enum CdRegister : u32 { CD0 = 0xFFFFFF00, CD1 = 0xFFFF00FF, CD2 = 0xFF00FFFF, CD3 = 0x00FFFFFF };

constexpr u8 STATUS_RESULT_READY = 0x20, STATUS_IDLE = 0x0F;
constexpr u8 ACKNOWLEDGE = 7;

struct CdRom {
    std::array<u8, 8> param{};
    int param_count = 0;
    std::array<u8, 8> result{};
    int result_pos = 0, result_size = 0;
    bool result_ready = false;
    int reset_step = 0; ///< of the acknowledge: cd0 = 1, then cd3 = 7, then cd2 = 7
    u8 status = 0, irq_status = 0;
};

struct Serial {
    u16 status = 5, mode = 0, control = 0, baud = 0;
};

CdRom cd;
Serial serial;

void set_result(std::initializer_list<u8> bytes) {
    std::ranges::copy(bytes, cd.result.begin());
    cd.result_size = static_cast<int>(bytes.size());
    cd.result_pos = 0;
}

void get_status() {
    set_result({2});
    cd.irq_status = 2;
}

/// The test commands: the controller's date and version, its region, its chip.
void test() {
    switch (cd.param[0]) {
    case 0x20: set_result({0x98, 0x06, 0x10, 0xC3}); break;
    case 0x22: set_result({'f', 'o', 'r', ' ', 'E', 'u', 'r', 'o'}); break;
    case 0x23: set_result({'C', 'X', 'D', '2', '9', '4', '0', 'Q'}); break;
    default: break;
    }
    cd.irq_status = 3;
}

constexpr auto cd_commands = [] {
    std::array<void (*)(), 0x1F> commands{};
    commands[0x0A] = get_status;
    commands[0x19] = test;
    return commands;
}();

u32 pc() { return activecpu_get_pc(); }

u8 serial_data_r() { return 0; }
void serial_data_w(u8) {}

void serial_control_w(u16 value) {
    serial.control = value & ~0x10;
    if (value & 0x10) serial.status &= ~0x0200;
    if ((serial.control & 0x40) || serial.control == 0) serial.status = 5;
}

} // namespace

/// The stand-ins start afresh with each run; a reset of the machine keeps what they hold.
void cdrom_init() {
    cd = {};
    serial = {};
}

u32 psx_cd_r(Offset offset, u32 mem_mask) {
    switch (offset == 0 ? mem_mask : 0) {
    case CD0:
        logerror("%08x cd0 read\n", pc());
        cd.status = (cd.status & ~STATUS_RESULT_READY) | (cd.result_ready && cd.result_size ? STATUS_RESULT_READY : 0);
        return cd.status | STATUS_IDLE;
    case CD1: {
        logerror("%08x cd1 read\n", pc());
        // A result read again after it was drained gives 0, and the position stays within the result.
        if (!cd.result_ready || cd.result_pos >= cd.result_size) return 0;
        const u8 byte = cd.result[cd.result_pos++];
        if (cd.result_pos == cd.result_size) cd.result_ready = false;
        return u32{byte} << 8;
    }
    case CD2: logerror("%08x cd2 read\n", pc()); return 0;
    case CD3: logerror("%08x cd3 read\n", pc()); return u32{cd.irq_status} << 24;
    default: logerror("%08x cd_r( %08x, %08x ) unsupported transfer\n", pc(), offset, mem_mask); return 0;
    }
}

void psx_cd_w(Offset offset, u32 data, u32 mem_mask) {
    switch (offset == 0 ? mem_mask : 0) {
    case CD0: {
        const u8 v = static_cast<u8>(data);
        logerror("%08x cd0 write %02x\n", pc(), v);
        cd.param_count = 0;
        if (v == 0) {
            cd.result_ready = false;
        } else {
            if (v & 1) cd.result_ready = true;
            if (v == 1) cd.reset_step = 1;
        }
        return;
    }
    case CD1: {
        const u8 v = static_cast<u8>(data >> 8);
        logerror("%08x cd1 write %02x\n", pc(), v);
        if (v < cd_commands.size() && cd_commands[v]) cd_commands[v]();
        psx_irq_set(IRQ_CDROM);
        return;
    }
    case CD2: {
        const u8 v = static_cast<u8>(data >> 16);
        logerror("%08x cd2 write %02x\n", pc(), v);
        if (cd.reset_step == 2 && v == ACKNOWLEDGE) {
            cd.param_count = 0;
            cd.result_ready = true;
            cd.reset_step = 0;
            cd.irq_status = 0;
            cd.status = cd.result_size ? STATUS_RESULT_READY : 0;
        } else {
            cd.reset_step = 0;
            cd.param[cd.param_count] = v;
            if (cd.param_count <= 6) ++cd.param_count;
        }
        return;
    }
    case CD3: {
        const u8 v = static_cast<u8>(data >> 24);
        logerror("%08x cd3 write %02x\n", pc(), v);
        cd.reset_step = v == ACKNOWLEDGE && cd.reset_step == 1 ? 2 : 0;
        return;
    }
    default: logerror("%08x cd_w( %08x, %08x, %08x ) unsupported transfer\n", pc(), offset, data, mem_mask);
    }
}

u32 psx_serial_r(Offset offset, u32 mem_mask) {
    logerror("%08x serial read offset=%d mem_mask=0x%08x\n", pc(), offset, mem_mask);
    switch (offset) {
    case 0: return serial_data_r() * 0x01010101u;
    case 1: return serial.status * 0x10001u;
    case 2:
    case 3: return serial.baud * 0x10001u; // mode and control cannot be read
    default: return 0;
    }
}

/// A half is written only by an access that covers all of it.
void psx_serial_w(Offset offset, u32 data, u32 mem_mask) {
    logerror("%08x serial write offset=%i mem_mask=0x%08x data=0x%08x\n", pc(), offset, mem_mask, data);
    const bool low_half = (mem_mask & 0xFFFF) == 0, high_half = (mem_mask >> 16) == 0;
    switch (offset) {
    case 0:
        serial_data_w(static_cast<u8>(data));
        if (mem_mask == 0xFFFF0000) serial_data_w(static_cast<u8>(data >> 8));
        break;
    case 2:
        if (low_half) serial.mode = static_cast<u16>(data);
        if (high_half) serial_control_w(static_cast<u16>(data >> 16));
        break;
    case 3:
        if (high_half) serial.baud = static_cast<u16>(data >> 16);
        break;
    default: break;
    }
}

} // namespace psx
