// Firmware of our own for the HP 48. Debian has no assembler for the Saturn, so the program is written as nibbles,
// each instruction with its meaning.
#pragma once

#include "base/types.h"

#include <string>
#include <vector>

namespace hp48_programs {

constexpr u32 IO = 0x70000, RAM = 0x80000, DATA = 0x400, DATA_NIBBLES = 64;

/// A value of `count` nibbles, the lowest first, as instructions take them.
inline std::string field(u32 value, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "0123456789ABCDEF"[value >> 4 * i & 15];
    return text;
}

inline std::string lc(u32 value, int count) { return "3" + field(u32(count - 1), 1) + field(value, count); } // C=value
inline std::string d0(u32 address) { return "1B" + field(address, 5); }                                      // D0=(5)
inline std::string d1(u32 address) { return "1F" + field(address, 5); }                                      // D1=(5)
inline const std::string CONFIG = "805", OUT_C = "801", C_IN = "803", C_ZERO = "D2";
inline std::string c_to_dat0(int count) { return "15C" + field(u32(count - 1), 1); } // DAT0=C count nibbles
inline std::string c_to_dat1(int count) { return "15D" + field(u32(count - 1), 1); } // DAT1=C
inline const std::string A_FROM_DAT0_16 = "15AF", D0_PLUS_16 = "16F";

/// Places the I/O block and RAM at 0x80000 with the size that `ram_mask` gives, keeping the identities that C=ID gave
/// before each step at 0x80200 on, clears the CRC and reads 64 nibbles of
/// ROM through it, points the LCD at RAM with a line offset of 34, lights the first annunciator, writes the nibbles F
/// and 5 at the LCD's start, then for ever reads the keys of OUT bit 4 into RAM at 0x80100.
inline const std::string C_ID = "806";
inline std::string c_to_r(int r) { return "10" + field(u32(8 + r), 1); }   // Rr=C
inline std::string c_from_r(int r) { return "11" + field(u32(8 + r), 1); } // C=Rr

inline std::string program(u32 ram_mask) {
    // The identity before each step of placing the modules, kept in R0 to R3 until RAM is there.
    std::string code = C_ID + c_to_r(0) + lc(IO, 5) + CONFIG + C_ID + c_to_r(1) + lc(ram_mask, 5) + CONFIG + C_ID +
                       c_to_r(2) + lc(RAM, 5) + CONFIG + C_ID + c_to_r(3) + d1(RAM + 0x200);
    for (int r = 0; r < 4; ++r) code += c_from_r(r) + c_to_dat1(5) + "174"; // D1=D1+5
    code += d0(IO + 0x04) + C_ZERO + c_to_dat0(4) + d0(DATA);
    for (u32 read = 0; read < DATA_NIBBLES / 16; ++read) code += A_FROM_DAT0_16 + D0_PLUS_16;
    code += d0(IO + 0x20) + lc(RAM, 5) + c_to_dat0(5) + d0(IO + 0x25) + lc(34, 3) + c_to_dat0(3);
    code += d0(IO + 0x0B) + lc(1, 1) + c_to_dat0(1);
    code += d1(RAM) + lc(0x5F, 2) + c_to_dat1(2) + d1(RAM + 0x100) + lc(0x010, 3) + OUT_C;
    const u32 loop = u32(code.size());
    code += C_IN + c_to_dat1(4);
    return code + "6" + field(loop - u32(code.size() + 1), 3); // GOTO loop, from the offset's first nibble
}

/// The ROM's nibbles: the program, then a pattern.
inline std::vector<u8> nibbles(u32 count, u32 ram_mask = 0xC0000) {
    std::vector<u8> rom(count);
    for (u32 i = 0; i < count; ++i) rom[i] = u8((i * 7 + 3) & 15);
    const std::string code = program(ram_mask);
    for (std::size_t i = 0; i < code.size(); ++i) rom[i] = u8(std::stoi(code.substr(i, 1), nullptr, 16));
    return rom;
}

/// Two nibbles a byte, the first in the low half on the S and in the high half on the G.
inline std::vector<u8> packed(const std::vector<u8>& rom, bool high_first) {
    std::vector<u8> bytes(rom.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = high_first ? u8(rom[2 * i] << 4 | rom[2 * i + 1]) : u8(rom[2 * i + 1] << 4 | rom[2 * i]);
    return bytes;
}

} // namespace hp48_programs
