// The Motorola MC6847 video display generator and its MC6847T1; a machine has one. It has no registers, only pins.
//
// The machine constructor calls `mdrv_m6847` and makes `m6847_vh_interrupt` the CPU's vertical-blank routine, with
// M6847_INTERRUPTS_PER_FRAME calls a frame. The video start calls `video_start_m6847`. The machine's latches drive the
// pins and then set the row height. The picture is drawn afresh in every frame, so video RAM can be mapped as plain
// RAM: there is nothing to touch or to mark dirty. The chip saves no state; after a load the driver drives it again.
#pragma once

#include "chips/video/videomap.h"
#include "core/handlers.h"
#include "core/machine_description.h"

#include <optional>

constexpr int M6847_INTERRUPTS_PER_FRAME = 263;

/// Types 1 and 3 differ from 0 and 2 in the middle strokes of E, F and 3. The T1 types have lower case.
enum M6847Type {
    M6847_ORIGINAL_PAL = 0,
    M6847_ORIGINAL_NTSC = 1,
    M6847Y_PAL = 2,
    M6847Y_NTSC = 3,
    M6847T1_PAL = 4,
    M6847T1_NTSC = 5,
};

constexpr bool m6847_is_t1(M6847Type type) { return type == M6847T1_PAL || type == M6847T1_NTSC; }

struct M6847Params {
    M6847Type type = M6847_ORIGINAL_PAL;
    /// The input port whose low two bits choose the artifact colours of the 256-pixel mode; 0 there is none.
    std::optional<int> artifact_port;
    std::span<const u8> ram; ///< what the chip displays, wrapping at its end; `dorv_ram` when empty
    /// Called before each character cell is drawn, to drive AS, INV and INT/EXT from its code. It may read the pins
    /// but changes nothing else: the chip keeps what a code gives under the same pins for the next lines of a row.
    void (*character_callback)(u8 code) = nullptr;
    u32 initial_video_offset = 0;
    WriteHandler8 hs_callback = nullptr; ///< these get offset 0 and the new level
    WriteHandler8 fs_callback = nullptr;
    double callback_delay = 0; ///< seconds from a change of HS or FS to its callback
};

/// Sets the screen (320 x 263, the 256 x 192 display at x 32 and y 38), its 69 colours and the video update.
void mdrv_m6847(MachineDescription& machine, bool (*video_start)());

/// All pins start low, which is green text. Fails without RAM.
bool video_start_m6847(const M6847Params& params);
void video_update_m6847(Bitmap& bitmap, const Rect& clip);
void palette_init_m6847(std::span<u16> color_table, std::span<const u8> color_prom);

/// Once a scanline. HS pulses low on each; FS is low from the end of the display to the end of the frame.
void m6847_vh_interrupt();
bool m6847_hs_r();
bool m6847_fs_r();

/// Where in the RAM the display begins, from the next frame on.
void m6847_set_video_offset(u32 offset);
u32 m6847_get_video_offset();

/// Video offsets are taken modulo this size, at first that of the RAM.
void m6847_set_ram_size(u32 size);

/// On how many scanlines a row is shown, at first 12. The pins do not change it.
void m6847_set_row_height(int scanlines);

/// Sets the row height that belongs to the mode on the pins.
void m6847_set_cannonical_row_height();

// ---- Pins. Any data but 0 is high.

/// Public only so that a character callback's writes can be inline.
struct M6847Pins {
    bool ag = false, as = false, intext = false, inv = false, css = false, gm2 = false, gm1 = false, gm0 = false;

    friend bool operator==(const M6847Pins&, const M6847Pins&) = default;
};
inline M6847Pins m6847_pins;

// These take effect at the beam.
void m6847_ag_w(Offset, u8 data);
void m6847_css_w(Offset, u8 data);
void m6847_gm2_w(Offset, u8 data);
void m6847_gm1_w(Offset, u8 data);
void m6847_gm0_w(Offset, u8 data);

// These hold for the cells drawn after them.
inline void m6847_as_w(Offset, u8 data) { m6847_pins.as = data; }
inline void m6847_intext_w(Offset, u8 data) { m6847_pins.intext = data; }
inline void m6847_inv_w(Offset, u8 data) { m6847_pins.inv = data; }

inline bool m6847_ag_r() { return m6847_pins.ag; }
inline bool m6847_as_r() { return m6847_pins.as; }
inline bool m6847_intext_r() { return m6847_pins.intext; }
inline bool m6847_inv_r() { return m6847_pins.inv; }
inline bool m6847_css_r() { return m6847_pins.css; }
inline bool m6847_gm2_r() { return m6847_pins.gm2; }
inline bool m6847_gm1_r() { return m6847_pins.gm1; }
inline bool m6847_gm0_r() { return m6847_pins.gm0; }

// ---- For a chip that imitates this one among modes of its own, and gives the mapper its own callbacks.

/// Palette indices: 0-7 the eight colours, 8-9 and 10-11 the two-colour sets, 12-13 and 14-15 the text sets.
/// It is read at each update, so it must outlive the call that it is passed to.
using M6847ColorTable = std::span<const u16, 16>;

struct M6847Ops {
    int width_factor = 1; ///< the display is this many times 256 pixels wide
    VideomapCharProc character_callback = nullptr;
    /// The palette index of an artifact colour: 0 is the background, 15 the foreground and the rest blends of them.
    /// Bit 1 of the variant is CSS, and bit 0 swaps the hues.
    u16 (*artifact_pen)(int color, int variant) = nullptr;
    /// Optional: gives the two colours to blend, as 0xRRGGBB, and returns the first of 14 palette entries to fill.
    u32 (*artifact_palette)(int variant, u32& background, u32& foreground) = nullptr;
};

enum M6847Border { M6847_BORDER_BLACK, M6847_BORDER_GREEN, M6847_BORDER_WHITE, M6847_BORDER_ORANGE };

bool internal_video_start_m6847(const M6847Params& params, const VideomapCallbacks& callbacks);
inline constexpr auto internal_video_update_m6847 = video_update_m6847;

/// `offset` is added to the video offset.
void internal_m6847_frame_callback(VideomapFrameInfo& info, u32 offset, int first_line, int line_count);
void internal_m6847_line_callback(VideomapLineInfo& info, M6847ColorTable colors, const M6847Ops& ops);

/// Line 0 to 11 of a cell. A `row_shift` of 1 draws letters a line higher.
u8 internal_m6847_charproc(u32 code, VideomapCellColors& colors, M6847ColorTable table, int glyph_line, int row_shift);
M6847Border m6847_get_bordercolor();

/// The scanline, which counts as reached only in its last quarter.
int internal_m6847_getadjustedscanline();

/// FS is high from `first_fs_line` to the line before `end_fs_line`, which may lie in the next frame.
void internal_m6847_vh_interrupt(int scanline, int first_fs_line, int end_fs_line);
