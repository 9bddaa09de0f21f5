// The CPCs drawing every line of their screen while our firmware changes the mode at each interrupt, scans the
// keyboard, plays a tone and reads the tape's input without pause: as the lower ROM of a CPC6128 and a KC Compact, and
// from a snapshot on a 6128 Plus.
#include "whole_program.h"

#include "base/byte_writer.h"
#include "support/guests.h"

namespace {

using Bytes = std::vector<u8>;

Bytes padded(Bytes bytes, u32 size) {
    bytes.resize(size);
    return bytes;
}

Benchmark cpc6128() {
    return whole_program("cpc/cpc6128", 1'580'000, [] {
        write_file("bios/cpc6128/cpc6128.rom", padded(read_guest("cpc_firmware"), 0x8000));
        write_file("bios/cpc6128/cpcados.rom", Bytes(0x4000));
        return std::vector<std::string>{"cpc6128"};
    });
}

Benchmark kccomp() {
    return whole_program("cpc/kccomp", 1'580'000, [] {
        write_file("bios/kccomp/kccos.rom", read_guest("cpc_firmware"));
        write_file("bios/kccomp/kccbas.rom", Bytes(0x4000));
        write_file("bios/kccomp/farben.rom", Bytes(0x800, 0x15));
        return std::vector<std::string>{"kccomp"};
    });
}

/// The firmware in RAM from 0, with both ROMs off.
Benchmark cpc6128p() {
    return whole_program("cpc/cpc6128p", 1'580'000, [] {
        ByteWriter file;
        file.text("MV - SNA").pad_to(0x21).le16(0xBFF0).le16(0).byte(1).pad_to(0x40).byte(0x0C);
        file.pad_to(0x6B).le16(64).pad_to(0x100).bytes(padded(read_guest("cpc_firmware"), 64_KiB));
        write_file("a.sna", file.data);
        write_file("a.cpr", Bytes(16));
        return std::vector<std::string>{"cpc6128p", "-cart", "./a.cpr", "-dump", "./a.sna"};
    });
}

} // namespace

std::vector<Benchmark> benchmarks() { return {cpc6128(), kccomp(), cpc6128p()}; }
