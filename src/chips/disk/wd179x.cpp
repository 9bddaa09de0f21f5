// The Western Digital WD179x and WD1770 floppy controllers.
#include "chips/disk/wd179x.h"

#include "base/bits.h"
#include "base/spans.h"
#include "chips/disk/sector_search.h"
#include "chips/io/pins.h"
#include "core/timer.h"
#include "media/utilities.h"

#include <array>

namespace {

enum Status : u8 {
    BUSY = 0x01,
    CRC_ERROR = 0x08,
    WRITE_PROTECTED = 0x40,
    NOT_READY = 0x80,
    // After a head movement or Force Interrupt.
    INDEX = 0x02,
    TRACK_0 = 0x04,
    SEEK_ERROR = 0x10,
    HEAD_LOADED = 0x20,
    // After a transfer command.
    DATA_REQUEST = 0x02,
    LOST_DATA = 0x04,
    NOT_FOUND = 0x10,
    DELETED_RECORD = 0x20,
    WRITE_FAULT = 0x20,
};

enum CommandFlag : u8 { WRITE_DELETED = 0x01, VERIFY = 0x04, LOAD_HEAD = 0x08, UPDATE_TRACK = 0x10 };
enum AddressMark : u8 { DELETED_DATA_MARK = 0xF8, DATA_MARK = 0xFB, ID_MARK = 0xFE };

enum class Operation { NONE, MOVE_HEAD, READ_SECTOR, WRITE_SECTOR, READ_ADDRESS, READ_TRACK, WRITE_TRACK, INTERRUPTED };

/// What the timer does next.
enum Step { START_READ, START_WRITE, REQUEST_DATA, END_COMMAND };

constexpr double HEAD_MOVE_TIME = time_in_usec(100);
constexpr double SECTOR_START_TIME = time_in_usec(20);
constexpr int CLOSING_BYTES = 3; // from the last byte, or a failure, to the interrupt
constexpr int SEARCH_TURNS = 4, VERIFY_TURNS = 5;
constexpr int MAX_RESTORE_STEPS = 255;
constexpr std::size_t FM_TRACK_BYTES = 3172, MFM_TRACK_BYTES = 6144;
constexpr int MAX_SIZE_CODE = 5; // the largest sector that a track holds

struct {
    Wd179xType type = WD_TYPE_179X;
    void (*on_event)(Wd179xEvent) = nullptr;
    Timer timer;
    u8 drive = 0, side = 0;
    int density = DENSITY_MFM_LO;

    u8 status = TRACK_0;
    u8 command = 0;
    u8 track = 0, sector = 0, data = 0;
    Operation operation = Operation::NONE;
    int direction = 0;

    std::array<u8, MFM_TRACK_BYTES> buffer{};
    std::size_t position = 0, length = 0;
    bool deleted = false; // the sector being read
} fdc;

ImageSlot& drive() { return floppy_slot(fdc.drive); }
bool drive_reports(FloppyDriveFlag flag) { return floppy_drive_get_flag_state(drive(), flag); }
std::span<u8> transfer() { return std::span(fdc.buffer).first(fdc.length); }
bool transferring() { return fdc.position < fdc.length; }
bool writing() { return fdc.operation == Operation::WRITE_SECTOR || fdc.operation == Operation::WRITE_TRACK; }
std::size_t track_length() { return fdc.density == DENSITY_FM_LO ? FM_TRACK_BYTES : MFM_TRACK_BYTES; }

// Signals.

void lower_drq() {
    fdc.status &= ~DATA_REQUEST;
    notify(fdc.on_event, WD179X_DRQ_CLR);
}

void raise_drq() {
    if (fdc.status & DATA_REQUEST) fdc.status |= LOST_DATA;
    fdc.status |= DATA_REQUEST;
    notify(fdc.on_event, WD179X_DRQ_SET);
}

void after_bytes(int count, Step step) {
    timer_adjust(fdc.timer, time_in_usec(count * floppy_drive_get_datarate_in_us(fdc.density)), step);
}

void abandon_command() {
    fdc.position = fdc.length = 0;
    timer_enable(fdc.timer, false);
}

void complete(u8 status = 0, int byte_times = CLOSING_BYTES) {
    abandon_command();
    fdc.status = (fdc.status & ~BUSY) | status;
    after_bytes(byte_times, END_COMMAND);
}

void begin_transfer(std::size_t length) {
    fdc.position = 0;
    fdc.length = length;
    fdc.status |= BUSY;
}

// Head movements.

void finish_head_move() {
    fdc.operation = Operation::MOVE_HEAD;
    fdc.status |= BUSY;
    timer_adjust(fdc.timer, HEAD_MOVE_TIME, END_COMMAND);
}

void restore() {
    if (!image_slotexists(drive())) return;
    fdc.direction = -1;
    for (int step = 0; step < MAX_RESTORE_STEPS && !drive_reports(FLOPPY_TRACK_0); ++step)
        floppy_drive_seek(drive(), fdc.direction);
    fdc.track = 0;
    finish_head_move();
}

void seek() {
    logerror("old track: $%02x new track: $%02x\n", fdc.track, fdc.data);
    if (const int distance = fdc.data - fdc.track) {
        fdc.direction = distance > 0 ? 1 : -1;
        floppy_drive_seek(drive(), distance);
        fdc.track = fdc.data;
    }
    finish_head_move();
}

void step(int direction) {
    fdc.direction = direction;
    floppy_drive_seek(drive(), direction);
    if (fdc.command & UPDATE_TRACK) fdc.track += direction;
    finish_head_move();
}

void verify_track() {
    logerror("doing seek verify\n");
    if (find_sector_id(drive(), fdc.side, VERIFY_TURNS, [](const SectorId& id) { return id.C == fdc.track; }))
        return logerror("seek verify succeeded!\n");
    fdc.status |= SEEK_ERROR;
    logerror("failed seek verify!");
}

void move_head() {
    fdc.status &= ~(BUSY | CRC_ERROR);
    switch (fdc.command >> 5) {
    case 0: bit(fdc.command, 4) ? seek() : restore(); break;
    case 1: step(fdc.direction); break;
    case 2: step(+1); break;
    default: step(-1); break;
    }
    if (!(fdc.command & LOAD_HEAD)) fdc.status |= HEAD_LOADED;
    if (fdc.command & VERIFY) verify_track();
}

// Transfers. Each of the checks ends the command when it fails.

bool check_ready() {
    if (drive_reports(FLOPPY_READY)) return true;
    complete(0, 1);
    return false;
}

bool check_writable() {
    if (!drive_reports(FLOPPY_WRITE_PROTECTED)) return true;
    complete(WRITE_PROTECTED);
    return false;
}

std::optional<SectorId> find_sector() {
    return find_sector_id(drive(), fdc.side, SEARCH_TURNS, [](const SectorId& id) {
        return id.C == fdc.track && id.R == fdc.sector && id.N <= MAX_SIZE_CODE;
    });
}

void start_read_sector() {
    if (!check_ready()) return;
    const auto id = find_sector();
    if (!id) return complete(NOT_FOUND);
    fdc.deleted = id->flags & SECTOR_DELETED_DATA;
    begin_transfer(sector_length(id->N));
    // A sector that the disk could not give is a CRC error, which the chip reports for data that do not check, and the
    // command ends with none of its bytes handed over, as they are not the sector's. The documented chip, which finds
    // no data that do not check, only ever clears the bit.
    if (!floppy_drive_read_sector_data(drive(), fdc.side, id->data_id, transfer())) return complete(CRC_ERROR);
    after_bytes(1, REQUEST_DATA);
}

void start_write_sector() {
    if (!check_ready() || !check_writable()) return;
    const auto id = find_sector();
    if (!id) return complete(NOT_FOUND);
    begin_transfer(sector_length(id->N));
    raise_drq();
}

void finish_write_sector() {
    const auto id = find_sector();
    if (!id) return complete(NOT_FOUND);
    // A sector that did not reach the disk is a write fault, in the bit that only Read Sector uses otherwise.
    const bool stored = floppy_drive_write_sector_data(
        drive(), fdc.side, id->data_id, slice(transfer(), 0, sector_length(id->N)), fdc.command & WRITE_DELETED);
    complete(stored ? 0 : WRITE_FAULT);
}

void read_address() {
    if (!check_ready()) return;
    fdc.status &= ~CRC_ERROR;
    const auto id = floppy_drive_get_next_id(drive(), fdc.side);
    if (!id) {
        logerror("read id failed\n");
        return complete(NOT_FOUND);
    }
    const u16 crc = ccitt_crc16(0xFFFF, std::array<u8, 8>{0xA1, 0xA1, 0xA1, ID_MARK, id->C, id->H, id->R, id->N});
    const u8 field[] = {id->C, id->H, id->R, id->N, high_byte(crc), low_byte(crc)};
    begin_transfer(copy_bytes(fdc.buffer, field));
    fdc.sector = id->C;
    raise_drq();
    logerror("read id succeeded.\n");
}

/// A drive that is ready gives its track, whatever the status held before: a status left with its not-ready or CRC bit
/// from an earlier command would otherwise end the command at once, with no interrupt for the guest to wait for.
void read_track() {
    if (!check_ready()) return;
    fdc.buffer = {};
    // The documented transfer is shortened to what the drive layer supplied; this layer fills the buffer and gives no
    // length, so a track read hands over a whole track's bytes, zeros after what the image holds.
    begin_transfer(track_length());
    floppy_drive_read_track_data_info_buffer(drive(), fdc.side, transfer());
    raise_drq();
}

void start_write_track() {
    if (!check_ready() || !check_writable()) return;
    begin_transfer(track_length());
    raise_drq();
}

/// Images hold sectors and no gaps, so the sectors are picked out of what the guest has written.
void finish_write_track() {
    const std::span<const u8> track = transfer();
    std::optional<SectorId> id;
    int sectors = 0;
    bool stored = true;
    for (std::size_t at = 0; at < track.size();) {
        const u8 mark = track[at++];
        if (mark == ID_MARK && at + 4 <= track.size()) {
            id = {.C = track[at], .H = track[at + 1], .R = track[at + 2], .N = track[at + 3]};
            at += 4;
        } else if (id && id->N <= MAX_SIZE_CODE && mark >= DELETED_DATA_MARK && mark <= DATA_MARK) {
            const auto data = slice(track, at, sector_length(id->N));
            stored &= lay_down_sector(drive(), fdc.side, sectors++, *id, data, mark == DELETED_DATA_MARK);
            at += data.size();
            id.reset();
        }
    }
    complete(stored && sectors > 0 ? 0 : WRITE_FAULT);
}

/// A transfer starts with its CRC error clear: the documented command keeps the bit from the command before, which a
/// sector that could not be read sets here, so that every transfer after such a one would seem to fail too.
void start_transfer_command(Operation operation) {
    fdc.operation = operation;
    fdc.status &= ~(LOST_DATA | CRC_ERROR);
    lower_drq();
    switch (operation) {
    case Operation::READ_SECTOR: return timer_adjust(fdc.timer, SECTOR_START_TIME, START_READ);
    case Operation::WRITE_SECTOR: return timer_adjust(fdc.timer, SECTOR_START_TIME, START_WRITE);
    case Operation::READ_ADDRESS: return read_address();
    case Operation::READ_TRACK: return read_track();
    default: return start_write_track();
    }
}

void force_interrupt() {
    fdc.operation = Operation::INTERRUPTED;
    fdc.status &= ~BUSY;
    lower_drq();
}

void run_step(int step) {
    switch (step) {
    case START_READ: return start_read_sector();
    case START_WRITE: return start_write_sector();
    case REQUEST_DATA: return raise_drq();
    default: fdc.status &= ~BUSY; return notify(fdc.on_event, WD179X_IRQ_SET);
    }
}

} // namespace

/// The documented start leaves the drive and side as they were last selected; here they start at 0 with the rest, as
/// the latch outside the chip that selects them does at a machine's start, so that the two never disagree.
void wd179x_init(Wd179xType type, void (*on_event)(Wd179xEvent)) {
    timer_remove(fdc.timer);
    fdc = {.type = type, .on_event = on_event, .timer = timer_alloc(run_step)};
    wd179x_reset();
}

/// Beyond the documented restore, a reset ends a transfer under way, as the chip's reset line does: otherwise a machine
/// reset in the middle of a sector would go on handing its bytes to the program that starts afresh.
void wd179x_reset() {
    abandon_command();
    fdc.status &= ~BUSY;
    restore();
}

void wd179x_set_drive(int drive) { fdc.drive = drive; }
void wd179x_set_side(int side) { fdc.side = side; }
void wd179x_set_density(int density) { fdc.density = density; }

u8 wd179x_status_r(Offset) {
    u8 status = fdc.status;
    notify(fdc.on_event, WD179X_IRQ_CLR);
    if (fdc.operation == Operation::MOVE_HEAD || fdc.operation == Operation::INTERRUPTED) {
        set_bits(status, TRACK_0, drive_reports(FLOPPY_TRACK_0));
        // A guest that waits for the index hole sees it at every other look.
        if (image_exists(drive())) fdc.status ^= INDEX;
        set_bits(fdc.status, NOT_READY, drive_reports(FLOPPY_READY) == (fdc.type == WD_TYPE_177X));
    }
    return status;
}

u8 wd179x_track_r(Offset) { return fdc.track; }
u8 wd179x_sector_r(Offset) { return fdc.sector; }
void wd179x_track_w(Offset, u8 data) { fdc.track = data; }
void wd179x_sector_w(Offset, u8 data) { fdc.sector = data; }

/// The documented register takes a byte from whatever transfer is under way; here a read during a write, and a write
/// during a read, only reach the register, since the one would eat the bytes that the disk is to get and the other
/// would end in writing the sector that was being read.
u8 wd179x_data_r(Offset) {
    if (!transferring() || writing()) {
        logerror("wd179x_data_r: (no new data) $%02X (data_count %d)\n", fdc.data, int(fdc.length - fdc.position));
        return fdc.data;
    }
    fdc.data = fdc.buffer[fdc.position++];
    lower_drq();
    if (transferring())
        after_bytes(1, REQUEST_DATA);
    else
        complete(fdc.operation == Operation::READ_SECTOR && fdc.deleted ? DELETED_RECORD : 0);
    return fdc.data;
}

void wd179x_data_w(Offset, u8 data) {
    fdc.data = data;
    if (!transferring() || !writing()) return;
    fdc.buffer[fdc.position++] = data;
    lower_drq();
    if (transferring()) return after_bytes(1, REQUEST_DATA);
    // The guest may have chosen another drive since the command began.
    if (!check_writable()) return;
    fdc.operation == Operation::WRITE_TRACK ? finish_write_track() : finish_write_sector();
}

/// The chip has one timer here, and a command stops what the one before still had to do: with a timer for each kind of
/// step, as documented, the interrupt of a head movement or the data request of a transfer that a new command or
/// Force Interrupt had cut short would still come, in the middle of the next.
void wd179x_command_w(Offset, u8 data) {
    floppy_drive_set_motor_state(drive(), true);
    floppy_drive_set_ready_state(drive(), true, false);
    notify(fdc.on_event, WD179X_IRQ_CLR);
    abandon_command();
    fdc.status &= ~(NOT_FOUND | DELETED_RECORD | WRITE_PROTECTED);
    fdc.command = data;
    switch (data >> 4) {
    case 0x8:
    case 0x9: return start_transfer_command(Operation::READ_SECTOR);
    case 0xA:
    case 0xB: return start_transfer_command(Operation::WRITE_SECTOR);
    case 0xC: return start_transfer_command(Operation::READ_ADDRESS);
    case 0xD: return force_interrupt();
    case 0xE: return start_transfer_command(Operation::READ_TRACK);
    case 0xF: return start_transfer_command(Operation::WRITE_TRACK);
    default: return move_head();
    }
}

u8 wd179x_r(Offset offset) {
    constexpr ReadHandler8 REGISTERS[] = {wd179x_status_r, wd179x_track_r, wd179x_sector_r, wd179x_data_r};
    return REGISTERS[offset & 3](0);
}

void wd179x_w(Offset offset, u8 data) {
    constexpr WriteHandler8 REGISTERS[] = {wd179x_command_w, wd179x_track_w, wd179x_sector_w, wd179x_data_w};
    REGISTERS[offset & 3](0, data);
}
