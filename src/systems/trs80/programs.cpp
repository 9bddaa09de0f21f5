// SYSTEM tapes and /CMD files, which go straight into memory and are started.
#include "base/byte_reader.h"
#include "base/log.h"
#include "core/cpu.h"
#include "core/timer.h"
#include "cpu/z80/z80.h"
#include "media/snapquick.h"
#include "systems/trs80/machine.h"

#include <utility>

namespace trs80 {
namespace {

constexpr double FIRMWARE_START_TIME = 0.5;

enum TapeByte : u8 { SYSTEM_TAPE = 0x55, DATA_RECORD = 0x3C, ENTRY_RECORD = 0x78 };
enum CmdRecord : u8 { LOAD = 1, TRANSFER = 2, PATCH = 7 };

struct Program {
    struct Block {
        u16 address;
        std::span<const u8> data;
    };

    std::vector<Block> blocks;
    u16 entry = 0;

    /// Reads an address and the data for it, as far as the file goes. A count of 0 is 256.
    void read_block(ByteReader& reader, u8 count) {
        const u16 address = reader.le16();
        blocks.push_back({address, reader.bytes(std::min<std::size_t>(count ? count : 256, reader.remaining()))});
    }
};

void run(const Program& program) {
    for (auto [address, data] : program.blocks)
        for (const u8 value : data) cpunum_write_byte(0, address++, value);
    cpunum_set_reg(0, Z80_PC, program.entry);
}

// ---- Tapes.

struct Deck {
    std::optional<Program> waiting;
};

Program read_system_tape(std::span<const u8> file) {
    Program program;
    // Down to the last three bytes, which on a tape are its entry record: without it the program would start at 0.
    for (ByteReader reader(file); reader.remaining() >= 3;) {
        const u8 type = reader.byte();
        if (type == ENTRY_RECORD) {
            program.entry = reader.le16();
        } else if (type == DATA_RECORD) {
            program.read_block(reader, reader.byte());
            reader.skip(1); // the checksum
        }
    }
    return program;
}

bool device_load_trs80_cas(ImageSlot& image, std::span<const u8> file) {
    // The machine's loader logs this only, and the user learns no more than that the load failed; here the user is
    // told why as well, as for every other file that a system refuses.
    if (file.size() < 2 || file[1] != SYSTEM_TAPE) {
        logerror("trs80_cas_init: CAS file is not in SYSTEM format\n");
        return image_refuse(image, "CAS file is not in SYSTEM format");
    }
    image_state<Deck>(image).waiting = read_system_tape(file);
    return true;
}

void device_unload_trs80_cas(ImageSlot& image) { image_state<Deck>(image) = {}; }

void load_cassette(int) {
    if (const auto program = std::exchange(image_state<Deck>(cassette_slot()).waiting, std::nullopt)) run(*program);
}

// ---- /CMD files.

Program read_cmd_file(std::span<const u8> file) {
    Program program;
    for (ByteReader reader(file); reader.remaining() > 3;) {
        const u8 type = reader.byte();
        if (type == LOAD || type == PATCH) {
            // The length counts the address, in a byte: 0, 1 and 2 are 256, 257 and 258, as the disk system has it,
            // so that 1 loads 255 bytes and not whatever the rest of the file holds.
            program.read_block(reader, u8(reader.byte() - 2));
        } else if (type == TRANSFER) {
            const u16 address = reader.skip(1).le16();
            if (!program.entry) program.entry = address;
        }
    }
    return program;
}

bool quickload_load_trs80_cmd(ImageSlot& image, std::span<const u8> file) {
    const Program program = read_cmd_file(file);
    // Started at 0, such a file would only reset the machine while claiming to have loaded something.
    if (program.blocks.empty() && !program.entry) return image_refuse(image, "the file holds no program");
    run(program);
    return true;
}

} // namespace

/// The file's length sets no limit of the format's own: a byte that begins no record is passed over and a record may
/// come any number of times, so that a file of any length may be a SYSTEM tape, and only the general limit holds.
DeviceDescriptor trs80_cassette_device() {
    return {
        .type = DEVICE_CASSETTE, .extensions = "cas", .load = device_load_trs80_cas, .unload = device_unload_trs80_cas};
}

/// Nor does a /CMD file's: its records may come any number of times, each counting only its own bytes.
DeviceDescriptor trs80_quickload_device() {
    return snapquick_specify(DEVICE_QUICKLOAD, "cmd", quickload_load_trs80_cmd, FIRMWARE_START_TIME);
}

void schedule_cassette_load() {
    if (image_state<Deck>(cassette_slot()).waiting) timer_set(FIRMWARE_START_TIME, 0, load_cassette);
}

} // namespace trs80
