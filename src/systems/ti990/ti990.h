// TI's 990 minicomputers: the board logic that the 990/10 and the 990/4 share, and their terminals and controllers.
#pragma once

#include "base/rect.h"
#include "media/device.h"

#include <span>

class Bitmap;
struct GfxDecodeEntry;
struct PortDefinitionEntry;

namespace ti990 {

using LevelCallback = void (*)(bool state);

// ---- The board: sixteen interrupt levels, of which the lowest requested reaches the processor; LOAD; the line clock.

void ti990_reset_int();
void ti990_set_int_line(int level, bool state);
void ti990_set_int2(bool state);
void ti990_set_int3(bool state);
void ti990_set_int6(bool state);
void ti990_set_int7(bool state);
void ti990_set_int9(bool state);
void ti990_set_int10(bool state);
void ti990_set_int13(bool state);
/// LOAD for a tenth of a second.
void ti990_hold_load();
/// Level 5 at each tick of the line clock, while it is on.
void ti990_line_interrupt();
void ti990_ckon_ckof_callback(bool on);
void ti990_cpuboard_reset();
u16 ti990_panel_read(Offset group, u16 mem_mask);
void ti990_panel_write(Offset bit, u16 data, u16 mem_mask);

// ---- The 911 video display terminal of the 990/10.

struct Vdt911InitParams {
    int screen_size = 1; ///< 0: 12 lines of 80, 1: 24
    int model = 0;       ///< the character set and the keyboard's table
    LevelCallback interrupt_callback = nullptr;
};

inline constexpr int VDT911_FONT_BYTES = 0x2800;
extern const std::span<const GfxDecodeEntry> vdt911_gfxdecodeinfo;
extern const std::span<const PortDefinitionEntry> vdt911_keyboard_ports;

void vdt911_init();
bool vdt911_init_term(int unit, const Vdt911InitParams& params);
void vdt911_reset();
u16 vdt911_0_cru_r(Offset group, u16 mem_mask);
void vdt911_0_cru_w(Offset bit, u16 data, u16 mem_mask);
void vdt911_refresh(Bitmap& bitmap, int unit, int x, int y);
void vdt911_keyboard(int unit);
void palette_init_vdt911(std::span<u16> color_table, std::span<const u8>);

// ---- The 990/10's disk controller on the TILINE.

void ti990_hdc_init(LevelCallback interrupt_callback);
u16 ti990_hdc_r(Offset offset, u16 mem_mask);
void ti990_hdc_w(Offset offset, u16 data, u16 mem_mask);
DeviceDescriptor ti990_hd_specify();

// ---- The 990/10's tape controller on the TILINE.

void ti990_tpc_init(LevelCallback interrupt_callback);
u16 ti990_tpc_r(Offset offset, u16 mem_mask);
void ti990_tpc_w(Offset offset, u16 data, u16 mem_mask);
DeviceDescriptor ti990_tape_specify();

// ---- The 733 ASR teleprinter of the 990/4.

inline constexpr int ASR733_FONT_BYTES = 0x400;
extern const std::span<const GfxDecodeEntry> asr733_gfxdecodeinfo;
extern const std::span<const PortDefinitionEntry> asr733_keyboard_ports;

void asr733_init();
bool asr733_init_term(int unit, LevelCallback interrupt_callback);
void asr733_reset(int unit);
u16 asr733_0_cru_r(Offset group, u16 mem_mask);
void asr733_0_cru_w(Offset bit, u16 data, u16 mem_mask);
void asr733_refresh(Bitmap& bitmap, int unit, int x, int y);
void asr733_keyboard(int unit);
void palette_init_asr733(std::span<u16> color_table, std::span<const u8>);

// ---- The FD800 floppy controller of the 990/4.

void fd800_machine_init(LevelCallback interrupt_callback);
u16 fd800_cru_r(Offset group, u16 mem_mask);
void fd800_cru_w(Offset bit, u16 data, u16 mem_mask);
DeviceDescriptor fd800_specify();

} // namespace ti990
