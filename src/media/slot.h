// The inside of an image slot, and what the image layer keeps for a run. Only this folder sees them.
#pragma once

#include "files/file.h"
#include "host/options.h"
#include "media/image.h"

#include <array>

namespace media {

/// What the software database knows of a file.
struct SoftwareInfo {
    std::string longname, manufacturer, year, playable, extrainfo;
};

/// All that a slot forgets when it is emptied: its access mode too, where that would stay until the next load, as
/// nothing asks an empty slot whether it may be written; and at once the memory of a load that was refused, where that
/// would stay until the slot's next image is unloaded.
struct Mount {
    std::string name;
    FilePtr file;
    bool writable = false;
    bool created = false;
    bool loaded = false;    ///< its device has accepted it
    bool explained = false; ///< the user has been told what is wrong with it
    bool write_failed = false;
    bool battery_failed = false; ///< and the user told so, once however often it is tried
    std::optional<u32> crc;
    bool crc_failed = false; ///< the file could not be read for it, and the user was told
    std::optional<SoftwareInfo> software;
    /// The file as its device was given it, and what the device asked for with image_malloc: they go with the image.
    std::vector<std::vector<u8>> memory;
    /// How many of the file's first bytes its device was given, for its CRC: all of them, or on a device with a reach
    /// the start of a longer file. Unset where the device was given only the file.
    std::optional<u64> given;
    /// Where those bytes are, where they were read into `memory`, which stays put while the image is mounted. Those
    /// that the file holds, as an archive's member does, are not kept here: a later read that inflates the member
    /// further may move them, and they are found in the file anew.
    std::span<const u8> given_block;
};

} // namespace media

struct ImageSlot {
    const DeviceDescriptor* device = nullptr; ///< of the slot's type
    ImageOpenMode (*open_mode_callback)(const ImageSlot&) = nullptr;
    media::Mount mount;
    TagPool tags;
};

namespace media {

/// Every type has one slot more than any device can use, for the indexes that are out of range, where there would be
/// five of each type and an index beyond them would reach the next type's slots, or past the last.
constexpr int SLOTS_PER_TYPE = MAX_DEVICE_SLOTS + 1;

struct Run {
    const SystemDriver* driver = nullptr;
    DeviceConfigBlock config;
    std::array<ImageSlot, DEVICE_TYPE_COUNT * SLOTS_PER_TYPE> slots;
    /// For each slot, the memory of the images taken out of it, kept for the next one's: a new image in the slot then
    /// takes pages that the program already has rather than fresh ones. None of it is shown, and each block is written
    /// over before it is. It lies beside the slots rather than in them, which some machines look up by their index at
    /// every access to their media, where a slot of the size it keeps takes no multiply.
    std::array<std::vector<std::vector<u8>>, DEVICE_TYPE_COUNT * SLOTS_PER_TYPE> spare_memory;
    std::vector<ImageSlot*> slots_in_use; ///< in the order of the devices
    std::vector<ImageFileOption> images;  ///< those that the run starts with
    std::vector<u8> ram;
    u32 saved_ram_size = 0; ///< a copy, so that a state file cannot change the real one
    std::vector<std::string> artwork_names;
    std::vector<void (*)()> status_texts;
};

extern Run run;

/// Where the slot lies in `run.slots`, which every slot is one of.
inline std::size_t slot_position(const ImageSlot& image) { return static_cast<std::size_t>(&image - run.slots.data()); }

/// A block of `size` bytes that goes with the slot's image, from its spare memory where a block fits: its bytes are
/// left as they were, for the caller to write over every one of them.
std::span<u8> image_block(ImageSlot& image, std::size_t size);

/// Tells the user that a loader has turned its file down, unless the loader has said why.
void explain_refusal(ImageSlot& image);

} // namespace media
