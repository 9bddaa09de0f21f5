// The Concept's machine: an I/O page of four expansion slots, the clock, the key FIFO, two serial ports and a VIA;
// interrupts by the highest pending source; and the floppy card in slot 1 with its WD179x.
#include "base/log.h"
#include "chips/disk/wd179x.h"
#include "chips/io/mm58274c.h"
#include "chips/io/via6522.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/regions.h"
#include "files/file.h"
#include "input/ports.h"
#include "media/basicdsk_device.h"
#include "systems/concept/concept.h"

#include <array>
#include <bit>

namespace corvus {
namespace {

constexpr int VIA_SOURCE = 5, KEYBOARD_SOURCE = 6;
constexpr int FIFO_SIZE = 32, KEY_GROUPS = 3;
constexpr double VIA_CLOCK = 1'022'750;
constexpr u8 CLOCK_INHIBIT = 0x10;

struct ExpansionSlot {
    u8 (*register_read)(int reg) = nullptr;
    void (*register_write)(int reg, u8 data) = nullptr;
    u8 (*rom_read)(int offset) = nullptr;
    void (*rom_write)(int offset, u8 data) = nullptr;
};

struct State {
    u8 pending = 0; ///< bit n for interrupt source n
    int level = 0;  ///< the one asserted
    std::array<u8, FIFO_SIZE> fifo{};
    int read_position = 0, count = 0;
    std::array<u32, KEY_GROUPS> keys{};
    bool clock_inhibit = false;
    int clock_address = 0;
    std::array<ExpansionSlot, 4> expansion_slots{};
};

State state;

struct FloppyCard {
    u8 status = 0; ///< bit 1 interrupt, bit 0 data request
    u8 control = 0;
};

FloppyCard fdc;

// ---- Interrupts: the 68000 sees the highest pending source, by autovector.

void concept_set_interrupt(int source, bool raised) {
    state.pending = raised ? u8(state.pending | 1 << source) : u8(state.pending & ~(1 << source));
    const int level = state.pending & 0xFE ? std::bit_width(unsigned(state.pending & 0xFE)) - 1 : 0;
    if (level == state.level) return;
    if (state.level) cpu_set_irq_line(0, state.level, CLEAR_LINE);
    state.level = level;
    if (level) cpu_set_irq_line(0, level, ASSERT_LINE);
}

// ---- The keyboard: changes of the keys queued as codes, bit 7 set while pressed.

void concept_post_key(u8 code) {
    state.fifo[std::size_t((state.read_position + state.count) % FIFO_SIZE)] = code;
    ++state.count;
    concept_set_interrupt(KEYBOARD_SOURCE, true);
}

/// Changes that find the FIFO full stay where they are, and are reported in a later frame.
void concept_scan_keyboard() {
    for (int group = 0; group < KEY_GROUPS; ++group) {
        const u32 keys = u32(readinputport(2 * group)) | u32(readinputport(2 * group + 1)) << 16;
        u32& stored = state.keys[std::size_t(group)];
        for (int bit = 0; bit < 32 && state.count < FIFO_SIZE; ++bit) {
            const u32 mask = 1U << bit;
            if ((keys ^ stored) & mask) {
                stored ^= mask;
                concept_post_key(u8(bit + 32 * group) | (keys & mask ? 0x80 : 0x00));
            }
        }
    }
}

u8 read_fifo() {
    if (state.count == 0) {
        concept_set_interrupt(KEYBOARD_SOURCE, false);
        return 0;
    }
    const u8 code = state.fifo[std::size_t(state.read_position)];
    state.read_position = (state.read_position + 1) % FIFO_SIZE;
    if (--state.count == 0) concept_set_interrupt(KEYBOARD_SOURCE, false);
    return code;
}

// ---- The clock: its address is taken when the inhibit bit falls, and accesses are ignored while it is set.

void write_clock_control(u8 data) {
    const bool inhibit = data & CLOCK_INHIBIT;
    if (inhibit == state.clock_inhibit) return;
    state.clock_inhibit = inhibit;
    if (!inhibit) state.clock_address = data & 0x0F;
}

// ---- VIA.

u8 concept_via_in_a(Offset) { return 1; }
u8 concept_via_in_b(Offset) { return 0; }
void concept_via_irq(bool asserted) { concept_set_interrupt(VIA_SOURCE, asserted); }

constexpr Via6522Interface concept_via_interface = {
    .in_a_func = concept_via_in_a,
    .in_b_func = concept_via_in_b,
    .irq_func = concept_via_irq,
};

// ---- The floppy card, known by "CORVUS01" at the start of its ROM space.

constexpr std::string_view CARD_ID = "CORVUS01";

void corvus_fdc_callback(Wd179xEvent event) {
    switch (event) {
    case WD179X_IRQ_CLR: fdc.status &= ~0x02; break;
    case WD179X_IRQ_SET: fdc.status |= 0x02; break;
    case WD179X_DRQ_CLR: fdc.status &= ~0x01; break;
    case WD179X_DRQ_SET: fdc.status |= 0x01; break;
    }
}

u8 corvus_fdc_reg_r(int reg) {
    switch (reg) {
    case 0: return fdc.status;
    case 8: return wd179x_status_r(0);
    case 9: return wd179x_track_r(0);
    case 10: return wd179x_sector_r(0);
    case 11: return wd179x_data_r(0);
    default: return 0;
    }
}

void corvus_fdc_reg_w(int reg, u8 data) {
    switch (reg) {
    case 0:
        fdc.control = data;
        wd179x_set_side(data & 1);
        wd179x_set_drive((data >> 1 & 1) + 2 * (data >> 4 & 1));
        wd179x_set_density(data & 0x80 ? DENSITY_FM_LO : DENSITY_MFM_LO);
        break;
    case 8: wd179x_command_w(0, data); break;
    case 9: wd179x_track_w(0, data); break;
    case 10: wd179x_sector_w(0, data); break;
    case 11: wd179x_data_w(0, data); break;
    default: break;
    }
}

u8 corvus_fdc_rom_r(int offset) { return offset < int(CARD_ID.size()) ? u8(CARD_ID[std::size_t(offset)]) : u8{0}; }

void corvus_fdc_init() {
    fdc = {};
    wd179x_init(WD_TYPE_179X, corvus_fdc_callback);
}

/// Slots are numbered from 1.
void concept_install_slot(int slot, const ExpansionSlot& handlers) {
    state.expansion_slots[std::size_t(slot - 1)] = handlers;
}

// ---- The I/O page, by words; only accesses that take the low byte are decoded.

u8 io_read(Offset word) {
    const int group = word >> 8 & 7, device = word >> 4 & 7, reg = word & 0x0F;
    switch (group) {
    case 0: {
        if (device < 1 || device > 4) return 0;
        const ExpansionSlot& slot = state.expansion_slots[std::size_t(device - 1)];
        return slot.register_read ? slot.register_read(reg) : 0;
    }
    case 1:
    case 2:
    case 3:
    case 4: {
        const ExpansionSlot& slot = state.expansion_slots[std::size_t(group - 1)];
        return slot.rom_read ? slot.rom_read(word & 0xFF) : 0;
    }
    case 6: return state.clock_inhibit ? 0 : u8(mm58274c_r(0, state.clock_address));
    case 7:
        switch (device) {
        case 0: return reg == 0 ? read_fifo() : 0;
        case 1:
        case 2: return reg == 1 ? 0x10 : 0; // the transmitter is always empty
        case 3: return via_read(0, reg);
        default: return 0;
        }
    default: return 0;
    }
}

void io_write(Offset word, u8 data) {
    const int group = word >> 8 & 7, device = word >> 4 & 7, reg = word & 0x0F;
    switch (group) {
    case 0:
        if (device >= 1 && device <= 4) {
            const ExpansionSlot& slot = state.expansion_slots[std::size_t(device - 1)];
            if (slot.register_write) slot.register_write(reg, data);
        }
        break;
    case 1:
    case 2:
    case 3:
    case 4: {
        const ExpansionSlot& slot = state.expansion_slots[std::size_t(group - 1)];
        if (slot.rom_write) slot.rom_write(word & 0xFF, data);
        break;
    }
    case 6:
        if (!state.clock_inhibit) mm58274c_w(0, state.clock_address, data & 0x0F);
        break;
    case 7:
        if (device == 3) via_write(0, reg, data);
        if (device == 4) write_clock_control(data);
        break;
    default: break;
    }
}

} // namespace

u16 concept_io_r(Offset offset, u16 mem_mask) { return accessing_lsb(mem_mask) ? io_read(offset) : 0; }

void concept_io_w(Offset offset, u16 data, u16 mem_mask) {
    if (accessing_lsb(mem_mask)) io_write(offset, u8(data));
}

void concept_interrupt() { concept_scan_keyboard(); }

/// The board as it powers on, once a run.
void concept_power_on() { state = {}; }

/// A reset clears the clock latch's inhibit and keeps the address that it last took.
void machine_init_concept() {
    cpu_setbank(1, memory_region(REGION_CPU1), 0x10000);
    cpu_setbank(2, memory_region(REGION_CPU1), FRAME_BUFFER);
    state = {.clock_address = state.clock_address};
    via_config(0, concept_via_interface);
    via_set_clock(0, VIA_CLOCK);
    via_reset();
    mm58274c_init(0, 0);
    corvus_fdc_init();
    concept_install_slot(
        1, {.register_read = corvus_fdc_reg_r, .register_write = corvus_fdc_reg_w, .rom_read = corvus_fdc_rom_r});
}

/// Eight-inch single-sided disks of 77 tracks of 26 sectors of 128 bytes: 256,256 bytes, or a new, empty file. The
/// card would take a file of any size and set this geometry on it, its sectors past the end reading as nothing; one
/// of another size is not a disk of these drives, and is refused.
bool device_load_corvus_floppy(ImageSlot& drive, FileHandle& file) {
    constexpr RawDiskGeometry geometry = {
        .tracks = 77, .heads = 1, .sectors = 26, .sector_length = 128, .first_sector_id = 1};
    const u64 size = kalp_fsize(file);
    if (size != 0 && size != geometry.size()) return image_refuse(drive, "a disk has 256,256 bytes");
    if (!device_load_basicdsk_floppy(drive, file)) return false;
    basicdsk_set_geometry(drive, geometry);
    return true;
}

} // namespace corvus
