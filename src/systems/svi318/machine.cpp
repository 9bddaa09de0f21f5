// The Spectravideo's machine: two 32 KiB halves, each chosen among ROM, cartridge and RAM banks by the sound chip's
// port B; the 8255 with the keyboard, the tape and the one-bit sound; the printer port and the WD179x.
#include "core/machine.h"
#include "base/log.h"
#include "chips/disk/wd179x.h"
#include "chips/io/ppi8255.h"
#include "chips/sound/dac.h"
#include "chips/video/tms9928a.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/regions.h"
#include "cpu/z80/z80.h"
#include "files/file.h"
#include "input/ports.h"
#include "media/basicdsk_device.h"
#include "media/cassette.h"
#include "media/printer.h"
#include "systems/svi318/svi318.h"
#include "video/screen.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace svi318 {
namespace {

constexpr std::size_t AREA = 32_KiB, HALF = 16_KiB;
constexpr int TAPE_HIGH = 256;

/// What a half of the address space can show.
enum Area { SYSTEM_ROM, CARTRIDGE, BANK_02, BANK_21, BANK_22, BANK_31, BANK_32, AREA_COUNT };

struct State {
    bool svi318 = false;                           ///< 16 KiB of main RAM rather than 64
    bool running = false;                          ///< between machine init and stop: a cartridge may come before
    std::array<std::vector<u8>, AREA_COUNT> areas; ///< empty for one that is absent
    std::vector<u8> empty_page = std::vector<u8>(AREA, 0xFF);
    u8 port_b = 0xFF;
    Area low = SYSTEM_ROM, high = BANK_02;
    u8 printer_data = 0, printer_strobe = 0;
    u8 fdc_status = 0;
    int drive = 0;
    std::array<int, 2> sides{1, 1};
    Z80CycleTables cycle_tables{};
};

State state;

std::span<u8> area(Area which) {
    if (which == SYSTEM_ROM) return memory_region(REGION_CPU1).first(AREA);
    return state.areas[which];
}

bool present(Area which) { return !area(which).empty(); }

bool writable(Area which) { return which != SYSTEM_ROM && which != CARTRIDGE && present(which); }

/// While a cartridge hides the upper half from reads, writes still reach its RAM.
void write_hidden_ram(Offset offset, u8 data) { area(state.high)[offset] = data; }

/// Writes go through the banks that reads take, to the RAM they show, or to nothing where there is none.
void select_write_banks(bool high_hidden) {
    const bool low_ram = (state.low == BANK_21 || state.low == BANK_31) && writable(state.low);
    memory_set_bankhandler_w(1, 0, low_ram ? HANDLER_BANK1 : HANDLER_NOP);

    const bool high_ram = writable(state.high);
    // Bank 02 of the SVI-318 has only its upper half.
    const bool lower_ram = high_ram && !(state.high == BANK_02 && state.svi318);
    const auto select = [&](int bank, bool ram, Offset offset) {
        if (!ram) return memory_set_bankhandler_w(bank, 0, HANDLER_NOP);
        if (high_hidden) return memory_set_bankhandler_w(bank, offset, write_hidden_ram);
        memory_set_bankhandler_w(bank, 0, bank_handler(bank));
    };
    select(2, lower_ram, 0);
    select(3, high_ram, HALF);
}

/// Port B picks the halves; then each bank points into its area, or at the empty page.
void select_banks() {
    const u8 v = state.port_b;
    state.low = !(v & 0x01) ? CARTRIDGE : !(v & 0x02) ? BANK_21 : v & 0x08 ? SYSTEM_ROM : BANK_31;
    state.high = !(v & 0x04) ? BANK_22 : v & 0x10 ? BANK_02 : BANK_32;

    cpu_setbank(1, present(state.low) ? area(state.low) : std::span<u8>(state.empty_page));
    if (present(state.high)) {
        const std::span<u8> high = area(state.high);
        cpu_setbank(2, state.svi318 && state.high == BANK_02 ? std::span<u8>(state.empty_page) : high.first(HALF));
        cpu_setbank(3, high.subspan(HALF));
    } else {
        cpu_setbank(2, state.empty_page);
        cpu_setbank(3, state.empty_page);
    }
    // A cartridge's upper half would need a second cartridge area, which nothing provides: show nothing there.
    const bool high_hidden = state.low == CARTRIDGE && (v & 0xC0) != 0xC0;
    if (high_hidden) {
        cpu_setbank(2, state.empty_page);
        cpu_setbank(3, state.empty_page);
    }
    select_write_banks(high_hidden);
}

// ---- The 8255.

u8 ppi_port_a_r(Offset) {
    u8 data = 0x0F | (u8(readinputport(BUTTONS_PORT)) & 0x30);
    if (!image_exists(cassette_slot())) data |= 0x40;
    if (device_input(cassette_slot()) >= TAPE_HIGH) data |= 0x80;
    return data;
}

u8 ppi_port_b_r(Offset) {
    const int row = ppi8255_peek(0, 2) & 0x0F;
    return row < KEY_ROWS ? u8(readinputport(row)) : 0xFF;
}

void ppi_port_c_w(Offset, u8 data) {
    DAC_signed_data_w(0, u8((data & 0x80 ? 62 : 0) + (data & 0x40 ? 62 : 0)));
    if (image_exists(cassette_slot())) cassette_set_motor(cassette_slot(), !(data & 0x10));
    cassette_output(cassette_slot(), data & 0x20 ? -1.0 : 1.0);
}

constexpr Ppi8255Interface ppi = {.portAread = ppi_port_a_r, .portBread = ppi_port_b_r, .portCwrite = ppi_port_c_w};

void fdc_event(Wd179xEvent event) {
    switch (event) {
    case WD179X_IRQ_CLR: state.fdc_status &= 0x7F; break;
    case WD179X_IRQ_SET: state.fdc_status |= 0x80; break;
    case WD179X_DRQ_CLR: state.fdc_status &= 0xBF; break;
    case WD179X_DRQ_SET: state.fdc_status |= 0x40; break;
    }
}

/// Track 0 side 0 holds 18 sectors of 128 bytes; every other track side 17 of 256.
u32 sector_offset(const RawDiskGeometry& disk, int track, int head, int sector) {
    if (track == 0 && head == 0) return u32(sector - 1) * 128;
    return u32(((track * disk.heads + head) * 17 + sector - 1) * 256 - 2048);
}

constexpr u32 SINGLE_SIDED = 0x2A000, DOUBLE_SIDED = 0x54800;

} // namespace

// ---- Ports.

u8 svi318_ppi_r(Offset offset) { return ppi8255_r(0, offset); }
void svi318_ppi_w(Offset offset, u8 data) { ppi8255_w(0, 2 + offset, data); }

u8 svi318_psg_port_a_r(Offset) { return u8(readinputport(JOYSTICK_PORT)); }

/// Bit 5 is the caps lock lamp, lit at 0; the rest choose the banks.
void svi318_psg_port_b_w(Offset, u8 data) {
    if ((data ^ state.port_b) & 0x20) set_led_status(0, !(data & 0x20));
    state.port_b = data;
    select_banks();
}

/// Port 0x10 latches the byte; a falling strobe on port 0x11 prints it.
void svi318_printer_w(Offset offset, u8 data) {
    if (offset == 0) {
        state.printer_data = data;
        return;
    }
    if (state.printer_strobe & 1 && !(data & 1)) printer_output(printer_slot(), state.printer_data);
    state.printer_strobe = data;
}

u8 svi318_printer_r(Offset) { return printer_status(printer_slot()) ? 0xFE : 0xFF; }

u8 svi318_fdc_status_r(Offset) { return state.fdc_status; }

void fdc_disk_motor_w(Offset, u8 data) {
    if (data & 1)
        state.drive = 0;
    else if (data & 2)
        state.drive = 1;
    else
        return;
    wd179x_set_drive(state.drive);
}

/// Bit 1 is the side; bit 0 chooses single density and 128-byte sectors.
void fdc_density_side_w(Offset, u8 data) {
    wd179x_set_side(data >> 1 & 1);
    const bool single = data & 1;
    wd179x_set_density(single ? DENSITY_FM_LO : DENSITY_MFM_LO);
    ImageSlot& drive = floppy_slot(state.drive);
    if (!image_exists(drive)) return;
    basicdsk_set_geometry(drive, {.tracks = 40,
                                  .heads = u8(state.sides[std::size_t(state.drive)]),
                                  .sectors = u8(single ? 18 : 17),
                                  .sector_length = u16(single ? 128 : 256),
                                  .first_sector_id = 1});
}

/// Expansion banks come and go with their switches; the banks are chosen again so that none points at a freed one.
void svi318_interrupt() {
    const int switches = readinputport(SWITCHES_PORT);
    TMS9928A_set_spriteslimit(switches & 0x20);
    TMS9928A_interrupt();
    constexpr std::pair<Area, int> expansions[] = {{BANK_21, 21}, {BANK_22, 22}, {BANK_31, 31}, {BANK_32, 32}};
    bool changed = false;
    for (int bit = 0; bit < 4; ++bit) {
        const auto [which, name] = expansions[bit];
        if (which == BANK_22 && !state.svi318) continue; // the SVI-328's own RAM
        std::vector<u8>& memory = state.areas[which];
        const bool wanted = switches >> bit & 1;
        if (wanted == !memory.empty()) continue;
        changed = true;
        if (wanted) {
            memory.assign(AREA, 0);
            logerror("bank%d%d allocated.\n", name / 10, name % 10);
        } else {
            memory = {};
            logerror("bank%d%d freed.\n", name / 10, name % 10);
        }
    }
    if (changed) select_banks();
}

void svi318_vdp_interrupt(bool state) { cpu_set_irq_line(0, 0, state ? HOLD_LINE : CLEAR_LINE); }

// ---- Devices.

/// At most 32 KiB, beginning with DI and JP.
bool device_load_svi318_cart(ImageSlot& image, std::span<const u8> file) {
    if (file.size() > AREA) return image_refuse(image, "a cartridge holds at most 32 KiB, not %zu bytes", file.size());
    if (file.size() < 2 || file[0] != 0xF3 || file[1] != 0xC3)
        return image_refuse(image, "a cartridge begins with the bytes F3 C3");
    std::vector<u8>& cartridge = state.areas[CARTRIDGE];
    cartridge.assign(AREA, 0xFF);
    std::ranges::copy(file, cartridge.begin());
    if (state.running) select_banks();
    return true;
}

void device_unload_svi318_cart(ImageSlot&) {
    state.areas[CARTRIDGE] = {};
    if (state.running) select_banks();
}

bool device_load_svi318_floppy(ImageSlot& drive, FileHandle& file) {
    if (image_has_been_created(drive)) return image_refuse(drive, "a new disk cannot be made here");
    const u64 size = kalp_fsize(file);
    if (size != SINGLE_SIDED && size != DOUBLE_SIDED)
        return image_refuse(drive, "a disk has %u or %u bytes", SINGLE_SIDED, DOUBLE_SIDED);
    const int sides = size == SINGLE_SIDED ? 1 : 2;
    state.sides[std::size_t(image_index_in_device(drive))] = sides;
    if (!device_load_basicdsk_floppy(drive, file)) return false;
    basicdsk_set_geometry(
        drive, {.tracks = 40, .heads = u8(sides), .sectors = 17, .sector_length = 256, .first_sector_id = 1});
    basicdsk_set_calcoffset(drive, sector_offset);
    return true;
}

// ---- Start-up and reset.

void init_svi318() {
    const bool has_cartridge = !state.areas[CARTRIDGE].empty();
    std::vector<u8> cartridge = std::move(state.areas[CARTRIDGE]);
    state = {};
    state.svi318 = std::string_view(Machine->driver->name) == "svi318";
    ppi8255_init(ppi);
    state.areas[BANK_02].assign(AREA, 0);
    if (!state.svi318) state.areas[BANK_22].assign(AREA, 0);
    if (has_cartridge) state.areas[CARTRIDGE] = std::move(cartridge);
    // The SVI holds the processor a cycle at each opcode fetch.
    z80_add_fetch_wait_states(state.cycle_tables);
    wd179x_init(WD_TYPE_179X, fdc_event);
}

void machine_init_svi318() {
    TMS9928A_reset();
    cpu_irq_line_vector_w(0, 0, 0xFF);
    ppi8255_init(ppi);
    ppi8255_w(0, 3, 0x92);
    state.port_b = 0xFF;
    state.running = true;
    select_banks();
    wd179x_reset();
}

/// The areas stay for the machine init after a reset; the next run makes them again.
void machine_stop_svi318() { state.running = false; }

} // namespace svi318
