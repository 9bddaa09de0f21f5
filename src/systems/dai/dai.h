// The DAI's parts that its files share.
#pragma once

#include "base/types.h"
#include "sound/sound.h"
#include "video/bitmap.h"

#include <span>

namespace dai {

constexpr int CLOCK = 2'000'000;

// The machine: memory, the discrete devices with the ROM page, the keyboard and the interrupt path.
void machine_init_dai();
/// Once a run: clears what a reset keeps.
void dai_power_on();
u8 dai_io_discrete_devices_r(Offset offset);
void dai_io_discrete_devices_w(Offset offset, u8 data);
u8 amd9511_r(Offset offset);
void amd9511_w(Offset offset, u8 data);

// The picture: a display list at the top of RAM, drawn band by band every frame.
constexpr int SCREEN_WIDTH = 1056, SCREEN_HEIGHT = 542, VISIBLE_LINES = 302;
constexpr int PALETTE_SIZE = 16, COLOR_TABLE_SIZE = 32;
void palette_init_dai(std::span<u16> color_table, std::span<const u8>);
bool video_start_dai();
void video_update_dai(Bitmap& bitmap, const Rect& clip);

// The sound: three oscillators clocked by the 8253 and a noise source, each with a volume.
extern const CustomSoundInterface dai_sound_interface;
/// Low nibble the first source's volume, high nibble the second's: oscillators 0 and 1, or 2 and the noise.
void dai_set_volumes(int pair, u8 data);
/// The 8253's report that `counter` changed its frequency: what was heard so far keeps the old one.
void dai_sh_change_clock(int counter);
/// Takes the counters' frequencies afresh, after the 8253 has been set up.
void dai_sound_reset();

} // namespace dai
