// An image file as a format sees it: an endless run of bytes, all filler beyond what has been written.
#pragma once

#include "files/file.h"

/// A format reaches its image only through the image layer's open file. The host's own streams, which no format here
/// is ever given, get no table of file operations: with one kind of file, such a table would choose among nothing.
struct IoGeneric {
    FileHandle* file = nullptr; ///< belongs to whoever opened it
    u8 filler = 0xFF;
};

u64 io_generic_size(const IoGeneric& io);
void io_generic_read(const IoGeneric& io, std::span<u8> buffer, u64 offset);

/// Writing beyond the end first fills the gap. False when the host did not take everything.
bool io_generic_write(const IoGeneric& io, std::span<const u8> data, u64 offset);
bool io_generic_write_filler(const IoGeneric& io, u8 byte, u64 offset, u64 length);
