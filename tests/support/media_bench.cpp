// A bench machine with image devices, and small disk images.
#include "support/media_bench.h"

#include "base/byte_writer.h"
#include "host/options.h"
#include "media/floppy_drive.h"
#include "media/startup.h"

#include <utility>

namespace {

// Runs image devices on a bench machine and builds small floppy images for them. The raw, DSK and
// D88 builders wrap the same sectors from sample_sector, so what is read from one format can be
// compared with another. MediaBench works through the global options and the shared text
// `printed`, so only one may live at a time.
constexpr int TRACKS = 2, SIDES = 2, SECTORS = 3, SECTOR_LENGTH = 256;

std::string printed;

} // namespace

// The driver needs its device constructor before devices_init, and the output is redirected before
// it too, so that messages from the start are caught.
MediaBench::MediaBench(Constructor devices, const BenchMachine::Setup& construct) : machine(construct) {
    machine.driver.device_config_constructor = devices;
    search_paths = {};
    options.ram = 0;
    options.printf_output = [](std::string_view text) { printed += text; };
    printed.clear();
    devices_init(machine.driver, images);
}

MediaBench::~MediaBench() {
    devices_exit();
    options.ram = 0;
    options.printf_output = nullptr;
}

// Stops at the first step that fails; the initial load runs in two passes, first with true and
// then with false.
bool MediaBench::restart() {
    devices_exit();
    const SystemDriver& driver = machine.driver;
    return devices_init(driver, images) && devices_initialload(driver, true) && devices_initialload(driver, false);
}

// The old image is unloaded before the write, as `name` may be the very file it came from. It
// stays unloaded if the new one fails to load.
bool MediaBench::mount(ImageSlot& slot, const std::string& name, std::span<const u8> contents) {
    image_unload(slot);
    write_file(name, contents);
    return image_load(slot, "./" + name);
}

std::string MediaBench::messages() { return std::exchange(printed, ""); }

std::vector<u8> sample_sector(int track, int head, int id) {
    // Track 1, head 1, id 3 gives 64 + 16 + 3 = 0x53, so each sector of the sample disks has a
    // byte of its own.
    return std::vector<u8>(SECTOR_LENGTH, track << 6 | head << 4 | id);
}

std::vector<u8> sample_raw_disk() {
    ByteWriter file;
    for (int surface = 0; surface < TRACKS * SIDES; ++surface)
        for (int id = 1; id <= SECTORS; ++id) file.bytes(sample_sector(surface / SIDES, surface % SIDES, id));
    return file.data;
}

std::vector<u8> sample_dsk_disk(bool extended) {
    constexpr int TRACK_SIZE = 256 + SECTORS * SECTOR_LENGTH;
    ByteWriter file;
    file.text(extended ? "EXTENDED" : "MV - CPC").pad_to(48).byte(TRACKS).byte(SIDES).le16(extended ? 0 : TRACK_SIZE);
    // The extended header has a size for each track in units of 256 bytes, here 1024 / 256 = 4;
    // the plain one has a single size for all.
    file.fill(extended ? TRACKS * SIDES : 0, TRACK_SIZE / 256).pad_to(256);
    for (int surface = 0; surface < TRACKS * SIDES; ++surface) {
        const int track = surface / SIDES, side = surface % SIDES;
        // A writer of its own, since pad_to counts from the start of the data and the offsets here
        // are within the track.
        ByteWriter block;
        block.text("Track-Info\r\n").pad_to(20).byte(1).byte(SECTORS).pad_to(24);
        for (int id = 1; id <= SECTORS; ++id)
            block.byte(track).byte(side).byte(id).byte(1).fill(2).le16(extended ? SECTOR_LENGTH : 0);
        block.pad_to(256);
        for (int id = 1; id <= SECTORS; ++id) block.bytes(sample_sector(track, side, id));
        file.bytes(block.data);
    }
    return file.data;
}

std::vector<u8> sample_d88_disk() {
    // A track takes 3 * (16 + 256) = 816 bytes, so the offsets written below are 688, 1504, 2320
    // and 3136.
    constexpr int HEADER_SIZE = 0x2B0, TRACK_SIZE = SECTORS * (16 + SECTOR_LENGTH);
    ByteWriter file;
    file.text("SAMPLE").pad_to(0x1C).le32(HEADER_SIZE + TRACKS * SIDES * TRACK_SIZE);
    for (int surface = 0; surface < TRACKS * SIDES; ++surface) file.le32(HEADER_SIZE + surface * TRACK_SIZE);
    file.pad_to(HEADER_SIZE);
    for (int surface = 0; surface < TRACKS * SIDES; ++surface) {
        for (int id = 1; id <= SECTORS; ++id) {
            file.byte(surface / SIDES).byte(surface % SIDES).byte(id).byte(1).le16(SECTORS).fill(8).le16(SECTOR_LENGTH);
            file.bytes(sample_sector(surface / SIDES, surface % SIDES, id));
        }
    }
    return file.data;
}

// Calls the drive with good and bad arguments alike and compares no results. The steps are
// relative and go past both ends, and side 2 does not exist on the sample disks.
void exercise_floppy_drive(ImageSlot& drive) {
    std::vector<u8> buffer(1100);
    floppy_drive_seek(drive, -100);
    for (const int steps : {0, 1, 1, 100}) {
        floppy_drive_seek(drive, steps);
        for (int side = 0; side < 3; ++side) {
            for (int turn = 0; turn < 5; ++turn) {
                const auto id = floppy_drive_get_next_id(drive, side);
                // The last turn, and any turn that finds no id, uses a made-up one: -1, 99, 199,
                // 299 or 399.
                const int data_id = id && turn < 4 ? id->data_id : 100 * turn - 1;
                // Odd turns ask for 1100 bytes, more than a sample sector holds.
                const std::span<u8> data = std::span(buffer).first(turn % 2 ? buffer.size() : SECTOR_LENGTH);
                floppy_drive_read_sector_data(drive, side, data_id, data);
                floppy_drive_write_sector_data(drive, side, data_id, data, turn % 2);
            }
            floppy_drive_read_track_data_info_buffer(drive, side, buffer);
            floppy_drive_write_track_data_info_buffer(drive, side, buffer);
        }
    }
}
