// TI sector dumps: 256-byte sectors with no header, side 1 stored after side 0 from its outermost track inwards. The
// geometry comes from the volume information block in sector 0 when that describes the file, else from the size.
//
// The TI and BwG controller cards both sit at CRU 0x1100 with a WD179x, and both can hold the processor while a
// transfer waits for the disk: the TI card in single density on an inverted data bus, the BwG with double density,
// a fourth drive, paged firmware, 2 KiB of paged RAM and a clock.
#include "systems/ti99/floppy.h"

#include "base/bits.h"
#include "base/log.h"
#include "chips/disk/wd179x.h"
#include "chips/io/mm58274c.h"
#include "core/regions.h"
#include "core/scheduler.h"
#include "core/timer.h"
#include "files/file.h"
#include "media/basicdsk_device.h"
#include "media/image.h"
#include "systems/ti99/peb.h"
#include "systems/ti99/ti99.h"

#include <array>
#include <cstring>

namespace ti99 {
namespace {

constexpr int DRIVES = 4, SECTOR = 256;
constexpr double MOTOR_TIME = 4.23;
constexpr u32 CARD_BASE = 0x1100;

struct DiskGeometry {
    u8 sides = 0, tracks = 0, sectors = 0, density = 0;
};

struct Images {
    std::array<DiskGeometry, DRIVES> geometry{};
    bool eighty_track = false;
};

Images images;

/// Sector s of track t on side 1 lies after all of side 0, counted from the last track back.
u32 sector_offset(const RawDiskGeometry& disk, int track, int head, int sector) {
    const int logical = head == 0 ? track : 2 * disk.tracks - 1 - track;
    return u32(SECTOR * (sector + disk.sectors * logical));
}

void apply_geometry(ImageSlot& drive, const DiskGeometry& g) {
    basicdsk_set_geometry(drive, {
                                     .tracks = g.tracks,
                                     .heads = g.sides,
                                     .sectors = g.sectors,
                                     .sector_length = SECTOR,
                                     .double_step = images.eighty_track && g.tracks <= 40,
                                 });
    basicdsk_set_calcoffset(drive, sector_offset);
}

/// The volume information block's own account of the disk, when it matches the file. One that claims more than two
/// sides, 80 tracks or 36 sectors a track describes no drive the cards can work, and is not believed: the size decides.
std::optional<DiskGeometry> from_volume_block(std::span<const u8> vib, u64 size) {
    const int total = vib[10] << 8 | vib[11];
    const int sectors = vib[12] ? vib[12] : 9, tracks = vib[17] ? vib[17] : 40;
    const int sides = vib[18] ? vib[18] : total / (sectors * tracks);
    const int density = vib[19] ? vib[19] : 1;
    const bool accepted = sides * tracks * sectors == total && density <= 3 && total > 1 &&
                          std::memcmp(&vib[13], "DSK", 3) == 0 && size == u64(total) * SECTOR;
    if (!accepted || sides > 2 || tracks > 80 || sectors > 36) return std::nullopt;
    return DiskGeometry{u8(sides), u8(tracks), u8(sectors), u8(density)};
}

std::optional<DiskGeometry> from_size(u64 size) {
    struct Known {
        u64 size;
        DiskGeometry geometry;
    };
    constexpr Known known[] = {
        {0, {1, 40, 9, 1}},        {92'160, {1, 40, 9, 1}},   {163'840, {1, 40, 16, 2}}, {184'320, {2, 40, 9, 1}},
        {327'680, {2, 40, 16, 2}}, {368'640, {2, 40, 18, 2}}, {737'280, {2, 80, 18, 2}}, {1'474'560, {2, 80, 36, 3}},
    };
    for (const Known& k : known)
        if (k.size == size) return k.geometry;
    return std::nullopt;
}

/// An empty file is a new single-sided disk only when it has just been made. The cards' own loader took any empty
/// file as a blank disk; one found empty is refused here instead, as it is far likelier a disk lost to a failed copy
/// than a blank one, and the first sector written would make it a disk of one side for good.
bool device_load_ti99_floppy(ImageSlot& drive, FileHandle& file) {
    const u64 size = kalp_fsize(file);
    if (size == 0 && !image_has_been_created(drive)) return image_refuse(drive, "the disk image is empty");
    std::optional<DiskGeometry> geometry;
    std::array<u8, SECTOR> vib{};
    if (size >= SECTOR && kalp_fread_at(file, 0, vib)) geometry = from_volume_block(vib, size);
    if (!geometry) geometry = from_size(size);
    if (!geometry) {
        logerror("%s:%d: unrecognized disk image geometry\n", "ti99/floppy", __LINE__);
        return image_refuse(drive, "the disk image's size fits no TI disk geometry");
    }
    if (!device_load_basicdsk_floppy(drive, file)) return false;
    const int n = image_index_in_device(drive);
    if (n >= 0 && n < DRIVES) images.geometry[std::size_t(n)] = *geometry;
    apply_geometry(drive, *geometry);
    return true;
}

void reapply_geometry() {
    for (int n = 0; n < DRIVES; ++n)
        if (image_exists(floppy_slot(n))) apply_geometry(floppy_slot(n), images.geometry[std::size_t(n)]);
}

// ---- The controllers' shared state.

enum ChipLine : u8 { LINE_IRQ = 1, LINE_DRQ = 2 };

struct Controller {
    u32 dsr = 0; ///< in the card region
    bool wait_states = false;
    u8 lines = 0;
    bool motor = false, last_strobe = false;
    int select_mask = 0, current_drive = -1;
    bool side = false;
    Timer motor_timer = {};
    // The BwG card's own.
    u32 ram_page = 0, rom_page = 0;
    bool clock = false;
};

Controller fdc;

/// The DSR that reads the data register in a loop is frozen until the chip has its next byte.
void evaluate_hold() {
    const bool hold = fdc.wait_states && !(fdc.lines & (LINE_IRQ | LINE_DRQ)) && fdc.motor;
    cpunum_set_halt_line(0, hold ? ASSERT_LINE : CLEAR_LINE);
}

void chip_event(Wd179xEvent event) {
    switch (event) {
    case WD179X_IRQ_CLR:
        fdc.lines &= u8(~LINE_IRQ);
        peb_set_ilb_bit(0, false);
        break;
    case WD179X_IRQ_SET:
        fdc.lines |= LINE_IRQ;
        peb_set_ilb_bit(0, true);
        break;
    case WD179X_DRQ_CLR: fdc.lines &= u8(~LINE_DRQ); break;
    case WD179X_DRQ_SET: fdc.lines |= LINE_DRQ; break;
    }
    evaluate_hold();
}

void motor_off(int) {
    fdc.motor = false;
    evaluate_hold();
}

/// The monostable starts on a rise of the strobe; one held high does not start it again.
void motor_strobe(bool value) {
    if (value && !fdc.last_strobe) {
        fdc.motor = true;
        evaluate_hold();
        timer_adjust(fdc.motor_timer, MOTOR_TIME);
    }
    fdc.last_strobe = value;
}

void select_drive(int drive, bool value) {
    if (value) {
        fdc.select_mask |= 1 << drive;
        if (drive != fdc.current_drive) {
            fdc.current_drive = drive;
            wd179x_set_drive(drive);
        }
    } else {
        fdc.select_mask &= ~(1 << drive);
        if (drive == fdc.current_drive) fdc.current_drive = -1;
    }
}

void set_side(bool value) {
    fdc.side = value;
    wd179x_set_side(value);
}

void set_wait_states(bool value) {
    fdc.wait_states = value;
    evaluate_hold();
}

u8 dsr_byte(u32 offset) {
    const std::span<const u8> region = memory_region(CARD_REGION);
    const std::size_t at = fdc.dsr + offset;
    return at < region.size() ? region[at] : 0;
}

/// A card's start clears all its CRU outputs, the wait-state enable and the chip's lines too, where the card's own
/// start left those two as they were: a hold that outlived the reset would freeze the processor the first time the
/// motor runs, before the program has chosen wait states again.
void init_controller(u32 dsr, const PebCardHandlers& card, int density) {
    fdc = {.dsr = dsr, .motor_timer = timer_alloc(motor_off)};
    peb_set_card_handlers(CARD_BASE, card);
    wd179x_init(WD_TYPE_179X, chip_event);
    wd179x_set_density(density);
    floppy_set_80_track(false);
}

// ---- The TI card: its chip sits on an inverted data bus.

constexpr Offset TI_STATUS = 0x1FF0, TI_TRACK_R = 0x1FF2, TI_SECTOR_R = 0x1FF4, TI_DATA_R = 0x1FF6;
constexpr Offset TI_COMMAND = 0x1FF8, TI_TRACK_W = 0x1FFA, TI_SECTOR_W = 0x1FFC, TI_DATA_W = 0x1FFE;

void ti_cru_w(int bit, bool value) {
    switch (bit) {
    case 1: motor_strobe(value); break;
    case 2: set_wait_states(value); break;
    case 4:
    case 5:
    case 6: select_drive(bit - 4, value); break;
    case 7: set_side(value); break;
    default: break;
    }
}

u8 ti_cru_r(int group) {
    if (group != 0) return 0;
    u8 value = 0x40;
    if (fdc.side) value |= 0x80;
    if (!fdc.motor) value |= 0x10;
    if (fdc.motor) value |= u8((fdc.select_mask & 7) << 1);
    return value;
}

u8 ti_r(Offset offset) {
    switch (offset) {
    case TI_STATUS: return u8(~wd179x_status_r(0));
    case TI_TRACK_R: return u8(~wd179x_track_r(0));
    case TI_SECTOR_R: return u8(~wd179x_sector_r(0));
    case TI_DATA_R: return u8(~wd179x_data_r(0));
    default: return dsr_byte(offset);
    }
}

void ti_w(Offset offset, u8 data) {
    switch (offset) {
    case TI_COMMAND: wd179x_command_w(0, u8(~data)); break;
    case TI_TRACK_W: wd179x_track_w(0, u8(~data)); break;
    case TI_SECTOR_W: wd179x_sector_w(0, u8(~data)); break;
    case TI_DATA_W: wd179x_data_w(0, u8(~data)); break;
    default: break;
    }
}

// ---- The BwG card.

constexpr Offset BWG_RAM_START = 0x1C00, BWG_RAM_END = 0x1FDF, BWG_TOP = 0x1FE0, BWG_REGISTERS = 0x1FF0;

void bwg_cru_w(int bit, bool value) {
    switch (bit) {
    case 1: motor_strobe(value); break;
    case 2: set_wait_states(value); break;
    case 4:
    case 5:
    case 6: select_drive(bit - 4, value); break;
    case 7: set_side(value); break;
    case 8: select_drive(3, value); break;
    case 10: wd179x_set_density(value ? DENSITY_FM_LO : DENSITY_MFM_LO); break;
    case 11: set_bits(fdc.rom_page, 0x2000, value); break;
    case 13: fdc.ram_page = value ? 0x400 : 0; break;
    case 14: fdc.clock = value; break;
    case 15: set_bits(fdc.rom_page, 0x4000, value); break;
    default: break;
    }
}

u8 bwg_cru_r(int group) {
    if (group != 0) return 0;
    u8 value = 0x50;
    if (fdc.motor) value |= u8((fdc.select_mask >> 3 & 1) | (fdc.select_mask & 7) << 1);
    return value;
}

u8& bwg_ram(Offset offset) {
    return memory_region(CARD_REGION)[BWG_RAM + ((fdc.ram_page + offset - BWG_RAM_START) & 0x7FF)];
}

u8 bwg_r(Offset offset) {
    if (offset < BWG_RAM_START) return dsr_byte(fdc.rom_page + offset);
    if (offset <= BWG_RAM_END) return bwg_ram(offset);
    if (fdc.clock) return offset & 1 ? 0 : u8(mm58274c_r(1, (offset - BWG_TOP) / 2));
    if (offset < BWG_REGISTERS) return bwg_ram(offset);
    switch (offset) {
    case 0x1FF0: return wd179x_status_r(0);
    case 0x1FF2: return wd179x_track_r(0);
    case 0x1FF4: return wd179x_sector_r(0);
    case 0x1FF6: return wd179x_data_r(0);
    default: return 0;
    }
}

void bwg_w(Offset offset, u8 data) {
    if (offset < BWG_RAM_START) return;
    if (offset <= BWG_RAM_END) {
        bwg_ram(offset) = data;
        return;
    }
    if (fdc.clock) {
        if (!(offset & 1)) mm58274c_w(1, (offset - BWG_TOP) / 2, data);
        return;
    }
    if (offset < BWG_REGISTERS) {
        bwg_ram(offset) = data;
        return;
    }
    switch (offset) {
    case 0x1FF8: wd179x_command_w(0, data); break;
    case 0x1FFA: wd179x_track_w(0, data); break;
    case 0x1FFC: wd179x_sector_w(0, data); break;
    case 0x1FFE: wd179x_data_w(0, data); break;
    default: break;
    }
}

} // namespace

DeviceDescriptor ti99_floppy_device() {
    return basicdsk_floppy_specify(DRIVES, "dsk", device_load_ti99_floppy, IMAGE_RW_OR_READ_OR_CREATE);
}

void floppy_set_80_track(bool eighty) {
    images.eighty_track = eighty;
    reapply_geometry();
}

void ti99_fdc_init() {
    init_controller(TI_FDC_DSR,
                    {.cru_read = ti_cru_r, .cru_write = ti_cru_w, .memory_read = ti_r, .memory_write = ti_w},
                    DENSITY_FM_LO);
}

void ti99_bwg_init() {
    init_controller(BWG_DSR,
                    {.cru_read = bwg_cru_r, .cru_write = bwg_cru_w, .memory_read = bwg_r, .memory_write = bwg_w},
                    DENSITY_MFM_LO);
    mm58274c_init(1, 1);
}

} // namespace ti99
