// The Lisa's firmware of our own for the tests: the boot ROM, split into its files of high and low bytes, with the job
// that the test leaves in it, and the floppy processor's ROM. Each model gets its own files.
#pragma once

#include "support/guests.h"
#include "support/scratch.h"

#include <string>
#include <vector>

namespace lisa_test {

using Bytes = std::vector<u8>;

constexpr u32 JOB = 0x3000, RECORD = 0x3100;
enum Job : u8 {
    READ_SECTOR = 1,
    WRITE_SECTOR = 2,
    WRITE_PARAMETER = 4,
    SET_CLOCK = 8,
    LEAVE_RUNNING = 16,
    MOUSE = 32,
    FULL_QUEUE = 64,
    TONE = 128,
};

struct Model {
    const char* name;
    const char* boot; ///< the boot ROM's files, without ".hi" and ".lo"
    const char* io;   ///< the floppy processor's ROM
    int width, height;
};

constexpr Model LISA2 = {"lisa2", "booth", "ioa8.rom", 720, 364};
constexpr Model LISA210 = {"lisa210", "booth", "io88.rom", 720, 364};
constexpr Model MACXL = {"macxl", "boot3a", "io88.rom", 608, 431};
constexpr Model MODELS[] = {LISA2, LISA210, MACXL};

struct JobSetting {
    u8 flags = 0;
    u8 track = 0, sector = 0;
    u8 parameter = 0;
    bool speed = false;      ///< count the tachometer at two speeds
    bool upper_head = false; ///< select the upper head, through the SEL line that only the Lisa 2/10's board sets
    Bytes record;            ///< the tags, then the data, of a sector to write
};

/// Each byte differs from the others.
inline Bytes video_state_rom() {
    Bytes rom(256);
    for (std::size_t i = 0; i < rom.size(); ++i) rom[i] = u8(i * 3 + 1);
    return rom;
}

/// False without the guests.
inline bool install(const Model& model, const JobSetting& job = {}) {
    Bytes rom = read_guest("lisa_firmware");
    const Bytes io = read_guest("lisa_fdc_firmware");
    if (rom.size() != 0x4000 || io.size() != 0x1000) return false;
    rom[JOB] = job.flags;
    rom[JOB + 1] = job.track;
    rom[JOB + 2] = job.sector;
    rom[JOB + 3] = job.parameter;
    rom[JOB + 5] = u8(model.width / 16);
    rom[JOB + 6] = u8(model.height >> 8);
    rom[JOB + 7] = u8(model.height);
    rom[JOB + 8] = job.speed;
    rom[JOB + 9] = job.upper_head;
    std::copy(job.record.begin(), job.record.end(), rom.begin() + RECORD);
    Bytes high, low;
    for (std::size_t i = 0; i < rom.size(); i += 2) {
        high.push_back(rom[i]);
        low.push_back(rom[i + 1]);
    }
    const std::string folder = std::string("bios/") + model.name + "/";
    write_file(folder + model.boot + ".hi", high);
    write_file(folder + model.boot + ".lo", low);
    write_file(folder + model.io, io);
    write_file(folder + "vidstate.rom", video_state_rom());
    return true;
}

} // namespace lisa_test
