// The CPC's I/O: each device answers when the few address lines it decodes are low, so that one OUT may reach
// several. The 8255 carries the sound chip's bus, the keyboard row, the tape and the status bits; the Multiface
// listens to every write so that it can tell later what the registers that cannot be read back were set to.
#include "input/ports.h"
#include "base/bits.h"
#include "chips/disk/nec765.h"
#include "chips/io/ppi8255.h"
#include "chips/sound/ay8910.h"
#include "chips/video/crtc6845_clocked.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/regions.h"
#include "media/cassette.h"
#include "media/floppy_drive.h"
#include "systems/cpc/cpc.h"

#include <utility>
#include <vector>

namespace cpc {
namespace {

enum PsgFunction : u8 { PSG_INACTIVE, PSG_READ, PSG_WRITE, PSG_LATCH_ADDRESS };
enum PortC : u8 { KEYBOARD_ROW = 0x0F, TAPE_MOTOR = 0x10, TAPE_OUT = 0x20 };
enum PortB : u8 { VSYNC = 0x01, PRINTER_BUSY = 0x40, TAPE_IN = 0x80 };
enum MultifaceFlag : u8 { ACTIVE = 0x01, PAGED = 0x02, VISIBLE = 0x04 };

constexpr double TAPE_THRESHOLD = 0.03;
constexpr u8 STROBE = 0x80;
constexpr Offset MULTIFACE_PAGE_IN = 0xFEE8, MULTIFACE_PAGE_OUT = 0xFEEA;
constexpr Offset MULTIFACE_RETURN = 0x0C98, MULTIFACE_VISIBLE_AT = 0x0164;

struct Ports {
    u8 psg_function = PSG_INACTIVE;
    u8 psg_output = 0, psg_input = 0;
    u8 keyboard_row = 0;
    u8 port_c = 0, previous_port_c = 0;
};

struct Multiface {
    std::vector<u8> ram;     ///< absent unless the model has one
    std::vector<u8> discard; ///< takes what is written over its ROM
    u8 flags = 0;
};

/// Survives resets: a strobe that began before one still ends.
struct Printer {
    u8 shadow = 0;
};

Printer printer;

Ports ports;
Multiface multiface;

void psg_do_function() {
    switch (ports.psg_function) {
    case PSG_READ: ports.psg_input = AY8910_read_port_0_r(0); break;
    case PSG_WRITE: AY8910_write_port_0_w(0, ports.psg_output); break;
    case PSG_LATCH_ADDRESS: AY8910_control_port_0_w(0, ports.psg_output); break;
    default: break;
    }
}

u8 ppi_porta_r(Offset) {
    psg_do_function();
    return ports.psg_input;
}

void ppi_porta_w(Offset, u8 data) {
    ports.psg_output = data;
    psg_do_function();
}

u8 ppi_portb_r(Offset) {
    amstrad_update_crtc();
    u8 value = cpc_state.port_b_constant & 0x1E;
    if (cassette_input(cassette_slot()) > TAPE_THRESHOLD) value |= TAPE_IN;
    if (device_status(printer_slot()) == 0) value |= PRINTER_BUSY;
    if (cpc_state.vsync) value |= VSYNC;
    return value;
}

void ppi_portc_w(Offset, u8 data) {
    ports.previous_port_c = ports.port_c;
    ports.port_c = data;
    const u8 changed = ports.port_c ^ ports.previous_port_c;
    if (changed & TAPE_MOTOR) cassette_set_motor(cassette_slot(), data & TAPE_MOTOR);
    if (changed & TAPE_OUT) cassette_output(cassette_slot(), data & TAPE_OUT ? -1.0 : 1.0);
    ports.psg_function = data >> 6;
    ports.keyboard_row = data & KEYBOARD_ROW;
    psg_do_function();
}

constexpr Ppi8255Interface ppi_wiring = {
    .portAread = ppi_porta_r,
    .portBread = ppi_portb_r,
    .portAwrite = ppi_porta_w,
    .portCwrite = ppi_portc_w,
};

/// The floppy controller's select: A8 and A0.
int disk_select(Offset port) { return bit(port, 8) * 2 + bit(port, 0); }

void set_disk_motors(bool on) {
    for (const int drive : {0, 1}) {
        floppy_drive_set_motor_state(floppy_slot(drive), on);
        floppy_drive_set_ready_state(floppy_slot(drive), true, true);
    }
}

void print(u8 data) {
    const u8 old = std::exchange(printer.shadow, data);
    if ((old ^ data) & STROBE && !(data & STROBE)) device_output(printer_slot(), data & 0x7F);
}

// ---- The Multiface.

bool multiface_paged_over_lower_rom() {
    return multiface_hardware_enabled() && multiface.flags & PAGED && !(cpc_state.rom_configuration & LOWER_ROM_OFF);
}

u8& multiface_byte(u32 offset) { return multiface.ram[offset & (MULTIFACE_SIZE - 1)]; }

/// What the registers that cannot be read back were set to, where the Multiface's own program looks for it.
void multiface_record(Offset port, u8 data) {
    switch (high_byte(port)) {
    case 0x7F: {
        const u8 selected = multiface_byte(0x1FCF);
        switch (data >> 6) {
        case 0: multiface_byte(0x1FCF) = data; break;
        case 1:
            if (selected & 0x10)
                multiface_byte(0x1FDF + (selected & 0x0F)) = data;
            else
                multiface_byte(0x1F90 + (selected & 0x0F)) = data & 0x1F;
            break;
        case 2: multiface_byte(0x1FEF) = data; break;
        default: multiface_byte(0x1FFF) = data; break;
        }
        break;
    }
    case 0xBC: multiface_byte(0x1CFF) = data; break;
    case 0xBD: multiface_byte(0x1DB0 + (multiface_byte(0x1CFF) & 0x0F)) = data; break;
    case 0xDF: multiface_byte(0x1AAC) = data; break;
    case 0xF7: multiface_byte(0x17FF) = data; break;
    default: break;
    }
}

void multiface_io_write(Offset port, u8 data) {
    if (!multiface_hardware_enabled()) return;
    if (multiface.flags & VISIBLE) {
        if (port == MULTIFACE_PAGE_IN) {
            multiface.flags |= PAGED;
            Amstrad_RethinkMemory();
        } else if (port == MULTIFACE_PAGE_OUT) {
            multiface.flags &= ~PAGED;
            Amstrad_RethinkMemory();
        }
    }
    multiface_record(port, data);
}

std::optional<Offset> multiface_opbase_watch(Offset address) {
    if (address == MULTIFACE_VISIBLE_AT) multiface.flags |= VISIBLE;
    if (address == MULTIFACE_RETURN) {
        multiface.flags &= ~(ACTIVE | VISIBLE);
        memory_set_opbase_handler(0, nullptr);
    }
    return address;
}

} // namespace

u8 amstrad_port_r(Offset port) {
    u8 value = 0xFF;
    if (!bit(port, 14) && bits(port, 8, 2) == 3) {
        amstrad_update_crtc();
        value = crtc6845_register_r(0);
    }
    if (!bit(port, 11)) value = ppi8255_r(0, bits(port, 8, 2));
    if (!bit(port, 10) && !bit(port, 7)) {
        switch (disk_select(port)) {
        case 2: value = nec765_status_r(0); break;
        case 3: value = nec765_data_r(0); break;
        default: break;
        }
    }
    return value;
}

void amstrad_port_w(Offset port, u8 data) {
    const int top = bits(port, 14, 2);
    if (top == 1) AmstradCPC_GA_Write(data);
    if (top == 0) AmstradCPC_PALWrite(data);
    if (!bit(port, 14)) {
        switch (bits(port, 8, 2)) {
        case 0: crtc6845_address_w(0, data); break;
        case 1:
            amstrad_update_crtc();
            crtc6845_register_w(0, data);
            break;
        default: break;
        }
    }
    if (!bit(port, 12)) print(data);
    if (!bit(port, 13)) AmstradCPC_SetUpperRom(data);
    if (!bit(port, 11)) ppi8255_w(0, bits(port, 8, 2), data);
    if (!bit(port, 10) && !bit(port, 7)) {
        switch (disk_select(port)) {
        case 0: set_disk_motors(data & 1); break;
        case 3: nec765_data_w(0, data); break;
        default: break;
        }
    }
    multiface_io_write(port, data);
}

void amstrad_ports_start(u8 port_b_constant) {
    ports = {};
    cpc_state.port_b_constant = port_b_constant;
    ppi8255_init(ppi_wiring);
}

u8 amstrad_psg_porta_r(Offset) {
    return ports.keyboard_row < 10 ? readinputport(KEYBOARD_ROWS + ports.keyboard_row) : 0xFF;
}

// ---- The Multiface.

void multiface_init() {
    multiface.flags = VISIBLE;
    multiface.ram.assign(MULTIFACE_SIZE, 0);
    multiface.discard.assign(MULTIFACE_SIZE, 0);
}

/// A Multiface that was paged in leaves at once.
void multiface_reset() {
    const bool was_paged = multiface.flags & PAGED;
    multiface.flags = (multiface.flags & ~(ACTIVE | PAGED)) | VISIBLE;
    if (was_paged) Amstrad_RethinkMemory();
}

/// Only a region that holds the Multiface's ROM can show it.
bool multiface_hardware_enabled() {
    return !multiface.ram.empty() && memory_region(REGION_CPU1).size() >= MULTIFACE_ROM + MULTIFACE_SIZE &&
           readinputport(MULTIFACE_PORT) & MULTIFACE_FITTED;
}

void multiface_stop() {
    if (!multiface_hardware_enabled() || multiface.flags & ACTIVE) return;
    multiface.flags |= ACTIVE | PAGED;
    cpc_state.rom_configuration &= ~LOWER_ROM_OFF;
    multiface_rethink_memory();
    cpu_set_nmi_line(0, PULSE_LINE);
    memory_set_opbase_handler(0, multiface_opbase_watch);
}

// The ROM cannot be written: what the guest stores there goes to a page that nothing reads.
void multiface_rethink_memory() {
    if (!multiface_paged_over_lower_rom()) return;
    cpu_setbank(1, memory_region(REGION_CPU1).subspan(MULTIFACE_ROM, MULTIFACE_SIZE));
    cpu_setbank(2, multiface.ram);
    cpu_setbank(9, multiface.discard);
    cpu_setbank(10, multiface.ram);
}

} // namespace cpc
