// The Kaypro drawing its terminal every frame while the command processor's stand-in waits for a key.
#include "whole_program.h"

#include "support/guests.h"

std::vector<Benchmark> benchmarks() {
    return {whole_program("kaypro", 410'000, [] {
        write_file("bios/kaypro/kaypro2x.fnt", std::vector<u8>(0x1000, 0x5A));
        write_file("bios/kaypro/cpm62k.sys", read_guest("kaypro_ccp"));
        write_file("disk.dsk", std::vector<u8>(80 * 10 * 512, 0xE5));
        return std::vector<std::string>{"kaypro", "-flop", "./disk.dsk"};
    })};
}
