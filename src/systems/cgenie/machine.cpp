// The Colour Genie's memory and ports: the memory switches, keyboard, interrupt latch, drive select and disks, the
// sound chip's joysticks and keypads, and port 0xFF with the tape's bit, the background and the character sets.
#include "base/bits.h"
#include "base/log.h"
#include "chips/disk/wd179x.h"
#include "chips/sound/ay8910.h"
#include "chips/sound/dac.h"
#include "core/cpu.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/regions.h"
#include "files/file.h"
#include "input/ports.h"
#include "media/basicdsk_device.h"
#include "systems/cgenie/cgenie.h"
#include "ui/user_interface.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace cgenie {

CgenieState cgenie_state;

namespace {

enum InterruptSource : u8 { FLOPPY_INTERRUPT = 0x40, TIMER_INTERRUPT = 0x80 };

constexpr Offset DOS_ROM_COPY = 0x10000, CARTRIDGE_COPY = 0x12000;

struct Board {
    u8 interrupt_status = 0;
    u8 psg_port_a = 0, psg_port_b = 0; ///< the value the program wrote to port A, and the last result of port B
    u8 psg_register = 0;
};

Board board;

bool switch_on(u8 which) { return readinputport(SWITCH_PORT) & which; }

/// The line is held until the processor takes the interrupt. A pulse, as the board was first described, that came
/// while the processor had interrupts off would be lost, and as the status bit stays set until it is read, no
/// interrupt of that source would ever come again.
void raise_interrupt(InterruptSource source) {
    if (board.interrupt_status & source) return;
    board.interrupt_status |= source;
    cpu_set_irq_line(0, 0, HOLD_LINE);
}

void floppy_event(Wd179xEvent event) {
    if (!switch_on(FLOPPIES)) return;
    if (event == WD179X_IRQ_CLR) board.interrupt_status &= ~FLOPPY_INTERRUPT;
    if (event == WD179X_IRQ_SET) raise_interrupt(FLOPPY_INTERRUPT);
}

// ---- Memory.

u8 cgenie_keyboard_r(Offset offset) {
    if (setup_active() || onscrd_active()) return 0;
    u8 columns = 0;
    for (int row = 0; row < 8; ++row)
        if (bit(offset, row)) columns |= u8(readinputport(FIRST_KEYBOARD_PORT + row));
    return columns;
}

u8 cgenie_fontram_r(Offset offset) { return memory_region(REGION_CPU1)[FONT_RAM + offset]; }

/// The programmable characters are drawn from font RAM itself, so that they always show what it holds. The machine
/// decodes a character as each of its bytes is written, and fills font RAM at a reset without decoding it again, so
/// that characters not yet defined show blank after power-on and as they were after a reset; here they show what
/// the fill leaves, solid blocks, as the program will find them when it reads font RAM.
void cgenie_fontram_w(Offset offset, u8 data) { memory_region(REGION_CPU1)[FONT_RAM + offset] = data; }

u8 cgenie_irq_status_r(Offset) {
    const u8 status = board.interrupt_status;
    board.interrupt_status &= ~(FLOPPY_INTERRUPT | TIMER_INTERRUPT);
    return status;
}

/// A line for each drive, the highest winning; bit 4 chooses the side. With no drive chosen nothing changes.
void cgenie_motor_w(Offset, u8 data) {
    logerror("cgenie motor_w $%02X\n", data);
    if (!(data & 0x0F)) return;
    wd179x_set_drive(std::bit_width(unsigned(data & 0x0F)) - 1);
    wd179x_set_side(bit(data, 4));
}

u8 cgenie_status_r(Offset offset) { return switch_on(FLOPPIES) ? wd179x_status_r(offset) : 0; }
u8 cgenie_track_r(Offset offset) { return switch_on(FLOPPIES) ? wd179x_track_r(offset) : 0xFF; }
u8 cgenie_sector_r(Offset offset) { return switch_on(FLOPPIES) ? wd179x_sector_r(offset) : 0xFF; }
u8 cgenie_data_r(Offset offset) { return switch_on(FLOPPIES) ? wd179x_data_r(offset) : 0xFF; }

void cgenie_command_w(Offset offset, u8 data) {
    if (switch_on(FLOPPIES)) wd179x_command_w(offset, data);
}
void cgenie_track_w(Offset offset, u8 data) {
    if (switch_on(FLOPPIES)) wd179x_track_w(offset, data);
}
void cgenie_sector_w(Offset offset, u8 data) {
    if (switch_on(FLOPPIES)) wd179x_sector_w(offset, data);
}
void cgenie_data_w(Offset offset, u8 data) {
    if (switch_on(FLOPPIES)) wd179x_data_w(offset, data);
}

// ---- The sound chip, whose ports read the joysticks and keypads.

u8 cgenie_sh_control_port_r(Offset) { return board.psg_register; }

void cgenie_sh_control_port_w(Offset offset, u8 data) {
    board.psg_register = data;
    AY8910_control_port_0_w(offset, data);
}

u8 cgenie_sh_data_port_r(Offset offset) { return AY8910_read_port_0_r(offset); }
void cgenie_sh_data_port_w(Offset offset, u8 data) { AY8910_write_port_0_w(offset, data); }

u8 cgenie_psg_port_a_r(Offset) { return 0; }
void cgenie_psg_port_a_w(Offset, u8 data) { board.psg_port_a = data; }
void cgenie_psg_port_b_w(Offset, u8 data) { board.psg_port_b = data; }

/// From 0xD0 up port A chooses keypad halves by its clear bits; below, it is the level that the joysticks' axes are
/// compared with.
u8 cgenie_psg_port_b_r(Offset) {
    const u8 level = board.psg_port_a;
    u8 result = 0;
    if (level >= 0xD0) {
        result = 0xFF;
        for (int half = 0; half < 6; ++half) {
            if (bit(level, half)) continue;
            const u8 keys = u8(readinputport(KEYPAD_PORT + half / 2) >> (half % 2 * 4) & 0x0F);
            result &= u8(~keys);
        }
    } else {
        for (int axis = 0; axis < 4; ++axis)
            if (level < readinputport(JOYSTICK_PORT + axis)) result |= u8(0x80 >> axis);
    }
    board.psg_port_b = result;
    return result;
}

// ---- Port 0xFF.

bool virtual_tape_on() { return switch_on(VIRTUAL_TAPE); }

u8 cgenie_port_ff_r(Offset) {
    if (virtual_tape_on() && cgenie_tape_read()) cgenie_state.port_ff ^= TAPE_LEVEL;
    return cgenie_state.port_ff;
}

// ---- Maps.

constexpr ReadRange8 reads[] = {
    {0x0000, 0x3FFF, HANDLER_ROM},         {0x4000, 0x7FFF, HANDLER_RAM},       {0x8000, 0xBFFF, HANDLER_RAM},
    {0xC000, 0xDFFF, HANDLER_NOP},         {0xE000, 0xEFFF, HANDLER_NOP},       {0xF000, 0xF3FF, cgenie_colorram_r},
    {0xF400, 0xF7FF, cgenie_fontram_r},    {0xF800, 0xF8FF, cgenie_keyboard_r}, {0xF900, 0xFFDF, HANDLER_NOP},
    {0xFFE0, 0xFFE3, cgenie_irq_status_r}, {0xFFE4, 0xFFEB, HANDLER_NOP},       {0xFFEC, 0xFFEC, cgenie_status_r},
    {0xFFED, 0xFFED, cgenie_track_r},      {0xFFEE, 0xFFEE, cgenie_sector_r},   {0xFFEF, 0xFFEF, cgenie_data_r},
    {0xFFF0, 0xFFFF, HANDLER_NOP},
};

constexpr WriteRange8 writes[] = {
    {0x0000, 0x3FFF, HANDLER_ROM},      {0x4000, 0x7FFF, HANDLER_RAM},      {0x8000, 0xBFFF, HANDLER_RAM},
    {0xC000, 0xDFFF, HANDLER_NOP},      {0xE000, 0xEFFF, HANDLER_NOP},      {0xF000, 0xF3FF, cgenie_colorram_w},
    {0xF400, 0xF7FF, cgenie_fontram_w}, {0xF800, 0xFFDF, HANDLER_NOP},      {0xFFE0, 0xFFE3, cgenie_motor_w},
    {0xFFE4, 0xFFEB, HANDLER_NOP},      {0xFFEC, 0xFFEC, cgenie_command_w}, {0xFFED, 0xFFED, cgenie_track_w},
    {0xFFEE, 0xFFEE, cgenie_sector_w},  {0xFFEF, 0xFFEF, cgenie_data_w},    {0xFFF0, 0xFFFF, HANDLER_NOP},
};

constexpr ReadRange8 port_reads[] = {
    {0xF8, 0xF8, cgenie_sh_control_port_r}, {0xF9, 0xF9, cgenie_sh_data_port_r}, {0xFA, 0xFA, cgenie_index_r},
    {0xFB, 0xFB, cgenie_register_r},        {0xFF, 0xFF, cgenie_port_ff_r},
};

constexpr WriteRange8 port_writes[] = {
    {0xF8, 0xF8, cgenie_sh_control_port_w}, {0xF9, 0xF9, cgenie_sh_data_port_w}, {0xFA, 0xFA, cgenie_index_w},
    {0xFB, 0xFB, cgenie_register_w},        {0xFF, 0xFF, cgenie_port_ff_w},
};

void map_range(Offset start, Offset end, Reader<u8> read, Writer<u8> write) {
    install_mem_read_handler(0, start, end, read);
    install_mem_write_handler(0, start, end, write);
}

// ---- Disks.

/// The operating systems' drive tables, each with the disk's layout in its first bytes.
constexpr std::array<std::array<u8, 10>, 12> DISK_FORMATS = {{
    {0x14, 0x28, 0x07, 0x28, 0x0A, 0x02, 0x00, 0x00, 0x05, 0x02},
    {0x14, 0x28, 0x07, 0x28, 0x14, 0x04, 0x00, 0x40, 0x05, 0x04},
    {0x18, 0x30, 0x53, 0x28, 0x12, 0x03, 0x00, 0x03, 0x05, 0x03},
    {0x18, 0x30, 0x53, 0x28, 0x24, 0x06, 0x00, 0x43, 0x05, 0x06},
    {0x14, 0x28, 0x07, 0x28, 0x0A, 0x02, 0x00, 0x04, 0x05, 0x02},
    {0x14, 0x28, 0x07, 0x28, 0x14, 0x04, 0x00, 0x44, 0x05, 0x04},
    {0x18, 0x30, 0x53, 0x28, 0x12, 0x03, 0x00, 0x07, 0x05, 0x03},
    {0x18, 0x30, 0x53, 0x28, 0x24, 0x06, 0x00, 0x47, 0x05, 0x06},
    {0x28, 0x50, 0x07, 0x50, 0x0A, 0x02, 0x00, 0x00, 0x05, 0x02},
    {0x28, 0x50, 0x07, 0x50, 0x14, 0x04, 0x00, 0x40, 0x05, 0x04},
    {0x30, 0x60, 0x53, 0x50, 0x12, 0x03, 0x00, 0x03, 0x05, 0x03},
    {0x30, 0x60, 0x53, 0x50, 0x24, 0x06, 0x00, 0x43, 0x05, 0x06},
}};

constexpr Offset DRIVE_TABLES = 0x5A71;

bool has_directory_entry(FileHandle& file, u64 directory) {
    constexpr char DIRECTORY[] = "DIR     SYS", OTHER_DIRECTORY[] = "NCW1983 JHL";
    for (const u64 entry : {16, 24}) {
        std::array<u8, 16> bytes{};
        if (!kalp_fread_at(file, directory * 256 + entry * 32, bytes)) return false;
        const auto name = std::span(bytes).subspan(5, 11);
        if (std::ranges::equal(name, std::string_view(DIRECTORY)) ||
            std::ranges::equal(name, std::string_view(OTHER_DIRECTORY)))
            return true;
    }
    return false;
}

/// Every format whose first directory sector looks right is tried; the last whose directory is found wins.
bool device_load_cgenie_floppy(ImageSlot& drive, FileHandle& file) {
    if (!device_load_basicdsk_floppy(drive, file)) return false;
    const int number = image_index_in_device(drive);
    RawDiskGeometry disk = {.sector_length = 256};
    for (std::size_t row = 0; row < DISK_FORMATS.size(); ++row) {
        const auto& format = DISK_FORMATS[row];
        std::array<u8, 16> start{};
        if (!kalp_fread_at(file, u64{format[4]} * 256, start)) continue;
        if (start[0] != 0x00 || start[1] != 0xFE || start[2] != format[0]) continue;
        logerror("cgenie: checking format #%d\n", int(row));
        const int directory = format[0] * format[5] * format[8] + format[4];
        const int length = format[9] * format[8];
        if (has_directory_entry(file, u64(directory))) {
            disk.tracks = format[3];
            disk.heads = format[4] > 18 ? 2 : 1;
            disk.sectors = u8(format[4] / disk.heads);
            for (std::size_t i = 0; i < format.size(); ++i)
                cpunum_write_byte(0, Offset(DRIVE_TABLES + 10 * number + i), format[i]);
        }
        // Until a directory is found there is no layout to mark it in.
        if (disk.sectors == 0) continue;
        logerror("cgenie: geometry %d tracks, %d heads, %d sec/track\n", disk.tracks, disk.heads, disk.sectors);
        basicdsk_set_geometry(drive, disk);
        logerror("cgenie: directory sectors %d - %d (%d sectors)\n", directory, directory + length - 1, length);
        for (int s = directory; s < directory + length; ++s)
            basicdsk_set_ddam(drive, s / disk.sectors / disk.heads, s / disk.sectors % disk.heads, s % disk.sectors,
                              true);
    }
    return true;
}

} // namespace

void cgenie_note(std::string message) {
    cgenie_state.frame_message = std::move(message);
    cgenie_state.frame_time = 30;
}

void cgenie_port_ff_w(Offset, u8 data) {
    CgenieState& state = cgenie_state;
    const u8 changed = data ^ state.port_ff;
    if (changed & TAPE_LEVEL) {
        if (virtual_tape_on())
            cgenie_tape_write();
        else
            DAC_data_w(0, data & TAPE_LEVEL ? 0x7F : 0);
    }
    if (changed & (BACKGROUND_MAGENTA | BACKGROUND_COLOUR)) cgenie_set_background(data);
    if (changed & (FONT_HIGH_FIXED | FONT_LOW_FIXED)) {
        state.font_offset[2] = data & FONT_LOW_FIXED ? 0 : 128;
        state.font_offset[3] = data & FONT_HIGH_FIXED ? 0 : 128;
    }
    if (changed & GRAPHICS_MODE) state.graphics = data & GRAPHICS_MODE;
    state.port_ff = data;
}

const Ay8910Interface psg = {
    .clock = 2'000'000,
    .chips = {{
        .mixing_level = 75,
        .port_a_read = cgenie_psg_port_a_r,
        .port_b_read = cgenie_psg_port_b_r,
        .port_a_write = cgenie_psg_port_a_w,
        .port_b_write = cgenie_psg_port_b_w,
    }},
};

const DacInterface dac = {.mixing_levels = {25}};

constinit const std::span<const ReadRange8> cgenie_reads = reads;
constinit const std::span<const WriteRange8> cgenie_writes = writes;
constinit const std::span<const ReadRange8> cgenie_port_reads = port_reads;
constinit const std::span<const WriteRange8> cgenie_port_writes = port_writes;

/// A reset starts port 0xFF's latch, the character sets and the mode afresh, as at power-on, where the board as
/// first described keeps them from before the reset. So do the interrupt latch and the sound chip's port values,
/// which the board keeps: a timer bit left set across the reset would hold the timer's interrupts back until the
/// new program first read the latch.
void machine_init_cgenie() {
    board = {};
    cgenie_state.port_ff = 0xFF;
    cgenie_state.font_offset = {};
    cgenie_state.graphics = false;
    for (int r = 0; r < 7; ++r) AYWriteReg(0, r, 0);
    AYWriteReg(0, 7, 0x3F);
    for (int r = 8; r <= 10; ++r) AYWriteReg(0, r, 0);

    const std::span<u8> memory = memory_region(REGION_CPU1);
    std::fill_n(&memory[COLOUR_RAM], 0x400, 0);
    std::fill_n(&memory[FONT_RAM], 0x400, 0xFF);

    wd179x_init(WD_TYPE_179X, floppy_event);
    const bool floppies = switch_on(FLOPPIES);
    logerror(floppies ? "cgenie floppy discs enabled\n" : "cgenie floppy discs disabled\n");

    if (switch_on(DOS_ROM)) {
        if (floppies) {
            map_range(0xC000, 0xDFFF, HANDLER_ROM, HANDLER_ROM);
            std::memcpy(&memory[0xC000], &memory[DOS_ROM_COPY], 0x2000);
            logerror("cgenie DOS enabled\n");
        } else {
            map_range(0xC000, 0xDFFF, HANDLER_NOP, HANDLER_NOP);
            logerror("cgenie DOS disabled (no floppy image given)\n");
        }
    } else {
        map_range(0xC000, 0xDFFF, HANDLER_NOP, HANDLER_NOP);
        logerror("cgenie DOS disabled\n");
        std::fill_n(&memory[0xC000], 0x2000, 0);
    }

    if (switch_on(EXTENSION)) {
        map_range(0xE000, 0xEFFF, HANDLER_ROM, HANDLER_ROM);
        logerror("cgenie EXT enabled\n");
        std::memcpy(&memory[0xE000], &memory[CARTRIDGE_COPY], 0x1000);
    } else {
        map_range(0xE000, 0xEFFF, HANDLER_NOP, HANDLER_NOP);
        logerror("cgenie EXT disabled\n");
        std::fill_n(&memory[0xE000], 0x1000, 0);
    }

    if (switch_on(MEMORY_32K))
        map_range(0x8000, 0xBFFF, HANDLER_RAM, HANDLER_RAM);
    else
        map_range(0x8000, 0xBFFF, HANDLER_NOP, HANDLER_NOP);

    video_reset_cgenie();
    cgenie_tape_reset();
}

void machine_stop_cgenie() { cgenie_tape_stop(); }

void cgenie_timer_interrupt() { raise_interrupt(TIMER_INTERRUPT); }

DeviceDescriptor cgenie_floppy_device() {
    return basicdsk_floppy_specify(4, "dsk", device_load_cgenie_floppy, IMAGE_RW_OR_READ_OR_CREATE);
}

} // namespace cgenie
