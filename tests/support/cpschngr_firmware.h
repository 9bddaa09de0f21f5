// The CPS Changer's ROM files, written from programs of our own for its two CPUs and graphics made for them.
#pragma once

#include "base/bits.h"
#include "base/spans.h"
#include "support/scratch.h"

#include <string>
#include <vector>

namespace cpschngr_firmware {

using Bytes = std::vector<u8>;

/// Four bytes of graphics, before the machine converts them: eight pixels of one pen.
inline Bytes pen_group(int pen) {
    Bytes group(4);
    for (int plane = 0; plane < 4; ++plane) group[plane] = bit(pen, plane) ? 0xFF : 0x00;
    return group;
}

/// The graphics region, all pen 15, which is transparent, but for the tiles that the program shows.
inline Bytes graphics() {
    Bytes region(8_MiB, 0xFF);
    const auto fill = [&](u32 start, u32 length, int pen) {
        for (u32 at = start; at < start + length; at += 4) copy_bytes(slice(region, at), pen_group(pen));
    };
    fill(0x100 * 128, 128, 1); // sprite tile 0x100
    fill(0x102 * 128, 128, 1); // and the block's two
    fill(0x103 * 128, 128, 2);
    fill(0x300 * 128, 128, 1); // scroll 2's 16 x 16 tile
    fill(0x400 * 64, 64, 1);   // scroll 1's 8 x 8 tile
    fill(0x100 * 512, 512, 1); // scroll 3's 32 x 32 tile
    return region;
}

/// Writes the ROM files: the 68000's words byte-swapped, the graphics two bytes in every eight from each of four
/// files a bank.
inline void install(Bytes program, const Bytes& sound, const Bytes& gfx) {
    program.resize(2_MiB);
    for (std::size_t i = 0; i < program.size(); i += 2) std::swap(program[i], program[i + 1]);
    const char* program_files[] = {"sfzch23", "sfza22", "sfzch21", "sfza20"};
    for (int i = 0; i < 4; ++i)
        write_file(std::string("bios/sfzch/") + program_files[i], slice(program, i * 0x80000u, 0x80000));

    const char* gfx_files[] = {"sfz01", "sfz02", "sfz03", "sfz04", "sfz05", "sfz06", "sfz07", "sfz08",
                               "sfz10", "sfz11", "sfz12", "sfz13", "sfz14", "sfz15", "sfz16", "sfz17"};
    for (int file = 0; file < 16; ++file) {
        Bytes part(0x80000);
        const std::size_t base = std::size_t(file / 4) * 2_MiB + std::size_t(file % 4) * 2;
        for (std::size_t group = 0; group < part.size() / 2; ++group) {
            part[2 * group] = gfx[base + 8 * group];
            part[2 * group + 1] = gfx[base + 8 * group + 1];
        }
        write_file(std::string("bios/sfzch/") + gfx_files[file], part);
    }
    Bytes z80 = sound;
    z80.resize(64_KiB);
    write_file("bios/sfzch/sfz09", z80);
    write_file("bios/sfzch/sfz18", Bytes(128_KiB));
    write_file("bios/sfzch/sfz19", Bytes(128_KiB));
}

} // namespace cpschngr_firmware
