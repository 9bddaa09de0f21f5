// The Oric's disc interfaces in page 3: the Microdisc and the Jasmin, each a WD179x with a latch beside it and a ROM
// of its own that can stand in for BASIC, and the Pravetz 8D's two DOS interfaces on the Disk II controller.
#include "base/log.h"
#include "chips/disk/disk2.h"
#include "chips/disk/wd179x.h"
#include "chips/io/via6522.h"
#include "core/cpu.h"
#include "core/regions.h"
#include "core/scheduler.h"
#include "input/ports.h"
#include "systems/oric/oric.h"

namespace oric {
namespace {

// Turns page 3 accesses into WD179x register accesses and into choices of what 0xC000-0xFFFF
// shows, for the disc interface that a reset installs. A write to an interface's latch is stored
// first, then an update function works out the whole upper view from the stored bits and hands it
// to map_upper. Controller events come the other way, through disc_event, and end as flags to poll
// or as DISC_INTERRUPT. State is split in two by whether a reset clears it, so a new field has to
// go in the matching struct.
constexpr Offset MICRODISC_EPROM = 0x14000, JASMIN_ROM = 0x16000, LOW_DOS_ROM = 0x14000, HIGH_DOS_ROM = 0x14100;

enum MicrodiscControl : u8 {
    INTERRUPT_ENABLE = 0x01,
    BASIC_ROM_ENABLE = 0x02,
    DOUBLE_DENSITY = 0x08,
    SIDE = 0x10,
    DRIVE = 0x60,
    EPROM_DISABLE = 0x80,
};

/// What a machine reset leaves as it was: the Microdisc's flags and the Jasmin's overlay latch.
struct Latches {
    u8 interrupt_flag = 0, data_request_flag = 0; ///< bit 7 clear while the request is active
    bool controller_interrupt = false;
    u8 jasmin_overlay = 0;
};

/// What each machine reset sets again.
struct Disc {
    u8 control = 0;
    u8 jasmin_rom_disable = 0;
    std::span<const u8> high_dos_page; ///< the 256 bytes of the high DOS ROM that 0x0320-0x03FF show
};

Latches latches;
Disc disc;

// The span runs on to the region's end, not the ROM's. An offset past the region gives an empty
// span, which map_upper turns into a handler that does nothing.
std::span<u8> region_at(Offset offset) {
    const std::span<u8> region = memory_region(REGION_CPU1);
    return offset < region.size() ? region.subspan(offset) : std::span<u8>{};
}

// ---- The Microdisc.

void microdisc_update_memory() {
    if (board.telestrat) return;
    // Tested first, so this bit wins over EPROM_DISABLE: 0x82 shows BASIC, while 0x80 shows
    // overlay RAM throughout.
    if (disc.control & BASIC_ROM_ENABLE) return map_upper(basic_rom(), {});
    const UpperView overlay = overlay_ram();
    if (disc.control & EPROM_DISABLE) return map_upper(overlay, overlay);
    // The EPROM's 8 KB is cut in two because map_upper's last part begins at 0xF800, which is
    // 0xE000 + 0x1800. Writes over the EPROM are dropped, but those to 0xC000-0xDFFF reach the
    // RAM.
    map_upper({overlay[0], region_at(MICRODISC_EPROM), region_at(MICRODISC_EPROM + 0x1800)}, {overlay[0], {}, {}});
}

void microdisc_update_interrupt() {
    // Worked out again when either input changes, so a request that came while bit 0 was clear
    // raises the interrupt once a control write sets it.
    set_interrupt_source(DISC_INTERRUPT, latches.controller_interrupt && (disc.control & INTERRUPT_ENABLE));
}

void microdisc_control_w(u8 data) {
    logerror("port_314_w: %02x\n", data);
    // Stored before the two updates below, which read it back. Writing 0x48 selects drive 2, side
    // 0 and MFM.
    disc.control = data;
    wd179x_set_drive((data & DRIVE) >> 5);
    wd179x_set_side(data & SIDE ? 1 : 0);
    wd179x_set_density(data & DOUBLE_DENSITY ? DENSITY_MFM_LO : DENSITY_FM_HI);
    microdisc_update_memory();
    microdisc_update_interrupt();
}

void microdisc_event(Wd179xEvent event) {
    switch (event) {
    case WD179X_IRQ_CLR:
        latches.interrupt_flag = 0x80;
        latches.controller_interrupt = false;
        return microdisc_update_interrupt();
    case WD179X_IRQ_SET:
        latches.interrupt_flag = 0;
        latches.controller_interrupt = true;
        return microdisc_update_interrupt();
    // Data requests only set the flag for polling; they raise no interrupt here, unlike the
    // Jasmin's.
    case WD179X_DRQ_CLR: latches.data_request_flag = 0x80; return;
    case WD179X_DRQ_SET: latches.data_request_flag = 0; return;
    }
}

// ---- The Jasmin.

void jasmin_update_memory() {
    const UpperView overlay = overlay_ram();
    const std::span<u8> rom = region_at(JASMIN_ROM);
    const bool rom_disabled = disc.jasmin_rom_disable & 1, overlay_on = latches.jasmin_overlay & 1;
    if (rom_disabled && overlay_on) return map_upper({overlay[0], overlay[1], rom}, {overlay[0], overlay[1], {}});
    // The two lower parts are left empty, so reads of 0xC000-0xF7FF reach no memory and only the
    // Jasmin's ROM shows, from 0xF800.
    if (rom_disabled) return map_upper(UpperView{{{}, {}, rom}}, {});
    if (overlay_on) return map_upper(overlay, overlay);
    map_upper(basic_rom(), {});
}

void jasmin_event(Wd179xEvent event) {
    // The Jasmin interrupts on data requests, with no enable bit between; the controller's own
    // interrupt events are ignored.
    if (event == WD179X_DRQ_CLR || event == WD179X_DRQ_SET)
        set_interrupt_source(DISC_INTERRUPT, event == WD179X_DRQ_SET);
}

// ---- The Pravetz's high DOS: four switches choose the ROM's page and what the upper 16 KB shows.

void high_dos_switch(Offset n) {
    // Bit 1 picks the ROM page and bit 0 the upper view: switch 3 shows the page at 0x14200 and
    // overlay RAM. Writes go to the RAM even while BASIC is being read.
    const std::span<u8> page = region_at(HIGH_DOS_ROM + 0x100 * ((n >> 1) & 1));
    disc.high_dos_page = page.first(std::min<std::size_t>(page.size(), 0x100));
    map_upper(n & 1 ? overlay_ram() : basic_rom(), overlay_ram());
}

} // namespace

u8 microdisc_r(Offset n) {
    switch (n) {
    case 0: return wd179x_status_r(0);
    case 1: return wd179x_track_r(0);
    case 2: return wd179x_sector_r(0);
    case 3: return wd179x_data_r(0);
    case 4: return latches.interrupt_flag | 0x7F;
    case 8: return latches.data_request_flag | 0x7F;
    default: return via_0_r(n);
    }
}

void microdisc_w(Offset n, u8 data) {
    switch (n) {
    case 0: return wd179x_command_w(0, data);
    case 1: return wd179x_track_w(0, data);
    case 2: return wd179x_sector_w(0, data);
    case 3: return wd179x_data_w(0, data);
    case 4: return microdisc_control_w(data);
    default: return via_0_w(n, data);
    }
}

u8 jasmin_r(Offset n) {
    switch (n) {
    case 4: return wd179x_status_r(0);
    case 5: return wd179x_track_r(0);
    case 6: return wd179x_sector_r(0);
    case 7: return wd179x_data_r(0);
    default: {
        // Read once and kept for the log, since a second read of a 6522 register can clear its
        // flags.
        const u8 value = via_0_r(n);
        logerror("unhandled io read: %04x %02x\n", n, value);
        return value;
    }
    }
}

void jasmin_w(Offset n, u8 data) {
    switch (n) {
    case 4: logerror("cycles: %d\n", cycles_currently_ran()); return wd179x_command_w(0, data);
    case 5: return wd179x_track_w(0, data);
    case 6: return wd179x_sector_w(0, data);
    case 7: return wd179x_data_w(0, data);
    case 8: return wd179x_set_side(data & 1);
    case 9: return wd179x_reset();
    case 10:
        latches.jasmin_overlay = data;
        logerror("jasmin overlay ram w: %02x PC: %04x\n", data, activecpu_get_pc());
        return jasmin_update_memory();
    case 11:
        disc.jasmin_rom_disable = data;
        logerror("jasmin romdis w: %02x PC: %04x\n", data, activecpu_get_pc());
        return jasmin_update_memory();
    case 12:
    case 13:
    case 14:
    // The address alone chooses the drive and the data is ignored: 0x03FE gives n = 14, so drive
    // 2.
    case 15: return wd179x_set_drive(int(n & 3));
    default: return via_0_w(n, data);
    }
}

u8 low_dos_rom_r(Offset address) {
    // Indexed from the start of page 3, so 0x0320 reads 0x14020, whereas the high DOS page counts
    // from 0x0320 itself.
    const std::span<const u8> rom = region_at(LOW_DOS_ROM + (address - 0x0300));
    return rom.empty() ? 0 : rom[0];
}

u8 high_dos_rom_r(Offset address) {
    const Offset at = address - 0x0320;
    return at < disc.high_dos_page.size() ? disc.high_dos_page[at] : 0;
}

void high_dos_switch_w(Offset address) { high_dos_switch(address - 0x0380); }

/// Routes the controller's requests to the interface that the switch installed; the Telestrat has its Microdisc's.
void disc_event(Wd179xEvent event) {
    const u8 interface = board.telestrat ? MICRODISC : readinputport(SETTINGS_PORT) & DISC_INTERFACE;
    if (interface & 4) return;
    if (interface == MICRODISC) microdisc_event(event);
    if (interface == JASMIN) jasmin_event(event);
}

void install_disc_interface(u8 interface) {
    disc = {};
    board.disc_interface = interface;
    switch (interface) {
    case MICRODISC:
        // Both ROM bits are clear in 0x7D, so the 6502 fetches its reset vector from the EPROM and
        // not from BASIC.
        disc.control = 0x7D;
        microdisc_update_memory();
        break;
    case JASMIN:
        // Puts the Jasmin's ROM over the reset vector; what lies below it depends on the overlay
        // latch, which outlives the reset.
        disc.jasmin_rom_disable = 1;
        jasmin_update_memory();
        break;
    case HIGH_8D_DOS: high_dos_switch(0); break;
    default: map_upper(basic_rom(), {}); break;
    }
}

void telestrat_disc_init() { disc = {.control = 0x7D}; }

} // namespace oric
