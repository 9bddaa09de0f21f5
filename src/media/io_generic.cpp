// Reads and writes of image files, with filler beyond their end.
#include "media/io_generic.h"

#include "base/spans.h"

// Presents a host file as bytes without an end: a read or seek that falls short is topped up with
// filler, and a write past the end extends the file first.
u64 io_generic_size(const IoGeneric& io) { return kalp_fsize(*io.file); }

void io_generic_read(const IoGeneric& io, std::span<u8> buffer, u64 offset) {
    std::size_t count = 0;
    if (offset < io_generic_size(io) && kalp_fseek(*io.file, offset)) count = kalp_fread(*io.file, buffer);
    std::ranges::fill(buffer.subspan(count), io.filler);
}

bool io_generic_write(const IoGeneric& io, std::span<const u8> data, u64 offset) {
    const u64 size = io_generic_size(io);
    // With 100 bytes in the file and offset 130, 30 filler bytes go in at 100. Those writes start
    // at the end, not past it, so the recursion stops there.
    if (offset > size && !io_generic_write_filler(io, io.filler, size, offset - size)) return false;
    return data.empty() || kalp_fwrite_at(*io.file, offset, data);
}

bool io_generic_write_filler(const IoGeneric& io, u8 byte, u64 offset, u64 length) {
    const std::vector<u8> block(std::min<u64>(length, 64_KiB), byte);
    for (u64 done = 0; done < length; done += block.size())
        if (!io_generic_write(io, slice(block, 0, length - done), offset + done)) return false;
    return true;
}
