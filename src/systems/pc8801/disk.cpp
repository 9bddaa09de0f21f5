// The PC-8801's disk unit: a Z80 of its own with 2 KiB of ROM, 16 KiB of RAM, a NEC 765 and two drives, and an 8255
// whose ports are wired crosswise to the main computer's: each side reads what the other last wrote.
#include "base/byte_reader.h"
#include "base/log.h"
#include "chips/disk/nec765.h"
#include "chips/io/ppi8255.h"
#include "core/cpu.h"
#include "core/interrupts.h"
#include "core/scheduler.h"
#include "files/file.h"
#include "input/ports.h"
#include "media/floppy_drive.h"
#include "media/formats/d88.h"
#include "media/formats/sector_table.h"
#include "systems/pc8801/pc8801.h"

#include <algorithm>
#include <array>

namespace pc8801 {
namespace {

constexpr int DISK_CLOCK = 4'000'000;
constexpr int DISK_CPU = 1;
constexpr u16 DISK_UNIT_PRESENT = 0x80; ///< of input port 18

enum LinkPort { PORT_A, PORT_B, PORT_C };

/// The last byte that each side wrote to each of its ports. The boards keep them across a reset.
struct Link {
    std::array<std::array<u8, 3>, 2> written{};
};

Link link;

/// Either side gives up the rest of its slice at each touch, so that the other can answer.
template <int side, LinkPort port> u8 link_r(Offset) {
    cpu_yield();
    if (!pc8801_state.disk_unit) return 0xFF;
    const std::array<u8, 3>& other = link.written[1 - side];
    switch (port) {
    case PORT_A: return other[PORT_B];
    case PORT_B: return other[PORT_A];
    default: return u8(other[PORT_C] << 4 | other[PORT_C] >> 4);
    }
}

template <int side, LinkPort port> void link_w(Offset, u8 data) {
    link.written[side][port] = data;
    cpu_yield();
}

template <int side>
constexpr Ppi8255Interface link_side = {
    .portAread = link_r<side, PORT_A>,
    .portBread = link_r<side, PORT_B>,
    .portCread = link_r<side, PORT_C>,
    .portAwrite = link_w<side, PORT_A>,
    .portBwrite = link_w<side, PORT_B>,
    .portCwrite = link_w<side, PORT_C>,
};

constexpr std::array<Ppi8255Interface, 2> pc8801_8255_config = {link_side<0>, link_side<1>};

/// A read ends the transfer under way.
u8 pc8801fd_nec765_tc(Offset) {
    nec765_set_tc_state(true);
    nec765_set_tc_state(false);
    return 0;
}

void controller_interrupt(bool state) { cpu_set_irq_line(DISK_CPU, 0, state ? HOLD_LINE : CLEAR_LINE); }

constexpr ReadRange8 reads[] = {
    {0x0000, 0x07FF, HANDLER_ROM},
    {0x4000, 0x7FFF, HANDLER_RAM},
};

constexpr WriteRange8 writes[] = {
    {0x0000, 0x07FF, HANDLER_ROM},
    {0x4000, 0x7FFF, HANDLER_RAM},
};

constexpr ReadRange8 port_reads[] = {
    {0xF8, 0xF8, pc8801fd_nec765_tc},
    {0xFA, 0xFA, nec765_status_r},
    {0xFB, 0xFB, nec765_data_r},
    {0xFC, 0xFF, ppi8255_1_r},
};

constexpr WriteRange8 port_writes[] = {
    {0xFB, 0xFB, nec765_data_w},
    {0xFC, 0xFF, ppi8255_1_w},
};

void no_vblank() {}

constexpr std::size_t D88_HEADER = 0x2B0, D88_SIZE = 0x1C, D88_TRACKS = 0x20, D88_TRACK_COUNT = 164;
/// The earliest a track may start: some disks have a table of 160 tracks only.
constexpr u32 D88_FIRST_TRACK = 0x2A0;

/// A disk whose header does not describe the file is turned down before anything is changed. The machine would hand
/// any file to the disk format, whose tracks past the file's end or inside its header would then read as nothing.
bool device_load_pc8801_disk(ImageSlot& drive, FileHandle& file) {
    std::array<u8, D88_HEADER> header{};
    const u64 size = kalp_fsize(file);
    if (size < D88_HEADER || !kalp_fread_at(file, 0, header))
        return image_refuse(drive, "a d88 disk starts with a header of %u bytes", unsigned(D88_HEADER));
    ByteReader reader(header);
    const u32 disk_size = reader.seek(D88_SIZE).le32();
    if (disk_size != size)
        return image_refuse(drive, "the disk's header gives %u bytes, but the file has %llu", unsigned(disk_size),
                            static_cast<unsigned long long>(size));
    // The table ends where the first track begins.
    reader.seek(D88_TRACKS);
    u32 table_end = D88_HEADER;
    bool tracks = false;
    for (std::size_t track = 0; track < D88_TRACK_COUNT && D88_TRACKS + 4 * track < table_end; ++track) {
        const u32 start = reader.le32();
        if (start == 0) continue;
        if (start < D88_FIRST_TRACK || start >= disk_size)
            return image_refuse(drive, "track %u starts outside the disk", unsigned(track));
        table_end = std::min(table_end, start);
        tracks = true;
    }
    if (!tracks) return image_refuse(drive, "the disk has no tracks");
    kalp_fseek(file, 0);
    return device_load_d88image_floppy(drive, file);
}

} // namespace

void pc8801_init_5fd() {
    pc8801_state.disk_unit = readinputport(18) & DISK_UNIT_PRESENT;
    ppi8255_init(pc8801_8255_config);
    if (pc8801_state.disk_unit)
        cpunum_resume(DISK_CPU, SUSPEND_REASON_DISABLE);
    else
        cpunum_suspend(DISK_CPU, SUSPEND_REASON_DISABLE, true);
    nec765_init({.interrupt = controller_interrupt}, NEC765A);
    cpu_irq_line_vector_w(DISK_CPU, 0, 0);
    for (const int drive : {0, 1}) {
        floppy_drive_set_geometry(floppy_slot(drive), FLOPPY_DRIVE_DS_80);
        floppy_drive_set_motor_state(floppy_slot(drive), true);
        floppy_drive_set_ready_state(floppy_slot(drive), true, false);
    }
}

void pc8801_add_disk_unit(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "sub",
                                 .cpu_type = CPU_Z80,
                                 .clock_hz = DISK_CLOCK,
                                 .read_map = reads,
                                 .write_map = writes,
                                 .port_read_map = port_reads,
                                 .port_write_map = port_writes,
                                 .vblank_routine = no_vblank,
                             });
}

void pc8801_device_config(DeviceConfigBlock& config) {
    config.add(sector_table_specify(2, "d88", device_load_pc8801_disk));
}

} // namespace pc8801
