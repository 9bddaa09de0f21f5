// The family's files: tapes, disks and snapshots.
#pragma once

#include "media/cassette_image.h"
#include "media/floppy_image.h"

struct ImageSlot;

namespace coco {

/// The bytes that the firmware writes to a tape, without their sound. It is read only.
extern const CassetteFormat coco_cas_format;
inline constexpr const CassetteFormat* coco_cassette_formats[] = {&wavfile_format, &coco_cas_format};

/// JVC, OS-9, VDK and DMK.
extern const FloppyFormat floppyoptions_coco[4];

int dmk_image_vote(FloppyImage& floppy, const FloppyFormat&);
FloppyError dmk_image_open(FloppyImage& floppy, const FloppyFormat&, const ResolvedOptions* options);

/// The longest PAK snapshot: its length and address, the 64 KB that a length of 0 counts, and the longest trailer.
/// A longer file has a trailer of no known kind, which is refused.
extern const u32 COCO_LONGEST_PAK;
bool snapshot_load_coco_pak(ImageSlot& image, std::span<const u8> file);
bool snapshot_load_coco3_pak(ImageSlot& image, std::span<const u8> file);

} // namespace coco
