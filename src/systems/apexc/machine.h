// The APEXC: a drum of 1,024 words, a paper-tape reader and punch, a teletyper that prints what is punched, and a
// control panel of switches and lamps.
#pragma once

#include "base/rect.h"
#include "core/memory_map.h"
#include "media/device.h"

class Bitmap;

namespace apexc {

extern const ReadMap apexc_port_reads;
extern const WriteMap apexc_port_writes;

void init_apexc();
void machine_init_apexc();
void apexc_interrupt();
void device_config_apexc(DeviceConfigBlock& config);

void palette_init_apexc(std::span<u16> color_table, std::span<const u8>);
bool video_start_apexc();
void video_update_apexc(Bitmap& bitmap, const Rect& clip);

} // namespace apexc
