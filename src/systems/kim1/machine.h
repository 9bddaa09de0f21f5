// The KIM-1: a 6502, two 6530s with their ports, timers, ROM and RAM, six LED digits and a hexadecimal keypad.
#pragma once

#include "base/rect.h"
#include "core/memory_map.h"
#include "media/device.h"

class Bitmap;

namespace kim1 {

extern const ReadMap kim1_reads;
extern const WriteMap kim1_writes;

void init_kim1();
void machine_init_kim1();
void kim1_interrupt();

void palette_init_kim1(std::span<u16> color_table, std::span<const u8>);
void video_update_kim1(Bitmap& bitmap, const Rect& clip);

/// "kim" tapes: a header and bytes that go straight into memory.
bool device_load_kim1_cassette(ImageSlot& image, std::span<const u8> file);
/// The longest tape: the nine bytes of the header and the 65,535 bytes that its count may give. The board's loader
/// leaves any bytes after those it counts, and would take a file of any length, read whole first; a longer one is
/// turned down as it is mounted, before it is read, and so stops the start as a tape that the loader refuses does.
constexpr std::size_t LONGEST_TAPE = 9 + 0xFFFF;

} // namespace kim1
