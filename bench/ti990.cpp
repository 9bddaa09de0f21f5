// The 990s under boot ROMs of our own, with the processor never idle: each polls its terminal's keyboard between the
// line clock's 120 ticks a second, once the 990/10 has read its disk and its tape and shown them, and the 990/4 has
// printed a sector of its floppy.
#include "whole_program.h"

#include "support/guests.h"
#include "support/scratch.h"

#include <filesystem>

namespace {

/// The boot ROM's four chips, each with the even or the odd bytes of half a kilobyte.
void write_990_10_chips() {
    const std::vector<u8> rom = read_guest("ti990_10_boot");
    const char* names[] = {"975383.45", "975383.46", "975383.47", "975383.48"};
    for (int chip = 0; chip < 4; ++chip) {
        std::vector<u8> bytes;
        for (int i = 0; i < 256; ++i) {
            const std::size_t at = std::size_t(512 * (chip / 2) + 2 * i + chip % 2);
            bytes.push_back(at < rom.size() ? rom[at] : 0);
        }
        write_file(std::string("bios/ti990_10/") + names[chip], bytes);
    }
}

} // namespace

std::vector<Benchmark> benchmarks() {
    return {
        whole_program(
            "ti990/ti990_10", 953'000,
            [] {
                write_990_10_chips();
                std::vector<u8> disk = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 1, 0};
                disk.resize(16 + 4 * 256, 'D');
                write_file("disk.hd", disk);
                std::vector<u8> tape = {80, 0, 0, 0};
                tape.resize(84, 'T');
                tape.insert(tape.end(), {80, 0, 0, 0});
                write_file("tape.tap", tape);
                const std::string here = std::filesystem::current_path().string();
                return std::vector<std::string>{"ti990_10", "-hard", here + "/disk.hd", "-cass", here + "/tape.tap"};
            }),
        whole_program("ti990/ti990_4", 220'500, [] {
            std::vector<u8> rom = read_guest("ti990_4_boot");
            rom.resize(1_KiB);
            write_file("bios/ti990_4/ti9904.rom", rom);
            std::vector<u8> floppy(77 * 26 * 128, 'F');
            floppy[126] = '\r';
            floppy[127] = '\n';
            write_file("disk.dsk", floppy);
            return std::vector<std::string>{"ti990_4", "-flop", std::filesystem::current_path().string() + "/disk.dsk"};
        })};
}
