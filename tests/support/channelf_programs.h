// Firmware of our own for the Channel F. Debian has no assembler for the F8, so it is written as bytes.
#pragma once

#include "base/types.h"

#include <vector>

namespace channelf_programs {

/// Plots pixels of value 1, 2 and 3 at column 20 of rows 10, 20 and 30, whose columns 125 and 126 choose the
/// palettes of base 4, 8 and 0; and value 3 at columns 0 and 112 of row 40, which are not shown. Then it sounds tone
/// 1, or tone 2 while "P1 Start" is held.
inline std::vector<u8> firmware() {
    std::vector<u8> rom;
    const auto plot = [&](int row, int column, int value) {
        rom.insert(rom.end(), {
                                  0x20, u8((~value & 3) << 6), 0xB1, // li; outs 1: the value
                                  0x20, u8(~column), 0xB4,           // li; outs 4: the column
                                  0x20, u8(~row & 0x3F), 0xB5,       // li; outs 5: the row, and tone 0
                                  0x20, 0x20, 0xB0,                  // li 0x20; outs 0: write
                                  0x70, 0xB0,                        // lis 0; outs 0
                              });
    };
    plot(10, 20, 1);
    plot(10, 125, 2);
    plot(20, 20, 2);
    plot(20, 126, 3);
    plot(30, 20, 3);
    plot(40, 0, 3);
    plot(40, 112, 3);
    rom.insert(rom.end(), {
                              0xA0,       // +0: ins 0
                              0x21, 0x01, // +1: ni 1: "P1 Start", 0 while held
                              0x84, 0x06, // +3: bz +10
                              0x20, 0x40, // +5: li 0x40
                              0xB5,       // +7: outs 5: tone 1
                              0x90, 0xF7, // +8: br +0
                              0x20, 0x80, // +10: li 0x80
                              0xB5,       // +12: outs 5: tone 2
                              0x90, 0xF2, // +13: br +0
                          });
    rom.resize(2048);
    return rom;
}

} // namespace channelf_programs
