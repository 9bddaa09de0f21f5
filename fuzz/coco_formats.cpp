// The Color Computer's disk images, which are read and written, and its tapes.
#include "fuzz.h"

#include "base/byte_writer.h"
#include "media/floppy_device.h"
#include "support/media_bench.h"
#include "systems/coco/formats.h"

std::vector<std::vector<u8>> fuzz_seeds() {
    FileHandle dmk = {.kind = FILE_BUFFER};
    FloppyImage floppy;
    ResolvedOptions options = option_resolution_create(floppy_option_guide, "H[1]T[1]S[2]L[128]I[0]F[1]");
    floppy_create(floppy, dmk, coco::floppyoptions_coco[3], &options);
    floppy_close(floppy);

    // In the OS-9 seed, 4 << 8 in big-endian order is 00 00 04 00, which puts a 24-bit sector
    // count of 4 first. The VDK seed has a 12-byte header and one track of 18 sectors. The tape's
    // blocks end in checksums of type, length and data: 0 + 1 + 7 = 8, and 0xFF + 0 = 0xFF.
    return {dmk.data,
            ByteWriter().byte(2).byte(2).fill(512).data,
            ByteWriter().be32(4 << 8).pad_to(17).be16(2).pad_to(256).data,
            ByteWriter().text("dk").le16(12).le32(0x1010).byte(1).byte(1).pad_to(12 + 18 * 256).data,
            {0x55, 0x3C, 0, 1, 7, 8, 0x55, 0x3C, 0xFF, 0, 0xFF}};
}

void fuzz_one(std::span<const u8> input) {
    MediaBench bench([](auto& config) { config.add(floppy_device_specify(1, coco::floppyoptions_coco)); });
    // The same bytes are tried under each name, and only an image that mounts is exercised.
    for (const char* name : {"a.dsk", "a.os9", "a.vdk", "a.dmk"})
        if (bench.mount(floppy_slot(), name, input)) exercise_floppy_drive(floppy_slot());
    cassette_open(input.first(std::min<std::size_t>(input.size(), 64)), coco::coco_cas_format); // sound is bulky
}
