// The PCW's parts that its files share.
#pragma once

#include "base/types.h"
#include "video/bitmap.h"

#include <span>
#include <vector>

namespace pcw {

/// What the machine's ports set and the screen reads.
struct PcwState {
    std::vector<u8> ram;       ///< 256 or 512 KB
    u32 roller_ram_addr = 0;   ///< the 512 bytes of line addresses
    u16 roller_ram_offset = 0; ///< the first line's entry
    u8 video_control = 0;      ///< bit 7 inverse, bit 6 on
};

extern PcwState pcw_state;

// The machine.
void pcw_init_memory(u32 kilobytes);
void pcw_init_machine();
u8 pcw_fdc_r(Offset port);
void pcw_fdc_w(Offset port, u8 data);
u8 pcw_expansion_r(Offset port);
void pcw_expansion_w(Offset port, u8 data);
void pcw_bank_select_w(Offset port, u8 data);
void pcw_bank_force_selection_w(Offset, u8 data);
u8 pcw_interrupt_counter_r(Offset);
void pcw_roller_ram_addr_w(Offset, u8 data);
void pcw_roller_ram_offset_w(Offset, u8 data);
void pcw_vdu_video_control_register_w(Offset, u8 data);
u8 pcw_system_status_r(Offset);
void pcw_system_control_w(Offset, u8 data);
u8 pcw_printer_data_r(Offset);
u8 pcw_printer_status_r(Offset);
void pcw_printer_data_w(Offset, u8 data);
void pcw_printer_command_w(Offset, u8 data);
u8 pcw9512_parallel_r(Offset port);
void pcw9512_parallel_w(Offset port, u8 data);

// The screen: 720 x 256 dots inside a border of 8.
void palette_init_pcw(std::span<u16> color_table, std::span<const u8>);
bool video_start_pcw();
void video_update_pcw(Bitmap& bitmap, const Rect& clip);

} // namespace pcw
