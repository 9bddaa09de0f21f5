// The Spectravideo's parts that its files share.
#pragma once

#include "core/handlers.h"
#include "media/cassette_image.h"
#include "media/image.h"

#include <span>

namespace svi318 {

constexpr int JOYSTICK_PORT = 11, BUTTONS_PORT = 12, SWITCHES_PORT = 13;
constexpr int KEY_ROWS = 11;

// The machine: its banks, the 8255, the sound chip's ports, the printer and the floppy controller.
void init_svi318();
void machine_init_svi318();
void machine_stop_svi318();
void svi318_interrupt();
void svi318_vdp_interrupt(bool state);
u8 svi318_ppi_r(Offset offset);
void svi318_ppi_w(Offset offset, u8 data);
u8 svi318_psg_port_a_r(Offset offset);
void svi318_psg_port_b_w(Offset offset, u8 data);
u8 svi318_printer_r(Offset offset);
void svi318_printer_w(Offset offset, u8 data);
u8 svi318_fdc_status_r(Offset offset);
void fdc_disk_motor_w(Offset offset, u8 data);
void fdc_density_side_w(Offset offset, u8 data);
bool device_load_svi318_cart(ImageSlot& image, std::span<const u8> file);
void device_unload_svi318_cart(ImageSlot& image);
bool device_load_svi318_floppy(ImageSlot& drive, FileHandle& file);

/// The "cas" tapes: the blocks' bytes, each after its marker.
extern const CassetteFormat svi_cas_format;

} // namespace svi318
