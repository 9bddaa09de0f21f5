// The PCW16's parts that its files share.
#pragma once

#include "base/types.h"
#include "video/bitmap.h"

#include <array>
#include <span>

namespace pcw16 {

struct Pcw16State {
    std::array<u8, 16> colour_palette{}; ///< hardware colours 0-31
    u8 video_control = 0;                ///< bit 6 on, bit 7 border from entry 1, bits 4-0 border colour
};

extern Pcw16State pcw16_state;

// The machine.
void pcw16_driver_init();
void pcw16_machine_init();
void pcw16_machine_stop();
u8 pcw16_bank_select_r(Offset quarter);
void pcw16_bank_select_w(Offset quarter, u8 data);
void pcw16_palette_w(Offset entry, u8 data);
u8 pcw16_interrupt_counter_r(Offset);
void pcw16_video_control_w(Offset, u8 data);
u8 pcw16_system_status_r(Offset);
void pcw16_system_control_w(Offset, u8 data);
/// The keyboard controller's interrupt, status bit 1.
void pcw16_set_keyboard_interrupt(bool on);

// The keyboard controller and the clock.
void pcw16_keyboard_init();
void pcw16_keyboard_timer_callback(int);
u8 pcw16_keyboard_data_shift_r(Offset);
void pcw16_keyboard_data_shift_w(Offset, u8 data);
u8 pcw16_keyboard_status_r(Offset);
void pcw16_keyboard_control_w(Offset, u8 data);
void pcw16_rtc_init();
void pcw16_rtc_timer_callback(int);
u8 pcw16_rtc_r(Offset offset);
void pcw16_rtc_w(Offset offset, u8 data);

// The screen: 480 lines of 640 dots in three depths inside a border of 8.
void palette_init_pcw16(std::span<u16> color_table, std::span<const u8>);
bool video_start_pcw16();
void video_update_pcw16(Bitmap& bitmap, const Rect& clip);

} // namespace pcw16
