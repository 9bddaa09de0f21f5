// The floppy format that is nothing but equal sectors: track by track, and within a track head by head.
#pragma once

#include "media/floppy_image.h"

struct BasicDiskGeometry {
    int heads = 0;
    int tracks = 0;
    int sectors = 0;
    int first_sector_id = 0;
    u32 sector_length = 0;
    u64 offset = 0; ///< of the first sector; a header before it is left alone
    /// The id under which a sector is stored. It only gets ids that the track has, where the format would hand it any
    /// id and test what it gives: a translation is a table of the track's ids, and one beyond the track would only
    /// reach, through the table, a sector of another id.
    int (*translate_sector)(FloppyImage&, int sector) = nullptr;

    constexpr u64 size() const { return u64{sector_length} * heads * tracks * sectors; }
};

/// Fills the image's callbacks; a format may replace some afterwards.
FloppyError basicdsk_construct(FloppyImage& floppy, const BasicDiskGeometry& geometry);

// For a format with one geometry: the defaults of its options H, T, S, F and L.
int basicdsk_identify_default(FloppyImage& floppy, const FloppyFormat& format);
FloppyError basicdsk_construct_default(FloppyImage& floppy, const FloppyFormat& format, const ResolvedOptions* options);
