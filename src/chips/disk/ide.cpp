// An IDE controller with one drive and bus-master DMA.
#include "chips/disk/ide.h"

#include "base/bits.h"
#include "base/spans.h"
#include "core/cpu_interface.h"
#include "core/rom_load.h"
#include "core/state.h"
#include "core/timer.h"

#include <array>

namespace {

// Emulates an IDE drive behind its PC registers, with a bus master that copies sectors to and from
// guest memory. A write to the command register lands in handle_command, which sets the status and
// usually arms the command timer; run_step later moves a sector or raises the interrupt. Sectors
// pass through one 512-byte buffer, and emptying or filling it, through the data port or by DMA,
// is what brings on the next one. A DMA transfer waits until both the drive command and the bus
// master's start bit are there. All of this works on the single `ide` object, which init rebuilds
// around timers that outlive it.
enum Address : Offset {
    CONFIG_UNKNOWN = 0x034,
    CONFIG_INDEX = 0x038,
    CONFIG_DATA = 0x03C,
    DATA = 0x1F0,
    ERROR = 0x1F1,
    SECTOR_COUNT = 0x1F2,
    SECTOR = 0x1F3,
    CYLINDER_LOW = 0x1F4,
    CYLINDER_HIGH = 0x1F5,
    DRIVE_HEAD = 0x1F6,
    STATUS_COMMAND = 0x1F7,
    CONTROL_BLOCK = 0x3F0,
    STATUS_CONTROL = 0x3F6,
};

enum Status : u8 { FAILED = 0x01, INDEX = 0x02, DATA_REQUEST = 0x08, SEEK_COMPLETE = 0x10, READY = 0x40, BUSY = 0x80 };
enum Error : u8 { NO_ERROR = 0x00, DIAGNOSTICS_PASSED = 0x01, ABORTED = 0x04, BAD_SECTOR = 0x80 };

enum Command : u8 {
    READ_SECTORS = 0x20,
    READ_SECTORS_ONCE = 0x21,
    WRITE_SECTORS = 0x30,
    SET_PARAMETERS = 0x91,
    READ_MULTIPLE = 0xC4,
    WRITE_MULTIPLE = 0xC5,
    SET_MULTIPLE = 0xC6,
    READ_DMA = 0xC8,
    WRITE_DMA = 0xCA,
    IDENTIFY = 0xEC,
    SET_FEATURES = 0xEF,
    SECURITY_UNLOCK = 0xF2,
    SET_MAX_ADDRESS = 0xF9,
};

// Byte offsets within the bus master's eight bytes. The status is byte 2, so on the 32-bit bus it
// travels in bits 16 to 23 of the first word.
enum MasterAddress : Offset { MASTER_COMMAND = 0, MASTER_STATUS = 2, MASTER_TABLE = 4 };
enum MasterCommand : u8 { START = 0x01, TO_MEMORY = 0x08 };
enum MasterStatus : u8 { ACTIVE = 0x01, MASTER_ERROR = 0x02, MASTER_INTERRUPT = 0x04, DMA_CAPABLE = 0x60 };

/// What the command's timer does next.
enum Step { READ_SECTOR, WRITE_SECTOR, INTERRUPT, INTERRUPT_WITH_DATA };

constexpr u8 LBA_MODE = 0x40, SOFTWARE_RESET = 0x04;
constexpr std::size_t SECTOR_BYTES = 512, PASSWORD_BYTES = 34;
constexpr int STATUS_READ_CYCLES = 100;

constexpr double COMMAND_TIME = time_in_usec(10), SECTOR_TIME = time_in_usec(100), BLOCK_TIME = time_in_usec(1);
constexpr double NO_SEEK_TIME = time_in_usec(16.3), SEEK_TIME = time_in_msec(13);
// Timer times are in seconds, so a security error lasts one second. 90 turns a second is 5400 a
// minute, about 11.1 ms a turn.
constexpr double RESET_TIME = time_in_msec(5), SECURITY_ERROR_TIME = 1, TURN_TIME = time_in_hz(90);

// `bytes` only refers to the caller's memory. `locks` falls when the guest sends the matching
// bytes and rises again at each reset, and the drive counts as locked while either password still
// locks.
struct Password {
    std::span<const u8> bytes;
    bool locks = false;
};

// Kept in a struct of their own so that init can carry them over while everything else in `ide`
// goes back to its defaults.
struct Timers {
    Timer command, reset, security, index;
};

// `table` is the address the guest wrote and reads back; `descriptor` is the working copy that
// moves through the table. With `bytes_left` at 0, the next byte to move first fetches a
// descriptor.
struct BusMaster {
    u8 command = 0, status = 0;
    u32 table = 0;
    u8 cpu = 0, address_xor = 0;
    bool last_buffer = false;
    u32 descriptor = 0, address = 0, bytes_left = 0;
};

struct {
    IdeInterface interface;
    Timers timers;
    HardDiskPtr disk;
    // All three stay 0 without a disk. SET_PARAMETERS later replaces the heads and sectors, which
    // changes how cylinder, head and sector addresses are turned into a sector number.
    u16 cylinders = 0;
    u8 heads = 0, sectors = 0;
    Password master_password, user_password;

    u8 status = 0, error = 0, command = 0;
    u8 adapter_control = 0, precomp_offset = 0; // kept for the guest, though they change nothing here
    bool interrupt_pending = false;
    // These are 16 bits wide because a count register written as 0 stands for 256. `sector_count`
    // includes the sector under way and drops only once that one has been handed over or written.
    u16 sector_count = 0, block_count = 0, sectors_until_int = 0;
    u16 cylinder = 0;
    u8 sector = 0, head = 0, drive_head = 0;
    u32 next_lba = 0; // what the drive can read without seeking

    std::array<u8, SECTOR_BYTES> buffer{}, features{};
    u16 buffer_offset = 0;
    bool dma_active = false;
    BusMaster master;

    u8 config_unknown = 0, config_index = 0;
    std::array<u8, 16> config{};
} ide;

// Clearing comes after setting, so a bit named in both arguments ends up clear.
void change_status(u8 set, u8 clear) { ide.status = (ide.status | set) & ~clear; }

// Raising the line also latches MASTER_INTERRUPT. Dropping it leaves that latch alone: the guest
// clears it by writing the bus master's status.
void set_interrupt(bool asserted) {
    ide.interrupt_pending = asserted;
    if (asserted) ide.master.status |= MASTER_INTERRUPT;
    notify(ide.interface.interrupt, asserted);
}

// Taking DATA_REQUEST away makes the data port refuse accesses until the step has run, so the host
// can't touch the buffer in between. One timer serves all steps, so only one can be due at a time.
void busy_until(Step step, double time) {
    change_status(BUSY, DATA_REQUEST);
    timer_adjust(ide.timers.command, time, step);
}

// The IDENTIFY block.

void set_feature(int word, u16 value) { store_le<u16>(&ide.features[2 * word], value); }

// IDENTIFY text holds the first character of each pair in the high byte of its word, hence `i ^
// 1`. "1.0" at word 23 puts '1' in byte 47, '.' in 46, '0' in 49 and a space in 48. The length
// must be even, or the last character falls outside the field.
void set_feature_text(int first_word, std::size_t length, std::string_view text) {
    for (std::size_t i = 0; i < length; ++i) ide.features[2 * first_word + (i ^ 1)] = i < text.size() ? text[i] : ' ';
}

// Needs the geometry in place first. Words not set here are 0, as init has just cleared the block.
void build_features() {
    constexpr std::pair<int, u16> FIXED_WORDS[] = {
        {0, 0x045A},                                         // a fixed disk
        {22, 4},                                             // ECC bytes
        {47, 0x8001},                                        // sectors in a block
        {49, 0x0F03},                                        // LBA and DMA
        {51, 2},      {52, 2},      {53, 3},                 // timing modes; words 54 to 70 are valid
        {62, 0x0007}, {63, 0x0407}, {64, 0x0003},            // DMA and PIO modes
        {65, 120},    {66, 120},    {67, 333},    {68, 120}, // cycle times
    };
    for (const auto& [word, value] : FIXED_WORDS) set_feature(word, value);
    for (const int word : {1, 54}) set_feature(word, ide.cylinders);
    for (const int word : {3, 55}) set_feature(word, ide.heads);
    for (const int word : {6, 56}) set_feature(word, ide.sectors);
    // The capacity in sectors, as 32 bits over two words, low word first. 1024 cylinders of 16
    // heads and 63 sectors give 1,032,192.
    for (const int word : {57, 60, 100})
        store_le<u32>(&ide.features[2 * word], u32{ide.cylinders} * ide.heads * ide.sectors);
    set_feature_text(10, 20, "00000000000000000000");
    set_feature_text(23, 8, "1.0");
    set_feature_text(27, 40, "Kalp Compressed Hard Disk");
}

// Sector addresses.

u32 linear_sector() {
    // In LBA mode the same registers hold one number: the head's four bits are bits 24 to 27, the
    // cylinder bits 8 to 23 and the sector bits 0 to 7.
    if (ide.drive_head & LBA_MODE) return u32{ide.head} << 24 | ide.cylinder << 8 | ide.sector;
    // Sectors count from 1, cylinders and heads from 0. With 16 heads and 63 sectors, cylinder 2,
    // head 3, sector 5 is (2 * 16 + 3) * 63 + 5 - 1 = 2209.
    return (u32{ide.cylinder} * ide.heads + ide.head) * ide.sectors + ide.sector - 1;
}

void advance_address() {
    if (ide.drive_head & LBA_MODE) {
        // The carry relies on the widths of the fields: from 0x00FFFF the sector wraps to 0 and
        // the cylinder goes from 0x00FF to 0x0100, which makes 0x010000.
        if (++ide.sector == 0 && ++ide.cylinder == 0) ++ide.head;
    } else if (ide.sector++ >= ide.sectors) {
        // The test saw the sector before its increment, so with 63 sectors a track, 62 moves on to
        // 63, and 63 comes here to start the next head at 1.
        ide.sector = 1;
        if (++ide.head >= ide.heads) {
            ide.head = 0;
            ++ide.cylinder;
        }
    }
    ide.next_lba = linear_sector();
}

// The bus master.

void fetch_descriptor() {
    BusMaster& master = ide.master;
    std::array<u8, 8> entry;
    // An entry is eight bytes in little-endian order: address, length, flags. On a big-endian CPU
    // the XOR with 3 turns byte addresses 0, 1, 2, 3 of each word into 3, 2, 1, 0, so that the
    // bytes still arrive in that order.
    for (u8& byte : entry) byte = cpunum_read_byte(master.cpu, master.descriptor++ ^ master.address_xor);
    const u32 length = load_le<u16>(&entry[4]) & ~1;
    master.address = load_le<u32>(&entry[0]) & ~1;
    // A length of 0 stands for 64 KiB. As bit 0 is dropped first, `bytes_left` is at least 2 after
    // a fetch, and the countdown in move_buffer_by_dma can't pass below 0.
    master.bytes_left = length ? length : 64_KiB;
    master.last_buffer = bit(entry[7], 7);
}

// The place in the descriptor carries over between calls, so sectors and descriptors need not line
// up. With a first descriptor of 768 bytes, one sector leaves 256 of them; the next sector uses
// those up and then fetches another descriptor halfway through.
void move_buffer_by_dma(bool to_memory) {
    BusMaster& master = ide.master;
    for (u8& byte : ide.buffer) {
        if (master.bytes_left == 0) {
            if (master.last_buffer) return;
            fetch_descriptor();
        }
        --master.bytes_left;
        if (to_memory)
            cpunum_write_byte(master.cpu, master.address++, byte);
        else
            byte = cpunum_read_byte(master.cpu, master.address++);
    }
}

// Passwords.

bool locked() { return ide.master_password.locks || ide.user_password.locks; }

// The timer's callback undoes this, setting READY and clearing FAILED, so the drive answers
// normally again after the delay.
void security_error() {
    change_status(FAILED, READY);
    timer_adjust(ide.timers.security, SECURITY_ERROR_TIME);
}

// Runs once the host has filled a whole sector, of which the first 34 bytes count. The one sector
// is tried against both passwords, but if they differ and both lock, it takes a second command to
// open the drive.
void try_passwords() {
    for (Password* password : {&ide.user_password, &ide.master_password})
        if (std::ranges::equal(slice(password->bytes, 0, PASSWORD_BYTES), slice(ide.buffer, 0, PASSWORD_BYTES)))
            password->locks = false;
    change_status(0, BUSY | DATA_REQUEST | FAILED);
    locked() ? security_error() : change_status(READY, 0);
}

// Transfers.

/// What follows each access to the disk. False if that failed.
bool conclude_sector(bool moved) {
    change_status(DATA_REQUEST | SEEK_COMPLETE, BUSY | FAILED);
    ide.error = moved ? NO_ERROR : BAD_SECTOR;
    if (!moved) {
        ide.status |= FAILED;
        // The bus master learns of the failure too, so a guest watching only its status sees the
        // transfer stop with an error.
        ide.master.status = (ide.master.status | MASTER_ERROR) & ~ACTIVE;
        // Raised at once, however many sectors the current block still has.
        set_interrupt(true);
        return false;
    }
    // After the last sector the registers stay on it: three sectors from LBA 10 leave the address
    // at 12.
    if (ide.sector_count != 1) advance_address();
    // The count is still that from before this sector, so 1 means the last. A READ_MULTIPLE of 8
    // sectors in blocks of 4 starts with `sectors_until_int` at 1 and interrupts at sectors 1, 5
    // and 8.
    if (--ide.sectors_until_int == 0 || ide.sector_count == 1) {
        ide.sectors_until_int = ide.command == READ_MULTIPLE || ide.command == WRITE_MULTIPLE ? ide.block_count : 1;
        set_interrupt(true);
    }
    return true;
}

void continue_reading();

void read_sector() {
    // Without a disk the read counts as failed. On success by port, the sector now waits in the
    // buffer, and read_data carries on when the host has taken it all.
    if (!conclude_sector(ide.disk && hard_disk_read(*ide.disk, linear_sector(), 1, ide.buffer))) return;
    if (!ide.dma_active) return;
    move_buffer_by_dma(true);
    continue_reading();
}

void continue_reading() {
    ide.buffer_offset = 0;
    ide.status &= ~DATA_REQUEST;
    if (locked()) {
        security_error();
        ide.sector_count = 0;
    }
    // The test for 0 keeps the unsigned count from wrapping when a locked drive has just cut the
    // command short.
    if (ide.sector_count == 0 || --ide.sector_count == 0) {
        ide.master.status &= ~ACTIVE;
        ide.dma_active = false;
    } else if (ide.command != READ_MULTIPLE || ide.dma_active) {
        busy_until(READ_SECTOR, SECTOR_TIME);
    } else if (ide.sectors_until_int == 1) {
        // The next sector opens a block and will interrupt, so the drive is briefly busy first.
        // Inside a block, the branch below refills the buffer at once, with no wait and no
        // interrupt.
        busy_until(READ_SECTOR, BLOCK_TIME);
    } else {
        read_sector();
    }
}

// Memory is read first and the disk written a sector's time later, so the buffer must stay
// untouched until the timer fires.
void write_by_dma() {
    move_buffer_by_dma(false);
    busy_until(WRITE_SECTOR, SECTOR_TIME);
}

void write_sector() {
    // Success raises DATA_REQUEST again, which invites the host to send the next sector; the lines
    // below withdraw it when none is left.
    if (!conclude_sector(ide.disk && hard_disk_write(*ide.disk, linear_sector(), 1, ide.buffer))) return;
    if (ide.sector_count == 0 || --ide.sector_count == 0) {
        ide.status &= ~DATA_REQUEST;
        ide.dma_active = false;
    }
    if (ide.dma_active) write_by_dma();
}

void continue_writing() {
    ide.buffer_offset = 0;
    // The sector just received is a password, and must not reach the disk.
    if (ide.command == SECURITY_UNLOCK) return try_passwords();
    // Inside a block, sectors go to the disk at once. The one that will raise the interrupt takes
    // the usual sector time.
    if (ide.command == WRITE_MULTIPLE && ide.sectors_until_int != 1) return write_sector();
    busy_until(WRITE_SECTOR, SECTOR_TIME);
}

void run_step(int step) {
    if (step == READ_SECTOR) return read_sector();
    if (step == WRITE_SECTOR) return write_sector();
    // Only IDENTIFY asks for the data request here, as its buffer was filled when the command
    // came.
    change_status(step == INTERRUPT_WITH_DATA ? DATA_REQUEST : 0, BUSY);
    set_interrupt(true);
}

/// Once both the drive and the bus master have been told to. The command says which way the sectors go: following the
/// bus master's direction bit instead would have a read that disagrees with it write memory's bytes to the disk.
void start_dma() {
    // Called both for the drive's command and for the start bit, in whichever order the guest
    // gives them. The first call returns here and the second one starts the transfer.
    if (!ide.dma_active || !(ide.master.command & START)) return;
    ide.command == READ_DMA ? busy_until(READ_SECTOR, SECTOR_TIME) : write_by_dma();
}

// Cases that return have their interrupt raised later, by a timer step or after the first sector;
// cases that break fall through to an immediate one. Writing a command also acknowledges an
// interrupt still pending.
void handle_command(u8 command) {
    set_interrupt(false);
    timer_enable(ide.timers.command, false);
    // Every command starts clean, those that only set a parameter too: an error left by the last must not seem theirs.
    // What the last still had to do is dropped with it, where the documented steps, each a timer of its own, would
    // still bring that command's sector or interrupt in the middle of this one.
    change_status(0, BUSY | DATA_REQUEST | FAILED);
    ide.command = command;
    ide.buffer_offset = 0;
    ide.dma_active = command == READ_DMA || command == WRITE_DMA;
    // A DMA transfer interrupts once, at its end: with 8 sectors the count runs from 8 to 0 as the
    // last one moves. Other commands interrupt at their first sector.
    ide.sectors_until_int = ide.dma_active ? ide.sector_count : 1;
    switch (command) {
    case READ_SECTORS:
    case READ_SECTORS_ONCE: return busy_until(READ_SECTOR, SECTOR_TIME);
    case READ_MULTIPLE: return busy_until(READ_SECTOR, linear_sector() == ide.next_lba ? NO_SEEK_TIME : SEEK_TIME);
    case WRITE_SECTORS:
    // No interrupt here: the host sends the first sector as soon as it sees the data request.
    case WRITE_MULTIPLE: return change_status(DATA_REQUEST, 0);
    case READ_DMA:
    case WRITE_DMA: return start_dma();
    case IDENTIFY:
        // A count of 1 lets continue_reading end the command once the host has read the 512 bytes.
        ide.sector_count = 1;
        ide.buffer = ide.features;
        ide.status |= SEEK_COMPLETE;
        ide.error = NO_ERROR;
        return busy_until(INTERRUPT_WITH_DATA, COMMAND_TIME);
    case SET_FEATURES: return busy_until(INTERRUPT, COMMAND_TIME);
    case SET_PARAMETERS:
        ide.sectors = low_byte(ide.sector_count);
        // The register holds the highest head number, so 15 means 16 heads.
        ide.heads = ide.head + 1;
        break;
    case SET_MULTIPLE: ide.block_count = ide.sector_count; break;
    case SET_MAX_ADDRESS: break;
    case SECURITY_UNLOCK: ide.status |= DATA_REQUEST; break;
    default:
        // Aborted, as a drive does: left without an answer, a host waits for the command to end until it gives up.
        ide.status |= FAILED;
        ide.error = ABORTED;
        break;
    }
    set_interrupt(true);
}

// The registers.

bool takes_data() {
    return ide.command == WRITE_SECTORS || ide.command == WRITE_MULTIPLE || ide.command == SECURITY_UNLOCK;
}

/// Only a command that reads gives its buffer to the host: reading the port while a write waits for its sector would
/// end that sector as though it had been read.
u32 read_data(int size) {
    if (!(ide.status & DATA_REQUEST) || takes_data() || ide.command == WRITE_DMA) return 0;
    u32 value = 0;
    // The lowest lane takes the earliest byte: 0x34 then 0x12 read as 0x1234. The bound stops an
    // access that would run past the buffer.
    for (int lane = 0; lane < size && ide.buffer_offset < SECTOR_BYTES; ++lane)
        value |= u32{ide.buffer[ide.buffer_offset++]} << 8 * lane;
    // The value has been collected by now, which matters because this call may refill the buffer
    // with the next sector.
    if (ide.buffer_offset >= SECTOR_BYTES) continue_reading();
    return value;
}

void write_data(int size, u32 value) {
    if (!(ide.status & DATA_REQUEST) || !takes_data()) return;
    for (int lane = 0; lane < size && ide.buffer_offset < SECTOR_BYTES; ++lane)
        ide.buffer[ide.buffer_offset++] = low_byte(value >> 8 * lane);
    if (ide.buffer_offset >= SECTOR_BYTES) continue_writing();
}

u8 read_status(bool acknowledge) {
    u8 status = ide.status;
    // The index timer has no callback and serves as a stopwatch. The first read after more than a
    // turn reports INDEX and starts it again, so a guest that counts turns sees the bit in one
    // read at a time.
    if (timer_timeelapsed(ide.timers.index) > TURN_TIME) {
        status |= INDEX;
        timer_adjust(ide.timers.index, TIME_NEVER);
    }
    // Only the status register acknowledges; the copy at 3F6 lets a guest look without losing the
    // interrupt.
    if (acknowledge && ide.interrupt_pending) set_interrupt(false);
    // A guest that polls gets through its wait sooner.
    if (get_active_cpu() >= 0) activecpu_adjust_icount(-STATUS_READ_CYCLES);
    return status;
}

u32 read_register(Offset address, int size) {
    switch (address) {
    case DATA: return read_data(size);
    case ERROR: return ide.error;
    case SECTOR_COUNT: return low_byte(ide.sector_count);
    case SECTOR: return ide.sector;
    case CYLINDER_LOW: return low_byte(ide.cylinder);
    case CYLINDER_HIGH: return high_byte(ide.cylinder);
    case DRIVE_HEAD: return ide.drive_head;
    case STATUS_COMMAND: return read_status(true);
    case STATUS_CONTROL: return read_status(false);
    case CONFIG_UNKNOWN: return ide.config_unknown;
    case CONFIG_INDEX: return ide.config_index;
    case CONFIG_DATA: return ide.config_index < ide.config.size() ? ide.config[ide.config_index] : 0;
    }
    if (logging()) logerror("%08X:unknown IDE read at %03X, size=%d\n", activecpu_get_previouspc(), address, size);
    return 0;
}

void write_register(Offset address, int size, u32 value) {
    const u8 data = low_byte(value);
    switch (address) {
    case DATA: write_data(size, value); break;
    case ERROR: ide.precomp_offset = data; break;
    // Writing 0 asks for 256 sectors. The register still reads back as 0, since only the low byte
    // is returned.
    case SECTOR_COUNT: ide.sector_count = data ? data : 256; break;
    case SECTOR: ide.sector = data; break;
    case CYLINDER_LOW: set_low_byte(ide.cylinder, data); break;
    case CYLINDER_HIGH: set_high_byte(ide.cylinder, data); break;
    case DRIVE_HEAD:
        ide.drive_head = data;
        ide.head = data & 0x0F;
        break;
    case STATUS_COMMAND: handle_command(data); break;
    case STATUS_CONTROL:
        ide.adapter_control = data;
        if (!(data & SOFTWARE_RESET)) break;
        // The drive looks busy until the timer calls ide_controller_reset. Setting the bit starts
        // the reset, and clearing it does nothing further.
        change_status(BUSY, READY);
        timer_adjust(ide.timers.reset, RESET_TIME);
        break;
    case CONFIG_UNKNOWN: ide.config_unknown = data; break;
    case CONFIG_INDEX: ide.config_index = data; break;
    case CONFIG_DATA:
        if (ide.config_index < ide.config.size()) ide.config[ide.config_index] = data;
        break;
    }
}

void write_master_command(u8 data) {
    BusMaster& master = ide.master;
    // True only when START goes from 0 to 1. Writing 0x09 over 0x00 starts; writing 0x09 again
    // does not, so the place in the table is kept.
    const bool starting = data & ~master.command & START;
    master.command = data & (START | TO_MEMORY);
    set_bits(master.status, ACTIVE, data & START);
    if (!starting) return;
    master.descriptor = master.table;
    master.bytes_left = 0;
    master.last_buffer = false;
    // The table and the data lie in the memory of the CPU making this write. Outside any CPU's
    // turn the index is negative, and CPU 0 stands in.
    master.cpu = std::max(get_active_cpu(), 0);
    master.address_xor = cpunum_interface(master.cpu).bus.endianess == std::endian::big ? 3 : 0;
    start_dma();
}

void write_master_status(u8 data) {
    // Error and interrupt clear where a 1 is written, while the DMA_CAPABLE bits take the written
    // value. Status 0x06 written with 0x64 becomes 0x62: the interrupt is cleared, the error
    // stays, both capable bits are set.
    const u8 cleared = DMA_CAPABLE | (data & (MASTER_ERROR | MASTER_INTERRUPT));
    ide.master.status = (ide.master.status & ~cleared) | (data & DMA_CAPABLE);
}

/// The bytes of a wide bus that an access touches.
struct Lanes {
    // The mask has zeros where bytes are touched. At offset 0x7C of a 32-bit bus, mask 0x00FFFFFF
    // gives first 3, address 0x1F3, size 1 and shift 24. The remainder covers an access that
    // touches nothing, which would otherwise shift by the whole width.
    template <typename Word> Lanes(Offset offset, Word mem_mask) {
        const Word touched = ~mem_mask;
        const int first = std::countr_zero(touched) / 8 % sizeof(Word);
        address = offset * sizeof(Word) + first;
        size = std::popcount(touched) / 8;
        shift = 8 * first;
    }

    Offset address;
    int size, shift;
};

template <typename Word> Word read_lanes(Offset offset, Word mem_mask) {
    const Lanes lanes(offset, mem_mask);
    return read_register(lanes.address, lanes.size) << lanes.shift;
}

template <typename Word> void write_lanes(Offset offset, Word data, Word mem_mask) {
    const Lanes lanes(offset, mem_mask);
    write_register(lanes.address, lanes.size, data >> lanes.shift);
}

// Two names are easily confused: "bus_master_descriptor" is the table address the guest wrote, and
// "dma_descriptor" is the place reached in it. Of the passwords only the locks are saved, so the
// machine must supply the bytes again.
void register_state() {
    StateSection("ide")
        .add("adapter_control", ide.adapter_control)
        .add("status", ide.status)
        .add("error", ide.error)
        .add("command", ide.command)
        .add("interrupt_pending", ide.interrupt_pending)
        .add("precomp_offset", ide.precomp_offset)
        .add("buffer", ide.buffer)
        .add("features", ide.features)
        .add("buffer_offset", ide.buffer_offset)
        .add("sector_count", ide.sector_count)
        .add("block_count", ide.block_count)
        .add("sectors_until_int", ide.sectors_until_int)
        .add("dma_active", ide.dma_active)
        .add("dma_cpu", ide.master.cpu)
        .add("dma_address_xor", ide.master.address_xor)
        .add("dma_last_buffer", ide.master.last_buffer)
        .add("dma_address", ide.master.address)
        .add("dma_descriptor", ide.master.descriptor)
        .add("dma_bytes_left", ide.master.bytes_left)
        .add("bus_master_command", ide.master.command)
        .add("bus_master_status", ide.master.status)
        .add("bus_master_descriptor", ide.master.table)
        .add("cur_cylinder", ide.cylinder)
        .add("cur_sector", ide.sector)
        .add("cur_head", ide.head)
        .add("cur_head_reg", ide.drive_head)
        .add("cur_lba", ide.next_lba)
        .add("num_cylinders", ide.cylinders)
        .add("num_sectors", ide.sectors)
        .add("num_heads", ide.heads)
        .add("config_unknown", ide.config_unknown)
        .add("config_register", ide.config)
        .add("config_register_num", ide.config_index)
        .add("master_password_enable", ide.master_password.locks)
        .add("user_password_enable", ide.user_password.locks);
}

/// Disks come and go within a run, but the timers and the saved items last to its end.
void start_run() {
    ide.timers = {.command = timer_alloc(run_step, TimerLife::run),
                  .reset = timer_alloc(ide_controller_reset, TimerLife::run),
                  .security = timer_alloc([](int) { change_status(READY, FAILED); }, TimerLife::run),
                  .index = timer_alloc(nullptr, TimerLife::run)};
    register_state();
}

void cancel_steps() {
    // The index timer is left out because it has no step to run.
    for (const Timer timer : {ide.timers.command, ide.timers.reset, ide.timers.security}) timer_enable(timer, false);
}

} // namespace

bool ide_controller_init_custom(int, const IdeInterface& interface, ChdFile* disk) {
    if (!ide.timers.command) start_run();
    // A step left from the previous disk would otherwise fire into the fresh state.
    cancel_steps();
    // The new value is built in full before it is assigned, so `ide.timers` is still the old one
    // when copied. Registers, passwords and changes made to the IDENTIFY block are lost.
    ide = {.interface = interface, .timers = ide.timers, .disk = hard_disk_open(disk)};
    // Every transfer moves exactly one 512-byte buffer, so another sector size can't be served.
    if (ide.disk && hard_disk_get_info(*ide.disk).sector_bytes != SECTOR_BYTES) ide.disk.reset();
    if (ide.disk) {
        const HardDiskInfo& info = hard_disk_get_info(*ide.disk);
        ide.cylinders = info.cylinders;
        ide.heads = info.heads;
        ide.sectors = info.sectors;
    }
    build_features();
    // False only if a disk was given and could not be used.
    return ide.disk || !disk;
}

bool ide_controller_init(int which, const IdeInterface& interface) {
    return ide_controller_init_custom(which, interface, get_disk_handle(0));
}

/// The documented reset sets the status, the error, the buffer's place and the password locks, and leaves alone the
/// steps that the last command still had due and the DMA under way, so that a read cut short by a reset would still
/// hand over its sector and raise its interrupt afterwards; here the reset ends the command with them, as a drive's
/// reset does.
void ide_controller_reset(int) {
    cancel_steps();
    ide.status = READY | SEEK_COMPLETE;
    ide.error = DIAGNOSTICS_PASSED;
    ide.buffer_offset = 0;
    ide.dma_active = false;
    // A password that the guest had already satisfied locks again; an empty one does not.
    for (Password* password : {&ide.user_password, &ide.master_password}) password->locks = !password->bytes.empty();
    set_interrupt(false);
}

// The live block: a change shows at the next IDENTIFY, which copies it into the buffer.
std::span<u8, 512> ide_get_features(int) { return ide.features; }

// Locks at once, without a reset. Set passwords after init, which drops them.
void ide_set_master_password(int, std::span<const u8> password) { ide.master_password = {password, !password.empty()}; }
void ide_set_user_password(int, std::span<const u8> password) { ide.user_password = {password, !password.empty()}; }

u16 ide_bus_0_r(bool control_block, Offset offset) {
    const Offset address = (control_block ? CONTROL_BLOCK : DATA) + offset;
    return read_register(address, address == DATA ? 2 : 1);
}

void ide_bus_0_w(bool control_block, Offset offset, u16 data) {
    // The size matters to the data register alone, as the others take just the low byte.
    write_register((control_block ? CONTROL_BLOCK : DATA) + offset, 2, data);
}

u16 ide_controller16_0_r(Offset offset, u16 mem_mask) { return read_lanes(offset, mem_mask); }
void ide_controller16_0_w(Offset offset, u16 data, u16 mem_mask) { write_lanes(offset, data, mem_mask); }
u32 ide_controller32_0_r(Offset offset, u32 mem_mask) { return read_lanes(offset, mem_mask); }
void ide_controller32_0_w(Offset offset, u32 data, u32 mem_mask) { write_lanes(offset, data, mem_mask); }

u32 ide_bus_master32_0_r(Offset offset, u32 mem_mask) {
    switch (Lanes(offset, mem_mask).address) {
    case MASTER_COMMAND:
    case MASTER_STATUS: return ide.master.command | ide.master.status << 16;
    case MASTER_TABLE: return ide.master.table; // read back as written, as a driver that checks it expects
    default: return ~u32{0};
    }
}

void ide_bus_master32_0_w(Offset offset, u32 data, u32 mem_mask) {
    // The command goes first when one write covers both. ACTIVE, which it sets, survives the
    // status write that follows.
    if (offset == 0 && accessing_lsb(mem_mask)) write_master_command(low_byte(data));
    if (offset == 0 && accessing_lsb(mem_mask >> 16)) write_master_status(low_byte(data >> 16));
    // The table address is kept on a four-byte boundary. A partial write changes only the bytes it
    // touches.
    if (offset == MASTER_TABLE / 4) combine_data(ide.master.table, data & ~3, mem_mask);
}
