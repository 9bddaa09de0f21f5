// The network master, at a high level: it watches the processor's writes into the control blocks at the top of the
// internal RAM and answers them for the keyboard, the printer and four disk drives.
#include "systems/adam/machine.h"

#include "core/regions.h"
#include "media/floppy_drive.h"

#include <cstdio>

namespace adam {
namespace {

constexpr int DCB_COUNT = 15, DCB_LENGTH = 21, DCB_START = 4;

/// Bytes of the PCB and of a DCB.
enum : u16 {
    PCB_STATUS = 0,
    PCB_DCBS = 3,
    DCB_COMMAND = 0,
    DCB_BUFFER = 1,
    DCB_BLOCK = 5,
    DCB_DEVICE_HIGH = 9,
    DCB_DEVICE_LOW = 16,
    DCB_STATUS_17 = 17,
    DCB_STATUS_18 = 18,
    DCB_STATUS_19 = 19,
    DCB_STATUS_20 = 20,
};

enum Device { KEYBOARD = 1, PRINTER = 2, FIRST_DRIVE = 4, LAST_DRIVE = 7 };

enum Command : u8 { STATUS, SOFT_RESET, WRITE_EOF, WRITE, READ };

enum Answer : u8 {
    DONE = 0x80,
    READ_ERROR = 0x81,
    NO_DISK = 0x83,
    NOT_WRITABLE = 0x85,
    NO_KEY = 0x8C,
    UNKNOWN = 0x9B,
};

constexpr int TRACKS = 40, SECTORS = 8;
constexpr u32 SECTOR_LENGTH = 512, BLOCKS = TRACKS * SECTORS / 2;

/// The sector that holds each eighth of a track.
constexpr u8 interleave[SECTORS] = {0, 5, 2, 7, 4, 1, 6, 3};

/// The control blocks and the buffers they name are in the internal RAM, at addresses that wrap at 64 KiB. A buffer
/// that runs past the top of the memory goes on at its bottom: the master reaches only the internal RAM, where the
/// region's next bytes would be the expansion RAM's.
u8& ram(u32 address) { return memory_region(REGION_CPU1)[INTERNAL_RAM + (address & 0xFFFF)]; }
u32 word(u32 address) { return ram(address) | ram(address + 1) << 8; }
u32 dword(u32 address) { return word(address) | word(address + 2) << 16; }

u32 dcb_address(int index) { return adam_state.pcb + DCB_START + DCB_LENGTH * index; }

ImageSlot& drive(int device) { return floppy_slot(device - FIRST_DRIVE); }

/// A block is two sectors; the head steps to each one's track. A block beyond the disk is answered as an unknown
/// request: read as it stands, its 32-bit number would step the head by up to a billion tracks, one at a time.
/// A block of which a sector could not be read is answered with the drives' code for a block whose data do not check,
/// and the buffer is left as it was, where the master would copy out whatever the reads left and answer as done.
u8 read_block(u32 dcb, ImageSlot& disk) {
    const u32 block = dword(dcb + DCB_BLOCK);
    if (block >= BLOCKS) return UNKNOWN;
    std::array<u8, 2 * SECTOR_LENGTH> data{};
    for (u32 half = 0; half < 2; ++half) {
        const u32 sector = block * 2 + half;
        const int track = int(sector / SECTORS);
        floppy_drive_seek(disk, track - floppy_drive_get_current_track(disk));
        const std::span<u8> part = std::span(data).subspan(half * SECTOR_LENGTH, SECTOR_LENGTH);
        if (!floppy_drive_read_sector_data(disk, 0, interleave[sector % SECTORS], part)) return READ_ERROR;
    }
    const u32 buffer = word(dcb + DCB_BUFFER);
    for (u32 i = 0; i < data.size(); ++i) ram(buffer + i) = data[i];
    ram(dcb + DCB_STATUS_20) |= 0x06;
    return DONE;
}

void answer_keyboard(u32 dcb, u8 command) {
    switch (command) {
    case SOFT_RESET: ram(dcb + DCB_STATUS_19) = 1; [[fallthrough]];
    case WRITE_EOF: ram(dcb) = DONE; break;
    case WRITE: ram(dcb) = NOT_WRITABLE; break;
    case READ: // control and 2 give the code 0, which the buffer holds like any other: it is read as a key, where
               // taking a 0 from the buffer as "no code" would drop that key unseen and answer as if none waited
        if (adam_state.keyboard_count > 0) {
            ram(word(dcb + DCB_BUFFER)) = getKeyFromBuffer();
            ram(dcb) = DONE;
        } else {
            ram(dcb) = NO_KEY;
        }
        break;
    case STATUS: break;
    default: ram(dcb) = UNKNOWN;
    }
}

/// What is printed goes nowhere.
void answer_printer(u32 dcb, u8 command) {
    switch (command) {
    case SOFT_RESET: ram(dcb + DCB_STATUS_19) = 1; [[fallthrough]];
    case WRITE_EOF:
    case WRITE: ram(dcb) = DONE; break;
    case STATUS: break;
    default: ram(dcb) = UNKNOWN;
    }
}

void answer_drive(u32 dcb, int device, u8 command) {
    ImageSlot& disk = drive(device);
    const bool loaded = image_exists(disk);
    ram(dcb + DCB_STATUS_20) = u8((ram(dcb + DCB_STATUS_20) & 0xF0) | (loaded ? 0 : 3));
    switch (command) {
    case STATUS:
    case WRITE_EOF: ram(dcb) = DONE; break;
    case SOFT_RESET:
        if (loaded) {
            ram(dcb) = DONE;
            ram(dcb + DCB_STATUS_17) = 0;
            ram(dcb + DCB_STATUS_18) = 4;
        } else {
            ram(dcb) = NO_DISK;
        }
        break;
    case WRITE: ram(dcb) = NOT_WRITABLE; break;
    case READ:
        if (loaded) ram(dcb) = read_block(dcb, disk);
        break;
    default: ram(dcb) = UNKNOWN;
    }
}

void answer_other(u32 dcb, u8 command) {
    switch (command) {
    case STATUS: break;
    case WRITE_EOF: ram(dcb) = DONE; break;
    case WRITE: ram(dcb) = NOT_WRITABLE; break;
    default: ram(dcb) = UNKNOWN;
    }
}

void answer(u32 dcb, u8 command) {
    const int device = ram(dcb + DCB_DEVICE_HIGH) * 16 + (ram(dcb + DCB_DEVICE_LOW) & 0x0F);
    if (device == KEYBOARD) {
        answer_keyboard(dcb, command);
    } else if (device == PRINTER) {
        answer_printer(dcb, command);
    } else if (device >= FIRST_DRIVE && device <= LAST_DRIVE) {
        answer_drive(dcb, device, command);
    } else {
        answer_other(dcb, command);
    }
}

} // namespace

void resetPCB() {
    ram(adam_state.pcb + PCB_STATUS) = 1;
    for (int k = 0; k < DCB_COUNT; ++k) ram(dcb_address(k)) = u8(k + 1);
}

void master6801_behaviour(u16 address, u8 data) {
    if (address == adam_state.pcb) {
        if (data >= 1 && data <= 3) ram(address) = u8(0x80 | data);
        // The PCB stays where it is, and the request's destination is not looked for.
        if (data == 3)
            std::printf("Request to relocate adam_pcb from %04Xh to %04Xh... not implemented... but returns OK\n",
                        adam_state.pcb, adam_state.pcb);
    }
    for (int n = 0; n < ram(adam_state.pcb + PCB_DCBS); ++n) {
        if ((dcb_address(n) & 0xFFFF) == address) answer(dcb_address(n), data);
    }
}

} // namespace adam
