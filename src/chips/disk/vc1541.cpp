// The drives with their own processor.
#include "chips/disk/vc1541.h"

#include "base/log.h"
#include "base/text.h"
#include "chips/disk/cbm_drive.h"
#include "chips/io/tpi6525.h"
#include "chips/io/via6522.h"
#include "core/cpu.h"
#include "core/interrupts.h"
#include "core/machine_description.h"
#include "core/scheduler.h"
#include "core/state.h"
#include "core/timer.h"
#include "cpu/m6502/m6502.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace {

enum Type { SERIAL_DRIVE, C1551 };
constexpr int BUS_VIA = 2, DISK_VIA = 3, TPI = 0;
constexpr int GCR_BYTES = 370, TRACKS = 35;
constexpr std::array<int, TRACKS> sectors_per_track = {21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21,
                                                       21, 21, 21, 21, 21, 19, 19, 19, 19, 19, 19, 19,
                                                       18, 18, 18, 18, 18, 18, 17, 17, 17, 17, 17};
constexpr std::array<u8, 16> gcr_code = {0x0A, 0x0B, 0x12, 0x13, 0x0E, 0x0F, 0x16, 0x17,
                                         0x09, 0x19, 0x1A, 0x1B, 0x0D, 0x1D, 0x1E, 0x15};
constexpr std::array<double, 4> bit_cell_us = {0.8125, 0.875, 0.9375, 1.0};
constexpr u32 NOT_POLLED = ~0u;
constexpr int IDLE_TRIGGER = 1541; ///< what wakes a drive that waits on a quiet bus

/// A line of the serial bus: what each side drives, and what the bus carries.
struct Line {
    bool value = false;
    std::array<bool, 2> out{};
};

/// All a drive's state. Of a bus-port write only the lines it drives and the ATN acknowledge are kept: nothing reads
/// a flag that such a write happened or a second copy of its data level, so neither is here.
struct Drive {
    int cpu = 0;
    Type type = SERIAL_DRIVE;
    int device = 8;
    u8 port_direction = 0, port_output = 0; ///< the C1551's processor port
    Timer irq_timer;                        ///< the C1551's 60 Hz
    bool clock_out = true, data_out = true;
    bool atn_ack = false;
    bool via2_irq = false, via3_irq = false;
    bool irq = false; ///< the level last given to the processor
    bool led = false, motor = false;
    u8 density = 0; ///< 0x00, 0x20, 0x40 or 0x60
    u8 control = 0; ///< the last drive-control value
    bool control_known = false;
    double track = 1.0;
    bool byte_phase = false;
    Timer byte_timer;
    std::array<u8, GCR_BYTES> gcr{};
    bool sync = false, byte_ready = false;
    int ff_count = 0, position = 0, sector = 0;
    bool mounted = false;
    std::vector<u8> image;
    Line atn, data, clock;
    /// What VIA 2 reads on port B, kept as the lines change: the firmware reads it thousands of times a frame while it
    /// waits on the bus.
    u8 bus_port = 0;
    /// The last read of port B by the drive's processor: the instruction that made it, and when (see `watch_for_idle`).
    u32 poll_at = NOT_POLLED;
    u64 poll_cycles = 0;
    bool idle = false; ///< spinning until the bus or the interrupt line changes
};

Drive drive;

// ---- The sector under the head.

/// Four bytes become five: eight groups of 5 bits, the most significant first.
void encode(std::span<const u8> bytes, std::span<u8> out) {
    for (std::size_t group = 0; group * 4 < bytes.size(); ++group) {
        u64 bits = 0;
        for (int i = 0; i < 4; ++i) {
            const u8 byte = bytes[group * 4 + i];
            bits = bits << 10 | u64{gcr_code[byte >> 4]} << 5 | gcr_code[byte & 0x0F];
        }
        for (int i = 0; i < 5; ++i) out[group * 5 + i] = u8(bits >> (8 * (4 - i)));
    }
}

u8 image_byte(std::size_t offset) { return offset < drive.image.size() ? drive.image[offset] : 0; }

std::size_t sector_offset(int track, int sector) {
    std::size_t sectors = 0;
    for (int t = 1; t < track; ++t) sectors += sectors_per_track[t - 1];
    return 256 * (sectors + std::size_t(sector));
}

int whole_track() { return std::clamp(int(drive.track), 1, TRACKS); }

void build_sector() {
    if (!drive.mounted) return;
    const int track = whole_track();
    const std::size_t id = sector_offset(18, 0);
    const u8 id1 = image_byte(id + 0xA2), id2 = image_byte(id + 0xA3);
    std::fill_n(drive.gcr.begin(), 5, 0xFF);
    const u8 checksum = u8(drive.sector ^ track ^ id1 ^ id2);
    const std::array<u8, 8> header = {0x08, checksum, u8(drive.sector), u8(track), id1, id2, 0x0F, 0x0F};
    encode(header, std::span(drive.gcr).subspan(5, 10));
    constexpr std::array<u8, 8> gap{};
    encode(gap, std::span(drive.gcr).subspan(15, 10));
    std::fill_n(drive.gcr.begin() + 25, 5, 0xFF);
    std::array<u8, 260> block{};
    block[0] = 0x07;
    const std::size_t data = sector_offset(track, drive.sector);
    u8 sum = 0;
    for (int i = 0; i < 256; ++i) sum ^= block[1 + i] = image_byte(data + i);
    block[257] = sum;
    encode(block, std::span(drive.gcr).subspan(30, 325));
    encode(gap, std::span(drive.gcr).subspan(355, 10));
}

// ---- The byte clock: two halves a byte, the byte ready in the second.

void byte_tick(int) {
    if (!drive.byte_phase) {
        drive.byte_phase = true;
        drive.byte_ready = false;
        drive.sync = false;
        if (drive.type == SERIAL_DRIVE) {
            cpu_set_irq_line(drive.cpu, M6502_SET_OVERFLOW, ASSERT_LINE);
            via_set_input_ca1(DISK_VIA, true);
        }
        return;
    }
    if (++drive.position >= GCR_BYTES) {
        drive.sector = drive.sector + 1 >= sectors_per_track[whole_track() - 1] ? 0 : drive.sector + 1;
        build_sector();
        drive.position = 0;
    }
    drive.byte_ready = true;
    if (drive.gcr[drive.position] == 0xFF) {
        drive.sync = ++drive.ff_count == 5;
    } else {
        drive.ff_count = 0;
        drive.sync = false;
    }
    if (drive.type == SERIAL_DRIVE) {
        cpu_set_irq_line(drive.cpu, M6502_SET_OVERFLOW, CLEAR_LINE);
        via_set_input_ca1(DISK_VIA, false);
    }
    drive.byte_phase = false;
}

void start_byte_clock() {
    if (!drive.byte_timer) return;
    if (!drive.motor) {
        timer_enable(drive.byte_timer, false);
        return;
    }
    const double period = time_in_usec(16 * bit_cell_us[drive.density >> 5]);
    timer_adjust(drive.byte_timer, period, 0, period);
}

/// The stepper's phases, the motor, the LED and the density.
void drive_control(u8 value) {
    if (drive.control_known && value == drive.control) return;
    const u8 old = drive.control;
    drive.control = value;
    drive.control_known = true;
    const int from = old & 3, to = value & 3;
    if (to == ((from + 1) & 3)) drive.track += 0.5;
    if (to == ((from - 1) & 3)) drive.track -= 0.5;
    drive.track = std::clamp(drive.track, 1.0, double(TRACKS));
    const bool motor = value & 0x04;
    const u8 density = value & 0x60;
    if (motor != drive.motor || density != drive.density) {
        drive.motor = motor;
        drive.density = density;
        start_byte_clock();
    }
    drive.led = value & 0x08;
}

// ---- A drive that waits on a quiet bus.

/// The firmware's wait for ATN is `LDA $1800` and a branch back to it on bit 7: two instructions that go round for as
/// long as the bus, VIA 2 and the interrupt line stay as they are. The processor that has gone round it once with the
/// same port spins until one of them changes, rather than being stepped in short slices against the computer's; what
/// it holds when it wakes is what it held after the load, and it goes on with the branch.
bool is_wait_for_atn(u32 at) {
    const OpcodeWindow& window = active_bus.window;
    if (!window.holds(at, 5)) return false;
    const u8* code = window.opcodes + (at - window.start);
    return code[0] == 0xAD && code[1] == 0x00 && code[2] == 0x18 && (code[3] == 0x10 || code[3] == 0x30) &&
           code[4] == 0xFB;
}

/// At each read of port B: a read by the same load as the last, one turn of the loop later, with nothing changed
/// between, found the branch taken, and finds the port as it was. Timer 1 may change bit 7 by itself.
void watch_for_idle() {
    const u64 cycles = activecpu_gettotalcycles64();
    const u32 at = activecpu_get_previouspc();
    const bool crosses = ((at + 5) ^ at) > 0xFF;
    const bool again = at == drive.poll_at && cycles == drive.poll_cycles + 7 + crosses;
    drive.poll_at = at;
    drive.poll_cycles = cycles;
    if (!again || !is_wait_for_atn(at) || via_t1_drives_pb7(BUS_VIA)) return;
    drive.idle = true;
    cpu_spinuntil_trigger(IDLE_TRIGGER);
}

void wake() {
    drive.poll_at = NOT_POLLED;
    if (!std::exchange(drive.idle, false)) return;
    cpu_trigger(IDLE_TRIGGER);
}

// ---- The serial bus.

/// Port B's inputs: bits 1, 3 and 4 high, the data and clock lines as the drive sees them, ATN, and the device number.
void update_bus_port() {
    u8 value = 0x1A;
    if (!(drive.data_out && drive.data.value)) value |= 0x01;
    if (!(drive.clock_out && drive.clock.value)) value |= 0x04;
    if (!drive.atn.value) value |= 0x80;
    const int device = drive.device - 8;
    if (device & 1) value |= 0x20;
    if (device & 2) value |= 0x40;
    if (value != drive.bus_port) wake();
    drive.bus_port = value;
}

void line_write(Line& line, int participant, bool level, bool is_atn) {
    if (line.out[participant & 1] == level) return;
    line.out[participant & 1] = level;
    if (level == line.value) return;
    line.value = line.out[0] && line.out[1];
    update_bus_port();
    if (is_atn && line.value == level) via_set_input_ca1(BUS_VIA, !level);
}

// ---- VIA 2, on the bus.

u8 via2_in_b(Offset) {
    if (executingcpu == drive.cpu) watch_for_idle();
    return drive.bus_port;
}

void via2_out_b(Offset, u8 data) {
    const bool data_out = !(data & 0x02), clock_out = !(data & 0x08);
    drive.atn_ack = data & 0x10;
    if (data_out != drive.data_out) {
        drive.data_out = data_out;
        line_write(drive.data, 1, data_out, false);
    }
    if (clock_out != drive.clock_out) {
        drive.clock_out = clock_out;
        line_write(drive.clock, 1, clock_out, false);
    }
    update_bus_port();
    line_write(drive.atn, 1, true, true);
}

/// Only a change reaches the processor: the VIAs report their level at every read of a port, and each line change
/// the processor is given ends its slice.
void update_irq() {
    const bool level = drive.via2_irq || drive.via3_irq;
    if (level == drive.irq) return;
    drive.irq = level;
    wake();
    cpu_set_irq_line(drive.cpu, M6502_IRQ_LINE, level ? ASSERT_LINE : CLEAR_LINE);
}

void via2_irq(bool level) {
    drive.via2_irq = level;
    update_irq();
}

// ---- VIA 3, at the disk.

u8 via3_in_a(Offset) { return drive.gcr[drive.position]; }
u8 via3_in_b(Offset) { return drive.sync ? 0x7F : 0xFF; }
void via3_out_b(Offset, u8 data) { drive_control(data); }

void via3_irq(bool level) {
    drive.via3_irq = level;
    update_irq();
}

// ---- The C1551's processor port and TPI.

u8 c1551_port_r(Offset offset) {
    if (offset == 0) return drive.port_direction;
    u8 value = 0x7F;
    if (drive.byte_ready) {
        value = 0xFF;
        drive.byte_ready = false;
    }
    return u8((value & ~drive.port_direction) | (drive.port_direction & drive.port_output));
}

void c1551_port_w(Offset offset, u8 data) {
    if (offset == 0) {
        drive.port_direction = data;
        return;
    }
    drive.port_output = data;
    drive_control(data);
}

u8 c1551_tpi_in_b() { return drive.gcr[drive.position]; }
u8 c1551_tpi_in_c() { return drive.sync ? 0x9F : 0xDF; }

void c1551_irq(int) { cpu_set_irq_line(drive.cpu, M6502_IRQ_LINE, PULSE_LINE); }

u8 tpi_r(Offset offset) { return tpi6525_read(TPI, offset); }
void tpi_w(Offset offset, u8 data) { tpi6525_write(TPI, offset, data); }

// ---- The drives' address spaces.

u8 no_read(Offset) { return 0; }

constexpr ReadRange8 vc1541_read_map[] = {
    {0x0000, 0x07FF, HANDLER_RAM}, {0x1800, 0x180F, via_2_r}, {0x1810, 0x189F, no_read},
    {0x1C00, 0x1C0F, via_3_r},     {0x1C10, 0x1C9F, no_read}, {0xC000, 0xFFFF, HANDLER_ROM},
};
constexpr WriteRange8 vc1541_write_map[] = {
    {0x0000, 0x07FF, HANDLER_RAM},
    {0x1800, 0x180F, via_2_w},
    {0x1C00, 0x1C0F, via_3_w},
    {0xC000, 0xFFFF, HANDLER_ROM},
};

constexpr ReadRange8 dolphin_read_map[] = {
    {0x0000, 0x07FF, HANDLER_RAM}, {0x1800, 0x180F, via_2_r},     {0x1C00, 0x1C0F, via_3_r},
    {0x8000, 0x9FFF, HANDLER_RAM}, {0xA000, 0xFFFF, HANDLER_ROM},
};
constexpr WriteRange8 dolphin_write_map[] = {
    {0x0000, 0x07FF, HANDLER_RAM}, {0x1800, 0x180F, via_2_w},     {0x1C00, 0x1C0F, via_3_w},
    {0x8000, 0x9FFF, HANDLER_RAM}, {0xA000, 0xFFFF, HANDLER_ROM},
};

constexpr ReadRange8 c1551_read_map[] = {
    {0x0000, 0x0001, c1551_port_r},
    {0x0002, 0x07FF, HANDLER_RAM},
    {0x4000, 0x4007, tpi_r},
    {0xC000, 0xFFFF, HANDLER_ROM},
};
constexpr WriteRange8 c1551_write_map[] = {
    {0x0000, 0x0001, c1551_port_w},
    {0x0002, 0x07FF, HANDLER_RAM},
    {0x4000, 0x4007, tpi_w},
    {0xC000, 0xFFFF, HANDLER_ROM},
};

void add_drive_cpu(MachineDescription& machine, const char* tag, CpuType type, int clock_hz,
                   std::span<const ReadRange8> read_map, std::span<const WriteRange8> write_map) {
    machine_add_cpu(machine,
                    {.tag = tag, .cpu_type = type, .clock_hz = clock_hz, .read_map = read_map, .write_map = write_map});
}

} // namespace

void construct_cpu_vc1540(MachineDescription& machine) {
    add_drive_cpu(machine, "cpu_vc1540", CPU_M6502, 1'000'000, vc1541_read_map, vc1541_write_map);
}
void construct_cpu_vc1541(MachineDescription& machine) { construct_cpu_vc1540(machine); }
void construct_cpu_c2031(MachineDescription& machine) { construct_cpu_vc1540(machine); }
void construct_cpu_c1571(MachineDescription& machine) { construct_cpu_vc1540(machine); }
void construct_cpu_dolphin(MachineDescription& machine) {
    add_drive_cpu(machine, "cpu_dolphin", CPU_M6502, 1'000'000, dolphin_read_map, dolphin_write_map);
}
void construct_cpu_c1551(MachineDescription& machine) {
    add_drive_cpu(machine, "cpu_c1551", CPU_M6510T, 2'000'000, c1551_read_map, c1551_write_map);
}

void vc1541_config(int cpu, int device) {
    drive.cpu = cpu;
    drive.via2_irq = drive.via3_irq = drive.irq = false; // a new run's processor starts with its line clear
    drive.device = device;
    drive.type = SERIAL_DRIVE;
    drive.idle = false;
    drive.poll_at = NOT_POLLED;
    update_bus_port();
    via_config(BUS_VIA, {.in_b_func = via2_in_b, .out_b_func = via2_out_b, .irq_func = via2_irq});
    via_config(DISK_VIA,
               {.in_a_func = via3_in_a, .in_b_func = via3_in_b, .out_b_func = via3_out_b, .irq_func = via3_irq});
    via_set_clock(BUS_VIA, 1'000'000);
    via_set_clock(DISK_VIA, 1'000'000);
    state_save_register_func_postload(wake); // the processor may hold another PC, or another port
}

void c1551_config(int cpu) {
    drive.cpu = cpu;
    drive.type = C1551;
    tpi6525_config(TPI, {.in_b = c1551_tpi_in_b, .in_c = c1551_tpi_in_c});
    timer_remove(drive.irq_timer);
    drive.irq_timer = timer_alloc(c1551_irq, TimerLife::run);
    timer_adjust(drive.irq_timer, 1.0 / 60, 0, 1.0 / 60);
}

void vc1541_reset() {
    wake();
    if (drive.type == SERIAL_DRIVE) {
        for (Line* line : {&drive.atn, &drive.data, &drive.clock}) *line = {.value = true, .out = {true, true}};
        update_bus_port();
        via_reset();
    } else {
        tpi6525_reset(TPI);
    }
    drive.track = 1.0;
}

void vc1541_mount(std::span<const u8> d64) {
    drive.image.assign(d64.begin(), d64.end());
    drive.mounted = true;
    timer_remove(drive.byte_timer);
    drive.byte_timer = timer_alloc(byte_tick, TimerLife::run);
    start_byte_clock();
}

void vc1541_unmount() {
    drive.image.clear();
    drive.mounted = false;
    timer_remove(drive.byte_timer);
    drive.byte_timer = {};
}

// A short image reads as zeros past its end.
bool device_load_vc1541(ImageSlot& image, std::span<const u8> file) {
    if (cbm_drive_refuses(image, file)) return false;
    vc1541_mount(file);
    logerror("floppy image %s loaded\n", image_filename(image).c_str());
    return true;
}

void device_unload_vc1541(ImageSlot&) { vc1541_unmount(); }

DeviceDescriptor vc1541_floppy_specify() {
    return {.type = DEVICE_FLOPPY,
            .extensions = "d64",
            .flags = DEVICE_RESET_ON_LOAD,
            .max_size = CBM_D64_LONGEST_FILE,
            .load = device_load_vc1541,
            .unload = device_unload_vc1541};
}

std::string vc1541_drive_status() {
    std::string common = strprintf("%s %4.1f %s %.2x", drive.led ? "LED" : "led", drive.track,
                                   drive.motor ? "MOTOR" : "motor", drive.density);
    if (drive.type == C1551) return common;
    return common + strprintf(" %s %s %s", drive.atn.value ? "ATN" : "atn", drive.clock.value ? "CLOCK" : "clock",
                              drive.data.value ? "DATA" : "data");
}

bool vc1541_serial_atn_read() { return drive.atn.value; }
bool vc1541_serial_data_read() { return drive.data.value; }
bool vc1541_serial_clock_read() { return drive.clock.value; }
bool vc1541_serial_request_read() { return true; }
void vc1541_serial_atn_write(int participant, bool level) { line_write(drive.atn, participant, level, true); }
void vc1541_serial_data_write(int participant, bool level) { line_write(drive.data, participant, level, false); }
void vc1541_serial_clock_write(int participant, bool level) { line_write(drive.clock, participant, level, false); }
void vc1541_serial_request_write(int, bool) {}
void vc1541_serial_reset_write(int, bool) {}

void c1551x_0_write_data(u8 data) { tpi6525_set_input_a(TPI, data); }
u8 c1551x_0_read_data() { return tpi6525_port_a_r(TPI); }
void c1551x_0_write_handshake(u8 data) { tpi6525_set_input_c(TPI, data & 0x40 ? 0xFF : 0x7F); }
u8 c1551x_0_read_handshake() { return tpi6525_port_c_r(TPI) & 0x08 ? 0x80 : 0; }
u8 c1551x_0_read_status() { return tpi6525_port_c_r(TPI) & 0x03; }
