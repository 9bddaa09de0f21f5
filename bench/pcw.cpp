// The PCW with its boot program of our own: the screen through the roller RAM, the beeper on, the 300 Hz counter
// taken by interrupt and the keyboard copied without pause, once the program has read its sector.
#include "whole_program.h"

#include "base/byte_writer.h"
#include "core/driver.h"
#include "support/guests.h"

#include <algorithm>

std::vector<Benchmark> benchmarks() {
    const SystemDriver& pcw8256 = **std::ranges::find(test_drivers, std::string_view("pcw8256"), &SystemDriver::name);
    return {whole_program(
        "pcw/pcw8256", 406'000,
        [] {
            std::vector<u8> boot = read_guest("pcw_boot");
            boot.resize(0x260);
            write_file("bios/pcw8256/pcwboot.bin", boot);
            ByteWriter disk;
            disk.text("MV - CPCEMU Disk-File\r\nDisk-Info\r\n").pad_to(48).byte(1).byte(1).le16(256 + 512).pad_to(256);
            disk.text("Track-Info\r\n").pad_to(256 + 20).byte(2).byte(1).pad_to(256 + 24);
            disk.byte(0).byte(0).byte(1).byte(2).pad_to(512).fill(512, 0xE5);
            write_file("disk.dsk", disk.data);
            return std::vector<std::string>{"-flop", "./disk.dsk"};
        },
        60, {}, &pcw8256)};
}
