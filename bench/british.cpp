// The small British computers, each running our own firmware: the Ace plays a tone while its interrupt scans the keys,
// the Nascom and the Superboard scan their keyboards without pause, the Microtan plays a tone while its 6522
// interrupts, the MTX and the Einstein take their CTCs' interrupts, the Enterprise draws its line table and plays a
// tone while Dave interrupts, and the SAM Coupé changes screen mode at three line interrupts a frame.
#include "whole_program.h"

#include "base/byte_writer.h"
#include "support/guests.h"
#include "support/tandy_firmware.h"

namespace {

/// `address` is where the guest's ROM begins.
Benchmark running(const std::string& system, double budget, const std::string& guest, Offset address = 0) {
    return whole_program("british/" + system, budget, [=] {
        std::vector<u8> memory(address);
        const std::vector<u8> rom = read_guest(guest);
        memory.insert(memory.end(), rom.begin(), rom.end());
        install_rom_image(system, memory);
        return std::vector<std::string>{system};
    });
}

/// The MTX's, the Einstein's and the Enterprise's ROMs lie above their 64 KB of address space in the region, so they
/// are written one by one.
Benchmark mtx512() {
    return whole_program("british/mtx512", 605'000, [] {
        write_file("bios/mtx512/osrom", read_guest("mtx_firmware"));
        write_file("bios/mtx512/basicrom", std::vector<u8>(0x2000));
        write_file("bios/mtx512/assemrom", std::vector<u8>(0x2000));
        return std::vector<std::string>{"mtx512"};
    });
}

Benchmark enterprise() {
    return whole_program("british/ep128", 976'000, [] {
        write_file("bios/ep128/exos.rom", read_guest("enterprise_firmware"));
        write_file("bios/ep128/exbas.rom", std::vector<u8>(0x4000));
        write_file("bios/ep128/exdos.rom", std::vector<u8>(0x8000));
        return std::vector<std::string>{"ep128"};
    });
}

/// The Einstein's firmware reads a sector before it goes on: a disk of one track with one.
Benchmark einstein() {
    return whole_program("british/einstein", 580'000, [] {
        write_file("bios/einstein/einstein.rom", read_guest("einstein_firmware"));
        ByteWriter disk;
        disk.text("MV - CPCEMU Disk-File\r\nDisk-Info\r\n").pad_to(48).byte(1).byte(1).le16(256 + 512).pad_to(256);
        disk.text("Track-Info\r\n").pad_to(256 + 20).byte(2).byte(1).pad_to(256 + 24);
        disk.byte(0).byte(0).byte(1).byte(2).pad_to(512).fill(512, 0xE5);
        write_file("disk.dsk", disk.data);
        return std::vector<std::string>{"einstein", "-flop", "./disk.dsk"};
    });
}

/// The SAM Coupé's firmware reads and writes a sector before it goes on: a blank disk.
Benchmark coupe() {
    return whole_program("british/coupe", 908'000, [] {
        install_rom_image("coupe", read_guest("coupe_firmware"));
        write_file("disk.dsk", std::vector<u8>(80 * 2 * 10 * 512));
        return std::vector<std::string>{"coupe", "-floppydisk", "./disk.dsk"};
    });
}

} // namespace

std::vector<Benchmark> benchmarks() {
    return {running("jupiter", 225'000, "jupiter_firmware"),
            running("nascom2", 464'000, "nascom_firmware"),
            running("superbrd", 558'000, "uk101_monitor", 0xF800),
            running("microtan", 265'000, "microtan_monitor", 0xF800),
            mtx512(),
            einstein(),
            enterprise(),
            coupe()};
}
