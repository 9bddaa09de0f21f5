// The NC100's and NC200's parts that their files share.
#pragma once

#include "base/types.h"
#include "media/image.h"
#include "video/bitmap.h"

#include <span>
#include <vector>

namespace nc {

enum NcType : u8 { NC100, NC200 };

struct NcState {
    NcType type = NC100;
    u32 display_memory_start = 0; ///< in RAM
    bool backlight = false;       ///< the NC200's

    // The memory card, which lasts from its load to its unload, across resets.
    std::vector<u8> card_ram;
    u8 card_ram_mask = 63; ///< of its 16 KB pages
    bool card_present = false;
};

extern NcState nc_state;

// The machine.
void machine_init_nc100();
void machine_stop_nc100();
void machine_init_nc200();
void machine_stop_nc200();
u8 nc_memory_management_r(Offset quarter);
void nc_memory_management_w(Offset quarter, u8 data);
void nc_refresh_memory_config();
void nc_set_card_present_state(bool present);

// Ports of both models.
u8 nc_irq_status_r(Offset);
void nc_irq_status_w(Offset, u8 data);
void nc_irq_mask_w(Offset, u8 data);
u8 nc_key_data_in_r(Offset row);
void nc_sound_w(Offset offset, u8 data);
void nc_printer_data_w(Offset, u8 data);
void nc_uart_control_w(Offset, u8 data);
// The NC100's.
void nc100_display_memory_start_w(Offset, u8 data);
void nc100_poweroff_control_w(Offset, u8 data);
u8 nc100_card_battery_status_r(Offset);
// The NC200's.
void nc200_display_memory_start_w(Offset, u8 data);
void nc200_uart_control_w(Offset, u8 data);
void nc200_memory_card_wait_state_w(Offset, u8 data);
void nc200_poweroff_control_w(Offset, u8 data);
u8 nc200_printer_status_r(Offset);
u8 nc200_card_status_r(Offset);

// The card slot and the serial file.
DeviceDescriptor nc_pcmcia_card_specify();
DeviceDescriptor nc_serial_specify();

// The LCD.
void palette_init_nc(std::span<u16> color_table, std::span<const u8>);
bool video_start_nc();
void nc200_video_set_backlight(bool on);
void video_update_nc(Bitmap& bitmap, const Rect& clip);

} // namespace nc
