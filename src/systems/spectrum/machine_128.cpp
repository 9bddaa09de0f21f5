// The Spectrums with paged memory and an AY-3-8910: the 128 and +2, the +2A and +3, and two Russian clones.
#include "base/bits.h"
#include "base/log.h"
#include "chips/disk/nec765.h"
#include "chips/disk/wd179x.h"
#include "chips/sound/ay8910.h"
#include "core/regions.h"
#include "input/ports.h"
#include "systems/spectrum/machine.h"

namespace spectrum {
namespace {

// Turns port accesses into paging, sound and disk operations for the models whose memory is paged.
// A write is first reduced to a port's usual address, then stored in a paging register, from which
// an update function works out the whole memory map and the displayed page afresh. The registers
// in the shared board also tell spectrum_page_update which model runs: none without port_7ffd, a
// +3 if port_1ffd has a value too. Each machine init therefore clears the RAM, sets the board and
// only then maps memory, as the mapping reads both.
enum Plus3Port1ffd : u8 { ALL_RAM = 0x01, HIGH_ROM_SELECT = 0x04, DISK_MOTOR = 0x08 };
// Bit 0 puts RAM at 0x0000 as on the +3, but here it is a single page, and the other bits differ,
// so the two enums can't be exchanged.
enum ScorpionPort1ffd : u8 { RAM_FOR_ROM = 0x01, SERVICE_ROM = 0x02, UPPER_RAM = 0x10 };

// clang-format off
constexpr int all_ram_pages[4][4] = {
    {0, 1, 2, 3},
    {4, 5, 6, 7},
    {4, 5, 6, 3},
    {4, 7, 6, 3},
};
// clang-format on

struct {
    // The banks and board.screen point into this buffer, so whatever resizes it must map memory
    // again afterwards.
    std::vector<u8> ram;
    // Kept out of the board: a value in board.port_1ffd would make spectrum_page_update treat the
    // machine as a +3.
    u8 scorpion_port_1ffd = 0;
} state;

// Reads go through banks 1 to 4 and writes through 5 to 8, so that a quarter can show ROM while
// writes to it are dropped.
constexpr ReadRange8 read_map[] = {
    {0x0000, 0x3FFF, HANDLER_BANK1},
    {0x4000, 0x7FFF, HANDLER_BANK2},
    {0x8000, 0xBFFF, HANDLER_BANK3},
    {0xC000, 0xFFFF, HANDLER_BANK4},
};

constexpr WriteRange8 write_map[] = {
    {0x0000, 0x3FFF, HANDLER_BANK5},
    {0x4000, 0x7FFF, HANDLER_BANK6},
    {0x8000, 0xBFFF, HANDLER_BANK7},
    {0xC000, 0xFFFF, HANDLER_BANK8},
};

// ---- Paging.

std::span<u8> ram_page(int page) { return std::span(state.ram).subspan(page * PAGE_SIZE, PAGE_SIZE); }

// Quarter 0 to 3 is the 16 KB at quarter * 0x4000: quarter 3 uses read bank 4 and write bank 8.
void map_ram(int quarter, int page) { map_memory(1 + quarter, 5 + quarter, ram_page(page), true); }

// Mapped as not writable, so map_memory gives the write bank a handler that ignores writes. ROM 1
// begins at 0x14000 in the region.
void map_rom(int rom) {
    map_memory(1, 5, memory_region(REGION_CPU1).subspan(PAGED_ROMS + rom * PAGE_SIZE, PAGE_SIZE), false);
    logerror("rom switch: %02x\n", rom);
}

// Leaves the lowest quarter to the caller. With top_page 5 or 2 the same page shows in two
// quarters, and a write through one is seen in the other.
void map_usual_ram(int top_page) {
    map_ram(1, 5);
    map_ram(2, 2);
    map_ram(3, top_page);
    logerror("RAM at 0xc000: %02x\n", top_page);
}

// The display is taken from the page itself, not from the address space, so page 7 can be shown
// while another page is at 0xC000.
void select_screen(const char* log_prefix = "") {
    const bool shadow = *board.port_7ffd & SHADOW_SCREEN;
    const int page = shadow ? 7 : 5;
    board.screen = ram_page(page);
    logerror("%sSCREEN %d: BLOCK %d\n", log_prefix, shadow, page);
}

// This and the next two need a port_7ffd that holds a value. A value of 0x13 gives page 3, ROM 1
// and no lock.
int selected_page() { return *board.port_7ffd & RAM_PAGE; }
int selected_rom() { return *board.port_7ffd & ROM_SELECT ? 1 : 0; }
bool paging_locked() { return *board.port_7ffd & PAGING_LOCK; }

void spectrum_128_update_memory() {
    select_screen();
    map_usual_ram(selected_page());
    map_rom(selected_rom());
}

// Both registers count, so a write to either ends up here.
void spectrum_plus3_update_memory() {
    select_screen("+3 ");
    // The RAM-only maps replace ROM and the usual pages alike, hence the early return. Their
    // number shares bit 2 with HIGH_ROM_SELECT: 0x05 is configuration 2, with pages 4, 5, 6 and 3
    // from the bottom up.
    if (*board.port_1ffd & ALL_RAM) {
        const int configuration = bits(*board.port_1ffd, 1, 2);
        for (int quarter = 0; quarter < 4; ++quarter) map_ram(quarter, all_ram_pages[configuration][quarter]);
        return logerror("extended memory paging: %02x\n", configuration);
    }
    map_usual_ram(selected_page());
    // Port 0x7FFD gives the low bit of the ROM number and port 0x1FFD the high one: 0x10 and 0x04
    // together select ROM 3.
    map_rom(selected_rom() + (*board.port_1ffd & HIGH_ROM_SELECT ? 2 : 0));
}

void scorpion_update_memory() {
    select_screen();
    // Eight more pages than a 128 has, so the number runs to 15 and needs the full 256 KB: page 3
    // with UPPER_RAM is page 11.
    map_usual_ram(selected_page() + (state.scorpion_port_1ffd & UPPER_RAM ? 8 : 0));
    // RAM at the bottom wins over either choice of ROM, and the service ROM over the ROM bit of
    // port 0x7FFD.
    if (state.scorpion_port_1ffd & RAM_FOR_ROM) {
        logerror("RAM at 0x0000\n");
        map_ram(0, 8);
    } else {
        logerror("ROM at 0x0000\n");
        map_rom(state.scorpion_port_1ffd & SERVICE_ROM ? 2 : selected_rom());
    }
}

// The lock is tested in the old value, so the write that sets it still takes effect and later ones
// are ignored.
void write_7ffd(u8 data, void (*update_memory)()) {
    if (paging_locked()) return;
    board.port_7ffd = data;
    update_memory();
}

void write_plus3_1ffd(u8 data) {
    // The motor bit is passed on before the lock is looked at, so a program that has locked paging
    // can still run the drives. One bit drives both.
    for (const int drive : {0, 1}) {
        floppy_drive_set_motor_state(floppy_slot(drive), data & DISK_MOTOR);
        floppy_drive_set_ready_state(floppy_slot(drive), true, true);
    }
    board.port_1ffd = data;
    if (!paging_locked()) spectrum_plus3_update_memory();
}

// The old banks and screen may point to freed memory after this, so an update function must run
// before the machine does.
void clear_ram(u32 size) {
    state.ram.assign(size, 0);
    state.scorpion_port_1ffd = 0;
}

// ---- Ports. Each is decoded from A1 and a few of the top address lines.

/// The usual address of the port that `port` is a mirror of on a 128, or 0.
Offset decode_128(Offset port) { return bit(port, 1) ? 0 : (port & 0xC000) | 0x3FFD; }

/// The +3 divides the lowest quarter further.
Offset decode_plus3(Offset port) { return bit(port, 1) || port >= 0x4000 ? decode_128(port) : port | 0x0FFD; }

// Read at each access, so a change of the setting takes effect at once.
bool drive_enabled() { return !(readinputport(SETTINGS_PORT) & DRIVE_DISABLED); }

} // namespace

constinit const std::span<const ReadRange8> spectrum_128_readmem = read_map;
constinit const std::span<const WriteRange8> spectrum_128_writemem = write_map;

void spectrum_page_update(u8 port_7ffd) {
    // No value means a model that doesn't page through this register.
    if (!board.port_7ffd) return;
    board.port_7ffd = port_7ffd;
    if (!board.port_1ffd) return spectrum_128_update_memory();
    // The ROM bit is copied to the high bit too, giving ROM 0 or ROM 3, and ALL_RAM is cleared so
    // that the usual pages return.
    board.port_1ffd = port_7ffd & ROM_SELECT ? HIGH_ROM_SELECT : 0;
    spectrum_plus3_update_memory();
}

// Keeps the page, screen and lock bits: 0x03 becomes 0x13.
void spectrum_select_48k_rom() { spectrum_page_update(board.port_7ffd.value_or(0) | ROM_SELECT); }

// ---- The 128 and the +2.

void machine_init_spectrum_128() {
    clear_ram(128_KiB);
    // Leaves port_1ffd without a value, which marks a 128, and the screen empty until the update
    // sets it.
    board = {.port_7ffd = 0};
    spectrum_128_update_memory();
}

u8 spectrum_128_port_r(Offset port) {
    // The joystick addresses have A1 high, so decode_128 gives 0 for them and they go on to
    // spectrum_port_r. A mirror such as 0xC001 reads the sound chip.
    return bit(port, 0) && decode_128(port) == 0xFFFD ? AY8910_read_port_0_r(0) : spectrum_port_r(port);
}

void spectrum_128_port_w(Offset port, u8 data) {
    if (!bit(port, 0)) return spectrum_port_fe_w(port, data);
    switch (decode_128(port)) {
    case 0x7FFD: return write_7ffd(data, spectrum_128_update_memory);
    case 0xBFFD: return AY8910_write_port_0_w(0, data);
    case 0xFFFD: return AY8910_control_port_0_w(0, data);
    default: logerror("Write %02x to 128 port: %04x\n", data, port);
    }
}

// ---- The +2A and the +3.

void machine_init_spectrum_plus3() {
    clear_ram(128_KiB);
    nec765_init();
    for (const int drive : {0, 1}) floppy_drive_set_geometry(floppy_slot(drive), FLOPPY_DRIVE_SS_40);
    board = {.port_7ffd = 0, .port_1ffd = 0};
    spectrum_plus3_update_memory();
}

u8 spectrum_plus3_port_r(Offset port) {
    if (!bit(port, 0)) return spectrum_port_fe_r(port);
    // Below 0x4000 A12 and A13 count as well: 0x2001 becomes 0x2FFD, the controller's status, and
    // 0x3001 its data.
    switch (decode_plus3(port)) {
    case 0x2FFD: return drive_enabled() ? nec765_status_r(0) : 0xFF;
    case 0x3FFD: return drive_enabled() ? nec765_data_r(0) : 0xFF;
    case 0xFFFD: return AY8910_read_port_0_r(0);
    default: return read_floating_bus();
    }
}

void spectrum_plus3_port_w(Offset port, u8 data) {
    if (!bit(port, 0)) spectrum_port_fe_w(port, data);
    switch (decode_plus3(port)) {
    case 0x1FFD: return write_plus3_1ffd(data);
    case 0x3FFD:
        if (drive_enabled()) nec765_data_w(0, data);
        return;
    case 0x7FFD: return write_7ffd(data, spectrum_plus3_update_memory);
    case 0xBFFD: return AY8910_write_port_0_w(0, data);
    case 0xFFFD: return AY8910_control_port_0_w(0, data);
    default: return;
    }
}

// ---- The Scorpion and the Pentagon. No port reaches their disk controller.

void machine_init_scorpion() {
    clear_ram(256_KiB);
    board = {.port_7ffd = 0};
    scorpion_update_memory();
    wd179x_init(WD_TYPE_179X);
}

u8 scorpion_port_r(Offset port) {
    if (!bit(port, 0)) return spectrum_port_fe_r(port);
    if (!bit(port, 1)) {
        if (high_byte(port) == 0xFF) return AY8910_read_port_0_r(0);
        // The joystick is chosen by the high byte here, not the low one as on the 48K: 0x1FFD
        // reads the Kempston port.
        if (const std::optional<u8> joystick = read_joystick(high_byte(port))) return *joystick;
    }
    logerror("Read from scorpion port: %04x\n", port);
    return 0xFF;
}

void scorpion_port_w(Offset port, u8 data) {
    if (!bit(port, 0)) return spectrum_port_fe_w(port, data);
    // Sets A0 and A2 to A11 but leaves A1, so a port with A1 high matches no case. The top four
    // lines must match exactly: 0x7001 is 0x7FFD, but 0x6001 is only logged.
    switch (port | 0x0FFD) {
    case 0x1FFD:
        logerror("scorpion 1ffd w: %02x\n", data);
        state.scorpion_port_1ffd = data;
        if (!paging_locked()) scorpion_update_memory();
        return;
    case 0x7FFD: logerror("scorpion 7ffd w: %02x\n", data); return write_7ffd(data, scorpion_update_memory);
    case 0xBFFD: return AY8910_write_port_0_w(0, data);
    case 0xFFFD: return AY8910_control_port_0_w(0, data);
    default: logerror("Write %02x to scorpion port: %04x\n", data, port);
    }
}

/// A 128 as it starts, which has no way to page.
void machine_init_pentagon() {
    machine_init_spectrum_128();
    // Must follow the 128's init, whose mapping reads the register. Without a value,
    // spectrum_page_update leaves the map as it is.
    board.port_7ffd.reset();
    wd179x_init(WD_TYPE_179X);
}

} // namespace spectrum
