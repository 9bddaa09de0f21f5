// The Vectrex and the Spectrum I+: the maps, the VIA's wiring, the beam's analogue generator and the 3D imager.
#pragma once

#include "core/memory_map.h"
#include "media/image.h"
#include "video/bitmap.h"

namespace vectrex {

enum InputPort { BUTTONS, STICKS, IMAGER_SETTINGS };

extern const ReadMap vectrex_readmem, raaspec_readmem;
extern const WriteMap vectrex_writemem, raaspec_writemem;

// The beam (video.cpp).
void vectrex_via_pb_w(u8 data, u8 previous);
void vectrex_via_pa_w(u8 data);
void vectrex_via_sr_w(u8 data);
void vectrex_zero_integrators();
void vectrex_set_dac(s8 value);
void vectrex_sample_hold_w(int channel, s8 value);
void vectrex_set_beam_color(u32 color);
/// How the beam's points reach the ring: plainly, or turned for the imager's separate images.
void vectrex_set_stereo(bool stereo);
int vectrex_imager_status();
void vectrex_set_imager_status(int status);
bool vector_generator_start(bool spectrum);
void video_update_vectrex(Bitmap& bitmap, const Rect& clip);

// The rest (machine.cpp).
bool video_start_vectrex();
bool video_start_raaspec();
bool device_load_vectrex_cart(ImageSlot& image, std::span<const u8> file);
void vectrex_psg_port_w(Offset, u8 data);
/// Reads the imager's settings, once a frame.
void vectrex_configuration();

} // namespace vectrex
