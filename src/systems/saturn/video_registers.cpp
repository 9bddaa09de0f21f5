// The registers of the Saturn's two video processors, two to a long. Every access is logged.
#include "base/log.h"
#include "core/cpu.h"
#include "systems/saturn/video.h"

namespace saturn {
namespace {

// clang-format off
constexpr const char* vdp1_names[] = {
    "TV Mode Selection", "Frame Buffer Switch",
    "Plot Trigger", "Erase/Write Data",
    "Erase/Write Upper Left coord", "Erase/Write Lower Right coord",
    "Plot Abnormal End", "Reserved",
    "Transfer End Status", "Last Operation Addr",
    "Current Operation Addr", "Mode Status",
};

// Indexed by register number, like vdp2_registers, so entry 30 names MAP_OFFSETS and entry 36
// NBG2_MAP. The order must follow the registers, and an entry left out at the end would be a null
// pointer handed to the log.
constexpr const char* vdp2_names[VDP2_REGISTER_COUNT] = {
    "TV Screen Mode", "Ext Signal Enable",
    "Screen Status", "VRAM Size",
    "H-Counter", "V-Counter",
    "Reserved", "RAM Control",
    "VRAM Cycle (BANK A0) L", "VRAM Cycle (BANK A0) U",
    "VRAM Cycle (BANK A1) L", "VRAM Cycle (BANK A1) U",
    "VRAM Cycle (BANK B0) L", "VRAM Cycle (BANK B0) U",
    "VRAM Cycle (BANK B1) L", "VRAM Cycle (BANK B1) U",
    "Screen Display Enable", "Mosaic Control",
    "Special Func Code Sel", "Special Func Code",
    "Char Control (NBG0, NBG1)", "Char Control (NBG2, NBG3, RBG0)",
    "Bitmap Pal No (NBG0, NBG1)", "Bitmap Pal No (RBG0)",
    "Pattern Name Ctrl (NBG0)", "Pattern Name Ctrl (NBG1)",
    "Pattern Name Ctrl (NBG2)", "Pattern Name Ctrl (NBG3)",
    "Pattern Name Ctrl (RGB0)", "Plane Size",
    "Map Offs (NBG0-NBG3)", "Map Offs (Rotation Param A,B)",
    "Map (NBG0, Plane A,B)", "Map (NBG0, Plane C,D)",
    "Map (NBG1, Plane A,B)", "Map (NBG1, Plane C,D)",
    "Map (NBG2, Plane A,B)", "Map (NBG2, Plane C,D)",
    "Map (NBG3, Plane A,B)", "Map (NBG3, Plane C,D)",
    "Map (Rotation Param A, Plane A,B)", "Map (Rotation Param A, Plane C,D)",
    "Map (Rotation Param A, Plane E,F)", "Map (Rotation Param A, Plane G,H)",
    "Map (Rotation Param A, Plane I,J)", "Map (Rotation Param A, Plane K,L)",
    "Map (Rotation Param A, Plane M,N)", "Map (Rotation Param A, Plane O,P)",
    "Map (Rotation Param B, Plane A,B)", "Map (Rotation Param B, Plane C,D)",
    "Map (Rotation Param B, Plane E,F)", "Map (Rotation Param B, Plane G,H)",
    "Map (Rotation Param B, Plane I,J)", "Map (Rotation Param B, Plane K,L)",
    "Map (Rotation Param B, Plane M,N)", "Map (Rotation Param B, Plane O,P)",
    "Scr Scrl Val (NBG0, Horiz Integer Part)", "Scr Scrl Val (NBG0, Horiz Fraction Part)",
    "Scr Scrl Val (NBG0, Vert Integer Part)", "Scr Scrl Val (NBG0, Vert Fraction Part)",
    "Coord Inc (NBG0, Horiz Integer Part)", "Coord Inc (NBG0, Horiz Fraction Part)",
    "Coord Inc (NBG0, Vert Integer Part)", "Coord Inc (NBG0, Vert Fraction Part)",
    "Scr Scrl Val (NBG1, Horiz Integer Part)", "Scr Scrl Val (NBG1, Horiz Fraction Part)",
    "Scr Scrl Val (NBG1, Vert Integer Part)", "Scr Scrl Val (NBG1, Vert Fraction Part)",
    "Coord Inc (NBG1, Horiz Integer Part)", "Coord Inc (NBG1, Horiz Fraction Part)",
    "Coord Inc (NBG1, Vert Integer Part)", "Coord Inc (NBG1, Vert Fraction Part)",
    "Scr Scrl Val (NBG2, Horizontal)", "Scr Scrl Val (NBG2, Vertical)",
    "Scr Scrl Val (NBG3, Horizontal)", "Scr Scrl Val (NBG3, Vertical)",
    "Reduction Enable", "Line, Vert Cell Scroll (NBG0, NBG1)",
    "Vert Cell Scrol Tbl Addt (NBG0, NBG1) U", "Vert Cell Scrol Tbl Addt (NBG0, NBG1) L",
    "Line Scrl Tbl Addr (NBG0) U", "Line Scrl Tbl Addr (NBG0) L",
    "Line Scrl Tbl Addr (NBG1) U", "Line Scrl Tbl Addr (NBG1) L",
    "Line Colour Scr Table Addr U", "Line Colour Scr Table Addr L",
    "Back Scr Tbl Addr U", "Back Scr Tbl Addr L",
    "Rotation Param Mode", "Rotation Param Read Ctrl",
    "Co-efficient Tbl Ctrl", "Co-efficient Tbl Addr Offs (Rot Param A,B)",
    "Screen Over Pattern Name (Rot Param A)", "Screen Over Pattern Name (Rot Param B)",
    "Rot Param Tbl Addr (Rot Param A,B) U", "Rot Param Tbl Addr (Rot Param A,B) L",
    "Window Pos (W0, Horiz Start)", "Window Pos (W0, Vert Start)",
    "Window Pos (W0, Horiz End)", "Window Pos (W0, Vert End)",
    "Window Pos (W1, Horiz Start)", "Window Pos (W1, Vert Start)",
    "Window Pos (W1, Horiz End)", "Window Pos (W1, Vert End)",
    "Window Ctrl (NBG0, NBG1)", "Window Ctrl (NBG2, NBG3)",
    "Window Ctrl (RBG0, SPRITE)", "Window Ctrl (Param Win, Colour Calc Win)",
    "Line Win Tbl Addr (W0) U", "Line Win Tbl Addr (W0) L",
    "Line Win Tbl Addr (W1) U", "Line Win Tbl Addr (W1) L",
    "Sprite Ctrl", "Shadow Ctrl",
    "Colour RAM Addr Offs (NBG0-NBG3)", "Colour RAM Addr Offs (RBG0, SPRITE)",
    "Line Colour Scr Enable", "Special Priority Mode",
    "Colour Calc Ctrl", "Special Colour Calc Mode",
    "Priority No (SPRITE 0,1)", "Priority No (SPRITE 2,3)",
    "Priority No (SPRITE 4,5)", "Priority No (SPRITE 6,7)",
    "Priority No (NBG0, NBG1)", "Priority No (NBG2, NBG3)",
    "Priority No (RGB0)", "Reserved",
    "Colour Calc Ratio (SPRITE 0,1)", "Colour Calc Ratio (SPRITE 2,3)",
    "Colour Calc Ratio (SPRITE 4,5)", "Colour Calc Ratio (SPRITE 6,7)",
    "Colour Calc Ratio (NBG0, NBG1)", "Colour Calc Ratio (NBG2, NBG3)",
    "Colour Calc Ratio (RBG0)", "Colour Calc Ratio (Line Colour Scr, Back Screen)",
    "Colour Offs Enable", "Colour Offs Select",
    "Colour Offs A (RED)", "Colour Offs A (GREEN)",
    "Colour Offs A (BLUE)", "Colour Offs B (RED)",
    "Colour Offs B (GREEN)", "Colour Offs B (BLUE)",
};
// clang-format on

std::array<u16, std::size(vdp1_names)> vdp1_registers;

// One chip's registers as the bus sees them: a long holds two, the even-numbered one in its upper
// half. It only refers to its arrays, so even a constant RegisterFile can write to them. Offsets
// count longs, and twice the offset plus one must be a valid index into both values and names.
struct RegisterFile {
    const char* chip;
    std::span<u16> values;
    std::span<const char* const> names;
    // Passed for the asterisk in the log's format, which pads the names so that the data lines up.
    // It equals the length of the chip's longest name.
    int name_width;

    u32 read(Offset offset, u32 mem_mask) const {
        // Offset 15 of the VDP2 joins registers 30 and 31, with 30 on top. The mask does not
        // narrow the result; it only selects what is logged.
        const u32 pair = u32{values[2 * offset]} << 16 | values[2 * offset + 1];
        log_pair('r', offset, pair, mem_mask);
        return pair;
    }

    void write(Offset offset, u32 data, u32 mem_mask) const {
        // Logs the data as it comes from the bus, before it is merged with what the registers
        // hold.
        log_pair('w', offset, data, mem_mask);
        // Mask bits that are 0 let the data through, and the others keep the old value. Data and
        // mask must be shifted together: a write of 0x80000000 with mask 0x0000FFFF sets the even
        // register to 0x8000 and leaves its neighbour alone.
        combine_data(values[2 * offset], data >> 16, mem_mask >> 16);
        combine_data(values[2 * offset + 1], data, mem_mask);
    }

    // Writes a line for each half whose sixteen mask bits are all 0, upper half first. A long
    // access thus gives two lines and a word access one, while a byte access, with a mask such as
    // 0x00FFFFFF, gives none.
    void log_pair(char access, Offset offset, u32 pair, u32 mem_mask) const {
        const auto log = [&](Offset number, u16 value) {
            logerror("%s_%c %-*s data=%04X : PC=%08X\n", chip, access, name_width, names[number], value,
                     activecpu_get_pc());
        };
        if (mem_mask >> 16 == 0) log(2 * offset, pair >> 16);
        // The value parameter is 16 bits wide, so passing the pair keeps just its lower half.
        if ((mem_mask & 0xFFFF) == 0) log(2 * offset + 1, pair);
    }
};

// The VDP1's values stay within this unit: they can be read back, but the drawing does not consult
// them.
constexpr RegisterFile vdp1 = {"vdp1", vdp1_registers, vdp1_names, 29};
// These values are shared with the drawing code, which takes the display bit and the map registers
// straight from the array, so a write takes effect at the next composition.
constexpr RegisterFile vdp2 = {"vdp2", vdp2_registers, vdp2_names, 48};

} // namespace

// Clearing the VDP2 also clears DISPLAY_ENABLE, so compose_frame produces black pictures until the
// program turns the display on.
void init_video_registers() {
    vdp1_registers = {};
    vdp2_registers = {};
}

// There are 12 registers here, so offsets run from 0 to 5; the VDP2's 144 allow 0 to 71.
u32 vdp1_r(Offset offset, u32 mem_mask) { return vdp1.read(offset, mem_mask); }
void vdp1_w(Offset offset, u32 data, u32 mem_mask) { vdp1.write(offset, data, mem_mask); }
u32 vdp2_r(Offset offset, u32 mem_mask) { return vdp2.read(offset, mem_mask); }

void vdp2_w(Offset offset, u32 data, u32 mem_mask) {
    vdp2.write(offset, data, mem_mask);
    // The offset counts longs and TV_SCREEN_MODE counts registers. They can be compared because
    // both are 0 here; another register would need its number halved. The test looks at the data
    // written, not at a change, so the message comes again with each write that has the bit set.
    if (offset == TV_SCREEN_MODE && (data >> 16 & DISPLAY_ENABLE)) logerror("vdp_w Screen Enabled\n");
}

} // namespace saturn
