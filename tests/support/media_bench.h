// A bench machine with image devices, in a scratch folder; and small disk images to put into them.
#pragma once

#include "host/options.h"
#include "media/image.h"
#include "support/bench_machine.h"
#include "support/scratch.h"

/// Its devices have started, as in a run without images.
class MediaBench {
public:
    using Constructor = void (*)(DeviceConfigBlock&);

    explicit MediaBench(Constructor devices, const BenchMachine::Setup& construct = {});
    ~MediaBench();
    MediaBench(const MediaBench&) = delete;
    MediaBench& operator=(const MediaBench&) = delete;

    /// Ends the devices' run and starts another, with `images` and the RAM size in `options`.
    bool restart();

    /// Writes the file into the scratch folder, and mounts it.
    bool mount(ImageSlot& slot, const std::string& name, std::span<const u8> contents);

    /// What the devices have told the user since the last call.
    std::string messages();

    ScratchFolder folder;
    BenchMachine machine;
    std::vector<ImageFileOption> images; ///< what the next run starts with
};

// Each disk has 2 tracks, 2 sides and 3 sectors of 256 bytes with ids from 1, filled with sample_sector.

/// Every byte is track << 6 | head << 4 | id.
std::vector<u8> sample_sector(int track, int head, int id);
std::vector<u8> sample_raw_disk();
std::vector<u8> sample_dsk_disk(bool extended);
std::vector<u8> sample_d88_disk();

/// Reads and writes every sector of the first tracks, and some that are not there, with the wrong lengths too.
void exercise_floppy_drive(ImageSlot& drive);
