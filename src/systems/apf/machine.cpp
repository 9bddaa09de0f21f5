// The APF's memory maps, its two PIAs, the interrupts that all go to the one line, and the MC6847 behind them.
#include "base/log.h"
#include "base/spans.h"
#include "chips/disk/wd179x.h"
#include "chips/io/pia6821.h"
#include "chips/sound/speaker.h"
#include "chips/video/m6847.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/regions.h"
#include "cpu/m6800/m6800.h"
#include "files/file.h"
#include "input/ports.h"
#include "media/basicdsk_device.h"
#include "media/cassette.h"
#include "systems/apf/apf.h"

namespace apf {
namespace {

constexpr int CPU_CLOCK = 3'750'000;
// The BIOS is stored just past the 64 KB that the 6800 can address, so the processor sees it only
// through the banks.
constexpr Offset BIOS = 0x10000;
constexpr std::size_t BIOS_SIZE = 0x800;
constexpr int BIOS_BANKS = 8;
// The MC6847 starts its picture here, at the upper 512 bytes of the video RAM.
constexpr Offset VIDEO_DISPLAY = 512;

// Each source has a bit of its own, so that several can be pending at once in Apf::ints.
enum Interrupt : u8 {
    PIA0_A = 0x01,
    PIA0_B = 0x02,
    PIA1_A = 0x04,
    PIA1_B = 0x08,
    FIELD_SYNC = 0x10,
};

// The state both machines share. The keypad and keyboard bytes hold what the last write to a PIA's
// port B selected, and 0xFF stands for no key pressed.
struct Apf {
    u8 ints = 0;
    u8 keypad = 0xFF, keyboard = 0xFF;
    std::array<u8, 1024> video_ram{};
} apf;

void apf_update_ints() {
    if (apf.ints != 0) {
        cpu_set_irq_line(0, M6800_IRQ_LINE, HOLD_LINE);
        logerror("set int\n");
    } else {
        cpu_set_irq_line(0, M6800_IRQ_LINE, CLEAR_LINE);
        logerror("clear int\n");
    }
}

// The line is released only when the last source drops. With PIA0_A and FIELD_SYNC pending, ints
// is 0x11; clearing FIELD_SYNC leaves 0x01, and the line is asserted again rather than cleared.
void set_interrupt(u8 source, bool on) {
    apf.ints = on ? apf.ints | source : apf.ints & ~source;
    apf_update_ints();
}

// ---- Video

u8 apf_video_r(Offset offset) { return apf.video_ram[offset & 0x3FF]; }
// The mask repeats the 1 KB eight times across 0x0000-0x1FFF: a write to 0x0600 lands at 0x200,
// the first byte displayed.
void apf_video_w(Offset offset, u8 data) { apf.video_ram[offset & 0x3FF] = data; }

// The top two bits of a character's code choose its look as well: 0x40 drives the inverse input
// and 0x80 the semigraphics input, so 0xC1 raises both.
void apf_charproc(u8 code) {
    m6847_inv_w(0, code & 0x40);
    m6847_as_w(0, code & 0x80);
}

void apf_field_sync(Offset, u8 level) { set_interrupt(FIELD_SYNC, level != 0); }

bool video_start_apf() {
    // The chip is handed this array itself to display, so apf has to live as long as the video
    // does.
    apf.video_ram.fill(0);
    return video_start_m6847({
        .type = M6847_ORIGINAL_NTSC,
        .ram = apf.video_ram,
        .character_callback = apf_charproc,
        .initial_video_offset = VIDEO_DISPLAY,
        .fs_callback = apf_field_sync,
    });
}

// ---- PIA 0: the keypads, the video mode and the speaker

enum PiaZeroB : u8 { KEYPAD_COLUMNS = 0x0F, GM0 = 0x10, GM1 = 0x20, GM2 = 0x40, ALPHA_GRAPHICS = 0x80 };

// The keys are not read here: pia0_b_w samples them when the program selects columns, and this
// returns that sample.
u8 pia0_a_r(Offset offset) {
    logerror("pia 0 a r: %04x\n", offset);
    return apf.keypad;
}

u8 pia0_b_r(Offset offset) {
    logerror("pia 0 b r: %04x\n", offset);
    return 0xFF;
}

// The message is a template argument because a PIA callback is a plain function that is told only
// an offset. Each input line thus gets a function of its own.
template <const char* message> u8 logged_zero(Offset offset) {
    logerror(message, offset);
    return 0;
}

// These are named arrays because a string literal cannot be a template argument.
constexpr char pia0_ca1[] = "pia 0 ca1 r: %04x\n", pia0_cb1[] = "pia 0 cb1 r: %04x\n",
               pia0_ca2[] = "pia 0 ca2 r: %04x\n", pia0_cb2[] = "pia 0 cb2 r: %04x\n";
constexpr char pia1_ca1[] = "pia 1 ca1 r: %04x\n", pia1_cb1[] = "pia 1 cb1 r: %04x\n",
               pia1_ca2[] = "pia 1 ca2 r: %04x\n", pia1_cb2[] = "pia 1 cb2 r: %04x\n";

void pia0_a_w(Offset offset, u8 data) { logerror("pia 0 a w: %04x %02x\n", offset, data); }

/// Each column bit ANDs in one of the keypad ports.
void pia0_b_w(Offset offset, u8 data) {
    // Starting from all ones, the selected ports are ANDed, so a key pressed in any of them reads
    // 0. With data 0x03, port 0 at 0xFE and port 1 at 0x7F, the result is 0x7E. With no column
    // selected it stays 0xFF.
    apf.keypad = 0xFF;
    for (int port = 0; port < 4; ++port)
        if (data & 1 << port) apf.keypad &= u8(readinputport(port));
    m6847_ag_w(0, data & ALPHA_GRAPHICS);
    m6847_gm0_w(0, data & GM0);
    m6847_gm1_w(0, data & GM1);
    m6847_gm2_w(0, data & GM2);
    // This comes last, once all four mode inputs have their new levels.
    m6847_set_cannonical_row_height();
    logerror("pia 0 b w: %04x %02x\n", offset, data);
}

void pia0_ca2_w(Offset offset, u8 data) { logerror("pia 0 ca2 w: %04x %02x\n", offset, data); }
void pia0_cb2_w(Offset, u8 data) { speaker_level_w(0, data); }
void pia0_irq_a(bool state) { set_interrupt(PIA0_A, state); }
void pia0_irq_b(bool state) { set_interrupt(PIA0_B, state); }

constexpr Pia6821Interface apf_m1000_pia_interface = {
    .in_a_func = pia0_a_r,
    .in_b_func = pia0_b_r,
    .in_ca1_func = logged_zero<pia0_ca1>,
    .in_cb1_func = logged_zero<pia0_cb1>,
    .in_ca2_func = logged_zero<pia0_ca2>,
    .in_cb2_func = logged_zero<pia0_cb2>,
    .out_a_func = pia0_a_w,
    .out_b_func = pia0_b_w,
    .out_ca2_func = pia0_ca2_w,
    .out_cb2_func = pia0_cb2_w,
    .irq_a_func = pia0_irq_a,
    .irq_b_func = pia0_irq_b,
};

// ---- PIA 1: the keyboard and the tape

enum PiaOneB : u8 { KEYBOARD_ROW = 0x07, MOTOR = 0x10, TAPE_OUT = 0x40, TAPE_IN = 0x80 };
// The three row bits select ports 4 to 11; the ports below belong to PIA 0.
constexpr int FIRST_KEYBOARD_PORT = 4;

u8 pia1_a_r(Offset offset) {
    logerror("pia 1 a r: %04x\n", offset);
    return apf.keyboard;
}

/// The tape's level as the deck gives it, from -32768 to 32767, against a threshold of 256.
u8 pia1_b_r(Offset) { return cassette_input(cassette_slot()) * 32768 >= 256 ? TAPE_IN : 0; }

void pia1_a_w(Offset offset, u8 data) { logerror("pia 1 a w: %04x %02x\n", offset, data); }

// One byte does three jobs, so every write samples a keyboard row too. 0x52 selects row 2, which
// is port 6, turns the motor on and, with TAPE_OUT set, puts the tape output at -1.0.
void pia1_b_w(Offset offset, u8 data) {
    apf.keyboard = u8(readinputport(FIRST_KEYBOARD_PORT + (data & KEYBOARD_ROW)));
    cassette_set_motor(cassette_slot(), data & MOTOR);
    cassette_output(cassette_slot(), data & TAPE_OUT ? -1.0 : 1.0);
    logerror("pia 1 b w: %04x %02x\n", offset, data);
}

void pia1_irq_a(bool state) { set_interrupt(PIA1_A, state); }
void pia1_irq_b(bool state) { set_interrupt(PIA1_B, state); }

constexpr Pia6821Interface apf_imagination_pia_interface = {
    .in_a_func = pia1_a_r,
    .in_b_func = pia1_b_r,
    .in_ca1_func = logged_zero<pia1_ca1>,
    .in_cb1_func = logged_zero<pia1_cb1>,
    .in_ca2_func = logged_zero<pia1_ca2>,
    .in_cb2_func = logged_zero<pia1_cb2>,
    .out_a_func = pia1_a_w,
    .out_b_func = pia1_b_w,
    .irq_a_func = pia1_irq_a,
    .irq_b_func = pia1_irq_b,
};

// ---- The Imagination Machine's devices

u8 serial_r(Offset offset) {
    logerror("serial r %04x\n", offset);
    return 0;
}

void serial_w(Offset offset, u8 data) { logerror("serial w %04x %04x\n", offset, data); }

/// The controller's registers read and write inverted, but for the data register, which reads as it is.
u8 apf_wd179x_r(Offset offset) {
    if (offset == 3) return wd179x_data_r(0);
    // The complement is computed as an int, so the cast cuts it back to a byte: 0x04 gives 0xFB.
    return u8(~wd179x_r(offset));
}

void apf_wd179x_w(Offset offset, u8 data) { wd179x_w(offset, u8(~data)); }

void apf_drive_select_w(Offset offset, u8 data) {
    // Bit 3 alone chooses the drive: 0x08 selects drive 1 and 0x00 drive 0.
    wd179x_set_drive(data >> 3 & 1);
    logerror("disc w %04x %04x\n", offset, data);
}

// The two low address bits pick one of the PIA's four registers, which repeat through the mapped
// range: 0x2006 is register 2.
u8 pia0_r(Offset offset) { return pia_0_r(offset & 3); }
void pia0_w(Offset offset, u8 data) { pia_0_w(offset & 3, data); }
u8 pia1_r(Offset offset) { return pia_1_r(offset & 3); }
void pia1_w(Offset offset, u8 data) { pia_1_w(offset & 3, data); }

// ---- Maps: the BIOS is seen in each 2 KB of 0x4000-0x5FFF and 0xE000-0xFFFF, through banks 1 to 8.

constexpr ReadRange8 apfimag_reads[] = {
    {0x0000, 0x1FFF, apf_video_r},   {0x2000, 0x3FFF, pia0_r},        {0x4000, 0x47FF, HANDLER_BANK1},
    {0x4800, 0x4FFF, HANDLER_BANK2}, {0x5000, 0x57FF, HANDLER_BANK3}, {0x5800, 0x5FFF, HANDLER_BANK4},
    {0x6000, 0x63FF, pia1_r},        {0x6400, 0x64FF, serial_r},      {0x6500, 0x6503, apf_wd179x_r},
    {0x6800, 0x77FF, HANDLER_ROM},   {0x7800, 0x7FFF, HANDLER_NOP},   {0x8000, 0x9FFF, HANDLER_ROM},
    {0xA000, 0xDFFF, HANDLER_RAM},   {0xE000, 0xE7FF, HANDLER_BANK5}, {0xE800, 0xEFFF, HANDLER_BANK6},
    {0xF000, 0xF7FF, HANDLER_BANK7}, {0xF800, 0xFFFF, HANDLER_BANK8},
};

constexpr WriteRange8 apfimag_writes[] = {
    {0x0000, 0x1FFF, apf_video_w},        {0x2000, 0x2003, pia0_w},
    {0x4000, 0x5FFF, HANDLER_ROM},        {0x6000, 0x63FF, pia1_w},
    {0x6400, 0x64FF, serial_w},           {0x6500, 0x6503, apf_wd179x_w},
    {0x6600, 0x6600, apf_drive_select_w}, {0xA000, 0xDFFF, HANDLER_RAM},
    {0xE000, 0xFFFF, HANDLER_ROM},
};

// This is the larger machine's map without PIA 1, the serial port, the disk controller and the
// range from 0x7800 to 0x7FFF.
constexpr ReadRange8 apfm1000_reads[] = {
    {0x0000, 0x1FFF, apf_video_r},   {0x2000, 0x3FFF, pia0_r},        {0x4000, 0x47FF, HANDLER_BANK1},
    {0x4800, 0x4FFF, HANDLER_BANK2}, {0x5000, 0x57FF, HANDLER_BANK3}, {0x5800, 0x5FFF, HANDLER_BANK4},
    {0x6800, 0x77FF, HANDLER_ROM},   {0x8000, 0x9FFF, HANDLER_ROM},   {0xA000, 0xDFFF, HANDLER_RAM},
    {0xE000, 0xE7FF, HANDLER_BANK5}, {0xE800, 0xEFFF, HANDLER_BANK6}, {0xF000, 0xF7FF, HANDLER_BANK7},
    {0xF800, 0xFFFF, HANDLER_BANK8},
};

constexpr WriteRange8 apfm1000_writes[] = {
    {0x0000, 0x1FFF, apf_video_w}, {0x2000, 0x3FFF, pia0_w},      {0x4000, 0x5FFF, HANDLER_ROM},
    {0xA000, 0xDFFF, HANDLER_RAM}, {0xE000, 0xFFFF, HANDLER_ROM},
};

void apf_m1000_init() {
    apf.ints = 0;
    const std::span<u8> bios = slice(memory_region(REGION_CPU1), BIOS, BIOS_SIZE);
    // All eight banks show the same 2 KB. They have to be set before the processor starts, because
    // the 6800 fetches its reset vector from 0xFFFE, which is offset 0x7FE of the BIOS seen
    // through bank 8.
    for (int bank = 1; bank <= BIOS_BANKS; ++bank) cpu_setbank(bank, bios);
    pia_config(0, PIA_STANDARD_ORDERING, apf_m1000_pia_interface);
    pia_reset();
}

void apf_imagination_init() {
    // PIA 1 is configured first because apf_m1000_init ends with pia_reset, which should find both
    // PIAs set up.
    pia_config(1, PIA_STANDARD_ORDERING, apf_imagination_pia_interface);
    apf_m1000_init();
    wd179x_init(WD_TYPE_179X);
}

constexpr SpeakerInterface speaker = {.mixing_levels = {100}};

} // namespace

void construct_apfimag(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_M6800,
                                 .clock_hz = CPU_CLOCK,
                                 .read_map = apfimag_reads,
                                 .write_map = apfimag_writes,
                                 .vblank_routine = m6847_vh_interrupt,
                                 .vblanks_per_frame = M6847_INTERRUPTS_PER_FRAME,
                             });
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    machine.machine_init = apf_imagination_init;
    mdrv_m6847(machine, video_start_apf);
    machine_add_sound(machine, nullptr, speaker);
}

// The console is built as the larger machine and then cut down, so a change to the clock, video or
// sound there reaches both. The slot is taken by reference, since changes to a copy would be lost,
// and it can be found only after construct_apfimag has added the processor.
void construct_apfm1000(MachineDescription& machine) {
    construct_apfimag(machine);
    CpuSlot& cpu = machine_find_cpu(machine, "main");
    cpu.read_map = apfm1000_reads;
    cpu.write_map = apfm1000_writes;
    machine.machine_init = apf_m1000_init;
}

/// The raw-sector load alone would take a file of any length under this one geometry. A file that is not one whole
/// disk is refused instead (an empty one is a disk being made): sectors it lacks would read as nothing, and the first
/// write past its end would leave a file of a length no disk of this drive has.
bool device_load_apfimag_floppy(ImageSlot& drive, FileHandle& file) {
    constexpr RawDiskGeometry geometry = {
        .tracks = 40, .heads = 1, .sectors = 8, .sector_length = 256, .first_sector_id = 1};
    const u64 size = kalp_fsize(file);
    // 40 tracks of 8 sectors of 256 bytes make 81,920 bytes; size 0 passes as a new disk.
    if (size != 0 && size != geometry.size()) return image_refuse(drive, "a disk has 81,920 bytes");
    if (!device_load_basicdsk_floppy(drive, file)) return false;
    // The geometry is set only after the load has succeeded, so a failed load returns without
    // touching it.
    basicdsk_set_geometry(drive, geometry);
    return true;
}

} // namespace apf
