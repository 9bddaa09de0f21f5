// Screen machines with one of the shared video chips, and the chips' port sequences.
#pragma once

#include "chips/video/m6847.h"
#include "chips/video/tms9928a.h"
#include "chips/video/v9938.h"
#include "core/frame_timing.h"
#include "support/screen_machine.h"
#include "video/bitmap.h"
#include "video/screen.h"

#include <vector>

using Pens = std::vector<int>;

/// A run of pens on the screen bitmap.
inline Pens pens_at(int x, int y, int count) {
    Pens pens;
    for (int i = 0; i < count; ++i) pens.push_back(int(read_pixel(*Machine->screen_bitmap, x + i, y)));
    return pens;
}

inline int pen_at(int x, int y) { return pens_at(x, y, 1)[0]; }

/// Draws a whole frame into the screen bitmap, while time stands still.
inline void redraw() {
    reset_partial_updates();
    draw_screen();
}

/// Shows frames until the host means to skip the next one.
void begin_skipped_frame(ScreenMachine& machine);

/// A screen that is drawn at the end of each emulated frame, as in a run.
class BeamMachine : public ScreenMachine {
public:
    explicit BeamMachine(const Setup& patch);

    /// Runs to the next time that the beam is at that pixel.
    void run_to(int scanline, int x = 0) {
        const double lines = scanline + (x + 0.5) / description.screen_width;
        double time = cpu_getscanlinetime(0) + lines * cpu_getscanlineperiod();
        if (time > 1.0 / description.frame_rate) time -= 1.0 / description.frame_rate;
        run_for(time);
    }

    /// Runs into the next frame, leaving this one on the screen bitmap.
    void finish_frame() { run_to(0); }
};

/// The ports that the TMS9928A and its successors have in common.
template <WriteHandler8 control_w, WriteHandler8 data_w, ReadHandler8 data_r> struct VdpPorts {
    static void set(int number, u8 value) {
        control_w(0, value);
        control_w(0, 0x80 | number);
    }

    static void write(u32 address, const std::vector<u8>& bytes) {
        control_w(0, u8(address));
        control_w(0, 0x40 | (address >> 8 & 0x3F));
        for (const u8 byte : bytes) data_w(0, byte);
    }

    static std::vector<u8> read(u32 address, int count) {
        control_w(0, u8(address));
        control_w(0, address >> 8 & 0x3F);
        std::vector<u8> bytes(count);
        for (u8& byte : bytes) byte = data_r(0);
        return bytes;
    }
};

class TmsMachine : public ScreenMachine, public VdpPorts<TMS9928A_register_w, TMS9928A_vram_w, TMS9928A_vram_r> {
public:
    /// The tables lie apart: names at 0x3800, colours at 0x2000, patterns at 0, sprites at 0x3C00 and theirs at 0x1800.
    explicit TmsMachine(const TMS9928AInterface& interface = {});

    bool started;
};

class M6847Machine : public BeamMachine {
public:
    /// Bit 7 of a character code drives AS and INT/EXT, and bit 6 INV, unless `params` has a callback.
    explicit M6847Machine(M6847Params params = {}, u32 ram_size = 8_KiB);

    /// Drives AG and the three GM pins, sets the row height, and has it all take effect at once.
    void set_graphics_mode(int mode);

    std::vector<u8> ram;
};

/// The mode bits of R#0, and those of R#1 four places up.
enum V9938Mode {
    GRAPHIC_1 = 0x000,
    GRAPHIC_2 = 0x002,
    GRAPHIC_3 = 0x004,
    GRAPHIC_4 = 0x006,
    GRAPHIC_5 = 0x008,
    GRAPHIC_6 = 0x00A,
    GRAPHIC_7 = 0x00E,
    MULTICOLOR = 0x080,
    TEXT_1 = 0x100,
    TEXT_2 = 0x104,
};

class V9938Machine : public ScreenMachine {
public:
    /// The display is on and the sprites are off.
    explicit V9938Machine(V9938Mode mode, u32 vram_size = 128_KiB);

    static void set(int number, u8 value) { Ports::set(number, value); }
    static void set_mode(V9938Mode mode);
    static u8 status(int number);
    static void write(u32 address, const std::vector<u8>& bytes);
    static std::vector<u8> read(u32 address, int count);
    static void run_lines(int count);
    static void run_frame() { run_lines(262); }

private:
    using Ports = VdpPorts<v9938_command_w, v9938_vram_w, v9938_vram_r>;
};
