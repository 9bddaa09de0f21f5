// The NEC 765 floppy controller.
#include "chips/disk/nec765.h"

#include "base/bits.h"
#include "chips/disk/sector_search.h"
#include "core/timer.h"

#include <algorithm>
#include <array>

namespace {

enum MainStatus : u8 { SEEKING = 0x0F, BUSY = 0x10, EXECUTING = 0x20, TO_HOST = 0x40, REQUEST = 0x80 };

enum St0 : u8 {
    NOT_READY = 0x08,
    EQUIPMENT_CHECK = 0x10,
    SEEK_ENDED = 0x20,
    ABNORMAL = 0x40,
    INVALID = 0x80,
    READY_CHANGED = 0xC0,
};
enum St1 : u8 {
    MISSING_ADDRESS_MARK = 0x01,
    NOT_WRITABLE = 0x02,
    NO_DATA = 0x04,
    DATA_ERROR = 0x20,
    END_OF_CYLINDER = 0x80,
};
enum St2 : u8 { BAD_CYLINDER = 0x02, WRONG_CYLINDER = 0x10, DATA_ERROR_IN_DATA = 0x20, CONTROL_MARK = 0x40 };
enum St3 : u8 { TWO_SIDED = 0x08, TRACK_0 = 0x10, READY = 0x20, WRITE_PROTECTED = 0x40 };

enum Command : u8 {
    NO_COMMAND = 0x00,
    READ_TRACK = 0x02,
    SPECIFY = 0x03,
    SENSE_DRIVE = 0x04,
    WRITE_DATA = 0x05,
    READ_DATA = 0x06,
    RECALIBRATE = 0x07,
    SENSE_INTERRUPT = 0x08,
    WRITE_DELETED = 0x09,
    READ_ID = 0x0A,
    READ_DELETED = 0x0C,
    FORMAT_TRACK = 0x0D,
    DUMP_REGISTERS = 0x0E,
    SEEK = 0x0F,
    VERSION = 0x10,
    PERPENDICULAR = 0x12,
    CONFIGURE = 0x13,
    LOCK = 0x14,
};
enum CommandFlag : u8 { COMMAND_CODE = 0x1F, SKIP = 0x20, MULTI_TRACK = 0x80 };

/// The places of a command's bytes.
enum Parameter {
    OPCODE,
    UNIT,
    CYLINDER,
    HEAD,
    SECTOR,
    SIZE,
    LAST_SECTOR,
    STEP_RATE = 1, // of Specify
    NON_DMA = 2,
    FORMAT_COUNT = 3, // of Format Track
    FORMAT_FILLER = 5,
};

constexpr u8 COMMAND_LENGTHS[] = {1, 1, 9, 3, 2, 9, 9, 2, 1, 9, 2, 1, 9, 6, 1, 3,
                                  1, 9, 1, 1, 1, 1, 9, 1, 1, 9, 1, 1, 1, 9, 1, 1};

enum class Phase { COMMAND, PARAMETERS, EXECUTION, RESULT };
enum Step { BYTE_READY, BYTE_REQUEST, RESULT_READY };

constexpr double BYTE_READY_TIME = time_in_usec(5), BYTE_REQUEST_TIME = time_in_usec(27);
constexpr double RESULT_TIME = time_in_usec(64);
constexpr int SEARCH_TURNS = 2;
constexpr int MAX_SIZE_CODE = 8;
constexpr int RECALIBRATE_STEPS = 77;
constexpr u8 VERSION_B = 0x90;

struct {
    Nec765Interface interface;
    Nec765Version version = NEC765A;
    Timer step_timer, seek_timer;

    bool interrupt = false;
    bool terminal_count = false, ready_input = false, reset_input = false;
    bool dma_mode = true;
    int step_msec = 0;

    u8 main_status = 0;
    u8 data = 0;
    u8 st0 = 0, st1 = 0, st2 = 0;

    Phase phase = Phase::COMMAND;
    std::size_t position = 0, length = 0; // in the bytes of the phase
    Command command = NO_COMMAND;
    std::array<int, 9> parameters{};
    std::array<u8, 10> result{};
    std::array<u8, sector_length(MAX_SIZE_CODE)> buffer{};

    int drive = 0, side = 0;
    std::array<u8, 4> present_cylinder{};
    u8 new_cylinder = 0;
    bool seeking = false, recalibrating = false;
    SectorId id; // of the sector being moved or formatted
    int sectors_done = 0;
} fdc;

ImageSlot& drive() { return floppy_slot(fdc.drive); }
bool drive_reports(FloppyDriveFlag flag) { return floppy_drive_get_flag_state(drive(), flag); }
u8 unit_bits() { return fdc.side << 2 | fdc.drive; }
std::span<u8> transfer() { return std::span(fdc.buffer).first(fdc.length); }

void select_unit() {
    fdc.drive = bits(fdc.parameters[UNIT], 0, 2);
    fdc.side = bit(fdc.parameters[UNIT], 2);
}

// The phases.

bool result_interrupts() {
    constexpr Command WITH_INTERRUPT[] = {READ_TRACK, WRITE_DATA,   READ_DATA,   WRITE_DELETED,
                                          READ_ID,    READ_DELETED, FORMAT_TRACK};
    return std::ranges::count(WITH_INTERRUPT, fdc.command);
}

void run_step(int step);

void schedule(Step step, double delay) {
    if (!fdc.dma_mode) return timer_adjust(fdc.step_timer, delay, step);
    run_step(step);
}

void run_step(int step) {
    switch (step) {
    case BYTE_READY:
        fdc.main_status |= REQUEST;
        schedule(BYTE_REQUEST, BYTE_REQUEST_TIME);
        break;
    case BYTE_REQUEST:
        if (fdc.dma_mode)
            nec765_set_dma_drq(true);
        else if (fdc.main_status & REQUEST)
            nec765_set_int(true);
        break;
    default:
        fdc.main_status |= REQUEST;
        if (result_interrupts()) nec765_set_int(true);
        break;
    }
}

void enter_phase(Phase phase, std::size_t length, bool to_host) {
    fdc.phase = phase;
    fdc.position = 0;
    fdc.length = length;
    fdc.main_status &= ~REQUEST;
    set_bits(fdc.main_status, TO_HOST, to_host);
}

void start_result(std::size_t length) {
    enter_phase(Phase::RESULT, length, true);
    fdc.main_status &= ~EXECUTING;
    schedule(RESULT_READY, RESULT_TIME);
}

void send_result(std::initializer_list<int> bytes) {
    std::ranges::copy(bytes, fdc.result.begin());
    start_result(bytes.size());
}

void receive_from_host(std::size_t length) {
    enter_phase(Phase::EXECUTION, length, false);
    schedule(BYTE_READY, BYTE_READY_TIME);
}

void report(int cylinder, int head, int sector, int size) {
    if (fdc.st1 || fdc.st2) fdc.st0 |= ABNORMAL;
    fdc.st0 = (fdc.st0 & ~0x07) | unit_bits();
    send_result({fdc.st0, fdc.st1, fdc.st2, cylinder, head, sector, size});
}

void finish_with_id(u8 errors = 0) {
    fdc.st1 |= errors;
    report(fdc.id.C, fdc.id.H, fdc.id.R, fdc.id.N);
}

void finish(u8 errors = 0) {
    fdc.st1 |= errors;
    report(fdc.parameters[CYLINDER], fdc.parameters[HEAD], fdc.parameters[SECTOR], fdc.parameters[SIZE]);
}

/// A sector that the disk could not give ends the command with a data error in its data field, as one whose CRC does
/// not check would, and none of it goes to the host, as its bytes are not the sector's. The documented chip sets
/// neither data error bit, as it finds no data that do not check. Read Track ends there too, where the documented
/// command reads on to the last sector: going on would hand over the sectors after it with a gap where this one was.
void send_sector_to_host() {
    enter_phase(Phase::EXECUTION, sector_length(fdc.id.N), true);
    if (!floppy_drive_read_sector_data(drive(), fdc.side, fdc.id.data_id, transfer())) {
        fdc.st2 |= DATA_ERROR_IN_DATA;
        return finish(DATA_ERROR);
    }
    schedule(BYTE_READY, BYTE_READY_TIME);
}

// Reading and writing sectors. Each of the checks ends the command when it fails.

bool check_ready() {
    if (drive_reports(FLOPPY_READY)) return true;
    fdc.st0 = READY_CHANGED | EQUIPMENT_CHECK;
    finish();
    return false;
}

bool check_writable() {
    if (!drive_reports(FLOPPY_WRITE_PROTECTED)) return true;
    finish(NOT_WRITABLE);
    return false;
}

bool find_sector() {
    const auto& wanted = fdc.parameters;
    const auto id = find_sector_id(drive(), fdc.side, SEARCH_TURNS, [&](const SectorId& id) {
        return id.R == wanted[SECTOR] && (id.C != wanted[CYLINDER] || (id.H == wanted[HEAD] && id.N == wanted[SIZE]));
    });
    if (id && id->C != wanted[CYLINDER]) {
        fdc.st2 |= WRONG_CYLINDER | (id->C == 0xFF ? BAD_CYLINDER : 0);
    } else if (id && id->N <= MAX_SIZE_CODE) {
        fdc.id = *id;
        return true;
    }
    finish(NO_DATA);
    return false;
}

bool transfer_is_done() {
    if (fdc.terminal_count) return true;
    if (fdc.parameters[OPCODE] & MULTI_TRACK) return drive_reports(FLOPPY_INDEX) && fdc.side == 1;
    return fdc.parameters[SECTOR] == fdc.parameters[LAST_SECTOR];
}

void advance_sector() {
    if (fdc.parameters[OPCODE] & MULTI_TRACK && drive_reports(FLOPPY_INDEX))
        fdc.side = fdc.parameters[HEAD] = fdc.parameters[SECTOR] = 1;
    else
        ++fdc.parameters[SECTOR];
}

bool has_other_mark() { return bool(fdc.id.flags & SECTOR_DELETED_DATA) != (fdc.command == READ_DELETED); }

void read_sector() {
    while (check_ready() && find_sector()) {
        if (!(fdc.parameters[OPCODE] & SKIP && has_other_mark())) return send_sector_to_host();
        if (transfer_is_done()) return finish();
        advance_sector();
    }
}

/// A sector with the other mark ends the read with the control mark even when it was the last one asked for: the
/// documented order tests for the end first, so that such a sector at the end of the range would pass unreported.
void end_of_read_sector() {
    // A terminal count just after one sector finds the next begun, though none of it has moved.
    if (fdc.position > 0 && has_other_mark()) fdc.st2 |= CONTROL_MARK;
    if (fdc.st2 & CONTROL_MARK || transfer_is_done()) return finish();
    advance_sector();
    read_sector();
}

void write_sector() {
    if (check_ready() && check_writable() && find_sector()) receive_from_host(sector_length(fdc.id.N));
}

/// A terminal count before the first byte of a sector ends the write without touching that sector, and one in the
/// middle fills the rest with zeros: the documented end of sector writes the whole buffer, and so would lay the last
/// sector's bytes over one that the host never sent.
void end_of_written_sector() {
    if (fdc.position == 0) return finish();
    if (!check_writable()) return;
    std::ranges::fill(transfer().subspan(fdc.position), 0);
    // A sector that did not reach the disk ends the write, as the drive's fault line would.
    if (!floppy_drive_write_sector_data(drive(), fdc.side, fdc.id.data_id, transfer(), fdc.command == WRITE_DELETED)) {
        fdc.st0 |= ABNORMAL | EQUIPMENT_CHECK;
        return finish();
    }
    const bool done = transfer_is_done();
    advance_sector();
    done ? finish() : write_sector();
}

// Whole tracks.

// The documented command reads on whatever the track holds; here a track with no ID ends with a missing address mark
// and no data, as Read ID does, rather than handing over a sector that is not there.
void read_track_sector() {
    const auto id = floppy_drive_get_next_id(drive(), fdc.side);
    if (!id) return finish(MISSING_ADDRESS_MARK | NO_DATA);
    if (id->N > MAX_SIZE_CODE) return finish(NO_DATA);
    fdc.id = *id;
    send_sector_to_host();
}

void read_track() {
    find_sector_id(drive(), fdc.side, 1, [](const SectorId&) { return false; }); // waits for the index hole
    read_track_sector();
}

void end_of_track_sector() {
    if (++fdc.sectors_done >= fdc.parameters[LAST_SECTOR]) return finish(END_OF_CYLINDER);
    read_track_sector();
}

/// A track with no ID on it gives an ID of zeros and ends with a missing address mark and no data, where the
/// documented command answers 0, 0, 1, 2 with no error at all, and so reports as found an ID that is not there.
void read_id() {
    fdc.id = {};
    if (!drive_reports(FLOPPY_READY)) {
        fdc.st0 |= ABNORMAL | NOT_READY;
        return finish_with_id();
    }
    const auto id = floppy_drive_get_next_id(drive(), fdc.side);
    fdc.id = id.value_or(SectorId{});
    finish_with_id(id ? 0 : MISSING_ADDRESS_MARK | NO_DATA);
}

void format_sector() {
    if (drive_reports(FLOPPY_WRITE_PROTECTED)) return finish_with_id(NOT_WRITABLE);
    receive_from_host(4);
}

bool lay_down_filled_sector() {
    if (fdc.id.N > MAX_SIZE_CODE) return false;
    const auto data = std::span(fdc.buffer).first(sector_length(fdc.id.N));
    std::ranges::fill(data, fdc.parameters[FORMAT_FILLER]);
    return lay_down_sector(drive(), fdc.side, fdc.sectors_done, fdc.id, data);
}

void end_of_format_id() {
    if (fdc.position < fdc.length) return finish_with_id();
    fdc.id = {.C = fdc.buffer[0], .H = fdc.buffer[1], .R = fdc.buffer[2], .N = fdc.buffer[3]};
    if (drive_reports(FLOPPY_WRITE_PROTECTED)) return finish_with_id(NOT_WRITABLE);
    // The documented format goes on as if every sector took; a sector that the image could not be given is reported
    // as an equipment check, so that the host does not take a track for formatted that the file does not hold.
    if (!lay_down_filled_sector()) fdc.st0 |= ABNORMAL | EQUIPMENT_CHECK;
    if (++fdc.sectors_done >= fdc.parameters[FORMAT_COUNT]) return finish_with_id();
    format_sector();
}

void end_of_sector() {
    switch (fdc.command) {
    case READ_TRACK: return end_of_track_sector();
    case FORMAT_TRACK: return end_of_format_id();
    case WRITE_DATA:
    case WRITE_DELETED: return end_of_written_sector();
    default: return end_of_read_sector();
    }
}

// Head movements.

void complete_seek(int = 0) {
    fdc.present_cylinder[fdc.drive] = fdc.new_cylinder;
    fdc.st0 = SEEK_ENDED | unit_bits();
    if (!drive_reports(FLOPPY_READY))
        fdc.st0 |= ABNORMAL | NOT_READY;
    else if (fdc.recalibrating && !drive_reports(FLOPPY_TRACK_0))
        fdc.st0 |= ABNORMAL | EQUIPMENT_CHECK;
    fdc.seeking = false;
    nec765_set_int(true);
}

int steps_to_track_0() {
    if (drive_reports(FLOPPY_TRACK_0)) return 0;
    return image_slotexists(drive()) ? -floppy_drive_get_current_track(drive()) : -RECALIBRATE_STEPS;
}

void seek() {
    select_unit();
    fdc.seeking = true;
    fdc.recalibrating = fdc.command == RECALIBRATE;
    if (fdc.recalibrating) fdc.side = 0;
    fdc.main_status |= 1 << fdc.drive;
    fdc.new_cylinder = fdc.recalibrating ? 0 : fdc.parameters[CYLINDER];
    const int steps = fdc.recalibrating ? steps_to_track_0() : fdc.new_cylinder - fdc.present_cylinder[fdc.drive];
    nec765_idle();
    if (steps == 0 || !drive_reports(FLOPPY_READY)) return complete_seek();
    floppy_drive_seek(drive(), steps);
    timer_adjust(fdc.seek_timer, time_in_msec(std::abs(steps) * fdc.step_msec));
}

// The other commands.

void specify() {
    fdc.step_msec = 16 - (fdc.parameters[STEP_RATE] >> 4);
    fdc.dma_mode = !bit(fdc.parameters[NON_DMA], 0);
    nec765_idle();
}

void sense_drive() {
    select_unit();
    u8 st3 = TWO_SIDED | unit_bits();
    set_bits(st3, WRITE_PROTECTED, drive_reports(FLOPPY_WRITE_PROTECTED));
    set_bits(st3, READY, drive_reports(FLOPPY_READY));
    set_bits(st3, TRACK_0, drive_reports(FLOPPY_TRACK_0));
    send_result({st3});
}

void invalid_command() {
    fdc.command = NO_COMMAND;
    send_result({INVALID});
}

void sense_interrupt() {
    if (!fdc.interrupt) return invalid_command();
    nec765_set_int(false);
    fdc.main_status &= ~SEEKING;
    send_result({fdc.st0, fdc.present_cylinder[fdc.drive]});
}

/// The later chips stay busy over a command that they lack, until they are reset.
void extended_command() {
    if (fdc.version == NEC765A) return invalid_command();
    if (fdc.command == VERSION) {
        fdc.st0 = VERSION_B;
        return send_result({VERSION_B});
    }
    if (fdc.version != SMC37C78) return;
    switch (fdc.command) {
    case DUMP_REGISTERS:
        std::ranges::copy(fdc.present_cylinder, fdc.result.begin());
        return start_result(fdc.result.size());
    case PERPENDICULAR: return nec765_idle();
    case LOCK: return start_result(1);
    default: return;
    }
}

void start_disk_command(void (*first_step)()) {
    select_unit();
    fdc.st0 = fdc.st1 = fdc.st2 = 0;
    fdc.sectors_done = 0;
    first_step();
}

void execute() {
    if (!fdc.dma_mode) fdc.main_status |= EXECUTING;
    switch (fdc.command) {
    case READ_TRACK: return start_disk_command(read_track);
    case READ_DATA:
    case READ_DELETED: return start_disk_command(read_sector);
    case WRITE_DATA:
    case WRITE_DELETED: return start_disk_command(write_sector);
    case READ_ID: return start_disk_command(read_id);
    case FORMAT_TRACK: return start_disk_command(format_sector);
    case SPECIFY: return specify();
    case SENSE_DRIVE: return sense_drive();
    case SENSE_INTERRUPT: return sense_interrupt();
    case RECALIBRATE:
    case SEEK: return seek();
    default: return extended_command();
    }
}

// The data register.

void take_command_byte(u8 byte) {
    if (fdc.phase == Phase::COMMAND) {
        if (fdc.seeking) byte = NO_COMMAND;
        fdc.main_status |= BUSY;
        fdc.command = static_cast<Command>(byte & COMMAND_CODE);
        const bool configure = fdc.version == SMC37C78 && fdc.command == CONFIGURE;
        enter_phase(Phase::PARAMETERS, configure ? 3 : COMMAND_LENGTHS[fdc.command], false);
    }
    fdc.parameters[fdc.position++] = byte;
    if (fdc.position == fdc.length) return execute();
    fdc.main_status |= REQUEST;
}

u8 give_result_byte() {
    const u8 byte = fdc.result[fdc.position++];
    if (fdc.position == 1 && result_interrupts()) nec765_set_int(false);
    if (fdc.position == fdc.length)
        nec765_idle();
    else
        fdc.main_status |= REQUEST;
    return byte;
}

void execution_byte_moved() {
    nec765_set_int(false);
    if (fdc.position == fdc.length || fdc.terminal_count) return end_of_sector();
    schedule(BYTE_READY, BYTE_READY_TIME);
}

/// Whether the chip is asking for a byte in this direction; if so it stops asking.
bool accept_access(u8 direction) {
    if ((fdc.main_status & (REQUEST | TO_HOST)) != (REQUEST | direction)) return false;
    fdc.main_status &= ~REQUEST;
    return true;
}

void ready_changed(ImageSlot& changed, bool ready) {
    logerror("nec765: ready state change\n");
    fdc.st0 = READY_CHANGED | (image_index_in_device(changed) & 3) | (ready ? 0 : NOT_READY);
    nec765_set_int(true);
}

bool any_disk_present() {
    for (int number = 0; image_slotexists(floppy_slot(number)); ++number)
        if (image_exists(floppy_slot(number))) return true;
    return false;
}

} // namespace

void nec765_init(const Nec765Interface& interface, Nec765Version version) {
    timer_remove(fdc.step_timer);
    timer_remove(fdc.seek_timer);
    fdc = {.interface = interface,
           .version = version,
           .step_timer = timer_alloc(run_step),
           .seek_timer = timer_alloc(complete_seek),
           .ready_input = fdc.ready_input};
    nec765_reset();
    for (int number = 0; image_slotexists(floppy_slot(number)); ++number)
        floppy_drive_set_ready_state_change_callback(floppy_slot(number), ready_changed);
}

void nec765_reset() {
    nec765_idle();
    nec765_set_int(false);
    nec765_set_dma_drq(false);
    fdc.dma_mode = true;
    if (!fdc.ready_input) return;
    fdc.st0 = READY_CHANGED | (any_disk_present() ? 0 : NOT_READY);
    nec765_set_int(true);
}

void nec765_idle() {
    timer_enable(fdc.step_timer, false);
    fdc.phase = Phase::COMMAND;
    fdc.main_status = (fdc.main_status & SEEKING) | REQUEST;
}

void nec765_set_reset_state(bool asserted) {
    const bool released = fdc.reset_input && !asserted;
    fdc.reset_input = asserted;
    if (asserted) nec765_set_int(false);
    if (released) nec765_reset();
}

void nec765_set_ready_state(bool ready) { fdc.ready_input = ready; }

void nec765_set_tc_state(bool asserted) {
    nec765_set_dma_drq(false);
    const bool rising = asserted && !fdc.terminal_count;
    fdc.terminal_count = asserted;
    if (rising && fdc.phase == Phase::EXECUTION) end_of_sector();
}

void nec765_set_int(bool asserted) {
    fdc.interrupt = asserted;
    notify(fdc.interface.interrupt, asserted);
}

void nec765_set_dma_drq(bool asserted) { notify(fdc.interface.dma_drq, asserted, (fdc.main_status & TO_HOST) != 0); }

u8 nec765_status_r(Offset) { return fdc.main_status; }

u8 nec765_data_r(Offset) {
    if (!accept_access(TO_HOST)) return fdc.data;
    if (fdc.phase == Phase::RESULT) return fdc.data = give_result_byte();
    const u8 byte = fdc.data = fdc.buffer[fdc.position++];
    execution_byte_moved();
    return byte;
}

void nec765_data_w(Offset, u8 data) {
    fdc.data = data;
    if (!accept_access(0)) return;
    if (fdc.phase != Phase::EXECUTION) return take_command_byte(data);
    fdc.buffer[fdc.position++] = data;
    execution_byte_moved();
}

u8 nec765_dack_r(Offset) {
    nec765_set_dma_drq(false);
    return nec765_data_r(0);
}

void nec765_dack_w(Offset, u8 data) {
    nec765_set_dma_drq(false);
    nec765_data_w(0, data);
}
