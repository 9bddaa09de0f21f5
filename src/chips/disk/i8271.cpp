// The Intel 8271 floppy disc controller.
#include "chips/disk/i8271.h"

#include "base/bits.h"
#include "chips/disk/sector_search.h"
#include "core/timer.h"
#include "media/floppy_drive.h"

#include <array>

namespace {

// The gap before each byte's data request. A 256-byte sector therefore takes at least 256 * 64 us,
// about 16.4 ms, however quickly the host answers.
constexpr double DATA_REQUEST_DELAY = time_in_usec(64);
constexpr double COMPLETION_DELAY = time_in_usec(128);
constexpr int DRIVES = 2, MAX_PARAMETERS = 5;

enum Status : u8 {
    NON_DMA_REQUEST = 0x04,
    INTERRUPT_REQUEST = 0x08,
    RESULT_FULL = 0x10,
    PARAMETER_FULL = 0x20,
    COMMAND_FULL = 0x40,
    BUSY = 0x80,
};

// Kept apart from the status register, and left alone by a reset. TO_HOST is 0x02, so direction()
// hands the interface 0 or 2, not 0 or 1.
enum Flag : u8 { DATA_REQUEST = 0x01, TO_HOST = 0x02 };

// The bits of special register 0x23. The controller also changes WRITE_ENABLE and STEP_IN by
// itself as commands run, so the register can read back differently from what was last written to
// it.
enum DriveControl : u8 { WRITE_ENABLE = 0x01, STEP = 0x02, STEP_IN = 0x04, MOTOR = 0x08, SIDE = 0x20 };

enum Command : u8 {
    WRITE_DATA_128 = 0x0A,
    WRITE_DATA = 0x0B,
    READ_DATA_128 = 0x12,
    READ_DATA = 0x13,
    READ_ID = 0x1B,
    SEEK = 0x29,
    READ_DRIVE_STATUS = 0x2C,
    SPECIFY = 0x35,
    WRITE_SPECIAL_REGISTER = 0x3A,
    READ_SPECIAL_REGISTER = 0x3D,
};

/// The parameters each command takes; -1 for a code that keeps the count of the command before.
constexpr std::array<s8, 64> PARAMETER_COUNTS = [] {
    std::array<s8, 64> counts{};
    counts.fill(-1);
    for (const auto& [code, count] : std::initializer_list<std::pair<int, s8>>{{0x00, 5},
                                                                               {0x04, 5},
                                                                               {0x0A, 2},
                                                                               {0x0B, 3},
                                                                               {0x0E, 2},
                                                                               {0x0F, 3},
                                                                               {0x12, 2},
                                                                               {0x13, 3},
                                                                               {0x16, 2},
                                                                               {0x17, 3},
                                                                               {0x1B, 3},
                                                                               {0x1E, 2},
                                                                               {0x1F, 3},
                                                                               {0x23, 5},
                                                                               {0x29, 1},
                                                                               {0x2C, 0},
                                                                               {0x35, 4},
                                                                               {0x3A, 2},
                                                                               {0x3D, 1}})
        counts[code] = count;
    return counts;
}();

// What an access to the data register does: READING and READING_IDS hand out buffer bytes, WRITING
// takes them in. The kind also tells sector_finished() what to do once the buffer is through.
enum Transfer { NONE, READING, WRITING, READING_IDS };

// The track is where the controller believes the head to be, not where the drive has it. Seeks are
// measured from it and sector ids are checked against it, and the host can overwrite it.
struct DriveTable {
    u8 track = 0, bad_track_1 = 0, bad_track_2 = 0;
};

// One command at a time: its parameters gather here, then its sectors or ids pass one by one
// through the buffer.
struct Controller {
    I8271Interface interface;
    u8 flags = 0;
    u8 command = 0, raw_command = 0;
    u8 status = 0, result = 0, parameter = 0, reset_register = 0, data = 0;
    int expected = 0, received = 0;
    std::array<u8, MAX_PARAMETERS> parameters{};
    std::array<DriveTable, DRIVES> drives{};
    u8 mode = 0;
    int drive = 0, side = 0;
    u8 drive_control = 0;
    u8 step_rate = 0, head_settle = 0, index_count = 0, head_load = 0;

    Transfer transfer = NONE;
    int sector = 0, size_code = 0;
    int count = 0; ///< sectors or ids still to come; from 0 it counts on past zero
    // Found by the id search and kept until the transfer ends, because a sector being written
    // reaches the disc only after its last byte has come from the host.
    int data_id = 0;
    // The next byte in the buffer, and how many are still to pass. When remaining is 0 no transfer
    // is open, and the data register does not touch the buffer.
    std::size_t index = 0, remaining = 0;
    // Holds the longest sector that a three-bit size code can name: 128 << 7 = 16384 bytes.
    std::array<u8, 16_KiB> buffer{};

    // At most one of the two is pending, since arming either cancels the other.
    Timer data_timer, completion_timer;
};

// The single chip. The timer callbacks and the register functions all work on it, so there can be
// no second controller beside it.
Controller fdc;

ImageSlot& selected() { return floppy_slot(fdc.drive); }

bool dma_mode() { return !(fdc.mode & 0x01); }

// The host's callback runs only when the line really changes, so raising an interrupt that is
// already up is silent.
void set_interrupt(bool on) {
    const u8 before = fdc.status;
    set_bits(fdc.status, INTERRUPT_REQUEST, on);
    if (before != fdc.status && fdc.interface.interrupt) fdc.interface.interrupt(fdc.status & INTERRUPT_REQUEST);
}

int direction() { return fdc.flags & TO_HOST; }

// The data timer's callback, one call for each byte. Without DMA the byte is announced by an
// interrupt and NON_DMA_REQUEST; with DMA only the request line moves and the interrupt is left
// for the end of the command.
void data_request_on(int) {
    fdc.flags |= DATA_REQUEST;
    if (!dma_mode()) {
        fdc.status |= NON_DMA_REQUEST;
        set_interrupt(true);
    } else {
        fdc.status &= ~NON_DMA_REQUEST;
        if (fdc.interface.dma_request) fdc.interface.dma_request(1, direction());
    }
}

// Undoes data_request_on() as the host touches the data register. Without DMA this also takes the
// interrupt down, so that the next byte can raise it anew.
void data_request_off() {
    fdc.flags &= ~DATA_REQUEST;
    if (!dma_mode()) {
        fdc.status &= ~NON_DMA_REQUEST;
        set_interrupt(false);
    } else if (fdc.interface.dma_request) {
        fdc.interface.dma_request(0, direction());
    }
}

void arm_data_request() {
    timer_adjust(fdc.completion_timer, TIME_NEVER);
    timer_adjust(fdc.data_timer, DATA_REQUEST_DELAY);
}

// The completion timer's callback, the end of transfers, seeks and commands that failed. BUSY goes
// down and the result is marked full before the interrupt is raised, so a handler can read the
// result at once.
void complete(int) {
    fdc.transfer = NONE;
    fdc.status = (fdc.status & ~(BUSY | NON_DMA_REQUEST)) | RESULT_FULL;
    set_interrupt(true);
    fdc.drive_control &= ~WRITE_ENABLE;
}

void arm_completion() {
    timer_adjust(fdc.data_timer, TIME_NEVER);
    timer_adjust(fdc.completion_timer, COMPLETION_DELAY);
}

// For commands without a result: no interrupt, and RESULT_FULL stays as it was.
void complete_silently() { fdc.status &= ~(BUSY | NON_DMA_REQUEST); }

// For commands that answer at once: the result is ready before the host's write returns, and no
// interrupt tells of it.
void complete_with_result() { fdc.status = (fdc.status & ~(BUSY | NON_DMA_REQUEST)) | RESULT_FULL; }

// Opens the buffer for the given number of bytes. When reading, the caller has already filled it;
// when writing, the host fills it through transfer_step().
void start_transfer(Transfer transfer, std::size_t length) {
    fdc.transfer = transfer;
    set_bits(fdc.flags, TO_HOST, transfer != WRITING);
    fdc.index = 0;
    fdc.remaining = length;
    arm_data_request();
}

std::size_t sector_bytes() { return sector_length(fdc.size_code); }

/// Finds the wanted sector on the current track. A search that sees the index hole twice ends in "sector not found",
/// and so does a sector of that number whose id names another track: that search could end with no result code, which
/// would report a read or write that never happened as a success.
bool find_sector() {
    // Looks for at most two turns of the disc. Only the low byte of the sector number counts, as
    // an id holds no more.
    const auto id =
        find_sector_id(selected(), fdc.side, 2, [](const SectorId& found) { return found.R == u8(fdc.sector); });
    if (!id || id->C != fdc.drives[fdc.drive].track) {
        fdc.result |= I8271_SECTOR_NOT_FOUND;
        return false;
    }
    fdc.data_id = id->data_id;
    return true;
}

/// A sector that the disc could not give ends the command with a data CRC error, the chip's code for data that do not
/// check, and none of its bytes are handed over, as they are not the sector's. The documented chip, which finds no
/// data that do not check, has no such code among its results.
void read_next_sector() {
    if (!find_sector()) return arm_completion();
    const std::span<u8> bytes = std::span(fdc.buffer).first(sector_bytes());
    if (!floppy_drive_read_sector_data(selected(), fdc.side, fdc.data_id, bytes)) {
        fdc.result |= I8271_DATA_CRC_ERROR;
        return arm_completion();
    }
    start_transfer(READING, bytes.size());
}

// Only finds the place and asks for the bytes; sector_finished() writes them once all have
// arrived.
void write_next_sector() {
    if (!find_sector()) return arm_completion();
    start_transfer(WRITING, sector_bytes());
}

// Takes the next id to pass the head, whatever its track or number. With none to be found, a
// default id is handed over, and the command goes on with no error.
void read_next_id() {
    const std::optional<SectorId> id = floppy_drive_get_next_id(selected(), fdc.side);
    const SectorId shown = id.value_or(SectorId{});
    fdc.buffer[0] = shown.C;
    fdc.buffer[1] = shown.H;
    fdc.buffer[2] = shown.R;
    fdc.buffer[3] = shown.N;
    start_transfer(READING_IDS, 4);
}

/// One more sector or id is done; 0 sectors asked for goes on until one is not found.
bool last_one() { return --fdc.count == 0; }

void sector_finished() {
    switch (fdc.transfer) {
    // The search for the next sector starts as the host takes the last byte of this one. From
    // sector 5 with a count of 3, sectors 5, 6 and 7 are read, and the count reaching 0 ends the
    // command.
    case READING: ++fdc.sector; return last_one() ? arm_completion() : read_next_sector();
    case WRITING:
        // The codes have none for a fault of the drive: a sector that did not reach the disc is told as a disc that
        // may not be written, and ends the command.
        if (!floppy_drive_write_sector_data(selected(), fdc.side, fdc.data_id,
                                            std::span(fdc.buffer).first(sector_bytes()), false)) {
            fdc.result |= I8271_WRITE_PROTECTED;
            return arm_completion();
        }
        ++fdc.sector;
        return last_one() ? arm_completion() : write_next_sector();
    case READING_IDS: return last_one() ? arm_completion() : read_next_id();
    case NONE: return;
    }
}

/// Outside a transfer the data register only holds its byte.
void transfer_step() {
    if (fdc.remaining == 0 || fdc.index >= fdc.buffer.size()) return;
    if (fdc.transfer == WRITING)
        fdc.buffer[fdc.index] = fdc.data;
    else
        fdc.data = fdc.buffer[fdc.index];
    // The counters move before the end is tested, because sector_finished() may start the next
    // transfer, which sets both of them again.
    ++fdc.index;
    if (--fdc.remaining == 0)
        sector_finished();
    else
        arm_data_request();
}

void step(int tracks) {
    set_bits(fdc.drive_control, STEP_IN, tracks > 0);
    floppy_drive_seek(selected(), tracks);
}

void seek(int track) {
    DriveTable& table = fdc.drives[fdc.drive];
    if (track > 0) {
        // A relative move from the believed track: with 10 in the table, a seek to 12 steps 2
        // inwards. If the table is wrong, the head ends up wrong by as much.
        step(track - table.track);
        table.track = u8(track);
        return;
    }
    ImageSlot& drive = selected();
    // Track 0 is found by the drive's sensor and not by the table, so this seek brings the two
    // back into agreement. The limit of 255 steps ends the loop on a drive whose sensor never
    // answers.
    for (int steps = 0; steps < 255 && !floppy_drive_get_flag_state(drive, FLOPPY_TRACK_0); ++steps)
        floppy_drive_seek(drive, -1);
    // The error is added to the result and the command carries on; a read or write still searches
    // for its sector afterwards.
    if (!floppy_drive_get_flag_state(drive, FLOPPY_TRACK_0)) fdc.result |= I8271_TRACK_0_NOT_FOUND;
    table.track = 0;
    fdc.drive_control &= ~STEP_IN;
}

bool ready() { return floppy_drive_get_flag_state(selected(), FLOPPY_READY); }
bool protected_disc() { return floppy_drive_get_flag_state(selected(), FLOPPY_WRITE_PROTECTED); }
bool at_track_0() { return floppy_drive_get_flag_state(selected(), FLOPPY_TRACK_0); }

/// The registers that both special-register commands reach: each drive's bad tracks and current track, the mode.
u8* special_register(u8 number) {
    // Null for any other number. Registers 0x22 and 0x23 are not plain bytes in memory, so the
    // commands deal with them separately.
    switch (number) {
    case 0x10: return &fdc.drives[0].bad_track_1;
    case 0x11: return &fdc.drives[0].bad_track_2;
    case 0x12: return &fdc.drives[0].track;
    case 0x17: return &fdc.mode;
    case 0x18: return &fdc.drives[1].bad_track_1;
    case 0x19: return &fdc.drives[1].bad_track_2;
    case 0x1A: return &fdc.drives[1].track;
    default: return nullptr;
    }
}

void write_drive_control(u8 value) {
    ImageSlot& drive = selected();
    // The side is chosen here alone. The commands carry none, so it holds for both drives until
    // the next write of this register.
    fdc.side = bit(value, 5);
    floppy_drive_set_motor_state(drive, value & MOTOR);
    floppy_drive_set_ready_state(drive, true, true);
    // The head moves only as STEP goes from 0 to 1. Writing 0x0E steps in once with the motor on;
    // a second 0x0E does nothing until a value without STEP, such as 0x0C, comes between. The
    // track in the table does not follow.
    if ((value & STEP) && !(fdc.drive_control & STEP)) floppy_drive_seek(drive, value & STEP_IN ? 1 : -1);
    fdc.drive_control = value;
}

/// Reading and writing data: the track, the first sector and, for more than one, the size and the count.
void set_up_sectors(bool several) {
    fdc.sector = fdc.parameters[1];
    // The third parameter packs both: 0x2A is size code 1, for 256-byte sectors, and a count of
    // 10. The 128-byte commands have no such parameter and take one sector.
    fdc.size_code = several ? fdc.parameters[2] >> 5 : 0;
    fdc.count = several ? fdc.parameters[2] & 0x1F : 1;
}

void carry_out() {
    // Cleared first, since the steps that follow add their error bits to it.
    fdc.result = I8271_OK;
    const std::array<u8, MAX_PARAMETERS>& p = fdc.parameters;
    switch (fdc.command) {
    case READ_DATA_128:
    case READ_DATA:
        set_up_sectors(fdc.command == READ_DATA);
        // Tested before the seek, so a drive that is not ready does not have its head moved.
        if (!ready()) {
            fdc.result = I8271_NOT_READY;
            return arm_completion();
        }
        seek(p[0]);
        return read_next_sector();
    case WRITE_DATA_128:
    case WRITE_DATA:
        set_up_sectors(fdc.command == WRITE_DATA);
        // Down until the drive is known to be ready and the disc writable, so a refused write
        // never shows the bit. complete() lowers it again after a write that went ahead.
        fdc.drive_control &= ~WRITE_ENABLE;
        if (!ready() || protected_disc()) {
            // A drive that is not ready is reported as such even if its disc is protected too.
            fdc.result = ready() ? I8271_WRITE_PROTECTED : I8271_NOT_READY;
            return arm_completion();
        }
        fdc.drive_control |= WRITE_ENABLE;
        seek(p[0]);
        return write_next_sector();
    case READ_ID:
        if (!ready()) {
            fdc.result = I8271_NOT_READY;
            return arm_completion();
        }
        fdc.count = p[2];
        seek(p[0]);
        return read_next_id();
    case SEEK: seek(p[0]); return arm_completion();
    case READ_DRIVE_STATUS:
        // Bits 0x44 are there regardless of the drive's state. A protected disc with the head on
        // track 0 gives 0x44 | 0x08 | 0x02 = 0x4E.
        fdc.result = 0x44 | (protected_disc() ? 0x08 : 0) | (at_track_0() ? 0x02 : 0);
        return complete_with_result();
    case SPECIFY:
        if (p[0] == 0x0D) {
            fdc.step_rate = p[1];
            fdc.head_settle = p[2];
            fdc.index_count = p[3] >> 4;
            fdc.head_load = p[3] & 15;
        } else if (p[0] == 0x10 || p[0] == 0x18) {
            // 0x10 loads the table of drive 0 and 0x18 that of drive 1. The head stays where it
            // is; only the track that the next seek counts from changes.
            DriveTable& table = fdc.drives[p[0] == 0x18];
            table = {.track = p[3], .bad_track_1 = p[1], .bad_track_2 = p[2]};
        }
        return complete_silently();
    case WRITE_SPECIAL_REGISTER:
        if (u8* reg = special_register(p[0]))
            *reg = p[1];
        else if (p[0] == 0x23)
            write_drive_control(p[1]);
        return complete_silently();
    // Register 0x23 joins the low six control bits to the drive-select bits of the last command
    // byte, which is this very command's: sent as 0x7D, it reads back with 0x40 on top. Numbers
    // without a register read as 0xFF.
    case READ_SPECIAL_REGISTER:
        if (const u8* reg = special_register(p[0]))
            fdc.result = *reg;
        else if (p[0] == 0x22)
            fdc.result = 0x44 | (protected_disc() ? 0 : 0x08) | (at_track_0() ? 0 : 0x02);
        else if (p[0] == 0x23)
            fdc.result = (fdc.drive_control & 0x3F) | (fdc.raw_command & 0xC0);
        else
            fdc.result = 0xFF;
        return complete_with_result();
    default:
        // Scans, verifies, deleted data and formatting: the controller stays busy until it is reset.
        return;
    }
}

void start_check() {
    // Asked after the command byte and after each parameter. A command without parameters matches
    // at 0 and runs straight from the command write.
    if (fdc.received != fdc.expected) return;
    fdc.status &= ~COMMAND_FULL;
    carry_out();
}

} // namespace

void i8271_init(const I8271Interface& interface) {
    fdc = {};
    fdc.interface = interface;
    // Both timers and the interface must be in place before the reset, which adjusts the timers
    // and calls the interface.
    fdc.data_timer = timer_alloc(data_request_on);
    fdc.completion_timer = timer_alloc(complete);
    i8271_reset();
}

void i8271_reset() {
    fdc.status = 0;
    // Bit 0 is clear, which selects DMA. A host that wants an interrupt for each byte has to set
    // that bit in register 0x17 after every reset.
    fdc.mode = 0xC0;
    fdc.expected = fdc.received = 0;
    // A transfer under way stays where it was: its data requests stop, but the data register still steps through it.
    timer_adjust(fdc.data_timer, TIME_NEVER);
    timer_adjust(fdc.completion_timer, TIME_NEVER);
    // Called directly because the status is already zero: set_interrupt() would see no change and
    // leave the host's line up.
    if (fdc.interface.interrupt) fdc.interface.interrupt(0);
    if (fdc.interface.dma_request) fdc.interface.dma_request(fdc.flags & DATA_REQUEST, direction());
}

u8 i8271_r(Offset offset) {
    switch (offset & 3) {
    case 0: fdc.status &= 0xFC; return fdc.status;
    case 1:
        // During a command the read gives 0xFF and acknowledges nothing. Otherwise reading the
        // result also lowers the interrupt and empties the register, though the same value can be
        // read again.
        if (fdc.status & BUSY) return 0xFF;
        set_interrupt(false);
        fdc.status &= ~RESULT_FULL;
        return fdc.result;
    default: return 0xFF;
    }
}

void i8271_w(Offset offset, u8 data) {
    switch (offset & 3) {
    case 0:
        fdc.raw_command = data;
        fdc.command = data & 0x3F;
        // The top two bits pick the drive: 0x53 is READ_DATA on drive 0, 0x93 the same on drive 1.
        // With both set drive 1 wins, and with neither the last drive stays selected.
        if (data & 0x80)
            fdc.drive = 1;
        else if (data & 0x40)
            fdc.drive = 0;
        fdc.status = (fdc.status | BUSY | COMMAND_FULL) & ~PARAMETER_FULL;
        fdc.received = 0;
        if (PARAMETER_COUNTS[fdc.command] >= 0) fdc.expected = PARAMETER_COUNTS[fdc.command];
        return start_check();
    case 1:
        fdc.parameter = data;
        if (fdc.expected > 0) {
            // Bytes beyond the fifth are counted but not stored, which keeps the write inside the
            // array.
            if (fdc.received < MAX_PARAMETERS) fdc.parameters[std::size_t(fdc.received)] = data;
            ++fdc.received;
        }
        return start_check();
    case 2:
        // The reset happens as bit 0 falls, so the host writes 1 and then 0; a 0 with no 1 before
        // it does nothing.
        if ((fdc.reset_register & 1) && !(data & 1)) i8271_reset();
        fdc.reset_register = data;
        return;
    default: return;
    }
}

// The request is dropped first, then the byte is fetched and the next request timed. The end of a
// command is timed as well, so this access cannot clear the completion interrupt.
u8 i8271_data_r(Offset) {
    data_request_off();
    transfer_step();
    return fdc.data;
}

void i8271_data_w(Offset, u8 data) {
    // Stored before the step, which copies this byte into the buffer.
    fdc.data = data;
    data_request_off();
    transfer_step();
}

// A DMA acknowledge takes the same path as a processor's access to the data register, so either
// one moves the transfer on by a byte.
u8 i8271_dack_r(Offset offset) { return i8271_data_r(offset); }
void i8271_dack_w(Offset offset, u8 data) { i8271_data_w(offset, data); }
