// Firmware of our own for the trainer boards and the chess computers, and the programs that they load.
#pragma once

#include "base/byte_writer.h"
#include "support/guests.h"
#include "support/tandy_firmware.h"

/// A KIM-1 tape that loads `program` at `address`.
inline std::vector<u8> kim1_tape(u16 address, std::span<const u8> program) {
    return ByteWriter().text("KIM1").le16(address).le16(u16(program.size())).byte(0).bytes(program).data;
}

/// The KIM-1's ROMs, and keys.kim, which shows the held key on the first digit. False without the guests.
inline bool install_kim1_firmware() {
    const std::vector<u8> monitor = read_guest("kim1_monitor"), program = read_guest("kim1_program");
    if (monitor.empty() || program.empty()) return false;
    std::vector<u8> memory(0x1800);
    memory.insert(memory.end(), monitor.begin(), monitor.end());
    install_rom_image("kim1", memory);
    write_file("keys.kim", kim1_tape(0x0200, program));
    return true;
}

/// Writes a system's ROM files from `image`, which is loaded at `address`.
inline bool install_firmware_at(std::string_view system, const std::string& guest, u32 address,
                                std::initializer_list<u32> also_at = {}) {
    const std::vector<u8> image = read_guest(guest);
    if (image.empty()) return false;
    std::vector<u8> memory(64_KiB);
    for (const u32 at : also_at) copy_bytes(slice(memory, at), image);
    copy_bytes(slice(memory, address), image);
    install_rom_image(system, memory);
    return true;
}

/// The SYM-1's monitor, which shows the held key on the first digit and counts the 6522's interrupts.
inline bool install_sym1_firmware() { return install_firmware_at("sym1", "sym1_monitor", 0x8000, {0xF000}); }

/// The AIM 65's, which writes the held key's character to the display and counts the printer's pulses.
inline bool install_aim65_firmware() { return install_firmware_at("aim65", "aim65_monitor", 0xE000); }

/// A MEK6800D2 image that loads `program` at `address`.
inline std::vector<u8> mekd2_image(u16 address, std::span<const u8> program) {
    return ByteWriter().text("MEK6800D2").le16(address).le16(u16(program.size())).byte(0).bytes(program).data;
}

/// The MEK6800D2's monitor, which runs what an image has put at 0x0010.
inline bool install_mekd2_firmware() { return install_firmware_at("mekd2", "mekd2_monitor", 0xE000); }

/// The Mk II's, which flips the beeper at each timer interrupt and shows the held key's line on the first digit.
inline bool install_mk2_firmware() { return install_firmware_at("mk2", "mk2_firmware", 0x0C00); }

/// The Super System III's, which keeps readings of the 6522's timer. Its second ROM is also loaded at 0xD000.
inline bool install_ssystem3_firmware() {
    const std::vector<u8> image = read_guest("ssystem3_firmware");
    if (image.size() != 16_KiB) return false;
    std::vector<u8> memory(0xC000);
    memory.insert(memory.end(), image.begin(), image.end());
    copy_bytes(slice(memory, 0xD000), slice(image, 0x3000));
    install_rom_image("ssystem3", memory);
    return true;
}

/// Debian has no assembler for the F8. The program sets the F3853's vector to 0x0100 and starts its timer; each
/// interrupt counts at 0x1800 and restarts the timer. The main loop drives row 0 of the keys and, while a key of it
/// is held, shows what port 0 reads on the first digit.
inline std::vector<u8> mk1_firmware() {
    std::vector<u8> rom = {
        0x20, 0x01, 0x27, 0x0C, // li 1; out $0C: the vector's high byte
        0x20, 0x00, 0x27, 0x0D, // li 0; out $0D
        0x20, 0x03, 0x27, 0x0E, // li 3; out $0E: timer interrupts
        0x20, 0xFE, 0x27, 0x0F, // li $FE; out $0F: 254 x 31 clock periods
        0x70, 0x56, 0x1B,       // lis 0; lr 6,a; ei
        // 0x13
        0x20, 0x0F, 0xB1,       // li $0F; outs 1: no digit
        0x71, 0xB0, 0xA0, 0x50, // lis 1; outs 0; ins 0; lr 0,a: row 0
        0x21, 0xF0, 0x84, 0xF6, // ni $F0; bz $13
        0x70, 0xB0,             // lis 0; outs 0
        0x20, 0x0E, 0xB1,       // li $0E; outs 1: the first digit
        0x40, 0xB0,             // lr a,0; outs 0
        0x90, 0xED,             // br $13
    };
    rom.resize(0x100);
    rom.insert(rom.end(), {
                              0x1E, 0x58,             // lr j,w; lr 8,a
                              0x46, 0x1F, 0x56,       // lr a,6; inc; lr 6,a
                              0x2A, 0x18, 0x00, 0x17, // dci $1800; st
                              0x20, 0xFE, 0x27, 0x0F, // li $FE; out $0F: which also drops the request
                              0x48, 0x1D, 0x1B, 0x1C, // lr a,8; lr w,j; ei; pop
                          });
    return rom;
}

inline bool install_mk1_firmware() {
    install_rom_image("mk1", mk1_firmware());
    return true;
}
