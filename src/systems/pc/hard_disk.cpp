// The XT's hard-disk controllers: two, of two drives each, that take six-byte command blocks at a data port, carry
// them out a millisecond later and move 512-byte sectors between raw disk images and their buffer or DMA channel 3.
#include "base/log.h"
#include "chips/io/dma8237.h"
#include "chips/io/pic8259.h"
#include "core/timer.h"
#include "files/file.h"
#include "input/ports.h"
#include "media/image.h"
#include "systems/pc/machine.h"

#include <array>

namespace pc {
namespace {

// A guest writes a command byte by byte to hdc_w, which gathers it in the one buffer, pointer and
// count that both controllers share, and arms the controller's timer on the last byte. The timer
// runs execute, which picks the drive, decodes the address, moves sectors through read_sectors or
// write_sectors, and ends in complete. That raises the interrupt and leaves the answer in the same
// buffer, from which hdc_r hands it out until the count is 0 and the next byte written is a new
// command. The at_mfm functions are separate: they keep a set of task registers for two drives and
// move no sectors.
constexpr int CONTROLLERS = 2, DRIVES = 4;
constexpr u32 SECTOR_SIZE = 512, SECTORS_PER_TRACK = 17, BUFFER_SIZE = 0x8800;
// The longer block is the six common bytes and eight of parameters, which command 0x0C alone
// sends.
constexpr u32 BLOCK_SIZE = 6, BLOCK_WITH_PARAMETERS = 14;
constexpr int DMA_CHANNEL = 3;
/// The most that the command blocks can reach: 1024 cylinders of 32 heads.
constexpr u64 LARGEST_IMAGE = u64{1024} * 32 * SECTORS_PER_TRACK * SECTOR_SIZE;

enum Status : u8 {
    REQUEST = 0x01,
    TO_HOST = 0x02,
    COMMAND_PHASE = 0x04,
    BUSY = 0x08,
    RECEIVING = 0x10,
    PENDING = 0x20
};
enum Completion : u8 { ERROR = 0x02, SECOND_DRIVE = 0x20 };
/// Bit 7 says that the address that follows is valid. The codes of a transfer that could not be made, and of a write
/// whose data never came, are this controller's own.
enum Sense : u8 { ADDRESS_VALID = 0x80, NOT_READY = 0x04, SECTOR_NOT_FOUND = 0x14, NO_DATA = 0x20 };
constexpr u8 SELECTS_LINE_5 = 0x40;

struct Controller {
    u8 completion = 0;
    u8 status = 0;
    u8 sense = 0;
    u8 configuration = 0xFF;
    Timer timer;
};

// The defaults make 612 * 4 * 17 sectors, or 21,307,392 bytes, until command 0x0C sets another
// geometry. Cylinder, head and sector count from 0 and say where the transfer stands.
struct Drive {
    int cylinders = 612, heads = 4;
    int reduced_write_current = 613, write_precompensation = 613;
    u8 ecc_burst = 11;
    int cylinder = 0, head = 0, sector = 0;
    int blocks = 0;
    u8 control = 0;
    // Byte position in the image of the next sector. It is worked out once by decode and then goes
    // up by a sector beside advance, so the two must be moved together.
    u64 offset = 0;
};

struct Hdc {
    std::array<Controller, CONTROLLERS> controllers;
    // Indexed by twice the controller's number, plus 1 for its second drive.
    std::array<Drive, DRIVES> drives;
    std::array<u8, BUFFER_SIZE> buffer{};
    u32 pointer = 0, count = 0; ///< the next byte for or from the host, and how many are still to come or go
    u32 filled = 0;             ///< bytes put in the buffer for the host by the command that runs
    // Index among all four drives, left by the last command that called select.
    int drive = 0;
};
Hdc hdc;

// Command 0x0C is missing because hdc_w tests for it first, with its longer block. Some codes
// accepted here have no case in execute, such as 0x0E, and simply complete without an error.
constexpr bool takes_block(u8 command) {
    switch (command) {
    case 0x00:
    case 0x01:
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x07:
    case 0x08:
    case 0x0A:
    case 0x0B:
    case 0x0D:
    case 0x0E:
    case 0x0F:
    case 0xE0:
    case 0xE3:
    case 0xE4:
    case 0xE5:
    case 0xE6: return true;
    default: return false;
    }
}

// Controller 0 looks at bit 0x08 of the port and controller 1 at 0x04. The image that counts is
// that of the controller's first drive, slot 0 or 2: a second drive alone does not bring the
// controller to life.
bool enabled(int controller) {
    return readinputport(EXTRAS_PORT) & (0x08 >> controller) && image_exists(harddisk_slot(2 * controller));
}

void give(u8 byte) {
    if (hdc.filled < BUFFER_SIZE) hdc.buffer[hdc.filled++] = byte;
}

// Appends the completion to whatever the command has put in the buffer, so the host reads data
// first and status last: two buffered sectors and a good completion make a count of 1025. The
// caller must have set filled to 0 at the start of the command.
void complete(int number) {
    Controller& controller = hdc.controllers[number];
    const Drive& drive = hdc.drives[hdc.drive];
    pic8259_0_issue_irq(controller.configuration & SELECTS_LINE_5 ? 5 : 2);
    give(controller.completion);
    if (controller.completion & ERROR) {
        give(controller.sense);
        if (controller.sense & ADDRESS_VALID) {
            // The address goes back in the layout of a command block. Drive 1, head 3, cylinder
            // 0x123 and sector 5 give 0x23, 0x45 and 0x23.
            give(u8((hdc.drive & 1) * 32 + drive.head));
            give(u8((drive.cylinder >> 8 & 3) * 64 + drive.sector));
            give(u8(drive.cylinder));
        }
    }
    hdc.pointer = 0;
    hdc.count = hdc.filled;
    controller.status |= REQUEST | TO_HOST | COMMAND_PHASE | RECEIVING | PENDING;
}

// Keeps the drive bit in the completion and the address flag that decode set, so complete adds the
// address bytes just for commands that had an address.
void fail(Controller& controller, u8 sense) {
    controller.completion |= ERROR;
    controller.sense = u8(sense | (controller.sense & ADDRESS_VALID));
}

// With 4 heads, sector 16 of head 3 on cylinder 5 is followed by sector 0 of head 0 on cylinder 6.
void advance(Drive& drive) {
    if (++drive.sector < int(SECTORS_PER_TRACK)) return;
    drive.sector = 0;
    if (++drive.head < drive.heads) return;
    drive.head = 0;
    ++drive.cylinder;
}

bool dma_masked() { return dma8237[0].mask & dma8237_request_bit(DMA_CHANNEL); }

/// Sector by sector, into the buffer after what it holds or to DMA channel 3, until the count or terminal count.
void read_sectors(Controller& controller, Drive& drive, FileHandle& file) {
    Dma8237& dma = dma8237[0];
    // Sampled once, so a transfer keeps to one way from its first byte to its last.
    const bool buffered = dma_masked();
    // The 8 bytes held back leave room for the completion, which takes at most 5. So 67 sectors
    // (34,304 bytes) pass and 68 (34,816) are refused.
    if (buffered && u64(drive.blocks) * SECTOR_SIZE > BUFFER_SIZE - 8) return fail(controller, SECTOR_NOT_FOUND);
    if (!buffered) dma.status |= dma8237_request_bit(DMA_CHANNEL);
    std::array<u8, SECTOR_SIZE> sector{};
    for (int block = 0; block < drive.blocks; ++block) {
        // The request bit going off means terminal count. The command then ends early without an
        // error.
        if (!buffered && !(dma.status & dma8237_request_bit(DMA_CHANNEL))) break;
        // Tested before the position moves, so the address reported is that of the sector that
        // failed.
        if (!kalp_fread_at(file, drive.offset, sector)) return fail(controller, SECTOR_NOT_FOUND);
        drive.offset += SECTOR_SIZE;
        advance(drive);
        for (const u8 byte : sector) {
            if (buffered) {
                give(byte);
            } else if (dma.status & dma8237_request_bit(DMA_CHANNEL)) {
                // Bytes left in the sector after terminal count are dropped, though the position
                // has already passed it.
                dma8237_read(dma, DMA_CHANNEL, byte);
            }
        }
    }
    // Needed when the blocks run out before the DMA count does, as the bit is then still set.
    dma.status &= ~dma8237_request_bit(DMA_CHANNEL);
}

/// Only whole sectors that came by DMA are written: the buffer holds nothing from the host by the time a command
/// runs, and the guest is told so.
void write_sectors(ImageSlot& image, Controller& controller, Drive& drive, FileHandle& file) {
    if (dma_masked()) return fail(controller, NO_DATA);
    Dma8237& dma = dma8237[0];
    dma.status |= dma8237_request_bit(DMA_CHANNEL);
    std::array<u8, SECTOR_SIZE> sector{};
    for (int block = 0; block < drive.blocks; ++block) {
        u32 collected = 0;
        // Terminal count can come in the middle of a sector, which is then short and is not
        // written. Unlike a read, a write asked for more than the DMA count fails: 3 blocks with
        // 1024 bytes write two sectors and then report NO_DATA.
        while (collected < SECTOR_SIZE && dma.status & dma8237_request_bit(DMA_CHANNEL))
            sector[collected++] = dma8237_write(dma, DMA_CHANNEL);
        if (collected < SECTOR_SIZE) {
            fail(controller, NO_DATA);
            break;
        }
        // The size is checked first so that a write past the end cannot make the image grow.
        if (drive.offset + SECTOR_SIZE > kalp_fsize(file) || !kalp_fwrite_at(file, drive.offset, sector)) {
            image_write_failed(image);
            fail(controller, SECTOR_NOT_FOUND);
            break;
        }
        drive.offset += SECTOR_SIZE;
        advance(drive);
    }
    dma.status &= ~dma8237_request_bit(DMA_CHANNEL);
}

void execute(int number) {
    Controller& controller = hdc.controllers[number];
    controller.completion = controller.sense = 0;
    hdc.filled = 0;
    // A view of the buffer, not a copy. Sectors read into the buffer overwrite it, so all that is
    // needed from the block must be taken before the transfer starts.
    const std::span<const u8> block(hdc.buffer.data(), BLOCK_WITH_PARAMETERS);
    const u8 command = block[0];

    // Assigns the completion afresh, so it has to run before anything that can fail.
    const auto select = [&] {
        const bool second = block[1] & 0x20;
        controller.completion = second ? SECOND_DRIVE : 0;
        hdc.drive = 2 * number + second;
    };
    // Bytes 0x03, 0x45, 0x23 after the command give head 3, sector 5 and cylinder 0x123 (291).
    // With 4 heads the offset is ((291 * 4 + 3) * 17 + 5) * 512 = 10,160,128.
    const auto decode = [&] {
        Drive& drive = hdc.drives[hdc.drive];
        drive.head = block[1] & 0x1F;
        drive.sector = block[2] & 0x3F;
        drive.cylinder = (block[2] >> 6) * 256 + block[3];
        drive.blocks = block[4];
        drive.control = block[5];
        drive.offset =
            ((u64(drive.cylinder) * drive.heads + drive.head) * SECTORS_PER_TRACK + drive.sector) * SECTOR_SIZE;
        controller.sense = ADDRESS_VALID;
    };
    const auto ready = [&]() -> FileHandle* {
        FileHandle* file = image_fp(harddisk_slot(hdc.drive));
        if (!file) fail(controller, NOT_READY);
        return file;
    };

    switch (command) {
    // No address is decoded here, so a failure sends two bytes and not five.
    case 0x00:
    case 0x03: select(), ready(); break;
    case 0x01: select(), decode(); break;
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x07:
    case 0x0B:
    // These set the position and answer whether the drive has an image; no sector is moved.
    case 0xE3: select(), decode(), ready(); break;
    case 0x08:
    case 0xE5:
        select(), decode();
        if (FileHandle* file = ready()) read_sectors(controller, hdc.drives[hdc.drive], *file);
        break;
    case 0x0A:
    case 0xE6:
        select(), decode();
        if (FileHandle* file = ready())
            write_sectors(harddisk_slot(hdc.drive), controller, hdc.drives[hdc.drive], *file);
        break;
    case 0x0C: {
        select(), decode();
        Drive& drive = hdc.drives[hdc.drive];
        // High bits come first: bytes 0x02 and 0x64 make 2 * 256 + 100 = 612.
        const auto cylinder = [&](int at) { return (block[at] & 3) * 256 + block[at + 1]; };
        drive.cylinders = cylinder(6);
        drive.heads = block[8] & 0x1F;
        drive.reduced_write_current = cylinder(9);
        drive.write_precompensation = cylinder(11);
        drive.ecc_burst = block[13];
        break;
    }
    case 0x0D: give(hdc.drives[hdc.drive].ecc_burst); break;
    default: break;
    }
    complete(number);
}

void command_timer(int controller) { execute(controller); }

template <int number> u8 hdc_r(Offset offset) {
    if (!enabled(number)) return 0xFF;
    Controller& controller = hdc.controllers[number];
    switch (offset) {
    case 0: {
        if (hdc.count == 0) return 0xFF;
        const u8 data = hdc.buffer[hdc.pointer++ % BUFFER_SIZE];
        controller.status &= ~PENDING;
        // The last byte read returns the controller to waiting for a command, with REQUEST still
        // set.
        if (--hdc.count == 0)
            controller.status = u8((controller.status & ~(TO_HOST | BUSY | RECEIVING)) | COMMAND_PHASE);
        return data;
    }
    case 1: return controller.status;
    case 2: return controller.configuration;
    default: return 0xFF;
    }
}

template <int number> void hdc_w(Offset offset, u8 data) {
    if (!enabled(number)) return;
    Controller& controller = hdc.controllers[number];
    switch (offset) {
    case 0:
        // A count of 0 marks this byte as the command itself. It is stored and counted too, so a
        // six-byte block has five more to come.
        if (hdc.count == 0) {
            hdc.pointer = 0;
            controller.status &= ~(REQUEST | TO_HOST);
            if (data == 0x0C) {
                hdc.count = BLOCK_WITH_PARAMETERS;
            } else if (takes_block(data)) {
                hdc.count = BLOCK_SIZE;
            } else {
                // An unknown command is answered at once, without the timer, and no further bytes
                // of it are awaited.
                controller.status |= TO_HOST;
                controller.completion = ERROR | SECOND_DRIVE;
                hdc.filled = 0;
                complete(number);
                return;
            }
            controller.status |= RECEIVING;
        }
        hdc.buffer[hdc.pointer++ % BUFFER_SIZE] = data;
        controller.status |= REQUEST;
        if (--hdc.count == 0) {
            controller.status = u8((controller.status & ~(REQUEST | COMMAND_PHASE | RECEIVING)) | TO_HOST);
            timer_adjust(controller.timer, time_in_msec(1), number);
        }
        break;
    // The value written does not matter. A half-sent block or unread answer is dropped, while the
    // drives keep their geometry.
    case 1:
        controller.completion = 0;
        controller.status = REQUEST | COMMAND_PHASE;
        hdc.buffer.fill(0);
        hdc.pointer = hdc.count = 0;
        break;
    case 2: controller.status = u8((controller.status | BUSY) & ~PENDING); break;
    default: break;
    }
}

void device_init_pc_hdc(ImageSlot& image) {
    // The work is done for the first slot alone, as the state and the timers serve all four. The
    // timers come after the clearing, which would otherwise wipe them.
    if (image_index_in_device(image) != 0) return;
    hdc = {};
    for (Controller& controller : hdc.controllers) controller.timer = timer_alloc(command_timer);
}

/// Raw sectors, as many as the command blocks can reach. The controller would take a file of any size, its sectors
/// past the end reading short; one that is empty, ends within a sector or is larger than the command blocks can reach
/// is no disk of these drives, and is refused.
bool device_load_pc_hdc(ImageSlot& image, FileHandle& file) {
    const u64 size = kalp_fsize(file);
    // Has a test of its own because 0 would pass the next one as a whole number of sectors.
    if (size == 0) return image_refuse(image, "the disk image is empty");
    if (size % SECTOR_SIZE != 0) return image_refuse(image, "the disk image is not a whole number of sectors");
    if (size > LARGEST_IMAGE) return image_refuse(image, "the disk image is larger than the controller can reach");
    return true;
}

// ---- The AT's task registers.

struct AtDrive {
    bool lba = false;
    u16 cylinder = 0;
    u8 head = 0;
    // Without LBA the low byte serves as the sector number.
    u32 lba_value = 0;
    u8 sector_count = 0;
    u32 transfer_count = 0; ///< with no buffer behind it
};

struct {
    int selected = 0;
    std::array<AtDrive, 2> drives;
} at_registers;

// The order is the register offset, 0 to 7, and must stay so.
enum AtRegister : Offset {
    DATA,
    FEATURES,
    SECTOR_COUNT,
    SECTOR_NUMBER,
    CYLINDER_LOW,
    CYLINDER_HIGH,
    DRIVE_HEAD,
    COMMAND
};

u8 at_mfm_read(Offset offset) {
    const AtDrive& drive = at_registers.drives[at_registers.selected];
    switch (offset) {
    case SECTOR_COUNT: return drive.sector_count;
    case SECTOR_NUMBER: return u8(drive.lba_value);
    case CYLINDER_LOW: return u8(drive.lba ? drive.lba_value >> 8 : drive.cylinder);
    case CYLINDER_HIGH: return u8(drive.lba ? drive.lba_value >> 16 : drive.cylinder >> 8);
    case DRIVE_HEAD:
        // Head 5 of drive 1 without LBA reads 0xA0 + 5 + 16 = 0xB5.
        return u8((drive.lba ? 0xE0 + (drive.lba_value >> 24 & 0x0F) : 0xA0 + drive.head) + 16 * at_registers.selected);
    case DATA: return 0xFF; // nothing to transfer from
    default: return 0;      // the error and status registers
    }
}

void at_mfm_write(Offset offset, u8 data) {
    AtDrive& drive = at_registers.drives[at_registers.selected];
    // Replaces one byte and keeps the rest: 0xFF at shift 8 turns 0x0A123456 into 0x0A12FF56.
    const auto set_byte = [](u32& value, int shift, u8 byte) {
        value = (value & ~(0xFFu << shift)) | u32{byte} << shift;
    };
    switch (offset) {
    case SECTOR_COUNT: drive.sector_count = data; break;
    case SECTOR_NUMBER:
        if (drive.lba) {
            set_byte(drive.lba_value, 0, data);
        } else {
            drive.lba_value = data;
        }
        break;
    case CYLINDER_LOW:
        if (drive.lba)
            set_byte(drive.lba_value, 8, data);
        else
            drive.cylinder = u16((drive.cylinder & 0xFF00) | data);
        break;
    case CYLINDER_HIGH:
        if (drive.lba)
            set_byte(drive.lba_value, 16, data);
        else
            drive.cylinder = u16((drive.cylinder & 0x00FF) | data << 8);
        break;
    case DRIVE_HEAD: {
        at_registers.selected = data >> 4 & 1;
        // The reference taken at the top is to the drive selected before, so the new one has to be
        // fetched. 0xF3 selects drive 1, turns LBA on and puts 3 in bits 24 to 27.
        AtDrive& chosen = at_registers.drives[at_registers.selected];
        chosen.lba = data & 0x40;
        if (chosen.lba)
            set_byte(chosen.lba_value, 24, data & 0x0F);
        else
            chosen.head = data & 0x0F;
        break;
    }
    case COMMAND:
        if (data >= 0x10 && data <= 0x1F) drive.cylinder = 0;
        // A sector count of 2 notes 1024 bytes.
        if (data == 0x20 || data == 0x21 || data == 0x30 || data == 0x31)
            drive.transfer_count = drive.sector_count * 512u;
        break;
    default: break; // data without a buffer, and the features
    }
}

} // namespace

void at_mfm_init() { at_registers = {}; }

u8 at_mfm_0_r(Offset offset) {
    const u8 data = at_mfm_read(offset & 7);
    logerror("ide read %.2x %.2x\n", offset, data);
    return data;
}

void at_mfm_0_w(Offset offset, u8 data) {
    logerror("ide write %.2x %.2x\n", offset, data);
    at_mfm_write(offset & 7, data);
}

u8 pc_HDC1_r(Offset offset) { return hdc_r<0>(offset); }
u8 pc_HDC2_r(Offset offset) { return hdc_r<1>(offset); }
void pc_HDC1_w(Offset offset, u8 data) { hdc_w<0>(offset, data); }
void pc_HDC2_w(Offset offset, u8 data) { hdc_w<1>(offset, data); }

DeviceDescriptor pc_hdc_device() {
    return {.type = DEVICE_HARDDISK,
            .count = DRIVES,
            .extensions = "img",
            .flags = DEVICE_RESET_ON_LOAD,
            .open_mode = IMAGE_RW,
            .init = device_init_pc_hdc,
            .load_file = device_load_pc_hdc};
}

} // namespace pc
